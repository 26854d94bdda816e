// The streaming writer of the official program's declaration document and its value encoders.
//
// The document is one line of text after the XML declaration: elements follow one another
// with no whitespace, every attribute is written as ` name="value"` in the order the layout
// gives, and the last attribute of a start tag closes it with ">" (the element has children)
// or "/>" (it has none). Every byte written is plain ASCII: text values go through CONVCAR,
// values written as stored have their non-ASCII bytes transliterated the same way, and every
// value is escaped for XML (& < > ") so the document is always well formed.
//
// Encoders (one per attribute kind of the layout):
//   T   text through CONVCAR, trimmed on both sides          S   text trimmed on both sides
//   C   CPF: 11 digits as 999.999.999-99, trimmed; an empty CPF gives ".   .   -"
//   D   date dd/mm/yyyy, the empty date "  /  /    "          DS  the same trimmed ("/  /")
//   M2  a month: "3" is written "03", "11" as stored, blank as ""
//   N   amount 1.234,50 (zero "0,00")                        N0  whole amount 1.234 (zero "0")
//   N1  one decimal 1.234,5 (zero "0")                       NI  integer 1234 (zero "0")
//   P6, P7  six decimals 12,345678 (zero "", 100 % "100,000000")
//   L   a literal of the layout
// A number too large for its encoder (N beyond 999.999.999,99, N1 beyond 999.999,9, ...) is an
// error naming the element and attribute: the document is then refused, never written with
// asterisks in place of a figure.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"

namespace kardo::exporter {

// CONVCAR: code page 850 text to plain ASCII, byte for byte (the result has the same length).
// Accented letters become their plain letters (Conceição → Conceicao, Ô → O, º → o), the
// characters that would break an attribute become blanks or hyphens (" ' # → blank,
// < > _ → hyphen, & → e), control bytes and signs without a letter become blanks.
std::string CONVCAR(std::string_view cp850);

// How an attribute's value ends its tag.
enum class Close { NONE, OPEN, SELF };  // nothing, ">", "/>"

// The number encoders' text, or nullopt when the value is too large for the encoder.
enum class NumberKind { N, N0, N1, NI, P6, P7 };
std::optional<std::string> format_number(base::Decimal value, NumberKind kind);
// The CPF mask over 11 stored characters, untrimmed: "123.456.789-01", "   .   .   -  ".
std::string cpf_mask(std::string_view digits);

// The document being written: a buffer that is appended to the work file at section ends.
class XmlWriter {
 public:
  XmlWriter() = default;
  // Appends to `file` on flush(); without a file the text stays in text().
  explicit XmlWriter(std::FILE* file) : file_(file) {}

  void raw(std::string_view s) { buf_ += s; }
  // "<name": a start tag whose attributes follow.
  void open(std::string_view name) {
    buf_ += '<';
    buf_ += name;
    element_.assign(name);
  }
  void end(std::string_view name) {  // "</name>"
    buf_ += "</";
    buf_ += name;
    buf_ += '>';
  }

  void T(std::string_view name, std::string_view value, Close c = Close::NONE);
  void S(std::string_view name, std::string_view value, Close c = Close::NONE);
  void C(std::string_view name, std::string_view cpf, Close c = Close::NONE);
  void D(std::string_view name, base::Date value, Close c = Close::NONE);
  void DS(std::string_view name, base::Date value, Close c = Close::NONE);
  void M2(std::string_view name, std::string_view value, Close c = Close::NONE);
  void L(std::string_view name, std::string_view value, Close c = Close::NONE);
  void N(std::string_view name, base::Decimal v, Close c = Close::NONE) { number(name, v, NumberKind::N, c); }
  void N0(std::string_view name, base::Decimal v, Close c = Close::NONE) { number(name, v, NumberKind::N0, c); }
  void N1(std::string_view name, base::Decimal v, Close c = Close::NONE) { number(name, v, NumberKind::N1, c); }
  void NI(std::string_view name, base::Decimal v, Close c = Close::NONE) { number(name, v, NumberKind::NI, c); }
  void P6(std::string_view name, base::Decimal v, Close c = Close::NONE) { number(name, v, NumberKind::P6, c); }
  void P7(std::string_view name, base::Decimal v, Close c = Close::NONE) { number(name, v, NumberKind::P7, c); }

  // Appends the buffer to the file and empties it; a short write is remembered as the error.
  void flush();
  const std::string& text() const { return buf_; }
  // The first error met (a value too large, a failed write); OK when none.
  const base::Status& status() const { return status_; }

 private:
  void number(std::string_view name, base::Decimal v, NumberKind kind, Close c);
  // ` name="value"` and the closing mark; the value is already ASCII and escaped.
  void put(std::string_view name, std::string_view value, Close c);

  std::string buf_;
  std::string element_;
  std::FILE* file_ = nullptr;
  base::Status status_;
};

// A value as written between the quotes of a plain (S) attribute: trimmed on both sides,
// non-ASCII bytes transliterated, & < > " escaped.
std::string plain_value(std::string_view cp850);

}  // namespace kardo::exporter
