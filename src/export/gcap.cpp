// The capital-gains statements of the document (element gcap), from the operations of IMP07
// and their lots in IMP08 as the gains engine left them; the intermediate figures the official
// program shows (the gain after each reduction, the parts received, the bands) are derived
// here from the stored ones, and nothing stored changes.
//
//   <gcap><ids …><item …/></ids>
//     <bensImoveis …twelve totals>   one item per real-estate sale (kind 1)   </bensImoveis>
//     <bensMoveis …>                 kind 2, in Brazil or abroad               </bensMoveis>
//     <pSocietarias …>               kind 3                                    </pSocietarias>
//     <especie …>                    kind 5, foreign currency in cash          </especie>
//     consolidations for Brazil, abroad and the currency, then </gcap>
// Without any operation (variable-income rows count as operations) the short empty form is
// written instead. Each sale item is: item start tag, the asset (with acquisition, address and
// buyers), apuracao, apuracaoFinal, perguntas (real estate), the parts received
// (colecaoParcelaAlienacao with one item per month received of an instalment sale),
// calculoImposto, ajuste and consolidacao.
#include <array>
#include <vector>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "export/parts.h"
#include "gains/gains.h"
#include "store/monthly.h"

namespace kardo::exporter::detail {
namespace {

using namespace base::literals;
using base::Date;
using base::Decimal;
using Gain = store::imp07::Record;
using Lot = store::imp08::Record;

constexpr Close OPEN = Close::OPEN;
constexpr Close SELF = Close::SELF;
const Decimal kZero;

Decimal pct(Decimal v) { return v / Decimal(100); }
Decimal trunc2(Decimal v) { return v.truncated(2); }
std::string_view zero_amount(std::string_view) { return "0,00"; }
// The constants of apuracaoFinal: the dollar rates "0,0000", the reductions "0,000000".
std::string_view zero_final(std::string_view name) {
  if (name.starts_with("cotacaoDolar")) return "0,0000";
  if (name.starts_with("percentualReducao")) return "0,000000";
  return "0,00";
}

// Rule Z: an amount of the band text, "0.00" when zero.
std::string Z(Decimal v) {
  if (v.rounded(2).is_zero()) return "0.00";
  return format_number(v, NumberKind::N).value_or("0.00");
}

// FAIXAIMP as text: per band "total;earlier;current " and then the totals.
std::string band_text(Decimal earlier, Decimal current) {
  const gains::Bands b = gains::FAIXAIMP(earlier, current);
  std::string out;
  Decimal all_earlier, all_current;
  for (int i = 0; i < 4; ++i) {
    out += Z(b.earlier[i] + b.current[i]) + ";" + Z(b.earlier[i]) + ";" + Z(b.current[i]) + " ";
    all_earlier += b.earlier[i];
    all_current += b.current[i];
  }
  return out + Z(all_earlier + all_current) + ";" + Z(all_earlier) + ";" + Z(all_current);
}

const char* const kTwelveTotals[] = {
    "totalImpostoDevidoAnoAtual",           "totalImpostoDiferidoAnosAnteriores",
    "totalImpostoDiferidoAnosPosteriores",  "totalImpostoPagoBrasil",
    "totalImpostoPagoExterior",             "totalImpostoReferenteAlienacaoAnoAtual",
    "totalImpostoTotal",                    "totalRendIsentosNaoTributaveisBrasil",
    "totalRendIsentosNaoTributaveisExterior", "totalRendSujeitosTributacaoBrasil",
    "totalRendSujeitosTributacaoExterior",  "totalValorIRF"};
const char* const kNineTotals[] = {"totalImpostoDevidoAnoAtual",     "totalImpostoDiferidoAnosAnteriores",
                                   "totalImpostoDiferidoAnosPosteriores", "totalImpostoPago",
                                   "totalImpostoReferenteAlienacaoAnoAtual", "totalImpostoTotal",
                                   "totalRendIsentosNaoTributaveis", "totalRendSujeitosTributacao",
                                   "totalValorIRF"};
// The amounts of a consolidation, in their order (valorIRF last).
const char* const kConsolidation[] = {"impostoDevidoAnoAtual",  "impostoDiferidoAnosAnteriores",
                                      "impostoDiferidoAnosPosteriores", "impostoReferenteAlienacaoAnoAtual",
                                      "impostoTotal",           "totalImpostoPago",
                                      "totalRendIsentosNaoTributaveis", "totalRendSujeitosTributacao",
                                      "valorIRF"};
const char* const kGroupClass[] = {"serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemImovel",
                                   "serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemMovel",
                                   "serpro.ppgd.irpf.gcap.alienacao.AlienacaoParticipacaoSocietaria"};
const char* const kGroupName[] = {"bensImoveis", "bensMoveis", "pSocietarias"};
constexpr const char* kConsolidationClass = "serpro.ppgd.irpf.gcap.consolidacao.Consolidacao";
constexpr const char* kEmptyCpf = "   .   .   -  ";
constexpr const char* kEmptyDate = "  /  /    ";

// The attributes of apuracao of a real-estate sale, in order; apuracaoFinal repeats them.
const char* const kApuracaoImovel[] = {
    "cotacaoDolarOrigemME", "cotacaoDolarOrigemNacional", "custoAquisicao", "custoAquisicaoOrigemMEDolar",
    "custoAquisicaoOrigemNacionalReal", "custoAquisicaoTorna", "custoAquisicaoTornaOrigemMEDolar",
    "custoAquisicaoTornaOrigemMNReal", "custoCorretagem", "custoCorretagemDolar", "custoCorretagemOrigemMEDolar",
    "custoCorretagemOrigemNacionalDolar", "ganhoCapital1", "ganhoCapital1OrigemMEDolar", "ganhoCapital1OrigemMEReal",
    "ganhoCapital1OrigemNacionalReal", "ganhoCapital2", "ganhoCapital2OrigemMEReal", "ganhoCapital2OrigemMNReal",
    "ganhoCapital3", "ganhoCapital3OrigemMEReal", "ganhoCapital3OrigemMNReal", "ganhoCapital4",
    "ganhoCapital4OrigemMEReal", "ganhoCapital4OrigemMNReal", "ganhoCapital5", "ganhoCapital5OrigemMEReal",
    "ganhoCapital5OrigemMNReal", "ganhoCapitalTotalExterior", "percentualCustoAquisicaoOrigemME",
    "percentualCustoAquisicaoOrigemMN", "percentualReducaoAplicacaoOutroImovel",
    "percentualReducaoAplicacaoOutroImovelOrigemME", "percentualReducaoAplicacaoOutroImovelOrigemMN",
    "percentualReducaoBemPequenoValor", "percentualReducaoBemPequenoValorOrigemME",
    "percentualReducaoBemPequenoValorOrigemMN", "percentualReducaoLei11196FR1", "percentualReducaoLei11196FR1OrigemME",
    "percentualReducaoLei11196FR1OrigemMN", "percentualReducaoLei11196FR2", "percentualReducaoLei11196FR2OrigemME",
    "percentualReducaoLei11196FR2OrigemMN", "percentualReducaoLei7713", "percentualReducaoLei7713OrigemME",
    "percentualReducaoLei7713OrigemMN", "percentualReducaoUnicoImovel", "percentualReducaoUnicoImovelOrigemME",
    "percentualReducaoUnicoImovelOrigemMN", "valorAlienacao", "valorAlienacaoDolar", "valorAlienacaoOrigemMEDolar",
    "valorAlienacaoOrigemNacionalDolar", "valorLiquidoAlienacao", "valorLiquidoAlienacaoDolar",
    "valorLiquidoAlienacaoOrigemMEDolar", "valorLiquidoAlienacaoOrigemNacionalDolar",
    "valorLiquidoAlienacaoOrigemNacionalReal", "valorReducaoAplicacaoOutroImovel",
    "valorReducaoAplicacaoOutroImovelOrigemME", "valorReducaoAplicacaoOutroImovelOrigemMN",
    "valorReducaoBemPequenoValor", "valorReducaoBemPequenoValorOrigemME", "valorReducaoBemPequenoValorOrigemMN",
    "valorReducaoLei11196FR1", "valorReducaoLei11196FR1OrigemME", "valorReducaoLei11196FR1OrigemMN",
    "valorReducaoLei11196FR2", "valorReducaoLei11196FR2OrigemME", "valorReducaoLei11196FR2OrigemMN",
    "valorReducaoLei7713", "valorReducaoLei7713OrigemME", "valorReducaoLei7713OrigemMN", "valorReducaoUnicoImovel",
    "valorReducaoUnicoImovelOrigemME", "valorReducaoUnicoImovelOrigemMN"};

// The start tag of colecaoParcelaAlienacao of real estate and movable assets.
const char* const kColecao[] = {
    "custoAquisicaoProporcionalOrigemMEDolarTotal", "custoAquisicaoProporcionalOrigemNacionalRealTotal",
    "custoAquisicaoProporcionalTotal", "custoAquisicaoTornaProporcionalOrigemMEDolarTotal",
    "custoAquisicaoTornaProporcionalOrigemNacionalRealTotal", "custoAquisicaoTornaProporcionalTotal",
    "custoCorretagemDolarTotal", "custoCorretagemTotal", "ganho1ProporcionalTotal", "ganho5ProporcionalTotal",
    "ganhoCapital1ProporcionalMEDolarTotal", "ganhoCapital1ProporcionalMERealTotal",
    "ganhoCapital1ProporcionalNacionalRealTotal", "ganhoCapital1ProporcionalRealTotal",
    "ganhoCapital2ProporcionalOrigemME", "ganhoCapital2ProporcionalOrigemMN", "ganhoCapital3ProporcionalOrigemME",
    "ganhoCapital3ProporcionalOrigemMN", "ganhoCapital4ProporcionalOrigemME", "ganhoCapital4ProporcionalOrigemMN",
    "ganhoCapital5ProporcionalMERealTotal", "ganhoCapital5ProporcionalNacionalRealTotal",
    "ganhoCapital5ProporcionalRealTotal", "impostoDevido2Total", "impostoDevidoTotal", "impostoPagoExteriorTotal",
    "impostoPagoTotal", "percentualReducaoAplicacaoOutroImovelOrigemME",
    "percentualReducaoAplicacaoOutroImovelOrigemMN", "percentualReducaoBemPequenoValorOrigemME",
    "percentualReducaoBemPequenoValorOrigemMN", "percentualReducaoLei11196FR1OrigemME",
    "percentualReducaoLei11196FR1OrigemMN", "percentualReducaoLei11196FR2OrigemME",
    "percentualReducaoLei11196FR2OrigemMN", "percentualReducaoLei7713OrigemME", "percentualReducaoLei7713OrigemMN",
    "percentualReducaoUnicoImovelOrigemME", "percentualReducaoUnicoImovelOrigemMN", "tipoItens",
    "valorInformadoReducaoAplicacaoOutroImovel", "valorInformadoReducaoAplicacaoOutroImovelOrigemAmbas",
    "valorInformadoReducaoAplicacaoOutroImovelOrigemME", "valorInformadoReducaoAplicacaoOutroImovelOrigemMN",
    "valorLiquidoAlienacaoDolarTotal", "valorLiquidoAlienacaoRealTotal", "valorLiquidoAlienacaoTotal",
    "valorRecebidoDolarTotal", "valorRecebidoRealTotal", "valorRecebidoTotal",
    "valorReducaoAplicacaoOutroImovelOrigemAmbas", "valorReducaoAplicacaoOutroImovelOrigemME",
    "valorReducaoAplicacaoOutroImovelOrigemMN", "valorReducaoBemPequenoValorOrigemME",
    "valorReducaoBemPequenoValorOrigemMN", "valorReducaoLei11196FR1OrigemME", "valorReducaoLei11196FR1OrigemMN",
    "valorReducaoLei11196FR2OrigemME", "valorReducaoLei11196FR2OrigemMN", "valorReducaoLei7713OrigemME",
    "valorReducaoLei7713OrigemMN", "valorReducaoUnicoImovelOrigemME", "valorReducaoUnicoImovelOrigemMN"};
constexpr const char* kColecaoClass = "serpro.ppgd.irpf.gcap.alienacao.ParcelaAlienacaoBem";

// A month received of an instalment sale: the names real estate and movable assets share
// before and after their gain bands, and the bands of each.
const char* const kMonthHead[] = {
    "aliquotaMedia", "cotacaoDolar", "custoAquisicaoProporcional", "custoAquisicaoProporcionalOrigemMEDolar",
    "custoAquisicaoProporcionalOrigemNacionalReal", "custoAquisicaoTornaProporcional",
    "custoAquisicaoTornaProporcionalOrigemMEDolar", "custoAquisicaoTornaProporcionalOrigemNacionalReal",
    "custoCorretagem", "custoCorretagemDolar", "dataRecebimento", "ganhoCapital1Proporcional",
    "ganhoCapital1ProporcionalOrigemMEDolar", "ganhoCapital1ProporcionalOrigemMEReal",
    "ganhoCapital1ProporcionalOrigemNacionalReal", "ganhoCapital1ProporcionalTotalReal", "ganhoCapital2Proporcional"};
const char* const kMonthBandsImovel[] = {
    "ganhoCapital2ProporcionalME", "ganhoCapital2ProporcionalMN", "ganhoCapital3Proporcional",
    "ganhoCapital3ProporcionalME", "ganhoCapital3ProporcionalMN", "ganhoCapital4Proporcional",
    "ganhoCapital4ProporcionalME", "ganhoCapital4ProporcionalMN", "ganhoCapital5Proporcional",
    "ganhoCapital5ProporcionalME", "ganhoCapital5ProporcionalMN", "ganhoCapital5ProporcionalTotalReal"};
const char* const kMonthBandsMovel[] = {
    "ganhoCapital2ProporcionalOrigemMN", "ganhoCapital3ProporcionalOrigemME", "ganhoCapital3ProporcionalOrigemMN",
    "ganhoCapital4ProporcionalOrigemME", "ganhoCapital4ProporcionalOrigemMN", "ganhoCapital5ProporcionalMERealTotal",
    "ganhoCapital5ProporcionalNacionalRealTotal", "ganhoCapital5ProporcionalRealTotal"};
const char* const kMonthTail[] = {
    "ganhoCapitalTotal", "impostoDevido", "impostoDevido2", "impostoPago", "impostoPagoExterior", "irrfLei110332004",
    "percentualGanho", "percentualGanhoOrigemME", "percentualGanhoOrigemNacional",
    "percentualReducaoAplicacaoOutroImovel", "percentualReducaoAplicacaoOutroImovelME",
    "percentualReducaoAplicacaoOutroImovelMN", "percentualReducaoBemPequenoValor",
    "percentualReducaoBemPequenoValorME", "percentualReducaoBemPequenoValorMN", "percentualReducaoLei11196FR1",
    "percentualReducaoLei11196FR1ME", "percentualReducaoLei11196FR1MN", "percentualReducaoLei11196FR2",
    "percentualReducaoLei11196FR2ME", "percentualReducaoLei11196FR2MN", "percentualReducaoLei7713",
    "percentualReducaoLei7713ME", "percentualReducaoLei7713MN", "percentualReducaoUnicoImovel",
    "percentualReducaoUnicoImovelME", "percentualReducaoUnicoImovelMN", "ultimaParcela", "valorAjuste",
    "valorAlienacaoOrigemMEDolar", "valorAlienacaoOrigemNacionalDolar", "valorAlienacaoOrigemNacionalReal",
    "valorInformadoReducaoAplicacaoOutroImovel", "valorInformadoReducaoAplicacaoOutroImovelAmbas",
    "valorInformadoReducaoAplicacaoOutroImovelME", "valorInformadoReducaoAplicacaoOutroImovelMN",
    "valorLiquidoAlienacao", "valorLiquidoAlienacaoDolar", "valorLiquidoAlienacaoReal", "valorRecebido",
    "valorRecebidoDolar", "valorRecebidoReal", "valorReducaoAplicacaoOutroImovel",
    "valorReducaoAplicacaoOutroImovelME", "valorReducaoAplicacaoOutroImovelMN", "valorReducaoBemPequenoValor",
    "valorReducaoBemPequenoValorME", "valorReducaoBemPequenoValorMN", "valorReducaoLei11196FR1",
    "valorReducaoLei11196FR1ME", "valorReducaoLei11196FR1MN", "valorReducaoLei11196FR2", "valorReducaoLei11196FR2ME",
    "valorReducaoLei11196FR2MN", "valorReducaoLei7713", "valorReducaoLei7713ME", "valorReducaoLei7713MN",
    "valorReducaoUnicoImovel", "valorReducaoUnicoImovelME", "valorReducaoUnicoImovelMN"};

std::vector<const char*> joined(std::initializer_list<std::span<const char* const>> parts) {
  std::vector<const char*> out;
  for (auto part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
const std::vector<const char*> kMonthImovel = joined({kMonthHead, kMonthBandsImovel, kMonthTail});
const std::vector<const char*> kMonthMovel = joined({kMonthHead, kMonthBandsMovel, kMonthTail});

// apuracao and apuracaoFinal of a movable asset (25 attributes).
const char* const kApuracaoMovel[] = {
    "cotacaoDolarOrigemME", "cotacaoDolarOrigemNacional", "custoAquisicao", "custoAquisicaoOrigemMEDolar",
    "custoAquisicaoOrigemNacionalReal", "custoCorretagem", "custoCorretagemDolar", "custoCorretagemOrigemMEDolar",
    "custoCorretagemOrigemNacionalDolar", "ganhoCapital1", "ganhoCapital1OrigemMEDolar", "ganhoCapital1OrigemMEReal",
    "ganhoCapital1OrigemNacionalReal", "ganhoCapitalTotalExterior", "percentualCustoAquisicaoOrigemME",
    "percentualCustoAquisicaoOrigemMN", "valorAlienacao", "valorAlienacaoDolar", "valorAlienacaoOrigemMEDolar",
    "valorAlienacaoOrigemNacionalDolar", "valorLiquidoAlienacao", "valorLiquidoAlienacaoDolar",
    "valorLiquidoAlienacaoOrigemMEDolar", "valorLiquidoAlienacaoOrigemNacionalDolar",
    "valorLiquidoAlienacaoOrigemNacionalReal"};

const char* const kAjuste[] = {"aliquotaMedia", "faixasCalculoImposto", "ganhoCapitalTotal", "iRRFLei110332004",
                               "impostoDevido", "impostoDevido2", "impostoDevidoNoBrasilRelativoParcelasAnteriores",
                               "impostoDevidoRelativoParcelasAnteriores", "impostoPago", "impostoPagoExterior",
                               "saldoImpostoDevido", "saldoImpostoDevidoNoBrasil",
                               "totalImpostoPagoExteriorPassivelCompensacao"};

// Currency names of the official program and their codes.
struct Currency {
  const char* name;
  const char* code;
};
constexpr Currency kCurrencies[] = {
    {"Bolivar (Venezuela)", "VENEZUE"}, {"Boliviano (Bolivia)", "BOLIVIA"}, {"Coroa (Suecia)", "SUECIA"},
    {"Coroa Dinamarquesa (Dinamarca)", "DINAMAR"}, {"Coroa Eslovaca (Republica Eslovaca)", "ESLOVAQ"},
    {"Coroa Norueguesa (Noruega)", "NORUEGA"}, {"Coroa Tcheca (Republica Theca)", "TCHECO"},
    {"Dolar (Australia)", "AUSTRAL"}, {"Dolar (Canada)", "CANADA"}, {"Dolar (Estados Unidos)", "USA"},
    {"Escudo (Portugal)", "PORTUGA"}, {"Euro (Uniao Europeia)", "EURO"}, {"Florim (Hungria)", "HUNGRIA"},
    {"Florim Holandes (Holanda)", "HOLANDA"}, {"Franco (Belgica)", "BELGICA"}, {"Franco (Franca)", "FRANCA"},
    {"Franco (Luxemburgo)", "LUXEMBU"}, {"Franco (Suica)", "SUICA"}, {"Guarani (Paraguai)", "PARAGUA"},
    {"Iene (Japao)", "JAPAO"}, {"Iuan Renmimbi (China)", "CHINA"}, {"Libra (Egito)", "EGITO"},
    {"Libra Esterlina (Reino Unido)", "REINOU"}, {"Lira (Italia)", "ITALIA"}, {"Marco (Alemanha)", "ALEMANH"},
    {"Marco Finlandes (Finlandia)", "FINLAND"}, {"Novo Sol (Peru)", "PERU"}, {"Outra moeda 1", "OUTRA1"},
    {"Outra moeda 2", "OUTRA2"}, {"Outra moeda 3", "OUTRA3"}, {"Outra moeda 4", "OUTRA4"},
    {"Outra moeda 5", "OUTRA5"}, {"Peseta (Espanha)", "ESPANHA"}, {"Peso (Argentina)", "ARGENTI"},
    {"Peso (Chile)", "CHILE"}, {"Peso (Colombia)", "COLOMB"}, {"Peso (Filipinas)", "FILIPIN"},
    {"Peso (Mexico)", "MEXICO"}, {"Peso (Uruguai)", "URUGUAI"}, {"Rand (Africa do Sul)", "AFRICAS"},
    {"Rublo (Russia)", "RUSSIA"}, {"Rupia (India)", "INDIA"}, {"Shekel (Israel)", "ISRAEL"},
    {"Sucre (Equador)", "EQUADOR"}, {"Won (Coreia do Norte)", "COREIAN"}, {"Won (Coreia do Sul)", "COREIAS"},
    {"Xelim (Austria)", "AUSTRIA"}};

std::string upper_trim(std::string_view s) { return base::UPPER(trim(s)); }

class Gcap {
 public:
  Gcap(XmlWriter& w, const decl::Declaration& d, const DocumentInput& in, base::Operator& op)
      : w_(w), d_(d), v_(d.vars), in_(in), op_(op) {
    frame();
  }
  int write();

 private:
  void frame();
  std::vector<const Lot*> lots_of(const Gain& g) const;
  std::string municipality(std::string_view name, std::string_view uf) const {
    return in_.municipality_of ? in_.municipality_of(name, uf) : std::string();
  }

  void item_start(const Gain& g, int kind, bool abroad, const std::string& natureza);
  void buyers(const Gain& g);
  void calculo(const Gain& g, Decimal irrf, Decimal tax2, bool zero_earlier);
  void ajuste_constants();
  void consolidacao(const std::array<Decimal, 8>& v);
  std::string day_of(const Gain& g, int month, bool& missing) const;
  std::string last_instalment(const Gain& g, int month) const;
  void notice_missing_day(const std::string& caption, const Gain& g);

  void imovel(const Gain& g);
  void movel(const Gain& g);
  void partsoc(const Gain& g);
  void especie(const Gain& g);

  XmlWriter& w_;
  const decl::Declaration& d_;
  const decl::Vars& v_;
  const DocumentInput& in_;
  base::Operator& op_;
  std::string cpf_, ini_, fim_, pais_, nome_pais_;
};

void Gcap::frame() {
  cpf_ = cpf_mask(v_.CPF);
  const std::string year(base::CANOANTER);
  if (is(v_.DecSaida, "S") && !v_.Datadecis.empty()) {
    ini_ = v_.Datadecis.DTOC();
    fim_ = "31/12/20" + year;
  } else if (is(v_.DecSaida, "S")) {
    ini_ = "01/01/20" + year;
    fim_ = v_.DataSaida.DTOC();
  } else {
    ini_ = "01/01/20" + year;
    fim_ = "31/12/20" + year;
  }
  if (is(v_.EBRASIL, "N")) {
    pais_ = trim(v_.CODPAIS);
    nome_pais_ = pais_ + " - " + trim(in_.country_name ? in_.country_name(pais_) : std::string());
  } else {
    pais_ = "105";
    nome_pais_ = "105 - Brasil";
  }
}

std::vector<const Lot*> Gcap::lots_of(const Gain& g) const {
  std::vector<const Lot*> out;
  for (const Lot& l : d_.IMP08)
    if (l.BEM_NRO == g.BEM_NRO) out.push_back(&l);
  return out;
}

// The start tag of a sale item; `kind` 1 real estate, 2 movable asset, 3 shareholding.
void Gcap::item_start(const Gain& g, int kind, bool abroad, const std::string& natureza) {
  const bool prazo = is(g.VEN_PRAZO, "S");
  const bool final_decl = is(v_.DecFinal, "S");
  w_.open("item");
  w_.S("alienacaoAPrazo", prazo ? "1" : "0");
  w_.L(kind == 1 ? "alienacaoAPrazoImovelAux" : kind == 2 ? "alienacaoAPrazoMovelAux" : "alienacaoAPrazoPartSocAux", "");
  w_.L("alienacaoAnoAnterior", "");
  w_.S("alienacaoParcial", g.GANHOAN.is_zero() ? "0" : "1");
  w_.S("bemGrandeValor", is(g.PEQ_VALOR, "S") ? "0" : "");
  w_.S("bemGrandeValorOperacao", is(g.PEQ_VALOR, "S") ? "0" : "");
  w_.S("codigoOperacao", base::STRZERO(g.BEM_NRO, 4));
  w_.L("corretagemAnosAnteriores", "0,00");
  if (kind == 2 && abroad) w_.P6("cotacaoDolarDataAlienacao", g.DOLARVEN);
  else w_.L("cotacaoDolarDataAlienacao", kind == 2 ? "" : "0,0000");
  w_.S("cpf", punctuated_ni(g.CPFALIEN));
  w_.N("custoCorretagem", g.VAL_CORR);
  w_.DS("dataAlienacao", g.DATA_ALI);
  w_.S("dataFimPermanencia", fim_);
  w_.S("dataInicioPermanencia", ini_);
  w_.DS("dataRecebimentoUltimaParcela", g.DATA_PAR);
  w_.DS("dataTransitoJulgado", v_.Datadecis);
  if (final_decl) w_.DS("dataVencimentoTCM", base::DDIAENTRA);
  else w_.L("dataVencimentoTCM", "  /  /   ");
  w_.N("ganhoCapitalAlienacaoAnterior", g.GANHOAN);
  if (kind != 3) w_.L("inCobranca", "1");
  w_.S("motivoTransmissaoCausaMortisDecisaoJudicial", final_decl && is(v_.DecJudi, "S") ? "0" : "1");
  w_.S("natureza", natureza);
  if (kind == 2) w_.T("nomePaisDeclarante", nome_pais_);
  else w_.S("nomePaisDeclarante", nome_pais_);
  w_.L("numeroItem", "");
  if (kind == 2) w_.S("paisAcordo", g.CODEXTE);
  else w_.L("paisAcordo", "");
  w_.L("recebimentoUltimaParcelaAnoAnterior", "");
  w_.L("residenteBrasil", "");
  w_.S("temUltimaParcela", prazo && !g.DATA_PAR.empty() ? "1" : "0");
  if (kind == 2 && abroad) {
    w_.L("valorAlienacao", "0,00");
    w_.N("valorAlienacaoDolar", g.VALALIUS);
    w_.N("valorAlienacaoReal", g.VALALIUS * g.DOLARVEN);
    w_.L("valorCorretagemDolar", "0,00");
    w_.L("valorCorretagemReal", "0,00");
    w_.N("valorImpostoExteriorReal", g.VAL_PARTE);
  } else {
    w_.N("valorAlienacao", g.VAL_ALI);
    if (kind != 3) {
      w_.L("valorAlienacaoDolar", "0,00");
      w_.L("valorAlienacaoReal", "0,00");
      if (kind == 1) w_.N("valorAplicado", g.VAL_PARTE);
      w_.L("valorCorretagemDolar", "0,00");
      w_.L("valorCorretagemReal", "0,00");
      w_.L("valorImpostoExteriorReal", "0,00");
    }
  }
  const Decimal earlier = is(g.VENDAANT, "S") ? g.VAL_ANTE - g.VAL_DIFE : kZero;
  w_.N("valorLiquidoRecebidoAnosAnteriores", earlier);
  w_.N("valorRecebidoAnosAnteriores", earlier, OPEN);
}

// The buyers: one, or the list "CPF, name, CPF, name" of several. A piece with a digit opens
// a buyer, a piece without digits is the name that closes it. A name without a document before
// it gets an empty cpfCnpj and a document without a name an empty nome, so the list is always
// well formed.
void Gcap::buyers(const Gain& g) {
  w_.open("adquirentes");
  w_.L("tipoItens", "serpro.ppgd.irpf.gcap.adquirente.Adquirente", OPEN);
  if (!is(g.MAISDE1, "S")) {
    w_.open("item");
    w_.S("cpfCnpj", g.CPFADQ);
    w_.T("nome", g.NOME_ADQ, SELF);
  } else {
    const std::string list(base::RTRIM(g.CPFNOME));
    bool open = false;
    size_t at = 0;
    while (at < list.size() && !base::is_blank(std::string_view(list).substr(at))) {
      size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      const std::string piece = list.substr(at, comma - at);
      at = comma + 1;
      const bool document = piece.find_first_of("0123456789") != std::string::npos;
      if (document) {
        if (open) w_.L("nome", "", SELF);
        w_.open("item");
        w_.S("cpfCnpj", piece);
        open = true;
      } else {
        if (!open) {
          w_.open("item");
          w_.L("cpfCnpj", "");
        }
        w_.T("nome", piece, SELF);
        open = false;
      }
    }
    if (open) w_.L("nome", "", SELF);
  }
  w_.end("adquirentes");
}

void Gcap::calculo(const Gain& g, Decimal irrf, Decimal tax2, bool zero_earlier) {
  w_.open("calculoImposto");
  w_.P7("aliquotaMedia", g.PERIMP);
  w_.S("faixasCalculoImposto", band_text(g.GANHOAN, g.GAN_TRIV));
  if (zero_earlier) {
    for (const char* name : {"ganhoCapitalTotal", "iRRFLei110332004", "impostoDevido", "impostoDevido2", "impostoPago"})
      w_.L(name, "0,00");
  } else {
    w_.N("ganhoCapitalTotal", g.GAN_TRIV);
    w_.N("iRRFLei110332004", irrf);
    w_.N("impostoDevido", g.VAL_IMPOSV);
    w_.N("impostoDevido2", tax2);
    w_.N("impostoPago", g.IMPPAGO);
  }
  w_.L("totalImpostoPagoExteriorPassivelCompensacao", "0,00", SELF);
}

void Gcap::ajuste_constants() {
  w_.open("ajuste");
  w_.L("aliquotaMedia", "0,00000");
  w_.L("faixasCalculoImposto", "");
  attributes(w_, std::span(kAjuste).subspan(2), {}, zero_amount, SELF);
}

void Gcap::consolidacao(const std::array<Decimal, 8>& v) {
  w_.open("consolidacao");
  w_.L("cpf", kEmptyCpf);
  w_.L("dataFimPermanencia", kEmptyDate);
  w_.L("dataInicioPermanencia", kEmptyDate);
  for (size_t i = 0; i < 8; ++i) w_.N(kConsolidation[i], v[i]);
  w_.L("valorIRF", "0,00", SELF);
}

// The day of a month received, "01" when none was typed.
std::string Gcap::day_of(const Gain& g, int month, bool& missing) const {
  store::GainMonths m(g);
  const Decimal day = *m.DIA_REC[size_t(month - 1)];
  if (day.is_zero()) {
    missing = true;
    return "01";
  }
  return base::STRZERO(day, 2);
}

std::string Gcap::last_instalment(const Gain& g, int month) const {
  return !g.DATA_PAR.empty() && int(g.DATA_PAR.month()) == month ? "1" : "0";
}

void Gcap::notice_missing_day(const std::string& caption, const Gain& g) {
  op_.AVISOSN("Mes sem dia marcado assumido dia 01", base::BOX_INFO, caption + base::STRZERO(g.BEM_NRO, 2));
}

// The consolidation amounts of a sale, in the order of kConsolidation.
std::array<Decimal, 8> consolidation_of(const Gain& g, int kind) {
  const bool earlier = is(g.VENDAANT, "S"), prazo = is(g.VEN_PRAZO, "S");
  if (earlier) {
    if (kind == 3) return {g.VAL_IMPOSP, g.IMP_DIFE, g.IMP_DIFE - g.IMPPAGO, kZero, g.IMP_DIFE, g.IMPPAGO, kZero, kZero};
    if (kind == 2)
      return {g.VAL_IMPOSP, g.IMP_DIFE, g.VAL_IMPOSV - g.VAL_IMPOSP, kZero, g.VAL_IMPOSV, g.IMPPAGO, kZero, kZero};
    return {g.VAL_IMPOSP, kZero, kZero, kZero, kZero, g.IMPPAGO, kZero, kZero};
  }
  const bool taxed = !g.VAL_TRIBU.is_zero();
  const Decimal v = taxed ? g.VAL_IMPOSV : kZero, p = taxed ? g.VAL_IMPOSP : kZero;
  if (prazo) {
    const Decimal later = kind == 3 ? g.IMP_DIFE - p : v - p;
    return {p, g.IMP_DIFE, later, v + g.IMP_DIFE, v, g.IMPPAGO, g.VAL_NAOTRI, g.GAN_TRIV};
  }
  return {v, g.IMP_DIFE, kZero, v + g.IMP_DIFE, v, g.IMPPAGO, g.VAL_NAOTRI, g.GAN_TRIV};
}

// Nature codes of real estate: the first ten characters of the nature text.
std::string nature_imovel(std::string_view natuoper) {
  static const char* const kNatures[] = {"Venda     ", "Permuta co", "Desapropri", "Dacao em p", "Outras Doa",
                                         "Procuracao", "Promessa d", "Cessao de ", "          ", "Outros    ",
                                         "Dissolucao", "Transmissa", "Dacao em A"};
  const std::string first = base::PADR(natuoper, 10).substr(0, 10);
  for (int i = 0; i < 13; ++i)
    if (first == kNatures[i]) return std::to_string(i + 1);
  return "1";
}

// Nature codes of movable assets: the first fifteen characters, upper case.
std::string nature_movel(std::string_view natuoper) {
  static const char* const kNatures[] = {"Venda", "Desapropriacao", "Dacao em pagamento",
                                         "Dacao em Adianta. da Legitima", "Outras Doacoes",
                                         "Procuracao em Causa Propria", "Promessa de Compra e Venda",
                                         "Cessao de Direitos/Creditos", "Resgate Aplicacao Financeira",
                                         "Dissolucao Sociedade Conjugal", "Outros"};
  const std::string mine = upper_trim(natuoper).substr(0, std::min<size_t>(15, upper_trim(natuoper).size()));
  for (int i = 0; i < 11; ++i) {
    std::string theirs = base::UPPER(kNatures[i]);
    if (theirs.substr(0, std::min<size_t>(15, theirs.size())) == mine) return std::to_string(i + 1);
  }
  return "1";
}

void Gcap::imovel(const Gain& g) {
  const std::vector<const Lot*> lots = lots_of(g);
  const std::string natureza = nature_imovel(g.NATUOPER);
  const bool exchange = natureza == "2";
  const bool with_lots = is(g.PARCOMPRA, "S");
  const bool small = is(g.PEQ_VALOR, "S");
  const bool not_440 = is(g.USU_440, "N");
  const bool only_property_band = g.VAL_ALI > Decimal::of(3500001, 2) && g.VAL_ALI < Decimal::of(44000001, 2);
  Decimal cus_torna, resul_i;
  if (exchange) {
    const Decimal perctorna = base::DESPREZA(g.VAL_ALI / (g.CUS_ATUAL + g.VAL_ALI), 14, 7, 1);
    cus_torna = (g.CUS_ATUAL * perctorna).rounded(2);
    resul_i = g.VAL_ALI - cus_torna - g.VAL_CORR;
  } else {
    resul_i = g.VAL_ALI - g.CUS_ATUAL - g.VAL_CORR;
  }
  resul_i = base::max(resul_i, kZero);
  const Decimal nvalliq = g.VAL_ALI - g.VAL_CORR;
  Decimal nreducao, fr1, fr2;
  for (const Lot* l : lots) nreducao += l->VALOR_REDU;
  if (with_lots) {
    fr1 = g.FR1;
    fr2 = g.FR2;
  } else if (!lots.empty()) {
    fr1 = lots.back()->PER_RED1;
    fr2 = lots.back()->PER_RED2;
  }
  const Decimal r2 = resul_i - nreducao, r3 = r2 - g.FATOR1, r4 = r3 - g.FATOR2;
  const Decimal nreduprop = (r4 * pct(g.PERART31)).truncated(2);
  const Decimal r5 = not_440 && only_property_band ? kZero : r4 - nreduprop;
  const Decimal nparcprop = (g.VAL_RECOL / nvalliq).rounded(6);
  const Decimal nindprop = g.CUS_ATUAL / nvalliq;
  const Decimal ncusprop = g.VAL_RECOL * nindprop;
  const Decimal nganprop = g.VAL_RECOL - ncusprop;
  const Decimal ntorprop = cus_torna * nparcprop;
  const Decimal ntriprop = g.VAL_RECOL * pct(g.PER_TRI);
  const Decimal p7013 = nreducao / resul_i * Decimal(100);

  item_start(g, 1, false, natureza);

  w_.open("bemImovel");
  w_.L("bemAdquiridoNoBrasil", "1");
  w_.T("especificacao", trim(g.ESPC_BEM), OPEN);
  w_.open("aquisicao");
  w_.L("cotacaoDolarDataAquisicao", "0,0000");
  w_.N("custoAquisicao", with_lots ? kZero : g.CUS_ATUAL);
  for (const char* name : {"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalDolar",
                           "custoAquisicaoOrigemNacionalReal"})
    w_.L(name, "0,00");
  w_.N("custoAquisicaoTorna", cus_torna);
  for (const char* name : {"custoAquisicaoTornaOrigemMEDolar", "custoAquisicaoTornaOrigemMNDolar",
                           "custoAquisicaoTornaOrigemMNReal", "custoAquisicaoTotalDolar"})
    w_.L(name, "0,00");
  w_.DS("dataAquisicao", g.DATA_ADQ);
  w_.L("houveReforma", with_lots ? "1" : "0");
  w_.L("origemRendimentos", "");
  w_.L("percentualCustoAquisicaoOrigemME", "0,00");
  w_.L("percentualCustoAquisicaoOrigemNacional", "0,00", OPEN);
  w_.open("parcelasAquisicao");
  w_.L("percentualCustoAquisicaoOrigemME", "0,00");
  w_.L("percentualCustoAquisicaoOrigemNacional", "0,00");
  w_.L("tipoItens", "serpro.ppgd.irpf.gcap.aquisicao.ParcelaAquisicao");
  w_.N("totalCustoAquisicao", g.CUS_ATUAL);
  for (const char* name : {"totalCustoAquisicaoDolar", "totalCustoAquisicaoOrigemMEDolar",
                           "totalCustoAquisicaoOrigemMNDolar"})
    w_.L(name, "0,00");
  w_.L("totalCustoAquisicaoOrigemMNReal", "0,00", with_lots ? OPEN : SELF);
  if (with_lots) {
    int index = 0;
    for (const Lot* l : lots) {
      w_.open("item");
      w_.L("cotacaoDolar", "0,0000");
      w_.N("custoAquisicao", l->VALOR_CUST);
      for (const char* name : {"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalDolar",
                               "custoAquisicaoOrigemNacionalReal", "custoAquisicaoTotalDolar"})
        w_.L(name, "0,00");
      w_.DS("data", l->DATA_CUST);
      w_.S("indice", std::to_string(index++));
      w_.P7("percentualCustoTotal", l->PER_CUST);
      w_.L("percentualCustoTotalDolar", "0,000000");
      w_.L("percentualCustoTotalReal", "0,000000", SELF);
    }
    w_.end("parcelasAquisicao");
  }
  w_.end("aquisicao");
  w_.open("endereco");
  w_.T("bairro", g.BAIRIMO);
  w_.L("bairroEx", "");
  w_.S("cep", g.CEPIMO);
  w_.L("cidadeEx", "");
  w_.L("codigoPostalEx", "");
  w_.T("complemento", g.COMPIMO);
  w_.L("complementoEx", "");
  w_.T("logradouro", g.ENDEIMO);
  w_.L("logradouroEx", "");
  w_.T("municipio", municipality(g.MUNICIMO, g.UFIMO));
  w_.T("numero", g.NUMIMO);
  w_.L("numeroEx", "");
  w_.L("paisEx", "");
  w_.T("tipoLogradouro", g.RUAIMO);
  w_.S("uf", g.UFIMO, SELF);
  buyers(g);
  w_.end("bemImovel");

  w_.open("apuracao");
  attributes(w_, kApuracaoImovel,
             {{"custoAquisicao", n(g.CUS_ATUAL)},
              {"custoAquisicaoTorna", n(cus_torna)},
              {"custoCorretagem", n(g.VAL_CORR)},
              {"ganhoCapital1", n(resul_i)},
              {"ganhoCapital2", n(r2)},
              {"ganhoCapital3", n(r3)},
              {"ganhoCapital4", n(r4)},
              {"ganhoCapital5", n(r5)},
              {"percentualCustoAquisicaoOrigemME", l("0,00")},
              {"percentualCustoAquisicaoOrigemMN", l("0,00")},
              {"percentualReducaoAplicacaoOutroImovel", p7(g.PERART31)},
              {"percentualReducaoBemPequenoValor", l(small ? "100,000000" : "0,000000")},
              {"percentualReducaoLei11196FR1", p7(fr1 * Decimal(100))},
              {"percentualReducaoLei11196FR1OrigemME", l("")},
              {"percentualReducaoLei11196FR1OrigemMN", l("")},
              {"percentualReducaoLei11196FR2", p7(fr2 * Decimal(100))},
              {"percentualReducaoLei11196FR2OrigemME", l("")},
              {"percentualReducaoLei11196FR2OrigemMN", l("")},
              {"percentualReducaoLei7713", p7(p7013)},
              {"percentualReducaoUnicoImovel", not_440 ? p7(Decimal(100)) : l("")},
              {"percentualReducaoUnicoImovelOrigemME", not_440 ? p7(Decimal(100)) : l("0,000000")},
              {"percentualReducaoUnicoImovelOrigemMN", not_440 ? p7(Decimal(100)) : l("0,000000")},
              {"valorAlienacao", n(g.VAL_ALI)},
              {"valorLiquidoAlienacao", n(g.VAL_ALI - g.VAL_CORR)},
              {"valorReducaoAplicacaoOutroImovel", n(nreduprop)},
              {"valorReducaoBemPequenoValor", n(small ? r4 : kZero)},
              {"valorReducaoLei11196FR1", n(g.FATOR1)},
              {"valorReducaoLei11196FR2", n(g.FATOR2)},
              {"valorReducaoLei7713", n(g.REDUCAO)},
              {"valorReducaoUnicoImovel", n(not_440 && only_property_band ? r4 : kZero)}},
             zero_by_name, OPEN);
  w_.open("parcelasCustoAquisicao");
  w_.L("tipoItens", "serpro.ppgd.irpf.gcap.apuracao.ParcelaApuracaoCustoAquisicao", OPEN);
  if (with_lots) {
    int index = 0;
    for (const Lot* l : lots) {
      w_.open("item");
      w_.DS("data", l->DATA_CUST);
      w_.S("indice", std::to_string(index++));
      w_.P7("percentualCustoTotal", l->PER_CUST);
      w_.L("percentualCustoTotalDolar", "0,000000");
      w_.L("percentualCustoTotalReal", "0,000000");
      w_.P7("percentualReducaoLei11196FR1", l->PER_RED1 * Decimal(100));
      w_.P7("percentualReducaoLei11196FR2", l->PER_RED2 * Decimal(100));
      w_.P7("percentualReducaoLei7713", l->PER_RED);
      w_.N("valorPassivelReducao", l->CUST_UNI);
      w_.L("valorPassivelReducaoOrigemME", "0,00");
      w_.L("valorPassivelReducaoOrigemMN", "0,00", SELF);
    }
  }
  w_.end("parcelasCustoAquisicao");
  w_.end("apuracao");

  w_.open("apuracaoFinal");
  attributes(w_, kApuracaoImovel, {}, zero_final, OPEN);
  w_.raw("<parcelasCustoAquisicao tipoItens=\"serpro.ppgd.irpf.gcap.apuracao.ParcelaApuracaoCustoAquisicao\" />");
  w_.end("apuracaoFinal");

  // The questions the official program asks of a real-estate sale, by the first case that applies.
  std::string residencial, mp252, outra, propriedade;
  const Decimal limit = Decimal::of(3500001, 2);
  if (is(v_.EBRASIL, "N")) {
  } else if (not_440) {
    outra = "0";
    propriedade = "0";
  } else if (g.VAL_ALI < limit && small) {
  } else if (g.VAL_ALI < limit) {
    residencial = is(g.USA_ART31, "S") ? "1" : "0";
    outra = "1";
  } else {
    residencial = is(g.USA_ART31, "S") ? "1" : "0";
    mp252 = g.PERART31.is_zero() ? "0" : g.PERART31 == Decimal(100) ? "1" : "P";
    propriedade = g.VAL_ALI < Decimal::of(44000001, 2) && is(g.UNIC_IMOV, "S") ? "0" : "";
  }
  w_.open("perguntas");
  w_.S("imovelResidencial", residencial);
  w_.L("imovelResidencialAux", "");
  w_.S("mP252", mp252);
  w_.L("mP252Aux", "");
  w_.S("outraAlienacao", outra);
  w_.L("outraAlienacaoAux", "");
  w_.S("propriedadeOutroImovel", propriedade);
  w_.L("propriedadeOutroImovelAux", "", SELF);

  w_.open("colecaoParcelaAlienacao");
  const std::string small_pct = small ? "100,000000" : "0,000000";
  attributes(w_, kColecao,
             {{"custoAquisicaoProporcionalTotal", n(ncusprop)},
              {"custoAquisicaoTornaProporcionalTotal", n(ntorprop)},
              {"ganho1ProporcionalTotal", n(nganprop)},
              {"ganho5ProporcionalTotal", n(ntriprop)},
              {"impostoDevidoTotal", n(g.VAL_IMPOSP)},
              {"impostoPagoTotal", n(g.IMPPAGO)},
              {"percentualReducaoBemPequenoValorOrigemME", l(small_pct)},
              {"percentualReducaoBemPequenoValorOrigemMN", l(small_pct)},
              {"percentualReducaoUnicoImovelOrigemME", p7(not_440 ? Decimal(100) : kZero)},
              {"percentualReducaoUnicoImovelOrigemMN", p7(not_440 ? Decimal(100) : kZero)},
              {"tipoItens", l(kColecaoClass)},
              {"valorInformadoReducaoAplicacaoOutroImovel", p7(g.PERART31)},
              {"valorLiquidoAlienacaoTotal", n(g.VAL_RECOL)},
              {"valorRecebidoTotal", n(g.VAL_RECOL)}},
             zero_by_name, OPEN);
  if (is(g.VEN_PRAZO, "S")) {
    store::GainMonths mo(g);
    const bool only = is(g.UNIC_IMOV, "S") && g.VAL_ALI < Decimal::of(44000001, 2);
    const Decimal ratio = (nreducao / resul_i).rounded(8);
    bool missing = false;
    for (int m = 1; m <= 12; ++m) {
      const Decimal r = *mo.REC_MES[size_t(m - 1)];
      if (!(r > kZero)) continue;
      const Decimal parc = (r / nvalliq).rounded(6);
      Decimal cost = r * nindprop;
      const Decimal gain1 = r - cost;
      const Decimal red7713 = (gain1 * ratio).rounded(2);
      const Decimal gain2 = gain1 - red7713;
      const Decimal red1 = (gain2 * fr1).rounded(2);
      const Decimal gain3 = gain2 - red1;
      const Decimal red2 = (gain3 * fr2).rounded(2);
      const Decimal gain4 = gain3 - red2;
      const Decimal reinvest = pct(g.PERART31) * gain4;
      const Decimal gain5 = only || small ? kZero : gain4 - reinvest;
      Decimal exchange_cost;
      if (exchange) {
        exchange_cost = cus_torna * parc;
        cost = kZero;
      }
      const std::string date = day_of(g, m, missing) + "/" + base::STRZERO(Decimal(m), 2) + "/" +
                               std::to_string(base::NANOANTER);
      w_.open("item");
      attributes(w_, kMonthImovel,
                 {{"aliquotaMedia", p6(g.PERIMP)},
                  {"custoAquisicaoProporcional", n(cost)},
                  {"custoAquisicaoTornaProporcional", n(exchange_cost)},
                  {"dataRecebimento", s(date)},
                  {"ganhoCapital1Proporcional", n(gain1)},
                  {"ganhoCapital2Proporcional", n(gain2)},
                  {"ganhoCapital3Proporcional", n(gain3)},
                  {"ganhoCapital4Proporcional", n(gain4)},
                  {"ganhoCapital5Proporcional", n(gain5)},
                  {"impostoDevido", n(*mo.IMP_DEV[size_t(m - 1)])},
                  {"impostoDevido2", n(*mo.IMP_DEV[size_t(m - 1)])},
                  {"impostoPago", n(*mo.IMP_PAG[size_t(m - 1)])},
                  {"percentualReducaoAplicacaoOutroImovel", p7(g.PERART31)},
                  {"percentualReducaoLei11196FR1", p7(fr1 * Decimal(100))},
                  {"percentualReducaoLei11196FR2", p7(fr2 * Decimal(100))},
                  {"percentualReducaoLei7713", p7(p7013)},
                  {"percentualReducaoUnicoImovel", p7(only ? Decimal(100) : kZero)},
                  {"ultimaParcela", s(last_instalment(g, m))},
                  {"valorLiquidoAlienacao", n(r)},
                  {"valorRecebido", n(r)},
                  {"valorReducaoAplicacaoOutroImovel", n(reinvest)},
                  {"valorReducaoBemPequenoValor", n(small ? r4 : nreduprop)},
                  {"valorReducaoLei11196FR1", n(red1)},
                  {"valorReducaoLei11196FR2", n(red2)},
                  {"valorReducaoLei7713", n(red7713)},
                  {"valorReducaoUnicoImovel", n(gain4)}},
                 [](std::string_view name) -> std::string_view {
                   if (name.starts_with("percentual")) return "";
                   return zero_by_name(name);
                 },
                 SELF);
    }
    if (missing) notice_missing_day("Ganho Imovel ", g);
  }
  w_.end("colecaoParcelaAlienacao");
  calculo(g, kZero, g.VAL_IMPOSV, false);
  ajuste_constants();
  consolidacao(consolidation_of(g, 1));
  w_.end("item");
}

void Gcap::movel(const Gain& g) {
  const bool abroad = is(g.BEMBRASIL, "N");
  const bool prazo = is(g.VEN_PRAZO, "S");
  const Decimal nvalliq = g.VAL_ALI - g.VAL_CORR;
  const Decimal both = g.AQUI_BR + g.AQUI_US;
  const Decimal cporbr = (g.AQUI_BR / both * Decimal(100)).truncated(2);
  const Decimal cporus = Decimal(100) - cporbr;
  const Decimal nvaliqus = g.VALALIUS - g.VAL_CORR;
  const Decimal alie_br = nvaliqus * pct(cporbr), alie_us = nvaliqus * pct(cporus);
  const Decimal nganus = base::max(alie_us - g.AQUI_US, kZero);
  const Decimal nven_usr = trunc2(alie_us * g.DOLARVEN), nven_br = trunc2(alie_br * g.DOLARVEN);
  const Decimal ncus_br = trunc2(g.AQUI_BR * g.DOLARAQU);

  item_start(g, 2, abroad, nature_movel(g.NATUOPER));
  w_.open("bemMovel");
  w_.S("bemAdquiridoNoBrasil", abroad ? "0" : "1");
  w_.T("especificacao", trim(g.ESPC_BEM));
  if (abroad) w_.L("sujeitoRegistroPublico", "", OPEN);
  else w_.S("sujeitoRegistroPublico", is(g.SUJREG, "S") ? "1" : "0", OPEN);
  w_.open("aquisicao");
  if (abroad) {
    w_.P6("cotacaoDolarDataAquisicao", g.DOLARAQU);
    w_.L("custoAquisicao", "0,00");
    w_.N("custoAquisicaoOrigemMEDolar", g.AQUI_US);
    w_.N("custoAquisicaoOrigemNacionalDolar", g.AQUI_BR);
    w_.N("custoAquisicaoOrigemNacionalReal", g.AQUI_BR * g.DOLARAQU);
    w_.N("custoAquisicaoTotalDolar", both);
    w_.DS("dataAquisicao", g.DATA_ADQ);
    const bool br = !g.AQUI_BR.is_zero(), us = !g.AQUI_US.is_zero();
    w_.L("origemRendimentos", br && us ? "3" : br ? "1" : "2");
    w_.N("percentualCustoAquisicaoOrigemME", cporus);
    w_.N("percentualCustoAquisicaoOrigemNacional", cporbr, SELF);
  } else {
    w_.L("cotacaoDolarDataAquisicao", "0,0000");
    w_.N("custoAquisicao", g.CUS_ATUAL);
    for (const char* name : {"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalDolar",
                             "custoAquisicaoOrigemNacionalReal"})
      w_.L(name, "0,00");
    w_.DS("dataAquisicao", g.DATA_ADQ);
    w_.L("origemRendimentos", "");
    w_.L("percentualCustoAquisicaoOrigemME", "0,00");
    w_.L("percentualCustoAquisicaoOrigemNacional", "0,00", SELF);
  }
  buyers(g);
  w_.end("bemMovel");

  w_.open("apuracao");
  if (abroad)
    attributes(w_, kApuracaoMovel,
               {{"cotacaoDolarOrigemME", p6(g.DOLARVEN)},
                {"cotacaoDolarOrigemNacional", p6(g.DOLARVEN)},
                {"custoAquisicaoOrigemMEDolar", n(g.AQUI_US)},
                {"custoAquisicaoOrigemNacionalReal", n(ncus_br)},
                {"custoCorretagemDolar", n(g.VAL_CORR)},
                {"custoCorretagemOrigemMEDolar", n(g.VAL_CORR * pct(cporus))},
                {"custoCorretagemOrigemNacionalDolar", n(g.VAL_CORR * pct(cporbr))},
                {"ganhoCapital1OrigemMEDolar", n(nganus)},
                {"ganhoCapital1OrigemMEReal", n(g.GCAP_US)},
                {"ganhoCapital1OrigemNacionalReal", n(g.GCAP_BR)},
                {"ganhoCapitalTotalExterior", n(g.VAL_TRIBU)},
                {"percentualCustoAquisicaoOrigemME", n(cporus)},
                {"percentualCustoAquisicaoOrigemMN", n(cporbr)},
                {"valorAlienacaoDolar", n(g.VALALIUS)},
                {"valorAlienacaoOrigemMEDolar", n(g.VALALIUS * pct(cporus))},
                {"valorAlienacaoOrigemNacionalDolar", n(g.VALALIUS * pct(cporbr))},
                {"valorLiquidoAlienacaoDolar", n(nvaliqus)},
                {"valorLiquidoAlienacaoOrigemMEDolar", n(alie_us)},
                {"valorLiquidoAlienacaoOrigemNacionalDolar", n(alie_br)},
                {"valorLiquidoAlienacaoOrigemNacionalReal", n(nven_br)}},
               zero_by_name, SELF);
  else
    attributes(w_, kApuracaoMovel,
               {{"custoAquisicao", n(g.CUS_ATUAL)},
                {"custoCorretagem", n(g.VAL_CORR)},
                {"ganhoCapital1", n(g.GAN_TRIV)},
                {"valorAlienacao", n(g.VAL_ALI)},
                {"valorLiquidoAlienacao", n(g.VAL_ALI - g.VAL_CORR)}},
               zero_by_name, SELF);
  w_.open("apuracaoFinal");
  if (abroad)
    attributes(w_, kApuracaoMovel,
               {{"custoAquisicaoOrigemMEDolar", n(g.AQUI_US)},
                {"custoAquisicaoOrigemNacionalReal", n(ncus_br)},
                {"ganhoCapital1OrigemMEDolar", n(nganus)},
                {"ganhoCapital1OrigemMEReal", n(g.GCAP_US)},
                {"ganhoCapital1OrigemNacionalReal", n(g.GCAP_BR)},
                {"valorAlienacaoOrigemMEDolar", n(alie_us)},
                {"valorAlienacaoOrigemNacionalDolar", n(alie_br)},
                {"valorLiquidoAlienacaoOrigemMEDolar", n(alie_us)},
                {"valorLiquidoAlienacaoOrigemNacionalDolar", n(alie_br)},
                {"valorLiquidoAlienacaoOrigemNacionalReal", n(nven_br)}},
               zero_amount, SELF);
  else
    attributes(w_, kApuracaoMovel, {}, zero_amount, SELF);

  w_.open("colecaoParcelaAlienacao");
  if (!prazo) {
    attributes(w_, kColecao, {{"tipoItens", l(kColecaoClass)}, {"valorInformadoReducaoAplicacaoOutroImovel", p6(g.PERART31)}},
               zero_by_name, OPEN);
  } else if (!abroad) {
    const Decimal cost = g.VAL_RECOL * g.CUS_ATUAL / nvalliq;
    attributes(w_, kColecao,
               {{"custoAquisicaoProporcionalTotal", n(cost)},
                {"ganho1ProporcionalTotal", n(g.VAL_RECOL - cost)},
                {"impostoDevidoTotal", n(g.VAL_IMPOSP)},
                {"impostoPagoTotal", n(g.IMPPAGO)},
                {"tipoItens", l(kColecaoClass)},
                {"valorInformadoReducaoAplicacaoOutroImovel", p6(g.PERART31)},
                {"valorLiquidoAlienacaoTotal", n(g.VAL_RECOL)},
                {"valorRecebidoTotal", n(g.VAL_RECOL)}},
               zero_by_name, OPEN);
  } else {
    attributes(w_, kColecao,
               {{"custoAquisicaoProporcionalOrigemMEDolarTotal", n(g.AQUI_US)},
                {"custoAquisicaoProporcionalOrigemNacionalRealTotal", n(ncus_br)},
                {"ganhoCapital1ProporcionalMEDolarTotal", n(alie_us)},
                {"ganhoCapital1ProporcionalMERealTotal", n(nven_usr)},
                {"ganhoCapital1ProporcionalNacionalRealTotal", n(alie_br)},
                {"ganhoCapital1ProporcionalRealTotal", n(nven_br)},
                {"impostoDevidoTotal", n(g.VAL_IMPOSP)},
                {"impostoPagoTotal", n(g.IMPPAGO)},
                {"tipoItens", l(kColecaoClass)},
                {"valorInformadoReducaoAplicacaoOutroImovel", p6(g.PERART31)},
                {"valorLiquidoAlienacaoDolarTotal", n(g.VAL_RECUS)},
                {"valorRecebidoDolarTotal", n(g.VAL_RECUS)},
                {"valorRecebidoTotal", n(g.VAL_RECOL)},
                {"valorReducaoLei11196FR1OrigemME", l("")},
                {"valorReducaoLei11196FR1OrigemMN", l("")},
                {"valorReducaoLei11196FR2OrigemME", l("")},
                {"valorReducaoLei11196FR2OrigemMN", l("")},
                {"valorReducaoLei7713OrigemME", l("")},
                {"valorReducaoLei7713OrigemMN", l("")}},
               zero_by_name, OPEN);
  }
  if (prazo) {
    store::GainMonths mo(g);
    bool missing = false;
    for (int m = 1; m <= 12; ++m) {
      const size_t i = size_t(m - 1);
      const Decimal r = *mo.REC_MES[i];
      if (!(r > kZero)) continue;
      const std::string date = day_of(g, m, missing) + "/" + base::STRZERO(Decimal(m), 2) + "/" +
                               std::to_string(base::NANOANTER);
      w_.open("item");
      if (!abroad) {
        const Decimal taxed = *mo.VAL_TRI[i];
        attributes(w_, kMonthMovel,
                   {{"aliquotaMedia", p7(g.PERIMP)},
                    {"custoAquisicaoProporcional", n(r - taxed)},
                    {"dataRecebimento", s(date)},
                    {"ganhoCapital1Proporcional", n(taxed)},
                    {"impostoDevido", n(*mo.IMP_DEV[i])},
                    {"impostoDevido2", n(*mo.IMP_DEV[i])},
                    {"impostoPago", n(*mo.IMP_PAG[i])},
                    {"ultimaParcela", s(last_instalment(g, m))},
                    {"valorLiquidoAlienacao", n(r)},
                    {"valorRecebido", n(r)}},
                   zero_by_name, SELF);
      } else {
        const Decimal u = *mo.REC_USA[i], rate = *mo.VAL_USA[i];
        const Decimal share = (u / g.VALALIUS).truncated(8);
        const Decimal foreign = u * pct(cporus), national = u * pct(cporbr);
        const Decimal cost_br = (g.AQUI_BR * share).rounded(2), cost_us = (g.AQUI_US * share).rounded(2);
        const Decimal cost_br_reais = trunc2(cost_br * g.DOLARAQU);
        const Decimal foreign_cost = base::min(cost_us, g.AQUI_US);
        const Decimal gain_us = foreign - foreign_cost;
        const Decimal national_reais = trunc2(national * rate);
        const Decimal gain_br = national_reais - cost_br_reais;
        const Decimal gain_us_reais = gain_us * rate;
        const Decimal taxable = base::max(gain_br + gain_us_reais, kZero);
        const Decimal abroad_tax = *mo.IMP_LEI[i];
        attributes(w_, kMonthMovel,
                   {{"aliquotaMedia", p6(g.PERIMP)},
                    {"cotacaoDolar", p6(rate)},
                    {"custoAquisicaoProporcionalOrigemMEDolar", n(cost_us)},
                    {"custoAquisicaoProporcionalOrigemNacionalReal", n(cost_br_reais)},
                    {"dataRecebimento", s(date)},
                    {"ganhoCapital1ProporcionalOrigemMEDolar", n(gain_us)},
                    {"ganhoCapital1ProporcionalOrigemMEReal", n(gain_us_reais)},
                    {"ganhoCapital1ProporcionalOrigemNacionalReal", n(gain_br)},
                    {"ganhoCapital1ProporcionalTotalReal", n(taxable)},
                    {"impostoDevido", n(*mo.IMP_DEV[i])},
                    {"impostoDevido2", n(*mo.IMP_DEV[i] - abroad_tax)},
                    {"impostoPago", n(*mo.IMP_PAG[i])},
                    {"impostoPagoExterior", n(abroad_tax)},
                    {"ultimaParcela", s(last_instalment(g, m))},
                    {"valorAlienacaoOrigemMEDolar", n(foreign)},
                    {"valorAlienacaoOrigemNacionalDolar", n(national)},
                    {"valorAlienacaoOrigemNacionalReal", n(national_reais)},
                    {"valorLiquidoAlienacaoDolar", n(u)},
                    {"valorRecebidoDolar", n(u)}},
                   [](std::string_view name) -> std::string_view {
                     if (name.starts_with("percentual") || name.starts_with("valorReducaoLei")) return "";
                     return zero_by_name(name);
                   },
                   SELF);
      }
    }
    if (missing) notice_missing_day("Ganho Movel ", g);
  }
  w_.end("colecaoParcelaAlienacao");
  calculo(g, kZero, g.VAL_IMPOSV, is(g.VENDAANT, "S"));
  w_.open("ajuste");
  if (!abroad) {
    w_.L("aliquotaMedia", "0,000000");
    w_.L("faixasCalculoImposto", "");
    attributes(w_, std::span(kAjuste).subspan(2), {}, zero_amount, SELF);
  } else {
    const bool last = !g.DATA_PAR.empty();
    const Decimal last_tax = last ? *store::GainMonths(g).IMP_DEV[g.DATA_PAR.month() - 1] : kZero;
    w_.N("aliquotaMedia", g.PERIMP);
    w_.L("faixasCalculoImposto", "");
    w_.L("ganhoCapitalTotal", "0,00");
    w_.L("iRRFLei110332004", "0,00");
    w_.L("impostoDevido", "0,00");
    w_.N("impostoDevido2", g.VAL_IMPOSP);
    const Decimal values[6] = {g.VAL_IMPOSP - last_tax, g.VAL_IMPOSP - last_tax, g.IMPPAGO, g.VAL_PARTE,
                               last_tax, last_tax};
    const char* names[6] = {"impostoDevidoNoBrasilRelativoParcelasAnteriores", "impostoDevidoRelativoParcelasAnteriores",
                            "impostoPago", "impostoPagoExterior", "saldoImpostoDevido", "saldoImpostoDevidoNoBrasil"};
    for (int i = 0; i < 6; ++i) w_.N(names[i], last ? values[i] : kZero);
    w_.L("totalImpostoPagoExteriorPassivelCompensacao", "0,00", SELF);
  }
  consolidacao(consolidation_of(g, 2));
  w_.end("item");
}

void Gcap::partsoc(const Gain& g) {
  const std::vector<const Lot*> lots = lots_of(g);
  const std::string letter_text = base::PADR(trim(g.NATUOPER), 5).substr(0, 5);
  std::string especie = "Q";
  for (auto [prefix, letter] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Acoes", "A"}, {"Quota", "Q"}, {"FII (", "F"}, {"Fundo", "P"}, {"FI.Co", "C"}, {"FInve", "E"},
           {"Outro", "O"}})
    if (letter_text == prefix) especie = letter;
  std::string acao = "3";
  if (especie == "O") acao = "4";
  else if (especie == "A") acao = lots.empty() ? "0" : std::to_string(lots.front()->TIPO_ACAO.whole());
  static const char* const kTransfer[] = {"14", "12", "13", "11"};
  const long long code = g.CODNATUR.whole();
  const std::string natureza = code >= 1 && code <= 4 ? kTransfer[code - 1] : "14";

  item_start(g, 3, false, natureza);
  w_.open("participacaoSocietaria");
  w_.S("cnpj", g.CGC_SOCIE);
  w_.S("especie", especie);
  w_.T("municipio", municipality(g.CID_SOCIE, g.EST_SOCIE));
  w_.T("nome", base::SUBSTR(g.ESPC_BEM, 0, 60));
  w_.S("uf", g.EST_SOCIE, SELF);
  w_.open("apuracao");
  w_.N("custoAquisicao", g.CUS_ATUAL);
  w_.N("custoCorretagem", g.VAL_CORR);
  w_.N("ganhoCapital1", g.GAN_TRIV);
  w_.N("valorAlienacao", g.VAL_ALI);
  w_.N("valorLiquidoAlienacao", g.VAL_ALI - g.VAL_CORR, SELF);

  w_.open("colecaoParcelaAlienacao");
  const bool prazo = is(g.VEN_PRAZO, "S");
  const Decimal amounts[10] = {g.VAL_RECOL - g.VAL_TRIBU, kZero, g.VAL_TRIBU, g.VAL_IMPOSP - g.VAL_PARTE,
                               g.VAL_IMPOSP, g.VAL_IMPOSP, g.VAL_PARTE, kZero, g.VAL_RECOL, g.VAL_RECOL};
  const char* names[10] = {"custoAquisicaoProporcionalTotal", "custoCorretagemTotal", "ganhoProporcionalTotal",
                           "impostoDevido2Total", "impostoDevidoTotal", "impostoPagoTotal", "irrfLei110332004Total",
                           "tipoItens", "valorLiquidoAlienacaoTotal", "valorRecebidoTotal"};
  for (int i = 0; i < 10; ++i) {
    const Close c = i == 9 ? OPEN : Close::NONE;
    if (i == 7) w_.L(names[i], "serpro.ppgd.irpf.gcap.alienacao.ParcelaAlienacao", c);
    else if (prazo) w_.N(names[i], amounts[i], c);
    else w_.L(names[i], "0,00", c);
  }
  if (prazo) {
    store::GainMonths mo(g);
    bool missing = false;
    for (int m = 1; m <= 12; ++m) {
      const size_t i = size_t(m - 1);
      const Decimal r = *mo.REC_MES[i];
      if (!(r > kZero)) continue;
      const Decimal taxed = *mo.VAL_TRI[i], withheld = *mo.IMP_LEI[i];
      w_.open("item");
      w_.P6("aliquotaMedia", g.PERIMP);
      w_.N("custoAquisicaoProporcional", r - taxed);
      w_.L("custoAquisicaoTornaProporcional", "0,00");
      w_.L("custoCorretagem", "0,00");
      w_.S("dataRecebimento",
           day_of(g, m, missing) + "/" + base::STRZERO(Decimal(m), 2) + "/" + std::to_string(base::NANOANTER));
      w_.N("ganhoCapital1Proporcional", taxed);
      for (const char* name : {"ganhoCapital2Proporcional", "ganhoCapital3Proporcional", "ganhoCapital4Proporcional",
                               "ganhoCapital5Proporcional", "ganhoCapitalTotal"})
        w_.L(name, "0,00");
      w_.N("impostoDevido", *mo.IMP_DEV[i]);
      w_.N("impostoDevido2", *mo.IMP_DEV[i] - withheld);
      w_.N("impostoPago", *mo.IMP_PAG[i]);
      w_.N("irrfLei110332004", withheld);
      w_.P6("percentualGanho", g.PER_TRI);
      for (const char* name : {"percentualReducaoAplicacaoOutroImovel", "percentualReducaoBemPequenoValor",
                               "percentualReducaoLei11196FR1", "percentualReducaoLei11196FR2",
                               "percentualReducaoLei7713", "percentualReducaoUnicoImovel"})
        w_.L(name, "0,000000");
      w_.S("ultimaParcela", last_instalment(g, m));
      w_.L("valorInformadoReducaoAplicacaoOutroImovel", "0,00");
      w_.N("valorLiquidoAlienacao", r);
      w_.N("valorRecebido", r);
      for (const char* name : {"valorReducaoAplicacaoOutroImovel", "valorReducaoBemPequenoValor",
                               "valorReducaoLei11196FR1", "valorReducaoLei11196FR2", "valorReducaoLei7713"})
        w_.L(name, "0,00");
      w_.L("valorReducaoUnicoImovel", "0,00", SELF);
    }
    if (missing) notice_missing_day("G. Participação nro."_cps, g);
  }
  w_.end("colecaoParcelaAlienacao");

  Decimal sold, bought;
  for (const Lot* l : lots) {
    const long long op = l->TIPO_OPER.whole();
    if (op == 3) sold += l->MOV_ACAO;
    else if (op == 1 || op == 2) bought += l->MOV_ACAO;
  }
  const Decimal average = g.CUS_ATUAL / bought;
  w_.open("colecaoParcelaAquisicaoParticipacaoSocietaria");
  w_.N("custoAquisicaoTotal", g.CUS_ATUAL);
  w_.P6("custoMedioTotal", average);
  w_.N0("quantidadeQuotasTotal", bought);
  w_.L("tipoItens", "serpro.ppgd.irpf.gcap.psocietarias.ParcelaAquisicaoParticipacaoSocietaria", OPEN);
  w_.open("item");
  w_.L("cotacaoDolar", "0,0000");
  w_.N("custoAquisicao", g.CUS_ATUAL);
  for (const char* name : {"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalDolar",
                           "custoAquisicaoOrigemNacionalReal", "custoAquisicaoTotalDolar"})
    w_.L(name, "0,00");
  w_.P6("custoMedio", average);
  w_.L("data", kEmptyDate);
  w_.S("especieAquisicao", acao);
  w_.L("indice", "0");
  for (const char* name : {"percentualCustoTotal", "percentualCustoTotalDolar", "percentualCustoTotalReal"})
    w_.L(name, "0,000000");
  w_.N0("quantidadeQuotas", sold, OPEN);
  w_.open("participacaoSocietariaAlienada");
  w_.L("custoMedioInicial", "0,000000");
  w_.L("estoqueInicial", "0,00");
  w_.L("saldoInicial", "0,00", OPEN);
  w_.open("operacoesParticipacaoSocietaria");
  w_.L("custoMedioInicial", "0,000000");
  w_.L("estoqueInicial", "0,00");
  w_.L("saldoInicial", "0,00");
  w_.L("tipoItens", "serpro.ppgd.irpf.gcap.psocietarias.OperacaoParticipacaoSocietaria");
  w_.L("totalQtdAdquirida", "0,00");
  w_.L("totalQtdAlienada", "0,00");
  w_.L("ultimoCustoMedioTransportado", "0,000000", SELF);
  w_.end("participacaoSocietariaAlienada");
  w_.end("item");
  w_.end("colecaoParcelaAquisicaoParticipacaoSocietaria");
  buyers(g);
  w_.open("calculoImposto");
  w_.P7("aliquotaMedia", g.PERIMP);
  w_.S("faixasCalculoImposto", band_text(g.GANHOAN, g.GAN_TRIV));
  w_.N("ganhoCapitalTotal", g.GAN_TRIV);
  w_.N("iRRFLei110332004", g.VAL_PARTE);
  w_.N("impostoDevido", g.VAL_IMPOSV);
  w_.N("impostoDevido2", g.VAL_IMPOSV - g.VAL_PARTE);
  w_.N("impostoPago", g.IMPPAGO);
  w_.L("totalImpostoPagoExteriorPassivelCompensacao", "0,00", SELF);
  ajuste_constants();
  consolidacao(consolidation_of(g, 3));
  w_.end("item");
}

void Gcap::especie(const Gain& g) {
  const std::vector<const Lot*> lots = lots_of(g);
  Decimal sold, bought, opening;
  const Lot* first_opening = nullptr;
  for (const Lot* l : lots) {
    const long long op = l->TIPO_OPER.whole();
    if (op == 3) sold += l->MOV_ACAO;
    else if (op == 2) bought += l->MOV_ACAO;
    else if (op == 1) {
      opening += l->MOV_ACAO;
      if (!first_opening) first_opening = l;
    }
  }
  const Decimal opening_cost = first_opening ? first_opening->VALOR_CUST : kZero;
  const Decimal opening_quantity = first_opening ? first_opening->MOV_ACAO : kZero;
  std::string code;
  const std::string name = trim(g.ESPC_BEM);
  for (const Currency& c : kCurrencies)
    if (name == c.name) code = c.code;
  w_.open("item");
  w_.S("cpf", punctuated_ni(g.CPFALIEN));
  w_.P6("custoMedioInicial", opening_cost / opening);
  w_.S("dataFimPermanencia", fim_);
  w_.S("dataInicioPermanencia", ini_);
  w_.N("estoqueInicial", opening);
  w_.S("moeda", code);
  w_.S("paisDeclarante", nome_pais_);
  w_.N("saldoInicial", opening_cost, OPEN);
  w_.open("operacoesEspecie");
  w_.P6("custoMedioInicial", opening_cost / opening);
  w_.N("estoqueInicial", opening_quantity);
  w_.N("saldoInicial", opening_cost);
  w_.L("tipoItens", "serpro.ppgd.irpf.gcap.especie.OperacaoEspecie");
  w_.N("totalGanhoCapital", g.VAL_TRIBU);
  w_.N("totalQtdAdquirida", bought);
  w_.N("totalQtdAlienada", sold, OPEN);
  Decimal balance;
  for (const Lot* l : lots) {
    const long long op = l->TIPO_OPER.whole();
    const Decimal average = l->CMED_COEF / l->SALDO_ACAO;
    if (op == 2) {
      balance += l->VALOR_CUST;
      w_.open("item");
      w_.L("custoAlienacao", "0,00");
      w_.P6("custoMedio", average);
      w_.DS("data", l->DATA_CUST);
      w_.N("estoque", l->SALDO_ACAO);
      w_.L("ganhoCapital", "0,00");
      w_.L("niAdquirente", "");
      w_.L("nomeAdquirente", "");
      w_.N("quantidade", l->MOV_ACAO);
      w_.N("saldo", balance);
      w_.L("tipo", "1");
      w_.N("valor", l->VALOR_CUST, SELF);
    } else if (op == 3) {
      const Decimal value = l->MOV_ACAO / sold * g.VAL_ALI;
      const Decimal cost = (l->MOV_ACAO * l->CM_PONDER).rounded(2);
      balance = base::max(balance - cost, kZero);
      w_.open("item");
      w_.N("custoAlienacao", cost);
      w_.P6("custoMedio", average);
      w_.DS("data", l->DATA_CUST);
      w_.N("estoque", base::max(l->SALDO_ACAO - l->MOV_ACAO, kZero));
      w_.N("ganhoCapital", value - cost);
      w_.S("niAdquirente", g.CPFADQ);
      w_.T("nomeAdquirente", g.NOME_ADQ);
      w_.N("quantidade", l->MOV_ACAO);
      w_.N("saldo", balance);
      w_.L("tipo", "2");
      w_.N("valor", value, SELF);
    }
  }
  w_.end("operacoesEspecie");
  w_.end("item");
}

// SEMGANHO: the empty statements of a declaration without operations.
void empty_gcap(XmlWriter& w) {
  w.raw("<gcap>");
  w.open("ids");
  w.L("tipoItens", "serpro.ppgd.irpf.gcap.IdDemonstrativoGCAP", SELF);
  for (int group = 0; group < 3; ++group) {
    w.open(kGroupName[group]);
    w.L("tipoItens", kGroupClass[group]);
    if (group < 2) attributes(w, kTwelveTotals, {}, zero_amount, SELF);
    else attributes(w, kNineTotals, {}, zero_amount, SELF);
  }
  w.open("especie");
  w.L("aliquotaMedia", "0,000000");
  w.L("cpf", kEmptyCpf);
  w.L("dataFimPermanencia", kEmptyDate);
  w.L("dataInicioPermanencia", kEmptyDate);
  w.L("ganhoCapitalTotal", "0,00");
  w.L("impostoDevido", "0,00");
  w.L("tipoItens", "serpro.ppgd.irpf.gcap.especie.MoedaAlienada", SELF);
  for (const char* c : {"consolidacoesBrasil", "consolidacoesExterior"}) {
    w.raw(" ");
    w.open(c);
    w.L("tipoItens", kConsolidationClass, SELF);
  }
  for (const char* c : {"consolidacaoGeralBrasil", "consolidacaoGeralExterior"}) {
    w.raw(" ");
    w.open(c);
    w.L("cpf", kEmptyCpf);
    w.L("dataFimPermanencia", kEmptyDate);
    w.L("dataInicioPermanencia", kEmptyDate);
    attributes(w, kConsolidation, {}, zero_amount, SELF);
  }
  w.raw(" ");
  w.open("consolidacaoGeralEspecie");
  w.L("ganhoCapitalTotal", "0,00");
  w.L("impostoDevido", "0,00");
  w.L("tipoItens", "serpro.ppgd.irpf.gcap.consolidacao.ConsolidacaoEspecie", SELF);
  w.raw("</gcap>");
  w.flush();
}

int Gcap::write() {
  w_.raw("<gcap>");
  w_.open("ids");
  w_.L("tipoItens", "serpro.ppgd.irpf.gcap.IdDemonstrativoGCAP", OPEN);
  w_.open("item");
  w_.S("cpf", cpf_);
  w_.S("dataFimPermanencia", fim_);
  w_.S("dataInicioPermanencia", ini_);
  w_.L("dataUltimoAcesso", "  /  /       :  :  ");
  w_.S("dddDeclarante", v_.DDDTEL);
  w_.S("exercicio", "20" + std::string(base::CANOANTER));
  w_.T("nome", v_.NOMECONTR);
  w_.S("paisDeclarante", pais_);
  w_.S("telefoneDeclarante", v_.TELEFO, SELF);
  w_.end("ids");

  int written = 0;
  auto kind_of = [](const Gain& g) { return int(g.TIPO_BEM.whole()); };
  for (int group = 0; group < 3; ++group) {
    w_.open(kGroupName[group]);
    w_.L("tipoItens", kGroupClass[group]);
    attributes(w_, kTwelveTotals, {}, zero_amount, OPEN);
    for (const Gain& g : d_.IMP07) {
      if (kind_of(g) != group + 1) continue;
      if (group == 0) imovel(g);
      else if (group == 1) movel(g);
      else partsoc(g);
      ++written;
      w_.flush();
    }
    w_.end(kGroupName[group]);
  }
  w_.open("especie");
  w_.L("aliquotaMedia", "0,000000");
  w_.L("cpf", kEmptyCpf);
  w_.L("dataFimPermanencia", kEmptyDate);
  w_.L("dataInicioPermanencia", kEmptyDate);
  w_.L("ganhoCapitalTotal", "0,00");
  w_.L("impostoDevido", "0,00");
  w_.L("tipoItens", "serpro.ppgd.irpf.gcap.especie.MoedaAlienada", OPEN);
  for (const Gain& g : d_.IMP07)
    if (kind_of(g) == 5) {
      especie(g);
      ++written;
    }
  w_.end("especie");

  // The sums of every operation: Brazil, abroad and the currency.
  struct Sums {
    Decimal paid, exempt, taxable, year_tax, total_tax, deferred;
  } br, ext;
  Decimal currency_tax, currency_gain;
  for (const Gain& g : d_.IMP07) {
    const int kind = kind_of(g);
    const Decimal year_tax = is(g.VEN_PRAZO, "S") ? g.VAL_IMPOSP : g.VAL_IMPOSV;
    const Decimal deferred = (g.VAL_ALI - g.VAL_CORR - g.VAL_RECOL) * g.PERIMP / Decimal(100);
    if (kind == 1 || kind == 3 || (kind == 2 && !is(g.BEMBRASIL, "N"))) {
      br.paid += g.IMPPAGO + (kind == 3 ? g.VAL_PARTE : kZero);
      br.exempt += g.VAL_NAOTRI;
      br.taxable += g.GAN_TRIV;
      br.year_tax += year_tax;
      br.total_tax += g.VAL_IMPOSV;
      br.deferred += deferred;
    } else if (kind == 2) {
      ext.paid += g.IMPPAGO;
      ext.exempt += g.VAL_NAOTRI;
      ext.taxable += g.GAN_TRIV + g.VAL_TRIBU;
      ext.year_tax += year_tax;
      ext.total_tax += g.VAL_IMPOSP;
      ext.deferred += deferred;
    } else if (kind == 5) {
      currency_tax += g.VAL_IMPOSV;
      currency_gain += g.VAL_TRIBU;
    }
  }
  br.taxable = base::max(br.taxable - br.total_tax, kZero);
  ext.taxable = base::max(ext.taxable - ext.total_tax, kZero);
  auto consolidation = [&](const Sums& x, bool brazil, bool general) {
    const Decimal referente = brazil ? x.year_tax : x.total_tax;
    if (general) {
      w_.L("cpf", kEmptyCpf);
      w_.L("dataFimPermanencia", kEmptyDate);
      w_.L("dataInicioPermanencia", kEmptyDate);
    } else {
      w_.S("cpf", cpf_);
      w_.S("dataFimPermanencia", fim_);
      w_.S("dataInicioPermanencia", ini_);
    }
    w_.N("impostoDevidoAnoAtual", x.year_tax - x.deferred);
    w_.L("impostoDiferidoAnosAnteriores", "0,00");
    w_.N("impostoDiferidoAnosPosteriores", x.deferred);
    w_.N("impostoReferenteAlienacaoAnoAtual", referente);
    w_.N("impostoTotal", referente);
    w_.N("totalImpostoPago", x.paid);
    w_.N("totalRendIsentosNaoTributaveis", x.exempt);
    w_.N("totalRendSujeitosTributacao", x.taxable);
    w_.N("valorIRF", kZero, SELF);
  };
  w_.open("consolidacoesBrasil");
  w_.L("tipoItens", kConsolidationClass, OPEN);
  w_.open("item");
  consolidation(br, true, false);
  w_.raw(" </consolidacoesBrasil>");
  w_.raw(" ");
  w_.open("consolidacoesExterior");
  w_.L("tipoItens", kConsolidationClass, OPEN);
  w_.open("item");
  consolidation(ext, false, false);
  w_.end("consolidacoesExterior");
  w_.open("consolidacaoGeralBrasil");
  consolidation(br, true, true);
  w_.open("consolidacaoGeralExterior");
  consolidation(ext, false, true);
  w_.open("consolidacaoGeralEspecie");
  w_.N("ganhoCapitalTotal", currency_gain);
  w_.N("impostoDevido", currency_tax);
  w_.L("tipoItens", "serpro.ppgd.irpf.gcap.consolidacao.ConsolidacaoEspecie", OPEN);
  w_.open("item");
  w_.P6("aliquotaMedia", (currency_tax / currency_gain).rounded(6));
  w_.S("cpf", cpf_);
  w_.S("dataFimPermanencia", fim_);
  w_.S("dataInicioPermanencia", ini_);
  w_.N("ganhoCapitalTotal", currency_gain);
  w_.N("impostoDevido", currency_tax, SELF);
  w_.end("consolidacaoGeralEspecie");
  w_.raw("</gcap>");
  w_.flush();
  return written;
}

}  // namespace

int write_gcap(XmlWriter& w, const decl::Declaration& d, const DocumentInput& in, base::Operator& op) {
  if (d.IMP07.empty()) {
    empty_gcap(w);
    return 0;
  }
  return Gcap(w, d, in, op).write();
}

}  // namespace kardo::exporter::detail
