// The agenda as batch commands: the month page, entries listed, added and purged, the birthdays.
#include <gtest/gtest.h>

#include <sstream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/abertura.h"
#include "store/records.h"
#include "store/store_test_util.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;

// March 2019 laid out in Sunday-first columns: the 1st is a Friday, so five empty cells come
// before it, and the 31st opens a sixth row padded with six empty cells. Month 13 is then refused.
TEST(BatchAgenda, MonthPageInSixLinesOfSeven) {
  ScratchDir data;
  std::ostringstream o, e;
  ASSERT_EQ(run_batch({"init", "--data", data.path()}, env_of({}), o, e), BATCH_OK) << e.str();
  std::ostringstream out, err;
  ASSERT_EQ(run_batch({"agenda", "month", "--data", data.path(), "--month", "03", "--year", "2019"}, env_of({}), out, err),
            BATCH_OK)
      << err.str();
  EXPECT_EQ(out.str(),
            "\t\t\t\t\t1\t2\n3\t4\t5\t6\t7\t8\t9\n10\t11\t12\t13\t14\t15\t16\n17\t18\t19\t20\t21\t22\t23\n"
            "24\t25\t26\t27\t28\t29\t30\n31\t\t\t\t\t\t\n");
  // Only the exit status matters for the bad month, so output and errors share one stream.
  std::ostringstream bad;
  EXPECT_EQ(run_batch({"agenda", "month", "--data", data.path(), "--month", "13", "--year", "2019"}, env_of({}), bad, bad),
            BATCH_CANNOT_RUN);
}

// Each test gets a freshly initialised scratch data folder, so agenda contents never leak between
// tests.
struct AgendaBatch : ::testing::Test {
  ScratchDir data;
  void SetUp() override {
    std::ostringstream o, e;
    ASSERT_EQ(run_batch({"init", "--data", data.path()}, env_of({}), o, e), BATCH_OK) << e.str();
  }
  // Runs `agenda ARGS` on the data folder: exit status, standard output, standard error.
  int agenda(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    args.insert(args.begin(), "agenda");
    // Puts the folder right after the subcommand, e.g. {"list","--operator","ANA"} becomes
    // {"agenda","list","--data",path,"--operator","ANA"}; args must hold at least the subcommand
    // for begin()+2 to be valid.
    args.insert(args.begin() + 2, {"--data", data.path()});
    std::ostringstream o, e;
    const int rc = run_batch(args, env_of({}), o, e);
    if (out) *out = o.str();
    if (err) *err = e.str();
    return rc;
  }
};

TEST_F(AgendaBatch, AddListAndPurge) {
  std::string out, err;
  // The echo shows the stored form: operator "ana" upper-cased to ANA, time 1430 as 14:30, and
  // --remind as "aviso".
  ASSERT_EQ(agenda({"add", "--operator", "ana", "--day", "11/03/2019", "--time", "1430", "--remind", "--note", "Reunião"}, &out, &err),
            BATCH_OK) << err;
  EXPECT_EQ(out, "11/03/2019\t14:30\taviso\tANA\tReunião\n");
  ASSERT_EQ(agenda({"add", "--operator", "ANA", "--day", "10/03/2019", "--note", "ontem"}), BATCH_OK);
  ASSERT_EQ(agenda({"add", "--operator", "ANA", "--day", "11/03/2019", "--time", "0800", "--note", "cedo"}), BATCH_OK);
  ASSERT_EQ(agenda({"add", "--operator", "RUI", "--day", "01/01/2019", "--note", "de outro"}), BATCH_OK);

  // Only ANA's three entries appear; RUI's entry is filtered out, and entries without a time show
  // an empty time column.
  ASSERT_EQ(agenda({"list", "--operator", "ANA"}, &out), BATCH_OK);
  // By day, then time.
  EXPECT_EQ(out, "10/03/2019\t\t-\tANA\tontem\n11/03/2019\t08:00\t-\tANA\tcedo\n11/03/2019\t14:30\taviso\tANA\tReunião\n");
  ASSERT_EQ(agenda({"list", "--operator", "ANA", "--day", "10/03/2019"}, &out), BATCH_OK);
  EXPECT_EQ(out, "10/03/2019\t\t-\tANA\tontem\n");

  // Purge removes entries strictly before the given day: only the 10/03 entry goes, and both 11/03
  // entries stay.
  ASSERT_EQ(agenda({"purge", "--operator", "ANA", "--before", "11/03/2019"}, &out), BATCH_OK);
  EXPECT_EQ(out, "Excluido   1 compromisso\n");
  // Repeating the purge finds nothing but still succeeds, with a different message.
  ASSERT_EQ(agenda({"purge", "--operator", "ANA", "--before", "11/03/2019"}, &out), BATCH_OK);
  EXPECT_EQ(out, "Sem compromissos anteriores a essa data\n");
  // Purging ANA's entries left another operator's entry untouched.
  ASSERT_EQ(agenda({"list", "--operator", "RUI"}, &out), BATCH_OK);
  EXPECT_EQ(out, "01/01/2019\t\t-\tRUI\tde outro\n");
}

// Each case is rejected before any write, and the error carries the usage text; the empty list
// afterwards confirms that no partial entry was stored.
TEST_F(AgendaBatch, BadOptionsWriteNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"add", "--day", "11/03/2019", "--note", "x"},                                      // no operator
      {"add", "--operator", "ANA", "--day", "31/02/2019", "--note", "x"},                 // no such day
      {"add", "--operator", "ANA", "--day", "11/03/2019"},                                // no note
      {"add", "--operator", "ANA", "--day", "11/03/2019", "--time", "2575", "--note", "x"},
      {"add", "--operator", "ANA", "--day", "11/03/2019", "--remind", "--note", "x"},     // a reminder without time
      {"purge", "--operator", "ANA"},
      {"list", "--day", "amanhã"},
      {"birthdays", "--operator", "ANA", "--month", "13", "--year", "2019"},
      {"remove"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(agenda(c, nullptr, &err), BATCH_CANNOT_RUN) << c[0] << " " << c.back();
    EXPECT_NE(err.find("kardo --batch agenda"), std::string::npos);
  }
  std::string out;
  ASSERT_EQ(agenda({"list", "--operator", "ANA"}, &out), BATCH_OK);
  EXPECT_EQ(out, "");
}

TEST_F(AgendaBatch, BirthdaysOfTheMonthOnceAndTheTerminalsOperator) {
  {
    // Two taxpayers are appended straight to register 9 through a terminal, whose scope ends
    // before the batch commands run.
    store::testing::Terminal t(data.path(), "05");
    ASSERT_TRUE(store::ABERTURA(t.s, 9));
    xbase::Table& reg = *t.s.table(9);
    for (auto [name, born] : {std::pair{"José Bissexto", base::Date(1980, 2, 29)}, {"Maria", base::Date(1975, 2, 3)}}) {
      store::imp09::Record r;
      // The name is stored in CP850, padded to the 53-character field.
      r.NOMECONTR = base::PADR(base::utf8_to_cp850(name), 53);
      r.NASCIMENTO = born;
      ASSERT_TRUE(reg.begin_append());
      ASSERT_TRUE(store::write_record(reg, r));
      ASSERT_TRUE(reg.commit());
    }
  }
  std::string out, err;
  // The first run adds both birthdays to the agenda; the 29 February birth is placed on 28/02,
  // since 2019 has no 29th.
  ASSERT_EQ(agenda({"birthdays", "--operator", "", "--month", "2", "--year", "2019"}, &out, &err), BATCH_OK) << err;
  EXPECT_EQ(out, "2 contribuintes fazem aniversário nesse mês\n");
  // Month "02" means the same as "2"; this run adds nothing new and reports both birthdays as
  // already present, so reruns create no duplicates.
  ASSERT_EQ(agenda({"birthdays", "--operator", "", "--month", "02", "--year", "2019"}, &out), BATCH_OK);
  EXPECT_EQ(out, "2 contribuintes fazem aniversário nesse mês\n2 já estavam na agenda\n");
  // A blank operator is the terminal's; the list without --operator shows the same agenda.
  ASSERT_EQ(agenda({"list"}, &out), BATCH_OK);
  // Entries are sorted by day, and each carries the terminal's default operator name with a 00:00
  // time.
  EXPECT_EQ(out,
            "03/02/2019\t00:00\t-\tUSUARIO DO TERMINAL 00\tAniversario de Maria\n"
            "28/02/2019\t00:00\t-\tUSUARIO DO TERMINAL 00\tAniversario de José Bissexto\n");
}

}  // namespace
}  // namespace kardo::shell
