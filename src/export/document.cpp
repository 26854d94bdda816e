#include "export/document.h"

#include <array>
#include <vector>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "export/parts.h"
#include "store/monthly.h"
#include "tax/table.h"

namespace kardo::exporter {

namespace detail {

std::string trim(std::string_view s) { return std::string(base::ALLTRIM(s)); }
bool is(std::string_view field, std::string_view value) { return trim(field) == value; }
bool filled(std::string_view s) { return !base::is_blank(s); }

const char* const kMonths[12] = {"janeiro", "fevereiro", "marco",    "abril",   "maio",     "junho",
                                 "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
const char* const kMonths3[12] = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};

std::string punctuated_ni(std::string_view stored) {
  std::string s(stored);
  std::string t = trim(s);
  if ((s.size() > 2 && s[2] == '.') || (s.size() > 3 && (s[3] == '.' || s[3] == ' '))) return s;
  if (t.size() == 14 && base::all_digits(t))
    return t.substr(0, 2) + "." + t.substr(2, 3) + "." + t.substr(5, 3) + "/" + t.substr(8, 4) + "-" + t.substr(12, 2);
  if (t.size() == 11 && base::all_digits(t)) return cpf_mask(t);
  return s;
}

std::string_view zero_by_name(std::string_view name) {
  if (name.starts_with("cotacaoDolar")) return "0,0000";
  if (name.starts_with("percentual")) return "0,000000";
  return "0,00";
}

void put(XmlWriter& w, std::string_view name, const Val& v, Close c) {
  switch (v.kind) {
    case Val::N: w.N(name, v.number, c); break;
    case Val::N0: w.N0(name, v.number, c); break;
    case Val::P6: w.P6(name, v.number, c); break;
    case Val::P7: w.P7(name, v.number, c); break;
    case Val::S: w.S(name, v.text, c); break;
    case Val::T: w.T(name, v.text, c); break;
    case Val::L: w.L(name, v.text, c); break;
    case Val::DS: w.DS(name, v.date, c); break;
  }
}

void attributes(XmlWriter& w, std::span<const char* const> names, std::initializer_list<Set> set, Fallback fallback,
                Close last) {
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    const Close c = i + 1 == names.size() ? last : Close::NONE;
    const Set* found = nullptr;
    for (const Set& e : set)
      if (name == e.name) {
        found = &e;
        break;
      }
    if (found) put(w, name, found->value, c);
    else w.L(name, fallback(name), c);
  }
}

}  // namespace detail

namespace {

using namespace base::literals;
using base::Date;
using base::Decimal;
using decl::Vars;
using store::imp02::Record;

constexpr Close OPEN = Close::OPEN;
constexpr Close SELF = Close::SELF;

using detail::filled;
using detail::is;
using detail::kMonths;
using detail::kMonths3;
using detail::punctuated_ni;
using detail::trim;
const Decimal kZero;

constexpr const char* kMonthsCap[12] = {"Janeiro", "Fevereiro", "Marco",    "Abril",   "Maio",     "Junho",
                                        "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// The monthly amounts of an income line (I1_401 … I1_412) and of a payment (I6_401 … I6_412).
using R2 = store::imp02::Record;
constexpr Decimal R2::* kI1_4m[12] = {&R2::I1_401, &R2::I1_402, &R2::I1_403, &R2::I1_404, &R2::I1_405, &R2::I1_406,
                                      &R2::I1_407, &R2::I1_408, &R2::I1_409, &R2::I1_410, &R2::I1_411, &R2::I1_412};
using R6 = store::imp06::Record;
constexpr Decimal R6::* kI6_4m[12] = {&R6::I6_401, &R6::I6_402, &R6::I6_403, &R6::I6_404, &R6::I6_405, &R6::I6_406,
                                      &R6::I6_407, &R6::I6_408, &R6::I6_409, &R6::I6_410, &R6::I6_411, &R6::I6_412};
using R12 = store::imp12::Record;
struct MonthlyFields {
  Decimal R12::* f[6];  // I2_1m … I2_6m
};
#define KARDO_M(mm) {&R12::I2_1##mm, &R12::I2_2##mm, &R12::I2_3##mm, &R12::I2_4##mm, &R12::I2_5##mm, &R12::I2_6##mm}
constexpr MonthlyFields kI2m[12] = {{KARDO_M(01)}, {KARDO_M(02)}, {KARDO_M(03)}, {KARDO_M(04)},
                                    {KARDO_M(05)}, {KARDO_M(06)}, {KARDO_M(07)}, {KARDO_M(08)},
                                    {KARDO_M(09)}, {KARDO_M(10)}, {KARDO_M(11)}, {KARDO_M(12)}};
#undef KARDO_M

// Beneficiary names lose the punctuation the official program refuses in them.
std::string without_punctuation(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch == '.' || ch == ',' || ch == '/' || ch == '\\' || ch == ')' || ch == '(') ch = ' ';
  return out;
}

std::string digits_of(std::string_view s) {
  std::string out;
  for (char ch : base::ALLTRIM(s))
    if (ch >= '0' && ch <= '9') out += ch;
  return out;
}

std::string two_digits(Decimal v) { return base::STRZERO(v, 2); }

// Everything one export computes before and while writing.
class Writer {
 public:
  Writer(XmlWriter& w, const decl::Declaration& d, const DocumentInput& in, base::Operator& op)
      : w_(w), d_(d), v_(d.vars), in_(in), op_(op), cpf_(masked_cpf(d.vars)) {}

  base::Status run(DocumentEffects* effects);

 private:
  struct Dependant {
    Decimal number, code;
    std::string name, cpf, nit;
  };
  // The carnê-leão month table of BUSRENDPF: rows 0 … 11 the months, row 12 the year.
  struct MonthTable {
    Decimal arecpf[13][4];      // columns 1 … 3
    Decimal rec_mensal[13][10]; // columns 3 … 9
  };

  void header();
  void contribuinte();
  void family();
  void income_totals();
  void rend_pj();
  void rend_pj_exig();
  bool BUSRENDPF(MonthTable& t, bool holder, const std::string& cpf);
  void month_elements(const MonthTable& t, bool holder);
  void contas_ano(const MonthTable& t, bool holder, const std::string& cpf);
  void rend_pf();
  void rend_acm();
  void quadro(int number, const char* element, const char* cls, Decimal total, Decimal R2::* field, int form);
  void rend_isentos();
  void rend_exclusiva();
  void imposto_pago();
  void payments();
  void bens();
  void dividas();
  void espolio();
  void banking();
  void resumo();
  void eca();
  void comparativo_to_saida();
  void renda_variavel();

  XmlWriter& w_;
  const decl::Declaration& d_;
  const Vars& v_;
  const DocumentInput& in_;
  base::Operator& op_;
  std::string cpf_;

  std::vector<Dependant> family_;  // MATDEP: every family record whose code is not 100
  int dependants_ = 0;             // NQT_DEPEND: dependants (codes below 98)

  // Legal-entity income totals, [0] the holder ("J"), [1] the dependants ("D").
  Decimal pj_income_[2], dec13_[2], irrf_[2], prev_[2], irrf13_[2];
  Decimal ill_irrf13_[2], ill_irrf_[2], ill_prev_[2], ill_13_;
  std::string largest_payer_[2];
  Decimal judicial_deposits_;
  Decimal debts_before_, debts_now_;  // I13_41 and I13_42 as the debts add up

  // The payments pass.
  Decimal instrucao_, medicas_, pensao_, cartoral_, fapi_, funpresp_, eca_gross_, eca_net_, incentivo_, domestico_;
  Decimal electoral_;
  int payments_count_ = 0, eca_count_ = 0, incentive_count_ = 0;

  // Banking data of resumo.
  std::string agencia_, dv_agencia_, banco_, conta_, dv_conta_, operacao_, debito_, primeira_quota_;
  Decimal despadrao_;
  bool debit_authorised_ = false;
};

std::string resultado(const Vars& v) {
  if (v.I13_38.is_zero() && v.I13_36.is_zero()) return "SSI";
  if (v.I13_38.is_zero()) return "IAP";
  return "IAR";
}

}  // namespace

std::string masked_cpf(const Vars& v) { return cpf_mask(v.CPF); }

void IDENTIF(XmlWriter& w, const Vars& v, const std::string& now) {
  w.S("cpf", cpf_mask(v.CPF));
  w.S("dataUltimoAcesso", now);
  w.S("declaracaoRetificadora", is(v.RETIFICA, "S") ? "1" : "0");
  w.S("enderecoDiferente", is(v.NOVOEND, "S") ? "1" : "0");
  w.L("exercicio", "2018");
  w.L("inNovaDeclaracao", "0");
  w.L("inUtilizouAPP", "0");
  w.L("inUtilizouAssistidaFontePagadora", " ");
  w.L("inUtilizouAssistidaPlanoSaude", " ");
  w.L("inUtilizouOnLine", " ");
  w.L("inUtilizouPGD", "1");
  w.L("inUtilizouRascunho", "0");
  w.L("inUtilizouSalvarRecuperarOnLine", "0");
  w.T("nome", v.NOMECONTR);
  w.S("numReciboDecRetif", v.NRORECIBO);
  w.S("numeroReciboDecAnterior", v.RECIBOANT);
  w.L("prepreenchida", "0");
  w.S("resultadoDeclaracao", resultado(v));
  w.S("tipoDeclaracao", is(v.USAPADRAO, "S") ? "1" : "0");
  w.S("tipoDeclaracaoAES", is(v.DecFinal, "S") ? "E" : is(v.DecSaida, "S") ? "S" : "A");
  w.L("tpIniciada", "1");
  w.L("transmitida", "0");
  w.L("versaoBeta", "N", SELF);
}

namespace {

void Writer::header() {
  w_.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  w_.open("classe");
  w_.L("xmlns", kNamespace);
  w_.L("classeJava", "serpro.ppgd.irpf.DeclaracaoIRPF");
  w_.S("dataHoraSalvamento", in_.now, OPEN);
}

void Writer::contribuinte() {
  const Vars& v = v_;
  const bool ext = is(v.EXTERIOR, "S");
  auto br_ext = [&](const char* br_name, const char* ext_name, auto write) {
    if (ext) {
      w_.L(br_name, "");
      write(ext_name);
    } else {
      write(br_name);
      w_.L(ext_name, "");
    }
  };
  std::string bairro = base::SUBSTR(v.BAIRRO, 0, 19);
  w_.open("contribuinte");
  br_ext("bairro", "bairroExt", [&](const char* n) { w_.T(n, bairro); });
  w_.S("celular", v.NOVREG ? std::string(v.TELCELU) : std::string());
  br_ext("cep", "cepExt", [&](const char* n) { w_.S(n, v.CEP); });
  w_.T("cidade", v.MUNICIPIO);
  if (ext) w_.S("codigoExterior", v.CODEMB);
  else w_.L("codigoExterior", "");
  br_ext("complemento", "complementoExt", [&](const char* n) { w_.T(n, v.COMPLEM); });
  w_.S("conjuge", filled(v.CPFCONJU) ? "1" : "0");
  w_.S("cpfConjuge", v.CPFCONJU);
  if (is(v.DecFinal, "S")) w_.C("cpfMeeiro", v.CPFCONJU);
  else w_.L("cpfMeeiro", "");
  if (ext) w_.S("cpfProcurador", v.PROCBRASIL);
  else w_.L("cpfProcurador", "");
  w_.DS("dataNascimento", v.NASCIMENTO);
  if (ext) {
    w_.L("ddd", "");
    w_.S("ddi", v.DDDTEL);
  } else {
    std::string ddd = trim(v.DDDTEL);
    size_t nonblank = 0;
    for (char ch : ddd) nonblank += ch != ' ';
    w_.S("ddd", nonblank < 2 ? std::string() : ddd);
    w_.S("dddCelular", v.NOVREG ? std::string(v.DDDFAX) : std::string());
    w_.L("ddi", "");
  }
  w_.S("deficiente", filled(v.E_INVALIDO) ? std::string(v.E_INVALIDO) : std::string("N"));
  w_.S("email", v.NOVREG ? std::string(v.EMAIL) : std::string());
  w_.S("exterior", is(v.EBRASIL, "N") ? "1" : "0");
  br_ext("logradouro", "logradouroExt", [&](const char* n) { w_.T(n, v.ENDERECO); });
  if (ext) w_.L("municipio", "");
  else w_.S("municipio", in_.municipality);
  w_.T("naturezaOcupacao", v.CODAT);
  if (ext) w_.S("nomePais", v.CODPAIS);
  else w_.L("nomePais", "");
  br_ext("numero", "numeroExt", [&](const char* n) { w_.T(n, v.NUMERO); });
  w_.T("ocupacaoPrincipal", v.CDPRO);
  if (ext) w_.S("pais", v.CODPAIS);
  else w_.L("pais", "105");
  w_.T("registroProfissional", v.REGPROF);
  br_ext("telefone", "telefoneExt", [&](const char* n) { w_.S(n, v.TELEFO); });
  if (ext) w_.L("tipoLogradouro", "");
  else w_.T("tipoLogradouro", base::UPPER(v.TIPOEND));
  w_.S("tituloEleitor", v.TITULO);
  if (ext) w_.L("uf", "", SELF);
  else w_.S("uf", v.UF, SELF);
}

void Writer::family() {
  for (const auto& r : d_.IMP03) {
    if (r.CODIDEPEN == Decimal(100)) continue;
    family_.push_back({r.NRODEPEN, r.CODIDEPEN, r.NOMEDEPEN, r.CPFDEPEN, r.NITDEPEN});
    if (filled(r.NOMEDEPEN) && r.CODIDEPEN < Decimal(98)) ++dependants_;
  }
  w_.open("dependentes");
  w_.T("tipoItens", "serpro.ppgd.irpf.dependentes.Dependente", OPEN);
  for (const auto& r : d_.IMP03) {
    if (!filled(r.NOMEDEPEN) || r.CODIDEPEN >= Decimal(98)) continue;
    w_.open("item");
    w_.N0("codigo", r.CODIDEPEN);
    w_.C("cpfDependente", r.CPFDEPEN);
    w_.D("dataNascimento", r.DATADEPEN);
    w_.S("indSaidaPaisMesmaData", is(r.SAIUJUNT, "S") ? "1" : "");
    w_.T("nome", r.NOMEDEPEN, SELF);
  }
  w_.end("dependentes");
  w_.open("alimentandos");
  w_.T("tipoItens", "serpro.ppgd.irpf.alimentandos.Alimentando", OPEN);
  for (const auto& r : d_.IMP03) {
    if (!filled(r.NOMEDEPEN) || (r.CODIDEPEN != Decimal(98) && r.CODIDEPEN != Decimal(99))) continue;
    w_.open("item");
    w_.C("cpf", r.CPFDEPEN);
    w_.D("dtNascimento", r.DATADEPEN);
    w_.T("nome", r.NOMEDEPEN);
    w_.L("residente", r.CODIDEPEN == Decimal(98) ? "1" : "0", SELF);
  }
  w_.end("alimentandos");
  w_.open("conjuge");
  w_.L("baseCalculoImposto", "0,00");
  w_.L("carneComImpComplementar", "0,00");
  w_.L("cpfConjuge", "");
  w_.L("decEntregou", "");
  w_.L("impRetidoFonte", "0,00");
  w_.L("rendIsentoNaoTributaveis", "0,00");
  w_.L("rendPJExigibilidadeSuspensa", "0,00");
  w_.L("rendSujeitosTribExcl", "0,00");
  w_.L("resultado", "0,00", SELF);
}

void Writer::income_totals() {
  Decimal largest[2] = {Decimal(-1), Decimal(-1)};
  for (const auto& r : d_.IMP02) {
    int side = is(r.I1_1, "J") ? 0 : is(r.I1_1, "D") ? 1 : -1;
    if (side < 0) continue;
    pj_income_[side] += r.I1_4;
    if (r.I1_18.is_zero()) {
      dec13_[side] += r.I1_7;
      irrf_[side] += r.I1_5;
      prev_[side] += r.I1_6;
      irrf13_[side] += r.I1_39;
    } else if (r.I1_18 > kZero) {
      ill_irrf13_[side] += r.I1_39;
      ill_irrf_[side] += r.I1_5;
      ill_prev_[side] += r.I1_6;
      ill_13_ += r.I1_7;
    }
    if (r.I1_4 > largest[side]) {
      largest[side] = r.I1_4;
      largest_payer_[side] = r.I1_3;
    }
  }
}

void Writer::rend_pj() {
  w_.open("rendPJ");
  w_.N("totalRendRecebPessoaJuridica", pj_income_[0] + pj_income_[1], OPEN);
  for (int side = 0; side < 2; ++side) {
    const char* coll = side == 0 ? "colecaoRendPJTitular" : "colecaoRendPJDependente";
    w_.open(coll);
    w_.S("niMaiorFontePagadora", largest_payer_[side]);
    w_.L("tipoItens", side == 0 ? "serpro.ppgd.irpf.rendpj.RendPJTitular" : "serpro.ppgd.irpf.rendpj.RendPJDependente");
    w_.N("totaisContribuicaoPrevOficial", prev_[side]);
    w_.N("totaisDecimoTerceiro", dec13_[side]);
    w_.N("totaisIRRFDecimoTerceiro", irrf13_[side]);
    w_.N("totaisImpostoRetidoFonte", irrf_[side]);
    w_.N("totaisRendRecebidoPJ", pj_income_[side], OPEN);
    for (const auto& r : d_.IMP02) {
      if (!is(r.I1_1, side == 0 ? "J" : "D") || !r.I1_18.is_zero()) continue;
      if (!filled(r.I1_2) && !filled(r.I1_3)) continue;
      if (r.I1_4.is_zero() && r.I1_5.is_zero() && r.I1_6.is_zero() && r.I1_7.is_zero()) continue;
      w_.open("item");
      w_.N("IRRFDecimoTerceiro", r.I1_39);
      w_.S("NIFontePagadora", r.I1_3);
      w_.N("contribuicaoPrevOficial", r.I1_6);
      if (side == 0) w_.DS("dataComunicacaoSaida", r.DT_LC);
      else w_.C("cpfDependente", r.I1_8);
      w_.N("decimoTerceiro", r.I1_7);
      w_.N("impostoRetidoFonte", r.I1_5);
      w_.T("nomeFontePagadora", r.I1_2);
      w_.N("rendRecebidoPJ", r.I1_4, SELF);
    }
    w_.end(coll);
  }
  w_.end("rendPJ");
}

void Writer::rend_pj_exig() {
  w_.raw("<rendPJComExigibilidade>");
  for (int side = 0; side < 2; ++side) {
    const char* kind = side == 0 ? "J" : "D";
    Decimal suspended, deposits;
    for (const auto& r : d_.IMP02)
      if (is(r.I1_1, kind)) {
        suspended += r.I1_19;
        deposits += r.I1_20;
      }
    judicial_deposits_ += deposits;
    const char* coll = side == 0 ? "colecaoRendPJComExigibilidadeTitular" : "colecaoRendPJComExigibilidadeDependente";
    w_.open(coll);
    w_.L("tipoItens", side == 0 ? "serpro.ppgd.irpf.rendpjexigibilidade.RendPJComExigibilidadeTitular"
                                : "serpro.ppgd.irpf.rendpjexigibilidade.RendPJComExigibilidadeDependente");
    w_.N("totaisDepositoJudicial", deposits);
    w_.N("totaisRendPJExigSuspensa", suspended, OPEN);
    if (suspended > kZero || deposits > kZero)
      for (const auto& r : d_.IMP02) {
        if (!is(r.I1_1, kind) || !(r.I1_19 > kZero || r.I1_20 > kZero)) continue;
        w_.open("item");
        w_.S("NIFontePagadora", r.I1_3);
        if (side == 1) w_.C("cpfDependente", r.I1_8);
        w_.N("depositoJudicial", r.I1_20);
        w_.T("nomeFontePagadora", r.I1_2);
        w_.N("rendExigSuspensa", r.I1_19, SELF);
      }
    w_.end(coll);
  }
  w_.end("rendPJComExigibilidade");
}

int tipo_pf_column(std::string_view tipo) {
  std::string t = trim(tipo);
  return t == "A" ? 2 : t == "O" ? 3 : 1;
}

bool Writer::BUSRENDPF(MonthTable& t, bool holder, const std::string& cpf) {
  t = MonthTable{};
  const bool all = cpf == "99999999999";
  const int mode = static_cast<int>(v_.CAL_AUTO.whole());
  const Decimal per_month = Decimal(dependants_) * tax::kYear.NVALDEPEN;
  auto monthly_selected = [&](const R12& m) {
    return all ? filled(m.CPFdepen) : trim(m.CPFdepen) == trim(cpf);
  };
  if (mode == 1 || mode == 3) {
    for (const auto& r : d_.IMP02) {
      if (!is(r.I1_11, holder ? "S" : "N")) continue;
      if (!all && trim(r.I1_8) != trim(cpf)) continue;
      std::string kind = trim(r.I1_1);
      Decimal* col[13] = {};
      int c = 0;
      bool in_arecpf = false;
      if (kind == "P") c = 6;
      else if (kind == "E") c = 3;
      else if (kind == "L") c = 4;
      else if (kind == "I") c = 8;
      else if (kind == "F") {
        in_arecpf = true;
        std::string k = trim(r.I1_41);
        if (k == "T") c = 1;
        else if (k == "A") c = 2;
        else if (k == "O") c = 3;
        else c = filled(r.I1_3) ? 1 : tipo_pf_column(v_.TIPO_PF);
      } else {
        continue;
      }
      for (int m = 0; m < 13; ++m) col[m] = in_arecpf ? &t.arecpf[m][c] : &t.rec_mensal[m][c];
      if (mode == 1 || kind == "P" || kind == "E") {
        for (int m = 0; m < 12; ++m) {
          *col[m] += r.*kI1_4m[m];
          *col[12] += r.*kI1_4m[m];
        }
      } else if (!r.DT_LC.empty()) {
        *col[r.DT_LC.month() - 1] += r.I1_4;
        *col[12] += r.I1_4;
      }
    }
  } else if (mode == 2 || mode == 4) {
    for (const auto& m : d_.IMP12) {
      if (!monthly_selected(m)) continue;
      int c1 = tipo_pf_column(v_.TIPO_PF);
      for (int i = 0; i < 12; ++i) {
        const MonthlyFields& f = kI2m[i];
        auto add = [&](Decimal& cell, Decimal& year, Decimal value) {
          cell += value;
          year += value;
        };
        add(t.arecpf[i][c1], t.arecpf[12][c1], m.*f.f[0]);
        add(t.rec_mensal[i][3], t.rec_mensal[12][3], m.*f.f[1]);
        add(t.rec_mensal[i][4], t.rec_mensal[12][4], m.*f.f[2]);
        Decimal both = m.*f.f[3];
        if (both == per_month) {
          add(t.rec_mensal[i][5], t.rec_mensal[12][5], both);
        } else if (both > per_month) {
          add(t.rec_mensal[i][5], t.rec_mensal[12][5], per_month);
          add(t.rec_mensal[i][6], t.rec_mensal[12][6], both - per_month);
        } else {
          add(t.rec_mensal[i][6], t.rec_mensal[12][6], both);
        }
      }
    }
  }
  for (const auto& m : d_.IMP12) {
    if (!monthly_selected(m)) continue;
    for (int i = 0; i < 12; ++i) {
      const MonthlyFields& f = kI2m[i];
      Decimal darf = v_.SO_REC ? m.*f.f[4] : base::max(m.*f.f[4], m.*f.f[5]);
      t.rec_mensal[i][9] = m.*f.f[5];
      t.rec_mensal[i][8] = darf;
      t.rec_mensal[12][8] += darf;
      if (!all) {
        t.rec_mensal[i][5] = per_month;
        t.rec_mensal[12][5] += per_month;
      }
    }
  }
  for (int c = 2; c <= 9; ++c)
    if (t.rec_mensal[12][c] > kZero) return true;
  for (int c = 1; c <= 3; ++c)
    if (t.arecpf[12][c] > kZero) return true;
  return false;
}

void Writer::month_elements(const MonthTable& t, bool holder) {
  for (int i = 0; i < 12; ++i) {
    const Decimal* a = t.arecpf[i];
    const Decimal* r = t.rec_mensal[i];
    w_.open(kMonths[i]);
    w_.N("alugueis", a[2]);
    w_.N("carneLeao", r[9]);
    w_.N("darfPago", r[8]);
    if (holder) w_.N("dependentes", a[1] + a[2] + a[3] > r[5] ? r[5] : kZero);
    else w_.L("dependentes", "0,00");
    w_.N("exterior", r[3]);
    w_.L("impostoPagoCompensarExterior", "0,00");
    w_.N("livroCaixa", r[4]);
    w_.N0("mes", Decimal(i));
    if (holder) w_.N("numDependentes", Decimal(dependants_));
    w_.N("outros", a[3]);
    if (holder) w_.N("pensao", r[7]);
    else w_.L("pensao", "0,00");
    w_.N("pessoaFisica", a[1]);
    w_.N("previdencia", r[6], SELF);
  }
}

void Writer::contas_ano(const MonthTable& t, bool holder, const std::string& cpf) {
  const int mode = static_cast<int>(v_.CAL_AUTO.whole());
  const std::string year2 = std::string(base::RTRIM(base::STR(Decimal(tax::kYear.NANOBASE + 1), 4))).substr(2);
  auto item = [&](int m, std::string_view beneficiary, std::string_view payer, bool titular, Decimal value) {
    w_.open("item");
    w_.C("cpfBeneficiarioServico", beneficiary);
    w_.C("cpfContribuinte", holder ? std::string(v_.CPF) : cpf);
    w_.C("cpfTitularPagamento", payer);
    w_.S("dataMesAno", base::STRZERO(Decimal(m + 1), 2) + "20" + year2);
    w_.L("indBeneficiarioNaoPossuiCPF", "0");
    w_.S("indTitularEhBeneficiario", titular ? "1" : "0");
    w_.S("nomeMes", kMonthsCap[m]);
    w_.N("valor", value, SELF);
  };
  w_.raw("<contasAno>");
  for (int m = 0; m < 12; ++m) {
    w_.open(kMonths[m]);
    w_.N0("nomeMes", Decimal(m + 1));
    w_.S("tipoItens", "serpro.ppgd.irpf.rendpf.Conta");
    w_.N("totalRendTrabNaoAssPF", t.arecpf[m][1], OPEN);
    if (t.arecpf[m][1] > kZero) {
      if (mode == 1 || mode == 3) {
        for (const auto& r : d_.IMP02) {
          if (!is(r.I1_1, "F") || !is(r.I1_11, holder ? "S" : "N") || trim(r.I1_8) != trim(cpf)) continue;
          if (is(r.I1_41, "A") || is(r.I1_41, "O")) continue;
          Decimal value;
          if (mode == 1) {
            value = r.*kI1_4m[m];
          } else {
            if (r.I1_4.is_zero() || r.DT_LC.empty() || r.DT_LC.month() != unsigned(m + 1) || is(r.TIPOCR, "D")) continue;
            value = r.I1_4;
          }
          if (value.is_zero()) continue;
          bool titular = !filled(r.I1_40) && filled(r.I1_3);
          item(m, filled(r.I1_40) ? r.I1_40 : r.I1_3, r.I1_3, titular, value);
        }
      } else {
        item(m, "", "", true, t.arecpf[m][1]);
      }
    }
    w_.end(kMonths[m]);
  }
  w_.raw("</contasAno>");
}

void Writer::rend_pf() {
  MonthTable t;
  BUSRENDPF(t, true, "");
  for (const auto& p : d_.IMP06) {
    if (p.I6_3 < Decimal(30) || p.I6_3 > Decimal(34)) continue;
    for (int m = 0; m < 12; ++m) {
      t.rec_mensal[m][7] += p.*kI6_4m[m];
      t.rec_mensal[12][7] += p.*kI6_4m[m];
    }
  }
  const Decimal* y = t.rec_mensal[12];
  const Decimal* a = t.arecpf[12];
  w_.open("rendPFTitular");
  w_.S("NITPISPASEP", v_.NIT_TIT);
  w_.N("totalAlugueis", a[2]);
  w_.N("totalDarfPago", y[8]);
  w_.N("totalDependentes", y[5]);
  w_.N("totalExterior", y[3]);
  w_.L("totalImpostoPagoExteriorCompensar", "0,00");
  w_.N("totalLivroCaixa", y[4]);
  w_.N("totalNumDependentes", Decimal(dependants_));
  w_.N("totalOutros", a[3]);
  w_.N("totalPensao", y[7]);
  w_.N("totalPessoaFisica", a[1]);
  w_.N("totalPrevidencia", y[6], OPEN);
  month_elements(t, true);
  if (a[1] > kZero) contas_ano(t, true, "");
  w_.end("rendPFTitular");

  auto totals = [&](const MonthTable& tt, Close last) {
    w_.N("totalAlugueis", tt.arecpf[12][2]);
    w_.N("totalDarfPago", tt.rec_mensal[12][8]);
    w_.L("totalDependentes", "0,00");
    w_.N("totalExterior", tt.rec_mensal[12][3]);
    w_.L("totalImpostoPagoExteriorCompensar", "0,00");
    w_.N("totalLivroCaixa", tt.rec_mensal[12][4]);
    w_.N("totalOutros", tt.arecpf[12][3]);
    w_.L("totalPensao", "0,00");
    w_.N("totalPessoaFisica", tt.arecpf[12][1]);
    w_.N("totalPrevidencia", tt.rec_mensal[12][6], last);
  };
  MonthTable all;
  if (!family_.empty() && BUSRENDPF(all, false, "99999999999")) {
    w_.open("rendPFDependente");
    w_.S("tipoItens", "serpro.ppgd.irpf.rendpf.ItemRendPFDependente");
    totals(all, OPEN);
    for (const Dependant& dep : family_) {
      MonthTable one;
      if (!BUSRENDPF(one, false, dep.cpf)) continue;
      w_.open("item");
      w_.C("cpf", dep.cpf);
      w_.N("fooValoresPreenchidos", kZero, OPEN);
      w_.open("rendimentos");
      w_.S("NITPISPASEP", dep.nit);
      totals(one, OPEN);
      month_elements(one, false);
      if (one.arecpf[12][1] > kZero) contas_ano(one, false, dep.cpf);
      w_.end("rendimentos");
      w_.end("item");
    }
    w_.end("rendPFDependente");
  } else {
    w_.open("rendPFDependente");
    w_.L("tipoItens", "serpro.ppgd.irpf.rendpf.ItemRendPFDependente");
    for (const char* n : {"totalAlugueis", "totalDarfPago", "totalDependentes", "totalExterior",
                          "totalImpostoPagoExteriorCompensar", "totalLivroCaixa", "totalOutros", "totalPensao",
                          "totalPessoaFisica"})
      w_.L(n, "0,00");
    w_.L("totalPrevidencia", "0,00", SELF);
  }
}

void Writer::rend_acm() {
  w_.open("rendAcm");
  w_.N("totalRendRecebAcumuladamente", kZero, OPEN);
  for (int side = 0; side < 2; ++side) {
    const bool dependants = side == 1;
    const char* coll = dependants ? "colecaoRendAcmDependente" : "colecaoRendAcmTitular";
    w_.open(coll);
    w_.S("tipoItens", dependants ? "serpro.ppgd.irpf.rendacm.RendAcmDependente" : "serpro.ppgd.irpf.rendacm.RendAcmTitular");
    // [0] "Ajuste" (TIPOCR = "S"), [1] "Exclusiva".
    Decimal prev[2], irrf[2], pensao[2], income[2], due;
    std::vector<const R2*> lines;
    for (const auto& r : d_.IMP02) {
      if (!is(r.I1_1, "A") || is(r.I1_11, "N") != dependants) continue;
      lines.push_back(&r);
      int k = is(r.TIPOCR, "S") ? 0 : 1;
      prev[k] += r.I1_6;
      irrf[k] += r.I1_5;
      pensao[k] += r.I1_12;
      income[k] += r.I1_4;
      if (k == 1) due += r.I1_20;
    }
    w_.N("totaisContribuicaoPrevOficial", prev[0] + prev[1]);
    w_.N("totaisContribuicaoPrevOficialAjuste", prev[0]);
    w_.N("totaisContribuicaoPrevOficialExclusiva", prev[1]);
    w_.N("totaisImpostoDevidoRRA", due);
    w_.N("totaisImpostoRetidoFonte", irrf[0] + irrf[1]);
    w_.N("totaisImpostoRetidoFonteAjuste", irrf[0]);
    w_.N("totaisImpostoRetidoFonteExclusiva", irrf[1]);
    w_.N("totaisPensaoAlimenticia", pensao[0] + pensao[1]);
    w_.N("totaisPensaoAlimenticiaAjuste", pensao[0]);
    w_.N("totaisPensaoAlimenticiaExclusiva", pensao[1]);
    w_.N("totaisRendRecebidos", income[0] + income[1]);
    w_.N("totaisRendRecebidosAjuste", income[0]);
    w_.N("totaisRendRecebidosExclusiva", income[1], OPEN);
    if (income[0] + income[1] > kZero)
      for (const R2* r : lines) {
        w_.open("item");
        w_.N("contribuicaoPrevOficial", r->I1_6);
        if (dependants) w_.C("cpfDependente", r->I1_8);
        w_.N("impostoDevidoRRA", r->I1_20);
        w_.N("impostoRetidoFonte", r->I1_5);
        w_.M2("mesRecebimento", r->I1_36);
        w_.S("niFontePagadora", r->I1_3);
        w_.T("nomeFontePagadora", r->I1_2);
        w_.N1("numMeses", r->I1_21);
        w_.S("opcaoTributacao", is(r->TIPOCR, "S") ? "A" : "E");
        w_.N("pensaoAlimenticia", r->I1_12);
        w_.N("rendRecebidos", r->I1_4, OPEN);
        w_.open("pensaoAlimenticiaQuadroAuxiliar");
        w_.S("tipoItens", "serpro.ppgd.irpf.rendpf.ItemQuadroPensaoAlimenticia");
        w_.N("totais", r->I1_12, OPEN);
        if (r->I1_12 > kZero) {
          std::string receiver;
          for (const auto& f : d_.IMP03)
            if (filled(r->I1_22) && trim(f.CPFDEPEN) == trim(r->I1_22)) {
              receiver = f.NOMEDEPEN;
              break;
            }
          w_.open("item");
          w_.T("alimentando", receiver);
          w_.N("valor", r->I1_12, SELF);
        }
        w_.end("pensaoAlimenticiaQuadroAuxiliar");
        w_.end("item");
      }
    w_.end(coll);
  }
  w_.end("rendAcm");
}

// An auxiliary table (ENCHEQUADRO): its total and, when above zero, one item per legal-entity
// income line whose field is above zero.
void Writer::quadro(int number, const char* element, const char* cls, Decimal total, Decimal R2::* field, int form) {
  w_.open(element);
  w_.S("tipoItens", std::string("serpro.ppgd.irpf.") + cls);
  if (number == 5) {
    w_.N("totais", total + ill_13_);
    w_.N("total13Salario", ill_13_);
    w_.N("totalIRRF13SalarioDependentes", ill_irrf13_[1]);
    w_.N("totalIRRF13SalarioTitular", ill_irrf13_[0]);
    w_.N("totalIRRFDependentes", ill_irrf_[1]);
    w_.N("totalIRRFTitular", ill_irrf_[0]);
    w_.N("totalPrevidenciaOficialDependentes", ill_prev_[1]);
    w_.N("totalPrevidenciaOficialTitular", ill_prev_[0]);
    w_.N("totalRendimento", total, OPEN);
  } else {
    w_.N("totais", total, OPEN);
  }
  if (total > kZero)
    for (const auto& r : d_.IMP02) {
      bool holder = is(r.I1_1, "J");
      if ((!holder && !is(r.I1_1, "D")) || !(r.*field > kZero)) continue;
      auto beneficiary = [&] {
        if (holder) w_.S("cpfBeneficiario", cpf_);
        else w_.C("cpfBeneficiario", r.I1_8);
      };
      const char* kind = holder ? "Titular" : "Dependente";
      w_.open("item");
      switch (form) {
        case 1:
          w_.S("cnpjEmpresa", r.I1_3);
          beneficiary();
          w_.T("nomeFonte", r.I1_2);
          w_.S("tipoBeneficiario", kind);
          w_.N("valor", r.*field, SELF);
          break;
        case 2:
          beneficiary();
          w_.S("niDoadorEspolio", r.I1_3);
          w_.T("nomeDoadorEspolio", r.I1_2);
          w_.S("tipoBeneficiario", kind);
          w_.N("valor", r.*field, SELF);
          break;
        case 4:
          beneficiary();
          w_.S("tipoBeneficiario", kind);
          w_.N("valor", r.*field, SELF);
          break;
        case 5:
          w_.S("cnpjEmpresa", r.I1_3);
          beneficiary();
          w_.T("descricaoRendimento", r.I1_35);
          w_.T("nomeFonte", r.I1_2);
          w_.S("tipoBeneficiario", kind);
          w_.N("valor", r.*field, SELF);
          break;
        case 6:
          beneficiary();
          w_.S("niEmpresa", r.I1_3);
          w_.T("nomeFonte", r.I1_2);
          w_.S("tipoBeneficiario", kind);
          w_.N("valor", r.I1_18);
          w_.N("valor13Salario", r.I1_7);
          w_.N("valorIRRF", r.I1_5);
          w_.N("valorIRRF13Salario", r.I1_39);
          w_.N("valorPrevidenciaOficial", r.I1_6);
          w_.N("valorTotal", r.I1_18 + r.I1_7, SELF);
          break;
      }
    }
  if (number == 4) w_.raw(" ");
  w_.end(element);
}

void Writer::rend_isentos() {
  const Vars& v = v_;
  w_.open("rendIsentos");
  w_.N("bensPequenoValorInformado", v.I3_04GCPV);
  w_.N("bensPequenoValorTransportado", v.I3_04GCPVC);
  w_.N("bolsaEstudos", v.I3_01);
  w_.N("capitalApolices", v.I3_02);
  w_.N("ganhosCapitalOuro", v.I3_19);
  w_.N("ganhosLiquidosAcoes", v.I3_18);
  w_.N("impostoRendasAnterioresCompensadoJudicialmente", v.I3_12);
  w_.N("incorporacaoReservaCapital", v.I3_14);
  w_.N("indenizacoes", v.I3_03);
  w_.N("lucroAlienacao", v.I3_04);
  w_.N("lucroRecebido", v.I3_05);
  w_.N("meacaoDissolucao", v.I3_17);
  w_.N("medicosResidentes", v.I3_15);
  w_.N("moedaEstrangeiraEspecieInformado", v.I3_04EXTR);
  w_.N("outros", v.I3_24);
  w_.N("outrosBensImoveisGCAPTransportado", v.I3_04REDUC);
  w_.N("outrosBensImoveisInformado", v.I3_04REDU);
  w_.N("outrosBensImoveisTransportado", v.I3_04REDUC);
  w_.N("parcIsentaAposentadoria", v.I3_06);
  w_.N("parcIsentaAtivRural", v.I3_11);
  w_.N("pensao", v.I3_07);
  w_.N("poupanca", v.I3_08);
  w_.N("recuperacaoPrejuizosBolsaValores", v.I3_20);
  w_.N("rendAssalariadosMoedaEstrangeira", v.I3_13);
  w_.N("rendSocio", v.I3_09);
  w_.N("restituicaoImpostoRendaAnosAnteriores", v.I3_23);
  w_.N("somaBensPequenoValor", v.I3_04GCPV);
  w_.N("somaOutrosBensImoveis", v.I3_04REDU);
  w_.N("somaUnicoImovel", v.I3_04UNIC);
  w_.N("total", v.I13_44);
  w_.N("totalInformado", v.I3_04GCPV + v.I3_04UNIC + v.I3_04REDU + v.I3_04EXTR);
  w_.N("totalTransportado", v.I3_04);
  w_.N("transferencias", v.I3_10);
  w_.N("transportadorCargas", v.I3_21);
  w_.N("transportadorPassageiros", v.I3_22);
  w_.N("unicoImovelInformado", v.I3_04UNIC);
  w_.N("unicoImovelTransportado", v.I3_04UNICC);
  w_.N("voluntariosCopa", kZero, OPEN);
  quadro(1, "bolsaEstudosQuadroAuxiliar", "ItemQuadroTransporteDetalhado", v.I3_01, &R2::I1_29, 1);
  quadro(2, "indenizacoesQuadroAuxiliar", "ItemQuadroRendimentosNI", v.I3_03, &R2::I1_30, 1);
  quadro(3, "lucroRecebidoQuadroAuxiliar", "ItemQuadroTransporteDetalhado", v.I3_05, &R2::I1_15, 1);
  quadro(4, "parcIsentaAposentadoriaQuadroAuxiliar", "ItemQuadroTransporteDetalhado", v.I3_06, &R2::I1_17, 1);
  quadro(5, "pensaoQuadroAuxiliar", "ItemQuadroPensaoMolestiaGrave", v.I3_07, &R2::I1_18, 6);
  quadro(6, "poupancaQuadroAuxiliar", "ItemQuadroPensaoTransporteDetalhado", v.I3_08, &R2::I1_37, 1);
  quadro(7, "rendSocioQuadroAuxiliar", "ItemQuadroTransporteDetalhado", v.I3_09, &R2::I1_16, 1);
  quadro(8, "transferenciasQuadroAuxiliar", "ItemQuadroTransferenciaPatrimonial", v.I3_10, &R2::I1_23, 2);
  quadro(9, "impostoRendasAnterioresCompensadoJudicialmenteQuadroAuxiliar", "ItemQuadroRendimentosNI", v.I3_12,
         &R2::I1_31, 1);
  quadro(10, "rendAssalariadoMoedaEstrangeiraQuadroAuxiliar", "ItemQuadroTransporteDetalhado", v.I3_13, &R2::I1_13, 1);
  quadro(11, "incorporacaoReservaCapitalQuadroAuxiliar", "ItemQuadroTransporteDetalhado", v.I3_14, &R2::I1_14, 1);
  quadro(12, "medicosResidentesQuadroAuxiliar", "ItemQuadroTransporteDetalhado", v.I3_15, &R2::I1_24, 1);
  quadro(13, "voluntariosCopaQuadroAuxiliar", "ItemQuadroTransporteDetalhado", v.I3_16, &R2::I1_25, 1);
  quadro(14, "meacaoDissolucaoQuadroAuxiliar", "ItemQuadroMeacaoDissolucao", v.I3_17, &R2::I1_26, 4);
  quadro(15, "ganhosLiquidosAcoesQuadroAuxiliar", "ItemQuadroGanhosAcoesOuro", v.I3_18, &R2::I1_27, 4);
  quadro(16, "ganhosCapitalOuroQuadroAuxiliar", "ItemQuadroGanhosAcoesOuro", v.I3_19, &R2::I1_28, 4);
  quadro(17, "outrosQuadroAuxiliar", "ItemQuadroOutrosRendimentos", v.I3_24, &R2::I1_9, 5);
  w_.end("rendIsentos");
}

void Writer::rend_exclusiva() {
  const Vars& v = v_;
  w_.open("rendTributacaoExclusiva");
  w_.N("decimoTerceiro", dec13_[0]);
  w_.N("decimoTerceiroDependentes", dec13_[1]);
  w_.N("ganhosCapital", v.I4_02);
  w_.N("ganhosCapitalEmEspecie", v.I4_12);
  w_.N("ganhosCapitalEstrangeira", v.I4_11);
  w_.N("ganhosRendaVariavel", v.I4_03);
  w_.N("jurosCapitalProprio", v.I4_08);
  w_.N("outros", v.I4_10);
  w_.N("participacaoLucrosResultados", v.I4_09);
  w_.N("rendAplicacoes", v.I4_04);
  w_.N("rraDependentes", v.I4_07);
  w_.N("rraTitular", v.I4_05);
  w_.N("total", v.I13_45, OPEN);
  quadro(18, "rendAplicacoesQuadroAuxiliar", "ItemQuadroTransporteDetalhado", v.I4_04, &R2::I1_38, 1);
  quadro(19, "outrosQuadroAuxiliar", "ItemQuadroOutrosRendimentos", v.I4_10, &R2::I1_34, 5);
  quadro(20, "jurosCapitalProprioQuadroAuxiliar", "ItemQuadroTransporteDetalhado", v.I4_08, &R2::I1_32, 1);
  quadro(21, "participacaoLucrosResultadosQuadroAuxiliar", "ItemQuadroTransporteDetalhado", v.I4_09, &R2::I1_33, 1);
  w_.end("rendTributacaoExclusiva");
}

void Writer::imposto_pago() {
  const Vars& v = v_;
  w_.open("impostoPago");
  w_.N("carneLeaoDependentes", v.I13_30);
  w_.N("carneLeaoTitular", v.I13_29);
  w_.N("impostoComplementar", v.I13_31);
  w_.N("impostoDevidoComRendExterior", v.I13_26);
  w_.L("impostoDevidoSemRendExterior", "0,00");
  w_.N("impostoPagoExterior", v.IR_EXTER);
  w_.N("impostoRetidoFonte", v.I13_33);
  w_.N("impostoRetidoFonteDependentes", v.I13_28);
  w_.N("impostoRetidoFonteTitular", v.I13_27);
  w_.N("limiteImpPagoExterior", v.I13_32, SELF);
  w_.open("herdeiros");
  w_.T("tipoItens", "serpro.ppgd.irpf.herdeiros.Herdeiro", OPEN);
  for (const auto& r : d_.IMP03) {
    if (!filled(r.NOMEDEPEN) || r.CODIDEPEN < Decimal(100)) continue;
    w_.open("item");
    w_.S("niHerdeiro", r.CPFHERDE);
    w_.T("nome", r.NOMEDEPEN, SELF);
  }
  w_.raw(" ");
  w_.end("herdeiros");
}

int code_of(const R6& p) { return static_cast<int>(p.I6_3.whole()); }

void Writer::payments() {
  for (const auto& p : d_.IMP06) {
    if (!filled(p.I6_1)) continue;
    int c = code_of(p);
    if (c == 98) electoral_ += p.I6_4;
    if (c == 90 || c == 98) continue;
    ++payments_count_;
    if (c == 1 || c == 2) instrucao_ += p.I6_4;
    else if (c >= 8 && c <= 26) medicas_ += p.I6_4 - p.I6_5;
    else if (c == 30 || c == 31) pensao_ += p.I6_4;
    else if (c == 33 || c == 34) cartoral_ += p.I6_4;
    else if (c == 36 || c == 38) fapi_ += p.I6_4;
    else if (c == 37) funpresp_ += p.I6_4;
    else if (c == 39) {
      eca_gross_ += p.I6_4;
      eca_net_ += p.I6_4 - p.I6_5;
      ++eca_count_;
    } else if (c >= 40 && c <= 48) {
      incentivo_ += p.I6_4;
      ++incentive_count_;
    } else if (c == 50) {
      domestico_ += p.I6_4;
    }
  }
  w_.flush();
  w_.open("pagamentos");
  w_.S("tipoItens", "serpro.ppgd.irpf.pagamentos.Pagamento");
  w_.N("totalContribEmpregadoDomestico", domestico_);
  w_.N("totalContribuicaoFAPI", fapi_);
  w_.N("totalContribuicaoFunpresp", funpresp_);
  w_.N("totalDeducoesInstrucao", instrucao_);
  w_.N("totalDespesasMedicas", medicas_);
  w_.N("totalPensao", pensao_);
  w_.N("totalPensaoCartoral", cartoral_);
  w_.NI("ultimoIndiceGerado", Decimal(payments_count_ > 0 ? payments_count_ - 1 : 0), OPEN);
  int index = 0;
  for (const auto& p : d_.IMP06) {
    int c = code_of(p);
    if (!filled(p.I6_1) || c == 90 || c == 98) continue;
    if (c == 0) {
      op_.AVISOSN("ATENÇÃO! Código em branco (0) nos Pagamentos Efetuados!"_cp);
      continue;
    }
    if ((c >= 39 && c <= 49) || c == 80 || c == 81) continue;
    int written = c == 91 ? 60 : c == 92 ? 61 : c == 93 ? 62 : c == 94 ? 66 : c == 95 ? 70 : c == 96 ? 76
                : c == 97 ? 99 : c;
    Decimal nondeductible = (written < 30 || written == 50) ? p.I6_5 : kZero;
    std::string kind = "T", name, person_cpf;
    if (!p.I6_6.is_zero()) {
      kind = "D";
      for (const Dependant& dep : family_)
        if (dep.number == p.I6_6) {
          name = dep.name;
          person_cpf = dep.cpf;
          if (dep.code == Decimal(98) || dep.code == Decimal(99)) kind = "A";
          break;
        }
    }
    if (written < 1 || written > 34) person_cpf.clear();
    w_.open("item");
    w_.S("codigo", base::STRZERO(Decimal(written), 2));
    if (kind == "A") {
      if (written >= 30 && written <= 34) w_.S("cpfAlimentando", "");
      else w_.C("cpfAlimentando", person_cpf);
      w_.S("cpfDependente", "");
    } else if (kind == "D") {
      w_.S("cpfAlimentando", "");
      w_.C("cpfDependente", person_cpf);
    } else {
      w_.S("cpfAlimentando", "");
      w_.S("cpfDependente", "");
    }
    w_.T("dependenteOuAlimentando", name);
    w_.NI("indice", Decimal(index++));
    if (written == 50) {
      w_.S("niBeneficiario", digits_of(p.I6_7));
      w_.S("nitEmpregadoDomestico", digits_of(p.I6_2));
    } else {
      w_.S("niBeneficiario", digits_of(p.I6_2));
      w_.S("nitEmpregadoDomestico", "");
    }
    w_.T("nomeBeneficiario", without_punctuation(p.I6_1));
    w_.N("parcelaNaoDedutivel", nondeductible);
    w_.S("tipo", kind);
    w_.N("valorPago", p.I6_4, SELF);
  }
  w_.end("pagamentos");
  w_.open("doacoes");
  w_.S("tipoItens", "serpro.ppgd.irpf.doacoes.Doacao");
  w_.N("totalDeducaoIncentivo", incentivo_);
  w_.NI("ultimoIndiceGerado", Decimal(incentive_count_), OPEN);
  for (const auto& p : d_.IMP06) {
    int c = code_of(p);
    if (!((c >= 40 && c <= 49) || c == 80 || c == 81)) continue;
    w_.open("item");
    w_.NI("codigo", Decimal(c == 49 ? 99 : c));
    w_.L("indice", "");
    w_.T("niBeneficiario", p.I6_2);
    w_.T("nomeBeneficiario", without_punctuation(p.I6_1));
    w_.L("parcelaNaoDedutivel", "0,00");
    w_.N("valorPago", p.I6_4, SELF);
  }
  w_.end("doacoes");
  w_.flush();
}

void Writer::bens() {
  const Vars& v = v_;
  const bool final_decl = is(v.DecFinal, "S");
  Decimal last;
  for (const auto& a : d_.IMP04)
    if (!a.I7_1.is_zero()) last = a.I7_1;
  w_.open("bens");
  w_.S("tipoItens", "serpro.ppgd.irpf.bens.Bem");
  w_.N("totalExercicioAnterior", v.I13_39);
  w_.N("totalExercicioAtual", v.I13_40);
  w_.NI("ultimoIndiceGerado", last, OPEN);
  for (const auto& a : d_.IMP04) {
    if (!filled(a.I7_2)) continue;
    const bool abroad = is(a.I7_7, "S");
    const bool registered = is(a.REGISTRO, "S");
    const int code = static_cast<int>(a.I7_5.whole());
    w_.open("item");
    w_.S("agencia", a.AGENCBAN);
    w_.N("areaTotal", a.AREAIMO);
    w_.T("bairro", a.BAIRIMO);
    w_.S("cep", a.CEPIMO);
    w_.T("cidade", abroad ? std::string(a.MUNICIMO) : std::string());
    w_.S("codigo", two_digits(a.I7_5));
    w_.T("complemento", a.COMPIMO);
    w_.S("conta", a.CONTABAN);
    w_.D("dataAquisicao", a.DATA_IMO);
    w_.T("discriminacao", a.I7_2);
    w_.S("dvConta", a.DVBAN);
    w_.NI("indice", a.I7_1);
    w_.T("logradouro", a.ENDEIMO);
    if (registered) w_.T("matricula", a.MATRICU);
    w_.T("municipio", a.CODMIMO);
    w_.S("niEmpresa", punctuated_ni(a.CPF_CNPJ));
    w_.T("nomeCartorio", registered ? std::string(a.CARTORIO) : std::string());
    w_.T("nomeMunicipio", abroad ? std::string() : std::string(a.MUNICIMO));
    if (abroad) {
      std::string country = in_.country_name ? in_.country_name(trim(a.I7_8)) : std::string();
      w_.T("nomePais", trim(a.I7_8) + " - " + trim(country));
      w_.T("numero", a.NUMIMO);
      w_.S("pais", a.I7_8);
    } else {
      w_.L("nomePais", final_decl ? "105 - Brasil" : "Brasil");
      w_.T("numero", a.NUMIMO);
      w_.L("pais", "105");
    }
    w_.S("registrado", is(a.REGISTRO, "N") ? "0" : registered ? "1" : "2");
    w_.T("registro", a.LIVRORG);
    std::string reg;
    switch (code) {
      case 1: case 2: case 3: case 11: case 12: case 13: case 15: case 18: case 19: reg = a.REG_IPTU; break;
      case 14: reg = a.REG_NIRF; break;
      case 21: reg = abroad ? a.REG_AVI : a.RENAVAM; break;
      case 22: reg = a.REG_AVI; break;
      case 23: reg = a.REG_BAR; break;
      default: break;
    }
    w_.T("registroBem", reg);
    w_.S("uf", a.UFIMO);
    w_.S("unidade", is(a.UNIDADE, "S") ? "0" : is(a.UNIDADE, "N") ? "1" : "2");
    w_.N("valorExercicioAnterior", a.I7_3);
    w_.N("valorExercicioAtual", a.I7_4, OPEN);
    w_.open("participacoesInventario");
    w_.S("tipoItens", "serpro.ppgd.irpf.bens.ItemPercentualParticipacaoInvetario");
    if (final_decl) {
      Decimal total;
      for (const auto& h : d_.IMP20)
        if (h.REFEREN == a.I7_6) total += h.PERCENT;
      w_.N0("totalPercentual", total, OPEN);
      if (total > kZero)
        for (const auto& h : d_.IMP20) {
          if (h.REFEREN != a.I7_6) continue;
          w_.open("item");
          w_.S("ni", h.CPFHERDE);
          w_.T("nome", h.NOMEDEPEN);
          w_.N("percentual", h.PERCENT, SELF);
        }
      w_.end("participacoesInventario");
    } else {
      w_.L("totalPercentual", "0", SELF);
    }
    w_.end("item");
    w_.flush();
  }
  w_.end("bens");
  w_.flush();
}

void Writer::dividas() {
  Decimal before, now, paid, last;
  for (const auto& r : d_.IMP05) {
    before += r.I8_3;
    now += r.I8_4;
    paid += r.I8_7;
    if (!r.I8_1.is_zero()) last = r.I8_1;
  }
  // The stored totals are replaced by the debts' own sums for the rest of the document.
  debts_before_ = before;
  debts_now_ = now;
  w_.open("dividas");
  w_.S("tipoItens", "serpro.ppgd.irpf.dividas.Divida");
  w_.N("totalExercicioAnterior", before);
  w_.N("totalExercicioAtual", now);
  w_.N("totalPgtoAnual", paid);
  w_.NI("ultimoIndiceGerado", last, OPEN);
  for (const auto& r : d_.IMP05) {
    if (!filled(r.I8_2)) continue;
    w_.open("item");
    w_.S("codigo", two_digits(r.I8_5));
    w_.T("discriminacao", r.I8_2);
    w_.N("valorExercicioAnterior", r.I8_3);
    w_.N("valorExercicioAtual", r.I8_4);
    w_.N("valorPgtoAnual", r.I8_7, SELF);
    w_.flush();
  }
  w_.end("dividas");
}

void Writer::espolio() {
  const Vars& v = v_;
  const bool executor = filled(v.CpfInvent);
  const int form = executor && is(v.DecFinal, "S") ? 1 : executor ? 2 : 3;
  w_.open("espolio");
  if (form == 1) {
    w_.NI("anoObito", v.AnoObito);
    w_.T("comarca", v.Comarca);
    w_.S("ConjugeMeeiro", is(v.Meeiro, "S") ? "1" : "0");
    w_.S("cpfInventariante", v.CpfInvent);
    w_.D("dtDecisaoJud", v.DataParti);
    w_.D("dtTransito", v.Datadecis);
    w_.T("endInventariante", base::SUBSTR(v.EndInvent, 0, 70));
    w_.T("idVaraCivil", v.VaraCivil);
    w_.S("InventarioConjunto", is(v.Morte2, "S") && is(v.InvConj, "S") ? "1" : "0");
    w_.S("morteAmbosConjuges", is(v.Morte2, "S") ? "2" : "0");
    w_.T("nomeConjugeCompanheiro", v.NomCompa);
    w_.T("nomeInventariante", v.NomInvent);
    w_.S("numProcessoJudicial", v.nroProces);
    w_.L("tipoJudicial", is(v.DecJudi, "S") ? "1" : "0");
    w_.S("uf", v.UFProces, OPEN);
    w_.open("escrituracaoPublica");
    std::string cnpj = base::PADR(v.CnpjCarto, 14);
    w_.S("cnpjCartorio", cnpj.substr(0, 2) + "." + cnpj.substr(2, 3) + "." + cnpj.substr(5, 3) + "/" +
                             cnpj.substr(8, 4) + "-" + cnpj.substr(12, 2));
    w_.D("dataLavratura", v.DataLavra);
    w_.NI("folhas", v.FolhCarto);
    w_.NI("livro", v.Livrcarto);
    w_.T("municipio", v.MuniCarto);
    w_.T("nome", base::SUBSTR(v.NomeCarto, 0, 60));
    w_.S("uf", v.UFProces, SELF);
  } else {
    const bool two = form == 2;
    w_.L("anoObito", "");
    w_.L("comarca", "");
    w_.L("conjugeMeeiro", two ? "0" : "");
    if (two) w_.S("cpfInventariante", v.CpfInvent);
    else w_.L("cpfInventariante", "");
    w_.L("dtDecisaoJud", "");
    w_.L("dtTransito", "");
    if (two) w_.T("endInventariante", base::SUBSTR(v.EndInvent, 0, 70));
    else w_.L("endInventariante", "");
    w_.L("idVaraCivil", "");
    w_.L("InventarioConjunto", two ? "0" : "");
    w_.L("morteAmbosConjuges", two ? "0" : "");
    w_.L("nomeConjugeCompanheiro", "");
    if (two) w_.T("nomeInventariante", v.NomInvent);
    else w_.L("nomeInventariante", "");
    w_.L("numProcessoJudicial", "");
    w_.L("tipoJudicial", two ? "1" : "");
    if (two) w_.S("uf", v.UFProces, OPEN);
    else w_.L("uf", "", OPEN);
    w_.open("escrituracaoPublica");
    for (const char* n : {"cnpjCartorio", "dataLavratura", "folhas", "livro", "municipio", "nome"}) w_.L(n, "");
    w_.L("uf", "", SELF);
  }
  w_.end("espolio");
}

// The bank account of the refund or of the automatic debit, and the debit question.
void Writer::banking() {
  const Vars& v = v_;
  despadrao_ = tax::DESPADRAO(v.I13_08);
  std::string agency = base::Mask::parse("@ !!!!!-!").format(std::string_view(v.AGENCIA));
  agencia_ = trim(base::SUBSTR(agency, 0, 5));
  if (agencia_.size() == 5 && agencia_[0] == '0') agencia_.erase(0, 1);
  dv_agencia_ = base::SUBSTR(v.AGENCIA, 5, 1);
  banco_ = v.BANCO;
  std::string account = trim(without_punctuation(v.CONTACO));
  if (!account.empty()) {
    dv_conta_ = account.substr(account.size() - 1);
    account.pop_back();
  }
  if (trim(banco_) == "104") {
    operacao_ = base::SUBSTR(account, 0, 3);
    conta_ = base::SUBSTR(account, 3, 8);
  } else {
    operacao_ = "   ";
    conta_ = account;
  }
  const Date april1(tax::kYear.NANOBASE + 1, 4, 1);
  const bool quotas = v.QTD_QUOTA > kZero;
  std::string debit = trim(v.DEBITAUT);
  if (debit.empty() && quotas) {
    bool one_after_april = v.QTD_QUOTA == Decimal(1) && in_.today > april1;
    std::string* cquer = in_.cquer;
    if (!one_after_april && (!cquer || *cquer == "1" || *cquer == "2")) {
      base::Box box;
      box.lines = {"Nao esta marcado a opcao para o debito automatico", " 1) Marque agora.", " 2) Nao marque.  ",
                   " 3) Nao pergunte mais nessa sessao "};
      box.mode = base::BOX_1_2_3;
      box.batch_answer = "2";
      std::string answer = op_.AVISOSN(box);
      if (cquer && (answer == "1" || answer == "2" || answer == "3")) *cquer = answer;
      if (answer == "1") {
        if (filled(banco_) || filled(agencia_)) {
          debit = "S";
          debit_authorised_ = true;
        } else {
          op_.AVISOSN("Para o débito automático é necessário o número do Banco/Agência"_cp);
        }
      }
    }
  }
  if (debit != "S") {
    debito_ = "N";
    primeira_quota_ = "0";
    if (quotas) agencia_ = dv_agencia_ = banco_ = conta_ = dv_conta_ = "";
  } else {
    debito_ = "autorizado";
    primeira_quota_ = quotas && in_.today < april1 ? "1" : "0";
  }
}

void Writer::resumo() {
  const Vars& v = v_;
  w_.raw("<resumo>");
  w_.open("outrasInformacoes");
  w_.N("bensDireitosExercicioAnterior", v.I13_39);
  w_.N("bensDireitosExercicioAtual", v.I13_40);
  w_.N("depositosJudiciais", judicial_deposits_);
  w_.N("dividasOnusReaisExercicioAnterior", debts_before_);
  w_.N("dividasOnusReaisExercicioAtual", debts_now_);
  w_.N("impostoDevidoGCAP", v.I13_46);
  w_.L("impostoDevidoGCME", "0,00");
  w_.N("impostoDevidoRendaVariavel", v.I13_47);
  w_.N("impostoDiferidoGCAP", v.I13_46);
  w_.N("impostoPagoGCAP", v.I13_46);
  w_.L("impostoPagoME", "0,00");
  w_.N("impostoPagoSobreRendaVariavel", v.I13_47);
  w_.N("informacoesConjuge", v.I13_43);
  w_.N("rendIsentosNaoTributaveis", v.I13_44);
  w_.N("rendIsentosTributacaoExclusiva", v.I13_45);
  w_.N("rendIsentosTributaveisExigibilidadeSuspensa", v.I13_44);
  w_.N("totalDoacoesCampanhasEleitorais", electoral_);
  w_.N("totalImpostoRetidoNaFonte", v.I13_27 + v.I13_28, SELF);
  w_.open("calculoImposto");
  w_.S("agencia", agencia_);
  w_.S("banco", banco_);
  w_.N("baseCalculo", v.I13_20);
  w_.N("carneLeaoDependentes", v.I13_30);
  w_.N("carneLeaoTitular", v.I13_29);
  w_.S("contaCredito", conta_);
  w_.N("deducaoIncentivo", v.I13_22);
  w_.N("descontoSimplificado", despadrao_);
  w_.S("dvAgencia", dv_agencia_);
  w_.S("dvContaCredito", dv_conta_);
  w_.N("imposto", v.I13_21);
  w_.N("impostoComplementar", v.I13_31);
  w_.N("impostoDevido", v.I13_23);
  w_.N("impostoDevidoI", v.I13_23 - v.I13_24);
  w_.N("impostoDevidoII", v.I13_23 - v.I13_24);
  w_.N("impostoDevidoRRA", v.I13_25);
  w_.L("impostoEspecie", "0,00");
  w_.N("impostoPagoExterior", v.I13_32);
  w_.N("impostoRestituir", v.I13_38);
  w_.N("impostoRetidoFonteDependentes", v.I13_28);
  w_.N("impostoRetidoFonteLei11033", v.I13_33);
  w_.N("impostoRetidoFonteTitular", v.I13_27);
  w_.N("impostoRetidoRRA", v.I13_34);
  w_.L("operacao", operacao_);
  w_.N("rendAcmDependentes", v.I13_06);
  w_.N("rendAcmTitular", v.I13_05);
  w_.N("rendPFEXTRecebidoDependentes", v.I13_04 + v.I13_50);
  w_.N("rendPFEXTRecebidoTitular", v.I13_03 + v.I13_49);
  w_.N("rendPJRecebidoDependentes", v.I13_02);
  w_.N("rendPJRecebidoTitular", v.I13_01);
  w_.N("rendTributavelAR", v.I13_07);
  w_.N("saldoImpostoPagar", v.QTD_QUOTA);
  w_.N("totalContribEmpregadoDomestico", v.I13_24);
  w_.N("totalImpostoPago", v.I13_35);
  w_.N("totalResultadosTributaveis", v.I13_08, OPEN);
  w_.open("parcelamento");
  w_.S("debitoAutomatico", debito_);
  w_.S("indicadorPrimeiraQuota", primeira_quota_);
  w_.N0("numQuotas", v.QTD_QUOTA);
  w_.N("valorQuota", v.I13_37, SELF);
  w_.open("identificadorDec");
  IDENTIF(w_, v, in_.now);
  w_.end("calculoImposto");
  w_.open("rendimentosTributaveisDeducoes");
  w_.N("dependentes", v.I13_12);
  w_.N("despesasInstrucao", v.I13_13);
  w_.N("despesasMedicas", medicas_);
  w_.N("livroCaixa", v.I13_18);
  w_.N("pensaoAlimenticia", pensao_);
  w_.N("pensaoAlimenticiaRRA", v.I13_17);
  w_.N("pensaoCartoral", v.I13_16);
  w_.N("previdenciaFAPI", v.I13_11);
  w_.N("previdenciaOficial", v.I13_09);
  w_.N("previdenciaOficialRRA", v.I13_10);
  w_.N("rendRecebidoAcmDependentes", v.I13_06);
  w_.N("rendRecebidoAcmTitular", v.I13_05);
  w_.N("rendRecebidoPFEXTDependentes", v.I13_04 + v.I13_50);
  w_.N("rendRecebidoPFEXTTitular", v.I13_03 + v.I13_49);
  w_.N("rendRecebidoPJDependentes", v.I13_02);
  w_.N("rendRecebidoPJTitular", v.I13_01);
  w_.N("rendTributavelAR", v.I13_07);
  w_.N("totalDeducoes", v.I13_19);
  w_.N("totalRendimentos", v.I13_08, SELF);
  w_.raw(" ");
  w_.open("identificadorDeclaracao");
  IDENTIF(w_, v, in_.now);
  w_.end("resumo");
}

// Two modulo-11 check digits of a reference number (weights 2, 3, ... from the right; 10 and
// 11 become 1), the second over the digits followed by the first.
std::string reference_digits(std::string digits) {
  auto dv = [](const std::string& s) {
    int sum = 0, weight = 2;
    for (auto it = s.rbegin(); it != s.rend(); ++it) sum += (*it - '0') * weight++;
    int d = 11 - sum % 11;
    return d >= 10 ? 1 : d;
  };
  int first = dv(digits);
  int second = dv(digits + char('0' + first));
  return std::string(1, char('0' + first)) + char('0' + second);
}

void Writer::eca() {
  w_.open("colecaoEstatutoCriancaAdolescente");
  w_.S("tipoItens", "serpro.ppgd.irpf.eca.EstatutoCriancaAdolescente");
  w_.N("totalDeducaoIncentivoBruto", eca_gross_);
  w_.N("totalDeducaoIncentivoLiquido", eca_net_, OPEN);
  if (eca_count_ > 0)
    for (const auto& p : d_.IMP06) {
      if (code_of(p) != 39) continue;
      std::string name = p.I6_1;
      std::string kind, uf, municipality_name, municipality;
      if (name.rfind("Nacional", 0) == 0) {
        kind = "N";
      } else if (name.rfind("Estadual", 0) == 0) {
        kind = "E";
        uf = base::SUBSTR(name, 11, 2);
      } else {
        kind = "M";
        size_t dash = name.find(" - ");
        uf = dash == std::string::npos ? std::string() : base::SUBSTR(name, dash + 3, 2);
        municipality_name = name.substr(0, dash == std::string::npos ? name.size() : dash);
        municipality = p.I6_2;
      }
      w_.open("item");
      w_.S("cnpjFundo", p.I6_2);
      w_.S("dvNumeroReferencia", reference_digits(digits_of(p.I6_2)));
      w_.T("municipio", municipality);
      w_.T("nomeMunicipio", municipality_name);
      w_.S("tipoFundo", kind);
      w_.S("uf", uf);
      w_.N("valor", p.I6_4, SELF);
    }
  w_.end("colecaoEstatutoCriancaAdolescente");
}

void Writer::comparativo_to_saida() {
  const Vars& v = v_;
  w_.open("comparativo");
  w_.N("baseCalcCompleta", v.I13_20);
  w_.N("baseCalcSimplificada", v.I13_08 - despadrao_);
  w_.N("impRestituirCompleta", v.I13_38);
  w_.N("impRestituirSimplificada", v.I13_31);
  w_.N("saldoPagarCompleta", v.I13_36);
  w_.N("saldoPagarSimplificada", v.I13_31);
  w_.N("totalRendTribCompleta", v.I13_08);
  w_.N("totalRendTribSimplificada", v.I13_08, SELF);
  w_.open("doacoesEleitorais");
  w_.S("tipoItens", "serpro.ppgd.irpf.eleicoes.DoacaoEleitoral");
  w_.N("totalDoacoes", electoral_, OPEN);
  for (const auto& p : d_.IMP06) {
    if (code_of(p) != 98 || !filled(p.I6_1)) continue;
    w_.open("item");
    w_.S("cnpj", p.I6_2);
    w_.T("nome", without_punctuation(p.I6_1));
    w_.N("valor", p.I6_4, SELF);
  }
  w_.end("doacoesEleitorais");
  w_.open("saida");
  w_.S("cpfProcurador", v.CpfInvent);
  w_.D("dtCondicaoNaoResidente", v.DataSaida);
  w_.D("dtCondicaoResidente", v.Datadecis);
  w_.T("endProcurador", base::SUBSTR(v.EndInvent, 0, 70));
  w_.T("nomeProcurador", v.NomInvent, SELF);
}

// The variable-income statements (rows of IMP07 with TIPO_BEM 4): for the holder (CPF_DEPE
// blank) and each dependant with rows, the operations of every month (common "1" and day trade
// "2", 28 lines) and the real-estate funds ("3", 10 lines). Lines from 18 on are shared by the
// two operation statements, so each value is taken from its own statement's column.
void Writer::renda_variavel() {
  using G = store::imp07::Record;
  auto person_rows = [&](const std::string& person, bool funds) {
    std::vector<const G*> rows;
    for (const G& g : d_.IMP07) {
      if (g.TIPO_BEM.whole() != 4 || trim(g.CPF_DEPE) != person) continue;
      const std::string kind = trim(g.DAY_TRADE);
      if (funds ? kind == "3" : (kind == "1" || kind == "2")) rows.push_back(&g);
    }
    return rows;
  };
  auto month_value = [](const G& g, int m) { return *store::GainMonths(g).REC_MES[size_t(m)]; };
  const auto totals = {"totalBaseCalculo", "totalIRFonteDayTrade", "totalImpostoAPagar", "totalImpostoPago"};
  auto operations = [&](const std::string& person) {
    const std::vector<const G*> rows = person_rows(person, false);
    w_.open("rendaVariavel");
    for (const char* n : totals) w_.N(n, kZero);
    w_.L("totalImpostoRetidoFonteLei11033", "0,00", OPEN);
    for (int m = 0; m < 12; ++m) {
      Decimal V[29][3];
      for (const G* g : rows) {
        const long long line = g->RVAR_NRO.whole();
        if (line >= 1 && line <= 28) V[line][trim(g->DAY_TRADE) == "1" ? 1 : 2] = month_value(*g, m);
      }
      w_.open(kMonths[m]);
      w_.N("impostoApagar", V[18][1]);
      w_.N("impostoPago", V[28][1]);
      w_.N("impostoRetidoFonteLei11033", V[24][1]);
      w_.N("impostoRetidoFonteLei11033MesesAnteriores", V[25][1]);
      w_.N("impostoRetidoFonteLei11033MesesCompensar", V[26][1]);
      w_.N("irFonteDayTradeAcompensar", V[23][2]);
      w_.N("irFonteDayTradeMesAtual", V[21][2]);
      w_.N("irFonteDayTradeMesesAnteriores", V[22][2]);
      w_.N("totalImpostoDevido", V[27][1], OPEN);
      for (int c = 1; c <= 2; ++c) {
        w_.open(c == 1 ? "operacoesComuns" : "operacoesDayTrade");
        w_.L("aliquotaDoImposto", c == 1 ? "15%" : "20%");
        w_.N("baseCalculoImposto", V[16][c]);
        w_.N("impostoDevido", c == 1 ? V[18][1] : V[19][2]);
        const std::pair<const char*, int> lines[] = {
            {"mercadoFuturoDolar", 8},  {"mercadoFuturoIndices", 9},  {"mercadoFuturoJuros", 10},
            {"mercadoFuturoOutros", 11}, {"mercadoOpcoesAcoes", 4},   {"mercadoOpcoesForaDeBolsa", 6},
            {"mercadoOpcoesOuro", 5},   {"mercadoOpcoesOutros", 7},  {"mercadoTermoAcoes", 12},
            {"mercadoTermoOutros", 13}, {"mercadoVistaAcoes", 1},    {"mercadoVistaForaBolsa", 3},
            {"mercadoVistaOuro", 2}};
        for (auto [name, line] : lines) w_.N(name, V[line][c]);
        w_.N("prejuizoCompensar", -V[17][c]);
        w_.N("resultadoLiquidoMes", V[14][c]);
        w_.N("resultadoNegativoMesAnterior", -V[15][c], SELF);
      }
      w_.end(kMonths[m]);
    }
    w_.end("rendaVariavel");
  };
  auto funds = [&](const std::string& person) {
    const std::vector<const G*> rows = person_rows(person, true);
    w_.open("fundosInvestimentos");
    w_.L("totalBaseCalcImposto", "0,00");
    w_.L("totalImpostoDevido", "0,00");
    w_.L("totalImpostoPago", "0,00", OPEN);
    for (int m = 0; m < 12; ++m) {
      Decimal F[11];
      for (const G* g : rows) {
        const long long line = g->RVAR_NRO.whole();
        if (line >= 1 && line <= 10) F[line] = month_value(*g, m);
      }
      F[2] = F[2].abs();
      w_.open(kMonths3[m]);
      w_.L("aliquotaImposto", "20");
      w_.N("baseCalcImposto", F[3]);
      w_.N("impostoAPagar", F[9]);
      w_.N("impostoDevido", F[5]);
      w_.N("impostoPago", F[10]);
      w_.N("impostoRetidoCompensar", F[8]);
      w_.N("impostoRetidoFonte", F[7]);
      w_.N("impostoRetidoMesesAnteriores", F[6]);
      w_.N("prejuizoCompensar", -F[4]);
      w_.N("resultLiquidoMes", F[1]);
      w_.N("resultNegativoAnterior", F[2], SELF);
    }
    w_.end("fundosInvestimentos");
  };
  // The dependants (codes below 98, with a CPF) that have rows of the kind, in family order.
  auto dependants_with = [&](bool fund_rows) {
    std::vector<std::string> cpfs;
    for (const auto& f : d_.IMP03) {
      const std::string cpf = trim(f.CPFDEPEN);
      if (!(f.CODIDEPEN < Decimal(98)) || cpf.empty()) continue;
      if (!person_rows(cpf, fund_rows).empty()) cpfs.push_back(cpf);
    }
    return cpfs;
  };
  operations("");
  w_.open("rendaVariavelDependente");
  w_.S("tipoItens", "serpro.ppgd.irpf.rendavariavel.ItemRendaVariavelDependente");
  for (const char* n : totals) w_.N(n, kZero);
  w_.L("totalImpostoRetidoFonteLei11033", "0,00", OPEN);
  for (const std::string& cpf : dependants_with(false)) {
    w_.open("item");
    w_.C("cpf", cpf, OPEN);
    operations(cpf);
    w_.end("item");
  }
  w_.end("rendaVariavelDependente");
  funds("");
  w_.open("fundosInvestimentosDependente");
  w_.S("tipoItens", "serpro.ppgd.irpf.rendavariavel.ItemFundosInvestimentosDependente");
  w_.L("totalBaseCalcImposto", "0,00");
  w_.L("totalImpostoDevido", "0,00");
  w_.L("totalImpostoPago", "0,00", OPEN);
  for (const std::string& cpf : dependants_with(true)) {
    w_.open("item");
    w_.C("cpf", cpf, OPEN);
    funds(cpf);
    w_.end("item");
  }
  w_.end("fundosInvestimentosDependente");
  w_.flush();
}

base::Status Writer::run(DocumentEffects* effects) {
  income_totals();
  header();
  contribuinte();
  family();
  rend_pj();
  rend_pj_exig();
  rend_pf();
  rend_acm();
  rend_isentos();
  rend_exclusiva();
  w_.flush();
  imposto_pago();
  payments();
  bens();
  dividas();
  espolio();
  banking();
  resumo();
  eca();
  comparativo_to_saida();
  renda_variavel();
  if (base::Status st = detail::write_rural(w_, d_, in_, op_); !st) return st;
  const int operations = detail::write_gcap(w_, d_, in_, op_);
  w_.open("copiaIdentificador");
  IDENTIF(w_, v_, in_.now);
  w_.end("classe");
  w_.flush();
  if (effects) {
    effects->debit_authorised = debit_authorised_;
    effects->gains_operations = operations;
  }
  return w_.status();
}

}  // namespace

base::Status write_document(XmlWriter& w, const decl::Declaration& d, const DocumentInput& in, base::Operator& op,
                            DocumentEffects* effects) {
  Writer writer(w, d, in, op);
  return writer.run(effects);
}

}  // namespace kardo::exporter
