// The print screens driven headless: the selection kept in range as the kind changes, the
// printer chooser without CUPS, the viewer, a run stopped with Esc, and the hand-over of the
// print file to lp (stubs first on PATH).
#include "screens/print/print_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/demo.h"
#include "decl/workset.h"
#include "print/files.h"
#include "print/print_test_util.h"
#include "print/run.h"
#include "screens/print/send.h"
#include "screens/print/viewer.h"
#include "store/configura.h"
#include "support/screen_session.h"
#include "xbase/table.h"

namespace kardo::print {
namespace {

using namespace base::literals;

std::string u8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

class PrintScreens : public testing_support::ScreenSession {
 protected:
  PrintScreens() : ScreenSession(base::Date(2019, 3, 10)) {}
  void SetUp() override {
    // No CUPS: lpstat answers as it does without a scheduler, and lp records what it is given.
    stubs.add("lpstat", "echo 'lpstat: No destinations added.' >&2; exit 1");
    stubs.add("lp", "echo 'request id is LASER-7 (1 file(s))'");
    ASSERT_NO_FATAL_FAILURE(install_data_folder());
    ASSERT_TRUE(store::load_listaimp(s));
  }

  // `count` demo declarations saved in the folder; their CPFs in CPF order.
  std::vector<std::string> taxpayers(int count) {
    std::vector<std::string> cpfs;
    for (int i = 0; i < count; ++i) {
      decl::Declaration d = decl::make_demo_declaration(31, uint32_t(i));
      EXPECT_TRUE(decl::SALVATUDO(s, d, {}, {}));
      cpfs.push_back(d.vars.CPF);
    }
    store::close_all_but_mark(s);
    std::sort(cpfs.begin(), cpfs.end());
    return cpfs;
  }
  void printer(const std::string& name) { s.listaimp.NOMEIMP = base::PADR(name, 60); }
  std::string print_file() const { return dir.path() + "/NAO-DOS01.TXT"; }

  testing::StubPath stubs;
};

TEST_F(PrintScreens, SelectionFollowsTheKindAndIsKeptForTheTerminal) {
  struct Step {
    int command, a;
    Selection after;
  } steps[] = {
      {41, 1, {1, 1, 1, 1}},  {43, 11, {1, 1, 11, 1}},  // the declaration, only the cash-flow page
      {41, 5, {5, 1, 1, 1}},                             // DARFs: one page choice
      {42, 3, {5, 3, 1, 1}},                             // pre-printed forms
      {41, 12, {12, 2, 1, 1}},                           // the register allows two sheets
      {41, 8, {8, 1, 1, 1}},                             // letters
      {41, 2, {2, 1, 1, 1}},  {43, 12, {2, 1, 11, 1}},   // beyond the last page choice: the last
      {44, 5, {2, 1, 11, 5}},
  };
  for (const Step& st : steps) {
    h.keys("Enter");  // the box 41 shows
    print_command(ui, s, st.command, st.a);
    const Selection now = stored_selection(s);
    EXPECT_EQ(now.QUEIMP, st.after.QUEIMP) << st.command << "/" << st.a;
    EXPECT_EQ(now.QUEMOD, st.after.QUEMOD) << st.command << "/" << st.a;
    EXPECT_EQ(now.QUEPAG, st.after.QUEPAG) << st.command << "/" << st.a;
    EXPECT_EQ(now.QUECON, st.after.QUECON) << st.command << "/" << st.a;
  }
  EXPECT_TRUE(boxed("Selecionado para imprimir: Darfes"));
  EXPECT_TRUE(boxed("Selecionado para imprimir: Cadastro"));
  EXPECT_TRUE(boxed("Selecionado para imprimir: carta Personalizada"));
  // Kept in CONFIG for the terminal's next start.
  auto stored = store::find_config(s);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->queimp, 2);
  EXPECT_EQ(stored->quepag, 11);
  EXPECT_EQ(stored->quecon, 5);

  s.NRO_VIAS = 3;
  h.keys("Enter");
  print_command(ui, s, 48);
  const auto& box = h.boxes().back();
  EXPECT_EQ(u8(box.caption), "Seleçao para impressão");
  std::vector<std::string> lines;
  for (const auto& l : box.lines) lines.push_back(u8(l));
  EXPECT_EQ(lines, (std::vector<std::string>{"1 IRenda modo  TREL  ", "2 Folha avulsa", "3 Só a Malha fina",
                                             "4 Grupo selecionado", "Impressora NAO DOS", "7 - Número de Vias 3"}));
}

TEST_F(PrintScreens, CopiesAndLinesPerSheet) {
  for (auto [typed, copies] : {std::pair{"0", 1}, {"4", 4}}) {
    h.keys(std::string(typed) + " Enter");
    print_command(ui, s, 47);
    EXPECT_EQ(s.NRO_VIAS, copies) << typed;
  }
  for (auto [typed, lines] : {std::pair{"49", 60}, {"50", 50}, {"66", 66}, {"67", 60}}) {
    const size_t boxes = h.boxes().size();
    h.keys(std::string(1, typed[0]) + " " + typed[1] + (lines == 60 ? " Enter Enter" : " Enter"));
    print_command(ui, s, 54);
    EXPECT_EQ(s.config.NRO_LIN, lines) << typed;
    EXPECT_EQ(h.boxes().size() > boxes, lines == 60) << typed;
    if (lines == 60) {
      EXPECT_EQ(u8(h.boxes().back().lines[0]), "Número esta fora dos limites. Assumido 60");
    }
  }
}

TEST_F(PrintScreens, ChooserWithoutCupsOffersThePseudoPrintersAndKeepsThePick) {
  std::string listed;
  h.keys("Down");
  h.when_idle([&](term::HeadlessBackend& b) {
    b.when_idle(nullptr);
    listed = screen();
    b.keys("Enter");
  });
  auto picked = ESC_IMP(ui, s);
  ASSERT_TRUE(picked);
  EXPECT_EQ(*picked, kNoPrinter);
  EXPECT_NE(listed.find("Seleção da impressora"), std::string::npos) << listed;
  for (const char* row : {"NAO DOS", "Sem Impressora", "Arquivo PDF"})
    EXPECT_NE(listed.find(row), std::string::npos) << row << "\n" << listed;
  // Stored for the terminal: read back from ListaIMP.
  s.listaimp = {};
  ASSERT_TRUE(store::load_listaimp(s));
  EXPECT_EQ(base::RTRIM(s.listaimp.NOMEIMP), kNoPrinter);

  // With a queue, the installed printers come first and the list opens on the stored choice.
  stubs.add("lpstat", "case \"$1\" in -e) echo LASER;; -d) echo 'system default destination: LASER';; esac");
  h.keys("Up Up Enter");
  picked = ESC_IMP(ui, s);
  ASSERT_TRUE(picked);
  EXPECT_EQ(*picked, "LASER");
  EXPECT_EQ(base::RTRIM(s.listaimp.IPADRAO), "LASER");
}

TEST(PrintViewer, LinesOfAPrintFile) {
  struct Case {
    const char* text;
    std::vector<std::pair<int, std::string>> lines;
  } cases[] = {
      {"", {}},
      {"A\r\nB\r\n", {{1, "A"}, {1, "B"}}},
      {"A\r\n\x0C" "B\r\n\x0C", {{1, "A"}, {2, "B"}}},                     // the last page break makes no page
      {"\x0F" "COND\x12" "NORMAL\r\n", {{1, "CONDNORMAL"}}},               // pitch bytes hidden
      {"TOTAL\x0C" "NEXT\r\n", {{1, "TOTAL"}, {2, "NEXT"}}},              // text before a form feed stays
      {"A\r\n\r\n\x0C\r\nB", {{1, "A"}, {1, ""}, {2, ""}, {2, "B"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, std::string>> got;
    for (const ViewLine& l : view_lines(c.text)) got.push_back({l.page, l.text});
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

TEST_F(PrintScreens, ViewerScrollsMarksPagesAndPutsBackTheScreen) {
  ui.screen().write(10, 5, "UNDER", 7);
  std::string text;
  for (int p = 1; p <= 2; ++p) {
    if (p > 1) text += "\x0C";
    for (int l = 1; l <= 30; ++l) text += "PAGINA " + std::to_string(p) + " LINHA " + std::to_string(l) + "\r\n";
  }
  std::vector<std::string> seen;
  h.keys("PgDn");
  // One screen down, then the start of the next page.
  std::string pages_line;
  h.when_idle([&](term::HeadlessBackend& b) {
    seen.push_back(screen());
    pages_line = u8(b.shown().status());
    pages_line = pages_line.substr(0, pages_line.find("  "));
    b.keys(seen.size() == 1 ? "Ctrl+PgDn" : "Esc");
  });
  view_print_file(ui, text, " Texto a ser impresso ");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("PAGINA 1 LINHA 23"), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find("Página 2"), std::string::npos) << seen[0];  // the rule where page 2 begins
  EXPECT_NE(seen[1].find("PAGINA 2 LINHA 1 "), std::string::npos) << seen[1];
  EXPECT_EQ(pages_line, "Página 2 de 2");
  EXPECT_EQ(u8(ui.screen().row_text(10)).substr(5, 5), "UNDER");
}

TEST_F(PrintScreens, EscStopsTheRunAndWhatWasWrittenIsShown) {
  const std::vector<std::string> cpfs = taxpayers(3);
  s.config.queimp = 1;
  s.config.quepag = 5;  // "Rendimentos": page 1
  s.config.quecon = ALL;
  printer(kNoPrinter);
  std::string viewed;
  // CPF order, then Esc, read by the poll before the second taxpayer (which drops every other
  // key waiting); "Abandona a impressão ?" yes; the box of what was not printed; the viewer.
  h.keys("Enter Esc");
  h.when_idle([&](term::HeadlessBackend& b) {
    const std::string now = screen();
    if (now.find("Texto a ser impresso") != std::string::npos) {
      viewed = now;
      b.when_idle(nullptr);
      b.keys("Esc");
    } else {
      b.keys("Enter");
    }
  });
  print_selected(ui, s);
  EXPECT_TRUE(boxed("Abandona a impressão ?"));
  EXPECT_TRUE(boxed("Impressão abandonada."));
  auto text = read_file(print_file());
  ASSERT_TRUE(text);
  const std::string first = cpfs[0].substr(0, 3) + "." + cpfs[0].substr(3, 3);
  EXPECT_NE(text->find(first), std::string::npos);
  EXPECT_EQ(text->find(cpfs[1].substr(0, 3) + "." + cpfs[1].substr(3, 3)), std::string::npos);
  EXPECT_NE(viewed.find("Texto a ser impresso"), std::string::npos) << viewed;
  EXPECT_NE(viewed.find(first), std::string::npos) << viewed;
  EXPECT_EQ(stubs.calls(), "");  // "Sem Impressora" sends nothing
}

TEST_F(PrintScreens, MarkAllForDarfsTakesEveryTaxpayerWithADarf) {
  const std::vector<std::string> cpfs = taxpayers(3);
  // DARFs to pay: one quota; none; a capital gain whose months are all paid (-1).
  const std::map<std::string, int> quotas = {{cpfs[0], 1}, {cpfs[1], 0}, {cpfs[2], 0}};
  const std::map<std::string, int> gains = {{cpfs[0], 0}, {cpfs[1], 0}, {cpfs[2], -1}};
  auto marks = [&] {
    std::map<std::string, std::string> out;
    auto t = xbase::Table::open(xbase::Env::posix(), store::table_file(s, 9), xbase::Share::EXCLUSIVE);
    EXPECT_TRUE(t);
    if (!t) return out;
    xbase::Table& x = **t;
    for (base::Status st = x.go_top(); st && !x.eof(); st = x.skip()) {
      const std::string cpf(base::RTRIM(x.text(x.field_index("CPF"))));
      out[cpf] = std::string(base::RTRIM(x.text(x.field_index("IMPRE"))));
      if (!quotas.count(cpf)) continue;
      EXPECT_TRUE(x.set_number(x.field_index("NRQUOTA"), quotas.at(cpf)));
      EXPECT_TRUE(x.set_number(x.field_index("NRCLEAO"), 0));
      EXPECT_TRUE(x.set_number(x.field_index("NRGCAPIT"), gains.at(cpf)));
      EXPECT_TRUE(x.set_number(x.field_index("NRRVARIV"), 0));
      EXPECT_TRUE(x.commit());
    }
    return out;
  };
  for (const auto& [cpf, mark] : marks()) EXPECT_NE(mark, "S") << cpf;
  s.config.queimp = DARF;
  s.config.quecon = SEVERAL;
  h.keys("Alt++ Esc Esc");  // mark all, leave the grid, give up the kind of DARF
  print_selected(ui, s);
  EXPECT_EQ(marks(), (std::map<std::string, std::string>{{cpfs[0], "S"}, {cpfs[1], ""}, {cpfs[2], ""}}));
  EXPECT_FALSE(std::filesystem::exists(print_file()));  // given up before anything printed
}

TEST_F(PrintScreens, PrinterGetsThePdfAndItsFailureIsShownWithFilesKept) {
  ASSERT_TRUE(write_file(print_file(), "LINHA UM\r\n\x0C" "LINHA DOIS\r\n"));
  s.config.mosimp = "N";
  s.config.mostel = "N";
  printer("LASER");
  IMP_TXT(ui, s, "12345678909");
  const std::string pdf = pdf_path_for(print_file());
  EXPECT_EQ(stubs.calls(), "-d\nLASER\n-t\n12345678909\n-o\nmedia=A4\n" + pdf + "\n--\n");
  EXPECT_NE(u8(ui.message()).find("LASER-7"), std::string::npos);

  stubs.add("lp", "echo 'lp: The printer or class does not exist.' >&2; exit 1");
  h.keys("Enter");
  IMP_TXT(ui, s, "12345678909");
  ASSERT_FALSE(h.boxes().empty());
  const auto& box = h.boxes().back();
  ASSERT_EQ(box.lines.size(), 2u);
  EXPECT_EQ(u8(box.lines[0]), "ATENÇÃO !!! Não foi possível iniciar a impressão");
  EXPECT_EQ(u8(box.lines[1]), "lp: The printer or class does not exist.");
  EXPECT_TRUE(std::filesystem::exists(print_file()));
  EXPECT_TRUE(std::filesystem::exists(pdf));
}

TEST_F(PrintScreens, GroupCreatedFromTheGridIsWrittenAndPrinted) {
  const std::vector<std::string> cpfs = taxpayers(2);
  s.config.queimp = 1;
  s.config.quepag = 5;
  s.config.quecon = GROUP;
  printer(kNoPrinter);
  // "Criar um novo grupo", its name, the first taxpayer marked in the grid; then the viewer.
  h.keys("Enter");
  h.type("clientes");
  h.keys("Enter S Esc");
  h.when_idle([&](term::HeadlessBackend& b) {
    b.when_idle(nullptr);
    b.keys("Esc");
  });
  print_selected(ui, s);
  EXPECT_EQ(*read_file(dir.path() + "/clientes.grp"), "\"" + cpfs[0] + "\"\r\n");
  auto text = read_file(print_file());
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(cpfs[0].substr(0, 3) + "." + cpfs[0].substr(3, 3)), std::string::npos);
  EXPECT_EQ(text->find(cpfs[1].substr(0, 3) + "." + cpfs[1].substr(3, 3)), std::string::npos);
}

// The gains statement asks which gains: "1 - Ganho de Imóveis" prints the real-estate
// statements only.
TEST_F(PrintScreens, GainsStatementOfTheChosenKind) {
  for (uint32_t i = 0; i < 3; ++i) {
    decl::Declaration d = decl::make_demo_declaration(31, i);
    store::imp07::Record g;  // a property sold besides the demo's shares
    g.CPF = g.CPFALIEN = d.vars.CPF;
    g.BEM_NRO = base::Decimal(20), g.TIPO_BEM = base::Decimal(1), g.BEMBRASIL = "S", g.VEN_PRAZO = "N";
    g.VAL_ALI = base::Decimal(300000), g.CUS_ATUAL = base::Decimal(100000);
    g.DATA_ADQ = base::Date(2010, 1, 1), g.DATA_ALI = base::Date(2018, 5, 2);
    d.IMP07.push_back(g);
    ASSERT_TRUE(decl::SALVATUDO(s, d, {}, {}));
  }
  store::close_all_but_mark(s);
  s.config.queimp = GAINS;
  s.config.quecon = ALL;
  printer(kNoPrinter);
  // CPF order; the list of gains opens on "5 - Todos os Ganhos": up to the first; the viewer.
  h.keys("Enter Up Up Up Up Enter");
  h.when_idle([&](term::HeadlessBackend& b) {
    b.when_idle(nullptr);
    b.keys("Esc");
  });
  print_selected(ui, s);
  auto text = read_file(print_file());
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("BENS IMOVEIS"), std::string::npos);
  EXPECT_EQ(text->find("PARTICIPACAO SOCIETARIA"), std::string::npos);
}

// One taxpayer's gain by number: a number without a gain asks for another; after the gain
// "Imprime outro ganho?".
TEST_F(PrintScreens, OneTaxpayersGainByNumber) {
  decl::Declaration d = decl::make_demo_declaration(31, 0);
  store::imp07::Record g;
  g.CPF = g.CPFALIEN = d.vars.CPF;
  g.BEM_NRO = base::Decimal(20), g.TIPO_BEM = base::Decimal(1), g.BEMBRASIL = "S", g.VEN_PRAZO = "N";
  g.VAL_ALI = base::Decimal(300000), g.CUS_ATUAL = base::Decimal(100000);
  g.DATA_ADQ = base::Date(2010, 1, 1), g.DATA_ALI = base::Date(2018, 5, 2);
  d.IMP07.push_back(g);
  ASSERT_TRUE(decl::SALVATUDO(s, d, {}, {}));
  store::close_all_but_mark(s);
  s.config.queimp = GAINS;
  s.config.quecon = INDIVIDUAL;
  printer(kNoPrinter);
  h.type(d.vars.CPF);
  h.keys("Enter Up Up Up Up Enter");
  std::vector<std::string> numbers = {"7", "20"};
  bool asked_again = false, asked_another = false;
  h.when_idle([&](term::HeadlessBackend& b) {
    const std::string now = screen();
    if (now.find("Texto a ser impresso") != std::string::npos) {
      b.when_idle(nullptr);
      b.keys("Esc");
    } else if (now.find("com esse número não existe!") != std::string::npos && !asked_again) {
      asked_again = true;
      b.keys("S");
    } else if (now.find("Imprime outro ganho?") != std::string::npos && !asked_another) {
      asked_another = true;
      b.keys("N");
    } else if (now.find("a ser impresso (0 todos)") != std::string::npos && !numbers.empty()) {
      b.type(numbers.front());
      if (numbers.front().size() < 2) b.keys("Enter");  // two digits fill the field and leave it
      numbers.erase(numbers.begin());
    } else {
      ADD_FAILURE() << now;
      b.when_idle(nullptr);
    }
  });
  print_selected(ui, s);
  EXPECT_TRUE(asked_again);
  EXPECT_TRUE(asked_another);
  EXPECT_TRUE(boxed("1 - Ganho de Imóveis com esse número não existe!"));
  auto text = read_file(print_file());
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("DEMONSTRATIVO DA APURACAO DOS GANHOS DE CAPITAL N.20    BENS IMOVEIS"), std::string::npos);
  EXPECT_EQ(text->find("PARTICIPACAO SOCIETARIA"), std::string::npos);
}

TEST_F(PrintScreens, ReprintNeedsAFileAndAGroupMustExist) {
  h.keys("Enter");
  print_command(ui, s, 52);
  EXPECT_TRUE(boxed("Gere antes o arquivo a ser impresso! "));

  taxpayers(1);
  s.config.queimp = 1;
  s.config.quecon = GROUP;
  // "Usar um Grupo criado", a name that has no file.
  h.keys("Right Enter");
  h.type("../clientes");
  h.keys("Enter Enter");
  print_command(ui, s, 51);
  EXPECT_TRUE(boxed("Grupo não encontrado!"));
  EXPECT_FALSE(std::filesystem::exists(print_file()));
}

TEST_F(PrintScreens, RegisterLabelsOnNaoDosAskTheGeometryAndKeepIt) {
  const std::vector<std::string> cpfs = taxpayers(2);
  s.config.queimp = REGISTER;
  s.config.quemod = 1;  // labels
  s.config.quecon = ALL;
  printer(kNaoDos);
  std::string geometry;
  // Normal pitch; margin 2, top 1, 7 lines a label, 60 a page; by CPF; every status; any tax;
  // then whatever is shown after the run is closed.
  h.keys("N");
  h.when_idle([&](term::HeadlessBackend& b) {
    const std::string now = screen();
    if (geometry.empty() && now.find("Configura a etiqueta") != std::string::npos) {
      geometry = now;
      b.keys("2 Enter 1 Enter 7 Enter 6 0");  // a full field goes on by itself
    } else if (now.find("(6) pelo valor cobrado") != std::string::npos) {
      b.keys("1 Enter");
    } else if (now.find("Todos os Estatus") != std::string::npos) {
      b.keys("S");
    } else if (now.find("Independe o imposto") != std::string::npos) {
      b.keys("1 Enter");
    } else {
      b.keys("Esc");
    }
  });
  print_selected(ui, s);
  h.when_idle(nullptr);
  EXPECT_TRUE(boxed("Reduz os caracteres para imprimir etiquetas?"));
  EXPECT_NE(geometry.find("Informe o número de linhas da etiqueta"), std::string::npos) << geometry;
  auto text = read_file(print_file());
  ASSERT_TRUE(text);
  // Top offset 1, the normal-pitch code at column 0 and the name from margin + 1.
  EXPECT_EQ(text->substr(0, 5), "\r\n\x12  ") << *text;
  EXPECT_EQ(int(s.config.MARESQ.whole()), 2);
  EXPECT_EQ(int(s.config.LINETI.whole()), 7);
  auto stored = store::find_config(s);
  ASSERT_TRUE(stored);
  EXPECT_EQ(int(stored->INIFOL.whole()), 1);
}

// The cash book asks its months ("Faixa de meses" April to December), the page per month and
// the balance brought forward, and prints the book with them.
TEST_F(PrintScreens, CashBookAsksItsMonths) {
  decl::Declaration d = decl::make_demo_declaration(31, 0);
  d.vars.CAL_AUTO = base::Decimal(3);
  for (auto [month, text, amount] : {std::tuple{2u, "CONSULTA DE FEVEREIRO", 300}, std::tuple{5u, "CONSULTA DE MAIO", 80}}) {
    store::imp02::Record r;
    r.CPF = d.vars.CPF, r.I1_1 = "F", r.I1_11 = "S", r.I1_2 = text, r.I1_4 = base::Decimal(amount);
    r.DT_LC = base::Date(2018, month, 10);
    d.IMP02.push_back(r);
  }
  ASSERT_TRUE(decl::SALVATUDO(s, d, {}, {}));
  store::close_all_but_mark(s);
  s.config.queimp = CASHBOOK;
  s.config.quecon = ALL;
  printer(kNoPrinter);
  h.keys("Enter");  // CPF order
  std::vector<std::string> asked;
  h.when_idle([&](term::HeadlessBackend& b) {
    const std::string now = screen();
    auto first_time = [&](const char* text) {
      if (now.find(text) == std::string::npos || std::count(asked.begin(), asked.end(), text)) return false;
      asked.push_back(text);
      return true;
    };
    if (now.find("Texto a ser impresso") != std::string::npos) {
      b.when_idle(nullptr);
      b.keys("Esc");
    } else if (first_time("do mês")) {
      b.keys("4 Enter 1 2");
    } else if (first_time("Faixa de meses")) {
      b.keys("Right Right Enter");
    } else if (first_time("Avança página") || first_time("saldo anterior")) {
      b.keys("S");
    } else {
      b.when_idle(nullptr);
      ADD_FAILURE() << now;
      b.keys("Esc");
    }
  });
  print_selected(ui, s);
  EXPECT_EQ(asked.size(), 4u);
  auto text = read_file(print_file());
  ASSERT_TRUE(text);
  // The start month's block comes first, empty, on a page of its own.
  EXPECT_NE(text->find("Ref. Abr/2018 Pag. 001"), std::string::npos) << *text;
  EXPECT_NE(text->find("Ref. Mai/2018 Pag. 002"), std::string::npos);
  EXPECT_NE(text->find("    01/05/18 Saldo Anterior"), std::string::npos);
  EXPECT_NE(text->find("CONSULTA DE MAIO"), std::string::npos);
  EXPECT_EQ(text->find("CONSULTA DE FEVEREIRO"), std::string::npos);
}

}  // namespace
}  // namespace kardo::print
