#include "export/export.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

ExportResult export_declaration(const decl::Declaration& d, const ExportSettings& s, const DocumentInput& in,
                                base::Operator& op) {
  ExportResult result;
  auto fail = [&](const std::string& why, bool before_copy) {
    result.outcome = Outcome::FAILED;
    result.why = why;
    op.error({why, before_copy ? "Os dados não foram transferidos para o programa da receita!"_cps
                               : "A declaração NÃO foi transferida para o programa da receita!"_cps});
    return result;
  };
  if (s.official_folder.empty()) return fail("Preencha em Env Receita o Local onde está o programa da receita"_cps, true);
  const std::string cpf = std::string(base::RTRIM(d.vars.CPF));

  // The work file.
  const std::string work = s.work_folder + "Decla" + s.terminal + ".xml";
  std::FILE* f = std::fopen(work.c_str(), "wb");
  if (!f) return fail(file_error(errno, work).message(), true);
  XmlWriter w(f);
  base::Status st = write_document(w, d, in, op, &result.effects);
  if (std::fclose(f) != 0 && st) st = base::Status(base::Code::IO, "Problemas na gravação da Declaração."_cps);
  if (!st) return fail(st.message(), true);

  // The taxpayer's folder in the official program's folder.
  const std::string folder = s.official_folder + cpf + "/";
  if (!is_folder(folder) && ::mkdir(folder.c_str(), 0777) != 0 && !is_folder(folder))
    return fail("Problemas ao criar a pasta "_cps + folder + ". Confira se o programa da Receita foi instalado nesse "
                "micro e na pasta indicada; não sendo, corrija esse endereço no menu Env. Receita"_cps,
                true);
  const std::string target = folder + cpf + ".xml";
  const std::string conf = folder + cpf + ".conf";
  const std::string aside = target + ".nao-carimbado";
  auto old_xml = modified_ns(target), old_conf = modified_ns(conf);
  const bool stamped_before = old_xml && old_conf && *old_conf >= *old_xml;
  const std::string missing = hash_tool_missing(s.hash_command);

  if (!missing.empty() && stamped_before) {
    if (base::Status c = copy_atomically(work, aside); !c) return fail(c.message(), false);
    result.outcome = Outcome::NOT_STAMPED;
    result.path = aside;
    result.why = missing + "; mantida a declaração já carimbada"_cps;
    op.AVISOSN({"A declaração foi gravada mas NÃO foi carimbada: "_cps + missing,
                "A declaração carimbada anterior foi mantida; a nova está em "_cps + aside},
               base::BOX_ERROR);
    return result;
  }

  // The index entry, then the tool on the index.
  {
    XmlWriter item;
    IDENTIF(item, d.vars, in.now);
    if (base::Status i = update_index(s.official_folder, masked_cpf(d.vars), item.text(), in.now, s.index_wait); !i)
      return fail(i.message(), true);
    if (missing.empty()) {
      run_hash_tool(s.hash_command, index_path(s.official_folder), s.hash_timeout);
      if (!file_exists(index_path(s.official_folder))) return fail("Confira a instalação do Java!"_cps, true);
    }
  }

  // The copy: the stamped export it replaces is kept aside until the new one is stamped.
  const std::string previous = target + ".anterior" + std::to_string(::getpid());
  if (stamped_before) ::link(target.c_str(), previous.c_str());
  if (base::Status c = copy_atomically(work, target); !c) {
    ::unlink(previous.c_str());
    return fail(c.message(), false);
  }
  auto copied = modified_ns(target);
  std::string why = missing;
  if (missing.empty()) {
    int code = run_hash_tool(s.hash_command, target, s.hash_timeout);
    auto stamped = modified_ns(conf);
    if (code == 0 && stamped && copied && *stamped >= *copied) {
      ::unlink(previous.c_str());
      ::unlink((folder + cpf + ".BKP").c_str());
      result.outcome = Outcome::EXPORTED;
      result.path = target;
      return result;
    }
    why = code != 0 ? "a ferramenta de carimbo terminou com o código "_cps + std::to_string(code)
                    : "a ferramenta de carimbo não gravou "_cps + cpf + ".conf";
  }
  result.outcome = Outcome::NOT_STAMPED;
  result.path = target;
  if (stamped_before && file_exists(previous)) {
    // Keep the stamped export; the new document stays beside it.
    ::unlink(aside.c_str());
    if (::link(target.c_str(), aside.c_str()) == 0 && ::rename(previous.c_str(), target.c_str()) == 0) {
      result.path = aside;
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

}  // namespace kardo::exporter
