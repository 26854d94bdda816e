// The forms that host grids, driven end to end through the screen loop: the form paints its
// grid when it is shown, the grid is entered and edited, and the key that leaves the grid acts
// as if pressed on the form (the next form, or the next option inside the same form).
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include "base/xtext.h"
#include "forms_fixture.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
using testing::FormsTest;

class HostsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    fresh();
  }
  // The declaration every case starts from: one line of each grid, the loop's flags cleared.
  void fresh() {
    o.d = decl::make_demo_declaration(11, 0);
    o.LSAI = o.TECLAMUDA = o.PVEZ = false;
    auto& d = o.d;
    const std::string cpf = d.vars.CPF;
    d.vars.ESTATUS = Decimal(7);  // a status of the office's list: form 11 lets the cursor go
    d.IMP02.clear();
    auto income = [&](const char* kind, const char* holder, const char* payer, const char* dependant) {
      store::imp02::Record r;
      r.CPF = cpf;
      r.I1_1 = kind;
      r.I1_11 = holder;
      r.I1_2 = payer;
      r.I1_8 = dependant;
      r.I1_4 = Decimal(1000);
      d.IMP02.push_back(r);
    };
    income("J", "S", "ACME LTDA", "");
    income("J", "N", "BETA SA", "11144477735");
    income("A", "S", "GAMA RRA", "");
    auto member = [&](const char* name, const char* member_cpf, int code) {
      store::imp03::Record m;
      m.CPF = cpf;
      m.NOMEDEPEN = name;
      m.CPFDEPEN = member_cpf;
      m.CODIDEPEN = Decimal(code);
      d.IMP03.push_back(m);
    };
    member("JOAO DEPENDENTE", "11144477735", 21);
    member("MARIA ALIMENTANDA", "52998224725", 99);
    member("PEDRO HERDEIRO", "39053344705", 100);
    store::imp06::Record p;
    p.CPF = cpf;
    p.I6_1 = "CLINICA SAUDE";
    p.I6_3 = Decimal(10);
    p.I6_4 = Decimal(500);
    d.IMP06 = {p};
    store::imp04::Record a;
    a.CPF = cpf;
    a.I7_0 = Decimal(10);
    a.I7_2 = "APARTAMENTO CENTRO";
    d.IMP04 = {a};
    store::imp05::Record debt;
    debt.CPF = cpf;
    debt.I8_0 = Decimal(10);
    debt.I8_2 = "EMPRESTIMO BANCO";
    d.IMP05 = {debt};
    store::imp11::Record note;
    note.CPF = cpf;
    note.OBSERV = "LEMBRAR DO RECIBO";
    d.IMP11 = {note};
    o.tax.engines().recompute(s, d);
  }
};

// Each form shows its grid's rows as soon as it is drawn, before the operator enters it, under
// the option's title shown once (the form's frame and the grid's frame do not both carry it).
TEST_F(HostsTest, FormShowsItsGridWhenDrawn) {
  struct Case {
    int tela, opcao;
    const char* shows;
    const char* title;
  };
  const char* income = "RENDIMENTOS TRIBUTÁVEIS E ISENTOS RECEBIDOS DE PESSOAS JURÍDICAS";
  const char* rra = "(RRA) RENDIMENTOS TRIBUTÁVEIS DE PESSOA JURÍDICA";
  const char* assets = "DECLARAÇÃO DE BENS";
  const char* debts = "DÍVIDAS E ONUS REAIS";
  const char* payments = "RELAÇÃO DOS PAGAMENTOS E DOAÇÕES EFETUADAS";
  const Case cases[] = {
      {1, 11, "ACME LTDA", income},
      {1, 12, "GAMA RRA", rra},
      {1, 13, "BETA SA", "TODOS OS RENDIMENTOS RECEBIDOS E IMPOSTOS PAGOS PELOS DEPENDENTES"},
      {4, 41, "JOAO DEPENDENTE", "RELAÇÃO DOS DEPENDENTES"},
      {4, 42, "MARIA ALIMENTANDA", "RELAÇÃO DOS ALIMENTANDOS"},
      {4, 43, "CLINICA SAUDE", payments},
      {5, 51, "APARTAMENTO CENTRO", assets},
      {5, 53, "EMPRESTIMO BANCO", debts},
      {22, 54, "APARTAMENTO CENTRO", assets},
      {22, 55, "EMPRESTIMO BANCO", debts},
      {23, 52, "APARTAMENTO CENTRO", assets},
      {23, 53, "EMPRESTIMO BANCO", debts},
      {11, 62, "LEMBRAR DO RECIBO", nullptr},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(decl::MENUCOMUM(c, o, k.opcao)) << k.opcao;
    o.TELA = k.tela;  // the debts inside form 5 (the menu's 53 is the zoomed form 23)
    ui.screen().clear(0);
    MTELA(c, o);
    terminal.wait(0);  // presents the screen
    EXPECT_TRUE(on_screen(k.shows)) << "option " << k.opcao << " does not show " << k.shows;
    if (!k.title) continue;
    int rows_with_title = 0;
    for (int r = 0; r < 25; ++r) rows_with_title += row(r).find(k.title) != std::string::npos;
    EXPECT_EQ(rows_with_title, 1) << "option " << k.opcao << " title " << k.title;
  }
}

// Form 1's totals box and the payments' footer line keep their labels whole, their figures
// beside them and the frame's right border.
TEST_F(HostsTest, TotalsAndFootersFitTheirFrames) {
  o.d.IMP02.front().I1_5 = Decimal(1234);  // tax withheld from the holder
  o.tax.engines().recompute(s, o.d);
  ASSERT_TRUE(decl::MENUCOMUM(c, o, 11));
  ui.screen().clear(0);
  MTELA(c, o);
  terminal.wait(0);
  for (const char* label : {"P. Jurídica", "Receb. Acumul.", "Rec. Fonte", "Prev./INSS", "Carnê Leão", "Devido RRA"})
    EXPECT_TRUE(on_screen(label)) << label;
  for (int r = 16; r <= 22; ++r) EXPECT_EQ(h.shown().row_text(r).back(), '\xB3') << "row " << r << ": " << row(r);
  EXPECT_NE(row(17).find("Rec. Fonte     1.234,00"), std::string::npos) << row(17);

  ASSERT_TRUE(decl::MENUCOMUM(c, o, 43));
  ui.screen().clear(0);
  MTELA(c, o);
  terminal.wait(0);
  EXPECT_NE(row(22).find("(Lançar em outros isentos)"), std::string::npos) << row(22);
  EXPECT_EQ(h.shown().row_text(22).back(), '\xB3') << row(22);
}

// The screen loop from a form that hosts a grid: each step's keys are typed into the form or
// grid the loop waits in, and the loop must then wait in the form and option given, showing
// the text given. Esc at the end leaves the loop.
TEST_F(HostsTest, KeyLeavingTheGridActsOnTheForm) {
  struct Step {
    const char* keys;
    int tela, opcao;
    const char* shows;
  };
  struct Case {
    const char* what;
    int opcao;  // the top-bar item the loop starts from
    std::vector<Step> steps;
    std::function<void(const decl::Declaration&)> after;
  };
  auto payer_typed = [](const decl::Declaration& d) {
    ASSERT_EQ(d.IMP02.size(), 4u);
    EXPECT_EQ(base::RTRIM(d.IMP02.back().I1_2), "NOVA");
    EXPECT_EQ(d.IMP02.back().I1_1, "J");
    EXPECT_EQ(d.IMP02.back().I1_11, "S");
  };
  auto note_typed = [](const decl::Declaration& d) {
    // Entering form 11 ran the check: its findings sit beside the operator's notes.
    ASSERT_EQ(std::count_if(d.IMP11.begin(), d.IMP11.end(), [](const auto& r) { return r.CODERR.is_zero(); }), 2);
    EXPECT_EQ(base::RTRIM(d.IMP11.back().OBSERV), "NOTA");
  };
  const Case cases[] = {
      {"income line typed, F4 to the dependants", 11,
       {{"Ctrl+PgDn Down N O V A Enter F4", 4, 41, "JOAO DEPENDENTE"}}, payer_typed},
      {"an income typed in the grid repaints form 1's totals box at once", 11,
       {{"Right 5 0 0 0 Enter", 1, 11, "P. Jurídica         6.000,00"}}, {}},  // with BETA SA's 1.000,00
      {"Tab and Shift+Tab between the options of form 1", 11,
       {{"Tab", 1, 12, "GAMA RRA"}, {"Tab", 1, 13, "BETA SA"}, {"Shift+Tab Shift+Tab", 1, 11, "ACME LTDA"}}, {}},
      {"PgDn through the family lists and payments into the assets", 41,
       {{"PgDn", 4, 42, "MARIA ALIMENTANDA"}, {"PgDn", 4, 43, "CLINICA SAUDE"}, {"PgDn", 5, 51, "APARTAMENTO CENTRO"}}, {}},
      {"Tab alternates assets and debts in form 5; PgDn goes on", 51,
       {{"Tab", 5, 53, "EMPRESTIMO BANCO"}, {"Shift+Tab", 5, 52, "APARTAMENTO CENTRO"}, {"PgDn", 6, 61, "Nome"}}, {}},
      {"Alt+Z and Alt+X from the assets to the zoomed grids", 51,
       {{"Alt+Z", 22, 54, "APARTAMENTO CENTRO"}, {"Alt+X", 22, 55, "EMPRESTIMO BANCO"}}, {}},
      {"PgUp from the assets to the payments", 51, {{"PgUp", 4, 43, "CLINICA SAUDE"}}, {}},
      {"zoomed assets then debts, then the identification", 54,
       {{"Tab", 22, 55, "EMPRESTIMO BANCO"}, {"Tab", 6, 61, "Nome"}}, {}},
      {"only assets and only debts", 52,
       {{"Tab", 23, 53, "EMPRESTIMO BANCO"}, {"Shift+Tab", 23, 52, "APARTAMENTO CENTRO"}, {"Shift+Tab", 4, 43, "CLINICA SAUDE"}},
       {}},
      {"Alt+F3 and F7 from the payments grid", 43,
       {{"Alt+F3", 5, 56, "INFORMAÇÕES DO CONJUGE"}, {"Alt+F7", 4, 43, "CLINICA SAUDE"}, {"F7", 7, 71, "CÁLCULO"}}, {}},
      {"a top-bar letter inside a grid opens the bar", 43, {{"Alt+I Enter", 6, 61, "Nome"}}, {}},
      {"office fields, Tab into the notes, a note typed, F1", 62,
       {{"Tab", 11, 62, "LEMBRAR DO RECIBO"}, {"Ctrl+PgDn Down N O T A Enter F1", 1, 11, "ACME LTDA"}}, note_typed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fresh();
    ASSERT_TRUE(decl::MENUCOMUM(c, o, k.opcao));
    size_t step = 0;
    bool at_start = true;
    h.when_idle([&](term::HeadlessBackend& b) {
      if (!at_start) {
        const Step& done = k.steps[step - 1];
        EXPECT_EQ(o.TELA, done.tela) << "after " << done.keys;
        EXPECT_EQ(o.OPCIR_1, done.opcao) << "after " << done.keys;
        if (!on_screen(done.shows)) {
          std::string all;
          for (int r = 0; r < 25; ++r) all += row(r) + "\n";
          ADD_FAILURE() << "after " << done.keys << " the screen lacks " << done.shows << "\n" << all;
        }
      }
      at_start = false;
      b.keys(step < k.steps.size() ? k.steps[step++].keys : "Esc");
    });
    GIRO(c, o);
    EXPECT_EQ(step, k.steps.size());
    if (k.after) k.after(o.d);
  }
}

// In the notes of form 11, Enter on a finding of the check leaves for the form where it is
// corrected; Enter on the operator's own note or on the separator edits as before.
TEST_F(HostsTest, EnterOnAFindingGoesToItsForm) {
  fresh();
  ASSERT_TRUE(decl::MENUCOMUM(c, o, 62));
  std::vector<std::string> keys = {"Tab", "Esc"};
  size_t step = 0;
  int finding = -1;
  h.when_idle([&](term::HeadlessBackend& b) {
    if (step == 1) {
      // In the notes: the check's rows are there now; go down to the first finding and press Enter.
      for (size_t i = 0; i < o.d.IMP11.size() && finding < 0; ++i)
        if (!o.d.IMP11[i].CODERR.is_zero() && std::string_view(o.d.IMP11[i].OBSERV).substr(0, 2) != "+-" &&
            int(o.d.IMP11[i].PAGINA.whole()) >= 1 && int(o.d.IMP11[i].PAGINA.whole()) <= 11)
          finding = int(i);
      ASSERT_GE(finding, 1);
      std::string moves;
      for (int i = 0; i < finding; ++i) moves += "Down ";
      b.keys(moves + "Enter");
      ++step;
      return;
    }
    if (step == 2) {
      EXPECT_EQ(o.TELA, int(o.d.IMP11[size_t(finding)].PAGINA.whole()));
      b.keys("Esc");
      ++step;
      return;
    }
    b.keys(keys[step == 0 ? 0 : 1]);
    ++step;
  });
  GIRO(c, o);
  EXPECT_EQ(step, 3u);
}

}  // namespace
}  // namespace kardo::entry
