// The real program under tmux: a property sale with two cost lots typed on form 8 shows its
// tax; after saving, the DARF of the gain from the print selection shows the fine and interest
// of the payment date typed, and `kardo --batch darf` prints the same total.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "shell/program_tmux.h"

namespace {

class GainsTmux : public kardo::tmux::ReadyFolderTmux {
 protected:
  GainsTmux() : ReadyFolderTmux("gains", "05", 1) {}
};

TEST_F(GainsTmux, PropertySaleOnFormEightAndItsDarf) {
  const std::string cpf = "00000000191";  // the demo folder's first taxpayer
  start();
  ASSERT_NO_FATAL_FAILURE(window().main_menu());
  ASSERT_NO_FATAL_FAILURE(window().select_taxpayer(cpf));
  ASSERT_TRUE(wait_for("p.Jur")) << screen();
  keys("M-g");
  ASSERT_TRUE(wait_for("G.Cap.Bens Imoveis")) << screen();
  keys("i");
  ASSERT_TRUE(wait_for("Ganho de Capital - Bens Imóveis")) << screen();
  if (screen().find("Totais") != std::string::npos) {  // the taxpayer has property sales already: a new one
    keys("IC");
  }
  ASSERT_TRUE(wait_for("Nro")) << screen();
  std::smatch m;
  const std::string title = screen();
  ASSERT_TRUE(std::regex_search(title, m, std::regex("Nro +([0-9]+)"))) << title;
  const std::string number = m[1];

  keys("0 Enter");
  ASSERT_TRUE(wait_for("Digitando 0")) << screen();
  keys("Enter N N Enter Enter");
  text("52998224725");
  keys("Enter");
  text("COMPRADOR");
  keys("Enter");
  text("APTO CENTRO");
  keys("Enter");
  text("1503201015062018500000");
  keys("Enter Enter Enter N");
  for (int i = 0; i < 8; ++i) keys("Enter");
  keys("S N Enter Enter");
  ASSERT_TRUE(wait_for("Aquisição parcelada ─")) << screen();
  keys("Right Right Right Right Right Right Right");
  text("100000");
  keys("Enter Down Left");
  text("10072012");
  keys("Enter Right");
  text("50000");
  keys("Enter");
  ASSERT_TRUE(wait_for("38.286,93")) << screen();  // the tax on the form's figures
  keys("Escape");
  keys("Escape");  // the gain, kept
  keys("Escape");  // the list
  keys("M-t");     // save and leave
  ASSERT_TRUE(wait_for("Seleção do Contribuinte")) << screen();
  keys("Escape");

  // "Darfes" in what to print, then "Imprime os itens selecionados".
  keys("M-s");
  keys("Enter");
  ASSERT_TRUE(wait_for("Darfes")) << screen();
  keys("Down Down Down Down Enter");
  ASSERT_TRUE(wait_for("Selecionado para imprimir: Darfes")) << screen();
  keys("Enter M-s Right Enter");
  ASSERT_TRUE(wait_for("CPF:")) << screen();
  text(cpf);
  keys("Enter");
  ASSERT_TRUE(wait_for("4600 - Ganhos de Capital")) << screen();
  keys("Down Down Enter Enter");
  ASSERT_TRUE(wait_for("Número do ganho")) << screen();
  text(number);
  keys("Enter");
  ASSERT_TRUE(wait_for("Mês")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("GCAP nro")) << screen();
  text("01082018");  // one day late
  ASSERT_TRUE(wait_for("38.796,13")) << screen();
  const std::string slip = screen();
  EXPECT_NE(slip.find("0,33%"), std::string::npos) << slip;
  EXPECT_NE(slip.find("1,00%"), std::string::npos) << slip;
  keys("N Escape Escape");

  const std::string batch =
      batch_output(data_, "darf", "--cpf " + cpf + " --kind 3 --gain " + number + " --paid 01/08/2018");
  EXPECT_NE(batch.find("VAL_TOTAL\t38796.13"), std::string::npos) << batch;
}

}  // namespace
