#include "shell/batch_import_plain.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "import/folha.h"
#include "import/plain_files.h"
#include "import/plain_text.h"
#include "store/files.h"

namespace kardo::shell {
namespace {

using namespace base::literals;

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

const char* const kMe = "kardo --batch import: ";

int run_folha(BatchContext& c) {
  const auto& x = c.options.extra;
  auto from = x.find("from");
  if (from == x.end() || !store::is_folder(from->second)) {
    c.err << kMe << "--from DIR: the folder of folha.txt" << (from == x.end() ? " is needed\n" : " does not exist\n");
    return BATCH_CANNOT_RUN;
  }
  auto replace = x.find("replace");
  if (replace != x.end() && replace->second != "yes" && replace->second != "no") {
    c.err << kMe << "--replace takes yes or no\n";
    return BATCH_CANNOT_RUN;
  }
  std::string path, file;
  for (const std::string& f : import::files_matching(from->second, "FOLHA.TXT", ""))
    if (base::UPPER(f) == "FOLHA.TXT") path = store::with_slash(from->second) + (file = f);
  if (path.empty()) {
    c.err << kMe << utf8("Arquivo para a importação FOLHA.TXT não localizado!"_cps) << "\n";
    return BATCH_CANNOT_RUN;
  }
  auto bytes = import::read_whole_file(path);
  if (!bytes) {
    c.err << kMe << utf8(bytes.status().message()) << "\n";
    return BATCH_CANNOT_RUN;
  }
  if (base::Status text = import::plain_text_check(*bytes, file); !text) {
    c.err << kMe << utf8(text.message()) << "\n";
    return BATCH_SOME_FAILED;
  }
  import::FolhaParse parsed = import::parse_folha(*bytes);
  auto print_refused = [&] {
    for (const std::string& r : parsed.refused) {
      // "linha N: reason" → "FILE line N<TAB>refused<TAB>reason"
      std::string line = r.substr(6);
      size_t colon = line.find(": ");
      c.out << file << " line " << line.substr(0, colon) << "\trefused\t" << utf8(line.substr(colon + 2)) << "\n";
    }
  };
  if (parsed.statements.empty()) {
    c.out << utf8(import::imported_message(0)) << "\n";
    print_refused();
    c.err << kMe << "no good line in folha.txt: the staging table is unchanged\n";
    return BATCH_SOME_FAILED;
  }
  if (base::Status st = import::open_folha(c.session); !st) {
    c.err << failure_line("", st) << "\n";
    return BATCH_CANNOT_RUN;
  }
  auto staged = import::staged_statements(c.session);
  if (!staged) {
    c.err << failure_line("", staged.status()) << "\n";
    return BATCH_CANNOT_RUN;
  }
  if (!staged->empty() && (replace == x.end() || replace->second != "yes")) {
    c.err << kMe << staged->size() << utf8(" comprovantes ainda não transferidos em FOLHAPG; --replace yes os substitui"_cps)
          << "\n";
    return BATCH_CANNOT_RUN;
  }
  if (base::Status st = import::replace_staged(c.session, parsed.statements); !st) {
    c.err << failure_line("", st) << "\n";
    return BATCH_CANNOT_RUN;
  }
  c.out << utf8(import::imported_message(parsed.statements.size())) << "\n";
  print_refused();
  return parsed.refused.empty() ? BATCH_OK : BATCH_SOME_FAILED;
}

int run_folha_transfer(BatchContext& c) {
  const auto& x = c.options.extra;
  import::TransferSettings settings;
  if (auto it = x.find("skip-existing"); it != x.end()) {
    if (it->second != "S" && it->second != "N") {
      c.err << kMe << "--skip-existing takes S or N\n";
      return BATCH_CANNOT_RUN;
    }
    settings.skip_existing = it->second == "S";
  }
  import::Unknown unknown = import::Unknown::SKIP_ALL;
  if (auto it = x.find("unknown"); it != x.end()) {
    if (it->second != "include" && it->second != "skip") {
      c.err << kMe << "--unknown takes include or skip\n";
      return BATCH_CANNOT_RUN;
    }
    if (it->second == "include") unknown = import::Unknown::INCLUDE_ALL;
  }
  settings.unknown = [&](const import::Statement&) { return unknown; };
  if (base::Status st = import::open_folha(c.session); !st) {
    c.err << failure_line("", st) << "\n";
    return BATCH_CANNOT_RUN;
  }
  int failed = 0;
  auto counts = import::TRANSFERE(c.session, settings, [&](const import::TransferItem& it) {
    static const char* const kKinds[] = {"transferred", "new", "skipped", "invalid", "failed"};
    c.out << it.record << "\t" << it.cpf << "\t" << kKinds[it.kind];
    if (it.kind != import::TransferItem::TRANSFERRED && !it.why.empty()) c.out << "\t" << utf8(it.why);
    c.out << "\n";
    // A statement that cannot be transferred (an invalid CPF) is for the operator to mend.
    if (it.kind == import::TransferItem::FAILED || it.kind == import::TransferItem::INVALID) ++failed;
  });
  if (!counts) {
    c.err << failure_line("", counts.status()) << "\n";
    return BATCH_CANNOT_RUN;
  }
  c.out << "read\t" << counts->read << "\tskipped\t" << counts->skipped << "\tinvalid\t" << counts->invalid
        << "\ttransferred\t" << counts->transferred << "\tnew\t" << counts->fresh << "\tremaining\t" << counts->remaining
        << "\n";
  return failed ? BATCH_SOME_FAILED : BATCH_OK;
}

// The origin folder of --from, or nullopt after telling why.
std::optional<std::string> origin_of(BatchContext& c, const char* what) {
  auto from = c.options.extra.find("from");
  if (from == c.options.extra.end() || !store::is_folder(from->second)) {
    c.err << kMe << "--from DIR: the folder of " << what
          << (from == c.options.extra.end() ? " is needed\n" : " does not exist\n");
    return std::nullopt;
  }
  return from->second;
}

int run_lists(BatchContext& c, bool leao) {
  const auto& x = c.options.extra;
  auto origin = origin_of(c, leao ? "the <CPF>Leao.txt files" : "the asset lists");
  if (!origin) return BATCH_CANNOT_RUN;
  import::PlainKind kind = import::PlainKind::LEAO;
  if (!leao) {
    auto format = x.find("format");
    auto mode = x.find("mode");
    if (format == x.end() || (format->second != "txt" && format->second != "xml") ||
        (mode != x.end() && mode->second != "1" && mode->second != "2")) {
      c.err << kMe << "usage: import bens --from DIR --format txt|xml [--mode 1|2] [--cpf CPF]... [--create yes|no]\n";
      return BATCH_CANNOT_RUN;
    }
    kind = format->second == "xml"                         ? import::PlainKind::ASSETS_XML
           : mode != x.end() && mode->second == "1"        ? import::PlainKind::ASSETS_TXT_PROPERTIES
                                                           : import::PlainKind::ASSETS_TXT_ALL;
  }
  const bool create = x.count("create") && x.at("create") == "yes";
  import::PlainScan scan = import::BUSCAARQ(c.session, *origin, kind);
  for (const std::string& f : scan.unregistered) c.out << f << "\tskipped\tCPF not registered\n";
  if (!scan.refusal.empty()) {
    std::string r = scan.refusal;
    for (char& ch : r)
      if (ch == '\n') ch = ' ';
    c.err << kMe << utf8(r) << "\n";
    return BATCH_CANNOT_RUN;
  }
  std::vector<import::PlainFile> chosen;
  std::vector<std::string> only;
  if (auto it = c.options.repeated.find("cpf"); it != c.options.repeated.end()) only = it->second;
  for (const import::PlainFile& f : scan.files)
    if (only.empty() || std::find(only.begin(), only.end(), f.cpf) != only.end()) chosen.push_back(f);
  int failed = 0;
  import::PlainTally tally;
  tally.unregistered = int(scan.unregistered.size());
  base::Status st = import::import_plain_files(
      c.session, chosen, kind, [&](const import::PlainFile&) { return create; }, {},
      [&](const import::PlainOutcome& o) {
        static const char* const kKinds[] = {"imported", "not-imported", "failed"};
        if (!o.open_on.empty()) {
          ++failed;
          c.out << o.file << "\t" << o.cpf << "\tbusy\topen on terminal " << o.open_on << "\n";
          return;
        }
        c.out << o.file << "\t" << o.cpf << "\t" << kKinds[o.kind] << "\t";
        if (o.kind == import::PlainOutcome::IMPORTED)
          c.out << o.count << "\n";
        else
          c.out << utf8(o.why) << "\n";
        if (o.kind == import::PlainOutcome::FAILED) ++failed;
        tally.count(o);
        for (const std::string& n : o.notes) c.err << o.file << ": " << utf8(n) << "\n";
      });
  if (!st) {
    c.err << failure_line("", st) << "\n";
    return BATCH_CANNOT_RUN;
  }
  for (const std::string& l : tally.closing_lines(kind)) c.out << utf8(l) << "\n";
  return failed ? BATCH_SOME_FAILED : BATCH_OK;
}

int run_aux(BatchContext& c) {
  auto origin = origin_of(c, "last year's installation");
  if (!origin) return BATCH_CANNOT_RUN;
  auto copied = import::copy_auxiliary_tables(c.session, *origin);
  if (!copied) {
    c.err << kMe << utf8(copied.status().message()) << "\n";
    return copied.status().code() == base::Code::NOT_FOUND ? BATCH_CANNOT_RUN : BATCH_SOME_FAILED;
  }
  std::string list = "Arquivos copiados:;";
  for (const std::string& f : *copied) {
    c.out << f << "\tcopied\n";
    list += f + ";";
  }
  c.out << list << "\n";
  return BATCH_OK;
}

}  // namespace

bool is_plain_import(const std::string& subcommand) {
  return subcommand == "folha" || subcommand == "folha-transfer" || subcommand == "bens" || subcommand == "leao" ||
         subcommand == "aux";
}

int run_plain_import(BatchContext& c) {
  const std::string& sub = c.options.subcommand;
  if (sub == "folha") return run_folha(c);
  if (sub == "folha-transfer") return run_folha_transfer(c);
  if (sub == "bens") return run_lists(c, false);
  if (sub == "leao") return run_lists(c, true);
  if (sub == "aux") return run_aux(c);
  c.err << kMe << "unknown subcommand " << sub << "\n";
  return BATCH_CANNOT_RUN;
}

}  // namespace kardo::shell
