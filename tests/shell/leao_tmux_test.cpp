// The real program under tmux: carnê-leão months typed on tela 2 for the holder show their due
// tax and reach the computation form; after saving, `kardo --batch summary` holds the same
// months and `kardo --batch darf` makes the month's slip of the amount shown.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>

#include "shell/program_tmux.h"

namespace {

using kardo::tmux::batch_form;
using kardo::tmux::last_amount;

class LeaoTmux : public kardo::tmux::ReadyFolderTmux {
 protected:
  LeaoTmux() : ReadyFolderTmux("leao", "05", 1) {}
  // The screen row that starts with `label` inside the frame ("│03-Mar│…").
  std::string row_of(const std::string& label) { return kardo::tmux::row_of(screen(), label); }
};

TEST_F(LeaoTmux, MonthsTypedOnTelaTwoMatchTheBatchSummaryAndDarf) {
  const std::string cpf = "00000000191";  // the demo folder's first taxpayer
  start();
  ASSERT_NO_FATAL_FAILURE(window().main_menu());
  ASSERT_NO_FATAL_FAILURE(window().select_taxpayer(cpf));
  ASSERT_TRUE(wait_for("p.Jur")) << screen();
  keys("F2");
  ASSERT_TRUE(wait_for("Rendimento do Titular")) << screen();
  // Alt+A turns the modes round, each with its explanation, up to "only the totals".
  for (int i = 0; i < 4 && screen().find("2)SÓ OS TOTAIS") == std::string::npos; ++i) {
    keys("M-a");
    ASSERT_TRUE(wait_for("OK")) << screen();
    keys("Enter");
  }
  ASSERT_TRUE(wait_for("2)SÓ OS TOTAIS")) << screen();

  // March 3,000.00 and June 5,000.00 of income from individuals.
  keys("Down Down");
  text("3000");
  keys("Enter");
  ASSERT_TRUE(wait_for("95,20")) << screen();
  keys("Down Down Down");
  text("5000");
  keys("Enter");
  ASSERT_TRUE(wait_for("505,64")) << screen();
  const std::string march = last_amount(row_of("03-Mar")), june = last_amount(row_of("06-Jun"));
  const std::string total = last_amount(row_of("Totais│"));
  ASSERT_EQ(march, "95,20") << screen();
  ASSERT_FALSE(total.empty()) << screen();

  // The computation form counts the income and the carnê-leão.
  keys("F7");
  ASSERT_TRUE(wait_for("Carnê Leão recolhido")) << screen();
  EXPECT_NE(row_of("Carnê Leão recolhido").find(total), std::string::npos) << screen();

  keys("M-t");  // save and leave
  ASSERT_NO_FATAL_FAILURE(window().main_menu());

  const std::string summary = batch_output(data_, "summary", "--cpf " + cpf);
  // LEAO, CPF (blank: the holder), month, I2_1 … I2_7: column 6 is the due tax.
  auto leao = [&](const std::string& mm) {
    std::smatch m;
    const std::regex line("LEAO\t\t" + mm + "\t([^\t]*)\t[^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\t([^\t]*)\t");
    return std::regex_search(summary, m, line) ? std::make_pair(m[1].str(), m[2].str())
                                               : std::make_pair(std::string(), std::string());
  };
  EXPECT_EQ(leao("03"), std::make_pair(std::string("3000.00"), batch_form(march))) << summary;
  EXPECT_EQ(leao("06"), std::make_pair(std::string("5000.00"), batch_form(june))) << summary;
  EXPECT_EQ(leao("13").second, batch_form(total)) << summary;
  EXPECT_NE(summary.find("I13_29 " + batch_form(total)), std::string::npos) << summary;

  const std::string darf = batch_output(data_, "darf", "--cpf " + cpf + " --kind 2 --month 6 --paid 31/07/2018");
  EXPECT_NE(darf.find("IMPO_REAL\t" + batch_form(june)), std::string::npos) << darf;
  EXPECT_NE(darf.find("VAL_TOTAL\t" + batch_form(june)), std::string::npos) << darf;
  EXPECT_NE(darf.find("DF_VCTO\t31/07/2018"), std::string::npos) << darf;
}

}  // namespace
