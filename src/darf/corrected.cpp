#include "darf/corrected.h"

#include "store/abertura.h"
#include "store/records.h"

namespace kardo::darf {

using base::Decimal;
using base::Status;

Corrected correct(Decimal IMPPGRE, Decimal QTD_QUOTA, Decimal percent) {
  Corrected r;
  const Decimal factor = Decimal(1) + percent / Decimal(100);
  if (IMPPGRE < Decimal()) {
    r.RESTITU = -IMPPGRE;
    r.CORRIGI = base::DESPREZA(r.RESTITU * factor, 14, 2);
  } else {
    r.IMPOSTO = QTD_QUOTA.is_zero() ? IMPPGRE : base::DESPREZA(IMPPGRE / QTD_QUOTA, 14, 2);
    r.CORRIGI = base::DESPREZA(r.IMPOSTO * factor, 14, 2);
  }
  return r;
}

Status fill_corrected_taxes(store::Session& s, Decimal percent) {
  xbase::Table& out = *s.table(44);
  Status st = out.zap();
  if (st && (st = store::ABERTURA(s, 9))) {
    xbase::Table& reg = *s.table(9);
    const int order = reg.order();
    reg.set_order(2);
    for (Status k = reg.go_top(); st && k && !reg.eof(); k = reg.skip()) {
      store::imp09::Record r;
      if (!(st = store::read_record(reg, r))) break;
      if (r.IMPPGRE.is_zero()) continue;
      store::impcorrig::Record row;
      row.CPF = r.CPF;
      row.NOMECONTR = r.NOMECONTR;
      row.IMPPGRE = r.IMPPGRE;
      row.QTD_QUOTA = r.QTD_QUOTA;
      const Corrected fig = correct(r.IMPPGRE, r.QTD_QUOTA, percent);
      row.IMPOSTO = fig.IMPOSTO;
      row.RESTITU = fig.RESTITU;
      row.CORRIGI = fig.CORRIGI;
      if ((st = out.append_blank())) st = store::write_record(out, row);
    }
    reg.set_order(order);
  }
  return st;
}

}  // namespace kardo::darf
