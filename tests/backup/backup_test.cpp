// Plain copies and their restore, the folder runs, the official program's files, the restore's
// exclusive opens and its completion after a crash.
#include <gtest/gtest.h>

#include "backup/backup.h"
#include "backup/backup_fixture.h"
#include "base/codepage.h"
#include "store/kardo_cfg.h"
#include "xbase/fault_env.h"

using namespace kardo;
using namespace kardo::backup;
using namespace kardo::backup::testing;
using base::Code;
using base::Status;
using namespace base::literals;

namespace {

// The live rows of a table.
uint32_t live_rows(const std::string& path) {
  auto t = xbase::Table::open(xbase::Env::posix(), path, xbase::Share::SHARED, true);
  EXPECT_TRUE(t) << path;
  if (!t) return 0;
  uint32_t n = 0;
  for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1)) ++n;
  return n;
}

// Marks the first live row of a table deleted.
void delete_first_row(const std::string& path) {
  auto t = xbase::Table::open(xbase::Env::posix(), path, xbase::Share::EXCLUSIVE);
  ASSERT_TRUE(t);
  ASSERT_TRUE((*t)->go_top());
  ASSERT_TRUE((*t)->delete_record());
  ASSERT_TRUE((*t)->close());
}

TEST(PlainCopy, CopiesLiveRowsAndRestoresWholeWithoutIndexFiles) {
  ScratchDir a, bk, c;
  fill_folder(a.path(), 3, 4);
  delete_first_row(a / "IMP0119.DBF");
  Office office;
  Options o = office.options();
  ASSERT_TRUE(FAZ_COPIA(office.t.s, a.path(), bk.path() + "/sub", o));
  EXPECT_EQ(office.stored_ultback(), office.t.clock.today());
  // Every table of the origin, in order, with its live rows; no index file copied.
  const auto origin = tables_bytes(a.path());
  const auto copy = tables_bytes(bk / "sub");
  for (auto& [name, bytes] : copy) EXPECT_TRUE(name.ends_with(".DBF")) << name;
  ASSERT_EQ(office.items.size(), copy.size());
  for (size_t i = 0; i < office.items.size(); ++i) {
    const Item& it = office.items[i];
    EXPECT_EQ(it.kind, Item::COPIED);
    EXPECT_EQ(it.rows, live_rows(bk / "sub/" + it.name)) << it.name;
    EXPECT_EQ(it.rows, live_rows(a / it.name)) << it.name;
    if (i) {
      EXPECT_LT(office.items[i - 1].name, it.name);
    }
  }

  // Restored into an empty folder: the copy's tables byte for byte, nothing else left there.
  office.items.clear();
  ASSERT_TRUE(TRAZ_COPIA(office.t.s, bk / "sub", c.path(), o));
  EXPECT_EQ(folder_bytes(c.path()), copy);
  EXPECT_EQ(office.stored_ultback(), office.t.clock.today());

  // Restored over the live folder: the register's three index files (and the others') go, the
  // next opening rebuilds them and finds every taxpayer.
  office.t.s.config.ULTBACK = kOld;
  ASSERT_TRUE(store::store_config(office.t.s));
  for (const char* f : {"IMP0919.CDX", "IMP0919B.CDX", "IMP0919C.CDX", "IMP0119.CDX"})
    ASSERT_TRUE(std::filesystem::exists(a / f)) << f;
  ASSERT_TRUE(TRAZ_COPIA(office.t.s, bk / "sub", a.path(), o));
  EXPECT_EQ(office.stored_ultback(), kOld) << "a restore is no backup";
  for (auto& [name, bytes] : tables_bytes(a.path())) EXPECT_TRUE(name.ends_with(".DBF")) << name;
  EXPECT_EQ(tables_bytes(a.path()), copy);
  office.t.s.folders.LOCARQ = a.path() + "/";
  ASSERT_TRUE(store::ABERTURA(office.t.s, 9));
  EXPECT_TRUE(std::filesystem::exists(a / "IMP0919C.CDX"));
  EXPECT_EQ(office.t.s.table(9)->record_count(), 4u);
}

TEST(PlainCopy, NothingToCopyOrRestore) {
  ScratchDir empty, bk;
  Office office;
  EXPECT_EQ(FAZ_COPIA(office.t.s, empty.path(), bk.path(), office.options()).code(), Code::NOT_FOUND);
  EXPECT_EQ(TRAZ_COPIA(office.t.s, empty.path(), bk.path(), office.options()).code(), Code::NOT_FOUND);
  EXPECT_TRUE(office.t.op.showed("não contém dados do Kardo19"_cps));
  fill_folder(bk.path(), 3, 1);
  EXPECT_EQ(FAZ_COPIA(office.t.s, bk.path(), bk.path() + "/", office.options()).code(), Code::INVALID);
  EXPECT_EQ(TRAZ_COPIA(office.t.s, bk.path(), bk.path(), office.options()).code(), Code::INVALID);
  EXPECT_TRUE(office.t.op.showed("ATENÇÃO! As Pastas não podem ser iguais"_cps));
  EXPECT_EQ(office.stored_ultback(), kOld);
}

// The space check: the table's own size against the free space plus the copy it replaces; "T"
// measures again, "A" (or closing the box) stops, leaving the previous copy as it was. The
// origin holds only the register, so one figure decides.
TEST(PlainCopy, SpaceCheck) {
  ScratchDir full, small, a;
  fill_folder(full.path(), 4, 3);
  fill_folder(small.path(), 4, 1);
  spit(a / "IMP0919.DBF", slurp(full / "IMP0919.DBF"));
  const uint64_t r = std::filesystem::file_size(a / "IMP0919.DBF");
  const uint64_t r0 = std::filesystem::file_size(small / "IMP0919.DBF");
  ASSERT_LT(r0, r);
  struct Case {
    const char* name;
    bool old_copy;               // a smaller previous copy in the destination
    std::vector<uint64_t> free;  // the figures measured one after another
    std::vector<std::string> answers;
    bool copied;
  };
  const Case cases[] = {
      {"fits exactly", false, {r}, {}, true},
      {"short by one byte", false, {r - 1}, {"2"}, false},
      {"the copy it replaces counts", true, {r - r0}, {}, true},
      {"short with a previous copy", true, {r - r0 - 1}, {"2"}, false},
      {"another medium", false, {r - 1, r}, {"1"}, true},
      {"box closed", false, {0}, {"0"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir bk;
    Office office;
    if (c.old_copy) spit(bk / "IMP0919.DBF", slurp(small / "IMP0919.DBF"));
    const auto before = folder_bytes(bk.path());
    Options o = office.options();
    size_t measured = 0;
    o.free_space = [&](const std::string& folder) -> base::Result<uint64_t> {
      EXPECT_EQ(folder, bk.path());
      return c.free[std::min(measured++, c.free.size() - 1)];
    };
    for (const std::string& ans : c.answers) office.t.op.answer(ans);
    Status st = FAZ_COPIA(office.t.s, a.path(), bk.path(), o);
    EXPECT_EQ(office.t.op.pending_answers(), 0u);
    EXPECT_EQ(measured, c.free.size());
    EXPECT_EQ(office.t.op.showed("Espaço insuficiente na Mídia. (T)roque ou (A)bandona"_cps), !c.answers.empty());
    if (c.copied) {
      EXPECT_TRUE(st) << st.message();
      EXPECT_EQ(live_rows(bk / "IMP0919.DBF"), 3u);
      EXPECT_EQ(office.stored_ultback(), office.t.clock.today());
    } else {
      EXPECT_EQ(st.code(), Code::CANCELLED);
      EXPECT_EQ(folder_bytes(bk.path()), before);
      EXPECT_EQ(office.stored_ultback(), kOld);
    }
  }
}

// Another terminal has a table of the destination open: the restore asks, and on No replaces
// nothing, leaving no staging folder behind; on Yes it waits and then restores.
TEST(PlainRestore, TableOpenElsewhereAsksFirst) {
  ScratchDir a, bk;
  fill_folder(a.path(), 5, 2);
  fill_folder(bk.path(), 6, 3);
  Office office;
  const auto before = folder_bytes(a.path());
  {
    store::testing::OtherProcess other([&](store::testing::OtherProcess::Child& c) {
      auto t = xbase::Table::open(xbase::Env::posix(), a / "IMP0519.DBF", xbase::Share::SHARED);
      c.ready(bool(t));
      c.until_released();
    });
    ASSERT_TRUE(other.ready());
    office.t.op.answer("N");
    EXPECT_EQ(TRAZ_COPIA(office.t.s, bk.path(), a.path(), office.options()).code(), Code::CANCELLED);
    EXPECT_TRUE(office.t.op.showed("O arquivo IMP0519.DBF está sendo usado em algum terminal. Aguarde?"_cps));
    EXPECT_TRUE(office.t.op.showed("Cópia encerrada sem terminar."_cps));
    EXPECT_EQ(folder_bytes(a.path()), before);
    EXPECT_FALSE(std::filesystem::exists(a / "RESTAURA01"));

    // Yes: the other terminal lets go while this one waits.
    office.t.op.answer("S");
    office.t.clock.on_sleep = [&](int) { other.release(); };
    ASSERT_TRUE(TRAZ_COPIA(office.t.s, bk.path(), a.path(), office.options()));
  }
  auto restored = tables_bytes(bk.path());
  std::erase_if(restored, [](const auto& kv) { return kv.first.ends_with(".CDX"); });
  EXPECT_EQ(tables_bytes(a.path()), restored);
}

// A restore cut short at any write leaves the destination's tables all old, or — once its marker
// is written — all new after the completion the next run makes.
TEST(PlainRestore, CrashAtAnyWriteLeavesFolderWhole) {
  ScratchDir old_folder, bk;
  fill_folder(old_folder.path(), 7, 2);
  fill_folder(bk.path(), 8, 3);
  const auto old_tables = tables_bytes(old_folder.path());
  std::map<std::string, std::string> new_tables;
  for (auto& [name, bytes] : tables_bytes(bk.path()))
    if (name.ends_with(".DBF")) new_tables[name] = bytes;
  long total = 0;
  for (long step = 1;; ++step) {
    SCOPED_TRACE(step);
    ScratchDir a;
    for (auto& [name, bytes] : old_tables) std::filesystem::copy_file(old_folder / name, a / name);
    xbase::FaultEnv fault(xbase::Env::posix());
    fault.fail_at(step);
    {
      ScratchDir data;
      store::testing::CountingClock clock;
      base::ScriptedOperator op(clock);
      store::Session s(op, fault);
      s.NUSU = "01";
      s.folders.ARQDEF = s.folders.LOCARQ = s.folders.LOCTRAB = data.path() + "/";
      Options o;
      o.ask = false;
      Status st = TRAZ_COPIA(s, bk.path(), a.path(), o);
      total = fault.steps();
      if (st) break;
    }
    // The next run (another session, nothing failing) completes or drops what was left.
    ScratchDir data;
    Terminal t(data.path());
    ASSERT_TRUE(complete_restores(t.s, a.path()));
    EXPECT_FALSE(std::filesystem::exists(a / "RESTAURA01"));
    auto now = tables_bytes(a.path());
    std::map<std::string, std::string> dbfs;
    for (auto& [name, bytes] : now)
      if (name.ends_with(".DBF")) dbfs[name] = bytes;
    std::map<std::string, std::string> old_dbfs;
    for (auto& [name, bytes] : old_tables)
      if (name.ends_with(".DBF")) old_dbfs[name] = bytes;
    if (dbfs == old_dbfs) {
      EXPECT_EQ(now, old_tables) << "an untouched folder keeps its index files";
    } else {
      EXPECT_EQ(dbfs, new_tables);
      EXPECT_EQ(now.size(), dbfs.size()) << "no old index file beside a new table";
    }
    ASSERT_LT(step, 500);
  }
  EXPECT_GT(total, 20);
}

// Every listed folder onto a root: a folder missing now is skipped and keeps its row, a folder
// on the root is skipped after its question, the report counts both.
TEST(CopyAll, SkipsMissingAndRootFoldersKeepingTheirRows) {
  ScratchDir a, b, root;
  fill_folder(a.path(), 9, 2);
  fill_folder(b.path(), 10, 1);
  const std::string missing = a.path() + "-not-mounted";
  const std::string on_root = root / "DADOS/C";
  std::filesystem::create_directories(on_root);
  fill_folder(on_root, 11, 1);
  Office office({a.path(), missing, on_root, b.path()});
  office.t.op.answer("S");  // "Continua na próxima pasta?"
  RunTotals t = copy_all_folders(office.t.s, root.path(), office.options());
  EXPECT_EQ(t.done, 2);
  EXPECT_EQ(t.skipped, 3);  // the data folder (no tables), the missing one, the one on the root
  EXPECT_EQ(t.failed, 0);
  for (auto& [name, bytes] : tables_bytes(a.path()))
    if (name.ends_with(".DBF")) {
      EXPECT_TRUE(std::filesystem::exists(folder_on_root(root.path(), a.path()) + "/" + name)) << name;
    }
  EXPECT_TRUE(std::filesystem::exists(folder_on_root(root.path(), b.path()) + "/IMP0919.DBF"));
  EXPECT_FALSE(std::filesystem::exists(folder_on_root(root.path(), on_root)));
  EXPECT_TRUE(office.t.op.showed("Retire da lista " + on_root));
  auto boxes = office.t.op.box_texts();
  EXPECT_EQ(boxes.back(), "Foram copiadas  2 pastas / Saltadas 3 pastas");
  EXPECT_EQ(office.stored_ultback(), office.t.clock.today());
  // The missing folder's row is still in the list.
  bool kept = false;
  xbase::Table& list = *office.t.s.table(50);
  for (list.go_top(); !list.eof(); list.skip(1)) kept |= base::RTRIM(list.text(list.field_index("DIRETOR"))) == missing;
  EXPECT_TRUE(kept);
}

TEST(CopyAll, ReportTexts) {
  struct Case {
    RunTotals t;
    std::vector<std::string> lines;
  } cases[] = {
      {{1, 0, 0}, {"Feita a cópia de uma unica pasta"_cps}},
      {{3, 0, 0}, {"Foram copiadas  3 pastas"}},
      {{1, 1, 0}, {"Feita a cópia de uma pasta"_cps, "Saltado 1 pasta"}},
      {{12, 1, 1}, {"Foram copiadas 12 pastas", "Saltadas 2 pastas"}},
  };
  for (const Case& c : cases) EXPECT_EQ(copy_report_lines(c.t), c.lines);
}

TEST(ReceitaCopy, CopiesTheOfficialProgramsFilesAndCountsThem) {
  ScratchDir rf, bk;
  for (const char* f : {"12345678909-IRPF-A-2019-2018-ORIGI.DEC", "12345678909.rec", "a.DBK", "b.bak", "c.DEC",
                        "notes.txt", "iddeclaracoes.xml"})
    spit(rf / f, std::string("conteúdo ") + f);
  Office office;
  ASSERT_TRUE(COPI_RECEITA(office.t.s, rf.path(), bk / "rf", office.options()));
  auto copied = folder_bytes(bk / "rf");
  EXPECT_EQ(copied.size(), 5u);
  EXPECT_FALSE(copied.count("notes.txt"));
  EXPECT_EQ(copied["b.bak"], folder_bytes(rf.path())["b.bak"]);
  const auto boxes = office.t.op.box_texts();
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "Copiados   5 arquivos /   2 declarações,   1 Recibos e   2 cópias"_cps),
            boxes.end());
  EXPECT_EQ(office.stored_ultback(), kOld);

  ScratchDir none;
  EXPECT_EQ(COPI_RECEITA(office.t.s, none.path(), bk.path(), office.options()).code(), Code::NOT_FOUND);
  EXPECT_TRUE(office.t.op.showed("O local escolhido não contém dados do Programa da Receita"_cps));
}

TEST(BackupRoot, FoldersOnARootAndDriveLetters) {
  EXPECT_EQ(folder_on_root("/R", "/DADOS/A"), "/R/DADOS/A");
  EXPECT_EQ(folder_on_root("/R/", "/DADOS/B/"), "/R/DADOS/B");
  EXPECT_TRUE(is_on_root("/R", "/R/DADOS/A"));
  EXPECT_TRUE(is_on_root("/R/", "/R"));
  EXPECT_FALSE(is_on_root("/R", "/RX/DADOS"));
  EXPECT_TRUE(is_on_root("/", "/DADOS")) << "a root of / would hold every folder";

  ScratchDir data;
  Terminal t(data.path());
  EXPECT_FALSE(drive_root(t.s, "E"));
  spit(data / "KARDO.CFG", "# office settings\nURL_VERSAO=http://x\n");
  ASSERT_TRUE(store_drive_root(t.s, "e", "/mnt/backup/"));
  EXPECT_EQ(drive_root(t.s, "E"), "/mnt/backup");
  ASSERT_TRUE(store_drive_root(t.s, "E", "/mnt/other"));
  EXPECT_EQ(slurp(data / "KARDO.CFG"), "# office settings\nURL_VERSAO=http://x\nDRIVE_E=/mnt/other\n");
  EXPECT_EQ(store::office_setting(t.s, "url_versao", {}), "http://x");
  EXPECT_EQ(store::office_setting(t.s, "DRIVE_E",
                                  [](const std::string& k) -> std::optional<std::string> {
                                    if (k == "KARDO_DRIVE_E") return "/media/pen";
                                    return std::nullopt;
                                  }),
            "/media/pen");
}

}  // namespace
