// The real program in a real terminal: kardo runs under tmux on a fresh data folder; menus
// open with keys and the mouse, leaving asks for confirmation, and a second start on the same
// terminal number is refused while the first runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "shell/program_tmux.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;
using kardo::tmux::eventually;
using kardo::tmux::run;

// The data folder is the fixture's scratch folder, made ready by `kardo --batch init`.
// Its windows are opened by each test, each on a terminal of its own.
class KardoTmux : public kardo::tmux::ReadyFolderTmux {
 protected:
  KardoTmux() : ReadyFolderTmux("shell", "", 0, 0) {}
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
};

TEST_F(KardoTmux, MenusLeavingAndTheTerminalMark) {
  Window one = open_window("one", data_, "03");
  ASSERT_NO_FATAL_FAILURE(one.main_menu());
  // Keys: Alt O opens "Opções"; Esc closes it.
  one.keys("M-o");
  ASSERT_TRUE(one.wait_for("Valores a Cobrar")) << one.screen();
  one.keys("Escape");
  ASSERT_TRUE(one.wait_for("Valores a Cobrar", false)) << one.screen();
  // The mouse: a click on "Backup" opens it, a click on an item runs it.
  ASSERT_GE(one.bar_column("Backup"), 0) << one.screen();
  one.click(0, 60);
  ASSERT_TRUE(one.wait_for("Informa o processador")) << one.screen();
  one.keys("Escape");
  ASSERT_TRUE(one.wait_for("Informa o processador", false)) << one.screen();

  // A second start on terminal 03 is refused while the first runs; 04 starts.
  Window two = open_window("two", data_, "03");
  ASSERT_TRUE(two.wait_for("está em uso")) << two.screen();
  two.keys("Enter");
  EXPECT_TRUE(two.wait_for("kardo-ended")) << two.screen();
  Window three = open_window("three", data_, "04");
  ASSERT_NO_FATAL_FAILURE(three.main_menu());

  // Leaving asks; No stays, Yes leaves.
  one.keys("Escape");
  ASSERT_TRUE(one.wait_for("Confirma saída do programa?")) << one.screen();
  one.keys("n");
  ASSERT_TRUE(one.wait_for("Confirma saída do programa?", false)) << one.screen();
  EXPECT_TRUE(one.running());
  one.keys("Escape");
  ASSERT_TRUE(one.wait_for("Confirma saída do programa?")) << one.screen();
  one.keys("s");
  EXPECT_TRUE(one.wait_for("kardo-ended")) << one.screen();
  EXPECT_TRUE(three.running());
}

// The mouse reaches the program whatever the terminal type: terminfo entries that name the
// SGR mouse prefix (xterm's kmous) and those that do not decode the same click and wheel.
TEST_F(KardoTmux, ClicksUnderEveryTerminalType) {
  int n = 0;
  for (const char* term : {"xterm-256color", "xterm", "screen-256color", "tmux-256color"}) {
    SCOPED_TRACE(term);
    const std::string session = "m" + std::to_string(++n);
    Window w = open_window(session, data_, "1" + std::to_string(n), term);
    ASSERT_NO_FATAL_FAILURE(w.main_menu());
    const int at = w.bar_column("Backup");
    ASSERT_GE(at, 0);
    w.click(0, at);
    ASSERT_TRUE(w.wait_for("Informa o processador")) << w.screen();
    w.keys("Escape");
    ASSERT_TRUE(w.wait_for("Informa o processador", false)) << w.screen();
    // The wheel scrolls nothing here but must not be taken for a key: a click still works after it.
    w.keys("-l '\033[<65;10;10M'");
    w.click(0, at);
    ASSERT_TRUE(w.wait_for("Informa o processador")) << w.screen();
    // Two Escapes apart, so the terminal cannot read them as one Alt+Escape.
    w.keys("Escape");
    ASSERT_TRUE(w.wait_for("Informa o processador", false)) << w.screen();
    w.keys("Escape");
    ASSERT_TRUE(w.wait_for("Confirma saída do programa?")) << w.screen();
    w.keys("s");
    EXPECT_TRUE(w.wait_for("kardo-ended")) << w.screen();
  }
}

TEST_F(KardoTmux, OpenATaxpayerFromTheListSaveAndLeave) {
  ASSERT_EQ(batch(data_, "demo --taxpayers 3"), true);
  Window one = open_window("one", data_, "05");
  ASSERT_NO_FATAL_FAILURE(one.main_menu());
  // The register list by CPF; F6 shows the details of the row under the cursor.
  ASSERT_NO_FATAL_FAILURE(one.taxpayer_list());
  one.keys("F6");
  ASSERT_TRUE(one.wait_for("Detalhes")) << one.screen();
  ASSERT_TRUE(one.wait_for("Idade:")) << one.screen();
  one.keys("Enter");
  ASSERT_TRUE(one.wait_for("Detalhes", false)) << one.screen();
  // Enter opens the taxpayer: the top bar with its first menu down.
  one.keys("Enter");
  ASSERT_TRUE(one.wait_for("p.Jur")) << one.screen();
  EXPECT_TRUE(wait_marked("05", 1));
  one.keys("Escape");
  ASSERT_TRUE(one.wait_for("CPF:")) << one.screen();
  one.keys("M-w");  // saves now; the declaration stays open and marked
  eventually([&] { return usage_rows() > 0; });
  EXPECT_EQ(usage_rows(), 1);
  EXPECT_EQ(marked_open("05"), 1);
  EXPECT_TRUE(one.running());
  // Alt T leaves saving; the register shows the mark cleared.
  one.keys("M-t");
  EXPECT_TRUE(wait_marked("05", 0)) << one.screen();
  ASSERT_TRUE(one.wait_for("F1=Nome F2=CPF")) << one.screen();
  one.keys("Escape");
  ASSERT_TRUE(one.wait_for("F1=Nome F2=CPF", false)) << one.screen();
  one.keys("M-t");
  ASSERT_TRUE(one.wait_for("Confirma saída do programa?")) << one.screen();
  one.keys("s");
  EXPECT_TRUE(one.wait_for("kardo-ended")) << one.screen();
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
  ASSERT_EQ(batch(data_, "demo --taxpayers 3"), true);
  Window one = open_window("one", data_, "06");
  ASSERT_NO_FATAL_FAILURE(one.main_menu());
  ASSERT_NO_FATAL_FAILURE(one.taxpayer_list());
  one.keys("Enter");
  ASSERT_TRUE(one.wait_for("p.Jur")) << one.screen();
  one.keys("Escape");
  ASSERT_TRUE(one.wait_for("CPF:")) << one.screen();
  // The top bar's "Bem" menu, its first item: the assets grid.
  one.keys("M-b");
  ASSERT_TRUE(one.wait_for("Decl. Bens e dívidas")) << one.screen();
  one.keys("Enter");
  ASSERT_TRUE(one.wait_for("DECLARAÇÃO DE BENS")) << one.screen();
  ASSERT_TRUE(one.wait_for("Del-Exclui")) << one.screen();
  // Below the last line (append mode): description, value, code 11 and its details window.
  one.keys("Down Down Down Down Down Down Down Down Down Down Right");
  one.keys("-l 'CASA DE TESTE'");
  one.keys("Enter");
  ASSERT_TRUE(one.wait_for("CASA DE TESTE")) << one.screen();
  one.keys("Right Right");
  one.keys("-l 50000");
  one.keys("Enter");
  ASSERT_TRUE(one.wait_for("50.000,00")) << one.screen();
  one.keys("Right Enter");
  one.keys("-l 11");
  one.keys("Enter");
  ASSERT_TRUE(one.wait_for("Dados sobre o imóvel")) << one.screen();
  one.keys("Enter");
  one.keys("-l 'RUA A'");
  one.keys("Enter");
  one.keys("-l 10");
  one.keys("Enter Enter");
  one.keys("-l CENTRO");
  one.keys("Enter");
  one.keys("-l SPCAMPINAS");
  one.keys("Enter");
  ASSERT_TRUE(one.wait_for("Campinas")) << one.screen();
  one.keys("-l 123");
  one.keys("Enter");
  one.keys("-l 01012010100");
  one.keys("Enter");
  one.keys("-l SN");
  ASSERT_TRUE(one.wait_for("imóveis? N")) << one.screen();
  one.keys("Escape");
  ASSERT_TRUE(one.wait_for("Dados sobre o imóvel", false)) << one.screen();
  // The payments (Alt F7): a medical payment for dependant number 1.
  one.keys("M-F7");
  ASSERT_TRUE(one.wait_for("RELAÇÃO DOS PAGAMENTOS")) << one.screen();
  ASSERT_TRUE(one.wait_for("Del-Exclui")) << one.screen();
  one.keys("Down Down Down Down Down Down Down Down Down Down");
  one.keys("-l 'DR JOAO'");
  one.keys("Enter Right");
  one.keys("-l 10");
  one.keys("Enter Right Enter");
  ASSERT_TRUE(one.wait_for("conforme a relação.")) << one.screen();
  one.keys("Enter");
  one.keys("-l 1");
  one.keys("Enter Right Right");
  one.keys("-l 250");
  one.keys("Enter");
  ASSERT_TRUE(one.wait_for("250,00")) << one.screen();
  one.keys("M-w");
  const std::string asset = "CASA DE TESTE|50000.00|11|S|Campinas|6291";
  const std::string payment = "DR JOAO|10|1|250.00";
  std::string assets, payments;
  eventually([&] {
    assets = read_rows(data_ / "IMP0419.DBF", "I7_2,I7_4,I7_5,JA_FEZ,MUNICIMO,CODMIMO");
    payments = read_rows(data_ / "IMP0619.DBF", "I6_1,I6_3,I6_6,I6_4");
    return assets.find(asset) != std::string::npos && payments.find(payment) != std::string::npos;
  });
  EXPECT_NE(assets.find(asset), std::string::npos) << assets << one.screen();
  EXPECT_NE(payments.find(payment), std::string::npos) << payments;
  EXPECT_TRUE(one.running());
}

}  // namespace
