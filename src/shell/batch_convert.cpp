#include "shell/batch_convert.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "base/codepage.h"
#include "base/explain.h"
#include "import/previous_year.h"
#include "store/files.h"

namespace kardo::shell {
namespace {

using namespace base::literals;

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

// The chosen taxpayers of `folder` converted into the data folder, one line each and the counts.
template <class Folder>
int convert_from(BatchContext& c, Folder& folder, import::ConversionSettings settings, const char* not_listed) {
  const char* me = "kardo --batch import convert: ";
  auto listed = folder.listing();
  if (!listed) {
    c.err << failure_line("", listed.status()) << "\n";
    return BATCH_CANNOT_RUN;
  }
  std::vector<import::ListedTaxpayer> chosen;
  int failed_early = 0;
  if (auto it = c.options.repeated.find("cpf"); it != c.options.repeated.end()) {
    for (const std::string& cpf : it->second) {
      auto at = std::find_if(listed->begin(), listed->end(), [&](const auto& l) { return l.cpf == cpf; });
      if (at != listed->end()) {
        chosen.push_back(*at);
      } else {
        c.out << cpf << "\tnot-converted\t" << not_listed << "\n";
        ++failed_early;
      }
    }
  } else {
    chosen = *listed;
  }
  const int to_convert = int(chosen.size()) + failed_early;
  int converted = 0, existing = 0, not_converted = failed_early, failed = failed_early;
  // The taxpayers' messages and questions (answered "N") go with the notes, so standard output
  // keeps one line per taxpayer.
  BatchOperator questions(c.err, c.err, c.clock);
  settings.op = &questions;
  base::Status st = import::CONVIRTREL(c.session, folder, chosen, settings, [&](const import::Conversion& o) {
    switch (o.kind) {
      case import::Conversion::CONVERTED:
        ++converted;
        c.out << o.cpf << "\tconverted\n";
        break;
      case import::Conversion::EXISTING:
        ++existing;
        c.out << o.cpf << "\texisting\n";
        break;
      case import::Conversion::FAILED:
        ++failed;
        [[fallthrough]];
      case import::Conversion::NOT_CONVERTED:
        ++not_converted;
        if (!o.open_on.empty()) {
          ++failed;
          c.out << o.cpf << "\tbusy\topen on terminal " << o.open_on << "\n";
          break;
        }
        c.out << o.cpf << "\tnot-converted\t" << utf8(o.why) << "\n";
        break;
    }
    for (const std::string& n : o.notes) c.err << o.cpf << ": " << utf8(n) << "\n";
  });
  if (!st) {
    c.err << failure_line("", st) << "\n";
    return BATCH_CANNOT_RUN;
  }
  if (converted + existing + not_converted - failed_early > 0)
    if (base::Status a = import::AJUST_DIR(c.session); !a) c.err << me << failure_line("", a) << "\n";
  c.out << "to-convert\t" << to_convert << "\tconverted\t" << converted << "\texisting\t" << existing
        << "\tnot-converted\t" << not_converted << "\tleft\t" << (to_convert - converted - existing - not_converted)
        << "\n";
  return failed ? BATCH_SOME_FAILED : BATCH_OK;
}

}  // namespace

int run_convert(BatchContext& c) {
  const char* me = "kardo --batch import convert: ";
  const auto& x = c.options.extra;
  auto value = [&](const char* name) -> std::string {
    auto it = x.find(name);
    return it == x.end() ? "" : it->second;
  };
  const std::string source = value("source").empty() ? "kardo" : value("source");
  if (source != "kardo" && source != "vqz2") {
    c.err << me << "--source takes kardo or vqz2\n";
    return BATCH_CANNOT_RUN;
  }
  const bool cash_books = source == "vqz2";
  const std::string from = value("from"), install = value("install");
  if (from.empty() || (!cash_books && install.empty())) {
    c.err << me
          << (cash_books ? "--from DIR (the cash-book program's folder) is needed\n"
                         : "--from DIR (last year's declaration folder) and --install DIR (last year's installation) are needed\n");
    return BATCH_CANNOT_RUN;
  }
  if (!cash_books && !store::is_folder(install)) {
    c.err << me << utf8("Atencão! Pasta não existente."_cps) << " (--install " << install << ")\n";
    return BATCH_CANNOT_RUN;
  }
  if (!store::is_folder(from)) {
    c.err << me << utf8("Drive e/ou Pasta de Origem inexistente !!"_cps) << " (--from " << from << ")\n";
    return BATCH_CANNOT_RUN;
  }
  std::optional<bool> answers[3];
  const char* names[3] = {"sold-assets", "individual-income", "replace-cashbooks"};
  for (int i = 0; i < 3; ++i) {
    const std::string v = value(names[i]);
    if (v.empty() || v == "N" || v == "n") answers[i] = false;
    else if (v == "S" || v == "s") answers[i] = true;
    if (!answers[i]) {
      c.err << me << "--" << names[i] << " takes S or N\n";
      return BATCH_CANNOT_RUN;
    }
  }
  const std::string missing = cash_books ? import::IrmFolder::first_missing(c.session.env, from)
                                         : import::LastYearFolder::first_missing(c.session.env, from);
  if (!missing.empty()) {
    c.err << me << utf8("Não encontrado o Arquivo "_cps + missing) << " (--from " << from << ")\n";
    return BATCH_CANNOT_RUN;
  }
  import::ConversionSettings settings;
  settings.answers.carry_sold = *answers[0];
  settings.answers.individual_income = *answers[1];
  settings.answers.replace_cashbooks = *answers[2];
  if (cash_books) {
    // Sold assets are always carried from the cash-book program.
    settings.answers.carry_sold = true;
    auto folder = import::IrmFolder::open(c.session.env, from);
    if (!folder) {
      c.err << failure_line("", folder.status()) << "\n";
      return BATCH_CANNOT_RUN;
    }
    return convert_from(c, **folder, settings, "not in the cash-book program's register");
  }
  auto folder = import::LastYearFolder::open(c.session.env, from);
  if (!folder) {
    // Last year's tables are only read: their failure is told as last year's.
    std::string text;
    for (const std::string& l : base::explain("", folder.status(), base::Tables::LAST_YEAR)) text += (text.empty() ? "" : " ") + l;
    c.err << utf8(text) << "\n";
    return BATCH_CANNOT_RUN;
  }
  return convert_from(c, **folder, settings, "not in last year's register");
}

}  // namespace kardo::shell
