/*
 * Tests moving and copying a taxpayer between folders with FolderTransfer, and copying parts of
 * one declaration onto another taxpayer in the same folder with TRANF_PARTE, including sharing an
 * estate among heirs. Rows are compared as raw record bytes taken straight from the DBF files.
 * Expected rows are built by patching the origin's bytes with put, so any stray field change shows
 * up. The stop tests follow one pattern: a probe run counts the write steps, each step is then
 * failed on a fresh copy, complete_transfers settles the copy, and the result must equal the state
 * before or the state after. One forked run is also killed with SIGKILL halfway.
 */
#include "check/transfer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/demo.h"
#include "decl/workset.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/store_test_util.h"
#include "xbase/fault_env.h"

using namespace kardo;
using base::Code;
using base::Decimal;
using base::Status;
using store::testing::ScratchDir;
using store::testing::Terminal;

namespace {

using Rows = std::map<int, std::vector<std::string>>;

// Every table's live rows of `cpf` as bytes, in record order.
Rows snapshot(const std::string& folder, const std::string& cpf) {
  // Collects whole records in record order for tables 1 to 20 and skips any table that fails to
  // open. Because the byte strings are compared exactly, any field change, even padding, makes a
  // difference.
  Rows out;
  for (int n = 1; n <= 20; ++n) {
    auto t = xbase::Table::open(xbase::Env::posix(), folder + "/IMP" + base::STRZERO(Decimal(n), 2) + "19.DBF",
                                xbase::Share::SHARED, true);
    if (!t) continue;
    const int f = (*t)->field_index("CPF");
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1))
      if ((*t)->text(f) == cpf) out[n].push_back(std::string((*t)->record(), (*t)->record_length()));
  }
  return out;
}

// Reopens table n only to learn where the field lies. It cuts the field's bytes out of the record
// and trims them, so a field of width 10 at offset 20 yields bytes 20 to 29 without their spaces.
std::string field(const std::string& row, const std::string& folder, int n, const char* name) {
  auto t = xbase::Table::open(xbase::Env::posix(), folder + "/IMP" + base::STRZERO(Decimal(n), 2) + "19.DBF",
                              xbase::Share::SHARED, true);
  const xbase::FieldInfo& f = (*t)->fields()[size_t((*t)->field_index(name))];
  return std::string(base::ALLTRIM(std::string_view(row).substr(f.offset, size_t(f.width))));
}

// Origin folder A with six demo taxpayers, destination B holding another declaration of A's
// first CPF, and a data folder of their own.
struct Folders {
  // Holds the data folder for the session's own files, origin A and destination B.
  ScratchDir data, a, b;
  std::vector<decl::Declaration> ds;
  Folders() {
    for (uint32_t i = 0; i < 6; ++i) ds.push_back(decl::make_demo_declaration(5, i));
    {
      Terminal t(a.path());
      for (decl::Declaration& d : ds) EXPECT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
    }
    Terminal t(b.path());
    // B's declaration is built from different demo data but takes A's first CPF. Transfers of that
    // CPF therefore meet rows of their own in B.
    decl::Declaration other = decl::make_demo_declaration(9, 3);
    other.vars.CPF = ds[0].vars.CPF;
    EXPECT_TRUE(decl::SALVATUDO(t.s, other, {}, {}));
  }
  const std::string& cpf(size_t i) const { return ds[i].vars.CPF; }
  // Searches from index 1, so it never returns the taxpayer that B shares. When no demo taxpayer
  // has a rural annex it returns ds.size(), and callers assert against that.
  size_t rural() const {
    for (size_t i = 1; i < ds.size(); ++i)
      if (base::RTRIM(ds[i].vars.TEMRURAL) == "S") return i;
    return ds.size();
  }
  // A copy of the three folders, for one run that may be cut short.
  struct Copy {
    ScratchDir data, a, b;
  };
  // Copies the three folders into fresh directories, so each run that may be cut short starts from
  // the same files.
  void copy_to(Copy& c) const {
    for (auto [from, to] : {std::pair{&data, &c.data}, {&a, &c.a}, {&b, &c.b}})
      std::filesystem::copy(from->path(), to->path(), std::filesystem::copy_options::recursive);
  }
};

// The data folder takes the definitions, work and origin paths, while LOCARQ points at the folder
// whose taxpayers are worked on.
void point(store::Session& s, const std::string& data, const std::string& folder) {
  s.folders.ARQDEF = s.folders.LOCTRAB = s.folders.DIRORIG = data + "/";
  s.folders.LOCARQ = folder + "/";
}

// Members are initialised in declaration order, and the session uses env and op, so s must stay
// declared last.
struct FaultTerminal {
  FaultTerminal(const std::string& data, const std::string& folder) : env(xbase::Env::posix()), op(clock), s(op, env) {
    s.NUSU = "01";
    point(s, data, folder);
  }
  xbase::FaultEnv env;
  store::testing::CountingClock clock;
  base::ScriptedOperator op;
  store::Session s;
};

// When open fails, the line carries that status with no third member, so a refused folder looks
// like any failed transfer line to the callers.
check::TransferLine transfer(store::Session& s, const std::string& a, const std::string& b, const std::string& cpf,
                             bool move, check::TransferParts parts, check::OnExisting existing) {
  check::FolderTransfer x(s, {a, b, move, parts, existing});
  if (Status st = x.open(); !st) return {cpf, st, {}};
  return x.transfer(cpf);
}

// Lists the tables whose destination rows are expected to be replaced by the origin's even when
// adding: 1, 3, 12, and 15 to 20. Other tables get the origin's rows appended after the
// destination's.
bool replaced_when_adding(int n) { return n == 1 || n == 3 || n == 12 || (n >= 15 && n <= 20); }

// When `totals` is left empty, the PartCopy gets an empty copy_monthly_totals function.
check::PartCopy part(int kind, std::string from, std::string to, bool add = true, std::function<bool()> totals = {}) {
  check::PartCopy p;
  p.kind = kind, p.origin = std::move(from), p.destination = std::move(to), p.add = add;
  p.copy_monthly_totals = std::move(totals);
  return p;
}

}  // namespace

// Copy and move, whole or in part, to a folder without the CPF and to one with it (add,
// replace, skip): the destination ends with exactly the rows the rules give, the origin keeps
// or loses what it should.
TEST(Transfer, FolderTransferCases) {
  struct Case {
    const char* name;
    bool move;
    check::TransferParts parts;
    check::OnExisting existing;
    bool existing_cpf;  // A's first CPF, which B also has
  };
  using P = check::TransferParts;
  using E = check::OnExisting;
  const Case cases[] = {
      {"copy new", false, P::ALL, E::SKIP, false},     {"move new", true, P::ALL, E::SKIP, false},
      {"skip existing", false, P::ALL, E::SKIP, true}, {"add existing", true, P::ALL, E::ADD, true},
      {"replace existing", false, P::ALL, E::REPLACE, true}, {"move rural only", true, P::RURAL, E::SKIP, false},
      {"move IR only", true, P::IR, E::SKIP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folders f;
    // Existing-CPF cases use taxpayer 0, the one B also has. Whole transfers use taxpayer 2.
    // Partial ones use the rural taxpayer, so there is a rural annex to split.
    const size_t i = c.existing_cpf ? 0 : c.parts == P::ALL ? 2 : f.rural();
    ASSERT_LT(i, f.ds.size()) << "the demo has a rural taxpayer";
    const std::string cpf = f.cpf(i);
    const Rows origin = snapshot(f.a.path(), cpf), dest = snapshot(f.b.path(), cpf);
    // A bystander in A is snapshotted as well, so the test catches a transfer that touches more
    // than its own CPF.
    const Rows other = snapshot(f.a.path(), f.cpf(1));
    Terminal t(f.data.path());
    point(t.s, f.data.path(), f.a.path());
    check::TransferLine line = transfer(t.s, f.a.path(), f.b.path(), cpf, c.move, c.parts, c.existing);
    const Rows o = snapshot(f.a.path(), cpf), d = snapshot(f.b.path(), cpf);
    EXPECT_EQ(snapshot(f.a.path(), f.cpf(1)), other);
    // Skipping an existing CPF must refuse with EXISTS and leave both folders byte for byte.
    if (c.existing == E::SKIP && c.existing_cpf) {
      EXPECT_EQ(line.status.code(), Code::EXISTS);
      EXPECT_EQ(o, origin);
      EXPECT_EQ(d, dest);
      continue;
    }
    ASSERT_TRUE(line.status) << line.status.message();
    for (int n = 1; n <= 20; ++n) {
      const bool rural = n >= 15 && n <= 19;
      // Table 9 always takes part. With ALL every table does. With RURAL only tables 15 to 19 do,
      // and with IR every table but those, because the comparison is true exactly when the kind
      // and the table agree.
      const bool part = n == 9 || c.parts == P::ALL || (c.parts == P::RURAL) == rural;
      auto get = [](const Rows& r, int n) { return r.count(n) ? r.at(n) : std::vector<std::string>(); };
      std::vector<std::string> want = get(dest, n);
      // A rural-only transfer does not carry the origin's register. The destination gets one
      // register with TEMRURAL set to S.
      if (n == 9 && c.parts == P::RURAL) {
        ASSERT_EQ(get(d, 9).size(), 1u);
        EXPECT_EQ(field(get(d, 9)[0], f.b.path(), 9, "TEMRURAL"), "S");
      } else if (part) {
        // Replacing, an absent CPF, the register, and the tables replaced even when adding all
        // expect exactly the origin's rows. Otherwise the origin's rows follow the destination's
        // own.
        if (n == 9 || c.existing == E::REPLACE || replaced_when_adding(n) || !c.existing_cpf) want = get(origin, n);
        else {
          const std::vector<std::string> added = get(origin, n);
          want.insert(want.end(), added.begin(), added.end());
        }
        EXPECT_EQ(get(d, n), want) << "destination table " << n;
      } else {
        EXPECT_EQ(get(d, n), want) << "destination table " << n;
      }
      // The origin: kept when copying; moving takes the parts moved, and the register with
      // everything (or with the IR of a taxpayer without a rural annex).
      if (!c.move || (!part && n != 9)) {
        if (n != 9) {
          EXPECT_EQ(get(o, n), get(origin, n)) << "origin table " << n;
        }
      } else if (n != 9) {
        EXPECT_TRUE(get(o, n).empty()) << "origin table " << n;
      }
    }
    if (c.move && c.parts == P::ALL) {
      EXPECT_TRUE(!o.count(9));
    }
    if (c.move && c.parts == P::RURAL) {
      // After a rural-only move, the origin keeps its register with the rural annex turned off.
      ASSERT_EQ(o.at(9).size(), 1u);
      EXPECT_EQ(field(o.at(9)[0], f.a.path(), 9, "TEMRURAL"), "N");
    }
    if (c.move && c.parts == P::IR) {
      EXPECT_EQ(o.at(9).size(), 1u) << "the rural annex stays with its register";
    }
  }
}

TEST(Transfer, RefusedBetweenTheSameFolderAndWhileAFolderIsHeld) {
  Folders f;
  Terminal t(f.data.path());
  point(t.s, f.data.path(), f.a.path());
  // The destination differs only by a trailing slash and is still refused as the same folder, so
  // the paths are compared after that slash.
  check::FolderTransfer same(t.s, {f.a.path(), f.a.path() + "/", false, check::TransferParts::ALL, check::OnExisting::SKIP});
  EXPECT_EQ(same.open().code(), Code::INVALID);

  store::testing::OtherProcess other([&](store::testing::OtherProcess::Child& child) {
    // Holding one of B's tables in another process must make the whole move fail as in use, before
    // A loses anything.
    auto held = xbase::Table::open(xbase::Env::posix(), f.b.path() + "/IMP0619.DBF", xbase::Share::SHARED);
    child.ready(bool(held));
    child.until_released();
  });
  const Rows before = snapshot(f.a.path(), f.cpf(2));
  check::TransferLine line =
      transfer(t.s, f.a.path(), f.b.path(), f.cpf(2), true, check::TransferParts::ALL, check::OnExisting::SKIP);
  EXPECT_EQ(line.status.code(), Code::LOCKED);
  EXPECT_NE(line.status.message().find("em uso"), std::string::npos);
  other.release();
  EXPECT_EQ(snapshot(f.a.path(), f.cpf(2)), before);
  EXPECT_TRUE(snapshot(f.b.path(), f.cpf(2)).empty());
}

// A move stopped at any write step leaves, after the next start settles it, either both folders
// as they were or the taxpayer wholly in the destination and gone from the origin; once more
// with the process killed halfway.
TEST(Transfer, MoveSurvivesAStopAtEveryWriteStep) {
  Folders f;
  // ADD is used so the destination ends with both its own rows and A's. A run that applied only
  // part of the move would then differ from both end states.
  const std::string cpf = f.cpf(0);  // in both folders: the destination's rows are added to
  const Rows origin = snapshot(f.a.path(), cpf), dest = snapshot(f.b.path(), cpf);
  auto run = [&](store::Session& s, const Folders::Copy& c) {
    return transfer(s, c.a.path(), c.b.path(), cpf, true, check::TransferParts::ALL, check::OnExisting::ADD);
  };
  long steps = 0;
  Rows moved;
  {
    Folders::Copy probe;
    f.copy_to(probe);
    FaultTerminal t(probe.data.path(), probe.a.path());
    ASSERT_TRUE(run(t.s, probe).status);
    steps = t.env.steps();
    moved = snapshot(probe.b.path(), cpf);
    EXPECT_TRUE(snapshot(probe.a.path(), cpf).empty());
  }
  ASSERT_GT(steps, 5);
  // After complete_transfers, either both folders equal their original snapshots or A has nothing
  // of the CPF and B equals the probe's result. TRANSF1901.TXT in the data folder, which a killed
  // run leaves behind, must be gone once settled.
  auto verify = [&](const Folders::Copy& c, const std::string& where) {
    Terminal t(c.data.path());
    point(t.s, c.data.path(), c.a.path());
    Status done = check::complete_transfers(t.s);
    ASSERT_TRUE(done) << where << " " << done.message();
    t.s.close_all();
    const Rows o = snapshot(c.a.path(), cpf), d = snapshot(c.b.path(), cpf);
    const bool before = o == origin && d == dest, after = o.empty() && d == moved;
    EXPECT_TRUE(before || after) << where;
    EXPECT_FALSE(std::filesystem::exists(c.data.path() + "/TRANSF1901.TXT")) << where;
  };
  for (long k = 1; k <= steps; ++k) {
    Folders::Copy c;
    f.copy_to(c);
    {
      FaultTerminal t(c.data.path(), c.a.path());
      t.env.fail_at(k);
      // A failure at any step must show in the returned line's status.
      EXPECT_FALSE(run(t.s, c).status) << k;
    }
    verify(c, "step " + std::to_string(k));
  }
  Folders::Copy killed;
  f.copy_to(killed);
  pid_t pid = fork();
  if (pid == 0) {
    FaultTerminal t(killed.data.path(), killed.a.path());
    t.env.on_step = [&](long step, const std::string&) {
      // With 12 steps the child kills itself at step 6, midway through the move.
      if (step == steps / 2) ::kill(::getpid(), SIGKILL);
    };
    run(t.s, killed);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  verify(killed, "SIGKILL");
}

namespace {

// An estate: A's taxpayer 0 made a final declaration shared by court decision on 10/05/2018
// between taxpayer 1 (50 % of an asset of 100,000.00) and an heir registered nowhere (all of an
// asset of 2,000.00).
void make_estate(Folders& f, const std::string& newcomer) {
  // Table 1 is reached through its index to find taxpayer 0. It is marked as a final declaration
  // under a court decision, with the partition date used later in the heirs' asset descriptions.
  Terminal t(f.a.path());
  ASSERT_TRUE(store::ABERTURA(t.s, 1, true));
  xbase::Table* fig = t.s.table(1);
  fig->set_order(1);
  ASSERT_TRUE(fig->seek(f.cpf(0)));
  ASSERT_TRUE(fig->found());
  ASSERT_TRUE(fig->set_text(fig->field_index("DECFINAL"), "S"));
  ASSERT_TRUE(fig->set_text(fig->field_index("DECJUDI"), "S"));
  ASSERT_TRUE(fig->set_date(fig->field_index("DATAPARTI"), base::Date(2018, 5, 10)));
  ASSERT_TRUE(fig->commit());
  ASSERT_TRUE(store::ABERTURA(t.s, 20, true));
  xbase::Table* sh = t.s.table(20);
  struct Share {
    std::string doc, name;
    int percent;
    int value;
    const char* what;
  };
  // The heir's CPF is stored in display form, as parsed and formatted by ids::Cpf.
  auto cpf1 = ids::Cpf::parse(f.cpf(1))->display();
  for (const Share& s : {Share{cpf1, "HERDEIRO UM", 50, 100000, "APARTAMENTO"},
                         Share{ids::Cpf::parse(newcomer)->display(), "HERDEIRA NOVA", 100, 2000, "CARRO"}}) {
    // Each share row names the estate's CPF in CPF and the heir's in CPFHERDE, with asset code 11
    // and municipality SANTOS.
    ASSERT_TRUE(sh->begin_append());
    ASSERT_TRUE(sh->set_text(sh->field_index("CPF"), f.cpf(0)));
    ASSERT_TRUE(sh->set_text(sh->field_index("CPFHERDE"), s.doc));
    ASSERT_TRUE(sh->set_text(sh->field_index("NOMEDEPEN"), s.name));
    ASSERT_TRUE(sh->set_number(sh->field_index("PERCENT"), Decimal(s.percent)));
    ASSERT_TRUE(sh->set_number(sh->field_index("VALORBEM"), Decimal(s.value)));
    ASSERT_TRUE(sh->set_number(sh->field_index("CODIGBEM"), Decimal(11)));
    ASSERT_TRUE(sh->set_text(sh->field_index("DESCRBEM"), s.what));
    ASSERT_TRUE(sh->set_text(sh->field_index("MUNICIMO"), "SANTOS"));
    ASSERT_TRUE(sh->commit());
  }
}

}  // namespace

TEST(PartCopy, AssetsAddedAfterTheDestinationsOwnOrReplacingThem) {
  Folders f;
  const std::string from = f.cpf(2), to = f.cpf(3);
  // Both taxpayers must already own assets in table 4, so the copy has both an adding and a
  // replacing effect to show.
  const Rows origin = snapshot(f.a.path(), from), dest = snapshot(f.a.path(), to);
  ASSERT_TRUE(origin.count(4) && dest.count(4));
  {
    Terminal t(f.a.path());
    ASSERT_TRUE(check::TRANF_PARTE(t.s, part(check::PART_ASSETS, from, to, true)));
  }
  Rows after = snapshot(f.a.path(), to);
  ASSERT_EQ(after.at(4).size(), dest.at(4).size() + origin.at(4).size());
  for (size_t k = 0; k < origin.at(4).size(); ++k) {
    const std::string& row = after.at(4)[dest.at(4).size() + k];
    // Copied assets are numbered after the destination's. With 2 assets already there, origin
    // asset k=0 gets I7_0 30 and I7_1 3, and k=1 gets 40 and 4.
    const int line = int((dest.at(4).size() + 1 + k) * 10);
    EXPECT_EQ(field(row, f.a.path(), 4, "I7_0"), std::to_string(line));
    EXPECT_EQ(field(row, f.a.path(), 4, "I7_1"), std::to_string(line / 10));
    EXPECT_EQ(field(row, f.a.path(), 4, "I7_2"), field(origin.at(4)[k], f.a.path(), 4, "I7_2"));
    EXPECT_EQ(field(row, f.a.path(), 4, "I7_4"), field(origin.at(4)[k], f.a.path(), 4, "I7_4"));
  }
  // Only table 4 may change: the destination's other tables and the origin stay byte for byte.
  for (int n : {1, 2, 5, 6, 9}) EXPECT_EQ(after.count(n) ? after.at(n) : std::vector<std::string>(), dest.count(n) ? dest.at(n) : std::vector<std::string>()) << n;
  EXPECT_EQ(snapshot(f.a.path(), from), origin);

  // "Não": the destination's assets are the origin's, numbers kept.
  {
    Terminal t(f.a.path());
    ASSERT_TRUE(check::TRANF_PARTE(t.s, part(check::PART_ASSETS, from, to, false)));
  }
  after = snapshot(f.a.path(), to);
  ASSERT_EQ(after.at(4).size(), origin.at(4).size());
  for (size_t k = 0; k < origin.at(4).size(); ++k)
    EXPECT_EQ(after.at(4)[k].substr(12), origin.at(4)[k].substr(12)) << "all but the CPF";
}

TEST(PartCopy, RefusalsChangeNothing) {
  Folders f;
  const size_t rural = f.rural();
  ASSERT_LT(rural, f.ds.size());
  // The first taxpayer after index 0 without a rural annex, used as an origin that has nothing
  // rural to copy.
  size_t plain = 1;
  while (plain < f.ds.size() && base::RTRIM(f.ds[plain].vars.TEMRURAL) == "S") ++plain;
  struct Case {
    check::PartCopy p;
    Code code;
    const char* text;
  };
  // The cases cover an unknown origin, an unknown destination, a rural copy from a taxpayer with
  // no rural activity, and an estate copy from a declaration that is not a final one.
  const Case cases[] = {
      {part(check::PART_ASSETS, "52998224725", f.cpf(1)), Code::NOT_FOUND, "CPF original não encontrado"},
      {part(check::PART_ASSETS, f.cpf(1), "52998224725"), Code::NOT_FOUND, "não foi encontrado nessa pasta"},
      {part(check::PART_RURAL_ASSETS, f.cpf(plain), f.cpf(rural)), Code::NOT_FOUND, "não tem Atividade Rural"},
      {part(check::PART_ESTATE, f.cpf(1), ""), Code::INVALID, "não e uma declaração final de espólio"},
  };
  std::map<std::string, Rows> before;
  for (const auto& d : f.ds) before[d.vars.CPF] = snapshot(f.a.path(), d.vars.CPF);
  Terminal t(f.a.path());
  for (const Case& c : cases) {
    Status st = check::TRANF_PARTE(t.s, c.p);
    EXPECT_EQ(st.code(), c.code) << c.text << ": " << st.message();
    // The messages are in code page 850, so they are converted to UTF-8 before the accented
    // expected text is searched for.
    EXPECT_NE(base::cp850_to_utf8(st.message()).find(c.text), std::string::npos) << base::cp850_to_utf8(st.message());
  }
  for (const auto& d : f.ds) EXPECT_TRUE(snapshot(f.a.path(), d.vars.CPF) == before[d.vars.CPF]) << d.vars.CPF;
}

TEST(PartCopy, EstateAssetsSharedAmongTheHeirs) {
  Folders f;
  const std::string newcomer = "52998224725";
  make_estate(f, newcomer);
  const Rows heir = snapshot(f.a.path(), f.cpf(1));
  std::vector<std::string> asked, notes;
  {
    Terminal t(f.a.path());
    check::PartCopy p = part(check::PART_ESTATE, f.cpf(0), "");
    // Counts each request to register a new heir. Only the heir absent from the folder should be
    // asked, since taxpayer 1 already has a declaration.
    p.create_heir = [&](const check::Heir& h) {
      asked.push_back(h.cpf + " " + h.name);
      return true;
    };
    ASSERT_TRUE(check::TRANF_PARTE(t.s, p, &notes));
  }
  EXPECT_EQ(asked, std::vector<std::string>{newcomer + " HERDEIRA NOVA"});
  EXPECT_TRUE(notes.empty());
  const std::string dir = f.a.path();
  const Rows one = snapshot(dir, f.cpf(1));
  ASSERT_EQ(one.at(4).size(), heir.at(4).size() + 1);
  const std::string& got = one.at(4).back();
  // The 50 % share of 100,000.00 gives 50000.00. The description starts with "50.00% ", while the
  // newcomer's 100 % share below starts with the asset's name alone.
  EXPECT_EQ(field(got, dir, 4, "I7_4"), "50000.00");
  const std::string estate_name(base::RTRIM(f.ds[0].vars.NOMECONTR));
  EXPECT_EQ(field(got, dir, 4, "I7_2"), "50.00% APARTAMENTO. Havido em 10/05/2018 de heranca de " + estate_name + " " +
                                            ids::Cpf::parse(f.cpf(0))->display());
  EXPECT_EQ(field(got, dir, 4, "I7_5"), "11");
  EXPECT_EQ(field(got, dir, 4, "MUNICIMO"), "SANTOS");
  // The partition date 10/05/2018 is stored as 20180510.
  EXPECT_EQ(field(got, dir, 4, "DATA_IMO"), "20180510");
  // The new asset takes the heir's last line number plus 10, or 10 when that number is empty.
  EXPECT_EQ(field(got, dir, 4, "I7_0"), field(heir.at(4).back(), dir, 4, "I7_0").empty()
                                            ? "10"
                                            : std::to_string(std::stoi(field(heir.at(4).back(), dir, 4, "I7_0")) + 10));
  // The share also appears as income: an entry of type J whose payer is the estate's displayed
  // CPF, for the same 50000.00.
  const std::string& income = one.at(2).back();
  EXPECT_EQ(field(income, dir, 2, "I1_1"), "J");
  EXPECT_EQ(field(income, dir, 2, "I1_3"), ids::Cpf::parse(f.cpf(0))->display());
  EXPECT_EQ(field(income, dir, 2, "I1_23"), "50000.00");

  // The heir registered during the copy gets one register named from the share row and one asset
  // of 2000.00.
  const Rows created = snapshot(dir, newcomer);
  ASSERT_EQ(created.at(9).size(), 1u);
  EXPECT_EQ(field(created.at(9)[0], dir, 9, "NOMECONTR"), "HERDEIRA NOVA");
  ASSERT_EQ(created.at(4).size(), 1u);
  EXPECT_EQ(field(created.at(4)[0], dir, 4, "I7_2").substr(0, 20), "CARRO. Havido em 10/");
  EXPECT_EQ(field(created.at(4)[0], dir, 4, "I7_4"), "2000.00");
}

// An heir the operator does not register gets nothing and is named in the notes; the others
// still receive their shares.
TEST(PartCopy, AnHeirNotRegisteredIsNoted) {
  Folders f;
  const std::string newcomer = "52998224725";
  make_estate(f, newcomer);
  const size_t had = snapshot(f.a.path(), f.cpf(1)).at(4).size();
  std::vector<std::string> notes;
  {
    Terminal t(f.a.path());
    check::PartCopy p = part(check::PART_ESTATE, f.cpf(0), "");
    // Declining to register the newcomer leaves a note naming her and her displayed CPF. The
    // existing heir still gets her one extra asset.
    p.create_heir = [](const check::Heir&) { return false; };
    ASSERT_TRUE(check::TRANF_PARTE(t.s, p, &notes));
  }
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(base::cp850_to_utf8(notes[0]), "HERDEIRA NOVA - 529.982.247-25 não foi localizado !");
  EXPECT_TRUE(snapshot(f.a.path(), newcomer).empty());
  EXPECT_EQ(snapshot(f.a.path(), f.cpf(1)).at(4).size(), had + 1);
}

// An estate copy stopped at any write step leaves the folder as it was or the copy whole.
TEST(PartCopy, EstateCopySurvivesAStopAtEveryWriteStep) {
  Folders f;
  const std::string newcomer = "52998224725";
  make_estate(f, newcomer);
  // Only the two heirs can change, so the state is their snapshots as a pair.
  auto state = [&](const std::string& dir) { return std::pair{snapshot(dir, f.cpf(1)), snapshot(dir, newcomer)}; };
  const auto before = state(f.a.path());
  check::PartCopy p = part(check::PART_ESTATE, f.cpf(0), "");
  p.create_heir = [](const check::Heir&) { return true; };
  long steps = 0;
  std::pair<Rows, Rows> after;
  {
    Folders::Copy probe;
    f.copy_to(probe);
    // The same folder serves as both data folder and working folder, so the pending-transfer file
    // and the tables live together.
    FaultTerminal t(probe.a.path(), probe.a.path());
    ASSERT_TRUE(check::TRANF_PARTE(t.s, p));
    steps = t.env.steps();
    after = state(probe.a.path());
  }
  ASSERT_GT(steps, 3);
  for (long k = 1; k <= steps; ++k) {
    Folders::Copy c;
    f.copy_to(c);
    {
      FaultTerminal t(c.a.path(), c.a.path());
      t.env.fail_at(k);
      EXPECT_FALSE(check::TRANF_PARTE(t.s, p)) << k;
    }
    Terminal t(c.a.path());
    // Settling must succeed from any stop point. It leaves the heirs as before or exactly as after
    // the probe's full copy.
    ASSERT_TRUE(check::complete_transfers(t.s)) << k;
    t.s.close_all();
    const auto now = state(c.a.path());
    EXPECT_TRUE(now == before || now == after) << "step " << k;
  }
}

namespace {

// A small folder for the part copies: an origin with rows in every table a kind reads (rural rows
// in both locations, gains of kinds 1 and 5 with their lots, a variable-income line), a
// destination with rows of its own (a gain numbered 1 with its lot) and no rural annex, and a
// third taxpayer none of the copies may touch.
struct PartFolder {
  // Fixed CPFs: kFrom is the origin, kTo the destination, kOther the bystander with the origin's
  // rows, and kEmpty a rural taxpayer with no rows.
  static constexpr const char* kFrom = "11144477735";
  static constexpr const char* kTo = "12345678909";
  static constexpr const char* kOther = "98765432100";
  static constexpr const char* kEmpty = "39053344705";  // a rural annex and no rows at all
  ScratchDir dir;
  using Fields = std::vector<std::pair<const char*, std::string>>;

  PartFolder() {
    Terminal t(dir.path());
    for (const char* cpf : {kFrom, kTo, kOther, kEmpty}) {
      decl::Declaration d;
      decl::LIMPVAR(d.vars);
      d.vars.CPF = cpf;
      d.vars.NOMECONTR = std::string("CONTRIBUINTE ") + cpf;
      // Only kFrom and kEmpty get a rural annex, so kTo's register must gain it when a rural kind
      // is copied.
      if (cpf == std::string(kFrom) || cpf == std::string(kEmpty)) d.vars.TEMRURAL = "S", d.vars.ATV_BRASIL = "S";
      EXPECT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
    }
    // kOther gets the same rows as kFrom, so a copy that picks rows by content instead of by CPF
    // would touch it.
    for (const char* cpf : {kFrom, kOther}) {
      add(t.s, 2, cpf, {{"I1_1", "L"}, {"I1_2", "LIVRO CAIXA"}, {"I1_4", "100.00"}});
      add(t.s, 2, cpf, {{"I1_1", "F"}, {"I1_2", "ALUGUEL DE PF"}, {"I1_4", "200.00"}});
      add(t.s, 2, cpf, {{"I1_1", "J"}, {"I1_2", "EMPRESA A"}, {"I1_4", "300.00"}});
      add(t.s, 2, cpf, {{"I1_1", "I"}, {"I1_2", "CARNE-LEAO PAGO"}, {"I1_4", "10.00"}});
      add(t.s, 3, cpf, {{"NOMEDEPEN", "FILHA"}, {"CODIDEPEN", "21"}});
      add(t.s, 4, cpf, {{"I7_0", "10"}, {"I7_1", "1"}, {"I7_2", "CASA"}, {"I7_4", "1000.00"}});
      add(t.s, 5, cpf, {{"I8_0", "10"}, {"I8_1", "1"}, {"I8_2", "EMPRESTIMO"}});
      add(t.s, 6, cpf, {{"I6_1", "CLINICA"}, {"I6_3", "10"}, {"I6_4", "500.00"}});
      // Gains 1 and 2 are of kinds 1 and 5, and CPFALIEN repeats the owner's CPF. The row with
      // BEM_NRO 0 is a variable-income line of kind 4.
      add(t.s, 7, cpf, {{"CPFALIEN", cpf}, {"BEM_NRO", "1"}, {"TIPO_BEM", "1"}, {"ESPC_BEM", "TERRENO"}});
      add(t.s, 7, cpf, {{"CPFALIEN", cpf}, {"BEM_NRO", "2"}, {"TIPO_BEM", "5"}, {"ESPC_BEM", "DOLARES"}});
      add(t.s, 7, cpf, {{"BEM_NRO", "0"}, {"RVAR_NRO", "1"}, {"DAY_TRADE", "1"}, {"TIPO_BEM", "4"}});
      // Lots follow their gain by BEM_NRO: two belong to gain 1 and one to gain 2.
      add(t.s, 8, cpf, {{"BEM_NRO", "1"}, {"VALOR_CUST", "50.00"}});
      add(t.s, 8, cpf, {{"BEM_NRO", "1"}, {"VALOR_CUST", "70.00"}});
      add(t.s, 8, cpf, {{"BEM_NRO", "2"}, {"VALOR_CUST", "90.00"}});
      add(t.s, 12, cpf, {{"I2_101", "40.00"}});
      add(t.s, 14, cpf, {{"DESCRICAO", "PREJUIZO"}, {"PREJUIZO", "5.00"}});
      // Each rural table gets one row located in Brazil (S) and one abroad (N), so a rural copy
      // must choose by location.
      for (const char* where : {"S", "N"}) {
        add(t.s, 15, cpf, {{"ATV_BRASIL", where}, {"I3_01OR", "1000.00"}});
        add(t.s, 16, cpf, {{"ATV_BRASIL", where}, {"I2R_01", std::string("SITIO ") + where}});
        add(t.s, 17, cpf, {{"ATV_BRASIL", where}, {"I8R_0", "10"}, {"ITEM", "1"}, {"I8R_1", "TRATOR"}});
        add(t.s, 18, cpf, {{"ATV_BRASIL", where}, {"I9R_0", "10"}, {"ITEM", "1"}, {"I9R_1", "CUSTEIO"}});
        add(t.s, 19, cpf, {{"ATV_BRASIL", where}, {"DESCR", "VENDA"}, {"VALOR", "700.00"}});
      }
      add(t.s, 19, cpf, {{"DESCR", "SEM LOCAL"}, {"VALOR", "1.00"}});  // a row of an older layout: blank location
      add(t.s, 20, cpf, {{"NOMEDEPEN", "HERDEIRO"}, {"PERCENT", "100.00"}});
    }
    add(t.s, 2, kTo, {{"I1_1", "L"}, {"I1_2", "LIVRO DO DESTINO"}});
    add(t.s, 2, kTo, {{"I1_1", "J"}, {"I1_2", "EMPRESA DO DESTINO"}});
    add(t.s, 4, kTo, {{"I7_0", "10"}, {"I7_1", "1"}, {"I7_2", "APARTAMENTO"}});
    add(t.s, 6, kTo, {{"I6_1", "ESCOLA"}, {"I6_3", "1"}});
    // The destination's own gain is number 1 with one lot, so gains added from the origin must be
    // renumbered.
    add(t.s, 7, kTo, {{"CPFALIEN", kTo}, {"BEM_NRO", "1"}, {"TIPO_BEM", "3"}, {"ESPC_BEM", "ACOES"}});
    add(t.s, 7, kTo, {{"BEM_NRO", "0"}, {"RVAR_NRO", "4"}, {"DAY_TRADE", "1"}, {"TIPO_BEM", "4"}});
    add(t.s, 8, kTo, {{"BEM_NRO", "1"}, {"VALOR_CUST", "30.00"}});
    add(t.s, 12, kTo, {{"I2_101", "1.00"}});
    t.s.close_all();
  }

  // Numeric fields are parsed into a Decimal and written as numbers, and other fields are written
  // as text. The slot is closed after each row, so the next call reopens the table through
  // ABERTURA.
  static void add(store::Session& s, int n, const std::string& cpf, const Fields& fields) {
    ASSERT_TRUE(store::ABERTURA(s, n, true)) << n;
    xbase::Table* t = s.table(n);
    ASSERT_TRUE(t->begin_append());
    ASSERT_TRUE(t->set_text(t->field_index("CPF"), cpf));
    for (const auto& [name, value] : fields) {
      const int f = t->field_index(name);
      ASSERT_GE(f, 0) << n << " " << name;
      ASSERT_TRUE(t->fields()[size_t(f)].type == 'N' ? t->set_number(f, *Decimal::parse(value)) : t->set_text(f, value));
    }
    ASSERT_TRUE(t->commit());
    s.close_slot(n);
  }
};

// Stored field `name` of a row of table `n` overwritten with `value` as the table stores it.
void put(std::string& row, const std::string& folder, int n, const char* name, const std::string& value) {
  auto t = xbase::Table::open(xbase::Env::posix(), folder + "/IMP" + base::STRZERO(Decimal(n), 2) + "19.DBF",
                              xbase::Share::SHARED, true);
  const xbase::FieldInfo& f = (*t)->fields()[size_t((*t)->field_index(name))];
  const std::string text = f.type == 'N' ? base::PADL(value, size_t(f.width)) : base::PADR(value, size_t(f.width));
  row.replace(f.offset, size_t(f.width), text);
}

// Every live row of the folder that is not `cpf`'s, per table.
Rows all_but(const std::string& folder, const std::string& cpf) {
  Rows out;
  for (int n = 1; n <= 20; ++n) {
    auto t = xbase::Table::open(xbase::Env::posix(), folder + "/IMP" + base::STRZERO(Decimal(n), 2) + "19.DBF",
                                xbase::Share::SHARED, true);
    if (!t) continue;
    const int f = (*t)->field_index("CPF");
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1))
      if ((*t)->text(f) != cpf) out[n].push_back(std::string((*t)->record(), (*t)->record_length()));
  }
  return out;
}

}  // namespace

// Each kind copies exactly its rows: the destination keeps its own rows but the ones a
// replacement (or a table of one record per taxpayer or location) removes, and gets the
// origin's with its CPF, renumbered where the kind says; the origin and every other taxpayer
// stay as they were.
TEST(PartCopy, EachKindCopiesItsRowsAndNothingElse) {
  using Pick = std::function<bool(const std::string& dir, int n, const std::string& row)>;
  // Selects rows of one table whose trimmed field is in `values`.
  auto is = [](int table, const char* name, std::set<std::string> values) -> Pick {
    return [=](const std::string& dir, int n, const std::string& row) {
      return n == table && values.count(field(row, dir, n, name)) > 0;
    };
  };
  auto tables = [](std::set<int> ns) -> Pick {
    return [=](const std::string&, int n, const std::string&) { return ns.count(n) > 0; };
  };
  auto none = [](const std::string&, int, const std::string&) { return false; };
  auto either = [](Pick a, Pick b) -> Pick {
    return [=](const std::string& d, int n, const std::string& r) { return a(d, n, r) || b(d, n, r); };
  };
  // A rural row counts as in Brazil unless it says N. That includes the older row with a blank
  // location.
  const Pick here = [&](const std::string& d, int n, const std::string& r) {  // the rural location copied
    return n >= 15 && n <= 19 && field(r, d, n, "ATV_BRASIL") != "N";
  };
  auto rural_in = [&](int table) -> Pick {
    return [=](const std::string& d, int n, const std::string& r) { return n == table && here(d, n, r); };
  };
  struct Case {
    int kind;
    bool add;
    Pick copied, removed;
    // Maps the origin's BEM_NRO to the number it must take in the destination. An empty map keeps
    // the numbers.
    std::map<int, int> gains;  // BEM_NRO of the origin's operations → in the destination
    const char* renumber = nullptr;  // line field renumbered after the destination's lines
    bool rural = false;              // the destination's register gets the rural annex
  };
  std::set<int> every;
  for (int n = 1; n <= 20; ++n)
    if (n != 9) every.insert(n);
  const std::map<int, int> same;
  // A whole copy with adding moves gains 1 and 2 to 2 and 3, because the destination already uses
  // 1. Its replaced tables are those listed in replaced_when_adding, with table 9 kept apart.
  const Case cases[] = {
      {check::PART_WHOLE, true, tables(every), tables({1, 3, 12, 15, 16, 17, 18, 19, 20}), {{1, 2}, {2, 3}}, nullptr, true},
      {check::PART_WHOLE, false, tables(every), tables(every), same, nullptr, true},
      {check::PART_CASH_BOOK, true, is(2, "I1_1", {"L", "F"}), none, same, nullptr, false},
      {check::PART_CASH_BOOK, false, is(2, "I1_1", {"L", "F"}), is(2, "I1_1", {"L", "F"}), same, nullptr, false},
      {check::PART_INCOME, true, is(2, "I1_1", {"J"}), none, same, nullptr, false},
      {check::PART_INCOME, false, is(2, "I1_1", {"J"}), is(2, "I1_1", {"J"}), same, nullptr, false},
      {check::PART_PAYMENTS, false, tables({6}), tables({6}), same, nullptr, false},
      {check::PART_GAINS, true, either(is(7, "TIPO_BEM", {"1", "2", "3", "5"}), tables({8})), none, {{1, 2}, {2, 3}},
       nullptr, false},
      {check::PART_GAINS, false, either(is(7, "TIPO_BEM", {"1", "2", "3", "5"}), tables({8})),
       either(is(7, "TIPO_BEM", {"1", "2", "3", "5"}), tables({8})), same, nullptr, false},
      // Variable-income lines have no lots: the destination's lots stay with its gains.
      {check::PART_VARIABLE_INCOME, true, is(7, "TIPO_BEM", {"4"}), none, same, nullptr, false},
      {check::PART_VARIABLE_INCOME, false, is(7, "TIPO_BEM", {"4"}), is(7, "TIPO_BEM", {"4"}), same, nullptr, false},
      {check::PART_RURAL, true, here, rural_in(15), same, nullptr, true},
      {check::PART_RURAL_ASSETS, true, rural_in(17), none, same, "I8R_0", true},
      {check::PART_RURAL_DEBTS, true, rural_in(18), none, same, "I9R_0", true},
      {check::PART_RURAL_CASH_BOOK, true, rural_in(19), none, same, nullptr, true},
      {check::PART_RURAL_PROPERTIES, false, rural_in(16), rural_in(16), same, nullptr, true},
  };

  const std::string from = PartFolder::kFrom, to = PartFolder::kTo;
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.add ? " adding" : " replacing"));
    PartFolder f;
    const std::string dir = f.dir.path();
    // `others` holds everything outside the destination, covering the origin, kOther and kEmpty,
    // none of which may change.
    const Rows others = all_but(dir, to), origin = snapshot(dir, from), dest = snapshot(dir, to);
    {
      Terminal t(dir);
      Status st = check::TRANF_PARTE(t.s, part(c.kind, from, to, c.add));
      ASSERT_TRUE(st) << st.message();
    }
    EXPECT_EQ(all_but(dir, to), others) << "the origin and the other taxpayer";
    const Rows got = snapshot(dir, to);
    for (int n = 1; n <= 20; ++n) {
      SCOPED_TRACE("table " + std::to_string(n));
      const std::vector<std::string> none_rows;
      const auto& had = dest.count(n) ? dest.at(n) : none_rows;
      const auto& mine = origin.count(n) ? origin.at(n) : none_rows;
      std::vector<std::string> want;
      size_t kept_lines = 0;
      // The destination keeps every row the kind does not remove. The register is always kept.
      // kept_lines counts kept rows of the copied sort, which gives the base for renumbering.
      for (const std::string& r : had)
        if (n == 9 || !c.removed(dir, n, r)) want.push_back(r), kept_lines += c.copied(dir, n, r);
      if (n == 9 && c.rural) {
        // Rural kinds turn on the destination register's annex, in Brazil.
        put(want[0], dir, 9, "TEMRURAL", "S");
        put(want[0], dir, 9, "ATV_BRASIL", "S");
      }
      if (n == 15 && c.kind == check::PART_RURAL_CASH_BOOK) {
        // The cash book needs its location's totals record: created with SO_TOTAL false.
        const auto& now = got.count(15) ? got.at(15) : none_rows;
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(field(now[0], dir, 15, "ATV_BRASIL"), "S");
        EXPECT_EQ(field(now[0], dir, 15, "SO_TOTAL"), "F");
        continue;
      }
      for (std::string r : mine) {
        if (n == 9 || !c.copied(dir, n, r)) continue;
        put(r, dir, n, "CPF", to);
        // The owner field moves to the destination only where it named the origin.
        if (n == 7 && field(r, dir, 7, "CPFALIEN") == from) put(r, dir, 7, "CPFALIEN", to);
        if ((n == 7 || n == 8) && c.gains.count(std::stoi(field(r, dir, n, "BEM_NRO"))))
          put(r, dir, n, "BEM_NRO", std::to_string(c.gains.at(std::stoi(field(r, dir, n, "BEM_NRO")))));
        // This check assumes every rural kind is numbered at or after PART_RURAL. Rows copied by
        // those kinds land in Brazil, including the blank-location row.
        if (c.kind >= check::PART_RURAL && n >= 15 && n <= 19) put(r, dir, n, "ATV_BRASIL", "S");
        if (c.renumber) {
          const int line = int(++kept_lines * 10);
          put(r, dir, n, c.renumber, std::to_string(line));
          put(r, dir, n, "ITEM", std::to_string(line / 10));
        }
        want.push_back(r);
      }
      EXPECT_EQ(got.count(n) ? got.at(n) : none_rows, want);
    }
  }
}

// An origin without the rows of the kind stops with the kind's message and writes nothing.
TEST(PartCopy, NothingToCopyStopsWithTheKindsMessage) {
  PartFolder f;
  const std::string dir = f.dir.path();
  // Every row in the folder is captured, so a refused copy that wrote anything at all is caught.
  const Rows before = all_but(dir, "");
  const std::pair<int, const char*> cases[] = {
      {check::PART_ASSETS, "Sem Bens para copiar!"},
      {check::PART_DEBTS, "Sem Dívidas para copiar!"},
      {check::PART_CASH_BOOK, "Sem Livro caixa para copiar!"},
      {check::PART_INCOME, "Sem rendimentos para copiar!"},
      {check::PART_PAYMENTS, "Sem pagamentos para copiar!"},
      {check::PART_GAINS, "Sem ganho de capital para copiar!"},
      {check::PART_VARIABLE_INCOME, "Sem renda variável para copiar!"},
      {check::PART_RURAL_ASSETS, "Sem Bens da Atividade Rural para copiar!"},
      {check::PART_RURAL_DEBTS, "Sem Dívidas da Atividade Rural para copiar!"},
      {check::PART_RURAL_PROPERTIES, "Esse contribuinte não tem imóveis rurais!"},
      {check::PART_RURAL_CASH_BOOK, "Dados não transferidos"},  // the monthly totals declined
  };
  Terminal t(dir);
  for (const auto& [kind, text] : cases) {
    // kEmpty has no rows of any kind to copy. The monthly totals callback declines, which is what
    // stops the rural cash book copy.
    Status st = check::TRANF_PARTE(t.s, part(kind, PartFolder::kEmpty, PartFolder::kTo, true, [] { return false; }));
    EXPECT_EQ(st.code(), Code::NOT_FOUND) << kind;
    const std::string said = base::cp850_to_utf8(st.message());
    EXPECT_NE(said.find(text), std::string::npos) << kind << ": " << said;
    // Every refusal also carries the common "Dados não transferidos" text along with its own.
    EXPECT_NE(said.find("Dados não transferidos"), std::string::npos) << kind << ": " << said;
  }
  t.s.close_all();
  EXPECT_EQ(all_but(dir, ""), before);
}

// A whole-declaration copy over the destination's rows stopped at any write step, and once
// killed halfway, leaves after the next start's settling the destination as it was or the
// copy whole; the origin never changes.
TEST(PartCopy, WholeCopySurvivesAStopAtEveryWriteStepAndAKill) {
  PartFolder f;
  const std::string from = PartFolder::kFrom, to = PartFolder::kTo;
  // A replacing whole copy removes the destination's rows before writing the origin's, so a stop
  // between those steps is the case that settling must handle.
  const check::PartCopy p = part(check::PART_WHOLE, from, to, false);
  const Rows before = all_but(f.dir.path(), "");
  auto copy_of = [&](ScratchDir& c) {
    std::filesystem::copy(f.dir.path(), c.path(), std::filesystem::copy_options::recursive);
  };
  long steps = 0;
  Rows after;
  {
    ScratchDir probe;
    copy_of(probe);
    FaultTerminal t(probe.path(), probe.path());
    ASSERT_TRUE(check::TRANF_PARTE(t.s, p));
    steps = t.env.steps();
    t.s.close_all();
    after = all_but(probe.path(), "");
  }
  ASSERT_GT(steps, 10);
  ASSERT_NE(after, before);
  auto verify = [&](const std::string& dir, const std::string& where) {
    Terminal t(dir);
    Status done = check::complete_transfers(t.s);
    ASSERT_TRUE(done) << where << " " << done.message();
    t.s.close_all();
    const Rows now = all_but(dir, "");
    EXPECT_TRUE(now == before || now == after) << where;
    // The origin's rows must equal those in the untouched fixture folder whatever the stop point.
    EXPECT_EQ(snapshot(dir, from), snapshot(f.dir.path(), from)) << where;
    EXPECT_FALSE(std::filesystem::exists(dir + "/TRANSF1901.TXT")) << where;
  };
  for (long k = 1; k <= steps; ++k) {
    ScratchDir c;
    copy_of(c);
    {
      FaultTerminal t(c.path(), c.path());
      t.env.fail_at(k);
      EXPECT_FALSE(check::TRANF_PARTE(t.s, p)) << k;
    }
    verify(c.path(), "step " + std::to_string(k));
  }
  ScratchDir killed;
  copy_of(killed);
  pid_t pid = fork();
  if (pid == 0) {
    FaultTerminal t(killed.path(), killed.path());
    t.env.on_step = [&](long step, const std::string&) {
      if (step == steps / 2) ::kill(::getpid(), SIGKILL);
    };
    check::TRANF_PARTE(t.s, p);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  // A kill leaves TRANSF1901.TXT behind, so the settling checked next has real work to finish or
  // undo.
  EXPECT_TRUE(std::filesystem::exists(killed.path() + "/TRANSF1901.TXT")) << "killed before settling";
  verify(killed.path(), "SIGKILL");
}

// A taxpayer added to another folder's declaration of the same CPF: its gains take numbers
// the destination does not use (1 and 2 are taken there: 3 and 4) and their lots follow them.
TEST(Transfer, AddedGainsTakeFreeNumbersWithTheirLots) {
  // Both folders hold the same CPFs, so kFrom already exists in b with gains 1 and 2.
  PartFolder a, b;
  const std::string cpf = PartFolder::kFrom, dir = b.dir.path();
  const Rows origin = snapshot(a.dir.path(), cpf), dest = snapshot(dir, cpf);
  Terminal t(a.dir.path());
  check::TransferLine line =
      transfer(t.s, a.dir.path(), dir, cpf, false, check::TransferParts::ALL, check::OnExisting::ADD);
  ASSERT_TRUE(line.status) << line.status.message();
  const Rows got = snapshot(dir, cpf);
  for (int n : {7, 8}) {
    std::vector<std::string> want = dest.at(n);
    for (std::string r : origin.at(n)) {
      // Gains numbered 1 and 2 become 3 and 4, and their lots follow the same shift. A
      // variable-income line numbered 0 keeps 0.
      if (const int number = std::stoi(field(r, dir, n, "BEM_NRO"))) put(r, dir, n, "BEM_NRO", std::to_string(number + 2));
      want.push_back(r);
    }
    EXPECT_EQ(got.at(n), want) << "table " << n;
  }
}
