// A print file drawn as a PDF document, as a printer would print it: A4 portrait, 66 rows a
// page, a monospaced font (DejaVu Sans Mono through fontconfig), normal pitch 80 columns and
// condensed pitch 136 columns across the printable width (the condensed font is the normal one
// narrowed).
//
// Reading the print file (see print/report.h for its format):
//   - LF ends a row (CR is ignored); a form feed starts a new page; the text before a form
//     feed or a pitch byte on the same line stays where it was written;
//   - 0x0F switches to condensed pitch and 0x12 back to normal, from that byte on, across
//     lines, as the printer keeps its pitch;
//   - a row with more text than the printable width holds at its pitch is drawn narrower (a
//     normal-pitch line longer than 80 columns is drawn condensed, a longer one squeezed), so
//     nothing falls off the page;
//   - a page that reaches row 64 (the last row minus 2) without a form feed continues on a new
//     page; a last form feed followed only by CR, LF, blanks or 0x1A makes no empty page.
// Code page 850 bytes (box-drawing characters included) are drawn as their Unicode letters.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace kardo::print {

inline constexpr int kPdfRows = 66;        // rows a PDF page has room for
inline constexpr int kPdfLastRow = 64;     // a page reaching this row continues on the next
inline constexpr int kNormalColumns = 80;
inline constexpr int kCondensedColumns = 136;

// Writes `text` (a print file's bytes) as the PDF `path` (written beside and renamed over
// it). Returns the pages written. An empty text: INVALID, "Arquivo de impressão vazio!".
base::Result<int> write_pdf(std::string_view text, const std::string& path);

}  // namespace kardo::print
