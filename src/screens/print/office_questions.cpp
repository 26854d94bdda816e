/*
 * Asks the report-specific questions before a run and stores each answer as text in the run's
 * options map, under keys such as "status", "order", "months", "tax", "register", "labels",
 * "condensed", "responsible", "user", "page", "balance" and "summary". office_options picks the
 * questions by the selected kind, and cash_book_questions adds the month options of the two cash
 * books. Most questions go through `numbers`, a dialog of two-digit fields that reads again until
 * its check returns an empty message. Esc at any step makes the caller return false, so no run
 * starts. The label geometry also writes margin, top offset and label lines back into the
 * terminal's CONFIG record and stores it.
 */
#include "screens/print/office_questions.h"

#include "base/codepage.h"
#include "base/xtext.h"
#include "print/office_reports.h"
#include "store/configura.h"
#include "term/keys.h"
#include "ui/field.h"

namespace kardo::print {

using namespace base::literals;
namespace k = term::key;

namespace {

// A dialog of numbered questions, one a row, each a number field of two digits after its
// label; the answers, nullopt on Esc. `valid` sees all the answers when the last is given.
std::optional<std::vector<int>> numbers(ui::Ui& ui, const std::string& caption, const std::vector<std::string>& labels,
                                        std::vector<int> values, std::vector<std::string> above = {},
                                        const std::function<std::string(const std::vector<int>&)>& valid = {}) {
  // The box must fit the caption, each label plus 4 columns for the gap and the two-digit field,
  // and each text line above. For example, "Imprimir" (8) and "do mês" (6+4=10) give a width of
  // 10.
  size_t width = caption.size();
  for (const auto& l : labels) width = std::max(width, l.size() + 4);
  for (const auto& l : above) width = std::max(width, l.size());
  const int rows = int(labels.size() + above.size());
  // One row per text line and question plus the frame: with 2 questions and no text the box runs
  // from row 8 to row 11.
  ui::Dialog box(ui, {8, 10, 8 + rows + 1, 10 + int(width) + 3}, caption);
  const term::Rect in = box.inside();
  const auto colour = static_cast<unsigned char>(ui.colours().COR_TEL1);
  for (size_t i = 0; i < above.size(); ++i) ui.screen().write(in.top + int(i), in.left + 1, above[i], colour);
  std::vector<ui::Field> f;
  for (size_t i = 0; i < labels.size(); ++i) {
    const int row = in.top + int(above.size() + i);
    ui.screen().write(row, in.left + 1, labels[i], colour);
    // The field starts one column past the end of its label, because labels are written from
    // in.left + 1.
    f.push_back(ui::Field::Number(row, in.left + 2 + int(labels[i].size()), values[i], 2, 0, "99"));
  }
  // The same field vector is read on every pass, so a refused answer comes back with what was
  // typed rather than the initial values.
  for (;;) {
    ui::Reader reader(ui, f);
    if (reader.run() == k::ESC) return std::nullopt;
    // The fields have no decimals, so whole() is the whole answer.
    for (size_t i = 0; i < f.size(); ++i) values[i] = int(f[i].number.whole());
    const std::string wrong = valid ? valid(values) : std::string();
    if (wrong.empty()) return values;
    ui.AVISOSN({wrong}, base::BOX_ERROR);
  }
}

// ESCOLHE_MES: the box "Imprimir" and the months: "all", "M" or "M1-M2"; nullopt on Esc.
std::optional<std::string> month_choice(ui::Ui& ui) {
  base::Box b;
  b.mode = base::BOX_BUTTONS;
  b.caption = "Imprimir";
  b.lines = {"Imprimir"};
  b.buttons = {"Todos os meses", "Somente o Mês"_cps, "Faixa de meses"};
  const std::string which = ui.AVISOSN(b);
  // Button "1" is every month. Any answer other than "2" or "3", Esc included, ends the question.
  if (which == "1") return "all";
  if (which != "2" && which != "3") return std::nullopt;
  const bool one = which == "2";
  auto m = numbers(ui, "Imprimir", one ? std::vector<std::string>{"Somente o Mês"_cps} : std::vector<std::string>{"do mês"_cps, "ao    "},
                   one ? std::vector<int>{1} : std::vector<int>{1, 12}, {}, [](const std::vector<int>& v) {
                     for (int x : v)
                       if (x < 1 || x > 12) return std::string("Informe um mês de 1 a 12"_cps);
                     return v.size() == 2 && v[1] < v[0] ? "O mês final não pode ser menor que o inicial."_cps : std::string();
                   });
  if (!m) return std::nullopt;
  // One month gives "7", a range gives "3-5". cash_book_questions relies on this form.
  return one ? std::to_string((*m)[0]) : std::to_string((*m)[0]) + "-" + std::to_string((*m)[1]);
}

// "Sim - Todos os Estatus" / "Não - Uma faixa de Estatus" and the range; false on Esc.
bool status_question(ui::Ui& ui, RunSettings& r) {
  const std::string answer =
      ui.AVISOSN({"Sim - Todos os Estatus", "Não - Uma faixa de Estatus"_cps}, base::BOX_YES_NO_CANCEL, "Estatus");
  // The comma expression stores "all" and then returns true.
  if (answer == "S") return r.options["status"] = "all", true;
  if (answer != "N") return false;
  auto range = numbers(ui, "Faixa de Estatus", {"Do estatus ", "ao         "}, {1, 1}, {},
                       [](const std::vector<int>& v) -> std::string {
                         // Only the lower bound and the order are checked here, so 0 as the first
                         // status is refused while the same end value is accepted, giving e.g.
                         // "4-4".
                         if (v[0] < 1) return "Informe um estatus de 1 a 99";
                         if (v[1] < v[0]) return "O estatus final não pode ser menor que o inicial."_cps;
                         return "";
                       });
  if (!range) return false;
  r.options["status"] = std::to_string((*range)[0]) + "-" + std::to_string((*range)[1]);
  return true;
}

// "Configura a etiqueta": margin, top offset, lines per label, lines per page. The window
// starts from the terminal's last answers (CONFIG's MARESQ, INIFOL, LINETI), which it keeps;
// the page lines of labels are not the sheet length NRO_LIN and start at 60.
bool geometry_question(ui::Ui& ui, store::Session& s, RunSettings& r, int label_lines) {
  // A stored label height under 5 is treated as unset, and the kind's default (9 or 6) is offered
  // instead.
  const int stored_label = int(s.config.LINETI.whole());
  auto g = numbers(ui, "Configura a etiqueta",
                   {"Informe a distância da margem esquerda "_cps, "Informe a distância do inicio da folha "_cps,
                    "Informe o número de linhas da etiqueta "_cps, "Informe o número de linhas da página   "_cps},
                   {int(s.config.MARESQ.whole()), int(s.config.INIFOL.whole()),
                    stored_label >= 5 ? stored_label : label_lines, 60},
                   {}, [](const std::vector<int>& v) -> std::string {
                     return v[2] < 5 || v[3] < 5 ? "Informe ao menos 5 linhas"_cps : "";
                   });
  if (!g) return false;
  const auto& v = *g;
  // The option reads "margin,top,label lines,page lines", for example "2,1,6,60".
  r.options["labels"] =
      std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "," + std::to_string(v[3]);
  // Only the first three answers are kept in CONFIG; the page lines start at 60 on every run.
  s.config.MARESQ = v[0], s.config.INIFOL = v[1], s.config.LINETI = v[2];
  // A failed store only warns: the answers are already in the run's options and still apply.
  if (base::Status st = store::store_config(s); !st)
    ui.AVISOSN({"Configuração não foi gravada:"_cps, st.message()}, base::BOX_ERROR);
  return true;
}

bool register_questions(ui::Ui& ui, store::Session& s, RunSettings& r) {
  // Sheet kind 1 is labels; the condensed and geometry questions come only for labels on the NAO
  // DOS printer.
  const bool labels = r.sel.QUEMOD == 1;
  if (labels && r.nao_dos) {
    const std::string reduce = ui.AVISOSN({"Reduz os caracteres para imprimir etiquetas?"}, base::BOX_YES_NO);
    r.options["condensed"] = reduce == "S" ? "S" : "N";
    if (!geometry_question(ui, s, r, 6)) return false;
  }
  // A single-taxpayer run is never asked for an order and prints by CPF.
  int order = BY_CPF;
  if (r.sel.QUECON != INDIVIDUAL) {
    auto o = numbers(ui, "Ordem de impressão"_cps, {" Digite o numero: "}, {0},
                     {"Informe a ordem de impressão"_cps, "escolhendo um dos nros abaixo", "(1) por CPF", "(2) pelo nome",
                      "(3) pelo Status", "(4) pelo Mês do Nascimento"_cps, "(5) pelo valor do imposto",
                      "(6) pelo valor cobrado"},
                     [](const std::vector<int>& v) { return v[0] > 6 ? std::string("Informe de 1 a 6") : ""; });
    // The field starts at 0 and the check only refuses values over 6, so leaving 0 counts as
    // giving up, like Esc.
    if (!o || (*o)[0] == 0) return false;
    order = (*o)[0];
    if (order == BY_BIRTH_MONTH) {
      auto months = month_choice(ui);
      if (!months) return false;
      // "all" months leaves the option unset, so only a month or a range restricts the birth-month
      // order.
      if (*months != "all") r.options["months"] = *months;
    }
  }
  r.options["order"] = std::to_string(order);
  if (!status_question(ui, r)) return false;
  // The answer is stored as "1" to "4". Anything outside that range is refused and read again.
  auto tax = numbers(ui, "Impostos", {" Digite o numero: "}, {1},
                     {"Informe com quais impostos ", "escolhendo um dos nros abaixo", "1) Independe o imposto ",
                      "2) Apenas os isentos   ", "3) Somente c/devolução "_cps, "4) Somente c/Imposto   "},
                     [](const std::vector<int>& v) { return v[0] < 1 || v[0] > 4 ? std::string("Informe de 1 a 4") : ""; });
  if (!tax) return false;
  r.options["tax"] = std::to_string((*tax)[0]);
  // This is the default, which labels and orders past BY_STATUS always keep. Only the other cases
  // are asked for summary or complete.
  r.options["register"] = "complete";
  if (!labels && order <= BY_STATUS) {
    const std::string kind = ui.AVISOSN({"Selecione escolhendo: ", "Sim para o Cadastro resumido   ",
                                         "Não para o Cadastro completo  "_cps},
                                        base::BOX_YES_NO_CANCEL);
    // Cancel or Esc in the yes/no/cancel box ends the whole run.
    if (kind != "S" && kind != "N") return false;
    r.options["register"] = kind == "S" ? "summary" : "complete";
  }
  return true;
}

// A line of text typed in a small window; nullopt on Esc.
std::optional<std::string> typed(ui::Ui& ui, const std::string& prompt, int width, bool capitals) {
  // The box spans rows 10 to 12 and is wide enough for the prompt, the field and the frame.
  ui::Dialog box(ui, {10, 8, 12, 8 + int(prompt.size()) + width + 3}, "");
  const term::Rect in = box.inside();
  ui.screen().write(in.top, in.left + 1, prompt, static_cast<unsigned char>(ui.colours().COR_TEL1));
  std::vector<ui::Field> f{ui::Field::Text(in.top, in.left + 1 + int(prompt.size()), std::string(size_t(width), ' '),
                                           width, capitals ? "@!" : "")};
  ui::Reader reader(ui, f);
  if (reader.run() == k::ESC) return std::nullopt;
  std::string text(base::ALLTRIM(f[0].text));
  return capitals ? base::UPPER(text) : text;
}

}  // namespace

bool office_options(ui::Ui& ui, store::Session& s, RunSettings& r) {
  // Kinds without a case here have no questions and always go ahead.
  switch (r.sel.QUEIMP) {
    case NOTES:
      return status_question(ui, r);
    case REGISTER:
      return register_questions(ui, s, r);
    case INCOME_STATEMENT: {
      // With no income statements to print, the explanatory lines are shown and the run is
      // refused.
      if (!income_statements_exist(s)) {
        ui.AVISOSN(income_statements_missing_lines(), base::BOX_ERROR);
        return false;
      }
      auto who = typed(ui, "Informe nome do Responsavel: ", 40, false);
      if (!who) return false;
      r.options["responsible"] = *who;
      return true;
    }
    case DISC_LABELS:
      // The geometry is asked only for sheet kinds 1 and 2 on the NAO DOS printer, starting from 9
      // label lines for kind 1 and 6 for kind 2. Every other case goes ahead at once.
      return r.sel.QUEMOD > 2 || !r.nao_dos || geometry_question(ui, s, r, r.sel.QUEMOD == 1 ? 9 : 6);
    case USER_REPORT: {
      const std::string all = ui.AVISOSN({"Relatório de todos usuários?"_cps}, base::BOX_YES_NO_CANCEL);
      // "S" leaves "user" unset, which means every user. "N" asks for one name in capitals.
      if (all == "S") return true;
      if (all != "N") return false;
      auto user = typed(ui, "Informe o nome do Usuário:"_cps, 22, true);
      if (!user) return false;
      r.options["user"] = *user;
      return true;
    }
    default:
      return true;
  }
}

bool cash_book_questions(ui::Ui& ui, RunSettings& r) {
  // Kinds other than the two cash books pass untouched.
  if (r.sel.QUEIMP != CASHBOOK && r.sel.QUEIMP != RURAL_CASHBOOK) return true;
  auto months = month_choice(ui);
  if (!months) return false;
  r.options["months"] = *months;
  // A single month is text like "7" without a dash. std::stoi reads "3-5" as 3 and stops at the
  // dash, so `first` is the first month of a range.
  const bool one = *months != "all" && months->find('-') == std::string::npos;
  const int first = *months == "all" ? 1 : std::stoi(*months);
  auto yes = [&](const std::string& question) {
    return ui.AVISOSN({question}, base::BOX_YES_NO) == "S" ? "yes" : "no";
  };
  // One month always has a page of its own; the balance brought forward needs earlier months.
  r.options["page"] = one ? "yes" : yes("Avança página em cada mês ?"_cps);
  // A balance brought forward needs an earlier month: "3-5" asks the question, while "all", "1" or
  // "1-4" set "no" without asking.
  r.options["balance"] = first > 1 ? yes("Calcula e Imprime saldo anterior ?") : "no";
  r.options["summary"] = r.sel.QUEIMP == RURAL_CASHBOOK ? yes("Deseja imprimir o Resumo de Todos os meses?") : "no";
  return true;
}

}  // namespace kardo::print
