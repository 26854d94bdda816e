#include "cashbook/entries.h"

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "decl/open_marks.h"
#include "ids/checks.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/records.h"

namespace kardo::cashbook {

using base::Code;
using base::Decimal;
using base::Status;
using namespace base::literals;

Status open_entries(store::Session& s, bool exclusive) {
  auto started = s.clock().now();
  auto asked = started;
  for (;;) {
    Status st = store::ABERTURA(s, kEntries, exclusive);
    if (st || st.code() != Code::LOCKED) return st;
    if (s.wait_limit) {
      if (s.clock().now() - started >= *s.wait_limit)
        return Status(Code::CANCELLED, "IMP13: held by another terminal");
    } else if (s.clock().now() - asked >= std::chrono::seconds(5)) {
      base::Box ask;
      ask.mode = base::BOX_YES_NO;
      ask.lines = {std::string("Outro terminal esta usando o arquivo IMP13"_cp) + std::string(base::CANOATUAL) + ".DBF",
                   "                Aguarde ?"};
      if (s.op.AVISOSN(ask) != "S") return Status(Code::CANCELLED, "IMP13: the operator gave up waiting");
      asked = s.clock().now();
    }
    s.op.message_line("Aguardando outro Terminal..."_cp);
    s.clock().sleep_for(std::chrono::milliseconds(500));
  }
}

base::Result<std::vector<Entry>> read_entries(store::Session& s, const std::string& cpf, bool exclusive) {
  if (Status st = open_entries(s, exclusive); !st) return st;
  xbase::Table* t = s.table(kEntries);
  std::vector<Entry> out;
  const int f = t->field_index("CPF");
  Status st = t->set_order(1);
  if (st) st = t->seek(cpf);
  while (st && !t->eof() && t->raw(f) == cpf) {
    Entry e;
    st = store::read_record(*t, e);
    if (st) out.push_back(std::move(e));
    if (st) st = t->skip(1);
  }
  s.close_slot(kEntries);
  if (!st) return st;
  return out;
}

bool VEDAT(int page, int month, bool last, int first) {
  if (month == 0) return page > 5;
  if (month < 1 || month > 12) return false;
  return !last || month >= first;
}

std::string check_entry(base::Operator& op, const Chart& chart, Entry& e) {
  AccountCheck found = VE_CONTA(chart, e.CDCONTA);
  if (!found.account) return found.message;
  const Account& a = *found.account;
  e.CDCONTA = base::PADR(a.code, 4);
  if (!a.source) e.DESCONTA = base::PADR(base::SUBSTR(a.name, 0, 60), 60);
  if (!a.describe) e.DESCRI = "";
  if (!a.monthly) e.MESINI = e.MESFIM = Decimal();
  const std::string number(base::ALLTRIM(e.NROCGCCPF));
  if (!a.cpf && !a.cnpj) {
    e.NROCGCCPF = "";
  } else if (a.cpf && a.cnpj) {
    if (!ids::CPFCGC(op, number, false)) return std::string("CPF/CNPJ inválido"_cp);
    e.NROCGCCPF = ids::CONTAPONTO(number);
  } else if (a.cnpj) {
    if (!ids::VAL_CGC(op, number, false)) return std::string("CNPJ inválido"_cp);
    e.NROCGCCPF = ids::CONTAPONTO(ids::TIRA_PONTO(number));
  } else {
    if (!ids::VAL_CPF(op, number, false)) return std::string("CPF inválido"_cp);
    e.NROCGCCPF = ids::CONTAPONTO(ids::TIRA_PONTO(number));
  }
  if (a.monthly && !(e.MESINI.is_zero() && e.MESFIM.is_zero())) {
    const int first = int(e.MESINI.whole()), last = int(e.MESFIM.whole());
    if (!VEDAT(a.page, first, false, 0) || !VEDAT(a.page, last, true, first))
      return std::string("Mês inválido"_cp);
  }
  const std::string dependant(base::ALLTRIM(e.CPFDEPEN));
  if (!dependant.empty() && !ids::VAL_CPF(op, dependant, false)) return std::string("CPF do dependente inválido"_cp);
  e.CPFDEPEN = ids::TIRA_PONTO(dependant);
  // The five checks of the confirmation, in order.
  if ((a.cpf || a.cnpj) && base::is_blank(e.NROCGCCPF) && a.page != 2)
    return std::string("Falta preencher o CNPJ ou CPF"_cp);
  if (a.monthly && e.MESINI.is_zero() && a.page < 5 && !(a.page == 2 && a.line == 6))
    return std::string("Falta preencher o mês de lançamento"_cp);
  if (e.VALODESP.is_zero()) return std::string("Falta preencher o valor"_cp);
  if (a.source && base::is_blank(e.DESCONTA)) return std::string("Falta preencher o Nome da fonte"_cp);
  if (a.describe && base::is_blank(e.DESCRI)) return std::string("Falta preencher a Descrição do Outros"_cp);
  return "";
}

Status add_entry(store::Session& s, Entry e) {
  e.LANCADO = false;
  if (Status st = open_entries(s, false); !st) return st;
  // Checked with the table open: a posting reads the entries holding it whole, after marking
  // the taxpayer, so an entry is either seen by it or refused here.
  if (auto others = decl::open_elsewhere(s, e.CPF); !others.empty()) {
    s.close_slot(kEntries);
    return Status(Code::LOCKED, "CPF " + e.CPF + ": open on terminal " + others.front());
  }
  xbase::Table* t = s.table(kEntries);
  auto started = s.clock().now();
  Status st;
  for (;;) {
    st = t->begin_append();
    if (st) st = store::write_record(*t, e);
    if (st) st = t->commit();
    if (st || st.code() != Code::LOCKED || s.clock().now() - started >= std::chrono::seconds(5)) break;
    s.clock().sleep_for(std::chrono::milliseconds(500));
  }
  if (st) st = t->flush();
  s.close_slot(kEntries);
  return st;
}

}  // namespace kardo::cashbook
