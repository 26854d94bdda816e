// Tables, memos and indexes written by another xBase engine, against their manifests.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/xtext.h"
#include "xbase/cdx.h"
#include "xbase/table.h"
#include "xbase_test_util.h"

namespace kardo::xbase {
namespace {

using namespace testing;

// A field as the manifests write it.
std::string manifest_text(Table& t, int i) {
  // Fields are taken by position, and raw(i) is the field's stored text untrimmed; each type is
  // then turned into the form its manifest column holds.
  const FieldInfo& f = t.fields()[size_t(i)];
  std::string_view raw = t.raw(i);
  switch (f.type) {
    // Numbers lose blanks on both sides, so a width-3 field holding " 42" reads as "42".
    case 'N': return std::string(base::ALLTRIM(raw));
    case 'M': {
      // A memo is compared by its length and its CRC-32 in 8 uppercase hex digits, so a memo of
      // 1234 bytes reads "1234:" followed by the hex; a failed read yields "error: " plus the
      // message, so a mismatch shows the cause.
      auto text = t.memo(i);
      if (!text) return "error: " + text.status().message();
      // Eight hex digits plus the terminating NUL that snprintf writes.
      char crc[9];
      std::snprintf(crc, sizeof crc, "%08X", crc32(*text));
      return std::to_string(text->size()) + ":" + crc;
    }
    case 'D': return std::string(raw);  // an empty date is its 8 blanks
    // Other types lose only trailing blanks; leading blanks stay part of the value.
    default: return std::string(base::RTRIM(raw));
  }
}

// The parameter is a table's base name without extension, used both to open the file and to find
// its manifest.
class FixtureTable : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureTable, EveryRecordMatchesTheManifest) {
  std::string name = GetParam();
  // The trailing true makes the open read-only, which the lock tests show takes only a shared
  // hold.
  auto t = must(Table::open(Env::posix(), fixtures() + "/" + name, Share::SHARED, true));
  ASSERT_OK(t->health());
  // NOTAS alone is expected to carry 0x83 in its version byte; every other fixture expects 0x03.
  EXPECT_EQ(t->version(), name == "NOTAS" ? 0x83 : 0x03);
  // Each row holds the record number as text, the deletion mark, and then one text per field, as
  // the size check below requires.
  auto rows = manifest_rows(name);
  ASSERT_EQ(t->record_count(), rows.size());
  // Deleted records are shown so that the walk visits every record in record-number order and
  // lines up with the manifest rows one for one.
  t->set_show_deleted(true);
  ASSERT_OK(t->go_top());
  for (const auto& row : rows) {
    ASSERT_FALSE(t->eof());
    ASSERT_EQ(std::to_string(t->recno()), row[0]);
    EXPECT_EQ(t->deleted(), row[1] == "*") << name << " record " << row[0];
    // An assertion, so the field loop never reads past the end of a short row.
    ASSERT_EQ(row.size(), t->fields().size() + 2);
    for (size_t i = 0; i < t->fields().size(); ++i) {
      const FieldInfo& f = t->fields()[i];
      const std::string& want = row[i + 2];
      EXPECT_EQ(manifest_text(*t, int(i)), want) << name << " record " << row[0] << " field " << f.name;
      // The typed values agree with the text.
      if (f.type == 'N') {
        // A manifest text that does not parse is expected to read as the default Decimal.
        EXPECT_EQ(t->number(int(i)), base::Decimal::parse(want).value_or(base::Decimal()));
      } else if (f.type == 'D') {
        // The manifest text is padded to 8, so an empty cell matches the eight blanks of an empty
        // date.
        EXPECT_EQ(t->date(int(i)).DTOS(), base::PADR(want, 8));
      } else if (f.type == 'L') {
        // Only "T" expects true; any other manifest text expects false.
        EXPECT_EQ(t->logical(int(i)), want == "T");
      }
    }
    // A skip past the last record must leave eof set, which is checked after the loop.
    ASSERT_OK(t->skip(1));
  }
  EXPECT_TRUE(t->eof());
  // Deleted records hidden: the walk yields exactly the live ones.
  t->set_show_deleted(false);
  // With deleted records hidden, the walk's length must equal the count of rows not marked "*".
  EXPECT_EQ(walk(*t).size(), size_t(std::count_if(rows.begin(), rows.end(), [](auto& r) { return r[1] != "*"; })));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureTable, ::testing::Values("PESSOAS", "VALORES", "GRANDE", "LARGO", "NOTAS"));

TEST(FixtureHeader, WideTextAndLongNumbers) {
  // This test names the file with its extension, unlike the parameterized opens.
  auto t = must(Table::open(Env::posix(), fixtures() + "/LARGO.dbf", Share::SHARED, true));
  const auto& f = t->fields();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[1].name, "DESCR");
  EXPECT_EQ(f[1].width, 512);
  EXPECT_EQ(f[2].width, 18);
  EXPECT_EQ(f[2].decimals, 8);
  // The code-page byte is returned as stored, with no substitution.
  EXPECT_EQ(t->code_page(), 0x00);  // kept as found
  // Field lookup ignores case: "descr" finds DESCR at index 1.
  EXPECT_EQ(t->field_index("descr"), 1);
}

TEST(FixtureHeader, FoundWhateverTheCaseOfItsName) {
  // A lowercase base name with an uppercase extension still finds the fixture file.
  auto t = Table::open(Env::posix(), fixtures() + "/pessoas.DBF", Share::SHARED, true);
  ASSERT_TRUE(t) << t.status().message();
  EXPECT_EQ((*t)->record_count(), 3000u);
}

// The failures callers show different messages for.
TEST(FixtureHeader, OpenFailuresAreToldApart) {
  Env& env = Env::posix();
  // A missing file in an existing directory and a missing directory are reported with different
  // codes.
  EXPECT_EQ(Table::open(env, fixtures() + "/NOSUCH", Share::SHARED).status().code(), Code::NOT_FOUND);
  EXPECT_EQ(Table::open(env, fixtures() + "/nosuchdir/PESSOAS", Share::SHARED).status().code(), Code::PATH_NOT_FOUND);
  // Skipped as root, whose access does not obey the 0444 modes.
  if (::geteuid() != 0) {  // a read-only copy: writing needs what its modes do not grant
    ScratchDir dir;
    // Both the table and its index are made read-only, and the open below asks for write access.
    for (const char* f : {"PESSOAS.dbf", "PESSOAS.cdx"}) ::chmod(copy_fixture(dir, f).c_str(), 0444);
    EXPECT_EQ(Table::open(env, dir / "PESSOAS", Share::SHARED).status().code(), Code::ACCESS_DENIED);
  }
  // Forked so that the descriptor limit affects only the child.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // with no descriptor left to open
    // A limit of 3 leaves no descriptor free beyond 0, 1 and 2, so the table's first open must
    // fail.
    struct rlimit lim = {3, 3};
    ::setrlimit(RLIMIT_NOFILE, &lim);
    auto t = Table::open(env, fixtures() + "/PESSOAS", Share::SHARED, true);
    ::_exit(t.status().code() == Code::TOO_MANY_OPEN_FILES ? 0 : 1);
  }
  // The child exits 0 only when the open reported TOO_MANY_OPEN_FILES; a crash fails the WIFEXITED
  // check.
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A table's base name and the base name of a CDX file whose index is checked as order 1.
struct OrderCase {
  const char* table;
  const char* tag;
};

class FixtureOrder : public ::testing::TestWithParam<OrderCase> {};

// Walks and seeks of the other engine's index files.
TEST_P(FixtureOrder, WalkAndSeekFollowTheManifest) {
  OrderCase c = GetParam();
  auto t = must(Table::open(Env::posix(), fixtures() + "/" + c.table, Share::SHARED, true));
  ASSERT_OK(t->attach_index(fixtures() + "/" + c.tag + ".cdx"));
  std::string key;
  // Fills key with the manifest's key expression and returns the record numbers in key order.
  auto order = manifest_order(c.table, c.tag, &key);
  // Compared in uppercase, because the expression's letter case may differ between engines.
  EXPECT_EQ(base::UPPER(t->index_expression(1)), base::UPPER(key));
  ASSERT_EQ(order.size(), t->record_count());

  t->set_show_deleted(true);
  EXPECT_EQ(walk(*t), order);
  // Both walking directions must give the same list as the manifest.
  EXPECT_EQ(walk_back(*t), order);

  // Deleted hidden: the same order without them.
  t->set_show_deleted(false);
  // Built by visiting each record in manifest order, keeping those that are not deleted.
  std::vector<uint32_t> live_order;
  for (uint32_t r : order) {
    ASSERT_OK(t->go_to(r));
    if (!t->deleted()) live_order.push_back(r);
  }
  EXPECT_EQ(walk(*t), live_order);
  EXPECT_EQ(walk_back(*t), live_order);

  // Exact seek of every 13th live record's key lands on the first live record with that key;
  // the key cut short (a partial key) too.
  for (size_t i = 0; i < live_order.size(); i += 13) {
    ASSERT_OK(t->go_to(live_order[i]));
    std::string k = t->current_key(1);
    // Backs up while the previous live record has the same key, so for duplicates at positions 11
    // to 13, i = 13 gives first = 11.
    size_t first = i;
    while (first > 0) {
      ASSERT_OK(t->go_to(live_order[first - 1]));
      if (t->current_key(1) != k) break;
      --first;
    }
    ASSERT_OK(t->seek(k));
    EXPECT_TRUE(t->found());
    EXPECT_EQ(t->recno(), live_order[first]) << c.tag << " key '" << k << "'";
    // A partial seek is tried only when the first field is character, the key is longer than 4
    // bytes and it does not begin with a NUL byte.
    if (t->fields()[0].type == 'C' && k.size() > 4 && k[0] != '\0') {
      std::string part = k.substr(0, 4);
      ASSERT_OK(t->seek(part));
      EXPECT_TRUE(t->found());
      // Only the prefix must match; the record found may differ from the exact seek's.
      EXPECT_EQ(t->current_key(1).substr(0, 4), part);
    }
  }
}

// Each case is named after its tag, and each tag in the list is unique.
INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureOrder,
                         ::testing::Values(OrderCase{"PESSOAS", "PESSOAS"}, OrderCase{"PESSOAS", "PESSOASB"},
                                           OrderCase{"PESSOAS", "PESSOASC"}, OrderCase{"VALORES", "VALORES"},
                                           OrderCase{"VALORES", "VALORESB"}, OrderCase{"VALORES", "VALORESC"},
                                           OrderCase{"GRANDE", "GRANDE"}, OrderCase{"NOTAS", "NOTAS"}),
                         [](const auto& info) { return std::string(info.param.tag); });

}  // namespace
}  // namespace kardo::xbase
