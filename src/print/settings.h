// The print selection of a terminal: what to print (QUEIMP), the kind of sheet (QUEMOD), which
// pages (QUEPAG), whom (QUECON), the copies (NRO_VIAS) and lines per sheet (NROLINHAS); their
// labels as the menus and "Mostra a Selecao" show them, the ranges each kind allows, and the
// pages each choice prints. All text is code page 850.
#pragma once

#include <string>
#include <vector>

namespace kardo::print {

// QUEIMP
enum Kind : int {
  DECL_RECEITA = 1, DECL_TREL = 2, RURAL = 3, RURAL_CASHBOOK = 4, DARF = 5, GAINS = 6,
  VARIABLE_INCOME = 7, LETTER = 8, NOTES = 9, CASHBOOK = 10, FEES = 11, REGISTER = 12,
  INCOME_STATEMENT = 13, DISC_LABELS = 14, USER_REPORT = 15,
};
inline constexpr int kKinds = 15;

// QUECON
enum Whom : int { INDIVIDUAL = 1, SEVERAL = 2, ALL = 3, ALL_FOLDERS = 4, GROUP = 5 };

struct Selection {
  int QUEIMP = DECL_RECEITA;
  int QUEMOD = 1;
  int QUEPAG = 1;
  int QUECON = INDIVIDUAL;
};

bool valid_kind(int queimp);
// The highest sheet kind and page choice a kind allows (1 where it has one choice).
int max_sheet(int queimp);
int max_pages(int queimp);
// Sheet and pages brought into the kind's range (below 1 is 1, above the highest is the
// highest), the kind into 1 … 15 and whom into 1 … 5: done whenever the kind changes and
// whenever stored settings are read.
Selection clamp(Selection sel);

// Labels: the menu's kind labels, and those of "Mostra a Selecao" (14 and 15 differ).
std::string kind_label(int queimp);
std::string kind_label_in_box(int queimp);
std::string sheet_label(int queimp, int quemod);
std::string pages_label(int queimp, int quepag);
std::string whom_label(int quecon);
// The six lines of "Mostra a Selecao" (box titled "Seleçao para impressão").
std::vector<std::string> selection_lines(const Selection& sel, const std::string& printer, int copies);
std::string selection_caption();

// NRO_VIAS from what was typed: 1 … 9; 0 (or anything else below 1) is 1, above 9 is 9.
int copies_of(int typed);
// NROLINHAS from what was typed: 50 … 66, otherwise 60 with the message below.
struct LinesAnswer {
  int lines = 60;
  bool out_of_range = false;
};
LinesAnswer lines_of(int typed);
std::string lines_out_of_range_message();  // "Número esta fora dos limites. Assumido 60"

// "Marca todos" of the DARF marking grid takes a taxpayer with at least one DARF of any kind
// (quota, carnê-leão, capital gain, variable income).
bool darf_mark_all_takes(int NRQUOTA, int NRCLEAO, int NRGCAPIT, int NRRVARIV);
// The count shown after a DARF run: "Feitos " + the DARFs printed (three positions) + " Darfes".
std::string darfs_done_message(int darfs);

// The pages FOLHA prints for a kind and page choice, first to last. Kinds printed without
// pages (DARF, register) give page 0: the kind's writer is called once.
struct PageRange {
  int first = 0, last = 0;
  bool operator==(const PageRange&) const = default;
};
PageRange page_range(int queimp, int quepag);
// The pages of a taxpayer with `copies` copies: the whole range again for each copy, so
// copies come out as whole sets (1 2 3 1 2 3, never 1 1 2 2 3 3).
std::vector<int> page_sequence(PageRange range, int copies);

}  // namespace kardo::print
