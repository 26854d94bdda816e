// A data folder with the reference tables and one open declaration, terminal 01, headless:
// what the form tests drive.
#pragma once

#include <gtest/gtest.h>

#include "decl/demo.h"
#include "screens/entry/forms.h"
#include "screens/entry/internal.h"
#include "support/screen_session.h"
#include "term/keys.h"

namespace kardo::entry::testing {

class FormsTest : public testing_support::ScreenSession {
 protected:
  FormsTest() : ScreenSession(base::Date(2019, 3, 10)) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_terminal());
    s.define.TEMP_SAL = base::Decimal();  // no automatic save in the middle of a test
    o.d = decl::make_demo_declaration(11, 0);
    o.d.IMP03.clear();
    o.tax.engines().recompute(s, o.d);
  }
  // Reads form `def` from the field of `name` with the keys scripted; the key that ended it.
  int read(const FormDef& def, std::string_view name, std::string_view keys) {
    FormRun run(c, o, def);
    run.draw();
    h.keys(keys);
    return read_fields(run, run.index(name));
  }

  decl::OpenDeclaration o;
  decl::ScreenContext c{ui, s, {}, GIRO};
};

}  // namespace kardo::entry::testing
