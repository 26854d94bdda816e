#include "tax/engines.h"

#include "gains/gains.h"
#include "tax/renvar.h"
#include "tax/rural.h"

namespace kardo::tax {

// The parts computed apart run first, since the summary reads their figures.
void recompute_parts(store::Session& s, decl::Declaration& d) {
  Rural(d, s.op, s.define.VAL_DOLAR).recompute();
  CALC_GRV(d);
  gains::recompute(d);  // after the variable income, whose withheld-tax row it sums
}

decl::Engines DeclarationEngines::engines() {
  decl::Engines e;
  e.recompute = [this](store::Session& s, decl::Declaration& d) {
    Settings settings;
    settings.today = s.clock().today();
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
