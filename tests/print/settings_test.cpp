/*
 * Checks the print-settings helpers against fixed expectations: the page range each printout kind
 * and page choice maps to, how a selection is pulled back into its kind's limits, lines per sheet
 * and copy counts, the page order across copies, the DARF mark-all rule and the selection box's
 * labels. The table tests loop over cases and tag each failure with its inputs. Texts with
 * accented letters are written with the `_cps` literal.
 */
#include "print/settings.h"

#include <gtest/gtest.h>

#include "base/codepage.h"

namespace kardo::print {
namespace {

using base::operator""_cps;

TEST(PrintSettings, PageMapOfEveryKindAndPageChoice) {
  struct Case { int queimp, quepag; PageRange pages; };
  // Choices need not nest: DECL_RECEITA page choice 6 gives page 17, beyond choice 1's span of 1
  // to 6. DARF and REGISTER both give {0, 0}.
  const Case cases[] = {
      {DECL_RECEITA, 1, {1, 6}}, {DECL_TREL, 2, {1, 6}}, {DECL_RECEITA, 3, {1, 4}}, {DECL_RECEITA, 4, {1, 4}},
      {DECL_RECEITA, 5, {1, 1}}, {DECL_RECEITA, 6, {17, 17}}, {DECL_TREL, 7, {2, 2}}, {DECL_RECEITA, 8, {3, 3}},
      {DECL_RECEITA, 9, {4, 4}}, {DECL_RECEITA, 10, {4, 4}}, {DECL_RECEITA, 11, {5, 5}},
      {RURAL, 1, {14, 15}}, {RURAL, 2, {14, 14}}, {RURAL, 3, {15, 15}}, {RURAL_CASHBOOK, 1, {10, 10}},
      {DARF, 1, {0, 0}}, {GAINS, 1, {6, 6}}, {VARIABLE_INCOME, 1, {7, 7}}, {LETTER, 1, {8, 8}},
      {NOTES, 1, {9, 9}}, {CASHBOOK, 1, {10, 10}}, {FEES, 1, {11, 11}}, {REGISTER, 1, {0, 0}},
      {INCOME_STATEMENT, 1, {12, 12}}, {DISC_LABELS, 1, {13, 13}}, {USER_REPORT, 1, {16, 16}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(page_range(c.queimp, c.quepag), c.pages) << "QUEIMP " << c.queimp << " QUEPAG " << c.quepag;
}

TEST(PrintSettings, ClampingWhenTheKindChanges) {
  struct Case { Selection in; Selection out; };
  // Fields run kind, sheet, page choice, then the fourth field. The bounds follow the kind given,
  // so a kind that is itself out of range is first moved to 1 or to USER_REPORT. The last case
  // also shows the fourth field capped at 5.
  const Case cases[] = {
      {{DECL_RECEITA, 3, 11, 2}, {DECL_RECEITA, 1, 11, 2}},   // declarations: sheet 1, pages up to 11
      {{RURAL, 2, 11, 1}, {RURAL, 1, 3, 1}},                  // rural: sheet 1, pages up to 3
      {{RURAL_CASHBOOK, 1, 7, 1}, {RURAL_CASHBOOK, 1, 3, 1}},
      {{DARF, 3, 11, 1}, {DARF, 3, 1, 1}},                    // DARF: page 1, sheet up to 3
      {{DARF, 4, 1, 1}, {DARF, 3, 1, 1}},
      {{REGISTER, 3, 2, 1}, {REGISTER, 2, 1, 1}},             // register: sheet up to 2
      {{DISC_LABELS, 4, 5, 1}, {DISC_LABELS, 4, 1, 1}},       // disc labels: page 1
      {{NOTES, 2, 2, 1}, {NOTES, 1, 1, 1}},                   // every other kind: 1 and 1
      {{0, 0, 0, 0}, {1, 1, 1, 1}},                           // below the range
      {{16, 1, 1, 6}, {USER_REPORT, 1, 1, 5}},                // above it
  };
  for (const Case& c : cases) {
    // Fields are compared one by one so each failing field is reported.
    Selection got = clamp(c.in);
    EXPECT_EQ(got.QUEIMP, c.out.QUEIMP);
    EXPECT_EQ(got.QUEMOD, c.out.QUEMOD) << "QUEIMP " << c.in.QUEIMP;
    EXPECT_EQ(got.QUEPAG, c.out.QUEPAG) << "QUEIMP " << c.in.QUEIMP;
    EXPECT_EQ(got.QUECON, c.out.QUECON);
  }
}

TEST(PrintSettings, LinesPerSheetAndCopies) {
  struct Case { int typed, lines; bool message; };
  // Only 50 to 66 lines are kept. Anything outside, zero included, becomes 60 and raises the flag.
  for (const Case& c : {Case{49, 60, true}, Case{50, 50, false}, Case{66, 66, false}, Case{67, 60, true},
                        Case{70, 60, true}, Case{0, 60, true}}) {
    LinesAnswer a = lines_of(c.typed);
    EXPECT_EQ(a.lines, c.lines) << c.typed;
    EXPECT_EQ(a.out_of_range, c.message) << c.typed;
  }
  EXPECT_EQ(lines_out_of_range_message(), "Número esta fora dos limites. Assumido 60"_cps);
  // Copies are held between 1 and 9: 0 gives 1, 12 gives 9.
  EXPECT_EQ(copies_of(0), 1);
  EXPECT_EQ(copies_of(1), 1);
  EXPECT_EQ(copies_of(9), 9);
  EXPECT_EQ(copies_of(12), 9);
}

TEST(PrintSettings, CopiesAreWholeSets) {
  // Each copy repeats the whole range in order, not each page in turn.
  EXPECT_EQ(page_sequence({1, 3}, 2), (std::vector<int>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(page_sequence({17, 17}, 3), (std::vector<int>{17, 17, 17}));
  // Zero copies still yields the range once.
  EXPECT_EQ(page_sequence({0, 0}, 0), (std::vector<int>{0}));
}

TEST(PrintSettings, DarfMarkAllAndCount) {
  // Any one of the four counts being nonzero is enough.
  EXPECT_TRUE(darf_mark_all_takes(1, 0, 0, 0));  // one DARF is enough
  EXPECT_TRUE(darf_mark_all_takes(0, 0, 0, 1));
  EXPECT_FALSE(darf_mark_all_takes(0, 0, 0, 0));
  // The count is right-aligned in three places.
  EXPECT_EQ(darfs_done_message(3), "Feitos   3 Darfes");  // DARFs, not copies halved
  EXPECT_EQ(darfs_done_message(120), "Feitos 120 Darfes");
}

TEST(PrintSettings, SelectionBoxLines) {
  // The fourth field holds GROUP, which the fourth box line reports.
  Selection sel{DISC_LABELS, 2, 1, GROUP};
  EXPECT_EQ(selection_lines(sel, "LASER", 3),
            (std::vector<std::string>{"1 Etiquetas disquete ", "2 12 Eti. 90x24 ", "3 Folha única"_cps,
                                      "4 Grupo selecionado", "Impressora LASER", "7 - Número de Vias 3"_cps}));
  // The trailing spaces are part of the expected label.
  EXPECT_EQ(kind_label(DISC_LABELS), "Etiquetas para CD  ");
  EXPECT_EQ(kind_label_in_box(USER_REPORT), "relatório do Usuário  "_cps);
  EXPECT_EQ(pages_label(DECL_TREL, 8), "Bens e Dívidas"_cps);
  EXPECT_EQ(sheet_label(DARF, 2), "no Formulário Continuo"_cps);
  EXPECT_EQ(selection_caption(), "Seleçao para impressão"_cps);
}

}  // namespace
}  // namespace kardo::print
