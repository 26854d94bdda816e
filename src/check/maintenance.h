// Folder maintenance: packing and re-indexing a folder's declaration tables (REORG, REINDEXA)
// and correcting a taxpayer's CPF in every table (MUDA_CPF).
//
// Packing makes every deletion final: before a folder is packed the deletions still
// recoverable there are named and the caller decides; on no, nothing of that folder is packed.
// Tables are packed and their indexes rebuilt only while this terminal holds all of them
// exclusively: a folder with a table open on another terminal is refused whole, naming the
// terminals running, never half re-indexed.
//
// A CPF change is written as a save is: a marker in the declaration folder
// (MUDACPF<yy>.TXT, "old new", flushed) first, then every table's rows changed in place, the
// register last, then the marker removed. The change is repeatable, so a marker left by a
// crash is completed by `complete_cpf_change`, which every housekeeping operation and the
// batch commands run first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "check/deletion.h"
#include "store/session.h"

namespace kardo::check {

// Asked before a folder is packed while deletions there can still be recovered; true packs.
using ConfirmLoss = std::function<bool(const std::string& folder, const std::vector<Deletion>& recoverable)>;

// The terminals (other than this one) whose program is running on this data folder: their
// terminal mark DIRET<tt> is held.
std::vector<std::string> running_terminals(store::Session& s);

// REORG: tables 1 … 20 of `folder` packed and re-indexed. LOCKED ("Pasta … em uso nos
// terminais …") when another terminal holds one of them; CANCELLED when `confirm` says no.
base::Status REORG(store::Session& s, const std::string& folder, const ConfirmLoss& confirm);

struct ReindexReport {
  std::vector<std::string> done;                               // folders packed and re-indexed
  std::vector<std::pair<std::string, base::Status>> failures;  // folder, why not
  int work_files_removed = 0;
  int data_tables_packed = 0;              // tables of the data folder packed and re-indexed
  std::vector<std::string> data_tables_left;  // "FILE: why" of those held elsewhere or failing
  bool stopped = false;  // the operator stopped the job between two folders
};
// Called before each folder is reorganised (its place among the folders and its path); false
// stops the job there, the folders done staying done and the rest untouched.
using BeforeFolder = std::function<bool(size_t n, size_t total, const std::string& folder)>;
// REINDEXA: this terminal's work copies TMP_nn<tt> removed (not while they hold unsaved work),
// then every listed folder that exists (the current one included) reorganised, then the data
// folder's own tables (lists, settings, reference tables) packed with their index files rebuilt,
// each under an exclusive open; one held elsewhere for 5 seconds is left and named.
ReindexReport REINDEXA(store::Session& s, const ConfirmLoss& confirm, const BeforeFolder& before_folder = {});

// MUDA_CPF in the current declaration folder: `from` becomes `to` in every table (CPF, and
// CPFALIEN of the gains), all or none. EXISTS "CPF novo já existente. Não é possível a troca";
// NOT_FOUND "CPF original não encontrado. Confira o número digitado"; LOCKED when the
// declaration is open on a terminal or a table is held.
base::Status MUDA_CPF(store::Session& s, const std::string& from, const std::string& to);

// MUDA_ESTATUS kind 1: the status ESTATUS of `cpf` in the current folder's register (0 clears
// it). INVALID when the code is not in the status table; LOCKED when the declaration is open on
// a terminal (its save would write its own status back) or the record is held.
base::Status set_status(store::Session& s, const std::string& cpf, int code);
// MUDA_ESTATUS kind 2: a status code (1 … 99) of the table STATUS added or its description
// changed; removed only while no taxpayer of the current folder has it (EXISTS).
base::Status store_status_code(store::Session& s, int code, const std::string& description);
base::Status remove_status_code(store::Session& s, int code);

// Completes a CPF change a crash interrupted in the current declaration folder (OK when none).
base::Status complete_cpf_change(store::Session& s);

}  // namespace kardo::check
