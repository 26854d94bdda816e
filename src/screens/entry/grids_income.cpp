// The income grids: 1 holder's income from legal entities, 2 the dependants', 20 accumulated
// income (RRA) of the holder or the dependants.
#include "base/codepage.h"
#include "base/xtext.h"
#include "screens/entry/grid_parts.h"
#include "screens/entry/grid_util.h"
#include "screens/entry/monthly.h"
#include "screens/entry/record_grid.h"
#include "ids/checks.h"
#include "ids/ids.h"
#include "tax/calc.h"
#include "tax/rra.h"

namespace kardo::entry {

using base::Decimal;
using base::RTRIM;
using namespace base::literals;
namespace k = term::key;

namespace {

using R = store::imp02::Record;
namespace f = store::imp02;

// Lines appended to both illness warnings: the taxable-income warning shows all three, and the
// illness-column warning skips the first.
const std::vector<std::string> kIllness{
    "Lance o rendimento tributado em uma nova linha separada da moléstia grave.",
    "Isso é necessario porque o 13ro recebido por moléstia grave será somado no",
    " rendimento isento, o que não é feito no rendimento tributado"};

std::vector<std::string> cp(std::vector<std::string> lines) {
  // Each line goes through utf8_to_cp850 before AVISOSN shows it.
  for (auto& l : lines) l = base::utf8_to_cp850(l);
  return lines;
}

// The amount columns of an income line (every N field from I1_4 to I1_39 but the month count).
int positive_amounts(const R& r) {
  // visit passes each member with its field index. Only Decimal members count, within I1_4 to
  // I1_39, skipping the month count I1_21, and only when above zero. A line with income 1000 and
  // tax 150 and nothing else gives 2.
  int n = 0;
  r.visit([&](std::string_view, auto i, const auto& m) {
    if constexpr (std::is_same_v<std::decay_t<decltype(m)>, Decimal>)
      if (int(i) >= f::I1_4 && int(i) <= f::I1_39 && int(i) != f::I1_21 && m > Decimal()) ++n;
  });
  return n;
}

// The RRA tax of a line taxed exclusively ("N"); a line in the annual adjustment owes none here.
void rra_tax(R& r) {
  // Every RRA column that feeds the tax (income, social security, alimony, AA/EF, month count)
  // recomputes it once stored, and so does Alt+U in grid 20. A line marked "S" gets zero.
  r.I1_20 = RTRIM(r.TIPOCR) == "N" ? tax::IMPOSTO_RRA(r.I1_4, r.I1_6, r.I1_12, r.I1_21) : Decimal();
}

// Alt+U on an income line: the months of the amount column the cursor is on (income, tax
// withheld or social security; any other column: the income); the column takes their total.
void income_months(Ctx& x, R& r, int field) {
  // Monthly values are stored three per month, in the order income, tax withheld, social security.
  // Month m of the tax column is I1_401 + 3m + 1, so March (m = 2) is I1_401 + 7. Any other column
  // maps to offset 0, the income.
  const int offset = field == f::I1_5 ? 1 : field == f::I1_6 ? 2 : 0;
  const int target = offset == 1 ? f::I1_5 : offset == 2 ? f::I1_6 : f::I1_4;
  std::array<Decimal*, 12> fields{};
  for (int m = 0; m < 12; ++m) fields[size_t(m)] = number_member(r, f::I1_401 + m * 3 + offset);
  MonthlyOptions mo;
  mo.last_month = last_month(x);
  mo.line_amount = *number_member(r, target);
  *number_member(r, target) = months_into(x, fields, mo);
  r.CPF = x.o.d.vars.CPF;
}

}  // namespace

int income(Ctx& x, int grid, bool paint_only) {
  auto& d = x.o.d;
  const std::string kind = grid == 20 ? "A" : "J";
  // Grids 1 and 2 fix the holder flag. Grid 20 takes it from the open declaration's I1_11 preset,
  // where anything but "N" means the holder.
  const std::string holder = grid == 1 ? "S" : grid == 2 ? "N" : (RTRIM(x.o.I1_11) == "N" ? "N" : "S");
  std::vector<RecordColumn<R>> cols;
  // Dependants' lines start with the dependant's CPF, which must be a valid CPF and then a listed
  // dependant.
  if (holder == "N") {
    RecordColumn<R> dep{"CPF Dependente", f::I1_8, "@R 999.999.999-99"};
    dep.check = [&x](R&, ui::Field& v) {
      if (!ids::VAL_CPF(x.c.s.op, v.text, false)) return false;
      // VE_RELDEP may offer the pick list; its answer replaces the typed CPF, padded to the
      // field's width.
      std::optional<std::string> cpf = VE_RELDEP(x, RTRIM(v.text), 1);
      if (!cpf) return false;  // still not a dependant after the pick list
      v.text = base::PADR(*cpf, v.text.size());
      return true;
    };
    cols.push_back(dep);
  }
  cols.push_back({"Fonte pagadora", f::I1_2, "@S30"});
  RecordColumn<R> income{"Rendimentos", f::I1_4, kAmount};
  if (grid != 20)
    income.check = [&x](R& r, ui::Field& v) {
      if (v.number > Decimal() && r.I1_18 > Decimal()) {
        std::vector<std::string> l{"ATENÇÃO! Já existe nessa linha valor na aposentadoria por moléstia grave"};
        l.insert(l.end(), kIllness.begin(), kIllness.end());
        x.c.ui.AVISOSN(cp(l));
      }
      return true;
    };
  if (grid == 20) income.after = rra_tax;
  cols.push_back(income);
  RecordColumn<R> social{"Previdência"_cps, f::I1_6, kAmount};
  if (grid == 20) social.after = rra_tax;
  cols.push_back(social);
  cols.push_back({"Imposto Fonte", f::I1_5, kAmount});
  RecordColumn<R> source{"CNPJ/CPF Fonte", f::I1_3, "", 18};
  source.check = [&x](R&, ui::Field& v) {
    // A blank source id is accepted. Otherwise CPFCGC1 rewrites the text in its stored form, and
    // its verdict decides.
    if (!filled(v.text)) return true;
    ids::Stored s = ids::CPFCGC1(x.c.s.op, v.text, false);
    v.text = base::PADR(s.value, v.text.size());
    return s.ok;
  };
  // Grid 20 gets the RRA columns after the amounts. Grids 1 and 2 get the 13th salary, the source
  // id and the exempt columns.
  if (grid == 20) {
    cols.push_back(source);
    RecordColumn<R> alimony{"Pensao Jud.", f::I1_12, kAmount};
    alimony.after = rra_tax;
    cols.push_back(alimony);
    RecordColumn<R> ali{"CPF Aliment.", f::I1_22, "@R 999.999.999-99"};
    ali.check = [&x](R&, ui::Field& v) {
      if (!filled(v.text)) return true;
      if (!ids::VAL_CPF(x.c.s.op, v.text, false)) return false;
      std::optional<std::string> cpf = VE_RELDEP(x, RTRIM(v.text), 2);
      if (!cpf) return false;
      v.text = base::PADR(*cpf, v.text.size());
      return true;
    };
    cols.push_back(ali);
    RecordColumn<R> month{"Mes ", f::I1_36, "99"};
    month.check = [&x](R&, ui::Field& v) {
      // The receipt month is required and must be 1 to 12. It is stored as two digits, so 3
      // becomes "03".
      std::string_view m = base::ALLTRIM(v.text);
      if (m.empty()) {
        x.c.ui.AVISOSN({"Deve ser informado o mês do recebimento!"_cps}, base::BOX_ERROR);
        return false;
      }
      const int n = int(base::VAL(m).whole());
      if (n < 1 || n > 12) {
        x.c.ui.AVISOSN({"O mes deve ser de 01 ate 12"}, base::BOX_ERROR);
        return false;
      }
      v.text = base::PADR(n < 10 ? "0" + std::to_string(n) : std::to_string(n), v.text.size());
      return true;
    };
    cols.push_back(month);
    RecordColumn<R> aa{"AA/EF", f::TIPOCR, "!"};
    // AA/EF takes only S or N. Anything else, blank included, shows the explanation and is
    // refused.
    aa.check = [&x](R&, ui::Field& v) {
      std::string_view a = RTRIM(v.text);
      if (a == "S" || a == "N") return true;
      x.c.ui.AVISOSN(cp({"Informe com S (sim) se deseja lançar os rendimentos no Ajuste Anual",
                         "ou N (Não) se deseja lançar os rendimentos no Tributado na Fonte  "}));
      return false;
    };
    aa.after = rra_tax;
    cols.push_back(aa);
    RecordColumn<R> months{"Qtd. meses", f::I1_21, "@Z 999.9"};
    months.check = [&x](R& r, ui::Field& v) {
      // The month count matters only for lines taxed exclusively ("N"). There, zero is refused,
      // while a missing receipt month only warns.
      if (RTRIM(r.TIPOCR) != "N") return true;
      if (v.number.is_zero()) {
        x.c.ui.AVISOSN({"É necessário informar a quantidade de meses"_cps}, base::BOX_ERROR);
        return false;
      }
      if (!filled(r.I1_36)) x.c.ui.AVISOSN({"É necessário informar o mês do recebimento"_cps}, base::BOX_ERROR);
      return true;
    };
    months.after = rra_tax;
    cols.push_back(months);
    RecordColumn<R> due{"IR Devido", f::I1_20, kAmount};
    // The RRA tax is set by rra_tax, so its cell refuses editing and shows the message set here.
    due.editable = false;
    due.refusal = "O imposto calculado não pode ser modificado!"_cps;
    cols.push_back(due);
  } else {
    cols.push_back({"13ro salário=>"_cps, f::I1_7, kAmount});
    cols.push_back({"IR 13ro Sal.", f::I1_39, kAmount});
    cols.push_back(source);
    struct Exempt {
      const char* title;
      int field;
    };
    // Each exempt column is an amount named by its code and title. The over-65 and illness columns
    // get extra hooks below.
    for (Exempt e : {Exempt{"I01-Bolsa Estudo", f::I1_29}, {"I02-Bolsa Médico", f::I1_24}, {"I04-Indenizações", f::I1_30},
                     {"I09-Lucro Distr.", f::I1_15}, {"I10-Apos.> 65", f::I1_17}, {"I11-Apos. Moléstia", f::I1_18},
                     {"I12-Poupanca", f::I1_37}, {"E06-Aplicacao", f::I1_38}, {"I13-Sócio ME/EPP", f::I1_16},
                     {"I14-Doação/Heran", f::I1_23}, {"I16-IR Compensado", f::I1_31}, {"I17-75% Exter ", f::I1_13},
                     {"I18-Bonificação", f::I1_14}, {"I19-Divorcio", f::I1_26}, {"I20-Ação <20mil", f::I1_27},
                     {"I21-Ouro <20mil", f::I1_28}}) {
      RecordColumn<R> c{base::utf8_to_cp850(e.title), e.field, kAmount};
      if (e.field == f::I1_17)
        // The exempt portion from 65 within its limit (the excess may go to the taxable income).
        c.after = [&x, holder](R& r) {
          tax::Calc* calc = x.o.tax.calc();
          const auto& rows = x.o.d.IMP02;
          if (calc && &r >= rows.data() && &r < rows.data() + rows.size())
            calc->LIMIT3(size_t(&r - rows.data()), r.I1_17, holder == "N");
        };
      if (e.field == f::I1_18)
        c.check = [&x](R& r, ui::Field& v) {
          if (v.number > Decimal() && r.I1_4 > Decimal()) {
            std::vector<std::string> l{"ATENÇÃO! Já existe um lançamento nessa linha no rendimento tributavével.",
                                       "Lance o valor da moléstia grave em uma nova linha separada desse rendimento."};
            l.insert(l.end(), kIllness.begin() + 1, kIllness.end());
            x.c.ui.AVISOSN(cp(l));
          }
          return true;
        };
      cols.push_back(c);
    }
    cols.push_back({"Descrição do outros"_cps, f::I1_35, "@S30"});
    cols.push_back({"I26-Outros Isento", f::I1_9, kAmount});
    cols.push_back({"E12-Outros Tributado", f::I1_34, kAmount});
    cols.push_back({"E10-Juros Capital", f::I1_32, kAmount});
    cols.push_back({"E11-Part. Lucros", f::I1_33, kAmount});
    cols.push_back({"Exig. Suspensa", f::I1_19, kAmount});
    cols.push_back({"Depo.Judicial", f::I1_20, kAmount});
    // The departure date column appears only in a departure declaration.
    if (x.departure()) cols.push_back({"Data Saida", f::DT_LC, "@D"});
  }
  RecordGrid<R> g(d.IMP02, std::move(cols));
  // All three income grids share IMP02. Each shows only rows of its kind ("A" for RRA, "J"
  // otherwise) and its holder flag, and refresh rebuilds the shown rows once the filter is set.
  g.filter = [kind, holder](const R& r) { return RTRIM(r.I1_1) == kind && RTRIM(r.I1_11) == holder; };
  g.refresh();
  // New lines carry this grid's kind and holder flag, so they pass the filter and stay visible.
  g.make_new = [&d, kind, holder]() {
    R r;
    r.CPF = d.vars.CPF;
    r.I1_1 = kind;
    r.I1_11 = holder;
    return r;
  };
  g.stored = [&d](R& r) { r.CPF = d.vars.CPF; };
  g.footer_texts = [&g]() {
    std::vector<std::string> out;
    // Each column's footer is its number in two digits: columns 1 to 9 read "Coluna 01" to "Coluna
    // 09", and the tenth reads "Coluna 10".
    for (size_t i = 0; i < g.columns().size(); ++i) out.push_back(i < 9 ? "Coluna 0" + std::to_string(i + 1) : "Coluna " + std::to_string(i + 1));
    return out;
  };
  g.on_remove = [&g](ui::Ui& ui, size_t row) {
    // When the line holds amounts, the question first says how many, e.g. "Essa linha contem 3
    // lançamentos".
    const int n = positive_amounts(g.record(row));
    std::vector<std::string> q;
    if (n) q.push_back("Essa linha contem " + std::to_string(n) + " lançamentos"_cps);
    q.push_back("Confirma a Exclusão dessa linha?"_cps);
    if (ui.AVISOSN(q, base::BOX_YES_NO) != "S") return false;
    g.erase(row);
    return true;
  };
  g.on_insert = [&g](ui::Ui& ui, size_t& row) {
    if (ui.AVISOSN({"Insere uma linha ANTES desse Item?"}, base::BOX_YES_NO, "Insere linha") != "S") return false;
    // The new line goes into IMP02 just before the shown line's own index. The shown rows are then
    // rebuilt so it appears above the line.
    g.rows().insert(g.rows().begin() + long(g.at(row)), g.make_new());
    g.refresh();
    return true;
  };
  g.on_key = [&x, &g, grid](ui::Ui& ui, int key, browse::GridCursor& c) {
    const bool on_row = c.row < g.row_count();
    switch (key) {
      case k::ALT | '=':
        // Alt+= needs a line with the paying source's name; line_form then opens for that row
        // under the trimmed name.
        if (!on_row || !filled(g.record(c.row).I1_2)) {
          ui.AVISOSN({"Preencha o nome da fonte pagadora antes de usar esse recurso!"}, base::BOX_ERROR);
          return true;
        }
        line_form(x, g, c.row, std::string(RTRIM(g.record(c.row).I1_2)));
        return true;
      case k::ENTER: {
        // Enter on a column kept month by month (income, tax withheld, social security of
        // grids 1 and 2) opens its months; any other cell, or the new line, is edited.
        const int fld = g.record_columns()[c.col].field;
        // In grid 20 Enter never opens the months; the cell is edited, as on any other column.
        if (!on_row || grid == 20 || (fld != f::I1_4 && fld != f::I1_5 && fld != f::I1_6)) return false;
        income_months(x, g.record(c.row), fld);
        return true;
      }
      case k::ALT | 'U':
        if (on_row) {
          income_months(x, g.record(c.row), g.record_columns()[c.col].field);
          // In grid 20 the RRA tax is recomputed to follow the new amount.
          if (grid == 20) rra_tax(g.record(c.row));
        }
        return true;
      case k::ALT | k::F1: {
        // A remembered paying source fills the line's name and CNPJ/CPF.
        auto v = aux_pick(x, "AuxFon");
        if (!v) return true;
        // On the new line a record is appended first; if appending fails, the key is consumed with
        // no change.
        if (!on_row && !g.append()) return true;
        R& r = g.record(c.row);
        r.I1_2 = base::PADR((*v)["NOME"], width_of<R>(f::I1_2));
        r.I1_3 = base::PADR((*v)["CGCCPF"], width_of<R>(f::I1_3));
        r.CPF = x.o.d.vars.CPF;
        return true;
      }
      case k::CTRL_ENTER:
        // Only a line with a source name is remembered, with its trimmed name and id.
        if (on_row && filled(g.record(c.row).I1_2))
          aux_remember(x, 74, {{"NOME", std::string(RTRIM(g.record(c.row).I1_2))},
                               {"CGCCPF", std::string(RTRIM(g.record(c.row).I1_3))}});
        return true;
      default:
        return common_keys(x, ui, key, c, g.row_count());
    }
  };
  const char* caption = grid == 1 ? "RENDIMENTOS TRIBUTÁVEIS E ISENTOS RECEBIDOS DE PESSOAS JURÍDICAS"
                        : grid == 2 ? "TODOS OS RENDIMENTOS RECEBIDOS E IMPOSTOS PAGOS PELOS DEPENDENTES"
                                    : "(RRA) RENDIMENTOS TRIBUTÁVEIS DE PESSOA JURÍDICA RECEBIDOS ACUMULADAMENTE ";
  return x.run(g, grid, paint_only, base::utf8_to_cp850(caption));
}

}  // namespace kardo::entry
