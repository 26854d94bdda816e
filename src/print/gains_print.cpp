/*
 * Prints capital-gain statements onto a Report. gains_kind reads the optional
 * "gains=<kind>[,<number>]" setting, chosen_gains picks and orders the declaration's gains,
 * print_gains gathers each gain's lots and a country lookup into a GainContext, and IMPRGAN runs
 * one Statement per gain. Statement writes its sections in an order set by the asset kind (1 real
 * estate, 2 movable goods, 3 shares, 5 currency), by whether the sale is of an earlier year and by
 * whether it was paid in instalments. Before each block it checks the lines left on the 60-line
 * page and, when they run out, closes the page with a divider and repeats the title and any table
 * header. Taxes and gains are read from the Gain record or from the gains engine's functions; here
 * they are only summed for totals or laid out.
 */
#include "print/gains_print.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "export/lookup.h"
#include "store/monthly.h"

namespace kardo::print {

using base::Code;
using base::Date;
using base::Decimal;
using base::Status;
using gains::Gain;
using gains::Lot;
using namespace base::literals;

namespace {

constexpr int kPageLines = 60;     // TESTA_QUEBRA: the statement's pages are of 60 lines
// A list row is written only while QLIN() is at most 57, and an instalment row while it is at most
// 58; otherwise list_row moves to a new page first.
constexpr int kLotsLast = 57;      // the lot lists break after this line
constexpr int kMonthsLast = 58;    // the instalments break after this line
constexpr int kValue = 62;         // the column of the amounts of label lines
// Joined after "20" in headings, so they read "Ano-Calendario 2018" and "Devido em 2018".
constexpr const char* kBaseYear = "18";


// Yes/no fields are tested by their first character; an empty field reads as a blank and matches
// neither 'S' nor 'N'.
char flag(std::string_view s) { return s.empty() ? ' ' : s[0]; }
int kind_of(const Gain& g) { return int(g.TIPO_BEM.whole()); }
// A kind-2 asset is abroad only when BEMBRASIL is exactly 'N'; a blank field counts as in Brazil.
bool abroad(const Gain& g) { return kind_of(g) == 2 && flag(g.BEMBRASIL) == 'N'; }
bool shares(const Gain& g) { return kind_of(g) == 3 && g.TIPOPART.whole() == 1; }
bool earlier_sale(const Gain& g) { return flag(g.VENDAANT) == 'S'; }
bool instalments(const Gain& g) { return flag(g.VEN_PRAZO) == 'S'; }
bool in_lots(const Gain& g) { return flag(g.PARCOMPRA) == 'S'; }
// Both the typed flag and the sale value are checked: a flagged sale above the engine's limit does
// not count as small value.
bool small_value(const Gain& g) { return flag(g.PEQ_VALOR) == 'S' && g.VAL_ALI <= gains::small_value_limit(g); }
bool single_property(const Gain& g) {
  // The range excludes 35000 and includes 440000, so a sale of exactly 35000 is not a single
  // property.
  return flag(g.UNIC_IMOV) == 'S' && flag(g.USU_440) == 'N' && g.VAL_ALI > Decimal(35000) &&
         g.VAL_ALI <= Decimal(440000);
}
// `count` characters from 0-based `at` (fewer at the end, none past it).
std::string piece(std::string_view s, size_t at, size_t count) {
  // A start past the end gives an empty string rather than an exception from substr.
  return at >= s.size() ? std::string() : std::string(s.substr(at, count));
}
std::string trim(std::string_view s) { return std::string(base::ALLTRIM(s)); }
std::string yes_no(bool yes) { return yes ? "Sim" : "Nao"; }
bool has_digit(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A CPF or CNPJ typed as digits, punctuated; anything else as typed.
std::string document(std::string_view text) {
  const std::string t = trim(text);
  // Only exact lengths of all digits are punctuated: "12345678909" prints as 123.456.789-09, while
  // a value already punctuated or of 12 digits prints trimmed as typed.
  if (t.size() == 11 && base::all_digits(t)) return base::cached_mask("@R 999.999.999-99").format(t);
  if (t.size() == 14 && base::all_digits(t)) return base::cached_mask("@R 99.999.999/9999-99").format(t);
  return t;
}

// Indexed 0 to 11 by the instalment table's month loop.
const char* const kMonths[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"};

// Keeps references to the report, the gain and its context, so it must not outlive them; IMPRGAN
// builds one and prints it at once. ruled_ lets a page break skip the divider when the page
// already ends with one.
class Statement {
 public:
  Statement(Report& r, const Gain& g, const GainContext& c) : r_(r), g_(g), c_(c) {}

  // An earlier-year sale prints, after the shared heading sections, only its months and the
  // consolidation. A currency sale skips the questions and ends after its own table. Otherwise a
  // cash sale gets the tax calculation, then the bands; an instalment sale gets the bands, then
  // the months.
  void print() {
    title();
    asset();
    if (kind_of(g_) != 5) questions();
    buyers();
    if (earlier_sale(g_)) {
      instalments_table();
      consolidation();
      return;
    }
    cost_and_gain();
    if (kind_of(g_) == 5) return;  // the currency's consolidation ends its statement
    if (!instalments(g_)) cash_sale();
    bands();
    if (instalments(g_)) instalments_table();
    consolidation();
  }

 private:
  // --- writing helpers ------------------------------------------------------------------
  void put(int col, std::string_view text) { r_.say(col, text); }
  // Amounts default to the mask used by every label line, so only rates, quantities and narrow
  // columns pass their own.
  void put(int col, Decimal v, std::string_view m = "@Ez 999,999,999.99") { r_.say(col, v, base::cached_mask(m)); }
  void put(int col, Date d) { r_.say(col, d); }
  // Any line written after a divider clears ruled_, so the next page break draws its divider
  // again.
  void nl(int n = 1) {
    r_.skip(n);
    ruled_ = false;
  }
  void line(std::string_view text, int col = 0) { put(col, text), nl(); }
  void amount(std::string_view label, Decimal v) { put(0, label), put(kValue, v), nl(); }
  void divider() {
    line(r_.dividers().LIN_DIV1);
    ruled_ = true;
  }

  // IMP_TITULO: the title every page of the statement starts with.
  void title() {
    static const char* const kTitles[6] = {"", "BENS IMOVEIS", "BENS MOVEIS", "PARTICIPACAO SOCIETARIA", "",
                                           "MOEDA EM ESPECIE"};
    const int kind = kind_of(g_);
    put(0, "Nome: " + trim(c_.name));
    put(58, "GANHOS DE CAPITAL"), nl();
    put(0, "CPF: " + document(g_.CPFALIEN));
    put(58, std::string("Ano-Calendario 20") + kBaseYear), nl();
    put(0, "DEMONSTRATIVO DA APURACAO DOS GANHOS DE CAPITAL N." + base::cached_mask("99").format(g_.BEM_NRO, 2, 0));
    put(56, kind >= 1 && kind <= 5 ? kTitles[kind] : ""), nl();
    divider();
  }
  // TESTA_QUEBRA: a block of `lines` that does not fit ends the page with a divider; the new
  // page starts with the title and, for a table, its column header.
  void fits(int lines, const std::function<void()>& header = {}) {
    if (r_.QLIN() + lines <= kPageLines) return;
    break_page(header);
  }
  void break_page(const std::function<void()>& header) {
    // Blocks that close with divider() already ruled the page, so no second divider is drawn above
    // the eject.
    if (!ruled_) divider();
    r_.eject();
    title();
    if (header) header();
  }
  // A row of a list that breaks after line `last`.
  void list_row(int last, const std::function<void()>& header) {
    // Checked before each row, so a long list moves on as many pages as it needs, each opening
    // with the title and the header.
    if (r_.QLIN() > last) break_page(header);
  }

  // --- asset ----------------------------------------------------------------------------
  void description() {
    // The right-trimmed text is printed in lines of 76 characters; only the first 152 characters
    // are printed.
    const std::string text = std::string(base::RTRIM(g_.ESPC_BEM));
    line(piece(text, 0, 76));
    if (text.size() > 76) line(piece(text, 76, 76));
  }
  void operation_lines() {
    line("Natureza da Operacao             Aquisicao        Alienacao");
    put(0, base::PADR(trim(g_.NATUOPER), 30)), put(33, g_.DATA_ADQ), put(50, g_.DATA_ALI), nl();
    line(" Valor da alienacao  Custo da Corretagem        Valor Liquido");
    // The net value is computed here as sale minus brokerage, not read from the record.
    put(5, g_.VAL_ALI), put(26, g_.VAL_CORR), put(47, g_.VAL_ALI - g_.VAL_CORR), nl();
  }

  void asset() {
    switch (kind_of(g_)) {
      case 1: {
        fits(12);
        line("DADOS DO IMOVEL");
        line("Especificacao e endereco");
        description();
        // Parts are joined only when present: "RUA" "DAS FLORES", number "10", complement "AP 2"
        // gives "RUA DAS FLORES, 10 AP 2".
        std::string street = trim(std::string(base::RTRIM(g_.RUAIMO)) + " " + trim(g_.ENDEIMO));
        if (!trim(g_.NUMIMO).empty()) street += ", " + trim(g_.NUMIMO);
        if (!trim(g_.COMPIMO).empty()) street += " " + trim(g_.COMPIMO);
        if (!street.empty()) line(street);
        std::string town = trim(g_.BAIRIMO);
        // The CEP is masked, so "01310100" prints as "01310-100".
        if (!trim(g_.CEPIMO).empty()) town += "  " + base::cached_mask("@R 99999-999").format(trim(g_.CEPIMO));
        if (!trim(g_.MUNICIMO).empty()) town += "  " + trim(g_.MUNICIMO);
        if (!trim(g_.UFIMO).empty()) town += " - " + trim(g_.UFIMO);
        // Trimmed again so a missing district leaves no leading blanks, and nothing prints when
        // every part is blank.
        if (!trim(town).empty()) line(trim(town));
        operation_lines();
        break;
      }
      case 2:
        if (abroad(g_)) {
          asset_abroad();
        } else {
          fits(8);
          line("DADOS DO MOVEL");
          line("Especificacao");
          description();
          operation_lines();
        }
        break;
      case 3:
        fits(8);
        line("DADOS DA PARTICIPACAO");
        line("Nome da Sociedade");
        line(trim(g_.NOME_SOCIE));
        put(0, " CNPJ                CIDADE                         UF");
        // CAUSA 'S' only changes the heading; the date printed under it is DATA_ALI either way.
        put(56, flag(g_.CAUSA) == 'S' ? "Data transito em julgado" : "Data da alienacao     "), nl();
        put(1, document(g_.CGC_SOCIE)), put(21, trim(g_.CID_SOCIE)), put(52, trim(g_.EST_SOCIE));
        put(56, g_.DATA_ALI), nl();
        line(" Especie de participacao      Valor de alienacao           Custo de aquisicao ");
        put(1, base::PADR(trim(g_.NATUOPER), 28)), put(34, g_.VAL_ALI), put(63, g_.CUS_ATUAL), nl();
        break;
      case 5:
        fits(2);
        put(0, " Moeda Estrangeira"), put(20, trim(g_.ESPC_BEM)), nl();
        break;
      default:
        break;
    }
    divider();
  }

  // The origin of the money an asset abroad was bought with.
  enum Origin { BOTH, FOREIGN, NATIONAL };
  // Both amounts positive gives BOTH, only AQUI_US positive gives FOREIGN, and anything else, both
  // zero included, gives NATIONAL. The enumerators index the kOrigin arrays of asset_abroad and
  // instalments_table, so their order must match those arrays.
  Origin origin() const {
    if (g_.AQUI_BR > Decimal() && g_.AQUI_US > Decimal()) return BOTH;
    return g_.AQUI_US > Decimal() ? FOREIGN : NATIONAL;
  }
  // The Brazilian share of the cost in percent, cut to 2 decimals, as the engine splits it.
  Decimal national_share() const {
    const Decimal sum = g_.AQUI_BR + g_.AQUI_US;
    // AQUI_BR 300 and AQUI_US 700 give 30.00, and the foreign column prints 100 - 30 = 70.00; a
    // zero sum gives 0 instead of dividing.
    return sum.is_zero() ? Decimal() : (g_.AQUI_BR / sum * Decimal(100)).truncated(2);
  }
  // Conversion at the given dollar rate, then DESPREZA, used for every reais figure derived here.
  Decimal reais(Decimal dollars, Decimal rate) const { return base::DESPREZA(dollars * rate); }

  void asset_abroad() {
    static const char* const kOrigin[3] = {"ambas Moedas", "moeda estrangeira", "moeda Nacional"};
    const Origin o = origin();
    fits(16);
    line("DADOS DO MOVEL");
    line("Especificacao");
    description();
    line(" DADOS DA AQUISICAO");
    put(0, "Data Aquisicao        Origem dos Rendimentos");
    // The acquisition dollar rate shows only when part of the cost was in national money, the part
    // that reais() converts with it.
    if (o != FOREIGN) put(50, "Valor do Dolar na Aquisicao");
    nl();
    put(0, g_.DATA_ADQ), put(22, std::string("Rendimento em ") + kOrigin[o]);
    if (o != FOREIGN) put(60, g_.DOLARAQU, "@EZ 9999.9999");
    nl();
    const Decimal b = national_share();
    switch (o) {
      case BOTH:
        line("   Custo em US$    Moeda Nacional   Custo em US$  Moeda estrangeira Total em US$");
        put(1, g_.AQUI_BR), put(17, b, "@Ez 999.99"), put(34, g_.AQUI_US), put(50, Decimal(100) - b, "@Ez 999.99");
        put(65, g_.AQUI_BR + g_.AQUI_US), nl();
        line("   Custo em R$  Moeda Nacional");
        put(1, reais(g_.AQUI_BR, g_.DOLARAQU)), nl();
        break;
      case FOREIGN:
        line("   Custo em US$ ");
        put(1, g_.AQUI_US), nl();
        break;
      case NATIONAL:
        line("   Custo em US$        Custo em R$");
        put(1, g_.AQUI_BR), put(20, reais(g_.AQUI_BR, g_.DOLARAQU)), nl();
        break;
    }
    line(" DADOS DA OPERACAO");
    put(0, "Natureza                      Dolar na venda  Alienacao em US$");
    // Only a national-money origin adds the reais columns, converted at the sale rate DOLARVEN.
    if (o == NATIONAL) put(66, "Alienacao em R$");
    nl();
    put(0, base::PADR(trim(g_.NATUOPER), 30)), put(34, g_.DOLARVEN, "@EZ 9999.9999"), put(48, g_.VALALIUS);
    if (o == NATIONAL) put(64, reais(g_.VALALIUS, g_.DOLARVEN));
    nl();
    put(0, "Data de Alienacao                            Corretagem em US$");
    if (o == NATIONAL) put(64, "Corretagem em R$");
    nl();
    put(0, g_.DATA_ALI), put(48, g_.VAL_CORR);
    if (o == NATIONAL) put(64, reais(g_.VAL_CORR, g_.DOLARVEN));
    nl();
    line("Pais com acordo Internacional               Imposto Pago em R$");
    // The lookup is called only when it is set and the code is not blank; otherwise the country
    // column is left blank.
    const std::string country = c_.country && !trim(g_.CODEXTE).empty() ? c_.country(trim(g_.CODEXTE)) : "";
    put(0, base::PADR(country, 40)), put(48, g_.VAL_PARTE), nl();
  }

  // --- questions and buyers -------------------------------------------------------------
  void answer(std::string_view question, std::string_view reply) { put(0, question), put(74, reply), nl(); }

  void questions() {
    fits(8);
    line("PERGUNTAS");
    answer("A alienacao foi a Prazo/Prestacao", yes_no(instalments(g_)));
    if (kind_of(g_) == 2 && !abroad(g_)) answer("Sujeiro a Registro Publico?", yes_no(flag(g_.SUJREG) == 'S'));
    // The questions about this year apply only to a sale dated in NANOANTER and not marked as an
    // earlier sale.
    const bool this_year = !earlier_sale(g_) && !g_.DATA_ALI.empty() && g_.DATA_ALI.year() == base::NANOANTER;
    const char* kOver = "O valor dos bens da mesma natureza no mes foi superior a R$35.000,00     Nao";
    if (this_year && kind_of(g_) == 1) {
      answer("Houve edificacao, ampliacao, reforma ou adquirido em datas diferentes", yes_no(in_lots(g_)));
      // A flagged small-value property of at most 35000 prints only the fixed line answering "Nao"
      // and skips the remaining questions.
      if (flag(g_.PEQ_VALOR) == 'S' && g_.VAL_ALI <= Decimal(35000)) {
        line(kOver);
      } else {
        if (g_.VAL_ALI > Decimal(35000)) {
          // The question asks about another property, so a UNIC_IMOV of 'S' answers "Nao".
          answer("Voce possui outro imovel como proprietario individual ou em comunhao",
                 yes_no(flag(g_.UNIC_IMOV) != 'S'));
          answer("Nos ultimos cinco anos, voce efetuou outra alienacao a qualquer titulo",
                 yes_no(flag(g_.OUTRAVEN) == 'S'));
        }
        if (flag(g_.PEQ_VALOR) != 'S') {
          const Decimal applied = g_.PERART31;
          put(0, "Foi adquirido outro imovel no prazo de 180 dias conforme lei 11.196");
          // PERART31 of 100 or more answers "Sim", a share between 0 and 100 such as 60 answers
          // "Parcial" with the amount applied, and zero or less answers "Nao".
          if (applied >= Decimal(100)) {
            put(72, "  Sim"), nl();
          } else if (applied > Decimal()) {
            put(72, "Parcial"), nl();
            amount("Valor da Aplicacao", g_.VAL_PARTE);
          } else {
            put(74, "Nao"), nl();
          }
        }
      }
    } else if (this_year && flag(g_.PEQ_VALOR) == 'S') {
      line(kOver);
    }
    divider();
  }

  void buyers() {
    const bool several = flag(g_.MAISDE1) == 'S';
    const std::string p = several ? "s" : "";
    fits(4);
    line(std::string(" ADQUIRENTE") + (several ? "S" : ""));
    line("Cpf/Cnpj do" + p + " adquirente" + p + " Nome do adquirente" + p);
    if (!several) {
      put(0, document(g_.CPFADQ));
      if (!trim(g_.NOME_ADQ).empty()) put(25, trim(g_.NOME_ADQ));
      nl();
    } else {
      // The list as typed: documents on the left, names at column 25; a name ends the line.
      const std::string list(base::RTRIM(g_.CPFNOME));
      bool open = false;
      size_t at = 0;
      // The <= bound lets the text after the last comma be read, and an empty item is skipped.
      // "123.456.789-09, JOAO, 98765432100" prints the first document with JOAO on one line, then
      // the second document alone, closed by the nl after the loop.
      while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        const std::string item = trim(std::string_view(list).substr(at, comma - at));
        at = comma + 1;
        if (item.empty()) continue;
        fits(1);
        if (has_digit(item)) {
          if (open) nl();
          put(0, document(item));
          open = true;
        } else {
          put(25, item), nl();
          open = false;
        }
      }
      if (open) nl();
    }
    divider();
  }

  // --- cost and gain --------------------------------------------------------------------
  void cost_and_gain() {
    // Kinds other than 1, 2, 3 and 5 print no cost or gain section.
    switch (kind_of(g_)) {
      case 1:
        if (in_lots(g_)) property_lots();
        property_gain();
        break;
      case 2:
        if (abroad(g_)) gain_abroad();
        else simple_gain();
        break;
      case 3:
        shares_table();
        simple_gain();
        break;
      case 5:
        currency();
        break;
      default:
        break;
    }
  }

  void property_lots() {
    auto cost_header = [this] {
      line(" DESDOBRAMENTO DO CUSTO DE AQUISICAO");
      line("                  Desdobramento       Coeficiente");
      line(" Ano   Mes        Custo aquisicao      custo/total");
    };
    // Room is asked for the header lines plus at most three lot rows; longer lists continue on
    // later pages through list_row.
    fits(6 + std::min(int(c_.lots.size()), 3));
    cost_header();
    Decimal cost, share;
    for (const Lot* l : c_.lots) {
      list_row(kLotsLast, cost_header);
      // Year and month print only for lots with a date; the cost and share columns always print.
      if (!l->DATA_CUST.empty()) put(1, std::to_string(l->DATA_CUST.year())), put(7, base::cached_mask("99").format(Decimal(int(l->DATA_CUST.month())), 2, 0));
      put(19, l->VALOR_CUST, "@Ez 99,999,999.99"), put(38, l->PER_CUST, "@Z 999.999999"), nl();
      // The totals are summed from the rows as printed, not read from the gain.
      cost += l->VALOR_CUST;
      share += l->PER_CUST;
    }
    put(0, "Total........"), put(19, cost, "@Ez 99,999,999.99"), put(38, share, "@Z 999.999999"), nl();
    divider();

    // An exchange renames the sale lines and adds the exchange cost from the engine.
    const bool torna = gains::is_exchange(g_);
    fits(8);
    line("APURACAO DO CUSTO DE AQUISICAO");
    amount(torna ? "Valor da Torna" : "Valor da alienacao", g_.VAL_ALI);
    amount("Valor de corretagem", g_.VAL_CORR);
    amount(torna ? "Valor Liquido de Torna" : "Valor Liquido de alienacao", g_.VAL_ALI - g_.VAL_CORR);
    amount("Custo de aquisicao", g_.CUS_ATUAL);
    if (torna) amount("Custo de aquisicao da torna", gains::CUS_TORNA(g_));
    amount("Valor passivel de reducao - Resultado 1", gains::RESUL_I(g_));
    divider();

    auto gain_header = [this] {
      line(" APURACAO DE GANHOS");
      line("Coefciente  Passivel Reducao   % red.  Valor da reducao  % reducao  % reducao");
      line("custo/total   Resultado 1    Lei 7.713    Lei 7.713         FR1       FR2");
    };
    fits(4 + std::min(int(c_.lots.size()), 3));
    gain_header();
    for (const Lot* l : c_.lots) {
      list_row(kLotsLast, gain_header);
      put(0, l->PER_CUST, "@Z 999.999999"), put(13, l->CUST_UNI, "@Ez 99,999,999.99");
      put(33, l->PER_RED, "@Z 999"), put(41, l->VALOR_REDU, "@Ez 99,999,999.99");
      // The reduction factors are fractions and are shown as percentages, so 0.25 prints as 25.
      put(57, l->PER_RED1 * Decimal(100), "@Z 99.999999"), put(68, l->PER_RED2 * Decimal(100), "@Z 99.999999");
      nl();
    }
    divider();
  }

  void property_gain() {
    const Decimal r1 = gains::RESUL_I(g_);
    // Each result subtracts one reduction from the one before: r1 100000, REDUCAO 10000, FATOR1
    // 5000 and FATOR2 2000 give 90000, 85000 and 83000.
    const Decimal r2 = r1 - g_.REDUCAO, r3 = r2 - g_.FATOR1, r4 = r3 - g_.FATOR2;
    fits(20);
    line("APURACAO DOS GANHOS DE CAPITAL");
    // A sale dated before NANOANTER shows proportional figures, the cost taken as VAL_ALI minus
    // VAL_TRIBU.
    if (!g_.DATA_ALI.empty() && g_.DATA_ALI.year() < base::NANOANTER) {
      amount("Valor proporcional da Alienacao ", g_.VAL_ALI);
      amount("Custo proporcional de Aquisicao", g_.VAL_ALI - g_.VAL_TRIBU);
    } else {
      amount("Valor da Alienacao ", g_.VAL_ALI);
      amount("Custo de Corretagem ", g_.VAL_CORR);
      amount("Valor liquido de alienacao", g_.VAL_ALI - g_.VAL_CORR);
      amount(gains::is_exchange(g_) ? "Custo de aquisicao da torna" : "Custo de Aquisicao",
             gains::is_exchange(g_) ? gains::CUS_TORNA(g_) : g_.CUS_ATUAL);
    }
    amount("Valor passivel de reducao - Resultado 1", r1);
    if (!in_lots(g_)) {
      // Without split costs the rate comes from the first lot, if any; a zero rate or no lots
      // prints the word "Zero" instead of a number.
      const Decimal percent = c_.lots.empty() ? Decimal() : c_.lots.front()->PER_RED;
      put(0, "Percentual de redução (Lei n. 7.713, de 1988)"_cps);
      if (percent.is_zero()) put(kValue + 10, "Zero");
      else put(kValue, percent, "@E 999,999,999.99");
      nl();
    }
    amount("Valor de reducao (Lei n. 7.713, de 1988)", g_.REDUCAO);
    amount("Ganhos de Capital - Resultado 2", r2);
    percent_line("Percentual de reducao (Lei n. 11.196, de 2005 - FR1)", g_.FR1 * Decimal(100));
    amount("Valor de reducao (Lei n. 11.196, de 2005 - FR1", g_.FATOR1);
    amount("Ganhos de Capital - Resultado 3", r3);
    percent_line("Percentual de reducao (Lei n. 11.196, de 2005 - FR2)", g_.FR2 * Decimal(100));
    amount("Valor de reducao (Lei n. 11.196, de 2005 - FR2)", g_.FATOR2);
    amount("Ganhos de Capital - Resultado 4", r4);
    // The exemption the engine applied, in its order.
    if (flag(g_.USA_ART31) == 'S' && g_.PERART31 > Decimal()) {
      percent_line("Percentual de Reducao - Aplicacao em Outro Imovel", g_.PERART31);
      amount("Valor Aplicado na aquisicao imovel residencial", g_.VAL_PARTE);
    } else if (small_value(g_)) {
      percent_line("Percentual de Reducao - Bem pequeno valor", Decimal(100));
      amount("Valor da reducao do imovel pequeno valor", r4);
    } else if (single_property(g_)) {
      percent_line("Percentual de Reducao - Unico imovel", Decimal(100));
      amount("Valor da reducao do unico imovel residencial", r4);
    }
    amount("Ganhos de Capital - Resultado 5", g_.GAN_TRIV);  // the taxable gain of the whole sale
    divider();
  }
  // Rates print four columns right of the amounts, with six decimals.
  void percent_line(std::string_view label, Decimal v) { put(0, label), put(kValue + 4, v, "@Ez 999.999999"), nl(); }

  void simple_gain() {
    fits(6);
    line("APURACAO DO GANHO DE CAPITAL");
    amount("Valor da alienacao", g_.VAL_ALI);
    amount("Custo de aquisicao", g_.CUS_ATUAL);
    amount("Valor de corretagem", g_.VAL_CORR);
    amount("Ganhos de capital - Resultado 1", gains::RESUL_I(g_));
    divider();
  }

  // Lots with TIPO_OPER 3 are sales, as both the shares table and the currency table list them.
  std::vector<const Lot*> sales() const {
    std::vector<const Lot*> out;
    for (const Lot* l : c_.lots)
      if (l->TIPO_OPER.whole() == 3) out.push_back(l);
    return out;
  }

  void shares_table() {
    auto header = [this] {
      line("    APURACAO DO CUSTO AQUISICAO                  APURACAO DO GANHO DE CAPITAL ");
      line(" QUANTIDADE DE  CUSTO MEDIO  CUSTO TOTAL DE       VALOR      GANHO DE CAPITAL  ");
      line(" QUOTAS/ACOES    PONDERADO      AQUISICAO     DA ALIENACAO      RESULTADO 1    ");
      line("   ALIENADAS");
    };
    const std::vector<const Lot*> sold = sales();
    fits(7 + std::min(int(sold.size()), 3));
    header();
    for (const Lot* l : sold) {
      list_row(kLotsLast, header);
      put(1, l->MOV_ACAO, "@E 9,999,999,999"), put(15, l->CM_PONDER, "@EZ 999,999.9999");
      put(30, l->VALOR_CUST, "@Ez 99,999,999.99"), nl();
    }
    // The total row comes from the gain's own fields, not from summing the sale rows above.
    put(1, g_.MOV_ACAO, "@E 9,999,999,999"), put(15, g_.CM_PONDER, "@EZ 999,999.9999");
    put(30, g_.CUS_ATUAL, "@Ez 99,999,999.99"), put(45, g_.VAL_ALI, "@Ez 99,999,999.99");
    put(63, g_.VAL_TRIBU, "@Ez 99,999,999.99"), nl();
    divider();
  }

  void gain_abroad() {
    const Origin o = origin();
    // Net in dollars, sale minus brokerage, both taken as US$ amounts.
    const Decimal net = g_.VALALIUS - g_.VAL_CORR;
    fits(14);
    line("APURACAO DO GANHO DE CAPITAL");
    line(o == FOREIGN ? "Origem em Moeda Estrangeira" : o == NATIONAL ? "Origem em Moeda Nacional"
                                                                      : "Origem em Moeda Nacional e Estrangeira");
    amount("Valor da alienacao         em US$", g_.VALALIUS);
    amount("Valor de corretagem        em US$", g_.VAL_CORR);
    amount("Valor Liquido de Alienacao em US$", net);
    const Decimal cost_br = reais(g_.AQUI_BR, g_.DOLARAQU);
    switch (o) {
      case BOTH:
        put(40, "Moeda Nacional    Moeda Estrangeira"), nl();
        two("Valor Liquido de Alienacao em US$", g_.ALIE_BR, g_.ALIE_US);
        put(0, "Valor do Dolar na alienacao"), put(44, g_.DOLARVEN, "@EZ 9999.9999"), nl();
        // An empty optional leaves that column blank.
        two("Valor Liquido de Alienacao em R$", reais(g_.ALIE_BR, g_.DOLARVEN), {});
        two("Custo de Aquisicao em R$", cost_br, {});
        two("Custo de Aquisicao em US$", g_.AQUI_BR, g_.AQUI_US);
        // A dollar loss prints as zero.
        two("Ganho de capital em Dolar", {}, base::max(g_.ALIE_US - g_.AQUI_US, Decimal()));
        two("Ganho de capital total em Reais", g_.GCAP_BR, g_.GCAP_US);
        amount("Ganho de capital total R$", g_.GCAP_BR + g_.GCAP_US);
        break;
      case FOREIGN:
        amount("Custo de Aquisicao em US$", g_.AQUI_US);
        amount("Ganho de capital em Dolar", base::max(g_.ALIE_US - g_.AQUI_US, Decimal()));
        put(0, "Valor do Dolar na alienacao"), put(kValue + 1, g_.DOLARVEN, "@EZ 9999.9999"), nl();
        amount("Ganho de capital em Reais", g_.GCAP_US);
        break;
      case NATIONAL:
        put(0, "Valor do Dolar na alienacao"), put(kValue + 1, g_.DOLARVEN, "@EZ 9999.9999"), nl();
        amount("Valor Liquido de Alienacao em R$", reais(g_.ALIE_BR, g_.DOLARVEN));
        amount("Custo de Aquisicao em R$", cost_br);
        amount("Ganho de capital", g_.GCAP_BR);
        break;
    }
    divider();
  }
  // National amounts go to column 40 and foreign ones to 58, under the heading those sections
  // print; an absent value leaves its column blank.
  void two(std::string_view label, std::optional<Decimal> national, std::optional<Decimal> foreign) {
    put(0, label);
    if (national) put(40, *national);
    if (foreign) put(58, *foreign);
    nl();
  }

  void currency() {
    const std::vector<const Lot*> sold = sales();
    Decimal quantity;
    for (const Lot* l : sold) quantity += l->MOV_ACAO;
    for (const Lot* l : sold) {
      fits(5);
      line(" Data da alienacao       Quantidade                Valor da alienacao(R$)");
      // Each sale's value is its share of the total quantity: lots of 300 and 700 with VAL_ALI
      // 10000 get 3000 and 7000; a zero quantity gives 0.
      const Decimal value = quantity.is_zero() ? Decimal() : base::DESPREZA(l->MOV_ACAO / quantity * g_.VAL_ALI);
      put(1, l->DATA_CUST), put(20, l->MOV_ACAO, "@E 9,999,999,999"), put(55, value), nl();
      line(" Custo medio R$         Custo de Aquisicao (R$)    Ganho de capital (R$)");
      put(1, l->CM_PONDER, "@EZ 999,999.9999"), put(27, l->VALOR_CUST), put(55, value - l->VALOR_CUST), nl();
      divider();
    }
    fits(4);
    line(" CONSOLIDACAO");
    line("  Ganho de capital total (R$)       Aliquota Media (%)   Imposto devido (R$)");
    put(15, g_.VAL_TRIBU), put(42, g_.PERIMP, "@z 999.99999"), put(62, g_.VAL_IMPOSV), nl();
    divider();
  }

  // --- tax ------------------------------------------------------------------------------
  void cash_sale() {
    fits(8);
    line("CALCULO DO IMPOSTO - ALIENACAO `A VISTA");
    // For real estate the taxable amount is result 5, for other kinds result 1, both read from
    // VAL_TRIBU.
    amount(kind_of(g_) == 1 ? "Ganho de Capital resultado 5" : "Ganho de Capital resultado 1", g_.VAL_TRIBU);
    put(0, "Imposto devido ");
    // A zero tax prints an explanation in place of the rate.
    if (g_.VAL_IMPOSV.is_zero()) {
      put(15, "(Zero devido aos dados digitados)");
    } else {
      put(15, g_.PERIMP, "@Ez 99.999999");
      // The percent sign is appended right after the rate on the same line.
      r_.append("%");
    }
    put(kValue, g_.VAL_IMPOSV), nl();
    // For shares the tax withheld is offset and floored at zero: a tax of 1500 with 2000 withheld
    // leaves 0.
    if (shares(g_)) {
      amount("Imposto Renda retido (lei 11.033)", g_.VAL_PARTE);
      amount("Imposto devido apos compensacao", base::max(g_.VAL_IMPOSV - g_.VAL_PARTE, Decimal()));
    }
    amount("Imposto pago", g_.IMPPAGO);
    amount("Rendimento isento e nao-tributavel", g_.VAL_NAOTRI);
    divider();
  }

  // FAIXAIMP: the gain over the rate bands, as the engine taxes it; only where the tax comes
  // from the bands (real estate and movable goods sold from 2017).
  void bands() {
    const int kind = kind_of(g_);
    if (kind != 1 && kind != 2) return;
    // Sales without a date or before 2017 print no bands.
    if (g_.DATA_ALI.empty() || g_.DATA_ALI.year() < 2017) return;
    // Any positive sum of earlier gains marks the asset as partly sold before.
    const bool before = g_.GANHOAN > Decimal();
    const gains::Bands b = gains::FAIXAIMP(g_.GANHOAN, g_.GAN_TRIV);
    fits(12);
    put(0, "Ja houve venda parcial desse bem?"), put(40, before ? "Sim(x) Nao( )" : "Sim( ) Nao(x)"), nl();
    amount("Soma dos Ganhos de capital de alineacoes anteriores:", g_.GANHOAN);
    amount("Ganho de capital de alineacao atual:", g_.GAN_TRIV);
    line("Ganho de capital distribuido");
    line("Faixa do G.Capital   aliquota            Total         Anterior          Atual");
    static const char* const kBands[4] = {" ate 5 milhoes         15%", " de  5 ate 10 milhoes  17,5%",
                                          " de 10 ate 30 milhoes  20%  ", " Acima de  30 milhoes  22,5%"};
    Decimal earlier, current;
    // Each band prints the earlier and current parts and their sum, and the totals add up all four
    // bands.
    for (int i = 0; i < 4; ++i) {
      put(0, kBands[i]), put(32, b.earlier[i] + b.current[i]), put(49, b.earlier[i]), put(64, b.current[i]), nl();
      earlier += b.earlier[i];
      current += b.current[i];
    }
    put(0, " Total"), put(32, earlier + current), put(49, earlier), put(64, current), nl();
    divider();
  }

  // VENDA_PRAZO: the months received.
  void instalments_table() {
    // The month arrays hold pointers to the gain's twelve monthly fields, read through *.
    store::GainMonths m(g_);
    const bool ext = abroad(g_);
    auto header = [this, ext] {
      static const char* const kOrigin[3] = {"MOEDA NACIONAL E ESTRANGEIRA", "MOEDA ESTRANGEIRA", "MOEDA NACIONAL"};
      if (ext) line(std::string("CALCULO DO IMPOSTO A PRAZO ") + kOrigin[origin()]);
      else line("CALCULO DO IMPOSTO A PRAZO           CODIGO RECOLHIMENTO - 4600");
      if (ext) {
        line("       Recebido                    G.CAP      % do        Imposto        Imposto");
        line(" Mes       US$       Dolar     Proporcional Imposto       Devido          Pago ");
      } else {
        line("           Valor   %Ganho sobre    G.CAP      % do        Imposto        Imposto");
        line(" Mes     Recebido  V. Alienado  Proporcional Imposto       Devido          Pago ");
      }
    };
    int months = 0;
    // Counted only to size the space reserved before the table.
    for (size_t i = 0; i < 12; ++i)
      if (*m.REC_MES[i] > Decimal() || *m.REC_USA[i] > Decimal()) ++months;
    fits(6 + std::min(months, 3));
    header();
    Decimal received, taxable, due, paid;
    for (size_t i = 0; i < 12; ++i) {
      // A month prints only when something was received in reais or in dollars.
      if (!(*m.REC_MES[i] > Decimal() || *m.REC_USA[i] > Decimal())) continue;
      list_row(kMonthsLast, header);
      // An asset abroad shows the dollars received and each month's dollar rate; a Brazilian asset
      // shows reais and the same PER_TRI on every row.
      const Decimal got = ext ? *m.REC_USA[i] : *m.REC_MES[i];
      // The month's rate as the engine taxed it: the rate of its taxable amount alone.
      const Decimal rate = gains::VALIMP(g_, *m.VAL_TRI[i]).percent;
      put(1, kMonths[i]), put(4, got, "@Ez 9,999,999.99");
      if (ext) put(18, *m.VAL_USA[i], "@EZ 9999.9999");
      else put(18, g_.PER_TRI, "@Ez 999.999999");
      put(29, *m.VAL_TRI[i], "@Ez 9,999,999.99"), put(44, rate, "@EZ 99.999");
      put(52, *m.IMP_DEV[i], "@Ez 9,999,999.99"), put(66, *m.IMP_PAG[i], "@Ez 9,999,999.99"), nl();
      received += got;
      taxable += *m.VAL_TRI[i];
      due += *m.IMP_DEV[i];
      paid += *m.IMP_PAG[i];
    }
    put(0, "Tot"), put(4, received, "@Ez 9,999,999.99"), put(29, taxable, "@Ez 9,999,999.99");
    put(52, due, "@Ez 9,999,999.99"), put(66, paid, "@Ez 9,999,999.99"), nl();
    fits(2);
    put(0, std::string("A parcela final foi recebida em 20") + kBaseYear);
    // DATA_PAR marks the final instalment and prints its date.
    if (!g_.DATA_PAR.empty()) put(40, "SIM(x) Nao( )"), put(56, g_.DATA_PAR);
    else put(40, "SIM( ) Nao(x)");
    nl();
    divider();
    // The origin split and the adjustments follow only for an asset abroad.
    if (ext) received_abroad();
  }

  // An asset abroad: what the instalments received carry of each origin, as the months were
  // taxed; once the last instalment is in, the adjustment of the tax ("AJUSTES").
  void received_abroad() {
    const gains::ReceivedAbroad r = gains::received_abroad(g_);
    const Origin o = origin();
    // A line of the origins the asset was bought with: two columns for both, else one amount.
    auto by_origin = [&](std::string_view label, std::optional<Decimal> national, std::optional<Decimal> foreign) {
      if (o == BOTH) two(label, national, foreign);
      else if (const std::optional<Decimal> v = o == NATIONAL ? national : foreign) amount(label, *v);
    };
    fits(11);
    line("APURACAO (relativa as parcelas recebidas)");
    if (o == BOTH) put(40, "Moeda Nacional    Moeda Estrangeira"), nl();
    by_origin("Recebido em US$", r.received_us[0], r.received_us[1]);
    by_origin("Recebido em R$", r.received_reais[0], r.received_reais[1]);
    by_origin("Custo proporcional em US$", r.cost_us[0], r.cost_us[1]);
    by_origin("Custo proporcional em R$", r.cost_reais, {});
    by_origin("Ganho de capital em Dolar", {}, r.gain_dollars);
    if (o == BOTH) {
      two("Ganho de capital em Reais", r.gain_reais[0], r.gain_reais[1]);
      amount("Ganho de capital total em Reais", g_.VAL_TRIBU);
    } else {
      amount("Ganho de capital em Reais", g_.VAL_TRIBU);
    }
    divider();
    // The adjustments print only after the final instalment.
    if (g_.DATA_PAR.empty()) return;
    // The month of DATA_PAR picks the last instalment's tax: March gives index 2; the earlier
    // instalments' tax is VAL_IMPOSP minus it.
    const Decimal last = *store::GainMonths(g_).IMP_DEV[g_.DATA_PAR.month() - 1];
    fits(10);
    line("AJUSTES");
    amount("Ganho de capital total", g_.VAL_TRIBU);
    put(0, "Aliquota media"), put(kValue + 4, r.average_rate, "@Ez 99.999999"), r_.append("%"), nl();
    amount("Imposto total devido", r.tax);
    amount("Imposto pago no exterior passivel de compensacao", r.credit);
    amount("Imposto total devido no Brasil", g_.VAL_IMPOSP);
    amount("      Imposto devido as parcelas anteriores", g_.VAL_IMPOSP - last);
    amount("      Imposto devido na ultima parcela", last);
    amount("Imposto total pago no Brasil", g_.IMPPAGO);
    divider();
  }

  // CONSOLIDA: what is due now, deferred and paid; only when there is tax.
  void consolidation() {
    // Nothing prints when the tax of the year, the deferred tax and the instalment tax are all
    // zero.
    if (g_.VAL_IMPOSV.is_zero() && g_.IMP_DIFE.is_zero() && g_.VAL_IMPOSP.is_zero()) return;
    fits(12);
    if (abroad(g_)) {
      amount("Imposto Pago no Brasil e exterior", g_.IMPPAGO);
    } else {
      const bool deferred = instalments(g_) || earlier_sale(g_);
      // A sale of an earlier year has no tax of its own in the year: its tax is the deferred one.
      const Decimal of_year = earlier_sale(g_) ? Decimal() : g_.VAL_IMPOSV;
      line("CONSOLIDACAO DO BEM");
      line("IMPOSTO A PAGAR");
      amount("Diferido de anos anteriores", g_.IMP_DIFE);
      amount(std::string("Referente a alienacao em 20") + kBaseYear, of_year);
      amount("Total", g_.IMP_DIFE + of_year);
      if (shares(g_)) amount("Ir na fonte (Lei 11.033/2004)", g_.VAL_PARTE);
      // Instalment and earlier sales owe VAL_IMPOSP; shares owe their tax less the withholding,
      // floored at zero; other sales owe VAL_IMPOSV.
      const Decimal due = deferred   ? g_.VAL_IMPOSP
                          : shares(g_) ? base::max(g_.VAL_IMPOSV - g_.VAL_PARTE, Decimal())
                                       : g_.VAL_IMPOSV;
      amount(std::string("Devido em 20") + kBaseYear, due);
      amount("Diferido para anos posteriores", deferred ? gains::deferral_rows(g_)[3].tax : Decimal());
      amount(std::string("Imposto Pago em 20") + kBaseYear, g_.IMPPAGO);
    }
    amount("Rendimentos isentos e nao tributaveis ", g_.VAL_NAOTRI);
    amount("Rendimento sujeiro a tributacao definitiva", g_.VAL_TRIBU);
    divider();
  }

  Report& r_;
  const Gain& g_;
  const GainContext& c_;
  bool ruled_ = false;  // the last line written is a divider
};

// The error repeats the value as typed after the option's name.
Status bad_option(const std::string& value) {
  return Status(Code::INVALID, "--option gains=" + value + ": valor inválido"_cps);
}

}  // namespace

void IMPRGAN(Report& report, const Gain& g, const GainContext& context) {
  // A new page is started only when the current one has content, so the first statement uses the
  // open page and each later one starts a page of its own.
  if (report.pages() > 0 && report.QLIN() > 0) report.eject();
  Statement(report, g, context).print();
}

// choice 1 to 3 selects that kind, 4 selects currency (kind 5) and 5 selects every kind; kind 4,
// unknown kinds and gains with a non-zero RVAR_NRO are always left out, and number 0 takes every
// number. stable_sort keeps the declaration's order among equal numbers.
std::vector<const Gain*> chosen_gains(const decl::Declaration& d, int choice, int number) {
  std::vector<const Gain*> out;
  const int kind = choice == 4 ? 5 : choice;
  for (const Gain& g : d.IMP07) {
    const int k = kind_of(g);
    if (k == 4 || k < 1 || k > 5 || !g.RVAR_NRO.is_zero()) continue;
    if (choice != 5 && k != kind) continue;
    if (number != 0 && g.BEM_NRO.whole() != number) continue;
    out.push_back(&g);
  }
  std::stable_sort(out.begin(), out.end(), [](const Gain* a, const Gain* b) { return a->BEM_NRO < b->BEM_NRO; });
  return out;
}

// lookups lives until the loop ends and c.country refers to it, so the context must not be kept
// past this call. c.lots is cleared and refilled for each gain with pointers into the
// declaration's lots.
void print_gains(PageJob& j, const std::vector<const Gain*>& gains, bool announce) {
  if (gains.empty()) return;
  exporter::Lookups lookups(j.s);
  GainContext c;
  c.name = std::string(base::RTRIM(j.d.vars.NOMECONTR));
  c.country = [&lookups](std::string_view code) { return lookups.country(code); };
  for (const Gain* g : gains) {
    if (announce) j.s.op.message_line("Imprimindo o Ganho de Capital nro " + base::STRZERO(g->BEM_NRO, 2));
    c.lots.clear();
    for (const Lot& l : j.d.IMP08)
      if (l.BEM_NRO == g->BEM_NRO && l.RVAR_NRO.is_zero()) c.lots.push_back(&l);
    IMPRGAN(j.report, *g, c);
  }
}

KindPrinter gains_kind() {
  return {"Ganho de capital", [](PageJob& j) -> Status {
            int choice = 5, number = 0;
            if (auto it = j.settings.options.find("gains"); it != j.settings.options.end()) {
              const std::string& v = it->second;
              const size_t comma = v.find(',');
              // "3,07" gives kind 3, number 7; "5" gives every gain. "6", "3,", "3,123" and "3,a"
              // are refused, so std::stoi only ever sees one or two digits.
              const std::string c = v.substr(0, comma), n = comma == std::string::npos ? "0" : v.substr(comma + 1);
              if (c.size() != 1 || c[0] < '1' || c[0] > '5' || n.empty() || n.size() > 2 || !base::all_digits(n))
                return bad_option(v);
              choice = c[0] - '0';
              number = std::stoi(n);
            }
            print_gains(j, chosen_gains(j.d, choice, number));
            return Status();
          }};
}

}  // namespace kardo::print
