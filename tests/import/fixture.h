// Official declaration files built by the tests: each line starts blank and fields are put at
// their columns (amounts ×100 zero-padded to 13, dates ddmmyyyy, text in code page 1252);
// lines end in CR LF and "T9" comes last.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.h"

namespace kardo::import::testing {

// UTF-8 text (the tests' literals) as code page 1252: the Latin-1 letters map one to one.
inline std::string cp1252(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += char(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      out += char(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      ++i;
    } else {
      out += '?';
    }
  }
  return out;
}

struct Line {
  std::string text;
  explicit Line(std::string_view type = "") : text(type) {}
  // Raw bytes at a 1-based column, the line widened with blanks as needed.
  Line& put(int col, std::string_view bytes) {
    size_t end = size_t(col - 1) + bytes.size();
    if (text.size() < end) text.resize(end, ' ');
    text.replace(size_t(col - 1), bytes.size(), bytes);
    return *this;
  }
  Line& text_at(int col, std::string_view utf8) { return put(col, cp1252(utf8)); }
  // "1234.56" → 13 digits (or `width`) with 2 implied decimals; `places` for other divisors.
  Line& amount(int col, std::string_view value, int width = 13, int places = 2) {
    base::Decimal d = base::Decimal::parse(value).value();
    std::string digits = d.abs().text(places);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    if (d.is_negative()) digits = "-" + std::string(size_t(width) - 1 - digits.size(), '0') + digits;
    else digits = std::string(size_t(width) - digits.size(), '0') + digits;
    return put(col, digits);
  }
  Line& date(int col, int d, int m, int y) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d%04d", d, m, y);
    return put(col, buf);
  }
};

struct DecFile {
  Line header;
  std::vector<Line> records;
  bool t9 = true;

  // A header of the year's declaration ("IRPF    " + year at columns 9–12).
  explicit DecFile(int year = 2019) { header.put(1, "IRPF    ").put(9, std::to_string(year)); }
  // The identification record of a taxpayer.
  Line& identification(std::string_view cpf, std::string_view name) {
    return add("16").put(3, cpf).text_at(14, name);
  }
  Line& add(std::string_view type) {
    records.emplace_back(type);
    return records.back();
  }
  std::string bytes(std::string_view eol = "\r\n") const {
    std::string out = header.text + std::string(eol);
    for (const Line& l : records) out += l.text + std::string(eol);
    if (t9) out += "T9" + std::string(eol);
    return out;
  }
  void write(const std::string& path) const { std::ofstream(path, std::ios::binary) << bytes(); }
};

}  // namespace kardo::import::testing
