// Choosing the taxpayer: the selection window with the CPF and name entry and the keys of the
// register lists, recovery, corrected taxes, details, folders, the rural filter and pending
// errors; the search in the other listed folders; the open-elsewhere warning; the selection
// loop that opens, runs and closes one declaration after another.
#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "base/year.h"
#include "screens/decl/details.h"
#include "screens/decl/screens.h"
#include "screens/decl/registered.h"

#include "screens/check/housekeeping_screens.h"
#include "screens/check/screens.h"
#include "decl/open_marks.h"
#include "decl/workset.h"
#include "ids/checks.h"
#include "ids/ids.h"
#include "browse/folders.h"
#include "browse/lists.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/files.h"
#include "term/keys.h"
#include "ui/field.h"
#include "xbase/keyexpr.h"

namespace kardo::decl {
namespace {

using namespace base::literals;
using base::Status;
namespace k = term::key;

std::string trim(std::string_view s) { return std::string(base::ALLTRIM(s)); }

std::string same_folder_key(const std::string& folder) { return base::UPPER(store::without_slash(folder)); }

// The register of the current folder, open in slot 9 with the order asked.
xbase::Table* open_register(store::Session& s, int order) {
  if (!store::ABERTURA(s, 9)) return nullptr;
  s.current = 9;
  xbase::Table* t = s.table(9);
  t->set_order(order);
  return t;
}

std::string field(xbase::Table& t, const char* name) { return std::string(base::RTRIM(t.text(t.field_index(name)))); }

// The register list in name (2), CPF (1) or status (3) order, with the taxpayer's details on F6
// and pending errors on F11.
std::optional<std::map<std::string, std::string>> register_list(ScreenContext& c, int order) {
  browse::BrowseKeyHook keys = [&c](int key, xbase::Table& t) {
    if (key == k::F6) {
      show_details(c, field(t, "CPF"));
      return true;
    }
    if (key == k::F11) {
      show_pending_errors(c, field(t, "CPF"));
      return true;
    }
    return false;
  };
  if (order == 1) return browse::GERAL1(c.ui, c.s, c.lookup, keys);
  if (order == 3) return browse::GERAL4(c.ui, c.s, c.lookup, keys);
  return browse::GERAL5(c.ui, c.s, c.lookup, keys);
}

// The operator's choice in the selection window.
struct Choice {
  std::string cpf, name;
  bool recover = false;       // the work set as last worked
  bool new_taxpayer = false;  // not registered in any folder: registered now
};

// The selection window: CPF, name and folder of the taxpayer.
class SelectionWindow {
 public:
  explicit SelectionWindow(ScreenContext& c) : c_(c), dlg_(c.ui, {6, 6, 14, 73}, "Seleção do Contribuinte"_cps) {
    in_ = dlg_.inside();
  }
  term::Rect inside() const { return in_; }
  void show(const std::string& cpf, const std::string& name) {
    const uint8_t colour = uint8_t(c_.ui.colours().COR_TEL1);
    std::string shown = cpf;
    if (auto p = ids::Cpf::parse(cpf)) shown = p->display();
    c_.ui.screen().write(in_.top + 1, in_.left + 10, base::PADR(shown, 14), colour);
    c_.ui.screen().write(in_.top + 2, in_.left + 10, base::PADR(name.substr(0, 50), 50), colour);
    labels();
  }
  void labels() {
    const uint8_t colour = uint8_t(c_.ui.colours().COR_TEL1);
    c_.ui.screen().write(in_.top + 1, in_.left + 1, "CPF.....:", colour);
    c_.ui.screen().write(in_.top + 2, in_.left + 1, "Nome....:", colour);
    c_.ui.screen().write(in_.top + 3, in_.left + 1, "Pasta...: " + base::PADR(store::without_slash(c_.s.folders.LOCARQ).substr(0, 55), 55),
                         colour);
  }

 private:
  ScreenContext& c_;
  ui::Dialog dlg_;
  term::Rect in_;
};

// The open-elsewhere warning and the recovery question of a registered taxpayer; false when
// the operator gave up. `choice.recover` may be set.
bool open_mark_questions(ScreenContext& c, const std::string& nusuat, Choice& choice) {
  if (nusuat.empty()) return true;
  if (nusuat == c.s.NUSU && !choice.recover) {
    auto state = work_set_state(c.s);
    if (state && state->cpf == choice.cpf && state->folder == c.s.folders.LOCARQ && state->complete)
      choice.recover = c.ui.AVISOSN({"A declaração desse contribuinte não terminou corretamente."_cps,
                                     "Deseja recuperar as últimas informações trabalhadas?"_cps},
                                    base::BOX_YES_NO) == "S";
  }
  // Warned while another terminal still has it open, whichever opened it last.
  const std::vector<std::string> others = open_elsewhere(c.s, choice.cpf);
  if (others.empty()) return true;
  return c.ui.AVISOSN({"A declaração desse contribuinte está ou ficou aberta no terminal "_cps + others.back(),
                       "Caso tenha outra pessoa utilizando os dados daquele que salvar por último que"_cps,
                       "prevalecera. Isso pode alterar o feito naquele terminal. Continua?"_cps},
                      base::BOX_YES_NO) == "S";
}

// The CPF sought in the register (CPF order, no filter), then in the other folders; a new
// taxpayer when none has it and the operator agrees (`may_create`), else the CPF is said not to
// be found. Without `may_create` (sending a declaration) the open mark is not asked about.
std::optional<Choice> find_taxpayer(ScreenContext& c, Choice choice, bool may_create) {
  store::Session& s = c.s;
  xbase::Table* reg = open_register(s, 1);
  if (!reg) return std::nullopt;
  reg->set_filter({});
  std::string nusuat;
  if (reg->seek(choice.cpf) && reg->found()) {
    choice.name = field(*reg, "NOMECONTR");
    nusuat = field(*reg, "NUSUAT");
  } else if (auto other = BUSCA_OUTRO(s, choice.cpf, 1)) {
    choice.name = other->name;
    if ((reg = open_register(s, 1)) && reg->seek(choice.cpf) && reg->found()) nusuat = field(*reg, "NUSUAT");
  } else if (!may_create) {
    c.ui.AVISOSN({"O contribuinte não foi localizado em nenhum das pastas "_cps,
                  "indicadas. Confira o CPF e/ou a lista das pastas   "});
    return std::nullopt;
  } else {
    // The CPF is named: after F4 (the last CPF worked) the operator has not typed it.
    std::string shown = choice.cpf;
    if (auto p = ids::Cpf::parse(choice.cpf)) shown = p->display();
    if (c.ui.AVISOSN({"CPF " + shown, " Esse Contribuinte não está cadastrado  "_cps,
                      "em nenhuma das Pastas indicadas. Inclui?"_cps},
                     base::BOX_YES_NO) != "S")
      return std::nullopt;
    choice.new_taxpayer = true;
    return choice;
  }
  if (may_create && !open_mark_questions(c, nusuat, choice)) return std::nullopt;
  return choice;
}

// GET_CODIGO: the CPF (or a name) typed, a register list or a recovery; nullopt when the
// operator gave up (Esc, No).
std::optional<Choice> GET_CODIGO(ScreenContext& c, bool& rural_filter, bool may_create = true) {
  store::Session& s = c.s;
  SelectionWindow w(c);
  const term::Rect in = w.inside();
  std::vector<ui::Field> fields{ui::Field::Text(in.top + 1, in.left + 10, std::string(11, ' '), 11, "@R 999.999.999-99"),
                                ui::Field::Text(in.top + 2, in.left + 10, std::string(53, ' '), 53, "@!S50")};
  fields[0].valid = [&](ui::Field& f) {
    ids::CpfCheck chk = ids::VAL_CPF(s.op, f.text, false, 1);
    if (chk.blank_name) fields[1].text = std::string(53, ' ');
    return chk.ok;
  };
  fields[1].when = [&](const ui::Field&) { return base::is_blank(fields[0].text); };
  ui::Reader::Options options;
  options.confirm = true;  // a full CPF waits for Enter
  options.is_exit_key = [](int key) {
    return ui::Reader::usual_exit_key(key) || key == k::F1 || key == k::F2 || key == k::F3 || key == k::F4 ||
           key == k::F5 || key == k::F6 || key == k::F7 || key == k::F8 || key == k::F11;
  };
  const std::string hint = "F1=Nome F2=CPF F3=Stat F4=Rec F5=Corr F6=Det F7=Pasta F8=AAR F11=Pen";
  for (;;) {
    w.labels();
    c.ui.message_line(hint);
    ui::Reader reader(c.ui, fields, options);
    const int key = reader.run();
    c.ui.message_line("");
    const std::string cpf = trim(fields[0].text);
    Choice choice;
    auto from_list = [&](int order) -> bool {
      xbase::Table* reg = open_register(s, order);
      if (!reg) return false;
      if (rural_filter) reg->set_filter([](const xbase::Table& t) { return t.raw(t.field_index("TEMRURAL")) == "S"; });
      auto picked = register_list(c, order);
      reg->set_filter({});
      if (!picked || !picked->count("CPF") || picked->at("CPF").empty()) return false;
      choice.cpf = picked->at("CPF");
      return true;
    };
    switch (key) {
      case k::ESC:
        return std::nullopt;
      case k::F1: case k::F2: case k::F3:
        if (!from_list(key == k::F1 ? 2 : key == k::F2 ? 1 : 3)) continue;
        break;
      case k::F4: {
        auto state = work_set_state(s);
        if (!state || state->cpf.empty()) {
          c.ui.AVISOSN({"Impossível recuperar o último CPF."_cps});
          continue;
        }
        if (state->folder != s.folders.LOCARQ) {
          if (Status m = store::make_current_folder(s, state->folder); !m) {
            c.ui.AVISOSN(base::explain("Impossível recuperar o último CPF."_cps, m));
            continue;
          }
        }
        choice.cpf = state->cpf;
        choice.recover = true;
        w.show(choice.cpf, "");
        break;
      }
      case k::F5: corrected_taxes(c); continue;
      case k::F6: show_details(c, cpf); continue;
      case k::F7:
        browse::PASTAS(c.ui, s);
        continue;
      case k::F8:
        rural_filter = !rural_filter;
        if (!from_list(1)) continue;
        break;
      case k::F11:
        if (cpf.empty()) {
          if (xbase::Table* reg = open_register(s, 2); reg && !reg->eof()) show_pending_errors(c, field(*reg, "CPF"));
        } else {
          show_pending_errors(c, cpf);
        }
        continue;
      default:
        if (!cpf.empty()) {
          choice.cpf = cpf;
        } else if (!base::is_blank(fields[1].text)) {
          // A name: the register by name, soft seek; the list opens at the nearest name
          // when there is none of that beginning.
          xbase::Table* reg = open_register(s, 2);
          if (!reg) return std::nullopt;
          const std::string name = std::string(base::RTRIM(fields[1].text));
          reg->seek(xbase::key_upper(name), true);
          if (reg->found()) {
            choice.cpf = field(*reg, "CPF");
          } else {
            if (reg->eof()) reg->go_bottom();
            if (!from_list(2)) continue;
          }
        } else {
          continue;
        }
    }
    auto found = find_taxpayer(c, choice, may_create);
    if (!found) return std::nullopt;
    if (found->new_taxpayer && !base::is_blank(fields[1].text)) found->name = std::string(base::RTRIM(fields[1].text));
    w.show(found->cpf, found->name);
    return found;
  }
}

// The work order mark of the last taxpayer is cleared when the selection ends.
void clear_work_order(store::Session& s, const std::string& cpf) {
  xbase::Table* reg = open_register(s, 1);
  if (!reg || !reg->seek(cpf) || !reg->found()) return;
  if (reg->number(reg->field_index("ORDEM")).is_zero()) return;
  if (!store::REC_LOCK(s, 5)) return;
  reg->set_number(reg->field_index("ORDEM"), 0);
  reg->unlock();
}

}  // namespace

std::optional<Found> BUSCA_OUTRO(store::Session& s, const std::string& key, int order) {
  xbase::Table* list = s.table(50);
  if (!list) return std::nullopt;
  const std::string current = s.folders.LOCARQ;
  std::vector<std::string> folders;
  const int fd = list->field_index("DIRETOR");
  for (Status st = list->go_top(); st && !list->eof(); st = list->skip())
    folders.push_back(store::folder_in_use(s.folders.ARQDEF, list->text(fd)));
  const std::string register_file = "IMP09" + std::string(base::CANOATUAL) + ".DBF";
  for (const std::string& folder : folders) {
    if (folder.empty() || same_folder_key(folder) == same_folder_key(current)) continue;
    const std::string path = s.env.resolve_case(store::with_slash(folder) + register_file);
    if (!s.env.exists(path)) continue;
    s.close_slot(9);
    s.folders.LOCARQ = store::with_slash(folder);
    xbase::Table* reg = open_register(s, order);
    if (!reg) continue;
    const std::string want = order == 2 ? xbase::key_upper(key) : key;
    if (!reg->seek(want, order == 2) || !reg->found()) continue;
    Found hit{field(*reg, "CPF"), field(*reg, "NOMECONTR")};
    s.folders.LOCARQ = current;
    if (!store::make_current_folder(s, folder)) break;
    if ((reg = open_register(s, 1))) reg->seek(hit.cpf);
    return hit;
  }
  s.close_slot(9);
  s.folders.LOCARQ = current;
  open_register(s, order);
  return std::nullopt;
}

namespace {

// The register of the current folder in name order, positioned on the terminal's last CPF.
void position_on_last(store::Session& s) {
  if (xbase::Table* reg = open_register(s, 2)) {
    const std::string last = trim(s.config.ult_cpf);
    if (!last.empty()) {
      reg->set_order(1);
      reg->seek(last, true);
      reg->set_order(2);
    }
  }
}

}  // namespace

std::optional<Found> choose_registered(ScreenContext& c) {
  position_on_last(c.s);
  bool rural_filter = false;
  auto choice = GET_CODIGO(c, rural_filter, false);
  if (!choice) return std::nullopt;
  c.s.config.ult_cpf = choice->cpf;
  return Found{choice->cpf, choice->name};
}

void DECLARA(ScreenContext& c, int command) {
  if (command != 11 && command != 13 && command != 16) {
    c.ui.not_available();
    return;
  }
  store::Session& s = c.s;
  store::close_work_copies(s);
  bool rural_filter = false;
  std::string last_cpf;
  for (;;) {
    position_on_last(s);
    auto choice = GET_CODIGO(c, rural_filter);
    if (!choice) break;
    last_cpf = choice->cpf;
    s.config.ult_cpf = choice->cpf;
    if (command == 13) {
      // The check (mode 1) of a registered taxpayer; then the selection again.
      if (!choice->new_taxpayer) check::check_taxpayer(c.ui, s, choice->cpf);
      continue;
    }
    if (command == 16) {
      // Deleting one declaration ("Individual").
      store::close_all_but_mark(s);
      if (!choice->new_taxpayer) check::EXCLUI_ONE(c.ui, s, choice->cpf, choice->name);
      break;
    }

    OpenDeclaration o;
    o.PVEZ = choice->new_taxpayer;
    o.LRECUPERA = choice->recover;
    o.clock.start(s.clock());
    LoadOptions load;
    load.kind = choice->new_taxpayer ? LoadKind::NEW_TAXPAYER : LoadKind::EXISTING;
    load.recovering = choice->recover;
    Status st = INIC_VAR(s, o.d, choice->cpf, load, o.tax.engines());
    c.ui.message_line("");
    if (!st) {
      if (st.code() != base::Code::CANCELLED)
        c.ui.AVISOSN(base::explain("A declaração não pôde ser aberta."_cps, st), base::BOX_ERROR);
      continue;
    }
    if (choice->new_taxpayer && base::is_blank(o.d.vars.NOMECONTR)) o.d.vars.NOMECONTR = choice->name;
    const bool saved = run_open_declaration(c, o);
    if (saved && s.config.OPCFIM == base::Decimal(1)) break;
  }
  if (!last_cpf.empty()) clear_work_order(s, last_cpf);
  // Back to the main menu holding only the terminal's mark: the register, the work copies and
  // the look-up tables the forms opened (occupations, natures, usage log) would otherwise stay
  // open, and another terminal could neither re-index nor reorganise them.
  store::close_all_but_mark(s);
}

}  // namespace kardo::decl
