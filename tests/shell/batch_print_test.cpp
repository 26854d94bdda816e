// `kardo --batch print`: the option flags, the lines it prints, what it sends and how it exits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "print/files.h"
#include "print/run.h"
#include "print/settings.h"
#include "print/print_test_util.h"
#include "shell/batch.h"
#include "shell/batch_print.h"
#include "shell/shell_test_util.h"
#include "store/abertura.h"
#include "store/store_test_util.h"
#include "xbase/table.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using testing_util::env_of;
using testing_util::registered_cpfs;

// A one-page printout of kind 1 standing for the declaration pages.
print::Kinds test_kinds() {
  // Registers a single kind, DECL_RECEITA, whose page writer puts the CPF on row 0 and the
  // printer's divider on row 2. Each taxpayer therefore fills exactly one page.
  print::Kinds kinds;
  kinds.add(print::DECL_RECEITA, {"teste", [](print::PageJob& j) {
                                    j.report.at(0, 0, "DECLARACAO " + j.d.vars.CPF);
                                    // `LIN_DIV1` depends on the chosen printer. The tests below
                                    // expect 80 dashes for the "NAO DOS" target and 79 for other
                                    // printers.
                                    j.report.at(2, 0, j.report.dividers().LIN_DIV1);
                                    return base::Status();
                                  }});
  return kinds;
}

// Like the letter fixture but with three taxpayers, giving three pages when each prints one.
struct Office {
  ScratchDir dir;
  std::vector<std::string> cpfs;
  Office() {
    std::ostringstream o, e;
    EXPECT_EQ(run_batch({"init", "--data", dir.path()}, env_of({}), o, e), BATCH_OK) << e.str();
    EXPECT_EQ(run_batch({"demo", "--data", dir.path(), "--taxpayers", "3"}, env_of({}), o, e), BATCH_OK) << e.str();
    cpfs = registered_cpfs(dir.path());
  }
  // The print command as the batch runs it, printing the test's printouts.
  int print(std::vector<std::string> args, std::string* out, std::string* err = nullptr) {
    std::ostringstream o, e;
    args.insert(args.begin(), "print");
    // Parsed exactly as the batch parses it. The return of -1 on failure is not a batch exit code,
    // so a parse error cannot be mistaken for any expected exit.
    auto options = parse_batch_arguments(args, env_of({}), dir.path(), e);
    EXPECT_TRUE(options) << e.str();
    if (!options) return -1;
    base::SystemClock clock;
    BatchOperator op(o, e, clock);
    store::Session s(op, xbase::Env::posix());
    // The terminal number names the print file: `--terminal 4` writes NAO-DOS04.TXT, and without
    // it the file is NAO-DOS00.TXT.
    s.NUSU = options->terminal;
    // All four folders point at the scratch folder, so print files and PDFs land beside the data,
    // where the tests look for them.
    s.folders.ARQDEF = s.folders.LOCARQ = s.folders.LOCTRAB = s.folders.DIRORIG = dir.path() + "/";
    // The terminal mark must be taken before printing; failing that, the run is not
    // representative.
    EXPECT_TRUE(store::take_terminal_mark(s));
    BatchContext c{*options, op, clock, o, e, s};
    // `run_print` gets this file's one-page kinds instead of the program's, so page counts are
    // known in advance.
    int rc = run_print(c, test_kinds());
    *out = o.str();
    if (err) *err = e.str();
    return rc;
  }
};

TEST(BatchPrintArguments, FlagsNeverTakeTheNextArgument) {
  std::ostringstream err;
  // `--all` and `--no-printer` are flags stored as "yes", while `--kind` consumes the next
  // argument.
  auto o = parse_batch_arguments({"print", "--all", "--kind", "1", "--no-printer"}, env_of({}), "/", err);
  ASSERT_TRUE(o) << err.str();
  EXPECT_EQ(o->extra["all"], "yes");
  EXPECT_EQ(o->extra["kind"], "1");
  EXPECT_EQ(o->extra["no-printer"], "yes");
  // Since `--marked` takes no value, "stray" is left over and the whole parse fails.
  EXPECT_FALSE(parse_batch_arguments({"print", "--marked", "stray"}, env_of({}), "/", err));
  auto f = parse_batch_arguments({"print", "--all-folders", "--option", "pf=3", "--option", "payments=1-99"},
                                 env_of({}), "/", err);
  ASSERT_TRUE(f);
  // Each repeated `--option` is kept, in the order given.
  EXPECT_EQ(f->repeated["option"], (std::vector<std::string>{"pf=3", "payments=1-99"}));
}

TEST(BatchPrint, PrintsEveryTaxpayerIntoTheTerminalsFileAndSendsNothing) {
  Office office;
  print::testing::StubPath stubs;
  stubs.add("lp", "exit 0");
  std::string out;
  ASSERT_EQ(office.print({"--kind", "1", "--pages", "5", "--all", "--lines", "70", "--no-printer", "--terminal", "4"}, &out), BATCH_OK)
      << out;
  std::string expected = "Número esta fora dos limites. Assumido 60\n";
  // One line per taxpayer, then the file line: three one-page taxpayers make pages=3.
  for (const std::string& cpf : office.cpfs) expected += cpf + "\tprinted\tpages=1\n";
  const std::string file = office.dir.path() + "/NAO-DOS04.TXT";
  expected += "file\t" + file + "\tpages=3\n";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(print::count_pages(*print::read_file(file)), 3);
  EXPECT_NE(print::read_file(file)->find(std::string(80, '-') + "\r\n"), std::string::npos);  // "NAO DOS" dividers
  // `--no-printer` writes the file but never runs `lp`; the stub records no call.
  EXPECT_EQ(stubs.calls(), "");
}

TEST(BatchPrint, APdfAndAPrinter) {
  Office office;
  print::testing::StubPath stubs;
  stubs.add("lp", "echo 'request id is LASER-3 (1 file(s))'");
  std::string out;
  // The space in the path checks that a path with spaces is reported intact.
  const std::string pdf = office.dir.path() + "/com espaço.pdf";
  ASSERT_EQ(office.print({"--kind", "1", "--pages", "5", "--cpf", office.cpfs[1], "--pdf", pdf}, &out), BATCH_OK) << out;
  EXPECT_NE(out.find("pdf\t" + pdf + "\tpages=1\n"), std::string::npos) << out;
  EXPECT_EQ(stubs.calls(), "");  // a PDF alone is not sent

  ASSERT_EQ(office.print({"--kind", "1", "--pages", "5", "--cpf", office.cpfs[1], "--printer", "LASER"}, &out), BATCH_OK) << out;
  const std::string beside = office.dir.path() + "/NAO-DOS00.PDF";
  EXPECT_NE(out.find("pdf\t" + beside + "\tpages=1\nsent\tLASER\tLASER-3\n"), std::string::npos) << out;
  // The stub records every argument, one per line, for all calls so far. The PDF beside the text
  // file is sent with the CPF as title and A4 media, and the job id is taken from `lp`'s reply.
  EXPECT_EQ(stubs.calls(), "-d\nLASER\n-t\n" + office.cpfs[1] + "\n-o\nmedia=A4\n" + beside + "\n--\n");
  // Another printer than "NAO DOS": its dividers.
  EXPECT_NE(print::read_file(office.dir.path() + "/NAO-DOS00.TXT")->find(std::string(79, '-') + "\r\n"),
            std::string::npos);
  // The 80-dash divider must be absent, not merely joined by the 79-dash one.
  EXPECT_EQ(print::read_file(office.dir.path() + "/NAO-DOS00.TXT")->find(std::string(80, '-')), std::string::npos);

  ASSERT_EQ(office.print({"--kind", "1", "--all", "--printer", "Sem Impressora"}, &out), BATCH_OK) << out;
  EXPECT_EQ(out.find("sent\t"), std::string::npos);
  // The recorded calls are unchanged from the LASER run, so "Sem Impressora" sent nothing.
  EXPECT_EQ(stubs.calls(), "-d\nLASER\n-t\n" + office.cpfs[1] + "\n-o\nmedia=A4\n" + beside + "\n--\n");  // no call
}

// A queue the office lists as a text printer gets the print file's text through a raw queue.
TEST(BatchPrint, TextPrinterGetsTheTextRaw) {
  Office office;
  print::testing::StubPath stubs;
  stubs.add("lp", "echo 'request id is MATRICIAL-1 (1 file(s))'");
  {
    // Listing the queue under IMPRESSORAS_TEXTO makes it a text printer.
    std::ofstream cfg(office.dir.path() + "/KARDO.CFG");
    cfg << "IMPRESSORAS_TEXTO=MATRICIAL\r\n";
  }
  std::string out;
  ASSERT_EQ(office.print({"--kind", "1", "--pages", "5", "--cpf", office.cpfs[1], "--printer", "MATRICIAL"}, &out),
            BATCH_OK)
      << out;
  EXPECT_NE(out.find("sent\tMATRICIAL\tMATRICIAL-1\n"), std::string::npos) << out;
  // A text printer gets `-o raw` and the .TXT print file, not a PDF.
  EXPECT_EQ(stubs.calls(), "-d\nMATRICIAL\n-t\n" + office.cpfs[1] + "\n-o\nraw\n" + office.dir.path() + "/NAO-DOS00.TXT\n--\n");
}

TEST(BatchPrint, LpFailingExitsOneAndKeepsTheFiles) {
  Office office;
  print::testing::StubPath stubs;
  stubs.add("lp", "echo 'lp: Unable to connect to server' >&2; exit 1");
  std::string out;
  // When `lp` fails, printing still happened, so the exit is 1 rather than 2.
  EXPECT_EQ(office.print({"--kind", "1", "--all", "--printer", "LASER"}, &out), BATCH_SOME_FAILED);
  // The failed line carries the error text from `lp`.
  EXPECT_NE(out.find("sent\tLASER\tfailed\tATENÇÃO !!! Não foi possível iniciar a impressão lp: Unable to connect"),
            std::string::npos)
      << out;
  // Both the text file and the PDF are kept after the send fails.
  EXPECT_TRUE(std::filesystem::exists(office.dir.path() + "/NAO-DOS00.TXT"));
  EXPECT_TRUE(std::filesystem::exists(office.dir.path() + "/NAO-DOS00.PDF"));
}

TEST(BatchPrint, WhatCannotRunExitsTwo) {
  Office office;
  std::string out, err;
  struct Case { std::vector<std::string> args; std::string says; };
  // Each case must stop before printing with exit 2 and the given message. Kind 5 is not among
  // this file's test kinds, so it is refused as unavailable.
  const Case cases[] = {
      {{"--kind", "1"}, "one of --cpf, --marked, --all, --group or --all-folders is needed"},
      {{"--kind", "1", "--all", "--marked"}, "one of --cpf"},
      {{"--kind", "16", "--all"}, "--kind 1..15"},
      {{"--kind", "1", "--cpf", "123"}, "123 is not a valid CPF"},
      {{"--kind", "1", "--group", "ninguem"}, "Grupo não encontrado!"},
      {{"--kind", "5", "--all"}, "Impressão não disponível nesta versão: Darfes"},
  };
  for (const Case& c : cases) {
    // `args[1]` is the kind, which names the failing case.
    EXPECT_EQ(office.print(c.args, &out, &err), BATCH_CANNOT_RUN) << c.args[1];
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  // The program's own command: a kind whose printout is not built yet, while there is one.
  const print::Kinds built = print::built_kinds();
  // Finds the first kind from 1 to 15 that the program has no printout for and expects its label
  // in the error. If every kind is built, the loop checks nothing.
  for (int kind = 1; kind <= 15; ++kind) {
    if (built.find(kind)) continue;
    std::ostringstream o, e;
    EXPECT_EQ(run_batch({"print", "--data", office.dir.path(), "--kind", std::to_string(kind), "--all", "--no-printer"},
                        env_of({}), o, e),
              BATCH_CANNOT_RUN);
    EXPECT_NE(e.str().find(std::string(base::ALLTRIM(base::cp850_to_utf8(print::kind_label(kind))))), std::string::npos) << e.str();
    break;
  }
  // The cash book's months are checked before anything is printed.
  std::ostringstream o2, e2;
  // `months=13` is outside 1-12 and is refused before any page is made.
  EXPECT_EQ(run_batch({"print", "--data", office.dir.path(), "--kind", "10", "--all", "--no-printer", "--option", "months=13"},
                      env_of({}), o2, e2),
            BATCH_CANNOT_RUN);
  EXPECT_NE(e2.str().find("months: all, M or M1-M2 within 1-12"), std::string::npos) << e2.str();
}

// The program's own printouts: the declaration of every taxpayer, and their quota DARFs with
// the count of DARFs made.
TEST(BatchPrint, DeclarationsAndDarfsOfTheProgram) {
  Office office;
  std::ostringstream o, e;
  ASSERT_EQ(run_batch({"print", "--data", office.dir.path(), "--kind", "1", "--all", "--no-printer"}, env_of({}), o, e),
            BATCH_OK)
      << o.str() << e.str();
  for (const std::string& cpf : office.cpfs) EXPECT_NE(o.str().find(cpf + "\tprinted\tpages="), std::string::npos) << o.str();
  const std::string text = *print::read_file(office.dir.path() + "/NAO-DOS00.TXT");
  EXPECT_NE(text.find("IMPOSTO DE RENDA - PESSOA FISICA"), std::string::npos);
  EXPECT_NE(text.find("CALCULO DA MALHA FINA"), std::string::npos);

  std::ostringstream o2, e2;
  // Kind 5 prints DARFs: `darf`, `quotas` and `paid` choose which ones. The count of DARFs made is
  // reported on stderr.
  const int rc = run_batch({"print", "--data", office.dir.path(), "--kind", "5", "--sheet", "1", "--all", "--no-printer",
                            "--option", "darf=1", "--option", "quotas=1-2", "--option", "paid=30/04/2019"},
                           env_of({}), o2, e2);
  EXPECT_EQ(rc, BATCH_OK) << o2.str() << e2.str();
  const std::regex done("Feitos +([0-9]+) Darfes");
  std::smatch m;
  const std::string said = e2.str();
  ASSERT_TRUE(std::regex_search(said, m, done)) << said;
  const std::string darfs = *print::read_file(office.dir.path() + "/NAO-DOS00.TXT");
  // Pages are the form feeds plus one for a non-empty file: two form feeds mean three pages. An
  // empty file has none.
  const int forms = int(std::count(darfs.begin(), darfs.end(), '\x0C')) + (darfs.empty() ? 0 : 1);
  // Two plain copies share a page: a page per DARF.
  EXPECT_EQ(std::stoi(m[1]), forms) << said;
}

TEST(BatchPrint, TheRegisterWithItsOptionsAndAWrongOne) {
  Office office;
  std::ostringstream o, e;
  ASSERT_EQ(run_batch({"print", "--data", office.dir.path(), "--kind", "12", "--sheet", "2", "--all", "--no-printer",
                       "--option", "order=2", "--option", "register=summary", "--option", "tax=1"},
                      env_of({}), o, e),
            BATCH_OK)
      << o.str() << e.str();
  // One line for the folder: the register is one list.
  EXPECT_NE(o.str().find(office.dir.path() + "\tprinted\tpages=1"), std::string::npos) << o.str();
  const std::string text = *print::read_file(office.dir.path() + "/NAO-DOS00.TXT");
  EXPECT_NE(text.find("RELACAO TOTAL/RESUMIDO DE PESSOAS NA PASTA"), std::string::npos);
  // The total equals the three demo taxpayers.
  EXPECT_NE(text.find("Total de contribuintes....      3"), std::string::npos);

  std::ostringstream o2, e2;
  EXPECT_EQ(run_batch({"print", "--data", office.dir.path(), "--kind", "12", "--sheet", "2", "--all", "--no-printer",
                       "--option", "order=9"},
                      env_of({}), o2, e2),
            BATCH_CANNOT_RUN);
  // An order outside 1-6 is refused with exit 2.
  EXPECT_NE(e2.str().find("order: a number 1-6"), std::string::npos) << e2.str();
}

}  // namespace
}  // namespace kardo::shell
