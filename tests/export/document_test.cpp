// The declaration document: golden pieces written from the layout, the top-level order,
// well-formedness and pure ASCII.
#include "export/document.h"

#include <gtest/gtest.h>

#include "export/fixture.h"

namespace kardo::exporter {
namespace {

using namespace testing;
using base::Date;
using base::Decimal;

struct Written {
  base::Status status;
  std::string text;
  base::FixedClock clock{Date(2019, 3, 15)};
  base::ScriptedOperator op{clock};
};

std::unique_ptr<Written> write(const decl::Declaration& d, DocumentInput in = fixed_input()) {
  auto w = std::make_unique<Written>();
  XmlWriter x;
  w->status = write_document(x, d, in, w->op);
  w->text = x.text();
  return w;
}

const char* kIdentification =
    " cpf=\"123.456.789-09\" dataUltimoAcesso=\"15/03/2019 10:20:30\" declaracaoRetificadora=\"0\""
    " enderecoDiferente=\"0\" exercicio=\"2018\" inNovaDeclaracao=\"0\" inUtilizouAPP=\"0\""
    " inUtilizouAssistidaFontePagadora=\" \" inUtilizouAssistidaPlanoSaude=\" \" inUtilizouOnLine=\" \""
    " inUtilizouPGD=\"1\" inUtilizouRascunho=\"0\" inUtilizouSalvarRecuperarOnLine=\"0\""
    " nome=\"Jose da Conceicao e Filhos\" numReciboDecRetif=\"\" numeroReciboDecAnterior=\"\" prepreenchida=\"0\""
    " resultadoDeclaracao=\"SSI\" tipoDeclaracao=\"0\" tipoDeclaracaoAES=\"A\" tpIniciada=\"1\" transmitida=\"0\""
    " versaoBeta=\"N\"/>";

TEST(Document, IdentificationOnlyHasEveryTopLevelElementInOrder) {
  auto w = write(minimal_declaration());
  ASSERT_TRUE(w->status) << w->status.message();
  const std::string& doc = w->text;
  EXPECT_EQ(doc.substr(0, 40), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  EXPECT_EQ(doc.substr(40, 147),
            "<classe xmlns=\"http://www.receita.fazenda.gov.br/declaracao\" "
            "classeJava=\"serpro.ppgd.irpf.DeclaracaoIRPF\" dataHoraSalvamento=\"15/03/2019 10:20:30\">");
  EXPECT_EQ(doc.find('\n', 41), std::string::npos) << "one line after the declaration";
  std::string error;
  std::vector<std::string> expected = {
      "contribuinte", "dependentes", "alimentandos", "conjuge", "rendPJ", "rendPJComExigibilidade", "rendPFTitular",
      "rendPFDependente", "rendAcm", "rendIsentos", "rendTributacaoExclusiva", "impostoPago", "herdeiros",
      "pagamentos", "doacoes", "bens", "dividas", "espolio", "resumo", "colecaoEstatutoCriancaAdolescente",
      "comparativo", "doacoesEleitorais", "saida", "rendaVariavel", "rendaVariavelDependente", "fundosInvestimentos",
      "fundosInvestimentosDependente", "atividadeRural", "gcap", "copiaIdentificador"};
  EXPECT_EQ(top_level(doc, &error), expected) << error;
  EXPECT_TRUE(pure_ascii(doc));
  EXPECT_EQ(element(doc, "copiaIdentificador"), std::string("<copiaIdentificador") + kIdentification);
  EXPECT_EQ(doc.substr(doc.size() - 9), "</classe>");
  EXPECT_EQ(element(doc, "identificadorDec"), std::string("<identificadorDec") + kIdentification);
  EXPECT_NE(doc.find(std::string("</calculoImposto><rendimentosTributaveisDeducoes ")), std::string::npos);
  EXPECT_NE(doc.find(std::string(" <identificadorDeclaracao") + kIdentification + "</resumo>"), std::string::npos);
}

TEST(Document, ContribuinteInBrazilAndAbroad) {
  decl::Declaration d = minimal_declaration();
  auto w = write(d);
  EXPECT_EQ(element(w->text, "contribuinte"),
            "<contribuinte bairro=\"Centro Historico da\" bairroExt=\"\" celular=\"\" cep=\"01001000\" cepExt=\"\""
            " cidade=\"SAO PAULO\" codigoExterior=\"\" complemento=\"\" complementoExt=\"\" conjuge=\"0\" cpfConjuge=\"\""
            " cpfMeeiro=\"\" cpfProcurador=\"\" dataNascimento=\"04/05/1970\" ddd=\"\" dddCelular=\"\" ddi=\"\""
            " deficiente=\"N\" email=\"\" exterior=\"0\" logradouro=\"Rua das Flores\" logradouroExt=\"\""
            " municipio=\"7107\" naturezaOcupacao=\"\" nomePais=\"\" numero=\"12\" numeroExt=\"\" ocupacaoPrincipal=\"\""
            " pais=\"105\" registroProfissional=\"\" telefone=\"32221111\" telefoneExt=\"\" tipoLogradouro=\"RUA\""
            " tituloEleitor=\"\" uf=\"SP\"/>");
  d.vars.EXTERIOR = "S";
  d.vars.CODPAIS = "249";
  d.vars.CODEMB = "77";
  d.vars.DDDTEL = "1";
  d.vars.NASCIMENTO = Date();
  w = write(d);
  EXPECT_EQ(element(w->text, "contribuinte"),
            "<contribuinte bairro=\"\" bairroExt=\"Centro Historico da\" celular=\"\" cep=\"\" cepExt=\"01001000\""
            " cidade=\"SAO PAULO\" codigoExterior=\"77\" complemento=\"\" complementoExt=\"\" conjuge=\"0\" cpfConjuge=\"\""
            " cpfMeeiro=\"\" cpfProcurador=\"\" dataNascimento=\"/  /\" ddd=\"\" ddi=\"1\""
            " deficiente=\"N\" email=\"\" exterior=\"0\" logradouro=\"\" logradouroExt=\"Rua das Flores\""
            " municipio=\"\" naturezaOcupacao=\"\" nomePais=\"249\" numero=\"\" numeroExt=\"12\" ocupacaoPrincipal=\"\""
            " pais=\"249\" registroProfissional=\"\" telefone=\"\" telefoneExt=\"32221111\" tipoLogradouro=\"\""
            " tituloEleitor=\"\" uf=\"\"/>");
}

TEST(Document, FamilyElements) {
  decl::Declaration d = minimal_declaration();
  auto person = [&](int code, const char* name, const char* cpf, Date born, int number) {
    store::imp03::Record r;
    r.CPF = d.vars.CPF;
    r.CODIDEPEN = code;
    r.NOMEDEPEN = name;
    r.CPFDEPEN = cpf;
    r.DATADEPEN = born;
    r.NRODEPEN = number;
    d.IMP03.push_back(r);
  };
  person(21, "Ana", "", Date(), 1);
  person(97, "Bia \"B\"", "98765432100", Date(2001, 2, 3), 2);
  person(98, "Caio", "11122233344", Date(1999, 1, 1), 3);
  person(99, "Dora", "", Date(), 4);
  person(100, "Eva", "", Date(), 5);
  person(11, "", "", Date(), 6);  // no name: not written
  auto w = write(d);
  ASSERT_TRUE(w->status) << w->status.message();
  EXPECT_EQ(element(w->text, "dependentes"),
            "<dependentes tipoItens=\"serpro.ppgd.irpf.dependentes.Dependente\">"
            "<item codigo=\"21\" cpfDependente=\".   .   -\" dataNascimento=\"  /  /    \" indSaidaPaisMesmaData=\"\" nome=\"Ana\"/>"
            "<item codigo=\"97\" cpfDependente=\"987.654.321-00\" dataNascimento=\"03/02/2001\" indSaidaPaisMesmaData=\"\""
            " nome=\"Bia  B\"/></dependentes>");
  EXPECT_EQ(element(w->text, "alimentandos"),
            "<alimentandos tipoItens=\"serpro.ppgd.irpf.alimentandos.Alimentando\">"
            "<item cpf=\"111.222.333-44\" dtNascimento=\"01/01/1999\" nome=\"Caio\" residente=\"1\"/>"
            "<item cpf=\".   .   -\" dtNascimento=\"  /  /    \" nome=\"Dora\" residente=\"0\"/></alimentandos>");
  EXPECT_EQ(element(w->text, "herdeiros"),
            "<herdeiros tipoItens=\"serpro.ppgd.irpf.herdeiros.Herdeiro\"><item niHerdeiro=\"\" nome=\"Eva\"/> </herdeiros>");
  // Two dependants (codes below 98) count for the monthly deduction.
  EXPECT_NE(element(w->text, "rendPFTitular").find("totalNumDependentes=\"2,00\""), std::string::npos);
}

TEST(Document, IncomePaymentsAssetsAndDebts) {
  decl::Declaration d = minimal_declaration();
  store::imp02::Record pj;
  pj.I1_1 = "J";
  pj.I1_11 = "S";
  pj.I1_2 = "Acme & Cia Ltda";
  pj.I1_3 = "12.345.678/0001-90";
  pj.I1_4 = D("85000");
  pj.I1_5 = D("9500.5");
  pj.I1_6 = D("6000");
  pj.I1_7 = D("7000");
  pj.I1_39 = D("700");
  d.IMP02.push_back(pj);
  pj.I1_2 = "Beta SA";
  pj.I1_3 = "98.765.432/0001-10";
  pj.I1_4 = D("85000");
  pj.I1_5 = pj.I1_6 = pj.I1_7 = pj.I1_39 = Decimal();
  d.IMP02.push_back(pj);  // as large as the first: the first stays the largest payer
  store::imp06::Record p;
  p.I6_1 = "Clinica S.A. (Centro)";
  p.I6_2 = "11.222.333/0001-44";
  p.I6_3 = 10;
  p.I6_4 = D("1200");
  p.I6_5 = D("200");
  d.IMP06.push_back(p);
  p.I6_1 = "Fundo X";
  p.I6_3 = 49;
  p.I6_4 = D("50");
  d.IMP06.push_back(p);
  p.I6_1 = "Sem codigo";
  p.I6_3 = 0;
  d.IMP06.push_back(p);
  store::imp04::Record a;
  a.I7_1 = 1;
  a.I7_2 = "Apartamento";
  a.I7_5 = 11;
  a.I7_3 = D("100000");
  a.I7_4 = D("100000");
  a.REGISTRO = "S";
  a.MATRICU = "123";
  a.CPF_CNPJ = "12345678000190";
  d.IMP04.push_back(a);
  a = {};
  a.I7_1 = 2;  // no description: not written, but the last index
  d.IMP04.push_back(a);
  store::imp05::Record debt;
  debt.I8_1 = 1;
  debt.I8_2 = "Emprestimo";
  debt.I8_5 = 11;
  debt.I8_3 = D("5000");
  debt.I8_4 = D("3000");
  debt.I8_7 = D("2000");
  d.IMP05.push_back(debt);
  auto w = write(d);
  ASSERT_TRUE(w->status) << w->status.message();
  EXPECT_EQ(element(w->text, "colecaoRendPJTitular"),
            "<colecaoRendPJTitular niMaiorFontePagadora=\"12.345.678/0001-90\""
            " tipoItens=\"serpro.ppgd.irpf.rendpj.RendPJTitular\" totaisContribuicaoPrevOficial=\"6.000,00\""
            " totaisDecimoTerceiro=\"7.000,00\" totaisIRRFDecimoTerceiro=\"700,00\" totaisImpostoRetidoFonte=\"9.500,50\""
            " totaisRendRecebidoPJ=\"170.000,00\">"
            "<item IRRFDecimoTerceiro=\"700,00\" NIFontePagadora=\"12.345.678/0001-90\" contribuicaoPrevOficial=\"6.000,00\""
            " dataComunicacaoSaida=\"/  /\" decimoTerceiro=\"7.000,00\" impostoRetidoFonte=\"9.500,50\""
            " nomeFontePagadora=\"Acme e Cia Ltda\" rendRecebidoPJ=\"85.000,00\"/>"
            "<item IRRFDecimoTerceiro=\"0,00\" NIFontePagadora=\"98.765.432/0001-10\" contribuicaoPrevOficial=\"0,00\""
            " dataComunicacaoSaida=\"/  /\" decimoTerceiro=\"0,00\" impostoRetidoFonte=\"0,00\""
            " nomeFontePagadora=\"Beta SA\" rendRecebidoPJ=\"85.000,00\"/></colecaoRendPJTitular>");
  EXPECT_EQ(element(w->text, "pagamentos"),
            "<pagamentos tipoItens=\"serpro.ppgd.irpf.pagamentos.Pagamento\" totalContribEmpregadoDomestico=\"0,00\""
            " totalContribuicaoFAPI=\"0,00\" totalContribuicaoFunpresp=\"0,00\" totalDeducoesInstrucao=\"0,00\""
            " totalDespesasMedicas=\"1.000,00\" totalPensao=\"0,00\" totalPensaoCartoral=\"0,00\" ultimoIndiceGerado=\"2\">"
            "<item codigo=\"10\" cpfAlimentando=\"\" cpfDependente=\"\" dependenteOuAlimentando=\"\" indice=\"0\""
            " niBeneficiario=\"11222333000144\" nitEmpregadoDomestico=\"\" nomeBeneficiario=\"Clinica S A   Centro\""
            " parcelaNaoDedutivel=\"200,00\" tipo=\"T\" valorPago=\"1.200,00\"/></pagamentos>");
  EXPECT_TRUE(w->op.showed("Código em branco (0)"_cp));
  EXPECT_EQ(element(w->text, "doacoes"),
            "<doacoes tipoItens=\"serpro.ppgd.irpf.doacoes.Doacao\" totalDeducaoIncentivo=\"0,00\" ultimoIndiceGerado=\"0\">"
            "<item codigo=\"99\" indice=\"\" niBeneficiario=\"11.222.333/0001-44\" nomeBeneficiario=\"Fundo X\""
            " parcelaNaoDedutivel=\"0,00\" valorPago=\"50,00\"/></doacoes>");
  std::string bens = element(w->text, "bens");
  EXPECT_EQ(bens.substr(0, bens.find("<item")),
            "<bens tipoItens=\"serpro.ppgd.irpf.bens.Bem\" totalExercicioAnterior=\"0,00\" totalExercicioAtual=\"0,00\""
            " ultimoIndiceGerado=\"2\">");
  EXPECT_NE(bens.find(" matricula=\"123\" municipio=\"\" niEmpresa=\"12.345.678/0001-90\" nomeCartorio=\"\""
                      " nomeMunicipio=\"\" nomePais=\"Brasil\" numero=\"\" pais=\"105\" registrado=\"1\""),
            std::string::npos)
      << bens;
  EXPECT_NE(bens.find("<participacoesInventario tipoItens=\"serpro.ppgd.irpf.bens.ItemPercentualParticipacaoInvetario\""
                      " totalPercentual=\"0\"/></item></bens>"),
            std::string::npos);
  EXPECT_EQ(element(w->text, "dividas"),
            "<dividas tipoItens=\"serpro.ppgd.irpf.dividas.Divida\" totalExercicioAnterior=\"5.000,00\""
            " totalExercicioAtual=\"3.000,00\" totalPgtoAnual=\"2.000,00\" ultimoIndiceGerado=\"1\">"
            "<item codigo=\"11\" discriminacao=\"Emprestimo\" valorExercicioAnterior=\"5.000,00\""
            " valorExercicioAtual=\"3.000,00\" valorPgtoAnual=\"2.000,00\"/></dividas>");
  EXPECT_NE(element(w->text, "outrasInformacoes").find("dividasOnusReaisExercicioAnterior=\"5.000,00\""),
            std::string::npos);
  std::string error;
  EXPECT_FALSE(top_level(w->text, &error).empty()) << error;
  EXPECT_TRUE(pure_ascii(w->text));
}

TEST(Document, ResultAndModelInTheIdentification) {
  struct Case { const char* pay; const char* refund; const char* padrao; const char* final_; const char* saida;
                const char* result; const char* type; const char* aes; } cases[] = {
      {"0", "0", "N", "N", "N", "SSI", "0", "A"},
      {"10", "0", "S", "N", "S", "IAP", "1", "S"},
      {"0", "10", "N", "S", "S", "IAR", "0", "E"},
  };
  for (const Case& c : cases) {
    decl::Declaration d = minimal_declaration();
    d.vars.I13_36 = D(c.pay);
    d.vars.I13_38 = D(c.refund);
    d.vars.USAPADRAO = c.padrao;
    d.vars.DecFinal = c.final_;
    d.vars.DecSaida = c.saida;
    XmlWriter w;
    IDENTIF(w, d.vars, "x");
    EXPECT_NE(w.text().find(std::string("resultadoDeclaracao=\"") + c.result + "\" tipoDeclaracao=\"" + c.type +
                            "\" tipoDeclaracaoAES=\"" + c.aes + "\""),
              std::string::npos)
        << w.text();
  }
}

TEST(Document, AmountTooLargeRefusesTheDocumentNamingTheField) {
  decl::Declaration d = minimal_declaration();
  d.vars.I13_40 = D("1234567890");
  auto w = write(d);
  ASSERT_FALSE(w->status);
  EXPECT_NE(w->status.message().find("bens.totalExercicioAtual"), std::string::npos);
}

}  // namespace
}  // namespace kardo::exporter
