// The wealth balance form: figures, detail lists, fee estimate, check choice.
#include "tax/balance.h"

#include "base/codepage.h"
#include "base/xtext.h"
#include "store/abertura.h"
#include "store/records.h"
#include "tax/internal.h"

namespace kardo::tax {

using base::Decimal;
using base::DESPREZA;
using base::operator""_cps;
using detail::flag;
using detail::positive;
using decl::Vars;

namespace {

const char* const kMonthNames[12] = {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho",
                                     "Julho", "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"};

std::string cp(const char* utf8) { return base::utf8_to_cp850(utf8); }

struct Item {
  const char* label;  // UTF-8
  Decimal Vars::*field;
};

constexpr Item kExempt[] = {
    {"Bolsa de Estudo ", &Vars::I3_01},
    {"Capital ou prêmio de seguro", &Vars::I3_02},
    {"Indenizações, PDV, FGTS", &Vars::I3_03},
    {"Ganhos de capital isentos", &Vars::I3_04},
    {"Lucros e dividendos", &Vars::I3_05},
    {"Parcela isenta aposent. maior 65 anos", &Vars::I3_06},
    {"Pensão/aposent. moléstia grave", &Vars::I3_07},
    {"Poupança e letras hipotecárias", &Vars::I3_08},
    {"Sócio ou Titular de ME/EPP", &Vars::I3_09},
    {"Doações e heranças", &Vars::I3_10},
    {"Parcela isenta da atividade rural", &Vars::I3_11},
    {"IR de anos anteriores compensado", &Vars::I3_12},
    {"75% rend. servidor no exterior", &Vars::I3_13},
    {"Incorporação de reservas ao capital", &Vars::I3_14},
    {"Bolsa de médico residente", &Vars::I3_15},
    {"Isentos - linha 16", &Vars::I3_16},
    {"Meações e dissolução conjugal", &Vars::I3_17},
    {"Ganhos mercado à vista até 20 mil", &Vars::I3_18},
    {"Ganhos em ouro até 20 mil", &Vars::I3_19},
    {"Recuperação de prejuízos R.Variável", &Vars::I3_20},
    {"Transporte de carga (90%)", &Vars::I3_21},
    {"Transporte de passageiros (40%)", &Vars::I3_22},
    {"Restituição de anos anteriores", &Vars::I3_23},
    {"Outros isentos", &Vars::I3_24},
};

constexpr Item kExclusive[] = {
    {"Décimo terceiro salário (do Titular) ", &Vars::I4_01},
    {"Ganhos de capital na alienação de bens", &Vars::I4_02},
    {"Aplicações financeiras", &Vars::I4_04},
    {"Rend. acumulados do Titular", &Vars::I4_05},
    {"Décimo terceiro dos dependentes", &Vars::I4_06},
    {"Rend. acumulados dos dependentes", &Vars::I4_07},
    {"Juros sobre capital próprio", &Vars::I4_08},
    {"Participação nos lucros", &Vars::I4_09},
    {"Exclusivos - linha 10", &Vars::I4_10},
    {"Ganhos na alienação bens em moeda estr.", &Vars::I4_11},
    {"Ganhos na alienação de moedas especie", &Vars::I4_12},
};

constexpr Item kTaxes[] = {
    {"Imposto retido do Titular", &Vars::I13_27},
    {"Imposto retido dos Dependentes", &Vars::I13_28},
    {"Carnê-Leão do Titular", &Vars::I13_29},
    {"Carnê-Leão dos Dependentes", &Vars::I13_30},
    {"Imposto complementar", &Vars::I13_31},
    {"Imposto pago no exterior", &Vars::I13_32},
    {"Imposto retido Lei 11.033", &Vars::I13_33},
    {"Imposto retido rend. acumulados", &Vars::I13_34},
    {"Imposto Ganho de Capital", &Vars::I13_46},
    {"Imposto Renda Variável", &Vars::I13_47},
    {"Imp. Lei 11.033 Ret. na Fonte", &Vars::I13_48},
};

constexpr Item kTaxable[] = {
    {"Rend. P.Jurídica do Titular", &Vars::I13_01},
    {"Rend. P.Jurídica dos Dependentes", &Vars::I13_02},
    {"Rend. P.Física do Titular", &Vars::I13_03},
    {"Rend. P.Física dos Dependentes", &Vars::I13_04},
    {"Rend. do Exterior do Titular", &Vars::I13_49},
    {"Rend. do Exterior dos Dependentes", &Vars::I13_50},
    {"Rend. acumulados do Titular", &Vars::I13_05},
    {"Rend. acumulados dos Dependentes", &Vars::I13_06},
    {"Resultado da Atividade Rural", &Vars::I13_07},
};

using Row = store::imp07::Record;
constexpr Decimal Row::*kMonths[12] = {&Row::REC_MES01, &Row::REC_MES02, &Row::REC_MES03, &Row::REC_MES04,
                                       &Row::REC_MES05, &Row::REC_MES06, &Row::REC_MES07, &Row::REC_MES08,
                                       &Row::REC_MES09, &Row::REC_MES10, &Row::REC_MES11, &Row::REC_MES12};

class List {
 public:
  explicit List(Decimal receipts) : receipts_(receipts) {}
  void add(const std::string& label, Decimal value) {
    DetailRow r;
    r.DESCRICAO = label.substr(0, 40);
    r.VALORDOC = value;
    r.PERCRECE = DESPREZA(value / receipts_ * Decimal(100), 14);
    if (r.PERCRECE > dec(999999'99, 2)) r.PERCRECE = dec(999999'99, 2);
    if (r.PERCRECE < dec(-99999'99, 2)) r.PERCRECE = dec(-99999'99, 2);
    rows_.push_back(std::move(r));
  }
  void add_positive(const std::string& label, Decimal value) {
    if (positive(value)) add(label, value);
  }
  // A list whose items are all absent shows nothing, not a lone total.
  std::vector<DetailRow> done(size_t items) { return items == 0 ? std::vector<DetailRow>{} : std::move(rows_); }
  size_t size() const { return rows_.size(); }

 private:
  Decimal receipts_;
  std::vector<DetailRow> rows_;
};

}  // namespace

BalanceForm BALANCE_FORM(const Calc& calc, const decl::Declaration& d) {
  const Vars& v = d.vars;
  const Totals& t = calc.totals();
  const CashFlow& c = calc.cash_flow();
  BalanceForm f;
  auto r = [&](const char* label, Decimal value) { f.receipts.push_back({cp(label), value}); };
  auto e = [&](const char* label, Decimal value) { f.expenses.push_back({cp(label), value}); };
  r("Rend. tributável - AltF1", v.I13_08);
  r("Rendimento isento  AltF2", v.I13_44);
  r("Rend.tribu. fonte  AltF3", v.I13_45 - v.I4_03 + v.I13_34);
  r("Renda Variável     AltF4", v.LUCRRVA);
  r("Rend. Cônjuge      AltF5", v.I9_2);
  r("Empréstimos        AltF7", v.EMPREST);
  r("Empréstimos Ativ.Rural ", v.EMPRUR);
  r("Entradas G.Capital AltF6", v.ENTRADGP);
  r("Abat.Isento/Trib.  AltF6", -v.ISENTNAO);
  r("Redução Patrimonio AltF7", t.I10_2);
  r("Exigibilidade suspensa ", v.EXGSUSP);
  r("Outras receitas        ", v.OUTREC);
  if (flag(v.SOMAG) != 'N') r("Ganho Cap. Diferido    ", v.VALFUTUR);
  else r("Valor a receber futuro ", v.VALFUTUR);
  r("Total das RECEITAS.....", c.RECEITA);

  e("Impostos no ano    AltF8", v.I13_35 + v.I13_46 + v.I13_47 + v.I13_48);
  e("Imposto de anos anteri.", v.IMPOANTER);
  Decimal declared;
  if (!calc.simplified()) declared = v.DESPDECLA + v.I13_12 + v.I13_09 + v.I13_18;
  else if (flag(v.SO_SIMPLES) == 'S') declared = v.DESPADRAO + t.DESPSIMP;
  else declared = v.DESPDECLA + v.I13_09 + v.I13_18;
  e("Despesas lançadas  AltF9", declared);
  e("Perda R.Variável   AltF4", v.PREJRVA);
  e("Custo p/manter os bens", v.DESPNAO);
  e("Perdas na venda de Bens", v.PREJVEN1);
  e("Prejuízo na Ativ. Rural", v.PREJRUR);
  e("Amortiz. Dívidas Rurais", v.AMORUR);
  e("Custo Bem Baixado  AltF6", v.CUSTOANT);
  e("Custo no ano Bem   AltF6", v.CUSTOANO);
  e("Aumento Patrimonio AltF7", t.I10_1);
  e("Outras despesas        ", v.OUTRDES);
  e("Total das DESPESAS.....", c.DESPESA);

  f.RECEITA = c.RECEITA;
  f.DESPESA = c.DESPESA;
  f.SALDO = c.SALDO;
  f.INDGAS = c.INDGAS;
  f.monthly_income = DESPREZA(c.RECEITA / Decimal(12), 14);
  f.monthly_balance = DESPREZA(c.SALDO / Decimal(12), 14);
  if (positive(c.SALDO)) {
    f.balance_label = "   Saldo de ";
    f.alert = c.INDGAS < v.INDALERTA;
  } else {
    f.balance_label = "Déficit de  "_cps;
    f.alert = true;
  }
  return f;
}

std::vector<DetailRow> DETAIL_LIST(const Calc& calc, const decl::Declaration& d, int n) {
  const Vars& v = d.vars;
  const Totals& t = calc.totals();
  List list(calc.cash_flow().RECEITA);
  size_t items = 0;
  auto each = [&](const auto& table) {
    for (const Item& i : table) list.add_positive(cp(i.label), v.*i.field);
    items = list.size();
  };
  switch (n) {
    case 1:
      each(kTaxable);
      list.add(cp("Total dos rendimentos tributáveis"), v.I13_08);
      break;
    case 2:
      each(kExempt);
      list.add(cp("Total dos rendimentos isentos"), v.I13_44);
      break;
    case 3: {
      Decimal total;
      for (const Item& i : kExclusive) {
        Decimal value = v.*i.field;
        // Accumulated income is shown before its withholding.
        if (i.field == &Vars::I4_05) value += t.I13_34A;
        if (i.field == &Vars::I4_07) value += t.I13_34B;
        if (positive(value)) list.add(cp(i.label), value), total += value;
      }
      items = list.size();
      list.add(cp("Total do rendimento tributado na fonte"), total);
      break;
    }
    case 4: {
      Decimal month[12];
      for (const Row& r : d.IMP07) {
        if (r.TIPO_BEM.whole() != 4 || !r.BEM_NRO.is_zero()) continue;
        const bool funds = flag(r.DAY_TRADE) == '3';
        if (r.RVAR_NRO.whole() != (funds ? 3 : 14)) continue;
        for (int m = 0; m < 12; ++m) month[m] += r.*kMonths[m];
      }
      for (int m = 0; m < 12; ++m) {
        if (month[m].is_zero()) continue;
        list.add(cp(month[m] > Decimal() ? "Lucro no mês " : "Prejuízo no mês ") + cp(kMonthNames[m]), month[m]);
      }
      items = list.size();
      list.add(cp("Total Ganho na Renda Variável"), v.LUCRRVA);
      list.add(cp("Total Prejuízo na Renda Variável"), v.PREJRVA);
      break;
    }
    case 5: {
      list.add_positive(cp("Rend. tributáveis do cônjuge"), v.I13_1C);
      list.add_positive(cp("Rend. isentos do cônjuge"), v.I13_2C);
      list.add_positive(cp("Rend. exclusivos do cônjuge"), v.I13_3C);
      list.add_positive(cp("Outros rend. do cônjuge"), v.I13_5C);
      items = list.size() + (v.I9_2.is_zero() ? 0 : 1);
      list.add(cp("Total rendimento oficial do conjuge"), v.I9_2);
      list.add(cp("Saldo no balanço do cônjuge"), v.I9_3);
      list.add(cp("Diferença entre Rendimento e Saldo"), v.I9_2 - v.I9_3);
      break;
    }
    case 6: {
      list.add_positive(cp("Total das entradas no Ganho de Capital"), v.ENTRADGP);
      list.add_positive(cp("Total do custo no ano dos Bens Vendidos"), v.CUSTOANO);
      list.add_positive(cp("Total do custo dos Bens Baixados"), v.CUSTOANT);
      list.add_positive(cp("Bens de pequeno valor"), v.I3_04GCPVC);
      list.add_positive(cp("Venda do único imóvel nos últimos 5 anos"), v.I3_04UNICC);
      list.add_positive(cp("Valor da redução na venda de imóveis"), v.I3_04REDUC);
      list.add_positive(cp("Valor tributado na alienação de Bens"), v.I4_02);
      items = list.size();
      list.add(cp("Total Abatimento de Isentos e Tributado"), v.ISENTNAO);
      list.add_positive(cp("Valor a receber no Ganho de capital"), v.VALFUTUR);
      break;
    }
    case 7:
      list.add(cp("Bens em 31/12 do ano anterior"), v.I13_39);
      list.add(cp("Bens em 31/12 do ano-base"), v.I13_40);
      list.add(cp("Dívidas em 31/12 do ano anterior"), v.I13_41);
      list.add(cp("Dívidas em 31/12 do ano-base"), v.I13_42);
      list.add(cp(" Variação nos Bens "), t.VARBEN);
      list.add(cp(" Variação nas Dívidas"), -t.VARDIV);
      list.add(cp(" Variação Patrimonial total"), t.VARPATR);
      items = v.I13_39.is_zero() && v.I13_40.is_zero() && v.I13_41.is_zero() && v.I13_42.is_zero() ? 0 : 1;
      break;
    case 8: {
      Decimal total;
      for (const Item& i : kTaxes) {
        list.add_positive(cp(i.label), v.*i.field);
        if (positive(v.*i.field)) total += v.*i.field;
      }
      items = list.size();
      list.add(cp("Total dos Impostos pagos no Ano"), total);
      break;
    }
    case 9: {
      const Decimal parts[] = {v.DESPADRAO, v.I13_09, v.I13_10, t.I13_11T, v.I13_18, v.I13_12};
      const char* labels[] = {"Valor do abatimento Padrão", "Previdência oficial", "Previdência rend. acumulados",
                              "Previdência privada", "Livro caixa", "Dependentes"};
      Decimal total;
      for (int i = 0; i < 6; ++i)
        if (positive(parts[i])) list.add(cp(labels[i]), parts[i]), total += parts[i];
      items = list.size();
      list.add(cp("Total das despesas declaradas"), total);
      break;
    }
    default:
      break;
  }
  return list.done(items);
}

base::Status write_detail_list(store::Session& s, const std::vector<DetailRow>& rows) {
  constexpr int kSlot = 68;
  if (base::Status st = store::ABERTURA(s, kSlot, true); !st) return st;
  xbase::Table* t = s.table(kSlot);
  base::Status st = t->zap();
  for (const DetailRow& r : rows) {
    if (!st) break;
    store::detalh::Record rec;
    rec.DESCRICAO = r.DESCRICAO;
    rec.VALORDOC = r.VALORDOC;
    rec.PERCRECE = r.PERCRECE;
    if (st = t->append_blank(); st) st = store::write_record(*t, rec);
  }
  if (st) st = t->flush();
  s.close_slot(kSlot);
  return st;
}

Decimal FEE_ESTIMATE(long long bytes, long long seconds, const store::define::Record& office) {
  const Decimal fee = DESPREZA(Decimal(bytes) / Decimal(1000) * office.VAL_BYTE, 14) +
                      DESPREZA(Decimal(seconds) / Decimal(60) * office.VAL_SEG, 14);
  return base::max(fee, office.VAL_MIN);
}

CheckChoice CCONFERE(const std::string& answer) {
  CheckChoice c;
  switch (flag(answer)) {
    case 'S':
      c.run_check = true;
      break;
    case 'N':
      break;
    case 'A':
      c.run_check = true;
      c.notice = {"A declaração passa ser conferida automaticamente ao passar nessa tela"_cps};
      break;
    default:
      c.accepted = false;
      c.notice = {"Informe com 'S'(Sim) ou 'N'(Não) ou 'A'(Automático)"_cps,
                  "para verificar pendências e conferir a declaração.   "_cps};
      break;
  }
  return c;
}

}  // namespace kardo::tax
