// A data folder of the imports' batch tests: made ready by `kardo --batch init` in a scratch
// folder, with an "origem" folder beside it for the files to import; batch commands run on it,
// taxpayers registered with a blank declaration, declarations loaded back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "decl/folder_job.h"
#include "decl/workset.h"
#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"

namespace kardo::import::testing {

struct Office {
  store::testing::ScratchDir dir;
  std::string data, origin;
  Office() {
    data = dir.path();
    origin = data + "/origem";
    std::filesystem::create_directory(origin);
    std::ostringstream o, e;
    EXPECT_EQ(shell::run_batch({"init", "--data", data}, shell::testing_util::env_of({}), o, e), shell::BATCH_OK) << e.str();
  }
  // A batch command ("import", "folha", options …) on the data folder: --data goes after the
  // command and its subcommand.
  int run(std::vector<std::string> args, std::string* out, std::string* err = nullptr) {
    args.insert(args.begin() + 2, {"--data", data});
    std::ostringstream o, e;
    int rc = shell::run_batch(args, shell::testing_util::env_of({}), o, e);
    *out = o.str();
    if (err) *err = e.str();
    return rc;
  }
  // A file of the origin folder, its bytes as given.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(origin + "/" + name, std::ios::binary) << text;
  }
  // Registers a taxpayer by saving a blank declaration.
  void registered(const std::string& cpf) {
    store::testing::Terminal t(data);
    decl::Declaration d;
    decl::LIMPVAR(d.vars);
    d.vars.CPF = cpf;
    d.vars.NOMECONTR = "Cadastrado";
    ASSERT_TRUE(decl::SALVATUDO(t.s, d, {.final = true, .batch = true}, {}));
  }
  decl::Declaration load(const std::string& cpf) {
    store::testing::Terminal t(data);
    decl::FolderJob job(t.s, decl::FolderJob::READING);
    decl::Declaration d;
    EXPECT_TRUE(job.open());
    EXPECT_TRUE(job.load(cpf, d));
    return d;
  }
};

}  // namespace kardo::import::testing
