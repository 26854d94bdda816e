// The real program under tmux types a whole small return from an empty register: a new
// taxpayer, the identification, an employer with tax withheld, a dependant, a medical payment,
// an asset and a debt; the computation form then shows the figures, Alt W saves, and
// `kardo --batch summary` on the same folder prints every summary line the form showed and
// the same better model. Every step waits for what the screen shows, never for a fixed time.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>

#include "shell/program_tmux.h"

namespace {

using kardo::tmux::eventually;
using kardo::tmux::shown_line;

class ReturnTmux : public kardo::tmux::ReadyFolderTmux {
 protected:
  ReturnTmux() : ReadyFolderTmux("return", "07", 0, 0) {}
};

TEST_F(ReturnTmux, WholeReturnTypedMatchesTheBatchSummary) {
  const std::string cpf = "52998224725";
  start();
  ASSERT_NO_FATAL_FAILURE(window().main_menu());

  // A CPF not in the register: included as a new taxpayer, which opens on the identification.
  ASSERT_NO_FATAL_FAILURE(window().select_taxpayer(cpf));
  ASSERT_TRUE(wait_for("Inclui?")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("Identificação   F6")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("IDENTIFICAÇÃO DO CONTRIBUINTE")) << screen();
  keys("Enter");  // no rural activity; the name comes next
  text("MARIA DA SILVA");
  keys("Enter");
  text("15031980");
  keys("Enter");
  ASSERT_TRUE(wait_for("Idade  38 anos  9 meses")) << screen();
  ASSERT_TRUE(wait_for("Nome MARIA DA SILVA")) << screen();

  // Form 1: an employer with income, social security, tax withheld and its CNPJ.
  keys("F1");
  ASSERT_TRUE(wait_for("Fonte pagadora")) << screen();
  text("EMPRESA ABC");
  keys("Enter Right");
  text("60000");
  keys("Enter Right");
  text("5000");
  keys("Enter Right");
  text("8000");
  keys("Enter Right Right Right");
  ASSERT_TRUE(wait_for("CNPJ/CPF Fonte")) << screen();
  text("11222333000181");
  keys("Enter");
  ASSERT_TRUE(wait_for("11.222.333/0001-81")) << screen();

  // Form 4: one dependant.
  keys("F4");
  ASSERT_TRUE(wait_for("Nome Completo do Dependente")) << screen();
  text("JOAO DA SILVA");
  keys("Enter Right");
  text("21");
  keys("Enter Right");
  text("10052010");
  keys("Enter Right");
  text("11144477735");
  keys("Enter");
  ASSERT_TRUE(wait_for("111.444.777-35")) << screen();

  // The payments: a medical payment for the holder (person number 0).
  keys("M-F7");
  ASSERT_TRUE(wait_for("Nome do beneficiário")) << screen();
  text("CLINICA BOA SAUDE");
  keys("Enter Right");
  text("10");
  keys("Enter Right Enter");
  ASSERT_TRUE(wait_for("0 - Titular")) << screen();
  keys("Enter");
  text("0");
  keys("Enter Right");
  text("11222333000262");
  keys("Enter Right");
  text("3000");
  keys("Enter");
  ASSERT_TRUE(wait_for("3.000,00")) << screen();

  // Form 5: an asset (a kind of asset without a details window), then Tab to a debt.
  keys("F5");
  ASSERT_TRUE(wait_for("Discriminação, data aquisição ou venda")) << screen();
  keys("Right");
  text("QUADRO A OLEO");
  keys("Enter Right");
  text("1000");
  keys("Enter Right");
  text("2500");
  keys("Enter Right");
  text("25");
  keys("Enter");
  ASSERT_TRUE(wait_for("2.500,00│25 │S")) << screen();
  keys("Tab");
  ASSERT_TRUE(wait_for("DÍVIDAS E ONUS REAIS")) << screen();
  keys("Right");
  text("EMPRESTIMO BANCARIO");
  keys("Enter Right Right");
  text("1500");
  keys("Enter Right Right");
  text("11");
  keys("Enter");
  ASSERT_TRUE(wait_for("│11  │")) << screen();

  // The computation form, then Alt W.
  keys("F7");
  ASSERT_TRUE(wait_for("CÁLCULO DO IMPOSTO")) << screen();
  ASSERT_TRUE(wait_for("38 Imposto a restituir")) << screen();
  const std::string form = screen();
  EXPECT_EQ(shown_line(form, 1), "60000.00") << form;
  EXPECT_EQ(shown_line(form, 27), "8000.00") << form;
  keys("M-w");

  // The summary of the saved declaration, once the save has reached the tables.
  std::string summary;
  eventually([&] {
    summary = batch_output(data_, "summary", "--cpf " + cpf, true);
    return summary.find("I13_01 60000.00") != std::string::npos;
  });
  std::map<std::string, std::string> batch;
  const std::regex summary_line("(I13_[0-9]{2}) ([-0-9.]+)");
  for (auto it = std::sregex_iterator(summary.begin(), summary.end(), summary_line);
       it != std::sregex_iterator(); ++it)
    batch[(*it)[1]] = (*it)[2];
  ASSERT_FALSE(batch.empty()) << summary;
  // Every numbered line of the form but 37 (the quotas, a count and an amount).
  for (int line = 1; line <= 38; ++line) {
    if (line == 37) continue;
    char name[8];
    std::snprintf(name, sizeof name, "I13_%02d", line);
    const std::string shown = shown_line(form, line);
    EXPECT_FALSE(shown.empty()) << "line " << line << " is not on the form\n" << form;
    EXPECT_EQ(shown, batch[name]) << name << "\n" << form << summary;
  }
  const bool simpler_better = form.find("É mais vantajoso usar o formulário simples") != std::string::npos;
  EXPECT_NE(summary.find(simpler_better ? "MELHOR simplificado" : "MELHOR completo"), std::string::npos) << summary;
  EXPECT_NE(summary.find("MODELO completo"), std::string::npos) << summary;
  EXPECT_TRUE(screen().find("kardo-ended") == std::string::npos);
}

}  // namespace
