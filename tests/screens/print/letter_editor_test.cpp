// The letter editor and the letter question driven headless: a new letter, a merge field,
// saving, the format, search, the modified-file question, and PEGA_CARTA with its list.
#include "screens/print/letter_editor.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/screen_session.h"

namespace kardo::print {
namespace {

std::string u8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

class LetterScreens : public testing_support::ScreenSession {
 protected:
  LetterScreens() : ScreenSession(base::Date(2019, 3, 10)) {}
  void SetUp() override { use_scratch_folder(); }
  std::string file(const std::string& name) const {
    std::ifstream in(dir.path() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() + "/" + name, std::ios::binary) << bytes;
  }
};

TEST_F(LetterScreens, NewLetterFieldSaveFormatSearchAndTheModifiedQuestion) {
  std::string status, searched;
  h.keys("Alt+A N").type("aviso").keys("Enter");  // Novo: AVISO.TXT, width 80
  h.type("Caro").keys("Alt+E I").type("2").keys("Enter").type(",");  // field 2 with its blanks
  h.keys("Alt+A S");                                                  // Salvar
  h.keys("Alt+E F").type("5").keys("Enter Enter").type("136").keys("Enter Enter Enter Enter");  // left 5, total 136
  h.keys("Ctrl+PgUp Alt+E B").type("Nome").keys("Enter");  // from the start of the text
  h.when_idle([&](term::HeadlessBackend&) {
    if (searched.empty()) {
      searched = ui.message();
      status = u8(h.shown().row_text(23));
      h.keys("Esc S S");  // "Sair do Editor ?" yes; modified: save
    }
  });
  EDITEXT(ui, s, "");
  const std::string hb = "\xB2\xB3", he = "\xB3\xB2";
  EXPECT_EQ(file("AVISO.TXT"), hb + "  5  0131" + "66 0 0" + he + "Caro \xAENome\xAF ,\r\n");
  EXPECT_EQ(searched, "Busca OK.");
  EXPECT_NE(status.find("Arquivo: aviso.txt"), std::string::npos) << status;
  EXPECT_NE(status.find("Linha:      1Coluna: 7"), std::string::npos) << status;
  EXPECT_TRUE(boxed("O arquivo aviso.txt foi modificado. Gravar?"));
}

TEST_F(LetterScreens, OverWideFormatRefusedAndUnchangedLetterNotWritten) {
  put("CARTA.TXT", "Texto\r\n");
  h.keys("Alt+E F").type("0").keys("Enter Enter").type("1000").keys("Enter Enter Enter Enter");
  h.keys("Enter Esc");  // the refusal box, then the form left
  h.keys("Alt+A S");    // nothing changed
  h.keys("Esc S");
  EDITEXT(ui, s, "carta");
  EXPECT_TRUE(boxed("Largura da linha acima de 999 colunas"));
  EXPECT_EQ(file("CARTA.TXT"), "Texto\r\n");
  EXPECT_EQ(u8(ui.message()), "O arquivo não foi modificado. Não será gravado.");
}

TEST_F(LetterScreens, LetterOfARunTypedOrChosenFromTheList) {
  put("aviso.txt", "a");
  put("RECIBO.TXT", "r");
  h.type("recibo").keys("Enter");
  EXPECT_EQ(PEGA_CARTA(ui, s), dir.path() + "/RECIBO.TXT");
  h.keys("F1 Down Enter");  // the list is in name order: RECIBO.TXT, aviso.txt
  EXPECT_EQ(PEGA_CARTA(ui, s), dir.path() + "/aviso.txt");
  h.type("nada").keys("Enter Enter");
  EXPECT_EQ(PEGA_CARTA(ui, s), std::nullopt);
  EXPECT_TRUE(boxed("Carta não encontrada!"));
  h.keys("Enter");
  EXPECT_EQ(PEGA_CARTA(ui, s), std::nullopt);  // empty: the run is cancelled
}

}  // namespace
}  // namespace kardo::print
