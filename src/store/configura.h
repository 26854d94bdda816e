// The settings tables at start-up: the terminal's CONFIG, CORES and ListaIMP records (one per
// terminal number, key NRO_TERM) and the office's one DEFINE record, each created with the
// defaults of store/catalog_defaults.h when missing and loaded into the session.
//
// A terminal's record is appended under the table's file lock and looked for again once the
// lock is held, so two starts of one terminal number never add two records; DEFINE is created
// with its record already in it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/status.h"
#include "store/catalog_defaults.h"
#include "store/session.h"

namespace kardo::store {

// What the defaults of a new record depend on, from the session (the strings stay the
// session's: the context lives no longer than it).
SettingsContext settings_context(Session& s);

// Opens CONFIG (slot 42) shared and loads the terminal's record into s.config, appending it
// with the defaults when missing. When CONFIG cannot be opened: "Arquivo de configuração
// sendo usado no momento", and the failure (start-up ends).
base::Status CONFIGURA(Session& s);
// Opens DEFINE (slot 43) and loads its record into s.define (created with the defaults when
// the table or its record is missing). BOL_BANCO is 341 whatever the table holds.
base::Status load_define(Session& s);
// The terminal's colours (CORES, slot 56) and printer (ListaIMP, slot 57) into the session.
base::Status load_cores(Session& s);
base::Status load_listaimp(Session& s);

// The terminal's CONFIG record as it stands, without creating or locking anything: nullopt
// when CONFIG or the record is not there (a new terminal).
std::optional<config::Record> find_config(Session& s);

// Writes the terminal's CONFIG record back from the session (no other terminal writes it:
// the terminal's mark is held).
base::Status store_config(Session& s);
// Writes the terminal's ListaIMP record (the printer chosen) back from the session.
base::Status store_listaimp(Session& s);
// Changes office-wide settings without losing another terminal's: under the DEFINE record's
// lock the record is read again, `change` is applied to what was read (it sets only its own
// fields), the record is written, and the session's copy becomes what now stands in the table.
// A failure leaves the table and the session's copy as they were.
base::Status update_define(Session& s, const std::function<void(define::Record&)>& change);

// The current declaration folder (LOCARQ) becomes the selected row ("S") of the terminal's
// folder list (slot 50, open), every other row "N"; a row is added when the list has none.
base::Status select_folder_row(Session& s);
// Makes the existing declaration folder `folder` (absolute, or as the folder list stores it,
// relative to the data folder) the current one: LOCARQ, ROTADOANO stored in CONFIG (relative
// when inside the data folder), the folder list's row selected. The register of the old folder
// is closed.
base::Status make_current_folder(Session& s, const std::string& folder);

// The descriptions of the declaration statuses (STATUS, slot 66) by code; empty when the
// table cannot be opened. The current table is kept.
std::map<int, std::string> status_descriptions(Session& s);

// Whether a declaration of status `estatus` is protected against changes by STATRAVA. Zero is
// "no protected status": a fresh DEFINE holds 0, and a new declaration's status is 0, so
// reading 0 as a status would forbid saving anything on a new installation.
bool protected_status(const define::Record& d, const base::Decimal& estatus);

}  // namespace kardo::store
