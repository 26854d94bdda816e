#include "store/kardo_cfg.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/xtext.h"
#include "store/files.h"

namespace kardo::store {
namespace {

// The key of a `KEY=value` line, upper-cased; "" for a comment, a blank line or no '='.
std::string key_of(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  line = base::ALLTRIM(line);
  if (line.empty() || line[0] == '#' || line[0] == ';') return "";
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return "";
  return base::UPPER(base::ALLTRIM(line.substr(0, eq)));
}

std::string settings_path(const Session& s) { return with_slash(s.folders.ARQDEF) + "KARDO.CFG"; }

// The file's text; "" when it does not exist.
base::Result<std::string> read_all(xbase::Env& env, const std::string& path) {
  const std::string real = env.resolve_case(path);
  if (!env.exists(real)) return std::string();
  return read_whole_file(env, real);
}

}  // namespace

EnvLookup process_env_lookup() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

std::map<std::string, std::string> parse_kardo_cfg(std::string_view text) {
  std::map<std::string, std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a file saved with CR LF lines
    const std::string key = key_of(line);
    if (key.empty()) continue;
    out[key] = std::string(base::ALLTRIM(line.substr(line.find('=') + 1)));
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

std::optional<std::string> office_setting(const Session& s, std::string_view key, const EnvLookup& env) {
  const std::string k = base::UPPER(key);
  if (env)
    if (auto v = env("KARDO_" + k)) return std::string(base::ALLTRIM(*v));
  auto text = read_all(s.env, settings_path(s));
  if (!text) return std::nullopt;
  auto cfg = parse_kardo_cfg(*text);
  auto it = cfg.find(k);
  if (it == cfg.end()) return std::nullopt;
  return it->second;
}

base::Status store_office_setting(Session& s, std::string_view key, std::string_view value) {
  const std::string k = base::UPPER(key);
  if (k.empty() || k.find_first_of("=\n") != std::string::npos || value.find('\n') != std::string_view::npos)
    return base::Status(base::Code::INVALID, "KARDO.CFG: invalid setting " + k);
  const std::string path = s.env.resolve_case(settings_path(s));
  auto text = read_all(s.env, path);
  if (!text) return text.status();
  std::string out;
  bool written = false;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    if (key_of(line) == k) {
      if (written) continue;  // the last line of a key wins on reading: keep only the new one
      line = k + "=" + std::string(value);
      written = true;
    }
    out += line + "\n";
  }
  if (!written) out += k + "=" + std::string(value) + "\n";
  const std::string tmp = with_slash(s.folders.ARQDEF) + temp_name("KARDO", s.NUSU) + ".TMP";
  auto f = s.env.open(tmp, xbase::OpenMode::CREATE_TRUNC);
  if (!f) return f.status();
  base::Status st = (*f)->write_at(0, out.data(), out.size());
  if (st) st = (*f)->sync();
  f->reset();
  if (st) st = s.env.rename(tmp, path);
  if (!st) s.env.remove(tmp);
  return st;
}

}  // namespace kardo::store
