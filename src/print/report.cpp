/*
 * Builds the print file in `out_` while keeping two rows: `row_`, the printer's row holding the
 * unfinished `line_`, and `qlin_`, the reports' row. Every write goes through `at`, which moves
 * down with empty lines or ejects when the row goes back, then overlays or pads the line.
 * `PULA_PAG` breaks pages through the hooks.
 */
#include "print/report.h"

#include <utility>

namespace kardo::print {

Dividers dividers_for(bool nao_dos) {
  return nao_dos ? Dividers{std::string(80, '-'), std::string(135, '-'), std::string(105, '-')}
                 : Dividers{std::string(79, '-'), std::string(132, '-'), std::string(105, '-')};
}

const base::Mask& money_mask() {
  static const base::Mask mask = base::Mask::parse("@Ez 999,999,999.99");
  return mask;
}

Report::Report(Options options) : options_(options), dividers_(dividers_for(options.nao_dos)) {}

void Report::end_line() {
  out_ += line_;
  out_ += "\r\n";
  line_.clear();
  page_used_ = true;
}

void Report::move_to(int row) {
  if (row < 0) row = 0;
  // Going back first ejects, so `row_` is 0 and the loop writes empty lines up to `row`: from row
  // 2, a move to row 5 ends rows 2, 3 and 4.
  if (row < row_) eject();
  while (row_ < row) {
    end_line();
    ++row_;
  }
  qlin_ = row;
}

void Report::at(int row, int col, std::string_view text) {
  move_to(row);
  if (col < 0) col = 0;
  size_t c = static_cast<size_t>(col);
  if (line_.size() < c) line_.append(c - line_.size(), ' ');
  // `over` is the overlap with existing bytes: "ABCDE", column 3, "xyz" replaces "DE" with "xy"
  // and appends "z", giving "ABCxyz".
  size_t over = std::min(text.size(), line_.size() - c);
  line_.replace(c, over, text.substr(0, over));
  line_.append(text.substr(over));
  if (!text.empty()) page_used_ = true;
}

void Report::at(int row, int col, base::Decimal value, const base::Mask& mask) {
  at(row, col, mask.format(value));
}

void Report::at(int row, int col, base::Date date) {
  static const base::Mask plain = base::Mask::parse("@D");
  at(row, col, plain.format(date));
}

void Report::append(std::string_view text) {
  // When `skip` has moved QLIN past the printer's row, the text starts at column 0 of that row.
  at(qlin_, static_cast<int>(qlin_ == row_ ? line_.size() : 0), text);
}

void Report::eject() {
  if (!line_.empty()) end_line();
  out_ += FORM_FEED;
  ++form_feeds_;
  page_used_ = false;
  row_ = 0;
  qlin_ = 0;
}

bool Report::PULA_PAG(int rows, int mode) {
  // QLIN 57, 4 rows, NROLINHAS 60: 61 > 60, so the page breaks.
  if (qlin_ + rows <= options_.NROLINHAS) return false;
  if (hooks_.before_break) hooks_.before_break(*this, mode);
  move_to(qlin_ + 1);  // row QLIN is ended: the blank line before the break
  eject();
  CABEC_PAG(mode);
  return true;
}

void Report::CABEC_PAG(int mode) {
  if (hooks_.header) hooks_.header(*this, mode);
}

void Report::finish() {
  if (line_.empty()) return;
  end_line();
  qlin_ = ++row_;  // the head is on the next line, so the ended line is never written twice
}

std::string Report::take() {
  return std::exchange(out_, {});
}

}  // namespace kardo::print
