// The backup menu run headless through MENUSELECT: the folder dialog, a plain copy of the data
// folder and its refusals, the archiver setting; what the operator saw is read back from the
// boxes, what was done from the folders.
#include <filesystem>

#include "menu_fixture.h"
#include "base/xtext.h"
#include "store/configura.h"

namespace kardo::shell {
namespace {

namespace fs = std::filesystem;

class BackupMenuTest : public testing_util::HeadlessMenuTest {
 protected:
  BackupMenuTest() : HeadlessMenuTest("bk", base::Date(2019, 4, 10), "dados") {}
};

// 71, one folder: the notice, the dialog with the data folder as origin, a new destination typed
// and created on request; every declaration table is copied there and the destination becomes
// the terminal's backup folder.
TEST_F(BackupMenuTest, CopiesTheDataFolderIntoATypedFolder) {
  const std::string to = dir_.string() + "/copia";
  script({"Enter", "Enter", "type:" + to, "Enter", "Enter", "Enter", "Enter", "Enter"});
  MENUSELECT(*app_, 71, 1, 1);
  EXPECT_TRUE(showed("Essa opção faz uma cópia direta dos dados")) << last_box();
  EXPECT_TRUE(fs::exists(to + "/IMP0919.DBF"));
  EXPECT_TRUE(fs::exists(to + "/IMP0119.DBF"));
  EXPECT_EQ(std::string(base::RTRIM(s_->config.ROTABACK)), to);
  ASSERT_TRUE(store::CONFIGURA(*s_));
  EXPECT_EQ(std::string(base::RTRIM(s_->config.ROTABACK)), to) << "stored in the terminal's record";
}

// The same folder as origin and destination is refused and the dialog comes back; Esc leaves it.
TEST_F(BackupMenuTest, RefusesTheSameFolderTwice) {
  script({"Enter", "Enter", "type:" + data_, "Enter", "Enter", "Esc", "Esc"});
  MENUSELECT(*app_, 71, 1, 1);
  EXPECT_TRUE(showed("ATENÇÃO! As Pastas não podem ser iguais")) << last_box();
}

// 77 switches the archiver's processor setting and stores it.
TEST_F(BackupMenuTest, ArchiverSettingSwitches) {
  const bool was = base::RTRIM(s_->define.PROCESSA) == "S";
  script({"Enter"});
  MENUSELECT(*app_, 77, 0, 0);
  EXPECT_TRUE(showed("O programa para compactar esta configurado")) << last_box();
  ASSERT_TRUE(store::load_define(*s_));
  EXPECT_EQ(base::RTRIM(s_->define.PROCESSA) == "S", !was);
}

}  // namespace
}  // namespace kardo::shell
