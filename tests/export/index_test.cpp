// The declaration index: start → end cases, a damaged file left alone, two processes at once,
// and the rebuild from the folder's declarations.
#include "export/index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "export/files.h"

namespace kardo::exporter {
namespace {

namespace fs = std::filesystem;

// Makes a fresh folder under /tmp for each use, ending in "/" so that file names can be appended
// directly. The destructor deletes the whole tree, so no index file carries over from one case to
// the next.
struct TempFolder {
  std::string path;
  TempFolder() {
    char tmpl[] = "/tmp/kardo_index_XXXXXX";
    path = std::string(::mkdtemp(tmpl)) + "/";
  }
  ~TempFolder() { fs::remove_all(path); }
};

// Builds only the attribute tail of an index entry, without the leading "<item". update_index
// receives this tail as the entry, and the expected texts put "<item" in front of it. Passing the
// same CPF here and as the separate argument keeps the two in agreement.
std::string item_of(const std::string& cpf, const std::string& name) {
  return " cpf=\"" + cpf + "\" nome=\"" + name + "\" versaoBeta=\"N\"/>";
}

// Reads the folder's index back and returns the CPF of each entry in file order. The concurrency
// test counts these, so one lost entry shows up as a short count.
std::vector<std::string> cpfs(const std::string& folder) {
  auto text = read_whole(index_path(folder));
  auto parsed = parse_index(*text);
  std::vector<std::string> out;
  for (const auto& i : parsed->items) out.push_back(i.cpf());
  return out;
}

// Writes in binary mode so the bytes land exactly as given, including the "\r\n" used by the
// rebuild test.
void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each case pairs the index as it stood, or no file at all, with the exact text after adding CPF
// 111.111.111-11. Read together, the cases show the rules. A missing file or an empty root gets
// the full header stamped with `now`. An existing root keeps its own attributes and gets no
// timestamp. The prolog becomes version 1.0 UTF-8, and whitespace between tags is dropped. Every
// earlier entry with the same CPF goes, and the new one is appended last. In the fourth case a
// repeated other CPF keeps only its first entry, so "C2" is dropped while "C" stays.
TEST(Index, StartToEnd) {
  const std::string now = "15/03/2019 10:20:30";
  const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><classe xmlns=\"http://www.receita.fazenda.gov.br/"
                             "declaracao\" classeJava=\"serpro.ppgd.irpf.DeclaracaoIRPF\" dataHoraSalvamento=\"" + now + "\">";
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::string after;
  } cases[] = {
      {"missing", std::nullopt, header + "<item" + item_of("111.111.111-11", "Novo") + "</classe>"},
      {"empty root", "<classe xmlns=\"x\" classeJava=\"serpro.ppgd.irpf.DeclaracaoIRPF\"/>",
       header + "<item" + item_of("111.111.111-11", "Novo") + "</classe>"},
      {"one entry of another CPF, whitespace and line breaks between tags",
       "<?xml version=\"1.0\"?>\n<classe a=\"1\">\n  <item cpf=\"222.222.222-22\" nome=\"Outro &amp; Cia\" />\n</classe>\n",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><classe a=\"1\"><item cpf=\"222.222.222-22\" nome=\"Outro &amp; Cia\"/>"
       "<item" + item_of("111.111.111-11", "Novo") + "</classe>"},
      {"the same CPF again, listed twice, goes last once",
       "<classe a=\"1\"><item cpf=\"111.111.111-11\" nome=\"Velho\"/><item cpf=\"333.333.333-33\" nome=\"C\"/>"
       "<item cpf=\"111.111.111-11\" nome=\"Velho2\"/><item cpf=\"333.333.333-33\" nome=\"C2\"/></classe>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><classe a=\"1\"><item cpf=\"333.333.333-33\" nome=\"C\"/>"
       "<item" + item_of("111.111.111-11", "Novo") + "</classe>"},
  };
  // A fresh TempFolder per case. When `before` is empty no index is written, which is the
  // "missing" case.
  for (const Case& c : cases) {
    TempFolder t;
    if (c.before) put(index_path(t.path), *c.before);
    base::Status st = update_index(t.path, "111.111.111-11", item_of("111.111.111-11", "Novo"), now);
    ASSERT_TRUE(st) << c.name << ": " << st.message();
    EXPECT_EQ(*read_whole(index_path(t.path)), c.after) << c.name;
  }
}

// The four damaged texts are an unclosed item, an empty file, a foreign root and an unknown child.
// Each must give DAMAGED with a message naming iddeclaracoes.xml and leave the bytes untouched. An
// empty file counts as damaged, unlike a missing one.
TEST(Index, DamagedFileIsRefusedAndLeftAsItWas) {
  for (const char* damaged : {"<classe><item cpf=\"1\"></classe>", "", "<outra/>", "<classe><lixo/></classe>"}) {
    TempFolder t;
    put(index_path(t.path), damaged);
    base::Status st = update_index(t.path, "111.111.111-11", item_of("111.111.111-11", "N"), "x");
    EXPECT_EQ(st.code(), base::Code::DAMAGED) << damaged;
    EXPECT_NE(st.message().find("iddeclaracoes.xml"), std::string::npos);
    EXPECT_EQ(*read_whole(index_path(t.path)), damaged);
  }
}

// Parent and child each add 25 distinct CPFs to one index at the same time. The total of 50 holds
// only if each read-modify-write of the file is kept apart from the other process's; an
// interleaved rewrite would drop the other side's entries.
TEST(Index, TwoProcessesExportingAtOnceKeepBothEntries) {
  TempFolder t;
  constexpr int kEach = 25;
  pid_t child = ::fork();
  if (child == 0) {
    bool ok = true;
    for (int i = 0; i < kEach; ++i) {
      // The suffixes 10 to 34 give distinct two-digit CPF endings, and the prefix keeps the
      // child's CPFs apart from the parent's.
      std::string cpf = "222.222.222-" + std::to_string(10 + i);
      ok = ok && update_index(t.path, cpf, item_of(cpf, "B"), "x");
    }
    ::_exit(ok ? 0 : 1);
  }
  bool ok = true;
  for (int i = 0; i < kEach; ++i) {
    std::string cpf = "111.111.111-" + std::to_string(10 + i);
    ok = ok && update_index(t.path, cpf, item_of(cpf, "A"), "x");
  }
  // The wait comes before the count, so the child's last write has finished when the index is
  // read.
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(ok);
  // The child exits with 0 only if every one of its updates succeeded.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(cpfs(t.path).size(), 2u * kEach);
}

// The layout covers each outcome once. 111 has a copiaIdentificador, 222 has none, 333 is cut off,
// 444 has an empty folder, and 555 is valid. The loose text file is not counted among the 5
// candidates.
TEST(Index, RebuildFromTheFolder) {
  TempFolder t;
  auto declaration = [&](const std::string& cpf, const std::string& body) {
    fs::create_directory(t.path + cpf);
    if (!body.empty()) put(t.path + cpf + "/" + cpf + ".xml", body);
  };
  // The CRLF after the prolog shows that line breaks of that kind do not stop the copy being read.
  declaration("11111111111", "<?xml version=\"1.0\"?>\r\n<classe><contribuinte/><copiaIdentificador cpf=\"111.111.111-11\""
                             " nome=\"A\"/></classe>");
  declaration("22222222222", "<classe><contribuinte/></classe>");  // no copy of the identification
  declaration("33333333333", "<classe><copiaIdentificador");       // damaged
  declaration("44444444444", "");                                    // empty folder: removed
  declaration("55555555555", "<classe><copiaIdentificador cpf=\"555.555.555-55\" nome=\"E\"/></classe>");
  put(t.path + "leiame.txt", "not a declaration");
  // The callback answers false only for 55555555555, yet that declaration still appears in the
  // index, and missing_cpf comes out as 1.
  auto sum = rebuild_index(t.path, [](const std::string& cpf) { return cpf != "55555555555"; });
  ASSERT_TRUE(sum) << sum.status().message();
  EXPECT_EQ(sum->candidates, 5);
  EXPECT_EQ(sum->restored, 2);
  EXPECT_EQ(sum->missing_cpf, 1);
  EXPECT_EQ(sum->no_copy, 1);
  EXPECT_EQ(sum->defective, 1);
  EXPECT_EQ(sum->empty_folder, 1);
  // The empty declaration folder is deleted, not just skipped.
  EXPECT_FALSE(fs::exists(t.path + "44444444444"));
  // The rebuilt index has its own root header with no timestamp. Each item is the cpf and nome
  // attributes of a declaration's copiaIdentificador.
  EXPECT_EQ(*read_whole(index_path(t.path)),
            "<classe xmlns=\"http://www.receita.fazenda.gov.br/declaracao\" classeJava=\"serpro.ppgd.irpf.ColecaoIdDeclaracao\""
            " tipoItens=\"serpro.ppgd.irpf.IdentificadorDeclaracao\"><item cpf=\"111.111.111-11\" nome=\"A\"/>"
            "<item cpf=\"555.555.555-55\" nome=\"E\"/></classe>");
  EXPECT_EQ(sum->unrepaired, std::vector<std::string>{"22222222222"});
  // A folder with no declarations makes the rebuild fail rather than produce an empty index.
  TempFolder empty;
  EXPECT_FALSE(rebuild_index(empty.path, {}));

  // With the register at hand the declaration without its copy is repaired: its block becomes
  // the item and the file's copiaIdentificador; a taxpayer not found stays unrepaired.
  declaration("66666666666", "<classe><contribuinte/></classe>");
  // The lookup returns an attribute tail only for 22222222222. That tail is inserted into the
  // declaration before "</classe>" and also becomes its index item. restored rises to 3, while
  // 666, which the lookup does not find, is the one no_copy.
  auto repaired = rebuild_index(t.path, {}, std::chrono::seconds(1), [](const std::string& cpf) {
    return cpf == "22222222222" ? std::optional<std::string>(" cpf=\"222.222.222-22\" nome=\"B\"/>") : std::nullopt;
  });
  ASSERT_TRUE(repaired) << repaired.status().message();
  EXPECT_EQ(repaired->restored, 3);
  EXPECT_EQ(repaired->no_copy, 1);
  EXPECT_EQ(repaired->unrepaired, std::vector<std::string>{"66666666666"});
  EXPECT_EQ(*read_whole(t.path + "22222222222/22222222222.xml"),
            "<classe><contribuinte/><copiaIdentificador cpf=\"222.222.222-22\" nome=\"B\"/></classe>");
  // The repaired 222 entry sits directly before the 555 entry in the rebuilt index.
  EXPECT_NE(read_whole(index_path(t.path))->find("<item cpf=\"222.222.222-22\" nome=\"B\"/><item cpf=\"555"),
            std::string::npos);
  // A declaration the lookup could not find is left byte for byte as it was.
  EXPECT_EQ(*read_whole(t.path + "66666666666/66666666666.xml"), "<classe><contribuinte/></classe>");
}

}  // namespace
}  // namespace kardo::exporter
