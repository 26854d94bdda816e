#include "export/export.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "base/codepage.h"
#include "base/xtext.h"
#include "export/files.h"
#include "export/index.h"

namespace kardo::exporter {

using namespace base::literals;

std::vector<std::string> hash_command(const std::optional<std::string>& setting, const std::string& official_folder) {
  std::vector<std::string> words;
  if (setting) {
    std::istringstream in(*setting);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
  }
  return {"java", "-jar", official_folder + "IHash.jar"};
}

namespace {

bool executable_found(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string hash_tool_missing(const std::vector<std::string>& command) {
  if (command.empty()) return "ferramenta de carimbo (IHash.jar) não configurada"_cps;
  if (!executable_found(command[0])) return "programa "_cps + command[0] + " não encontrado"_cps;
  for (const std::string& w : command)
    if (w.size() > 4 && w.compare(w.size() - 4, 4, ".jar") == 0 && !file_exists(w))
      return "Confira a instalação do Java! "_cps + w + " não encontrado"_cps;
  return {};
}

int run_hash_tool(const std::vector<std::string>& command, const std::string& file, std::chrono::seconds timeout) {
  if (command.empty()) return 127;
  std::vector<std::string> args = command;
  args.push_back(file);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

namespace {

// One declaration on its way into the official program's folder.
struct Placing {
  std::string cpf, folder, target, conf, aside;
  std::string masked_cpf, item;  // its index entry
  bool stamped_before = false;
  std::string missing;  // why the hashing tool cannot run; empty when it can
  ExportResult result;
};

ExportResult failed(base::Operator& op, const std::string& why, bool before_copy) {
  ExportResult r;
  r.outcome = Outcome::FAILED;
  r.why = why;
  op.error({why, before_copy ? "Os dados não foram transferidos para o programa da receita!"_cps
                             : "A declaração NÃO foi transferida para o programa da receita!"_cps});
  return r;
}

// Writes the document of `d` into `file` (created or emptied; not synced).
base::Status write_document_file(const std::string& file, const decl::Declaration& d, const DocumentInput& in,
                                 base::Operator& op, DocumentEffects* effects) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return file_error(errno, file);
  XmlWriter w(f);
  base::Status st = write_document(w, d, in, op, effects);
  if (std::fclose(f) != 0 && st) st = base::Status(base::Code::IO, "Problemas na gravação da Declaração."_cps);
  return st;
}

// The taxpayer's folder in the official program's folder, its files and what is there now.
// FAILED in `p.result` when the folder cannot be made.
bool find_place(Placing& p, const decl::Declaration& d, const ExportSettings& s, const DocumentInput& in,
                base::Operator& op) {
  p.cpf = std::string(base::RTRIM(d.vars.CPF));
  p.folder = s.official_folder + p.cpf + "/";
  if (!is_folder(p.folder) && ::mkdir(p.folder.c_str(), 0777) != 0 && !is_folder(p.folder)) {
    p.result = failed(op,
                      "Problemas ao criar a pasta "_cps + p.folder + ". Confira se o programa da Receita foi instalado nesse "
                      "micro e na pasta indicada; não sendo, corrija esse endereço no menu Env. Receita"_cps,
                      true);
    return false;
  }
  p.target = p.folder + p.cpf + ".xml";
  p.conf = p.folder + p.cpf + ".conf";
  p.aside = p.target + ".nao-carimbado";
  auto old_xml = modified_ns(p.target), old_conf = modified_ns(p.conf);
  p.stamped_before = old_xml && old_conf && *old_conf >= *old_xml;
  p.missing = hash_tool_missing(s.hash_command);
  XmlWriter item;
  IDENTIF(item, d.vars, in.now);
  p.masked_cpf = masked_cpf(d.vars);
  p.item = item.text();
  return true;
}

// Without the hashing tool a stamped export is never replaced: the new document goes beside it
// and gets no index entry.
bool kept_aside(const Placing& p) { return !p.missing.empty() && p.stamped_before; }

// Puts the document in place through `put(path)` (a copy or a rename that replaces `path` whole
// or leaves it as it was) and stamps it, as the steps in export.h say. The index entry is
// already written, except for a document kept aside.
ExportResult place(Placing& p, const ExportSettings& s, base::Operator& op,
                   const std::function<base::Status(const std::string&)>& put) {
  ExportResult& result = p.result;
  if (kept_aside(p)) {
    if (base::Status c = put(p.aside); !c) return failed(op, c.message(), false);
    result.outcome = Outcome::NOT_STAMPED;
    result.path = p.aside;
    result.why = p.missing + "; mantida a declaração já carimbada"_cps;
    op.AVISOSN({"A declaração foi gravada mas NÃO foi carimbada: "_cps + p.missing,
                "A declaração carimbada anterior foi mantida; a nova está em "_cps + p.aside},
               base::BOX_ERROR);
    return result;
  }
  // The stamped export it replaces is kept aside until the new one is stamped.
  const std::string previous = p.target + ".anterior" + std::to_string(::getpid());
  if (p.stamped_before) ::link(p.target.c_str(), previous.c_str());
  if (base::Status c = put(p.target); !c) {
    ::unlink(previous.c_str());
    return failed(op, c.message(), false);
  }
  auto copied = modified_ns(p.target);
  std::string why = p.missing;
  if (p.missing.empty()) {
    int code = run_hash_tool(s.hash_command, p.target, s.hash_timeout);
    auto stamped = modified_ns(p.conf);
    if (code == 0 && stamped && copied && *stamped >= *copied) {
      ::unlink(previous.c_str());
      ::unlink((p.folder + p.cpf + ".BKP").c_str());
      result.outcome = Outcome::EXPORTED;
      result.path = p.target;
      return result;
    }
    why = code != 0 ? "a ferramenta de carimbo terminou com o código "_cps + std::to_string(code)
                    : "a ferramenta de carimbo não gravou "_cps + p.cpf + ".conf";
  }
  result.outcome = Outcome::NOT_STAMPED;
  result.path = p.target;
  if (p.stamped_before && file_exists(previous)) {
    // Keep the stamped export; the new document stays beside it.
    ::unlink(p.aside.c_str());
    if (::link(p.target.c_str(), p.aside.c_str()) == 0 && ::rename(previous.c_str(), p.target.c_str()) == 0) {
      result.path = p.aside;
      why += "; mantida a declaração já carimbada"_cps;
    }
  }
  ::unlink(previous.c_str());
  result.why = why;
  op.AVISOSN({"A declaração foi gravada mas NÃO foi carimbada: "_cps + why,
              "Confira a instalação do Java e a pasta do programa da Receita: "_cps + s.official_folder},
             base::BOX_ERROR);
  return result;
}

// Runs the hashing tool on the index after it changed; FAILED text when the index went missing.
std::string stamp_index(const ExportSettings& s) {
  run_hash_tool(s.hash_command, index_path(s.official_folder), s.hash_timeout);
  return file_exists(index_path(s.official_folder)) ? std::string() : "Confira a instalação do Java!"_cps;
}

}  // namespace

ExportResult export_declaration(const decl::Declaration& d, const ExportSettings& s, const DocumentInput& in,
                                base::Operator& op) {
  if (s.official_folder.empty()) return failed(op, "Preencha em Env Receita o Local onde está o programa da receita"_cps, true);

  // The work file, then the same steps as a folder-wide export of one declaration: its copy
  // beside its place, the index, the renames, two flushes of the disk in all.
  const std::string work = s.work_folder + "Decla" + s.terminal + ".xml";
  DocumentEffects effects;
  if (base::Status st = write_document_file(work, d, in, op, &effects); !st) return failed(op, st.message(), true);
  ExportBatch one(s, op);
  if (auto r = one.add_copy(d, in, work, effects)) return *r;
  std::vector<ExportResult> placed = one.finish();
  return placed.front();
}

// --- a folder-wide export ---

struct ExportBatch::Pending {
  Placing p;
  std::string temp;  // the document under its temporary name, beside its place
  std::string now;
};

ExportBatch::ExportBatch(ExportSettings settings, base::Operator& op) : s_(std::move(settings)), op_(op) {}

ExportBatch::~ExportBatch() {
  for (const Pending& p : pending_) ::unlink(p.temp.c_str());
}

std::optional<ExportResult> ExportBatch::add(const decl::Declaration& d, const DocumentInput& in) {
  return add_with(d, in, [&](Pending& next) {
    return write_document_file(next.temp, d, in, op_, &next.p.result.effects);
  });
}

std::optional<ExportResult> ExportBatch::add_copy(const decl::Declaration& d, const DocumentInput& in,
                                                  const std::string& document, const DocumentEffects& effects) {
  return add_with(d, in, [&](Pending& next) {
    next.p.result.effects = effects;
    auto content = read_whole(document);
    return content ? write_unsynced(next.temp, *content) : content.status();
  });
}

std::optional<ExportResult> ExportBatch::add_with(const decl::Declaration& d, const DocumentInput& in,
                                                  const std::function<base::Status(Pending&)>& write) {
  if (s_.official_folder.empty())
    return failed(op_, "Preencha em Env Receita o Local onde está o programa da receita"_cps, true);
  Pending next;
  if (!find_place(next.p, d, s_, in, op_)) return next.p.result;
  next.temp = next.p.target + ".tmp" + std::to_string(::getpid());
  next.now = in.now;
  if (base::Status st = write(next); !st) {
    ::unlink(next.temp.c_str());
    return failed(op_, st.message(), true);
  }
  pending_.push_back(std::move(next));
  return std::nullopt;
}

std::vector<ExportResult> ExportBatch::finish() {
  std::vector<ExportResult> out;
  std::vector<Pending> all = std::move(pending_);
  pending_.clear();
  auto fail_all = [&](const std::string& why) {
    for (Pending& p : all) {
      ::unlink(p.temp.c_str());
      out.push_back(failed(op_, why, true));
    }
    return out;
  };
  if (all.empty()) return out;
  // Every document, and the new index, on the disk before the index is renamed into place or
  // names them and before any document is renamed into place: one flush of the file system
  // for the whole batch, run by the index update between its write and its rename.
  auto flush = [&] { return sync_file_system(s_.official_folder); };
  std::vector<std::pair<std::string, std::string>> items;
  for (const Pending& p : all)
    if (!kept_aside(p.p)) items.emplace_back(p.p.masked_cpf, p.p.item);
  if (!items.empty()) {
    if (base::Status i = update_index(s_.official_folder, items, all.back().now, s_.index_wait, flush); !i)
      return fail_all(i.message());
    if (all.front().p.missing.empty())
      if (std::string why = stamp_index(s_); !why.empty()) return fail_all(why);
  } else if (base::Status st = flush(); !st) {
    return fail_all(st.message());
  }
  for (Pending& p : all) {
    out.push_back(place(p.p, s_, op_, [&](const std::string& to) -> base::Status {
      if (::rename(p.temp.c_str(), to.c_str()) == 0) return {};
      const int err = errno;
      ::unlink(p.temp.c_str());
      return file_error(err, to);
    }));
  }
  // The renames themselves (the index's and the documents') on the disk.
  if (base::Status st = sync_file_system(s_.official_folder); !st)
    op_.message_line(st.message());
  return out;
}

}  // namespace kardo::exporter
