// The file exports as a batch command: a table into the work folder, the asset lists of
// chosen or all taxpayers read back by the import's readers, and the usage errors.
#include <gtest/gtest.h>

#include <sstream>

#include "import/plain_files.h"
#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using store::testing::slurp;
using testing_util::env_of;
using testing_util::registered_cpfs;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(BatchFiles, TableAndAssetListsReadBack) {
  testing_util::DemoOffice office("files", 3);
  std::string out, err;
  ASSERT_EQ(office.run({"table", "--name", "cadastro"}, &out, &err), BATCH_OK) << err;
  ASSERT_EQ(lines_of(out).size(), 1u);
  const std::string table = slurp(lines_of(out)[0]);
  EXPECT_TRUE(lines_of(out)[0].ends_with("/Cadastro.txt")) << out;
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3);

  ScratchDir dest;
  ASSERT_EQ(office.run({"bens", "--format", "xml", "--all", "--to", dest / "xml"}, &out, &err), BATCH_OK) << err;
  auto lines = lines_of(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  int written = 0;
  for (const std::string& l : lines) {
    const std::string cpf = l.substr(0, 11);
    if (l.find("\twritten\t") == std::string::npos) continue;
    ++written;
    const std::string path = l.substr(20, l.find("\tassets=") - 20);
    auto read = import::LE_XML(slurp(path), cpf);
    EXPECT_EQ(read.refusal, "");
    EXPECT_EQ("assets=" + std::to_string(read.items.size()), l.substr(l.find("\tassets=") + 1)) << l;
  }
  EXPECT_GT(written, 0) << out;

  ASSERT_EQ(office.run({"bens", "--format", "txt", "--cpf", office.cpfs[0], "--to", dest.path()}, &out, &err), BATCH_OK)
      << err;
  ASSERT_EQ(lines_of(out).size(), 1u);
  EXPECT_TRUE(out.starts_with(office.cpfs[0] + "\t")) << out;

  EXPECT_EQ(office.run({"table", "--name", "outra"}, &out, &err), BATCH_CANNOT_RUN);
  EXPECT_EQ(office.run({"bens", "--format", "pdf", "--all", "--to", dest.path()}, &out, &err), BATCH_CANNOT_RUN);
  EXPECT_EQ(office.run({"bens", "--format", "txt", "--to", dest.path()}, &out, &err), BATCH_CANNOT_RUN);
  EXPECT_EQ(office.run({"bens", "--format", "txt", "--all"}, &out, &err), BATCH_CANNOT_RUN);
}

}  // namespace
}  // namespace kardo::shell
