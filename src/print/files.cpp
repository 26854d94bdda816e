/*
 * Builds and handles a print run's files: per-terminal print and provisional file names, the PDF
 * path beside a print file, file names cleaned from code-page-850 text, and group files of quoted
 * CPFs. read_group and count_pages build on read_file and drop_trailing_form_feed, and write_group
 * goes through write_file to a ".new" sibling and then a rename. Failures come back as Status
 * codes: NOT_FOUND or PATH_NOT_FOUND when errno is ENOENT, IO otherwise.
 */
#include "print/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/codepage.h"
#include "base/xtext.h"

namespace kardo::print {

using base::Code;
using base::Status;
using namespace base::literals;

std::string print_file_name(std::string_view terminal) { return "NAO-DOS" + std::string(terminal) + ".TXT"; }

std::string provisional_file_name(std::string_view terminal) {
  return "PROV-DOS" + std::string(terminal) + ".TXT";
}

// The extension is cut only when the last dot lies after the last slash, so "w.v1/NAO-DOS01"
// becomes "w.v1/NAO-DOS01.PDF" with its folder intact, and "w/NAO-DOS01.TXT" becomes
// "w/NAO-DOS01.PDF".
std::string pdf_path_for(std::string_view print_file) {
  std::string path(print_file);
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  return path + ".PDF";
}

std::string safe_file_name(std::string_view cp850) {
  std::string bytes(cp850);
  for (char& c : bytes)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';  // control bytes never reach a name
  std::string ascii = base::cp850_to_ascii(bytes);
  // After the code page conversion, '/' and '\' fall outside the allowed set, so a name made here
  // can never point into another folder.
  for (char& c : ascii) {
    unsigned char u = static_cast<unsigned char>(c);
    bool ok = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == ' ' || u == '-' ||
              u == '_' || u == '.';
    if (!ok) c = '_';
  }
  std::string name(base::ALLTRIM(ascii));
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  // A name of dots, underscores and blanks only counts as nothing usable: "_._" returns empty,
  // which group_path reports as INVALID.
  if (name.find_first_not_of("._ ") == std::string::npos) return "";
  return name;
}

// Only the first and last whitespace-separated words are kept: CPF 12345678909 with "JOAO DA
// SILVA" gives "12345678909JOAO SILVA.TXT"; a one-word name keeps that word once.
std::string taxpayer_copy_name(std::string_view cpf, std::string_view name_cp850) {
  std::vector<std::string> words;
  std::istringstream in{std::string(name_cp850)};
  for (std::string w; in >> w;) words.push_back(w);
  std::string who;
  if (!words.empty()) who = words.front();
  if (words.size() > 1) who += " " + words.back();
  return safe_file_name(std::string(cpf) + who) + ".TXT";
}

base::Result<std::string> group_path(std::string_view data_folder, std::string_view name_cp850) {
  std::string name = safe_file_name(name_cp850);
  if (name.empty()) return Status(Code::INVALID, "the group name gives no file name");
  std::string folder(data_folder);
  // A slash is added only when missing, so "dados" and "dados/" both give "dados/<name>.grp"; an
  // empty folder leaves the path relative.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name + ".grp";
}

std::string group_not_found_message() { return "Grupo não encontrado!"_cps; }

base::Result<std::vector<std::string>> read_group(const std::string& path) {
  base::Result<std::string> text = read_file(path);
  if (!text) return text.status();
  std::vector<std::string> cpfs;
  std::istringstream in(*text);
  // Digits are collected while quotes, CR and blanks are passed over, and any other character
  // replaces what was collected with "x". A line is kept when the result has 11 characters:
  // "\"12345678909\"\r" yields 12345678909, while a 10-digit line is dropped.
  for (std::string line; std::getline(in, line);) {
    std::string digits;
    for (char c : line)
      if (c >= '0' && c <= '9') digits += c;
      else if (c != '"' && c != '\r' && c != ' ') digits = "x";  // not a CPF line
    if (digits.size() == 11) cpfs.push_back(digits);
  }
  return cpfs;
}

Status write_group(const std::string& path, const std::vector<std::string>& cpfs) {
  std::string text;
  for (const std::string& c : cpfs) text += "\"" + c + "\"\r\n";
  const std::string beside = path + ".new";
  // A failed write returns before the rename, so the existing group file is untouched.
  if (Status st = write_file(beside, text); !st) return st;
  std::error_code ec;
  std::filesystem::rename(beside, path, ec);
  if (ec) return Status(Code::IO, path + ": " + ec.message());
  return Status();
}

std::vector<std::string> list_groups(const std::string& data_folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // Errors go to ec instead of throwing, so a missing folder gives an empty list. The suffix test
  // ignores case: "Familia.GRP" and "x.grp" list as "Familia" and "x"; a bare ".grp" is skipped.
  // std::sort compares bytes, so upper-case names come first.
  for (const auto& e : std::filesystem::directory_iterator(data_folder, ec)) {
    const std::string file = e.path().filename().string();
    if (file.size() > 4 && base::UPPER(file.substr(file.size() - 4)) == ".GRP" && e.is_regular_file(ec))
      names.push_back(file.substr(0, file.size() - 4));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void drop_trailing_form_feed(std::string& text) {
  // Trailing CR, LF, blanks and 0x1A are only looked past, not removed: "A\fB\f\r\n" becomes
  // "A\fB\r\n". Only one form feed goes; in "A\f\f" the first stays.
  size_t i = text.size();
  while (i > 0 && (text[i - 1] == '\r' || text[i - 1] == '\n' || text[i - 1] == ' ' || text[i - 1] == '\x1A')) --i;
  if (i > 0 && text[i - 1] == '\x0C') text.erase(i - 1, 1);
}

// Pages are one more than the form feeds left after the trailing one is dropped: "A\fB\f" counts
// 2, "A" counts 1, "" counts 0, and "\r\n" counts 1.
int count_pages(std::string_view text) {
  std::string tidy(text);
  drop_trailing_form_feed(tidy);
  if (tidy.empty()) return 0;
  return 1 + static_cast<int>(std::count(tidy.begin(), tidy.end(), '\x0C'));
}

base::Result<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // errno is read right after the failed open; ENOENT becomes NOT_FOUND, the code a missing group
  // file is reported with.
  if (!in) return Status(errno == ENOENT ? Code::NOT_FOUND : Code::IO, path + ": " + std::strerror(errno));
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

namespace {
Status write_mode(const std::string& path, std::string_view bytes, const char* mode) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  // For a file being created, ENOENT means a folder in the path is missing, hence PATH_NOT_FOUND.
  if (!f) return Status(errno == ENOENT ? Code::PATH_NOT_FOUND : Code::IO, path + ": " + std::strerror(errno));
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write so the handle is released, and a failing close, which can
  // report buffered write errors, also fails the call.
  ok = std::fclose(f) == 0 && ok;
  return ok ? Status() : Status(Code::IO, path + ": write failed");
}
}  // namespace

Status write_file(const std::string& path, std::string_view bytes) { return write_mode(path, bytes, "wb"); }
Status append_file(const std::string& path, std::string_view bytes) { return write_mode(path, bytes, "ab"); }

}  // namespace kardo::print
