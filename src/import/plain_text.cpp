/*
 * Helpers for importing plain files: they refuse bytes that are not one-byte text, recode the rest
 * into code page 850, split text into lines and read amounts with two implied decimals. They also
 * list a folder's files by name pattern and walk the register tables of the other folders listed
 * in session table 50. The folder helpers share that session: table 50 is opened on demand and
 * stays open in it. registered_in_other_folders is for_each_other_folder_register with a callback
 * that collects every CPF.
 */
#include "import/plain_text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "import/official_file.h"
#include "store/abertura.h"
#include "store/files.h"
#include "xbase/table.h"

namespace kardo::import {

using namespace base::literals;
using base::Code;
using base::Status;

std::string plain_text_to_cp850(std::string_view bytes) {
  // The choice rests on utf8_line alone: bytes it accepts go through the UTF-8 decoder, and
  // anything else is read as code page 1252.
  return utf8_line(bytes) ? base::utf8_to_cp850(bytes) : base::cp1252_to_cp850(bytes);
}

std::vector<std::string> not_text_lines(std::string_view file) {
  return {"O arquivo "_cps + base::utf8_to_cp850(file) + " não é um arquivo texto"_cps,
          "na página de código esperada (UTF-8 ou Windows-1252)."_cps};
}

base::Status plain_text_check(std::string_view bytes, std::string_view file) {
  // Only the first two bytes are tested for a byte-order mark, in either byte order (FF FE or FE
  // FF), so a file shorter than two bytes can be refused only for a NUL.
  const bool utf16 = bytes.size() >= 2 && ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
                                           (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF));
  // A NUL anywhere refuses the file, which also catches UTF-16 text without a mark, since each
  // ASCII character there carries a zero byte.
  if (utf16 || bytes.find('\0') != std::string_view::npos) {
    std::vector<std::string> l = not_text_lines(file);
    // The two box lines are joined with a blank into the status's single message.
    return base::Status(base::Code::DAMAGED, l[0] + " " + l[1]);
  }
  return {};
}

std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> out;
  size_t at = 0;
  // Examples: "a\r\nb" gives "a" and "b"; "a\n" gives only "a", because the loop ends once `at`
  // reaches the size; "\n\n" gives two empty lines.
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    // Only one CR directly before the line end is removed; a CR elsewhere in the line stays.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace_back(line);
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  return out;
}

base::Result<std::string> read_whole_file(const std::string& path) {
  std::error_code ec;
  // An error while testing existence also counts as not found.
  if (!std::filesystem::exists(path, ec)) return Status(Code::NOT_FOUND, path + ": file not found");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status(Code::IO, path + ": cannot be read");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only a hard read error (badbit) fails here; reaching end of file is the normal way the copy
  // stops.
  if (in.bad()) return Status(Code::IO, path + ": cannot be read");
  return bytes;
}

std::optional<base::Decimal> implied_cents(std::string_view text) {
  // The sign is recognised only as the first character after trimming. Example: "-1.500,00" keeps
  // digits "150000", which is 1,500.00 negated; "12,3" gives 1.23, because the punctuation's
  // position is ignored.
  text = base::ALLTRIM(text);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digits += c;
    else if (c != '.' && c != ',' && c != ' ')
      return std::nullopt;
  }
  // More than 20 digits is refused before parsing.
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  auto v = base::Decimal::parse(digits);
  if (!v) return std::nullopt;
  base::Decimal cents = *v / base::Decimal(100);
  return negative ? -cents : cents;
}

namespace {

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::vector<std::string> files_matching(const std::string& folder, std::string_view prefix, std::string_view suffix) {
  std::vector<std::string> out;
  const std::string p = upper_ascii(prefix), x = upper_ascii(suffix);
  std::error_code ec;
  // When the folder cannot be opened, the error goes into `ec` and the loop yields no entries, so
  // the result is empty.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string name = e.path().filename().string();
    std::string up = upper_ascii(name);
    // The size test keeps prefix and suffix from overlapping: with prefix "AB" and suffix "B", the
    // name "AB" does not match.
    if (up.size() >= p.size() + x.size() && up.starts_with(p) && up.ends_with(x)) out.push_back(name);
  }
  // The sort uses the names as found, byte by byte, so it is case-sensitive even though matching
  // is not.
  std::sort(out.begin(), out.end());
  return out;
}

void for_each_other_folder_register(store::Session& s,
                                    const std::function<bool(const std::string& cpf, const std::string& folder)>& each) {
  // When table 50 cannot be opened, the function returns without calling `each`.
  if (!s.table(50) && !store::ABERTURA(s, 50)) return;
  xbase::Table* list = s.table(50);
  const int fd = list->field_index("DIRETOR");
  if (fd < 0) return;
  std::vector<std::string> folders;
  for (Status st = list->go_top(); st && !list->eof(); st = list->skip())
    folders.push_back(store::with_slash(store::folder_in_use(s.folders.ARQDEF, list->text(fd))));
  const std::string register_file = "IMP09" + std::string(base::CANOATUAL) + ".DBF";
  std::error_code ec;
  for (const std::string& folder : folders) {
    // equivalent reports false with `ec` set when either path is missing, so such a folder is not
    // skipped here; blank entries and the current folder are.
    if (base::is_blank(folder) || std::filesystem::equivalent(folder, s.folders.LOCARQ, ec)) continue;
    const std::string path = s.env.resolve_case(folder + register_file);
    if (!s.env.exists(path)) continue;
    auto reg = xbase::Table::open(s.env, path, xbase::Share::SHARED, true);
    // A register that cannot be opened, or that lacks a CPF field, is skipped without an error.
    if (!reg) continue;
    const int f = (*reg)->field_index("CPF");
    if (f < 0) continue;
    for (Status st = (*reg)->go_top(); st && !(*reg)->eof(); st = (*reg)->skip())
      if (!(*reg)->deleted() && !each(std::string((*reg)->raw(f)), folder)) return;
  }
}

std::map<std::string, std::string> registered_in_other_folders(store::Session& s) {
  std::map<std::string, std::string> out;
  for_each_other_folder_register(s, [&out](const std::string& cpf, const std::string& folder) {
    // emplace keeps an existing key, so for a CPF in several folders the first one in list order
    // is kept.
    out.emplace(cpf, folder);
    return true;
  });
  return out;
}

}  // namespace kardo::import
