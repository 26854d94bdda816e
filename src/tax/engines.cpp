#include "tax/engines.h"

namespace kardo::tax {

decl::Engines DeclarationEngines::engines() {
  decl::Engines e;
  e.recompute = [this](store::Session& s, decl::Declaration& d) {
    Settings settings;
    settings.today = s.clock().today();
    calc_ = std::make_unique<Calc>(d, s.op, settings);
    calc_->BALANCO();
  };
  e.final_step = [this](store::Session&, decl::Declaration&) {
    if (calc_) calc_->CALC(7);
  };
  return e;
}

}  // namespace kardo::tax
