// Pieces shared by the imports of plain files prepared outside the official program (the
// income statements' folha.txt, asset lists, carnê-leão lists): their text decoded into code
// page 850, split into lines, amounts written with any punctuation, files found by pattern
// whatever the case of their names, and the registers of the terminal's other folders.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.h"
#include "base/status.h"
#include "store/session.h"

namespace kardo::import {

// A plain file's bytes as code page 850: read as UTF-8 when they are valid UTF-8 holding a
// multi-byte sequence, else as code page 1252.
std::string plain_text_to_cp850(std::string_view bytes);

// A plain file must be text in one byte a character (UTF-8 or code page 1252): a file with NUL
// bytes or a UTF-16 byte-order mark (a file saved as "Unicode") is refused naming `file`, so no
// message ever carries its raw bytes. DAMAGED with the system's message.
base::Status plain_text_check(std::string_view bytes, std::string_view file);
// The refusal's two lines, for a box.
std::vector<std::string> not_text_lines(std::string_view file);

// The lines of a text, without their line ends (CR LF or LF); a last line without its line
// end counts, an empty text has none.
std::vector<std::string> text_lines(std::string_view text);

// Reads a whole file; NOT_FOUND / IO with the path when it cannot be read.
base::Result<std::string> read_whole_file(const std::string& path);

// An amount whose digits carry 2 implied decimals whatever punctuation is between them
// ("1.500,00", "1500,00" and "150000" are all 1,500.00); a leading "-" makes it negative.
// nullopt when anything but digits, '.', ',', blanks and that sign is there, or no digit is.
std::optional<base::Decimal> implied_cents(std::string_view text);

// The files of `folder` whose names begin with `prefix` and end with `suffix`, letter case
// ignored, sorted by name.
std::vector<std::string> files_matching(const std::string& folder, std::string_view prefix, std::string_view suffix);

// Calls `each(cpf, folder)` for every live register row of the terminal's listed folders other
// than the current one (the folder list, slot 50), folders in list order; stops when it says false.
void for_each_other_folder_register(store::Session& s,
                                    const std::function<bool(const std::string& cpf, const std::string& folder)>& each);

// CPF → folder (with a slash) for every taxpayer registered in the terminal's listed folders
// other than the current one (the folder list, slot 50); the first folder listed wins.
std::map<std::string, std::string> registered_in_other_folders(store::Session& s);

}  // namespace kardo::import
