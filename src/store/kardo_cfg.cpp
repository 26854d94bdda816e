#include "store/kardo_cfg.h"

#include <fstream>
#include <iterator>

#include "base/xtext.h"
#include "store/files.h"

namespace kardo::store {

std::map<std::string, std::string> parse_kardo_cfg(std::string_view text) {
  std::map<std::string, std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = base::ALLTRIM(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = base::UPPER(base::ALLTRIM(line.substr(0, eq)));
    if (key.empty()) continue;
    out[key] = std::string(base::ALLTRIM(line.substr(eq + 1)));
  }
  return out;
}

base::Result<std::map<std::string, std::string>> read_kardo_cfg(xbase::Env& fs, const std::string& data_folder,
                                                                const EnvLookup& env) {
  std::map<std::string, std::string> cfg;
  const std::string path = fs.resolve_case(with_slash(data_folder) + "KARDO.CFG");
  if (fs.exists(path)) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return base::Status(base::Code::IO, path + ": cannot be read");
    cfg = parse_kardo_cfg(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  if (env)
    for (std::string_view key : kKardoCfgKeys)
      if (auto v = env("KARDO_" + std::string(key))) cfg[std::string(key)] = std::string(base::ALLTRIM(*v));
  return cfg;
}

std::optional<std::string> setting(const std::map<std::string, std::string>& cfg, std::string_view key) {
  auto it = cfg.find(base::UPPER(key));
  if (it == cfg.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

}  // namespace kardo::store
