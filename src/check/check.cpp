/*
 * Checks a loaded declaration for consistency and turns each problem found into a numbered
 * finding. Checker::run goes through six sections in a fixed order, sending each section's name to
 * the progress callback. Every check reports through MARCAERRO, which takes base text, severity
 * and page from the catalogue read from slot 54 and counts the findings by severity. family
 * numbers the dependants and stores their count before payments compares persons against it, and
 * assets_and_payments refreshes the JA_FEZ marks through mark_assets, so the section order
 * matters; several checks also write into the declaration itself. write_findings replaces the
 * taxpayer's coded rows in IMP11, check_in_folder chains load, check and a notes-only save, and
 * summary_message and result_line format the counts for the screen.
 */
#include "check/check.h"

#include <algorithm>
#include <array>
#include <set>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "decl/items.h"
#include "store/abertura.h"
#include "store/monthly.h"
#include "store/records.h"

namespace kardo::check {

using namespace base::literals;
using base::Code;
using base::Decimal;
using base::Status;

namespace {

// Slot numbers passed to ABERTURA for the error catalogue and the asset-code table.
constexpr int kCatalogueSlot = 54;
constexpr int kAssetCodesSlot = 46;

bool filled(std::string_view s) { return !base::is_blank(s); }
bool blank(std::string_view s) { return base::is_blank(s); }
// Only the field is trimmed, and the value is compared exactly, so "s" does not match "S".
bool is(std::string_view field, std::string_view value) { return base::RTRIM(base::LTRIM(field)) == value; }
int as_int(const Decimal& d) { return int(d.whole()); }
// Keeps only digits, e.g. "123.456.789-09" becomes "12345678909", so CPFs compare without
// punctuation.
std::string digits_of(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}
// Zero-pads to two places, e.g. 7 becomes "07".
std::string two(int n) { return base::STRZERO(Decimal(n), 2); }

const Decimal kPlaceholder = Decimal::of(1, 2);  // 0.01
const Decimal kDollarDecember = Decimal::of(37924, 4);
const Decimal kParentsLimit = Decimal::of(2284776, 2);

// The occupations (CDPRO) of liberal professions that need a professional register.
bool liberal(std::string_view cdpro, bool with_254) {
  const std::string c(base::ALLTRIM(cdpro));
  return c == "225" || c == "226" || c == "229" || c == "241" || c == "255" || (with_254 && c == "254");
}

class Checker {
 public:
  // The Checker keeps references only, and v_ is d.vars, so changes to v_ land in the declaration.
  Checker(decl::Declaration& d, const Catalogue& cat, const AssetKinds& kinds, const Progress& progress)
      : d_(d), v_(d.vars), cat_(cat), kinds_(kinds), progress_(progress) {}

  Result run() {
    section("Cálculos da Pag. 4  "_cps);
    calculations();
    section("Rendimentos         "_cps);
    income();
    section("Dependentes         "_cps);
    family();
    section("Doações e Pagamentos"_cps);
    assets_and_payments();
    section("Ganho de Capital    "_cps);
    gains();
    section("Dados Cadastrais    "_cps);
    registration();
    return std::move(result_);
  }

 private:
  // An empty progress callback is skipped.
  void section(const std::string& name) {
    if (progress_) progress_(name);
  }

  // MARCAERRO: the catalogue's base text followed by the given text; the given severity and
  // page, or the catalogue's.
  void MARCAERRO(int code, const std::string& text = "", int severity = 0, int page = 0) {
    Finding f;
    f.code = code;
    const CatalogueEntry* e = cat_.find(code);
    f.text = (e ? e->descri : std::string()) + text;
    f.severity = severity ? severity : e ? e->grau : 0;
    f.page = page ? page : e ? e->pagina : 0;
    // Only the three named severities are counted, but every finding is listed.
    switch (f.severity) {
      case ERRO: ++result_.counts.erro; break;
      case PERIGO: ++result_.counts.perigo; break;
      case ATENCAO: ++result_.counts.atencao; break;
      default: break;
    }
    result_.findings.push_back(std::move(f));
  }

  bool final_estate() const { return is(v_.DecFinal, "S"); }

  // --- "Cálculos da Pag. 4" ---

  void calculations() {
    // The donation still allowed to the children's funds.
    Decimal naplica, napleca;
    // Net amount (I6_4 minus I6_5) given under codes 40–44 and, separately, under code 39.
    for (const auto& p : d_.IMP06) {
      const int code = as_int(p.I6_3);
      if (code >= 40 && code <= 44) naplica += p.I6_4 - p.I6_5;
      if (code == 39) napleca += p.I6_4 - p.I6_5;
    }
    // Example: with I13_21 at 10000, naplica at 200 and napleca at 100, the limit is min(600-200,
    // 300-100) = 200, cut to cents. The finding appears only when USAPADRAO is "N".
    const Decimal limit = std::min(v_.I13_21 * Decimal::of(6, 2) - naplica, v_.I13_21 * Decimal::of(3, 2) - napleca)
                              .truncated(2);
    if (limit > Decimal() && is(v_.USAPADRAO, "N"))
      MARCAERRO(99, "Pode-se doar para o ECA (Estatuto da Crianca e Adolescente) ate R$ " + limit.text(2));

    const std::array<const Decimal*, 24> exempt = {
        &v_.I3_01, &v_.I3_02, &v_.I3_03, &v_.I3_04, &v_.I3_05, &v_.I3_06, &v_.I3_07, &v_.I3_08,
        &v_.I3_09, &v_.I3_10, &v_.I3_11, &v_.I3_12, &v_.I3_13, &v_.I3_14, &v_.I3_15, &v_.I3_16,
        &v_.I3_17, &v_.I3_18, &v_.I3_19, &v_.I3_20, &v_.I3_21, &v_.I3_22, &v_.I3_23, &v_.I3_24};
    // Each negative field adds its own finding, so three negative exempt values give three code-2
    // findings.
    for (const Decimal* x : exempt)
      if (x->is_negative()) MARCAERRO(2);
    const std::array<const Decimal*, 10> exclusive = {&v_.I4_01, &v_.I4_02, &v_.I4_03, &v_.I4_04, &v_.I4_05,
                                                      &v_.I4_06, &v_.I4_07, &v_.I4_08, &v_.I4_09, &v_.I4_10};
    for (const Decimal* x : exclusive)
      if (x->is_negative()) MARCAERRO(1);

    // The holder's monthly income and cash-book expenses.
    const std::array<const Decimal*, 12> income = {&v_.I2_101, &v_.I2_102, &v_.I2_103, &v_.I2_104,
                                                   &v_.I2_105, &v_.I2_106, &v_.I2_107, &v_.I2_108,
                                                   &v_.I2_109, &v_.I2_110, &v_.I2_111, &v_.I2_112};
    const std::array<const Decimal*, 12> book = {&v_.I2_201, &v_.I2_202, &v_.I2_203, &v_.I2_204,
                                                 &v_.I2_205, &v_.I2_206, &v_.I2_207, &v_.I2_208,
                                                 &v_.I2_209, &v_.I2_210, &v_.I2_211, &v_.I2_212};
    int with_income = 0, with_book = 0;
    bool after_deed = false;
    for (size_t m = 0; m < 12; ++m) {
      const bool any = !income[m]->is_zero() || !book[m]->is_zero();
      if (!income[m]->is_zero()) ++with_income;
      if (!book[m]->is_zero()) ++with_book;
      // Any activity in a month after the deed's month of that year flags code 91. Example: a deed
      // in month 6 with income in month 7 (m = 6, so m+1 = 7 > 6).
      if (any && final_estate() && !v_.DataLavra.empty() && v_.DataLavra.year() == base::NANOANTER &&
          m + 1 > v_.DataLavra.month())
        after_deed = true;
    }
    if (after_deed) MARCAERRO(91);
    // The check needs more than three months with income. Example: I13_03+I13_04 of 8000 over 4
    // months gives an average of 2000, and a month of 6500 (above 6000) flags code 10 once.
    if (with_income > 3) {
      const Decimal average = (v_.I13_03 + v_.I13_04) / Decimal(with_income);
      for (const Decimal* x : income)
        if (*x > average * Decimal(3)) {
          MARCAERRO(10);
          break;
        }
    }
    if (with_book > 3) {
      // The same rule applied to the cash-book expenses, using their total I13_18.
      const Decimal average = v_.I13_18 / Decimal(with_book);
      for (const Decimal* x : book)
        if (*x > average * Decimal(3)) {
          MARCAERRO(11);
          break;
        }
    }
    if ((v_.totTrabT + v_.I13_01) + (v_.totTrabD + v_.I13_02) < v_.I13_18) MARCAERRO(73);
    if (filled(v_.CpfInvent) && (blank(v_.NomInvent) || blank(v_.EndInvent))) MARCAERRO(28);
    // Judicial partitions need the court data; otherwise the deed and notary data are required.
    if (final_estate()) {
      if (is(v_.Meeiro, "S") && blank(v_.CPFCONJU)) MARCAERRO(83, " o CPF do meeeiro na tela F6", ERRO);
      bool missing;
      if (is(v_.DecJudi, "S"))
        missing = v_.DataParti.empty() || v_.Datadecis.empty() || blank(v_.nroProces) || blank(v_.VaraCivil) ||
                  blank(v_.Comarca) || blank(v_.UFProces);
      else
        missing = v_.DataLavra.empty() || blank(v_.NomeCarto) || blank(v_.CnpjCarto) || blank(v_.MuniCarto) ||
                  v_.Livrcarto.is_zero() || v_.FolhCarto.is_zero() || blank(v_.UFProces);
      if (missing) MARCAERRO(32);
    }
  }

  // --- "Rendimentos" ---

  void income() {
    // Only "F" lines are numbered, 1, 2, …, for the line label in their messages.
    int individual = 0;
    for (const auto& r : d_.IMP02) {
      const std::string kind(base::RTRIM(r.I1_1));
      if (kind == "J" || kind == "D" || kind == "A") legal_person_line(r, kind);
      if (kind == "F") individual_line(r, ++individual);
    }
  }

  void legal_person_line(const store::imp02::Record& r, const std::string& kind) {
    // Suffix naming the line's kind, appended to every message for that line.
    const std::string cque = kind == "J" ? " Titular" : kind == "D" ? " Dependente" : " Acumulado";
    auto has = [](const Decimal& x) { return !x.is_zero(); };
    if (blank(r.I1_35)) {
      if (has(r.I1_9)) MARCAERRO(82, " no Outros isento" + cque);
      if (has(r.I1_34)) MARCAERRO(82, " no Outros Tributado na fonte" + cque);
    }
    // 0.01 is the placeholder an import of last year's official file leaves in a value.
    const std::pair<const Decimal*, const char*> placeholders[] = {
        {&r.I1_4, " o Rendimento Tributado na fonte"},
        {&r.I1_15, " o Lucro distribuido"},
        {&r.I1_16, " o rendimento do socio"},
        {&r.I1_17, " o rendimento da aposentadoria maior de 65 anos"},
        {&r.I1_18, " o rendimento da aposentadoria por molestia"},
        {&r.I1_32, " o rendimento do Juros capital"},
        {&r.I1_33, " a Particao nos Lucros"},
        {&r.I1_37, " o rendimento da Poupanca"},
        {&r.I1_38, " o rendimento da Aplicacao"}};
    // The test of I1_4 against I1_18 sits under i == 0, so it fires at most once per line.
    for (size_t i = 0; i < std::size(placeholders); ++i) {
      if (*placeholders[i].first == kPlaceholder) MARCAERRO(83, placeholders[i].second + cque, ERRO, 1);
      if (i == 0 && r.I1_4 > Decimal() && r.I1_18 > Decimal())
        MARCAERRO(99, "Nao pode colocar na mesma linha rend. tributavel e aposen. Molestia", ERRO, 1);
    }
    // Without a payer name, each nonzero amount is flagged, Aplicacao as ERRO and the rest as
    // PERIGO. A named line whose amounts all sum to zero is flagged instead.
    if (blank(r.I1_2)) {
      const std::pair<const Decimal*, const char*> named[] = {
          {&r.I1_4, " Pagadora Pessoa Juridica "},     {&r.I1_9, " Outros Isento "},
          {&r.I1_14, " da incorporacao de Reservas"},  {&r.I1_15, " da distribuicao de lucros/Divendos"},
          {&r.I1_16, " do socio ou titular da empresa"}, {&r.I1_17, " da aposentadoria maior 65 anos"},
          {&r.I1_18, " da aposentadoria por molestia"}, {&r.I1_23, " ou nome do doador/Espolio"},
          {&r.I1_24, " bolsa medico"},                 {&r.I1_25, " do benificio da FIFA"},
          {&r.I1_29, " Bolsa de Estudo"},              {&r.I1_30, " Indenizacoes"},
          {&r.I1_31, " Imposto compensado"},           {&r.I1_32, " Juros capital "},
          {&r.I1_33, " Participacao Lucro"},           {&r.I1_34, " Outros tributado"},
          {&r.I1_37, " Poupanca "},                    {&r.I1_38, " Aplicacao "}};
      for (const auto& [x, text] : named)
        if (has(*x)) MARCAERRO(81, text + cque, x == &r.I1_38 ? ERRO : PERIGO, 1);
    } else {
      Decimal sum = r.I1_4 + r.I1_7 + r.I1_9 + r.I1_10 + r.I1_37 + r.I1_38;
      for (const Decimal* x : {&r.I1_12, &r.I1_13, &r.I1_14, &r.I1_15, &r.I1_16, &r.I1_17, &r.I1_18, &r.I1_19,
                               &r.I1_20, &r.I1_23, &r.I1_24, &r.I1_25, &r.I1_26, &r.I1_27, &r.I1_28, &r.I1_29,
                               &r.I1_30, &r.I1_31, &r.I1_32, &r.I1_33, &r.I1_34})
        sum += *x;
      if (sum.is_zero()) MARCAERRO(26, cque);
    }
    // A nonzero I1_15 with no payer number gives two code-84 findings: the general one here and "
    // Lucro Real".
    if (blank(r.I1_3)) {
      if (has(r.I1_4) || has(r.I1_15)) MARCAERRO(84, " rendimento Pessoa Juridica" + cque);
      const std::pair<const Decimal*, const char*> numbered[] = {
          {&r.I1_14, " Incorporacao do capital"},   {&r.I1_15, " Lucro Real"},
          {&r.I1_16, " Socio/titular de ME/EPP"},   {&r.I1_17, " aposen. maior de 65 anos"},
          {&r.I1_18, " aposentadoria por molestia"}, {&r.I1_23, " na doacao/heranca recebida"},
          {&r.I1_24, " na bolsa de medico residente"}, {&r.I1_29, " Bolsa de Estudo"},
          {&r.I1_30, " Indenizacoes"},               {&r.I1_31, " Imposto compensado"},
          {&r.I1_32, " Juros capital "},             {&r.I1_33, " Participacao Lucro"},
          {&r.I1_34, " Outros Tributado"},           {&r.I1_37, " Poupanca "},
          {&r.I1_38, " Aplicacao "}};
      for (const auto& [x, text] : numbered)
        if (has(*x)) MARCAERRO(84, text + cque);
    }
    if (r.I1_5 > r.I1_4 && r.I1_18.is_zero()) MARCAERRO(14, cque);
    if (kind == "D" && blank(r.I1_8)) MARCAERRO(45);
    // Distributed profit needs a payer number of at least 18 characters after right-trimming.
    if (r.I1_15 > Decimal() && base::RTRIM(r.I1_3).size() < 18) MARCAERRO(74);
    if (kind == "A") {
      if (blank(r.TIPOCR)) MARCAERRO(83, " com S ou N o campo AA/EF no acumulado");
      else if (is(r.TIPOCR, "N") && r.I1_21.is_zero()) MARCAERRO(75);
    }
  }

  void individual_line(const store::imp02::Record& r, int number) {
    // STR pads to width 3, e.g. " - Linha   2".
    const std::string line = " - Linha " + base::STR(Decimal(number), 3);
    const std::string own = digits_of(v_.CPF), payer = digits_of(r.I1_3), beneficiary = digits_of(r.I1_40);
    // An empty payer is excluded from the equality checks below, since two empty digit strings
    // would otherwise match.
    if (payer.empty() && is(r.I1_41, "T") && r.I1_4 > Decimal() && liberal(v_.CDPRO, true))
      MARCAERRO(83, " CPF do pagador no rendimento nao Assalariado" + line);
    if (!payer.empty() && payer == own) MARCAERRO(99, "O pagador nao pode ser do proprio contribuinte" + line);
    if (!beneficiary.empty() && beneficiary == own)
      MARCAERRO(99, "O Beneficiario nao pode ser o proprio contribuinte" + line);
    if (!payer.empty() && payer == beneficiary) MARCAERRO(99, "O Beneficiario nao pode ser o proprio pagador" + line);
  }

  // --- "Dependentes" ---

  void family() {
    // A missing NRODEPEN becomes the dependant's position counted from 1. This is written into the
    // declaration, and dependants_ must be set here before payments runs.
    for (size_t i = 0; i < d_.IMP03.size(); ++i)
      if (d_.IMP03[i].NRODEPEN.is_zero()) d_.IMP03[i].NRODEPEN = Decimal(int(i + 1));
    dependants_ = int(d_.IMP03.size());
    // Age is the year difference alone and is 0 when no birth date is known.
    const int taxpayer_age = v_.NASCIMENTO.empty() ? 0 : base::NANOANTER - v_.NASCIMENTO.year();
    for (const auto& f : d_.IMP03) {
      const int code = as_int(f.CODIDEPEN);
      if (is(v_.DecSaida, "S") && code < 98 && blank(f.SAIUJUNT))
        MARCAERRO(99, "Falta marcar se " + std::string(base::RTRIM(base::SUBSTR(f.NOMEDEPEN, 0, 24))) +
                          " saiu com o titular");
      // A spouse dependant fills a blank CPFCONJU. When CPFCONJU is already set, its digits must
      // match the dependant's.
      if (code == 11) {
        if (blank(v_.CPFCONJU)) v_.CPFCONJU = f.CPFDEPEN;
        else if (digits_of(v_.CPFCONJU) != digits_of(f.CPFDEPEN)) MARCAERRO(92);
      }
      if (blank(f.NOMEDEPEN)) MARCAERRO(15);
      if (code == 0) MARCAERRO(16);
      if (f.DATADEPEN.empty()) {
        // A missing birth date is flagged only for codes below 100.
        if (code < 100) MARCAERRO(17);
      } else {
        // Example: a dependant born in NANOANTER-23 has age 23, which flags code 57 under code 21
        // or 24 and code 56 under code 41.
        const int age = base::NANOANTER - f.DATADEPEN.year();
        if (age <= 21 && (code == 22 || code == 25)) MARCAERRO(55);
        if (age >= 22 && age <= 25 && (code == 21 || code == 24)) MARCAERRO(57);
        if ((age > 21 && code == 41) || (age > 25 && (code == 22 || code == 25))) MARCAERRO(56);
        if (code == 31 && age < taxpayer_age + 10) MARCAERRO(85);
      }
      if (blank(f.CPFDEPEN) && code < 98) MARCAERRO(46, " qualquer idade");
      // Only the first IMP12 row with this CPF is examined. Any positive month in its column 4
      // requires the NIT.
      if (filled(f.CPFDEPEN) && blank(f.NITDEPEN))
        for (const auto& m : d_.IMP12)
          if (base::RTRIM(m.CPFdepen) == base::RTRIM(f.CPFDEPEN)) {
            bool social_security = false;
            for (int month = 1; month <= 12; ++month)
              social_security = social_security || store::carne_leao_cell(m, 4, month) > Decimal();
            if (social_security) MARCAERRO(83, " o NIT/PIS/PASEP do dependente " + std::string(base::RTRIM(f.CPFDEPEN)));
            break;
          }
      // This is checked once per code-31 dependant, so two such dependants give two findings.
      if (code == 31 && v_.I13_02 + v_.I13_04 > kParentsLimit)
        MARCAERRO(99, "O valor maximo permitido para pais e avos como dependente e de R$22.847,76");
    }
  }

  // --- "Doações e Pagamentos" ---

  void assets_and_payments() {
    int real_estate = 0;
    Decimal abroad;
    // The marks are refreshed first, so JA_FEZ and the I7_7 defaults read below are current.
    mark_assets(d_.IMP04, kinds_);
    for (auto& a : d_.IMP04) {
      const int code = as_int(a.I7_5);
      const std::string item(base::ALLTRIM(a.I7_1.text(0)));
      // Codes 1–28 count as real estate for the code-24 check.
      if (code >= 1 && code <= 28) ++real_estate;
      if (is(a.I7_7, "S")) abroad += a.I7_4;
      if (code == 0) MARCAERRO(83, " codigo do bem no Item " + item);
      if (final_estate() && a.I7_4.is_zero() && a.I7_3 > Decimal()) MARCAERRO(93, " no Item " + item);
      const std::string mark(base::RTRIM(a.JA_FEZ));
      // An empty, "N" or "P" mark means the item's information is incomplete.
      if (mark.empty() || mark == "N" || mark == "P")
        MARCAERRO(83, " informacoes na declaracao de Bens no Item " + item);
    }
    for (const auto& b : d_.IMP05)
      if (b.I8_5.is_zero()) MARCAERRO(83, " codigo da divida no Item " + std::string(base::ALLTRIM(b.I8_1.text(0))));
    if (real_estate > 0 && v_.DESPNAO.is_zero()) MARCAERRO(24);
    if (abroad / kDollarDecember > Decimal(99999)) MARCAERRO(50);

    const bool estate = is(v_.CODAT, "81");
    if (estate && (blank(v_.CpfInvent) || blank(v_.NomInvent) || blank(v_.EndInvent))) MARCAERRO(58);
    // CODAT "81" selects the estate variant of the missing-expenses finding.
    if (v_.OUTRDES.is_zero() && v_.DESPADRAO.is_zero()) MARCAERRO(estate ? 51 : 25);
    if (is(v_.CODAT, "11")) {
      if (blank(v_.NIT_TIT) && v_.totTrabT > Decimal()) MARCAERRO(83, " o nro do NIT/PIS/PASEP");
      const int mode = as_int(v_.CAL_AUTO);
      if (liberal(v_.CDPRO, false) && (v_.totTrabT > Decimal() || v_.totTrabD > Decimal()) && (mode == 2 || mode == 4))
        MARCAERRO(99, "Na profissao indicada nao pode usar o modo 2 ou 4 na Pessoa Fisica", ERRO);
    }
    if (liberal(v_.CDPRO, false) && blank(v_.REGPROF)) MARCAERRO(83, " o registro profissional");
    payments();
  }

  void payments() {
    auto in = [](int code, std::initializer_list<int> codes) {
      return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    Decimal medical, health;
    for (const auto& p : d_.IMP06) {
      const int code = as_int(p.I6_3), person = as_int(p.I6_6);
      const std::string cod = " cod. " + two(code);
      // The payer number's length after right-trimming decides the checks: blank is allowed only
      // for codes 2, 15–20 and 22. Example: code 10 with an 11-character number flags code 62 "
      // cod. 10".
      const size_t number = base::RTRIM(p.I6_2).size();
      if (blank(p.I6_1)) MARCAERRO(18);
      if (number == 0) {
        if (!(code == 2 || (code >= 15 && code <= 20) || code == 22)) MARCAERRO(19);
      } else if (in(code, {1, 21, 26, 36, 37, 38, 40, 41, 42, 43, 98})) {
        if (number != 18) MARCAERRO(61, cod);
      } else if ((code >= 9 && code <= 14) || in(code, {30, 31, 33, 34, 50, 66, 76, 80, 81, 94})) {
        if (number != 14) MARCAERRO(62, cod);
      }
      if (code == 50) {
        if (blank(p.I6_7)) MARCAERRO(59);
        if (number == 0) MARCAERRO(30);
      }
      // Code 26 counts in both sums.
      if (code >= 9 && code <= 26) medical += p.I6_4 - p.I6_5;
      if (code == 26) health += p.I6_4 - p.I6_5;
      if (code == 0) MARCAERRO(31);
      if (p.I6_4.is_zero() && p.I6_5.is_zero()) MARCAERRO(27, cod);
      // Codes 30–34 need a person. Every other code only needs its person not to exceed the
      // dependant count.
      if (code >= 30 && code <= 34) {
        if (person == 0) MARCAERRO(35);
        else if (person > dependants_) MARCAERRO(48);
      } else if (person > dependants_) {
        MARCAERRO(47);
      }
      if (code > 38 && person > 0) MARCAERRO(77);
      // Codes 80 and 81 are always flagged. Code 80 is also flagged at 30000 or more.
      if (code == 80) {
        MARCAERRO(80);
        if (p.I6_4 >= Decimal(30000)) MARCAERRO(86);
      }
      if (code == 81) MARCAERRO(80);
    }
    if (medical > Decimal(18000)) MARCAERRO(49);
    if (health > Decimal(10000) && medical > Decimal(10000)) MARCAERRO(52);
  }

  // --- "Ganho de Capital" ---

  void gains() {
    if (v_.I3_10 > Decimal()) {
      MARCAERRO(79);
      if (v_.I3_10 >= Decimal(30000)) MARCAERRO(87);
    }
    // Outside a rectification, the opening totals must equal the carried totals. Example: items of
    // 1000 and 500 carried as 1500 pass.
    if (!is(v_.RETIFICA, "S")) {
      Decimal before, carried;
      for (const auto& a : d_.IMP04) before += a.I7_3, carried += a.I7_9;
      if (before != carried) MARCAERRO(40);
      Decimal debts_before, debts_carried;
      for (const auto& b : d_.IMP05) debts_before += b.I8_3, debts_carried += b.I8_6;
      if (debts_before != debts_carried) MARCAERRO(41);
    } else if (blank(v_.NRORECIBO)) {
      MARCAERRO(53);
    }
    int gains = 0;
    for (const auto& g : d_.IMP07) {
      const int kind = as_int(g.TIPO_BEM);
      if (kind == 4) continue;  // variable income has its own statements
      const std::string number = two(as_int(g.BEM_NRO));
      bool marked = false;
      // An instalment sale is compared against VAL_DIFE when VENDAANT is "S", otherwise against
      // VAL_ALI.
      if (is(g.VEN_PRAZO, "S")) {
        marked = g.VAL_RECOL > (is(g.VENDAANT, "S") ? g.VAL_DIFE : g.VAL_ALI);
        if (g.VAL_ALI.is_zero()) MARCAERRO(83, " o valor da venda no GCAP " + number);
        store::GainMonths months(g);
        Decimal received;
        std::string without_day;
        for (size_t m = 0; m < 12; ++m) {
          if (*months.REC_MES[m] > Decimal()) {
            received += *months.REC_MES[m];
            // Months received without a day collect as e.g. "03 07 " for the message.
            if (months.DIA_REC[m]->is_zero()) without_day += two(int(m + 1)) + " ";
          }
        }
        if (received.is_zero()) MARCAERRO(99, "Venda parcelada no GCAP " + number + " sem valor recebido");
        if (!without_day.empty())
          MARCAERRO(99, "No GCAP " + number + " falta o dia de recebimento no(s) mes(es) " + without_day);
      }
      if (marked) MARCAERRO(78);
      if (kind == 1) {
        if (blank(g.ESPC_BEM)) MARCAERRO(60);
        if (blank(g.ENDEIMO) || blank(g.CEPIMO) || blank(g.MUNICIMO)) MARCAERRO(20);
      } else if (kind == 2) {
        if (blank(g.ESPC_BEM)) MARCAERRO(63);
      } else if (kind == 3) {
        if (blank(g.ESPC_BEM)) MARCAERRO(64);
        if (g.CUS_ATUAL.is_zero() && !is(g.VENDAANT, "S")) MARCAERRO(23);
      }
      // Only kinds 1, 2, 3 and 5 count toward the gain that I4_02 requires.
      if (kind == 1 || kind == 2 || kind == 3 || kind == 5) ++gains;
    }
    if (v_.I4_02 > Decimal() && gains == 0) MARCAERRO(6);
  }

  // --- "Dados Cadastrais" ---

  void registration() {
    if (blank(v_.ENDERECO) || blank(v_.CEP) || blank(v_.MUNICIPIO) || blank(v_.UF)) MARCAERRO(21);
    if (blank(v_.TITULO) && !final_estate()) MARCAERRO(8);
    if (blank(v_.DEBITAUT) && v_.QTD_QUOTA > Decimal(1)) MARCAERRO(83, " se deseja ou nao debito automatico");
    if (v_.SALDO.is_negative()) MARCAERRO(22);
    if (blank(v_.CODMUNI)) MARCAERRO(34);
    if (blank(v_.RECIBOANT)) MARCAERRO(54, " 20" + std::string(base::CANOANTER));
    if (blank(v_.EBRASIL)) MARCAERRO(83, " se o Declarante esta no Brasil ou Exterior");
    if (is(v_.EXTERIOR, "S")) {
      if (blank(v_.PROCBRASIL)) MARCAERRO(83, " o cpf do procurador no Brasil");
      if (blank(v_.CODPAIS)) MARCAERRO(83, " o País do contribuinte"_cps);
      if (blank(v_.CODEMB)) MARCAERRO(83, " a embaixada no País"_cps);
    }
    if (blank(v_.EMAIL)) MARCAERRO(83, " o email opcional na receita");
    std::string bank;
    // Bank data is required for a refund (negative IMPPGRE), or for a positive amount paid by
    // automatic debit.
    if (v_.IMPPGRE.is_negative()) bank = " para a Devolucao";
    else if (v_.IMPPGRE > Decimal() && is(v_.DEBITAUT, "S")) bank = " para o Debito automatico";
    if (!bank.empty()) {
      if (blank(v_.BANCO)) MARCAERRO(83, " o Nome do Banco" + bank);
      if (blank(v_.AGENCIA)) MARCAERRO(83, " o Nome da Agencia" + bank);
      if (blank(v_.CONTACO)) MARCAERRO(83, " o Nro da Conta" + bank);
    }
    if (is(v_.TEMRURAL, "S")) {
      if (d_.IMP16.empty()) MARCAERRO(65);
      for (const auto& p : d_.IMP16) {
        if (blank(p.I2R_01)) MARCAERRO(66);
        if (p.I2R_02.is_zero()) MARCAERRO(67);
        if (blank(p.I2R_03)) MARCAERRO(68);
        if (p.I2R_04.is_zero()) MARCAERRO(69);
        if (p.I2R_05.is_zero()) MARCAERRO(70);
        if (blank(p.I2R_06)) MARCAERRO(71);
        if (p.I2R_07.is_zero()) MARCAERRO(72);
      }
    }
  }

  decl::Declaration& d_;
  decl::Vars& v_;
  const Catalogue& cat_;
  const AssetKinds& kinds_;
  const Progress& progress_;
  Result result_;
  int dependants_ = 0;
};

// One IMP11 row: the text padded to 75 columns, with its code and page.
store::imp11::Record note(const std::string& cpf, const std::string& text, int code, int page) {
  store::imp11::Record r;
  r.CPF = cpf;
  r.OBSERV = base::PADR(text, 75);
  r.CODERR = Decimal(code);
  r.PAGINA = Decimal(page);
  return r;
}

}  // namespace

std::string severity_name(int severity) {
  switch (severity) {
    case ERRO: return "Erro";
    case PERIGO: return "Perigo";
    case ATENCAO: return "Atenção"_cps;
    default: return "";
  }
}

// Returns nullptr for a code not in the catalogue.
const CatalogueEntry* Catalogue::find(int code) const {
  auto it = entries_.find(code);
  return it == entries_.end() ? nullptr : &it->second;
}

base::Result<Catalogue> Catalogue::read(store::Session& s) {
  if (Status st = store::ABERTURA(s, kCatalogueSlot); !st) return st;
  xbase::Table* t = s.table(kCatalogueSlot);
  // Fields are resolved by name, and any missing one is reported as DAMAGED.
  const int code = t->field_index("CODERR"), descri = t->field_index("DESCRI"), grau = t->field_index("GRAU"),
            pagina = t->field_index("PAGINA");
  if (code < 0 || descri < 0 || grau < 0 || pagina < 0)
    return Status(Code::DAMAGED, t->path() + ": CODERR, DESCRI, GRAU or PAGINA missing");
  Catalogue c;
  if (Status st = t->go_top(); !st) return st;
  while (!t->eof()) {
    c.add(as_int(t->number(code)), {std::string(base::RTRIM(t->raw(descri))), as_int(t->number(grau)),
                                    as_int(t->number(pagina))});
    if (Status st = t->skip(1); !st) return st;
  }
  s.close_slot(kCatalogueSlot);
  return c;
}

// Builds a map from asset code (CODBEM) to kind (TIPO), read over the whole table.
base::Result<AssetKinds> read_asset_kinds(store::Session& s) {
  if (Status st = store::ABERTURA(s, kAssetCodesSlot); !st) return st;
  xbase::Table* t = s.table(kAssetCodesSlot);
  const int code = t->field_index("CODBEM"), tipo = t->field_index("TIPO");
  if (code < 0 || tipo < 0) return Status(Code::DAMAGED, t->path() + ": CODBEM or TIPO missing");
  AssetKinds kinds;
  if (Status st = t->go_top(); !st) return st;
  while (!t->eof()) {
    kinds[as_int(t->number(code))] = as_int(t->number(tipo));
    if (Status st = t->skip(1); !st) return st;
  }
  return kinds;
}

Result CONFERE(decl::Declaration& d, const Catalogue& catalogue, const AssetKinds& kinds, const Progress& progress) {
  return Checker(d, catalogue, kinds, progress).run();
}

void mark_assets(std::vector<store::imp04::Record>& assets, const AssetKinds& kinds) {
  for (auto& a : assets) {
    // An item with I7_8 filled, other than "105", and no I7_7 is marked "S".
    if (filled(a.I7_8) && !is(a.I7_8, "105") && blank(a.I7_7)) a.I7_7 = "S";
    const int code = as_int(a.I7_5);
    auto kind = kinds.find(code);
    // Code-0 items keep their mark. An unknown code is passed as kind -1.
    if (code != 0) a.JA_FEZ = decl::JA_FEZ(a, kind == kinds.end() ? -1 : kind->second);
  }
}

void write_findings(std::vector<store::imp11::Record>& rows, const std::string& cpf,
                    const std::vector<Finding>& findings) {
  // Only this taxpayer's rows with a nonzero CODERR are removed; rows with CODERR 0 and other
  // taxpayers' rows stay.
  std::erase_if(rows, [&](const store::imp11::Record& r) { return r.CPF == cpf && !r.CODERR.is_zero(); });
  bool mine = std::any_of(rows.begin(), rows.end(), [&](const store::imp11::Record& r) { return r.CPF == cpf; });
  if (findings.empty()) return;
  // A separator row precedes the new findings only when rows of this taxpayer remain.
  if (mine) rows.push_back(note(cpf, "+" + std::string(74, '-') + "+", 99, 10));
  for (const Finding& f : findings) rows.push_back(note(cpf, f.text, f.code, f.page));
}

base::Status check_in_folder(store::Session&, decl::FolderJob& job, const std::string& cpf,
                             const Catalogue& catalogue, const AssetKinds& kinds, decl::Declaration& d,
                             Result& result, const decl::Engines& engines) {
  // The declaration is reset before the load. The findings are filed under the loaded d.vars.CPF.
  d = decl::Declaration{};
  if (Status st = job.load(cpf, d, engines); !st) return st;
  result = CONFERE(d, catalogue, kinds);
  write_findings(d.IMP11, d.vars.CPF, result.findings);
  // Only the list is written, as a save writes it: all of the taxpayer's findings replaced or
  // none, redone by the next start after a crash.
  return job.save_notes(d);
}

std::vector<std::string> summary_message(const Counts& c, int mode) {
  // Mode 3 shows nothing. A declaration with no findings gets the OK line in every other mode.
  if (mode == 3) return {};
  if (c.total() == 0) return {"Declaração OK e pronta para transferir"_cps};
  if (mode != 2) return {};
  // Two or more kinds of severity give the mixed message. Example: 0 erro, 2 perigo and 1 atencao
  // count as 2 kinds.
  const int kinds = (c.erro > 0) + (c.perigo > 0) + (c.atencao > 0);
  if (kinds >= 2)
    return {"Atenção! O programa localizou alguns erros que devem"_cps,
            "ser conferidos. Veja a relação na tela 11(F11)     "_cps};
  if (c.erro > 0)
    return {"Atenção! Essa declaração tem erro que não irá passar no programa da"_cps,
            "Receita. Corrija-o antes de enviar. Veja a relação na tela 11(F11)"_cps};
  if (c.perigo > 0)
    return {"Atenção! Declaração com problemas embora passe no programa da"_cps,
            "Receita. Confira a relação na tela 11 (F11) antes de enviar."_cps};
  return {"Atenção! Há algum item que pode ser erro de digitação. Ela passará "_cps,
          "no programa da Receita, mas convém ver a relação na tela 11 (F11)"_cps};
}

std::string result_line(const Counts& c) {
  // The counts start at columns 40, 51 and 63, each two characters wide. Example: erro 1, perigo 0
  // and atencao 3 give " 1", " 0" and " 3" at those columns.
  std::string line = base::PADR("Conferido.  Resultado =======>  ", 40);
  line = base::PADR(line + base::STR(Decimal(c.erro), 2), 51);
  line = base::PADR(line + base::STR(Decimal(c.perigo), 2), 63);
  return line + base::STR(Decimal(c.atencao), 2);
}

}  // namespace kardo::check
