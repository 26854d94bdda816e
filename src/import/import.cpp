/*
 * Scans an origin folder for the official program's declaration files and imports the chosen ones
 * into the session's declaration folder. LEIA_DISCO collects *.DBK, *.DEC and *.BAK names and
 * reads only the first two or three lines of each, to classify kind, mode and year and to take the
 * CPF and name. Once the whole list is built, it drops originals that a rectifying file replaces.
 * FAZCONV_files reads each chosen file whole and decides whether to import it from its year, its
 * kind, whether the taxpayer is present and whether the taxpayer is locked. It hands conversion
 * and saving to convert_and_save through one FolderJob held for the loop. Taxpayers registered
 * only in another folder are queued, then imported by switching s.folders.LOCARQ to that folder
 * and back.
 */
#include "import/import.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "check/check.h"
#include "decl/folder_job.h"
#include "import/plain_text.h"
#include "store/abertura.h"
#include "store/municipality.h"
#include "store/files.h"

namespace kardo::import {

using namespace base::literals;
using base::Code;
using base::Status;

namespace {

// Only ASCII letters change. The unsigned char cast keeps bytes above 0x7F from reaching
// std::toupper as negative values. The extension match and the fixed-column name fields of the
// scan compare against this upper-cased form.
std::string upper_ascii(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// 1-based columns of a text, blanks past its end.
std::string cols(std::string_view s, size_t from, size_t to) {
  std::string out;
  // Column c is s[c - 1], so cols(s, 17, 20) is the four characters from index 16. A short text is
  // padded with blanks, so comparisons with fixed-width literals never index past its end.
  for (size_t c = from; c <= to; ++c) out += c <= s.size() ? s[c - 1] : ' ';
  return out;
}

// The first `n` lines of a file, without their line ends.
std::vector<std::string> first_lines(const std::string& path, size_t n, bool* empty) {
  // Binary mode keeps a CR at the end of each line, which is taken off below, so CR LF and LF
  // files give the same text.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> out;
  *empty = true;
  for (std::string l; out.size() < n && std::getline(in, l);) {
    *empty = false;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// Gives the last two digits with a leading zero kept: 123 gives "2" + "3" = "23", and 7 gives
// "07".
std::string two_digit_year(int y) { return std::to_string(y % 100 / 10) + std::to_string(y % 10); }

}  // namespace

Scan LEIA_DISCO(const std::string& origin, int option, const std::function<void(const std::string&)>& progress) {
  Scan scan;
  std::error_code ec;
  std::map<std::string, std::vector<std::string>> by_pattern;
  // The error_code overloads make an unreadable origin or entry yield no names instead of
  // throwing, which leads to the refusal below.
  for (const auto& e : std::filesystem::directory_iterator(origin, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string name = e.path().filename().string();
    std::string up = upper_ascii(name);
    // up.size() > 4 requires a stem before the extension, so a file named only ".DEC" is not
    // collected.
    for (const char* ext : {".DBK", ".DEC", ".BAK"})
      if (up.size() > 4 && up.ends_with(ext)) by_pattern[ext].push_back(name);
  }
  std::vector<std::string> names;
  // Names are grouped by extension in the fixed order DBK, DEC, BAK and sorted within each group.
  // The scan order and the progress numbering therefore do not depend on the directory's own
  // order.
  for (const char* ext : {".DBK", ".DEC", ".BAK"}) {
    auto& v = by_pattern[ext];
    std::sort(v.begin(), v.end());
    names.insert(names.end(), v.begin(), v.end());
  }
  if (names.empty()) {
    scan.refusal = "O local escolhido não contém a informação pedida da Receita"_cps;
    return scan;
  }
  // Both years are compared as decimal text with the header's year columns.
  const std::string last = std::to_string(base::NANOANTER), now = std::to_string(base::NANOATUAL);
  int number = 0, of_year = 0;
  for (const std::string& name : names) {
    ++number;
    // For carnê-leão, a name whose columns 28–43 are not EXPORTA-IRPF plus the current year is
    // skipped without a Listed entry. It is still counted in number.
    if (option == CARNE_LEAO && cols(upper_ascii(name), 28, 43) != "EXPORTA-IRPF" + now) continue;
    Listed l;
    l.file = name;
    l.path = store::with_slash(origin) + name;
    if (progress)
      progress("Verificando " + base::PADL(std::to_string(number), 4) + " de " + base::PADL(std::to_string(names.size()), 4) +
               " declarações!"_cps);
    bool empty = false;
    // A draft's identification record is its third line; for the other options it is the second
    // line.
    std::vector<std::string> lines = first_lines(l.path, option == DRAFT ? 3 : 2, &empty);
    // A file with no line at all is dropped here, so lines[0] exists in every later step.
    if (empty) {
      l.dropped = "empty file";
      scan.files.push_back(l);
      continue;
    }
    // Columns 17–20 of the header pick the kind: "2421" is Final and "2420" is Saida. Otherwise
    // the kind is the header's first five columns, or blank for carnê-leão.
    const std::string head = cols(lines[0], 1, 34);
    std::string k = cols(head, 17, 20);
    l.kind = k == "2421" ? "Final" : k == "2420" ? "Saida" : option == CARNE_LEAO ? "" : cols(head, 1, 5);
    std::string uname = upper_ascii(name);
    // The mode comes from fixed columns of the upper-cased file name, and those columns differ per
    // option.
    l.mode = option == DRAFT ? cols(uname, 18, 19) : option == CARNE_LEAO ? cols(uname, 13, 21) : cols(uname, 30, 34);
    std::string year = option == DRAFT ? cols(head, 20, 23) : option == CARNE_LEAO ? cols(head, 11, 14) : cols(head, 9, 12);
    const std::string first8 = cols(head, 1, 8);
    // Last year's files are accepted only for options other than DRAFT and CARNE_LEAO. For those
    // two, a year equal to last falls through to the drop branch.
    if (year == last && option != DRAFT && option != CARNE_LEAO) {
      l.year = LAST_YEAR;
      // When kind has five characters, columns 6–10 of origem are the mode. For example "Final" +
      // "ORIGI" + "23" gives "FinalORIGI23", and the rectification pass below reads the ORIGI from
      // those columns.
      l.origem = l.kind + l.mode + two_digit_year(base::NANOANTER);
      l.tipo = first8 + last;
    } else if (year == now) {
      l.year = THIS_YEAR;
      l.origem = l.kind + l.mode + two_digit_year(base::NANOATUAL);
      // For drafts and carnê-leão, tipo is the first 8 header columns. For declarations it is
      // those 8 plus the four-digit year, 12 in all.
      l.tipo = option == DRAFT || option == CARNE_LEAO ? first8 : first8 + now;
    } else {
      l.dropped = "year " + std::string(base::ALLTRIM(year)) + " is neither " + last + " nor " + now;
      scan.files.push_back(l);
      continue;
    }
    ++of_year;
    // The second pass: the header as expected, then the identification record.
    // Drafts and carnê-leão exports are told by their first 8 characters (the export has its
    // year in columns 11–14), declarations by the first 12.
    const bool short_tipo = option == DRAFT || option == CARNE_LEAO;
    if ((short_tipo ? cols(lines[0], 1, 8) : cols(lines[0], 1, 12)) != l.tipo) {
      l.dropped = "header does not match";
    } else {
      // The carnê-leão program's own export carries its identification in the header.
      const size_t at = option == DRAFT ? 2 : option == CARNE_LEAO && cols(lines[0], 1, 8) == "01CLEAO2" ? 0 : 1;
      // A missing line reads as empty text. It matches neither record type, so the file is dropped
      // as unreadable.
      const std::string rec = at < lines.size() ? lines[at] : "";
      // A carnê-leão "01" record holds the CPF in columns 21–31 and the name in 32–84. A
      // declaration's "16" record holds them in 3–13 and 14–66, with the rectifying mark in column
      // 389.
      if (option == CARNE_LEAO && cols(rec, 1, 2) == "01") {
        l.cpf = std::string(base::ALLTRIM(cols(rec, 21, 31)));
        l.name = std::string(base::RTRIM(AJUS_CAR(cols(rec, 32, 84))));
      } else if (option != CARNE_LEAO && cols(rec, 1, 2) == "16") {
        l.cpf = std::string(base::ALLTRIM(cols(rec, 3, 13)));
        l.name = std::string(base::RTRIM(AJUS_CAR(cols(rec, 14, 66))));
        l.rectifying = cols(rec, 389, 389) == "S";
      } else {
        l.dropped = "Leiaute diferente do esperado.Não é possível converter"_cps;
        l.unreadable = true;
      }
    }
    scan.files.push_back(l);
  }
  // When no file had an accepted year and every name got a Listed entry, the whole scan is
  // refused. The list is emptied, so the caller sees only the refusal.
  if (of_year == 0 && scan.files.size() == names.size()) {
    scan.refusal = "Na pasta existem "_cps + std::to_string(names.size()) + " declarações, mas não da seleção pedida"_cps;
    scan.files.clear();
    return scan;
  }
  // A rectifying declaration replaces the original of the same CPF, wherever each comes in
  // the folder.
  for (const Listed& r : scan.files)
    if (r.dropped.empty() && r.rectifying)
      for (Listed& o : scan.files)
        if (o.dropped.empty() && &o != &r && o.cpf == r.cpf && cols(o.origem, 6, 10) == "ORIGI")
          o.dropped = "rectified by " + r.file;
  return scan;
}

// Returning false from the callback ends the walk at the first register whose CPF matches.
// Returning true moves on to the next entry.
std::optional<std::string> folder_registered_in(store::Session& s, const std::string& cpf) {
  std::optional<std::string> found;
  for_each_other_folder_register(s, [&](const std::string& c, const std::string& folder) {
    if (c != cpf) return true;
    found = folder;
    return false;
  });
  return found;
}

namespace {

// A code → name reference table read once (OCUPACAO, CODNATUR).
std::map<std::string, std::string> names_of(store::Session& s, int slot, const char* code, const char* name) {
  std::map<std::string, std::string> out;
  // A table that does not open, or lacks either field, yields an empty map, and every lookup then
  // gives an empty name. A later row with the same code replaces the earlier name. The slot is
  // closed again before returning.
  if (!store::ABERTURA(s, slot)) return out;
  xbase::Table* t = s.table(slot);
  int c = t->field_index(code), n = t->field_index(name);
  if (c >= 0 && n >= 0)
    for (Status st = t->go_top(); st && !t->eof(); st = t->skip())
      out[std::string(base::ALLTRIM(t->raw(c)))] = std::string(base::RTRIM(t->raw(n)));
  s.close_slot(slot);
  return out;
}

}  // namespace

namespace {

// One run of FAZCONV_files: the reference names read once, the save's options.
struct Run {
  store::Session& s;
  const ImportSettings& settings;
  // Code-to-name maps that the converter's occupation and nature lookups consult for every file of
  // the run.
  std::map<std::string, std::string> occupations, natures;
  // Set once in FAZCONV_files and passed to every save of the run.
  decl::SaveOptions save;
  check::AssetKinds asset_kinds;
  std::optional<store::Municipalities> towns;  // read on the first declaration that needs them
};

// The identification of a carnê-leão export: its first line of type "01" (the header in the
// program's own files).
const Record* carne_leao_id(const OfficialFile& f) {
  // The header is checked first, then each record in file order. nullptr means the file has no
  // "01" line, and the caller refuses it.
  if (f.header.is("01")) return &f.header;
  for (const Record& r : f.records)
    if (r.is("01")) return &r;
  return nullptr;
}

// Converts `file` into the declaration of `cpf` held by `job` (loaded when `exists`, else
// new) and saves it; the outcome's kind and reason are set.
void convert_and_save(Run& run, decl::FolderJob& job, const Listed& l, const OfficialFile& file, YearClass year,
                      const std::string& cpf, bool exists, Outcome& o) {
  store::Session& s = run.s;
  // Sets the outcome's kind and reason. Every early return through it comes before job.save, which
  // is the only write here.
  auto fail = [&](Outcome::Kind k, std::string why) {
    o.kind = k;
    o.why = std::move(why);
  };
  decl::Declaration d;
  if (exists) {
    // An existing declaration is loaded first so the conversion works on its current content. A
    // load failure stops before anything is converted.
    if (Status st = job.load(cpf, d); !st) return fail(Outcome::FAILED, st.message());
  } else {
    decl::LIMPVAR(d.vars);
    d.vars.CPF = cpf;
  }
  ConvertInput in;
  in.option = run.settings.option;
  in.year_class = year;
  in.new_taxpayer = !exists;
  // The lookups capture run by reference. An unknown code converts to an empty name.
  in.occupation = [&](const std::string& code) {
    auto it = run.occupations.find(code);
    return it == run.occupations.end() ? std::string() : it->second;
  };
  in.nature = [&](const std::string& code) {
    auto it = run.natures.find(code);
    return it == run.natures.end() ? std::string() : it->second;
  };
  in.dollar_rate = s.define.VAL_DOLAR;
  std::optional<OfficialFile> receipt;
  if (run.settings.option == RECEIPTS && year == THIS_YEAR) {
    // The receipt file has the declaration's name with the extension REC, in any case.
    std::string stem = l.path.substr(0, l.path.size() - 4);
    // The three spellings are tried in order through resolve_case, and the first that exists is
    // read. A receipt that fails to parse fails the whole file. When none exists, receipt_file
    // stays unset.
    for (const char* ext : {".REC", ".rec", ".Rec"}) {
      std::string p = s.env.resolve_case(stem + ext);
      if (!s.env.exists(p)) continue;
      auto rec = read_official_file(p, FileKind::RECEIPT);
      if (!rec) return fail(Outcome::FAILED, rec.status().message());
      receipt = std::move(*rec);
      break;
    }
    if (receipt) in.receipt_file = &*receipt;
  }
  // The conversion fills d in memory; nothing reaches the folder before job.save below.
  ConvertResult r = FAZCONV(file, d, in, s.op);
  o.notes = r.notes;
  if (r.nothing_to_import) return fail(Outcome::NOT_IMPORTED, r.refusal);
  if (!r.ok()) return fail(Outcome::FAILED, r.refusal.empty() ? r.errors.describe() : "line 2: " + r.refusal);
  // The assets written get the marks the consistency check gives them (abroad, complete).
  if (in.option == FULL || in.option == DRAFT) check::mark_assets(d.IMP04, run.asset_kinds);
  // The official file writes the town in capitals without accents ("SAO PAULO"): the register
  // takes it as the municipality list names it, with the list's code.
  if ((in.option == FULL || in.option == DRAFT) && !base::is_blank(d.vars.MUNICIPIO) && base::RTRIM(d.vars.EXTERIOR) != "S") {
    // The municipality list is loaded on first need and kept for the run. A failed load leaves an
    // empty list, so lookups find nothing and the official spelling of the town stays.
    if (!run.towns) {
      auto loaded = store::Municipalities::load(s);
      run.towns.emplace(loaded ? std::move(*loaded) : store::Municipalities());
    }
    if (auto town = run.towns->find(d.vars.MUNICIPIO, d.vars.UF)) {
      d.vars.MUNICIPIO = town->name;
      d.vars.CODMUNI = town->code;
    }
  }
  // A value too wide for its field stops the file before the save.
  if (std::string m = value_that_does_not_fit(d); !m.empty()) return fail(Outcome::FAILED, m);
  Status st = job.save(d, run.save);
  if (!st) {
    // A lock met at save time counts as NOT_IMPORTED, not as a failure. The text after "open on
    // terminal " (17 characters) becomes open_on, and the reason starts at that phrase when it is
    // present.
    if (st.code() == Code::LOCKED) {
      std::string msg = st.message();
      size_t t = msg.find("open on terminal ");
      if (t != std::string::npos) o.open_on = msg.substr(t + 17);
      return fail(Outcome::NOT_IMPORTED, t == std::string::npos ? msg : msg.substr(t));
    }
    return fail(Outcome::FAILED, st.message());
  }
  o.kind = Outcome::IMPORTED;
  o.why.clear();
}

// A file whose taxpayer is registered only in another folder, imported there after the run.
struct Elsewhere {
  // Points into the caller's chosen vector, which must still exist in the second loop. The parsed
  // file is moved in so it is not read again.
  const Listed* listed;
  OfficialFile file;
  YearClass year;
  std::string cpf, folder;
};

}  // namespace

Status FAZCONV_files(store::Session& s, const std::vector<Listed>& chosen, const ImportSettings& settings,
                     const std::function<void(const Outcome&)>& each) {
  // Reference names are read before the destination is opened. The three empty braces leave save,
  // asset_kinds and towns at their defaults.
  Run run{s, settings, names_of(s, 58, "CDPRO", "OCUPACAO"), names_of(s, 59, "CODAT", "DESCRAT"), {}, {}, {}};
  run.save.final = true;
  run.save.batch = true;
  run.save.keep_order = true;
  // Rural locations are written only for the options that carry whole declarations or rural data.
  run.save.every_rural_location =
      settings.option == FULL || settings.option == DRAFT || settings.option == RURAL_ONLY;
  // The asset codes' kinds refine the completeness marks; a folder without the installed
  // table gets the marks the codes alone give (the check recomputes them when it runs).
  if (settings.option == FULL || settings.option == DRAFT)
    if (auto kinds = check::read_asset_kinds(s)) run.asset_kinds = std::move(*kinds);
  const bool carne_leao = settings.option == CARNE_LEAO;
  std::vector<Elsewhere> elsewhere;
  {
    // The job lives only in this block, so the destination's tables are released before other
    // folders are opened below.
    decl::FolderJob job(s);
    if (Status st = job.open(); !st) return st;
    for (const Listed& l : chosen) {
      // Once stop answers true, the remaining files get no outcome at all.
      if (settings.stop && settings.stop()) break;
      Outcome o;
      o.file = l.file;
      o.cpf = l.cpf;
      auto finish = [&](Outcome::Kind k, std::string why = "") {
        o.kind = k;
        o.why = std::move(why);
        each(o);
      };
      auto file = read_official_file(l.path, carne_leao ? FileKind::CARNE_LEAO : FileKind::DECLARATION);
      if (!file) {
        std::string why = file.status().message();
        // File-level refusals are prefixed with the file name. That prefix is removed because the
        // outcome already names the file.
        if (why.starts_with(l.file + ": ")) why = why.substr(l.file.size() + 2);
        finish(Outcome::FAILED, why);
        continue;
      }
      YearClass year = year_class_of(file->header, settings.option);
      if (year == OTHER_YEAR) {
        finish(Outcome::NOT_IMPORTED,
               "year " + (carne_leao ? file->header.raw(11, 14) : file->header.raw(9, 12)));
        continue;
      }
      // Final and Saida files are imported only when the rectify callback exists and answers yes.
      // Without a callback they are declined.
      if ((l.kind == "Saida" || l.kind == "Final") && !(settings.rectify && settings.rectify(l))) {
        finish(Outcome::NOT_IMPORTED, "declined");
        continue;
      }
      std::string cpf;
      if (carne_leao) {
        const Record* id = carne_leao_id(*file);
        if (!id) {
          finish(Outcome::FAILED, "line 1: "_cps + "Leiaute diferente do esperado.Não é possível converter"_cps);
          continue;
        }
        cpf = id->trimmed(21, 31);
      } else {
        // The header is kept apart from records, so a draft's third line is records[1] and a
        // declaration's second line is records[0].
        const size_t at = settings.option == DRAFT ? 1 : 0;
        if (at >= file->records.size() || !file->records[at].is("16")) {
          finish(Outcome::FAILED, "line 2: "_cps + "Leiaute diferente do esperado.Não é possível converter"_cps);
          continue;
        }
        // Unlike the carnê-leão CPF, these columns are taken untrimmed.
        cpf = file->records[at].raw(3, 13);
      }
      o.cpf = cpf;
      auto listed = job.taxpayers(cpf);
      if (!listed) {
        finish(Outcome::FAILED, listed.status().message());
        continue;
      }
      const bool exists = !listed->empty();
      // Only the first listed taxpayer's lock is checked, before any conversion.
      if (exists && !listed->front().open_on.empty()) {
        o.open_on = listed->front().open_on;
        finish(Outcome::NOT_IMPORTED, "open on terminal " + listed->front().open_on);
        continue;
      }
      // For FULL and GAINS_ONLY, last year's file never overwrites an existing taxpayer.
      // GAINS_ONLY also refuses last year's files for new taxpayers.
      if (exists && year == LAST_YEAR && (settings.option == FULL || settings.option == GAINS_ONLY)) {
        finish(Outcome::NOT_IMPORTED, "exists already");
        continue;
      }
      if (year == LAST_YEAR && settings.option == GAINS_ONLY) {
        finish(Outcome::NOT_IMPORTED, "last year's file");
        continue;
      }
      // Other folders are searched only for a taxpayer absent from this one.
      const std::optional<std::string> other = exists ? std::nullopt : folder_registered_in(s, cpf);
      if (!exists && (settings.option == RECEIPTS || carne_leao)) {
        // The receipts and the cash book belong to a declaration that exists: the one in the
        // folder the taxpayer is registered in.
        if (other) {
          // The parsed file is moved into the queue; it is not used again in this loop.
          elsewhere.push_back({&l, std::move(*file), year, cpf, *other});
        } else {
          const std::string what = carne_leao ? "o livro caixa" : "o número do recibo"_cps;
          o.name = l.name;
          o.unsaved = what;
          finish(Outcome::NOT_IMPORTED, "não foi localizado em nenhum das pastas logo não será  possível gravar "_cps + what);
        }
        continue;
      }
      // A new taxpayer is created here when another folder registers the CPF, or when
      // create_incomplete exists and agrees. Otherwise the file is not imported.
      if (!exists && !other && !(settings.create_incomplete && settings.create_incomplete(l))) {
        finish(Outcome::NOT_IMPORTED, "not in any folder");
        continue;
      }
      convert_and_save(run, job, l, *file, year, cpf, exists, o);
      each(o);
    }
  }
  // The taxpayers registered in another folder: each folder's tables held in turn as the
  // destination's were, the current folder put back afterwards.
  const std::string destination = s.folders.LOCARQ;
  for (Elsewhere& e : elsewhere) {
    Outcome o;
    o.file = e.listed->file;
    o.cpf = e.cpf;
    if (settings.stop && settings.stop()) break;
    // Switching LOCARQ makes the next FolderJob open that folder's tables.
    s.folders.LOCARQ = e.folder;
    {
      decl::FolderJob job(s);
      Status st = job.open();
      // A failed open becomes a failed Result, so the checks below report it the same way as a
      // failed lookup.
      auto listed = st ? job.taxpayers(e.cpf) : base::Result<std::vector<decl::Taxpayer>>(st);
      if (!listed) {
        o.kind = Outcome::FAILED;
        o.why = listed.status().message();
      } else if (listed->empty()) {
        o.kind = Outcome::NOT_IMPORTED;
        o.why = "not in " + e.folder + " any more";
      } else if (!listed->front().open_on.empty()) {
        o.kind = Outcome::NOT_IMPORTED;
        o.open_on = listed->front().open_on;
        o.why = "open on terminal " + listed->front().open_on;
      } else {
        // exists is true because the taxpayer was just found in that folder.
        convert_and_save(run, job, *e.listed, e.file, e.year, e.cpf, true, o);
        if (o.kind == Outcome::IMPORTED) {
          o.why = "into " + e.folder;
          o.folder = e.folder;
        }
      }
    }
    // The current folder is restored before `each` runs, so the callback sees the destination
    // again.
    s.folders.LOCARQ = destination;
    each(o);
  }
  s.folders.LOCARQ = destination;
  return {};
}

}  // namespace kardo::import
