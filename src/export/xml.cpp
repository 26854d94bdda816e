#include "export/xml.h"

#include <array>

#include "base/codepage.h"
#include "base/xtext.h"

namespace kardo::exporter {
using namespace base::literals;
namespace {

using base::Decimal;
using namespace base::literals;

// The transliteration table, byte for byte. Rows of the system's table first; then every
// code page 850 letter is given its own plain letter (the table's rows for Ô, Ò, ß, Û, È, ı,
// Ý, ñ and Ñ named other letters or a blank), every other byte above 127 the nearest plain
// sign, and control bytes a blank, so nothing but printable ASCII leaves it.
constexpr std::array<char, 256> make_convcar() {
  std::array<char, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = (b < 0x20) ? ' ' : static_cast<char>(b);
  auto set = [&](char to, std::initializer_list<int> bytes) {
    for (int b : bytes) t[b] = to;
  };
  set('a', {0xA0, 0x85, 0xC6, 0x83, 0x84, 0xE3, 0xE2, 0xE1});
  set('A', {0xB7, 0xB5, 0xC7, 0xB6, 0x8E, 0xA6, 0xC3});
  set('e', {0x82, 0x8A, 0x88, 0x89, 0xEA, 0x26});
  set('E', {0x90, 0xD2, 0xD3, 0x7F});
  set('i', {0xA1, 0x8D, 0x8C, 0x8B, 0xED});
  set('I', {0xD6, 0xDE, 0xD7, 0xD8});
  set('o', {0xA2, 0x95, 0xE4, 0x93, 0x94, 0xA7, 0xF3, 0xF5});
  set('O', {0xD4, 0xD5, 0xE0, 0xE5, 0x99, 0x9D});
  set('u', {0xA3, 0x97, 0x96, 0x81, 0xF9, 0xFA});
  set('U', {0xE9, 0xEB, 0x9A});
  set('c', {0x87});
  set('C', {0x80});
  set('2', {0xFD});
  set('3', {0xFC});
  set('L', {0x9C});
  set('x', {0x9E});
  set('f', {0x9F});
  set('-', {0x3C, 0x3E, 0x5F});
  set(' ', {0x22, 0x27, 0x23, 0xAB, 0xAC, 0xA4, 0xA5, 0xA8, 0xA9, 0xAA, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2,
            0xB3, 0xB4, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC2, 0xC4, 0xC5, 0xC8, 0xCA,
            0xCB, 0xCF, 0xD0, 0xD1, 0xD9, 0xDC, 0xDD, 0xDF, 0xE6, 0xE8, 0xEC, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2,
            0xF4, 0xF6, 0xF7, 0xF8, 0xFB, 0xFE, 0xFF});
  const auto& ascii = base::cp_detail::kCp850ToAscii;
  for (int b = 0x80; b < 256; ++b) {
    char a = ascii[b];
    bool letter = (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z');
    bool listed = static_cast<unsigned char>(t[b]) < 0x80;
    if (letter) t[b] = a;
    else if (!listed) t[b] = a;
  }
  // What the fallback gave must not be a character the table removes.
  for (int b = 0; b < 256; ++b) {
    unsigned char c = static_cast<unsigned char>(t[b]);
    if (c < 0x20 || c >= 0x7F) t[b] = ' ';
    else if (c == '"' || c == '\'' || c == '#') t[b] = ' ';
    else if (c == '<' || c == '>' || c == '_') t[b] = '-';
    else if (c == '&') t[b] = 'e';
  }
  t[0x7F] = 'E';
  return t;
}
constexpr std::array<char, 256> kConvcar = make_convcar();

void escape_into(std::string& out, std::string_view ascii) {
  for (char ch : ascii) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
}

// A stored value made ASCII without touching its ASCII punctuation (rule S keeps it).
std::string ascii_only(std::string_view cp850) {
  std::string s(cp850);
  for (char& ch : s) {
    unsigned char b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b >= 0x7F) ch = kConvcar[b];
  }
  return s;
}

std::string trim(std::string_view s) { return std::string(base::ALLTRIM(s)); }

const char* kind_name(NumberKind k) {
  switch (k) {
    case NumberKind::N: return "N";
    case NumberKind::N0: return "N0";
    case NumberKind::N1: return "N1";
    case NumberKind::NI: return "NI";
    case NumberKind::P6: return "P6";
    case NumberKind::P7: return "P7";
  }
  return "";
}

}  // namespace

std::string CONVCAR(std::string_view cp850) {
  std::string s(cp850.size(), ' ');
  for (size_t i = 0; i < cp850.size(); ++i) s[i] = kConvcar[static_cast<unsigned char>(cp850[i])];
  return s;
}

std::string plain_value(std::string_view cp850) {
  std::string out;
  escape_into(out, trim(ascii_only(cp850)));
  return out;
}

// The masks are "@Ez 999,999,999.99" (N), "@Ez 999,999,999" (N0), "@EZ 999,999.9" (N1),
// "@z999999999" (NI) and "@EZ 99.999999" / "@EZ 999.999999" (P6, P7): rounded half away from
// zero at the mask's decimals, a '-' taking one digit position. The percentage and average
// cost masks are written with as many integer digits as the value has (up to nine), because
// their two or three positions cannot hold 100 % or an average cost of 1.000,00.
std::optional<std::string> format_number(Decimal value, NumberKind kind) {
  int decimals = 0, max_digits = 9;
  bool thousands = false;
  switch (kind) {
    case NumberKind::N: decimals = 2; thousands = true; break;
    case NumberKind::N0: thousands = true; break;
    case NumberKind::N1: decimals = 1; thousands = true; max_digits = 6; break;
    case NumberKind::NI: break;
    case NumberKind::P6:
    case NumberKind::P7: decimals = 6; break;
  }
  Decimal r = value.rounded(decimals);
  if (r.is_zero()) {
    switch (kind) {
      case NumberKind::N: return std::string("0,00");
      case NumberKind::P6:
      case NumberKind::P7: return std::string();
      default: return std::string("0");
    }
  }
  std::string plain = r.abs().text(decimals);  // "1234.50"
  size_t point = plain.find('.');
  std::string whole = plain.substr(0, point);
  int digits = static_cast<int>(whole.size());
  if (digits + (r.is_negative() ? 1 : 0) > max_digits) return std::nullopt;
  std::string out;
  if (r.is_negative()) out += '-';
  for (int i = 0; i < digits; ++i) {
    if (thousands && i > 0 && (digits - i) % 3 == 0) out += '.';
    out += whole[i];
  }
  if (point != std::string::npos) {
    out += ',';
    out += plain.substr(point + 1);
  }
  return out;
}

std::string cpf_mask(std::string_view stored) {
  // A CPF kept with its punctuation (payer numbers are) is masked from its digits.
  std::string digits;
  bool punctuated = false;
  for (char ch : stored) {
    if (ch >= '0' && ch <= '9') digits += ch;
    else if (ch != ' ') punctuated = true;
  }
  std::string s = base::PADR(punctuated ? std::string_view(digits) : stored, 11);
  return s.substr(0, 3) + "." + s.substr(3, 3) + "." + s.substr(6, 3) + "-" + s.substr(9, 2);
}

void XmlWriter::put(std::string_view name, std::string_view value, Close c) {
  buf_ += ' ';
  buf_ += name;
  buf_ += "=\"";
  buf_ += value;
  buf_ += '"';
  if (c == Close::OPEN) buf_ += '>';
  else if (c == Close::SELF) buf_ += "/>";
}

void XmlWriter::T(std::string_view name, std::string_view value, Close c) {
  std::string v;
  escape_into(v, trim(CONVCAR(value)));
  put(name, v, c);
}

void XmlWriter::S(std::string_view name, std::string_view value, Close c) { put(name, plain_value(value), c); }

void XmlWriter::L(std::string_view name, std::string_view value, Close c) {
  std::string v;
  escape_into(v, ascii_only(value));
  put(name, v, c);
}

void XmlWriter::C(std::string_view name, std::string_view cpf, Close c) { put(name, plain_value(cpf_mask(cpf)), c); }

void XmlWriter::D(std::string_view name, base::Date value, Close c) { put(name, value.DTOC(), c); }

void XmlWriter::DS(std::string_view name, base::Date value, Close c) { put(name, trim(value.DTOC()), c); }

void XmlWriter::M2(std::string_view name, std::string_view value, Close c) {
  std::string v = trim(value);
  if (!v.empty() && base::all_digits(v) && base::VAL(v) < Decimal(10)) v = base::STRZERO(base::VAL(v), 2);
  S(name, v, c);
}

void XmlWriter::number(std::string_view name, Decimal v, NumberKind kind, Close c) {
  std::optional<std::string> text = format_number(v, kind);
  if (!text) {
    if (status_)
      status_ = base::Status(base::Code::DOES_NOT_FIT, "O valor " + v.text(2) + " não cabe no campo "_cps + element_ +
                                                           "." + std::string(name) + " (" + kind_name(kind) + ")");
    text = "";
  }
  put(name, *text, c);
}

void XmlWriter::flush() {
  if (!file_ || buf_.empty()) return;
  if (std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size() && status_)
    status_ = base::Status(base::Code::IO, "Problemas na gravação da Declaração."_cps);
  buf_.clear();
}

}  // namespace kardo::exporter
