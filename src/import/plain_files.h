// Imports of plain files prepared per taxpayer: asset lists as text or XML (the files the
// asset-list export writes, or files made elsewhere in its layout), carnê-leão lists
// "<CPF>Leao.txt", and the auxiliary tables of last year's installation.
//
// Asset list, text: one asset a line, fields separated by tabs (a field that is a single ","
// reads as empty), 23 fields for properties only, 30 for all assets; values with any
// punctuation are read with 2 implied decimals. A first line whose first field is not a CPF
// (the export's heading row) is skipped, empty lines are skipped, and a later line with fewer
// than 23 fields refuses the whole file naming its line. Fields 24–26 are the aircraft or
// bank, vehicle and boat registers, in the export's order.
// Asset list, XML: "<item … </item>" elements; attributes found by their whole name; "..."
// stands for an empty field, a missing text attribute is empty and a missing number 0.
// Carnê-leão list: " mês;nome pagador;cpf;valor;" a line, up to a month "99" or empty; a value
// of digits only has 2 implied decimals, else a final "," or "." followed by 1–2 digits is the
// decimal point ("1.500" is 1,500.00).
//
// Every file is parsed whole before the taxpayer is touched; the taxpayer is then loaded,
// changed in memory and saved whole through a folder job.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "decl/declaration.h"
#include "store/catalog_records.h"
#include "store/session.h"

namespace kardo::import {

enum class PlainKind {
  ASSETS_TXT_PROPERTIES,  // option 20, mode 1
  ASSETS_TXT_ALL,         // option 20, mode 2
  ASSETS_XML,             // option 21
  LEAO,                   // option 23, mode 1
};

struct PlainFile {
  std::string file, path;
  std::string cpf, name;  // from the file's name and the register
};

struct PlainScan {
  std::vector<PlainFile> files;  // of registered taxpayers, by file name
  int found = 0;                 // files of the pattern
  std::string refusal;           // the system's message when nothing can be imported
  std::vector<std::string> unregistered;  // files of the pattern whose CPF is not registered
};

// BUSCAARQ: the origin's files of the kind's pattern ("Bens*.TXT", "Bens*.XML", "*LEAO.TXT",
// any letter case), their CPF from the name, kept when the CPF is in the current folder's
// register.
PlainScan BUSCAARQ(store::Session& s, const std::string& origin, PlainKind kind);

// A parsed asset list.
struct AssetList {
  std::vector<store::imp04::Record> items;  // CPF and the file's fields set
  std::vector<std::string> notes;           // items left out (another CPF)
  std::string refusal;                      // the file is not imported: why
};
AssetList LE_TXT(std::string_view bytes, const std::string& cpf, int mode);
AssetList LE_XML(std::string_view bytes, const std::string& cpf);

// A parsed carnê-leão list.
struct LeaoLine {
  int month = 0;
  std::string payer, payer_cpf;
  base::Decimal value;
};
struct LeaoList {
  std::vector<LeaoLine> lines;
  std::string refusal;
};
LeaoList LE_LEAO(std::string_view bytes);

// The parsed lists applied to a declaration in memory. Assets: mode 1 replaces the items of
// the same number and adds the others; mode 2 and XML make the list the file's. Carnê-leão: a
// line already there (payer, month, amount) is reported in `repeated`, not added twice.
void apply_assets(const AssetList& list, decl::Declaration& d, PlainKind kind);
int apply_leao(const LeaoList& list, decl::Declaration& d, std::vector<std::string>* repeated);

struct PlainOutcome {
  enum Kind { IMPORTED, NOT_IMPORTED, FAILED } kind = FAILED;
  std::string file, cpf;
  int count = 0;  // items or lines written
  std::string why;
  std::string open_on;  // not imported because the declaration is open on this terminal
  std::vector<std::string> notes;
};

// Imports the chosen files into the current folder, each taxpayer whole. `create` answers
// whether to create the asset list of a taxpayer who has none (XML). Fails (nothing imported)
// when the folder's tables cannot be had.
base::Status import_plain_files(store::Session& s, const std::vector<PlainFile>& chosen, PlainKind kind,
                                const std::function<bool(const PlainFile&)>& create,
                                const std::function<bool()>& stop,
                                const std::function<void(const PlainOutcome&)>& each);

// "Feitos NNNN lançamentos".
std::string leao_done_message(int count);

// The figures of a run, for its closing box (and the batch's closing lines): "Feitos NNNN
// lançamentos" for carnê-leão lists or "Importados: N" for asset lists, then the files not
// imported and the files passed over because their CPF is not registered, when there were any.
struct PlainTally {
  int imported = 0, not_imported = 0, unregistered = 0, lines = 0;
  void count(const PlainOutcome& o);
  std::vector<std::string> closing_lines(PlainKind kind) const;
};

// Option 22: the origin's aux*.DBF copied into the data folder under their names, each only
// while it can be opened exclusively there (not in use); the copied tables' index files are
// removed so they are rebuilt. The names copied; NOT_FOUND ("O local escolhido não contém os
// arquivos solicitados") when there are none; LOCKED naming the table in use (nothing copied).
base::Result<std::vector<std::string>> copy_auxiliary_tables(store::Session& s, const std::string& origin);

}  // namespace kardo::import
