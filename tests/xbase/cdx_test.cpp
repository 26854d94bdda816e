/*
 * Tests a compact index reader and writer in three ways: against index files written by another
 * engine, against a model set through random inserts and removes, and against damaged bytes. A
 * minimal DBF reader and a ".order" manifest give the expected record order and keys. walk reads
 * every entry forward and then backward, and check_seeks compares seek with a partition-point
 * search over that walk. leaf_pages decodes leaf pages straight from the file bytes so that
 * re-encoding can be compared byte for byte. exercise drives open, walk, seek, insert, remove and
 * flush on spoiled copies and reports the first failing code, which the damage tests expect to be
 * DAMAGED rather than a crash.
 */
#include "xbase/cdx.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "xbase/cdx_leaf.h"
#include "xbase/fault_env.h"
#include "xbase/xbase_test_util.h"

namespace kardo::xbase {
namespace {

using base::Code;
using base::Date;
using base::Decimal;

// Full path of a named fixture file, as the shared test helpers place them.
std::string fixture(const std::string& name) { return xbase::testing::fixture_path(name); }

using xbase::testing::slurp;
using xbase::testing::spit;


// Just enough of a DBF reader to get the key of each record of a fixture.
struct Dbf {
  // Laid out by layout_fields from the field descriptors read below, so key expressions can
  // compile against the table.
  std::vector<FieldInfo> fields;
  std::vector<std::string> records;  // 0-based: record r is records[r - 1]

  // Loads the whole file. Header values are little-endian: the record count comes in two 16-bit
  // halves at offsets 4 and 6, the header length is at 8 and the record length at 10. Throws
  // FixtureMissing for a file under 32 bytes or one whose records would run past its end.
  explicit Dbf(const std::string& path) {
    std::string b = slurp(path);
    if (b.size() < 32) throw xbase::testing::FixtureMissing(path + ": not a table");
    // Two bytes, low byte first: bytes 0x10 0x02 give 0x0210, which is 528.
    auto u16 = [&](size_t o) { return size_t(uint8_t(b[o])) | size_t(uint8_t(b[o + 1])) << 8; };
    // The half at offset 6 is shifted up 16 bits, so counts above 65535 are read whole.
    size_t count = u16(4) | u16(6) << 16, header = u16(8), length = u16(10);
    // Every record must lie inside the file, so that the substr calls below never come back short.
    if (header + count * length > b.size()) throw xbase::testing::FixtureMissing(path + ": shorter than its header says");
    std::vector<FieldDef> defs;
    // Field descriptors are 32 bytes each, starting at offset 32, and stop at the header length or
    // at a 0x0D byte.
    for (size_t o = 32; o < header && b[o] != '\x0D'; o += 32) {
      FieldDef d;
      // The name takes up to 11 bytes and stops at the first NUL.
      d.name = std::string(b.data() + o, strnlen(b.data() + o, 11));
      d.type = b[o + 11];
      // For C fields byte 17 is the high byte of the width and there are no decimals; for other
      // types byte 17 is the decimal count. For example, a C field with bytes 0x2C 0x01 has width
      // 300.
      d.width = uint8_t(b[o + 16]) | (d.type == 'C' ? uint8_t(b[o + 17]) << 8 : 0);
      d.decimals = d.type == 'C' ? 0 : uint8_t(b[o + 17]);
      defs.push_back(d);
    }
    layout_fields(defs, fields);
    // Raw record bytes in file order; layout_fields decides where each field sits inside them.
    for (size_t r = 0; r < count; ++r) records.push_back(b.substr(header + r * length, length));
  }
};

// The first line must be "# key: " followed by the key expression, which is stored in *expression.
// Each later non-empty line is a record number, listed in the order the index must return them.
std::vector<uint32_t> order_manifest(const std::string& name, std::string* expression) {
  std::string path = fixture(name);
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  const std::string heading = "# key: ";
  // rfind at position 0 only matches at the start, so this is a prefix test.
  if (line.rfind(heading, 0) != 0) throw xbase::testing::FixtureMissing(path + ": no '# key: ' line");
  *expression = line.substr(heading.size());
  std::vector<uint32_t> out;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(uint32_t(std::stoul(line)));
  return out;
}

using Entries = std::vector<IndexEntry>;

// Every entry first to last, then checks that last to first gives the same backwards.
Entries walk(CdxIndex& idx) {
  // Each step yields a Result holding an optional entry. The EXPECT reports a failing status,
  // which also ends the loop.
  Entries out;
  auto e = idx.first();
  EXPECT_TRUE(e) << e.status().message();
  // Stops on an error status or on an empty optional, which means the walk went past the last
  // entry.
  while (e && e->has_value()) {
    out.push_back(**e);
    // next is given the entry itself, so the index must find its place again from key and record
    // number.
    e = idx.next(**e);
    EXPECT_TRUE(e) << e.status().message();
  }
  Entries back;
  e = idx.last();
  while (e && e->has_value()) {
    back.push_back(**e);
    e = idx.prev(**e);
    EXPECT_TRUE(e) << e.status().message();
  }
  // Reversed, the backward walk must equal the forward one, which catches broken backward links.
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, out);
  return out;
}

// The entry a seek must find in the sorted entries: the first whose key, cut to the
// prefix's length, is not below the prefix.
std::optional<IndexEntry> expected_seek(const Entries& sorted, const std::string& prefix) {
  // The sorted entries are partitioned by this predicate because only each key's first
  // prefix.size() bytes are compared. With keys "AB", "AC", "B" and the prefix "AC", "AB" is below
  // and "AC" is returned. An empty prefix compares equal to every key, so the first entry is
  // returned.
  auto it = std::partition_point(sorted.begin(), sorted.end(),
                                 [&](const IndexEntry& e) { return e.key.compare(0, prefix.size(), prefix) < 0; });
  // No entry when every key sorts below the prefix.
  if (it == sorted.end()) return std::nullopt;
  return *it;
}

// For every step-th entry, seeks four prefixes: the whole key, its first half rounded up, the key
// with its last byte raised by one, and the empty string. Each result must equal expected_seek.
void check_seeks(CdxIndex& idx, const Entries& sorted, size_t step) {
  for (size_t i = 0; i < sorted.size(); i += step) {
    const std::string& k = sorted[i].key;
    std::string soft = k;
    // For example, "AB" becomes "AC", which lands on the first key above every "AB" entry.
    soft.back() = char(uint8_t(soft.back()) + 1);  // just past every entry with this key
    for (const std::string& p : {k, k.substr(0, (k.size() + 1) / 2), soft, std::string()}) {
      auto got = idx.seek(p);
      ASSERT_TRUE(got) << got.status().message();
      ASSERT_EQ(*got, expected_seek(sorted, p)) << "seek of entry " << i;
    }
  }
  // A full-length key of 0xFF bytes; expected_seek decides whether any entry is still at or above
  // it.
  auto past = idx.seek(std::string(size_t(idx.key_length()), '\xFF'));
  ASSERT_TRUE(past);
  EXPECT_EQ(*past, expected_seek(sorted, std::string(size_t(idx.key_length()), '\xFF')));
}

// The table's .dbf name, the .cdx file name, the expected tag (also the manifest suffix) and the
// expected key type.
struct FixtureCase {
  const char* table;
  const char* cdx;
  const char* tag;
  char type;
};

// For each fixture the test checks the tag, the expression, the key type and the key length. It
// then checks that the walk follows the manifest and that each key equals the compiled expression
// run over that record's bytes.
TEST(CdxFixtures, ReadsWhatAnotherEngineWrote) {
  const FixtureCase cases[] = {
      {"PESSOAS", "PESSOAS", "PESSOAS", 'C'},   {"PESSOAS", "PESSOASB", "PESSOASB", 'C'},
      {"PESSOAS", "PESSOASC", "PESSOASC", 'N'}, {"VALORES", "VALORES", "VALORES", 'N'},
      {"VALORES", "VALORESB", "VALORESB", 'C'}, {"VALORES", "VALORESC", "VALORESC", 'C'},
      {"GRANDE", "GRANDE", "GRANDE", 'C'},      {"NOTAS", "NOTAS", "NOTAS", 'C'},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.cdx);
    Dbf dbf(fixture(std::string(c.table) + ".dbf"));
    std::string expression;
    std::vector<uint32_t> order = order_manifest(std::string(c.table) + "." + c.tag + ".order", &expression);
    // The manifest must list one line per record of the table.
    ASSERT_EQ(order.size(), dbf.records.size());
    // true opens the file read-only; CdxShare shows an insert through such an open failing with
    // INVALID.
    auto idx = CdxIndex::open(Env::posix(), fixture(std::string(c.cdx) + ".cdx"), true, dbf.fields);
    ASSERT_TRUE(idx) << idx.status().message();
    CdxIndex& x = **idx;
    EXPECT_EQ(x.tag(), c.tag);
    EXPECT_EQ(x.expression(), expression);
    EXPECT_EQ(x.key_type(), c.type);
    Result<KeyExpr> expr = KeyExpr::compile(x.expression(), dbf.fields);
    ASSERT_TRUE(expr);
    // The stored key length must match the length the compiled expression produces.
    EXPECT_EQ(x.key_length(), expr->length());

    // The order of the manifest, and each key exactly as our expression computes it.
    Entries entries = walk(x);
    ASSERT_EQ(entries.size(), order.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      // Record numbers are 1-based, hence the - 1 when indexing records.
      ASSERT_EQ(entries[i].recno, order[i]) << "position " << i;
      ASSERT_EQ(entries[i].key, expr->key(dbf.records[order[i] - 1].data())) << "record " << order[i];
    }
    // Seeks are anchored at every seventh entry.
    check_seeks(x, entries, 7);

    // The short open form guesses the same kind of key for these files.
    auto plain = CdxIndex::open(Env::posix(), fixture(std::string(c.cdx) + ".cdx"), true);
    ASSERT_TRUE(plain);
    EXPECT_EQ((*plain)->key_type() == 'C', c.type == 'C');
  }
}

// Building the fixtures' indexes again gives the same order and keys; and it gives the
// same pages as the other engine where it fills them as it does.
TEST(CdxFixtures, RebuiltIndexReadsTheSame) {
  // A scratch directory; dir / name gives a path inside it.
  xbase::testing::ScratchDir dir;
  for (const char* table : {"PESSOAS", "VALORES", "GRANDE"}) {
    SCOPED_TRACE(table);
    Dbf dbf(fixture(std::string(table) + ".dbf"));
    auto theirs = CdxIndex::open(Env::posix(), fixture(std::string(table) + ".cdx"), true, dbf.fields);
    ASSERT_TRUE(theirs);
    Result<KeyExpr> expr = KeyExpr::compile((*theirs)->expression(), dbf.fields);
    ASSERT_TRUE(expr);
    Entries entries;
    // Entries are handed over in descending record order, so create must do all the sorting
    // itself.
    for (size_t r = dbf.records.size(); r > 0; --r) entries.push_back({expr->key(dbf.records[r - 1].data()), uint32_t(r)});
    std::string path = dir / (std::string(table) + ".cdx");
    auto ours = CdxIndex::create(Env::posix(), path, table, *expr, entries);
    ASSERT_TRUE(ours) << ours.status().message();
    // Both walks also check themselves backwards.
    EXPECT_EQ(walk(**ours), walk(**theirs));
    auto again = CdxIndex::open(Env::posix(), path, true, dbf.fields);
    ASSERT_TRUE(again) << again.status().message();
    EXPECT_EQ((*again)->tag(), table);
    EXPECT_EQ((*again)->expression(), (*theirs)->expression());
    // Headers: same fields as theirs (root and counters aside).
    std::string a = slurp(path), b = slurp(fixture(std::string(table) + ".cdx"));
    // Bytes 12 to 19 of the file header and of the tag header at 1536 must match, as must the tag
    // header from 502 on. The root at 1536 and the change counters at offset 8 of each header are
    // left out.
    EXPECT_EQ(a.substr(12, 8), b.substr(12, 8));
    EXPECT_EQ(a.substr(1536 + 12, 8), b.substr(1536 + 12, 8));
    EXPECT_EQ(a.substr(1536 + 502, 1024 - 502), b.substr(1536 + 502, 1024 - 502));
    // The tag directory at 1024 and the first leaf at 2560 must match byte for byte.
    EXPECT_EQ(a.substr(1024, 512), b.substr(1024, 512)) << "tag directory";
    EXPECT_EQ(a.substr(2560, 512), b.substr(2560, 512)) << "first leaf";
  }
}

// A table of one C field, to make key expressions of any length for the tests.
struct Table1 {
  // Fields of a synthetic table; expr dereferences the compile result unchecked, so the expression
  // must compile.
  std::vector<FieldInfo> fields;
  explicit Table1(std::vector<FieldDef> defs) { layout_fields(defs, fields); }
  KeyExpr expr(const char* e) const { return *KeyExpr::compile(e, fields); }
};

using Model = std::set<std::pair<std::string, uint32_t>>;

// A leaf's entries side by side, as the page encoder takes them.
struct Leaf {
  // Every key is exactly kl bytes, concatenated in order; recs runs parallel to it.
  std::string keys;
  std::vector<uint32_t> recs;
  // left and right default to 0xFFFFFFFF, the value that ends the sibling chain in leaf_pages.
  cdx_leaf::Entries entries(int kl, char fill, bool root = false, uint32_t left = 0xFFFFFFFF,
                            uint32_t right = 0xFFFFFFFF) const {
    // The Entries view points into keys and recs, so this Leaf must outlive it.
    return {keys.data(), recs.data(), recs.size(), kl, fill, root, left, right};
  }
};

// n bytes, low byte first: bytes 01 02 with n = 2 give 513.
uint32_t le(const std::string& b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
  return v;
}

// The leaves of a one-tag index file in key order, each decoded on its own from its bytes.
std::vector<std::pair<std::string, Leaf>> leaf_pages(const std::string& file, int kl, char fill) {
  // Child pointers are stored big-endian, so a little-endian read is byte-swapped.
  auto be = [&](size_t at) { return uint32_t(__builtin_bswap32(le(file, at, 4))); };
  // Offset 1536 holds the tag's root.
  uint32_t off = le(file, 1536, 4);  // the tag's root
  while (!(le(file, off, 2) & 2)) off = be(off + 12 + size_t(kl) + 4);  // first child
  std::vector<std::pair<std::string, Leaf>> out;
  // Leaves are chained through the right-sibling pointer at offset 8, which ends at 0xFFFFFFFF.
  for (; off != 0xFFFFFFFF; off = le(file, off + 8, 4)) {
    std::string page = file.substr(off, 512);
    Leaf leaf;
    // The entry count is at offset 2 and each entry's byte width at 23. Entries start at 24, and
    // the stored key bytes are packed backward from the page end.
    size_t n = le(page, 2, 2), width = uint8_t(page[23]), end = 512;
    // rbits is the bit count of the record number; cbits is the bit count of the duplicate count
    // and, again, of the trailing count.
    int rbits = page[20], cbits = page[21];
    for (size_t i = 0; i < n; ++i) {
      uint32_t v = le(page, 24 + i * width, width);
      // The low rbits bits hold the record number, the next cbits bits the bytes shared with the
      // previous key, and the cbits after that the trailing fill bytes. For example, with rbits 12
      // and cbits 4, v = 0x23205 gives record 517, dup 3 and trail 2. With kl 10 that leaves 5
      // stored bytes.
      size_t dup = (v >> rbits) & ((1u << cbits) - 1), trail = (v >> (rbits + cbits)) & ((1u << cbits) - 1);
      size_t stored = size_t(kl) - dup - trail;
      end -= stored;
      // For the first entry the previous key is empty, so its shared part is empty too.
      std::string key = leaf.keys.substr(leaf.keys.size() - (i ? size_t(kl) : 0), dup) + page.substr(end, stored) +
                        std::string(trail, fill);
      leaf.keys += key;
      leaf.recs.push_back(v & uint32_t((uint64_t(1) << rbits) - 1));
    }
    out.emplace_back(page, std::move(leaf));
  }
  return out;
}

// Every leaf page of the file is byte for byte what encoding its entries afresh gives, however
// many changes were encoded after a kept part of it.
void expect_leaves_whole(const std::string& path, int kl, char fill) {
  std::string file = slurp(path);
  for (auto& [page, leaf] : leaf_pages(file, kl, fill)) {
    std::string whole(512, '\0');
    cdx_leaf::encode(reinterpret_cast<uint8_t*>(whole.data()),
                     leaf.entries(kl, fill, le(page, 0, 2) & 1, le(page, 4, 4), le(page, 8, 4)));
    // whole starts zeroed, so this also requires the file's free space to be exactly what encode
    // leaves there.
    ASSERT_EQ(page, whole) << "leaf with " << leaf.recs.size() << " entries";
  }
}

// A leaf changed one entry at a time (inserts until it is full, then removes until it is
// empty): encoding only the changed entries over the page as it was, the head kept in place
// and the tail moved, gives the bytes of a whole encode at every step.
TEST(CdxLeafEncoding, EncodingTheChangedTailEqualsAWholeEncode) {
  struct Case {
    const char* name;
    int kl;
    char fill;
    // entry(i) gives the key and record number of the i-th insert.
    std::function<std::pair<std::string, uint32_t>(uint32_t)> entry;  // the i-th inserted
  };
  auto pad = [](std::string s, int kl, char fill) {
    s.resize(size_t(kl), fill);
    return s;
  };
  const Case cases[] = {
      {"keys arriving in order", 8, ' ', [&](uint32_t i) { return std::pair(pad(std::to_string(10000000 + i), 8, ' '), i + 1); }},
      {"shared prefixes in any order", 17, ' ',
       [&](uint32_t i) {
         // i * 7919 % 9000 + 1000 always has four digits, so every key is exactly 17 bytes, shares
         // a prefix with the others and arrives out of order.
         return std::pair("CONTRIBUINTE " + std::to_string(1000 + i * 7919 % 9000), i + 1);
       }},
      {"duplicates, inserted among each other", 6, ' ',
       [&](uint32_t i) { return std::pair(pad(std::string("DUP") + char('A' + i % 3), 6, ' '), 5000 - i * 7 % 997); }},
      {"trailing blanks, blank keys", 20, ' ',
       [&](uint32_t i) { return std::pair(pad(std::string(i * 5 % 7, char('a' + i % 26)), 20, ' '), i + 1); }},
      {"numeric keys ending in zeros", 8, '\0',
       [&](uint32_t i) {
         // The fill is NUL, so zero tails become trailing counts; k[2] stays zero for every fourth
         // i, which gives longer tails.
         std::string k(8, '\0');
         k[0] = char(0xC0 + i % 3);
         k[1] = char(i * 37);
         if (i % 4) k[2] = char(i);
         return std::pair(k, i + 1);
       }},
      {"record numbers that widen the entries", 10, ' ',
       [&](uint32_t i) { return std::pair(pad(std::to_string(i * 7919 % 1000), 10, ' '), (1u << (i % 28)) + i); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, uint32_t>> now;  // sorted, as the leaf holds them
    std::string page(512, '\0');
    // The page starts as an encode of an empty leaf.
    cdx_leaf::encode(reinterpret_cast<uint8_t*>(page.data()), Leaf().entries(c.kl, c.fill));
    // Moves the leaf to `next`; false when it would not fit in a page.
    auto step = [&](const std::vector<std::pair<std::string, uint32_t>>& next, uint32_t n) {
      Leaf l;
      for (auto& [k, r] : next) {
        l.keys += k;
        l.recs.push_back(r);
      }
      // The root flag and sibling pointers change with n, so the header fields are rewritten too;
      // the right sibling alternates with the end value.
      cdx_leaf::Entries e = l.entries(c.kl, c.fill, n % 2, n, n % 3 ? n + 1 : 0xFFFFFFFF);
      // space gives the bytes the entries need; over 512 means they no longer fit, and the inserts
      // stop.
      if (cdx_leaf::space(e) > 512) return false;
      // The entries kept at the head, and at the tail with the same entry before each.
      size_t shorter = std::min(now.size(), next.size()), keep = 0, same = 0;
      while (keep < shorter && now[keep] == next[keep]) ++keep;
      while (same < shorter && now[now.size() - 1 - same] == next[next.size() - 1 - same]) ++same;
      // Each entry is stored relative to the one before it, so a kept tail entry also needs an
      // unchanged predecessor. That makes the tail one shorter than same, unless the lists are
      // equal. For now [a,b,c] and next [a,x,b,c]: keep 1, same 2, tail 1, since only c still
      // follows b.
      size_t tail = same == now.size() && same == next.size() ? same : same ? same - 1 : 0;
      // Head and tail may overlap. For now [a,a] and next [a,a,a]: keep 2, same 2, tail 1, and
      // since 2 + 1 > 2 the tail drops to 0.
      if (keep + tail > shorter) tail = shorter - keep;
      std::string whole(512, '\0');
      cdx_leaf::encode(reinterpret_cast<uint8_t*>(whole.data()), e);
      // Any smaller part kept must do as well; the page goes on from the largest.
      for (auto [k, t] : {std::pair(keep, size_t(0)), std::pair(size_t(0), tail), std::pair(keep / 2, tail / 2), std::pair(keep, tail)}) {
        std::string out = page;
        cdx_leaf::encode_after(reinterpret_cast<uint8_t*>(out.data()), k, t, e);
        EXPECT_EQ(out, whole) << "step " << n << ", " << next.size() << " entries, " << k << " kept, " << t << " at the end";
        // Only the largest split carries the page forward.
        if (k == keep && t == tail) page = out;
      }
      now = next;
      return true;
    };
    uint32_t n = 0;
    for (;; ++n) {
      auto next = now;
      auto e = c.entry(n);
      // Inserted at lower_bound, so next stays sorted by key and then record.
      next.insert(std::lower_bound(next.begin(), next.end(), e), e);
      if (!step(next, n)) break;
    }
    // More than 8 entries must fit before the page is full.
    ASSERT_GT(now.size(), 8u) << "the leaf filled up";
    // Seeded with n, so each case removes its entries in its own random order until the leaf is
    // empty; every step must fit.
    for (std::mt19937 rng(n); !now.empty(); ++n) {
      auto next = now;
      next.erase(next.begin() + long(rng() % next.size()));
      ASSERT_TRUE(step(next, n));
    }
  }
}

// Compares the walk with the model, seeks at about 40 anchors, then probes next and prev from
// entries that are absent.
void check_against(CdxIndex& idx, const Model& model, std::mt19937& rng) {
  Entries sorted;
  for (auto& [k, r] : model) sorted.push_back({k, r});
  ASSERT_EQ(walk(idx), sorted);
  check_seeks(idx, sorted, std::max<size_t>(1, sorted.size() / 40));
  // next/prev from entries that are not in the index land where they would be.
  for (int i = 0; i < 20 && !sorted.empty(); ++i) {
    IndexEntry probe = sorted[rng() % sorted.size()];
    // Record numbers in the model stay below 2^30, so the probe is absent and sits after every
    // entry with its key.
    probe.recno += 1u << 30;
    auto n = idx.next(probe);
    ASSERT_TRUE(n);
    // upper_bound gives the first model pair after the probe, which is what next must return.
    auto after = model.upper_bound({probe.key, probe.recno});
    ASSERT_EQ(n->has_value(), after != model.end());
    if (after != model.end()) {
      EXPECT_EQ(**n, (IndexEntry{after->first, after->second}));
    }
    auto p = idx.prev(probe);
    ASSERT_TRUE(p);
    // lower_bound gives the first pair not below the probe; the pair before it is prev's answer,
    // and there is none at begin.
    auto before = model.lower_bound({probe.key, probe.recno});
    ASSERT_EQ(p->has_value(), before != model.begin());
    if (before != model.begin()) {
      EXPECT_EQ(**p, (IndexEntry{std::prev(before)->first, std::prev(before)->second}));
    }
  }
}

// Random inserts and removes against a model, for short keys (wide pages, many duplicates)
// and long ones (deep trees whose root splits and collapses often). Some record numbers are
// large, so that pages change the widths of their entries; one batch adds a long run of one
// key in record order, as the items of one taxpayer arrive.
TEST(CdxWrite, FollowsAModelThroughInsertsAndRemoves) {
  for (int kl : {6, 100, 240}) {
    SCOPED_TRACE(kl);
    xbase::testing::ScratchDir dir;
    std::mt19937 rng{uint32_t(kl)};
    Table1 t({{"K", 'C', kl, 0}});
    KeyExpr expr = t.expr("K");
    // Few distinct keys, so that duplicates abound; blanks at the end to exercise the trailing count.
    auto random_key = [&] {
      std::string k(size_t(kl), ' ');
      // Only the first 1 to 4 bytes vary, over A to D, so distinct keys are few.
      size_t used = 1 + rng() % std::min(kl, 4);
      for (size_t i = 0; i < used; ++i) k[i] = char('A' + rng() % 4);
      // One key in three ends in 'z' and has no trailing blanks.
      if (rng() % 3 == 0) k[size_t(kl) - 1] = 'z';
      return k;
    };
    Model model;
    uint32_t next_rec = 1;
    // One record in four gets bit 25 set; next_rec keeps the numbers distinct.
    auto new_rec = [&] { return next_rec++ | (rng() % 4 ? 0 : 1u << 25); };
    Entries initial;
    for (int i = 0; i < 1500; ++i) {
      initial.push_back({random_key(), new_rec()});
      model.insert({initial.back().key, initial.back().recno});
    }
    std::string path = dir / "T.cdx";
    auto made = CdxIndex::create(Env::posix(), path, "T", expr, initial);
    ASSERT_TRUE(made) << made.status().message();
    std::unique_ptr<CdxIndex> idx = std::move(*made);
    check_against(*idx, model, rng);

    // Batches that grow, shrink to nothing and grow again.
    for (int batch = 0; batch < 14; ++batch) {
      // Batches 0 to 3 insert 70 percent of the time, 4 to 8 only remove, and 9 to 13 insert 60
      // percent.
      int insert_pct = batch < 4 ? 70 : batch < 9 ? 0 : 60;
      for (int op = 0; op < 400; ++op) {
        // An empty model always takes the insert branch, so no remove is tried on an empty set.
        if (int(rng() % 100) < insert_pct || model.empty()) {
          IndexEntry e{random_key(), new_rec()};
          Status st = idx->insert(e);
          ASSERT_TRUE(st) << batch << st.message();
          model.insert({e.key, e.recno});
        } else {
          auto it = model.begin();
          std::advance(it, long(rng() % model.size()));
          ASSERT_TRUE(idx->remove({it->first, it->second})) << batch;
          model.erase(it);
        }
      }
      // Batch 10 adds 300 entries of one key with rising record numbers from 2^26.
      if (batch == 10) {
        std::string same = random_key();
        for (int i = 0; i < 300; ++i) {
          IndexEntry e{same, (1u << 26) + next_rec++};
          ASSERT_TRUE(idx->insert(e)) << i;
          model.insert({e.key, e.recno});
        }
      }
      // No entry has record 2^31, so remove must answer NOT_FOUND.
      EXPECT_EQ(idx->remove({random_key(), 1u << 31}).code(), Code::NOT_FOUND);
      // Flushed before the leaves are read back from the file bytes.
      ASSERT_TRUE(idx->flush());
      check_against(*idx, model, rng);
      expect_leaves_whole(path, kl, ' ');
      if (batch % 3 == 2) {  // what is on disk says the same
        // false opens it for writing; later batches go on through this reopened index.
        auto again = CdxIndex::open(Env::posix(), path, false, t.fields);
        ASSERT_TRUE(again) << again.status().message();
        idx = std::move(*again);
        check_against(*idx, model, rng);
      }
    }
    // A pair already in the index is rejected with INVALID.
    EXPECT_EQ(idx->insert({model.begin()->first, model.begin()->second}).code(), Code::INVALID);
  }
}

TEST(CdxWrite, NumericAndDateKeys) {
  xbase::testing::ScratchDir dir;
  Table1 t({{"VALOR", 'N', 12, 2}, {"DATA", 'D', 8, 0}});
  std::vector<Decimal> values;
  // Cubes times 37, reduced with %, which keeps the sign, so negative and positive values mix.
  for (int i = -60; i <= 60; ++i) values.push_back(Decimal::of(i * i * i * 37 % 100003, 2));
  for (Decimal d : {Decimal(), Decimal(1), Decimal(-1), Decimal::of(5, 1), Decimal::of(-99999999999, 2)})
    values.push_back(d);
  // Includes an empty Date().
  std::vector<Date> dates = {Date(), Date(1900, 1, 1), Date(1999, 12, 31), Date(2000, 2, 29), Date(2018, 1, 1),
                             Date(2019, 4, 30)};
  struct Kind {
    const char* expression;
    char type;
  };
  for (Kind kind : {Kind{"VALOR", 'N'}, Kind{"DATA", 'D'}}) {
    SCOPED_TRACE(kind.expression);
    KeyExpr expr = t.expr(kind.expression);
    ASSERT_EQ(expr.type(), kind.type);
    Entries entries;
    std::vector<std::pair<double, uint32_t>> expected;  // by value, then record
    uint32_t rec = 1;
    // Three rounds, so each value appears three times with rising record numbers, and duplicates
    // must come out in record order.
    for (int round = 0; round < 3; ++round) {
      if (kind.type == 'N') {
        for (Decimal v : values) {
          entries.push_back({number_key(v), rec});
          expected.push_back({double(v.to_long_double()), rec++});
        }
      } else {
        for (Date d : dates) {
          entries.push_back({date_key(d), rec});
          // An empty date is given 0, below every dated value; expected is sorted by this number
          // and then by record, the order the index must follow.
          expected.push_back({d.empty() ? 0.0 : 2440588.0 + double(days_between(Date(1970, 1, 1), d)), rec++});
        }
      }
    }
    // A fixed seed, so create and the inserts both receive unordered entries.
    std::shuffle(entries.begin(), entries.end(), std::mt19937(7));
    std::string path = dir / "N.cdx";
    // Half built at once, half inserted one by one.
    Entries later(entries.begin() + long(entries.size() / 2), entries.end());
    entries.resize(entries.size() / 2);
    auto idx = CdxIndex::create(Env::posix(), path, "N", expr, entries);
    ASSERT_TRUE(idx) << idx.status().message();
    for (const IndexEntry& e : later) ASSERT_TRUE((*idx)->insert(e));
    ASSERT_TRUE((*idx)->flush());
    auto again = CdxIndex::open(Env::posix(), path, true, t.fields);
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->key_type(), kind.type);
    std::sort(expected.begin(), expected.end());
    Entries got = walk(**again);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].recno, expected[i].second) << i;
    if (kind.type == 'N') {
      // The seek of -1 must land on an entry whose key reads back as -1.0.
      auto hit = (*again)->seek(number_key(Decimal::of(-1, 0)));
      ASSERT_TRUE(hit && hit->has_value());
      EXPECT_EQ(key_double((*hit)->key), -1.0);
    }
  }
}

TEST(CdxWrite, FreedPagesAreReused) {
  xbase::testing::ScratchDir dir;
  Table1 t({{"K", 'C', 20, 0}});
  Entries entries;
  // Keys are r * 7919 % 100000 padded with 'x' and cut to 20 bytes below.
  for (uint32_t r = 1; r <= 3000; ++r) entries.push_back({std::to_string(r * 7919 % 100000) + std::string(20, 'x'), r});
  for (IndexEntry& e : entries) e.key.resize(20);
  std::string path = dir / "F.cdx";
  auto idx = CdxIndex::create(Env::posix(), path, "F", t.expr("K"), entries);
  ASSERT_TRUE(idx);
  // Without reuse, the second round of removes and inserts would need as many new pages again.
  std::vector<uintmax_t> sizes;
  for (int round = 0; round < 2; ++round) {
    // Removes all but every 50th entry, flushes, then inserts them again.
    for (size_t i = 0; i < entries.size(); ++i)
      if (i % 50) {
        ASSERT_TRUE((*idx)->remove(entries[i]));
      }
    ASSERT_TRUE((*idx)->flush());
    for (size_t i = 0; i < entries.size(); ++i)
      if (i % 50) {
        ASSERT_TRUE((*idx)->insert(entries[i]));
      }
    ASSERT_TRUE((*idx)->flush());
    sizes.push_back(std::filesystem::file_size(path));
  }
  // The second round may grow the file by at most a tenth of the first round's size.
  EXPECT_LE(sizes[1], sizes[0] + sizes[0] / 10);
  auto again = CdxIndex::open(Env::posix(), path, true, t.fields);
  ASSERT_TRUE(again);
  // Sorted by key and then record, the order the index walks in.
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.key < b.key || (a.key == b.key && a.recno < b.recno); });
  EXPECT_EQ(walk(**again), entries);
}

// Two opens of one file, as two terminals: a change reaches the other after its refresh.
TEST(CdxShare, RefreshSeesTheOtherWritersChanges) {
  xbase::testing::ScratchDir dir;
  Table1 t({{"K", 'C', 4, 0}});
  std::string path = dir / "S.cdx";
  Entries entries;
  for (uint32_t r = 1; r <= 400; ++r) entries.push_back({std::to_string(1000 + r), r});
  ASSERT_TRUE(CdxIndex::create(Env::posix(), path, "S", t.expr("K"), entries));
  // a can write; b is read-only.
  auto a = CdxIndex::open(Env::posix(), path, false, t.fields);
  auto b = CdxIndex::open(Env::posix(), path, true, t.fields);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(walk(**b).size(), 400u);
  std::string before = slurp(path);
  ASSERT_TRUE((*a)->flush());
  EXPECT_EQ(slurp(path), before) << "a flush without changes writes nothing";
  ASSERT_TRUE((*a)->remove(entries[0]));
  ASSERT_TRUE((*a)->insert({"0000", 999}));
  ASSERT_TRUE((*a)->flush());
  std::string after = slurp(path);
  // The change counters at offset 8 of the file header and of the tag header both move on a write.
  EXPECT_NE(after.substr(8, 4), before.substr(8, 4)) << "change counter";
  EXPECT_NE(after.substr(1536 + 8, 4), before.substr(1536 + 8, 4)) << "tag change counter";
  // After refresh, b sees "0000", which sorts before the keys 1001 to 1400; the count stays 400,
  // one entry removed and one added.
  ASSERT_TRUE((*b)->refresh());
  auto first = (*b)->first();
  ASSERT_TRUE(first && first->has_value());
  EXPECT_EQ(**first, (IndexEntry{"0000", 999}));
  EXPECT_EQ(walk(**b).size(), 400u);
  EXPECT_EQ((*b)->insert({"1234", 5}).code(), Code::INVALID) << "read only";
}

// A write that fails leaves the old file in place (create) or says so (flush).
TEST(CdxWrite, FailedWritesAreReported) {
  xbase::testing::ScratchDir dir;
  Table1 t({{"K", 'C', 8, 0}});
  std::string path = dir / "W.cdx";
  Entries entries;
  for (uint32_t r = 1; r <= 2000; ++r) entries.push_back({std::to_string(10000000 + r * 37 % 2000), r});
  ASSERT_TRUE(CdxIndex::create(Env::posix(), path, "W", t.expr("K"), entries));
  std::string good = slurp(path);
  FaultEnv env(Env::posix());
  env.reset_steps();
  // A trial create counts how many steps a create takes, so a failure can be injected at each one
  // in turn.
  ASSERT_TRUE(CdxIndex::create(env, dir / "probe.cdx", "W", t.expr("K"), entries));
  long steps = env.steps();
  for (long step = 1; step <= steps; ++step) {
    SCOPED_TRACE(step);
    env.reset_steps();
    env.fail_at(step);
    Entries other(entries.begin(), entries.begin() + 10);
    auto r = CdxIndex::create(env, path, "W", t.expr("K"), other);
    env.fail_at(0);
    // A failed create reports IO, and the file still opens with either all 2000 old entries or all
    // 10 new ones.
    if (!r) {
      EXPECT_EQ(r.status().code(), Code::IO);
      auto old = CdxIndex::open(Env::posix(), path, true, t.fields);
      ASSERT_TRUE(old);
      // A create that succeeded at an earlier step leaves 10 entries, so later steps expect 10.
      EXPECT_EQ(walk(**old).size(), slurp(path) == good ? 2000u : 10u);
    }
  }
  auto idx = CdxIndex::open(env, path, false, t.fields);
  ASSERT_TRUE(idx);
  ASSERT_TRUE((*idx)->insert({"00000000", 4000}));
  env.reset_steps();
  // The first step of the flush fails, and the flush must report IO.
  env.fail_at(1);
  EXPECT_EQ((*idx)->flush().code(), Code::IO);
}

// ---- damaged files -----------------------------------------------------------------------

void put_u32(std::string& b, size_t at, uint32_t v) {
  // Stores v low byte first.
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}
uint32_t get_u32(const std::string& b, size_t at) {
  uint32_t v = 0;
  // Builds from the high byte down: bytes 00 0A 00 00 give 2560.
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
  return v;
}

// Opens and uses a (maybe broken) index as far as it goes; the worst outcome is the code seen.
Code exercise(const std::string& path, const std::vector<FieldInfo>& fields, bool write) {
  // Read-only unless the write steps are wanted.
  auto idx = CdxIndex::open(Env::posix(), path, !write, fields);
  if (!idx) return idx.status().code();
  CdxIndex& x = **idx;
  Code worst = Code::OK;
  auto note = [&](const Status& s) {
    // Keeps only the first failing code.
    if (!s.is_ok() && worst == Code::OK) worst = s.code();
  };
  Entries seen;
  auto e = x.first();
  // Capped at 40000 steps, so a looping chain still ends; every third entry, up to 300, is kept
  // for removal.
  for (int n = 0; e && e->has_value() && n < 40000; ++n) {
    if (n % 3 == 0 && seen.size() < 300) seen.push_back(**e);
    e = x.next(**e);
  }
  note(e.status());
  e = x.last();
  for (int n = 0; e && e->has_value() && n < 40000; ++n) e = x.prev(**e);
  note(e.status());
  for (const char* k : {"5", "00039655864", "99999999999", ""}) note(x.seek(k).status());
  if (write) {
    for (uint32_t r = 1; r < 200; ++r) {
      // Numeric keys padded with blanks to the key length.
      std::string key = std::to_string(50000000000ull + r * 7919);
      key.resize(size_t(x.key_length()), ' ');
      Status s = x.insert({key, 5000 + r});
      note(s);
      // Stops at the first failed insert.
      if (!s) break;
    }
    for (const IndexEntry& gone : seen) {
      Status s = x.remove(gone);
      // An entry seen in a damaged walk may not be found again, so NOT_FOUND is not noted.
      if (s.code() != Code::NOT_FOUND) note(s);
      if (!s) break;
    }
    note(x.flush());
  }
  return worst;
}

TEST(CdxDamage, BrokenFilesAreDamagedNotACrash) {
  xbase::testing::ScratchDir dir;
  Dbf dbf(fixture("PESSOAS.dbf"));
  const std::string good = slurp(fixture("PESSOAS.cdx"));
  // Read before any spoiling, so cases can aim at the root page.
  const uint32_t root = get_u32(good, 1536);
  struct Case {
    const char* what;
    std::function<void(std::string&)> spoil;
  } cases[] = {
      {"signature", [](std::string& b) { b[15] = 0; }},
      {"tag signature", [](std::string& b) { b[1536 + 15] = 7; }},
      {"not compact", [](std::string& b) { b[1536 + 14] = 0x40; }},
      {"root past the end", [](std::string& b) { put_u32(b, 1536, uint32_t(b.size() + 512)); }},
      {"root inside a page", [=](std::string& b) { put_u32(b, 1536, root + 3); }},
      {"root on the header", [](std::string& b) { put_u32(b, 1536, 1536); }},
      {"directory past the end", [](std::string& b) { put_u32(b, 0, 0x7FFFFE00); }},
      {"tag header past the end", [](std::string& b) { b[1024 + 25] = char(0x7F); }},
      {"key length 0", [](std::string& b) { b[1536 + 12] = 0, b[1536 + 13] = 0; }},
      {"key length 241", [](std::string& b) { b[1536 + 12] = char(241), b[1536 + 13] = 0; }},
      {"key length of another key", [](std::string& b) { b[1536 + 12] = 12; }},
      {"expression pool", [](std::string& b) { b[1536 + 510] = char(0xFF), b[1536 + 511] = char(0xFF); }},
      {"truncated to a header", [](std::string& b) { b.resize(1000); }},
      {"truncated in the middle", [](std::string& b) { b.resize(b.size() / 2 + 100); }},
      {"leaf loops to itself", [](std::string& b) { put_u32(b, 2560 + 8, 2560); }},
      {"leaf loops back", [](std::string& b) { put_u32(b, 3072 + 8, 2560); }},
      {"leaf count", [](std::string& b) { b[2560 + 2] = char(0xFF), b[2560 + 3] = char(0xFF); }},
      {"leaf widths", [](std::string& b) { b[2560 + 23] = 9; }},
      {"child is the root", [=](std::string& b) { put_u32(b, root + 12 + 11 + 4, __builtin_bswap32(root)); }},
      {"child past the end", [=](std::string& b) { put_u32(b, root + 12 + 11 + 4, 0xFFFFFF7F); }},
      {"unknown attributes", [=](std::string& b) { b[root] = 9; }},
      {"root not marked", [=](std::string& b) { b[root] = 0; }},
      {"keys out of order", [](std::string& b) { b[2560 + 501 + 3] = '9'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.spoil(bytes);
    std::string path = dir / "PESSOAS.cdx";
    for (bool write : {false, true}) {
      // Rewritten before each run, because the writable run may change the file.
      spit(path, bytes);
      EXPECT_EQ(exercise(path, dbf.fields, write), Code::DAMAGED);
    }
  }
}

// Bytes flipped at random anywhere in copies of fixtures: errors or a walk, never a crash.
TEST(CdxDamage, RandomlySpoiledFilesNeverCrash) {
  xbase::testing::ScratchDir dir;
  std::mt19937 rng(2019);
  for (const char* name : {"PESSOAS", "VALORESB"}) {
    // substr(0, 7) maps "VALORESB" to the VALORES table; "PESSOAS" is already 7 characters.
    Dbf dbf(fixture(std::string(name).substr(0, 7) + ".dbf"));
    const std::string good = slurp(fixture(std::string(name) + ".cdx"));
    int damaged = 0;
    for (int round = 0; round < 150; ++round) {
      std::string bytes = good;
      int flips = 1 + int(rng() % 30);
      for (int i = 0; i < flips; ++i) {
        // Mostly the headers and the first pages, where a flip matters most.
        size_t at = rng() % 2 ? rng() % 4096 : rng() % bytes.size();
        bytes[at] = char(rng());
      }
      std::string path = dir / (std::string(name) + ".cdx");
      spit(path, bytes);
      // Odd rounds also insert, remove and flush.
      Code c = exercise(path, dbf.fields, round % 2 == 1);
      EXPECT_TRUE(c == Code::OK || c == Code::DAMAGED || c == Code::INVALID || c == Code::NOT_FOUND)
          << int(c) << " in round " << round;
      damaged += c == Code::DAMAGED;
    }
    // More than 10 of the 150 rounds must be caught as DAMAGED.
    EXPECT_GT(damaged, 10);
  }
}

}  // namespace
}  // namespace kardo::xbase
