// The headless screen session the screens' tests drive: a scripted terminal `h` (its keys, the
// screen it shows, the boxes it recorded), a clock standing at 10:00 of the day the fixture
// chooses, the Ui on both, and for the screens that need one the session of terminal 01 over a
// scratch data folder. What the screen showed is read back as UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/codepage.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/install.h"
#include "store/session.h"
#include "store/store_test_util.h"
#include "term/headless.h"
#include "term/screen.h"
#include "ui/screen_operator.h"
#include "ui/ui.h"
#include "xbase/file.h"

namespace kardo::testing_support {

// The terminal, the clock and the Ui alone: what a window without a session needs.
class HeadlessScreen : public ::testing::Test {
 protected:
  explicit HeadlessScreen(base::Date day) : clock{day, 10, 0, 0} {}

  // Row `r` of the screen shown now.
  std::string row(int r) const { return base::cp850_to_utf8(h.shown().row_text(r)); }
  // The whole screen shown now, a line a row.
  std::string screen() const {
    std::string all;
    for (int r = 0; r < term::Screen::ROWS; ++r) all += row(r) + "\n";
    return all;
  }
  // Whether `utf8` is on some row of the screen shown now.
  bool on_screen(std::string_view utf8) const {
    for (int r = 0; r < term::Screen::ROWS; ++r)
      if (row(r).find(utf8) != std::string::npos) return true;
    return false;
  }
  // Whether a box shown so far held `utf8` on one of its lines.
  bool boxed(std::string_view utf8) const {
    for (const auto& b : h.boxes())
      for (const auto& l : b.lines)
        if (base::cp850_to_utf8(l).find(utf8) != std::string::npos) return true;
    return false;
  }

  term::HeadlessBackend h;
  term::Terminal terminal{h};
  base::FixedClock clock;
  ui::Ui ui{terminal, clock};
};

// The screen with the session of a terminal on a scratch folder `dir`; the fixture's SetUp
// chooses how far the folder is made ready (use_scratch_folder, install_data_folder,
// start_terminal), under ASSERT_NO_FATAL_FAILURE.
class ScreenSession : public HeadlessScreen {
 protected:
  explicit ScreenSession(base::Date day, xbase::Env& files = xbase::Env::posix())
      : HeadlessScreen(day), s{op, files} {}

  // Terminal 01, whose data, declaration, work and origin folders are all the scratch folder.
  void use_scratch_folder() {
    s.NUSU = "01";
    s.folders.ARQDEF = s.folders.LOCARQ = s.folders.LOCTRAB = s.folders.DIRORIG = dir.path() + "/";
  }
  // The reference tables installed from the source tree, the terminal's mark taken and its
  // settings read.
  void install_data_folder() {
    use_scratch_folder();
    ASSERT_TRUE(store::prepare_data_folder(s, KARDO_SOURCE_DIR "/data").ok());
    ASSERT_TRUE(store::take_terminal_mark(s));
    ASSERT_TRUE(store::CONFIGURA(s));
  }
  // The installed folder with the office's defaults loaded: where most screens start.
  void start_terminal() {
    ASSERT_NO_FATAL_FAILURE(install_data_folder());
    ASSERT_TRUE(store::load_define(s));
  }

  store::testing::ScratchDir dir;
  ui::ScreenOperator op{ui};
  store::Session s;
};

}  // namespace kardo::testing_support
