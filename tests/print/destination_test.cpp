/*
 * Tests for choosing print destinations and handing jobs to the CUPS commands. Each test puts stub
 * `lpstat` or `lp` scripts in place through StubPath, whose `calls()` returns the arguments a stub
 * got, one per line. The tests check the queue list, the default queue, the destination list, the
 * `lp` argument vector, how text printers are matched and how failures are reported.
 */
#include "print/destination.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "print/print_test_util.h"

namespace kardo::print {
namespace {

using base::operator""_cps;
using testing::StubPath;

// Builds a Getenv lookup that answers only PRINTER, so a test sets that variable without touching
// the process environment.
Getenv env_with(std::optional<std::string> printer) {
  return [printer](const std::string& name) -> std::optional<std::string> {
    return name == "PRINTER" ? printer : std::nullopt;
  };
}

TEST(Destination, PrintersFromLpstatAndTheDefault) {
  StubPath stubs;
  // The stub answers `-e` with two queues and `-d` with the default. One queue name holds a space,
  // so names must be read as whole lines.
  stubs.add("lpstat",
            "case \"$1\" in -e) printf 'LASER\\nJATO TINTA\\n';; -d) echo 'system default destination: JATO TINTA';; esac");
  Printers p = installed_printers(env_with(std::nullopt));
  EXPECT_EQ(p.installed, (std::vector<std::string>{"LASER", "JATO TINTA"}));
  EXPECT_EQ(p.default_printer, "JATO TINTA");
  EXPECT_EQ(installed_printers(env_with("LASER")).default_printer, "LASER");  // PRINTER wins
  // Installed queues come first in lpstat's order, then the three fixed destinations.
  EXPECT_EQ(destinations(p), (std::vector<std::string>{"LASER", "JATO TINTA", "NAO DOS", "Sem Impressora",
                                                       "Arquivo PDF"}));
}

TEST(Destination, WithoutCupsOnlyThePseudoPrintersAndTheFile) {
  StubPath stubs;
  // A failing lpstat and a silent one must both give no queues and an empty default, not an error.
  for (const char* body : {"echo 'lpstat: Bad file descriptor' >&2; exit 1", "exit 0"}) {
    stubs.add("lpstat", body);  // CUPS not running; CUPS without a queue
    Printers p = installed_printers(env_with(std::nullopt));
    EXPECT_TRUE(p.installed.empty());
    EXPECT_EQ(p.default_printer, "");
    EXPECT_EQ(destinations(p), (std::vector<std::string>{"NAO DOS", "Sem Impressora", "Arquivo PDF"}));
  }
}

TEST(Destination, LpGetsAnArgumentVector) {
  StubPath stubs;
  stubs.add("lp", "echo 'request id is LASER_2-17 (1 file(s))'");
  // The directory has blanks and non-ASCII letters, so the path only stays whole if it is passed
  // as one argument.
  const std::string pdf = stubs.dir() + "/pasta com espaços/NAO-DOS01.PDF";
  auto id = send_pdf("LASER 2", pdf, "12345678909");
  ASSERT_TRUE(id.is_ok()) << id.status().message();
  EXPECT_EQ(*id, "LASER_2-17");
  // The queue name "LASER 2" arrives as one argument. The request id is the word after "request id
  // is".
  EXPECT_EQ(stubs.calls(), "-d\nLASER 2\n-t\n12345678909\n-o\nmedia=A4\n" + pdf + "\n--\n");
  auto raw = send_raw("MATRICIAL", "/t/NAO-DOS01.TXT", "x");
  ASSERT_TRUE(raw.is_ok());
  // Raw jobs carry `-o raw` just before the file instead of the page size.
  EXPECT_NE(stubs.calls().find("-o\nraw\n/t/NAO-DOS01.TXT\n"), std::string::npos);
}

TEST(Destination, TextPrintersAreTheQueuesTheSettingNames) {
  struct Case {
    std::string queue;
    std::optional<std::string> setting;
    bool text;
  } cases[] = {
      {"MATRICIAL", "MATRICIAL", true},
      {"MATRICIAL", " LASER , MATRICIAL ", true},
      {"LASER 2", "LASER 2,MATRICIAL", true},
      {"MATRIC", "MATRICIAL", false},  // whole names only
      {"LASER", std::nullopt, false},
      {"", ",", false},
  };
  // Only whole comma-separated names match, after trimming blanks. A missing setting, or one with
  // only empty names, matches no queue.
  for (const Case& c : cases) EXPECT_EQ(is_text_printer(c.queue, c.setting), c.text) << c.queue;
}

TEST(Destination, LpFailingSaysSoWithItsText) {
  StubPath stubs;
  stubs.add("lp", "echo 'lp: The printer or class does not exist.' >&2; exit 1");
  auto id = send_pdf("NENHUMA", "/tmp/x.PDF", "1");
  ASSERT_FALSE(id.is_ok());
  // The fixed warning, in the code page, is followed by a space and lp's stderr text.
  EXPECT_EQ(id.status().message(),
            "ATENÇÃO !!! Não foi possível iniciar a impressão"_cps + " lp: The printer or class does not exist.");
}

TEST(Destination, AProgramNotFound) {
  // A program missing from PATH is reported as NOT_FOUND.
  auto run = run_program({"kardo-no-such-program-here"});
  ASSERT_FALSE(run.is_ok());
  EXPECT_EQ(run.status().code(), base::Code::NOT_FOUND);
}

}  // namespace
}  // namespace kardo::print
