// The selection grid over the register, run headless: marks typed, toggled, set and cleared
// for every row, read back from the table by a second handle as a batch job would.
#include <gtest/gtest.h>

#include <map>

#include "base/codepage.h"
#include "base/xtext.h"
#include "browse/select.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/install.h"
#include "term/headless.h"
#include "ui/screen_operator.h"
#include "xbase/xbase_test_util.h"

namespace kardo::browse {
namespace {

namespace k = term::key;

class SelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.folders.ARQDEF = s_.folders.LOCARQ = s_.folders.LOCTRAB = dir_.path() + "/";
    store::InstallReport r = store::install_reference_tables(s_, KARDO_SOURCE_DIR "/data");
    ASSERT_TRUE(r.ok()) << r.failures.front().message();
    ASSERT_TRUE(store::take_terminal_mark(s_));
    ASSERT_TRUE(store::CONFIGURA(s_));
    ASSERT_TRUE(store::ABERTURA(s_, 9));
    // Name order is the active one: ANA, JOAO, MARIA, PEDRO.
    add("MARIA SILVA", "31111111111", "S", "7");
    add("ANA COSTA", "10000000000", "N", "1");
    add("JOAO LIMA", "22222222222", "S", "3");
    add("PEDRO REIS", "44444444444", "N", "2");
    ASSERT_TRUE(reg().set_order(2));
    opts_.grid.caption = "Teste";
    opts_.columns = {{" CPF ", "CPF", 11, {}}, {" Nome do Contribuinte ", "NOMECONTR", 30, {}}};
  }
  void add(const std::string& name, const std::string& cpf, const std::string& rural, const std::string& status) {
    xbase::Table& t = reg();
    ASSERT_TRUE(t.append_blank());
    ASSERT_TRUE(t.set_text(t.field_index("NOMECONTR"), name));
    ASSERT_TRUE(t.set_text(t.field_index("CPF"), cpf));
    ASSERT_TRUE(t.set_text(t.field_index("TEMRURAL"), rural));
    ASSERT_TRUE(t.set_number(t.field_index("ESTATUS"), *base::Decimal::parse(status)));
    ASSERT_TRUE(t.set_text(t.field_index("IMPRE"), "S"));  // marks left by an earlier run
    ASSERT_TRUE(t.commit());
    ASSERT_TRUE(t.unlock());
  }
  xbase::Table& reg() { return *s_.table(9); }
  // The marks as another terminal reads them: CPF → mark, through a handle of its own.
  std::map<std::string, std::string> marks() {
    auto t = xbase::Table::open(env_, store::table_file(s_, 9), xbase::Share::SHARED, true);
    EXPECT_TRUE(t);
    std::map<std::string, std::string> out;
    if (!t) return out;
    xbase::Table& x = **t;
    for (base::Status st = x.go_top(); st && !x.eof(); st = x.skip())
      out[std::string(base::RTRIM(x.text(x.field_index("CPF"))))] = std::string(base::RTRIM(x.text(x.field_index("IMPRE"))));
    return out;
  }
  SelectResult run(std::string_view keys) {
    h_.keys(keys);
    return SELECIONA(ui_, s_, 9, opts_);
  }

  xbase::testing::ScratchDir dir_;
  term::HeadlessBackend h_;
  term::Terminal terminal_{h_};
  base::FixedClock clock_{base::Date(2019, 6, 10), 10, 0, 0};
  ui::Ui ui_{terminal_, clock_};
  ui::ScreenOperator op_{ui_};
  xbase::Env& env_ = xbase::Env::posix();
  store::Session s_{op_, xbase::Env::posix()};
  SelectOptions opts_;
};

TEST_F(SelectTest, TypedMarksToggleAndCountOnLeaving) {
  opts_.clear_first = true;
  // ANA: s (marks, moves down); JOAO: Space toggles on; MARIA: n; back up to JOAO, Space off
  // (moving down); Enter edits MARIA's mark cell: "x" refused, "S" kept.
  SelectResult r = run("s Space n Up Up Space Enter x S Enter Esc");
  EXPECT_EQ(r.key, k::ESC);
  EXPECT_EQ(r.rows, 4u);
  EXPECT_EQ(r.marked, 2);
  EXPECT_EQ(marks(), (std::map<std::string, std::string>{
                         {"10000000000", "S"}, {"22222222222", "N"}, {"31111111111", "S"}, {"44444444444", "N"}}));
  EXPECT_TRUE(h_.shown().shows(" Nome do Contribuinte "));
  EXPECT_TRUE(h_.shown().shows("Teste"));
  EXPECT_EQ(reg().order(), 2);  // the caller's order put back
  // Without clearing first, the marks already there are shown and counted.
  opts_.clear_first = false;
  EXPECT_EQ(run("Esc").marked, 2);
}

// While the grid waits the terminal's cursor is on the highlighted cell; leaving it puts back the cells under it and the message line its hint replaced.
TEST_F(SelectTest, GridKeepsTheCursorOnItsCellAndPutsBackWhatWasUnder) {
  ui_.screen().fill({0, 0, 24, 79}, 0xB1, 0x17);
  ui_.message_line("Tela de baixo");
  terminal_.present();
  const term::Screen before = h_.shown();
  std::vector<std::pair<int, int>> cursor;
  std::vector<std::string> rows;
  h_.when_idle([&](term::HeadlessBackend& b) {
    cursor.emplace_back(b.shown().cursor_row(), b.shown().cursor_col());
    rows.push_back(b.shown().row_text(b.shown().cursor_row()));
    b.keys(cursor.size() == 1 ? "Down" : "Esc");
  });
  run("");
  h_.when_idle(nullptr);
  terminal_.present();
  ASSERT_EQ(cursor.size(), 2u);
  EXPECT_NE(rows[0].find("10000000000"), std::string::npos) << rows[0];  // ANA, the first in name order
  EXPECT_NE(rows[1].find("22222222222"), std::string::npos) << rows[1];  // JOAO, below
  EXPECT_EQ(cursor[1], std::make_pair(cursor[0].first + 1, cursor[0].second));
  for (int r = 0; r < 25; ++r) EXPECT_EQ(h_.shown().row_text(r), before.row_text(r)) << r;
  EXPECT_EQ(base::cp850_to_utf8(h_.shown().status()), "Tela de baixo");
}

TEST_F(SelectTest, MarkAllTakesTheMarkableRowsAndMinusClearsEveryListedOne) {
  opts_.clear_first = true;
  opts_.listed = [](xbase::Table& t) { return base::RTRIM(t.text(t.field_index("TEMRURAL"))) == "S"; };
  opts_.markable = [](xbase::Table& t) { return t.number(t.field_index("ESTATUS")) > base::Decimal(5); };
  SelectResult r = run("Alt++ Esc");
  EXPECT_EQ(r.rows, 2u);  // JOAO and MARIA
  EXPECT_EQ(r.marked, 1);
  EXPECT_EQ(marks(), (std::map<std::string, std::string>{
                         {"10000000000", "N"}, {"22222222222", "N"}, {"31111111111", "S"}, {"44444444444", "N"}}));
  // A mark outside the list stays when "-" clears the listed ones.
  ASSERT_TRUE(set_all_marks(s_, 9, "S"));
  opts_.clear_first = false;
  EXPECT_EQ(run("- Esc").marked, 0);
  EXPECT_EQ(marks(), (std::map<std::string, std::string>{
                         {"10000000000", "S"}, {"22222222222", "N"}, {"31111111111", "N"}, {"44444444444", "S"}}));
}

TEST_F(SelectTest, OrderKeysKeepTheCursorOnItsRowAndEmptyListEndsAtOnce) {
  opts_.clear_first = true;
  opts_.orders[1] = 1;  // F2: CPF order (ANA 100…, JOAO 222…, MARIA 311…, PEDRO 444…)
  opts_.orders[2] = 3;  // F3: status order (ANA 1, PEDRO 2, JOAO 3, MARIA 7)
  // In name order down to JOAO; status order keeps him; Down is MARIA; S marks her.
  run("Down F3 Down S Esc");
  EXPECT_EQ(marks()["31111111111"], "S");
  EXPECT_EQ(reg().order(), 2);

  opts_.listed = [](xbase::Table&) { return false; };
  SelectResult r = run("");
  EXPECT_EQ(r.rows, 0u);
  EXPECT_EQ(r.key, k::ESC);
}

TEST_F(SelectTest, ARowLockedElsewhereKeepsItsMark) {
  ASSERT_TRUE(set_all_marks(s_, 9, "N"));
  auto other = xbase::Table::open(env_, store::table_file(s_, 9), xbase::Share::SHARED);
  ASSERT_TRUE(other);
  ASSERT_TRUE(reg().go_top());  // ANA in name order
  ASSERT_TRUE((*other)->go_to(reg().recno()));
  ASSERT_TRUE((*other)->lock_record());
  // ANA refused: the lock's error box is answered, the cursor stays; JOAO marked.
  h_.when_idle([](term::HeadlessBackend& h) {
    if (h.shown().shows("ficou dispon")) h.keys("Enter Down S Esc");
  });
  SelectResult r = run("S");
  EXPECT_EQ(r.marked, 1);
  EXPECT_EQ(marks()["10000000000"], "N");
  EXPECT_EQ(marks()["22222222222"], "S");
  ASSERT_TRUE((*other)->unlock());
}

}  // namespace
}  // namespace kardo::browse
