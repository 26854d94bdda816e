#include "shell/batch_import.h"

#include "shell/batch_import_plain.h"

#include <algorithm>
#include <ostream>

#include "base/codepage.h"
#include "import/import.h"
#include "shell/batch_convert.h"
#include "store/files.h"

namespace kardo::shell {
namespace {

using namespace base::literals;

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

int run_import(BatchContext& c) {
  const char* me = "kardo --batch import: ";
  const auto& x = c.options.extra;
  if (is_plain_import(c.options.subcommand)) return run_plain_import(c);
  if (c.options.subcommand == "convert") return run_convert(c);
  if (c.options.subcommand != "dec") {
    c.err << me << "usage: import dec --from DIR [--option 1|2|3|4|5|8|10] [--file NAME]... [--rectify yes|no] "
                   "[--create-incomplete yes|no]\n"
                 "       import convert --from DIR --install DIR [--source kardo|vqz2] [--cpf CPF]... "
                 "[--sold-assets S|N] [--individual-income S|N] [--replace-cashbooks S|N]\n";
    return BATCH_CANNOT_RUN;
  }
  auto from = x.find("from");
  if (from == x.end() || !store::is_folder(from->second)) {
    c.err << me << "--from DIR: the folder of the official program's files"
          << (from == x.end() ? " is needed\n" : " does not exist\n");
    return BATCH_CANNOT_RUN;
  }
  int option = import::FULL;
  if (auto it = x.find("option"); it != x.end()) option = std::atoi(it->second.c_str());
  if (option != import::FULL && option != import::DRAFT && option != import::GAINS_ONLY && option != import::RECEIPTS &&
      option != import::RURAL_ONLY && option != import::INDIVIDUALS && option != import::CARNE_LEAO) {
    c.err << me << utf8("Função não disponível nesta versão."_cp) << " (--option " << option
          << "; options 1 to 5, 8 and 10 are built)\n";
    return BATCH_CANNOT_RUN;
  }
  auto yes = [&](const char* name) -> std::optional<bool> {
    auto it = x.find(name);
    if (it == x.end()) return false;
    if (it->second == "yes") return true;
    if (it->second == "no") return false;
    return std::nullopt;
  };
  auto rectify = yes("rectify"), create = yes("create-incomplete");
  if (!rectify || !create) {
    c.err << me << "--rectify and --create-incomplete take yes or no\n";
    return BATCH_CANNOT_RUN;
  }
  std::vector<std::string> only;
  if (auto it = c.options.repeated.find("file"); it != c.options.repeated.end()) only = it->second;

  // Nothing imported from the folder asked for is for the operator to look at: exit 1.
  import::Scan scan = import::LEIA_DISCO(from->second, option);
  if (!scan.refusal.empty()) {
    c.err << me << utf8(scan.refusal) << "\n";
    return BATCH_SOME_FAILED;
  }
  std::vector<import::Listed> chosen;
  int refused = 0;
  for (const import::Listed& l : scan.files) {
    // A file of this kind and year that cannot be read is refused; one of another kind or
    // year is dropped and leaves the status as it is.
    if (l.unreadable) {
      ++refused;
      c.out << l.file << "\trefused\t" << utf8(l.dropped) << "\n";
      continue;
    }
    if (!l.dropped.empty()) {
      c.out << l.file << "\tdropped\t" << utf8(l.dropped) << "\n";
      continue;
    }
    c.out << l.file << "\tlisted\t" << l.cpf << "\t" << utf8(l.origem) << "\n";
    if (only.empty() || std::find(only.begin(), only.end(), l.file) != only.end()) chosen.push_back(l);
  }
  int imported = 0, not_imported = 0, failed = 0, busy = 0;
  import::ImportSettings settings;
  settings.option = option;
  settings.rectify = [&](const import::Listed&) { return *rectify; };
  settings.create_incomplete = [&](const import::Listed&) { return *create; };
  base::Status st = import::FAZCONV_files(c.session, chosen, settings, [&](const import::Outcome& o) {
    switch (o.kind) {
      case import::Outcome::IMPORTED:
        ++imported;
        // A taxpayer registered only in another folder is imported there: its folder follows.
        c.out << o.file << "\t" << o.cpf << "\timported" << (o.why.empty() ? "" : "\t" + o.why) << "\n";
        break;
      case import::Outcome::NOT_IMPORTED:
        ++not_imported;
        if (!o.open_on.empty()) {
          ++busy;
          c.out << o.file << "\t" << o.cpf << "\tbusy\topen on terminal " << o.open_on << "\n";
          break;
        }
        c.out << o.file << "\t" << o.cpf << "\tnot-imported\t" << utf8(o.why) << "\n";
        break;
      case import::Outcome::FAILED:
        ++failed;
        c.out << o.file << "\tfailed\t" << utf8(o.why) << "\n";
        break;
    }
    for (const std::string& n : o.notes) c.err << o.file << ": " << utf8(n) << "\n";
  });
  if (!st) {
    c.err << me << utf8(st.message()) << "\n";
    return BATCH_CANNOT_RUN;
  }
  c.out << "imported\t" << imported << "\tnot-imported\t" << not_imported << "\tfailed\t" << failed << "\n";
  return failed || busy || refused || imported == 0 ? BATCH_SOME_FAILED : BATCH_OK;
}

}  // namespace

BatchCommand import_command() {
  return {"import", "dec --from DIR [--option 1|2|3|4|5|8|10] [--file NAME]... [--rectify yes|no] [--create-incomplete yes|no] | "
          "convert --from DIR --install DIR [--source kardo|vqz2] [--cpf CPF]... [--sold-assets S|N] "
          "[--individual-income S|N] [--replace-cashbooks S|N]",
          run_import};
}

}  // namespace kardo::shell
