// Form letters: the letter file codec, the merge of a taxpayer's register record into a
// letter (IMPR_MAIL) and the printing of a letter text (IMPR_EDT), kind 8 of the print run.
//
// A letter is a text file NAME.TXT in the declaration folder, code page 850, CR LF lines. It
// may begin with a 19-byte format header, written only when a setting differs from its
// default: 0xB2 0xB3, left margin (3), right margin (3), line width (3), page length (2), top
// margin (2), bottom margin (2), each right-aligned and blank-filled, then 0xB3 0xB2.
//
//   auto letter = print::read_letter(s.env, path);            // all six settings loaded
//   std::string text = print::merge_letter(letter->text, fields);  // the e-mail body too
//   print::print_letter(report, letter->format, text);
//
// Merge fields are the 40 tokens «Name» (0xAE … 0xAF); a token that is not one of them stays
// as typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "print/report.h"
#include "print/run.h"
#include "store/catalog_records.h"
#include "store/records.h"
#include "xbase/file.h"

namespace kardo::print {

// The six settings of a letter, in columns and lines.
struct LetterFormat {
  int left = 0;     // left margin
  int right = 0;    // right margin
  int width = 136;  // line width: the text between the margins
  int page = 66;    // page length
  int top = 0;      // top margin
  int bottom = 0;   // bottom margin
  bool is_default() const;
  // The lines printed on a page: page length − top − bottom.
  int printable() const { return page - top - bottom; }
  friend bool operator==(const LetterFormat&, const LetterFormat&) = default;
};
// The settings of a new letter ("Novo"): line width 80.
LetterFormat new_letter_format();

// Whether the settings can be written and printed: margins ≥ 0, line width ≥ 1, page length
// ≥ top + bottom + 1, and every value within its header field (margins and width ≤ 999 columns,
// page length and top/bottom ≤ 99 lines). INVALID names the setting (code page 850).
base::Status check_format(const LetterFormat& f);
// The settings of "Formata texto" (total width = left + line width + right), checked.
base::Result<LetterFormat> format_from_form(int left, int right, int total, int top, int bottom, int page);

struct Letter {
  LetterFormat format;
  std::string text;        // code page 850, CR LF lines
  bool header = false;     // the file began with a format header (read)
  bool from_utf8 = false;  // the file was UTF-8 and was converted on loading
  // The file began with 0xB2 0xB3 but the header could not be read (cut short, not digits or
  // settings that cannot be printed): the whole file is the text, with the default settings.
  bool bad_header = false;
};

// A letter from the bytes of its file. Text that is valid UTF-8 and holds at least one
// multi-byte sequence (written by another editor) is converted to code page 850.
Letter decode_letter(std::string_view bytes);
// The bytes of the file: the header when a setting is not the default, then the text.
// INVALID when the settings do not fit (check_format).
base::Result<std::string> encode_letter(const Letter& letter);

// A letter's name as typed: "CARTA1" or "CARTA1.TXT". Refused (INVALID, "Nome de carta
// inválido") when empty or with a path separator, "..", blanks at either end or control bytes.
base::Status check_letter_name(std::string_view name);
// The file name of a letter: the name with ".TXT" when it has no extension.
std::string letter_file_name(std::string_view name);
// The path of an existing letter in `folder` (with its final '/'), found case-insensitively
// (".TXT" or ".txt"); NOT_FOUND "Carta não encontrada!".
base::Result<std::string> find_letter(xbase::Env& env, const std::string& folder, std::string_view name);
// The ".txt" files of `folder` (any case), names only, sorted: the letters to choose from.
std::vector<std::string> list_letters(const std::string& folder);

base::Result<Letter> read_letter(xbase::Env& env, const std::string& path);
// Writes the letter beside its old file under a temporary name carrying the terminal number
// and renames it over the old one, so a crash leaves the old letter or the new one whole.
base::Status write_letter(xbase::Env& env, const std::string& path, const Letter& letter, std::string_view terminal);

// "Carta não encontrada!"
std::string letter_not_found_message();

// The merge fields: number (1–40) → menu label and token name (without the guillemets).
struct MergeField {
  const char* label;
  const char* token;
};
const std::vector<MergeField>& merge_fields();
// The token of field `n` as the editor inserts it: " «Nome» " (a blank each side); "" for 0
// or a number out of range.
std::string merge_token(int n);

// What the merge reads: the taxpayer's register record and the office's rates.
struct MergeSource {
  const store::imp09::Record& reg;
  const store::define::Record& office;
};
// The value of one token for this taxpayer (code page 850); nullopt for an unknown token.
std::optional<std::string> merge_value(std::string_view token, const MergeSource& src);
// IMPR_MAIL's merge: every known token of `text` replaced by its value.
std::string merge_letter(std::string_view text, const MergeSource& src);

// IMPR_EDT: the letter text printed at the report's position. A letter starting a page moves
// down by the top margin; lines are wrapped at the line width (at a blank when there is one)
// and printed at the left margin; when the row reaches the printable lines a blank row is
// written, the page ends and the text goes on at the top margin of the next. The next
// taxpayer's letter follows on the same page.
void print_letter(Report& r, const LetterFormat& f, std::string_view text);

// Kind 8 "carta Personalizada": the letter of option `letter` (a name in the folder, or a
// path) merged and printed once per chosen taxpayer; registered in built_kinds().
KindPrinter letter_kind();

}  // namespace kardo::print
