/*
 * Lays out the variable-income statements already stored in IMP07 and computes none of them.
 * rows_of picks one person's statement rows: TIPO_BEM 4, BEM_NRO zero and a matching trimmed CPF.
 * Printer::person then sorts them by the first character of DAY_TRADE: '1' and '2' feed the
 * monthly operations statement, and '3' feeds the quarterly funds statement. Each block gathers
 * its rows into a grid of cells, indexed by RVAR_NRO and column, and prints the fixed label tables
 * beside them. GRV_IMP drives one Printer, and so one Report, through the holder and then the
 * dependants, so row counts and page breaks carry across people.
 */
#include "print/variable_income_print.h"

#include <map>

#include "base/xtext.h"
#include "print/declaration_print.h"

namespace kardo::print {

using base::Decimal;
using base::Status;
using Row = store::imp07::Record;

namespace {

constexpr std::string_view kOperations[29] = {
    "",
    "Mercado a Vista - Acoes              ", "Mercado a Vista - Ouro               ",
    "M.Vista Ouro,Ativo Fin. fora de bolsa", "Mercado de Opcoes - Acoes            ",
    "Mercado de Opcoes - Ouro             ", "Mercado de Opcoes, fora de bolsa     ",
    "Mercado de Opcoes - Outros           ", "Mercado Futuro - Dolar do EUA        ",
    "Mercado Futuro - Indices             ", "Mercado Futuro - Juros               ",
    "Mercado Futuro - Outros              ", "Mercado a Termo - Acoes/Ouro         ",
    "Mercado a Termo - Outros             ", "Resultado Liquido no Mes             ",
    "Resultado negativo ate o mes anterior", "Base de calculo do imposto           ",
    "Prejuizo a compensar                 ", "Aliquota do imposto                  ",
    "Imposto devido                       ", "Total do Imposto devido              ",
    "IR fonte de day trade do mes         ", "IR fonte de day trade mes anterior   ",
    "IR fonte de day trade a compensar    ", "IR Lei 11.033/2004 no mes            ",
    "IR Lei 11.033/2004 outros meses      ", "IR Lei 11.033/2004 a compensar       ",
    "Imposto a pagar                      ", "Imposto pago                         ",
};

// Uses the same scheme as kOperations, for the ten lines of the funds statement.
constexpr std::string_view kFunds[11] = {
    "",
    "Valor do Investimento       ", "Resultado negativo ate o mes", "BASE DE CALCULO             ",
    "Prejuizo a compensar        ", "Imposto Devido         (20%)", "Saldo Imp. Retido Anterior  ",
    "Imposto retido no Mes       ", "Imposto a Compensar         ", "Imposto a Pagar             ",
    "Imposto Pago                ",
};

const char* const kMonths[12] = {"JANEIRO  ", "FEVEREIRO", "MARCO    ", "ABRIL    ", "MAIO     ", "JUNHO    ",
                                 "JULHO    ", "AGOSTO   ", "SETEMBRO ", "OUTUBRO  ", "NOVEMBRO ", "DEZEMBRO "};

// Points to each month's field of a row, so month m is read as row->*kMonthField[m]. Funds quarter
// q reads entries 3q to 3q+2.
constexpr Decimal Row::*kMonthField[12] = {&Row::REC_MES01, &Row::REC_MES02, &Row::REC_MES03, &Row::REC_MES04,
                                           &Row::REC_MES05, &Row::REC_MES06, &Row::REC_MES07, &Row::REC_MES08,
                                           &Row::REC_MES09, &Row::REC_MES10, &Row::REC_MES11, &Row::REC_MES12};

constexpr int kBlockRowLimit = 50;  // a block that starts past this row starts a new page

std::string trim(std::string_view s) { return std::string(base::ALLTRIM(s)); }
// A blank DAY_TRADE gives ' ', which matches neither statement, so that row is never printed.
char statement_of(const Row& r) { return r.DAY_TRADE.empty() ? ' ' : r.DAY_TRADE[0]; }
bool statement_row(const Row& r) { return r.TIPO_BEM.whole() == 4 && r.BEM_NRO.is_zero(); }

// The stored rows of one person (blank: the holder).
std::vector<const Row*> rows_of(const decl::Declaration& d, const std::string& person) {
  std::vector<const Row*> out;
  for (const Row& r : d.IMP07)
    if (statement_row(r) && trim(r.CPF_DEPE) == person) out.push_back(&r);
  return out;
}

class Printer {
 public:
  Printer(Report& r, const decl::Declaration& d) : r_(r), d_(d) {}

  void person(const std::string& cpf) {
    const std::vector<const Row*> rows = rows_of(d_, cpf);
    const std::string who = cpf.empty() ? " do Titular"
                                        : " do Dependente CPF " + base::Mask::parse("@R 999.999.999-99").format(cpf);
    // A statement is printed only when at least one of the person's rows belongs to it.
    bool ops = false, funds = false;
    for (const Row* r : rows) {
      const char k = statement_of(*r);
      ops = ops || k == '1' || k == '2';
      funds = funds || k == '3';
    }
    if (ops) operations(rows, who);
    if (funds) funds_statement(rows, who);
  }

 private:
  void put(int col, std::string_view text) { r_.say(col, text); }
  void put(int col, Decimal v) { r_.say(col, v); }
  void nl() { r_.skip(); }
  void divider() { put(0, r_.dividers().LIN_DIV1), nl(); }
  void new_page() {
    // Ejects only after something has been printed, so the first statement of a run does not leave
    // an empty sheet before it.
    if (r_.pages() > 0 && r_.QLIN() > 0) r_.eject();
    declaration_page_header(r_, d_.vars);
  }

  // IMP_APURA(1): the twelve monthly blocks (MOSNOME).
  void operations(const std::vector<const Row*>& rows, const std::string& who) {
    bool top = false;  // nothing printed below the page's title yet
    auto page_top = [&] {
      new_page();
      put(0, "APURACAO DE GANHOS OU PERDAS E DO IMPOSTO NA RENDA VARIAVEL"), nl();
      top = true;
    };
    page_top();
    // Lines 20–28 are the person's whole month; the common statement holds them, or the
    // day-trade statement when the person made only day trades.
    bool has_common = false;
    for (const Row* r : rows) has_common = has_common || statement_of(*r) == '1';
    for (int m = 0; m < 12; ++m) {
      // Column 0 holds common operations and column 1 day trades; the bool k == '2' picks the
      // column. The cells start at zero, so a line with no row prints zero. When two rows share a
      // line and kind, the later one overwrites the earlier.
      Decimal cell[29][2] = {};
      bool info = false;
      for (const Row* r : rows) {
        const char k = statement_of(*r);
        const int line = int(r->RVAR_NRO.whole());
        if ((k != '1' && k != '2') || line < 1 || line > 28) continue;
        const Decimal v = r->*kMonthField[m];
        cell[line][k == '2'] = v;
        info = info || !v.is_zero();
      }
      // A month with figures starts a new page unless it is the first block under a fresh title.
      // Any month starts a new page once past row 50. Months without figures therefore stack under
      // the block before them.
      if ((info && !top) || r_.QLIN() > kBlockRowLimit) page_top();
      top = false;
      put(0, std::string("GANHOS LIQUIDOS OU PERDAS EM ") + kMonths[m] + who), nl();
      if (!info) {
        put(0, "Sem informacoes"), nl();
        divider();
        continue;
      }
      divider();
      put(0, "TIPO DE MERCADO/ATIVO                     OPERACOES COMUNS   OPERACOES DAY-TRADE"), nl();
      for (int line = 1; line <= 17; ++line) {
        put(0, kOperations[line]), put(43, cell[line][0]), put(65, cell[line][1]), nl();
      }
      put(0, kOperations[18]), put(53, "15%"), put(75, "20%"), nl();
      put(0, kOperations[19]), put(43, cell[18][0]), put(65, cell[19][1]), nl();
      divider();
      put(20, "CONSOLIDACAO DO MES"), nl();
      const int whole = has_common ? 0 : 1;
      for (int line = 20; line <= 28; ++line) {
        put(10, kOperations[line]), put(50, cell[line][whole]), nl();
      }
      divider();
    }
  }

  // IMP_APURA(2): the four quarterly blocks.
  void funds_statement(const std::vector<const Row*>& rows, const std::string& who) {
    auto page_top = [&] {
      new_page();
      put(0, "APURACAO DE GANHOS OU PERDAS E DO IMPOSTO NO FUNDO DE INVESTIMENTO IMOBILIARIO"), nl();
      put(0, who), nl();
      divider();
    };
    page_top();
    // Each quarter's cells hold its three months side by side. For example, q = 1 reads the fields
    // of months 4, 5 and 6 into columns 0, 1 and 2.
    for (int q = 0; q < 4; ++q) {
      Decimal cell[11][3] = {};
      for (const Row* r : rows) {
        const int line = int(r->RVAR_NRO.whole());
        if (statement_of(*r) != '3' || line < 1 || line > 10) continue;
        for (int k = 0; k < 3; ++k) cell[line][k] = r->*kMonthField[3 * q + k];
      }
      // The first quarter follows the title directly. Later quarters move to a new page only once
      // the row count passes 50.
      if (q > 0 && r_.QLIN() > kBlockRowLimit) page_top();
      put(7, "MES"), put(39, kMonths[3 * q]), put(53, kMonths[3 * q + 1]), put(70, kMonths[3 * q + 2]), nl();
      for (int line = 1; line <= 10; ++line) {
        put(0, kFunds[line]), put(34, cell[line][0]), put(50, cell[line][1]), put(65, cell[line][2]), nl();
      }
      divider();
    }
  }

  Report& r_;
  const decl::Declaration& d_;
};

}  // namespace

// Lines out of range give an empty label instead of reading outside the table.
std::string_view vi_operations_label(int line) { return line >= 1 && line <= 28 ? kOperations[line] : ""; }
std::string_view vi_funds_label(int line) { return line >= 1 && line <= 10 ? kFunds[line] : ""; }

void GRV_IMP(Report& r, const decl::Declaration& d) {
  Printer p(r, d);
  p.person("");
  for (const store::imp03::Record& f : d.IMP03) {
    const std::string cpf = trim(f.CPFDEPEN);
    // Family records with code 98 or above, or with a blank CPF, are skipped. The rest print in
    // stored order after the holder.
    if (f.CODIDEPEN.whole() >= 98 || cpf.empty()) continue;
    p.person(cpf);
  }
}

KindPrinter variable_income_kind() {
  // Always reports success, since GRV_IMP returns no status.
  return {"Renda variavel", [](PageJob& j) -> Status {
            GRV_IMP(j.report, j.d);
            return Status();
          }};
}

}  // namespace kardo::print
