/*
 * Posts a taxpayer's cash-book entries into the declaration held in memory, then saves them.
 * post_entries skips entries already marked LANCADO and hands each of the others to a Poster. The
 * Poster looks up the entry's account in the chart and picks a routine by the account's page. That
 * routine finds a matching IMP02 or IMP06 line or appends one, or it writes a field in d.vars. An
 * empty string back means the entry was posted; any other string is the reason it was not.
 * Transferir runs the whole job: lock and work-set checks, the registration check, the load, the
 * posting and a single save.
 */
#include "cashbook/posting.h"

#include <array>
#include <map>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/open_marks.h"
#include "ids/ids.h"
#include "store/abertura.h"

namespace kardo::cashbook {

using base::Code;
using base::Decimal;
using base::Status;
using namespace base::literals;

namespace {

// Equal after trimming blanks, ignoring case.
bool same(std::string_view a, std::string_view b) {
  // Both sides are trimmed and uppercased, so " j " matches "J".
  return base::UPPER(base::ALLTRIM(a)) == base::UPPER(base::ALLTRIM(b));
}

// Pointers to the twelve monthly income fields in month order, so write_months reaches month m at
// index m-1.
std::array<Decimal*, 12> income_months(store::imp02::Record& r) {
  return {&r.I1_401, &r.I1_402, &r.I1_403, &r.I1_404, &r.I1_405, &r.I1_406,
          &r.I1_407, &r.I1_408, &r.I1_409, &r.I1_410, &r.I1_411, &r.I1_412};
}
std::array<Decimal*, 12> payment_months(store::imp06::Record& r) {
  return {&r.I6_401, &r.I6_402, &r.I6_403, &r.I6_404, &r.I6_405, &r.I6_406,
          &r.I6_407, &r.I6_408, &r.I6_409, &r.I6_410, &r.I6_411, &r.I6_412};
}

// The amount into the months first … last (a last month before the first: the first only);
// the total becomes the sum of the twelve.
void write_months(const std::array<Decimal*, 12>& months, Decimal& total, int first, int last, Decimal amount) {
  // A backwards range collapses to the first month. Example: first 3, last 1 writes month 3 only.
  if (last < first) last = first;
  // The m <= 12 bound keeps the index in range. Example: first 11, last 14 writes months 11 and 12
  // only. Months outside the range keep whatever earlier entries left.
  for (int m = first; m <= last && m <= 12; ++m) *months[size_t(m - 1)] = amount;
  // The total is rebuilt from all twelve months, not just the ones written now. Example: months
  // 1–3 set to 100 while month 7 still holds 50 gives a total of 350.
  total = Decimal();
  for (Decimal* m : months) total += *m;
}

// Each routine returns "" on success or a reason string that the report records. The Poster only
// references the chart and declaration, so it must not outlive them.
struct Poster {
  const Chart& chart;
  decl::Declaration& d;

  // The same normalised form is used both when I1_3 is written and when existing lines are
  // matched, so the two always compare like with like.
  std::string number(const Entry& e) const { return ids::CONTAPONTO(base::ALLTRIM(e.NROCGCCPF)); }
  bool for_dependant(const Entry& e) const { return !base::is_blank(e.CPFDEPEN); }

  // Appends a line of kind "D" when the entry names a dependant, otherwise "J". It returns the
  // element stored in IMP02, not the local copy, so later writes land in the declaration.
  store::imp02::Record& new_line(const Entry& e) {
    store::imp02::Record r;
    r.CPF = d.vars.CPF;
    r.I1_1 = for_dependant(e) ? "D" : "J";
    if (for_dependant(e)) r.I1_8 = e.CPFDEPEN;
    r.I1_2 = e.DESCONTA;
    r.I1_3 = number(e);
    d.IMP02.push_back(r);
    return d.IMP02.back();
  }

  // Page 1: the line of the same kind, payer and (for "D") dependant, or a new one.
  std::string page1(const Account& a, const Entry& e) {
    const std::string kind = for_dependant(e) ? "D" : "J";
    // Only the first matching line is used. The dependant's CPF takes part in the match only for
    // "D" lines.
    store::imp02::Record* line = nullptr;
    for (auto& r : d.IMP02)
      if (same(r.I1_1, kind) && same(r.I1_3, number(e)) && (kind == "J" || same(r.I1_8, e.CPFDEPEN))) {
        line = &r;
        break;
      }
    if (!line) line = &new_line(e);
    // The identity fields are rewritten even on a found line, so the description follows the
    // latest entry.
    line->I1_1 = kind;
    line->I1_2 = e.DESCONTA;
    line->I1_3 = number(e);
    if (kind == "D") line->I1_8 = e.CPFDEPEN;
    // The account's line picks the amount field. Lines outside 4–10 still create or refresh the
    // payer's line, but with no amount.
    switch (a.line) {
      case 4: line->I1_4 = e.VALODESP; break;
      case 5: line->I1_5 = e.VALODESP; break;
      case 6: line->I1_6 = e.VALODESP; break;
      case 7: line->I1_7 = e.VALODESP; break;
      case 8: line->I1_39 = e.VALODESP; break;
      case 9: line->I1_19 = e.VALODESP; break;
      case 10: line->I1_20 = e.VALODESP; break;
      default: break;  // the payer's line alone
    }
    return "";
  }

  std::string page13(const Account& a, const Entry& e) {
    if (a.line == 31) d.vars.I13_31 = e.VALODESP;
    else if (a.line == 32) d.vars.I13_32 = e.VALODESP;
    else return no_target(a);
    return "";
  }

  // Page 2: one line per kind, name and person; a dependant's line exactly when the entry
  // names a dependant.
  std::string page2(const Account& a, const Entry& e) {
    static const char* const kKinds = "FELPI";
    // This guard comes before the kKinds index, which would otherwise read outside the five
    // letters.
    if (a.line < 1 || a.line > 5) return no_target(a);
    const int first = int(e.MESINI.whole()), last = int(e.MESFIM.whole());
    // Only the first month is checked here, because write_months clamps the last one.
    if (first < 1 || first > 12) return std::string("Falta o mês de lançamento"_cp);
    const std::string kind(1, kKinds[a.line - 1]);
    const std::string name = a.line == 4 ? "Carne do INSS" : a.line == 5 ? "Receita Federal" : e.DESCONTA;
    const bool dependant = for_dependant(e);
    const std::string payer = number(e);
    store::imp02::Record* line = nullptr;
    // A line matches on kind, name and dependant CPF, which is blank for the holder's own line.
    // The payer number counts only for kind "F".
    for (auto& r : d.IMP02)
      if (same(r.I1_1, kind) && same(r.I1_2, name) && same(r.I1_8, dependant ? e.CPFDEPEN : "") &&
          (kind != "F" || same(r.I1_3, payer))) {
        line = &r;
        break;
      }
    if (!line) {
      d.IMP02.emplace_back();
      line = &d.IMP02.back();
      line->CPF = d.vars.CPF;
    }
    line->I1_1 = kind;
    line->I1_2 = name;
    // I1_11 is "N" on dependant lines and "S" on the holder's.
    line->I1_11 = dependant ? "N" : "S";
    line->I1_8 = dependant ? e.CPFDEPEN : "";
    if (kind == "F") line->I1_3 = payer;
    // I1_4 ends up holding the twelve-month sum, not the entry amount. Example: 500 into months
    // 1–4 gives I1_4 = 2000 if the other months are zero.
    write_months(income_months(*line), line->I1_4, first, last, e.VALODESP);
    return "";
  }

  std::string page3(const Account& a, const Entry& e) {
    switch (a.line) {
      case 2: d.vars.I3_02 = e.VALODESP; return "";
      case 21: d.vars.I3_21 = e.VALODESP; return "";
      case 22: d.vars.I3_22 = e.VALODESP; return "";
      case 23: d.vars.I3_23 = e.VALODESP; return "";
      case 4: {
        const std::string code(base::ALLTRIM(e.CDCONTA));
        if (code == "5041") d.vars.I3_04GCPV = e.VALODESP;
        else if (code == "5042") d.vars.I3_04UNIC = e.VALODESP;
        else if (code == "5043") d.vars.I3_04REDU = e.VALODESP;
        else if (code == "5044") d.vars.I3_04EXTR = e.VALODESP;
        else return no_target(a);
        return "";
      }
      default: break;
    }
    // The rest of page 3 maps each account line to one amount field of a new IMP02 line.
    Decimal store::imp02::Record::* field = nullptr;
    switch (a.line) {
      case 1: field = &store::imp02::Record::I1_29; break;
      case 3: field = &store::imp02::Record::I1_30; break;
      case 5: field = &store::imp02::Record::I1_15; break;
      case 6: field = &store::imp02::Record::I1_17; break;
      case 7: field = &store::imp02::Record::I1_18; break;
      case 8: field = &store::imp02::Record::I1_37; break;
      case 9: field = &store::imp02::Record::I1_16; break;
      case 10: field = &store::imp02::Record::I1_23; break;
      case 12: field = &store::imp02::Record::I1_31; break;
      case 13: field = &store::imp02::Record::I1_13; break;
      case 14: field = &store::imp02::Record::I1_14; break;
      case 15: field = &store::imp02::Record::I1_24; break;
      case 16: field = &store::imp02::Record::I1_25; break;
      case 17: field = &store::imp02::Record::I1_26; break;
      case 18: field = &store::imp02::Record::I1_27; break;
      case 19: field = &store::imp02::Record::I1_28; break;
      case 24: field = &store::imp02::Record::I1_9; break;
      default: return no_target(a);
    }
    // No search is made here, so two page-3 entries for the same payer produce two separate lines.
    store::imp02::Record& line = new_line(e);
    line.*field = e.VALODESP;
    if (a.line == 24) line.I1_35 = e.DESCRI;
    return "";
  }

  std::string page4(const Account& a, const Entry& e) {
    Decimal store::imp02::Record::* field = nullptr;
    switch (a.line) {
      case 4: field = &store::imp02::Record::I1_38; break;
      case 8: field = &store::imp02::Record::I1_32; break;
      case 9: field = &store::imp02::Record::I1_33; break;
      case 10: field = &store::imp02::Record::I1_34; break;
      default: return no_target(a);
    }
    store::imp02::Record& line = new_line(e);
    line.*field = e.VALODESP;
    if (a.line == 10) line.I1_35 = e.DESCRI;
    return "";
  }

  // Page 6: the payment of the same code, person and beneficiary (the employee's CPF for code
  // 50), or a new one.
  std::string page6(const Account& a, const Entry& e) {
    int person = 0;
    // The dependant lookup applies only to account lines below 37. Other lines, and entries
    // without a dependant, post with person 0.
    if (a.line < 37 && for_dependant(e)) {
      if (d.IMP03.empty()) return std::string("O lancamento indicou CPF de dependente não existente"_cp);
      const store::imp03::Record* found = nullptr;
      for (const auto& f : d.IMP03)
        if (ids::TIRA_PONTO(f.CPFDEPEN) == ids::TIRA_PONTO(e.CPFDEPEN)) {
          found = &f;
          break;
        }
      if (!found) return std::string("Lancamento para dependente nao existente"_cp);
      person = int(found->NRODEPEN.whole());
    }
    const bool employee = a.line == 50;
    const std::string beneficiary = employee ? ids::TIRA_PONTO(e.NROCGCCPF) : number(e);
    store::imp06::Record* pay = nullptr;
    for (auto& r : d.IMP06)
      if (r.I6_3 == Decimal(a.line) && r.I6_6 == Decimal(person) &&
          (employee ? same(ids::TIRA_PONTO(r.I6_7), beneficiary) : same(r.I6_2, beneficiary))) {
        pay = &r;
        break;
      }
    if (!pay) {
      d.IMP06.emplace_back();
      pay = &d.IMP06.back();
      pay->CPF = d.vars.CPF;
    }
    // The description is right-trimmed and cut to its first 50 characters.
    pay->I6_1 = base::SUBSTR(base::RTRIM(e.DESCONTA), 0, 50);
    if (employee) pay->I6_7 = beneficiary;
    else pay->I6_2 = beneficiary;
    pay->I6_3 = Decimal(a.line);
    pay->I6_6 = Decimal(person);
    const int first = int(e.MESINI.whole()), last = int(e.MESFIM.whole());
    // Without a valid first month the amount goes straight to the total and the monthly fields
    // stay as they were.
    if (first < 1 || first > 12) pay->I6_4 = e.VALODESP;
    else write_months(payment_months(*pay), pay->I6_4, first, last, e.VALODESP);
    return "";
  }

  static std::string no_target(const Account& a) {
    return std::string("Página "_cp) + base::STRZERO(Decimal(a.page), 2) + " linha " + base::STRZERO(Decimal(a.line), 2) +
           std::string(" sem destino na declaração"_cp);
  }

  std::string post(const Entry& e) {
    // The account is looked up by the trimmed code. A missing account and a title-only account are
    // each refused with their own reason.
    auto found = chart.find(base::ALLTRIM(e.CDCONTA));
    if (found == chart.end()) return std::string("Conta não existente"_cp);
    const Account& a = found->second;
    if (!a.detail) return std::string("Conta só título"_cp);
    switch (a.page) {
      case 1: return page1(a, e);
      case 2: return page2(a, e);
      case 3: return page3(a, e);
      case 4: return page4(a, e);
      case 6: return page6(a, e);
      case 13: return page13(a, e);
      default: return no_target(a);
    }
  }
};

}  // namespace

// Only the entries vector and d change. Nothing is written to storage here.
PostingReport post_entries(const Chart& chart, decl::Declaration& d, std::vector<Entry>& entries) {
  PostingReport report;
  Poster poster{chart, d};
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    // Entries already posted are skipped and do not appear in the report, so the report's indexes
    // are sparse.
    if (e.LANCADO) continue;
    EntryOutcome out;
    out.index = i;
    out.code = std::string(base::ALLTRIM(e.CDCONTA));
    out.reason = poster.post(e);
    out.posted = out.reason.empty();
    if (out.posted) {
      e.LANCADO = true;
      ++report.posted;
    } else {
      ++report.not_posted;
    }
    report.entries.push_back(std::move(out));
  }
  return report;
}

// The plural applies only when more than one entry was posted. Example: 5 gives "Feitos   5
// lancamentos"; 1 or 0 gives "Feito".
std::vector<std::string> closing_box(const PostingReport& r) {
  const bool many = r.posted > 1;
  std::vector<std::string> lines = {std::string("Feito") + (many ? "s" : "") + " " +
                                    base::PADL(std::to_string(r.posted), 3) + " lancamento" + (many ? "s" : "")};
  if (r.not_posted == 0) return lines;
  lines.push_back(base::PADL(std::to_string(r.not_posted), 3) + std::string(" não transferido(s):"_cp));
  // Failures are grouped by reason text and listed in the map's sorted order, each with its count
  // padded to three places.
  std::map<std::string, int> why;
  for (const EntryOutcome& e : r.entries)
    if (!e.posted) ++why[e.reason];
  for (const auto& [reason, count] : why) lines.push_back(base::PADL(std::to_string(count), 3) + " " + reason);
  return lines;
}

base::Result<PostingReport> Transferir(store::Session& s, const std::string& cpf, bool keep_open,
                                      const decl::Engines& engines) {
  // The posting is refused while another terminal holds the declaration open, and the message
  // names the first such terminal.
  if (auto others = decl::open_elsewhere(s, cpf); !others.empty())
    return Status(Code::LOCKED, "CPF " + cpf + ": open on terminal " + others.front());
  // The work set is the redo log of this save: never written over unsaved work.
  auto unsaved = decl::unsaved_work_set(s);
  if (!unsaved) return unsaved.status();
  // Unsaved work is allowed only when keep_open is set and it belongs to this same CPF and folder.
  if (!unsaved->cpf.empty() && !(keep_open && unsaved->cpf == cpf && unsaved->folder == s.folders.LOCARQ))
    return Status(Code::LOCKED, "the work set of terminal " + s.NUSU + " holds unsaved work of CPF " + unsaved->cpf);
  // The chart is read before anything is loaded, so a failure here leaves no open mark to clear.
  auto chart = read_chart(s);
  if (!chart) return chart.status();
  {
    // Only a registered taxpayer's declaration is posted into.
    if (Status st = store::ABERTURA(s, 9); !st) return st;
    // Slot 9 is seeked on order 1 by CPF. It is closed before the status is checked, so it is
    // released on every path out of this block.
    xbase::Table* reg = s.table(9);
    Status st = reg->set_order(1);
    if (st) st = reg->seek(cpf);
    const bool registered = st && reg->found();
    s.close_slot(9);
    if (!st) return st;
    if (!registered) return Status(Code::NOT_FOUND, "CPF " + cpf + std::string(" não cadastrado"_cp));
  }
  decl::Declaration d;
  decl::LoadOptions load;
  load.mark_open = true;
  // The save below writes the whole work set; the entry screen that keeps the taxpayer open
  // gets it written at the load as well, as any opening does.
  load.write_work_set = keep_open;
  if (Status st = decl::INIC_VAR(s, d, cpf, load, engines); !st) return st;
  // After the load has marked the declaration open, each failure clears that mark unless the entry
  // screen keeps holding it.
  auto leave = [&](Status failure) -> Status {
    if (!keep_open) decl::clear_open_mark(s, cpf);
    return failure;
  };
  // Marked open first, then the entries read holding IMP13 whole: an entry another terminal
  // adds is either read here or refused there.
  auto entries = read_entries(s, cpf, true);
  if (!entries) return leave(entries.status());
  PostingReport report = post_entries(*chart, d, *entries);
  // When nothing was posted, nothing is saved. The report, still listing the failures, is returned
  // as a success.
  if (report.posted == 0) {
    if (!keep_open) decl::clear_open_mark(s, cpf);
    return report;
  }
  // Each entry is stamped with the CPF and moved into IMP13, so the save writes the LANCADO marks
  // together with the posted values. From here on the entries vector has been moved from.
  for (Entry& e : *entries) e.CPF = cpf;
  d.IMP13 = std::move(*entries);
  d.with_cash_book = true;
  decl::SaveOptions save;
  // The save is final only when the taxpayer is not kept open.
  save.final = !keep_open;
  save.batch = true;
  if (Status st = decl::SALVATUDO(s, d, save, engines); !st) return leave(st);
  return report;
}

}  // namespace kardo::cashbook
