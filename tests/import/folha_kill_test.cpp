// A transfer of income statements interrupted at any write step leaves, after the next start,
// each taxpayer as before or with all his statements written, and a taxpayer left as before
// still has his statements staged.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/xtext.h"
#include "decl/decl_test_util.h"
#include "decl/workset.h"
#include "import/folha.h"
#include "store/store_test_util.h"
#include "xbase/fault_env.h"

using namespace kardo;
using store::testing::ScratchDir;
using store::testing::Terminal;

namespace {

const std::vector<std::string> kCpfs = {"12345678909", "11144477735"};

// How many statements of each CPF are staged.
std::map<std::string, int> staged(const std::string& folder) {
  Terminal t(folder);
  std::map<std::string, int> out;
  EXPECT_TRUE(import::open_folha(t.s));
  auto rows = import::staged_statements(t.s);
  EXPECT_TRUE(rows);
  if (rows)
    for (const auto& st : *rows) ++out[st.CPF];
  return out;
}

base::Status transfer(store::Session& s) {
  if (base::Status st = import::open_folha(s); !st) return st;
  import::TransferSettings settings;
  base::Status failed;
  auto counts = import::TRANSFERE(s, settings, [&](const import::TransferItem& it) {
    if (it.kind == import::TransferItem::FAILED) failed = base::Status(base::Code::IO, it.why);
  });
  if (!counts) return counts.status();
  return failed;
}

}  // namespace

TEST(FolhaKill, FaultAtEveryWriteStep) {
  ScratchDir base_dir;
  {
    Terminal t(base_dir.path());
    std::vector<import::Statement> st;
    for (const std::string& cpf : kCpfs) {
      decl::Declaration d;
      decl::LIMPVAR(d.vars);
      d.vars.CPF = cpf;
      d.vars.NOMECONTR = "Contribuinte";
      store::imp02::Record typed;
      typed.CPF = cpf;
      typed.I1_1 = "J";
      typed.I1_3 = "11.222.333/0001-81";
      typed.I1_4 = 10;
      d.IMP02.push_back(typed);
      ASSERT_TRUE(decl::SALVATUDO(t.s, d, {.final = true, .batch = true}, {}));
      for (const char* cnpj : {"11.222.333/0001-81", "11.444.777/0001-61"}) {
        import::Statement x;
        x.CPF = cpf;
        x.NOMECONTR = "Contribuinte";
        x.NOMEFONTE = "Fonte";
        x.CNPJFONTE = cnpj;
        x.RENDIMENT = 1000;
        x.PENSAOPAG = 100;
        st.push_back(x);
      }
    }
    t.s.close_all();
    ASSERT_TRUE(import::open_folha(t.s));
    ASSERT_TRUE(import::replace_staged(t.s, st));
    t.s.close_all();
  }
  std::map<std::string, std::map<int, std::vector<std::string>>> before, after;
  for (const std::string& cpf : kCpfs) before[cpf] = decl::testing::taxpayer_rows(base_dir.path(), cpf, false);
  {
    ScratchDir probe;
    std::filesystem::copy(base_dir.path(), probe.path(), std::filesystem::copy_options::recursive);
    Terminal t(probe.path());
    ASSERT_TRUE(transfer(t.s));
    t.s.close_all();
    for (const std::string& cpf : kCpfs) after[cpf] = decl::testing::taxpayer_rows(probe.path(), cpf, false);
    EXPECT_TRUE(staged(probe.path()).empty());
  }
  long step = 1;
  for (;; ++step) {
    ScratchDir run;
    std::filesystem::copy(base_dir.path(), run.path(), std::filesystem::copy_options::recursive);
    bool done;
    {
      Terminal t(run.path());
      xbase::FaultEnv faulty(xbase::Env::posix());
      store::Session crashed(t.op, faulty);
      crashed.NUSU = t.s.NUSU;
      crashed.folders = t.s.folders;
      faulty.fail_at(step);
      done = bool(transfer(crashed)) && faulty.steps() < step;
    }
    {
      Terminal next(run.path());
      ASSERT_TRUE(decl::recover_interrupted_save(next.s)) << "step " << step;
      next.s.close_all();
    }
    const auto left = staged(run.path());
    for (const std::string& cpf : kCpfs) {
      auto got = decl::testing::taxpayer_rows(run.path(), cpf, false);
      const bool old = got == before[cpf], written = got == after[cpf];
      EXPECT_TRUE(old || written) << cpf << ": a mix after a fault at step " << step;
      if (old) {
        EXPECT_EQ(left.count(cpf) ? left.at(cpf) : 0, 2) << cpf << ": statements lost at step " << step;
      }
    }
    if (done) break;
    ASSERT_LT(step, 3000);
  }
  EXPECT_GT(step, 10);
}
