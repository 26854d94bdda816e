#include "tax/engines.h"

#include "darf/slip.h"
#include "gains/gains.h"
#include "tax/leao.h"
#include "tax/renvar.h"
#include "tax/rural.h"

namespace kardo::tax {

void recompute_parts(store::Session& s, decl::Declaration& d) {
  Rural(d, s.op, s.define.VAL_DOLAR).recompute();
  RECALC_RV(d);
  CALC_GRV(d);
  gains::recompute(d);  // after the variable income, whose withheld-tax row it sums
}

std::function<void(int)> carne_leao(store::Session& s, decl::Declaration& d) {
  return [&s, &d](int) {
    // Without the interest table the late months carry the 1 % minimum interest.
    auto read = [&s] {
      auto selic = darf::read_selic(s);
      return selic ? *selic : darf::SelicTable{};
    };
    CarneLeao(d, s.op, read, darf::default_payment_date(s.clock().today())).recompute();
  };
}

decl::Engines DeclarationEngines::engines() {
  decl::Engines e;
  e.recompute = [this](store::Session& s, decl::Declaration& d) {
    Settings settings;
    settings.today = s.clock().today();
    settings.carne_leao = carne_leao(s, d);
    recompute_parts(s, d);
    calc_ = std::make_unique<Calc>(d, s.op, settings);
    calc_->BALANCO();
  };
  e.final_step = [this](store::Session&, decl::Declaration&) {
    if (calc_) calc_->CALC(7);
  };
  return e;
}

}  // namespace kardo::tax
