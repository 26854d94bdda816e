// The document's capital gains, variable income and rural activity: golden pieces written
// from the layout, and every document parsed back.
#include <gtest/gtest.h>

#include "export/document.h"
#include "export/fixture.h"
#include "store/monthly.h"

namespace kardo::exporter {
namespace {

using namespace testing;
using base::Date;
using base::Decimal;
using Gain = store::imp07::Record;
using Lot = store::imp08::Record;

struct Written {
  base::Status status;
  std::string text;
  DocumentEffects effects;
  base::FixedClock clock{Date(2019, 3, 15)};
  base::ScriptedOperator op{clock};
};

DocumentInput input() {
  DocumentInput in = fixed_input();
  in.municipality_of = [](std::string_view name, std::string_view uf) {
    return base::RTRIM(name) == "SAO PAULO" && base::RTRIM(uf) == "SP" ? std::string("7107") : std::string();
  };
  return in;
}

std::unique_ptr<Written> write(const decl::Declaration& d, const DocumentInput& in = input()) {
  auto w = std::make_unique<Written>();
  XmlWriter x;
  w->status = write_document(x, d, in, w->op, &w->effects);
  w->text = x.text();
  if (w->status) {
    std::string error;
    top_level(w->text, &error);
    EXPECT_EQ(error, "") << "the document parses";
    EXPECT_TRUE(pure_ascii(w->text));
  }
  return w;
}

// The start tag of the first `name` element at or after `from`.
std::string start_tag(const std::string& doc, const std::string& name, size_t from = 0) {
  size_t at = doc.find("<" + name + " ", from);
  if (at == std::string::npos) return "(missing " + name + ")";
  return doc.substr(at, doc.find('>', at) + 1 - at);
}

// The value of attribute `attr` in a start tag.
std::string attr(const std::string& tag, const std::string& attr) {
  size_t at = tag.find(" " + attr + "=\"");
  if (at == std::string::npos) return "(missing " + attr + ")";
  at += attr.size() + 3;
  return tag.substr(at, tag.find('"', at) - at);
}

// The attribute names of a start tag, in order.
std::vector<std::string> names(const std::string& tag) {
  std::vector<std::string> out;
  for (size_t at = tag.find(' '); at != std::string::npos; at = tag.find("\" ", at)) {
    at = tag.find_first_not_of(' ', at + 1);
    out.push_back(tag.substr(at, tag.find('=', at) - at));
  }
  return out;
}

Gain sale(int number, int kind) {
  Gain g;
  g.CPF = "12345678909";
  g.CPFALIEN = "12345678909";
  g.BEM_NRO = number;
  g.TIPO_BEM = kind;
  g.DAY_TRADE = "1";
  g.BEMBRASIL = "S";
  for (auto* f : {&g.PEQ_VALOR, &g.UNIC_IMOV, &g.USA_ART31, &g.VENDAANT, &g.VEN_PRAZO, &g.PARCOMPRA, &g.MAISDE1})
    *f = "N";
  g.USU_440 = "S";
  g.NATUOPER = "Venda";
  g.DATA_ALI = Date(2018, 5, 10);
  g.DATA_ADQ = Date(2000, 3, 2);
  return g;
}

// A house sold for cash: 300,000.00 against a cost of 100,000.00, tax 30,000.00 paid.
Gain house() {
  Gain g = sale(1, 1);
  g.ESPC_BEM = "Casa & terreno";
  g.ENDEIMO = "Rua A";
  g.MUNICIMO = "SAO PAULO";
  g.UFIMO = "SP";
  g.VAL_ALI = 300000;
  g.CUS_ATUAL = 100000;
  g.GAN_TRIV = 200000;
  g.VAL_TRIBU = 200000;
  g.VAL_IMPOSV = 30000;
  g.PERIMP = 15;
  g.IMPPAGO = 30000;
  g.VAL_RECOL = 300000;
  g.PER_TRI = 100;
  g.CPFADQ = "98765432100";
  g.NOME_ADQ = "Ana Souza";
  return g;
}

TEST(Gcap, RealEstateCashSaleGoldenPieces) {
  decl::Declaration d = minimal_declaration();
  d.IMP07.push_back(house());
  auto w = write(d);
  ASSERT_TRUE(w->status) << w->status.message();
  EXPECT_EQ(w->effects.gains_operations, 1);
  const std::string& doc = w->text;
  const size_t imoveis = doc.find("<bensImoveis ");
  EXPECT_EQ(element(doc, "ids"),
            "<ids tipoItens=\"serpro.ppgd.irpf.gcap.IdDemonstrativoGCAP\"><item cpf=\"123.456.789-09\""
            " dataFimPermanencia=\"31/12/2018\" dataInicioPermanencia=\"01/01/2018\""
            " dataUltimoAcesso=\"  /  /       :  :  \" dddDeclarante=\"1\" exercicio=\"2018\""
            " nome=\"Jose da Conceicao e Filhos\" paisDeclarante=\"105\" telefoneDeclarante=\"32221111\"/></ids>");
  EXPECT_EQ(start_tag(doc, "item", imoveis),
            "<item alienacaoAPrazo=\"0\" alienacaoAPrazoImovelAux=\"\" alienacaoAnoAnterior=\"\" alienacaoParcial=\"0\""
            " bemGrandeValor=\"\" bemGrandeValorOperacao=\"\" codigoOperacao=\"0001\" corretagemAnosAnteriores=\"0,00\""
            " cotacaoDolarDataAlienacao=\"0,0000\" cpf=\"123.456.789-09\" custoCorretagem=\"0,00\""
            " dataAlienacao=\"10/05/2018\" dataFimPermanencia=\"31/12/2018\" dataInicioPermanencia=\"01/01/2018\""
            " dataRecebimentoUltimaParcela=\"/  /\" dataTransitoJulgado=\"/  /\" dataVencimentoTCM=\"  /  /   \""
            " ganhoCapitalAlienacaoAnterior=\"0,00\" inCobranca=\"1\" motivoTransmissaoCausaMortisDecisaoJudicial=\"1\""
            " natureza=\"1\" nomePaisDeclarante=\"105 - Brasil\" numeroItem=\"\" paisAcordo=\"\""
            " recebimentoUltimaParcelaAnoAnterior=\"\" residenteBrasil=\"\" temUltimaParcela=\"0\""
            " valorAlienacao=\"300.000,00\" valorAlienacaoDolar=\"0,00\" valorAlienacaoReal=\"0,00\""
            " valorAplicado=\"0,00\" valorCorretagemDolar=\"0,00\" valorCorretagemReal=\"0,00\""
            " valorImpostoExteriorReal=\"0,00\" valorLiquidoRecebidoAnosAnteriores=\"0,00\""
            " valorRecebidoAnosAnteriores=\"0,00\">");
  EXPECT_EQ(element(doc, "bemImovel"),
            "<bemImovel bemAdquiridoNoBrasil=\"1\" especificacao=\"Casa e terreno\"><aquisicao"
            " cotacaoDolarDataAquisicao=\"0,0000\" custoAquisicao=\"100.000,00\" custoAquisicaoOrigemMEDolar=\"0,00\""
            " custoAquisicaoOrigemNacionalDolar=\"0,00\" custoAquisicaoOrigemNacionalReal=\"0,00\""
            " custoAquisicaoTorna=\"0,00\" custoAquisicaoTornaOrigemMEDolar=\"0,00\""
            " custoAquisicaoTornaOrigemMNDolar=\"0,00\" custoAquisicaoTornaOrigemMNReal=\"0,00\""
            " custoAquisicaoTotalDolar=\"0,00\" dataAquisicao=\"02/03/2000\" houveReforma=\"0\" origemRendimentos=\"\""
            " percentualCustoAquisicaoOrigemME=\"0,00\" percentualCustoAquisicaoOrigemNacional=\"0,00\">"
            "<parcelasAquisicao percentualCustoAquisicaoOrigemME=\"0,00\" percentualCustoAquisicaoOrigemNacional=\"0,00\""
            " tipoItens=\"serpro.ppgd.irpf.gcap.aquisicao.ParcelaAquisicao\" totalCustoAquisicao=\"100.000,00\""
            " totalCustoAquisicaoDolar=\"0,00\" totalCustoAquisicaoOrigemMEDolar=\"0,00\""
            " totalCustoAquisicaoOrigemMNDolar=\"0,00\" totalCustoAquisicaoOrigemMNReal=\"0,00\"/></aquisicao>"
            "<endereco bairro=\"\" bairroEx=\"\" cep=\"\" cidadeEx=\"\" codigoPostalEx=\"\" complemento=\"\""
            " complementoEx=\"\" logradouro=\"Rua A\" logradouroEx=\"\" municipio=\"7107\" numero=\"\" numeroEx=\"\""
            " paisEx=\"\" tipoLogradouro=\"\" uf=\"SP\"/><adquirentes"
            " tipoItens=\"serpro.ppgd.irpf.gcap.adquirente.Adquirente\"><item cpfCnpj=\"98765432100\""
            " nome=\"Ana Souza\"/></adquirentes></bemImovel>");
  EXPECT_EQ(element(doc, "perguntas"),
            "<perguntas imovelResidencial=\"0\" imovelResidencialAux=\"\" mP252=\"0\" mP252Aux=\"\" outraAlienacao=\"\""
            " outraAlienacaoAux=\"\" propriedadeOutroImovel=\"\" propriedadeOutroImovelAux=\"\"/>");
  EXPECT_EQ(element(doc, "calculoImposto", imoveis),
            "<calculoImposto aliquotaMedia=\"15,000000\" faixasCalculoImposto=\"200.000,00;0.00;200.000,00"
            " 0.00;0.00;0.00 0.00;0.00;0.00 0.00;0.00;0.00 200.000,00;0.00;200.000,00\""
            " ganhoCapitalTotal=\"200.000,00\" iRRFLei110332004=\"0,00\" impostoDevido=\"30.000,00\""
            " impostoDevido2=\"30.000,00\" impostoPago=\"30.000,00\" totalImpostoPagoExteriorPassivelCompensacao=\"0,00\"/>");
  EXPECT_EQ(element(doc, "ajuste"),
            "<ajuste aliquotaMedia=\"0,00000\" faixasCalculoImposto=\"\" ganhoCapitalTotal=\"0,00\""
            " iRRFLei110332004=\"0,00\" impostoDevido=\"0,00\" impostoDevido2=\"0,00\""
            " impostoDevidoNoBrasilRelativoParcelasAnteriores=\"0,00\" impostoDevidoRelativoParcelasAnteriores=\"0,00\""
            " impostoPago=\"0,00\" impostoPagoExterior=\"0,00\" saldoImpostoDevido=\"0,00\""
            " saldoImpostoDevidoNoBrasil=\"0,00\" totalImpostoPagoExteriorPassivelCompensacao=\"0,00\"/>");
  EXPECT_EQ(element(doc, "consolidacao"),
            "<consolidacao cpf=\"   .   .   -  \" dataFimPermanencia=\"  /  /    \" dataInicioPermanencia=\"  /  /    \""
            " impostoDevidoAnoAtual=\"30.000,00\" impostoDiferidoAnosAnteriores=\"0,00\""
            " impostoDiferidoAnosPosteriores=\"0,00\" impostoReferenteAlienacaoAnoAtual=\"30.000,00\""
            " impostoTotal=\"30.000,00\" totalImpostoPago=\"30.000,00\" totalRendIsentosNaoTributaveis=\"0,00\""
            " totalRendSujeitosTributacao=\"200.000,00\" valorIRF=\"0,00\"/>");
  // The Brazil consolidation: the taxable gain less its tax; nothing deferred on a cash sale.
  EXPECT_EQ(element(doc, "consolidacoesBrasil"),
            "<consolidacoesBrasil tipoItens=\"serpro.ppgd.irpf.gcap.consolidacao.Consolidacao\"><item"
            " cpf=\"123.456.789-09\" dataFimPermanencia=\"31/12/2018\" dataInicioPermanencia=\"01/01/2018\""
            " impostoDevidoAnoAtual=\"30.000,00\" impostoDiferidoAnosAnteriores=\"0,00\""
            " impostoDiferidoAnosPosteriores=\"0,00\" impostoReferenteAlienacaoAnoAtual=\"30.000,00\""
            " impostoTotal=\"30.000,00\" totalImpostoPago=\"30.000,00\" totalRendIsentosNaoTributaveis=\"0,00\""
            " totalRendSujeitosTributacao=\"170.000,00\" valorIRF=\"0,00\"/> </consolidacoesBrasil>");
  // apuracaoFinal repeats apuracao's attributes as constants.
  const std::string apuracao = start_tag(doc, "apuracao", imoveis), final = start_tag(doc, "apuracaoFinal", imoveis);
  EXPECT_EQ(names(apuracao), names(final));
  EXPECT_EQ(names(apuracao).size(), 76u);
  EXPECT_EQ(attr(final, "cotacaoDolarOrigemME"), "0,0000");
  EXPECT_EQ(attr(final, "percentualReducaoLei7713"), "0,000000");
  EXPECT_EQ(attr(final, "percentualCustoAquisicaoOrigemME"), "0,00");
  EXPECT_NE(doc.find("</parcelasCustoAquisicao></apuracao><apuracaoFinal "), std::string::npos);
  EXPECT_NE(doc.find("<parcelasCustoAquisicao tipoItens=\"serpro.ppgd.irpf.gcap.apuracao."
                     "ParcelaApuracaoCustoAquisicao\" /></apuracaoFinal><perguntas "),
            std::string::npos);
}

TEST(Gcap, OnlyPropertyExemptionAndInstalmentMonths) {
  struct Case {
    const char* sale;
    const char* reduction;  // valorReducaoUnicoImovel
    const char* gain5;      // ganhoCapital5
  };
  for (const Case& c : {Case{"300000", "200.000,00", "0,00"}, Case{"440000.01", "0,00", "340.000,01"}}) {
    decl::Declaration d = minimal_declaration();
    Gain g = house();
    g.USU_440 = "N";
    g.VAL_ALI = D(c.sale);
    d.IMP07.push_back(g);
    auto w = write(d);
    const std::string apuracao = start_tag(w->text, "apuracao");
    EXPECT_EQ(attr(apuracao, "ganhoCapital4"), attr(apuracao, "ganhoCapital1")) << c.sale;
    EXPECT_EQ(attr(apuracao, "valorReducaoUnicoImovel"), c.reduction) << c.sale;
    EXPECT_EQ(attr(apuracao, "ganhoCapital5"), c.gain5) << c.sale;
    EXPECT_EQ(attr(apuracao, "percentualReducaoUnicoImovel"), "100,000000");
    const std::string questions = element(w->text, "perguntas");
    EXPECT_EQ(attr(questions, "outraAlienacao"), "0");
    EXPECT_EQ(attr(questions, "propriedadeOutroImovel"), "0");
  }

  // Instalments: one month item per month received; a month without its day is the 1st and
  // the operator is told once, naming the operation.
  decl::Declaration d = minimal_declaration();
  Gain g = house();
  g.NATUOPER = "Permuta com torna";
  g.VEN_PRAZO = "S";
  store::GainMonths m(g);
  *m.REC_MES[4] = 100000, *m.DIA_REC[4] = 10, *m.IMP_DEV[4] = 5000, *m.IMP_PAG[4] = 5000;
  *m.REC_MES[6] = 50000;
  g.VAL_RECOL = 150000;
  d.IMP07.push_back(g);
  auto w = write(d);
  ASSERT_TRUE(w->status) << w->status.message();
  const std::string colecao = element(w->text, "colecaoParcelaAlienacao");
  const std::string may = start_tag(colecao, "item"), july = start_tag(colecao, "item", colecao.find(may) + 1);
  EXPECT_EQ(attr(may, "dataRecebimento"), "10/05/2018");
  EXPECT_EQ(attr(july, "dataRecebimento"), "01/07/2018");
  EXPECT_EQ(names(may).size(), 89u);
  EXPECT_EQ(attr(may, "valorRecebido"), "100.000,00");
  EXPECT_EQ(attr(may, "impostoDevido2"), "5.000,00");
  EXPECT_EQ(attr(may, "percentualReducaoLei11196FR1ME"), "");
  // An exchange: the cost of the cash balance goes proportionally into each month.
  EXPECT_EQ(attr(start_tag(w->text, "item", w->text.find("<bensImoveis ")), "natureza"), "2");
  EXPECT_EQ(attr(may, "custoAquisicaoProporcional"), "0,00");
  EXPECT_NE(attr(may, "custoAquisicaoTornaProporcional"), "0,00");
  ASSERT_EQ(w->op.box_texts().size(), 1u);
  EXPECT_EQ(w->op.box_texts()[0], "Mes sem dia marcado assumido dia 01");
  EXPECT_EQ(w->op.shown()[0].caption, "Ganho Imovel 01");
}

TEST(Gcap, BuyerLists) {
  struct Case {
    const char* list;
    const char* items;
  };
  const Case cases[] = {
      {"111.222.333-44, Ana, 555.666.777-88, Bia",
       "<item cpfCnpj=\"111.222.333-44\" nome=\"Ana\"/><item cpfCnpj=\"555.666.777-88\" nome=\"Bia\"/>"},
      {"111.222.333-44,,555.666.777-88,Bia",
       "<item cpfCnpj=\"111.222.333-44\" nome=\"\"/><item cpfCnpj=\"555.666.777-88\" nome=\"Bia\"/>"},
      // A document without its name, or a name without its document, still closes its buyer.
      {"111.222.333-44, Ana, 555.666.777-88", 
       "<item cpfCnpj=\"111.222.333-44\" nome=\"Ana\"/><item cpfCnpj=\"555.666.777-88\" nome=\"\"/>"},
      {"Ana, 555.666.777-88, Bia", "<item cpfCnpj=\"\" nome=\"Ana\"/><item cpfCnpj=\"555.666.777-88\" nome=\"Bia\"/>"},
  };
  for (const Case& c : cases) {
    decl::Declaration d = minimal_declaration();
    Gain g = house();
    g.MAISDE1 = "S";
    g.CPFNOME = c.list;
    d.IMP07.push_back(g);
    auto w = write(d);
    EXPECT_EQ(element(w->text, "adquirentes"),
              std::string("<adquirentes tipoItens=\"serpro.ppgd.irpf.gcap.adquirente.Adquirente\">") + c.items +
                  "</adquirentes>")
        << c.list;
  }
}

TEST(Gcap, BandTextSpreadsTheGainAfterEarlierSales) {
  decl::Declaration d = minimal_declaration();
  Gain g = house();
  g.GANHOAN = D("4000000");
  g.GAN_TRIV = D("7000000");
  d.IMP07.push_back(g);
  auto w = write(d);
  EXPECT_EQ(attr(start_tag(w->text, "calculoImposto", w->text.find("<bensImoveis ")), "faixasCalculoImposto"),
            "5.000.000,00;4.000.000,00;1.000.000,00 5.000.000,00;0.00;5.000.000,00"
            " 1.000.000,00;0.00;1.000.000,00 0.00;0.00;0.00 11.000.000,00;4.000.000,00;7.000.000,00");
}

TEST(Gcap, MovableAssetsAbroadAndInBrazil) {
  struct Case {
    const char* brazil_cost;
    const char* dollar_cost;
    const char* origin;
  };
  for (const Case& c : {Case{"3000", "1000", "3"}, Case{"0", "1000", "2"}, Case{"3000", "0", "1"}}) {
    decl::Declaration d = minimal_declaration();
    Gain g = sale(2, 2);
    g.BEMBRASIL = "N";
    g.NATUOPER = "Outros";
    g.ESPC_BEM = "Barco";
    g.DATA_ADQ = Date(2010, 2, 1);
    g.DOLARAQU = D("2.5");
    g.DOLARVEN = D("3.8");
    g.AQUI_BR = D(c.brazil_cost);
    g.AQUI_US = D(c.dollar_cost);
    g.VALALIUS = 6000;
    g.CODEXTE = "249";
    d.IMP07.push_back(g);
    auto w = write(d);
    ASSERT_TRUE(w->status) << w->status.message();
    const size_t moveis = w->text.find("<bensMoveis ");
    const std::string item = start_tag(w->text, "item", moveis);
    EXPECT_EQ(attr(item, "natureza"), "11");
    EXPECT_EQ(attr(item, "cotacaoDolarDataAlienacao"), "3,800000");
    EXPECT_EQ(attr(item, "valorAlienacaoReal"), "22.800,00");
    EXPECT_EQ(attr(item, "paisAcordo"), "249");
    const std::string aquisicao = element(w->text, "aquisicao", moveis);
    EXPECT_EQ(attr(aquisicao, "origemRendimentos"), c.origin) << c.brazil_cost << " " << c.dollar_cost;
    if (std::string(c.origin) == "3") {
      EXPECT_EQ(aquisicao,
                "<aquisicao cotacaoDolarDataAquisicao=\"2,500000\" custoAquisicao=\"0,00\""
                " custoAquisicaoOrigemMEDolar=\"1.000,00\" custoAquisicaoOrigemNacionalDolar=\"3.000,00\""
                " custoAquisicaoOrigemNacionalReal=\"7.500,00\" custoAquisicaoTotalDolar=\"4.000,00\""
                " dataAquisicao=\"01/02/2010\" origemRendimentos=\"3\" percentualCustoAquisicaoOrigemME=\"25,00\""
                " percentualCustoAquisicaoOrigemNacional=\"75,00\"/>");
    }
    EXPECT_EQ(names(start_tag(w->text, "apuracao", moveis)).size(), 25u);
    EXPECT_EQ(w->text.find("<perguntas "), std::string::npos);
  }

  // In Brazil, sold in instalments: the month items carry the taxed part of each month.
  decl::Declaration d = minimal_declaration();
  Gain g = sale(3, 2);
  g.NATUOPER = "Dacao em pagamento";
  g.SUJREG = "S";
  g.VAL_ALI = 50000;
  g.CUS_ATUAL = 30000;
  g.VEN_PRAZO = "S";
  g.PERIMP = 15;
  store::GainMonths m(g);
  *m.REC_MES[1] = 20000, *m.VAL_TRI[1] = 8000, *m.DIA_REC[1] = 5, *m.IMP_DEV[1] = 1200;
  g.VAL_RECOL = 20000;
  d.IMP07.push_back(g);
  auto w = write(d);
  ASSERT_TRUE(w->status) << w->status.message();
  const size_t moveis = w->text.find("<bensMoveis ");
  EXPECT_EQ(attr(start_tag(w->text, "item", moveis), "natureza"), "3");
  EXPECT_EQ(start_tag(w->text, "bemMovel", moveis),
            "<bemMovel bemAdquiridoNoBrasil=\"1\" especificacao=\"\" sujeitoRegistroPublico=\"1\">");
  const std::string colecao = element(w->text, "colecaoParcelaAlienacao", moveis);
  EXPECT_EQ(attr(colecao, "custoAquisicaoProporcionalTotal"), "12.000,00");
  EXPECT_EQ(attr(colecao, "ganho1ProporcionalTotal"), "8.000,00");
  const std::string month = start_tag(colecao, "item");
  EXPECT_EQ(names(month).size(), 85u);
  EXPECT_EQ(attr(month, "dataRecebimento"), "05/02/2018");
  EXPECT_EQ(attr(month, "custoAquisicaoProporcional"), "12.000,00");
  EXPECT_EQ(attr(month, "ganhoCapital1Proporcional"), "8.000,00");
  EXPECT_EQ(attr(month, "percentualReducaoLei7713"), "0,000000");
}

TEST(Gcap, ShareholdingAndCurrency) {
  decl::Declaration d = minimal_declaration();
  Gain g = sale(4, 3);
  g.NATUOPER = "Acoes negociadas";
  g.ESPC_BEM = "ACME SA";
  g.CGC_SOCIE = "12345678000195";
  g.CID_SOCIE = "SAO PAULO";
  g.EST_SOCIE = "SP";
  g.CUS_ATUAL = 8000;
  g.VAL_ALI = 5000;
  d.IMP07.push_back(g);
  Lot bought, sold;
  bought.BEM_NRO = 4, bought.TIPO_OPER = 2, bought.MOV_ACAO = 1000, bought.TIPO_ACAO = 2;
  sold.BEM_NRO = 4, sold.TIPO_OPER = 3, sold.MOV_ACAO = 400;
  d.IMP08 = {bought, sold};

  Gain euro = sale(5, 5);
  euro.ESPC_BEM = "Euro (Uniao Europeia)";
  euro.VAL_ALI = 20000;
  euro.VAL_TRIBU = 4000;
  d.IMP07.push_back(euro);
  Lot opening, first, second;
  opening.BEM_NRO = 5, opening.TIPO_OPER = 1, opening.MOV_ACAO = 1000, opening.VALOR_CUST = 40000;
  first.BEM_NRO = 5, first.TIPO_OPER = 3, first.MOV_ACAO = 100, first.CM_PONDER = 40, first.SALDO_ACAO = 1000;
  first.CMED_COEF = 40000, first.DATA_CUST = Date(2018, 6, 15);
  second.BEM_NRO = 5, second.TIPO_OPER = 3, second.MOV_ACAO = 300, second.CM_PONDER = 40, second.SALDO_ACAO = 900;
  second.CMED_COEF = 36000, second.DATA_CUST = Date(2018, 7, 1);
  d.IMP08.insert(d.IMP08.end(), {opening, first, second});

  auto w = write(d);
  ASSERT_TRUE(w->status) << w->status.message();
  EXPECT_EQ(w->effects.gains_operations, 2);
  const std::string& doc = w->text;
  const size_t socs = doc.find("<pSocietarias ");
  EXPECT_EQ(attr(start_tag(doc, "item", socs), "natureza"), "14");
  EXPECT_EQ(element(doc, "participacaoSocietaria"),
            "<participacaoSocietaria cnpj=\"12345678000195\" especie=\"A\" municipio=\"7107\" nome=\"ACME SA\""
            " uf=\"SP\"/>");
  const std::string acquired = start_tag(doc, "colecaoParcelaAquisicaoParticipacaoSocietaria");
  EXPECT_EQ(attr(acquired, "custoMedioTotal"), "8,000000");
  EXPECT_EQ(attr(acquired, "quantidadeQuotasTotal"), "1.000");
  const std::string share_item = start_tag(doc, "item", doc.find(acquired));
  EXPECT_EQ(attr(share_item, "especieAquisicao"), "2");
  EXPECT_EQ(attr(share_item, "quantidadeQuotas"), "400");

  const size_t especie = doc.find("<especie ");
  EXPECT_EQ(start_tag(doc, "item", especie),
            "<item cpf=\"123.456.789-09\" custoMedioInicial=\"40,000000\" dataFimPermanencia=\"31/12/2018\""
            " dataInicioPermanencia=\"01/01/2018\" estoqueInicial=\"1.000,00\" moeda=\"EURO\""
            " paisDeclarante=\"105 - Brasil\" saldoInicial=\"40.000,00\">");
  const std::string operations = element(doc, "operacoesEspecie", especie);
  EXPECT_EQ(start_tag(operations, "item"),
            "<item custoAlienacao=\"4.000,00\" custoMedio=\"40,000000\" data=\"15/06/2018\" estoque=\"900,00\""
            " ganhoCapital=\"1.000,00\" niAdquirente=\"\" nomeAdquirente=\"\" quantidade=\"100,00\" saldo=\"0,00\""
            " tipo=\"2\" valor=\"5.000,00\"/>");
  EXPECT_EQ(attr(start_tag(operations, "operacoesEspecie"), "totalQtdAlienada"), "400,00");
  EXPECT_EQ(attr(start_tag(doc, "consolidacaoGeralEspecie"), "ganhoCapitalTotal"), "4.000,00");
}

// Variable income: the month values of each statement; dependants with rows get an item.
TEST(Gcap, VariableIncomeAndFunds) {
  decl::Declaration d = minimal_declaration();
  store::imp03::Record child;
  child.CODIDEPEN = 21;
  child.NOMEDEPEN = "Filho";
  child.CPFDEPEN = "11144477735";
  d.IMP03.push_back(child);
  auto row = [&](int line, const char* kind, const char* person, int month, const char* value) {
    Gain g;
    g.TIPO_BEM = 4;
    g.RVAR_NRO = line;
    g.DAY_TRADE = kind;
    g.CPF_DEPE = person;
    *store::GainMonths(g).REC_MES[size_t(month - 1)] = D(value);
    d.IMP07.push_back(g);
  };
  row(1, "1", "", 3, "1500");
  row(18, "1", "", 3, "225");
  row(15, "2", "", 3, "-80");
  row(2, "3", "11144477735", 1, "-300");
  auto w = write(d);
  ASSERT_TRUE(w->status) << w->status.message();
  const std::string& doc = w->text;
  EXPECT_EQ(w->effects.gains_operations, 0);
  const size_t statements = doc.find("<rendaVariavel ");
  const std::string march = element(doc, "marco", statements);
  EXPECT_EQ(attr(start_tag(march, "marco"), "impostoApagar"), "225,00");
  EXPECT_EQ(attr(start_tag(march, "operacoesComuns"), "mercadoVistaAcoes"), "1.500,00");
  EXPECT_EQ(attr(start_tag(march, "operacoesComuns"), "impostoDevido"), "225,00");
  EXPECT_EQ(attr(start_tag(march, "operacoesDayTrade"), "resultadoNegativoMesAnterior"), "80,00");
  EXPECT_EQ(attr(start_tag(element(doc, "abril", statements), "operacoesComuns"), "mercadoVistaAcoes"), "0,00");
  // The holder has no fund rows; the dependant's losses are written positive.
  EXPECT_EQ(element(doc, "rendaVariavelDependente").find("<item "), std::string::npos);
  const std::string funds = element(doc, "fundosInvestimentosDependente");
  EXPECT_NE(funds.find("><item cpf=\"111.444.777-35\"><fundosInvestimentos "), std::string::npos);
  EXPECT_EQ(attr(start_tag(funds, "jan"), "resultNegativoAnterior"), "300,00");
  // Only variable-income rows: the full statements frame with empty groups, not the empty form.
  EXPECT_NE(doc.find("<bensImoveis tipoItens"), std::string::npos);
  EXPECT_NE(doc.find("totalValorIRF=\"0,00\"></bensImoveis>"), std::string::npos);
}

store::imp15::Record activity(const char* location) {
  store::imp15::Record t;
  t.CPF = "12345678909";
  t.ATV_BRASIL = location;
  t.OPT_20 = "S";
  t.I4R_01 = 1000;
  t.I3_01OR = 1000;
  t.I4R_07 = -50;
  t.I7_1B = 10, t.I7_3B = 2, t.I7_5B = 3;
  return t;
}

TEST(Rural, BothLocations) {
  decl::Declaration d = minimal_declaration();
  d.vars.TEMRURAL = "S";
  d.vars.ATV_BRASIL = "S";
  d.IMP15.push_back(activity("S"));
  store::imp16::Record farm;
  farm.I2R_01 = "SITIO BOA VISTA";
  farm.I2R_02 = D("12.5");
  farm.I2R_04 = 100;
  farm.I2R_05 = 1;
  farm.I2R_07 = 11;
  d.IMP16.push_back(farm);
  store::imp17::Record tractor;
  tractor.ITEM = 3;
  tractor.I8R_1 = "TRATOR";
  tractor.I8R_2 = 50000;
  d.IMP17.push_back(tractor);
  store::imp18::Record debt;
  debt.I9R_1 = "CUSTEIO";
  debt.I9R_3 = 900;
  d.IMP18.push_back(debt);
  // Abroad: the stored rows of the location not loaded, one property in the United States.
  DocumentInput in = input();
  in.rural_rows = [](const std::string& location) -> base::Result<RuralRows> {
    EXPECT_EQ(location, "N");
    RuralRows r;
    r.IMP15.push_back(activity("N"));
    store::imp16::Record ranch;
    ranch.I2R_01 = "RANCH";
    ranch.CODPAIS = "249";
    ranch.RECEXT = 700, ranch.DESEXT = 200;
    r.IMP16 = {ranch, ranch};
    store::imp17::Record cattle;
    cattle.ITEM = 1, cattle.CODIGO = 5, cattle.I8R_1 = "GADO", cattle.I8R_3 = "249", cattle.I8R_2 = 10;
    r.IMP17.push_back(cattle);
    return r;
  };
  auto w = write(d, in);
  ASSERT_TRUE(w->status) << w->status.message();
  const std::string brasil = element(w->text, "brasil"), exterior = element(w->text, "exterior");
  EXPECT_EQ(element(brasil, "identificacaoImovel"),
            "<identificacaoImovel tipoItens=\"serpro.ppgd.irpf.atividaderural.brasil.ImovelARBrasil\""
            " ultimoIndiceGerado=\"0\"><item area=\"12,5\" codigo=\"11\" condicaoExploracao=\"1\" indice=\"1\""
            " localizacao=\"\" nirf=\"\" nome=\"SITIO BOA VISTA\" participacao=\"100,00\"/></identificacaoImovel>");
  EXPECT_EQ(element(brasil, "janeiro"), "<janeiro despesaCusteioInvestimento=\"0,00\" receitaBrutaMensal=\"1.000,00\"/>");
  EXPECT_EQ(element(brasil, "apuracaoResultado"),
            "<apuracaoResultado compensacaoPrejuizoExerciciosAnteriores=\"0,00\" despesaCusteio=\"0,00\""
            " limiteVintePorCentoReceitaBruta=\"0,00\" opcaoFormaApuracao=\"1\" prejuizoCompensar=\"0,00\""
            " prejuizoExercicioAnterior=\"0,00\" receitaBrutaTotal=\"1.000,00\" receitaRecebidaContaVenda=\"0,00\""
            " resultadoI=\"0,00\" resultadoNaoTributavel=\"0,00\" resultadoTributavel=\"0,00\""
            " valorAdiantamento=\"0,00\"/>");
  EXPECT_EQ(element(brasil, "bovinos"),
            "<bovinos aquisicoesAno=\"0,00\" consumo=\"0,00\" estoqueFinal=\"9,00\" estoqueInicial=\"10,00\""
            " nascidosAno=\"2,00\" vendas=\"3,00\"/>");
  EXPECT_EQ(element(brasil, "dividas"),
            "<dividas tipoItens=\"serpro.ppgd.irpf.atividaderural.DividaAR\"><item"
            " contraidasAteExercicioAnterior=\"0,00\" contraidasAteExercicioAtual=\"900,00\""
            " discriminacao=\"CUSTEIO\"/></dividas>");
  // Abroad, the receipts' total is the sum of the properties'.
  EXPECT_EQ(start_tag(exterior, "receitasDespesas"),
            "<receitasDespesas tipoItens=\"serpro.ppgd.irpf.atividaderural.exterior.ReceitaDespesa\""
            " totais=\"1.400,00\">");
  EXPECT_EQ(start_tag(exterior, "item", exterior.find("<receitasDespesas")),
            "<item descricaoPais=\"Estados Unidos\" despesaCusteio=\"200,00\" pais=\"249\" receitaBruta=\"700,00\""
            " resultadoIMoedaOriginal=\"500,00\" resultadoI_EmDolar=\"0,00\"/>");
  EXPECT_EQ(element(w->text, "bens", w->text.find("</exterior>")),
            "<bens tipoItens=\"serpro.ppgd.irpf.atividaderural.BemAR\" ultimoIndiceGerado=\"3\"><item codigo=\"99\""
            " discriminacao=\"TRATOR\" indice=\"3\" nomePais=\"105 - Brasil\" pais=\"105\" valor=\"50.000,00\"/>"
            "<item codigo=\"05\" discriminacao=\"GADO\" indice=\"1\" nomePais=\"249 - Estados Unidos\" pais=\"249\""
            " valor=\"10,00\"/></bens>");
}

TEST(Rural, MissingPartsAreWrittenEmpty) {
  // Brazil without a property: told, written empty; abroad without rows: empty inside exterior;
  // a location that cannot be read refuses the document.
  decl::Declaration d = minimal_declaration();
  d.vars.TEMRURAL = "S";
  d.vars.ATV_BRASIL = "S";
  d.IMP15.push_back(activity("S"));
  auto w = write(d);
  ASSERT_TRUE(w->status) << w->status.message();
  EXPECT_TRUE(w->op.showed("Sem um imovel rural"));
  decl::Declaration plain = minimal_declaration();
  auto empty = write(plain);
  EXPECT_EQ(element(w->text, "brasil"), element(empty->text, "brasil"));
  EXPECT_EQ(element(w->text, "exterior"), element(empty->text, "exterior"));

  DocumentInput in = input();
  in.rural_rows = [](const std::string&) -> base::Result<RuralRows> {
    return base::Status(base::Code::DAMAGED, "IMP16: damaged");
  };
  auto failed = write(d, in);
  EXPECT_FALSE(failed->status);
  EXPECT_NE(failed->status.message().find("IMP16"), std::string::npos);
}

}  // namespace
}  // namespace kardo::exporter
