// Folder maintenance checked by a reader that shares nothing with the program: a few lines of
// python3 that parse the DBF files themselves. After a deletion, a recovery, a reorganisation
// and a transfer, the rows each taxpayer has in each table, the deleted rows and the header's
// record count (against the file's length) are as they must be.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;
using testing_util::run_program;

// Per table IMPnn19.DBF of a folder: "nn deleted D sound S" and "nn CPF N" for the live rows.
const char* kReader = R"(
import sys, struct, os
folder = sys.argv[1]
for n in range(1, 21):
    path = os.path.join(folder, 'IMP%02d19.DBF' % n)
    if not os.path.exists(path): continue
    data = open(path, 'rb').read()
    count, header, length = struct.unpack('<IHH', data[4:12])
    fields, at, offset = {}, 32, 1
    while data[at] != 0x0D:
        name = data[at:at + 11].split(b'\0')[0].decode('ascii')
        width = data[at + 16]
        if data[at + 11] == ord('C'): width += data[at + 17] * 256  # text fields wider than 255
        fields[name] = (offset, width)
        offset += width
        at += 32
    body = len(data) - header
    sound = body in (count * length, count * length + 1) and offset == length
    cpf_at, cpf_len = fields['CPF']
    live, deleted = {}, 0
    for r in range(count):
        rec = data[header + r * length: header + (r + 1) * length]
        if rec[0:1] == b'*': deleted += 1; continue
        cpf = rec[cpf_at:cpf_at + cpf_len].decode('cp850').strip()
        live[cpf] = live.get(cpf, 0) + 1
    print('%02d deleted %d sound %d' % (n, deleted, sound))
    for cpf in sorted(live): print('%02d %s %d' % (n, cpf, live[cpf]))
)";

// Parsed output of the reader for one folder, keyed by table number; `sound` stays true only while
// every table's record count and field widths agree with its file length.
struct Read {
  std::map<int, std::map<std::string, int>> live;  // table → CPF → rows
  std::map<int, int> deleted;
  bool sound = true;
  // Gathers the CPF's live-row count per table; tables where it has no live rows are left out, so
  // an empty result means no live rows in any table.
  std::map<int, int> of(const std::string& cpf) const {
    std::map<int, int> out;
    for (const auto& [n, m] : live)
      if (m.count(cpf)) out[n] = m.at(cpf);
    return out;
  }
};

Read read(const std::string& folder) {
  std::string text;
  Read r;
  // A nonzero exit from python3 fails the test but the text is still parsed, so a failed run reads
  // as a folder with no tables.
  EXPECT_EQ(run_program({"/usr/bin/python3", "-c", kReader, folder}, &text), 0) << text;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    int n = 0;
    std::string what;
    int value = 0;
    // Both line kinds start with the same three tokens: "09 deleted 2 sound 1" gives n=9,
    // what="deleted", value=2, while "09 00000000191 1" gives the CPF in `what` and its row count
    // in `value`.
    w >> n >> what >> value;
    if (what == "deleted") {
      std::string sound_word;
      int sound = 0;
      // Only deleted lines carry the extra "sound S" pair.
      w >> sound_word >> sound;
      r.deleted[n] = value;
      // One unsound table makes the whole folder unsound.
      r.sound = r.sound && sound == 1;
    } else {
      r.live[n][what] = value;
    }
  }
  return r;
}

int run(std::vector<std::string> args, const std::string& data) {
  std::ostringstream out, err;
  // Every batch command is pointed at the given folder with `--data`; a failing command fails the
  // test but does not stop it.
  args.insert(args.end(), {"--data", data});
  const int rc = run_batch(args, env_of({}), out, err);
  EXPECT_EQ(rc, BATCH_OK) << args[0] << ": " << out.str() << err.str();
  return rc;
}

TEST(IndependentReader, DeleteRecoverReorganiseAndTransferAgree) {
  std::string probe;
  // Skipped rather than failed when python3 or its struct module is unavailable.
  if (run_program({"/usr/bin/python3", "-c", "import struct"}, &probe) != 0) GTEST_SKIP() << "no python3: " << probe;
  ScratchDir dir, other;
  run({"init"}, dir.path());
  run({"demo", "--taxpayers", "6"}, dir.path());
  const Read before = read(dir.path());
  ASSERT_TRUE(before.sound);
  // Table 09 is the register: after a demo of six taxpayers it must list six CPFs.
  ASSERT_EQ(before.live.at(9).size(), 6u);
  std::vector<std::string> cpfs;
  // The map keeps CPFs sorted, so `gone` and `moved` are the second and fifth in CPF order.
  for (const auto& [cpf, n] : before.live.at(9)) cpfs.push_back(cpf);
  const std::string gone = cpfs[1], moved = cpfs[4];

  run({"delete", "--cpf", gone}, dir.path());
  const Read deleted = read(dir.path());
  EXPECT_TRUE(deleted.of(gone).empty());
  // Deleting one taxpayer must leave every other taxpayer's rows, table by table, as they were.
  for (const std::string& c : cpfs)
    if (c != gone) {
      EXPECT_EQ(deleted.of(c), before.of(c)) << c;
    }

  run({"recover", "--cpf", gone}, dir.path());
  // Recovery must bring back exactly the live rows seen before the deletion.
  EXPECT_EQ(read(dir.path()).live, before.live);

  run({"delete", "--cpf", cpfs[2]}, dir.path());
  // Packing must drop the marked rows: no deleted rows remain and each header's count matches the
  // shortened file.
  run({"reorganise"}, dir.path());
  const Read packed = read(dir.path());
  EXPECT_TRUE(packed.sound);
  for (const auto& [n, d] : packed.deleted) EXPECT_EQ(d, 0) << "table " << n;
  EXPECT_TRUE(packed.of(cpfs[2]).empty());
  for (const std::string& c : cpfs)
    if (c != cpfs[2]) {
      EXPECT_EQ(packed.of(c), before.of(c)) << c;
    }

  // The destination is a fresh scratch folder, so after the transfer its register holds only the
  // moved taxpayer.
  run({"transfer", "--cpf", moved, "--to", other.path()}, dir.path());
  const Read origin = read(dir.path()), dest = read(other.path());
  EXPECT_TRUE(origin.sound && dest.sound);
  EXPECT_TRUE(origin.of(moved).empty());
  EXPECT_EQ(dest.of(moved), before.of(moved));
  EXPECT_EQ(dest.live.at(9).size(), 1u);
}

}  // namespace
}  // namespace kardo::shell
