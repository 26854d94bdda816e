// The rural activity of the document (element atividadeRural): the activity in Brazil and the
// activity abroad, each from its totals record (IMP15), properties (IMP16), assets (IMP17) and
// debts (IMP18), then the assets of both locations in one list.
//
//   <atividadeRural><brasil>content</brasil><exterior>content</exterior>
//     <bens tipoItens ultimoIndiceGerado>assets of Brazil, then abroad</bens></atividadeRural>
// A location's content: identificacaoImovel (its properties), receitasDespesas (Brazil: the
// twelve months; abroad: one item per property), apuracaoResultado, movimentacaoRebanho (the
// herd) and dividas. A location without a totals record, or in Brazil without a property, is
// written in its empty form.
#include "base/codepage.h"
#include "base/xtext.h"
#include "export/parts.h"

namespace kardo::exporter::detail {
namespace {

using namespace base::literals;
using base::Decimal;

constexpr Close OPEN = Close::OPEN;
constexpr Close SELF = Close::SELF;
const Decimal kZero;

constexpr const char* kAssetClass = "serpro.ppgd.irpf.atividaderural.BemAR";
constexpr const char* kDebtClass = "serpro.ppgd.irpf.atividaderural.DividaAR";
constexpr const char* kPropertyClassBr = "serpro.ppgd.irpf.atividaderural.brasil.ImovelARBrasil";
constexpr const char* kPropertyClassExt = "serpro.ppgd.irpf.atividaderural.ImovelAR";
constexpr const char* kReceiptClassExt = "serpro.ppgd.irpf.atividaderural.exterior.ReceitaDespesa";

const char* const kAnimals[] = {"bovinos", "suinos", "caprinos", "asininos", "outros"};
const char* const kHerd[] = {"aquisicoesAno", "consumo", "estoqueFinal", "estoqueInicial", "nascidosAno", "vendas"};
const char* const kResultBr[] = {"compensacaoPrejuizoExerciciosAnteriores", "despesaCusteio",
                                 "limiteVintePorCentoReceitaBruta", "opcaoFormaApuracao", "prejuizoCompensar",
                                 "prejuizoExercicioAnterior", "receitaBrutaTotal", "receitaRecebidaContaVenda",
                                 "resultadoI", "resultadoNaoTributavel", "resultadoTributavel", "valorAdiantamento"};
const char* const kResultExt[] = {"compensacaoPrejuizoExerciciosAnteriores", "limiteVintePorCentoReceitaBruta",
                                  "opcaoFormaApuracao", "prejuizoCompensar", "prejuizoExercicioAnterior",
                                  "receitaRecebidaContaVenda", "resultadoI_EmDolar", "resultadoI_EmReais",
                                  "resultadoNaoTributavel", "resultadoTributavel", "valorAdiantamento"};

std::string_view zero_amount(std::string_view name) { return name == "opcaoFormaApuracao" ? "" : "0,00"; }

// The herd of one species: initial stock, acquired, born, consumed, sold.
struct Herd {
  Decimal initial, acquired, born, consumed, sold;
};
Herd herd_of(const store::imp15::Record& t, int animal) {
  switch (animal) {
    case 0: return {t.I7_1B, t.I7_2B, t.I7_3B, t.I7_4B, t.I7_5B};
    case 1: return {t.I7_1S, t.I7_2S, t.I7_3S, t.I7_4S, t.I7_5S};
    case 2: return {t.I7_1C, t.I7_2C, t.I7_3C, t.I7_4C, t.I7_5C};
    case 3: return {t.I7_1A, t.I7_2A, t.I7_3A, t.I7_4A, t.I7_5A};
    default: return {t.I7_1V1, t.I7_2V1, t.I7_3V1, t.I7_4V1, t.I7_5V1};
  }
}

class Rural {
 public:
  Rural(XmlWriter& w, const DocumentInput& in, base::Operator& op) : w_(w), in_(in), op_(op) {}
  void content(const RuralRows& rows, bool brazil);
  void empty(bool brazil);
  void assets(const RuralRows& rows, bool brazil);

 private:
  std::string country(std::string_view code) const {
    return trim(in_.country_name ? in_.country_name(trim(code)) : std::string());
  }
  void herd(const store::imp15::Record* t);

  XmlWriter& w_;
  const DocumentInput& in_;
  base::Operator& op_;
};

void Rural::herd(const store::imp15::Record* t) {
  w_.raw("<movimentacaoRebanho>");
  for (int a = 0; a < 5; ++a) {
    w_.open(kAnimals[a]);
    if (!t) {
      attributes(w_, kHerd, {}, zero_amount, SELF);
      continue;
    }
    const Herd h = herd_of(*t, a);
    w_.N("aquisicoesAno", h.acquired);
    w_.N("consumo", h.consumed);
    w_.N("estoqueFinal", h.initial + h.acquired + h.born - h.consumed - h.sold);
    w_.N("estoqueInicial", h.initial);
    w_.N("nascidosAno", h.born);
    w_.N("vendas", h.sold, SELF);
  }
  w_.raw("</movimentacaoRebanho>");
}

// AARVAZIO: the content of a location without activity (no wrapper).
void Rural::empty(bool brazil) {
  w_.open("identificacaoImovel");
  w_.S("tipoItens", brazil ? kPropertyClassBr : kPropertyClassExt);
  w_.L("ultimoIndiceGerado", "", SELF);
  w_.open("receitasDespesas");
  if (brazil) {
    w_.L("totalDespesas", "0,00");
    w_.L("totalReceita", "0,00", OPEN);
    for (const char* month : kMonths) {
      w_.open(month);
      w_.L("despesaCusteioInvestimento", "0,00");
      w_.L("receitaBrutaMensal", "0,00", SELF);
    }
    w_.end("receitasDespesas");
  } else {
    w_.S("tipoItens", kReceiptClassExt);
    w_.L("totais", "0,00", SELF);
  }
  w_.open("apuracaoResultado");
  if (brazil) attributes(w_, kResultBr, {}, zero_amount, SELF);
  else attributes(w_, kResultExt, {}, zero_amount, SELF);
  herd(nullptr);
  w_.open("dividas");
  w_.S("tipoItens", kDebtClass, SELF);
}

// DADO_ATIV: the content of one location.
void Rural::content(const RuralRows& rows, bool brazil) {
  if (rows.IMP15.empty()) return empty(brazil);
  if (rows.IMP16.empty()) {
    if (brazil) op_.AVISOSN("Sem um imovel rural não é possível transmitir a Atividade Rural"_cps);
    return empty(brazil);
  }
  const store::imp15::Record& t = rows.IMP15.front();
  w_.open("identificacaoImovel");
  w_.S("tipoItens", brazil ? kPropertyClassBr : kPropertyClassExt);
  w_.L("ultimoIndiceGerado", "0", OPEN);
  int number = 0;
  for (const auto& p : rows.IMP16) {
    if (!filled(p.I2R_01)) continue;
    w_.open("item");
    w_.N1("area", p.I2R_02);
    w_.N0("codigo", p.I2R_07);
    w_.N0("condicaoExploracao", p.I2R_05);
    w_.N0("indice", Decimal(++number));
    w_.T("localizacao", p.I2R_06);
    if (brazil) w_.S("nirf", p.I2R_03);
    w_.T("nome", p.I2R_01);
    w_.N("participacao", p.I2R_04, SELF);
  }
  w_.end("identificacaoImovel");
  const Decimal taxable = base::max(t.I4R_07, kZero);
  w_.open("receitasDespesas");
  if (brazil) {
    w_.N("totalDespesas", t.I4R_02);
    w_.N("totalReceita", t.I4R_01, OPEN);
    const Decimal* monthly[12][2] = {{&t.I3_01OD, &t.I3_01OR}, {&t.I3_02OD, &t.I3_02OR}, {&t.I3_03OD, &t.I3_03OR},
                                     {&t.I3_04OD, &t.I3_04OR}, {&t.I3_05OD, &t.I3_05OR}, {&t.I3_06OD, &t.I3_06OR},
                                     {&t.I3_07OD, &t.I3_07OR}, {&t.I3_08OD, &t.I3_08OR}, {&t.I3_09OD, &t.I3_09OR},
                                     {&t.I3_10OD, &t.I3_10OR}, {&t.I3_11OD, &t.I3_11OR}, {&t.I3_12OD, &t.I3_12OR}};
    for (int m = 0; m < 12; ++m) {
      w_.open(kMonths[m]);
      w_.N("despesaCusteioInvestimento", *monthly[m][0]);
      w_.N("receitaBrutaMensal", *monthly[m][1], SELF);
    }
    w_.end("receitasDespesas");
    w_.open("apuracaoResultado");
    w_.N("compensacaoPrejuizoExerciciosAnteriores", t.I4R_05);
    w_.N("despesaCusteio", t.I4R_02);
    w_.N("limiteVintePorCentoReceitaBruta", t.I4R_06);
    w_.S("opcaoFormaApuracao", is(t.OPT_20, "S") ? "1" : "2");
    w_.N("prejuizoCompensar", t.I5_08);
    w_.N("prejuizoExercicioAnterior", t.I4R_04);
    w_.N("receitaBrutaTotal", t.I4R_01);
    w_.N("receitaRecebidaContaVenda", t.I5_09);
    w_.N("resultadoI", t.I4R_03);
    w_.N("resultadoNaoTributavel", t.I6_10);
    w_.N("resultadoTributavel", taxable);
    w_.N("valorAdiantamento", t.I5_10, SELF);
  } else {
    // The total of the receipts abroad is the sum over the properties.
    Decimal receipts;
    for (const auto& p : rows.IMP16) receipts += p.RECEXT;
    w_.S("tipoItens", kReceiptClassExt);
    w_.N("totais", receipts, OPEN);
    for (const auto& p : rows.IMP16) {
      w_.open("item");
      w_.T("descricaoPais", country(p.CODPAIS));
      w_.N("despesaCusteio", p.DESEXT);
      w_.S("pais", p.CODPAIS);
      w_.N("receitaBruta", p.RECEXT);
      w_.N("resultadoIMoedaOriginal", p.RECEXT - p.DESEXT);
      w_.N("resultadoI_EmDolar", p.RESUS, SELF);
    }
    w_.end("receitasDespesas");
    w_.open("apuracaoResultado");
    w_.N("compensacaoPrejuizoExerciciosAnteriores", t.I4R_05);
    w_.N("limiteVintePorCentoReceitaBruta", t.I4R_06);
    w_.S("opcaoFormaApuracao", is(t.OPT_20E, "S") ? "1" : "2");
    w_.N("prejuizoCompensar", t.I5_08);
    w_.N("prejuizoExercicioAnterior", t.I4R_04);
    w_.N("receitaRecebidaContaVenda", t.I5_09);
    w_.N("resultadoI_EmDolar", t.I4R_02);
    w_.N("resultadoI_EmReais", t.I4R_03);
    w_.N("resultadoNaoTributavel", t.I6_10);
    w_.N("resultadoTributavel", taxable);
    w_.N("valorAdiantamento", t.I5_10, SELF);
  }
  herd(&t);
  w_.open("dividas");
  w_.S("tipoItens", kDebtClass, OPEN);
  for (const auto& debt : rows.IMP18) {
    if (!filled(debt.I9R_1)) continue;
    w_.open("item");
    w_.N("contraidasAteExercicioAnterior", debt.I9R_2);
    w_.N("contraidasAteExercicioAtual", debt.I9R_3);
    w_.T("discriminacao", debt.I9R_1, SELF);
  }
  w_.end("dividas");
}

void Rural::assets(const RuralRows& rows, bool brazil) {
  for (const auto& a : rows.IMP17) {
    if (!filled(a.I8R_1)) continue;
    w_.open("item");
    w_.T("codigo", a.CODIGO.is_zero() ? std::string("99") : base::STRZERO(a.CODIGO, 2));
    w_.T("discriminacao", a.I8R_1);
    w_.N0("indice", a.ITEM);
    if (brazil) {
      w_.T("nomePais", "105 - Brasil");
      w_.S("pais", "105");
    } else {
      w_.T("nomePais", trim(a.I8R_3) + " - " + country(a.I8R_3));
      w_.S("pais", a.I8R_3);
    }
    w_.N("valor", a.I8R_2, SELF);
  }
}

}  // namespace

base::Status write_rural(XmlWriter& w, const decl::Declaration& d, const DocumentInput& in, base::Operator& op) {
  Rural r(w, in, op);
  if (!is(d.vars.TEMRURAL, "S")) {
    w.raw("<atividadeRural><brasil>");
    r.empty(true);
    w.raw("</brasil><exterior>");
    r.empty(false);
    w.raw("</exterior>");
    w.open("bens");
    w.S("tipoItens", kAssetClass);
    w.NI("ultimoIndiceGerado", kZero, OPEN);
    w.raw("</bens></atividadeRural>");
    w.flush();
    return {};
  }
  // The declaration holds the rows of one location; the other comes from the stored tables.
  const std::string loaded = trim(d.vars.ATV_BRASIL);
  RuralRows locations[2];  // [0] Brazil, [1] abroad
  for (int i = 0; i < 2; ++i) {
    const std::string location = i == 0 ? "S" : "N";
    if (loaded == location) {
      locations[i] = RuralRows{d.IMP15, d.IMP16, d.IMP17, d.IMP18};
    } else if (in.rural_rows) {
      base::Result<RuralRows> rows = in.rural_rows(location);
      if (!rows) return rows.status();
      locations[i] = std::move(*rows);
    }
  }
  w.raw("<atividadeRural><brasil>");
  r.content(locations[0], true);
  w.raw("</brasil><exterior>");
  r.content(locations[1], false);
  w.raw("</exterior>");
  w.flush();
  Decimal last_item;
  for (const auto& a : locations[0].IMP17) last_item = a.ITEM;
  w.open("bens");
  w.S("tipoItens", kAssetClass);
  w.NI("ultimoIndiceGerado", last_item, OPEN);
  r.assets(locations[0], true);
  r.assets(locations[1], false);
  w.raw("</bens></atividadeRural>");
  w.flush();
  return {};
}

}  // namespace kardo::exporter::detail
