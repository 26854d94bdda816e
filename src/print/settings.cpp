/*
 * Maps the numeric print selection to its ranges, labels and pages. Each label table is indexed by
 * the one-based choice minus one, and every label function returns an empty string for a choice
 * outside its table. clamp calls max_sheet and max_pages with the kind, so it must settle QUEIMP
 * before the two ranges that depend on it. page_range turns the kind and page choice into pages of
 * the run, and page_sequence repeats that range once for each copy.
 */
#include "print/settings.h"

#include <algorithm>
#include <array>

#include "base/codepage.h"

namespace kardo::print {

using namespace base::literals;

namespace {

// Indexed by QUEIMP − 1, so the order must follow the Kind enum. Each label is padded to the same
// width of 19 characters for the menu column.
const std::array<std::string_view, kKinds> kKindLabels = {
    "IRenda modo Receita", "IRenda modo  TREL  ", "Atividade Rural    ", "Livro caixa Rural  ",
    "Darfes             ", "Ganho de capital   ", "Renda variável     "_cp, "carta Personalizada",
    "Anotações especiais"_cp, "Livro caixa Normal ", "Valores a cobrar   ", "Cadastro           ",
    "Comprovante rendime", "Etiquetas para CD  ", "relatório Usuário  "_cp};

// Indexed by QUEPAG − 1 for the two declaration kinds, so each position must match the case of the
// same number in page_range.
const std::array<std::string_view, 11> kDeclarationPages = {
    "Tudo na declaração"_cp, "Tudo menos Balanço"_cp, "Só IR s/Bal/Malha"_cp, "Só IR Sem a Malha"_cp,
    "Rendimentos", "Rendimentos P.Fisica", "Pagamentos/Isentos", "Bens e Dívidas"_cp,
    "Resumo c/Balanço"_cp, "Resumo s/Balanço"_cp, "Só a Malha fina"_cp};

// QUEPAG 1 to 3 of the rural kind. page_range prints run pages 14–15 for choice 1, page 14 for
// choice 2 and page 15 for choice 3.
const std::array<std::string_view, 3> kRuralPages = {"Todas páginas"_cp, "só a página 1"_cp, "só a página 2"_cp};

const std::array<std::string_view, 3> kDarfSheets = {"na Folha Avulsa", "no Formulário Continuo"_cp,
                                                     "no Papel pre-impresso"};
const std::array<std::string_view, 2> kRegisterSheets = {"Em Etiquetas", "Na Folha avulsa"};
const std::array<std::string_view, 4> kDiscSheets = {"8 Eti. 116x37 ", "12 Eti. 90x24 ", "2*5 Eti.70x50 ",
                                                     "Pimaco 8296   "};
const std::array<std::string_view, 5> kWhom = {"Individual", "Vários"_cp, "Todos", "todas Pastas",
                                               "Grupo selecionado"};

bool is_declaration(int k) { return k == DECL_RECEITA || k == DECL_TREL; }

}  // namespace

bool valid_kind(int queimp) { return queimp >= 1 && queimp <= kKinds; }

// The kinds listed here must be the ones sheet_label has tables for, and the counts must match
// those tables. Every other kind has only sheet 1.
int max_sheet(int queimp) {
  switch (queimp) {
    case DARF: return 3;
    case REGISTER: return 2;
    case DISC_LABELS: return 4;
    default: return 1;
  }
}

int max_pages(int queimp) {
  if (is_declaration(queimp)) return 11;
  if (queimp == RURAL || queimp == RURAL_CASHBOOK) return 3;
  return 1;
}

// Example: {QUEIMP 5, QUEMOD 7, QUEPAG 4, QUECON 0} becomes {5, 3, 1, 1}, because DARF allows
// three sheets and one page choice.
Selection clamp(Selection sel) {
  sel.QUEIMP = std::clamp(sel.QUEIMP, 1, kKinds);
  sel.QUEMOD = std::clamp(sel.QUEMOD, 1, max_sheet(sel.QUEIMP));
  sel.QUEPAG = std::clamp(sel.QUEPAG, 1, max_pages(sel.QUEIMP));
  sel.QUECON = std::clamp(sel.QUECON, 1, 5);
  return sel;
}

std::string kind_label(int queimp) {
  return valid_kind(queimp) ? std::string(kKindLabels[size_t(queimp - 1)]) : std::string();
}

std::string kind_label_in_box(int queimp) {
  if (queimp == DISC_LABELS) return "Etiquetas disquete ";
  if (queimp == USER_REPORT) return "relatório do Usuário  "_cps;
  return kind_label(queimp);
}

std::string sheet_label(int queimp, int quemod) {
  auto pick = [&](const auto& labels) {
    return quemod >= 1 && size_t(quemod) <= labels.size() ? std::string(labels[size_t(quemod - 1)]) : std::string();
  };
  switch (queimp) {
    case DARF: return pick(kDarfSheets);
    case REGISTER: return pick(kRegisterSheets);
    case DISC_LABELS: return pick(kDiscSheets);
    // Kinds without a sheet table label only sheet 1 ("Folha avulsa"). Any other value gives an
    // empty label.
    default: return quemod == 1 ? "Folha avulsa" : "";
  }
}

std::string pages_label(int queimp, int quepag) {
  auto pick = [&](const auto& labels) {
    return quepag >= 1 && size_t(quepag) <= labels.size() ? std::string(labels[size_t(quepag - 1)]) : std::string();
  };
  if (is_declaration(queimp)) return pick(kDeclarationPages);
  if (queimp == RURAL) return pick(kRuralPages);
  // Every kind without a pages table labels only choice 1 ("Folha única").
  return quepag == 1 ? "Folha única"_cps : "";
}

std::string whom_label(int quecon) {
  return quecon >= 1 && quecon <= 5 ? std::string(kWhom[size_t(quecon - 1)]) : std::string();
}

std::vector<std::string> selection_lines(const Selection& sel, const std::string& printer, int copies) {
  return {"1 " + kind_label_in_box(sel.QUEIMP), "2 " + sheet_label(sel.QUEIMP, sel.QUEMOD),
          "3 " + pages_label(sel.QUEIMP, sel.QUEPAG), "4 " + whom_label(sel.QUECON), "Impressora " + printer,
          "7 - Número de Vias "_cps + std::to_string(copies)};
}

std::string selection_caption() { return "Seleçao para impressão"_cps; }

int copies_of(int typed) { return std::clamp(typed, 1, 9); }

// A value out of range is answered with 60 and the flag that asks for the message. For example, 70
// gives {60, true} and 55 gives {55, false}.
LinesAnswer lines_of(int typed) {
  if (typed < 50 || typed > 66) return {60, true};
  return {typed, false};
}

std::string lines_out_of_range_message() { return "Número esta fora dos limites. Assumido 60"_cps; }

bool darf_mark_all_takes(int NRQUOTA, int NRCLEAO, int NRGCAPIT, int NRRVARIV) {
  return NRQUOTA > 0 || NRCLEAO > 0 || NRGCAPIT > 0 || NRRVARIV > 0;
}

std::string darfs_done_message(int darfs) {
  // Counts under three digits are left-padded to three: 7 gives "Feitos   7 Darfes". A count of
  // 1234 keeps its four digits.
  std::string n = std::to_string(darfs);
  if (n.size() < 3) n.insert(0, 3 - n.size(), ' ');
  return "Feitos " + n + " Darfes";
}

PageRange page_range(int queimp, int quepag) {
  if (is_declaration(queimp)) {
    // Choices 1–2 print pages 1–6 and choices 3–4 print pages 1–4. A choice outside 1–11 falls
    // back to pages 1–6.
    switch (quepag) {
      case 1: case 2: return {1, 6};
      case 3: case 4: return {1, 4};
      case 5: return {1, 1};
      case 6: return {17, 17};
      case 7: return {2, 2};
      case 8: return {3, 3};
      case 9: case 10: return {4, 4};
      case 11: return {5, 5};
      default: return {1, 6};
    }
  }
  switch (queimp) {
    case RURAL: return quepag == 2 ? PageRange{14, 14} : quepag == 3 ? PageRange{15, 15} : PageRange{14, 15};
    case RURAL_CASHBOOK: return {10, 10};
    case GAINS: return {6, 6};
    case VARIABLE_INCOME: return {7, 7};
    case LETTER: return {8, 8};
    case NOTES: return {9, 9};
    case CASHBOOK: return {10, 10};
    case FEES: return {11, 11};
    case INCOME_STATEMENT: return {12, 12};
    case DISC_LABELS: return {13, 13};
    case USER_REPORT: return {16, 16};
    default: return {0, 0};  // DARF, register: their own flow
  }
}

std::vector<int> page_sequence(PageRange range, int copies) {
  std::vector<int> pages;
  // A copies value below 1 counts as one set. A range with first above last gives no pages. The
  // range {0, 0} gives page 0 once per copy.
  for (int c = 0; c < std::max(copies, 1); ++c)
    for (int p = range.first; p <= range.last; ++p) pages.push_back(p);
  return pages;
}

}  // namespace kardo::print
