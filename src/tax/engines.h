// The tax engines as loading and saving a declaration run them: a full silent recomputation
// (a new Calc over the declaration, BALANCO), and before the register is written the whole
// summary (CALC(7)). The Calc of the last recomputation stays for the screens of the open
// declaration.
#pragma once

#include <functional>
#include <memory>

#include "decl/workset.h"
#include "tax/calc.h"

namespace kardo::tax {

// The rural result and the variable-income fields of a declaration, recomputed before the
// annual computation that reads them.
void recompute_parts(store::Session& s, decl::Declaration& d);
// The carnê-leão matrices of every person and their summary lines, as Settings::carne_leao
// (the annual computation runs it when it needs them); the late months are corrected to the
// last business day of the current month.
std::function<void(int screen)> carne_leao(store::Session& s, decl::Declaration& d);

class DeclarationEngines {
 public:
  // The engines for INIC_VAR and SALVATUDO; they refer to this object, which must outlive them.
  decl::Engines engines();
  // The Calc of the last recomputation; nullptr before the first.
  Calc* calc() { return calc_.get(); }

 private:
  std::unique_ptr<Calc> calc_;
};

}  // namespace kardo::tax
