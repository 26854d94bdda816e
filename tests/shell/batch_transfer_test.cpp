// Moving and copying taxpayers between folders as a batch command: one TAB-separated line per
// taxpayer, the register of each folder telling where each one is afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"
#include "xbase/table.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;
using testing_util::registered_cpfs;

TEST(BatchTransfer, MovesCopiesAndSkipsWhatTheDestinationHas) {
  ScratchDir dir, other;
  std::ostringstream o1, e1;
  ASSERT_EQ(run_batch({"init", "--data", dir.path()}, env_of({}), o1, e1), BATCH_OK) << e1.str();
  ASSERT_EQ(run_batch({"demo", "--data", dir.path(), "--taxpayers", "4"}, env_of({}), o1, e1), BATCH_OK) << e1.str();
  const std::vector<std::string> cpfs = registered_cpfs(dir.path());
  ASSERT_EQ(cpfs.size(), 4u);

  std::ostringstream out, err;
  // Two `--cpf` options move both taxpayers in one run.
  ASSERT_EQ(run_batch({"transfer", "--data", dir.path(), "--cpf", cpfs[0], "--cpf", cpfs[1], "--to", other.path()},
                      env_of({}), out, err),
            BATCH_OK)
      << err.str();
  // One TAB-separated line per taxpayer: the CPF, what was done and the destination, in the order
  // given.
  EXPECT_EQ(out.str(), cpfs[0] + "\tmoved\t" + other.path() + "\n" + cpfs[1] + "\tmoved\t" + other.path() + "\n");
  EXPECT_EQ(registered_cpfs(dir.path()), (std::vector<std::string>{cpfs[2], cpfs[3]}));
  // The destination's register lists the moved taxpayers and the source's no longer does.
  EXPECT_EQ(registered_cpfs(other.path()), (std::vector<std::string>{cpfs[0], cpfs[1]}));

  std::ostringstream copied, skipped, e2;
  ASSERT_EQ(run_batch({"transfer", "--data", dir.path(), "--cpf", cpfs[2], "--to", other.path(), "--copy"}, env_of({}),
                      copied, e2),
            BATCH_OK)
      << e2.str();
  // A copy leaves the taxpayer in the source as well: the sizes checked below stay 2 and 3.
  EXPECT_EQ(copied.str(), cpfs[2] + "\tcopied\t" + other.path() + "\n");
  ASSERT_EQ(run_batch({"transfer", "--data", dir.path(), "--cpf", cpfs[2], "--to", other.path(), "--copy"}, env_of({}),
                      skipped, e2),
            BATCH_OK);
  // Copying again finds the taxpayer already in the destination, skips it with the reason, and
  // still exits 0.
  EXPECT_EQ(skipped.str(), cpfs[2] + "\tskipped\talready in " + other.path() + "\n");
  EXPECT_EQ(registered_cpfs(dir.path()).size(), 2u);
  EXPECT_EQ(registered_cpfs(other.path()).size(), 3u);

  std::ostringstream bad, e3;
  // An unrecognised `--parts` value stops the run with exit 2.
  EXPECT_EQ(run_batch({"transfer", "--data", dir.path(), "--cpf", cpfs[3], "--to", other.path(), "--parts", "x"},
                      env_of({}), bad, e3),
            BATCH_CANNOT_RUN);
  // A destination that is not there is said to be a missing folder, named.
  std::ostringstream nowhere, e4;
  EXPECT_EQ(run_batch({"transfer", "--data", dir.path(), "--cpf", cpfs[3], "--to", dir.path() + "/nowhere"}, env_of({}),
                      nowhere, e4),
            BATCH_CANNOT_RUN);
  EXPECT_NE(e4.str().find("A pasta indicada não existe."), std::string::npos) << e4.str();
  EXPECT_NE(e4.str().find(dir.path() + "/nowhere"), std::string::npos) << e4.str();
  // Only the missing folder is reported, with no message about an internal table.
  EXPECT_EQ(e4.str().find("tabela"), std::string::npos) << e4.str();
  // The refused transfer left the source register unchanged.
  EXPECT_EQ(registered_cpfs(dir.path()).size(), 2u);
}

}  // namespace
}  // namespace kardo::shell
