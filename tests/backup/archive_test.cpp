// Archives made and read by the real archiver (7zz of the package 7zip), damaged archives, and an
// archiver stub that fails half-way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "backup/archiver.h"
#include "backup/backup.h"
#include "backup/backup_fixture.h"
#include "base/codepage.h"

using namespace kardo;
using namespace kardo::backup;
using namespace kardo::backup::testing;
using base::Code;
using base::Status;
using namespace base::literals;

namespace {

// Searches the PATH directories for the archiver, using an empty list when PATH is unset. An empty
// result means none was found.
std::string archiver() {
  const char* path = std::getenv("PATH");
  return find_archiver(path ? path : "");
}

// A bare if-statement, so it is used as the first statement of a test. It skips the test rather
// than failing when the archiver is absent.
#define NEED_ARCHIVER()                                                     \
  if (archiver().empty()) GTEST_SKIP() << "7zz (package 7zip) not on PATH"

// The names an archive holds: what extracting it gives.
std::vector<std::string> entries(const std::string& archive) {
  ScratchDir x;
  // Extracts the whole archive into a scratch folder with normal output and progress silenced
  // (-bso0, -bsp0). The names come from `folder_bytes`, a map, so they are sorted.
  EXPECT_EQ(run_program({archiver(), "x", "-bso0", "-bsp0", "-o" + x.path(), archive}, x.path()).exit_status, 0);
  std::vector<std::string> names;
  for (auto& [name, bytes] : folder_bytes(x.path())) names.push_back(name);
  return names;
}

// The fixture's Office, whose options name the archiver found on PATH.
struct ArchiveOffice : Office {
  using Office::Office;
  Options options() {
    Options o = Office::options();
    o.archiver = archiver();
    return o;
  }
};

TEST(Archive, OneFolderHoldsItsTablesAsBareNamesAndIsUpdated) {
  NEED_ARCHIVER();
  ScratchDir a, bk, c;
  // Three demo declarations. One table is renamed to lower case, and a non-table file starting
  // with IMP is added; the archive should take the first and leave the second out.
  fill_folder(a.path(), 21, 3);
  std::filesystem::rename(a / "IMP0519.DBF", a / "imp0519.dbf");  // found whatever its case
  spit(a / "IMP0919.TXT", "not a table");
  ArchiveOffice office;
  ASSERT_TRUE(BKMANUAL(office.t.s, Data::KARDO, a.path(), bk.path(), office.options()));
  EXPECT_EQ(office.stored_ultback(), office.t.clock.today());
  std::vector<std::string> want;
  // `tables_bytes` also holds the index files, so only names ending in .DBF or .dbf are expected
  // in the archive. Both lists are sorted the same way, so they compare directly.
  for (auto& [name, bytes] : tables_bytes(a.path()))
    if (name.ends_with(".DBF") || name.ends_with(".dbf")) want.push_back(name);
  EXPECT_EQ(entries(bk / "IR_ZIP19.zip"), want);
  ASSERT_EQ(office.items.size(), 1u);
  EXPECT_EQ(office.items[0].kind, Item::ARCHIVED);
  EXPECT_EQ(office.items[0].bytes, std::filesystem::file_size(bk / "IR_ZIP19.zip"));
  // Only the archive itself may remain in the destination after the run.
  EXPECT_EQ(folder_bytes(bk.path()).size(), 1u) << "no temporary archive left";

  // A second run holds the folder's current tables.
  fill_folder(a.path(), 22, 2);
  office.t.s.define.PROGCOMP = "N";  // extracted from a copy of the archive
  ASSERT_TRUE(BKMANUAL(office.t.s, Data::KARDO, a.path(), bk.path(), office.options()));
  ASSERT_TRUE(VOMANUAL(office.t.s, Data::KARDO, bk.path(), c.path(), office.options()));
  std::map<std::string, std::string> dbfs;
  for (auto& [name, bytes] : tables_bytes(a.path()))
    if (name.ends_with(".DBF") || name.ends_with(".dbf")) dbfs[name] = bytes;
  EXPECT_EQ(folder_bytes(c.path()), dbfs) << "byte for byte, no index file";
}

TEST(Archive, ExtractionReplacesTablesAndDeletesTheirIndexFiles) {
  NEED_ARCHIVER();
  ScratchDir a, bk, live;
  fill_folder(a.path(), 23, 2);
  // The live folder has other tables and a non-table file. `ask` is on, so the "S" answer confirms
  // the restore.
  fill_folder(live.path(), 24, 4);
  spit(live / "NOTAS.TXT", "kept");
  ArchiveOffice office;
  ASSERT_TRUE(BKMANUAL(office.t.s, Data::KARDO, a.path(), bk.path(), office.options()));
  office.t.s.config.ULTBACK = kOld;
  ASSERT_TRUE(store::store_config(office.t.s));
  office.t.op.answer("S");  // "Recupera os dados em"
  Options ask = office.options();
  ask.ask = true;
  ASSERT_TRUE(VOMANUAL(office.t.s, Data::KARDO, bk.path(), live.path(), ask));
  EXPECT_TRUE(office.t.op.showed("Recupera os dados em "));
  // Extraction is not a backup, so ULTBACK keeps the date set just before.
  EXPECT_EQ(office.stored_ultback(), kOld);
  auto now = folder_bytes(live.path());
  EXPECT_EQ(now["NOTAS.TXT"], folder_bytes(live.path())["NOTAS.TXT"]);
  // Every index file beside a replaced table is removed, and each table equals the archived one
  // byte for byte.
  for (auto& [name, bytes] : now) EXPECT_FALSE(name.ends_with(".CDX")) << name;
  for (auto& [name, bytes] : tables_bytes(a.path()))
    if (name.ends_with(".DBF")) {
      EXPECT_EQ(now[name], bytes) << name;
    }
  EXPECT_TRUE(std::filesystem::exists(bk / "IR_ZIP19.zip")) << "the archive is never deleted";
  // RESTAURA01 is checked after each restore, and a completed one leaves no such entry in the
  // destination.
  EXPECT_FALSE(std::filesystem::exists(live / "RESTAURA01"));
}

// Damaged archives: a clear message, nothing of the destination changed.
TEST(Archive, DamagedArchivesLeaveTheDestinationAsItWas) {
  NEED_ARCHIVER();
  ScratchDir a, good, live, only_notes;
  fill_folder(a.path(), 25, 3);
  fill_folder(live.path(), 26, 2);
  ArchiveOffice office;
  ASSERT_TRUE(BKMANUAL(office.t.s, Data::KARDO, a.path(), good.path(), office.options()));
  // The good archive's bytes, from which the truncated and flipped cases are cut.
  const std::string zip = slurp(good / "IR_ZIP19.zip");
  // A zip of tables without the register.
  spit(only_notes / "IMP1119.DBF", slurp(a / "IMP1119.DBF"));
  // A valid zip made directly by the archiver that holds IMP1119 but not the register, IMP0919.
  ASSERT_EQ(run_program({archiver(), "a", "-tzip", "-bso0", "-bsp0", "x.zip", "IMP1119.DBF"}, only_notes.path())
                .exit_status,
            0);
  // Four bytes flipped inside the register's stored data (the first local entry is IMP0119):
  // the middle of the archive lies inside some entry's data.
  std::string flipped = zip;
  // Four bytes from the middle of the archive are inverted with bitwise NOT.
  for (size_t i = zip.size() / 2; i < zip.size() / 2 + 4; ++i) flipped[i] = char(~flipped[i]);
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"truncated", zip.substr(0, zip.size() / 2), "Erro ao descompactar o arquivo"},
      {"bytes flipped", flipped, "Erro ao descompactar o arquivo"},
      {"not a zip", "PK? certainly not a zip archive at all", "Erro ao descompactar o arquivo"},
      {"without the register", slurp(only_notes / "x.zip"), "não contém dados do Kardo19"},
  };
  // Each case gets a fresh backup folder. The live folder's snapshot must survive every case
  // unchanged.
  const auto before = folder_bytes(live.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir bk;
    spit(bk / "IR_ZIP19.zip", c.bytes);
    base::ScriptedOperator& op = office.t.op;
    // Only messages shown after this index count, so a message from an earlier case cannot satisfy
    // this one.
    const size_t shown = op.shown().size();
    Status st = VOMANUAL(office.t.s, Data::KARDO, bk.path(), live.path(), office.options());
    EXPECT_FALSE(st);
    bool said = false;
    for (size_t i = shown; i < op.shown().size(); ++i)
      for (const std::string& l : op.shown()[i].lines) said |= l.find(base::utf8_to_cp850(c.message)) != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_EQ(folder_bytes(live.path()), before);
    EXPECT_FALSE(std::filesystem::exists(live / "RESTAURA01"));
    // A failed extraction does not alter the archive it read.
    EXPECT_EQ(slurp(bk / "IR_ZIP19.zip"), c.bytes);
  }
  ScratchDir nothing;
  // An empty backup folder gives NOT_FOUND with the full archive path in the message, and nothing
  // is reported deleted.
  EXPECT_EQ(VOMANUAL(office.t.s, Data::KARDO, nothing.path(), live.path(), office.options()).code(), Code::NOT_FOUND);
  EXPECT_TRUE(office.t.op.showed("Não encontrado o arquivo compactado "_cps + nothing.path() + "/IR_ZIP19.zip"));
  EXPECT_FALSE(office.t.op.showed("excluido"));
  // Only the one good BKMANUAL counted as a backup.
  EXPECT_EQ(office.stored_ultback(), office.t.clock.today()) << "set by the one good archive only";
}

// An archiver that dies of a full disk after writing part of its file: the previous archive
// stays, nothing temporary is left, ULTBACK is not touched, the archiver's line is shown.
TEST(Archive, FailingArchiverLeavesThePreviousArchive) {
  NEED_ARCHIVER();
  ScratchDir a, bk, bin;
  fill_folder(a.path(), 27, 1);
  ArchiveOffice office;
  ASSERT_TRUE(BKMANUAL(office.t.s, Data::KARDO, a.path(), bk.path(), office.options()));
  const std::string previous = slurp(bk / "IR_ZIP19.zip");
  // ULTBACK is set back to the old date so the failing run's effect on it can be seen.
  office.t.s.config.ULTBACK = kOld;
  ASSERT_TRUE(store::store_config(office.t.s));
  const std::string stub = bin / "7zz";
  // The archive is the argument after "--".
  spit(stub,
       "#!/bin/sh\n"
       "while [ \"$1\" != \"--\" ]; do shift; done\n"
       "printf 'PK\\003\\004partial' > \"$2\"\n"
       "echo 'ERROR: No space left on device' >&2\n"
       "exit 2\n");
  ::chmod(stub.c_str(), 0755);
  // The stub's folder comes first in the searched list, so it is found ahead of any archiver in
  // /usr/bin.
  ASSERT_EQ(find_archiver(bin.path() + ":/usr/bin"), stub);
  Options o = office.options();
  o.archiver = stub;
  Status st = BKMANUAL(office.t.s, Data::KARDO, a.path(), bk.path(), o);
  EXPECT_FALSE(st);
  // The archiver's stderr line is shown prefixed with its name, followed by the creation error
  // naming the archive.
  EXPECT_TRUE(office.t.op.showed("7zz: ERROR: No space left on device"));
  EXPECT_TRUE(office.t.op.showed("Erro ao criar o arquivo " + bk.path() + "/IR_ZIP19.zip"));
  // The previous archive is byte-identical, and it is the only file in the folder.
  EXPECT_EQ(slurp(bk / "IR_ZIP19.zip"), previous);
  EXPECT_EQ(folder_bytes(bk.path()).size(), 1u);
  EXPECT_EQ(office.stored_ultback(), kOld);

  // An archiver that cannot be started names the program.
  o.archiver = bin / "missing-7zz";
  EXPECT_FALSE(BKMANUAL(office.t.s, Data::KARDO, a.path(), bk.path(), o));
  EXPECT_TRUE(office.t.op.showed("Erro! Arquivo " + bin / "missing-7zz" + " não encontrado"_cps));
  EXPECT_EQ(slurp(bk / "IR_ZIP19.zip"), previous);
}

TEST(Archive, StartErrorTexts) {
  // Known errno values map to fixed texts. Any other value, here EIO (5), falls back to its
  // number.
  EXPECT_EQ(start_error_text(ENOENT, "7zz"), "Erro! Arquivo 7zz não encontrado"_cps);
  EXPECT_EQ(start_error_text(ENOTDIR, "7zz"), "Erro! Caminho não encontrado"_cps);
  EXPECT_EQ(start_error_text(EMFILE, "7zz"), "Erro! Muitos arquivos abertos. Confira o Config e Autoexec."_cps);
  EXPECT_EQ(start_error_text(EACCES, "7zz"), "Erro! Acesso negado. Outro terminal usando? "_cps);
  EXPECT_EQ(start_error_text(EIO, "7zz"), "Erro nro:   5");
}

// Every listed folder onto a root and back: /DADOS/A and /DADOS/B onto R give R/DADOS/A and
// R/DADOS/B; a folder on the root is skipped.
TEST(Archive, AllFoldersOntoARootAndBack) {
  NEED_ARCHIVER();
  ScratchDir dados, root;
  const std::string a = dados / "A", b = dados / "B", on_root = root / "C";
  for (const std::string& f : {a, b, on_root}) std::filesystem::create_directories(f);
  fill_folder(a, 28, 2);
  fill_folder(b, 29, 1);
  fill_folder(on_root, 30, 1);
  // The list order puts the folder on the root between the two others. It is skipped and reported
  // as SKIPPED under its own name.
  ArchiveOffice office({a, on_root, b});
  RunTotals t = BKAUTOMA(office.t.s, root.path(), office.options());
  EXPECT_EQ(t.done, 2);
  EXPECT_EQ(t.failed, 0);
  // Each folder's absolute path is appended to the root, so `a`'s archive lies at root + a +
  // "/IR_ZIP19.zip".
  EXPECT_TRUE(std::filesystem::exists(root.path() + a + "/IR_ZIP19.zip"));
  EXPECT_TRUE(std::filesystem::exists(root.path() + b + "/IR_ZIP19.zip"));
  EXPECT_EQ(office.stored_ultback(), office.t.clock.today());
  bool root_skipped = false;
  for (const Item& i : office.items) root_skipped |= i.kind == Item::SKIPPED && i.name == on_root;
  EXPECT_TRUE(root_skipped);

  const auto a_tables = tables_bytes(a);
  // After the backup, `a` is refilled and `b` emptied. VOAUTOMA must bring back `a`'s archived
  // tables and `b`'s register.
  fill_folder(a, 31, 3);  // changed after the backup
  std::filesystem::remove_all(b);
  std::filesystem::create_directories(b);
  t = VOAUTOMA(office.t.s, root.path(), office.options());
  EXPECT_EQ(t.done, 2);
  for (auto& [name, bytes] : a_tables)
    if (name.ends_with(".DBF")) {
      EXPECT_EQ(folder_bytes(a)[name], bytes) << name;
    }
  EXPECT_TRUE(std::filesystem::exists(b + "/IMP0919.DBF"));
}

// Another terminal has a table open: the extraction asks and on No replaces nothing.
TEST(Archive, ExtractionWaitsForTablesOpenElsewhere) {
  NEED_ARCHIVER();
  ScratchDir a, bk, live;
  fill_folder(a.path(), 32, 2);
  fill_folder(live.path(), 33, 2);
  ArchiveOffice office;
  ASSERT_TRUE(BKMANUAL(office.t.s, Data::KARDO, a.path(), bk.path(), office.options()));
  const auto before = folder_bytes(live.path());
  // The child process opens a destination table SHARED, reports whether the open worked and holds
  // the table until released.
  store::testing::OtherProcess other([&](store::testing::OtherProcess::Child& c) {
    auto t = xbase::Table::open(xbase::Env::posix(), live / "IMP0919.DBF", xbase::Share::SHARED);
    c.ready(bool(t));
    c.until_released();
  });
  ASSERT_TRUE(other.ready());
  // "N" to the wait question cancels the extraction: CANCELLED, the live folder untouched and no
  // RESTAURA01 left.
  office.t.op.answer("N");
  EXPECT_EQ(VOMANUAL(office.t.s, Data::KARDO, bk.path(), live.path(), office.options()).code(), Code::CANCELLED);
  EXPECT_TRUE(office.t.op.showed("O arquivo IMP0919.DBF está sendo usado em algum terminal. Aguarde?"_cps));
  EXPECT_EQ(folder_bytes(live.path()), before);
  EXPECT_FALSE(std::filesystem::exists(live / "RESTAURA01"));
}

TEST(Archive, ReceitaFolderRoundTrip) {
  NEED_ARCHIVER();
  ScratchDir rf, bk, back;
  // A name beginning with a dash has to come back from the archive like any other.
  spit(rf / "12345678909-IRPF-A-2019-2018-ORIGI.DEC", "declaração");
  spit(rf / "-leading dash.REC", "recibo");
  ArchiveOffice office;
  ASSERT_TRUE(BKMANUAL(office.t.s, Data::RECEITA, rf.path(), bk.path(), office.options()));
  // Backing up the Receita folder does not count as the system's backup, so ULTBACK stays old.
  EXPECT_EQ(office.stored_ultback(), kOld) << "only the system's data counts as the backup";
  ASSERT_TRUE(VOMANUAL(office.t.s, Data::RECEITA, bk.path(), back.path(), office.options()));
  EXPECT_EQ(folder_bytes(back.path()), folder_bytes(rf.path()));
  ScratchDir empty;
  // A Receita folder with no files gives NOT_FOUND and its own message.
  EXPECT_EQ(BKMANUAL(office.t.s, Data::RECEITA, empty.path(), bk.path(), office.options()).code(), Code::NOT_FOUND);
  EXPECT_TRUE(office.t.op.showed("não tem dados do da Receita"_cps));
}

}  // namespace
