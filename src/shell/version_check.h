// The version check: one HTTP request to the maker's server, looking in the reply for the
// product token (two-letter product code + CANOATUAL) followed by a separator, the offered
// version (5 characters) and its date (8 characters, "dd/mm/yy"), compared with CULTIMAVER.
//
// The address asked is the key URL_VERSAO of the office's KARDO.CFG ("http://host[:port]/path",
// or KARDO_URL_VERSAO in the environment); without it the build-time settings (CMake cache
// variables KARDO_UPDATE_*) are used, whose empty host, the default, means no check. Product
// code and download address are build-time settings. Connect and read time-outs keep start-up
// from waiting more than a few seconds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/operator.h"
#include "store/kardo_cfg.h"
#include "store/session.h"

namespace kardo::shell {

struct VersionServer {
  std::string host;
  int port = 80;
  std::string path = "/";
  std::string product_code;  // two letters
  std::string download_url;  // opened when the operator accepts the update
  long connect_timeout_ms = 3000;
  long total_timeout_ms = 5000;
  static VersionServer built_in();
  // The built-in server with host, port and path from an "http://host[:port][/path]" address;
  // nullopt when the address is not of that form.
  static std::optional<VersionServer> at_address(std::string_view url);
  // The server of this installation: URL_VERSAO of the data folder's KARDO.CFG (or of `env`'s
  // KARDO_URL_VERSAO) when set, else the built-in one. nullopt, with `why` set, when the
  // address does not read or the settings file cannot be read.
  static std::optional<VersionServer> of_installation(store::Session& s, const store::EnvLookup& env,
                                                      std::vector<std::string>* why = nullptr);
};

// What menu 35 says when the installation has no version-check address, naming the key.
std::vector<std::string> no_address_lines();

enum class VersionOutcome {
  NOT_CONFIGURED,   // no host: nothing was asked
  NO_CONNECTION,    // "Erro no acesso a Internet"
  NO_TOKEN,         // the reply does not carry the product token
  UP_TO_DATE,
  UPDATE_DECLINED,
  LEAVE_TO_UPDATE,  // the operator accepted: the program ends for the update
};

// Looks for the token in a reply; on success fills version and date.
bool find_version_token(const std::string& reply, const std::string& token, std::string& version, std::string& date);

// Runs the check. `from_menu` adds the messages of a check the operator asked for.
// `VER_ATUAL` is the office setting: when it is "S" and the connection fails, the operator
// is asked whether to go on checking at every start and the answer is left in it (the caller
// stores it in DEFINE).
VersionOutcome VER_VERSAO(base::Operator& op, const VersionServer& server, bool from_menu, std::string& VER_ATUAL);

// VER_VERSAO on the office's setting: an answer that changes VER_ATUAL is stored in DEFINE,
// that field alone under the record's lock.
VersionOutcome check_version(store::Session& s, base::Operator& op, const VersionServer& server, bool from_menu);

}  // namespace kardo::shell
