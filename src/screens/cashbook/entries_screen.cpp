#include "screens/cashbook/entries_screen.h"

#include <optional>
#include <vector>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "browse/lists.h"
#include "cashbook/chart.h"
#include "cashbook/entries.h"
#include "cashbook/posting.h"
#include "decl/open_marks.h"
#include "decl/workset.h"
#include "ids/checks.h"
#include "ids/ids.h"
#include "screens/cashbook/grids.h"
#include "screens/decl/registered.h"
#include "term/keys.h"
#include "ui/field.h"
#include "ui/screen_operator.h"

namespace kardo::cashbook {

using namespace base::literals;
namespace k = term::key;
using base::Code;
using base::Decimal;
using base::Status;

namespace {

// What the operator is told while another terminal has the taxpayer open.
std::vector<std::string> open_on(const std::string& terminal) {
  return {"Esse contribuinte está aberto no terminal "_cps + terminal + ".",
          "Os lançamentos não podem ser incluídos nem transferidos."_cps};
}

// A refusal of the engine: the terminal that has the taxpayer open when that is the cause.
void tell_failure(ui::Ui& ui, store::Session& s, const std::string& cpf, std::string_view headline, const Status& st) {
  if (st.code() == Code::LOCKED) {
    if (auto others = decl::open_elsewhere(s, cpf); !others.empty()) {
      ui.AVISOSN(open_on(others.back()), base::BOX_ERROR);
      return;
    }
  }
  ui.AVISOSN(base::explain(headline, st), base::BOX_ERROR);
}

// The values of the entry window, kept from one entry to the next.
struct Typed {
  std::string code;         // 4 digits
  std::string source;       // 60
  Decimal value;
  std::string number;       // as typed: digits under a picture, free text otherwise
  Decimal first, last;
  std::string dependant;    // 11 digits
  std::string description;  // 50
};

// The window "Criando Lancamentos" and its fields.
class EntryWindow {
 public:
  EntryWindow(ui::Ui& ui, store::Session& s, const std::string& cpf, const Chart& chart)
      : ui_(ui), s_(s), cpf_(cpf), chart_(chart), dlg_(ui, {5, 1, 16, 78}, "Criando Lancamentos"), in_(dlg_.inside()) {
    label(0, 0, " Código  Conta"_cps);
    label(2, 0, "Fonte Pag.");
    label(4, 1, "Valor");
    label(4, kNumberCol, "CPF/CNPJ");
    label(4, kFirstCol - 2, "do mês"_cps);
    label(4, kLastCol - 2, "até o mês"_cps);
    label(4, kDependantCol, "CPF do dependente");
    label(7, 0, "Descricao:");
  }

  void run() {
    for (;;) {
      if (!ask_code()) return;
      for (;;) {
        if (!base::UPPER(last_saved_).starts_with("2")) t_.number.clear();
        if (ask_fields() == k::ESC) break;  // back to the code
        const std::string answer = ui_.AVISOSN({" Confirma ? "}, base::BOX_YES_NO_CANCEL);
        if (answer == "N") continue;
        if (answer != "S") return;
        if (save()) {
          // The next entry's fields as they will be asked: amount, months and description cleared.
          if (!base::UPPER(last_saved_).starts_with("2")) t_.number.clear();
          draw_fields();
          break;
        }
      }
    }
  }

 private:
  static constexpr int kNumberCol = 17, kFirstCol = 38, kLastCol = 48, kDependantCol = 57;

  void label(int row, int col, std::string_view text) { ui_.screen().write_chars(in_.top + row, in_.left + col, text); }
  void show_name(std::string_view name) { label(1, 8, base::PADR(base::SUBSTR(name, 0, 50), 50)); }

  // Step 1: the account code; F1 lists the chart. False on Esc.
  bool ask_code() {
    std::vector<ui::Field> f{ui::Field::Text(in_.top + 1, in_.left + 1, base::PADR(t_.code, 4), 4, "@r 9.999")};
    f[0].hint = "F1 - Lista das contas";
    f[0].valid = [&](ui::Field& v) {
      AccountCheck found = VE_CONTA(chart_, v.text);
      if (!found.account) {
        ui_.AVISOSN({found.message}, base::BOX_ERROR);
        show_name("");
        return false;
      }
      take(*found.account);
      return true;
    };
    ui::Reader::Options o;
    o.on_key = [&](int key, ui::Reader& r) {
      if (key != k::F1) return false;
      if (auto picked = browse::GERAL(ui_, s_, lookup_, "M->CDCONTA"); picked && picked->count("CDCONTA")) {
        r.field().text = base::PADR(picked->at("CDCONTA"), 4);
        r.reload();
      }
      return true;
    };
    ui::Reader r(ui_, f, o);
    if (r.run() == k::ESC) return false;
    t_.code = std::string(base::ALLTRIM(f[0].text));
    return account_ != nullptr;
  }

  // VE_CONTA's account taken: its flags, the fields it does not ask for blanked, its name shown.
  void take(const Account& a) {
    account_ = &a;
    if (!a.source) t_.source.clear();
    if (!a.describe) t_.description.clear();
    if (a.monthly) t_.first = t_.last = Decimal();
    show_name(a.name);
  }

  // The entry fields for the account `a` from the values kept, with what each asks; the
  // CPF/CNPJ under the picture the account's flags give it.
  std::vector<ui::Field> entry_fields(const Account& a) const {
    const int row = in_.top + 5;
    // The CPF/CNPJ by the account's flags: free for either, pictured for one of them.
    std::string number_mask = "@s18";
    int number_width = 18;
    std::string number = t_.number;
    if (a.cpf != a.cnpj) {
      number_width = a.cpf ? 11 : 14;
      number_mask = a.cpf ? "@r 999.999.999-99" : "@r 99.999.999/9999-99";
      number = ids::TIRA_PONTO(number);
    }
    if (!a.cpf && !a.cnpj) number.clear();
    std::vector<ui::Field> f{
        ui::Field::Text(in_.top + 3, in_.left + 1, base::PADR(t_.source, 60), 60),
        ui::Field::Number(row, in_.left + 1, t_.value, 11, 2, "@Ez 99,999,999.99"),
        ui::Field::Text(row, in_.left + kNumberCol, base::PADR(base::SUBSTR(number, 0, size_t(number_width)), size_t(number_width)),
                        number_width, number_mask),
        ui::Field::Number(row, in_.left + kFirstCol, t_.first, 2, 0, "@Z 99"),
        ui::Field::Number(row, in_.left + kLastCol, t_.last, 2, 0, "@Z 99"),
        ui::Field::Text(row, in_.left + kDependantCol, base::PADR(t_.dependant, 11), 11, "@R 999.999.999-99"),
        ui::Field::Text(in_.top + 7, in_.left + 11, base::PADR(t_.description, 50), 50)};
    f[0].when = [&a](const ui::Field&) { return a.source; };
    f[2].when = [&a](const ui::Field&) { return a.cpf || a.cnpj; };
    f[3].when = f[4].when = [&a](const ui::Field&) { return a.monthly; };
    f[6].when = [&a](const ui::Field&) { return a.describe; };
    return f;
  }

  // The fields shown without being read. The CPF/CNPJ's cells are blanked first: a pictured CPF
  // is narrower than the free or CNPJ form an earlier account drew there.
  void draw_fields() {
    if (!account_) return;
    label(5, kNumberCol, std::string(18, ' '));
    for (const ui::Field& x : entry_fields(*account_))
      ui_.screen().write_chars(x.row, x.col, base::PADR(x.on_screen(x.display()), size_t(x.shown_width())));
  }

  // Step 2: the fields the account asks for; the key that ended the read.
  int ask_fields() {
    const Account& a = *account_;
    ui::ScreenOperator op(ui_);
    label(5, kNumberCol, std::string(18, ' '));
    std::vector<ui::Field> f = entry_fields(a);
    f[2].valid = [&a, &op](ui::Field& v) {
      if (a.cpf && a.cnpj) return ids::CPFCGC(op, base::ALLTRIM(v.text), false);
      if (a.cnpj) return ids::VAL_CGC(op, base::ALLTRIM(v.text), false);
      return ids::VAL_CPF(op, base::ALLTRIM(v.text), false).ok;
    };
    // VEDAT: a refused month keeps the cursor without a message.
    f[3].valid = [&a](ui::Field& v) { return VEDAT(a.page, int(v.number.whole()), false, 0); };
    f[4].valid = [&a, &f](ui::Field& v) {
      return VEDAT(a.page, int(v.number.whole()), true, int(f[3].number.whole()));
    };
    f[5].valid = [&op](ui::Field& v) { return ids::VAL_CPF(op, base::ALLTRIM(v.text), false).ok; };
    ui::Reader r(ui_, f);
    const int key = r.run();
    // Esc keeps what the fields held before; anything else takes what was typed.
    if (key != k::ESC) {
      t_.source = base::RTRIM(f[0].text);
      t_.value = f[1].number;
      if (a.cpf || a.cnpj) t_.number = base::ALLTRIM(f[2].text);
      t_.first = f[3].number;
      t_.last = f[4].number;
      t_.dependant = base::ALLTRIM(f[5].text);
      t_.description = base::RTRIM(f[6].text);
    }
    return key;
  }

  // Step 3 after "Sim": the checks in their order, then the entry written. False keeps the
  // operator on the fields with what was typed.
  bool save() {
    ui::ScreenOperator op(ui_);
    Entry e;
    e.CPF = cpf_;
    e.CDCONTA = t_.code;
    e.DESCONTA = t_.source;
    e.VALODESP = t_.value;
    e.NROCGCCPF = t_.number;
    e.MESINI = t_.first;
    e.MESFIM = t_.last;
    e.CPFDEPEN = t_.dependant;
    e.DESCRI = t_.description;
    if (std::string refused = check_entry(op, chart_, e); !refused.empty()) {
      ui_.AVISOSN({refused}, base::BOX_ERROR);
      return false;
    }
    if (Status st = add_entry(s_, e); !st) {
      tell_failure(ui_, s_, cpf_, "O lançamento não foi gravado."_cps, st);
      return false;
    }
    last_saved_ = t_.code;
    t_.value = t_.first = t_.last = Decimal();
    t_.description.clear();
    return true;
  }

  ui::Ui& ui_;
  store::Session& s_;
  const std::string& cpf_;
  const Chart& chart_;
  ui::Dialog dlg_;
  term::Rect in_;
  browse::LookupState lookup_;
  const Account* account_ = nullptr;
  Typed t_;
  std::string last_saved_;  // the code of the last entry saved in this run
};

void transfer(ui::Ui& ui, store::Session& s, const std::string& cpf) {
  ui.message_line("Transferindo os lançamentos para a declaração..."_cps);
  auto report = Transferir(s, cpf, true);
  ui.message_line("");
  if (!report) {
    tell_failure(ui, s, cpf, "Os lançamentos não foram transferidos."_cps, report.status());
    return;
  }
  ui.AVISOSN(closing_box(*report), base::BOX_INFO);
}

}  // namespace

void LANCAR(ui::Ui& ui, store::Session& s, const std::string& cpf) {
  auto chart = read_chart(s);
  if (!chart) {
    ui.AVISOSN(base::explain("O plano de contas não pôde ser lido."_cps, chart.status()), base::BOX_ERROR);
    return;
  }
  EntryWindow(ui, s, cpf, *chart).run();
}

void LANCAMEN(ui::Ui& ui, store::Session& s, const std::string& cpf, const std::string& name) {
  // Another terminal has the taxpayer open: its save would not know of what is done here.
  const std::vector<std::string> others = decl::open_elsewhere(s, cpf);
  const bool looking_only = !others.empty();
  if (looking_only) {
    ui.AVISOSN(open_on(others.back()), base::BOX_ERROR);
  } else {
    // Marked open as a declaration is opened; a declaration of this taxpayer that ended
    // abnormally on this terminal is never loaded over.
    auto unsaved = decl::unsaved_work_set(s);
    if (unsaved && unsaved->cpf == cpf && unsaved->folder == s.folders.LOCARQ) {
      ui.AVISOSN({"A declaração desse contribuinte não terminou corretamente."_cps,
                  "Abra-a em Declaração para recuperar as últimas informações."_cps},
                 base::BOX_ERROR);
      return;
    }
    decl::Declaration d;
    const Status st = decl::INIC_VAR(s, d, cpf, {});
    ui.message_line("");  // the loading's own message ("Reprocessando...") is not this screen's
    if (!st) {
      if (st.code() != Code::CANCELLED)
        ui.AVISOSN(base::explain("Os lançamentos não puderam ser abertos."_cps, st), base::BOX_ERROR);
      return;
    }
  }
  {
    const std::string caption = base::SUBSTR("Lancamentos para " + std::string(base::RTRIM(name)), 0, 56);
    ui::Dialog dlg(ui, {8, 10, 16, 69}, caption);
    const term::Rect in = dlg.inside();
    const char* items[] = {"Lancar", "Transferir", "Visualizar", "Modificar", "Sair"};
    ui::WindowTable& w = ui.windows();
    const ui::Colours& c = ui.colours();
    ui::Chooser chooser;
    chooser.OPCOES = "LTVMS";
    chooser.MENSMENU = {"Inclui lançamentos"_cps, "Transfere os lançamentos para a declaração"_cps,
                        "Mostra os lançamentos do contribuinte"_cps, "Altera o plano de contas", "Volta ao menu"};
    for (;;) {
      w.REDEFJAN(5, c.COR_TEL1, c.COR_TEL2, c.COR_TEL3, in.top + 1, in.left + 20, in.top + 5, in.left + 37, 0);
      w.ABREJAN(5);
      std::string text;
      for (const char* item : items) text += base::PADR(std::string(" ") + item, 18);
      w.ESCRJAN(5, text);
      const int item = ui.ESC_OPCAO(5, 5, 1, 18, 0, true, false, chooser);
      if (item == 0 || item == 5) break;
      if (looking_only && (item == 1 || item == 2)) {
        ui.AVISOSN(open_on(others.back()), base::BOX_ERROR);
        continue;
      }
      switch (item) {
        case 1: LANCAR(ui, s, cpf); break;
        case 2: transfer(ui, s, cpf); break;
        case 3: view_entries(ui, s, cpf); break;
        case 4: edit_chart(ui, s); break;
      }
    }
  }
  if (looking_only) return;
  if (Status st = decl::clear_open_mark(s, cpf); !st)
    ui.AVISOSN(base::explain("O contribuinte continua marcado como aberto neste terminal."_cps, st), base::BOX_ERROR);
}

void cashbook_command(ui::Ui& ui, store::Session& s) {
  decl::ScreenContext c{ui, s, {}, {}};
  auto chosen = decl::choose_registered(c);
  s.close_slot(9);
  if (!chosen) return;
  LANCAMEN(ui, s, chosen->cpf, chosen->name);
}

}  // namespace kardo::cashbook
