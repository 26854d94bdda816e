// `kardo --batch export` over demo declarations, with the hashing tool replaced by a stub.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;

std::vector<std::vector<std::string>> tab_lines(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    std::vector<std::string> fields;
    std::istringstream f(l);
    for (std::string x; std::getline(f, x, '\t');) fields.push_back(x);
    out.push_back(fields);
  }
  return out;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ExportFolder {
  ScratchDir dir;
  std::string data, irpf, stub;
  std::vector<std::string> cpfs;
  ExportFolder() {
    data = dir.path();
    irpf = data + "/irpf";
    ::mkdir(irpf.c_str(), 0777);
    stub = data + "/stub.sh";
    std::ofstream(stub) << "#!/bin/sh\ncase \"$1\" in *.xml) touch \"${1%.xml}.conf\";; esac\nexit 0\n";
    ::chmod(stub.c_str(), 0755);
    std::ostringstream o, e;
    EXPECT_EQ(run_batch({"init", "--data", data}, env_of({}), o, e), BATCH_OK);
    EXPECT_EQ(run_batch({"demo", "--data", data, "--taxpayers", "6"}, env_of({}), o, e), BATCH_OK);
  }
  int run(std::vector<std::string> extra, const char* tool, std::string* out) {
    if (tool) ::setenv("KARDO_IHASH", tool, 1);
    else ::unsetenv("KARDO_IHASH");
    std::vector<std::string> args = {"export", "--data", data, "--to", irpf};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream o, e;
    int rc = run_batch(args, env_of({}), o, e);
    ::unsetenv("KARDO_IHASH");
    *out = o.str();
    return rc;
  }
};

TEST(BatchExport, EveryTaxpayerOneLineAndEveryDocumentParsesAsAscii) {
  ExportFolder f;
  std::string out;
  int rc = f.run({}, f.stub.c_str(), &out);
  auto lines = tab_lines(out);
  ASSERT_EQ(lines.size(), 6u) << out;
  int exported = 0;
  for (const auto& l : lines) {
    ASSERT_GE(l.size(), 3u) << out;
    EXPECT_EQ(l[0].size(), 11u);
    if (l[1] == "exported") {
      ++exported;
      EXPECT_EQ(l[2], f.irpf + "/" + l[0] + "/" + l[0] + ".xml");
      std::string doc = slurp(l[2]);
      xmlDocPtr x = xmlReadMemory(doc.data(), int(doc.size()), "d.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR);
      EXPECT_NE(x, nullptr) << l[0];
      if (x) xmlFreeDoc(x);
      for (char ch : doc) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << l[0];
    } else {
      EXPECT_EQ(l[1], "failed") << out;  // a demo declaration with a negative cash balance
    }
  }
  EXPECT_GT(exported, 0);
  EXPECT_EQ(rc, exported == 6 ? BATCH_OK : BATCH_SOME_FAILED);
}

TEST(BatchExport, NamedCpfsTwiceGiveTheSameBytesAndAMissingToolIsNotSuccess) {
  ExportFolder f;
  std::string out;
  f.run({}, f.stub.c_str(), &out);
  std::vector<std::string> ok;
  for (const auto& l : tab_lines(out))
    if (l[1] == "exported") ok.push_back(l[0]);
  ASSERT_GE(ok.size(), 2u);
  const std::string path = f.irpf + "/" + ok[0] + "/" + ok[0] + ".xml";
  std::regex stamp("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d");
  std::string first = std::regex_replace(slurp(path), stamp, "T");
  ASSERT_EQ(f.run({"--cpf", ok[0], "--cpf", ok[1]}, f.stub.c_str(), &out), BATCH_OK) << out;
  EXPECT_EQ(tab_lines(out).size(), 2u);
  EXPECT_EQ(std::regex_replace(slurp(path), stamp, "T"), first);

  ASSERT_EQ(f.run({"--cpf", ok[0]}, "", &out), BATCH_SOME_FAILED);
  auto lines = tab_lines(out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][1], "exported-not-stamped");
  EXPECT_EQ(lines[0].size(), 4u);
  EXPECT_EQ(lines[0][2], path + ".nao-carimbado");  // the stamped export stays

  std::ostringstream o, e;
  EXPECT_EQ(run_batch({"export", "--data", f.data, "--to", f.irpf, "--cpf", "123"}, env_of({}), o, e), BATCH_CANNOT_RUN);
  EXPECT_EQ(run_batch({"export", "--data", f.data, "--to", f.data + "/none"}, env_of({}), o, e), BATCH_CANNOT_RUN);
}

}  // namespace
}  // namespace kardo::shell
