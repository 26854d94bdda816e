#include "cashbook/chart.h"

#include "base/codepage.h"
#include "base/xtext.h"
#include "store/abertura.h"

namespace kardo::cashbook {

using base::Code;
using base::Status;
using namespace base::literals;

namespace {
constexpr int kChart = 62;

int number(std::string_view text) {
  std::string_view t = base::ALLTRIM(text);
  return base::all_digits(t) && t.size() <= 4 ? std::stoi(std::string(t)) : 0;
}
bool yes(std::string_view text) { return base::UPPER(base::ALLTRIM(text)) == "S"; }
}  // namespace

base::Result<Chart> read_chart(store::Session& s) {
  if (Status st = store::ABERTURA(s, kChart); !st) return st;
  xbase::Table* t = s.table(kChart);
  auto field = [&](const char* name) { return t->field_index(name); };
  const int code = field("CDCONTA"), name = field("NMDESCRICA"), status = field("CDSTATUS"), page = field("PAGINA"),
            line = field("LINHA"), cpf = field("TEMCPF"), cnpj = field("TEMCGC"), monthly = field("LIVROCX"),
            source = field("TEMDESCR"), describe = field("TEMOBSV");
  if (code < 0 || status < 0 || page < 0 || line < 0) {
    s.close_slot(kChart);
    return Status(Code::DAMAGED, "CONTAS: fields CDCONTA, CDSTATUS, PAGINA and LINHA are needed");
  }
  auto text = [&](int f) { return f < 0 ? std::string() : std::string(base::ALLTRIM(t->text(f))); };
  Chart chart;
  Status st;
  for (st = t->go_top(); st && !t->eof(); st = t->skip(1)) {
    Account a;
    a.code = text(code);
    if (a.code.empty()) continue;
    a.name = text(name);
    a.detail = yes(text(status));
    // PAGINA and LINHA may be stored as text ("03") or as numbers ("  3").
    a.page = number(text(page));
    a.line = number(text(line));
    a.cpf = yes(text(cpf));
    a.cnpj = yes(text(cnpj));
    a.monthly = yes(text(monthly));
    a.source = yes(text(source));
    a.describe = yes(text(describe));
    chart.emplace(a.code, std::move(a));
  }
  s.close_slot(kChart);
  if (!st) return st;
  return chart;
}

AccountCheck VE_CONTA(const Chart& chart, std::string_view code) {
  auto it = chart.find(base::ALLTRIM(code));
  if (it == chart.end()) return {nullptr, std::string("Código não existente!"_cp)};
  if (!it->second.detail)
    return {nullptr, std::string("Atenção! Essa conta é só título. Use uma conta detalhada"_cp)};
  return {&it->second, ""};
}

}  // namespace kardo::cashbook
