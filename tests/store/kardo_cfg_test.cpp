// The office's KARDO.CFG: key=value lines read whatever their blanks, case and line ends, and
// the environment's KARDO_<KEY> over the file.
#include "store/kardo_cfg.h"

#include <gtest/gtest.h>

#include "store_test_util.h"

namespace kardo::store {
namespace {

using namespace testing;

TEST(KardoCfg, LinesAndOverrides) {
  auto keys = parse_kardo_cfg(
      "# comentario\r\n url_versao = http://a/b \r\n; outro\nsem igual\n=vazio\nTLS=\nURL_VERSAO=http://c/\nFILA=MATRICIAL\r\n");
  EXPECT_EQ(keys, (std::map<std::string, std::string>{{"FILA", "MATRICIAL"}, {"TLS", ""}, {"URL_VERSAO", "http://c/"}}));
  EXPECT_FALSE(setting(keys, "TLS"));  // empty is not set

  ScratchDir dir;
  xbase::Env& fs = xbase::Env::posix();
  auto none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  auto read = read_kardo_cfg(fs, dir.path(), none);  // no file: no keys
  ASSERT_TRUE(read);
  EXPECT_FALSE(setting(*read, kUrlVersao));
  spit(dir.path() + "/Kardo.Cfg", "URL_VERSAO=http://escritorio/v\n");
  read = read_kardo_cfg(fs, dir.path() + "/", none);
  ASSERT_TRUE(read);
  EXPECT_EQ(setting(*read, "url_versao"), "http://escritorio/v");
  auto env = [](const std::string& name) -> std::optional<std::string> {
    return name == "KARDO_URL_VERSAO" ? std::optional<std::string>("http://terminal/v") : std::nullopt;
  };
  read = read_kardo_cfg(fs, dir.path(), env);
  ASSERT_TRUE(read);
  EXPECT_EQ(setting(*read, kUrlVersao), "http://terminal/v");
}

}  // namespace
}  // namespace kardo::store
