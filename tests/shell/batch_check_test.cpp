// The consistency check as a batch command over a demo folder: one line per finding, a count
// line per taxpayer, the folder's observation list holding one set of findings however often
// it runs, and a declaration open on a terminal passed by.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "base/xtext.h"
#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"
#include "xbase/table.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;

std::vector<std::vector<std::string>> tab_lines(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    std::vector<std::string> cols;
    size_t start = 0;
    for (size_t at; (at = l.find('\t', start)) != std::string::npos; start = at + 1) cols.push_back(l.substr(start, at - start));
    cols.push_back(l.substr(start));
    out.push_back(cols);
  }
  return out;
}

// Live rows of IMP1119 by CPF: findings (CODERR not 0) and notes.
std::map<std::string, std::pair<int, int>> notes_by_cpf(const std::string& dir) {
  std::map<std::string, std::pair<int, int>> out;
  auto t = xbase::Table::open(xbase::Env::posix(), dir + "/IMP1119.DBF", xbase::Share::SHARED, true);
  EXPECT_TRUE(t);
  if (!t) return out;
  int cpf = (*t)->field_index("CPF"), code = (*t)->field_index("CODERR");
  for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1)) {
    auto& [findings, notes] = out[(*t)->text(cpf)];
    ((*t)->number(code).is_zero() ? notes : findings)++;
  }
  return out;
}

TEST(BatchCheck, ChecksEveryDeclarationOnceAndKeepsOneSetOfFindings) {
  ScratchDir dir;
  std::ostringstream o1, e1;
  ASSERT_EQ(run_batch({"init", "--data", dir.path()}, env_of({}), o1, e1), BATCH_OK) << e1.str();
  ASSERT_EQ(run_batch({"demo", "--data", dir.path(), "--taxpayers", "6"}, env_of({}), o1, e1), BATCH_OK) << e1.str();

  std::ostringstream out, err;
  ASSERT_EQ(run_batch({"check", "--data", dir.path()}, env_of({}), out, err), BATCH_OK) << err.str();
  std::map<std::string, int> findings;
  std::set<std::string> checked;
  for (const auto& cols : tab_lines(out.str())) {
    ASSERT_GE(cols.size(), 5u) << out.str();
    if (cols[1] == "checked") {
      checked.insert(cols[0]);
      EXPECT_EQ(std::stoi(cols[2]) + std::stoi(cols[3]) + std::stoi(cols[4]), findings[cols[0]]);
      continue;
    }
    ++findings[cols[0]];
    EXPECT_TRUE(cols[2] == "Erro" || cols[2] == "Perigo" || cols[2] == "Atenção") << cols[2];
    EXPECT_FALSE(cols[4].empty());
  }
  EXPECT_EQ(checked.size(), 6u);

  // Twice: the same output and one set of findings in the folder's list.
  std::ostringstream again, err2;
  ASSERT_EQ(run_batch({"check", "--data", dir.path()}, env_of({}), again, err2), BATCH_OK) << err2.str();
  EXPECT_EQ(again.str(), out.str());
  for (const auto& [cpf, counts] : notes_by_cpf(dir.path())) {
    if (base::is_blank(cpf)) continue;
    EXPECT_EQ(counts.first, findings[cpf] + (counts.second > 0 && findings[cpf] > 0 ? 1 : 0)) << cpf;
  }

  // One taxpayer; one open on a terminal is passed by.
  const std::string one = *checked.begin();
  {
    auto reg = xbase::Table::open(xbase::Env::posix(), dir.path() + "/IMP0919.DBF", xbase::Share::EXCLUSIVE);
    ASSERT_TRUE(reg);
    int cpf = (*reg)->field_index("CPF"), nusuat = (*reg)->field_index("NUSUAT");
    for ((*reg)->go_top(); !(*reg)->eof(); (*reg)->skip(1))
      if ((*reg)->text(cpf) == one) {
        ASSERT_TRUE((*reg)->set_text(nusuat, "07"));
        ASSERT_TRUE((*reg)->commit());
      }
    ASSERT_TRUE((*reg)->close());
  }
  std::ostringstream busy, err3;
  EXPECT_EQ(run_batch({"check", "--data", dir.path(), "--cpf", one}, env_of({}), busy, err3), BATCH_SOME_FAILED);
  EXPECT_EQ(busy.str(), one + "\tbusy\topen on terminal 07\n");
}

// A table that cannot be used is told in the operator's Portuguese by every maintenance
// command: the table named, what to do, and the engine's English detail only last, in brackets.
TEST(BatchCheck, TableFailuresAreToldInPortuguese) {
  ScratchDir dir;
  std::ostringstream o1, e1;
  ASSERT_EQ(run_batch({"init", "--data", dir.path()}, env_of({}), o1, e1), BATCH_OK) << e1.str();
  ASSERT_EQ(run_batch({"demo", "--data", dir.path(), "--taxpayers", "2"}, env_of({}), o1, e1), BATCH_OK) << e1.str();
  std::ostringstream listed, e2;
  ASSERT_EQ(run_batch({"check", "--data", dir.path()}, env_of({}), listed, e2), BATCH_OK) << e2.str();
  const std::string cpf = listed.str().substr(0, 11);

  auto run = [&](std::vector<std::string> args) {
    std::ostringstream out, err;
    args.insert(args.end(), {"--data", dir.path(), "--wait", "0"});
    int rc = run_batch(args, env_of({}), out, err);
    return std::pair{rc, out.str() + err.str()};
  };
  // English only inside the brackets that close the line.
  auto english_outside_detail = [](const std::string& text) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      std::string head = l.substr(0, l.find('('));
      for (const char* w : {"locked by", "in use by", "damaged", "beyond", "missing", "not found", "header"})
        if (head.find(w) != std::string::npos) return true;
    }
    return false;
  };
  const std::vector<std::vector<std::string>> commands = {{"check"},
                                                          {"check", "--cpf", cpf},
                                                          {"delete", "--cpf", cpf},
                                                          {"recover", "--cpf", cpf},
                                                          {"reorganise"},
                                                          {"change-cpf", "--cpf", cpf, "--to", "11144477735"}};
  {
    // Held by another terminal: refused or failed, in Portuguese either way.
    auto held = xbase::Table::open(xbase::Env::posix(), dir / "IMP0119.DBF", xbase::Share::EXCLUSIVE);
    ASSERT_TRUE(held) << held.status().message();
    for (const auto& args : commands) {
      auto [rc, text] = run(args);
      EXPECT_NE(rc, BATCH_OK) << args[0] << ": " << text;
      EXPECT_FALSE(english_outside_detail(text)) << args[0] << ": " << text;
    }
    auto [rc, text] = run({"check"});
    EXPECT_NE(text.find("está usando a tabela IMP0119.DBF"), std::string::npos) << text;
  }
  // Damaged: a header cut short. Every command names the table and the way to mend it.
  std::filesystem::resize_file(dir / "IMP0119.DBF", 20);
  for (const auto& args : commands) {
    auto [rc, text] = run(args);
    EXPECT_NE(rc, BATCH_OK) << args[0];
    EXPECT_FALSE(english_outside_detail(text)) << args[0] << ": " << text;
    EXPECT_NE(text.find("A tabela IMP0119.DBF está danificada. Restaure a tabela com \"Recupera o Backup\" ou chame o suporte."), std::string::npos)
        << args[0] << ": " << text;
  }
}

}  // namespace
}  // namespace kardo::shell
