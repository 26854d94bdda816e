// The housekeeping menus run headless through MENUSELECT: declaration statuses (27), transfers
// between folders (22) and part copies (31), driven with keys; what the operator sees is read
// back from the boxes and the screen, what they did from the tables.
#include <filesystem>
#include <functional>
#include <map>

#include "base/xtext.h"
#include "decl/workset.h"
#include "menu_fixture.h"
#include "store/files.h"

namespace kardo::shell {
namespace {

namespace fs = std::filesystem;
using testing_util::u8;

constexpr const char* kAna = "11144477735";
constexpr const char* kBruno = "12345678909";
constexpr const char* kCarla = "98765432100";

class HousekeepingMenuTest : public testing_util::HeadlessMenuTest {
 protected:
  HousekeepingMenuTest() : HeadlessMenuTest("hk", base::Date(2019, 4, 10)) {}

  // A taxpayer saved in `folder` (the data folder by default) with `assets` assets and, when
  // `rural`, a rural annex with one cash-book entry.
  void add_taxpayer(const std::string& cpf, const std::string& name, int assets = 0, bool rural = false,
                    std::string folder = "", const std::function<void(decl::Declaration&)>& more = {}) {
    base::ScriptedOperator op(*clock_);
    store::Session s(op, xbase::Env::posix());
    s.NUSU = "05";
    s.folders.ARQDEF = s.folders.LOCTRAB = data_ + "/";
    s.folders.LOCARQ = (folder.empty() ? data_ : folder) + "/";
    decl::Declaration d;
    decl::LIMPVAR(d.vars);
    d.vars.CPF = cpf;
    d.vars.NOMECONTR = name;
    for (int i = 0; i < assets; ++i) {
      store::imp04::Record a;
      a.I7_2 = "BEM " + std::to_string(i + 1);
      a.I7_5 = 11;
      d.IMP04.push_back(a);
    }
    if (rural) {
      d.vars.TEMRURAL = "S", d.vars.ATV_BRASIL = "S";
      d.IMP15.emplace_back();
      store::imp19::Record c;
      c.DESCR = "VENDA DE GADO";
      c.TIPOCR = "C";
      c.VALOR = base::Decimal(900);
      c.DT_LC = base::Date(2018, 5, 2);
      d.IMP19.push_back(c);
    }
    if (more) more(d);
    ASSERT_TRUE(decl::SALVATUDO(s, d, {}, {}));
  }

  // The first box with a line holding `utf8`; nullptr when none showed it.
  const term::HeadlessBackend::BoxRecord* box(std::string_view utf8) const {
    for (const auto& b : h_.boxes())
      for (const auto& l : b.lines)
        if (u8(l).find(utf8) != std::string::npos) return &b;
    return nullptr;
  }
  // A register field of every taxpayer of `folder`, by CPF.
  std::map<std::string, std::string> registered(const std::string& folder, const char* field = "NOMECONTR") {
    store::close_all_but_mark(*s_);
    std::map<std::string, std::string> out;
    auto t = xbase::Table::open(xbase::Env::posix(), folder + "/IMP0919.DBF", xbase::Share::SHARED, true);
    if (!t) return out;
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1))
      out[(*t)->text((*t)->field_index("CPF"))] = std::string(base::ALLTRIM((*t)->raw((*t)->field_index(field))));
    return out;
  }
  // The live rows of `cpf` in table `n` of `folder`: field `field` of each.
  std::vector<std::string> rows(const std::string& folder, int n, const std::string& cpf, const char* field) {
    store::close_all_but_mark(*s_);
    std::vector<std::string> out;
    auto t = xbase::Table::open(xbase::Env::posix(), folder + "/IMP" + base::STRZERO(base::Decimal(n), 2) + "19.DBF",
                                xbase::Share::SHARED, true);
    if (!t) return out;
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1))
      if ((*t)->text((*t)->field_index("CPF")) == cpf)
        out.push_back(std::string(base::ALLTRIM((*t)->raw((*t)->field_index(field)))));
    return out;
  }
};

// 27/1: the grid lists every taxpayer with the status and its description; a status typed is
// stored in the register, one not in the office's list is refused with the way to add it.
TEST_F(HousekeepingMenuTest, StatusOfEachTaxpayer) {
  add_taxpayer(kAna, "ANA SOUZA");
  add_taxpayer(kBruno, "BRUNO LIMA");
  script({"Right Right", "7 Enter", "Down", "5 5 Enter", "Enter", "Esc", "capture:Esc", "Esc"});
  MENUSELECT(*app_, 27, 1);
  for (const char* shown : {"Alterar situação", "Nome do Contribuinte", "111.444.777-35", "BRUNO LIMA", "Transmitida"})
    EXPECT_NE(captured_.find(shown), std::string::npos) << shown << "\n" << captured_;
  EXPECT_NE(box("Status não cadastrado. Cadastre-o em \"Cadastrar status\""), nullptr);
  const auto status = registered(data_, "ESTATUS");
  EXPECT_EQ(status.at(kAna), "7");
  EXPECT_EQ(status.at(kBruno), "0");
}

// 27/2 and 27/3: a code added to the status table with its description, a code still given
// to a taxpayer kept when deleted; the protected status stored in DEFINE.
TEST_F(HousekeepingMenuTest, StatusTableAndProtectedStatus) {
  add_taxpayer(kAna, "ANA SOUZA");
  script({"Right Right", "7 Enter", "Esc", "Esc"});
  MENUSELECT(*app_, 27, 1);
  // Below the last code (07) the append row: 42 typed there, then its description; 07 in use.
  script({"Down Down Down Down", "4 2 Enter", "Right", "Enter", "type:ARQUIVADA", "Enter", "Up", "Del", "S", "Enter",
          "capture:Esc", "Esc"});
  MENUSELECT(*app_, 27, 2);
  for (const char* shown : {"Cadastrar status", "Aguardando documentos", "ARQUIVADA"})
    EXPECT_NE(captured_.find(shown), std::string::npos) << shown << "\n" << captured_;
  EXPECT_TRUE(showed("Status 07 em uso"));
  const auto codes = store::status_descriptions(*s_);
  EXPECT_EQ(codes.count(42) ? codes.at(42) : "-", "ARQUIVADA");
  EXPECT_EQ(codes.count(7) ? codes.at(7) : "-", "Transmitida");
  EXPECT_EQ(codes.size(), 5u);

  script({"capture:0 9 Enter"});
  MENUSELECT(*app_, 27, 3);
  EXPECT_NE(captured_.find("Informe o status onde uma declaração passa ser inalteravel:"), std::string::npos) << captured_;
  store::close_all_but_mark(*s_);
  auto define = xbase::Table::open(xbase::Env::posix(), data_ + "/DEFINE.DBF", xbase::Share::SHARED, true);
  ASSERT_TRUE(define);
  (*define)->go_top();
  EXPECT_EQ((*define)->number((*define)->field_index("STATRAVA")), base::Decimal(9));
}

// 22, every taxpayer moved (the folders' paths are longer than the 60 characters the dialog
// shows): a CPF the destination has is skipped and counted, the others leave
// the origin with their rows; the folder stays the current one when the operator says so.
TEST_F(HousekeepingMenuTest, TransferMovesEveryTaxpayerSkippingOnesThere) {
  const std::string dest = data_ + "/destino";
  fs::create_directories(dest);
  add_taxpayer(kAna, "ANA SOUZA", 2);
  add_taxpayer(kBruno, "BRUNO LIMA");
  add_taxpayer(kBruno, "BRUNO NO DESTINO", 0, false, dest);
  script({"S", "capture:Enter", "type:" + dest, "Enter", "T", "M", "T", "S", "3", "Enter", "N"});
  MENUSELECT(*app_, 22);
  const auto* notice = box("Para usar a transferência é preciso estar só.");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(u8(notice->caption), "Transferir declarações");
  EXPECT_NE(captured_.find("Transfere Declaração"), std::string::npos) << captured_;
  EXPECT_NE(box("Movendo   2 contribuintes da pasta:"), nullptr);
  // One closing box: what was moved, skipped and refused.
  const auto* closing = box("Saltados (CPF iguais): 1");
  ASSERT_NE(closing, nullptr);
  EXPECT_EQ(u8(closing->lines[0]), "Transferidos: 1");
  EXPECT_EQ(registered(dest), (std::map<std::string, std::string>{{kAna, "ANA SOUZA"}, {kBruno, "BRUNO NO DESTINO"}}));
  EXPECT_EQ(registered(data_), (std::map<std::string, std::string>{{kBruno, "BRUNO LIMA"}}));
  EXPECT_EQ(rows(dest, 4, kAna, "I7_2"), (std::vector<std::string>{"BEM 1", "BEM 2"}));
  EXPECT_TRUE(rows(data_, 4, kAna, "I7_2").empty());
  EXPECT_EQ(store::without_slash(s_->folders.LOCARQ), data_);
}

// 22, Esc between two taxpayers: the job asks, and "S" stops it there; the taxpayer moved
// before is whole in the destination, the next one whole in the origin.
TEST_F(HousekeepingMenuTest, TransferStoppedByEscLeavesEachTaxpayerWhole) {
  const std::string dest = data_ + "/destino";
  fs::create_directories(dest);
  add_taxpayer(kAna, "ANA SOUZA", 2);
  add_taxpayer(kBruno, "BRUNO LIMA", 1);
  // The Esc typed with the choice of what to do with CPFs found there waits for the first
  // poll, between the two taxpayers.
  script({"S", "Enter", "type:" + dest, "Enter", "T", "M", "T", "S", "3 Esc", "S", "Enter", "N"});
  MENUSELECT(*app_, 22);
  EXPECT_TRUE(showed("Abandona a"));
  const auto* closing = box("Transferidos: 1");
  ASSERT_NE(closing, nullptr);
  EXPECT_TRUE(showed("Interrompido")) << u8(closing->lines.back());
  EXPECT_EQ(registered(dest), (std::map<std::string, std::string>{{kAna, "ANA SOUZA"}}));
  EXPECT_EQ(registered(data_), (std::map<std::string, std::string>{{kBruno, "BRUNO LIMA"}}));
  EXPECT_EQ(rows(dest, 4, kAna, "I7_2"), (std::vector<std::string>{"BEM 1", "BEM 2"}));
  EXPECT_EQ(rows(data_, 4, kBruno, "I7_2"), (std::vector<std::string>{"BEM 1"}));
}

// 22, some taxpayers: none marked says how to mark; one marked "S" is copied into a new
// folder, created on request, which then becomes the current one.
TEST_F(HousekeepingMenuTest, TransferCopiesTheMarkedTaxpayer) {
  const std::string dest = data_ + "/nova";
  add_taxpayer(kAna, "ANA SOUZA", 1);
  add_taxpayer(kBruno, "BRUNO LIMA");
  script({"S", "Enter", "type:" + dest, "Enter", "S", "P", "C", "T", "Esc", "Enter"});
  MENUSELECT(*app_, 22);
  EXPECT_NE(box("Pasta nova para"), nullptr);
  EXPECT_NE(box("Nenhum contribuinte foi marcado para a transferência."), nullptr);
  EXPECT_TRUE(registered(dest).empty());

  script({"S", "Enter", "type:" + dest, "Enter", "P", "C", "T", "capture:S", "Esc", "1", "Enter", "S"});
  MENUSELECT(*app_, 22);
  EXPECT_NE(captured_.find("ANA SOUZA"), std::string::npos) << captured_;
  EXPECT_EQ(registered(dest), (std::map<std::string, std::string>{{kAna, "ANA SOUZA"}}));
  EXPECT_EQ(registered(data_).size(), 2u);
  EXPECT_EQ(rows(dest, 4, kAna, "I7_2"), (std::vector<std::string>{"BEM 1"}));
  EXPECT_EQ(store::without_slash(s_->folders.LOCARQ), dest);
}

// 31: the window names the kind, the confirmation names both taxpayers, and the assets are
// added after the destination's own; a destination not registered here ends with where to
// transfer it, nothing copied; the whole copy's confirmation says whether it takes a rural annex.
TEST_F(HousekeepingMenuTest, PartCopyConfirmsAndCopies) {
  add_taxpayer(kAna, "ANA SOUZA", 2, true);
  add_taxpayer(kBruno, "BRUNO LIMA", 1);
  add_taxpayer(kCarla, "CARLA DIAS");
  script({"type:" + std::string(kAna), "capture:Enter", "type:" + std::string(kBruno), "Enter", "S", "S", "Enter"});
  MENUSELECT(*app_, 31, 2);
  EXPECT_NE(captured_.find("Transfere parte da declaração -  Declaração de Bens"), std::string::npos) << captured_;
  const auto* confirm = box("Cópia da declaração de bens");
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(u8(confirm->lines[0]), "Confirme..");
  EXPECT_EQ(u8(confirm->lines[2]), "De   ANA SOUZA");
  EXPECT_EQ(u8(confirm->lines[3]), "para BRUNO LIMA");
  EXPECT_NE(box("Dados  transferidos"), nullptr);
  EXPECT_EQ(rows(data_, 4, kBruno, "I7_2"), (std::vector<std::string>{"BEM 1", "BEM 1", "BEM 2"}));
  EXPECT_EQ(rows(data_, 4, kBruno, "I7_0"), (std::vector<std::string>{"10", "20", "30"}));

  script({"type:" + std::string(kAna), "Enter", "type:52998224725", "Enter", "Enter"});
  MENUSELECT(*app_, 31, 3);
  const auto* missing = box("CPF Destino 529.982.247-25 não foi encontrado nessa pasta.");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(u8(missing->lines[2]), data_ + "/ para fazer essa cópia.");

  script({"type:" + std::string(kAna), "Enter", "type:" + std::string(kCarla), "Enter", "N"});
  MENUSELECT(*app_, 31, 1);
  EXPECT_NE(box("Copia completa declaração incluindo a Ativ. Rural, exceto o cadastro"), nullptr);
  script({"type:" + std::string(kBruno), "Enter", "type:" + std::string(kCarla), "Enter", "N"});
  MENUSELECT(*app_, 31, 1);
  EXPECT_NE(box("Copia completa da declaração, exceto o cadastro"), nullptr);
  EXPECT_TRUE(rows(data_, 4, kCarla, "I7_2").empty());
  EXPECT_EQ(registered(data_, "TEMRURAL").at(kCarla), "N");

  // A rural kind from a taxpayer without a rural annex stops before anything is asked.
  const size_t boxes = h_.boxes().size();
  script({"type:" + std::string(kBruno), "Enter", "type:" + std::string(kCarla), "Enter", "Enter"});
  MENUSELECT(*app_, 31, 11);
  ASSERT_EQ(h_.boxes().size(), boxes + 1);
  EXPECT_EQ(u8(h_.boxes().back().lines[0]), "O CPF original não tem Atividade Rural para ser copiado");
}

// 31/9: the estate's confirmation lists its heirs (family rows of code 100) one a line.
TEST_F(HousekeepingMenuTest, EstateCopyConfirmationListsTheHeirs) {
  add_taxpayer(kAna, "ESPOLIO DE ANA SOUZA", 0, false, "", [](decl::Declaration& d) {
    for (const char* heir : {"BRUNO LIMA", "CARLA DIAS"}) {
      store::imp03::Record r;
      r.NOMEDEPEN = heir;
      r.CODIDEPEN = 100;
      d.IMP03.push_back(r);
    }
    store::imp03::Record child;
    child.NOMEDEPEN = "NETO";
    child.CODIDEPEN = 21;
    d.IMP03.push_back(child);
  });
  script({"type:" + std::string(kAna), "Enter", "N"});
  MENUSELECT(*app_, 31, 9);
  const auto* confirm = box("Cópia dos bens do espólio com seus percentuais de heranca");
  ASSERT_NE(confirm, nullptr);
  std::vector<std::string> lines;
  for (const std::string& l : confirm->lines) lines.push_back(u8(l));
  EXPECT_EQ(lines, (std::vector<std::string>{"Confirme..", "Cópia dos bens do espólio com seus percentuais de heranca",
                                             "De   ESPOLIO DE ANA SOUZA", "para os seguintes herdeiros,", "BRUNO LIMA,",
                                             "CARLA DIAS"}));
}

// 31/13 for an origin whose rural annex has no cash book: the monthly totals are offered and,
// taken, land in the destination's totals record marked as totals only.
TEST_F(HousekeepingMenuTest, RuralCashBookOffersTheMonthlyTotals) {
  add_taxpayer(kAna, "ANA SOUZA", 0, true);
  add_taxpayer(kBruno, "BRUNO LIMA");
  {
    // Ana's cash book goes; her totals record keeps January's receipts.
    auto t = xbase::Table::open(xbase::Env::posix(), data_ + "/IMP1919.DBF", xbase::Share::EXCLUSIVE);
    ASSERT_TRUE(t);
    for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1)) ASSERT_TRUE((*t)->delete_record());
    auto totals = xbase::Table::open(xbase::Env::posix(), data_ + "/IMP1519.DBF", xbase::Share::EXCLUSIVE);
    ASSERT_TRUE(totals);
    (*totals)->go_top();
    ASSERT_TRUE((*totals)->set_number((*totals)->field_index("I3_01OR"), base::Decimal(1234)));
    ASSERT_TRUE((*totals)->commit());
  }
  script({"type:" + std::string(kAna), "Enter", "type:" + std::string(kBruno), "Enter", "S", "S", "S", "Enter"});
  MENUSELECT(*app_, 31, 13);
  EXPECT_NE(box("Faz a cópia das receitas e as despesas mensais?"), nullptr);
  EXPECT_NE(box("Dados  transferidos"), nullptr);
  EXPECT_EQ(rows(data_, 15, kBruno, "I3_01OR"), (std::vector<std::string>{"1234.00"}));
  EXPECT_EQ(rows(data_, 15, kBruno, "SO_TOTAL"), (std::vector<std::string>{"T"}));
  EXPECT_EQ(registered(data_, "TEMRURAL").at(kBruno), "S");
}

}  // namespace
}  // namespace kardo::shell
