// The program's menus run headless on a fresh data folder: a scratch folder named after the
// test (with an empty "origem" folder in it), the data folder made ready by `kardo --batch
// init`, a Ui over a headless terminal, the session of terminal 00 with its settings loaded
// and the App the menu commands run in. Each wait of the screen takes the next step of a
// script; the boxes shown are read back as UTF-8.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/codepage.h"
#include "shell/app.h"
#include "shell/menu.h"
#include "shell_test_util.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "term/headless.h"
#include "ui/screen_operator.h"

namespace kardo::shell::testing_util {

inline std::string u8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

class HeadlessMenuTest : public ::testing::Test {
 protected:
  // `name` tells the scratch folders of different test files apart; `data_folder` is the data
  // folder's name inside the scratch folder, empty for the scratch folder itself.
  HeadlessMenuTest(std::string name, base::Date today, std::string data_folder = "")
      : name_(std::move(name)), today_(today), data_folder_(std::move(data_folder)) {}

  void SetUp() override {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / ("kardo-" + name_ + "-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "origem");
    data_ = data_folder_.empty() ? dir_.string() : (dir_ / data_folder_).string();
    std::ostringstream out, err;
    ASSERT_EQ(run_batch({"init", "--data", data_}, env_of({}), out, err), 0) << err.str();
    clock_ = std::make_unique<base::FixedClock>(today_, 10, 0, 0);
    ui_ = std::make_unique<ui::Ui>(terminal_, *clock_);
    op_ = std::make_unique<ui::ScreenOperator>(*ui_);
    s_ = std::make_unique<store::Session>(*op_, xbase::Env::posix());
    s_->folders.ARQDEF = s_->folders.LOCARQ = s_->folders.LOCTRAB = data_ + "/";
    s_->home = home_;
    ASSERT_TRUE(store::take_terminal_mark(*s_));
    ASSERT_TRUE(store::CONFIGURA(*s_));
    ASSERT_TRUE(store::load_define(*s_));
    app_ = std::make_unique<App>(App{*ui_, *s_, false, 0, 1, false, open_declaration, {}, {}});
  }
  void TearDown() override {
    app_.reset();
    s_.reset();
    std::filesystem::remove_all(dir_);
  }

  // One step each time the screen waits, so the polls for Esc of a running job see none: key
  // names ("Down Down Enter"), "type:" and text typed key by key, or "capture:" and key names
  // to keep the screen as shown (`captured_`) before the keys go.
  void script(std::vector<std::string> steps) {
    auto left = std::make_shared<std::vector<std::string>>(std::move(steps));
    h_.when_idle([this, left](term::HeadlessBackend& h) {
      if (left->empty()) return;
      std::string step = left->front();
      left->erase(left->begin());
      if (step.starts_with("type:")) {
        h.type(step.substr(5));
        return;
      }
      if (step.starts_with("capture:")) {
        captured_.clear();
        for (int r = 0; r < 25; ++r) captured_ += u8(h.shown().row_text(r)) + "\n";
        step = step.substr(8);
      }
      h.keys(step);
    });
  }
  // Whether a box answered so far had a line holding `utf8`.
  bool showed(std::string_view utf8) const {
    for (const auto& b : h_.boxes())
      for (const auto& l : b.lines)
        if (u8(l).find(utf8) != std::string::npos) return true;
    return false;
  }
  // The lines of the first box whose first line begins with `start`; empty when none.
  std::vector<std::string> box_starting(std::string_view start) const {
    for (const auto& b : h_.boxes())
      if (!b.lines.empty() && u8(b.lines[0]).starts_with(start)) {
        std::vector<std::string> out;
        for (const auto& l : b.lines) out.push_back(u8(l));
        return out;
      }
    return {};
  }
  // The first line of the last box, for a failure's message.
  std::string last_box() const { return h_.boxes().empty() ? "" : u8(h_.boxes().back().lines[0]); }

  std::string name_;
  base::Date today_;
  std::string home_ = "/home/escritorio";  // the operator's home: the settings' default folders
  std::string data_folder_;
  std::filesystem::path dir_;
  std::string data_;
  std::string captured_;
  term::HeadlessBackend h_;
  term::Terminal terminal_{h_};
  std::unique_ptr<base::FixedClock> clock_;
  std::unique_ptr<ui::Ui> ui_;
  std::unique_ptr<ui::ScreenOperator> op_;
  std::unique_ptr<store::Session> s_;
  std::unique_ptr<App> app_;
};

}  // namespace kardo::shell::testing_util
