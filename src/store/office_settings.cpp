#include "store/office_settings.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "base/xtext.h"
#include "store/files.h"

namespace kardo::store {
namespace {

using base::Code;
using base::Status;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::string trimmed(std::string_view s) { return std::string(base::ALLTRIM(s)); }

std::string settings_path(const Session& s) { return s.folders.ARQDEF + std::string(kOfficeSettingsFile); }

// The file's text; "" when it does not exist.
base::Result<std::string> read_all(xbase::Env& env, const std::string& path) {
  const std::string real = env.resolve_case(path);
  if (!env.exists(real)) return std::string();
  return read_whole_file(env, real);
}

// The key of a `KEY=value` line, upper-cased; "" for a comment, a blank line or no '='.
std::string key_of(std::string_view line) {
  std::string_view t = base::ALLTRIM(line);
  if (t.empty() || t[0] == '#') return "";
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return "";
  return upper(base::ALLTRIM(t.substr(0, eq)));
}

}  // namespace

EnvLookup process_env_lookup() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

std::optional<std::string> office_setting(const Session& s, std::string_view key, const EnvLookup& env) {
  const std::string k = upper(key);
  if (env)
    if (auto v = env("KARDO_" + k)) return trimmed(*v);
  auto text = read_all(s.env, settings_path(s));
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (key_of(line) != k) continue;
    return trimmed(std::string_view(line).substr(line.find('=') + 1));
  }
  return std::nullopt;
}

Status store_office_setting(Session& s, std::string_view key, std::string_view value) {
  const std::string k = upper(key);
  if (k.empty() || k.find_first_of("=\n") != std::string::npos || value.find('\n') != std::string_view::npos)
    return Status(Code::INVALID, "KARDO.CFG: invalid setting " + k);
  const std::string path = s.env.resolve_case(settings_path(s));
  auto text = read_all(s.env, path);
  if (!text) return text.status();
  std::string out;
  bool written = false;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    if (key_of(line) == k) {
      if (written) continue;
      line = k + "=" + std::string(value);
      written = true;
    }
    out += line + "\n";
  }
  if (!written) out += k + "=" + std::string(value) + "\n";
  const std::string tmp = s.folders.ARQDEF + temp_name("KARDO", s.NUSU) + ".TMP";
  auto f = s.env.open(tmp, xbase::OpenMode::CREATE_TRUNC);
  if (!f) return f.status();
  Status st = (*f)->write_at(0, out.data(), out.size());
  if (st) st = (*f)->sync();
  f->reset();
  if (st) st = s.env.rename(tmp, path);
  if (!st) s.env.remove(tmp);
  return st;
}

}  // namespace kardo::store
