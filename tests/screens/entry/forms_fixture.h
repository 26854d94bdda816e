// A data folder with the reference tables and one open declaration, terminal 01, headless:
// what the form tests drive.
#pragma once

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "decl/demo.h"
#include "screens/entry/forms.h"
#include "screens/entry/internal.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/install.h"
#include "store/store_test_util.h"
#include "term/headless.h"
#include "term/keys.h"
#include "ui/screen_operator.h"

namespace kardo::entry::testing {

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.NUSU = "01";
    s.folders.ARQDEF = s.folders.LOCARQ = s.folders.LOCTRAB = s.folders.DIRORIG = dir.path() + "/";
    ASSERT_TRUE(store::prepare_data_folder(s, KARDO_SOURCE_DIR "/data").ok());
    ASSERT_TRUE(store::take_terminal_mark(s));
    ASSERT_TRUE(store::CONFIGURA(s));
    ASSERT_TRUE(store::load_define(s));
    s.define.TEMP_SAL = base::Decimal();  // no automatic save in the middle of a test
    o.d = decl::make_demo_declaration(11, 0);
    o.d.IMP03.clear();
    o.tax.engines().recompute(s, o.d);
  }
  bool showed(std::string_view utf8) const {
    for (const auto& b : h.boxes())
      for (const auto& l : b.lines)
        if (base::cp850_to_utf8(l).find(utf8) != std::string::npos) return true;
    return false;
  }
  std::string row(int r) const { return base::cp850_to_utf8(h.shown().row_text(r)); }
  bool on_screen(std::string_view utf8) const {
    for (int r = 0; r < 25; ++r)
      if (row(r).find(utf8) != std::string::npos) return true;
    return false;
  }
  // Reads form `def` from the field of `name` with the keys scripted; the key that ended it.
  int read(const FormDef& def, std::string_view name, std::string_view keys) {
    FormRun run(c, o, def);
    run.draw();
    h.keys(keys);
    return read_fields(run, run.index(name));
  }

  store::testing::ScratchDir dir;
  term::HeadlessBackend h;
  term::Terminal terminal{h};
  base::FixedClock clock{base::Date(2019, 3, 10), 10, 0, 0};
  ui::Ui ui{terminal, clock};
  ui::ScreenOperator op{ui};
  store::Session s{op, xbase::Env::posix()};
  decl::OpenDeclaration o;
  decl::ScreenContext c{ui, s, {}, GIRO};
};

}  // namespace kardo::entry::testing
