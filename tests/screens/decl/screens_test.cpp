// The declaration screens run headless: choosing a taxpayer (found, in another folder, not
// found, open elsewhere, recovery), the open declaration's items and their refusals, saving
// on request, automatically and when leaving, and the figures of the selection's windows.
#include "screens/decl/screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "darf/selic.h"
#include "decl/demo.h"
#include "screens/decl/details.h"
#include "decl/workset.h"
#include "store/files.h"
#include "store/records.h"
#include "support/screen_session.h"

namespace kardo::decl {
namespace {

using namespace base::literals;
using base::Decimal;
namespace fs = std::filesystem;

std::string u8(std::string_view cp) { return base::cp850_to_utf8(cp); }

// A data folder with demo taxpayers, and terminal 01 started on it with a headless screen.
class ScreensTest : public testing_support::ScreenSession {
 protected:
  ScreensTest() : ScreenSession(base::Date(2019, 6, 10)) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_terminal());
    s.config.OPCFIM = 1;  // closing a declaration ends the selection
    for (uint32_t i = 0; i < 3; ++i) {
      Declaration d = make_demo_declaration(11, i);
      d.IMP03.clear();  // no dependants unless a test adds them
      ASSERT_TRUE(SALVATUDO(s, d, {}, tax.engines()));
      cpfs.push_back(d.vars.CPF);
    }
  }

  // A field of the register record of `cpf` in `folder` (the current one by default).
  std::string register_field(const std::string& cpf, const char* name, std::string folder = {}) {
    if (folder.empty()) folder = s.folders.LOCARQ;
    auto t = xbase::Table::open(xbase::Env::posix(), folder + "IMP0919.DBF", xbase::Share::SHARED, true);
    if (!t) return "<no register>";
    const int fc = (*t)->field_index("CPF"), f = (*t)->field_index(name);
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip())
      if ((*t)->raw(fc) == cpf) return std::string(base::ALLTRIM((*t)->text(f)));
    return "<none>";
  }
  void set_register_field(const std::string& cpf, const char* name, const std::string& value) {
    ASSERT_TRUE(store::ABERTURA(s, 9));
    s.current = 9;
    xbase::Table& t = *s.table(9);
    ASSERT_TRUE(t.set_order(1));
    ASSERT_TRUE(t.seek(cpf));
    ASSERT_TRUE(t.found());
    ASSERT_TRUE(store::REC_LOCK(s, 5));
    ASSERT_TRUE(t.set_text(t.field_index(name), value));
    ASSERT_TRUE(t.unlock());
    s.close_slot(9);
  }
  int usolog_rows() {
    auto t = xbase::Table::open(xbase::Env::posix(), s.folders.ARQDEF + "USOLOG.DBF", xbase::Share::SHARED, true);
    return t ? int((*t)->record_count()) : 0;
  }
  // The CPF typed digit by digit.
  static std::string typed(const std::string& cpf) {
    std::string keys;
    for (char ch : cpf) keys += std::string(1, ch) + " ";
    return keys;
  }

  tax::DeclarationEngines tax;
  std::vector<std::string> cpfs;
  ScreenContext c{ui, s, {}, {}};
};

TEST_F(ScreensTest, OpenSaveWithAltWAndLeaveClearsTheMark) {
  const std::string cpf = cpfs[1];
  // The CPF, Enter: the declaration opens with its first menu down; Esc closes the menu.
  h.keys(typed(cpf) + "Enter Esc Alt+W");
  std::string mark_after_alt_w;
  h.when_idle([&](term::HeadlessBackend& b) {
    if (!mark_after_alt_w.empty()) return;
    mark_after_alt_w = register_field(cpf, "NUSUAT");
    // The identification form's look-ups of occupations and natures open their tables.
    EXPECT_TRUE(store::ABERTURA(s, 58));
    EXPECT_TRUE(store::ABERTURA(s, 59));
    b.keys("Alt+T");  // leaves saving without asking
  });
  DECLARA(c, 11);
  EXPECT_EQ(mark_after_alt_w, "01");  // an intermediate save keeps the terminal's mark
  EXPECT_EQ(register_field(cpf, "NUSUAT"), "");
  EXPECT_EQ(usolog_rows(), 2);  // the period up to Alt W and the one up to leaving
  EXPECT_EQ(s.config.ult_cpf, cpf);
  // Back at the main menu the terminal holds only its mark: the work copies, the register and
  // the look-up tables are closed, so another terminal may re-index or reorganise them.
  for (int slot = 1; slot < store::Session::kSlots; ++slot) {
    if (slot == 50) continue;
    EXPECT_EQ(s.table(slot), nullptr) << "slot " << slot;
  }
}

TEST_F(ScreensTest, NotFoundAnywhereAsksToRegister) {
  const std::string cpf = "11144477735";
  // No: the selection ends.
  h.keys(typed(cpf) + "Enter N");
  DECLARA(c, 11);
  EXPECT_TRUE(boxed("em nenhuma das Pastas indicadas. Inclui?"));
  EXPECT_EQ(register_field(cpf, "CPF"), "<none>");
  // Yes: a new taxpayer, saved when the declaration is left.
  h.keys(typed(cpf) + "Enter S Esc Alt+T");
  DECLARA(c, 11);
  EXPECT_EQ(register_field(cpf, "CPF"), cpf);
  EXPECT_EQ(register_field(cpf, "NUSUAT"), "");
}

TEST_F(ScreensTest, FoundInAnotherListedFolderMakesItCurrent) {
  // A second folder with one taxpayer, listed in the terminal's folder list.
  const std::string other = dir.path() + "/outra/";
  fs::create_directories(other);
  const std::string home = s.folders.LOCARQ;
  s.folders.LOCARQ = other;
  Declaration d = make_demo_declaration(12, 0);
  ASSERT_TRUE(SALVATUDO(s, d, {}, tax.engines()));
  s.folders.LOCARQ = home;
  xbase::Table& list = *s.table(50);
  ASSERT_TRUE(list.append_blank());
  ASSERT_TRUE(list.set_text(list.field_index("DIRETOR"), store::without_slash(other)));
  ASSERT_TRUE(list.commit());

  h.keys(typed(d.vars.CPF) + "Enter Esc Alt+T");
  DECLARA(c, 11);
  EXPECT_EQ(s.folders.LOCARQ, other);
  EXPECT_EQ(std::string(base::RTRIM(s.config.ROTADOANO)), "outra");  // inside the data folder: relative
  EXPECT_EQ(register_field(d.vars.CPF, "NUSUAT", other), "");
  EXPECT_FALSE(boxed("Inclui?"));
}

TEST_F(ScreensTest, OpenOnAnotherTerminalWarnsAndNoLeavesItAlone) {
  const std::string cpf = cpfs[0];
  set_register_field(cpf, "NUSUAT", "07");
  h.keys(typed(cpf) + "Enter N");
  DECLARA(c, 11);
  EXPECT_TRUE(boxed("está ou ficou aberta no terminal 07"));
  EXPECT_EQ(register_field(cpf, "NUSUAT"), "07");
  EXPECT_NE(work_set_state(s)->cpf, cpf);  // nothing loaded
}

TEST_F(ScreensTest, AbnormalEndOffersRecoveryOfTheDataAsLastWorked) {
  const std::string cpf = cpfs[2];
  {
    // An opening that never ended: the work set holds a changed name, the tables the old one.
    OpenDeclaration o;
    ASSERT_TRUE(INIC_VAR(s, o.d, cpf, {}, o.tax.engines()));
    o.d.vars.NOMECONTR = "NOME COMO TRABALHADO";
    ASSERT_TRUE(SALVATUDO(s, o.d, {.final = false}, o.tax.engines()));
    set_register_field(cpf, "NOMECONTR", "NOME COMO SALVO");
  }
  h.keys(typed(cpf) + "Enter S Esc Alt+T");
  DECLARA(c, 11);
  EXPECT_TRUE(boxed("Deseja recuperar as últimas informações trabalhadas?"));
  EXPECT_EQ(register_field(cpf, "NOMECONTR"), "NOME COMO TRABALHADO");
  EXPECT_EQ(register_field(cpf, "NUSUAT"), "");
}

TEST_F(ScreensTest, RegisterListByNameShowsTheNamesInOrder) {
  // F1: the register list in name order, opening on the register's row (the last in that
  // order here), the rows before it filling the page.
  std::vector<std::string> names;
  h.keys("F1");
  h.when_idle([&](term::HeadlessBackend& b) {
    if (!names.empty()) return;
    for (int r = 6; r < 6 + int(cpfs.size()); ++r) names.push_back(u8(b.shown().row_text(r)).substr(3, 21));
    b.keys("Esc Esc");
  });
  DECLARA(c, 11);
  ASSERT_EQ(names.size(), cpfs.size());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << names[0] << " / " << names[1] << " / " << names[2];
  EXPECT_NE(names[0].find_first_not_of(' '), std::string::npos);
}

TEST_F(ScreensTest, RecoverLastWithoutAWorkSet) {
  fs::remove(dir / "TMP_SET01.TXT");  // the demo saves left a work set
  h.keys("F4 Enter Esc");
  DECLARA(c, 11);
  EXPECT_TRUE(boxed("Impossível recuperar o último CPF."));
}

// F4 on a last CPF that no register holds names that CPF in the question to register it.
TEST_F(ScreensTest, RecoverLastNotRegisteredNamesTheCpf) {
  const fs::path state = dir / "TMP_SET01.TXT";
  std::string text;
  {
    std::ifstream in(state);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t at = text.find(cpfs[2]);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, cpfs[2].size(), "11144477735");
  std::ofstream(state) << text;
  h.keys("F4 N");
  DECLARA(c, 11);
  ASSERT_FALSE(h.boxes().empty());
  EXPECT_EQ(u8(h.boxes().back().lines[0]), "CPF 111.444.777-35");
  EXPECT_TRUE(boxed("em nenhuma das Pastas indicadas. Inclui?"));
}

// Leaving a declaration puts back the screen it opened over: the selection that follows is
// on the main screen, with no frame or clock of the declaration left around it.
TEST_F(ScreensTest, LeavingPutsBackTheScreenUnderTheDeclaration) {
  s.config.OPCFIM = 0;  // closing goes back to the selection
  for (int r = 0; r < 24; ++r) ui.screen().write(r, 0, std::string(80, char('a' + r)), 7);
  const term::Screen before = ui.screen();
  h.keys(typed(cpfs[1]) + "Enter Esc Alt+T");
  bool checked = false;
  h.when_idle([&](term::HeadlessBackend& b) {
    b.when_idle(nullptr);
    checked = true;
    for (int r = 0; r < 24; ++r) {
      if (r >= 5 && r <= 15) continue;  // the selection window
      EXPECT_EQ(b.shown().row_text(r), before.row_text(r)) << r;
    }
    b.keys("Esc");
  });
  DECLARA(c, 11);
  EXPECT_TRUE(checked);
}

TEST_F(ScreensTest, WrongCheckDigitIsRefusedAndABlankCpfMovesToTheName) {
  // 111.444.777-36 is refused (the cursor stays); clearing it lets a name be typed, which
  // the register finds by its beginning.
  std::string name(base::RTRIM(register_field(cpfs[0], "NOMECONTR")));
  std::string keys = typed("11144477736") + "Enter Enter Home Ctrl+Y Enter ";
  for (char ch : name.substr(0, 6)) keys += ch == ' ' ? "Space " : std::string(1, ch) + " ";
  h.keys(keys + "Enter Esc Alt+T");
  DECLARA(c, 11);
  EXPECT_EQ(s.config.ult_cpf, cpfs[0]);
}

// An open declaration of the first demo taxpayer, loaded as the selection loads it.
class OpenTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    o.clock.start(clock);
    ASSERT_TRUE(INIC_VAR(s, o.d, cpfs[0], {}, o.tax.engines()));
  }
  OpenDeclaration o;
};

TEST_F(OpenTest, ItemsSetTheirFormAndPresetsOrAreRefused) {
  struct Case {
    int item;
    std::function<void(Vars&)> setup;
    int tela;             // 0: refused
    std::string message;  // the refusal, UTF-8
  } cases[] = {
      {11, {}, 1, ""},
      {13, {}, 0, "Sem dependentes para usar essa opção"},
      {22, {}, 0, "Sem dependentes para usar essa opção"},
      {44, {}, 0, "As doações para o ECA só é permitido até 30/04/2019"},  // June: past the deadline
      {45, {}, 0, "Herdeiros só em declaração final de espólio"},
      {45, [](Vars& v) { v.DecFinal = "S"; }, 4, ""},
      {52, {}, 23, ""},
      {55, {}, 22, ""},
      {57, [](Vars& v) { v.DecSaida = "S"; }, 0, " e não pode, portanto, ser uma de Espólio"},
      {58, [](Vars& v) { v.DecFinal = "S"; }, 0, " e não pode, portanto, ser uma de Saída definitiva"},
      {84, {}, 8, ""},
      {92, {}, 9, ""},
      {101, [](Vars& v) { v.TEMRURAL = "N"; }, 0, "Esse contribuinte não esta selecionado que tenha necessidade"},
      {102, [](Vars& v) { v.TEMRURAL = "S"; v.ATV_BRASIL = "N"; }, 0, "As receitas e despesas da atividade no exterior"},
      {104, [](Vars& v) { v.TEMRURAL = "S"; }, 15, ""},
      {72, {}, 10, ""},
  };
  const Vars original = o.d.vars;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.item);
    o.d.vars = original;
    o.TELA = 0;
    if (k.setup) k.setup(o.d.vars);
    if (!k.message.empty()) h.keys("Enter");
    const size_t boxes = h.boxes().size();
    EXPECT_EQ(MENUCOMUM(c, o, k.item), k.tela != 0);
    EXPECT_EQ(o.TELA, k.tela);
    if (k.message.empty()) {
      EXPECT_EQ(h.boxes().size(), boxes);
    } else {
      ASSERT_GT(h.boxes().size(), boxes);
      std::string shown;
      for (const std::string& l : h.boxes().back().lines) shown += u8(l) + "\n";
      EXPECT_NE(shown.find(k.message), std::string::npos) << shown;
    }
  }
  o.d.vars = original;
  MENUCOMUM(c, o, 12);
  EXPECT_EQ(o.I1_1, "A");
  EXPECT_EQ(o.I1_11, "S");
  MENUCOMUM(c, o, 84);
  EXPECT_EQ(o.TIPO_BEM, 5);  // foreign currency is kind 5
  MENUCOMUM(c, o, 92);
  EXPECT_EQ(o.TIPO_BEM, 4);
  EXPECT_EQ(o.DAY_TRADE, "2");
}

TEST_F(OpenTest, TheGainsMenuFollowsTheDependants) {
  auto gains = [&] {
    for (const ui::MenuItem& m : CREATEMAINMENU(o))
      if (m.text == "&Ganho") return m.items.size();
    return size_t(0);
  };
  EXPECT_EQ(gains(), 8u);
  o.QTD_DEP = 1;
  EXPECT_EQ(gains(), 17u);
  // Every text and hint is code page 850: an accented letter left in UTF-8 would show its
  // lead byte, a box-drawing character ("├" or "┬").
  for (const ui::MenuItem& m : CREATEMAINMENU(o))
    for (const ui::MenuItem& i : m.items)
      for (const std::string& text : {i.text, i.hint})
        EXPECT_EQ(text.find_first_of("\xC2\xC3"), std::string::npos) << u8(text);
}

TEST_F(OpenTest, JointDeclarationRefusesTheSpouseForm) {
  store::imp03::Record spouse;
  spouse.CODIDEPEN = 11;
  spouse.CPFDEPEN = "52998224725";
  o.d.IMP03.push_back(spouse);
  o.d.vars.CPFCONJU = "11144477735";
  o.d.vars.I9_4 = "S";
  o.d.vars.I13_1C = Decimal(500);
  h.keys("Enter Enter");
  EXPECT_FALSE(MENUCOMUM(c, o, 56));
  EXPECT_TRUE(boxed("O cpf do conjuge nos dependentes está diferente"));
  EXPECT_TRUE(boxed("Essa declaração é uma declaração em conjunto!"));
  EXPECT_EQ(o.d.vars.I9_4, "N");
  EXPECT_TRUE(o.d.vars.I13_1C.is_zero());
}

TEST_F(OpenTest, LeavingAsksAndAProtectedDeclarationIsNeverSaved) {
  struct Case {
    int item;
    std::string keys;
    bool leaves;
    std::string ignore;
  } cases[] = {
      {17, "S", true, ""},        // Sim: save and leave
      {17, "N", false, ""},       // Não: back to the declaration
      {17, "Esc S", true, "I"},   // Cancelar, confirmed: leave without saving
      {17, "Esc N", false, ""},
      {111, "", true, ""},        // Alt T: no question
      {112, "S", true, "I"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.item) + " " + k.keys);
    o.LSAI = false;
    o.CIGNORE.clear();
    if (!k.keys.empty()) h.keys(k.keys);
    SAI_DA_DEC(c, o, k.item);
    EXPECT_EQ(o.LSAI, k.leaves);
    EXPECT_EQ(o.CIGNORE, k.ignore);
  }
  s.define.STATRAVA = 5;
  o.d.vars.ESTATUS = 5;
  o.LSAI = false;
  o.CIGNORE.clear();
  h.keys("Enter");
  SAI_DA_DEC(c, o, 111);
  EXPECT_TRUE(boxed("Não é permitido salvar qualquer modificação!"));
  EXPECT_EQ(o.CIGNORE, "I");
}

TEST_F(OpenTest, AutomaticSaveAfterItsMinutes) {
  s.define.TEMP_SAL = 15;
  const int before = usolog_rows();
  clock.advance(std::chrono::minutes(14));
  auto_save(c, o);
  EXPECT_EQ(usolog_rows(), before);
  clock.advance(std::chrono::minutes(1));
  auto_save(c, o);
  EXPECT_EQ(usolog_rows(), before + 1);
  EXPECT_EQ(register_field(cpfs[0], "NUSUAT"), "01");
  EXPECT_GE(o.d.vars.TEM_USO.whole(), 15 * 60);
  EXPECT_EQ(register_field(cpfs[0], "TEM_USO"), std::to_string(o.d.vars.TEM_USO.whole()));

  // A protected declaration is passed by in silence; a save only at the end never runs.
  s.define.STATRAVA = 3;
  o.d.vars.ESTATUS = 3;
  clock.advance(std::chrono::minutes(20));
  const size_t boxes = h.boxes().size();
  auto_save(c, o);
  EXPECT_EQ(h.boxes().size(), boxes);
  EXPECT_EQ(usolog_rows(), before + 1);
  o.d.vars.ESTATUS = 0;
  s.define.TEMP_SAL = 99;
  auto_save(c, o);
  EXPECT_FALSE(SAL_DEC(c, o));
  EXPECT_EQ(usolog_rows(), before + 1);
}

TEST_F(OpenTest, ClosingSendsOnlyAsTheSettingsAsk) {
  struct Case {
    int OPTTRAN, SOESTE, ESTATUS;
    std::string irpf;
    bool warned, folder_missing;
  } cases[] = {
      {0, 0, 0, "irpf/", false, false},
      {1, 0, 4, "irpf/", true, false},
      {2, 7, 4, "irpf/", false, false},  // only declarations of status 7
      {2, 7, 7, "irpf/", true, false},
      {1, 0, 0, "", false, true},         // no folder of the official program
  };
  ::setenv("KARDO_IHASH", "", 1);  // no hashing tool: the export is written, not stamped
  for (const Case& k : cases) {
    std::filesystem::remove_all(dir.path() + "/irpf");
    std::filesystem::create_directories(dir.path() + "/irpf");
    SCOPED_TRACE(std::to_string(k.OPTTRAN) + " " + std::to_string(k.ESTATUS));
    ASSERT_TRUE(INIC_VAR(s, o.d, cpfs[0], {}, o.tax.engines()));
    s.config.OPTTRAN = k.OPTTRAN;
    s.config.SOESTE = k.SOESTE;
    o.d.vars.ESTATUS = k.ESTATUS;
    o.d.vars.QTD_QUOTA = 0;
    o.d.vars.SALDO = 0;
    s.folders.LOCIRPF = k.irpf.empty() ? "" : dir.path() + "/" + k.irpf;
    const size_t boxes = h.boxes().size();
    if (k.warned) h.keys("Enter Enter");  // the warning, then the export written but not stamped
    if (k.folder_missing) h.keys("Enter");
    ASSERT_TRUE(close_saving(c, o));
    std::string shown;
    for (size_t i = boxes; i < h.boxes().size(); ++i) shown += u8(h.boxes()[i].lines[0]) + "\n";
    EXPECT_EQ(shown.find("Evite enviar declarações para a Receita") != std::string::npos, k.warned) << shown;
    EXPECT_EQ(shown.find("Preencha abaixo em Pasta do IRPF") != std::string::npos, k.folder_missing) << shown;
    EXPECT_EQ(shown.find("NÃO foi carimbada") != std::string::npos, k.warned) << shown;
    const std::string doc = dir.path() + "/irpf/" + cpfs[0] + "/" + cpfs[0] + ".xml";
    EXPECT_EQ(std::filesystem::exists(doc), k.warned);
    EXPECT_EQ(register_field(cpfs[0], "NUSUAT"), "");
  }
  ::unsetenv("KARDO_IHASH");
}

TEST(WorkClock, PeriodsAccumulateAndIdleTimeIsDropped) {
  base::FixedClock clock(base::Date(2019, 6, 10), 23, 50, 0);
  Vars v;
  v.TEM_USO = 100;
  WorkClock w;
  w.start(clock);
  clock.advance(std::chrono::minutes(20));  // past midnight
  EXPECT_EQ(w.elapsed(v, clock), 100 + 20 * 60);
  WorkClock::Period p = w.close_period(v, clock);
  EXPECT_EQ(v.TEM_USO, Decimal(100 + 20 * 60));
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::minutes>(p.end - p.start).count(), 20);
  // Stopped with Alt H, the clock does not run.
  w.toggle(v, clock);
  clock.advance(std::chrono::minutes(30));
  EXPECT_EQ(w.elapsed(v, clock), 100 + 20 * 60);
  w.toggle(v, clock);
  clock.advance(std::chrono::minutes(1));
  EXPECT_EQ(w.elapsed(v, clock), 100 + 21 * 60);
  // A key after 10 minutes without one (TEMP_DES 5): the clock stopped 5 minutes after the
  // last key, so only those 5 count.
  clock.advance(std::chrono::minutes(9));
  w.key_pressed(v, clock, 5);
  EXPECT_EQ(w.elapsed(v, clock), 100 + 25 * 60);
}

TEST(SelectionFigures, AgeAndBirthdayNotice) {
  EXPECT_EQ(age_at_year_end(base::Date(1980, 3, 15)).years, 38);
  EXPECT_EQ(age_at_year_end(base::Date(1980, 3, 15)).months, 9);
  struct Case {
    base::Date birth, today;
    std::string notice;
  } cases[] = {
      {{1980, 6, 10}, {2019, 6, 10}, "Faz Aniversário Hoje  "},
      {{1980, 6, 11}, {2019, 6, 10}, "Faz Aniversário Amanha"},
      {{1980, 7, 1}, {2019, 6, 30}, "Faz Aniversário Amanha"},
      {{1980, 6, 16}, {2019, 6, 12}, "Aniversário no Domingo"},  // 16/06/2019 is a Sunday
      {{1980, 6, 14}, {2019, 6, 10}, "Aniversário na Sexta  "},
      {{1980, 6, 12}, {2019, 6, 10}, "Aniversário na Quarta "},
      {{1980, 6, 17}, {2019, 6, 10}, ""},
      {{1980, 6, 9}, {2019, 6, 10}, ""},
      {{1980, 5, 12}, {2019, 6, 10}, ""},
  };
  for (const Case& k : cases) EXPECT_EQ(u8(birthday_notice(k.birth, k.today)), k.notice) << k.birth.DTOC();
}

}  // namespace
}  // namespace kardo::decl
