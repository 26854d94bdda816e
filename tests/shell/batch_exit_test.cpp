// One exit-status rule for every batch command, as a table of commands × situations: all done
// (0), an item left for the operator — its declaration open on another terminal, a table held
// elsewhere, refused input — (1), and the command unable to run (2).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "base/xtext.h"
#include "import/fixture.h"
#include "import/last_year_fixture.h"
#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"
#include "xbase/table.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;

// kUnregistered stands in wherever a case needs a CPF that passes validation but has no
// declaration, so the refusal comes from the register lookup, not from the CPF check.
constexpr const char* kUnregistered = "52998224725";  // a valid CPF no folder has
constexpr const char* kLastYear = "11144477735";      // in last year's folder only

// A folha.txt line of `cpf` (29 comma-separated fields).
std::string folha_line(const std::string& cpf) {
  // Fields 1–4 are the CPF and three quoted texts. Fields 5–29 add 25 more: field 5 is 100.00,
  // fields 17–19 are empty quoted strings, and the rest are 0, for 29 in total, ending in CRLF.
  std::string out = cpf + ",\"Nome\",\"Empresa\",\"11222333000181\"";
  for (int i = 5; i <= 29; ++i) out += i >= 17 && i <= 19 ? ",\"\"" : (i == 5 ? ",100.00" : ",0");
  return out + "\r\n";
}

// A text asset list line of `cpf`, mode 2 (30 tab-separated fields).
std::string asset_line(const std::string& cpf) {
  // Six fields are written explicitly. Each of the 24 tabs for fields 7–30 opens one more empty
  // field, giving 30, and the value uses a decimal comma.
  std::string out = cpf + "\t1\tCasa\t\t100,00\t11";
  for (int i = 7; i <= 30; ++i) out += "\t";
  return out + "\r\n";
}

// Builds a DEC file for the CPF. The refused-input import case passes whole = false and expects
// the import to leave that item failed.
std::string dec_file(const std::string& cpf, bool whole = true) {
  import::testing::DecFile f;
  f.identification(cpf, "Contribuinte");
  f.t9 = whole;
  return f.bytes();
}

// The folder every case starts from: a data folder with demo declarations, last year's folder
// and installation, a second declaration folder and the origin of the files to import. Built
// once; each case runs on its own copy.
struct Base {
  ScratchDir dir;
  std::vector<std::string> cpfs;
  std::string exported, with_quota;  // a CPF the export writes whole; one with a quota slip
  // Builds the shared starting folder once: demo declarations, last year's tables in IR2018, empty
  // subfolders, and a stub hash program. The stub touches "X.conf" when given "X.xml" and always
  // exits 0.
  Base() {
    const std::string d = dir.path();
    std::ostringstream o, e;
    EXPECT_EQ(run_batch({"init", "--data", d}, env_of({}), o, e), BATCH_OK) << e.str();
    EXPECT_EQ(run_batch({"demo", "--data", d, "--taxpayers", "6"}, env_of({}), o, e), BATCH_OK) << e.str();
    for (const char* sub : {"origem", "outra", "irpf", "instal18"}) std::filesystem::create_directory(d + "/" + sub);
    import::testing::LastYearTables ly;
    ly.taxpayer(kLastYear, "Ana do Ano Passado");
    ly.write(d + "/IR2018");
    std::ofstream(d + "/stub.sh") << "#!/bin/sh\ncase \"$1\" in *.xml) touch \"${1%.xml}.conf\";; esac\nexit 0\n";
    // The stub must be executable by the owner, since the export runs it through KARDO_IHASH.
    std::filesystem::permissions(d + "/stub.sh", std::filesystem::perms::owner_all);
    auto reg = xbase::Table::open(xbase::Env::posix(), d + "/IMP0919.DBF", xbase::Share::SHARED, true);
    EXPECT_TRUE(reg);
    for ((*reg)->go_top(); !(*reg)->eof(); (*reg)->skip(1)) cpfs.push_back((*reg)->text((*reg)->field_index("CPF")));
    EXPECT_EQ(cpfs.size(), 6u);
    // The demo declarations differ: the ones the export and the quota slip take whole are
    // found on a copy.
    for (const std::string& cpf : cpfs) {
      // Each probe works on a fresh copy, so one probe's writes never reach the base folder or the
      // next probe.
      ScratchDir probe;
      std::filesystem::copy(d, probe.path(), std::filesystem::copy_options::recursive);
      std::ostringstream po, pe;
      ::setenv("KARDO_IHASH", (probe.path() + "/stub.sh").c_str(), 1);
      // Records the first CPF whose export succeeds. KARDO_IHASH is set only around this call,
      // pointing at the probe's own stub.
      if (exported.empty() && run_batch({"export", "--data", probe.path(), "--to", probe.path() + "/irpf", "--cpf", cpf},
                                        env_of({}), po, pe) == BATCH_OK)
        exported = cpf;
      ::unsetenv("KARDO_IHASH");
      // Records the first CPF for which a kind-1 slip succeeds. Later cases use these two CPFs
      // where they need success.
      if (with_quota.empty() &&
          run_batch({"darf", "--data", probe.path(), "--cpf", cpf, "--kind", "1"}, env_of({}), po, pe) == BATCH_OK)
        with_quota = cpf;
    }
    EXPECT_FALSE(exported.empty());
    EXPECT_FALSE(with_quota.empty());
  }
};

// Built on first call and never destroyed, so both tests and every case share one base. Any
// failure in Base's EXPECTs shows up at that first call.
Base& base_folder() {
  static Base* b = new Base;
  return *b;
}

// One case's folder: a copy of the base, what the case puts there, and what it holds open.
struct CaseFolder {
  ScratchDir dir;
  std::string data;
  std::vector<std::unique_ptr<xbase::Table>> held;
  // Each case gets its own recursive copy of the base under dir/d, so one case's changes never
  // affect another case.
  CaseFolder() : data(dir.path() + "/d") { std::filesystem::copy(base_folder().dir.path(), data, std::filesystem::copy_options::recursive); }
  // Writes bytes into the origin subfolder, from which the import cases read.
  void file(const std::string& name, const std::string& bytes) {
    std::ofstream(data + "/origem/" + name, std::ios::binary) << bytes;
  }
  // Returns the exit code; stdout and stderr are concatenated so failure messages and expected
  // text can be searched in one string.
  int batch(std::vector<std::string> args, std::string* out = nullptr) {
    std::ostringstream o, e;
    int rc = run_batch(args, env_of({}), o, e);
    if (out) *out = o.str() + e.str();
    return rc;
  }
  // The declaration of `cpf` marked open on terminal 07.
  void open_elsewhere(const std::string& cpf) {
    // Sets NUSUAT to "07" on every register row with this CPF and commits each change. ASSERT only
    // returns from this helper, so the caller's setup continues even after a failure here.
    auto reg = xbase::Table::open(xbase::Env::posix(), data + "/IMP0919.DBF", xbase::Share::EXCLUSIVE);
    ASSERT_TRUE(reg);
    const int f = (*reg)->field_index("CPF"), m = (*reg)->field_index("NUSUAT");
    for ((*reg)->go_top(); !(*reg)->eof(); (*reg)->skip(1))
      if ((*reg)->text(f) == cpf) {
        ASSERT_TRUE((*reg)->set_text(m, "07"));
        ASSERT_TRUE((*reg)->commit());
      }
    ASSERT_TRUE((*reg)->close());
  }
  // A table of the data folder held open, as another terminal would.
  void hold(const std::string& name) {
    // The table is moved into held and stays open until the CaseFolder is destroyed. held is
    // declared last, so it is destroyed before dir.
    auto t = xbase::Table::open(xbase::Env::posix(), data + "/" + name, xbase::Share::SHARED);
    ASSERT_TRUE(t) << name;
    held.push_back(std::move(*t));
  }
};

// kSituations is indexed by Situation, so both must keep the same order.
enum Situation { ALL_DONE, OPEN_ELSEWHERE, REFUSED_INPUT, CANNOT_RUN };
const char* const kSituations[] = {"all done", "open elsewhere", "refused input", "cannot run"};

struct Case {
  const char* command;
  Situation situation;
  // setup runs on the case's folder before the arguments are built; exit is the expected status.
  std::vector<std::string> args;           // after the command: {data}, {cpf}, {origin} … replaced
  std::function<void(CaseFolder&, const std::string& cpf)> setup;
  int exit;
};

// Replaces every occurrence of each placeholder, e.g. "{origin}" becomes data + "/origem".
// {exported} and {quota} come from the base's probes.
std::string replaced(std::string a, CaseFolder& r, const std::string& cpf) {
  auto put = [&](const std::string& key, const std::string& value) {
    for (size_t at; (at = a.find(key)) != std::string::npos;) a.replace(at, key.size(), value);
  };
  put("{data}", r.data);
  put("{cpf}", cpf);
  put("{origin}", r.data + "/origem");
  put("{other}", r.data + "/outra");
  put("{irpf}", r.data + "/irpf");
  put("{ly}", r.data + "/IR2018");
  put("{install}", r.data + "/instal18");
  put("{exported}", base_folder().exported);
  put("{quota}", base_folder().with_quota);
  return a;
}

// The table is static and built on the first call, so both tests iterate the same cases in the
// same order.
const std::vector<Case>& cases() {
  auto none = [](CaseFolder&, const std::string&) {};
  auto open = [](CaseFolder& r, const std::string& cpf) { r.open_elsewhere(cpf); };
  // Only the first "{cpf}" in the file name is replaced (5 characters), so "BENS{cpf}.TXT" becomes
  // BENS plus the CPF plus ".TXT". The bytes are produced from the same CPF.
  auto file = [](std::string name, std::function<std::string(const std::string&)> bytes) {
    return [name, bytes](CaseFolder& r, const std::string& cpf) {
      std::string n = name;
      if (size_t at = n.find("{cpf}"); at != std::string::npos) n.replace(at, 5, cpf);
      r.file(n, bytes(cpf));
    };
  };
  // Runs a then b. For folha-transfer, the statement is staged before the declaration is marked
  // open, so the staging import itself still succeeds.
  auto then = [](std::function<void(CaseFolder&, const std::string&)> a, std::function<void(CaseFolder&, const std::string&)> b) {
    return [a, b](CaseFolder& r, const std::string& cpf) {
      a(r, cpf);
      b(r, cpf);
    };
  };
  // Writes the letter file that the letter merge cases name as CARTA.
  auto letter = [](CaseFolder& r, const std::string&) {
    std::ofstream(r.data + "/CARTA.TXT", std::ios::binary) << "Caro \xAENome\xAF\r\n";
  };
  // Stages a folha statement through the real import, which must succeed, so folha-transfer has
  // rows to move. An empty argument means the case's own CPF.
  auto staged = [](std::string cpf_or_empty) {
    return [cpf_or_empty](CaseFolder& r, const std::string& cpf) {
      r.file("folha.txt", folha_line(cpf_or_empty.empty() ? cpf : cpf_or_empty));
      EXPECT_EQ(r.batch({"import", "folha", "--data", r.data, "--from", r.data + "/origem"}), BATCH_OK);
    };
  };
  // A staged statement whose CPF was typed wrong by hand in the staging table (the load itself
  // refuses one).
  auto typed_wrong = [](CaseFolder& r, const std::string&) {
    // Overwrites the CPF of the first staged row in FOLHAPG.DBF, so the transfer meets a row it
    // must refuse.
    auto t = xbase::Table::open(xbase::Env::posix(), r.data + "/FOLHAPG.DBF", xbase::Share::EXCLUSIVE);
    ASSERT_TRUE(t);
    const int f = (*t)->field_index("CPF");
    ASSERT_TRUE((*t)->go_top());
    ASSERT_TRUE((*t)->set_text(f, "12345678900"));
    ASSERT_TRUE((*t)->commit());
    ASSERT_TRUE((*t)->close());
  };
  // An empty auxiliary table with the two character fields NOME (50) and CGCCPF (18), as a table
  // to import.
  auto aux_table = [](CaseFolder& r, const std::string&) {
    auto t = xbase::Table::create(xbase::Env::posix(), r.data + "/origem/AUXFON.DBF", {{"NOME", 'C', 50, 0}, {"CGCCPF", 'C', 18, 0}});
    ASSERT_TRUE(t);
    ASSERT_TRUE((*t)->close());
  };
  // recover needs a deleted declaration; its refused-input case skips this step and expects
  // BATCH_SOME_FAILED.
  auto deleted = [](CaseFolder& r, const std::string& cpf) {
    EXPECT_EQ(r.batch({"delete", "--data", r.data, "--cpf", cpf}), BATCH_OK);
  };
  // Adapts dec_file to the bytes signature with the default whole = true.
  auto dec = [](const std::string& cpf) { return dec_file(cpf); };
  // Each row is a command, its situation, its arguments with placeholders, its setup and its
  // expected exit code. The second test also runs each distinct command once, using its first
  // row's arguments.
  static const std::vector<Case> all = {
      {"init", ALL_DONE, {"--data", "{data}"}, none, BATCH_OK},
      {"demo", ALL_DONE, {"--data", "{data}", "--taxpayers", "1", "--seed", "9"}, none, BATCH_OK},
      {"demo", REFUSED_INPUT, {"--data", "{data}", "--taxpayers", "0"}, none, BATCH_CANNOT_RUN},
      {"recalc", ALL_DONE, {"--data", "{data}"}, none, BATCH_OK},
      {"recalc", OPEN_ELSEWHERE, {"--data", "{data}"}, open, BATCH_SOME_FAILED},
      {"recalc", REFUSED_INPUT, {"--data", "{data}", "--cpf", kUnregistered}, none, BATCH_SOME_FAILED},
      {"summary", ALL_DONE, {"--data", "{data}", "--cpf", "{cpf}"}, none, BATCH_OK},
      {"summary", REFUSED_INPUT, {"--data", "{data}", "--cpf", kUnregistered}, none, BATCH_SOME_FAILED},
      {"darf", ALL_DONE, {"--data", "{data}", "--cpf", "{quota}", "--kind", "1"}, none, BATCH_OK},
      {"export", ALL_DONE, {"--data", "{data}", "--to", "{irpf}", "--cpf", "{exported}"}, none, BATCH_OK},
      {"export", REFUSED_INPUT, {"--data", "{data}", "--to", "{irpf}", "--cpf", kUnregistered}, none, BATCH_SOME_FAILED},
      {"check", ALL_DONE, {"--data", "{data}"}, none, BATCH_OK},
      {"check", OPEN_ELSEWHERE, {"--data", "{data}"}, open, BATCH_SOME_FAILED},
      {"check", REFUSED_INPUT, {"--data", "{data}", "--cpf", kUnregistered}, none, BATCH_SOME_FAILED},
      {"delete", ALL_DONE, {"--data", "{data}", "--cpf", "{cpf}"}, none, BATCH_OK},
      {"delete", OPEN_ELSEWHERE, {"--data", "{data}", "--cpf", "{cpf}"}, open, BATCH_SOME_FAILED},
      {"delete", REFUSED_INPUT, {"--data", "{data}", "--cpf", kUnregistered}, none, BATCH_SOME_FAILED},
      {"recover", ALL_DONE, {"--data", "{data}", "--cpf", "{cpf}"}, deleted, BATCH_OK},
      {"recover", REFUSED_INPUT, {"--data", "{data}", "--cpf", "{cpf}"}, none, BATCH_SOME_FAILED},
      {"reorganise", ALL_DONE, {"--data", "{data}"}, none, BATCH_OK},
      {"reorganise", OPEN_ELSEWHERE, {"--data", "{data}", "--wait", "0"},
       [](CaseFolder& r, const std::string&) { r.hold("IMP0419.DBF"); },
       BATCH_SOME_FAILED},
      {"reindex", ALL_DONE, {"--data", "{data}"}, none, BATCH_OK},
      {"reindex", OPEN_ELSEWHERE, {"--data", "{data}", "--wait", "0"},
       [](CaseFolder& r, const std::string&) { r.hold("CODBENS.DBF"); }, BATCH_SOME_FAILED},
      {"change-cpf", ALL_DONE, {"--data", "{data}", "--cpf", "{cpf}", "--to", kUnregistered}, none, BATCH_OK},
      {"change-cpf", OPEN_ELSEWHERE, {"--data", "{data}", "--cpf", "{cpf}", "--to", kUnregistered}, open, BATCH_SOME_FAILED},
      {"change-cpf", REFUSED_INPUT, {"--data", "{data}", "--cpf", kUnregistered, "--to", "{cpf}"}, none, BATCH_SOME_FAILED},
      {"transfer", ALL_DONE, {"--data", "{data}", "--cpf", "{cpf}", "--to", "{other}"}, none, BATCH_OK},
      {"transfer", OPEN_ELSEWHERE, {"--data", "{data}", "--cpf", "{cpf}", "--to", "{other}"}, open, BATCH_SOME_FAILED},
      {"transfer", REFUSED_INPUT, {"--data", "{data}", "--cpf", kUnregistered, "--to", "{other}"}, none, BATCH_SOME_FAILED},
      {"import dec", ALL_DONE, {"--data", "{data}", "--from", "{origin}"}, file("A.DEC", dec), BATCH_OK},
      {"import dec", OPEN_ELSEWHERE, {"--data", "{data}", "--from", "{origin}"}, then(open, file("A.DEC", dec)),
       BATCH_SOME_FAILED},
      {"import dec", REFUSED_INPUT, {"--data", "{data}", "--from", "{origin}"},
       file("A.DEC", [](const std::string& cpf) { return dec_file(cpf, false); }), BATCH_SOME_FAILED},
      {"import convert", ALL_DONE, {"--data", "{data}", "--from", "{ly}", "--install", "{install}"}, none, BATCH_OK},
      {"import convert", REFUSED_INPUT,
       {"--data", "{data}", "--from", "{ly}", "--install", "{install}", "--cpf", kUnregistered}, none, BATCH_SOME_FAILED},
      {"import folha", ALL_DONE, {"--data", "{data}", "--from", "{origin}"}, file("folha.txt", folha_line), BATCH_OK},
      {"import folha", REFUSED_INPUT, {"--data", "{data}", "--from", "{origin}"},
       file("folha.txt", [](const std::string& cpf) { return folha_line(cpf) + cpf + ",\"curta\"\r\n"; }), BATCH_SOME_FAILED},
      {"import folha-transfer", ALL_DONE, {"--data", "{data}"}, staged(""), BATCH_OK},
      {"import folha-transfer", OPEN_ELSEWHERE, {"--data", "{data}"}, then(staged(""), open), BATCH_SOME_FAILED},
      {"import folha-transfer", REFUSED_INPUT, {"--data", "{data}"}, then(staged(""), typed_wrong), BATCH_SOME_FAILED},
      {"import bens", ALL_DONE, {"--data", "{data}", "--from", "{origin}", "--format", "txt", "--mode", "2"},
       file("BENS{cpf}.TXT", asset_line), BATCH_OK},
      {"import bens", OPEN_ELSEWHERE, {"--data", "{data}", "--from", "{origin}", "--format", "txt", "--mode", "2"},
       then(open, file("BENS{cpf}.TXT", asset_line)), BATCH_SOME_FAILED},
      {"import bens", REFUSED_INPUT, {"--data", "{data}", "--from", "{origin}", "--format", "xml"},
       file("Bens{cpf}.xml", [](const std::string&) { return std::string("<bens></bens>"); }), BATCH_SOME_FAILED},
      {"import leao", ALL_DONE, {"--data", "{data}", "--from", "{origin}"},
       file("{cpf}Leao.txt", [](const std::string&) { return std::string("03;Fulano;11144477735;1.500,00;\r\n99\r\n"); }),
       BATCH_OK},
      {"import leao", OPEN_ELSEWHERE, {"--data", "{data}", "--from", "{origin}"},
       then(open, file("{cpf}Leao.txt", [](const std::string&) { return std::string("03;Fulano;11144477735;15,00;\r\n99\r\n"); })),
       BATCH_SOME_FAILED},
      {"import leao", REFUSED_INPUT, {"--data", "{data}", "--from", "{origin}"},
       file("{cpf}Leao.txt", [](const std::string&) { return std::string("abc\r\n"); }), BATCH_SOME_FAILED},
      {"import aux", ALL_DONE, {"--data", "{data}", "--from", "{origin}"}, aux_table, BATCH_OK},
      {"import aux", OPEN_ELSEWHERE, {"--data", "{data}", "--from", "{origin}"},
       then(aux_table, [](CaseFolder& r, const std::string&) { r.hold("AUXFON.DBF"); }), BATCH_SOME_FAILED},
      {"letter merge", ALL_DONE, {"--data", "{data}", "--letter", "CARTA", "--cpf", "{cpf}"}, letter, BATCH_OK},
      {"letter merge", REFUSED_INPUT, {"--data", "{data}", "--letter", "CARTA", "--cpf", kUnregistered}, letter,
       BATCH_SOME_FAILED},
      {"letter show", CANNOT_RUN, {"NADA", "--data", "{data}"}, none, BATCH_CANNOT_RUN},
      {"cashbook list", ALL_DONE, {"--data", "{data}", "--cpf", "{cpf}"}, none, BATCH_OK},
      {"cashbook post", OPEN_ELSEWHERE, {"--data", "{data}", "--cpf", "{cpf}"}, open, BATCH_SOME_FAILED},
      {"slips list", ALL_DONE, {"--data", "{data}"}, none, BATCH_OK},
      {"files table", ALL_DONE, {"--data", "{data}", "--name", "bens"}, none, BATCH_OK},
      {"cep", CANNOT_RUN, {"--data", "{data}"}, none, BATCH_CANNOT_RUN},
      {"mail send", CANNOT_RUN, {"--data", "{data}"}, none, BATCH_CANNOT_RUN},  // no --cpf
      {"agenda month", ALL_DONE, {"--data", "{data}", "--month", "03", "--year", "2019"}, none, BATCH_OK},
      {"agenda birthdays", ALL_DONE, {"--data", "{data}", "--operator", "ANA", "--month", "03", "--year", "2019"}, none,
       BATCH_OK},
      // Another terminal holds the agenda's table lock: nothing is deleted.
      {"agenda purge", OPEN_ELSEWHERE, {"--data", "{data}", "--operator", "ANA", "--before", "11/03/2019", "--wait", "0"},
       [](CaseFolder& r, const std::string&) {
         // Adds one agenda entry dated before the purge date, so a purge would have something to
         // delete.
         std::ostringstream o, e;
         ASSERT_EQ(run_batch({"agenda", "add", "--data", r.data, "--operator", "ANA", "--day", "10/03/2019", "--note", "x"},
                             env_of({}), o, e),
                   BATCH_OK)
             << e.str();
         // The table is held and locked as a whole; with --wait 0 the purge gives up at once
         // instead of waiting.
         r.hold("AGENDA.DBF");
         ASSERT_TRUE(r.held.back()->lock_file());
       },
       BATCH_SOME_FAILED},
      {"agenda add", CANNOT_RUN, {"--data", "{data}", "--operator", "ANA", "--note", "sem dia"}, none, BATCH_CANNOT_RUN},
      // A group that does not exist: the command cannot run.
      {"print", CANNOT_RUN, {"--data", "{data}", "--kind", "1", "--group", "ninguem", "--no-printer"}, none,
       BATCH_CANNOT_RUN},
      {"backup copy", ALL_DONE, {"--data", "{data}", "--to", "{other}"}, none, BATCH_OK},
      {"backup copy", OPEN_ELSEWHERE, {"--data", "{data}", "--to", "{other}", "--wait", "0"},
       [](CaseFolder& r, const std::string&) { r.hold("IMP0419.DBF"); },
       BATCH_SOME_FAILED},
      {"backup restore", REFUSED_INPUT, {"--data", "{data}", "--from", "{irpf}", "--to", "{other}"}, none, BATCH_SOME_FAILED},
      {"backup copy", CANNOT_RUN, {"--data", "{data}"}, none, BATCH_CANNOT_RUN},
      {"import aux", REFUSED_INPUT, {"--data", "{data}", "--from", "{origin}"},
       file("AUXFON.DBF", [](const std::string&) { return std::string("not a table"); }), BATCH_SOME_FAILED},
  };
  // The returned reference stays valid for the program's life.
  return all;
}

// The command's words: "import dec" is two.
std::vector<std::string> words(const char* command) {
  // Splits on whitespace, so "import dec" gives {"import","dec"}.
  std::vector<std::string> out;
  std::istringstream in(command);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

TEST(BatchExit, EveryCommandInEverySituation) {
  // Every case uses the base's first CPF, so per-case setups such as open and deleted act on that
  // declaration.
  const std::string cpf = base_folder().cpfs.at(0);
  ::setenv("KARDO_IHASH", (base_folder().dir.path() + "/stub.sh").c_str(), 1);  // the export's stamp
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.command) + ", " + kSituations[c.situation]);
    // A fresh copy per case, so tables held or marked open by one case are gone before the next.
    CaseFolder r;
    c.setup(r, cpf);
    std::vector<std::string> args = words(c.command);
    for (const std::string& a : c.args) args.push_back(replaced(a, r, cpf));
    std::string out;
    EXPECT_EQ(r.batch(args, &out), c.exit) << out;
  }
  ::unsetenv("KARDO_IHASH");
}

// Every command, with the terminal's mark held by another copy of the program, cannot run.
TEST(BatchExit, EveryCommandCannotRunOnATerminalInUse) {
  CaseFolder r;
  // Holding DIRET00.DBF stands for the terminal's mark taken by another running copy. Every
  // command must then refuse to run and say "em uso".
  r.hold("DIRET00.DBF");
  std::vector<std::string> seen;
  for (const Case& c : cases()) {
    // Commands appear in several rows; each distinct command string is run once, with the
    // arguments of its first row.
    if (std::find(seen.begin(), seen.end(), c.command) != seen.end()) continue;
    seen.push_back(c.command);
    SCOPED_TRACE(c.command);
    std::vector<std::string> args = words(c.command);
    // This test never runs setup, so only the held DIRET00.DBF differs from the base.
    for (const std::string& a : c.args) args.push_back(replaced(a, r, base_folder().cpfs.at(0)));
    std::string out;
    EXPECT_EQ(r.batch(args, &out), BATCH_CANNOT_RUN) << out;
    EXPECT_NE(out.find("em uso"), std::string::npos) << out;
  }
  // Every command of the program is in the table.
  for (const BatchCommand& b : batch_commands()) {
    // A command is listed when its name is the first word of some row, so a new batch command must
    // be given a row in the table or this check fails.
    const bool listed = std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return words(s.c_str())[0] == b.name; });
    EXPECT_TRUE(listed) << b.name;
  }
}

}  // namespace kardo::shell
