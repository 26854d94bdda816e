#include "backup/backup.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "backup/archiver.h"
#include "base/codepage.h"
#include "base/decimal.h"
#include "base/xtext.h"
#include "base/year.h"
#include "store/abertura.h"
#include "store/files.h"
#include "store/kardo_cfg.h"
#include "xbase/table.h"

namespace kardo::backup {

using namespace base::literals;
using base::Code;
using base::Result;
using base::Status;
namespace fs = std::filesystem;

namespace {

constexpr int kRegister = 9;
constexpr int kFolderList = 50;
// The marker written into a staging folder once everything in it is checked and the
// destination's tables are held: from then on the restore is completed, never undone.
constexpr const char* kMarker = "PRONTO";
constexpr const char* kStagedFiles = "DADOS";  // the files to bring in, inside the staging folder

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::string two(int n) { return base::STRZERO(base::Decimal(n), 2); }

std::string kardo_year() { return "Kardo"_cps + std::string(base::CANOATUAL); }

void report(const Options& o, Item::Kind kind, std::string name, std::string detail = "", uint64_t rows = 0,
            uint64_t bytes = 0) {
  if (!o.report) return;
  Item i;
  i.kind = kind;
  i.name = std::move(name);
  i.detail = std::move(detail);
  i.rows = rows;
  i.bytes = bytes;
  o.report(i);
}

// The regular files of a folder, by upper-cased name → the name as stored.
std::map<std::string, std::string> files_of(const std::string& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    std::string name = it->path().filename().string();
    out.emplace(upper(name), name);
  }
  return out;
}

// The number of a declaration table's file name ("IMP0719.DBF" → 7), 0 for any other name.
int table_number(const std::string& upper_name) {
  const std::string suffix = std::string(base::CANOATUAL) + ".DBF";
  if (upper_name.size() != 11 || !upper_name.starts_with("IMP") || upper_name.substr(5) != suffix) return 0;
  const std::string nn = upper_name.substr(3, 2);
  if (!base::all_digits(nn)) return 0;
  const int n = std::atoi(nn.c_str());
  return n >= 1 && n <= 20 ? n : 0;
}

// The declaration tables present in a folder: number → path.
std::map<int, std::string> tables_in(const std::string& folder) {
  std::map<int, std::string> out;
  for (const auto& [up, name] : files_of(folder))
    if (int n = table_number(up)) out[n] = store::with_slash(folder) + name;
  return out;
}

uint64_t size_of(const std::string& path) {
  std::error_code ec;
  auto n = fs::file_size(path, ec);
  return ec ? 0 : uint64_t(n);
}

Result<uint64_t> free_bytes(const Options& o, const std::string& folder) {
  if (o.free_space) return o.free_space(folder);
  struct statvfs v {};
  if (::statvfs(folder.c_str(), &v) != 0) return xbase::status_from_errno(errno, folder);
  return uint64_t(v.f_bavail) * uint64_t(v.f_frsize);
}

std::string archiver_of(const Options& o) {
  if (!o.archiver.empty()) return o.archiver;
  const char* path = std::getenv("PATH");
  return find_archiver(path ? path : "/usr/bin:/bin");
}

// The destination path of `name` in `folder`: the file already there whatever its case, or
// the name as given.
std::string target_in(xbase::Env& env, const std::string& folder, const std::string& name) {
  return env.resolve_case(store::with_slash(folder) + name);
}

// Deletes the index files of declaration table n in `folder`: its own name, + B and + C
// (the register's three), each .CDX, whatever their case.
Status remove_index_files(xbase::Env& env, const std::string& folder, int n) {
  const std::string stem = "IMP" + two(n) + std::string(base::CANOATUAL);
  for (const char* suffix : {"", "B", "C"}) {
    const std::string path = target_in(env, folder, stem + suffix + ".CDX");
    if (!env.exists(path)) continue;
    if (Status st = env.remove(path); !st) return st;
  }
  return {};
}

// Copies a file byte for byte under a temporary name beside `to`, flushed, and renames it
// over `to`: the old file stays whole until the new one is complete.
Status copy_file(xbase::Env& env, const std::string& from, const std::string& to, const std::string& terminal) {
  auto in = env.open(from, xbase::OpenMode::READ);
  if (!in) return in.status();
  const std::string tmp = store::folder_of(to) + store::temp_name("COPIA", terminal) + ".TMP";
  auto out = env.open(tmp, xbase::OpenMode::CREATE_TRUNC);
  if (!out) return out.status();
  std::vector<char> buf(1u << 20);
  uint64_t off = 0;
  Status st;
  for (;;) {
    size_t got = 0;
    if (st = (*in)->read_at(off, buf.data(), buf.size(), &got); !st || got == 0) break;
    if (st = (*out)->write_at(off, buf.data(), got); !st) break;
    off += got;
  }
  if (st) st = (*out)->sync();
  out->reset();
  if (st) st = env.rename(tmp, to);
  if (!st) env.remove(tmp);
  return st;
}

// Creates a folder level by level; the system's message when it cannot.
Status make_folder(store::Session& s, const std::string& folder) {
  std::error_code ec;
  if (store::is_folder(folder)) return {};
  fs::create_directories(folder, ec);
  if (store::is_folder(folder)) return {};
  s.op.error({"Problemas na criação da pasta "_cps + folder});
  return Status(Code::PATH_NOT_FOUND, "Problemas na criação da pasta "_cps + folder);
}

// Asks while the table is held by another terminal; CANCELLED after No, with "Cópia
// encerrada sem terminar." shown.
Status ask_to_wait(store::Session& s, const std::string& name) {
  base::Box b;
  b.lines = {"O arquivo " + name + " está sendo usado em algum terminal. Aguarde?"_cps};
  b.mode = base::BOX_YES_NO;
  if (s.op.AVISOSN(b) == "S") {
    s.clock().sleep_for(std::chrono::seconds(1));
    return {};
  }
  s.op.error({"Cópia encerrada sem terminar."_cps});
  return Status(Code::CANCELLED, name + " em uso em outro terminal"_cps);
}

Result<std::unique_ptr<xbase::Table>> open_waiting(store::Session& s, const std::string& path, const std::string& name,
                                                   xbase::Share share) {
  for (;;) {
    auto t = xbase::Table::open(s.env, path, share);
    if (t || t.status().code() != Code::LOCKED) return t;
    if (Status w = ask_to_wait(s, name); !w) return w;
  }
}

// The folders of the terminal's list, as their paths, each once, in the list's order.
std::vector<std::string> listed_folders(store::Session& s) {
  std::vector<std::string> out;
  if (!s.table(kFolderList) && !store::take_terminal_mark(s)) return out;
  xbase::Table* list = s.table(kFolderList);
  if (!list) return out;
  const int dir = list->field_index("DIRETOR");
  if (dir < 0) return out;
  const int order = list->order();
  list->set_order(0);
  for (Status st = list->go_top(); st && !list->eof(); st = list->skip(1)) {
    std::string f = store::without_slash(store::folder_in_use(s.folders.ARQDEF, base::RTRIM(list->raw(dir))));
    if (!f.empty() && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  }
  list->set_order(order);
  return out;
}

// Esc between two folders of a run: "Abandona a cópia?" (PAREBAK).
bool operator_stops(store::Session& s) {
  if (!s.op.escape_pressed()) return false;
  while (s.op.escape_pressed()) {
  }
  return s.op.ask_yes({"Abandona a cópia?"_cps});
}

// --- the staging folder of a restore ---

std::string staging_of(const store::Session& s, const std::string& destination) {
  return store::with_slash(destination) + store::temp_name("RESTAURA", s.NUSU);
}

// Brings the staged files into the destination: each table's index files deleted first (the
// table itself is held by the restore or by no one), then the staged file renamed over the
// destination's. Repeatable: a crash in the middle is completed by running it again.
Status apply_staged(store::Session& s, const std::string& destination, const std::string& staging, Data d) {
  const std::string from = store::with_slash(staging) + kStagedFiles;
  for (const auto& [up, name] : files_of(from)) {
    if (d == Data::KARDO)
      if (Status st = remove_index_files(s.env, destination, table_number(up)); !st) return st;
    if (Status st = s.env.rename(store::with_slash(from) + name, target_in(s.env, destination, name)); !st)
      return st;
  }
  return s.env.sync_folder(destination);
}

Status remove_staging(const std::string& staging) {
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (ec) return Status(Code::IO, staging + ": " + ec.message());
  return {};
}

// After a failure: a staging folder whose marker is written has begun to replace the
// destination's tables and stays, to be completed; any other goes.
void drop_staging(const std::string& staging) {
  std::error_code ec;
  if (!fs::exists(staging + "/" + kMarker, ec)) remove_staging(staging);
}

// A fresh staging folder (a leftover without its marker is a restore that never began to
// replace anything: it goes).
Result<std::string> make_staging(store::Session& s, const std::string& destination) {
  const std::string staging = staging_of(s, destination);
  if (Status st = remove_staging(staging); !st) return st;
  std::error_code ec;
  fs::create_directories(staging + "/" + kStagedFiles, ec);
  if (ec) return Status(Code::IO, staging + ": " + ec.message());
  return staging;
}

// Every staged file a sound declaration table, the register among them.
Status check_staged_tables(store::Session& s, const std::string& staging, const std::string& source) {
  const std::string folder = store::with_slash(staging) + kStagedFiles;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code e2;
    if (!it->is_regular_file(e2) || !table_number(upper(name)))
      return Status(Code::DAMAGED, source + ": " + name + " não é uma tabela do "_cps + kardo_year());
    auto t = xbase::Table::open(s.env, it->path().string(), xbase::Share::SHARED, true);
    if (!t || !(*t)->health())
      return Status(Code::DAMAGED, source + ": " + name + " danificado ("_cps +
                                       (t ? (*t)->health().message() : t.status().message()) + ")");
  }
  if (ec) return Status(Code::IO, folder + ": " + ec.message());
  if (!files_of(folder).count(table_name(kRegister)))
    return Status(Code::NOT_FOUND, source + " não contém dados do "_cps + kardo_year());
  return {};
}

// Holds every declaration table of the destination exclusively, writes the marker and brings
// the staged files in. CANCELLED (nothing replaced) when the operator will not wait.
Status commit_staged(store::Session& s, const std::string& destination, const std::string& staging, Data d) {
  std::vector<std::unique_ptr<xbase::Table>> held;
  if (d == Data::KARDO) {
    for (int n = 1; n <= 20; ++n) {
      const std::string path = target_in(s.env, destination, table_name(n));
      if (!s.env.exists(path)) continue;
      auto t = open_waiting(s, path, table_name(n), xbase::Share::EXCLUSIVE);
      if (t) {
        held.push_back(std::move(*t));
      } else if (t.status().code() != Code::DAMAGED) {
        return t.status();  // a table no one can open is replaced as it is
      }
    }
  }
  const std::string marker = store::with_slash(staging) + kMarker;
  {
    auto f = s.env.open(marker, xbase::OpenMode::CREATE_TRUNC);
    if (!f) return f.status();
    Status st = (*f)->sync();
    f->reset();
    if (st) st = s.env.sync_folder(staging);
    if (!st) {
      s.env.remove(marker);  // not begun: the restore is dropped whole
      return st;
    }
  }
  if (Status st = apply_staged(s, destination, staging, d); !st) return st;
  held.clear();
  return remove_staging(staging);
}

// The archiver's answer as the system's error box: the program and its last error line.
Status archiver_failure(store::Session& s, const std::string& headline, const std::string& program,
                        const RunOutcome& r) {
  std::vector<std::string> lines = {headline};
  std::string why;
  if (r.start_errno) {
    why = start_error_text(r.start_errno, program);
  } else {
    why = fs::path(program).filename().string() + ": " +
          (r.last_line.empty() ? "código de saída "_cps + std::to_string(r.exit_status)
                               : base::utf8_to_cp850(r.last_line));
  }
  lines.push_back(why);
  s.op.error(lines);
  return Status(r.start_errno == ENOENT ? Code::NOT_FOUND : Code::IO, headline + " - " + why);
}

// A copy or restore of a folder onto itself: "ATENÇÃO! As Pastas não podem ser iguais".
Status same_folder(store::Session& s, const std::string& origin, const std::string& destination) {
  std::error_code ec;
  if (!fs::equivalent(origin, destination, ec)) return {};
  s.op.error({"ATENÇÃO! As Pastas não podem ser iguais"_cps});
  return Status(Code::INVALID, "ATENÇÃO! As Pastas não podem ser iguais"_cps);
}

// Copies one folder's tables (FAZ_COPIA without ULTBACK).
Status copy_folder(store::Session& s, const std::string& origin, const std::string& destination, const Options& o) {
  if (Status st = same_folder(s, origin, destination); !st) return st;
  store::close_all_but_mark(s);
  const std::map<int, std::string> tables = tables_in(origin);
  if (tables.empty()) {
    s.op.error({"O "_cps + origin + " não contém dados do "_cps + kardo_year()});
    return Status(Code::NOT_FOUND, origin + " não contém dados do "_cps + kardo_year());
  }
  if (Status st = make_folder(s, destination); !st) return st;
  for (const auto& [n, path] : tables) {
    const std::string name = table_name(n);
    // The register stays shared for the other terminals, read under its file lock so that no
    // write of theirs is torn; the others are taken exclusively.
    auto t = open_waiting(s, path, name, n == kRegister ? xbase::Share::SHARED : xbase::Share::EXCLUSIVE);
    if (!t) {
      if (t.status().code() != Code::CANCELLED) s.op.error({name + ": " + t.status().message()});
      return t.status();
    }
    xbase::Table& table = **t;
    if (n == kRegister)
      for (Status l = table.lock_file(); !l; l = table.lock_file()) {
        if (l.code() != Code::LOCKED) return l;
        if (Status w = ask_to_wait(s, name); !w) return w;
      }
    const std::string target = target_in(s.env, destination, name);
    const uint64_t need = size_of(path);
    for (;;) {
      auto free = free_bytes(o, destination);
      if (!free) return free.status();
      if (need <= *free + size_of(target)) break;
      base::Box b;
      b.lines = {"Espaço insuficiente na Mídia. (T)roque ou (A)bandona"_cps};
      b.mode = base::BOX_BUTTONS;
      b.buttons = {"T", "A"};
      b.caption = "Erro na mídia"_cps;
      if (s.op.AVISOSN(b) != "1") return Status(Code::CANCELLED, "Espaço insuficiente na Mídia"_cps);
    }
    s.op.message_line("Copiando para " + destination + " o arquivo " + name);
    uint64_t rows = 0;
    Status st = table.copy_to(target, [&](const xbase::Table&) {
      ++rows;
      return true;
    });
    if (st) st = remove_index_files(s.env, destination, n);
    table.unlock();
    if (!st) {
      s.op.error({"Erro ao copiar o arquivo " + name, st.message()});
      return st;
    }
    report(o, Item::COPIED, name, "", rows);
  }
  s.op.message_line("");
  return {};
}

// BKMANUAL without ULTBACK.
Status archive_folder(store::Session& s, Data d, const std::string& origin, const std::string& destination,
                      const Options& o) {
  const std::string program = archiver_of(o);
  const std::string archive = target_in(s.env, destination, archive_name(d));
  if (Status st = make_folder(s, destination); !st) return st;
  auto free = free_bytes(o, destination);
  if (!free) {
    s.op.error({"Erro ao criar o arquivo " + archive, free.status().message()});
    return free.status();
  }
  const auto origin_files = files_of(origin);
  const bool has_data = d == Data::KARDO ? origin_files.count(table_name(kRegister)) > 0 : !origin_files.empty();
  if (!has_data) {
    s.op.error({"A pasta " + origin, "não tem dados do "_cps + (d == Data::KARDO ? "do " + kardo_year() : "da Receita")});
    return Status(Code::NOT_FOUND, origin + " não tem dados"_cps);
  }
  if (o.ask && !s.op.ask_yes({"Compacta os dados da pasta ", origin})) return Status(Code::CANCELLED, origin);
  if (program.empty()) {
    RunOutcome r;
    r.start_errno = ENOENT;
    return archiver_failure(s, "Erro ao criar o arquivo " + archive, "7zz", r);
  }
  // The files are named one by one, bare, as this program finds them: the tables whatever
  // their case (never their index files), or every file of the official program's folder
  // but the archive being made.
  const std::string temp = store::with_slash(destination) + store::temp_name(upper(fs::path(archive_name(d)).stem().string()), s.NUSU) + ".TMP";
  std::vector<std::string> argv = {program, "a", "-tzip", "-bso0", "-bsp0", "-y", "--", temp};
  const std::string same = store::without_slash(origin) == store::without_slash(destination) ? upper(fs::path(temp).filename().string()) : "";
  for (const auto& [up, name] : origin_files) {
    if (d == Data::KARDO ? !table_number(up) : (up == upper(archive_name(d)) || up == same)) continue;
    argv.push_back(name);
  }
  s.env.remove(temp);  // a leftover of a run that died
  s.op.message_line("Compactando " + origin);
  RunOutcome made = run_program(argv, origin);
  s.op.message_line("");
  auto drop = [&](Status st) {
    s.env.remove(temp);
    return st;
  };
  const std::string headline = "Erro ao criar o arquivo " + archive;
  if (made.start_errno || made.exit_status >= 2 || made.exit_status < 0 || !s.env.exists_exact(temp))
    return drop(archiver_failure(s, headline, program, made));
  // The archive counts as made only when the archiver tests it sound (a warning, exit 1, too).
  RunOutcome test = run_program({program, "t", "-bso0", "-bsp0", "--", temp}, destination);
  if (test.start_errno || test.exit_status != 0) return drop(archiver_failure(s, headline, program, test));
  const uint64_t bytes = size_of(temp);
  if (bytes > *free + size_of(archive)) {
    s.op.error({"Espaço Insuficiente"_cps});
    return drop(Status(Code::IO, "Espaço Insuficiente"_cps));
  }
  if (Status st = s.env.rename(temp, archive); !st) {
    s.op.error({headline, st.message()});
    return drop(st);
  }
  s.env.sync_folder(destination);
  if (made.exit_status == 1) s.op.message_line("Compactado com avisos: " + base::utf8_to_cp850(made.last_line));
  report(o, Item::ARCHIVED, origin, archive, 0, bytes);
  return {};
}

}  // namespace

std::string archive_name(Data d) {
  return std::string(d == Data::KARDO ? "IR_ZIP" : "RF_ZIP") + std::string(base::CANOATUAL) + ".zip";
}

std::string table_name(int n) { return "IMP" + two(n) + std::string(base::CANOATUAL) + ".DBF"; }

std::string folder_on_root(const std::string& root, const std::string& folder) {
  std::error_code ec;
  std::string abs = fs::absolute(folder, ec).lexically_normal().string();
  abs = store::without_slash(abs);
  return store::without_slash(root) + (abs.starts_with("/") ? abs : "/" + abs);
}

bool is_on_root(const std::string& root, const std::string& folder) {
  std::error_code ec;
  const std::string r = store::without_slash(fs::absolute(root, ec).lexically_normal().string());
  const std::string f = store::without_slash(fs::absolute(folder, ec).lexically_normal().string());
  if (r.empty() || r == "/") return true;
  return f == r || f.starts_with(r + "/");
}

std::optional<std::string> drive_root(const store::Session& s, const std::string& letter) {
  auto v = store::office_setting(s, "DRIVE_" + upper(letter));
  if (!v || v->empty()) return std::nullopt;
  return v;
}

Status store_drive_root(store::Session& s, const std::string& letter, const std::string& root) {
  return store::store_office_setting(s, "DRIVE_" + upper(letter), store::without_slash(root));
}

std::string receita_folder(const store::Session& s) {
  return store::with_slash(s.home) + "ProgramasRFB/IRPF20" + std::string(base::CANOATUAL) + "/transmitidas";
}

std::vector<std::string> copy_report_lines(const RunTotals& t) {
  const int skipped = t.skipped + t.failed;
  std::vector<std::string> lines;
  if (t.done == 1) lines.push_back(skipped ? "Feita a cópia de uma pasta"_cps : "Feita a cópia de uma unica pasta"_cps);
  else lines.push_back("Foram copiadas " + base::STR(base::Decimal(t.done), 2) + " pastas");
  if (skipped)
    lines.push_back(std::string(skipped == 1 ? "Saltado" : "Saltadas") + base::STR(base::Decimal(skipped), 2) + " pasta" +
                    (skipped > 1 ? "s" : ""));
  return lines;
}

std::string start_error_text(int err, const std::string& program) {
  switch (err) {
    case ENOENT: return "Erro! Arquivo " + program + " não encontrado"_cps;
    case ENOTDIR: return "Erro! Caminho não encontrado"_cps;
    case EMFILE: return "Erro! Muitos arquivos abertos. Confira o Config e Autoexec."_cps;
    case EACCES: return "Erro! Acesso negado. Outro terminal usando? "_cps;
    default: return "Erro nro: " + base::STR(base::Decimal(err), 3);
  }
}

Status record_backup(store::Session& s) {
  s.config.ULTBACK = s.clock().today();
  if (Status o = store::ABERTURA(s, 42); !o) return o;
  s.current = 42;
  xbase::Table& t = *s.table(42);
  if (Status k = t.seek(s.NUSU); !k) return k;
  if (!t.found()) return {};  // a terminal without its record (a batch on a new number)
  if (Status l = store::REC_LOCK(s, 5); !l) return l;
  Status w = t.set_date(t.field_index("ULTBACK"), s.config.ULTBACK);
  Status u = t.unlock();
  return w ? u : w;
}

Status FAZ_COPIA(store::Session& s, const std::string& origin, const std::string& destination, const Options& o) {
  Status st = copy_folder(s, origin, destination, o);
  if (st) record_backup(s);
  return st;
}

RunTotals copy_all_folders(store::Session& s, const std::string& root, const Options& o) {
  RunTotals t;
  for (const std::string& folder : listed_folders(s)) {
    if (!store::is_folder(folder)) {
      // A network share not mounted now keeps its row: it is only left out of this run.
      ++t.skipped;
      report(o, Item::SKIPPED, folder, "pasta inexistente");
      continue;
    }
    if (is_on_root(root, folder)) {
      base::Box b;
      b.lines = {"Arquivo de origem igual ao destino não será copiado"_cps, "Retire da lista " + folder,
                 "ou troque o Drive:" + root + " para a gravação"_cps, "Continua na próxima pasta?"_cps};
      b.mode = base::BOX_YES_NO;
      b.batch_answer = "S";  // skipping it writes nothing
      if (s.op.AVISOSN(b) != "S") {
        t.stopped = true;
        break;
      }
      ++t.skipped;
      report(o, Item::SKIPPED, folder, "na raiz do backup");
      continue;
    }
    if (tables_in(folder).empty()) {
      ++t.skipped;
      report(o, Item::SKIPPED, folder, "sem dados do "_cps + kardo_year());
      continue;
    }
    const std::string destination = folder_on_root(root, folder);
    Status st = copy_folder(s, folder, destination, o);
    if (st) {
      ++t.done;
      report(o, Item::COPIED, folder, destination);
    } else {
      ++t.failed;
      report(o, Item::FAILED, folder, st.message());
      if (o.ask && st.code() == Code::CANCELLED) {
        t.stopped = true;
        break;
      }
    }
    if (operator_stops(s)) {
      t.stopped = true;
      break;
    }
  }
  store::close_all_but_mark(s);
  s.op.AVISOSN(copy_report_lines(t), base::BOX_PLAIN);
  if (t.done && !t.failed && !t.stopped) record_backup(s);
  return t;
}

Status COPI_RECEITA(store::Session& s, const std::string& origin, const std::string& destination, const Options& o) {
  std::vector<std::string> names;
  int dec = 0, rec = 0, copies = 0;
  for (const auto& [up, name] : files_of(origin)) {
    const std::string ext = fs::path(up).extension().string();
    if (ext == ".DEC") ++dec;
    else if (ext == ".REC") ++rec;
    else if (ext == ".DBK" || ext == ".BAK") ++copies;
    else continue;
    names.push_back(name);
  }
  if (names.empty()) {
    s.op.error({"O local escolhido não contém dados do Programa da Receita"_cps});
    return Status(Code::NOT_FOUND, "O local escolhido não contém dados do Programa da Receita"_cps);
  }
  if (Status st = make_folder(s, destination); !st) return st;
  for (const std::string& name : names) {
    const std::string from = store::with_slash(origin) + name;
    if (Status st = copy_file(s.env, from, target_in(s.env, destination, name), s.NUSU); !st) {
      s.op.error({"Erro ao copiar o arquivo " + name, st.message()});
      return st;
    }
    report(o, Item::COPIED, name, "", 0, size_of(from));
  }
  const int n = int(names.size());
  const std::string plural = n > 1 ? "s" : "";
  s.op.AVISOSN({"Copiado" + plural + " " + base::STR(base::Decimal(n), 3) + " arquivo" + plural,
                base::STR(base::Decimal(dec), 3) + " declarações, "_cps + base::STR(base::Decimal(rec), 3) +
                    " Recibos e " + base::STR(base::Decimal(copies), 3) + " cópias"_cps});
  return {};
}

Status TRAZ_COPIA(store::Session& s, const std::string& origin, const std::string& destination, const Options& o) {
  const std::map<int, std::string> tables = tables_in(origin);
  if (tables.empty()) {
    s.op.error({"O "_cps + origin + " não contém dados do "_cps + kardo_year()});
    return Status(Code::NOT_FOUND, origin + " não contém dados do "_cps + kardo_year());
  }
  if (Status st = same_folder(s, origin, destination); !st) return st;
  store::close_all_but_mark(s);
  if (Status st = make_folder(s, destination); !st) return st;
  if (Status st = complete_restores(s, destination); !st) return st;
  auto staging = make_staging(s, destination);
  if (!staging) return staging.status();
  auto fail = [&](Status st, bool show) {
    drop_staging(*staging);
    if (show) s.op.error({"Erro ao recuperar a cópia de " + origin, st.message()});
    return st;
  };
  for (const auto& [n, path] : tables) {
    s.op.message_line("Copiando para " + destination + " o arquivo " + table_name(n));
    if (Status st = copy_file(s.env, path, *staging + "/" + kStagedFiles + "/" + table_name(n), s.NUSU); !st)
      return fail(st, true);
  }
  s.op.message_line("");
  if (Status st = check_staged_tables(s, *staging, origin); !st) return fail(st, true);
  if (Status st = commit_staged(s, destination, *staging, Data::KARDO); !st)
    return fail(st, st.code() != Code::CANCELLED);
  for (const auto& [n, path] : tables) report(o, Item::RESTORED, table_name(n), destination);
  return {};
}

Status BKMANUAL(store::Session& s, Data d, const std::string& origin, const std::string& destination,
                const Options& o) {
  Status st = archive_folder(s, d, origin, destination, o);
  if (st && d == Data::KARDO) record_backup(s);
  return st;
}

namespace {

// The run over every listed folder of BKAUTOMA and VOAUTOMA: folders not there now or lying on
// the backup root are skipped (their rows stay), each other one goes to `each` with its folder
// on the root; Esc between folders asks to stop. `each` returns OK (done), a Status with
// `skip` set (left out by the run's own rule) or a failure; a failure with `stop` ends the run.
struct FolderOutcome {
  Status status;
  bool skip = false, stop = false;
};
RunTotals over_listed_folders(store::Session& s, const std::string& root, const Options& o,
                              const std::function<FolderOutcome(const std::string& folder, const std::string& on_root)>& each) {
  RunTotals t;
  for (const std::string& folder : listed_folders(s)) {
    const bool missing = !store::is_folder(folder);
    if (missing || is_on_root(root, folder)) {
      ++t.skipped;
      report(o, Item::SKIPPED, folder, missing ? "pasta inexistente" : "na raiz do backup");
      continue;
    }
    FolderOutcome r = each(folder, folder_on_root(root, folder));
    if (r.status) {
      ++t.done;
    } else if (r.skip) {
      ++t.skipped;
      report(o, Item::SKIPPED, folder, r.status.message());
    } else {
      ++t.failed;
      report(o, Item::FAILED, folder, r.status.message());
    }
    if (r.stop || operator_stops(s)) {
      t.stopped = true;
      break;
    }
  }
  return t;
}

}  // namespace

RunTotals BKAUTOMA(store::Session& s, const std::string& root, const Options& o) {
  Options each = o;
  each.ask = false;
  RunTotals t = over_listed_folders(s, root, o, [&](const std::string& folder, const std::string& destination) {
    // A backup folder that cannot be created stops the run.
    if (Status st = make_folder(s, destination); !st) return FolderOutcome{st, false, true};
    Status st = archive_folder(s, Data::KARDO, folder, destination, each);
    if (st.code() == Code::NOT_FOUND && st.message().ends_with(" não tem dados"_cps))
      return FolderOutcome{Status(Code::NOT_FOUND, "sem dados do "_cps + kardo_year()), true};
    return FolderOutcome{st};
  });
  if (t.done && !t.failed && !t.stopped) record_backup(s);
  return t;
}

Status VOMANUAL(store::Session& s, Data d, const std::string& origin, const std::string& destination,
                const Options& o) {
  const std::string archive = target_in(s.env, origin, archive_name(d));
  if (!s.env.exists(archive)) {
    s.op.error({"Não encontrado o arquivo compactado "_cps + archive});
    return Status(Code::NOT_FOUND, "Não encontrado o arquivo compactado "_cps + archive);
  }
  const std::string program = archiver_of(o);
  const std::string headline = "Erro ao descompactar o arquivo " + archive;
  if (program.empty()) {
    RunOutcome r;
    r.start_errno = ENOENT;
    return archiver_failure(s, headline, "7zz", r);
  }
  if (o.ask && !s.op.ask_yes({"Recupera os dados em ", destination})) return Status(Code::CANCELLED, destination);
  if (d == Data::KARDO) store::close_all_but_mark(s);
  if (Status st = make_folder(s, destination); !st) return st;
  if (Status st = complete_restores(s, destination); !st) return st;
  auto staging = make_staging(s, destination);
  if (!staging) return staging.status();
  auto fail = [&](Status st) {
    drop_staging(*staging);
    return st;
  };
  std::string source = archive;
  if (base::RTRIM(s.define.PROGCOMP) == "N") {
    // The archive is read from a copy in the destination (a slow or removable origin); the
    // copy goes with the staging folder, the original is never touched.
    source = *staging + "/" + archive_name(d);
    if (Status st = copy_file(s.env, archive, source, s.NUSU); !st || !s.env.exists_exact(source)) {
      s.op.error({"Problemas na cópia do Arquivo compactado."_cps});
      return fail(st ? Status(Code::IO, "Problemas na cópia do Arquivo compactado."_cps) : st);
    }
  }
  RunOutcome test = run_program({program, "t", "-bso0", "-bsp0", "--", source}, destination);
  if (test.start_errno || test.exit_status != 0) return fail(archiver_failure(s, headline, program, test));
  s.op.message_line("Descompactando " + archive);
  RunOutcome x = run_program(
      {program, "x", "-bso0", "-bsp0", "-aoa", "-o" + *staging + "/" + kStagedFiles, "--", source}, destination);
  s.op.message_line("");
  if (x.start_errno || x.exit_status >= 2 || x.exit_status < 0) return fail(archiver_failure(s, headline, program, x));
  if (d == Data::KARDO) {
    if (Status st = check_staged_tables(s, *staging, archive); !st) {
      s.op.error({headline, st.message()});
      return fail(st);
    }
  } else {
    // The official program's folder takes the archive's files; folders inside it are left out.
    std::error_code ec;
    const std::string files = *staging + "/" + kStagedFiles;
    for (fs::directory_iterator it(files, ec), end; !ec && it != end; it.increment(ec))
      if (std::error_code e2; !it->is_regular_file(e2)) fs::remove_all(it->path(), e2);
  }
  if (Status st = commit_staged(s, destination, *staging, d); !st) {
    if (st.code() != Code::CANCELLED) s.op.error({headline, st.message()});
    return fail(st);
  }
  report(o, Item::EXTRACTED, destination, archive);
  return {};
}

RunTotals VOAUTOMA(store::Session& s, const std::string& root, const Options& o) {
  Options each = o;
  each.ask = false;
  return over_listed_folders(s, root, o, [&](const std::string& folder, const std::string& backup) {
    if (!store::is_folder(backup)) {
      s.op.AVISOSN({"Pasta " + backup + " não encontrada."_cps, "Cópia dessa pasta cancelada"_cps});
      return FolderOutcome{Status(Code::NOT_FOUND, "Pasta " + backup + " não encontrada."_cps), true};
    }
    return FolderOutcome{VOMANUAL(s, Data::KARDO, backup, folder, each)};
  });
}

Status complete_restores(store::Session& s, const std::string& folder) {
  const std::string staging = staging_of(s, folder);
  if (!store::is_folder(staging)) return {};
  if (s.env.exists_exact(staging + "/" + kMarker)) {
    // Tables staged for a restore that had begun to replace the folder's: finish it. Index files
    // are deleted for tables too (the archive of the official program has no .DBF of ours).
    if (Status st = apply_staged(s, folder, staging, Data::KARDO); !st) return st;
  }
  return remove_staging(staging);
}

}  // namespace kardo::backup
