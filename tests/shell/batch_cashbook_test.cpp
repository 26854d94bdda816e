// `kardo --batch cashbook`: entries added with the screen's checks, listed, and posted once, on
// a folder made by `init` (the shipped chart of accounts) with one demo taxpayer.
#include <gtest/gtest.h>

#include <sstream>

#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;

// Result of one batch run: exit code plus everything written to stdout and stderr.
struct Outcome {
  int rc;
  std::string out, err;
};

// Runs a batch command with an empty environment and captures both streams into strings.
Outcome batch(const std::vector<std::string>& args) {
  std::ostringstream o, e;
  int rc = run_batch(args, env_of({}), o, e);
  return {rc, o.str(), e.str()};
}

TEST(BatchCashbook, AddListAndPostOnce) {
  ScratchDir dir;
  const std::string d = dir.path();
  ASSERT_EQ(batch({"init", "--data", d}).rc, BATCH_OK);
  ASSERT_EQ(batch({"demo", "--data", d, "--taxpayers", "1"}).rc, BATCH_OK);
  const std::vector<std::string> cpfs = testing_util::registered_cpfs(d);
  ASSERT_EQ(cpfs.size(), 1u);
  const std::string cpf = cpfs[0];
  // Expects args[0] to be the subcommand. The prefix is built from a copy of args[0] before
  // insertion, then index 6 (the now duplicated subcommand) is erased: {"add","--account",...}
  // becomes {"cashbook","add","--data",d,"--cpf",cpf,"--account",...}.
  auto cashbook = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"cashbook", args[0], "--data", d, "--cpf", cpf});
    args.erase(args.begin() + 6);
    return batch(args);
  };
  // One add attempt: its options, the expected exit code (0 added, 1 refused item) and the exact
  // stdout line.
  struct Add {
    std::vector<std::string> args;
    int rc;
    const char* out;
  } adds[] = {
      {{"--account", "1004", "--value", "1234.56", "--name", "Empresa", "--number", "11222333000181"}, 0, "added\n"},
      {{"--account", "1005", "--value", "100", "--name", "Empresa", "--number", "11.222.333/0001-81"}, 0, "added\n"},
      {{"--account", "2001", "--value", "500", "--name", "Inquilino", "--number", "11144477735", "--months", "3-5"},
       0, "added\n"},
      {{"--account", "6010", "--value", "80", "--name", "Clinica", "--number", "11222333000181", "--dependant",
        "52998224725"},
       0, "added\n"},
      {{"--account", "1000", "--value", "10"}, 1, "Atenção! Essa conta é só título. Use uma conta detalhada\n"},
      {{"--account", "9999", "--value", "10"}, 1, "Código não existente!\n"},
      {{"--account", "1004", "--value", "10", "--name", "Empresa"}, 1, "Falta preencher o CNPJ ou CPF\n"},
  };
  // Each entry goes through its own process-level batch call. Refused entries print their message
  // on stdout and add nothing, so the list below shows only the four accepted ones.
  for (const Add& a : adds) {
    std::vector<std::string> args = {"add"};
    args.insert(args.end(), a.args.begin(), a.args.end());
    Outcome r = cashbook(args);
    EXPECT_EQ(r.rc, a.rc) << a.args[1] << ": " << r.err;
    EXPECT_EQ(r.out, a.out) << a.args[1];
  }
  Outcome list = cashbook({"list"});
  EXPECT_EQ(list.rc, BATCH_OK);
  // Values are shown with two decimals, months zero-padded ("3-5" becomes "03-05"), and CNPJ/CPF
  // formatted whether typed as digits or with punctuation.
  EXPECT_EQ(list.out,
            "1004\t1234.56\t\t11.222.333/0001-81\t\topen\n"
            "1005\t100.00\t\t11.222.333/0001-81\t\topen\n"
            "2001\t500.00\t03-05\t111.444.777-35\t\topen\n"
            "6010\t80.00\t\t11.222.333/0001-81\t52998224725\topen\n");
  // The demo taxpayer may have dependants, but none with this CPF.
  Outcome post = cashbook({"post"});
  // One entry not posted makes the run BATCH_SOME_FAILED. The summary counts 3 posted and lists
  // the unposted one with its reason.
  EXPECT_EQ(post.rc, BATCH_SOME_FAILED) << post.err;
  EXPECT_EQ(post.out,
            "1004\tposted\n1005\tposted\n2001\tposted\n"
            "6010\tnot-posted\tLancamento para dependente nao existente\n"
            "Feitos   3 lancamentos\n  1 não transferido(s):\n  1 Lancamento para dependente nao existente\n");
  Outcome again = cashbook({"post"});
  // A second post finds nothing new to post, so entries are posted only once.
  EXPECT_NE(again.out.find("Feito   0 lancamento\n"), std::string::npos) << again.out;
  // The posted entry's status in the list changes from open to posted.
  EXPECT_NE(cashbook({"list"}).out.find("2001\t500.00\t03-05\t111.444.777-35\t\tposted\n"), std::string::npos);
  // An unknown cashbook subcommand cannot run.
  EXPECT_EQ(cashbook({"frobnicate"}).rc, BATCH_CANNOT_RUN);
}

}  // namespace
}  // namespace kardo::shell
