/*
 * Runs a print job from the main menu. It checks the chosen kind and its options, empties the
 * terminal's print file, then visits the current folder or every listed folder. For each folder a
 * Run opens the folder job for reading, picks the taxpayers from the register, and then either
 * prints each declaration through the kind's page writer or hands the whole list to the kind's
 * walk. Every taxpayer or folder leaves an Outcome in the shared RunReport, and each finished text
 * is appended to the print file at once. After the last folder, the trailing page break is dropped
 * and the pages are counted.
 */
#include "print/run.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/progress.h"
#include "base/xtext.h"
#include "decl/folder_job.h"
#include "print/cash_book_print.h"
#include "print/darf_print.h"
#include "print/declaration_print.h"
#include "print/files.h"
#include "print/gains_print.h"
#include "print/rural_print.h"
#include "print/variable_income_print.h"
#include "print/letters.h"
#include "print/office_reports.h"
#include "store/abertura.h"
#include "store/files.h"
#include "store/folder_list.h"
#include "tax/engines.h"

namespace kardo::print {

using base::Code;
using base::Status;
using namespace base::literals;

const KindPrinter* Kinds::find(int queimp) const {
  auto it = kinds_.find(queimp);
  // A kind registered with neither a page writer nor a walk counts as absent, so run_print refuses
  // it with the same message as an unregistered kind.
  return it == kinds_.end() || (!it->second.page && !it->second.walk) ? nullptr : &it->second;
}

// Builds the registry afresh on each call. Because add assigns into a map, a second add for the
// same QUEIMP would replace the first.
Kinds built_kinds() {
  Kinds kinds;
  kinds.add(DECL_RECEITA, declaration_kind(DECL_RECEITA));
  kinds.add(DECL_TREL, declaration_kind(DECL_TREL));
  kinds.add(DARF, darf_kind());
  // The statements of the parts computed apart: rural activity, capital gains, variable income.
  kinds.add(RURAL, rural_kind());
  kinds.add(GAINS, gains_kind());
  kinds.add(VARIABLE_INCOME, variable_income_kind());
  // The cash books: the normal one of the dated carnê-leão entries and the rural one.
  kinds.add(CASHBOOK, cash_book_kind(CASHBOOK));
  kinds.add(RURAL_CASHBOOK, cash_book_kind(RURAL_CASHBOOK));
  kinds.add(NOTES, notes_kind());
  kinds.add(FEES, fees_kind());
  kinds.add(REGISTER, register_kind());
  kinds.add(INCOME_STATEMENT, income_statement_kind());
  kinds.add(DISC_LABELS, disc_labels_kind());
  kinds.add(USER_REPORT, usage_kind());
  kinds.add(LETTER, letter_kind());
  return kinds;
}

std::string missing_kind_message(int queimp) {
  return "Impressão não disponível nesta versão: "_cps + std::string(base::ALLTRIM(kind_label(queimp)));
}

// Counts only PRINTED outcomes, so a walking kind adds at most one per folder rather than one per
// taxpayer.
int RunReport::printed() const {
  return static_cast<int>(std::count_if(outcomes.begin(), outcomes.end(),
                                         [](const Outcome& o) { return o.state == Outcome::PRINTED; }));
}

std::string print_file_path(const store::Session& s) { return s.folders.LOCTRAB + print_file_name(s.NUSU); }

namespace {

// Joins a multi-line explanation into one outcome reason. Each line is trimmed, blank lines are
// dropped, and single spaces go between the rest: {"  Erro ", "", "no disco"} gives "Erro no
// disco".
std::string one_line(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    std::string_view part = base::ALLTRIM(l);
    if (part.empty()) continue;
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

// A register row as the run chooses from it.
struct Row {
  std::string cpf;
  std::string name;     // NOMECONTR
  bool marked = false;  // IMPRE "S": chosen in the marking grid
};

// The session table slot that register_rows reads the register from.
constexpr int kRegister = 9;

// The register's rows in CPF order with their names and marks, read from the register the
// folder job holds.
base::Result<std::vector<Row>> register_rows(store::Session& s, decl::FolderJob& job) {
  auto listed = job.taxpayers();
  if (!listed) return listed.status();
  xbase::Table* t = s.table(kRegister);
  if (!t) return Status(Code::INVALID, "the register is not open");
  const int cpf = t->field_index("CPF"), name = t->field_index("NOMECONTR"), mark = t->field_index("IMPRE");
  if (cpf < 0 || name < 0 || mark < 0) return Status(Code::DAMAGED, t->path() + ": CPF, NOMECONTR or IMPRE missing");
  std::vector<Row> rows;
  // The folder job's taxpayer list fixes the rows and their order; the register table only fills
  // in names and marks.
  for (const decl::Taxpayer& l : *listed) rows.push_back({l.cpf, "", false});
  if (Status st = t->set_order(1); !st) return st;
  size_t i = 0;
  // A single forward pass merges the table, in index order 1, with the list. It moves to the next
  // row only on a CPF match, so both must be in the same CPF order. A row whose CPF is never met
  // keeps an empty name and no mark.
  for (Status st = t->go_top(); st && !t->eof() && i < rows.size(); st = t->skip(1)) {
    if (t->text(cpf) != rows[i].cpf) continue;
    rows[i].name = std::string(base::RTRIM(t->raw(name)));
    rows[i].marked = base::ALLTRIM(t->raw(mark)) == "S";
    ++i;
  }
  return rows;
}

// The taxpayers of the open folder job that the run prints, in the run's order.
base::Result<std::vector<Row>> chosen_taxpayers(store::Session& s, decl::FolderJob& job, const RunSettings& settings,
                                                const Chosen& whom, const std::vector<std::string>& group,
                                                std::vector<Outcome>& outcomes) {
  auto all = register_rows(s, job);
  if (!all) return all.status();
  std::vector<Row> chosen;
  switch (settings.sel.QUECON) {
    case INDIVIDUAL:
      // A CPF missing from this folder's register becomes a SKIPPED outcome, and the other CPFs
      // still print in the caller's order; a CPF given twice prints twice.
      for (const std::string& cpf : whom.cpfs) {
        auto it = std::find_if(all->begin(), all->end(), [&](const Row& t) { return t.cpf == cpf; });
        if (it == all->end())
          outcomes.push_back({cpf, "", Outcome::SKIPPED, 0, "CPF não cadastrado nesta pasta"_cps});
        else
          chosen.push_back(*it);
      }
      return chosen;
    case SEVERAL:
      for (const Row& t : *all)
        if (t.marked) chosen.push_back(t);
      return chosen;
    case GROUP: {
      // CPFs of the group that are not in this folder are ignored.
      std::set<std::string> in(group.begin(), group.end());
      // The order comes from the register, not the group file, and a CPF listed twice in the group
      // is printed once.
      for (const Row& t : *all)
        if (in.count(t.cpf)) chosen.push_back(t);
      return chosen;
    }
    default:
      // The remaining selections take the whole register. stable_sort keeps CPF order among equal
      // names, which are compared byte by byte.
      chosen = std::move(*all);
      if (whom.name_order)
        std::stable_sort(chosen.begin(), chosen.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
      return chosen;
  }
}

class Run {
 public:
  Run(store::Session& s, const KindPrinter& kind, const RunSettings& settings, RunReport& out)
      : s_(s), kind_(kind), settings_(settings), out_(out) {}

  // Prints the chosen taxpayers of the session's current declaration folder.
  Status folder(const Chosen& whom, const std::vector<std::string>& group) {
    decl::FolderJob job(s_, decl::FolderJob::READING);
    Status st = job.open();
    std::vector<Row> chosen;
    // A failed open and a failed choice are handled alike below: no taxpayer of this folder
    // prints.
    if (st) {
      auto c = chosen_taxpayers(s_, job, settings_, whom, group, out_.outcomes);
      if (c) chosen = std::move(*c);
      else st = c.status();
    }
    // The folder's failure is recorded and swallowed. With INDIVIDUAL each requested CPF gets a
    // FAILED outcome; otherwise one outcome is keyed by the folder path without its trailing
    // slash.
    if (!st) {
      std::string why = one_line(base::explain("A pasta não pôde ser lida."_cp, st));
      if (settings_.sel.QUECON == INDIVIDUAL)
        for (const std::string& cpf : whom.cpfs) out_.outcomes.push_back({cpf, "", Outcome::FAILED, 0, why});
      else
        out_.outcomes.push_back({store::without_slash(s_.folders.LOCARQ), "", Outcome::FAILED, 0, why});
      return Status();  // the run goes on with the next folder
    }
    // PAREIMP: Esc between taxpayers asks whether to give up the run.
    base::TaxpayerProgress progress(s_.op, "Impressão"_cps, chosen.size(), "Abandona a impressão ?"_cps);
    // Walking kinds get the whole list at once, and the progress object goes with it so their
    // callback drives the same counter.
    if (kind_.walk) return walk(chosen, whom, progress);
    for (const Row& t : chosen) {
      // A confirmed Esc stops before this taxpayer; what earlier taxpayers wrote is already in the
      // print file and stays there.
      if (!progress.next(t.name.empty() ? t.cpf : t.name)) {
        out_.cancelled = true;
        break;
      }
      // Only a failure to write the print file or the per-taxpayer copy comes back here; it ends
      // this folder and, through run_print, the whole run.
      if (Status w = taxpayer(job, t); !w) return w;
    }
    return Status();
  }

 private:
  // IMPRESSAO: one taxpayer's pages, copies as whole sets, then its text into the file.
  Status taxpayer(decl::FolderJob& job, const Row& t) {
    const std::string& name = t.name;
    decl::Declaration d;
    tax::DeclarationEngines engines;
    // Each taxpayer gets fresh engines. A declaration that cannot be loaded is only a FAILED
    // outcome, and the folder goes on.
    if (Status st = job.load(t.cpf, d, engines.engines()); !st) {
      out_.outcomes.push_back(
          {t.cpf, name, Outcome::FAILED, 0, one_line(base::explain("A declaração não pôde ser lida."_cp, st))});
      return Status();
    }
    // A fresh report for each taxpayer, so a failure below discards only this taxpayer's pages.
    Report report({.NROLINHAS = settings_.lines, .nao_dos = settings_.nao_dos});
    const PageRange range = page_range(settings_.sel.QUEIMP, settings_.sel.QUEPAG);
    // Kinds without pages (DARF, register) make their own copies.
    const int copies = range.first == 0 ? 1 : settings_.copies;
    const int per_copy = range.last - range.first + 1;
    int n = 0, darfs = 0;
    std::string nothing;
    for (int page : page_sequence(range, copies)) {
      // Page index n maps to a copy by whole sets. For pages 14–15 and 2 copies, per_copy is 2, so
      // n = 0 and 1 are copy 1 and n = 2 and 3 are copy 2.
      PageJob pj{s_, d, report, settings_, page, 1 + n++ / per_copy};
      pj.calc = engines.calc();
      if (Status st = kind_.page(pj); !st) {
        out_.outcomes.push_back({t.cpf, name, Outcome::FAILED, 0, one_line(base::explain("", st))});
        return Status();  // what this taxpayer wrote is not kept
      }
      darfs += pj.darfs;
      // When several pages had nothing to print, the first writer's reason is kept.
      if (nothing.empty()) nothing = pj.nothing;
    }
    // Every kind except NOTES ends its last page with a page break; run_print later drops the
    // break after the final page of the file.
    if (report.pages() > 0 && settings_.sel.QUEIMP != NOTES) report.eject();
    report.finish();
    std::string text = report.take();
    if (Status st = store_text(t, text); !st) return st;
    // Added only once the text is stored, so a taxpayer whose page failed adds no DARFs.
    out_.darfs += darfs;
    if (text.empty())
      out_.outcomes.push_back({t.cpf, name, Outcome::SKIPPED, 0, nothing.empty() ? "Nada para imprimir" : nothing});
    else
      out_.outcomes.push_back({t.cpf, name, Outcome::PRINTED, count_pages(text), ""});
    return Status();
  }

  // A kind that walks the register: once per copy over the chosen taxpayers, one outcome for
  // the folder.
  Status walk(const std::vector<Row>& chosen, const Chosen& whom, base::TaxpayerProgress& progress) {
    std::vector<std::string> cpfs;
    for (const Row& t : chosen) cpfs.push_back(t.cpf);
    Report report({.NROLINHAS = settings_.lines, .nao_dos = settings_.nao_dos});
    const std::string folder = store::without_slash(s_.folders.LOCARQ);
    int printed = 0;
    std::string nothing;
    size_t seen = 0;
    // Each copy repeats the whole walk into one report. The loop stops on cancel, and at least one
    // pass runs even when copies is 0 or negative.
    for (int copy = 1; copy <= std::max(settings_.copies, 1) && !out_.cancelled; ++copy) {
      FolderWalk w{s_, report, settings_, cpfs, settings_.sel.QUECON != INDIVIDUAL, whom.group, {}, 0, ""};
      w.next = [&](std::string_view who) {
        // seen runs across copies, so only the first pass moves the progress line; later passes
        // only report whether the run was cancelled.
        if (++seen > chosen.size()) return !out_.cancelled;  // a later copy: no second count
        if (!progress.next(who)) out_.cancelled = true;
        return !out_.cancelled;
      };
      // A failed walk discards everything for this folder, earlier copies included, and leaves one
      // FAILED outcome keyed by the folder and the kind's name.
      if (Status st = kind_.walk(w); !st) {
        out_.outcomes.push_back({folder, kind_.name, Outcome::FAILED, 0, one_line(base::explain("", st))});
        return Status();
      }
      printed = w.printed;
      nothing = w.nothing;
      // A pass that printed no one makes further copies pointless. printed and nothing hold the
      // last pass's values.
      if (printed == 0) break;
    }
    report.finish();
    std::string text = report.take();
    // A list of the whole folder has no per-taxpayer copy.
    if (!text.empty())
      if (Status st = append_file(out_.file, text); !st) return st;
    if (text.empty())
      out_.outcomes.push_back(
          {folder, kind_.name, Outcome::SKIPPED, 0, nothing.empty() ? "Nada para imprimir" : nothing});
    else
      out_.outcomes.push_back({folder, kind_.name, Outcome::PRINTED, count_pages(text), ""});
    return Status();
  }

  // The taxpayer's text appended to the print file; with the copy option also kept in a file
  // of its own (IMP_NOMES: PROV-DOS<tt>.TXT renamed after the taxpayer).
  Status store_text(const Row& t, const std::string& text) {
    // Empty text writes neither file.
    if (text.empty()) return Status();
    if (Status st = append_file(out_.file, text); !st) return st;
    if (!settings_.per_taxpayer_copy) return Status();
    // The copy is written under a provisional name and then renamed, so the taxpayer's name goes
    // only to a fully written file. Any error here aborts the whole run.
    const std::string provisional = s_.folders.LOCTRAB + provisional_file_name(s_.NUSU);
    const std::string copy = s_.folders.LOCTRAB + taxpayer_copy_name(t.cpf, t.name);
    if (Status st = write_file(provisional, text); !st) return st;
    std::error_code ec;
    std::filesystem::rename(provisional, copy, ec);
    if (ec) return Status(Code::IO, copy + ": " + ec.message());
    out_.copies.push_back(copy);
    return Status();
  }

  store::Session& s_;
  const KindPrinter& kind_;
  const RunSettings& settings_;
  RunReport& out_;
};

}  // namespace

base::Result<RunReport> run_print(store::Session& s, const Kinds& kinds, const RunSettings& given, const Chosen& whom) {
  // The caller's settings are left untouched; the local copy's selection goes through clamp before
  // any lookup.
  RunSettings settings = given;
  settings.sel = clamp(settings.sel);
  const KindPrinter* kind = kinds.find(settings.sel.QUEIMP);
  if (!kind) return Status(Code::INVALID, missing_kind_message(settings.sel.QUEIMP));
  // Option errors are reported before the print file is touched, so a refused run leaves the
  // previous file as it was.
  if (Status st = check_office_options(settings); !st) return st;
  if (Status st = check_cash_book_options(settings); !st) return st;

  std::vector<std::string> group;
  // A group whose path is not found and a group file that cannot be read both give the same
  // NOT_FOUND message.
  if (settings.sel.QUECON == GROUP) {
    auto path = group_path(s.folders.ARQDEF, whom.group);
    if (!path) return Status(Code::NOT_FOUND, group_not_found_message());
    auto cpfs = read_group(*path);
    if (!cpfs) return Status(Code::NOT_FOUND, group_not_found_message());
    group = std::move(*cpfs);
  }

  RunReport out;
  out.file = print_file_path(s);
  // Truncates the print file, dropping any previous run's text.
  if (Status st = write_file(out.file, ""); !st) return st;

  // Tables are let go before the first folder and after each one, keeping only the terminal's
  // mark.
  store::close_all_but_mark(s);
  std::vector<std::string> folders = {s.folders.LOCARQ};
  if (settings.sel.QUECON == ALL_FOLDERS) {
    folders.clear();
    for (const std::string& f : store::listed_folders(s)) folders.push_back(store::with_slash(f));
  }
  const std::string current = s.folders.LOCARQ;
  Status failure;
  for (const std::string& folder : folders) {
    // Each Run reads its folder from the session's LOCARQ. The caller's value is restored after
    // the loop, also when a folder failed.
    s.folders.LOCARQ = folder;
    Run run(s, *kind, settings, out);
    failure = run.folder(whom, group);
    store::close_all_but_mark(s);
    // Stops at the first folder that returned a failure, or on cancel; folders already printed
    // stay in the file.
    if (!failure || out.cancelled) break;
  }
  s.folders.LOCARQ = current;
  if (!failure) return failure;

  // READSTREAM: no empty page after the last page break.
  auto text = read_file(out.file);
  if (!text) return text.status();
  std::string tidy = *text;
  drop_trailing_form_feed(tidy);
  // The file is rewritten only when a trailing form feed was actually removed, and pages are
  // counted on the tidied text.
  if (tidy.size() != text->size())
    if (Status st = write_file(out.file, tidy); !st) return st;
  out.pages = count_pages(tidy);
  return out;
}

}  // namespace kardo::print
