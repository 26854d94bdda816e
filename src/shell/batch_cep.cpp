#include "shell/batch_cep.h"

#include <ostream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "comms/postcode.h"
#include "store/abertura.h"
#include "store/configura.h"

namespace kardo::shell {
namespace {

using namespace base::literals;

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

// The fields the form would get, one `FIELD<TAB>value` a line (exit 0); otherwise the system's
// message (exit 1). Which source answered is said on standard error.
int run_cep(BatchContext& c) {
  auto it = c.options.extra.find("cep");
  auto form_it = c.options.extra.find("form");
  const std::string form = form_it == c.options.extra.end() ? "1" : form_it->second;
  if (it == c.options.extra.end() || (form != "1" && form != "2" && form != "3")) {
    c.err << "kardo --batch cep: --cep NNNNNNNN [--form 1|2|3]\n";
    return BATCH_CANNOT_RUN;
  }
  if (base::Status d = store::load_define(c.session); !d) {
    c.err << failure_line("", d) << "\n";
    return BATCH_CANNOT_RUN;
  }
  comms::PostcodeRun run;
  comms::PostcodeLookup r = comms::lookup_postcode(c.session, it->second, run);
  store::close_all_but_mark(c.session);
  if (!r.line.empty()) c.err << utf8(r.line) << "\n";
  if (r.source == comms::PostcodeLookup::OFF) {
    c.out << utf8("Busca do CEP desligada (VER_ATUAL \"N\")") << "\n";
    return BATCH_SOME_FAILED;
  }
  for (const std::string& l : r.box) c.out << utf8(base::ALLTRIM(l)) << "\n";
  if (!r.address) return BATCH_SOME_FAILED;
  if (r.address->whole_town)
    c.out << utf8("Cep único !! Somente localizada a cidade e UF. Mantido o endereço anterior"_cp) << "\n";
  for (const auto& [field, value] : comms::postcode_fields(c.session, *r.address, form[0] - '0', it->second))
    c.out << field << "\t" << utf8(base::RTRIM(value)) << "\n";
  store::close_all_but_mark(c.session);
  return BATCH_OK;
}

}  // namespace

BatchCommand cep_command() { return {"cep", "--cep NNNNNNNN [--form 1|2|3]", run_cep}; }

}  // namespace kardo::shell
