// The calendar's month page as a batch command.
#include <gtest/gtest.h>

#include <sstream>

#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;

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
  std::ostringstream bad;
  EXPECT_EQ(run_batch({"agenda", "month", "--data", data.path(), "--month", "13", "--year", "2019"}, env_of({}), bad, bad),
            BATCH_CANNOT_RUN);
}

}  // namespace
}  // namespace kardo::shell
