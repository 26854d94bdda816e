/*
 * Prints the pages of one taxpayer's income-tax declaration into a Report. declaration_kind
 * returns a KindPrinter whose callback loads the run-wide data (status descriptions and country
 * lookups) into a shared DeclRunData on its first call. It sends page 6 to appended_printouts and,
 * for every other page, builds a short-lived Printout that dispatches pages 1–5 and 17. Printout
 * installs two report hooks: before a break it prints the running SUBTOTAL of the asset or debt
 * table in progress, and after it it reprints the page header plus, through continued_, the title
 * and column line of the table being written. Layout 1 (receita) prints kNoInfo under empty
 * sections, while the other layout skips some of them. Each page ejects at its end according to
 * the QUEPAG page choice.
 */
#include "print/declaration_print.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "base/xtext.h"
#include "export/lookup.h"
#include "print/gains_print.h"
#include "print/rural_print.h"
#include "print/variable_income_print.h"
#include "store/configura.h"
#include "store/monthly.h"
#include "tax/balance.h"
#include "tax/calc.h"

namespace kardo::print {

using base::Code;
using base::Decimal;
using base::Status;

namespace {

using Vars = decl::Vars;
using Source = store::imp02::Record;

// Placeholder for empty sections. no_info prints it only in layout 1, but the payments and spouse
// sections print it in either layout.
constexpr const char* kNoInfo = "Sem informacoes";
// Two-digit suffixes joined after "20" to build the years in headings: the previous year-end of
// the balances, the base year and the filing year.
constexpr const char* kPrevYear = "17";
constexpr const char* kBaseYear = "18";
constexpr const char* kFiling = "19";

// Page choices (QUEPAG) of the declarations.
enum Pages : int {
  // QUEPAG values. page1 ejects unless ALL_PAGES, page2 ejects only above TAX_NO_CHECK,
  // PAYMENTS_EXEMPT can turn page 2 into payments alone, and page4 prints the short wealth block
  // instead of the balance for NO_BALANCE, TAX_ONLY and SUMMARY_NO_BALANCE.
  ALL_PAGES = 1, NO_BALANCE = 2, TAX_ONLY = 3, TAX_NO_CHECK = 4, INCOME = 5, INCOME_PF = 6,
  PAYMENTS_EXEMPT = 7, ASSETS_DEBTS = 8, SUMMARY_BALANCE = 9, SUMMARY_NO_BALANCE = 10, CHECK_ONLY = 11,
};

// Continued tables (CABEC_PAG modes).
enum Table : int { NONE = 0, COMPANIES = 1, DEPENDANTS = 2, ASSETS = 3, DEBTS = 4, PAYMENTS = 6 };

// A text through a mask that inserts punctuation; blank stays blank, and a text typed with its
// punctuation already (a postcode "01310-100") is printed as it is.
std::string fmt(std::string_view m, std::string_view text) {
  // Trimming first means the mask receives bare characters and an all-blank text returns empty
  // before any mask is built.
  text = base::ALLTRIM(text);
  if (text.empty()) return {};
  // Any '-', '.' or '/' anywhere skips the mask. A postcode "01310-100" is returned unchanged, and
  // so is a text with only some of its punctuation typed.
  if (text.find_first_of("-./") != std::string_view::npos) return std::string(text);
  return base::cached_mask(m).format(text);
}
// A blank CPF gives an empty string, so labels print with no value. Otherwise the CPF goes through
// fmt, which means an already punctuated CPF is printed as typed.
std::string cpf_text(std::string_view digits) {
  return base::ALLTRIM(digits).empty() ? std::string() : fmt("@R 999.999.999-99", base::ALLTRIM(digits));
}
std::string trim(std::string_view s) { return std::string(base::RTRIM(s)); }
// Only an exact "S" after trimming counts as yes; "s", "SIM" or a blank flag are all no.
bool yes(std::string_view flag) { return base::ALLTRIM(flag) == "S"; }
// Strictly greater than zero: zero and negative amounts are both false, which is how empty rows
// are filtered out.
bool positive(Decimal d) { return Decimal() < d; }

// Indexed by month minus one to build the month labels of the carnê-leão grid.
const char* kMonths3[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"};

// One line of the exempt or exclusive tables: its text, its amount (and a second amount at
// column 49 for the capital-gain lines) and the detail block that lists its sources.
struct IncomeLine {
  // Printed from column 0. The capital-gain texts are shorter so that the column-49 amount fits
  // after them.
  const char* text;
  Decimal Vars::*amount;
  // Index into kBlockField of the sources to list under the line. Zero means the line has no
  // detail block.
  int block;
  // Second amount printed at column 49, set only on the capital-gain lines of the exempt table.
  Decimal Vars::*at49 = nullptr;
};

// Printed in array order. The unnumbered "Total do Ganho de capital" row shows I3_04 with no
// detail block, after the four capital-gain lines it sums on the page.
const IncomeLine kExempt[] = {
    {"01.Bolsa de Estudo que nao representa Vantagem ou Servico     ", &Vars::I3_01, 1},
    {"02.Bolsa de estudo recebida como doacao por Medico residente  ", &Vars::I3_15, 12},
    {"03.Capital ou Premio de seguro pago por morte ou invalidez    ", &Vars::I3_02, 0},
    {"04.Indenizacoes por rescisao ou acidentes de trabalho,PDV,FGTS", &Vars::I3_03, 2},
    {"05.Ganho de capital Bens de pequeno valor ", &Vars::I3_04GCPVC, 0, &Vars::I3_04GCPV},
    {"06.Ganho de capital do unico Imovel       ", &Vars::I3_04UNICC, 0, &Vars::I3_04UNIC},
    {"07.Ganho de capital lei 1196 e/ou reducao ", &Vars::I3_04REDUC, 0, &Vars::I3_04REDU},
    {"08.Ganho de capital em moeda estrangeira  ", nullptr, 0, &Vars::I3_04EXTR},
    {"              Total do Ganho de capital ............           ", &Vars::I3_04, 0},
    {"09.Lucros e dividendos recebidos pelo titular e dependentes    ", &Vars::I3_05, 3},
    {"10.Parcela isenta da reserva remunerada/aposentad.Maior 65 anos", &Vars::I3_06, 4},
    {"11.Pensao,aposentadoria ou reforma por molestia grave/invalidez", &Vars::I3_07, 5},
    {"12.Rendimentos de caderneta de poupanca e letras hipotecarias  ", &Vars::I3_08, 6},
    {"13.Rendimentos de Socio ou Titular de ME ou EPP exceto ProLabor", &Vars::I3_09, 7},
    {"14.Transferencia patrimonial  - doacoes e herancas             ", &Vars::I3_10, 8},
    {"15.Parcela isenta correspondente a atividade rural             ", &Vars::I3_11, 0},
    {"16.IR de anos anteriores compensado judicialmente nesse ano    ", &Vars::I3_12, 9},
    {"17.75% rend. recebido por servidor no exterior convertido R$   ", &Vars::I3_13, 10},
    {"18.Incorporacao de reservas ao capital/Bonificacao em acoes    ", &Vars::I3_14, 11},
    {"19.Transferencia patrimonial- meacoes,dissolucao soc.conjugal  ", &Vars::I3_17, 14},
    {"20.Ganhos liquido em mercado a vista na bolsa ate 20mil ao mes ", &Vars::I3_18, 15},
    {"21.Ganhos liquido em ouro, ativo financeiro ate 20mil ao mes   ", &Vars::I3_19, 16},
    {"22.Recuperacao de prejuizos em Renda Variavel                  ", &Vars::I3_20, 0},
    {"23.Rendimentos bruto ate 90% transp. carga,trator,terraplan.   ", &Vars::I3_21, 0},
    {"24.Rendimentos bruto ate 40% transporte de passageiros         ", &Vars::I3_22, 0},
    {"25.Restituicao do imposto de renda de anos anteriores          ", &Vars::I3_23, 0},
    {"26.Outros                                                      ", &Vars::I3_24, 17},
};

const IncomeLine kExclusive[] = {
    {"01.Decimo terceiro salario do Titular", &Vars::I4_01, 0},
    {"02.Ganhos de capital na alienacao de bens e ou direitos", &Vars::I4_02, 0},
    {"05.Ganhos liquidos em renda variavel(bolsa,mercadorias,futuros)", &Vars::I4_03, 0},
    {"06.Rendimentos de aplicacoes financeiras", &Vars::I4_04, 18},
    {"07.Rendimentos recebido acumuladamente pelo titular", &Vars::I4_05, 0},
    {"08.Decimo terceiro salario dos Dependentes", &Vars::I4_06, 0},
    {"09.Rendimentos recebido acumuladamente pelos dependentes", &Vars::I4_07, 0},
    {"10.Juros Sobre Capital Pr\xA2prio", &Vars::I4_08, 19},
    {"11.Participacao nos Lucros e Resultados", &Vars::I4_09, 20},
    {"12.Outros ", &Vars::I4_10, 21},
    {"03.Ganhos de capital na alienacao de bens e ou direitos", &Vars::I4_11, 0},
    {"04.Ganhos de capital na alienacao de bens e ou direitos", &Vars::I4_12, 0},
};

// The source field each detail block lists (block 1 … 21).
constexpr Decimal Source::*kBlockField[22] = {
    nullptr,      &Source::I1_29, &Source::I1_30, &Source::I1_15, &Source::I1_17, &Source::I1_18,
    &Source::I1_37, &Source::I1_16, &Source::I1_23, &Source::I1_31, &Source::I1_13, &Source::I1_14,
    &Source::I1_24, &Source::I1_25, &Source::I1_26, &Source::I1_27, &Source::I1_28, &Source::I1_9,
    &Source::I1_38, &Source::I1_32, &Source::I1_33, &Source::I1_34,
};

// A source belongs to the holder when its I1_8 (printed elsewhere as the dependant's CPF) is
// blank. Detail blocks and the arrears tables split holder and dependants by this test.
bool holder_source(const Source& s) { return base::ALLTRIM(s.I1_8).empty(); }
// The source's kind is the first character of I1_1, or a space when I1_1 is empty, so a kindless
// source matches none of 'J', 'D', 'A', 'F' or 'L'.
char kind_of(const Source& s) { return s.I1_1.empty() ? ' ' : s.I1_1[0]; }

// What a run asks once and keeps for every taxpayer.
struct DeclRunData {
  // Set after the first page job of the run has filled the other two fields, so later taxpayers
  // reuse them.
  bool loaded = false;
  std::map<int, std::string> status;  // VE_STAT: the statuses' descriptions
  std::optional<exporter::Lookups> lookups;  // the country names, read once a run
};

// Lives for one page job. The constructor points the report's hooks at this object and the
// destructor clears them, so the report never keeps a callback into a Printout that is gone.
class Printout {
 public:
  Printout(PageJob& j, int layout, DeclRunData& run)
      : j_(j), r_(j.report), d_(j.d), v_(j.d.vars), layout_(layout), quepag_(j.settings.sel.QUEPAG), run_(run) {
    // The first hook runs before a page break, the second after it. Both receive the Table mode of
    // the break, which comes from the fits or PULA_PAG call that caused it.
    r_.set_hooks({[this](Report&, int mode) { before_break(mode); }, [this](Report&, int mode) { header(mode); }});
  }
  ~Printout() { r_.set_hooks({}); }

  // Page numbers other than 1–5 and 17 print nothing. Every page returns a default Status;
  // failures are not reported from here.
  Status page(int n) {
    switch (n) {
      case 1: page1(); break;
      case 2: page2(); break;
      case 3: page3(); break;
      case 4: page4(); break;
      case 5: page5(); break;
      case 17: page17(); break;
      default: break;
    }
    return Status();
  }

 private:
  // --- writing helpers ------------------------------------------------------------------
  void put(int col, std::string_view text) { r_.say(col, text); }
  void put(int col, Decimal value) { r_.say(col, value); }
  void put(int col, Decimal value, std::string_view m) { r_.say(col, value, base::cached_mask(m)); }
  void put(int col, base::Date date) { r_.say(col, date); }
  void nl(int n = 1) { r_.skip(n); }
  void line(int col, std::string_view text) { put(col, text), nl(); }
  // Prefixes STRING1 to the title and ends the line.
  void condensed_title(std::string_view text) { line(0, std::string(STRING1) + std::string(text)); }
  bool receita() const { return layout_ == 1; }
  // True when no break was taken. Most callers ignore the result and call it for its effect:
  // breaking the page, and firing both hooks, when fewer than `rows` lines remain.
  bool fits(int rows, int mode = NONE) { return !r_.PULA_PAG(rows, mode); }
  // Layout 2 prints nothing here, so an empty table there shows only its title and columns.
  void no_info() {
    if (receita()) line(2, kNoInfo);
  }

  // A page routine starts with the header on a fresh page, or goes on below what the previous
  // page left when that page did not end with a break.
  void start() {
    // QLIN zero means nothing has been written on this page yet. Otherwise the page continues
    // below the previous routine's output after one blank line.
    if (r_.QLIN() == 0) header(NONE);
    else nl();
  }
  // Ejects the page, so the next routine's start() finds QLIN at zero and prints a fresh header.
  void end_page() { r_.eject(); }

  // CABEC_PAG: the page header, then the continued table's title and column line.
  void header(int mode) {
    // Always prints the page header. The continued table's title comes only for a break with a
    // Table mode and a continued_ set, so a break from a plain fits(n) never repeats a title.
    declaration_page_header(r_, v_);
    if (mode != NONE && continued_) continued_();
  }
  void before_break(int mode) {
    // Only the assets and debts tables carry a subtotal, and it is printed on the old page before
    // the break.
    if ((mode == ASSETS || mode == DEBTS) && subtotal_) subtotal_();
  }

  // --- page 1 ----------------------------------------------------------------------------
  void page1() {
    // Sections are printed in this order. The estate or departure block sits between the
    // identification and the dependants.
    start();
    identification();
    // DecFinal takes precedence, so a declaration flagged both as final estate and as departure
    // prints only the estate block.
    if (yes(v_.DecFinal)) estate();
    else if (yes(v_.DecSaida)) departure();
    dependants();
    companies(true);
    companies(false);
    carne_leao();
    // With ALL_PAGES the page is not ejected, and page 2 starts directly below the carnê-leão
    // grids.
    if (quepag_ != ALL_PAGES) end_page();
  }

  // Writes the label and its value at two columns on the same line without ending it, so several
  // labels can share a line.
  void label(int col, std::string_view text, std::string_view value, int value_col) {
    put(col, text);
    put(value_col, value);
  }

  void identification() {
    condensed_title("IDENTIFICACAO DO CONTRIBUINTE");
    line(0, std::string(STRING0));
    label(0, "CPF:", cpf_text(v_.CPF), 7), label(30, "Nome:", trim(v_.NOMECONTR), 36), nl();
    // The status is printed as its number through "@z 99" followed by the description from the
    // run's table when one exists for that whole number. A zero status prints an empty value.
    std::string status = base::cached_mask("@z 99").format(v_.ESTATUS);
    if (auto it = run_.status.find(int(v_.ESTATUS.whole())); it != run_.status.end())
      status += " " + trim(it->second);
    label(0, "Status:", v_.ESTATUS.is_zero() ? "" : status, 8), nl();
    put(0, "Data de nascimento:"), put(20, v_.NASCIMENTO);
    label(34, "Titulo Eleitoral:", fmt("@R !!!!!!!!!!!-!!", v_.TITULO), 52);
    nl();
    label(0, "Houve mudanca de endereco?", yes(v_.NOVOEND) ? "SIM" : "NAO", 27), nl();
    // The inner trims keep an empty TIPOEND from leaving a leading space. The ", " and number are
    // always appended, so a blank address still prints ", ".
    label(0, "Endereco:", trim(trim(v_.TIPOEND) + " " + trim(v_.ENDERECO)) + ", " + trim(v_.NUMERO), 10), nl();
    label(0, "Complemento:", trim(v_.COMPLEM), 13), label(40, "Bairro/Distrito:", trim(v_.BAIRRO), 57), nl();
    // A taxpayer abroad gets country and foreign codes in place of the UF, and the CEP field is
    // labelled ZIP.
    const bool brazil = !yes(v_.EXTERIOR);
    put(0, "Municipio:"), put(11, trim(v_.MUNICIPIO));
    if (brazil) label(40, "UF:", trim(v_.UF), 44);
    else label(40, "Pais:", trim(v_.CODPAIS), 46), label(52, "Cod. Ext:", trim(v_.CODEMB), 62);
    nl();
    label(0, brazil ? "CEP:" : "ZIP:", fmt("@r 99999-999", v_.CEP), 5);
    // Builds "DDD/Telefone:" in Brazil and "DDI/Telefone:" abroad.
    label(20, std::string("DD") + (brazil ? "D" : "I") + "/Telefone:", trim(v_.DDDTEL) + " " + trim(v_.TELEFO), 34);
    label(52, "DDD/Celular:", trim(v_.TELCELU), 65), nl();
    label(0, "Correio Eletronico(e-mail):", trim(v_.EMAIL), 28), nl();
    label(0, "Natureza da ocupacao:", trim(v_.CODAT), 22), put(25, trim(v_.DESCRAT)), nl();
    label(0, "Ocupacao principal:", trim(v_.CDPRO), 22), put(26, trim(v_.OCUPACAO)), nl();
    label(0, "Registro Profissional:", trim(v_.REGPROF), 23), label(40, "Nit/Pis/Pasep:", trim(v_.NIT_TIT), 55), nl();
    // On a final estate declaration the meeiro's CPF takes the place of the spouse's CPF.
    if (yes(v_.DecFinal)) label(0, "CPF do Meeiro:", cpf_text(v_.Meeiro), 15);
    else label(0, "  CPF conjuge:", cpf_text(v_.CPFCONJU), 15);
    nl();
    if (yes(v_.RETIFICA)) {
      label(0, "Retificadora?", "SIM", 14);
      label(20, "Numero do recibo da declaracao anterior:",
            fmt("@R 99.99.99.99.99-99", v_.RECIBOANT), 61);
    } else {
      label(0, "Retificadora?", "NAO", 14);
    }
    nl();
    // The labels join the year suffixes to "20" at run time, so the years come from kBaseYear and
    // kFiling.
    label(0, std::string("Numero do ultimo recibo de 20") + kBaseYear + ":", trim(v_.NRORECIBO), 32), nl();
    label(0, std::string("Numero do recibo de 20") + kFiling + ":", trim(v_.RECIBOATU), 32), nl();
    const bool complete = !yes(v_.USAPADRAO);
    // Bank details print only for the complete model (USAPADRAO not "S"), and in layout 1 only
    // when all pages or SUMMARY_BALANCE are chosen. In layout 2 they always print for the complete
    // model.
    if (complete && (quepag_ == ALL_PAGES || quepag_ == SUMMARY_BALANCE || !receita())) {
      label(0, "Banco", trim(v_.BANCO), 6);
      label(12, "Agencia", fmt("@R #####-#", v_.AGENCIA), 20);
      label(30, "Conta para credito", fmt("@R !!!!!!!!!!!!!-!!", v_.CONTACO), 49);
      label(68, "Deb. Automatico", yes(v_.DEBITAUT) ? "SIM" : "NAO", 84);
      nl();
    }
  }

  // The person acting for the taxpayer (the executor of an estate, the attorney of one who
  // left the country): title, CPF, name and address.
  void representative(int rows, const char* title, const char* who) {
    // The blank line comes first, then fits keeps the whole block (8 rows for an estate, 6 for a
    // departure) together by breaking the page when it would not fit.
    nl(), fits(rows);
    line(0, title);
    line(0, who);
    label(0, "CPF:", cpf_text(v_.CpfInvent), 5), label(22, "Nome:", trim(v_.NomInvent), 28), nl();
    label(0, "Endereco:", trim(v_.EndInvent), 10), nl();
  }

  void estate() {
    representative(8, "ESPOLIO", "INDENTIFICACAO DO INTERESSADO COMO PODERES DE INVENTARIANTE");
    // A judicial decision and a public deed are alternatives, each preceded by its own fits for
    // the lines it writes.
    if (yes(v_.DecJudi)) {
      fits(4);
      line(0, "INFORMACOES SOBRE A DECISAO JUDICIAL");
      label(0, "Processo:", trim(v_.nroProces), 10), label(40, "Comarca", trim(v_.Comarca), 48), nl();
      label(0, "Identificacao da Vara Civel", trim(v_.VaraCivil), 28), label(60, "UF", trim(v_.UFProces), 63), nl();
      put(0, "Data da decisao Judicial"), put(25, v_.DataParti);
      put(40, "Data do transito em Julgado"), put(68, v_.Datadecis), nl();
    } else {
      fits(5);
      line(0, "INFORMACOES SOBRE A ESCRITURA PUBLICA");
      label(0, "CNPJ do Cartorio", trim(v_.CnpjCarto), 17), put(40, "Data da Lavratura "), put(58, v_.DataLavra), nl();
      label(0, "Nome do Cartorio", base::PADR(base::RTRIM(v_.NomeCarto), 63), 17), nl();
      put(0, "Livro "), put(6, v_.Livrcarto, "@Z 99999"), put(20, "Folha "), put(26, v_.FolhCarto, "@Z 99999");
      label(40, "Municipio ", trim(v_.MuniCarto), 50), nl();
    }
  }

  void departure() {
    representative(6, "SAIDA", "INDENTIFICACAO DO PROCURADOR");
    put(0, "Data da caracterizacao da condicao de nao residente"), put(56, v_.DataSaida), nl();
    // Datadecis also serves the estate's final-judgment date; here it labels the return to
    // residence.
    put(0, "Data da caracterizacao da condicao de residente no pais"), put(56, v_.Datadecis), nl();
  }

  void dependants() {
    // CODIDEPEN 100 marks heirs and 98 or 99 marks alimentandos. Any other code is an ordinary
    // dependant. Each group keeps its IMP03 order.
    std::vector<const store::imp03::Record*> deps, fed, heirs;
    for (const auto& p : d_.IMP03) {
      const long long code = p.CODIDEPEN.whole();
      (code == 100 ? heirs : code == 98 || code == 99 ? fed : deps).push_back(&p);
    }
    // Prints one titled table. Each row is checked with fits(1, DEPENDANTS), so a break repeats
    // the title and columns through continued_.
    auto list = [&](const char* title, std::function<void()> columns, const auto& rows, auto&& row) {
      nl(), fits(6);
      line(0, title);
      columns();
      // continued_ holds `columns` by reference, and `columns` lives only while this call runs.
      // That is why continued_ is reset before the lambda returns.
      continued_ = [&, title] { line(0, title), columns(); };
      if (rows.empty()) no_info();
      for (const auto* p : rows) {
        fits(1, DEPENDANTS);
        row(*p), nl();
      }
      continued_ = nullptr;
    };
    list("DEPENDENTES ", [&] { put(0, "CODIGO"), put(8, "NOME"), put(52, "DATA DE NASCIMENTO"), line(72, "CPF"); }, deps,
         [&](const store::imp03::Record& p) {
           put(2, p.CODIDEPEN, "@Z 999");
           put(8, trim(p.NOMEDEPEN)), put(56, p.DATADEPEN), put(68, cpf_text(p.CPFDEPEN));
         });
    list("ALIMENTANDOS", [&] { put(0, "NOME"), put(44, "RESIDENTE"), put(56, "DATA DE NASCIMENTO"), line(76, "CPF"); }, fed,
         [&](const store::imp03::Record& p) {
           // Code 98 prints "No Exterior"; 99 falls to "No Brasil".
           put(0, trim(p.NOMEDEPEN)), put(44, p.CODIDEPEN.whole() == 98 ? "No Exterior" : "No Brasil");
           put(60, p.DATADEPEN), put(72, cpf_text(p.CPFDEPEN));
         });
    // Heirs are listed only on a final estate declaration; other declarations never print code-100
    // entries.
    if (yes(v_.DecFinal))
      list("HERDEIROS", [&] { put(0, "CPF/CNPJ"), line(22, "NOME"); }, heirs,
           [&](const store::imp03::Record& p) { put(0, trim(p.CPFHERDE)), put(22, trim(p.NOMEDEPEN)); });
  }

  // TRIBUPJ block 0: taxable income from companies, the holder's ("J") or the dependants' ("D").
  void companies(bool holder) {
    // Holder tables take kind 'J' and dependant tables kind 'D'.
    const char want = holder ? 'J' : 'D';
    // In layout 2 the run option "pj-without-value" set to "S" keeps sources whose four amounts
    // are all zero. In layout 1 only sources with a positive amount are listed.
    const bool keep_empty = !receita() && j_.settings.options.count("pj-without-value") &&
                            j_.settings.options.at("pj-without-value") == "S";
    std::vector<const Source*> rows;
    for (const Source& s : d_.IMP02) {
      if (kind_of(s) != want) continue;
      const bool any = positive(s.I1_4) || positive(s.I1_7) || positive(s.I1_5) || positive(s.I1_6);
      if (any || (!receita() && keep_empty)) rows.push_back(&s);
    }
    const std::string title = std::string("RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE PESSOAS JURIDICAS PELO") +
                              (holder ? " TITULAR" : "S DEPENDENTES");
    const char* columns =
        "       NOME DA FONTE PAGADORA                     RENDIMENTO     CONTR.PREVID.  IMPOSTO NA FONTE       13ro "
        "SALARIO        IRRF 13ro";
    // Six lines are reserved so the title, column line and at least one two-line source stay
    // together.
    nl(), fits(6);
    condensed_title(title);
    line(0, columns);
    // Captures the local title and columns by reference, which is valid only until continued_ is
    // cleared after the loop.
    continued_ = [&] { condensed_title(title), line(0, columns); };
    if (rows.empty()) no_info();
    Decimal t4, t6, t5, t7, t39;
    for (const Source* s : rows) {
      // Each source writes two lines, but four are reserved so a source is not left alone at the
      // foot of a page.
      fits(4, COMPANIES);
      put(1, base::PADR(base::RTRIM(s->I1_2), 40));
      put(46, s->I1_4), put(64, s->I1_6), put(81, s->I1_5), put(102, s->I1_7), put(117, s->I1_39), nl();
      put(1, "CNPJ/CPF:"), put(11, trim(s->I1_3));
      if (!holder) put(40, "CPF do dependente:"), put(59, cpf_text(s->I1_8));
      nl();
      t4 += s->I1_4, t6 += s->I1_6, t5 += s->I1_5, t7 += s->I1_7, t39 += s->I1_39;
    }
    continued_ = nullptr;
    // Totals print only when some source was listed; the closing STRING0 line prints either way.
    if (!rows.empty()) {
      fits(5);
      put(1, "TOTAIS"), put(46, t4), put(64, t6), put(81, t5), put(102, t7), put(117, t39), nl();
    }
    line(0, std::string(STRING0));
  }

  // QUADRO2: the carnê-leão months of the holder and of each dependant with records.
  void carne_leao() {
    // When only received (paid) carnê-leão counts, the asterisk marks the LEAO PAGO column instead
    // of LEAO DEV.
    const bool paid_only = v_.SO_REC || v_.CAL_AUTO.whole() == 4;
    std::vector<const store::imp12::Record*> grids;
    // Holder grids (blank CPFdepen) are inserted at the front and dependants' appended, so the
    // holder's section comes first.
    for (const auto& g : d_.IMP12)
      if (base::ALLTRIM(g.CPFdepen).empty()) grids.insert(grids.begin(), &g);
      else grids.push_back(&g);
    // When no holder grid exists, a null entry goes first so the holder's section always prints.
    // With a null grid no cell is read: layout 1 prints "Sem Informacoes", while the other layout
    // prints month labels with empty cells.
    if (grids.empty() || !base::ALLTRIM(grids.front()->CPFdepen).empty()) grids.insert(grids.begin(), nullptr);
    for (const store::imp12::Record* g : grids) {
      const bool holder = !g || base::ALLTRIM(g->CPFdepen).empty();
      nl();
      // Checked by hand instead of with fits, so neither hook runs: the page is ejected and only
      // the plain header printed. A full grid takes 17 lines: blank, title, column line, 12
      // months, divider and totals.
      if (r_.QLIN() + 19 > r_.NROLINHAS()) end_page(), header(NONE);
      if (holder) line(0, "RENDIMENTOS TRIBUTAVEIS RECEBIDO DE P. FISICAS E EXTERIOR PELO TITULAR");
      else line(0, "Rendimentos do dependente CPF " + cpf_text(g->CPFdepen));
      line(0, std::string("  MES  PES. FISICA  EXTERIOR   LIVRO CAIXA ") + (holder ? "DEP+PRE+PEN" : "PREVIDENCIA") +
                  "   LEAO PAGO" + (paid_only ? "*" : " ") + " LEAO DEV." + (paid_only ? " " : "*"));
      bool any = false;
      // A grid counts as empty only when all 72 cells of months 1–12 and columns 1–6 are zero; the
      // totals row is not consulted.
      for (int m = 1; m <= 12 && g; ++m)
        for (int c = 1; c <= 6; ++c) any = any || !store::carne_leao_cell(*g, c, m).is_zero();
      if (!any && receita()) {
        line(2, "Sem Informacoes");
        continue;
      }
      // Start columns of the six cells, 12 apart.
      static const int cols[6] = {7, 19, 31, 43, 55, 67};
      for (int m = 1; m <= 12; ++m) {
        // For month 3 this builds "03-Mar".
        put(0, (m < 10 ? "0" : "") + std::to_string(m) + "-" + kMonths3[m - 1]);
        for (int c = 1; c <= 6 && g; ++c) put(cols[c - 1], store::carne_leao_cell(*g, c, m), "@Ez 9999,999.99");
        nl();
      }
      line(0, r_.dividers().LIN_DIV1);
      put(0, "TOTAIS");
      for (int c = 1; c <= 6 && g; ++c)
        if (c != 4) put(cols[c - 1], store::carne_leao_cell(*g, c, 13), "@Ez 9999,999.99");
      nl();
    }
  }

  // --- page 2 ----------------------------------------------------------------------------
  std::pair<int, int> code_range(const char* option, int low, int high) const {
    // Reads a run option "N1-N2", or a single "N" as N..N, and clamps it to [low, high]. With
    // 1..99, "10-20" gives {10, 20}, "5" gives {5, 5} and "0-150" gives {1, 99}. A missing option
    // or text stoi cannot read, such as "-5", gives the full range. "20-10" gives a range no code
    // falls in, so nothing matches.
    auto it = j_.settings.options.find(option);
    if (it == j_.settings.options.end()) return {low, high};
    const std::string& t = it->second;
    const size_t dash = t.find('-');
    try {
      const int a = std::stoi(t.substr(0, dash));
      const int b = dash == std::string::npos ? a : std::stoi(t.substr(dash + 1));
      return {std::max(a, low), std::min(b, high)};
    } catch (...) {
      return {low, high};
    }
  }

  void page2() {
    start();
    // With PAYMENTS_EXEMPT, page 2 holds only payments unless the "payments" option is exactly
    // "all". A missing option still prints payments alone, over 1–99.
    if (quepag_ == PAYMENTS_EXEMPT) {
      auto it = j_.settings.options.find("payments");
      if (it == j_.settings.options.end() || it->second != "all") {
        auto [first, last] = code_range("payments", 1, 99);
        payments(first, last);
        end_page();
        return;
      }
    }
    exempt();
    exclusive();
    suspended(true), suspended(false);
    accumulated(true), accumulated(false);
    // The IMPOSTO PAGO lines appear only in layout 1.
    if (receita()) {
      nl(), fits(4);
      line(0, "IMPOSTO PAGO");
      put(0, "Imposto Complementar:"), put(64, v_.I13_31), nl();
      put(0, "Imposto Pago no Exterior:"), put(64, v_.I13_32), nl();
    }
    payments(1, 99);
    // Pages are ejected only for choices above TAX_NO_CHECK; otherwise page 3 continues below.
    if (quepag_ > TAX_NO_CHECK) end_page();
  }

  // No continued_ is set here. Instead each line checks PULA_PAG(4) itself, and after a break the
  // header hook prints only the page header, so `heading` is printed again by hand.
  void income_table(const char* title, const IncomeLine* lines, size_t count, Decimal total) {
    auto heading = [&] {
      put(0, title), put(61, "(Valores em Reais)"), nl();
    };
    nl(), fits(4);
    heading();
    for (size_t i = 0; i < count; ++i) {
      const IncomeLine& l = lines[i];
      // Four lines are kept free before each line so it is not printed alone at the foot of a page
      // with its detail block starting on the next.
      if (r_.PULA_PAG(4)) heading();
      put(0, l.text);
      if (l.at49) put(49, v_.*l.at49);
      if (l.amount) put(64, v_.*l.amount);
      nl();
      // Receives `heading` so that breaks inside the detail block also reprint this table's title.
      if (l.block) detail_block(l.block, heading);
    }
    put(0, "TOTAL"), put(64, total), nl();
  }

  void exempt() {
    income_table("RENDIMENTOS ISENTOS E NAO-TRIBUTAVEIS", kExempt, std::size(kExempt), v_.I13_44);
  }
  void exclusive() {
    income_table("RENDIMENTOS SUJEITOS A TRIBUTACAO EXCLUSIVA /DEFINITIVA", kExclusive, std::size(kExclusive), v_.I13_45);
  }

  // TRIBUPJ 1–21: the sources behind one line, the holder's first.
  void detail_block(int block, const std::function<void()>& section) {
    // Blocks run from 1 to 21. Index 0 is null and never reached, since lines with block 0 skip
    // the call.
    const Decimal Source::*field = kBlockField[block];
    std::vector<const Source*> rows;
    // Two passes list the holder's sources before the dependants', each in IMP02 order, and keep
    // only sources with a positive amount in the block's field.
    for (const Source& s : d_.IMP02)
      if (holder_source(s) && positive(s.*field)) rows.push_back(&s);
    for (const Source& s : d_.IMP02)
      if (!holder_source(s) && positive(s.*field)) rows.push_back(&s);
    if (rows.empty()) return;
    // Blocks 14–16 show only CPF and value; the others also show CNPJ and payer name.
    const bool short_columns = block >= 14 && block <= 16;
    auto columns = [&] {
      line(0, short_columns ? "  CPF                                                          VALOR"
                            : "  CPF           CNPJ               Fonte Pagadora                     VALOR");
    };
    columns();
    for (const Source* s : rows) {
      // Blocks 17 and 21 add a description line from I1_35, so two lines are reserved for their
      // rows.
      const bool described = block == 17 || block == 21;
      if (r_.PULA_PAG(described ? 2 : 1)) section(), columns();
      // A holder's source shows the taxpayer's own CPF; a dependant's source shows its I1_8.
      put(2, cpf_text(holder_source(*s) ? v_.CPF : s->I1_8));
      if (!short_columns) put(18, trim(s->I1_3)), put(37, base::PADR(base::RTRIM(s->I1_2), 25));
      if (Decimal::of(1, 2) < s->*field) put(61, s->*field);
      nl();
      if (described) put(2, " Descricao:"), put(14, trim(s->I1_35)), nl();
    }
  }

  // Block 22: income with suspended enforceability.
  void suspended(bool holder) {
    std::vector<const Source*> rows;
    for (const Source& s : d_.IMP02)
      if (kind_of(s) == (holder ? 'J' : 'D') && (positive(s.I1_19) || positive(s.I1_20))) rows.push_back(&s);
    // Layout 2 omits the table entirely when no source qualifies; layout 1 prints its headings and
    // kNoInfo.
    if (rows.empty() && !receita()) return;
    nl(), fits(7);
    line(0, "RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE PESSOAS JURIDICAS");
    line(0, std::string(holder ? "PELO TITULAR " : "PELOS DEPENDENTES ") + "COM EXIGIBILIDADE SUSPENSA");
    line(0, "NOME DA FONTE PAGADORA        CNPJ/CPF            REND.SUSPENSO   DEPOSITO JUD.");
    if (rows.empty()) return no_info();
    Decimal t19, t20;
    for (const Source* s : rows) {
      fits(1);
      put(0, base::PADR(base::RTRIM(s->I1_2), 29)), put(30, trim(s->I1_3));
      put(50, s->I1_19, "@Ez 9,999,999.99"), put(65, s->I1_20, "@Ez 9,999,999.99"), nl();
      t19 += s->I1_19, t20 += s->I1_20;
    }
    put(0, "TOTAIS"), put(50, t19, "@Ez 9,999,999.99"), put(65, t20, "@Ez 9,999,999.99"), nl();
  }

  // Block 23: income received in arrears.
  void accumulated(bool holder) {
    std::vector<const Source*> rows;
    for (const Source& s : d_.IMP02)
      if (kind_of(s) == 'A' && holder_source(s) == holder && positive(s.I1_4)) rows.push_back(&s);
    if (rows.empty() && !receita()) return;
    nl(), fits(8);
    condensed_title(std::string("RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE P.JURIDICAS ACUMULADAMENTE DO") +
                    (holder ? " TITULAR " : "S DEPENDENTES "));
    line(0, "       NOME DA FONTE PAGADORA               CNPJ/CPF               RENDIMENTO     CONTR.PREVID.    "
            "IMPOSTO NA FONTE        PENSAO");
    if (rows.empty()) {
      no_info();
      line(0, std::string(STRING0));
      return;
    }
    Decimal t4, t6, t5, t12;
    for (const Source* s : rows) {
      fits(3);
      put(0, base::PADR(base::RTRIM(s->I1_2), 40)), put(42, trim(s->I1_3));
      put(64, s->I1_4), put(81, s->I1_6), put(102, s->I1_5), put(117, s->I1_12), nl();
      if (!holder) put(0, "CPF do dependente:"), put(19, cpf_text(s->I1_8)), nl();
      // TIPOCR "E" marks exclusive taxation, and only then is the RRA tax due (I1_20) printed.
      const bool exclusive = base::ALLTRIM(s->TIPOCR) == "E";
      put(0, std::string("Tributado ") + (exclusive ? "Exclusiva" : "Ajuste"));
      put(24, "Recebimento "), put(36, s->DT_LC);
      put(50, "Nro. Meses "), put(61, s->I1_21, "@Z 999.9");
      if (exclusive) put(70, "Imposto devido RRA "), put(90, s->I1_20);
      nl();
      t4 += s->I1_4, t6 += s->I1_6, t5 += s->I1_5, t12 += s->I1_12;
    }
    put(0, "TOTAIS"), put(64, t4), put(81, t6), put(102, t5), put(117, t12), nl();
    line(0, std::string(STRING0));
  }

  // REL_PAGAMENTO: payments and donations of codes first … last.
  void payments(int first, int last) {
    // Lists IMP06 entries whose whole code lies in first..last, in IMP06 order.
    const char* columns =
        "CODIGO       NOME DO BENEFICIARIO                                 CPF ou CNPJ             VALOR PAGO          "
        "PARC. NAO DEDUTIVEL";
    nl(), fits(4);
    condensed_title("PAGAMENTOS E DOACOES EFETUADOS ");
    line(0, columns);
    continued_ = [&] { condensed_title("PAGAMENTOS E DOACOES EFETUADOS "), line(0, columns); };
    bool any = false;
    for (const auto& p : d_.IMP06) {
      const long long code = p.I6_3.whole();
      if (code < first || code > last) continue;
      any = true;
      // A code-2 payment with a nonzero I6_6 gets a second line naming each dependant whose
      // NRODEPEN equals I6_6, so two lines are reserved.
      const bool named = code == 2 && !p.I6_6.is_zero();
      fits(named ? 2 : 1, PAYMENTS);
      put(0, p.I6_3, "99");
      put(8, trim(p.I6_1)), put(65, trim(p.I6_2)), put(88, p.I6_4), put(117, p.I6_5), nl();
      if (named)
        for (const auto& dep : d_.IMP03)
          if (dep.NRODEPEN.whole() == p.I6_6.whole()) put(8, "Nome do dependente/alimentando:"), put(40, trim(dep.NOMEDEPEN)), nl();
    }
    continued_ = nullptr;
    // kNoInfo is written directly, so it appears in both layouts.
    if (!any) line(2, kNoInfo);
    line(0, std::string(STRING0));
  }

  // --- page 3 ----------------------------------------------------------------------------
  void page3() {
    start();
    assets();
    debts();
    spouse();
    // A non-final declaration that names an inventariante gets this block; a final estate already
    // printed it on page 1.
    if (!yes(v_.DecFinal) && !base::ALLTRIM(v_.CpfInvent).empty()) {
      nl(), fits(4);
      line(0, "DECLARACAO DE ESPOLIO ");
      label(0, "CPF do inventariante:", cpf_text(v_.CpfInvent), 22), nl();
      label(0, "Nome Inventariante:", trim(v_.NomInvent), 22), nl();
      label(0, "Endereco do inventariante:", trim(v_.EndInvent), 27), nl();
    }
    // Page 3 always ends with an eject, whatever the page choice.
    end_page();
  }

  std::pair<std::string, std::string> year_headings() const {
    // Column headings of the assets and debts tables. A final estate shows the sharing date and
    // transferred value, a departure shows the previous year-end and the non-residence date, and
    // any other declaration shows the two year-ends.
    if (yes(v_.DecFinal)) return {" Data Partilha", " Val. Transf. "};
    if (yes(v_.DecSaida)) return {std::string(" 31/12/20") + kPrevYear + "  ", " Dt.Nao Resid."};
    return {std::string(" 31/12/20") + kPrevYear + " ", std::string(" 31/12/20") + kBaseYear + " "};
  }

  // A description cut in pieces of `width` on successive lines from column 11; the first line
  // also carries `first_line` (the values).
  void pieces(std::string_view text, size_t width, int mode, const std::function<void()>& first_line) {
    // Whatever the text's length, the do-while prints at least one line, so an empty description
    // still carries its values. A 200-character text with width 90 prints pieces of 90, 90 and 20.
    // Each continuation line first calls fits(1, mode), so a break repeats the table title.
    text = base::RTRIM(text);
    size_t at = 0;
    do {
      if (at > 0) fits(1, mode);
      put(11, text.substr(at, width));
      if (at == 0) first_line();
      nl();
      at += width;
    } while (at < text.size());
  }

  void assets() {
    const auto [h1, h2] = year_headings();
    // The structured bindings are copied through init-captures because a lambda cannot capture
    // them directly before C++20.
    auto columns = [&, h1 = h1, h2 = h2] {
      put(0, std::string(STRING1) + "DECLARACAO DE BENS E DIREITOS"), put(115, "SITUACAO EM"), nl();
      put(0, "ITEM CODIGO"), put(32, "DISCRIMINACAO"), put(106, h1), put(119, h2), nl();
    };
    int low = 0, high = 999;
    // An item code range is applied only with the ASSETS_DEBTS choice and an "assets" option;
    // otherwise every item prints.
    if (quepag_ == ASSETS_DEBTS && j_.settings.options.count("assets")) std::tie(low, high) = code_range("assets", 0, 999);
    Decimal sub3, sub4;
    nl(), fits(6);
    columns();
    continued_ = columns;
    // The sums are captured by reference and never reset, so the SUBTOTAL printed at each break is
    // the running sum of all items so far, not of that page.
    subtotal_ = [&] { put(11, "SUBTOTAL"), put(102, sub3), put(118, sub4), nl(); };
    const auto& rows = d_.IMP04;
    bool any = false;
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& a = rows[i];
      if (a.I7_1.is_zero()) continue;  // a continuation row, read with its item
      const long long code = a.I7_5.whole();
      if (code < low || code > high) continue;
      any = true;
      std::string text = trim(a.I7_2);
      // Following rows with zero item number and both zero amounts are continuation text and are
      // joined onto this item's description.
      for (size_t k = i + 1; k < rows.size() && rows[k].I7_1.is_zero() && rows[k].I7_3.is_zero() &&
                             rows[k].I7_4.is_zero();
           ++k)
        text += trim(rows[k].I7_2);
      fits(2, ASSETS);
      put(2, a.I7_1, "@EZ 999");
      put(7, a.I7_5, "@EZ 99");
      sub3 += a.I7_3, sub4 += a.I7_4;  // a text going on over the break counts on its first page
      pieces(text, 90, ASSETS, [&] { put(102, a.I7_3), put(118, a.I7_4); });
      asset_details(a, code);
    }
    subtotal_ = nullptr;
    continued_ = nullptr;
    if (!any) no_info();
    fits(2);
    // The totals come from Vars, not from the listed items, so with a code range they still cover
    // every asset.
    put(11, "TOTAIS"), put(102, v_.I13_39), put(118, v_.I13_40), nl();
    line(0, std::string(STRING0));
  }

  // The country of an asset abroad by its name; its code when the country table lacks it.
  std::string country(std::string_view code) const {
    // Looks the code up in the run's country table and prints the name in upper case. It falls
    // back to "Pais: " and the code when no table is loaded or the name is empty.
    const std::string name = run_.lookups ? run_.lookups->country(code) : std::string();
    return name.empty() ? "Pais: " + trim(code) : base::UPPER(name);
  }

  void asset_details(const store::imp04::Record& a, long long code) {
    auto detail = [&](std::string_view text) {
      fits(1, ASSETS);
      line(11, text);
    };
    const bool valued = !a.I7_3.is_zero() || !a.I7_4.is_zero();
    // A blank country or code "105" counts as Brazil. Layout 1 then prints "BRASIL" for an item
    // with a value and "105 BRASIL" for one with both amounts zero; layout 2 prints nothing.
    if (!base::ALLTRIM(a.I7_8).empty() && base::ALLTRIM(a.I7_8) != "105") detail(country(a.I7_8));
    else if (receita()) detail(valued ? "BRASIL" : "105 BRASIL");
    // Branches are tried in order, so codes 32, 41, 51, 52 and 61 take their own lines before the
    // generic CNPJ line of 31–79.
    if (code == 21) {
      fits(1, ASSETS);
      put(11, "Nro. do Renavam: " + trim(a.RENAVAM)), put(50, "Data Aquisicao:"), put(66, a.DATA_IMO), nl();
    } else if (code == 22) {
      detail("Nro. do Registro da Aeronave: " + trim(a.REG_AVI));
    } else if (code == 23) {
      detail("Nro. do Registro da Embarcacao: " + trim(a.REG_BAR));
    } else if (code == 32) {
      detail("CNPJ da Empresa: " + trim(a.CPF_CNPJ));
    } else if (code == 41 || code == 61) {
      std::string account = trim(a.CONTABAN);
      if (!base::ALLTRIM(a.DVBAN).empty()) account += "-" + trim(a.DVBAN);
      detail("Agencia: " + trim(a.AGENCBAN) + "  Conta: " + account + "  CNPJ: " + trim(a.CPF_CNPJ));
    } else if (code == 51 || code == 52) {
      detail("CPF ou CNPJ do Devedor: " + trim(a.CPF_CNPJ));
    } else if (code >= 11 && code <= 19) {
      std::string address = trim(a.ENDEIMO);
      if (!base::ALLTRIM(a.NUMIMO).empty()) address += ", " + trim(a.NUMIMO);
      if (!base::ALLTRIM(a.COMPIMO).empty()) address += " " + trim(a.COMPIMO);
      // The address line prints only when the street part is not blank; neighbourhood, city and UF
      // alone never print.
      if (!address.empty()) detail("Endereco: " + address + " " + trim(a.BAIRIMO) + " " + trim(a.MUNICIMO) + " " + trim(a.UFIMO));
      if (!base::ALLTRIM(a.MATRICU).empty()) detail("Matricula: " + trim(a.MATRICU) + "  Cartorio: " + trim(a.CARTORIO));
      if (!a.DATA_IMO.empty()) {
        fits(1, ASSETS);
        put(11, "Data Aquisicao:"), put(27, a.DATA_IMO), nl();
      }
    } else if (code >= 31 && code <= 79 && !base::ALLTRIM(a.CPF_CNPJ).empty()) {
      detail("CNPJ: " + trim(a.CPF_CNPJ));
    }
  }

  void debts() {
    // Debts follow the assets table, with a third amount (paid in the year), 74-character text
    // pieces and no code range.
    const auto [h1, h2] = year_headings();
    auto columns = [&, h1 = h1, h2 = h2] {
      condensed_title("DIVIDAS E ONUS REAIS");
      put(0, "ITEM CODIGO"), put(32, "DISCRIMINACAO"), put(86, h1), put(102, h2), put(119, "Pagos no Ano"), nl();
    };
    Decimal sub3, sub4, sub7;
    nl(), fits(6);
    columns();
    continued_ = columns;
    subtotal_ = [&] { put(11, "SUBTOTAL"), put(86, sub3), put(102, sub4), put(118, sub7), nl(); };
    const auto& rows = d_.IMP05;
    bool any = false;
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& b = rows[i];
      if (b.I8_1.is_zero()) continue;
      any = true;
      std::string text = trim(b.I8_2);
      // Continuation rows must have all three amounts zero as well as a zero item number.
      for (size_t k = i + 1; k < rows.size() && rows[k].I8_1.is_zero() && rows[k].I8_3.is_zero() &&
                             rows[k].I8_4.is_zero() && rows[k].I8_7.is_zero();
           ++k)
        text += trim(rows[k].I8_2);
      fits(2, DEBTS);
      put(2, b.I8_1, "@EZ 999");
      put(7, b.I8_5, "@EZ 99");
      sub3 += b.I8_3, sub4 += b.I8_4, sub7 += b.I8_7;
      pieces(text, 74, DEBTS, [&] { put(86, b.I8_3), put(102, b.I8_4), put(118, b.I8_7); });
    }
    subtotal_ = nullptr;
    continued_ = nullptr;
    if (!any) no_info();
    fits(2);
    // The first two totals come from Vars, while the paid-in-year total is the running sum of the
    // listed items.
    put(11, "TOTAIS"), put(86, v_.I13_41), put(102, v_.I13_42), put(118, sub7), nl();
    line(0, std::string(STRING0));
  }

  // The spouse block prints values only when both the spouse CPF and CONJPAD are set. "N" selects
  // the first row set and any other value the second.
  void spouse() {
    nl(), fits(8);
    condensed_title("INFORMACOES DO CONJUGE");
    auto row = [&](std::string_view text, Decimal value) { put(0, text), put(119, value), nl(); };
    const std::string model(base::ALLTRIM(v_.CONJPAD));
    if (base::ALLTRIM(v_.CPFCONJU).empty() || model.empty()) {
      line(2, kNoInfo);
    } else if (model == "N") {
      row("Base de calculo", v_.I13_1C);
      row("Total do imposto pago", v_.I13_4C);
      row("Rendimentos Isentos e nao-tributaveis", v_.I13_2C);
      row("Rendimentos sujeitos a tributacao exclusiva", v_.I13_3C);
      row("RESULTADO", v_.I9_2);
    } else {
      row("Base de calculo do imposto devido", v_.I13_1C);
      row("Imposto retido na Fonte", v_.I13_4C);
      row("Carne-leao e imposto complementar", Decimal());
      row("Rendimentos Isentos e nao-tributaveis", v_.I13_2C);
      row("Rendimentos sujeitos a tributacao exclusiva (inclusive 13ro)", v_.I13_3C);
      row("RESULTADO", v_.I9_2);
    }
    line(0, std::string(STRING0));
  }

  // --- page 4 ----------------------------------------------------------------------------
  void page4() {
    // Page 4 always starts on a fresh page: it ejects only when something is already written, then
    // prints the header.
    if (r_.QLIN() != 0) end_page();
    header(NONE);
    if (receita()) line(36, "RESUMO");
    const Vars& v = v_;
    struct Row {
      const char* text;
      Decimal value;
    };
    // The rows for natural persons and abroad add I13_49 and I13_50 to their base figures.
    const Row income[] = {
        {"Rec.P.Juridica Titular  ", v.I13_01},          {"Rec.P.Jurid. Dependente ", v.I13_02},
        {"Rec.PF /Exterior Titular", v.I13_03 + v.I13_49}, {"Rec.P.F /Ext. Dependente", v.I13_04 + v.I13_50},
        {"Acumulados do Titular   ", v.I13_05},          {"Acumulados do Dependente", v.I13_06},
        {"Resul da Atividade Rural", v.I13_07},          {"    TOTAL RENDIMENTO....", v.I13_08},
    };
    std::vector<Row> paid = {
        {"Imposto Retido Titular  ", v.I13_27}, {"Imp.Retido Dependente   ", v.I13_28},
        {"Carne Leao titular      ", v.I13_29}, {"Carne Leao dependente   ", v.I13_30},
        {"Imposto complementar    ", v.I13_31},
    };
    // USAPADRAO "S" selects the simplified model, whose paid-tax column leaves out tax paid
    // abroad.
    const bool simplified = yes(v.USAPADRAO);
    if (!simplified) paid.push_back({"Imposto pg. Exterior    ", v.I13_32});
    paid.push_back({"Imp. Lei 11.033/2004    ", v.I13_33});
    paid.push_back({"Imposto retido RRA      ", v.I13_34});
    paid.push_back({"  TOTAL IMPOSTO PAGO....", v.I13_35});
    // Pairs left and right rows by index; where one list is shorter, its side of the line stays
    // blank.
    auto two_columns = [&](const std::vector<Row>& left, const std::vector<Row>& right) {
      for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        if (i < left.size()) put(0, left[i].text), put(25, left[i].value, "@Ez 99,999,999.99");
        if (i < right.size()) put(40, right[i].text), put(64, right[i].value, "@Ez 99,999,999.99");
        nl();
      }
    };
    std::vector<Row> incomes(std::begin(income), std::end(income));
    if (simplified) {
      line(0, "-REND. TRIBUTAVEIS/DESC. SIMPLIFICADO-  --------  IMPOSTO PAGOS --------------");
      incomes.push_back({"Desconto Simplificado   ", v.DESPADRAO});
      incomes.push_back({"Base de calculo         ", v.I13_20});
      incomes.push_back({"Imposto devido RRA      ", v.I13_25});
      incomes.push_back({"  TOTAL IMPOSTO DEVIDO..", v.I13_26});
      two_columns(incomes, paid);
    } else {
      line(0, "---- RENDIMENTOS TRIBUTAVEIS ---------- --------  IMPOSTOS DEVIDOS  ----------");
      // "Imposto devido II" is computed here as I13_23 minus I13_24 rather than read from Vars.
      const std::vector<Row> due = {
          {"Base de calculo         ", v.I13_20}, {"Imposto devido          ", v.I13_21},
          {"Deducoes de Incentivo   ", v.I13_22}, {"Imposto devido I        ", v.I13_23},
          {"INSS Empregado Domestico", v.I13_24}, {"Imposto devido II       ", v.I13_23 - v.I13_24},
          {"Imposto devido RRA      ", v.I13_25}, {"    TOTAL IMP.DEVIDO....", v.I13_26},
      };
      two_columns(incomes, due);
      line(0, "------ DEDUCOES ----------------------- ---------- IMPOSTO PAGO --------------");
      const std::vector<Row> deductions = {
          {"Previd. Oficial/Funpresp", v.I13_09}, {"Contri. Previd. RRA     ", v.I13_10},
          {"Contri.Prev.Privada/FAPI", v.I13_11}, {"Dependentes             ", v.I13_12},
          {"Despesas com Instrucao  ", v.I13_13}, {"Despesas medicas        ", v.I13_14},
          {"Pensao alime. Judicial  ", v.I13_15}, {"Pensao alime. Escritura ", v.I13_16},
          {"Pensao alime. RRA       ", v.I13_17}, {"Livro Caixa             ", v.I13_18},
          {"    TOTAL...............", v.I13_19},
      };
      two_columns(deductions, paid);
    }
    nl();
    // Only a positive I13_36 counts as tax to pay. Otherwise the refund I13_38 is shown, even when
    // it is zero.
    const bool to_pay = positive(v.I13_36);
    if (simplified) {
      if (to_pay) put(40, "SALDO IMPOSTO A PAGAR"), put(64, v.I13_36, "@Ez 99,999,999.99");
      else put(40, "IMPOSTO A RESTITUIR.."), put(64, v.I13_38, "@Ez 99,999,999.99");
    } else {
      if (to_pay) put(40, "    IMPOSTO A PAGAR....."), put(64, v.I13_36, "@Ez 99,999,999.99");
      else put(40, "    IMPOSTO A RESTITUIR "), put(64, v.I13_38, "@Ez 99,999,999.99");
    }
    nl();
    if (to_pay) {
      put(40, "Em"), put(43, v.QTD_QUOTA, "@z 99");
      put(46, "Quotas de"), put(64, v.I13_37, "@Ez 99,999,999.99"), nl();
    }
    nl();
    line(0, "INFORMACOES BANCARIAS");
    // Tax to pay shows the automatic-debit choice, and the debit account only when that choice is
    // yes. A refund shows the credit account.
    if (to_pay) {
      put(0, "Debito Automatico:"), put(19, yes(v.DEBITAUT) ? "SIM" : "NAO");
      if (yes(v.DEBITAUT))
        put(24, "Banco " + trim(v.BANCO) + "  Agencia " + trim(v.AGENCIA) + "  Conta para debito " + trim(v.CONTACO));
      nl();
    } else {
      line(0, "Banco " + trim(v.BANCO) + "  Agencia " + trim(v.AGENCIA) + "  Conta para credito " + trim(v.CONTACO));
    }
    nl();
    // The three page choices without a balance get the short wealth block; every other choice gets
    // the full balance.
    if (quepag_ == NO_BALANCE || quepag_ == TAX_ONLY || quepag_ == SUMMARY_NO_BALANCE) short_wealth();
    else balance();
    end_page();
  }

  void short_wealth() {
    const Vars& v = v_;
    line(0, "--------------- EVOLUCAO PATRIMONIAL E OUTRAS INFORMACOES -------------------");
    auto pair = [&](std::string left, Decimal lv, std::string right, Decimal rv) {
      put(0, left), put(25, lv, "@Ez 99,999,999.99"), put(40, right), put(64, rv, "@Ez 99,999,999.99"), nl();
    };
    pair(std::string("Bens    em 31/12/20") + kPrevYear + "  ", v.I13_39, std::string("Bens    em 31/12/20") + kBaseYear + "  ",
         v.I13_40);
    pair(std::string("Dividas em 31/12/20") + kPrevYear + "  ", v.I13_41, std::string("Dividas em 31/12/20") + kBaseYear + "  ",
         v.I13_42);
    pair("Rendimentos isentos     ", v.I13_44, "Imposto pago G. Capital ", v.I13_46);
    pair("Ren.tributacao exclusiva", v.I13_45, "Imposto pago R. Variavel", v.I13_47);
  }

  // The balance figures, in the check's order, as the engine paired them for the wealth
  // balance form (the last receipt and the last expense are the totals).
  const tax::BalanceForm* form() {
    // Computed at most once per Printout, and so once per page job, when the job has a
    // calculation. Without j_.calc it stays empty, and the balance and page 5 print no figures.
    if (!form_ && j_.calc) form_ = tax::BALANCE_FORM(*j_.calc, d_);
    return form_ ? &*form_ : nullptr;
  }

  // Paired by index with the form's receipts; kExpenseLabels is paired the same way with its
  // expenses.
  static constexpr const char* kReceiptLabels[13] = {
      "Rendimentos tributaveis ", "Rendimentos isentos", "Rend.tributado na fonte ", "Ganho na Renda Variavel",
      "Renda oficial do Conjuge", "Emprestimos", "Emprestimos Ativ.Rural", "Entradas no G.de Capital",
      "Abat.Isento e Trib. GC", "Diminuicao patrimonial", "Exigibilidade suspensa", "Outras receitas         ",
      "G.Capital a receber ",
  };
  static constexpr const char* kExpenseLabels[12] = {
      "Impostos pagos no ano", "Imposto de anos anteri.", "Despesas declaradas", "Perda na Renda Variavel",
      "Custo p/manter os Bens", "Perdas na venda de Bens", "Prejuizo na Ativ. Rural", "Amortiz. Dividas Rural ",
      "Custo dos Bens vendidos", "Custo ano Bens vendidos", "Aumento  Patrimonial", "Gastos pessoais  ",
  };

  void balance() {
    const tax::BalanceForm* f = form();
    if (!f) return;
    line(0, "                           B A L A N C O");
    line(0, "   R E C E I T A S                         D E S P E S A S                      ");
    // The last entry of each list is its total, printed separately, so rows stop one short of the
    // list's size and are capped at the 13 and 12 labels.
    const size_t receipts = std::min<size_t>(13, f->receipts.size() - 1);
    const size_t expenses = std::min<size_t>(12, f->expenses.size() - 1);
    for (size_t i = 0; i < std::max(receipts, expenses); ++i) {
      if (i < receipts) put(0, kReceiptLabels[i]), put(26, f->receipts[i].value, "@Ez 9,999,999.99");
      if (i < expenses) put(40, kExpenseLabels[i]), put(64, f->expenses[i].value, "@Ez 9,999,999.99");
      nl();
    }
    put(0, "Total das RECEITAS......"), put(26, f->RECEITA, "@Ez 9,999,999.99");
    put(40, "Total das DESPESAS....."), put(64, f->DESPESA, "@Ez 9,999,999.99"), nl();
    nl();
    // A zero balance is labelled Deficit, but the cash warning prints only when the balance is
    // strictly negative.
    const bool saldo = positive(f->SALDO);
    put(0, std::string(saldo ? "Saldo  " : "Deficit") + "......."), put(26, f->SALDO, "@E 9,999,999.99"), nl();
    put(0, "Renda media mensal"), put(26, f->monthly_income, "@Ez 9,999,999.99");
    put(40, "Saldo mensal medio"), put(64, f->monthly_balance, "@E 9,999,999.99"), nl();
    if (f->SALDO < Decimal()) nl(), line(0, "*  MUITA ATENCAO!!  DECLARACAO COM PROBLEMAS DE CAIXA *");
  }

  // --- page 5 ----------------------------------------------------------------------------
  // The payments the cash-flow check counts beyond the deductions, by kind of payment code:
  // 50 the domestic employee's yearly cost, 80–81 donations, 90 political donations, 60–62 and
  // 66 lawyers, engineers and other professionals, 70, 71 and 76 rents, 98 the adjustment of
  // the cash, the other expense codes (51–71, 99) less the brokerage already counted (72).
  struct DeclaredPayments {
    Decimal domestic, donations, political, professionals, rents, others, adjustment;
  };
  // The else-if order decides where each code lands. Codes 60–62, 66, 70 and 71 are taken by
  // earlier branches, so "others" collects only 51–59, 63–65, 67–69 and 99. A code-72 amount is
  // subtracted from it, and any other code is ignored.
  DeclaredPayments declared_payments() const {
    DeclaredPayments g;
    for (const auto& p : d_.IMP06) {
      const long long code = p.I6_3.whole();
      const Decimal amount = p.I6_4;
      // Each code-50 payment contributes the engine's yearly domestic-employee cost built from its
      // I6_4 and I6_5, not the paid amount alone.
      if (code == 50) g.domestic += tax::domestic_employee_cost(amount, p.I6_5);
      else if (code == 80 || code == 81) g.donations += amount;
      else if (code == 90) g.political += amount;
      else if ((code >= 60 && code <= 62) || code == 66) g.professionals += amount;
      else if (code == 70 || code == 71 || code == 76) g.rents += amount;
      else if (code == 98) g.adjustment += amount;
      else if ((code >= 51 && code <= 71) || code == 99) g.others += amount;
      else if (code == 72) g.others -= amount;
    }
    g.domestic = base::DESPREZA(g.domestic, 14);
    return g;
  }

  void page5() {
    start();
    const tax::BalanceForm* f = form();
    line(0, std::string("CALCULO DA MALHA FINA IR PESSOA FISICA 20") + kFiling + "/20" + kBaseYear);
    // Without a balance form the page has only its title and is ejected.
    if (!f) return end_page();
    const Vars& v = v_;
    const Decimal receipts = f->RECEITA, expenses = f->DESPESA;
    // Percentage of `part` in `whole`, or zero when `whole` is zero. For 2,500 of 10,000 it gives
    // 25.
    auto share = [](Decimal part, Decimal whole) {
      return whole.is_zero() ? Decimal() : base::DESPREZA(part * Decimal(100) / whole, 14, 2);
    };
    nl();
    line(0, "      RECEITAS                              SITUACAO ATUAL % total      ");
    static constexpr const char* kReceipts[13] = {
        "Rendimentos tributaveis ...................", "Rendimentos Isentos e nao tributados ......",
        "Rendimentos Tributacao exclusiva...........", "Ganhos na Renda Variavel...................",
        "Rendimento do conjuge .....................", "Emprestimos................................",
        "Emprestimos na atividade Rural.............", "Entradas no Ganho de Capital ..............",
        "Abatimento de Isentos/Tributados G.Capital.", "Diminuicao Patrimonial ....................",
        "Exigibilidade suspensa.....................", "Outras receitas ...........................",
        "Valor a receber no proximo exercicio ......",
    };
    // Stops before the final entry, which is the total printed below.
    for (size_t i = 0; i < 13 && i + 1 < f->receipts.size(); ++i) {
      put(5, kReceipts[i]), put(48, f->receipts[i].value, "@EZ 9999,999,999.99");
      put(64, share(f->receipts[i].value, receipts), "@Z 999.99"), nl();
    }
    put(5, "      TOTAL DAS RECEITAS .................."), put(48, receipts, "@EZ 9999,999,999.99");
    put(64, Decimal(100), "@Z 999.99"), nl();
    nl();
    line(0, "     DESPESAS                              SITUACAO ATUAL  % Desp.  %Rec.");
    // Rows passed with always=false are skipped unless their value is positive. Each printed row
    // checks for room with fits(1).
    auto expense = [&](std::string_view text, Decimal value, bool always = true) {
      if (!always && !positive(value)) return;
      fits(1);
      put(5, text), put(49, value, "@EZ 9999,999,999.99");
      put(64, share(value, expenses), "@Z 999.99"), put(71, share(value, receipts), "@Z 999.99"), nl();
    };
    const bool simplified = yes(v.USAPADRAO);
    if (simplified) {
      // In the simplified model a single line shows the form's third expense, labelled on page 4
      // as the declared expenses, or zero when the list has fewer than three entries.
      expense("Total do abatimento .......................", f->expenses.size() > 2 ? f->expenses[2].value : Decimal());
    } else {
      line(5, "Pagamentos Declarados ");
      expense("    Contribuicoes previdenciarias..........", v.I13_09 + v.I13_10 + v.I13_11);
      expense("    Abatimento com Dependentes.............", v.I13_12);
      expense("    Despesas com instrucao.................", v.I13_13);
      expense("    Despesas medicas e/ou hospitalares.....", v.I13_14);
      expense("    Pensao alimenticia.....................", v.I13_15 + v.I13_16 + v.I13_17);
      expense("    Livro Caixa............................", v.I13_18);
      expense("    Doacoes e incentivos a cultura.........", v.I13_22);
      // Only the kinds paid, so that the page keeps to one sheet.
      const DeclaredPayments paid = declared_payments();
      expense("    Salario Anual do Empr.Domestico+INSS...", paid.domestic, false);
      expense("    Doacoes em dinheiro ou bens............", paid.donations, false);
      expense("    Doacoes a Partidos/Candidatos Politicos", paid.political, false);
      expense("    Advogados, Engenheiros etc.............", paid.professionals, false);
      expense("    Alugueis e Arrendamentos rurais........", paid.rents, false);
      expense("    Outros ................................", paid.others, false);
      expense("    Valor usado para ajustes no caixa......", paid.adjustment, false);
    }
    line(5, "Impostos pagos");
    expense(std::string("    Ref.anos anteriores pago em 20") + kBaseYear + ".......", v.IMPOANTER, false);
    if (!simplified) expense("    IR Pagos no exterior ..................", v.I13_32);
    expense("    IR Lei 11033/ Ir RRA ..................", v.I13_33 + v.I13_34, false);
    expense("    Retido na fonte titular e dependentes..", v.I13_27 + v.I13_28);
    expense("    Carne leao do Titular e Dependentes....", v.I13_29 + v.I13_30);
    expense("    Ir Complementar / IR retido RRA .......", v.I13_31);
    expense("    IR Sobre Ganho de Capital...............", v.I13_46, false);
    expense("    IR Sobre a Renda Variavel...............", v.I13_47, false);
    expense("Custo Anterior dos Bens Baixados ..........", v.CUSTOANT);
    expense("Custo no Ano dos Bens Vendidos.............", v.CUSTOANO);
    expense("Aumento do patrimonio......................", j_.calc ? j_.calc->totals().I10_1 : Decimal());
    expense("Amortizacao de dividas na Atividade Rural..", v.AMORUR, false);
    expense("Prejuizo na renda Variavel ................", v.PREJRVA);
    expense("Prejuizo na venda bens de pequeno valor....", v.PREJVEN1);
    expense("Prejuizo na atividade Rural................", v.PREJRUR);
    expense("Gastos para manutencao do patrimonio ......", v.DESPNAO);
    expense("Gastos pessoais ...........................", v.OUTRDES);
    put(5, "     TOTAL DOS GASTOS ....................."), put(49, expenses, "@EZ 9999,999,999.99");
    // Shows 100% of expenses unless there were none, then their share of receipts.
    put(64, expenses.is_zero() ? Decimal() : Decimal(100), "@Z 999.99"), put(71, share(expenses, receipts), "@Z 999.99"), nl();
    nl();
    const Decimal balance = f->SALDO;
    const Decimal rate = share(balance, receipts);
    fits(8);
    put(5, positive(balance) ? "RESERVA ........." : "DEFICIT ........."), put(49, balance, "@E 9999,999,999.99");
    put(71, rate, "@Z 999.99"), nl();
    nl();
    // Uses INDALERTA as the threshold, or 10 when it is zero. With receipts of 100,000 and a
    // balance of 8,000 the rate is 8, below 10, so the low-reserve warning prints; a balance of
    // 20,000 gives 20 and the high-reserve advice.
    const Decimal alert = v.INDALERTA.is_zero() ? Decimal(10) : v.INDALERTA;
    if (!positive(balance)) {
      line(0, "ATENCAO!  ESSA DECLARACAO ESTA COM PROBLEMAS DE CAIXA. VERIFIQUE O MOTIVO");
      line(0, "ENTREGA-LA NESSAS CONDICOES PODE CAUSAR-LHE PROBLEMAS FUTUROS.");
    } else if (rate < alert) {
      line(0, "Atencao. O valor esta inferior aos " + base::cached_mask("@z 99.99").format(alert) + "% ,estabelecido.");
    } else {
      line(0, "O valor da reserva de " + base::cached_mask("999.99").format(rate) + "% da receita esta alto.");
      const bool upkeep = positive(v.DESPNAO), personal = positive(v.OUTRDES);
      // True when any asset has a code from 1 to 28; the upkeep-expense advice depends on it.
      const bool lasting = std::any_of(d_.IMP04.begin(), d_.IMP04.end(), [](const store::imp04::Record& a) {
        return a.I7_5.whole() >= 1 && a.I7_5.whole() <= 28;
      });
      // Both upkeep and personal expenses declared gives one line. Without upkeep, up to two
      // recommendations print. With upkeep but no personal expenses, only the living-costs
      // recommendation prints.
      if (upkeep && personal) {
        line(0, "Use dinheiro em poder do contribuinte. Pode precisar nas proximas declaracoes");
      } else if (!upkeep) {
        if (lasting) line(0, "Recomenda-se lancar as despesas para a manutencao do patrimonio.");
        if (!personal) line(0, "Recomenda-se lancar despesas nao declaradas nos gastos pessoais.");
      } else {
        line(0, "Recomenda-se lancar despesas nao declaradas nos gastos para viver.");
      }
    }
    // Medical expenses above 25% of receipts add a warning; 30,000 of 100,000 gives 30 and
    // triggers it.
    if (positive(v.I13_14) && Decimal(25) < share(v.I13_14, receipts))
      line(0, "Despesas medicas c/ % alto. A Receita pode chamar p/mostrar os recibos.");
    end_page();
  }

  // --- page 17 ---------------------------------------------------------------------------
  void page17() {
    // The first character of the "pf" option selects the content: 1 income only, 2 cash-book
    // expenses only, 3 both; without the option it is 1. Any other character is clamped, so '9'
    // gives 3 and '0' gives 1.
    int pf = 1;
    if (auto it = j_.settings.options.find("pf"); it != j_.settings.options.end() && !it->second.empty())
      pf = std::clamp(it->second[0] - '0', 1, 3);
    const bool income = pf != 2, expenses = pf != 1;
    // Matches a kind and a trimmed I1_8 equal to `cpf`; an empty `cpf` selects the holder's
    // sources.
    auto rows_of = [&](char kind, const std::string& cpf) {
      std::vector<const Source*> out;
      for (const Source& s : d_.IMP02)
        if (kind_of(s) == kind && base::ALLTRIM(s.I1_8) == cpf) out.push_back(&s);
      return out;
    };
    bool anything = false;
    // When no source of a wanted kind exists, the page prints nothing at all, not even a header or
    // an eject.
    for (const Source& s : d_.IMP02)
      if ((income && kind_of(s) == 'F') || (expenses && kind_of(s) == 'L')) anything = true;
    if (!anything) return;
    start();
    auto block = [&](const std::string& title, const std::vector<const Source*>& rows) {
      if (rows.empty()) return;
      nl(), fits(4);
      line(0, title);
      line(0, "DATA        NOME                                      CPF/CNPJ                  VALOR");
      Decimal total;
      for (const Source* s : rows) {
        // After a break only the title is repeated, not the column line.
        if (r_.PULA_PAG(1)) line(0, title);
        put(0, s->DT_LC), put(12, base::PADR(base::RTRIM(s->I1_2), 40)), put(54, trim(s->I1_3)), put(64, s->I1_4), nl();
        total += s->I1_4;
      }
      put(0, "TOTAL"), put(64, total), nl();
    };
    if (income) block("Rendimento recebido de pessoa fisica pelo titular", rows_of('F', ""));
    if (expenses) block("Despesas do Livro caixa pagas pelo titular", rows_of('L', ""));
    // Dependants are matched by CPF, so those without a CPF are skipped, and sources whose I1_8
    // matches no dependant's CPF never appear.
    for (const auto& dep : d_.IMP03) {
      const std::string cpf(base::ALLTRIM(dep.CPFDEPEN));
      if (cpf.empty()) continue;
      auto in = income ? rows_of('F', cpf) : std::vector<const Source*>{};
      auto out = expenses ? rows_of('L', cpf) : std::vector<const Source*>{};
      if (in.empty() && out.empty()) continue;
      nl(), line(0, "Dependente CPF " + cpf_text(cpf));
      block("Rendimento recebido de pessoa fisica pelo dependente", in);
      block("Despesas do Livro caixa pagas pelo dependente", out);
    }
    end_page();
  }

  PageJob& j_;
  Report& r_;
  const decl::Declaration& d_;
  const Vars& v_;
  int layout_;
  int quepag_;
  DeclRunData& run_;
  std::function<void()> continued_;  // the title and column line of the table in progress
  std::function<void()> subtotal_;   // its "SUBTOTAL" line (assets, debts)
  // Filled on first use by form(), then shared by the balance on page 4 and the cash-flow page 5
  // of the same job.
  std::optional<tax::BalanceForm> form_;
};

}  // namespace

// Writes at fixed rows 0–4 of the page with at(), then skips a line so the body starts below. The
// title follows the same precedence as page 1: final estate before departure before annual
// adjustment.
void declaration_page_header(Report& r, const decl::Vars& v) {
  const Dividers& dv = r.dividers();
  r.at(0, 0, std::string(STRING0) + dv.LIN_DIV1);
  r.at(1, 0, "Nome: " + trim(v.NOMECONTR));
  r.at(2, 0, "CPF: ");
  r.at(2, 6, cpf_text(v.CPF));
  r.at(2, 44, "IMPOSTO DE RENDA - PESSOA FISICA");
  const char* title = yes(v.DecFinal)   ? "DECLARACAO DE FINAL DE ESPOLIO"
                      : yes(v.DecSaida) ? "DECLARACAO DE SAIDA DEFINITIVA"
                                        : "DECLARACAO DE AJUSTE ANUAL";
  r.at(3, 0, title);
  r.at(3, 44, std::string("EXERCICIO 20") + kFiling + " Ano-Calendario 20" + kBaseYear);
  r.at(4, 0, dv.LIN_DIV1);
  r.skip();
}

namespace {
// After the whole declaration (page 6 of its last copy), once: the statement of every capital
// gain of real estate, movable goods and shareholdings, the variable-income statements and the
// rural pages.
Status appended_printouts(PageJob& j) {
  // Runs only on the last copy (copy equals the configured copies), so these printouts appear once
  // per declaration.
  if (j.copy != j.settings.copies) return Status();
  std::vector<const gains::Gain*> sold;
  // Keeps only the chosen gains whose TIPO_BEM is at most 3.
  for (const gains::Gain* g : chosen_gains(j.d, 5, 0))
    if (g->TIPO_BEM.whole() <= 3) sold.push_back(g);
  print_gains(j, sold, true);
  GRV_IMP(j.report, j.d);
  // The rural pages come last, and their Status is the one returned for page 6.
  return print_rural(j, true, true);
}
}  // namespace

KindPrinter declaration_kind(int queimp) {
  // The shared DeclRunData is captured by the callback, so what it loads survives across every
  // page and taxpayer of the run. DECL_TREL selects layout 2; every other kind uses layout 1.
  auto run = std::make_shared<DeclRunData>();
  const int layout = queimp == DECL_TREL ? 2 : 1;
  return {queimp == DECL_TREL ? "Declaracao (TREL)" : "Declaracao", [run, layout](PageJob& j) {
            // Loaded on the first page job of the run, using that job's store.
            if (!run->loaded) {
              run->status = store::status_descriptions(j.s);
              run->lookups.emplace(j.s);
              run->loaded = true;
            }
            // Page 6 never builds a Printout, so the table hooks are not installed while the
            // appended printouts run.
            if (j.page == 6) return appended_printouts(j);
            // The Printout is destroyed when the callback returns, removing its hooks before the
            // next page job.
            Printout p(j, layout, *run);
            return p.page(j.page);
          }};
}

}  // namespace kardo::print
