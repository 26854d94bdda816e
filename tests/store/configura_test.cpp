// The settings records of a terminal and of the office: defaults on first start, one record per
// terminal number however often it starts, one DEFINE record, the protected status.
#include "store/configura.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "base/xtext.h"
#include "store/abertura.h"
#include "store/files.h"
#include "store/records.h"
#include "store_test_util.h"

namespace kardo::store {
namespace {

using namespace testing;
using namespace base::literals;

uint32_t live_records(const std::string& path) {
  auto t = xbase::Table::open(xbase::Env::posix(), path, xbase::Share::SHARED, true);
  EXPECT_TRUE(t) << t.status().message();
  uint32_t n = 0;
  for_each_row(**t, [&] { ++n; });
  return n;
}

void load_all(Session& s) {
  ASSERT_OK(load_cores(s));
  ASSERT_OK(CONFIGURA(s));
  ASSERT_OK(load_define(s));
  ASSERT_OK(load_listaimp(s));
}

TEST(Settings, ANewTerminalGetsItsRecordsWithTheDefaults) {
  ScratchDir dir;
  Terminal t(dir.path(), "07");
  load_all(t.s);
  const config::Record& c = t.s.config;
  EXPECT_EQ(c.NRO_TERM, "07");
  EXPECT_EQ(base::RTRIM(c.ROTADOANO), ".");
  EXPECT_EQ(base::RTRIM(c.dirtrab), ".");
  EXPECT_EQ(base::RTRIM(c.DIRPROV), "/dados/origem");
  EXPECT_EQ(base::RTRIM(c.ROTAANTER), "/home/escritorio/Kardo18");
  EXPECT_EQ(base::RTRIM(c.ROTAJAVA), "/home/escritorio/ProgramasRFB/IRPF2019/aplicacao/dados");
  EXPECT_EQ(c.ULTBACK, base::Date(2019, 3, 11));
  EXPECT_EQ(c.NRO_LIN, base::Decimal(60));
  EXPECT_EQ(c.ENV_STAT, base::Decimal(2));
  EXPECT_EQ(c.mosimp, "S");
  EXPECT_EQ(base::RTRIM(c.NOMEAG), "");

  const define::Record& d = t.s.define;
  const base::Date due[] = {{2019, 4, 30}, {2019, 5, 31}, {2019, 6, 28}, {2019, 7, 31},
                            {2019, 8, 30}, {2019, 9, 30}, {2019, 10, 31}, {2019, 11, 29}};
  const base::Date got[] = {d.VCTO1, d.VCTO2, d.VCTO3, d.VCTO4, d.VCTO5, d.VCTO6, d.VCTO7, d.VCTO8};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], due[i]) << i;
  EXPECT_EQ(d.VAL_DOLAR, base::Decimal::of(32585, 4));
  EXPECT_EQ(d.TEMP_SAL, base::Decimal(15));
  EXPECT_EQ(d.PROGCOMP, "S");
  EXPECT_EQ(d.BOL_BANCO, "341 ");
  EXPECT_TRUE(d.STATRAVA.is_zero());

  EXPECT_EQ(t.s.cores.COR_MENS, base::Decimal(112));
  EXPECT_EQ(base::RTRIM(t.s.cores.COR_ESC_CL), "W/R+");
  EXPECT_EQ(base::RTRIM(t.s.listaimp.NOMEIMP), "NAO DOS");
  EXPECT_EQ(base::RTRIM(t.s.listaimp.IPADRAO), "laser1");
  EXPECT_EQ(t.s.listaimp.SEQ0, "<0");

  // The same terminal again adds nothing; another terminal adds its own; DEFINE stays one.
  t.s.close_all();
  Terminal again(dir.path(), "07"), other(dir.path(), "03");
  load_all(again.s);
  load_all(other.s);
  EXPECT_EQ(other.s.config.NRO_TERM, "03");
  EXPECT_EQ(other.s.cores.NRO_TERM, "03");
  again.s.close_all();
  other.s.close_all();
  for (const char* f : {"CONFIG.DBF", "CORES.DBF", "ListaIMP.DBF"}) EXPECT_EQ(live_records(dir / f), 2u) << f;
  EXPECT_EQ(live_records(dir / "DEFINE.DBF"), 1u);
}

TEST(Settings, ADefineWithoutItsRecordGetsOne) {
  ScratchDir dir;
  Terminal t(dir.path());
  ASSERT_OK(load_define(t.s));
  ASSERT_OK(REC_LOCK(t.s));
  ASSERT_OK(t.s.table(43)->delete_record());
  t.s.close_all();
  ASSERT_OK(load_define(t.s));
  EXPECT_EQ(t.s.define.VCTO8, base::Date(2019, 11, 29));
  t.s.close_all();
  EXPECT_EQ(live_records(dir / "DEFINE.DBF"), 1u);
}

TEST(Settings, ConfigInExclusiveUseElsewhereStopsTheStart) {
  ScratchDir dir;
  Terminal t(dir.path());
  ASSERT_OK(CONFIGURA(t.s));
  t.s.close_all();
  auto held = xbase::Table::open(xbase::Env::posix(), dir / "CONFIG.DBF", xbase::Share::EXCLUSIVE);
  ASSERT_TRUE(held);
  EXPECT_EQ(CONFIGURA(t.s).code(), base::Code::LOCKED);
  EXPECT_EQ(t.op.box_texts().back(), std::string("Arquivo de configuração sendo usado no momento"_cp));
}

TEST(Settings, FindConfigReadsWithoutCreating) {
  ScratchDir dir;
  Terminal t(dir.path(), "05");
  EXPECT_FALSE(find_config(t.s));
  EXPECT_FALSE(file_exists(dir / "CONFIG.DBF"));
  ASSERT_OK(CONFIGURA(t.s));
  auto c = find_config(t.s);
  ASSERT_TRUE(c);
  EXPECT_EQ(base::RTRIM(c->ROTADOANO), ".");
  t.s.NUSU = "06";
  EXPECT_FALSE(find_config(t.s));
}

// Two terminals started on one office change different office-wide settings: each keeps
// the other's, and each terminal's copy ends as the table stands.
TEST(Settings, DefineChangesOfTwoTerminalsBothLast) {
  ScratchDir dir;
  Terminal t00(dir.path(), "00"), t07(dir.path(), "07");
  ASSERT_OK(load_define(t00.s));  // 00 started first and holds the defaults
  ASSERT_OK(load_define(t07.s));
  const base::Decimal min_default = t00.s.define.VAL_MIN;
  ASSERT_NE(min_default, base::Decimal(200));

  ASSERT_OK(update_define(t07.s, [](define::Record& d) { d.VAL_MIN = base::Decimal(200); }));
  EXPECT_EQ(t07.s.define.VAL_MIN, base::Decimal(200));
  ASSERT_OK(update_define(t00.s, [](define::Record& d) {
    d.TEMP_SAL = 0;
    d.COMO_SAL = 2;
  }));
  EXPECT_EQ(t00.s.define.VAL_MIN, base::Decimal(200)) << "the terminal's copy is refreshed";
  EXPECT_EQ(t00.s.define.BOL_BANCO, "341 ");

  Terminal later(dir.path(), "03");
  ASSERT_OK(load_define(later.s));
  EXPECT_EQ(later.s.define.VAL_MIN, base::Decimal(200));
  EXPECT_EQ(later.s.define.COMO_SAL, base::Decimal(2));
  EXPECT_TRUE(later.s.define.TEMP_SAL.is_zero());

  // A value its field cannot hold: nothing is written, the copy stays as it was.
  base::Status big = update_define(t07.s, [](define::Record& d) {
    d.TEMP_SAL = 5;
    d.VAL_MIN = base::Decimal(12345678);
  });
  EXPECT_FALSE(big);
  EXPECT_EQ(t07.s.define.TEMP_SAL, base::Decimal(15));
  later.s.close_all();
  ASSERT_OK(load_define(later.s));
  EXPECT_TRUE(later.s.define.TEMP_SAL.is_zero());
  EXPECT_EQ(later.s.define.VAL_MIN, base::Decimal(200));
}

// Folders inside the data folder are stored relative to it; others keep their absolute path.
TEST(Settings, FoldersStoredRelativeToTheDataFolder) {
  struct Case { const char* folder; const char* stored; const char* in_use; } cases[] = {
      {"/d", ".", "/d"},           {"/d/", ".", "/d"},       {"/d/2019", "2019", "/d/2019"},
      {"/d/a/b/", "a/b", "/d/a/b"}, {"/dados", "/dados", "/dados"}, {"/e/x", "/e/x", "/e/x"},
      {"/d/../e", "/e", "/e"},      {"x", "x", "/d/x"},       {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stored_folder("/d/", c.folder), c.stored) << c.folder;
    EXPECT_EQ(folder_in_use("/d/", stored_folder("/d/", c.folder)), c.in_use) << c.folder;
  }
  EXPECT_EQ(folder_in_use("/d/", "  2019   "), "/d/2019");  // as a C field holds it
}

// STATRAVA 0 protects nothing: a fresh installation holds 0 and so does a new declaration.
TEST(Settings, ProtectedStatus) {
  struct Case {
    int statrava, estatus;
    bool locked;
  } cases[] = {{0, 0, false}, {0, 7, false}, {7, 7, true}, {7, 3, false}};
  for (const Case& c : cases) {
    define::Record d;
    d.STATRAVA = base::Decimal(c.statrava);
    EXPECT_EQ(protected_status(d, base::Decimal(c.estatus)), c.locked) << c.statrava << " " << c.estatus;
  }
}

}  // namespace
}  // namespace kardo::store
