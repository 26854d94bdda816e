// The files of a print run: the print file and the per-taxpayer copy in the work folder,
// named per terminal so that two terminals printing at once never share one; the group
// files `<name>.grp` of the data folder; names made from data or typing.
//
// A group file holds one line per taxpayer: the CPF in double quotes and CR LF, 15 bytes a
// line ("12345678909"\r\n). Reading takes any line with 11 digits between its quotes (or bare)
// and ignores the rest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace kardo::print {

// "NAO-DOS<tt>.TXT" and "PROV-DOS<tt>.TXT": the print file and the taxpayer's text before
// it is copied, in the work folder.
std::string print_file_name(std::string_view terminal);
std::string provisional_file_name(std::string_view terminal);
// The PDF beside a print file: the same name with ".PDF".
std::string pdf_path_for(std::string_view print_file);

// A file name from text typed or stored (code page 850): plain ASCII (accents dropped), path
// separators, control bytes and characters that are not letters, digits, blank, '-', '_' or
// '.' replaced by '_', no leading dot, blanks trimmed. Empty when nothing usable is left or
// the name is made of dots only ("..").
std::string safe_file_name(std::string_view cp850);

// IMP_NOMES: the copy of one taxpayer's text is named after the CPF and the first and last
// words of the name: "12345678909JOAO SILVA.TXT".
std::string taxpayer_copy_name(std::string_view cpf, std::string_view name_cp850);

// The group file of a typed group name in the data folder; INVALID when the name gives no
// usable file name.
base::Result<std::string> group_path(std::string_view data_folder, std::string_view name_cp850);
// The CPFs of a group, in the file's order. NOT_FOUND: "Grupo não encontrado!".
base::Result<std::vector<std::string>> read_group(const std::string& path);
// Writes (or rewrites) a group file with the CPFs given: written beside it and renamed over
// it, so a group is never left half written.
base::Status write_group(const std::string& path, const std::vector<std::string>& cpfs);
std::string group_not_found_message();  // "Grupo não encontrado!"
// The groups of the data folder (their names, without ".grp"), in alphabetical order.
std::vector<std::string> list_groups(const std::string& data_folder);

// READSTREAM: a form feed followed only by CR, LF, blanks or 0x1A (end of file) is dropped,
// so the last page break makes no empty page.
void drop_trailing_form_feed(std::string& text);
// The pages of a print file: the pages the form feeds separate, an empty file none.
int count_pages(std::string_view text);

// Whole files.
base::Result<std::string> read_file(const std::string& path);
base::Status write_file(const std::string& path, std::string_view bytes);
base::Status append_file(const std::string& path, std::string_view bytes);

}  // namespace kardo::print
