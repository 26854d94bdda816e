/*
 * Prints the rural activity statement of a declaration, once for activity in Brazil and once for
 * activity abroad. print_rural gathers each location's totals, properties, assets and debts
 * through rural_location, reading the location the declaration does not hold from the stored
 * tables. The Rural class lays these out on a Report by row and column: the first page holds
 * properties, receipts and expenses and the result; the second holds the herd, assets and debts.
 * Page breaks come from comparing the report's current row with its line count, and a break
 * repeats the header with the heading of the table in progress.
 */
#include "print/rural_print.h"

#include <map>
#include <memory>
#include <optional>

#include "base/xtext.h"
#include "base/year.h"
#include "decl/workset.h"
#include "export/lookup.h"

namespace kardo::print {

using base::Decimal;
using base::Status;

namespace {

// `count` characters from 0-based `at` (fewer at the end, none past it).
std::string piece(std::string_view s, size_t at, size_t count) {
  // piece("ABCDE", 3, 5) gives "DE" and piece("ABCDE", 5, 1) gives an empty string, so the
  // wrapping loops below may ask past the end.
  return at >= s.size() ? std::string() : std::string(s.substr(at, count));
}
std::string trim(std::string_view s) { return std::string(base::ALLTRIM(s)); }
std::string str(std::string_view a, std::string_view b) { return std::string(a) + std::string(b); }
const char* kNoInfo = "Sem informacoes";

// Each month name is padded to nine characters, the length of "Fevereiro", so the value columns
// line up.
const char* const kMonthNames[12] = {"Janeiro  ", "Fevereiro", "Marco    ", "Abril    ", "Maio     ", "Junho    ",
                                     "Julho    ", "Agosto   ", "Setembro ", "Outubro  ", "Novembro ", "Dezembro "};

using R15 = store::imp15::Record;
// The herd counts of one species, rows 1 (initial stock) … 5 (sales).
struct Species {
  const char* name;
  // Pointers to one species' five count fields in an IMP15 record, read as t_.*rows[i].
  Decimal R15::*rows[5];
};
const Species kHerd[5] = {
    {"BOVINOS/BUFALINOS", {&R15::I7_1B, &R15::I7_2B, &R15::I7_3B, &R15::I7_4B, &R15::I7_5B}},
    {"SUINOS           ", {&R15::I7_1S, &R15::I7_2S, &R15::I7_3S, &R15::I7_4S, &R15::I7_5S}},
    {"CAPRINOS E OVINOS", {&R15::I7_1C, &R15::I7_2C, &R15::I7_3C, &R15::I7_4C, &R15::I7_5C}},
    {"ASININOS E MUARES", {&R15::I7_1A, &R15::I7_2A, &R15::I7_3A, &R15::I7_4A, &R15::I7_5A}},
    {"OUTROS           ", {&R15::I7_1V1, &R15::I7_2V1, &R15::I7_3V1, &R15::I7_4V1, &R15::I7_5V1}},
};

class Rural {
 public:
  // t_ dereferences loc.totals, so a Rural may be built only for a location that has totals; the
  // free functions below check this first.
  Rural(Report& r, const RuralHeader& h, const RuralLocation& loc) : r_(r), h_(h), loc_(loc), t_(*loc.totals) {}

  // Kind 0 starts a page. Any other kind is a continuation: it ends the current row, ejects, and
  // repeats the header with its table's heading (1 properties, 3 assets, 4 debts, none for 2, the
  // receipts abroad).
  void header(int kind) {
    const Dividers& dv = r_.dividers();
    if (kind != 0) {
      r_.at(r_.QLIN() + 1, 0, "");  // row QLIN ended, blank when nothing is on it
      r_.eject();
    }
    r_.at(0, 0, str(STRING0, dv.LIN_DIV1));
    r_.at(1, 0, "Nome: " + trim(h_.name));
    r_.at(2, 0, "CPF: ");
    // The CPF is masked only when present, so a blank CPF leaves the field empty.
    r_.at(2, 6, trim(h_.cpf).empty() ? std::string() : base::cached_mask("@R 999.999.999-99").format(trim(h_.cpf)));
    r_.at(2, 44, "IMPOSTO DE RENDA - PESSOA FISICA");
    r_.at(3, 0, std::string("ATIVIDADE RURAL - ") + (loc_.abroad ? "EXTERIOR" : "BRASIL"));
    r_.at(3, 44, str(str("EXERCICIO 20", base::CANOATUAL), str(" Ano-Calendario 20", base::CANOANTER)));
    r_.at(4, 0, dv.LIN_DIV1);
    nl();
    switch (kind) {
      case 1:
        wide(true);
        put(1, std::string("CODIGO  PARTICIPACAO(%) COND. EXPLORACAO          NOME E LOCALIZACAO DO IMOVEL       "
                           "                 AREA(ha)  ") +
                   (loc_.abroad ? "" : "Nro S.R.F"));
        nl();
        wide();
        break;
      case 3: assets_heading(); break;
      case 4: debts_heading(); break;
      default: break;
    }
  }

  void page1() {
    new_page();
    // 1. Properties.
    put(1, "DADOS E IDENTIFICACAO DA ATIVIDADE E DO IMOVEL EXPLORADO "), nl();
    properties_heading();
    for (const store::imp16::Record* p : loc_.properties) {
      // The property's two rows, then room for the wide divider and the blank row of a break.
      if (r_.QLIN() + 4 > r_.NROLINHAS()) {
        wide();
        header(1);
      }
      put(2, p->I2R_07, "99"), put(13, p->I2R_04, "@ZE 999.99"), put(30, p->I2R_05, "9");
      put(42, std::string(base::RTRIM(p->I2R_01))), put(111, p->I2R_02, "@ZE 999,999.9");
      // The SRF number appears only in Brazil, matching the heading's column.
      if (!loc_.abroad && !trim(p->I2R_03).empty()) put(124, base::cached_mask("@R 9999999.9").format(trim(p->I2R_03)));
      nl();
      put(42, std::string(base::RTRIM(p->I2R_06))), nl();
    }
    line(str(STRING0, r_.dividers().LIN_DIV1));

    // 2–3. Receipts and expenses.
    if (r_.QLIN() + (loc_.abroad ? 9 : 17) > r_.NROLINHAS()) new_page();
    if (loc_.abroad) {
      receipts_abroad();
    } else {
      const auto months = month_columns();
      IMPRECDEC(r_, months.first, months.second, t_.I4R_01, t_.I4R_02);
    }

    // 4–5. The result.
    if (r_.NROLINHAS() - r_.QLIN() < 10) new_page();
    put(0, STRING0), put(1, "APURACAO DO RESULTADO"), nl();
    divider();
    put(1, "APURACAO DO RESULTADO TRIBUTAVEL"), nl();
    if (loc_.abroad) {
      value("Resultado I em US$", t_.I4R_01);
      value("Resultado I em R$ ", t_.I4R_03);
    } else {
      value("Receita Bruta Total", t_.I4R_01);
      value("Despesas de custeio e investimentos", t_.I4R_02);
      value("Resultado I ", t_.I4R_03);
    }
    value("Prejuizo de Exercicio Anterior", t_.I4R_04);
    value("Resultado apos a comp. de prejuizo", t_.I4R_05);
    value("Opcao pelo Arbitramento sobre Receita Bruta ", t_.I4R_06);
    value("RESULTADO TRIBUTAVEL", t_.I4R_07);
    divider();
    nl();

    // 6–7. For the next year; the non-taxable result.
    if (r_.NROLINHAS() - r_.QLIN() < 8) new_page();
    put(1, "INFORMACOES PARA O EXERCICIO SEGUINTE "), nl();
    value("Prejuizo a compensar", t_.I5_08);
    divider();
    put(1, "APURACAO DO RESULTADO NAO-TRIBUTAVEL"), nl();
    const std::string year = str("20", base::CANOANTER);
    value("Adiantamento rec.em " + year + " de vendas p/entrega futura", t_.I5_09);
    value("Receita de produtos entregues em " + year + " de adiantamento", t_.I5_10);
    value("RESULTADO NAO-TRIBUTAVEL", t_.I6_10);
    divider();  // the page ends: the next page, or the run, starts a new one
  }

  void page2() {
    new_page();
    // 1. Herd.
    put(1, "MOVIMENTACAO DO REBANHO (quantidade de animais)"), nl();
    wide(true);
    put(1, "     ESPECIE          ESTOQUE INICIAL     COMPRAS NO ANO    NASCIDOS NO ANO   CONSUMO E PERDAS      "
           "VENDAS NO ANO      ESTOQUE FINAL"), nl();
    wide();
    // The columns are 19 characters apart: one for each herd row, plus the final stock.
    static const int kCols[6] = {28, 47, 66, 85, 104, 123};
    for (const Species& sp : kHerd) {
      put(1, sp.name);
      Decimal final;
      for (int row = 0; row < 5; ++row) {
        const Decimal n = t_.*sp.rows[row];
        put(kCols[row], n, "@EZ 999,999.99");
        // The final stock is derived, not read: the first three rows add and the last two
        // subtract. Initial 100, purchases 20, births 30, consumption 5 and sales 40 print 105.
        final += row < 3 ? n : -n;
      }
      put(kCols[5], final, "@EZ 999,999.99"), nl();
    }
    line(str(STRING0, r_.dividers().LIN_DIV1));

    // 2. Assets.
    if (r_.NROLINHAS() - r_.QLIN() < 5) new_page();
    if (loc_.assets.empty()) {
      title("BENS DA ATIVIDADE RURAL");
      no_information();
    } else {
      title("BENS DA ATIVIDADE RURAL", true);
      assets_columns();
      for (size_t i = 0; i < loc_.assets.size(); ++i) {
        const store::imp17::Record& a = *loc_.assets[i];
        put(1, a.CODIGO, "@ez 99");
        const std::string text(base::ALLTRIM(a.I8R_1));
        // Descriptions wrap in 103-character pieces, and the loop runs once even for an empty
        // text. A 250-character text prints at 0, 103 and 206, with the value on the third row
        // because 206 + 103 ≥ 250.
        for (size_t at = 0; at < text.size() || at == 0; at += 103) {
          if (at > 0) {
            nl();
            // A break inside a description repeats the assets heading so the continuation stays
            // under its columns.
            if (r_.QLIN() > r_.NROLINHAS() - 5) {
              wide();
              header(3);
            }
          }
          put(7, piece(text, at, 103));
          if (at + 103 >= text.size()) put(119, a.I8R_2);
        }
        nl();
        // Breaks after an asset only when another follows, so a heading is never printed with no
        // asset under it.
        if (r_.QLIN() > r_.NROLINHAS() - 3 && i + 1 < loc_.assets.size()) {
          wide();
          header(3);
        }
      }
      wide();
    }

    // 3. Debts.
    if (r_.NROLINHAS() - r_.QLIN() < 5) new_page();
    if (loc_.debts.empty()) {
      title("DIVIDAS VINCULADAS A ATIVIDADE RURAL");
      no_information();
    } else {
      // With fewer than 10 rows left, the debts start on a new page whose kind-4 header already
      // carries their title and columns.
      if (r_.NROLINHAS() - r_.QLIN() < 10) {
        header(4);
      } else {
        title("DIVIDAS VINCULADAS A ATIVIDADE RURAL", true);
        debts_columns();
      }
      for (size_t i = 0; i < loc_.debts.size(); ++i) {
        const store::imp18::Record& d = *loc_.debts[i];
        const std::string text(base::ALLTRIM(d.I9R_1));
        // The same wrapping as the assets, in 92-character pieces, with the two balances on the
        // last piece's row.
        for (size_t at = 0; at < text.size() || at == 0; at += 92) {
          if (at > 0) {
            nl();
            if (r_.QLIN() > r_.NROLINHAS() - 5) {
              wide();
              header(4);
            }
          }
          // Only the first piece is indented to column 1; continuation pieces start at column 0.
          put(at == 0 ? 1 : 0, piece(text, at, 92));
          if (at + 92 >= text.size()) put(101, d.I9R_2), put(121, d.I9R_3);
        }
        nl();
        if (r_.QLIN() > r_.NROLINHAS() - 3 && i + 1 < loc_.debts.size()) {
          wide();
          header(4);
        }
      }
      wide();
    }
    // 4. An empty row and the page's end.
    r_.at(r_.QLIN() + 1, 0, "");  // the empty row; the page ends with what follows
  }

 private:
  void put(int col, std::string_view text) { r_.say(col, text); }
  void put(int col, Decimal v, std::string_view m = "@Ez 999,999,999.99") { r_.say(col, v, base::cached_mask(m)); }
  void nl(int n = 1) { r_.skip(n); }
  void line(std::string_view text) { put(0, text), nl(); }
  void divider() { line(r_.dividers().LIN_DIV1); }
  // A wide divider; `condensed` switches to condensed pitch before it.
  void wide(bool condensed = false) { line(condensed ? str(STRING1, r_.dividers().LIN_DIV2) : r_.dividers().LIN_DIV2); }
  // Every labelled value lines up at column 64.
  void value(std::string_view label, Decimal v) { put(1, label), put(64, v), nl(); }
  // A title at column 1 in normal pitch; `in_reais` adds "(Valores em Reais)" at 60.
  void title(std::string_view text, bool in_reais = false) {
    put(0, STRING0), put(1, text);
    if (in_reais) put(60, "(Valores em Reais)");
    nl();
  }
  void no_information() {
    nl(2);
    divider();
    put(1, kNoInfo), nl();
    divider();
  }
  // A new page with the header of kind 0; on a page still empty only the header.
  void new_page() {
    if (r_.pages() > 0 && r_.QLIN() > 0) r_.eject();
    header(0);
  }

  void properties_heading() {
    wide(true);
    put(1, "CODIGO  PARTICIPACAO(%) COND. EXPLORACAO         NOME E LOCALIZACAO DO IMOVEL");
    put(112, std::string("AREA(ha)    ") + (loc_.abroad ? "" : "Nro S.R.F")), nl();
    wide();
  }
  void assets_columns() {
    wide(true);
    put(1, "CODIGO"), put(33, "DISCRIMINACAO"), put(128, "VALOR"), nl();
    wide();
  }
  void assets_heading() {
    put(1, "BENS DA ATIVIDADE RURAL"), put(60, "(Valores em Reais)"), nl();
    assets_columns();
  }
  void debts_columns() {
    // Heads the two balances that each debt prints at columns 101 and 121.
    const std::string before = str("Saldo em 31/12/20", base::CANOANTES), after = str(" Saldo em 31/12/20", base::CANOANTER);
    wide(true);
    put(22, "DISCRIMINACAO"), put(96, before + after), nl();
    wide();
  }
  void debts_heading() {
    put(1, "DIVIDAS VINCULADAS A ATIVIDADE RURAL"), put(60, "(Valores em Reais)"), nl();
    debts_columns();
  }

  // The I3_..OR fields become the receipts array and the I3_..OD fields the expenses array,
  // January first, as IMPRECDEC takes them.
  std::pair<std::array<Decimal, 12>, std::array<Decimal, 12>> month_columns() const {
    const Decimal R15::*in[12] = {&R15::I3_01OR, &R15::I3_02OR, &R15::I3_03OR, &R15::I3_04OR, &R15::I3_05OR, &R15::I3_06OR,
                                  &R15::I3_07OR, &R15::I3_08OR, &R15::I3_09OR, &R15::I3_10OR, &R15::I3_11OR, &R15::I3_12OR};
    const Decimal R15::*out[12] = {&R15::I3_01OD, &R15::I3_02OD, &R15::I3_03OD, &R15::I3_04OD, &R15::I3_05OD, &R15::I3_06OD,
                                   &R15::I3_07OD, &R15::I3_08OD, &R15::I3_09OD, &R15::I3_10OD, &R15::I3_11OD, &R15::I3_12OD};
    std::array<Decimal, 12> a, b;
    for (size_t m = 0; m < 12; ++m) a[m] = t_.*in[m], b[m] = t_.*out[m];
    return {a, b};
  }

  void receipts_abroad() {
    put(1, "RECEITAS E DESPESAS"), nl();
    wide(true);
    put(1, "CODIGO"), put(59, "RECEITA BRUTA          DESPESAS DE"), nl();
    put(1, "DO PAIS      NOME DO PAIS");
    put(64, "ANUAL          CUSTEIO/INVESTIM.      RESULTADO I         RESULTADO I"), nl();
    put(59, "MOEDA ORIGINAL        MOEDA ORIGINAL      MOEDA ORIGINAL           US$"), nl();
    wide();
    for (const store::imp16::Record* p : loc_.properties) {
      // Each country takes one row. A break repeats only the page header (kind 2), not the three
      // column-heading rows.
      if (r_.QLIN() + 3 > r_.NROLINHAS()) {
        wide();
        header(2);
      }
      const std::string code = trim(p->CODPAIS);
      // The country name is looked up only when a lookup is given and a code is present, and it is
      // cut to 40 characters.
      const std::string name = h_.country && !code.empty() ? h_.country(code) : std::string();
      put(2, code), put(8, piece(name, 0, 40));
      put(58, p->RECEXT), put(80, p->DESEXT), put(100, p->RECEXT - p->DESEXT), put(119, p->RESUS), nl();
    }
    wide();
    // The total row fills only the US$ column, from the totals record's I4R_01.
    put(1, "TOTAL"), put(119, t_.I4R_01), nl();
    wide();
  }

  Report& r_;
  const RuralHeader& h_;
  const RuralLocation& loc_;
  const R15& t_;
};

}  // namespace

RuralLocation rural_location(const decl::Declaration& d, const std::string& atv) {
  RuralLocation loc;
  // Only an ATV_BRASIL of "N" means abroad. Any other value, blank included, counts as Brazil,
  // both for the requested location and for each record.
  loc.abroad = atv == "N";
  auto here = [&](std::string_view row) {
    const std::string_view a = base::ALLTRIM(row);
    return loc.abroad ? a == "N" : a != "N";
  };
  // Only the first matching IMP15 record supplies the totals. Without one, totals stays null and
  // the location prints nothing.
  for (const auto& t : d.IMP15)
    if (here(t.ATV_BRASIL)) {
      loc.totals = &t;
      break;
    }
  // The lists hold pointers into d, so the location must not outlive the declaration it was built
  // from.
  for (const auto& p : d.IMP16)
    if (here(p.ATV_BRASIL)) loc.properties.push_back(&p);
  for (const auto& a : d.IMP17)
    if (here(a.ATV_BRASIL)) loc.assets.push_back(&a);
  for (const auto& x : d.IMP18)
    if (here(x.ATV_BRASIL)) loc.debts.push_back(&x);
  return loc;
}

void CABECPAG(Report& r, const RuralHeader& h, const RuralLocation& loc, int kind) {
  // Without totals the header writes nothing, as FAZ_RURAL1 and FAZ_RURAL2 also do.
  if (!loc.totals) return;
  Rural(r, h, loc).header(kind);
}

// Prints eighteen rows: title, divider, heading, one row per month, divider, total, divider. The
// totals are passed in, not summed from the months.
void IMPRECDEC(Report& r, const std::array<Decimal, 12>& receipts, const std::array<Decimal, 12>& expenses,
               Decimal total_receipts, Decimal total_expenses) {
  const std::string& div = r.dividers().LIN_DIV1;
  r.say(1, "RECEITAS E DESPESAS"), r.skip();
  r.say(0, str(STRING0, div)), r.skip();
  r.say(1, " MES       RECEITA BRUTA MENSAL              DESPESAS DE CUSTEIO/INVESTIMENTO"), r.skip();
  for (size_t m = 0; m < 12; ++m) {
    r.say(1, kMonthNames[m]), r.say(18, receipts[m]), r.say(64, expenses[m]);
    r.skip();
  }
  r.say(0, div), r.skip();
  r.say(1, "TOTAL"), r.say(18, total_receipts), r.say(64, total_expenses), r.skip();
  r.say(0, div), r.skip();
}

void FAZ_RURAL1(Report& r, const RuralHeader& h, const RuralLocation& loc) {
  if (loc.totals) Rural(r, h, loc).page1();
}
void FAZ_RURAL2(Report& r, const RuralHeader& h, const RuralLocation& loc) {
  if (loc.totals) Rural(r, h, loc).page2();
}

base::Status print_rural(PageJob& j, bool page1, bool page2) {
  // A taxpayer without rural activity is not an error: the page succeeds with a reason, which the
  // run gives when nothing else was printed.
  if (base::ALLTRIM(j.d.vars.TEMRURAL) != "S") {
    j.nothing = "Contribuinte sem atividade rural";
    return Status();
  }
  exporter::Lookups lookups(j.s);
  RuralHeader h{std::string(base::RTRIM(j.d.vars.NOMECONTR)), std::string(base::ALLTRIM(j.d.vars.CPF)),
                [&lookups](std::string_view code) { return lookups.country(code); }};
  // The location the loaded declaration holds: "N" means abroad, anything else Brazil.
  const std::string loaded = base::ALLTRIM(j.d.vars.ATV_BRASIL) == "N" ? "N" : "S";
  // Brazil always prints before abroad. Each pass prints the requested pages for its location, and
  // a location without totals adds nothing.
  for (const std::string atv : {"S", "N"}) {
    // The declaration holds one location; the other is read from the stored tables.
    decl::Declaration other;
    const decl::Declaration* from = &j.d;
    if (atv != loaded) {
      // A failed read of the other location fails the whole taxpayer, and the run then discards
      // what the first location already printed.
      if (Status st = decl::read_rural_location(j.s, h.cpf, atv, other); !st) return st;
      from = &other;
    }
    const RuralLocation loc = rural_location(*from, atv);
    if (page1) FAZ_RURAL1(j.report, h, loc);
    if (page2) FAZ_RURAL2(j.report, h, loc);
  }
  return Status();
}

KindPrinter rural_kind() {
  return {"Atividade Rural", [](PageJob& j) -> Status {
            // Both pages (14 and 15) print with page 14, location by location.
            const int pages = j.settings.sel.QUEPAG;
            // With QUEPAG 1, the page-14 call prints page 1 then page 2 for each location in turn.
            // With 3, it prints both first pages and the page-15 call adds both second pages.
            // Otherwise only first pages print, and page 15 prints nothing unless QUEPAG is 3.
            if (j.page == 14) return print_rural(j, true, pages == 1);
            if (j.page == 15 && pages == 3) return print_rural(j, false, true);
            return Status();
          }};
}

}  // namespace kardo::print
