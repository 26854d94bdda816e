// `kardo --batch letter show|merge`: the settings line, the text in UTF-8 and the exits.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;
using testing_util::registered_cpfs;

// Shared fixture. It holds a scratch data folder set up by `init` and a one-taxpayer `demo`, and
// `cpfs` lists that folder's registered CPFs.
struct Office {
  ScratchDir dir;
  std::vector<std::string> cpfs;
  Office() {
    std::ostringstream o, e;
    EXPECT_EQ(run_batch({"init", "--data", dir.path()}, env_of({}), o, e), BATCH_OK) << e.str();
    EXPECT_EQ(run_batch({"demo", "--data", dir.path(), "--taxpayers", "1"}, env_of({}), o, e), BATCH_OK) << e.str();
    cpfs = registered_cpfs(dir.path());
  }
  // Prepends the `letter` command and appends `--data` for this folder. `out` and `err` are
  // overwritten on every call, so each check reads only the latest run.
  int letter(std::vector<std::string> args, std::string& out, std::string& err) {
    std::ostringstream o, e;
    args.insert(args.begin(), "letter");
    args.insert(args.end(), {"--data", dir.path()});
    const int rc = run_batch(args, env_of({}), o, e);
    out = o.str(), err = e.str();
    return rc;
  }
  // Binary mode writes the letter's bytes unchanged, keeping its CRLF line ends and non-ASCII
  // bytes as given.
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() + "/" + name, std::ios::binary) << bytes;
  }
};

// One office for the tests: making it is the slow part.
class BatchLetter : public ::testing::Test {
 protected:
  // The office is built once for the whole suite, so files written by one test are still there for
  // the next.
  static void SetUpTestSuite() { office_ = new Office(); }
  static void TearDownTestSuite() { delete office_; }
  static Office* office_;
};
Office* BatchLetter::office_ = nullptr;

TEST_F(BatchLetter, ShowsSettingsAndTextAndMergesInUtf8) {
  Office& office = *office_;
  ASSERT_FALSE(office.cpfs.empty());
  // The file's first line is the settings line, and the lines after it are the letter text in the
  // stored encoding, ending in CRLF.
  office.put("aviso.txt", std::string("\xB2\xB3  5  0131") + "66 0 0\xB3\xB2" + "Ol\xA0 \xAENome\xAF\r\nCPF \xAE" +
                              "CPF\xAF \xAEnome\xAF\r\n");
  std::string out, err;
  ASSERT_EQ(office.letter({"show", "AVISO"}, out, err), BATCH_OK) << err;
  // `show` prints the settings as one TAB-separated key=value line, then the text in UTF-8 with LF
  // line ends. The name is looked up without regard to case: `AVISO` finds `aviso.txt`.
  EXPECT_EQ(out, "left=5\tright=0\twidth=131\tpage=66\ttop=0\tbottom=0\theader=yes\n"
                 "Olá «Nome»\nCPF «CPF» «nome»\n");

  const std::string& cpf = office.cpfs[0];
  ASSERT_EQ(office.letter({"merge", "--letter", "aviso", "--cpf", cpf}, out, err), BATCH_OK) << err;
  // The merged CPF is printed grouped: 12345678901 becomes 123.456.789-01.
  const std::string shown = cpf.substr(0, 3) + "." + cpf.substr(3, 3) + "." + cpf.substr(6, 3) + "-" + cpf.substr(9);
  // «CPF» is replaced, but the lower-case «nome» is left as written, so field names match
  // case-sensitively.
  EXPECT_NE(out.find("\nCPF " + shown + " «nome»\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("«Nome»"), std::string::npos) << out;
  // An `rfind` from position 0 checks that the output starts with the greeting.
  EXPECT_EQ(out.rfind("Olá ", 0), 0u) << out;

  // A letter written in UTF-8 is converted and said so.
  office.put("UTF.TXT", "Caro \xC2\xABNome\xC2\xBB\n");
  ASSERT_EQ(office.letter({"show", "utf"}, out, err), BATCH_OK) << err;
  // A UTF-8 letter has no settings line, so the defaults are shown with header=no. The conversion
  // note goes to stderr, not to stdout.
  EXPECT_EQ(out, "left=0\tright=0\twidth=136\tpage=66\ttop=0\tbottom=0\theader=no\nCaro «Nome»\n");
  EXPECT_NE(err.find("UTF-8"), std::string::npos);
}

TEST_F(BatchLetter, MissingLettersBadNamesAndUnknownTaxpayers) {
  Office& office = *office_;
  office.put("AVISO.TXT", "x\r\n");
  std::string out, err;
  EXPECT_EQ(office.letter({"show", "NADA"}, out, err), BATCH_CANNOT_RUN);
  EXPECT_NE(err.find("Carta não encontrada!"), std::string::npos) << err;
  // A name that would leave the data folder is refused as invalid, not looked up.
  EXPECT_EQ(office.letter({"show", "../AVISO"}, out, err), BATCH_CANNOT_RUN);
  EXPECT_NE(err.find("Nome de carta inválido"), std::string::npos) << err;
  EXPECT_EQ(office.letter({"show"}, out, err), BATCH_CANNOT_RUN);
  EXPECT_EQ(office.letter({"merge", "--letter", "AVISO"}, out, err), BATCH_CANNOT_RUN);
  // This CPF is refused while the arguments are checked (exit 2). The next one gets past that
  // check, but it is not registered, so the run only partly fails (exit 1).
  EXPECT_EQ(office.letter({"merge", "--letter", "AVISO", "--cpf", "12345678900"}, out, err), BATCH_CANNOT_RUN);
  EXPECT_EQ(office.letter({"merge", "--letter", "AVISO", "--cpf", "11144477735"}, out, err), BATCH_SOME_FAILED);
  EXPECT_NE(err.find("not in the register"), std::string::npos) << err;
  // An unknown `letter` subcommand is a usage error.
  EXPECT_EQ(office.letter({"send"}, out, err), BATCH_CANNOT_RUN);
}

}  // namespace
}  // namespace kardo::shell
