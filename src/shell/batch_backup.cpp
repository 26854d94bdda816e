#include "shell/batch_backup.h"

#include <ostream>

#include "backup/backup.h"
#include "base/codepage.h"
#include "store/abertura.h"
#include "store/files.h"

namespace kardo::shell {
namespace {

using backup::Data;
using backup::Item;
using base::Status;

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

// One TAB line per item: tables copied or restored, folders archived, extracted, skipped or
// failed; paths and free text last.
void print_item(std::ostream& out, const Item& i) {
  switch (i.kind) {
    case Item::COPIED:
      if (i.name.starts_with("/")) out << i.name << "\tcopied\t" << i.detail << "\n";
      else if (i.rows || !i.bytes) out << i.name << "\tcopied\trows=" << i.rows << "\n";
      else out << utf8(i.name) << "\tcopied\tbytes=" << i.bytes << "\n";
      break;
    case Item::RESTORED: out << i.name << "\trestored\t" << i.detail << "\n"; break;
    case Item::ARCHIVED: out << i.name << "\tarchived\t" << i.detail << "\tbytes=" << i.bytes << "\n"; break;
    case Item::EXTRACTED: out << i.name << "\textracted\t" << i.detail << "\n"; break;
    case Item::SKIPPED: out << i.name << "\tskipped\t" << utf8(i.detail) << "\n"; break;
    case Item::FAILED: out << i.name << "\tfailed\t" << utf8(i.detail) << "\n"; break;
  }
}

// copy (--to DIR | --all --root DIR) [--receita [--from DIR]]
// restore --from DIR [--to DIR] [--receita]
// archive (--to DIR | --all --root DIR) [--receita [--from DIR]]
// extract (--from DIR | --all --root DIR) [--to DIR] [--receita]
// One folder: the declaration folder (--folder), or with --receita the official program's
// folder of transmitted declarations. The command is its own confirmation; a destination
// folder is created when missing.
int run_backup(BatchContext& c) {
  const char* usage =
      "kardo --batch backup: copy (--to DIR | --all --root DIR) [--receita [--from DIR]] | "
      "restore --from DIR [--to DIR] [--receita] | archive (--to DIR | --all --root DIR) [--receita [--from DIR]] | "
      "extract (--from DIR | --all --root DIR) [--to DIR] [--receita]\n";
  auto value = [&](const char* name) {
    auto it = c.options.extra.find(name);
    return it == c.options.extra.end() ? std::string() : store::without_slash(it->second);
  };
  const std::string& sub = c.options.subcommand;
  const bool all = c.options.extra.count("all") > 0, receita = c.options.extra.count("receita") > 0;
  const std::string root = value("root"), to = value("to"), from = value("from");
  const Data data = receita ? Data::RECEITA : Data::KARDO;
  const std::string folder = store::without_slash(c.session.folders.LOCARQ);
  const std::string receita_folder = backup::receita_folder(c.session);
  bool ok_usage = sub == "copy" || sub == "archive" ? (all ? !root.empty() && !receita && to.empty() : !to.empty())
                  : sub == "restore"               ? !from.empty() && !all
                  : sub == "extract"               ? (all ? !root.empty() && !receita : !from.empty())
                                                   : false;
  if (!ok_usage) {
    c.err << usage;
    return BATCH_CANNOT_RUN;
  }
  int failed = 0;
  backup::Options o;
  o.ask = false;
  o.report = [&](const Item& i) {
    if (i.kind == Item::FAILED) ++failed;
    print_item(c.out, i);
  };
  auto one = [&](Status st, const std::string& name) {
    if (!st) {
      ++failed;
      c.out << name << "\tfailed\t" << failure_line("", st) << "\n";
    }
  };
  store::close_all_but_mark(c.session);
  if (all) {
    backup::RunTotals t = sub == "copy"      ? backup::copy_all_folders(c.session, root, o)
                          : sub == "archive" ? backup::BKAUTOMA(c.session, root, o)
                                             : backup::VOAUTOMA(c.session, root, o);
    (void)t;
  } else if (sub == "copy") {
    if (receita) one(backup::COPI_RECEITA(c.session, from.empty() ? receita_folder : from, to, o), to);
    else one(backup::FAZ_COPIA(c.session, folder, to, o), folder);
  } else if (sub == "restore") {
    const std::string dest = !to.empty() ? to : receita ? receita_folder : folder;
    if (receita) one(backup::COPI_RECEITA(c.session, from, dest, o), dest);
    else one(backup::TRAZ_COPIA(c.session, from, dest, o), dest);
  } else if (sub == "archive") {
    const std::string origin = !from.empty() && receita ? from : receita ? receita_folder : folder;
    one(backup::BKMANUAL(c.session, data, origin, to, o), origin);
  } else {
    const std::string dest = !to.empty() ? to : receita ? receita_folder : folder;
    one(backup::VOMANUAL(c.session, data, from, dest, o), dest);
  }
  store::close_all_but_mark(c.session);
  return failed ? BATCH_SOME_FAILED : BATCH_OK;
}

}  // namespace

BatchCommand backup_command() {
  return {"backup",
          "copy|restore|archive|extract --data DIR [--to DIR | --from DIR | --all --root DIR] [--receita]",
          run_backup};
}

}  // namespace kardo::shell
