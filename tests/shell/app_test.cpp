// The interactive program run headless: start-up edge cases, the main loop's keys, menu
// dispatch and the data effects of the commands the dispatcher carries out itself.
#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>
#include <sstream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "darf/selic.h"
#include "shell/app.h"
#include "shell/menu.h"
#include "decl/workset.h"
#include "menu_fixture.h"
#include "shell_test_util.h"
#include "decl/folder_job.h"
#include "store/abertura.h"
#include "store/files.h"
#include "store/install.h"
#include "tax/engines.h"
#include "store/configura.h"
#include "store/records.h"
#include "term/headless.h"
#include "ui/screen_operator.h"

namespace kardo::shell {
namespace {

using namespace base::literals;
namespace fs = std::filesystem;
using testing_util::env_of;

std::string u8(std::string_view cp) { return base::cp850_to_utf8(cp); }

// The CONFIG record of terminal `nusu` as stored in the data folder `dir`.
std::optional<store::config::Record> stored_config(const fs::path& dir, const std::string& nusu) {
  base::FixedClock clock(base::Date(2019, 6, 10));
  base::ScriptedOperator op(clock);
  store::Session s(op, xbase::Env::posix());
  s.NUSU = nusu;
  s.folders.ARQDEF = dir.string() + "/";
  return store::find_config(s);
}

// A data folder made by the batch installation, shared by the tests of one fixture.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kardo-app-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ostringstream out, err;
    ASSERT_EQ(run_batch({"init", "--data", dir_.string()}, env_of({}), out, err), 0) << err.str();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // One run of the program with `keys` scripted; the boxes it showed.
  struct Run {
    int rc = 0;
    std::vector<term::HeadlessBackend::BoxRecord> boxes;
    bool showed(std::string_view utf8) const {
      for (const auto& b : boxes)
        for (const auto& l : b.lines)
          if (u8(l).find(utf8) != std::string::npos) return true;
      return false;
    }
  };
  Run run(std::vector<std::string> args, std::map<std::string, std::string> env, std::string_view keys,
          base::Date day = base::Date(2019, 6, 10), int hour = 10, int minute = 0, bool network = false) {
    term::HeadlessBackend h;
    if (!keys.empty()) h.keys(keys);
    if (idle_) h.when_idle(idle_);
    term::Terminal terminal(h);
    base::FixedClock clock(day, hour, minute, 0);
    ui::Ui ui(terminal, clock);
    ui::ScreenOperator op(ui);
    store::Session s(op, xbase::Env::posix());
    StartArgs a;
    a.args = std::move(args);
    if (!env.count("DIR2019")) env["DIR2019"] = dir_.string();
    a.env = env_of(env);
    a.current_folder = dir_.string();
    a.is_network_folder = [network](const std::string&) { return network; };
    Run r;
    r.rc = run_program(ui, s, a);
    r.boxes = h.boxes();
    return r;
  }

  std::optional<store::config::Record> config_of(const std::string& nusu) { return stored_config(dir_, nusu); }
  // Whether table `file` of the data folder has a row of terminal `nusu`.
  bool has_terminal_row(const std::string& file, const std::string& nusu) {
    auto t = xbase::Table::open(xbase::Env::posix(), (dir_ / file).string(), xbase::Share::SHARED, true);
    if (!t) return false;
    int f = (*t)->field_index("NRO_TERM");
    for (base::Status st = (*t)->go_top(); st && !(*t)->eof(); st = (*t)->skip())
      if (base::RTRIM((*t)->raw(f)) == nusu) return true;
    return false;
  }

  fs::path dir_;
  std::function<void(term::HeadlessBackend&)> idle_;  // the idle hook of the next run, if any
};

// Back on the menu bar after a command that read fields, the cursor is not left blinking where
// the last field was: the main loop waits with it hidden.
TEST_F(AppTest, MainLoopWaitsWithTheCursorHidden) {
  std::optional<term::CursorShape> waiting;
  idle_ = [&](term::HeadlessBackend& h) {
    if (waiting) return;
    waiting = h.shown().cursor_shape();
    h.keys("Esc S");
  };
  Run r = run({"3"}, {}, "Alt+O e Enter Esc");  // the e-mail settings, left with Esc
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(waiting, term::CursorShape::HIDDEN);
}

TEST(TerminalNumber, ArgumentAndVariable) {
  struct Case {
    std::optional<std::string> arg, var;
    std::optional<std::string> number;
    bool ask, note;
  } cases[] = {
      {std::nullopt, std::nullopt, "00", true, false},
      {"3", "7", "07", false, false},
      {"3", "xterm-256color", "03", false, true},  // a desktop terminal's name is ignored, with a note
      {std::nullopt, "12", "12", false, false},
      {"5", std::nullopt, "05", false, false},
      {"123", std::nullopt, std::nullopt, false, false},
      {"a1", std::nullopt, std::nullopt, false, false},
      {"3", "", "03", false, false},
  };
  for (const Case& c : cases) {
    TerminalChoice t = choose_terminal(c.arg, c.var);
    SCOPED_TRACE(c.arg.value_or("-") + " / " + c.var.value_or("-"));
    EXPECT_EQ(t.number, c.number);
    if (c.number) {
      EXPECT_EQ(t.ask, c.ask);
    }
    EXPECT_EQ(!t.note.empty(), c.note);
  }
}

TEST(BackupReminder, Dates) {
  struct Case {
    base::Date today, last;
    bool due;
  } cases[] = {
      {{2019, 3, 10}, {2019, 3, 5}, true},
      {{2019, 3, 10}, {2019, 3, 7}, false},   // three days
      {{2019, 3, 10}, {2019, 3, 6}, true},    // four days
      {{2019, 5, 2}, {2019, 1, 2}, false},    // from May on
      {{2020, 3, 10}, {2019, 3, 1}, false},   // another year
      {{2019, 4, 30}, {}, true},              // never backed up
  };
  for (const Case& c : cases) EXPECT_EQ(backup_due(c.today, c.last), c.due) << c.today.DTOC();
}

// LOCIRPF follows ROTAJAVA alone: a blank ROTAJAVA sends nothing whatever the other folders
// hold (it once read ROTARECEI and sent to "/").
TEST(OfficialProgramFolder, FollowsRotajava) {
  struct Case { const char* rotajava; const char* rotarecei; const char* expected; } cases[] = {
      {"", "/opt/irpf", ""}, {" /opt/irpf ", "", "/opt/irpf/"}, {"/opt/irpf/", "/x", "/opt/irpf/"}};
  for (const Case& c : cases) {
    store::config::Record r;
    r.ROTAJAVA = base::PADR(c.rotajava, 80), r.ROTARECEI = base::PADR(c.rotarecei, 80);
    EXPECT_EQ(official_program_folder(r), c.expected) << c.rotajava;
  }
}

TEST(Reminders, FireWhenTheirMinuteHasCome) {
  term::HeadlessBackend h;
  h.keys("Enter Enter");
  term::Terminal terminal(h);
  base::FixedClock clock(base::Date(2019, 3, 10), 14, 29, 30);
  ui::Ui ui(terminal, clock);
  std::vector<Reminder> list{{1430, std::string("Reunião"_cp)}, {1600, "Depois"}};
  fire_reminders(ui, list);
  EXPECT_EQ(list.size(), 2u);
  // The key or tick that looks next comes a minute late: the reminder still shows, once.
  clock.advance(std::chrono::seconds(100));
  fire_reminders(ui, list);
  fire_reminders(ui, list);
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_EQ(u8(h.boxes()[0].lines[0]), "ATENÇÃO - 14:31 Reunião");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].hhmm, 1600);
}

TEST_F(AppTest, FirstStartOfATerminalCreatesItsRecords) {
  Run r = run({"3"}, {{"TERMINAL", "7"}}, "Esc S");
  EXPECT_EQ(r.rc, 0);
  auto c = config_of("07");
  ASSERT_TRUE(c);
  EXPECT_EQ(base::RTRIM(c->NOMEAG), "USUARIO DO TERMINAL 07");
  EXPECT_TRUE(has_terminal_row("CORES.DBF", "07"));
  EXPECT_TRUE(has_terminal_row("LISTAIMP.DBF", "07") || has_terminal_row("ListaIMP.DBF", "07"));
  EXPECT_FALSE(config_of("03"));
}

TEST_F(AppTest, NetworkDriveAsksTheTerminalNumber) {
  const base::Date day(2019, 6, 10);
  // A proposed number is confirmed with Enter; without one the number is typed.
  EXPECT_EQ(run({}, {{"EQUIP", "12"}, {"USUAR", "ANA"}}, "Enter Esc S", day, 10, 0, true).rc, 0);
  EXPECT_TRUE(config_of("12"));
  EXPECT_EQ(run({}, {{"USUAR", "ANA"}}, "8 Enter Esc S", day, 10, 0, true).rc, 0);
  EXPECT_TRUE(config_of("08"));
  // An argument is never asked about.
  EXPECT_EQ(run({"9"}, {}, "Esc S", day, 10, 0, true).rc, 0);
  EXPECT_TRUE(config_of("09"));
}

TEST_F(AppTest, LeavingAsksAndNoGoesBackToTheLoop) {
  // Esc and "No", "&Fim" by its letter and "No", then Alt T and "Yes".
  Run r = run({}, {}, "Esc N Alt+F N Alt+T S");
  EXPECT_EQ(r.rc, 0);
  ASSERT_EQ(r.boxes.size(), 3u);
  EXPECT_EQ(r.boxes[0].answer, "N");
  EXPECT_EQ(r.boxes[1].answer, "N");
  EXPECT_EQ(u8(r.boxes[1].lines[0]), "Confirma saída do programa?");
  EXPECT_EQ(r.boxes[2].answer, "S");
  EXPECT_TRUE(config_of("00"));
}

// The program installs the reference tables a data folder lacks and reaches the main menu.
TEST_F(AppTest, StartOnAnEmptyFolderInstallsTheReferenceTables) {
  const fs::path empty = dir_ / "vazia";
  fs::create_directories(empty);
  Run r = run({}, {{"DIR2019", empty.string()}}, "Esc S");
  EXPECT_EQ(r.rc, 0);
  EXPECT_FALSE(r.showed("Reveja a instalação"));
  ASSERT_FALSE(r.boxes.empty());
  EXPECT_EQ(u8(r.boxes.back().lines[0]), "Confirma saída do programa?");
  for (const char* f : {"CODBENS.DBF", "TABMUNI.DBF", "STATUS.DBF", "CONFIG.DBF"}) EXPECT_TRUE(fs::exists(empty / f)) << f;
}

TEST_F(AppTest, MissingDataFolderFallsBackToTheCurrentFolder) {
  Run r = run({}, {{"DIR2019", (dir_ / "nowhere").string()}}, "Enter Esc S");
  EXPECT_EQ(r.rc, 0);
  EXPECT_TRUE(r.showed("<Dir> " + (dir_ / "nowhere").string() + "não encontrado. Assumindo o padrão!"));
  EXPECT_TRUE(config_of("00"));  // the current folder (the data folder here) was used
}

TEST_F(AppTest, SecondStartOnTheSameTerminalIsRefused) {
  base::FixedClock clock(base::Date(2019, 6, 10));
  base::ScriptedOperator op(clock);
  store::Session first(op, xbase::Env::posix());
  first.NUSU = "04";
  first.folders.ARQDEF = dir_.string() + "/";
  ASSERT_TRUE(store::take_terminal_mark(first));
  Run r = run({"4"}, {}, "Enter");
  EXPECT_EQ(r.rc, 1);
  EXPECT_TRUE(r.showed("O programa Kardo19 no terminal 04 está em uso"));
  // Another number runs.
  EXPECT_EQ(run({"5"}, {}, "Esc S").rc, 0);
}

TEST_F(AppTest, BackupReminderNoStoresTodayYesKeepsTheDate) {
  // First start on 5 March: the new record's last backup is that day.
  ASSERT_EQ(run({"6"}, {}, "Esc S", base::Date(2019, 3, 5)).rc, 0);
  // 10 March: reminded; "Yes" starts the copy of every folder, which asks the drive; giving
  // none copies nothing and keeps the date, so the reminder returns.
  Run yes = run({"6"}, {}, "Enter Enter Esc S", base::Date(2019, 3, 10));
  EXPECT_TRUE(yes.showed(" Atenção   5 dias sem fazer o Backup completo."));
  EXPECT_EQ(config_of("06")->ULTBACK, base::Date(2019, 3, 5));
  // "No": today becomes the last backup, and the next start does not remind.
  Run no = run({"6"}, {}, "Right Enter Esc S", base::Date(2019, 3, 10));
  EXPECT_TRUE(no.showed("dias sem fazer o Backup completo."));
  EXPECT_EQ(config_of("06")->ULTBACK, base::Date(2019, 3, 10));
  Run again = run({"6"}, {}, "Esc S", base::Date(2019, 3, 11));
  EXPECT_FALSE(again.showed("dias sem fazer o Backup completo."));
  // From May on there is no reminder.
  Run may = run({"6"}, {}, "Esc S", base::Date(2019, 5, 20));
  EXPECT_FALSE(may.showed("dias sem fazer o Backup completo."));
}

TEST_F(AppTest, MenuKeysAndCommandsNotBuiltAnswer) {
  // Alt I and the menu's Declaração › Declaração open the taxpayer selection (left with
  // Esc); Opções › cadastro SELIC opens the rates editor (left with Esc); then Esc and leaving.
  Run r = run({}, {}, "Alt+I Esc Alt+D D Esc Alt+O S Esc Esc S");
  EXPECT_EQ(r.rc, 0);
  int boxes = 0;
  for (const auto& b : r.boxes)
    if (u8(b.lines[0]) == "Função não disponível nesta versão.") ++boxes;
  EXPECT_EQ(boxes, 0);
}

// MENUSELECT directly, on a started session (no home folder: the settings' defaults are bare).
class DispatchTest : public testing_util::HeadlessMenuTest {
 protected:
  DispatchTest() : HeadlessMenuTest("app", base::Date(2019, 6, 10)) { home_.clear(); }
};

// The agenda's "Cria ou escolhe usuário" changes the operator: once the agenda is left the
// background's title names the new one, not the one it showed before.
TEST_F(DispatchTest, AgendaLeftWithAnotherOperatorRetitlesTheBackground) {
  script({"Down Down Enter", "Ctrl+Y", "type:BEATRIZ", "Enter", "Esc"});
  MENUSELECT(*app_, 14);
  EXPECT_EQ(base::RTRIM(s_->config.NOMEAG), "BEATRIZ");
  terminal_.present();
  const std::string title = u8(h_.shown().row_text(12));
  EXPECT_NE(title.find(" - BEATRIZ"), std::string::npos) << title;
}

TEST_F(DispatchTest, MenuToReturnToAndOpenDeclarationGuard) {
  struct Case { int command, menu; } cases[] = {{11, 1}, {12, 1}, {28, 2}, {33, 2}, {34, 2}, {41, 3}, {53, 4}, {68, 5}, {71, 6}, {77, 6}};
  // Esc leaves the taxpayer selection (11, 12) and the SELIC rates editor (28); N declines
  // rebuilding the official program's index (68); the copy's notice, then Esc leaves its folder
  // dialog (71); N keeps the archiver's setting (77); Esc leaves the slips' issuer window (33) and
  // the e-mail settings (34); Esc and S answer the letter editor's "Sair do Editor ?" (53).
  h_.keys("Esc Esc Esc Esc Esc Enter Esc S N Enter Esc N");
  for (const Case& c : cases) {
    MENUSELECT(*app_, c.command, 1, 1);
    EXPECT_EQ(app_->NPOSMENU, c.menu) << c.command;
    EXPECT_EQ(app_->OPCAO_1, c.command);
  }
  size_t shown = h_.boxes().size();
  app_->LESTOUNADECL = true;
  MENUSELECT(*app_, 28);
  EXPECT_EQ(h_.boxes().size(), shown);  // nothing while a declaration is open
  EXPECT_EQ(app_->OPCAO_1, 28);
}

// The commands that open a grid or window over the main screen put back what was under them
// when they are left with Esc: the cells and the message line.
TEST_F(DispatchTest, ClosedScreensPutBackWhatWasUnder) {
  for (const char* cpf : {"11144477735", "12345678909"}) {
    base::ScriptedOperator op(*clock_);
    store::Session s(op, xbase::Env::posix());
    s.NUSU = "05";
    s.folders.ARQDEF = s.folders.LOCTRAB = s.folders.LOCARQ = data_ + "/";
    decl::Declaration d;
    decl::LIMPVAR(d.vars);
    d.vars.CPF = cpf;
    d.vars.NOMECONTR = std::string("CONTRIBUINTE ") + cpf;
    d.vars.TEMRURAL = "S", d.vars.ATV_BRASIL = "S";
    d.IMP15.emplace_back();
    ASSERT_TRUE(decl::SALVATUDO(s, d, {}, {}));
  }
  // The screen as an 80 × 25 terminal shows it: the status line over the last row.
  auto shown = [&] {
    std::string out;
    for (int r = 0; r < 24; ++r) out += u8(h_.shown().row_text(r)) + "\n";
    const std::string& status = h_.shown().status();
    return out + u8(status.empty() ? h_.shown().row_text(24) : base::PADR(status, 80)) + "\n";
  };
  struct Case {
    int command, a, b;
  } cases[] = {{16, 1, 1}, {16, 2, 1}, {16, 3, 0}, {27, 1, 0}, {27, 2, 0}, {62, 0, 0}, {14, 0, 0}};
  for (const Case& k : cases) {
    // The main screen: a background a leftover would show on, and a message of its own.
    ui_->screen().fill({1, 0, 24, 79}, 0xB1, 0x17);
    ui_->message_line("Tela principal");
    terminal_.present();
    const std::string before = shown();
    script({"Esc", "Esc", "Esc", "Esc"});
    MENUSELECT(*app_, k.command, k.a, k.b);
    h_.when_idle({});
    terminal_.present();
    EXPECT_EQ(shown(), before) << "command " << k.command << "/" << k.a << "/" << k.b;
  }
}

// Command 40's postcode switch is the one the forms' look-up obeys, for the rest of the run.
TEST_F(DispatchTest, PostcodeSwitchReachesTheLookUp) {
  ASSERT_TRUE(s_->LBUSCACEP);
  h_.keys("S");
  MENUSELECT(*app_, 40, 1);
  EXPECT_FALSE(s_->LBUSCACEP);
  h_.keys("N S");
  MENUSELECT(*app_, 40, 1);
  EXPECT_FALSE(s_->LBUSCACEP);
  MENUSELECT(*app_, 40, 1);
  EXPECT_TRUE(s_->LBUSCACEP);
  EXPECT_EQ(h_.pending(), 0u);
}

TEST_F(DispatchTest, OfficialIndexRebuiltAndFolderSent) {
  const std::string irpf = dir_.string() + "/irpf/";
  fs::create_directories(irpf + "11111111111");
  std::ofstream(irpf + "11111111111/11111111111.xml") << "<classe><copiaIdentificador cpf=\"111.111.111-11\"/></classe>";
  fs::create_directories(irpf + "22222222222");
  s_->folders.LOCIRPF = irpf;
  ::setenv("KARDO_IHASH", "", 1);
  h_.keys("S Enter");
  MENUSELECT(*app_, 68);
  ASSERT_FALSE(h_.boxes().empty());
  const auto& lines = h_.boxes().back().lines;
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(u8(lines[0]), "    Do total de 2 pastas foram:");
  EXPECT_EQ(u8(lines[1]), "    Recuperadas 1 declarações  Nenhuma com o CPF cadastrado no Kardo19");
  EXPECT_EQ(u8(lines[2]), "Não recuperadas 1 sendo:");
  EXPECT_EQ(u8(lines[3]), "   Pasta Vazia  1 sem arquivo XML");
  EXPECT_NE(fs::file_size(irpf + "iddeclaracoes.xml"), 0u);
  // An empty folder: nothing to send, the summary says so.
  h_.keys("Enter Enter");
  MENUSELECT(*app_, 63);
  EXPECT_EQ(u8(h_.boxes().back().lines[2]), "Não transferidas: 0");
  ::unsetenv("KARDO_IHASH");
}

// Menu 39, 1: the bank list edited in its grid; a CNPJ with wrong check digits is refused, a
// right one kept as its digits, and the row the asset details window then offers.
TEST_F(DispatchTest, BankListEditedInItsGrid) {
  h_.type("BANCO TESTE");
  h_.keys("Enter Right");
  h_.type("11222333000100");
  h_.keys("Enter Enter Ctrl+Y");
  h_.type("11222333000181");
  h_.keys("Enter Esc");
  MENUSELECT(*app_, 39, 1);
  EXPECT_TRUE(showed("CNPJ inválido")) << last_box();
  EXPECT_FALSE(showed("Função não disponível"));
  ASSERT_TRUE(store::ABERTURA(*s_, 77));
  xbase::Table& t = *s_->table(77);
  std::vector<std::string> rows;
  for (base::Status st = t.go_top(); st && !t.eof(); st = t.skip())
    if (!t.deleted())
      rows.push_back(std::string(base::RTRIM(t.text(t.field_index("NOME")))) + "|" +
                     std::string(base::RTRIM(t.text(t.field_index("CNPJ")))));
  s_->close_slot(77);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "BANCO TESTE|11222333000181"), rows.end()) << ::testing::PrintToString(rows);
}

// Menu 35 without a version-check address names the key that gives one; an address that does
// not read is shown.
TEST_F(DispatchTest, VersionCheckWithoutAnAddressNamesTheKey) {
  h_.keys("Enter");
  MENUSELECT(*app_, 35);
  ASSERT_FALSE(h_.boxes().empty());
  EXPECT_EQ(u8(h_.boxes().back().lines[0]), "Esta instalação não tem endereço para a verificação de versão.");
  EXPECT_NE(u8(h_.boxes().back().lines[1]).find("URL_VERSAO"), std::string::npos);
  EXPECT_FALSE(showed("Função não disponível"));
  std::ofstream(data_ + "/KARDO.CFG") << "URL_VERSAO=ftp://atualiza\n";
  h_.keys("Enter");
  MENUSELECT(*app_, 35);
  EXPECT_EQ(u8(h_.boxes().back().lines[1]), "ftp://atualiza");
}

// Command 62 checks the marked taxpayers first and sends only those without errors: a marked
// declaration with an error stays out (its findings go into the observation list), an
// unmarked one is neither checked nor sent.
TEST_F(DispatchTest, MarkedTaxpayersCheckedThenSent) {
  const std::string irpf = dir_.string() + "/irpf/";
  fs::create_directories(irpf);
  s_->folders.LOCIRPF = irpf;
  ASSERT_TRUE(store::install_reference_tables(*s_, KARDO_SOURCE_DIR "/data").ok());
  struct Taxpayer { const char* cpf; const char* name; const char* voter_id; };
  {
    decl::FolderJob job(*s_);
    ASSERT_TRUE(job.open());
    tax::DeclarationEngines tax;
    for (Taxpayer t : {Taxpayer{"11144477735", "ANA", "123456789012"}, {"39053344705", "BIA", ""},
                       {"52998224725", "CAIO", "123456789012"}}) {
      decl::Declaration d;
      decl::LIMPVAR(d.vars);
      decl::Vars& v = d.vars;
      v.CPF = t.cpf, v.NOMECONTR = t.name, v.TITULO = t.voter_id;
      v.ENDERECO = "RUA A", v.CEP = "01001-000", v.MUNICIPIO = "SAO PAULO", v.UF = "SP", v.CODMUNI = "7107";
      v.RECIBOANT = "123456789012", v.EBRASIL = "S", v.EMAIL = "a@b.c";
      v.NASCIMENTO = base::Date(1970, 5, 1), v.USAPADRAO = "S", v.CODAT = "31", v.DEBITAUT = "N";
      store::imp02::Record j;
      j.CPF = v.CPF, j.I1_1 = "J", j.I1_2 = "EMPRESA LTDA", j.I1_3 = "11.222.333/0001-81";
      j.I1_4 = base::Decimal(50000);
      d.IMP02.push_back(j);
      ASSERT_TRUE(job.save(d, {.final = true, .batch = true}, tax.engines()));
    }
  }
  store::close_all_but_mark(*s_);
  ::setenv("KARDO_IHASH", "", 1);
  // The warning; marks on ANA and BIA (the first two in CPF order); then every box is answered as it shows
  // (the batch polls the keyboard for Esc between taxpayers, so typed-ahead keys would be read
  // there).
  h_.keys("Enter S S Esc");
  h_.when_idle([](term::HeadlessBackend& h) { h.keys("Enter"); });
  MENUSELECT(*app_, 62);
  h_.when_idle(nullptr);
  ::unsetenv("KARDO_IHASH");
  std::vector<std::string> held;
  for (const auto& b : h_.boxes())
    if (u8(b.caption) == "Conferência antes da transferência")
      for (const auto& l : b.lines) held.push_back(u8(l));
  ASSERT_EQ(held.size(), 3u) << ::testing::PrintToString(held);
  EXPECT_EQ(held[0], "Com erros, não serão transferidas: 1 (veja a relação na tela 11 - F11)");
  EXPECT_EQ(held[1], "  39053344705  BIA  1 erro");
  EXPECT_EQ(held[2], "Serão transferidas: 1");
  EXPECT_EQ(u8(h_.boxes().back().lines[1]), "Gravadas sem o carimbo do programa da receita: 1");
  EXPECT_EQ(u8(h_.boxes().back().lines[2]), "Não transferidas: 0");
  EXPECT_TRUE(fs::exists(irpf + "11144477735/11144477735.xml"));
  EXPECT_FALSE(fs::exists(irpf + "39053344705"));
  EXPECT_FALSE(fs::exists(irpf + "52998224725"));
  // BIA's finding is in the folder's observation list, for form 11.
  ASSERT_TRUE(store::ABERTURA(*s_, 11));
  xbase::Table& notes = *s_->table(11);
  std::vector<std::string> found;
  for (base::Status st = notes.go_top(); st && !notes.eof(); st = notes.skip())
    if (!notes.deleted()) found.push_back(std::string(notes.raw(notes.field_index("CPF"))).substr(0, 11) + " " +
                                          std::string(base::ALLTRIM(notes.raw(notes.field_index("CODERR")))));
  EXPECT_EQ(found, std::vector<std::string>{"39053344705 8"});
  s_->close_slot(11);
}

// Sending every taxpayer without the hashing tool: one closing box lists the declarations not
// stamped, never a box per taxpayer.
TEST_F(DispatchTest, FolderSentWithoutTheHashingToolClosesWithOneBox) {
  const std::string irpf = dir_.string() + "/irpf/";
  fs::create_directories(irpf);
  s_->folders.LOCIRPF = irpf;
  ASSERT_TRUE(store::install_reference_tables(*s_, KARDO_SOURCE_DIR "/data").ok());
  {
    decl::FolderJob job(*s_);
    ASSERT_TRUE(job.open());
    tax::DeclarationEngines tax;
    for (const char* cpf : {"11144477735", "39053344705", "52998224725"}) {
      decl::Declaration d;
      decl::LIMPVAR(d.vars);
      d.vars.CPF = cpf, d.vars.NOMECONTR = "CONTRIBUINTE " + std::string(cpf).substr(0, 3);
      ASSERT_TRUE(job.save(d, {.final = true, .batch = true}, tax.engines()));
    }
  }
  store::close_all_but_mark(*s_);
  ::setenv("KARDO_IHASH", "", 1);
  const size_t before = h_.boxes().size();
  h_.when_idle([](term::HeadlessBackend& h) { h.keys("Enter"); });
  MENUSELECT(*app_, 63);
  h_.when_idle(nullptr);
  ::unsetenv("KARDO_IHASH");
  ASSERT_EQ(h_.boxes().size(), before + 2) << last_box();  // the warning and the closing box
  const auto& lines = h_.boxes().back().lines;
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(u8(lines[1]), "Gravadas sem o carimbo do programa da receita: 3");
  std::string notes;  // a long note goes on over more lines
  for (size_t i = 3; i < lines.size(); ++i) notes += (u8(lines[i]).starts_with("  ") ? u8(lines[i]).substr(1) : "\n" + u8(lines[i]));
  for (const char* who : {"11144477735 CONTRIBUINTE 111: A declaração foi gravada mas NÃO foi carimbada",
                          "39053344705 CONTRIBUINTE 390: A declaração foi gravada mas NÃO foi carimbada",
                          "52998224725 CONTRIBUINTE 529: A declaração foi gravada mas NÃO foi carimbada"})
    EXPECT_NE(notes.find(who), std::string::npos) << notes;
}

// Command 61 sends the one taxpayer chosen in the selection window: from the register list, or
// typed; a CPF typed that no listed folder holds sends nothing.
TEST_F(DispatchTest, OneChosenTaxpayerSent) {
  const std::string irpf = dir_.string() + "/irpf/";
  fs::create_directories(irpf);
  s_->folders.LOCIRPF = irpf;
  ASSERT_TRUE(store::ABERTURA(*s_, 9));
  xbase::Table& t = *s_->table(9);
  for (const char* cpf : {"11144477735", "52998224725"}) {
    ASSERT_TRUE(t.append_blank());
    ASSERT_TRUE(t.set_text(t.field_index("CPF"), cpf));
    ASSERT_TRUE(t.set_text(t.field_index("NOMECONTR"), cpf[0] == '1' ? "ANA" : "BIA"));
    ASSERT_TRUE(t.commit());
  }
  ASSERT_TRUE(t.unlock());
  s_->close_slot(9);
  ::setenv("KARDO_IHASH", "", 1);
  // The warning, then a CPF typed that is in no folder: said, nothing sent, no list opened.
  h_.keys("Enter");
  h_.type("39053344705");
  h_.keys("Enter");
  h_.when_idle([](term::HeadlessBackend& h) { h.keys("Enter"); });
  MENUSELECT(*app_, 61);
  h_.when_idle(nullptr);
  EXPECT_TRUE(showed("O contribuinte não foi localizado em nenhum das pastas")) << last_box();
  EXPECT_FALSE(showed("Transferidas para o programa da receita"));
  EXPECT_TRUE(fs::is_empty(irpf));
  // The warning, then BIA (the second in name order) chosen from the list of F1; every later
  // box answered.
  h_.keys("Enter F1 Down Enter");
  h_.when_idle([](term::HeadlessBackend& h) { h.keys("Enter"); });
  MENUSELECT(*app_, 61);
  h_.when_idle(nullptr);
  EXPECT_EQ(u8(h_.boxes().back().lines[1]), "Gravadas sem o carimbo do programa da receita: 1");
  EXPECT_TRUE(fs::exists(irpf + "52998224725/52998224725.xml"));
  EXPECT_FALSE(fs::exists(irpf + "11144477735"));
  // The CPF typed sends that taxpayer.
  h_.keys("Enter");
  h_.type("11144477735");
  h_.keys("Enter");
  h_.when_idle([](term::HeadlessBackend& h) { h.keys("Enter"); });
  MENUSELECT(*app_, 61);
  h_.when_idle(nullptr);
  ::unsetenv("KARDO_IHASH");
  EXPECT_TRUE(fs::exists(irpf + "11144477735/11144477735.xml"));
}

// The index rebuild finds a taxpayer registered only in another listed folder: counted as
// found, and a declaration without its identification copy repaired from that register.
TEST_F(DispatchTest, IndexRebuildLooksInTheOtherFolders) {
  const std::string irpf = dir_.string() + "/irpf/";
  fs::create_directories(irpf + "11144477735");
  std::ofstream(irpf + "11144477735/11144477735.xml") << "<classe><copiaIdentificador cpf=\"111.444.777-35\"/></classe>";
  fs::create_directories(irpf + "52998224725");
  std::ofstream(irpf + "52998224725/52998224725.xml") << "<classe><contribuinte/></classe>";
  s_->folders.LOCIRPF = irpf;
  const std::string other = dir_.string() + "/outra/", home = s_->folders.LOCARQ;
  fs::create_directories(other);
  s_->folders.LOCARQ = other;
  ASSERT_TRUE(store::ABERTURA(*s_, 9));
  xbase::Table& t = *s_->table(9);
  for (const char* cpf : {"11144477735", "52998224725"}) {
    ASSERT_TRUE(t.append_blank());
    ASSERT_TRUE(t.set_text(t.field_index("CPF"), cpf));
    ASSERT_TRUE(t.set_text(t.field_index("NOMECONTR"), "OUTRA PASTA"));
    ASSERT_TRUE(t.commit());
  }
  ASSERT_TRUE(t.unlock());
  s_->close_slot(9);
  s_->folders.LOCARQ = home;
  ASSERT_TRUE(store::ABERTURA(*s_, 50));
  xbase::Table& list = *s_->table(50);
  ASSERT_TRUE(list.append_blank());
  ASSERT_TRUE(list.set_text(list.field_index("DIRETOR"), store::without_slash(other)));
  ASSERT_TRUE(list.commit());
  ::setenv("KARDO_IHASH", "", 1);
  h_.keys("S Enter");
  MENUSELECT(*app_, 68);
  ::unsetenv("KARDO_IHASH");
  const auto& lines = h_.boxes().back().lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(u8(lines[1]), "    Recuperadas 2 declarações Todas com o CPF cadastrado no Kardo19");
  std::ifstream repaired(irpf + "52998224725/52998224725.xml");
  std::string text((std::istreambuf_iterator<char>(repaired)), {});
  EXPECT_NE(text.find("<copiaIdentificador cpf=\"529.982.247-25\""), std::string::npos) << text;
  EXPECT_NE(text.find("nome=\"OUTRA PASTA\""), std::string::npos) << text;
}

// A prompt's hint is on the message line while the prompt waits, and goes when it closes.
TEST_F(DispatchTest, LinesPerSheetLimits) {
  for (auto [asked, lines] : {std::pair{70, 60}, {49, 60}, {50, 50}, {66, 66}, {0, 60}}) EXPECT_EQ(lines_per_sheet(asked), lines);
  ui_->message_line("antes");
  h_.keys("7 0");
  h_.when_idle([&](term::HeadlessBackend& h) {
    h.when_idle(nullptr);
    EXPECT_EQ(u8(h.shown().status()), "Número entre 50 a 66");
    h.keys("Enter Enter");
  });
  MENUSELECT(*app_, 54);
  EXPECT_EQ(ui_->message(), "antes");
  EXPECT_EQ(s_->config.NRO_LIN, 60);
  ASSERT_FALSE(h_.boxes().empty());
  EXPECT_EQ(u8(h_.boxes().back().lines[0]), "Número esta fora dos limites. Assumido 60");
}

TEST_F(DispatchTest, OneCentAmountsRemoved) {
  ASSERT_TRUE(store::ABERTURA(*s_, 2));
  xbase::Table& t = *s_->table(2);
  const int i4 = t.field_index("I1_4"), i15 = t.field_index("I1_15"), i38 = t.field_index("I1_38");
  struct Row { base::Decimal i4, i15, i38; } rows[] = {
      {base::Decimal::of(1, 2), base::Decimal::of(2, 2), base::Decimal::of(-1, 2)},
      {base::Decimal::of(100, 2), base::Decimal::of(1, 2), base::Decimal::of(1, 2)},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(t.append_blank());
    ASSERT_TRUE(t.set_number(i4, r.i4));
    ASSERT_TRUE(t.set_number(i15, r.i15));
    ASSERT_TRUE(t.set_number(i38, r.i38));
    ASSERT_TRUE(t.commit());
  }
  ASSERT_TRUE(t.unlock());
  h_.keys("S Enter");
  MENUSELECT(*app_, 37);
  ASSERT_TRUE(store::ABERTURA(*s_, 2));
  xbase::Table& u = *s_->table(2);
  ASSERT_TRUE(u.set_order(0));
  ASSERT_TRUE(u.go_top());
  EXPECT_EQ(u.number(i4), 0);                          // 0.01 goes
  EXPECT_EQ(u.number(i15), base::Decimal::of(2, 2));   // 0.02 stays
  EXPECT_EQ(u.number(i38), base::Decimal::of(-1, 2));  // −0.01 stays
  ASSERT_TRUE(u.skip());
  EXPECT_EQ(u.number(i4), 1);
  EXPECT_EQ(u.number(i15), 0);
  EXPECT_EQ(u.number(i38), 0);
  EXPECT_EQ(u8(h_.boxes().back().lines[0]), "Pronto!");
}

TEST_F(DispatchTest, RepeatedCnpjsRemoved) {
  ASSERT_TRUE(store::ABERTURA(*s_, 77, true));
  {
    xbase::Table& t = *s_->table(77);
    ASSERT_TRUE(t.zap());
    const int fn = t.field_index("NOME"), fc = t.field_index("CNPJ");
    for (auto [name, cnpj] : {std::pair{"A", "11.111.111/0001-11"}, {"B", "22.222.222/0001-22"},
                              {"A2", "11.111.111/0001-11"}, {"A3", "11.111.111/0001-11"}}) {
      ASSERT_TRUE(t.append_blank());
      ASSERT_TRUE(t.set_text(fn, name));
      ASSERT_TRUE(t.set_text(fc, cnpj));
      ASSERT_TRUE(t.commit());
    }
    ASSERT_TRUE(t.unlock());
  }
  s_->close_slot(77);
  h_.keys("S Enter");
  MENUSELECT(*app_, 39, 2);
  EXPECT_EQ(u8(h_.boxes().back().lines[0]), "Excluidos   2 CNPJs");
  ASSERT_TRUE(store::ABERTURA(*s_, 77));
  xbase::Table& t = *s_->table(77);
  ASSERT_TRUE(t.set_order(0));
  std::vector<std::string> left;
  for (base::Status st = t.go_top(); st && !t.eof(); st = t.skip()) left.emplace_back(base::RTRIM(t.text(t.field_index("NOME"))));
  EXPECT_EQ(left, (std::vector<std::string>{"A", "B"}));
}

TEST_F(DispatchTest, PhoneSendingMarksEveryTaxpayer) {
  ASSERT_TRUE(store::ABERTURA(*s_, 1));
  xbase::Table& t = *s_->table(1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.append_blank());
  ASSERT_TRUE(t.unlock());
  h_.keys("S Enter");
  MENUSELECT(*app_, 38, 1);
  ASSERT_TRUE(store::ABERTURA(*s_, 1));
  xbase::Table& u = *s_->table(1);
  int marked = 0;
  for (base::Status st = u.go_top(); st && !u.eof(); st = u.skip()) marked += u.logical(u.field_index("NOVREG"));
  EXPECT_EQ(marked, 3);
}

TEST_F(DispatchTest, FeesAcceptOnlyWhatTheirFieldsHold) {
  // 100,00 per minute does not fit the 5,2 field: refused naming the true limit, the cursor
  // stays; then 12,50.
  h_.keys("1 0 0 Enter Enter 1 2 . 5 Enter Enter Enter Enter");
  MENUSELECT(*app_, 25);
  ASSERT_EQ(h_.boxes().size(), 1u);
  EXPECT_EQ(u8(h_.boxes()[0].lines[0]), "Valor fora dos limites: até 99,99");
  EXPECT_EQ(s_->define.VAL_SEG, base::Decimal::of(1250, 2));
  EXPECT_EQ(ui_->message(), "");  // the fields' hints went with the window
  s_->close_slot(43);
  ASSERT_TRUE(store::load_define(*s_));
  EXPECT_EQ(s_->define.VAL_SEG, base::Decimal::of(1250, 2));
}

TEST_F(DispatchTest, SelicRatesEditorAddsAndReplacesAMonth) {
  // A new month proposes 1.00; typing 0.54 for May 2030 and confirming adds it.
  h_.keys("5 Enter 2 0 3 0 0 . 5 4 Enter Enter Enter");  // the rate, an amount, is left by a key
  MENUSELECT(*app_, 28);
  auto t = darf::read_selic(*s_);
  ASSERT_TRUE(t);
  EXPECT_EQ(darf::rate_of(*t, {2030, 5}), base::Decimal::of(54, 2));
  const size_t rows = t->rows.size();
  // The same month again: its rate is replaced, no row is added.
  h_.keys("5 Enter 2 0 3 0 0 . 6 0 Enter Enter Enter");
  MENUSELECT(*app_, 28);
  t = darf::read_selic(*s_);
  EXPECT_EQ(darf::rate_of(*t, {2030, 5}), base::Decimal::of(60, 2));
  EXPECT_EQ(t->rows.size(), rows);
  // Esc leaves without writing.
  h_.keys("6 Enter Esc");
  MENUSELECT(*app_, 28);
  t = darf::read_selic(*s_);
  EXPECT_EQ(t->rows.size(), rows);
}

// Only a status of the office's STATUS list is taken (55 is not in a new installation's).
TEST_F(DispatchTest, SendOnlyWithAListedStatus) {
  const base::Decimal before = s_->config.SOESTE;
  h_.keys("5 5 Enter Enter 0 7 Enter Enter");
  MENUSELECT(*app_, 64, 1);
  ASSERT_GE(h_.boxes().size(), 2u);
  EXPECT_EQ(u8(h_.boxes()[0].lines[0]), "Status não cadastrado: 55");
  EXPECT_EQ(s_->config.SOESTE, base::Decimal(7));
  EXPECT_EQ(s_->config.OPTTRAN, base::Decimal(2));
  // Leaving with Esc keeps what was there.
  s_->config.SOESTE = before;
  h_.keys("Esc");
  MENUSELECT(*app_, 64, 1);
  EXPECT_EQ(s_->config.SOESTE, before);
}

TEST_F(DispatchTest, SavingMode) {
  h_.keys("");
  MENUSELECT(*app_, 26, 3);
  EXPECT_EQ(s_->define.TEMP_SAL, 99);
  // The automatic mode asks again starting from 15.
  h_.keys("Enter");
  MENUSELECT(*app_, 26, 1);
  EXPECT_EQ(s_->define.TEMP_SAL, 15);
  MENUSELECT(*app_, 26, 2);
  EXPECT_EQ(s_->define.TEMP_SAL, 0);
}

}  // namespace
}  // namespace kardo::shell

namespace kardo::shell {
namespace {

TEST_F(DispatchTest, ColourEditorLimitsAndChoicesThatLast) {
  ASSERT_TRUE(store::load_cores(*s_));
  // Item 1 (text, 30 = yellow on blue): Right twice stops at foreground 15.
  h_.keys("Right Right Right Enter");
  MENUSELECT(*app_, 23, 1);
  EXPECT_EQ(ui_->colours().COR_TEL1, 31);
  EXPECT_EQ(ui_->colours().COR_1_CLI, ui::ACHACOR(31));
  // Item 5 (messages, 112 = black on white): Down at background 7 does nothing; Up goes to 6.
  h_.keys("Down Left Up Esc");
  MENUSELECT(*app_, 23, 5);
  EXPECT_EQ(ui_->colours().COR_MENS, 96);
  // A window write leaves the chosen pair alone.
  ui_->windows().REDEFJAN(3, 30, 31, 7, 5, 5, 10, 40, 2);
  ui_->windows().ABREJAN(3);
  ui_->windows().ESCRJAN(3, "texto");
  ui_->windows().FECHAJAN(3);
  EXPECT_EQ(ui_->colours().COR_1_CLI, ui::ACHACOR(31));
  // The terminal's CORES record holds the choices for the next start.
  s_->close_slot(56);
  s_->cores = {};
  ASSERT_TRUE(store::load_cores(*s_));
  EXPECT_EQ(s_->cores.COR_TEL1, 31);
  EXPECT_EQ(s_->cores.COR_MENS, 96);
  EXPECT_EQ(base::RTRIM(s_->cores.COR_1_CLI), ui::ACHACOR(31));
}

}  // namespace
}  // namespace kardo::shell

#include "browse/lists.h"

namespace kardo::shell {
namespace {

using namespace browse;

class ListsTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(store::ABERTURA(*s_, 77, true));
    xbase::Table& t = *s_->table(77);
    ASSERT_TRUE(t.zap());
    for (auto [name, cnpj] : {std::pair{"BETA", "11111111000111"}, {"ALFA", "33333333000133"}, {"GAMA", "22222222000122"}}) {
      ASSERT_TRUE(t.append_blank());
      ASSERT_TRUE(t.set_text(t.field_index("NOME"), name));
      ASSERT_TRUE(t.set_text(t.field_index("CNPJ"), cnpj));
      ASSERT_TRUE(t.commit());
    }
    ASSERT_TRUE(t.unlock());
    s_->close_slot(77);
  }
  std::optional<std::map<std::string, std::string>> bank(std::string_view keys) {
    h_.keys(keys);
    return GERAL(*ui_, *s_, state_, "ListaBanco");
  }
  LookupState state_;
};

TEST_F(ListsTest, BrowseKeysChooseARow) {
  struct Case { const char* keys; const char* chosen; } cases[] = {
      {"Enter", "ALFA"},                    // name order
      {"Down Enter", "BETA"},
      {"Down Down Down Down Enter", "GAMA"},  // stops at the last row
      {"Ctrl+End Up Enter", "BETA"},
      {"F2 Ctrl+Home Enter", "BETA"},        // CNPJ order: BETA first
  };
  for (const Case& c : cases) {
    auto v = bank(c.keys);
    ASSERT_TRUE(v) << c.keys;
    EXPECT_EQ((*v)["REG_AVI"], c.chosen) << c.keys;
  }
  EXPECT_EQ((*bank("Enter"))["CPF_CNPJ"], "33333333000133");
  EXPECT_FALSE(bank("Down Esc"));
  // The mouse: a click on the third data row (the list opens at rows 9 … 22), then Enter.
  h_.click(14, 40);
  auto v = bank("Enter");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["REG_AVI"], "GAMA");
}

TEST_F(ListsTest, NoListOrAListAlreadyUpReturnsAtOnce) {
  ui_->screen().clear();
  EXPECT_EQ(list_for("NOSUCHFIELD"), nullptr);
  EXPECT_FALSE(GERAL(*ui_, *s_, state_, "NOSUCHFIELD"));
  state_.PROG = true;
  EXPECT_FALSE(GERAL(*ui_, *s_, state_, "ListaBanco"));
  EXPECT_EQ(h_.presents(), 0);  // nothing was drawn or waited for
}

TEST_F(ListsTest, TypedCharacterSeeksTheStreetTypes) {
  h_.keys("R Enter");
  auto v = GERAL(*ui_, *s_, state_, "M->TIPOEND");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["NOMELOGRA"].substr(0, 1), "R");
  EXPECT_EQ(s_->table(65), nullptr);  // the street-type table is closed after the choice
}

}  // namespace
}  // namespace kardo::shell

namespace kardo::shell {
namespace {

TEST_F(DispatchTest, DriveLetterOfTheCompressedBackup) {
  // The letter, then no folder for it: nothing runs.
  h_.keys("d Enter Enter");
  MENUSELECT(*app_, 72, 1);
  EXPECT_EQ(s_->config.XDRIVE, "D");
  const size_t shown = h_.boxes().size();
  h_.keys("Enter");
  MENUSELECT(*app_, 75, 1);  // blank: drive A, and nothing runs
  EXPECT_EQ(s_->config.XDRIVE, "A");
  EXPECT_EQ(h_.boxes().size(), shown);
}

TEST_F(DispatchTest, WorkFolderAskedCreatedAndStored) {
  const std::string old(base::RTRIM(s_->config.dirtrab));
  // Stored relative ("." is the data folder), shown as the full path.
  s_->config.dirtrab = ".";
  script({"capture:Esc"});
  MENUSELECT(*app_, 21);
  h_.when_idle(nullptr);
  EXPECT_NE(captured_.find(data_.substr(0, 70)), std::string::npos) << captured_;
  EXPECT_EQ(base::RTRIM(s_->config.dirtrab), ".");
  s_->config.dirtrab = old;
  // Esc keeps the folder.
  h_.keys("Esc");
  MENUSELECT(*app_, 21);
  EXPECT_EQ(base::RTRIM(s_->config.dirtrab), old);
  // A new folder: refusing to create it asks again; accepting creates and stores it.
  const std::string fresh = (dir_ / "trabalho").string();
  h_.type(fresh);
  h_.keys("Enter N Enter S");
  MENUSELECT(*app_, 21);
  EXPECT_TRUE(fs::is_directory(fresh));
  EXPECT_EQ(s_->folders.LOCTRAB, fresh + "/");
  EXPECT_EQ(base::RTRIM(stored_config(dir_, "00")->dirtrab), "trabalho");  // inside the data folder: relative
  // The official program's folder: Alt P fills the default (under the home folder), created
  // when asked; Esc keeps what is stored; blank means no transfer.
  // A home so long that the default would not fit the field's 80 characters: not cut short.
  s_->home = dir_.string();
  const auto stored = stored_config(dir_, "00")->ROTAJAVA;
  h_.keys("Alt+P Enter Esc");
  MENUSELECT(*app_, 67);
  EXPECT_EQ(u8(h_.boxes().back().lines[0]), "A pasta padrão tem mais de 80 caracteres:");
  EXPECT_EQ(stored_config(dir_, "00")->ROTAJAVA, stored);
  const fs::path home = fs::temp_directory_path() / ("kh-" + std::to_string(::getpid()));
  s_->home = home.string();
  const std::string official = home.string() + "/ProgramasRFB/IRPF2019/aplicacao/dados";
  h_.keys("Alt+P Enter S");
  MENUSELECT(*app_, 67);
  EXPECT_TRUE(fs::is_directory(official));
  fs::remove_all(home);
  EXPECT_EQ(base::RTRIM(stored_config(dir_, "00")->ROTAJAVA), official);
  EXPECT_EQ(s_->folders.LOCIRPF, official + "/");
  h_.keys("Ctrl+Y Esc");
  MENUSELECT(*app_, 67);
  EXPECT_EQ(base::RTRIM(stored_config(dir_, "00")->ROTAJAVA), official);
  h_.keys("Ctrl+Y Enter Enter");
  MENUSELECT(*app_, 67);
  EXPECT_TRUE(base::is_blank(stored_config(dir_, "00")->ROTAJAVA));
  EXPECT_EQ(s_->folders.LOCIRPF, "");
}

TEST_F(DispatchTest, PastasChangesTheFolderThenChecksItsLayouts) {
  // A folder holding an IMP01 of the old layout (no Meeiro).
  const fs::path old = dir_ / "velha";
  fs::create_directories(old);
  ASSERT_TRUE(xbase::Table::create(xbase::Env::posix(), (old / "IMP0119.DBF").string(), {{"CPF", 'C', 11, 0}}));
  // Added as a new row of the list, then selected.
  h_.keys("Ins");
  h_.type(old.string());
  h_.keys("Enter Left S Esc Enter");
  MENUSELECT(*app_, 15);
  EXPECT_EQ(s_->folders.LOCARQ, old.string() + "/");
  ASSERT_FALSE(h_.boxes().empty());
  EXPECT_EQ(u8(h_.boxes().back().caption), "ATUALIZAÇÃO NECESSÁRIA");
}

}  // namespace
}  // namespace kardo::shell

namespace kardo::shell {
namespace {

TEST_F(AppTest, ReminderFiresOnTheTimerTickWithoutAKey) {
  {
    base::FixedClock clock(base::Date(2019, 6, 10));
    base::ScriptedOperator op(clock);
    store::Session s(op, xbase::Env::posix());
    s.folders.ARQDEF = dir_.string() + "/";
    ASSERT_TRUE(store::ABERTURA(s, 72));
    xbase::Table& t = *s.table(72);
    ASSERT_TRUE(t.append_blank());
    ASSERT_TRUE(t.set_text(t.field_index("NOMEAG"), "USUARIO DO TERMINAL 06"));
    ASSERT_TRUE(t.set_text(t.field_index("HORAG"), "1001"));
    ASSERT_TRUE(t.set_text(t.field_index("ANOTAG"), "Ligar para o cliente"));
    ASSERT_TRUE(t.set_date(t.field_index("DATAG"), base::Date(2019, 6, 10)));
    ASSERT_TRUE(t.set_logical(t.field_index("AVISAG"), true));
    ASSERT_TRUE(t.commit());
    ASSERT_TRUE(t.unlock());
  }
  term::HeadlessBackend h;
  term::Terminal terminal(h);
  base::FixedClock clock(base::Date(2019, 6, 10), 10, 0, 30);
  ui::Ui ui(terminal, clock);
  ui::ScreenOperator op(ui);
  store::Session s(op, xbase::Env::posix());
  int idle = 0;
  // Nobody types: the first idle wait moves the clock to 10:01 and passes as a timer tick.
  h.when_idle([&](term::HeadlessBackend& b) {
    if (++idle == 1) clock.advance(std::chrono::seconds(60));
    else if (b.shown().shows("ATENÇÃO - 10:01 Ligar para o cliente"_cp)) b.keys("Enter");
    else if (idle > 2) b.keys("Esc S");
  });
  StartArgs a;
  a.args = {"6"};
  a.env = env_of({{"DIR2019", dir_.string()}});
  a.current_folder = dir_.string();
  a.is_network_folder = [](const std::string&) { return false; };
  EXPECT_EQ(run_program(ui, s, a), 0);
  int fired = 0;
  for (const auto& b : h.boxes())
    if (u8(b.lines[0]) == "ATENÇÃO - 10:01 Ligar para o cliente") ++fired;
  EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace kardo::shell

namespace kardo::shell {
namespace {

TEST_F(DispatchTest, MunicipalityListFromTheStateField) {
  LookupState state;
  ASSERT_TRUE(store::use_on_demand_index(*s_, 64));
  xbase::Table& m = *s_->table(64);
  const xbase::FieldInfo& name = m.fields()[size_t(m.field_index("NOMEMUNI"))];
  ASSERT_TRUE(m.seek(base::PADR("SEM-PEIXE", size_t(name.width)) + "MG"));
  ASSERT_TRUE(m.found());
  // A hyphenated town chosen while the state is edited is a town: municipality and code.
  h_.keys("Enter");
  auto v = GERAL(*ui_, *s_, state, "M->MUNICIPIO", "M->UF");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["MUNICIPIO"], "Sem-Peixe");
  EXPECT_EQ((*v)["CODMUNI"], "0734");
  EXPECT_FALSE(v->count("UF"));
  EXPECT_TRUE(h_.shown().shows("Nome dos Estados"));
  // GERAL2 hands back the code of a preset field.
  h_.keys("Down Enter");
  ASSERT_TRUE(store::ABERTURA(*s_, 47));
  ASSERT_TRUE(s_->table(47)->go_top());
  const std::string second = [&] {
    xbase::Table& t = *s_->table(47);
    t.skip();
    return std::string(base::ALLTRIM(base::STR(t.number(t.field_index("CODDEP")), 2)));
  }();
  ASSERT_TRUE(s_->table(47)->go_top());
  EXPECT_EQ(GERAL2(*ui_, *s_, state, "CODIDEPEN"), second);
}

}  // namespace
}  // namespace kardo::shell

namespace kardo::shell {
namespace {

TEST_F(DispatchTest, ShortRegisterListSeeksByFirstCharacter) {
  ASSERT_TRUE(store::ABERTURA(*s_, 9));
  xbase::Table& t = *s_->table(9);
  for (auto [name, cpf] : {std::pair{"MARIA SILVA", "31111111111"}, {"ANA COSTA", "10000000000"}, {"JOAO LIMA", "22222222222"}}) {
    ASSERT_TRUE(t.append_blank());
    ASSERT_TRUE(t.set_text(t.field_index("NOMECONTR"), name));
    ASSERT_TRUE(t.set_text(t.field_index("CPF"), cpf));
    ASSERT_TRUE(t.commit());
  }
  ASSERT_TRUE(t.unlock());
  LookupState state;
  struct Case { const char* keys; const char* cpf; } cases[] = {
      {"m Enter", "31111111111"},  // a letter seeks the name
      {"2 Enter", "22222222222"},  // a digit seeks the CPF
      {"J Down Enter", "31111111111"},
      {"Z Enter", "31111111111"},  // nothing follows Z: the last name
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(s_->table(9)->set_order(1));
    ASSERT_TRUE(s_->table(9)->go_top());
    h_.keys(c.keys);
    auto v = GERAL(*ui_, *s_, state, "M->CPF", {}, 1);
    ASSERT_TRUE(v) << c.keys;
    EXPECT_EQ((*v)["CPF"], c.cpf) << c.keys;
  }
}

}  // namespace
}  // namespace kardo::shell
