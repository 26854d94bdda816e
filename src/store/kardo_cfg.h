// The office's settings that the settings tables do not have: KARDO.CFG in the data folder, a
// text file of `KEY=value` lines. An environment variable KARDO_<KEY> overrides a key for one
// terminal, a script or a test. The file is read when a setting is needed, so a change the
// office makes is seen at once by every terminal.
//
// File format: one setting a line, `KEY=value`; blanks around the key and the value are
// dropped, keys are compared in upper case, a line that starts with '#' or ';' and a line
// without '=' are ignored, the last line of a key wins. The file is plain ASCII or UTF-8.
//
// Keys (store/README.md lists them too):
//   URL_VERSAO  the address the version check asks (menu 35 and start-up),
//               "http://host[:port]/path"; empty or missing: the build's default, if any.
//   URL_CEP     the base address of the postcode web service ("http://host[:port]"); empty or
//               missing: the postcode is looked up only in the local table TABCEP.
//   SMTP_TLS    the e-mail's TLS: STARTTLS (default), SMTPS, or NONE (a loopback server only).
//   SMTP_CA     a CA file the e-mail server's certificate is checked against (CURL_CA_BUNDLE in
//               the environment over it).
//   DRIVE_<L>   the folder a backup drive letter stands for (asked and stored on first use).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/session.h"
#include "xbase/file.h"

namespace kardo::store {

inline constexpr std::string_view kUrlVersao = "URL_VERSAO";
inline constexpr std::string_view kUrlCep = "URL_CEP";
inline constexpr std::string_view kSmtpTls = "SMTP_TLS";
inline constexpr std::string_view kSmtpCa = "SMTP_CA";
// Every key the program reads: the ones the environment may override.
inline constexpr std::string_view kKardoCfgKeys[] = {kUrlVersao, kUrlCep, kSmtpTls, kSmtpCa};

// The environment's value of a variable, nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
// The process's own environment.
EnvLookup process_env_lookup();

// The keys and values of a KARDO.CFG text.
std::map<std::string, std::string> parse_kardo_cfg(std::string_view text);

// The settings of the data folder `data_folder`: its KARDO.CFG (found in any letter case; a
// missing file gives no keys), then every key whose KARDO_<KEY> `env` sets put over it. IO when
// the file is there but cannot be read.
base::Result<std::map<std::string, std::string>> read_kardo_cfg(xbase::Env& fs, const std::string& data_folder,
                                                                const EnvLookup& env);

// One setting of them; nullopt when missing or empty.
std::optional<std::string> setting(const std::map<std::string, std::string>& cfg, std::string_view key);

// The value of `key` for the session's data folder: KARDO_<KEY> when `env` sets it, else the
// file's line; nullopt when neither has it (or the file cannot be read).
std::optional<std::string> office_setting(const Session& s, std::string_view key,
                                          const EnvLookup& env = process_env_lookup());

// Writes `key` = `value` into the session's KARDO.CFG, keeping every other line: the whole file
// is written under a name carrying the terminal number and renamed over the old one.
base::Status store_office_setting(Session& s, std::string_view key, std::string_view value);

}  // namespace kardo::store
