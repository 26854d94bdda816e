// File exports for other tools (command 32): whole declaration tables as delimited text, and
// each taxpayer's asset list as text or XML in the form the asset-list import reads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "store/catalog_records.h"
#include "store/session.h"
#include "xbase/table.h"

namespace kardo::comms {

// One of the seven whole-table exports: its batch name, table number and file.
struct TableExport {
  std::string_view name;  // "bens", "divida", …
  int table;
  std::string_view file;  // "Bens.txt", …
};
const std::vector<TableExport>& table_exports();
std::optional<TableExport> table_export(std::string_view name);

// The current record as one delimited line (without its line end): fields in table order
// separated by commas, texts in double quotes with a double quote inside doubled and trailing
// blanks dropped, numbers with a decimal point, dates yyyymmdd, logicals T or F; memo fields
// are left out. Bytes stay code page 850.
std::string delimited_line(const xbase::Table& t);

// Writes table `e` of the current folder into the work folder (LOCTRAB): every live row a line
// ending in CR LF, written whole under a temporary name and renamed. The path written.
base::Result<std::string> export_table(store::Session& s, const TableExport& e);

// The asset list's file name for a taxpayer: "Bens" + CPF + the first and the last word of the
// name (plain ASCII letters and digits only; a name of one word once) + ".txt" or ".xml".
std::string asset_list_name(std::string_view cpf, std::string_view name_cp850, bool xml);

// The text asset list: a heading row, then one row per asset (with `properties_only`, codes up
// to 20 and the first 23 columns), fields separated by tabs, lines ending in CR LF, written in
// UTF-8 so accents read back as they were.
std::string asset_list_txt(const std::vector<store::imp04::Record>& items, bool properties_only);
// The XML asset list: "<bens>", an `item` element per asset line with a description, "</bens>".
std::string asset_list_xml(const std::vector<store::imp04::Record>& items);

enum class AssetFormat { TXT, XML };

struct AssetExportItem {
  std::string cpf, name, path;  // path empty: not written
  int assets = 0;
  std::string why;  // why not written (no assets, a write failure)
};

// Writes the asset list of each taxpayer of the origin folder's register (`cpfs`; empty:
// every one) who has assets into `destination`, each file whole (temporary name, rename).
// `stop` is asked between taxpayers; `each` hears of every taxpayer. The origin folder is read
// without becoming current. NOT_FOUND when the origin has no register.
base::Status export_asset_lists(store::Session& s, const std::string& origin, const std::string& destination,
                                const std::vector<std::string>& cpfs, AssetFormat format, bool properties_only,
                                const std::function<bool()>& stop,
                                const std::function<void(const AssetExportItem&)>& each);

}  // namespace kardo::comms
