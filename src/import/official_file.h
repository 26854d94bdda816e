// The official program's fixed-width files, read whole before anything is written.
//
// A declaration file (.DEC, .DBK, .BAK), the receipt file (.REC) and the carnê-leão program's
// export are text files of lines ending in CR LF (LF alone is accepted), in code page 1252.
// Line 1 is the header; every further line is a record whose type is in columns 1–2. Columns
// are 1-based positions in the whole line; a column past the end of a short line reads as a
// blank. A declaration file ends with a record "T9". Field forms:
//   amount  digits with implied decimals (2 unless the record says ÷10, ÷10⁴ …), right-aligned,
//           zero-padded; all blank reads 0; one leading "-" is allowed; anything else is an error
//   date    ddmmyyyy; blank or all zeros is the empty date; an impossible day is an error
//   text    code page 1252 turned into code page 850 by AJUS_CAR, cut to the field's width
//   CPF/CNPJ 14 columns: 14 digits punctuated as a CNPJ, 11 as a CPF plus 4 blanks
// The reader refuses a file as a whole — empty, binary (NUL or other control bytes), saved
// again in UTF-8 (it shifts every column after the first accented letter), or a declaration
// without its "T9" (cut short) — naming the line. Field errors are gathered while the records
// are mapped (FieldErrors) and refuse the file before any table is touched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"

namespace kardo::import {

// AJUS_CAR: code page 1252 text into code page 850. The accented letters of the official
// files keep their accent where code page 850 has the letter (ã, õ included); the capitals
// Á Í Ó Ú Ã Õ Â Ê Ô Û become plain capitals, as the system keeps names; any other byte goes
// through the full 1252 → 850 table.
std::string AJUS_CAR(std::string_view cp1252);

// Valid UTF-8 holding at least one multi-byte sequence: the number of the first line that has
// one, 0 otherwise (plain ASCII or code page 1252).
int utf8_line(std::string_view bytes);

enum class FileKind {
  DECLARATION,  // .DEC/.DBK/.BAK: must end with "T9"; UTF-8 refused
  RECEIPT,      // .REC: no header, every line a record
  CARNE_LEAO,   // the carnê-leão program's export
};

// The first field error met while mapping the records of a file: the file is refused with it.
struct FieldError {
  int line = 0;
  std::string record;  // the type, columns 1–2
  int from = 0, to = 0;
  std::string what;    // English detail: "not an amount: '12a4'"
};

class FieldErrors {
 public:
  void add(FieldError e) {
    if (first_.line == 0) first_ = std::move(e);
  }
  bool any() const { return first_.line != 0; }
  const FieldError& first() const { return first_; }
  // "line N record TT columns a–b: what"
  std::string describe() const;

 private:
  FieldError first_;
};

// One line of the file (without its line end), with typed access by column.
class Record {
 public:
  Record(std::string text, int line) : text_(std::move(text)), line_(line) {}
  const std::string& text() const { return text_; }
  int line() const { return line_; }
  std::string type() const { return raw(1, 2); }
  bool is(std::string_view t) const { return type() == t; }

  // Columns from … to (inclusive), blanks past the end of the line; bytes as in the file.
  std::string raw(int from, int to) const;
  // The same through AJUS_CAR, blanks on the right removed.
  std::string text(int from, int to) const;
  // Trimmed raw columns.
  std::string trimmed(int from, int to) const;
  // An amount with `places` implied decimals; a field that does not read is recorded in
  // `errors` and read as 0.
  base::Decimal amount(int from, int to, FieldErrors& errors, int places = 2) const;
  // ddmmyyyy at `from`.
  base::Date date(int from, FieldErrors& errors) const;
  // A 14-column CPF/CNPJ punctuated (niEmpresa); a blank field stays blank.
  std::string id(int from, int to) const;
  // One column is "1" ("S"), else "N".
  std::string flag(int at, char yes = '1') const;

 private:
  std::string text_;
  int line_;
};

struct OfficialFile {
  std::string name;             // the file name, for messages
  Record header{"", 1};
  std::vector<Record> records;  // every line after the header, in file order
  bool has_t9 = false;
};

// Splits and checks the bytes of a file. The refusal's message names the file and the line.
base::Result<OfficialFile> parse_official_file(std::string_view bytes, std::string name, FileKind kind);

// Reads a file from the disk and parses it.
base::Result<OfficialFile> read_official_file(const std::string& path, FileKind kind);

}  // namespace kardo::import
