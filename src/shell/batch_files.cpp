#include "shell/batch_files.h"

#include <filesystem>
#include <ostream>

#include "base/codepage.h"
#include "comms/exports.h"
#include "store/abertura.h"
#include "store/files.h"

namespace kardo::shell {
namespace {

using base::Status;

constexpr const char* kUsage =
    "kardo --batch files: table --name bens|divida|pagos|cadastro|bensru|dividaru|imoveis | "
    "bens --format txt|xml [--properties-only] --to DIR (--cpf CPF… | --all)\n";

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

int usage(BatchContext& c, const std::string& why) {
  c.err << "kardo --batch files: " << why << "\n" << kUsage;
  return BATCH_CANNOT_RUN;
}

// table --name NAME: the table of the declaration folder into the work folder; its path.
int run_table(BatchContext& c) {
  auto e = comms::table_export(c.options.option("name"));
  if (!e) return usage(c, "--name takes bens, divida, pagos, cadastro, bensru, dividaru or imoveis");
  auto path = comms::export_table(c.session, *e);
  store::close_all_but_mark(c.session);
  if (!path) {
    c.err << failure_line("", path.status()) << "\n";
    return BATCH_SOME_FAILED;
  }
  c.out << *path << "\n";
  return BATCH_OK;
}

// bens: one line per taxpayer: CPF, written with the path and the count, or skipped / failed
// with why.
int run_assets(BatchContext& c) {
  const std::string format = c.options.option("format"), to = c.options.option("to");
  if (format != "txt" && format != "xml") return usage(c, "--format txt or xml is needed");
  if (to.empty()) return usage(c, "--to DIR is needed");
  std::vector<std::string> cpfs;
  if (auto it = c.options.repeated.find("cpf"); it != c.options.repeated.end()) cpfs = it->second;
  const bool all = c.options.extra.count("all") > 0;
  if (all == !cpfs.empty()) return usage(c, "either --cpf CPF… or --all");
  std::error_code ec;
  std::filesystem::create_directories(to, ec);
  if (!store::is_folder(to)) {
    c.err << "kardo --batch files: destination " << to << " cannot be created\n";
    return BATCH_CANNOT_RUN;
  }
  int failed = 0;
  Status st = comms::export_asset_lists(
      c.session, c.session.folders.LOCARQ, to, cpfs,
      format == "xml" ? comms::AssetFormat::XML : comms::AssetFormat::TXT, c.options.extra.count("properties-only") > 0,
      {}, [&](const comms::AssetExportItem& i) {
        if (!i.path.empty()) c.out << i.cpf << "\twritten\t" << i.path << "\tassets=" << i.assets << "\n";
        else if (i.why == "sem bens") c.out << i.cpf << "\tskipped\t" << utf8(i.why) << "\n";
        else {
          ++failed;
          c.out << i.cpf << "\tfailed\t" << utf8(i.why) << "\n";
        }
      });
  store::close_all_but_mark(c.session);
  if (!st) {
    c.err << failure_line("", st) << "\n";
    return BATCH_SOME_FAILED;
  }
  return failed ? BATCH_SOME_FAILED : BATCH_OK;
}

int run_files(BatchContext& c) {
  if (c.options.subcommand == "table") return run_table(c);
  if (c.options.subcommand == "bens") return run_assets(c);
  c.err << kUsage;
  return BATCH_CANNOT_RUN;
}

}  // namespace

BatchCommand files_command() {
  return {"files",
          "table --name bens|divida|pagos|cadastro|bensru|dividaru|imoveis | bens --format txt|xml [--properties-only] "
          "--to DIR (--cpf CPF… | --all)",
          run_files};
}

}  // namespace kardo::shell
