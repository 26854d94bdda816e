// The batch commands over a folder's declarations, end to end without a terminal: a folder
// made by `init`, demo declarations, `recalc`, and the stored summary lines read back by an
// independent DBF reader and by `summary`.
#include <algorithm>
#include <gtest/gtest.h>

#include <sstream>

#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"
#include "xbase/table.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;
using testing_util::run_program;

// The independent reader prints, for one CPF of IMP0119, every summary line as the batch
// `summary` prints it.
const char* kSummaryReader = R"(
import sys, dbf
t = dbf.Table(sys.argv[1] + '/IMP0119.DBF', codepage='cp850')
t.open(dbf.READ_ONLY)
for r in t:
    if dbf.is_deleted(r) or r['cpf'] != sys.argv[2]: continue
    for n in range(1, 52):
        print('I13_%02d %.2f' % (n, r['i13_%02d' % n]))
t.close()
)";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(BatchDeclarations, DemoRecalcAndSummaryAgreeWithAnIndependentReader) {
  ScratchDir dir;
  auto run = [&](std::vector<std::string> args, std::string* output = nullptr) {
    std::ostringstream out, err;
    args.insert(args.end(), {"--data", dir.path()});
    int rc = run_batch(args, env_of({}), out, err);
    if (output) *output = out.str();
    EXPECT_EQ(err.str(), "") << args[0];
    return rc;
  };
  ASSERT_EQ(run({"init"}), BATCH_OK);
  std::string demo;
  ASSERT_EQ(run({"demo", "--taxpayers", "25", "--seed", "4"}, &demo), BATCH_OK);
  EXPECT_EQ(demo, "25 taxpayers added to " + dir.path() + "/\n");
  ASSERT_EQ(run({"demo", "--taxpayers", "5", "--seed", "4"}, &demo), BATCH_OK);  // only new CPFs are added

  std::string recalc;
  ASSERT_EQ(run({"recalc"}, &recalc), BATCH_OK);
  std::vector<std::string> done = lines(recalc);
  ASSERT_EQ(done.size(), 30u);
  for (const std::string& l : done)
    EXPECT_TRUE(l.size() > 15 && l.substr(11, 4) == " ok " &&
                (l.find(" a pagar ") != std::string::npos || l.find(" a restituir ") != std::string::npos ||
                 l.find(" sem saldo ") != std::string::npos))
        << l;
  std::string cpf = done[3].substr(0, 11);

  std::string summary;
  ASSERT_EQ(run({"summary", "--cpf", cpf}, &summary), BATCH_OK);
  std::vector<std::string> got = lines(summary);
  // 51 summary lines, the models, 11 carried capital-gain figures, six lines per operation,
  // then the carnê-leão months, rural results and variable-income cells.
  ASSERT_GE(got.size(), 64u);
  EXPECT_TRUE(got[53].starts_with("I3_04GCPVC ")) << got[53];
  const auto gcap = std::count_if(got.begin(), got.end(), [](const std::string& l) { return l.starts_with("GCAP\t"); });
  EXPECT_EQ(gcap % 6, 0);
  EXPECT_TRUE(got[51] == "MODELO simplificado" || got[51] == "MODELO completo") << got[51];
  EXPECT_TRUE(got[52].starts_with("MELHOR ")) << got[52];
  EXPECT_NE(got[0], "I13_01 0.00");  // every demo taxpayer has income from an employer
  // Then the carnê-leão months, rural results and variable-income cells, TAB-separated.
  for (size_t i = 64 + size_t(gcap); i < got.size(); ++i) {
    const auto fields = std::count(got[i].begin(), got[i].end(), '\t') + 1;
    const std::string kind = got[i].substr(0, got[i].find('\t'));
    EXPECT_EQ(fields, kind == "LEAO" ? 10 : kind == "RURAL" ? 4 : kind == "RV" ? 6 : -1) << got[i];
  }
  // A taxpayer with income from individuals shows the thirteen rows of its matrix.
  for (const std::string& l : done) {
    std::string one;
    ASSERT_EQ(run({"summary", "--cpf", l.substr(0, 11)}, &one), BATCH_OK);
    const auto rows = lines(one);
    const auto leao = std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.starts_with("LEAO\t"); });
    const bool has = std::any_of(rows.begin(), rows.end(), [](const std::string& r) { return r.starts_with("I13_03 ") && r != "I13_03 0.00"; });
    EXPECT_EQ(leao, has ? 13 : 0) << l;
    if (has) {
      EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& r) { return r.starts_with("LEAO\t\t13\t"); }));
      break;
    }
  }

  std::string probe;
  if (run_program({"/usr/bin/python3", "-c", "import dbf"}, &probe) != 0)
    GTEST_SKIP() << "the independent reader (python3-dbf) is not installed: " << probe;
  std::string read;
  ASSERT_EQ(run_program({"/usr/bin/python3", "-c", kSummaryReader, dir.path(), cpf}, &read), 0) << read;
  EXPECT_EQ(lines(read), std::vector<std::string>(got.begin(), got.begin() + 51));
}

// A data folder copied elsewhere works on its own declarations, not on the original's: the
// folders it keeps inside itself are stored relative to it.
TEST(BatchDeclarations, ACopiedDataFolderWorksOnItself) {
  ScratchDir root;
  const std::string orig = root / "escritorio", copy = root / "copia";
  auto run = [](std::vector<std::string> args, std::string* output = nullptr) {
    std::ostringstream out, err;
    int rc = run_batch(args, env_of({}), out, err);
    if (output) *output = out.str();
    EXPECT_EQ(err.str(), "") << args[0];
    return rc;
  };
  ASSERT_EQ(run({"init", "--data", orig}), BATCH_OK);
  ASSERT_EQ(run({"demo", "--data", orig, "--taxpayers", "3", "--seed", "4"}), BATCH_OK);
  std::filesystem::copy(orig, copy, std::filesystem::copy_options::recursive);
  ASSERT_EQ(run({"demo", "--data", orig, "--taxpayers", "2", "--seed", "9"}), BATCH_OK);  // the original only

  std::string in_copy, in_orig;
  ASSERT_EQ(run({"recalc", "--data", copy}, &in_copy), BATCH_OK);
  ASSERT_EQ(run({"recalc", "--data", orig}, &in_orig), BATCH_OK);
  EXPECT_EQ(lines(in_copy).size(), 3u) << in_copy;
  EXPECT_EQ(lines(in_orig).size(), 5u) << in_orig;
}

TEST(BatchDeclarations, RecalcSkipsWhatItMustNotWrite) {
  ScratchDir dir;
  std::ostringstream o1, e1;
  ASSERT_EQ(run_batch({"init", "--data", dir.path()}, env_of({}), o1, e1), BATCH_OK);
  ASSERT_EQ(run_batch({"demo", "--data", dir.path(), "--taxpayers", "3"}, env_of({}), o1, e1), BATCH_OK);
  std::ostringstream out, err;
  EXPECT_EQ(run_batch({"recalc", "--data", dir.path(), "--cpf", "11144477736"}, env_of({}), out, err), BATCH_CANNOT_RUN);
  EXPECT_NE(err.str().find("not a valid CPF"), std::string::npos);
  std::ostringstream out2, err2;
  EXPECT_EQ(run_batch({"recalc", "--data", dir.path(), "--cpf", "11144477735"}, env_of({}), out2, err2), BATCH_SOME_FAILED);
  EXPECT_NE(err2.str().find("is not in the register"), std::string::npos);
}

// A table that cannot be used reaches the operator in the system's Portuguese, naming the table
// and what to do, with the engine's detail last in brackets.
TEST(BatchDeclarations, TableFailuresAreToldInPortuguese) {
  ScratchDir dir;
  std::ostringstream o1, e1;
  ASSERT_EQ(run_batch({"init", "--data", dir.path()}, env_of({}), o1, e1), BATCH_OK);
  ASSERT_EQ(run_batch({"demo", "--data", dir.path(), "--taxpayers", "2"}, env_of({}), o1, e1), BATCH_OK);
  std::ostringstream listed, e2;
  ASSERT_EQ(run_batch({"recalc", "--data", dir.path()}, env_of({}), listed, e2), BATCH_OK);
  const std::string cpf = listed.str().substr(0, 11);
  const std::string to = dir / "irpf";
  std::filesystem::create_directories(to);

  auto run = [&](std::vector<std::string> args) {
    std::ostringstream out, err;
    args.insert(args.end(), {"--data", dir.path(), "--wait", "0"});
    int rc = run_batch(args, env_of({}), out, err);
    return std::pair{rc, out.str() + err.str()};
  };
  const std::vector<std::vector<std::string>> commands = {
      {"recalc"}, {"summary", "--cpf", cpf}, {"export", "--cpf", cpf, "--to", to}, {"darf", "--cpf", cpf, "--kind", "1"}};
  {
    // Held by another terminal.
    xbase::Env& env = xbase::Env::posix();
    auto held = xbase::Table::open(env, dir / "IMP0119.DBF", xbase::Share::EXCLUSIVE);
    ASSERT_TRUE(held) << held.status().message();
    for (const auto& args : commands) {
      auto [rc, text] = run(args);
      EXPECT_NE(rc, BATCH_OK) << args[0];
      EXPECT_NE(text.find("está usando a tabela IMP0119.DBF"), std::string::npos) << args[0] << ": " << text;
      EXPECT_NE(text.find("IMP0119.DBF"), text.rfind("IMP0119.DBF")) << args[0] << ": the detail follows: " << text;
    }
  }
  // Damaged: a header cut short.
  std::filesystem::resize_file(dir / "IMP0119.DBF", 20);
  for (const auto& args : commands) {
    auto [rc, text] = run(args);
    EXPECT_NE(rc, BATCH_OK) << args[0];
    EXPECT_NE(text.find("A tabela IMP0119.DBF está danificada. Restaure a tabela com \"Recupera o Backup\" ou chame o suporte."), std::string::npos)
        << args[0] << ": " << text;
    EXPECT_LT(text.find("A tabela IMP0119.DBF"), text.find("(/")) << "the engine's detail comes last: " << text;
  }
}

}  // namespace
}  // namespace kardo::shell
