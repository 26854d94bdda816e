// The report writer: every printout is fixed-position text written into the print file.
//
// Print-file format (code page 850, one byte per character):
//   - Lines end with CR LF (0x0D 0x0A).
//   - A form feed (0x0C) starts a new page. It follows the CR LF of the previous page's last
//     line, so it is the first byte of the new page's first line: "…last\r\n\x0Cfirst\r\n".
//   - 0x0F (`STRING1`) switches to condensed pitch and 0x12 (`STRING0`) back to normal pitch;
//     they are ordinary bytes of a line for the writer (they take a column, as the reports
//     always counted them) and take no room when the file is printed or shown.
//   - Nothing else is special: no tabs, no escape sequences.
//
// Positions are 0-based rows and columns counted in bytes, as the reports give them
// (`@ row, col`). The writer keeps the printer's position like a line printer does:
//   - a row after the current one ends the line in progress (CR LF) and writes an empty line
//     for every row passed over;
//   - a row before the current one ends the page: the line in progress is ended (when it holds
//     anything), a form feed is written and the text goes to that row of the new page;
//   - a column before the end of the line in progress overwrites the bytes there, one after
//     its end pads with blanks.
// `QLIN` is the reports' row counter (the row `say` writes at); it follows every `at` and the
// page breaks, and a report moves it with `skip`.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/date.h"
#include "base/decimal.h"
#include "base/mask.h"

namespace kardo::print {

inline constexpr char FORM_FEED = '\x0C';
inline constexpr std::string_view STRING1 = "\x0F";  // condensed pitch
inline constexpr std::string_view STRING0 = "\x12";  // normal pitch

inline constexpr int kDefaultLines = 60;  // NROLINHAS unless the operator changed it

// The dashed dividers. The external print utility ("NAO DOS") gets 80 and 135 columns, every
// other destination 79 and 132 (one column short of the printer's width, so no line wraps).
struct Dividers {
  std::string LIN_DIV1, LIN_DIV2, LIN_DIV3;
};
Dividers dividers_for(bool nao_dos);

// The amount mask of every printout unless the report says otherwise.
const base::Mask& money_mask();  // "@Ez 999,999,999.99"

class Report {
 public:
  struct Options {
    int NROLINHAS = kDefaultLines;  // lines per printed page, for PULA_PAG
    bool nao_dos = true;            // the divider widths of the destination
  };

  // Called by PULA_PAG around a page break with the report's table mode (0 = no table).
  // `before_break` prints what closes the page (the "SUBTOTAL" line of a continued table);
  // `header` is CABEC_PAG: the page header and then the continued table's column header.
  struct PageHooks {
    std::function<void(Report&, int mode)> before_break;
    std::function<void(Report&, int mode)> header;
  };

  Report() : Report(Options{}) {}
  explicit Report(Options options);

  // @ row, col SAY text. QLIN becomes `row`.
  void at(int row, int col, std::string_view text);
  void at(int row, int col, base::Decimal value, const base::Mask& mask = money_mask());
  void at(int row, int col, base::Date date);  // dd/mm/yyyy, blanks when empty
  // The same at row QLIN.
  void say(int col, std::string_view text) { at(qlin_, col, text); }
  void say(int col, base::Decimal value, const base::Mask& mask = money_mask()) {
    at(qlin_, col, value, mask);
  }
  void say(int col, base::Date date) { at(qlin_, col, date); }
  // Text right after what the line in progress holds (`??` of the reports), at row QLIN.
  void append(std::string_view text);
  void condensed() { append(STRING1); }
  void normal() { append(STRING0); }

  int QLIN() const { return qlin_; }
  void skip(int rows = 1) { qlin_ += rows; }  // moves QLIN; nothing is written yet
  int NROLINHAS() const { return options_.NROLINHAS; }
  const Dividers& dividers() const { return dividers_; }

  // Ends the page: the line in progress, a form feed; QLIN 0 on the new page.
  void eject();
  // When the next `rows` lines do not fit (QLIN + rows > NROLINHAS): the `before_break` hook,
  // row QLIN ended (a blank line when nothing was written on it), the form feed and the `header` hook, which prints
  // CABEC_PAG(mode). True when the page was ended.
  bool PULA_PAG(int rows, int mode = 0);
  // CABEC_PAG(mode) through the hook, at the current position.
  void CABEC_PAG(int mode = 0);
  void set_hooks(PageHooks hooks) { hooks_ = std::move(hooks); }

  // Ends the line in progress. What is written so far is then complete in `text()`.
  void finish();
  // The bytes written so far (the line in progress excluded until `finish` or a move).
  const std::string& text() const { return out_; }
  // Takes the bytes written so far, leaving the position as it is: a run moves each
  // taxpayer's text into the print file this way.
  std::string take();
  // Pages begun so far: form feeds written, plus the page in progress when it holds anything.
  int pages() const { return form_feeds_ + (page_used_ ? 1 : 0); }

 private:
  void move_to(int row);
  void end_line();

  Options options_;
  Dividers dividers_;
  PageHooks hooks_;
  std::string out_;
  std::string line_;    // the line in progress, not yet ended
  int row_ = 0;         // the printer's row (the line in progress)
  int qlin_ = 0;
  int form_feeds_ = 0;
  bool page_used_ = false;  // something (even an empty line) was written on this page
};

}  // namespace kardo::print
