// Income statements received in bulk (a client company's payroll): folha.txt loaded into the
// staging table FOLHAPG (IMPORTA), corrected there, and transferred into the declarations of
// the folder as income lines and payments (TRANSFERE, one statement by GRAVA_VALOR).
//
// folha.txt: one statement a line, 29 fields separated by commas in the order of FOLHAPG's
// layout; a text field may be in double quotes (a comma inside is text, a doubled quote is one
// quote); numbers are plain, with a decimal point ("1500.00"), an empty number reads 0. The
// file is UTF-8 when valid, else code page 1252. It is parsed whole first: a line with the
// wrong field count, a non-number in a number field, a CPF that is not 11 digits with right check
// digits or a source's CNPJ (or CPF) with wrong check digits is refused naming its line, and
// the staging table is replaced only with the good lines.
//
// A transfer writes each taxpayer whole through a folder job (loaded, every statement of the
// CPF applied in memory, saved by the crash-safe save). Only transferred statements leave the
// staging table; invalid, skipped and failed ones stay to be corrected. A statement applied
// again replaces what it wrote before: the source's income line by CNPJ, its extra lines by
// description, its accumulated-income line by CNPJ, its payments by code and beneficiary text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "decl/declaration.h"
#include "store/catalog_records.h"
#include "store/session.h"

namespace kardo::import {

using Statement = store::folhapg::Record;

struct FolhaParse {
  std::vector<Statement> statements;  // the good lines, in file order
  std::vector<std::string> refused;   // "line N: reason" (code page 850)
};

// Parses folha.txt's bytes. Text fields are kept in code page 850, the names, source name and
// descriptions transliterated to plain letters, the two descriptions trimmed, the source's
// CNPJ (or CPF) punctuated.
FolhaParse parse_folha(std::string_view bytes);

// The layout help: the heading "Conteudo            Tipo tamanho", a line of dashes and one
// row per field ("Cpf do contribuinte  C     11   ").
std::vector<std::string> folha_layout_lines();

// "Importado(s) NNNN contribuinte(s)" of a load.
std::string imported_message(size_t count);
// The closing box of a load: the imported count and, when lines were refused, their count.
std::vector<std::string> load_box_lines(const FolhaParse& parsed);

// Opens FOLHAPG exclusively in its slot (created when missing; an older layout is rebuilt
// with the current one first, its rows kept by field name). LOCKED while another terminal has it.
base::Status open_folha(store::Session& s);
// The statements held in FOLHAPG (opened by open_folha), in table order.
base::Result<std::vector<Statement>> staged_statements(store::Session& s);
// The same with their record numbers, for the screens that correct them.
struct Staged {
  uint32_t recno = 0;
  Statement st;
};
base::Result<std::vector<Staged>> staged_rows(store::Session& s);
// Writes a statement over record `recno`, or appends it when `recno` is 0 or no longer there;
// the record number written.
base::Result<uint32_t> write_staged(store::Session& s, uint32_t recno, const Statement& st);
base::Status delete_staged(store::Session& s, uint32_t recno);
// Empties FOLHAPG and appends the statements (opened by open_folha).
base::Status replace_staged(store::Session& s, const std::vector<Statement>& statements);

// GRAVA_VALOR: one statement applied to a declaration in memory.
void GRAVA_VALOR(const Statement& st, decl::Declaration& d);

// The answer for a CPF found in no folder (the five-button box).
enum class Unknown { INCLUDE = 1, INCLUDE_ALL = 2, SKIP = 3, SKIP_ALL = 4, ABANDON = 5 };

struct TransferSettings {
  bool skip_existing = false;  // " Sim - Salte o CPF       " to the first question
  // Asked once per unknown CPF until an "all" answer; closing the box is SKIP_ALL.
  std::function<Unknown(const Statement&)> unknown;
  std::function<bool()> stop;  // polled before each statement: true ends the run
  std::function<void(const std::string&)> progress;  // status-line texts
};

struct TransferItem {
  enum Kind { TRANSFERRED, NEW, SKIPPED, INVALID, FAILED } kind = FAILED;
  int record = 0;  // the staging record number
  std::string cpf, name;
  std::string why;  // SKIPPED / FAILED: the reason; NEW: the folder when not the current one
};

struct TransferCounts {
  int read = 0, skipped = 0, invalid = 0, transferred = 0, fresh = 0;
  int remaining = 0;  // statements left in the staging table
};

// The lines of the "Transferência" box.
std::vector<std::string> transfer_box_lines(const TransferCounts& c);

// TRANSFERE over the staging table (opened by open_folha) into the session's current folder;
// a taxpayer registered only in another listed folder is written there (the current folder is
// the session's again afterwards). Fails, transferring nothing, when the folder's tables cannot
// be had.
base::Result<TransferCounts> TRANSFERE(store::Session& s, const TransferSettings& settings,
                                       const std::function<void(const TransferItem&)>& each);

}  // namespace kardo::import
