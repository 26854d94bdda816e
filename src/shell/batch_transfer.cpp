/*
 * Reads the transfer batch options, turns them into check::TransferOptions and runs one
 * FolderTransfer from the session's declaration folder over every CPF given, in the order typed.
 * All options are checked before the transfer opens, so a bad CPF or value stops the run before
 * any taxpayer is touched. Each taxpayer gives one output line. The exit code is BATCH_SOME_FAILED
 * when any taxpayer was busy or failed.
 */
#include "shell/batch_transfer.h"

#include <ostream>

#include "base/codepage.h"
#include "check/transfer.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/files.h"

namespace kardo::shell {
namespace {

using base::Status;

// `transfer --cpf CPF… --to FOLDER [--copy] [--parts all|ir|rural] [--existing add|replace|skip]`:
// each taxpayer of the declaration folder moved (or copied) to FOLDER. One TAB-separated line
// per taxpayer: CPF moved|copied FOLDER; CPF skipped "open on terminal NN" or "already in FOLDER";
// CPF failed text.
int run_transfer(BatchContext& c) {
  const char* usage = "kardo --batch transfer: --cpf CPF --to FOLDER [--copy] [--parts all|ir|rural] "
                      "[--existing add|replace|skip]\n";
  // Single options come from extra; an option that was not given takes the default passed in.
  auto value = [&](const char* name, const char* otherwise) {
    auto it = c.options.extra.find(name);
    return it == c.options.extra.end() ? std::string(otherwise) : it->second;
  };
  std::vector<std::string> cpfs;
  if (auto it = c.options.repeated.find("cpf"); it != c.options.repeated.end())
    for (const std::string& v : it->second) {
      // Every --cpf is parsed before anything runs, and a single one that does not parse stops the
      // whole run. The CPFs are kept as digits only.
      auto cpf = ids::Cpf::parse(v);
      if (!cpf) {
        c.err << "kardo --batch transfer: " << v << " is not a valid CPF\n";
        return BATCH_CANNOT_RUN;
      }
      cpfs.push_back(cpf->digits());
    }
  const std::string to = value("to", ""), parts = value("parts", "all"), existing = value("existing", "skip");
  if (cpfs.empty() || to.empty() || (parts != "all" && parts != "ir" && parts != "rural") ||
      (existing != "add" && existing != "replace" && existing != "skip")) {
    c.err << usage;
    return BATCH_CANNOT_RUN;
  }
  check::TransferOptions o;
  o.origin = store::without_slash(c.session.folders.LOCARQ);
  o.destination = store::without_slash(to);
  // Moving is the default; --copy alone, with no value, switches to copying.
  o.move = !c.options.extra.count("copy");
  o.parts = parts == "all" ? check::TransferParts::ALL : parts == "ir" ? check::TransferParts::IR : check::TransferParts::RURAL;
  o.existing = existing == "add" ? check::OnExisting::ADD
               : existing == "replace" ? check::OnExisting::REPLACE
                                       : check::OnExisting::SKIP;
  check::FolderTransfer x(c.session, o);
  if (Status st = x.open(); !st) {
    c.err << "kardo --batch transfer: " << failure_line("", st) << "\n";
    return BATCH_CANNOT_RUN;
  }
  int failed = 0;
  for (const std::string& cpf : cpfs) {
    check::TransferLine line = x.transfer(cpf);
    // The checks run in order: success first, then a terminal holding the taxpayer, then EXISTS. A
    // taxpayer already in FOLDER is reported as skipped and not counted, while one open on another
    // terminal counts as a failure.
    if (line.status) c.out << cpf << "\t" << (o.move ? "moved" : "copied") << "\t" << o.destination << "\n";
    else if (!line.open_on.empty()) ++failed, c.out << cpf << "\tbusy\topen on terminal " << line.open_on << "\n";
    else if (line.status.code() == base::Code::EXISTS) c.out << cpf << "\tskipped\talready in " << o.destination << "\n";
    else ++failed, c.out << cpf << "\tfailed\t" << base::cp850_to_utf8(line.status.message()) << "\n";
  }
  x.close();
  store::close_all_but_mark(c.session);
  // Only busy and failed lines raise the exit code; skipped lines do not.
  return failed ? BATCH_SOME_FAILED : BATCH_OK;
}

}  // namespace

BatchCommand transfer_command() {
  return {"transfer",
          "--data DIR --cpf CPF [--cpf CPF]… --to FOLDER [--copy] [--parts all|ir|rural] [--existing add|replace|skip]",
          run_transfer};
}

}  // namespace kardo::shell
