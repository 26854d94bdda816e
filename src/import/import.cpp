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
#include "decl/folder_job.h"
#include "store/abertura.h"
#include "store/files.h"

namespace kardo::import {

using namespace base::literals;
using base::Code;
using base::Status;

namespace {

std::string upper_ascii(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// 1-based columns of a text, blanks past its end.
std::string cols(std::string_view s, size_t from, size_t to) {
  std::string out;
  for (size_t c = from; c <= to; ++c) out += c <= s.size() ? s[c - 1] : ' ';
  return out;
}

// The first `n` lines of a file, without their line ends.
std::vector<std::string> first_lines(const std::string& path, size_t n, bool* empty) {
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

std::string two_digit_year(int y) { return std::to_string(y % 100 / 10) + std::to_string(y % 10); }

}  // namespace

Scan LEIA_DISCO(const std::string& origin, int option, const std::function<void(const std::string&)>& progress) {
  Scan scan;
  std::error_code ec;
  std::map<std::string, std::vector<std::string>> by_pattern;
  for (const auto& e : std::filesystem::directory_iterator(origin, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string name = e.path().filename().string();
    std::string up = upper_ascii(name);
    for (const char* ext : {".DBK", ".DEC", ".BAK"})
      if (up.size() > 4 && up.ends_with(ext)) by_pattern[ext].push_back(name);
  }
  std::vector<std::string> names;
  for (const char* ext : {".DBK", ".DEC", ".BAK"}) {
    auto& v = by_pattern[ext];
    std::sort(v.begin(), v.end());
    names.insert(names.end(), v.begin(), v.end());
  }
  if (names.empty()) {
    scan.refusal = "O local escolhido não contém a informação pedida da Receita"_cps;
    return scan;
  }
  const std::string last = std::to_string(base::NANOANTER), now = std::to_string(base::NANOATUAL);
  int number = 0, of_year = 0;
  for (const std::string& name : names) {
    ++number;
    if (option == CARNE_LEAO && cols(upper_ascii(name), 28, 43) != "EXPORTA-IRPF" + now) continue;
    Listed l;
    l.file = name;
    l.path = store::with_slash(origin) + name;
    if (progress)
      progress("Verificando " + base::PADL(std::to_string(number), 4) + " de " + base::PADL(std::to_string(names.size()), 4) +
               " declarações!"_cps);
    bool empty = false;
    std::vector<std::string> lines = first_lines(l.path, option == DRAFT ? 3 : 2, &empty);
    if (empty) {
      l.dropped = "empty file";
      scan.files.push_back(l);
      continue;
    }
    const std::string head = cols(lines[0], 1, 34);
    std::string k = cols(head, 17, 20);
    l.kind = k == "2421" ? "Final" : k == "2420" ? "Saida" : option == CARNE_LEAO ? "" : cols(head, 1, 5);
    std::string uname = upper_ascii(name);
    l.mode = option == DRAFT ? cols(uname, 18, 19) : option == CARNE_LEAO ? cols(uname, 13, 21) : cols(uname, 30, 34);
    std::string year = option == DRAFT ? cols(head, 20, 23) : option == CARNE_LEAO ? cols(head, 11, 14) : cols(head, 9, 12);
    const std::string first8 = cols(head, 1, 8);
    if (year == last && option != DRAFT && option != CARNE_LEAO) {
      l.year = LAST_YEAR;
      l.origem = l.kind + l.mode + two_digit_year(base::NANOANTER);
      l.tipo = first8 + last;
    } else if (year == now) {
      l.year = THIS_YEAR;
      l.origem = l.kind + l.mode + two_digit_year(base::NANOATUAL);
      l.tipo = option == DRAFT || option == CARNE_LEAO ? first8 : first8 + now;
    } else {
      l.dropped = "year " + std::string(base::ALLTRIM(year)) + " is neither " + last + " nor " + now;
      scan.files.push_back(l);
      continue;
    }
    ++of_year;
    // The second pass: the header as expected, then the identification record.
    const std::string expected = option == DRAFT || option == CARNE_LEAO ? base::PADR(l.tipo, 12) : l.tipo;
    if (cols(lines[0], 1, 12) != expected) {
      l.dropped = "header does not match";
    } else {
      const size_t at = option == DRAFT ? 2 : 1;
      const std::string rec = at < lines.size() ? lines[at] : "";
      if (option == CARNE_LEAO && cols(rec, 1, 2) == "01") {
        l.cpf = std::string(base::ALLTRIM(cols(rec, 21, 31)));
        l.name = std::string(base::RTRIM(AJUS_CAR(cols(rec, 32, 84))));
      } else if (option != CARNE_LEAO && cols(rec, 1, 2) == "16") {
        l.cpf = std::string(base::ALLTRIM(cols(rec, 3, 13)));
        l.name = std::string(base::RTRIM(AJUS_CAR(cols(rec, 14, 66))));
        l.rectifying = cols(rec, 389, 389) == "S";
      } else {
        l.dropped = "Leiaute diferente do esperado.Não é possível converter"_cps;
      }
    }
    scan.files.push_back(l);
  }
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

bool registered_elsewhere(store::Session& s, const std::string& cpf) {
  xbase::Table* list = s.table(50);
  if (!list) return false;
  const int fd = list->field_index("DIRETOR");
  if (fd < 0) return false;
  std::vector<std::string> folders;
  for (Status st = list->go_top(); st && !list->eof(); st = list->skip())
    folders.push_back(store::with_slash(store::folder_in_use(s.folders.ARQDEF, list->text(fd))));
  const std::string register_file = "IMP09" + std::string(base::CANOATUAL) + ".DBF";
  std::error_code ec;
  for (const std::string& folder : folders) {
    if (base::is_blank(folder) || std::filesystem::equivalent(folder, s.folders.LOCARQ, ec)) continue;
    const std::string path = s.env.resolve_case(folder + register_file);
    if (!s.env.exists(path)) continue;
    auto reg = xbase::Table::open(s.env, path, xbase::Share::SHARED, true);
    if (!reg) continue;
    int f = (*reg)->field_index("CPF");
    if (f < 0) continue;
    for (Status st = (*reg)->go_top(); st && !(*reg)->eof(); st = (*reg)->skip())
      if ((*reg)->raw(f) == cpf) return true;
  }
  return false;
}

namespace {

// A code → name reference table read once (OCUPACAO, CODNATUR).
std::map<std::string, std::string> names_of(store::Session& s, int slot, const char* code, const char* name) {
  std::map<std::string, std::string> out;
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

Status FAZCONV_files(store::Session& s, const std::vector<Listed>& chosen, const ImportSettings& settings,
                     const std::function<void(const Outcome&)>& each) {
  const auto occupations = names_of(s, 58, "CDPRO", "OCUPACAO");
  const auto natures = names_of(s, 59, "CODAT", "DESCRAT");
  decl::FolderJob job(s);
  if (Status st = job.open(); !st) return st;
  decl::SaveOptions save;
  save.final = true;
  save.batch = true;
  save.keep_order = true;
  save.every_rural_location = settings.option == FULL || settings.option == DRAFT || settings.option == RURAL_ONLY;

  for (const Listed& l : chosen) {
    if (settings.stop && settings.stop()) break;
    Outcome o;
    o.file = l.file;
    o.cpf = l.cpf;
    auto finish = [&](Outcome::Kind k, std::string why = "") {
      o.kind = k;
      o.why = std::move(why);
      each(o);
    };
    auto file = read_official_file(l.path, FileKind::DECLARATION);
    if (!file) {
      std::string why = file.status().message();
      if (why.starts_with(l.file + ": ")) why = why.substr(l.file.size() + 2);
      finish(Outcome::FAILED, why);
      continue;
    }
    YearClass year = year_class_of(file->header, settings.option);
    if (year == OTHER_YEAR) {
      finish(Outcome::NOT_IMPORTED, "year " + file->header.raw(9, 12));
      continue;
    }
    if ((l.kind == "Saida" || l.kind == "Final") && !(settings.rectify && settings.rectify(l))) {
      finish(Outcome::NOT_IMPORTED, "declined");
      continue;
    }
    const size_t at = settings.option == DRAFT ? 1 : 0;
    if (at >= file->records.size() || !file->records[at].is("16")) {
      finish(Outcome::FAILED, "line 2: "_cps + "Leiaute diferente do esperado.Não é possível converter"_cps);
      continue;
    }
    const std::string cpf = file->records[at].raw(3, 13);
    o.cpf = cpf;
    auto listed = job.taxpayers(cpf);
    if (!listed) {
      finish(Outcome::FAILED, listed.status().message());
      continue;
    }
    const bool exists = !listed->empty();
    if (exists && !listed->front().open_on.empty()) {
      finish(Outcome::NOT_IMPORTED, "open on terminal " + listed->front().open_on);
      continue;
    }
    if (exists && year == LAST_YEAR && (settings.option == FULL || settings.option == GAINS_ONLY)) {
      finish(Outcome::NOT_IMPORTED, "exists already");
      continue;
    }
    if (!exists && settings.option == RECEIPTS) {
      finish(Outcome::NOT_IMPORTED, "not in this folder");
      continue;
    }
    if (year == LAST_YEAR && settings.option == GAINS_ONLY) {
      finish(Outcome::NOT_IMPORTED, "last year's file");
      continue;
    }
    if (!exists && !registered_elsewhere(s, cpf) && !(settings.create_incomplete && settings.create_incomplete(l))) {
      finish(Outcome::NOT_IMPORTED, "not in any folder");
      continue;
    }
    decl::Declaration d;
    if (exists) {
      if (Status st = job.load(cpf, d); !st) {
        finish(Outcome::FAILED, st.message());
        continue;
      }
    } else {
      decl::LIMPVAR(d.vars);
      d.vars.CPF = cpf;
    }
    ConvertInput in;
    in.option = settings.option;
    in.year_class = year;
    in.new_taxpayer = !exists;
    in.occupation = [&](const std::string& code) {
      auto it = occupations.find(code);
      return it == occupations.end() ? std::string() : it->second;
    };
    in.nature = [&](const std::string& code) {
      auto it = natures.find(code);
      return it == natures.end() ? std::string() : it->second;
    };
    in.dollar_rate = s.define.VAL_DOLAR;
    std::optional<OfficialFile> receipt;
    if (settings.option == RECEIPTS && year == THIS_YEAR) {
      // The receipt file has the declaration's name with the extension REC, in any case.
      std::string stem = l.path.substr(0, l.path.size() - 4);
      for (const char* ext : {".REC", ".rec", ".Rec"}) {
        std::string p = s.env.resolve_case(stem + ext);
        if (!s.env.exists(p)) continue;
        auto rec = read_official_file(p, FileKind::RECEIPT);
        if (!rec) {
          o.why = rec.status().message();
          break;
        }
        receipt = std::move(*rec);
        break;
      }
      if (!o.why.empty()) {
        finish(Outcome::FAILED, o.why);
        continue;
      }
      if (receipt) in.receipt_file = &*receipt;
    }
    ConvertResult r = FAZCONV(*file, d, in, s.op);
    o.notes = r.notes;
    if (r.nothing_to_import) {
      finish(Outcome::NOT_IMPORTED, r.refusal);
      continue;
    }
    if (!r.ok()) {
      finish(Outcome::FAILED, r.refusal.empty() ? r.errors.describe() : "line 2: " + r.refusal);
      continue;
    }
    if (std::string m = value_that_does_not_fit(d); !m.empty()) {
      finish(Outcome::FAILED, m);
      continue;
    }
    Status st = job.save(d, save);
    if (!st) {
      if (st.code() == Code::LOCKED) {
        std::string msg = st.message();
        size_t t = msg.find("open on terminal ");
        finish(Outcome::NOT_IMPORTED, t == std::string::npos ? msg : msg.substr(t));
      } else {
        finish(Outcome::FAILED, st.message());
      }
      continue;
    }
    finish(Outcome::IMPORTED);
  }
  return {};
}

}  // namespace kardo::import
