// 51 and 52 of the main menu: whom to print (SELECIONA), the questions of the printout
// (FAZIMP), the run and the hand-over of the print file (IMP_TXT).
#include <filesystem>
#include <set>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "browse/select.h"
#include "darf/slip.h"
#include "decl/workset.h"
#include "export/lookup.h"
#include "ids/ids.h"
#include "print/darf_print.h"
#include "print/files.h"
#include "print/run.h"
#include "screens/decl/registered.h"
#include "screens/entry/choose.h"
#include "screens/entry/darf_window.h"
#include "screens/print/letter_editor.h"
#include "screens/print/office_questions.h"
#include "screens/print/print_menu.h"
#include "screens/print/send.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "tax/engines.h"
#include "term/keys.h"
#include "ui/field.h"

namespace kardo::print {

using namespace base::literals;
namespace k = term::key;

namespace {

// This is the session slot of the taxpayer register. Each user of it closes the slot right after
// use, so the next open starts fresh.
constexpr int kRegister = 9;
// The CODBENS slot is opened only while asset_codes reads it.
constexpr int kAssetCodes = 46;  // CODBENS

// These two kinds get the declaration questions of declaration_options.
bool is_declaration(int queimp) { return queimp == DECL_RECEITA || queimp == DECL_TREL; }

void error(ui::Ui& ui, std::vector<std::string> lines) { ui.AVISOSN(std::move(lines), base::BOX_ERROR); }

// --- whom to print ---------------------------------------------------------------------

std::string amount_cell(xbase::Table& t, const char* field) {
  // The mask is parsed once and shared by every cell.
  static const base::Mask mask = base::Mask::parse("@Ez 9999,999.99");
  // A register without the field gives an empty cell instead of failing.
  const int f = t.field_index(field);
  return f < 0 ? std::string() : mask.format(t.number(f), 12, 2);
}

int count_of(xbase::Table& t, const char* field) {
  const int f = t.field_index(field);
  // A missing field counts as 0 DARFs.
  return f < 0 ? 0 : int(t.number(f).whole());
}

// The marking grid over the register of the current folder: the declarations, or the DARFs
// each taxpayer has to pay with their counts and values.
browse::SelectResult mark_taxpayers(ui::Ui& ui, store::Session& s, bool darfs, bool clear_first) {
  browse::SelectOptions o;
  o.grid.page_leaves = false;
  o.grid.hint = "[F1 Ordem Nome][F2 Ordem CPF][F3 Ordem Status][Marque com S nos nomes][Esc termina]"
                "[Alt+ Marca todos][ALT- Desmarca]";
  o.orders[0] = 2;  // F1 name
  o.orders[1] = 1;  // F2 CPF
  o.orders[2] = 3;  // F3 status
  // BUSGRUPO passes true when it builds a new group. A several-taxpayer run passes false.
  o.clear_first = clear_first;
  if (!darfs) {
    o.grid.caption = "Impressão de vários contribuintes"_cps;
    o.columns = {{" CPF ", "CPF", 0, {}}, {" Nome do Contribuinte ", "NOMECONTR", 40, {}},
                 {"Status", "ESTATUS", 0, {}}, {"Selec", "IMPRE", 0, {}}};
  } else {
    o.grid.caption = "Impressão de Darf de vários contribuintes"_cps;
    auto count = [](const char* field) {
      // Counts are shown two characters wide.
      return [field](xbase::Table& t) { return base::STR(base::Decimal(count_of(t, field)), 2); };
    };
    auto value = [](const char* field) { return [field](xbase::Table& t) { return amount_cell(t, field); }; };
    o.columns = {{" CPF ", "CPF", 0, {}},
                 {" Nome do Contribuinte ", "NOMECONTR", 30, {}},
                 {"Sel", "IMPRE", 0, {}},
                 {"Deb.A.", "DEBITAUT", 0, {}},
                 {"Qt", "NRQUOTA", 2, count("NRQUOTA")},
                 {"Quota IR", "DFQUOTA", 12, value("DFQUOTA")},
                 {"Qt", "NRCLEAO", 2, count("NRCLEAO")},
                 {"Carnê Leao"_cps, "DFCLEAO", 12, value("DFCLEAO")},
                 {"Qt", "NRGCAPIT", 2, count("NRGCAPIT")},
                 {"Gan.Capital", "DFGCAPIT", 12, value("DFGCAPIT")},
                 {"Qt", "NRRVARIV", 2, count("NRRVARIV")},
                 {"R.Variável"_cps, "DFRVARIV", 12, value("DFRVARIV")}};
    // Whether Alt+ marks a row is decided by darf_mark_all_takes from the four DARF counts.
    o.markable = [](xbase::Table& t) {
      return darf_mark_all_takes(count_of(t, "NRQUOTA"), count_of(t, "NRCLEAO"), count_of(t, "NRGCAPIT"),
                                 count_of(t, "NRRVARIV"));
    };
  }
  browse::SelectResult r = browse::SELECIONA(ui, s, kRegister, o);
  // The slot is closed even after Esc, so every caller finds the register closed.
  s.close_slot(kRegister);
  return r;
}

// "Ordem de Impressão": by CPF or by name; nullopt when given up.
std::optional<bool> by_name(ui::Ui& ui) {
  base::Box b;
  b.mode = base::BOX_BUTTONS;
  b.caption = "Ordem de Impressão"_cps;
  b.lines = {"Ordem de Impressão"_cps};
  b.buttons = {" Ordenado pelo CPF       ", " Ordenado pelo Nome      "};
  const std::string answer = ui.AVISOSN(b);
  // Esc or any other answer gives nullopt. "2" means name order, so the result is true.
  if (answer != "1" && answer != "2") return std::nullopt;
  return answer == "2";
}

// "Informe nome do Grupo: " (20 characters; F1 lists the groups of the data folder).
std::optional<std::string> group_name(ui::Ui& ui, store::Session& s) {
  const std::string prompt = "Informe nome do Grupo: ";
  ui::Dialog box(ui, {10, 14, 12, 66}, "Grupo");
  const term::Rect in = box.inside();
  ui.screen().write(in.top, in.left + 1, prompt, static_cast<unsigned char>(ui.colours().COR_TEL1));
  // The field is 20 characters, matching the padding of a group chosen with F1.
  std::vector<ui::Field> f{ui::Field::Text(in.top, in.left + 1 + int(prompt.size()), std::string(20, ' '), 20)};
  f[0].hint = "F1 lista os grupos";
  ui::Reader::Options o;
  o.on_key = [&](int key, ui::Reader& r) {
    // Returning true swallows F1; any other key goes back to the reader.
    if (key != k::F1) return false;
    const std::vector<std::string> groups = list_groups(s.folders.ARQDEF);
    if (groups.empty()) {
      ui.AVISOSN({"Não há grupos criados."_cps});
      return true;
    }
    const int i = entry::choose_item(ui, groups, 0, " Grupos ");
    if (i >= 0) {
      // The chosen group replaces the field's text, padded to 20, and reload shows it in the
      // field.
      r.field().text = base::PADR(groups[size_t(i)], 20);
      r.reload();
    }
    return true;
  };
  ui::Reader reader(ui, f, o);
  if (reader.run() == k::ESC) return std::nullopt;
  std::string name(base::ALLTRIM(f[0].text));
  // A blank name is treated as giving up.
  if (name.empty()) return std::nullopt;
  return name;
}

// BUSGRUPO: a group created from the marking grid or one created before; its name, nullopt
// when given up.
std::optional<std::string> BUSGRUPO(ui::Ui& ui, store::Session& s, bool darfs) {
  const std::string answer = ui.AVISOSN({"Sim = Criar um novo grupo ", "Não = Usar um Grupo criado"_cps,
                                         "Cancela = Sair dessa opção "_cps},
                                        base::BOX_YES_NO_CANCEL, "Grupo");
  // Cancel or Esc gives up before the name is asked.
  if (answer != "S" && answer != "N") return std::nullopt;
  const bool create = answer == "S";
  auto name = group_name(ui, s);
  if (!name) return std::nullopt;
  // group_path refuses a name that cannot become a group file, and the error names it.
  base::Result<std::string> path = group_path(s.folders.ARQDEF, *name);
  if (!path) {
    error(ui, {"Nome de grupo inválido: "_cps + *name});
    return std::nullopt;
  }
  const bool exists = std::filesystem::exists(*path);
  // An existing group is used only if its file is there; nothing is marked.
  if (!create) {
    if (!exists) {
      error(ui, {group_not_found_message()});
      return std::nullopt;
    }
    return name;
  }
  // An existing group is rebuilt only after the operator confirms.
  if (exists && ui.AVISOSN({"Grupo já existente! Recriar?"_cps}, base::BOX_YES_NO) != "S") return std::nullopt;
  browse::SelectResult marked = mark_taxpayers(ui, s, darfs, true);
  // An empty register is reported, but an empty marking ends silently.
  if (marked.rows == 0) {
    ui.AVISOSN({"Não há contribuintes nesta pasta."_cps});
    return std::nullopt;
  }
  if (marked.marked == 0) return std::nullopt;
  // The CPFs are read from the register after the marking, and the slot is closed again whether or
  // not that succeeds.
  auto cpfs = exporter::register_cpfs(s, true);
  s.close_slot(kRegister);
  if (!cpfs) {
    error(ui, {cpfs.status().message()});
    return std::nullopt;
  }
  // The group file is written only after the name, the marking and the CPF list have all passed.
  if (base::Status st = write_group(*path, *cpfs); !st) {
    error(ui, {"O grupo não foi gravado:", st.message()});
    return std::nullopt;
  }
  return name;
}

// --- FAZIMP's questions ------------------------------------------------------------------

// Two codes typed into the gaps of `text` ("… do código    ao código   "); nullopt on Esc.
std::optional<std::pair<int, int>> code_range(ui::Ui& ui, const std::string& text, int low, int high,
                                              const std::function<bool(int)>& known) {
  // The first field in the blanks after the first words, the second after the last word.
  const size_t first_gap = text.find("   ");
  const size_t second_gap = text.find_last_not_of(' ') + 1;
  // The box is two columns wider than the text, plus the frame.
  ui::Dialog box(ui, {10, 10, 12, 12 + int(text.size()) + 1}, "");
  const term::Rect in = box.inside();
  ui.screen().write(in.top, in.left + 1, text, static_cast<unsigned char>(ui.colours().COR_TEL1));
  std::vector<ui::Field> f{ui::Field::Number(in.top, in.left + 1 + int(first_gap) + 1, low, 2, 0, "99"),
                           ui::Field::Number(in.top, in.left + 1 + int(second_gap) + 1, high, 2, 0, "99")};
  // Both fields share one check, which refers to low, high and known. All three live until the
  // function returns, because the reading loop stays inside it.
  for (ui::Field& field : f)
    field.valid = [&](ui::Field& v) {
      const int n = int(v.number.whole());
      // An empty `known` means any code from low to high is accepted.
      if (n < low || n > high || (known && !known(n))) {
        ui.AVISOSN({"Código inválido: "_cps + std::to_string(n)}, base::BOX_ERROR);
        return false;
      }
      return true;
    };
  for (;;) {
    ui::Reader r(ui, f);
    if (r.run() == k::ESC) return std::nullopt;
    // The fields keep their answers across passes. If the final code is below the first, a warning
    // is shown and both are read again.
    if (f[1].number >= f[0].number) return std::pair{int(f[0].number.whole()), int(f[1].number.whole())};
    ui.AVISOSN({"O código final não pode ser menor que o inicial."_cps}, base::BOX_ERROR);
  }
}

// The asset codes of the reference table CODBENS.
std::set<int> asset_codes(store::Session& s) {
  std::set<int> codes;
  // If CODBENS cannot be opened, the set is empty, and declaration_options then accepts every code
  // from 1 to 99.
  if (!store::ABERTURA(s, kAssetCodes)) return codes;
  xbase::Table& t = *s.table(kAssetCodes);
  const int f = t.field_index("CODBEM");
  // Reading stops at the end of the table, on a failed skip, or at once when CODBEM is missing.
  // Deleted records are skipped.
  for (base::Status st = t.go_top(); f >= 0 && st && !t.eof(); st = t.skip())
    if (!t.deleted()) codes.insert(int(base::CAR_TO_VAL(t.raw(f)).whole()));
  s.close_slot(kAssetCodes);
  return codes;
}

// For example, {3, 7} gives "3-7".
std::string range_text(std::pair<int, int> r) { return std::to_string(r.first) + "-" + std::to_string(r.second); }

// The declaration printout's questions; false when the operator gave up.
bool declaration_options(ui::Ui& ui, store::Session& s, RunSettings& r) {
  const int pages = r.sel.QUEPAG;
  // Page choice 7 asks between everything and payments only. Only the second answer asks for a
  // code range, without a list of known codes.
  if (pages == 7) {  // "Pagamentos/Isentos"
    base::Box b;
    b.mode = base::BOX_BUTTONS;
    b.lines = {pages_label(r.sel.QUEIMP, pages)};
    b.buttons = {" Sim - Imprime os Isentos/Trib Exclus. e Pagamentos ",
                 " Não - Imprime só Pagamentos podendo ser selecionado"_cps};
    const std::string answer = ui.AVISOSN(b);
    if (answer == "1") {
      r.options["payments"] = "all";
    } else if (answer == "2") {
      auto codes = code_range(ui, "Imprime os pagamentos do código    ao código   "_cps, 1, 99, {});
      if (!codes) return false;
      r.options["payments"] = range_text(*codes);
    } else {
      // Esc or closing the box cancels the printout.
      return false;
    }
  }
  if (pages == 8) {  // "Bens e Dívidas"
    base::Box b;
    b.mode = base::BOX_BUTTONS;
    b.lines = {pages_label(r.sel.QUEIMP, pages)};
    b.buttons = {" Sim - Imprime todos os bens       ", " Não - Imprime só determinados bens"_cps};
    const std::string answer = ui.AVISOSN(b);
    if (answer == "2") {
      // Only here are codes checked against CODBENS: a code missing from a non-empty table is
      // refused.
      const std::set<int> known = asset_codes(s);
      auto codes = code_range(ui, "Imprime os Bens do código    ao código   "_cps, 1, 99,
                              [&](int c) { return known.empty() || known.count(c) > 0; });
      if (!codes) return false;
      r.options["assets"] = range_text(*codes);
    } else if (answer != "1") {
      return false;
    }
  }
  // Only the second declaration kind, on page choices up to 5, asks about PJ income without value.
  if (r.sel.QUEIMP == DECL_TREL && pages <= 5)
    r.options["pj-without-value"] =
        ui.AVISOSN({"Imprime os rendimentos PJ (tela 1) mesmo sem valor?"}, base::BOX_YES_NO) == "S" ? "S" : "N";
  if (pages == 6) {  // "Rendimentos P.Fisica"
    base::Box b;
    b.mode = base::BOX_BUTTONS;
    b.caption = "Receitas/Despesas";
    b.lines = {"Receitas/Despesas"};
    b.buttons = {"(1) - Imprime só as Receitas           "_cps, "(2) - Imprime só as despesas do L.Caixa"_cps,
                 "(3) - Imprime Receitas e as Despesas   "};
    const std::string answer = ui.AVISOSN(b);
    // The answer is stored as "1", "2" or "3", matching the button numbers.
    if (answer != "1" && answer != "2" && answer != "3") return false;
    r.options["pf"] = answer;
  }
  return true;
}

// The DARFs of a run over several taxpayers: the kind, the quotas or months and the payment
// date, asked once for all of them; false when the operator gave up.
bool darf_options(ui::Ui& ui, store::Session& s, RunSettings& r) {
  static const std::vector<std::string> kinds = {"0211 - Imposto de renda", "0190 - Carnê Leão"_cps,
                                                 "4600 - Ganhos de Capital ", "6015 - Renda Variável  "_cps,
                                                 "6015 - Fundo Investimento  "};
  // The kind is the 1-based position in the list, so the two "6015" entries are kinds 4 and 5. A
  // result of 0 means the list was left without a choice.
  const int kind = entry::choose_item(ui, kinds, 0, "DARF CALCULADO") + 1;
  if (kind == 0) return false;
  const bool quotas = kind == darf::QUOTA;
  // Quotas run from 1 to 8 and months from 1 to 12. Both the checks and the defaults depend on
  // this.
  const int high = quotas ? 8 : 12;
  ui::Dialog box(ui, {9, 20, 13, 60}, "Impressão de Darfes"_cps);
  const term::Rect in = box.inside();
  const unsigned char colour = static_cast<unsigned char>(ui.colours().COR_TEL1);
  ui.screen().write(in.top, in.left + 1, quotas ? "Quota inicial" : "Mês inicial"_cps, colour);
  ui.screen().write(in.top + 1, in.left + 1, quotas ? "Quota final" : "Mês final"_cps, colour);
  ui.screen().write(in.top + 2, in.left + 1, "Data Pgto.", colour);
  const int col = in.left + 16;
  // The defaults are quotas 1 to 1 or months 1 to 12, and today as the payment date.
  std::vector<ui::Field> f{ui::Field::Number(in.top, col, 1, 2, 0, "99"),
                           ui::Field::Number(in.top + 1, col, quotas ? 1 : 12, 2, 0, "99"),
                           ui::Field::DateField(in.top + 2, col, s.clock().today())};
  for (int i = 0; i < 2; ++i)
    f[size_t(i)].valid = [&ui, high](ui::Field& v) {
      if (v.number >= 1 && v.number <= high) return true;
      ui.AVISOSN({"Informe de 1 a "_cps + std::to_string(high)}, base::BOX_ERROR);
      return false;
    };
  f[2].valid = [&ui](ui::Field& v) {
    if (!v.date.empty()) return true;
    ui.AVISOSN({"Informe a data do pagamento"}, base::BOX_ERROR);
    return false;
  };
  for (;;) {
    ui::Reader reader(ui, f);
    if (reader.run() == k::ESC) return false;
    // The loop leaves only when the final value is not below the first. Otherwise it warns and
    // reads again with the typed values kept.
    if (f[1].number >= f[0].number) break;
    ui.AVISOSN({quotas ? "A quota final não pode ser menor que a inicial."_cps
                       : "O mês final não pode ser menor que o inicial."_cps},
               base::BOX_ERROR);
  }
  const std::pair<int, int> range{int(f[0].number.whole()), int(f[1].number.whole())};
  r.options["darf"] = std::to_string(kind);
  r.options[quotas ? "quotas" : "months"] = range_text(range);
  // The date is stored as DTOC text.
  r.options["paid"] = f[2].date.DTOC();
  r.options["future"] = "N";
  // The interest question comes only for a range of more than one quota. Otherwise "future" stays
  // "N".
  if (quotas && range.second > range.first &&
      ui.AVISOSN({"Ao imprimir Darfs com data futura imprime o Juros e o Total?",
                  "Só utilizar SIM se for pagar mais de uma quota no mesmo mês "_cps,
                  "ou para a segunda quota, pois o juros será de 1% "_cps},
                 base::BOX_YES_NO) == "S")
    r.options["future"] = "S";
  // Only pre-printed sheets ask for a vertical offset.
  if (r.sel.QUEMOD == PRE_PRINTED) r.options["offset"] = std::to_string(entry::ask_vertical_offset(ui));
  return true;
}

// IMPGANHO's choices: which gains (1 real estate, 2 movable goods, 3 shareholdings, 4 foreign
// currency, 5 all); 0 when the operator gave up.
const std::vector<std::string>& gains_choices() {
  static const std::vector<std::string> choices = {"1 - Ganho de Imóveis"_cps, "2 - Ganho de Móveis "_cps,
                                                   "3 - Ganho de P. Societária"_cps, "4 - Ganho de Moedas ",
                                                   "5 - Todos os Ganhos"};
  return choices;
}
int gains_choice(ui::Ui& ui) { return entry::choose_item(ui, gains_choices(), 4, "Ganho de capital") + 1; }

// The number of the gain of `choice` to print (0 every gain of the kind); nullopt on Esc.
std::optional<int> gain_number(ui::Ui& ui, int choice) {
  const std::string text = "Nro. do" + gains_choices()[size_t(choice - 1)].substr(3) + " a ser impresso (0 todos)";
  ui::Dialog box(ui, {10, 10, 12, 12 + int(text.size()) + 4}, "");
  const term::Rect in = box.inside();
  ui.screen().write(in.top, in.left + 1, text, static_cast<unsigned char>(ui.colours().COR_TEL1));
  // The field starts at 0, meaning every gain of the kind, one column past the text.
  std::vector<ui::Field> f{ui::Field::Number(in.top, in.left + 2 + int(text.size()), 0, 2, 0, "@z 99")};
  ui::Reader reader(ui, f);
  if (reader.run() == k::ESC) return std::nullopt;
  return int(f[0].number.whole());
}

// --- the run -------------------------------------------------------------------------------

// The DARFs of one taxpayer: the DARF menu on the declaration, read without being opened; the
// slips confirmed there go into the print file. The taxpayer's CPF; nullopt when nothing was
// shown.
std::optional<std::string> PREP_DARF(ui::Ui& ui, store::Session& s) {
  base::Mens m;
  m.mode = 4;
  m.text = "CPF: ";
  m.input_width = 11;
  m.mask = "@R 999.999.999-99";
  m.caption = "Impressão de Darfes"_cps;
  const std::string typed(base::ALLTRIM(ui.MENS(m)));
  // An empty CPF ends without a message.
  if (typed.empty()) return std::nullopt;
  const std::optional<ids::Cpf> cpf = ids::Cpf::parse(typed);
  if (!cpf) {
    error(ui, {"CPF inválido"_cps});
    return std::nullopt;
  }
  // DEFINE must be loaded before the declaration can be read.
  if (base::Status st = store::load_define(s); !st) {
    error(ui, base::explain("Não foi possível ler a tabela DEFINE"_cps, st));
    return std::nullopt;
  }
  decl::Declaration d;
  tax::DeclarationEngines tax;
  // The declaration is read without being marked open. All tables but the mark are closed whatever
  // the result.
  const base::Status st = decl::INIC_VAR(s, d, cpf->digits(), {.mark_open = false}, tax.engines());
  store::close_all_but_mark(s);
  if (!st) {
    error(ui, base::explain("Não foi possível ler a declaração"_cps, st));
    return std::nullopt;
  }
  decl::ScreenContext c{ui, s, {}, {}};
  // The DARF window writes the slips it confirms. print_selected looks for the print file to know
  // whether anything was made.
  entry::DARF(c, d);
  return cpf->digits();
}

// What became of the taxpayers not printed, in one box.
void tell_not_printed(ui::Ui& ui, const RunReport& run) {
  std::vector<std::string> lines;
  int not_printed = 0;
  for (const Outcome& o : run.outcomes) {
    if (o.state == Outcome::PRINTED) continue;
    // Every taxpayer not printed is counted, but at most 12 are listed and the rest go into one
    // "... e mais" line.
    if (++not_printed <= 12) lines.push_back(o.key + " " + std::string(base::RTRIM(o.name)) + ": " + o.reason);
  }
  // A run with everything printed and not cancelled shows no box.
  if (not_printed == 0 && !run.cancelled) return;
  if (not_printed > 12) lines.push_back("... e mais "_cps + std::to_string(not_printed - 12));
  // The totals go first, and the cancel notice becomes the second line.
  lines.insert(lines.begin(), "Impressos: " + std::to_string(run.printed()) + "   Não impressos: "_cps +
                                  std::to_string(not_printed));
  if (run.cancelled) lines.insert(lines.begin() + 1, "Impressão abandonada."_cps);
  ui.AVISOSN(lines, base::BOX_INFO, "Impressão"_cps);
}

// One taxpayer's gains of one kind, by number: a number without a gain asks for another, and
// after each gain printed "Imprime outro ganho?"; every statement printed goes into the one
// print file. False when nothing was printed.
bool one_taxpayers_gains(ui::Ui& ui, store::Session& s, const Kinds& kinds, RunSettings settings,
                         const Chosen& whom, int choice) {
  // This holds the text of every statement printed so far, written to the print file only after
  // the loop.
  std::string printed;
  for (;;) {
    const std::optional<int> number = gain_number(ui, choice);
    if (!number) break;
    // The option is "kind,number". For example, "2,3" is movable-goods gain number 3.
    settings.options["gains"] = std::to_string(choice) + "," + std::to_string(*number);
    base::Result<RunReport> run = run_print(s, kinds, settings, whom);
    if (!run) {
      error(ui, base::explain("A impressão não foi feita."_cps, run.status()));
      break;
    }
    if (run->printed() == 0) {
      // With number 0 nothing of that kind exists, so the reasons are shown and the loop ends. A
      // single number that does not exist offers another try.
      if (*number == 0) {
        tell_not_printed(ui, *run);
        break;
      }
      if (ui.AVISOSN({gains_choices()[size_t(choice - 1)] + " com esse número não existe!"_cps,
                      "Imprima outro número de ganho?"_cps},
                     base::BOX_YES_NO) != "S")
        break;
      continue;
    }
    auto text = read_file(run->file);
    // Statements are joined by a form feed, so each starts a new page.
    if (text && !text->empty()) printed += (printed.empty() ? "" : std::string(1, FORM_FEED)) + *text;
    // Number 0 has already printed every gain of the kind, so it does not offer another.
    if (*number == 0 || ui.AVISOSN({"Imprime outro ganho?"}, base::BOX_YES_NO) != "S") break;
  }
  // Even an empty result overwrites the print file, but the false return keeps it from being sent.
  if (base::Status st = write_file(print_file_path(s), printed); !st) {
    error(ui, base::explain("A impressão não foi feita."_cps, st));
    return false;
  }
  return !printed.empty();
}

}  // namespace

bool print_selected(ui::Ui& ui, store::Session& s) {
  const Selection sel = stored_selection(s);
  const Kinds kinds = built_kinds();
  // A kind that is not built is refused before any table is touched.
  if (!kinds.find(sel.QUEIMP)) {
    ui.AVISOSN({missing_kind_message(sel.QUEIMP)}, base::BOX_INFO);
    return false;
  }
  // Tables are closed before the run, leaving only the mark.
  store::close_all_but_mark(s);
  const std::string file = print_file_path(s);
  std::string title = "Kardo";

  if (sel.QUEIMP == DARF && sel.QUECON == INDIVIDUAL) {
    // One taxpayer's DARFs are made in the DARF window; what it confirms is printed.
    std::error_code ec;
    // The old print file is removed, so that finding one after PREP_DARF shows the DARF window
    // confirmed slips.
    std::filesystem::remove(file, ec);
    const std::optional<std::string> cpf = PREP_DARF(ui, s);
    if (cpf && std::filesystem::exists(file, ec)) IMP_TXT(ui, s, *cpf);
    // A redraw is asked whenever a CPF was given, because the DARF window was then shown full
    // screen.
    return cpf.has_value();
  }

  RunSettings settings;
  settings.sel = sel;
  settings.copies = s.NRO_VIAS;
  // The sheet lines go through lines_of, as command 54 does, so a stored value out of range is
  // corrected here too.
  settings.lines = lines_of(int(s.config.NRO_LIN.whole())).lines;
  const std::string printer(base::RTRIM(s.listaimp.NOMEIMP));
  // No printer name counts as the NAO DOS printer, as in command 48.
  settings.nao_dos = printer.empty() || printer == kNaoDos;
  // Only "S" in mosCPF asks the run for a copy per taxpayer.
  settings.per_taxpayer_copy = base::ALLTRIM(s.config.mosCPF) == "S";

  // PEGA_CARTA: the letter of a letter run, before whom to print.
  if (sel.QUEIMP == LETTER) {
    auto letter = PEGA_CARTA(ui, s);
    // No letter means no run, and no redraw is needed.
    if (!letter) return false;
    settings.options["letter"] = *letter;
  }

  Chosen whom;
  // This turns true once a full-screen grid or list has been shown over the menu, and every later
  // exit returns it.
  bool redraw = false;
  switch (sel.QUECON) {
    case INDIVIDUAL: {
      decl::ScreenContext c{ui, s, {}, {}};
      auto chosen = decl::choose_registered(c);
      // The register slot is closed whether or not a taxpayer was chosen.
      s.close_slot(kRegister);
      redraw = true;
      if (!chosen) return redraw;
      whom.cpfs = {chosen->cpf};
      // The CPF becomes the title passed to IMP_TXT.
      title = chosen->cpf;
      break;
    }
    case SEVERAL: {
      redraw = true;
      browse::SelectResult r = mark_taxpayers(ui, s, sel.QUEIMP == DARF, false);
      // An empty register is reported, and then the zero marks below end the run.
      if (r.rows == 0) ui.AVISOSN({"Não há contribuintes nesta pasta."_cps});
      if (r.marked == 0) return redraw;
      break;
    }
    case ALL:
    case ALL_FOLDERS: {
      if (sel.QUEIMP == REGISTER) break;  // the register asks its own order
      auto name = by_name(ui);
      // Only a box was shown, so giving up needs no redraw.
      if (!name) return false;
      whom.name_order = *name;
      break;
    }
    case GROUP: {
      redraw = true;
      auto group = BUSGRUPO(ui, s, sel.QUEIMP == DARF);
      if (!group) return redraw;
      whom.group = *group;
      break;
    }
  }
  // These checks run in order. Giving up in any of them returns without running, keeping `redraw`
  // as set above.
  if (is_declaration(sel.QUEIMP) && !declaration_options(ui, s, settings)) return redraw;
  if (sel.QUEIMP == DARF && !darf_options(ui, s, settings)) return redraw;
  if (sel.QUEIMP == GAINS) {
    const int choice = gains_choice(ui);
    if (choice == 0) return redraw;
    // One taxpayer with a single gain kind goes through the per-number loop, which makes its own
    // print file. Choice 5 runs once below with "gains" set to "5".
    if (sel.QUECON == INDIVIDUAL && choice != 5) {
      if (one_taxpayers_gains(ui, s, kinds, settings, whom, choice)) IMP_TXT(ui, s, title);
      return redraw;
    }
    settings.options["gains"] = std::to_string(choice);
  }
  // Giving up in the office or cash book questions always asks for a redraw.
  if (!office_options(ui, s, settings)) return true;
  if (!cash_book_questions(ui, settings)) return true;

  base::Result<RunReport> run = run_print(s, kinds, settings, whom);
  if (!run) {
    error(ui, base::explain("A impressão não foi feita."_cps, run.status()));
    return redraw;
  }
  // Only DARF runs report the DARFs made before the list of taxpayers not printed.
  if (sel.QUEIMP == DARF) ui.AVISOSN({darfs_done_message(run->darfs)}, base::BOX_INFO);
  tell_not_printed(ui, *run);
  // The print file is handed over even when no taxpayer was printed.
  IMP_TXT(ui, s, title);
  return redraw;
}

void reprint_last(ui::Ui& ui, store::Session& s) {
  // Without a print file from an earlier run there is nothing to send.
  if (!std::filesystem::exists(print_file_path(s))) {
    error(ui, {"Gere antes o arquivo a ser impresso! "});
    return;
  }
  IMP_TXT(ui, s, "Kardo");
}

}  // namespace kardo::print
