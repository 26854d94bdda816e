// Publishing a document into the official program's folder with the hashing tool replaced by
// a stub: stamped, refused, silent, missing; the previous stamped export is never lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "export/export.h"
#include "export/files.h"
#include "export/fixture.h"
#include "export/index.h"

namespace kardo::exporter {
namespace {

namespace fs = std::filesystem;
using namespace testing;

struct Office {
  std::string root, work, official;
  base::FixedClock clock{base::Date(2019, 3, 15)};
  base::ScriptedOperator op{clock};
  decl::Declaration d = minimal_declaration();
  std::string folder, target, conf;

  Office() {
    char tmpl[] = "/tmp/kardo_publish_XXXXXX";
    root = std::string(::mkdtemp(tmpl)) + "/";
    work = root + "work/";
    official = root + "irpf/";
    fs::create_directories(work);
    fs::create_directories(official);
    folder = official + "12345678909/";
    target = folder + "12345678909.xml";
    conf = folder + "12345678909.conf";
  }
  ~Office() { fs::remove_all(root); }

  // A stub tool: a shell script whose body is `body` ($1 is the file it is given).
  std::vector<std::string> tool(const std::string& body) {
    std::string path = root + "stub.sh";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return {path};
  }
  ExportResult run(std::vector<std::string> command) {
    ExportSettings s;
    s.work_folder = work;
    s.official_folder = official;
    s.terminal = "07";
    s.hash_command = std::move(command);
    return export_declaration(d, s, fixed_input(), op);
  }
  // An export stamped earlier: its document and a .conf written after it.
  void stamped_earlier() {
    fs::create_directories(folder);
    std::ofstream(target) << "OLD";
    std::ofstream(conf) << "proof";
    fs::last_write_time(target, fs::last_write_time(conf) - std::chrono::seconds(5));
  }
  std::string content(const std::string& p) { return *read_whole(p); }
};

const char* kStamps = "case \"$1\" in *.xml) touch \"${1%.xml}.conf\";; esac; exit 0";

TEST(Publish, StampedExportIsASuccess) {
  Office o;
  ExportResult r = o.run(o.tool(kStamps));
  ASSERT_EQ(r.outcome, Outcome::EXPORTED) << r.why;
  EXPECT_EQ(r.path, o.target);
  EXPECT_EQ(o.content(o.target), o.content(o.work + "Decla07.xml"));
  EXPECT_TRUE(pure_ascii(o.content(o.target)));
  auto index = parse_index(o.content(index_path(o.official)));
  ASSERT_TRUE(index);
  ASSERT_EQ(index->items.size(), 1u);
  EXPECT_EQ(index->items[0].cpf(), "123.456.789-09");
  EXPECT_FALSE(fs::exists(o.target + ".nao-carimbado"));
}

TEST(Publish, WithoutProofTheExportIsWrittenNotStamped) {
  struct Case {
    const char* name;
    std::string body;  // empty: the tool is missing
    bool earlier;      // a stamped export of the CPF exists
  } cases[] = {
      {"tool fails", "exit 3", false},
      {"tool fails, stamped export kept", "exit 3", true},
      {"no .conf written, the old .conf is no proof", "exit 0", true},
      {"tool missing", "", false},
      {"tool missing, stamped export kept", "", true},
  };
  for (const Case& c : cases) {
    Office o;
    if (c.earlier) o.stamped_earlier();
    ExportResult r = o.run(c.body.empty() ? std::vector<std::string>{o.root + "no-such-java"} : o.tool(c.body));
    EXPECT_EQ(r.outcome, Outcome::NOT_STAMPED) << c.name;
    EXPECT_FALSE(r.why.empty()) << c.name;
    EXPECT_FALSE(o.op.box_texts().empty()) << c.name;
    const std::string written = o.content(o.work + "Decla07.xml");
    if (c.earlier) {
      EXPECT_EQ(o.content(o.target), "OLD") << c.name;
      EXPECT_EQ(r.path, o.target + ".nao-carimbado") << c.name;
    } else {
      EXPECT_EQ(r.path, o.target) << c.name;
    }
    EXPECT_EQ(o.content(r.path), written) << c.name;
  }
}

TEST(Publish, FailedCopyKeepsThePreviousExport) {
  Office o;
  o.stamped_earlier();
  // The temporary copy cannot be created: a folder stands where it would go.
  fs::create_directories(o.target + ".tmp" + std::to_string(::getpid()));
  ExportResult r = o.run(o.tool(kStamps));
  EXPECT_EQ(r.outcome, Outcome::FAILED);
  EXPECT_EQ(o.content(o.target), "OLD");
  // The copy is made before the index changes: the index gains no entry for it either.
  EXPECT_TRUE(o.op.showed("Os dados não foram transferidos"_cp));
  EXPECT_FALSE(fs::exists(o.official + "iddeclaracoes.xml"));
}

TEST(Publish, NoOfficialFolderOrDamagedIndexFails) {
  Office o;
  ExportSettings s;
  s.work_folder = o.work;
  s.terminal = "07";
  EXPECT_EQ(export_declaration(o.d, s, fixed_input(), o.op).outcome, Outcome::FAILED);
  std::ofstream(index_path(o.official)) << "<classe><item";
  ExportResult r = o.run(o.tool(kStamps));
  EXPECT_EQ(r.outcome, Outcome::FAILED);
  EXPECT_FALSE(fs::exists(o.target));
  EXPECT_EQ(o.content(index_path(o.official)), "<classe><item");
}

// A folder-wide export: every document in place, the index rewritten once with every entry and
// the entries it had kept; a document that cannot be put in place keeps the previous one; a
// damaged index fails them all and changes nothing; no temporary file stays behind.
TEST(Publish, ABatchPutsEveryDocumentInPlace) {
  enum Spoil { NONE, ONE_PLACE_TAKEN, DAMAGED_INDEX, NOT_FINISHED };
  for (Spoil spoil : {NONE, ONE_PLACE_TAKEN, DAMAGED_INDEX, NOT_FINISHED}) {
    SCOPED_TRACE(int(spoil));
    Office o;
    o.stamped_earlier();
    ASSERT_TRUE(update_index(o.official, "111.444.777-35", " cpf=\"111.444.777-35\"/>", "01/03/2019 08:00:00"));
    std::vector<decl::Declaration> ds(3, o.d);
    ds[1].vars.CPF = "52998224725";
    ds[2].vars.CPF = "39053344705";
    const std::string taken = o.official + "52998224725/52998224725.xml";
    if (spoil == ONE_PLACE_TAKEN) fs::create_directories(taken + "/x");  // a folder where the document goes
    const std::string bad_index = "<classe><item";
    if (spoil == DAMAGED_INDEX) std::ofstream(index_path(o.official)) << bad_index;
    ExportSettings s;
    s.work_folder = o.work;
    s.official_folder = o.official;
    s.terminal = "07";
    s.hash_command = o.tool(kStamps);
    std::vector<ExportResult> results;
    {
      ExportBatch batch(s, o.op);
      for (const decl::Declaration& d : ds) EXPECT_FALSE(batch.add(d, fixed_input()));
      if (spoil != NOT_FINISHED) results = batch.finish();
    }
    for (const auto& e : fs::recursive_directory_iterator(o.official))
      EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    if (spoil == NOT_FINISHED) {
      EXPECT_EQ(o.content(o.target), "OLD");
      continue;
    }
    ASSERT_EQ(results.size(), 3u);
    if (spoil == DAMAGED_INDEX) {
      for (const ExportResult& r : results) EXPECT_EQ(r.outcome, Outcome::FAILED);
      EXPECT_EQ(o.content(o.target), "OLD");
      EXPECT_EQ(o.content(index_path(o.official)), bad_index);
      continue;
    }
    auto index = parse_index(o.content(index_path(o.official)));
    ASSERT_TRUE(index);
    std::vector<std::string> cpfs;
    for (const IndexItem& i : index->items) cpfs.push_back(i.cpf());
    EXPECT_EQ(cpfs, (std::vector<std::string>{"111.444.777-35", "123.456.789-09", "529.982.247-25", "390.533.447-05"}));
    for (size_t i = 0; i < 3; ++i) {
      if (spoil == ONE_PLACE_TAKEN && i == 1) {
        EXPECT_EQ(results[i].outcome, Outcome::FAILED);
        EXPECT_TRUE(fs::is_directory(taken));
        continue;
      }
      ASSERT_EQ(results[i].outcome, Outcome::EXPORTED) << i << ": " << results[i].why;
      const std::string doc = o.content(results[i].path);
      EXPECT_NE(doc.find("copiaIdentificador"), std::string::npos);
      EXPECT_TRUE(pure_ascii(doc));
    }
    EXPECT_NE(o.content(o.target), "OLD");
  }
}

TEST(Publish, HashCommandSetting) {
  EXPECT_EQ(hash_command(std::nullopt, "/irpf/"), (std::vector<std::string>{"java", "-jar", "/irpf/IHash.jar"}));
  EXPECT_EQ(hash_command(std::string(" /opt/ihash  --x "), "/irpf/"), (std::vector<std::string>{"/opt/ihash", "--x"}));
  EXPECT_TRUE(hash_command(std::string(""), "/irpf/").empty());
  EXPECT_FALSE(hash_tool_missing({}).empty());
  EXPECT_FALSE(hash_tool_missing({"sh", "/nowhere/IHash.jar"}).empty());
  EXPECT_TRUE(hash_tool_missing({"sh"}).empty());
}

}  // namespace
}  // namespace kardo::exporter
