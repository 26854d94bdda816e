/*
 * Prints the cash books. Book turns a list of dated entries into pages: a header, one line per
 * entry, month totals and balances, and, for a whole year, the opening and closing terms.
 * normal_book_entries and rural_book_entries build the entries from declaration lines, and
 * LIVRO_CX runs a fresh Book over them. LIVRO_CAIXA picks the normal book or one rural book per
 * location, reading the second location from stored tables and optionally adding RES_LIVR's
 * summary page. Book keeps page, month and running sums as state across its private calls, so
 * header, SALDOS and the entry loop depend on the order print calls them.
 */
#include "print/cash_book_print.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "base/xtext.h"
#include "base/year.h"
#include "decl/workset.h"
#include "print/rural_print.h"

namespace kardo::print {

using base::Code;
using base::Decimal;
using base::Status;

namespace {

// The one mask used for every amount column of the book.
const base::Mask& book_mask() { return base::cached_mask("@Ez 99,999,999.99"); }
std::string trim(std::string_view s) { return std::string(base::ALLTRIM(s)); }
// Keeps only ASCII digits, so CPF and CEP lose their punctuation before a mask formats them again;
// "12.345-678" gives "12345678".
std::string digits(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}
// Clamps into 0-99 so the result is always two characters: 7 gives "07" and 123 gives "99".
std::string two(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", std::clamp(n, 0, 99));
  return buf;
}
// Three-digit page numbers: 7 gives "007", and anything above 999 shows as "999".
std::string three(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", std::clamp(n, 0, 999));
  return buf;
}
// The book writes its dates as dd/mm/yy, whatever the date setting of the terminal.
std::string short_date(base::Date d) { return two(int(d.day())) + "/" + two(int(d.month())) + "/" + two(d.year() % 100); }
// Upper-cased first character of the trimmed text, or a space when blank, so one-letter codes
// match regardless of case and padding; " l" gives 'L'.
char flag(std::string_view s) {
  const std::string_view t = base::ALLTRIM(s);
  return t.empty() ? ' ' : char(std::toupper(static_cast<unsigned char>(t[0])));
}
// At most n leading characters, with trailing blanks removed after the cut.
std::string first(std::string_view s, size_t n) { return std::string(base::RTRIM(s.substr(0, std::min(n, s.size())))); }

// Indexed by month minus one; the header uses only the first three letters.
const char* const kMonths[12] = {"Janeiro", "Fevereiro", "Marco",    "Abril",   "Maio",     "Junho",
                                 "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// A missing option and a blank one both give an empty string.
std::string option(const RunSettings& r, const char* name) {
  auto it = r.options.find(name);
  return it == r.options.end() ? std::string() : trim(it->second);
}
// Empty counts as no, so an omitted option defaults to false; any spelling other than these exact
// ones gives nullopt, which cash_book_options reports as INVALID.
std::optional<bool> yes_no(const RunSettings& r, const char* name) {
  const std::string v = option(r, name);
  if (v.empty() || v == "no" || v == "N" || v == "n") return false;
  if (v == "yes" || v == "S" || v == "s") return true;
  return std::nullopt;
}
// One or two digits within 1-12: "07" gives 7, while "13", "" and "123" give nullopt.
std::optional<int> month_number(std::string_view t) {
  t = base::ALLTRIM(t);
  if (t.empty() || t.size() > 2 || !base::all_digits(t)) return std::nullopt;
  const int m = std::stoi(std::string(t));
  if (m < 1 || m > 12) return std::nullopt;
  return m;
}

// Prints one book from one entry list; page_, month_ and the three sums carry state from one
// private call to the next, so each book gets its own Book.
class Book {
 public:
  Book(Report& r, const decl::Vars& who, const CashBookOptions& o, bool rural) : r_(r), who_(who), o_(o), rural_(rural) {}

  // Entries come by value so they can be filtered and sorted here. stable_sort keeps the stored
  // order of entries that share a date.
  void print(std::vector<CashEntry> entries) {
    std::erase_if(entries, [](const CashEntry& e) { return e.date.empty(); });
    if (entries.empty()) return;
    std::stable_sort(entries.begin(), entries.end(), [](const CashEntry& a, const CashEntry& b) { return a.date < b.date; });

    // Steps 2–3: the first page and month; the balance brought forward from the same book.
    const bool all = o_.QUEMES == 1;
    // A whole-year book numbers its pages from 2, leaving page 1 for the opening term printed at
    // the end.
    page_ = all ? 2 : 1;
    month_ = all ? 1 : o_.MES_INIC;
    // QUEMES 2 prints MES_INIC alone (MES_INIC 4 gives months 4 to 4), and QUEMES 3 runs to
    // MES_FINAL.
    const int last = all ? 12 : o_.QUEMES == 2 ? o_.MES_INIC : o_.MES_FINAL;
    // The balance brought forward adds every receipt and subtracts every expense dated before the
    // first printed month.
    if (o_.CALC_SALD && month_ > 1)
      for (const CashEntry& e : entries)
        if (int(e.date.month()) < month_) accumulated_ += e.expense ? -e.amount : e.amount;

    header();
    // True when the next entry line must be preceded by the brought-forward line: at the start and
    // after each page break at a month change.
    bool balance_due = true;
    for (const CashEntry& e : entries) {
      const int m = int(e.date.month());
      // Entries outside the chosen months are skipped; they are still counted in the
      // brought-forward balance when they precede the first month.
      if (m < month_ || m > last) continue;
      // Only a month change seen in the entries closes a month, so a month with no entries prints
      // no totals at all. With a page per month the old month is closed with the strike and a new
      // page is headed; otherwise its totals are printed in place and the book runs on.
      if (m != month_) {
        if (o_.AVANCA_PAG) {
          SALDOS(1);
          divider(), blank();
          balance_due = true;
          ++page_;
          month_ = m;
          header();
        } else {
          SALDOS(2);
          month_ = m;
        }
      }
      // Entry lines stop at row 49; the next one starts a new page whose header names the same
      // month.
      if (r_.QLIN() > 49) {
        divider(), blank();
        ++page_;
        header();
      }
      // Dated the first of the entry's month, it shows the accumulated balance, which by then
      // includes every earlier month.
      if (balance_due && o_.CALC_SALD) {
        divider();
        r_.say(4, "01/" + two(m) + "/" + std::string(base::CANOANTER));
        r_.say(13, "Saldo Anterior");
        amount(accumulated_);
        r_.skip();
      }
      // Any entry clears it, so a page overflow within a month does not repeat the brought-forward
      // line.
      balance_due = false;
      r_.say(4, short_date(e.date));
      r_.say(13, first(e.text, 39));
      // Amounts are positive, so only the column tells receipts (52) from expenses (66).
      r_.say(e.expense ? 66 : 52, e.amount, book_mask());
      r_.skip();
      (e.expense ? expenses_ : receipts_) += e.amount;
      accumulated_ += e.expense ? -e.amount : e.amount;
    }
    // The last month is closed like the others; without a page per month a blank row follows its
    // totals.
    if (o_.AVANCA_PAG) {
      SALDOS(1);
      divider(), blank();
    } else {
      SALDOS(2);
      blank();
    }
    // page_ is moved past the last book page, so the terms carry the page count: book pages 2 to 7
    // give "8 folhas", an opening term numbered 001 and a closing term numbered 008.
    if (all) {
      ++page_;
      ENCERRAMENTO();
    }
  }

 private:
  void divider() { r_.say(0, r_.dividers().LIN_DIV1), r_.skip(); }
  // An empty row, written even when the page ends right after it.
  void blank() { r_.at(r_.QLIN() + 1, 0, ""); }
  // A balance at 52, or its absolute value at 66 when negative, on row QLIN.
  void amount(Decimal v) { r_.say(v.is_negative() ? 66 : 52, v.abs(), book_mask()); }
  // Ejects only when the report already has a page and the current row is past 0, so the first
  // header of a report does not leave an empty page behind.
  void new_page() {
    if (r_.pages() > 0 && r_.QLIN() > 0) r_.eject();
  }

  // CABECLCX.
  void header() {
    new_page();
    const Dividers& dv = r_.dividers();
    r_.at(0, 0, std::string(STRING0) + dv.LIN_DIV1);
    r_.at(1, 0, "Livro Caixa de");
    r_.at(1, 15, first(who_.NOMECONTR, 38));
    const std::string year = "20" + std::string(base::CANOANTER);
    // With a page per month the header names the month by its first three letters (month_ 3 gives
    // "Mar"); otherwise it shows only the page number, further right.
    if (o_.AVANCA_PAG)
      r_.at(1, 55, "Ref. " + std::string(kMonths[month_ - 1]).substr(0, 3) + "/" + year + " Pag. " + three(page_));
    else
      r_.at(1, 70, " Pag. " + three(page_));
    r_.at(2, 0, dv.LIN_DIV1);
    r_.at(3, 0, dv.LIN_DIV1);
    r_.at(4, 4, "Data       Descricao                                 Receitas      Despesas");
    r_.at(5, 0, dv.LIN_DIV1);
    r_.skip();
  }

  // SALDOS(month, mode) of the current month.
  void SALDOS(int mode) {
    if (mode == 1) TRAC_SEP();
    divider();
    r_.say(22, "Totais do Mes"), r_.say(52, receipts_, book_mask()), r_.say(66, expenses_, book_mask()), r_.skip();
    const Decimal balance = receipts_ - expenses_;
    r_.say(22, balance.is_negative() ? "Deficit do Mes" : "Saldo do Mes"), amount(balance), r_.skip();
    r_.say(22, accumulated_.is_negative() ? "Deficit Acumulado" : "Saldo Acumulado"), amount(accumulated_), r_.skip();
    if (mode == 2) divider();
    receipts_ = expenses_ = Decimal();
  }

  // The diagonal strike through the rest of the page, from row QLIN down to row 50.
  void TRAC_SEP() {
    int row = r_.QLIN();
    const int n = 50 - row;
    // When QLIN is 50 or more, n is not positive, the step is 0 and neither loop writes.
    const int step = n > 0 ? 45 / n : 0;
    r_.at(row, 5, "---");
    int col = 10;
    for (; row <= 46; ++row, col += step) r_.at(row, col, std::string(size_t(step + 1), '-'));
    for (; row <= 50; ++row) r_.at(row, col, "--");
    // Advances to row 51 after a normal strike; when QLIN is already past 50 it moves down by one
    // row.
    r_.skip(std::max(row, r_.QLIN() + 1) - r_.QLIN());  // the next row after the strike
  }

  // ENCERRAMENTO: the opening and the closing term, each on its own page.
  void ENCERRAMENTO() {
    // page_ is both the number of pages stated in the terms and the closing term's page number.
    const std::string n = std::to_string(page_);
    const std::string year = "20" + std::string(base::CANOANTER);
    const std::string title = "LIVRO CAIXA (Lei Numero 9.250/95 , art. 18)         Pag. ";
    const std::string pages = "Este livro contem " + n + " folhas numeradas sequencialmente de 1 a " + n + " e";
    const std::string in_year = "no ano calendario " + year + ", de que trata o artigo 18 da Lei numero 9.250/95,";

    // Each term starts on its own page.
    r_.eject();
    r_.at(1, 19, title + "001");
    r_.at(2, 19, "__________________________________________");
    r_.at(6, 23, "T E R M O   D E   A B E R T U R A ");
    r_.at(7, 23, "_________________________________");
    r_.at(15, 5, pages);
    r_.at(16, 5, rural_ ? "servira para o lancar as receitas e despesas na atividade rural,"
                        : "servira para lancar as receitas e despesas de trabalho nao assalariado,");
    r_.at(17, 5, in_year);
    r_.at(18, 5, "do contribuinte abaixo identificado:");
    r_.skip(4);
    NOME_IDEN();

    r_.eject();
    r_.at(1, 19, title + three(page_));
    r_.at(2, 19, "__________________________________________");
    r_.at(6, 19, "T E R M O   D E   E N C E R R A M E N T O");
    r_.at(7, 19, "_________________________________________");
    r_.at(15, 5, pages);
    r_.at(16, 5, in_year);
    r_.at(17, 5, rural_ ? "serviu para o lancar as receitas e despesas na atividade rural,"
                        : "serviu para lancar as receitas e despesas de trabalho nao assalariado,");
    r_.at(18, 5, "do contribuinte abaixo identificado:");
    r_.skip(4);
    NOME_IDEN();
    blank();
  }

  // NOME_IDEN: the taxpayer's identification and signature line, from row QLIN.
  void NOME_IDEN() {
    const std::string name = trim(who_.NOMECONTR);
    const std::string cpf = digits(who_.CPF);
    // The CPF mask is applied only when the CPF has digits; the label is printed either way.
    r_.say(5, name + " CPF nro " + (cpf.empty() ? std::string() : base::cached_mask("@R 999.999.999-99").format(cpf))), r_.skip();

    std::string address;
    const std::string number = trim(who_.NUMERO);
    // Non-empty parts are joined with single spaces, and the number keeps a leading comma: "Rua",
    // "Flores" and "12" give "Rua Flores ,12".
    for (const std::string& part : {trim(who_.TIPOEND), trim(who_.ENDERECO), number.empty() ? number : "," + number,
                                    trim(who_.COMPLEM), trim(who_.BAIRRO)})
      if (!part.empty()) address += (address.empty() ? "" : " ") + part;
    r_.say(5, address), r_.skip();

    const std::string cep = digits(who_.CEP);
    // The " - " between CEP and town is written even when the CEP is empty.
    r_.say(5, (cep.empty() ? std::string() : base::cached_mask("@r 99999-999").format(cep)) + " - " + trim(who_.MUNICIPIO) + " " +
                  trim(who_.UF)),
        r_.skip();

    // Pads on the left to nine characters before masking, so "12345678" becomes " 12345678" and
    // fits the nine-position mask.
    auto phone = [](std::string_view number) {
      std::string t = trim(number);
      if (t.empty()) return t;
      if (t.size() < 9) t.insert(0, 9 - t.size(), ' ');
      return base::cached_mask("@R #9999-9999").format(t);
    };
    r_.say(5, "TEL:"), r_.say(10, "(" + trim(who_.DDDTEL) + ")"), r_.say(16, phone(who_.TELEFO));
    // With a fax number the fax shares the phone row and Email moves to its own row; without one
    // Email sits on the phone row at column 30.
    if (!trim(who_.NROFAX).empty()) {
      r_.say(26, "FAX:"), r_.say(30, "(" + trim(who_.DDDFAX) + ")"), r_.say(36, phone(who_.NROFAX)), r_.skip();
      r_.say(5, "Email"), r_.say(12, trim(who_.EMAIL)), r_.skip();
    } else {
      r_.say(30, "Email"), r_.say(36, trim(who_.EMAIL)), r_.skip();
    }
    // Leaves 13 rows of space above the signature line.
    r_.skip(13);
    r_.say(18, std::string(50, '_')), r_.skip();
    r_.say(18, name), r_.skip();
  }

  Report& r_;
  const decl::Vars& who_;
  const CashBookOptions& o_;
  bool rural_;
  int page_ = 1;
  int month_ = 1;
  Decimal receipts_, expenses_, accumulated_;
};

using R15 = store::imp15::Record;
// Pointers to the twelve month fields in month order, so RES_LIVR can copy receipts and expenses
// in one loop.
const Decimal R15::*const kReceipts[12] = {&R15::I3_01OR, &R15::I3_02OR, &R15::I3_03OR, &R15::I3_04OR,
                                           &R15::I3_05OR, &R15::I3_06OR, &R15::I3_07OR, &R15::I3_08OR,
                                           &R15::I3_09OR, &R15::I3_10OR, &R15::I3_11OR, &R15::I3_12OR};
const Decimal R15::*const kExpenses[12] = {&R15::I3_01OD, &R15::I3_02OD, &R15::I3_03OD, &R15::I3_04OD,
                                           &R15::I3_05OD, &R15::I3_06OD, &R15::I3_07OD, &R15::I3_08OD,
                                           &R15::I3_09OD, &R15::I3_10OD, &R15::I3_11OD, &R15::I3_12OD};

// RES_LIVR: the rural summary page of a location.
void RES_LIVR(Report& r, const decl::Vars& who, const RuralLocation& loc) {
  // A location without a totals record gets no summary page.
  if (!loc.totals) return;
  if (r.pages() > 0 && r.QLIN() > 0) r.eject();
  CABECPAG(r, RuralHeader{std::string(base::RTRIM(who.NOMECONTR)), digits(who.CPF), {}}, loc, 0);
  std::array<Decimal, 12> in, out;
  for (size_t m = 0; m < 12; ++m) in[m] = loc.totals->*kReceipts[m], out[m] = loc.totals->*kExpenses[m];
  r.at(15, 0, "");
  IMPRECDEC(r, in, out, loc.totals->I4R_01, loc.totals->I4R_02);
  r.eject();
}

}  // namespace

// An absent, empty or "all" months option keeps QUEMES 1 (January to December); "4" gives QUEMES 2
// with months 4 to 4, and "3-6" gives QUEMES 3. A reversed range such as "6-3" is INVALID.
base::Result<CashBookOptions> cash_book_options(const RunSettings& r) {
  CashBookOptions o;
  const std::string months = option(r, "months");
  if (!months.empty() && months != "all") {
    const size_t dash = months.find('-');
    // Without a dash, substr(0, npos) takes the whole text.
    auto a = month_number(std::string_view(months).substr(0, dash));
    auto b = dash == std::string::npos ? a : month_number(std::string_view(months).substr(dash + 1));
    if (!a || !b || *b < *a) return Status(Code::INVALID, "months: all, M or M1-M2 within 1-12");
    o.QUEMES = dash == std::string::npos ? 2 : 3;
    o.MES_INIC = *a, o.MES_FINAL = *b;
  }
  auto page = yes_no(r, "page"), balance = yes_no(r, "balance"), summary = yes_no(r, "summary");
  if (!page) return Status(Code::INVALID, "page: yes or no");
  if (!balance) return Status(Code::INVALID, "balance: yes or no");
  if (!summary) return Status(Code::INVALID, "summary: yes or no");
  // A single month always gets its own page.
  o.AVANCA_PAG = *page || o.QUEMES == 2;
  // No balance is brought forward for the whole year or from January, since no earlier month is
  // printed.
  o.CALC_SALD = *balance && o.QUEMES != 1 && o.MES_INIC > 1;
  o.IMPR_RESU = *summary;
  return o;
}

// Other report kinds pass without looking at the options, so cash book option errors stop only
// cash book runs.
Status check_cash_book_options(const RunSettings& r) {
  if (r.sel.QUEIMP != CASHBOOK && r.sel.QUEIMP != RURAL_CASHBOOK) return Status();
  auto o = cash_book_options(r);
  return o ? Status() : o.status();
}

std::vector<CashEntry> normal_book_entries(const decl::Declaration& d) {
  std::vector<CashEntry> out;
  // Entries exist only when CAL_AUTO's whole value is 3.
  if (d.vars.CAL_AUTO.whole() != 3) return out;
  for (const auto& line : d.IMP02) {
    const char kind = flag(line.I1_1);
    if (kind != 'F' && kind != 'L') continue;
    // "L" lines are always expenses, while "F" lines are expenses only when TIPOCR starts with D.
    out.push_back({line.DT_LC, line.I1_2, line.I1_4, kind == 'L' || flag(line.TIPOCR) == 'D'});
  }
  return out;
}

std::vector<CashEntry> rural_book_entries(const decl::Declaration& d, const std::string& atv) {
  std::vector<CashEntry> out;
  const RuralLocation loc = rural_location(d, atv);
  // A totals record marked SO_TOTAL yields no entries.
  if (!loc.totals || loc.totals->SO_TOTAL) return out;
  const bool abroad = atv == "N";
  for (const auto& e : d.IMP19) {
    // For atv "N" only entries marked "N" are kept; for any other atv, everything not marked "N".
    if ((base::ALLTRIM(e.ATV_BRASIL) == "N") != abroad) continue;
    // An entry on a property outside the list counts in full.
    const long long property = e.NROIMO.whole();
    const bool listed = property >= 1 && size_t(property) <= loc.properties.size();
    // Property 2 with I2R_04 at 50 turns a VALOR of 1000.00 into 500.00; NROIMO 0 or past the list
    // keeps the full 1000.00.
    const Decimal amount = listed ? (e.VALOR * loc.properties[property - 1]->I2R_04 / Decimal(100)).rounded(2) : e.VALOR;
    out.push_back({e.DT_LC, e.DESCR, amount, flag(e.TIPOCR) == 'D'});
  }
  return out;
}

void LIVRO_CX(Report& r, const decl::Vars& who, std::vector<CashEntry> entries, const CashBookOptions& o, bool rural) {
  Book(r, who, o, rural).print(std::move(entries));
}

Status LIVRO_CAIXA(PageJob& j, int report) {
  // The options are parsed on each call; an invalid option returns before anything is printed.
  auto o = cash_book_options(j.settings);
  if (!o) return o.status();
  if (report == CASHBOOK) {
    LIVRO_CX(j.report, j.d.vars, normal_book_entries(j.d), *o, false);
    return Status();
  }
  // Without rural activity the job records a message instead of printing, and still succeeds.
  if (base::ALLTRIM(j.d.vars.TEMRURAL) != "S") {
    j.nothing = "Sem atividade rural para o Livro caixa";
    return Status();
  }
  // The loaded location is abroad only when ATV_BRASIL is "N"; any other value counts as Brazil.
  const std::string loaded = base::ALLTRIM(j.d.vars.ATV_BRASIL) == "N" ? "N" : "S";
  for (const std::string atv : {"S", "N"}) {
    // The declaration holds one location; the other is read from the stored tables.
    decl::Declaration other;
    const decl::Declaration* from = &j.d;
    // A failed read of the other location stops the rural book with that status, after any book
    // already printed for Brazil.
    if (atv != loaded) {
      if (Status st = decl::read_rural_location(j.s, std::string(base::ALLTRIM(j.d.vars.CPF)), atv, other); !st) return st;
      from = &other;
    }
    const RuralLocation loc = rural_location(*from, atv);
    // A location without totals, or with totals only, is skipped along with its summary.
    if (!loc.totals || loc.totals->SO_TOTAL) continue;
    LIVRO_CX(j.report, j.d.vars, rural_book_entries(*from, atv), *o, true);
    if (o->IMPR_RESU) RES_LIVR(j.report, j.d.vars, loc);
  }
  return Status();
}

KindPrinter cash_book_kind(int report) {
  // The printer acts only on page 10 of a job and lets every other page pass unprinted.
  return {report == CASHBOOK ? "Livro caixa Normal" : "Livro caixa Rural", [report](PageJob& j) -> Status {
            if (j.page != 10) return Status();
            return LIVRO_CAIXA(j, report);
          }};
}

}  // namespace kardo::print
