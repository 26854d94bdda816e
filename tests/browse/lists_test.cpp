// The look-up lists of the register, the work copies and the capital gains, and the folder list
// window, run headless on a data folder holding the shipped reference tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/codepage.h"
#include "base/xtext.h"
#include "browse/folders.h"
#include "browse/lists.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/install.h"
#include "term/headless.h"
#include "ui/screen_operator.h"
#include "xbase/xbase_test_util.h"

namespace kardo::browse {
namespace {

using namespace base::literals;
namespace fs = std::filesystem;
using Values = std::map<std::string, std::string>;

std::string u8(std::string_view cp) { return base::cp850_to_utf8(cp); }

class ListsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.folders.ARQDEF = s_.folders.LOCARQ = s_.folders.LOCTRAB = dir_.path() + "/";
    store::InstallReport r = store::install_reference_tables(s_, KARDO_SOURCE_DIR "/data");
    ASSERT_TRUE(r.ok()) << r.failures.front().message();
    ASSERT_TRUE(store::take_terminal_mark(s_));
    ASSERT_TRUE(store::CONFIGURA(s_));
  }

  // Appends a row to table n: fields by name, numbers as decimal text.
  void add(int n, const Values& fields) {
    ASSERT_TRUE(store::ABERTURA(s_, n));
    xbase::Table& t = *s_.table(n);
    ASSERT_TRUE(t.append_blank());
    for (const auto& [name, value] : fields) {
      const int f = t.field_index(name);
      ASSERT_GE(f, 0) << name;
      if (t.fields()[size_t(f)].type == 'N')
        ASSERT_TRUE(t.set_number(f, *base::Decimal::parse(value))) << name;
      else
        ASSERT_TRUE(t.set_text(f, base::utf8_to_cp850(value))) << name;
    }
    ASSERT_TRUE(t.commit());
    ASSERT_TRUE(t.unlock());
  }
  int rows_of(int n) {
    xbase::Table& t = *s_.table(n);
    int count = 0;
    for (base::Status st = t.go_top(); st && !t.eof(); st = t.skip()) ++count;
    return count;
  }
  bool shows(std::string_view utf8) { return h_.shown().shows(base::utf8_to_cp850(utf8)); }
  bool boxed(std::string_view utf8) {
    for (const auto& b : h_.boxes())
      for (const auto& l : b.lines)
        if (u8(l).find(utf8) != std::string::npos) return true;
    return false;
  }

  xbase::testing::ScratchDir dir_;
  term::HeadlessBackend h_;
  term::Terminal terminal_{h_};
  base::FixedClock clock_{base::Date(2019, 6, 10), 10, 0, 0};
  ui::Ui ui_{terminal_, clock_};
  ui::ScreenOperator op_{ui_};
  store::Session s_{op_, xbase::Env::posix()};
  LookupState state_;
};

// --- the register lists ---

class RegisterListTest : public ListsFixture {
 protected:
  void SetUp() override {
    ListsFixture::SetUp();
    add(9, {{"NOMECONTR", "MARIA SILVA"}, {"CPF", "31111111111"}, {"USAPADRAO", "S"}, {"TEMRURAL", "S"},
            {"ESTATUS", "7"}, {"EMAIL", "maria@exemplo.com"}, {"NRQUOTA", "6"}, {"DFQUOTA", "1234.56"}});
    add(9, {{"NOMECONTR", "ANA COSTA"}, {"CPF", "10000000000"}, {"USAPADRAO", "N"}, {"TEMRURAL", "N"}});
    add(9, {{"NOMECONTR", "JOAO LIMA"}, {"CPF", "22222222222"}, {"USAPADRAO", "S"}});
  }
  xbase::Table& reg() { return *s_.table(9); }
  void top_in_cpf_order() {
    ASSERT_TRUE(reg().set_order(1));
    ASSERT_TRUE(reg().go_top());
  }
};

TEST_F(RegisterListTest, ColumnsFootersAndWhatEachAskingFieldReceives) {
  struct Case { const char* asking; const char* keys; Values want; } cases[] = {
      {"M->CPF", "Enter", {{"CPF", "10000000000"}, {"NOMECONTR", "ANA COSTA"}}},
      {"M->CPF1", "Down Enter", {{"CPF1", "22222222222"}}},
      {"M->CPF2", "m Enter", {{"CPF2", "31111111111"}}},  // a letter seeks the name
      {"M->DIRCONJU", "3 Enter", {{"CPFCONJU", "31111111111"}}},  // a digit the CPF
      {"M->CPFEMAIL", "Down Down Enter", {{"CPF", "31111111111"}, {"EMAIL", "maria@exemplo.com"}}},
  };
  for (const Case& c : cases) {
    top_in_cpf_order();
    s_.current = 50;
    h_.keys(c.keys);
    auto v = GERAL(ui_, s_, state_, c.asking);
    ASSERT_TRUE(v) << c.asking;
    EXPECT_EQ(*v, c.want) << c.asking;
    EXPECT_EQ(s_.current, 50) << c.asking;  // the caller's table selected again
  }
  // The columns and the footers over the three declarations: two simplified, one complete.
  for (const char* text : {"Nome do Contribuinte", "Descrição", "Transmitida", "111.111-11", "   3 Declaraçöes",
                           " 67% Simples", " 33% Compl", "simp.    2 comp."})
    EXPECT_TRUE(shows(text)) << text;
  // Panning right reaches the amounts and the DARF columns, End the operator.
  top_in_cpf_order();
  h_.keys("Right Right Right Right Right Esc");
  EXPECT_FALSE(GERAL(ui_, s_, state_, "M->CPF"));
  for (const char* text : {"Impo/Rest.", "Quota IR", "1.234,56"}) EXPECT_TRUE(shows(text)) << text;
  h_.keys("End Esc");
  GERAL(ui_, s_, state_, "M->CPF");
  EXPECT_TRUE(shows("Operador"));
}

TEST_F(RegisterListTest, OrdersOfGeral145AndTheOrderLeftAfterwards) {
  using Fn = std::optional<Values> (*)(ui::Ui&, store::Session&, LookupState&, const BrowseKeyHook&);
  struct Case { Fn fn; const char* keys; const char* cpf; int order_after; } cases[] = {
      {GERAL1, "Down Enter", "22222222222", 2},  // CPF order; the name order is left
      {GERAL5, "Down Enter", "22222222222", 1},  // name order: ANA, JOAO, MARIA
      {GERAL4, "Down Down Enter", "31111111111", 1},  // status order: 0, 0, 7
  };
  for (const Case& c : cases) {
    top_in_cpf_order();
    s_.current = 50;  // the caller's table, selected again afterwards
    h_.keys(c.keys);
    auto v = c.fn(ui_, s_, state_, {});
    ASSERT_TRUE(v) << c.keys;
    EXPECT_EQ((*v)["CPF"], c.cpf) << c.keys;
    EXPECT_EQ(reg().order(), c.order_after) << c.keys;
    EXPECT_EQ(s_.current, 50) << c.keys;
  }
}

TEST_F(RegisterListTest, CallerHandlesF6AndF11OnTheRowUnderTheCursor) {
  std::vector<std::string> seen;
  BrowseKeyHook hook = [&](int key, xbase::Table& t) {
    if (key != term::key::F6 && key != term::key::F11) return false;
    seen.push_back(std::string(t.text(t.field_index("CPF"))));
    t.go_top();  // the browse goes back to its row
    return true;
  };
  top_in_cpf_order();
  h_.keys("Down F6 Down F11 Enter");
  auto v = GERAL1(ui_, s_, state_, hook);
  ASSERT_TRUE(v);
  EXPECT_EQ(seen, (std::vector<std::string>{"22222222222", "31111111111"}));
  EXPECT_EQ((*v)["CPF"], "31111111111");
}

TEST_F(RegisterListTest, AccentedFirstLettersAreSoughtAsTheIndexStoresThem) {
  // The name index upper-cases only a … z: "ângela" is kept under "âNGELA", before "ÚRSULA".
  add(9, {{"NOMECONTR", "ângela souza"}, {"CPF", "44444444444"}});
  add(9, {{"NOMECONTR", "ÚRSULA MOTA"}, {"CPF", "55555555555"}});
  top_in_cpf_order();
  h_.type("â");
  h_.keys("Enter");
  auto v = GERAL(ui_, s_, state_, "M->NOMECONTR");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["CPF"], "44444444444");
  // The municipalities: a town written with its accent found by its first letter.
  h_.type("é");
  h_.keys("Enter");
  auto town = GERAL(ui_, s_, state_, "M->MUNICIPIO");
  ASSERT_TRUE(town);
  EXPECT_EQ(u8((*town)["MUNICIPIO"]), "Érico Cardoso");
}

// --- the lists of the work copies ---

TEST_F(ListsFixture, WorkCopyListsShowTheirRowsAndHandBackTheirFields) {
  add(22, {{"I1_1", "J"}, {"I1_2", "EMPRESA A"}, {"I1_3", "11.111.111/0001-11"}, {"I1_4", "100"}});
  add(22, {{"I1_1", "F"}, {"I1_2", "PESSOA FISICA"}, {"I1_3", "123.456.789-09"}});
  add(22, {{"I1_1", "J"}, {"I1_2", "EMPRESA B"}, {"I1_3", "22.222.222/0001-22"}});
  add(23, {{"NOMEDEPEN", "FILHO UM"}, {"CPFDEPEN", "12345678909"}});
  add(9, {{"NOMECONTR", "CONTRIBUINTE COM UM NOME BEM MAIOR QUE TRINTA"}, {"CPF", "10000000000"}, {"VALOREC", "150.5"}});
  struct Case { const char* asking; const char* keys; Values want; } cases[] = {
      // Only legal entities: the second row shown is EMPRESA B.
      {"M->CGCPAGADOR", "Down Enter", {{"CGCPAGADOR", "22.222.222/0001-22"}}},
      {"I1_8", "Enter", {{"I1_8", "12345678909"}}},
      {"M->CPFDEPEN", "Enter", {{"CPFDEPEN", "12345678909"}}},
      {"M->CPFALIEN", "Enter", {{"CPFALIEN", "12345678909"}}},
      {"M->CPFSAC", "Enter",
       {{"CPFSAC", "10000000000"}, {"NOMESAC", "CONTRIBUINTE COM UM NOME BEM M"}, {"VALORDOC", "150.50"}}},
  };
  for (const Case& c : cases) {
    h_.keys(c.keys);
    auto v = GERAL(ui_, s_, state_, c.asking);
    ASSERT_TRUE(v) << c.asking;
    EXPECT_EQ(*v, c.want) << c.asking;
  }
  EXPECT_EQ(rows_of(22), 3);  // the restriction went with the list
}

class GainsListTest : public ListsFixture {
 protected:
  void SetUp() override {
    ListsFixture::SetUp();
    add(27, {{"TIPO_BEM", "1"}, {"BEM_NRO", "1"}, {"ESPC_BEM", "CASA"}, {"VAL_TRIBU", "100"}, {"VAL_NAOTRI", "10"},
             {"VAL_IMPOSV", "15"}});
    add(27, {{"TIPO_BEM", "2"}, {"BEM_NRO", "2"}, {"BEMBRASIL", "S"}, {"ESPC_BEM", "CARRO"}, {"VAL_TRIBU", "200"},
             {"VAL_IMPOSV", "30"}});
    add(27, {{"TIPO_BEM", "2"}, {"BEM_NRO", "3"}, {"BEMBRASIL", "N"}, {"ESPC_BEM", "IATE"}, {"VAL_TRIBU", "1000"}});
    add(27, {{"TIPO_BEM", "4"}, {"BEM_NRO", "4"}, {"ESPC_BEM", "ACOES"}, {"VAL_TRIBU", "5000"}});
  }
};

TEST_F(GainsListTest, OperationsOfTheKindWithTheirTotals) {
  ListCall call;
  call.TIPO_BEM = 2;
  call.BEMBRASIL = "S";
  h_.keys("Right Enter");  // the tax column is reached by panning
  auto v = GERAL(ui_, s_, state_, "M->TIPO_BEM", call);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (Values{{"BEM_NRO", "2"}, {"RVAR_NRO", "0"}, {"DAY_TRADE", ""}}));
  EXPECT_TRUE(shows("CARRO"));
  EXPECT_FALSE(shows("IATE"));  // kind 2 abroad
  EXPECT_FALSE(shows("CASA"));
  EXPECT_TRUE(shows("Totais........"));
  EXPECT_TRUE(shows("200,00"));
  EXPECT_TRUE(shows("30,00"));
  EXPECT_EQ(rows_of(27), 4);
}

TEST_F(GainsListTest, ExemptGainsViewOnlyWhenTheOperationsCarriedSome) {
  ListCall call;
  ui_.screen().clear();
  const int presents = h_.presents();
  EXPECT_FALSE(GERAL(ui_, s_, state_, "M->I3_04", call));
  EXPECT_EQ(h_.presents(), presents);  // no window
  call.I3_04UNICC = base::Decimal(10);
  h_.keys("Enter");
  auto v = GERAL(ui_, s_, state_, "M->I3_04", call);
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->empty());  // a view: nothing handed back
  for (const char* text : {"CASA", "CARRO", "IATE", "1.300,00", "45,00"}) EXPECT_TRUE(shows(text)) << text;
  EXPECT_FALSE(shows("ACOES"));  // variable income is not a gain of this view
}

// --- the folder list ---

class FolderListTest : public ListsFixture {
 protected:
  void SetUp() override {
    ListsFixture::SetUp();
    for (const char* d : {"a", "b"}) fs::create_directories(dir_ / d);
    s_.folders.LOCARQ = dir_ / "a/";
    xbase::Table& t = *s_.table(50);
    ASSERT_TRUE(t.zap());
    // None selected; in the list's order: a, b, missing.
    for (const char* d : {"b", "missing", "a"}) {
      ASSERT_TRUE(t.append_blank());
      ASSERT_TRUE(t.set_text(t.field_index("SELEC"), "N"));
      ASSERT_TRUE(t.set_text(t.field_index("DIRETOR"), dir_ / d));
      ASSERT_TRUE(t.commit());
    }
  }
  // The folder list as (SELEC, folder name) in the list's order.
  std::vector<std::pair<std::string, std::string>> list() {
    xbase::Table& t = *s_.table(50);
    std::vector<std::pair<std::string, std::string>> v;
    for (base::Status st = t.go_top(); st && !t.eof(); st = t.skip())
      v.emplace_back(base::ALLTRIM(t.text(t.field_index("SELEC"))),
                     fs::path(std::string(base::RTRIM(t.text(t.field_index("DIRETOR"))))).filename().string());
    return v;
  }
  using Rows = std::vector<std::pair<std::string, std::string>>;
};

TEST_F(FolderListTest, LastRowSelectedWhenNoneAndTheLettersOfTheSelColumn) {
  h_.keys("X Enter N Esc");
  EXPECT_FALSE(PASTAS(ui_, s_));
  EXPECT_TRUE(shows("Pastas"));
  EXPECT_TRUE(shows("Drive e Pasta"));
  EXPECT_TRUE(boxed("Informe com 'S'(Sim) ou 'N'(Não) "));
  // The last row got the selection; X changed nothing; N was written on the first row.
  EXPECT_EQ(list(), (Rows{{"N", "a"}, {"N", "b"}, {"S", "missing"}}));
  EXPECT_EQ(s_.folders.LOCARQ, dir_ / "a/");
}

TEST_F(FolderListTest, SelectingAFolderMakesItCurrentCreatingItOnRequest) {
  h_.keys("Down S Esc");
  EXPECT_TRUE(PASTAS(ui_, s_));
  EXPECT_EQ(s_.folders.LOCARQ, dir_ / "b/");
  EXPECT_EQ(base::RTRIM(store::find_config(s_)->ROTADOANO), "b");  // inside the data folder: relative
  EXPECT_EQ(list(), (Rows{{"N", "a"}, {"S", "b"}, {"N", "missing"}}));
  // A missing folder: No to the creation changes nothing; Yes creates it and makes it current.
  h_.keys("Down Down S N Esc");
  EXPECT_FALSE(PASTAS(ui_, s_));
  EXPECT_TRUE(boxed("Cria a nova pasta?"));
  EXPECT_EQ(s_.folders.LOCARQ, dir_ / "b/");
  h_.keys("Down Down S S Esc");
  EXPECT_TRUE(PASTAS(ui_, s_));
  EXPECT_TRUE(fs::is_directory(dir_ / "missing"));
  EXPECT_EQ(s_.folders.LOCARQ, dir_ / "missing/");
  EXPECT_EQ(list(), (Rows{{"N", "a"}, {"N", "b"}, {"S", "missing"}}));
}

// A folder stored relative to the data folder ("." is the data folder itself) is shown, and
// offered for editing, as its full path; it stays stored relative.
TEST_F(FolderListTest, RelativeFoldersShownWithTheirFullPath) {
  xbase::Table& t = *s_.table(50);
  ASSERT_TRUE(t.go_top());
  ASSERT_TRUE(t.set_text(t.field_index("DIRETOR"), "."));
  ASSERT_TRUE(t.commit());
  std::string data = s_.folders.ARQDEF;
  data.pop_back();  // without its final slash
  std::string editing;
  h_.keys("Right Enter");
  h_.when_idle([&](term::HeadlessBackend& h) {
    if (editing.empty()) editing = base::cp850_to_utf8(h.shown().row_text(h.shown().cursor_row()));
    h.keys("Esc Esc Esc");
  });
  EXPECT_FALSE(PASTAS(ui_, s_));
  h_.when_idle(nullptr);
  EXPECT_TRUE(shows(data.substr(0, 50))) << data;
  EXPECT_NE(editing.find(data.substr(0, 50)), std::string::npos) << editing;
  ASSERT_TRUE(t.go_top());
  EXPECT_EQ(base::RTRIM(t.text(t.field_index("DIRETOR"))), ".");
}

TEST_F(FolderListTest, FoldersEditedAndAddedInPlace) {
  // A new row: left empty it is refused; a new folder is created on request and listed.
  h_.keys("Ins Enter Enter");
  h_.type(dir_ / "c");
  h_.keys("Enter S");
  // The first row's folder replaced by an existing one.
  fs::create_directories(dir_ / "d");
  h_.keys("Ctrl+Home Right Enter Ctrl+Y");
  h_.type(dir_ / "d");
  h_.keys("Enter Esc");
  EXPECT_FALSE(PASTAS(ui_, s_));
  EXPECT_TRUE(boxed("É necessário preencher o nome da Pasta"));
  EXPECT_TRUE(fs::is_directory(dir_ / "c"));
  // Typed folders inside the data folder are stored relative to it ("c", "d"), so they sort
  // after the absolute names the fixture wrote.
  EXPECT_EQ(list(), (Rows{{"N", "b"}, {"S", "missing"}, {"N", "c"}, {"N", "d"}}));
}

}  // namespace
}  // namespace kardo::browse
