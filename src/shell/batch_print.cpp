#include "shell/batch_print.h"

#include <ostream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "ids/ids.h"
#include "print/destination.h"
#include "print/files.h"
#include "print/pdf.h"
#include "print/run.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/kardo_cfg.h"

namespace kardo::shell {
namespace {

using base::Status;
using namespace base::literals;

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

int usage(BatchContext& c, const std::string& why) {
  c.err << "kardo --batch print: " << why << "\n";
  return BATCH_CANNOT_RUN;
}

// A whole number option in [low, high]; `fallback` when absent; nullopt when not a number.
std::optional<int> number(BatchContext& c, const char* name, int fallback) {
  auto it = c.options.extra.find(name);
  if (it == c.options.extra.end()) return fallback;
  if (it->second.empty() || it->second.size() > 4 || !base::all_digits(it->second)) return std::nullopt;
  return std::stoi(it->second);
}

bool has(BatchContext& c, const char* name) { return c.options.extra.count(name) > 0; }

}  // namespace

int run_print(BatchContext& c, const print::Kinds& kinds) {
  store::Session& s = c.session;
  print::RunSettings settings;
  auto kind = number(c, "kind", 0);
  if (!kind || !print::valid_kind(*kind)) return usage(c, "--kind 1..15 is needed");
  auto pages = number(c, "pages", 1), sheet = number(c, "sheet", 1), copies = number(c, "copies", 1),
       lines = number(c, "lines", print::kDefaultLines);
  if (!pages || !sheet || !copies || !lines) return usage(c, "--pages, --sheet, --copies and --lines take a number");
  settings.sel.QUEIMP = *kind;
  settings.sel.QUEMOD = *sheet;
  settings.sel.QUEPAG = *pages;
  settings.copies = print::copies_of(*copies);
  print::LinesAnswer l = print::lines_of(*lines);
  if (l.out_of_range) c.out << utf8(print::lines_out_of_range_message()) << "\n";
  settings.lines = l.lines;

  print::Chosen whom;
  int ways = 0;
  if (auto it = c.options.repeated.find("cpf"); it != c.options.repeated.end()) {
    ++ways;
    settings.sel.QUECON = print::INDIVIDUAL;
    for (const std::string& v : it->second) {
      auto cpf = ids::Cpf::parse(v);
      if (!cpf) return usage(c, v + " is not a valid CPF");
      whom.cpfs.push_back(cpf->digits());
    }
  }
  if (has(c, "marked")) ++ways, settings.sel.QUECON = print::SEVERAL;
  if (has(c, "all")) ++ways, settings.sel.QUECON = print::ALL;
  if (has(c, "all-folders")) ++ways, settings.sel.QUECON = print::ALL_FOLDERS;
  if (has(c, "group")) {
    ++ways;
    settings.sel.QUECON = print::GROUP;
    whom.group = base::utf8_to_cp850(c.options.extra["group"]);
  }
  if (ways != 1) return usage(c, "one of --cpf, --marked, --all, --group or --all-folders is needed");
  if (has(c, "order")) {
    const std::string& order = c.options.extra["order"];
    if (order != "cpf" && order != "name") return usage(c, "--order takes cpf or name");
    whom.name_order = order == "name";
  }
  if (auto it = c.options.repeated.find("option"); it != c.options.repeated.end())
    for (const std::string& o : it->second) {
      size_t eq = o.find('=');
      if (eq == std::string::npos || eq == 0) return usage(c, "--option takes NAME=VALUE");
      settings.options[o.substr(0, eq)] = o.substr(eq + 1);
    }
  if (has(c, "printer") && has(c, "no-printer")) return usage(c, "--printer and --no-printer exclude each other");
  const std::string printer = has(c, "printer") ? base::utf8_to_cp850(c.options.extra["printer"]) : "";
  // The dividers follow the destination: the one named, else the terminal's stored printer.
  std::string destination = printer;
  if (destination.empty() && store::load_listaimp(s)) destination = std::string(base::RTRIM(s.listaimp.NOMEIMP));
  settings.nao_dos = destination.empty() || destination == print::kNaoDos;

  auto run = print::run_print(s, kinds, settings, whom);
  if (!run) return usage(c, utf8(run.status().message()));
  int failed = 0;
  for (const print::Outcome& o : run->outcomes) {
    c.out << o.key << "\t";
    switch (o.state) {
      case print::Outcome::PRINTED: c.out << "printed\tpages=" << o.pages; break;
      case print::Outcome::SKIPPED: c.out << "skipped\t" << utf8(o.reason); break;
      case print::Outcome::FAILED: ++failed, c.out << "failed\t" << utf8(o.reason); break;
    }
    c.out << "\n";
  }
  if (run->cancelled) ++failed, c.out << "run\tcancelled\n";
  c.out << "file\t" << run->file << "\tpages=" << run->pages << "\n";
  if (settings.sel.QUEIMP == print::DARF) c.err << print::darfs_done_message(run->darfs) << "\n";

  // The tables are let go (run_print closed them) before anything is written or sent.
  const bool send = !printer.empty() && printer != print::kNoPrinter;
  std::string pdf = has(c, "pdf") ? c.options.extra["pdf"] : "";
  if (send && pdf.empty()) pdf = print::pdf_path_for(run->file);
  if (pdf.empty() || run->pages == 0) return failed ? BATCH_SOME_FAILED : BATCH_OK;
  auto text = print::read_file(run->file);
  base::Result<int> written = text ? print::write_pdf(*text, pdf) : base::Result<int>(text.status());
  if (!written) {
    c.out << "pdf\t" << pdf << "\tfailed\t" << utf8(written.status().message()) << "\n";
    return BATCH_SOME_FAILED;
  }
  c.out << "pdf\t" << pdf << "\tpages=" << *written << "\n";
  if (!send) return failed ? BATCH_SOME_FAILED : BATCH_OK;

  std::string queue = printer;
  if (queue == print::kNaoDos || queue == print::pdf_file_choice())
    queue = print::installed_printers(store::process_env_lookup()).default_printer;
  if (queue.empty()) {
    c.out << "sent\t" << utf8(printer) << "\tfailed\t" << utf8(print::print_failed_message()) << "\n";
    return BATCH_SOME_FAILED;
  }
  const std::string title = whom.cpfs.size() == 1 ? whom.cpfs.front() : "Kardo";
  auto id = print::is_text_printer(queue, store::office_setting(c.session, print::kTextPrintersKey))
                 ? print::send_raw(queue, run->file, title)
                 : print::send_pdf(queue, pdf, title);
  if (!id) {
    c.out << "sent\t" << utf8(queue) << "\tfailed\t" << utf8(id.status().message()) << "\n";
    return BATCH_SOME_FAILED;
  }
  c.out << "sent\t" << utf8(queue) << "\t" << *id << "\n";
  return failed ? BATCH_SOME_FAILED : BATCH_OK;
}

BatchCommand print_command() {
  return {"print",
          "--kind 1..15 [--pages N] [--sheet N] [--copies N] [--lines 50..66] (--cpf CPF… | --marked | --all "
          "[--order cpf|name] | --group NAME | --all-folders) [--option NAME=VALUE]… [--pdf FILE] "
          "[--printer NAME | --no-printer]",
          [](BatchContext& c) { return run_print(c, print::built_kinds()); }};
}

}  // namespace kardo::shell
