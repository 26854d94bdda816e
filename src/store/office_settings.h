// The office's settings that have no field in the settings tables (a drive letter's root
// folder, a web address): the text file KARDO.CFG of the data folder, one `KEY=value` a line,
// blank lines and lines starting with '#' ignored, keys compared without regard to case. An
// environment variable KARDO_<KEY> overrides a key for one terminal, a script or a test.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/session.h"

namespace kardo::store {

// Looks up an environment variable; the default reads the process's environment.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
EnvLookup process_env_lookup();

inline constexpr std::string_view kOfficeSettingsFile = "KARDO.CFG";

// The value of `key`: KARDO_<KEY> when set, else the file's line, else nullopt. The value is
// taken as written after the first '=', without surrounding blanks.
std::optional<std::string> office_setting(const Session& s, std::string_view key,
                                          const EnvLookup& env = process_env_lookup());

// Writes `key` = `value` into the file, keeping every other line: the whole file is written
// under a name carrying the terminal number and renamed over the old one.
base::Status store_office_setting(Session& s, std::string_view key, std::string_view value);

}  // namespace kardo::store
