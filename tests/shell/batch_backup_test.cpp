// The backups as a batch command: TAB lines per table or folder, the exit rule, and a damaged
// archive that leaves the folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "backup/archiver.h"
#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using store::testing::slurp;
using store::testing::spit;
using testing_util::env_of;

// Splits captured output into lines; getline drops each trailing newline, so text ending in "\n"
// gives no empty last entry, and empty text gives an empty vector.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Maps each file name to its bytes for files whose extension is exactly ".DBF" and whose name
// starts with "IMP". Two folders compare equal only when they hold the same such tables with
// identical contents.
std::map<std::string, std::string> dbfs_of(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".DBF" && e.path().filename().string().starts_with("IMP"))
      out[e.path().filename().string()] = slurp(e.path().string());
  return out;
}

TEST(BatchBackup, CopyAndRestoreOneFolder) {
  testing_util::DemoOffice office("backup", 3);
  ScratchDir bk, other;
  std::string out, err;
  // A copy must print one TAB line per table, starting with IMP0119. The IMP0919 line must report
  // rows=3, matching the 3 given to the demo office.
  ASSERT_EQ(office.run({"copy", "--to", bk / "copia"}, &out, &err), BATCH_OK) << err;
  auto lines = lines_of(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].starts_with("IMP0119.DBF\tcopied\trows=")) << lines[0];
  bool register_line = false;
  for (const std::string& l : lines) register_line |= l == "IMP0919.DBF\tcopied\trows=3";
  EXPECT_TRUE(register_line) << out;
  // Equal counts mean every copied IMP table got exactly one output line and the copy wrote no
  // extra tables.
  EXPECT_EQ(dbfs_of(bk / "copia").size(), lines.size());

  ASSERT_EQ(office.run({"restore", "--from", bk / "copia", "--to", other.path()}, &out, &err), BATCH_OK) << err;
  EXPECT_EQ(lines_of(out)[0], "IMP0119.DBF\trestored\t" + other.path());
  // Restoring must reproduce the copied tables byte for byte in the other folder.
  EXPECT_EQ(dbfs_of(other.path()), dbfs_of(bk / "copia"));

  ScratchDir empty;
  // An empty source is a failed item, not a failure to run. The last line is the destination,
  // "\tfailed\t" and a message; the 8 extra characters are tab (1) + "failed" (6) + tab (1).
  EXPECT_EQ(office.run({"restore", "--from", empty.path(), "--to", other.path()}, &out, &err), BATCH_SOME_FAILED);
  EXPECT_EQ(lines_of(out).back().substr(0, other.path().size() + 8), other.path() + "\tfailed\t");
  // A missing --to and an unknown subcommand both stop the command before it does anything.
  EXPECT_EQ(office.run({"copy"}, &out, &err), BATCH_CANNOT_RUN);
  EXPECT_EQ(office.run({"shuffle", "--to", bk.path()}, &out, &err), BATCH_CANNOT_RUN);
}

TEST(BatchBackup, ArchiveEveryFolderOntoARootThenADamagedArchiveChangesNothing) {
  const char* path = std::getenv("PATH");
  // A null PATH is passed as an empty string, so no archiver is found and the test is skipped
  // rather than crashing.
  if (backup::find_archiver(path ? path : "").empty()) GTEST_SKIP() << "7zz (package 7zip) not on PATH";
  testing_util::DemoOffice office("backup", 3);
  ScratchDir root;
  std::string out, err;
  ASSERT_EQ(office.run({"archive", "--all", "--root", root.path()}, &out, &err), BATCH_OK) << err;
  // The archive lands under the root at the data folder's full path, e.g. root "/r" and data "/d"
  // give "/r/d/IR_ZIP19.zip".
  const std::string archive = root.path() + office.data.path() + "/IR_ZIP19.zip";
  ASSERT_TRUE(std::filesystem::exists(archive)) << out;
  EXPECT_EQ(out, office.data.path() + "\tarchived\t" + archive + "\tbytes=" +
                     std::to_string(std::filesystem::file_size(archive)) + "\n");

  ASSERT_EQ(office.run({"extract", "--all", "--root", root.path()}, &out, &err), BATCH_OK) << err;
  EXPECT_EQ(out, office.data.path() + "\textracted\t" + archive + "\n");

  const auto before = dbfs_of(office.data.path());
  const std::string zip = slurp(archive);
  // Keeps only the first half of the archive's bytes, so the next extraction must fail part-way.
  spit(archive, zip.substr(0, zip.size() / 2));
  ASSERT_EQ(office.run({"extract", "--all", "--root", root.path()}, &out, &err), BATCH_SOME_FAILED);
  EXPECT_TRUE(out.starts_with(office.data.path() + "\tfailed\tErro ao descompactar o arquivo " + archive)) << out;
  EXPECT_NE(err.find("error: Erro ao descompactar o arquivo"), std::string::npos) << err;
  // The failed extraction must leave every IMP table exactly as it was snapshotted before the
  // damage.
  EXPECT_EQ(dbfs_of(office.data.path()), before);
}

}  // namespace
}  // namespace kardo::shell
