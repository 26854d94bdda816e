#include "print/pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "base/codepage.h"
#include "print/files.h"

namespace kardo::print {

using base::Code;
using base::Status;
using namespace base::literals;

namespace {

// A4 portrait in points, with a 10 mm margin on every side.
constexpr double kPageWidth = 595.28, kPageHeight = 841.89, kMargin = 28.35;
constexpr double kPrintableWidth = kPageWidth - 2 * kMargin;
constexpr double kRowHeight = (kPageHeight - 2 * kMargin) / kPdfRows;
constexpr double kNormalCell = kPrintableWidth / kNormalColumns;
constexpr double kCondensedCell = kPrintableWidth / kCondensedColumns;

struct Segment {
  std::string text;  // code page 850, control bytes already blanks
  bool condensed = false;
};

class PdfWriter {
 public:
  explicit PdfWriter(const std::string& path) {
    surface_ = cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight);
    cr_ = cairo_create(surface_);
    cairo_select_font_face(cr_, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr_, fo);
    cairo_font_options_destroy(fo);
    // The advance of one character at size 1, so a cell of any width is one font matrix away.
    cairo_set_font_size(cr_, 100.0);
    cairo_text_extents_t ext;
    cairo_text_extents(cr_, "M", &ext);
    advance_ = ext.x_advance > 0 ? ext.x_advance / 100.0 : 0.6;
    height_ = kNormalCell / advance_;  // the glyphs' height is the normal pitch's
    cairo_set_source_rgb(cr_, 0, 0, 0);
    // The glyph of every code page 850 byte, looked up once: rows are drawn as glyph runs at
    // the cell positions, with no text conversion per row.
    set_cell(kNormalCell);
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
    for (int b = 0x20; b < 256; ++b) {
      const std::string utf8 = base::cp850_to_utf8(std::string(1, static_cast<char>(b)));
      cairo_glyph_t* glyphs = nullptr;
      int n = 0;
      if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), int(utf8.size()), &glyphs, &n, nullptr, nullptr,
                                           nullptr) == CAIRO_STATUS_SUCCESS &&
          n == 1)
        glyph_[b] = glyphs[0].index;
      cairo_glyph_free(glyphs);
    }
  }
  ~PdfWriter() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
  }

  Status status() const {
    cairo_status_t st = cairo_surface_status(surface_);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_status(cr_);
    return st == CAIRO_STATUS_SUCCESS ? Status() : Status(Code::IO, cairo_status_to_string(st));
  }

  // Draws one row's segments at the current row.
  void draw(const std::vector<Segment>& segs) {
    double natural = 0, condensed = 0;
    size_t chars = 0;
    for (const Segment& s : segs) {
      natural += s.text.size() * (s.condensed ? kCondensedCell : kNormalCell);
      condensed += s.text.size() * kCondensedCell;
      chars += s.text.size();
    }
    if (chars == 0) return;
    // Too wide at its pitch: condensed, and squeezed when even that does not fit.
    const bool narrow = natural > kPrintableWidth + 0.01;
    const double squeeze = narrow && condensed > kPrintableWidth ? kPrintableWidth / condensed : 1.0;
    double x = kMargin;
    const double y = kMargin + row_ * kRowHeight + kRowHeight * 0.8;
    for (const Segment& s : segs) {
      const double cell = (narrow || s.condensed ? kCondensedCell : kNormalCell) * squeeze;
      run_.clear();
      for (size_t i = 0; i < s.text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(s.text[i]);
        if (b != ' ') run_.push_back({glyph_[b], x + cell * double(i), y});
      }
      if (!run_.empty()) {
        set_cell(cell);
        cairo_show_glyphs(cr_, run_.data(), int(run_.size()));
      }
      x += cell * s.text.size();
    }
    used_ = true;
    after_overflow_ = false;
  }

  void next_row() {
    ++row_;
    used_ = true;
    after_overflow_ = false;
    if (row_ >= kPdfLastRow) {
      show_page();
      after_overflow_ = true;  // a form feed right after this starts no second page
    }
  }

  void form_feed() {
    if (after_overflow_) {
      after_overflow_ = false;
      return;
    }
    show_page();
  }

  int finish() {
    if (used_ || pages_ == 0) show_page();
    cairo_surface_finish(surface_);
    return pages_;
  }

 private:
  // The font narrowed to `cell` points a character; the height stays the normal pitch's.
  void set_cell(double cell) {
    if (cell == cell_) return;
    cell_ = cell;
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, cell / advance_, height_);
    cairo_set_font_matrix(cr_, &m);
  }

  void show_page() {
    cairo_show_page(cr_);
    ++pages_;
    row_ = 0;
    used_ = false;
  }

  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  double advance_ = 0.6, height_ = 11, cell_ = 0;
  unsigned long glyph_[256] = {};  // glyph index of each byte; 0 (no glyph) below 0x20
  std::vector<cairo_glyph_t> run_;
  int row_ = 0, pages_ = 0;
  bool used_ = false, after_overflow_ = false;
};

}  // namespace

base::Result<int> write_pdf(std::string_view input, const std::string& path) {
  std::string text(input);
  drop_trailing_form_feed(text);
  if (text.empty()) return Status(Code::INVALID, "Arquivo de impressão vazio!"_cps);

  const std::string temp = path + ".tmp";
  int pages = 0;
  {
    PdfWriter pdf(temp);
    if (Status st = pdf.status(); !st) return Status(st.code(), temp + ": " + st.message());
    bool condensed = false;
    std::vector<Segment> segs(1);
    auto flush_run = [&] {
      if (!segs.back().text.empty()) segs.push_back({});
      segs.back().condensed = condensed;
    };
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i++];
      switch (c) {
        case '\r': break;
        case '\n':
          pdf.draw(segs);
          pdf.next_row();
          segs.assign(1, {"", condensed});
          break;
        case '\x0C':  // the text before it stays on its page
          pdf.draw(segs);
          pdf.form_feed();
          segs.assign(1, {"", condensed});
          break;
        case '\x0F':
        case '\x12':
          condensed = c == '\x0F';
          flush_run();
          break;
        default:
          segs.back().text += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
      }
    }
    pdf.draw(segs);  // a last line without its line end
    pages = pdf.finish();
    if (Status st = pdf.status(); !st) {
      std::remove(temp.c_str());
      return Status(st.code(), temp + ": " + st.message());
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return Status(Code::IO, path + ": the PDF could not be written");
  }
  return pages;
}

}  // namespace kardo::print
