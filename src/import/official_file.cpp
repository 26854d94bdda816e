/*
 * Reads the official program's fixed-width text files and gives typed access to their columns.
 * read_official_file loads the bytes. parse_official_file refuses control bytes, UTF-8 in
 * declarations, and declarations without records or T9, and splits lines into a header and
 * records. Record methods cut columns by 1-based position with blank padding. amount and date
 * store only the first bad field in FieldErrors and return an empty value, so a whole file can be
 * mapped and then refused once.
 */
#include "import/official_file.h"

#include <fstream>
#include <iterator>

#include "base/codepage.h"
#include "base/xtext.h"
#include "ids/ids.h"

namespace kardo::import {

using base::Code;
using base::Decimal;
using base::Status;

std::string AJUS_CAR(std::string_view cp1252) {
  // The letters of the official files and their code page 850 bytes.
  static constexpr unsigned char kFrom[] = {0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xC1, 0xC9, 0xCD, 0xD3, 0xDA, 0xE0, 0xE3, 0xF5,
                                            0xC3, 0xD5, 0xE7, 0xC7, 0xE2, 0xEA, 0xF4, 0xFB, 0xC2, 0xCA, 0xD4, 0xDB};
  static constexpr unsigned char kTo[] = {0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0x41, 0x90, 0x49, 0x4F, 0x55, 0x85, 0xC6, 0xE4,
                                          0x41, 0x4F, 0x87, 0x80, 0x83, 0x88, 0x93, 0x96, 0x41, 0x45, 0x4F, 0x55};
  std::string out;
  out.reserve(cp1252.size());
  // Bytes below 0x80 are copied as they are. A higher byte found in kFrom becomes the kTo entry at
  // the same index; any other byte goes through base::cp1252_to_cp850 alone.
  for (char ch : cp1252) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
      continue;
    }
    bool done = false;
    for (size_t i = 0; i < sizeof kFrom; ++i)
      if (kFrom[i] == c) {
        out += static_cast<char>(kTo[i]);
        done = true;
        break;
      }
    if (!done) out += base::cp1252_to_cp850(std::string_view(&ch, 1));
  }
  return out;
}

std::string FieldErrors::describe() const {
  const FieldError& e = first_;
  return "line " + std::to_string(e.line) + " record " + e.record + " columns " + std::to_string(e.from) + "-" +
         std::to_string(e.to) + ": " + e.what;
}

std::string Record::raw(int from, int to) const {
  std::string out;
  if (to < from) return out;
  out.reserve(size_t(to - from + 1));
  // Columns before 1 also read as blanks, and to < from gives empty text: raw(3, 5) of "AB" is
  // three blanks.
  for (int c = from; c <= to; ++c) out += c >= 1 && size_t(c) <= text_.size() ? text_[size_t(c - 1)] : ' ';
  return out;
}

std::string Record::text(int from, int to) const { return std::string(base::RTRIM(AJUS_CAR(raw(from, to)))); }

std::string Record::trimmed(int from, int to) const { return std::string(base::ALLTRIM(raw(from, to))); }

Decimal Record::amount(int from, int to, FieldErrors& errors, int places) const {
  std::string f = raw(from, to);
  std::string_view v = base::ALLTRIM(f);
  if (v.empty()) return Decimal();
  bool negative = false;
  if (v.front() == '-') {
    negative = true;
    v.remove_prefix(1);
    v = base::LTRIM(v);
  }
  // At most 18 digits are accepted, and those always fit in long long, so stoll cannot overflow.
  // With 2 places, "  -1234" reads as -1234 units, that is -12.34.
  if (v.empty() || !base::all_digits(v) || v.size() > 18) {
    errors.add({line_, type(), from, to, "not an amount: '" + base::cp1252_to_cp850(f) + "'"});
    return Decimal();
  }
  long long units = std::stoll(std::string(v));
  Decimal d = Decimal::of(units, places);
  return negative ? -d : d;
}

base::Date Record::date(int from, FieldErrors& errors) const {
  std::string f = raw(from, from + 7);
  if (base::is_blank(f) || f == "00000000") return {};
  if (base::all_digits(f)) {
    // The eight columns are read as day, month and four-digit year. A day that is not in its
    // month, such as 31 in month 02, fails Date::valid, is recorded as an error and reads as the
    // empty date.
    int d = std::stoi(f.substr(0, 2)), m = std::stoi(f.substr(2, 2)), y = std::stoi(f.substr(4, 4));
    if (base::Date::valid(y, unsigned(m), unsigned(d))) return base::Date(y, unsigned(m), unsigned(d));
  }
  errors.add({line_, type(), from, from + 7, "not a date: '" + base::cp1252_to_cp850(f) + "'"});
  return {};
}

std::string Record::id(int from, int to) const {
  std::string v = trimmed(from, to);
  if (v.empty()) return v;
  return ids::CONTAPONTO(v);
}

std::string Record::flag(int at, char yes) const { return raw(at, at) == std::string(1, yes) ? "S" : "N"; }

int utf8_line(std::string_view b) {
  int line = 1, first = 0;
  for (size_t i = 0; i < b.size();) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c == '\n') ++line;
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // A byte that starts no sequence, the lead bytes C0 and C1, or a sequence cut off by the end
    // all mean the text is not UTF-8, and 0 is returned. Only text valid to its end yields the
    // first line found.
    if (len == 0 || c == 0xC0 || c == 0xC1 || i + len > b.size()) return 0;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(b[i + k]) & 0xC0) != 0x80) return 0;
    if (!first) first = line;
    i += len;
  }
  return first;
}

base::Result<OfficialFile> parse_official_file(std::string_view bytes, std::string name, FileKind kind) {
  auto refuse = [&](const std::string& why) { return Status(Code::DAMAGED, name + ": " + why); };
  if (bytes.empty()) return refuse("empty file");
  {
    int line = 1;
    for (char ch : bytes) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c == '\n') ++line;
      else if ((c < 0x20 && c != '\r' && c != '\t' && c != 0x1A) || c == 0x7F)
        return refuse("line " + std::to_string(line) + ": not a text file (control byte " + std::to_string(int(c)) + ")");
    }
  }
  if (kind == FileKind::DECLARATION)
    if (int line = utf8_line(bytes))
      return refuse("line " + std::to_string(line) + ": the file was saved in UTF-8 (columns shifted); use the file the official program wrote");
  OfficialFile f;
  f.name = name;
  size_t at = 0;
  int number = 0;
  bool first = true;
  while (at < bytes.size()) {
    size_t nl = bytes.find('\n', at);
    std::string_view l = bytes.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    at = nl == std::string_view::npos ? bytes.size() : nl + 1;
    ++number;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    // A line that is only 0x1A is skipped wherever it is, even as the first line, so it never
    // becomes the header.
    if (l == "\x1A") continue;  // end-of-file mark of old editors
    // Receipt files have no header, so their first line is a record. For other kinds the first
    // line is taken as the header even when blank, while later blank lines are skipped.
    if (first && kind != FileKind::RECEIPT) {
      f.header = Record(std::string(l), number);
      first = false;
      continue;
    }
    if (l.empty()) continue;
    f.records.emplace_back(std::string(l), number);
    // Reading stops at the first T9 record; lines after it are ignored.
    if (f.records.back().is("T9")) {
      f.has_t9 = true;
      break;
    }
  }
  if (kind == FileKind::DECLARATION) {
    if (f.records.empty()) return refuse("line 2: no records after the header");
    if (!f.has_t9)
      return refuse("line " + std::to_string(f.records.back().line()) + ": the file ends without its record T9 (cut short)");
  }
  return f;
}

base::Result<OfficialFile> read_official_file(const std::string& path, FileKind kind) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status(Code::NOT_FOUND, path + ": cannot be read");
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return Status(Code::IO, path + ": read error");
  // When the path has no '/', npos + 1 wraps to 0, so the whole path is used as the name.
  std::string name = path.substr(path.find_last_of('/') + 1);
  return parse_official_file(bytes, name, kind);
}

}  // namespace kardo::import
