// The real program in a real terminal: kardo runs under tmux on a fresh data folder; menus
// open with keys and the mouse, leaving asks for confirmation, and a second start on the same
// terminal number is refused while the first runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "term/tmux_util.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;
using kardo::tmux::eventually;
using kardo::tmux::run;

class KardoTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    socket_ = "kardo-shell-test-" + std::to_string(getpid());
    data_ = fs::temp_directory_path() / socket_;
    fs::remove_all(data_);
    fs::create_directories(data_);
    ASSERT_EQ(system((std::string(KARDO_PROGRAM) + " --batch init --data " + data_.string() + " >/dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(system((tmux() + " -f /dev/null start-server").c_str()), 0);
  }
  void TearDown() override {
    if (!socket_.empty()) system((tmux() + " kill-server >/dev/null 2>&1").c_str());
    if (!data_.empty()) fs::remove_all(data_);
  }
  std::string tmux() const { return "tmux -L " + socket_; }
  void start(const std::string& session, const std::string& terminal, const std::string& term = "tmux-256color") {
    std::string cmd = tmux() + " new-session -d -x 80 -y 25 -s " + session +
                      " \"env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=" + term + " DIR2019=" + data_.string() + " " +
                      KARDO_PROGRAM + " " + terminal + "; echo kardo-ended; sleep 30\"";
    // The server started empty in SetUp may be exiting just as the session is asked for: try
    // again on a fresh server.
    int rc = system(cmd.c_str());
    for (int i = 0; i < 3 && rc != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      rc = system(cmd.c_str());
    }
    ASSERT_EQ(rc, 0) << cmd;
  }
  std::string screen(const std::string& session) { return run(tmux() + " capture-pane -p -t " + session); }
  void keys(const std::string& session, const std::string& k) {
    ASSERT_EQ(system((tmux() + " send-keys -t " + session + " " + k).c_str()), 0) << k;
  }
  // Whether `text` shows (or, with present false, no longer shows) within the deadline.
  bool wait_for(const std::string& session, const std::string& text, bool present = true) {
    return eventually([&] { return (screen(session).find(text) != std::string::npos) == present; });
  }
  void click(const std::string& session, int row, int col) {
    std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
    keys(session, "-l '\033[<0;" + at + "M\033[<0;" + at + "m'");
  }
  // The cell column of `text` on the first row once it shows there; -1 when it never does.
  int bar_column(const std::string& session, const std::string& text) {
    int col = -1;
    eventually([&] {
      std::string s = screen(session);
      auto [row, c] = kardo::tmux::position(s.substr(0, s.find('\n')), text);
      col = c;
      return row == 0;
    });
    return col;
  }
  bool running(const std::string& session) { return screen(session).find("kardo-ended") == std::string::npos; }
  // How many taxpayers of the data folder's register are marked open on terminal `nusu`.
  int marked_open(const std::string& nusu) {
    auto t = kardo::xbase::Table::open(kardo::xbase::Env::posix(), (data_ / "IMP0919.DBF").string(),
                                       kardo::xbase::Share::SHARED, true);
    if (!t) return -1;
    int n = 0;
    const int f = (*t)->field_index("NUSUAT");
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip())
      if ((*t)->text(f) == nusu) ++n;
    return n;
  }
  // Rows of the usage log: one for every save of a declaration.
  int usage_rows() {
    auto t = kardo::xbase::Table::open(kardo::xbase::Env::posix(), (data_ / "USOLOG.DBF").string(),
                                       kardo::xbase::Share::SHARED, true);
    return t ? int((*t)->record_count()) : 0;
  }
  bool wait_marked(const std::string& nusu, int count) {
    return eventually([&] { return marked_open(nusu) == count; });
  }

  std::string socket_;
  fs::path data_;
};

TEST_F(KardoTmux, MenusLeavingAndTheTerminalMark) {
  start("one", "03");
  ASSERT_TRUE(wait_for("one", "Declaração  Opções")) << screen("one");
  // Keys: Alt O opens "Opções"; Esc closes it.
  keys("one", "M-o");
  ASSERT_TRUE(wait_for("one", "Valores a Cobrar")) << screen("one");
  keys("one", "Escape");
  ASSERT_TRUE(wait_for("one", "Valores a Cobrar", false)) << screen("one");
  // The mouse: a click on "Backup" opens it, a click on an item runs it.
  ASSERT_GE(bar_column("one", "Backup"), 0) << screen("one");
  click("one", 0, 60);
  ASSERT_TRUE(wait_for("one", "Informa o processador")) << screen("one");
  keys("one", "Escape");
  ASSERT_TRUE(wait_for("one", "Informa o processador", false)) << screen("one");

  // A second start on terminal 03 is refused while the first runs; 04 starts.
  start("two", "03");
  ASSERT_TRUE(wait_for("two", "está em uso")) << screen("two");
  keys("two", "Enter");
  EXPECT_TRUE(wait_for("two", "kardo-ended")) << screen("two");
  start("three", "04");
  ASSERT_TRUE(wait_for("three", "Declaração  Opções")) << screen("three");

  // Leaving asks; No stays, Yes leaves.
  keys("one", "Escape");
  ASSERT_TRUE(wait_for("one", "Confirma saída do programa?")) << screen("one");
  keys("one", "n");
  ASSERT_TRUE(wait_for("one", "Confirma saída do programa?", false)) << screen("one");
  EXPECT_TRUE(running("one"));
  keys("one", "Escape");
  ASSERT_TRUE(wait_for("one", "Confirma saída do programa?")) << screen("one");
  keys("one", "s");
  EXPECT_TRUE(wait_for("one", "kardo-ended")) << screen("one");
  EXPECT_TRUE(running("three"));
}

// The mouse reaches the program whatever the terminal type: terminfo entries that name the
// SGR mouse prefix (xterm's kmous) and those that do not decode the same click and wheel.
TEST_F(KardoTmux, ClicksUnderEveryTerminalType) {
  int n = 0;
  for (const char* term : {"xterm-256color", "xterm", "screen-256color", "tmux-256color"}) {
    SCOPED_TRACE(term);
    const std::string session = "m" + std::to_string(++n);
    start(session, "1" + std::to_string(n), term);
    ASSERT_TRUE(wait_for(session, "Declaração  Opções")) << screen(session);
    const int at = bar_column(session, "Backup");
    ASSERT_GE(at, 0);
    click(session, 0, at);
    ASSERT_TRUE(wait_for(session, "Informa o processador")) << screen(session);
    keys(session, "Escape");
    ASSERT_TRUE(wait_for(session, "Informa o processador", false)) << screen(session);
    // The wheel scrolls nothing here but must not be taken for a key: a click still works after it.
    keys(session, "-l '\033[<65;10;10M'");
    click(session, 0, at);
    ASSERT_TRUE(wait_for(session, "Informa o processador")) << screen(session);
    // Two Escapes apart, so the terminal cannot read them as one Alt+Escape.
    keys(session, "Escape");
    ASSERT_TRUE(wait_for(session, "Informa o processador", false)) << screen(session);
    keys(session, "Escape");
    ASSERT_TRUE(wait_for(session, "Confirma saída do programa?")) << screen(session);
    keys(session, "s");
    EXPECT_TRUE(wait_for(session, "kardo-ended")) << screen(session);
  }
}

TEST_F(KardoTmux, OpenATaxpayerFromTheListSaveAndLeave) {
  ASSERT_EQ(system((std::string(KARDO_PROGRAM) + " --batch demo --taxpayers 3 --data " + data_.string() + " >/dev/null 2>&1").c_str()), 0);
  start("one", "05");
  ASSERT_TRUE(wait_for("one", "Declaração  Opções")) << screen("one");
  keys("one", "M-i");
  ASSERT_TRUE(wait_for("one", "F1=Nome F2=CPF")) << screen("one");
  // The register list by CPF; F6 shows the details of the row under the cursor.
  keys("one", "F2");
  ASSERT_TRUE(wait_for("one", "Nome do Contribuinte")) << screen("one");
  keys("one", "F6");
  ASSERT_TRUE(wait_for("one", "Detalhes")) << screen("one");
  ASSERT_TRUE(wait_for("one", "Idade:")) << screen("one");
  keys("one", "Enter");
  ASSERT_TRUE(wait_for("one", "Detalhes", false)) << screen("one");
  // Enter opens the taxpayer: the top bar with its first menu down.
  keys("one", "Enter");
  ASSERT_TRUE(wait_for("one", "p.Jur")) << screen("one");
  EXPECT_TRUE(wait_marked("05", 1));
  keys("one", "Escape");
  ASSERT_TRUE(wait_for("one", "CPF:")) << screen("one");
  keys("one", "M-w");  // saves now; the declaration stays open and marked
  eventually([&] { return usage_rows() > 0; });
  EXPECT_EQ(usage_rows(), 1);
  EXPECT_EQ(marked_open("05"), 1);
  EXPECT_TRUE(running("one"));
  // Alt T leaves saving; the register shows the mark cleared.
  keys("one", "M-t");
  EXPECT_TRUE(wait_marked("05", 0)) << screen("one");
  ASSERT_TRUE(wait_for("one", "F1=Nome F2=CPF")) << screen("one");
  keys("one", "Escape");
  ASSERT_TRUE(wait_for("one", "F1=Nome F2=CPF", false)) << screen("one");
  keys("one", "M-t");
  ASSERT_TRUE(wait_for("one", "Confirma saída do programa?")) << screen("one");
  keys("one", "s");
  EXPECT_TRUE(wait_for("one", "kardo-ended")) << screen("one");
}

// An independent reader of the tables the program wrote (python3 with the file format's own
// layout, not our engine): the named fields of every live row, "|"-joined, one row per line.
std::string read_rows(const fs::path& table, const std::string& fields) {
  const fs::path script = table.parent_path() / "read_rows.py";
  FILE* f = fopen(script.c_str(), "w");
  if (!f) return {};
  fputs(
      "import struct, sys\n"
      "names = sys.argv[2].split(',')\n"
      "with open(sys.argv[1], 'rb') as f:\n"
      "    head = f.read(32)\n"
      "    count, hlen, rlen = struct.unpack('<IHH', head[4:12])\n"
      "    fields, pos = {}, 1\n"
      "    while True:\n"
      "        d = f.read(32)\n"
      "        if d[0] == 0x0D: break\n"
      "        w = d[16] + (d[17] << 8 if d[11:12] == b'C' else 0)\n"
      "        fields[d[:11].split(b'\\0')[0].decode('ascii')] = (pos, w)\n"
      "        pos += w\n"
      "    f.seek(hlen)\n"
      "    for _ in range(count):\n"
      "        r = f.read(rlen)\n"
      "        if r[:1] == b'*': continue\n"
      "        print('|'.join(r[fields[n][0]:sum(fields[n])].decode('cp850').strip() for n in names))\n",
      f);
  fclose(f);
  return run("python3 " + script.string() + " " + table.string() + " " + fields);
}

// A declaration typed through the grids: the assets grid reached from the top bar, a line with
// its details window, a payment with its person number, Alt W, and the rows read back from the
// tables by another reader.
TEST_F(KardoTmux, AssetAndPaymentTypedInTheGridsAreSaved) {
  if (system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(system((std::string(KARDO_PROGRAM) + " --batch demo --taxpayers 3 --data " + data_.string() + " >/dev/null 2>&1").c_str()), 0);
  start("one", "06");
  ASSERT_TRUE(wait_for("one", "Declaração  Opções")) << screen("one");
  keys("one", "M-i");
  ASSERT_TRUE(wait_for("one", "F1=Nome F2=CPF")) << screen("one");
  keys("one", "F2");
  ASSERT_TRUE(wait_for("one", "Nome do Contribuinte")) << screen("one");
  keys("one", "Enter");
  ASSERT_TRUE(wait_for("one", "p.Jur")) << screen("one");
  keys("one", "Escape");
  ASSERT_TRUE(wait_for("one", "CPF:")) << screen("one");
  // The top bar's "Bem" menu, its first item: the assets grid.
  keys("one", "M-b");
  ASSERT_TRUE(wait_for("one", "Decl. Bens e dívidas")) << screen("one");
  keys("one", "Enter");
  ASSERT_TRUE(wait_for("one", "DECLARAÇÃO DE BENS")) << screen("one");
  ASSERT_TRUE(wait_for("one", "Del-Exclui")) << screen("one");
  // Below the last line (append mode): description, value, code 11 and its details window.
  keys("one", "Down Down Down Down Down Down Down Down Down Down Right");
  keys("one", "-l 'CASA DE TESTE'");
  keys("one", "Enter");
  ASSERT_TRUE(wait_for("one", "CASA DE TESTE")) << screen("one");
  keys("one", "Right Right");
  keys("one", "-l 50000");
  keys("one", "Enter");
  ASSERT_TRUE(wait_for("one", "50.000,00")) << screen("one");
  keys("one", "Right Enter");
  keys("one", "-l 11");
  keys("one", "Enter");
  ASSERT_TRUE(wait_for("one", "Dados sobre o imóvel")) << screen("one");
  keys("one", "Enter");
  keys("one", "-l 'RUA A'");
  keys("one", "Enter");
  keys("one", "-l 10");
  keys("one", "Enter Enter");
  keys("one", "-l CENTRO");
  keys("one", "Enter");
  keys("one", "-l SPCAMPINAS");
  keys("one", "Enter");
  ASSERT_TRUE(wait_for("one", "Campinas")) << screen("one");
  keys("one", "-l 123");
  keys("one", "Enter");
  keys("one", "-l 01012010100");
  keys("one", "Enter");
  keys("one", "-l SN");
  ASSERT_TRUE(wait_for("one", "imóveis? N")) << screen("one");
  keys("one", "Escape");
  ASSERT_TRUE(wait_for("one", "Dados sobre o imóvel", false)) << screen("one");
  // The payments (Alt F7): a medical payment for dependant number 1.
  keys("one", "M-F7");
  ASSERT_TRUE(wait_for("one", "RELAÇÃO DOS PAGAMENTOS")) << screen("one");
  ASSERT_TRUE(wait_for("one", "Del-Exclui")) << screen("one");
  keys("one", "Down Down Down Down Down Down Down Down Down Down");
  keys("one", "-l 'DR JOAO'");
  keys("one", "Enter Right");
  keys("one", "-l 10");
  keys("one", "Enter Right Enter");
  ASSERT_TRUE(wait_for("one", "conforme a relação.")) << screen("one");
  keys("one", "Enter");
  keys("one", "-l 1");
  keys("one", "Enter Right Right");
  keys("one", "-l 250");
  keys("one", "Enter");
  ASSERT_TRUE(wait_for("one", "250,00")) << screen("one");
  keys("one", "M-w");
  const std::string asset = "CASA DE TESTE|50000.00|11|S|Campinas|6291";
  const std::string payment = "DR JOAO|10|1|250.00";
  std::string assets, payments;
  eventually([&] {
    assets = read_rows(data_ / "IMP0419.DBF", "I7_2,I7_4,I7_5,JA_FEZ,MUNICIMO,CODMIMO");
    payments = read_rows(data_ / "IMP0619.DBF", "I6_1,I6_3,I6_6,I6_4");
    return assets.find(asset) != std::string::npos && payments.find(payment) != std::string::npos;
  });
  EXPECT_NE(assets.find(asset), std::string::npos) << assets << screen("one");
  EXPECT_NE(payments.find(payment), std::string::npos) << payments;
  EXPECT_TRUE(running("one"));
}

}  // namespace
