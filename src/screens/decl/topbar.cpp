// The open declaration: the top bar with its items, shortcut keys and hints, the dispatcher of
// its items (MENUCOMUM) with their refusals, the keys bound while a declaration is open, the
// saves (Alt W, automatic, closing) and leaving the declaration.
#include <algorithm>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "base/year.h"
#include "screens/decl/screens.h"
#include "decl/workset.h"
#include "export/prepara.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "term/keys.h"
#include "ui/menubar.h"
#include "ui/screen_operator.h"

namespace kardo::decl {
namespace {

using namespace base::literals;
using base::Decimal;
namespace k = term::key;

// Runs an open declaration from its top menu bar. CREATEMAINMENU builds the bar from command
// numbers. item_of_key maps shortcut keys to the same numbers. MENUCOMUM checks each chosen
// number, refuses it or sets TELA and related fields of the OpenDeclaration, and returns true when
// a form should run. run_open_declaration loops over menu choices, keys, mouse clicks and ticks,
// runs the form through c.giro, auto-saves and rebuilds the menu on every pass. Leaving is only
// requested through LSAI and CIGNORE; the loop acts on it at the end of the same pass, either
// clearing the open mark or doing the final save, export and close.
char flag(const std::string& v) { return v.empty() ? ' ' : char(std::toupper(static_cast<unsigned char>(v[0]))); }

// The command number set here is what MENUCOMUM dispatches on and what item_of_key returns for the
// item's shortcut key.
ui::MenuItem item(std::string text, int number, std::string key, std::string hint) {
  ui::MenuItem m;
  m.text = std::move(text);
  m.command = number;
  m.key_label = std::move(key);
  m.hint = std::move(hint);
  return m;
}
// A default-constructed MenuItem, with no text, command or sub-items, is placed between groups of
// items.
ui::MenuItem separator() { return ui::MenuItem{}; }
// A top-level entry: its command is left as built, and its items form the drop-down list.
ui::MenuItem bar(std::string text, std::vector<ui::MenuItem> items) {
  ui::MenuItem m;
  m.text = std::move(text);
  m.items = std::move(items);
  return m;
}

// Only the first character counts, upper-cased, so "s" or "Sim" mark it too. departure is false
// whenever the final estate is marked, so a declaration with both flags counts only as a final
// estate.
bool final_estate(const Vars& v) { return flag(v.DecFinal) == 'S'; }
bool departure(const Vars& v) { return !final_estate(v) && flag(v.DecSaida) == 'S'; }

// The dependants as the tax engine counts them (loading made its Calc).
int dependants(OpenDeclaration& o) {
  // Zero when no Calc is loaded. MENUCOMUM and each pass of the bar loop refresh QTD_DEP from
  // this.
  tax::Calc* calc = o.tax.calc();
  return calc ? calc->NRODP() : 0;
}

// The spouse form (item 56) is refused for a joint declaration (a dependant of relationship
// code 11 holds the spouse's income) and for a final estate declaration.
bool spouse_allowed(ScreenContext& c, OpenDeclaration& o) {
  Vars& v = o.d.vars;
  // Only the first dependant with code 11 is looked at, because the loop returns on it. A CPF that
  // differs from CPFCONJU adds one more warning but does not change the outcome.
  for (const auto& dep : o.d.IMP03) {
    if (dep.CODIDEPEN.whole() != 11) continue;
    if (base::ALLTRIM(dep.CPFDEPEN) != base::ALLTRIM(v.CPFCONJU))
      c.ui.AVISOSN({"Atenção! O cpf do conjuge nos dependentes está diferente"_cps,
                    "daquele marcado no CPF do conjuge na tela F6."_cps, "Confira o que está errado: Código ou CPF"_cps});
    c.ui.AVISOSN({"Essa declaração é uma declaração em conjunto!"_cps, "Os valores dos rendimentos devem ser lançados"_cps,
                  "nos campos reservados para os dependentes"_cps});
    // The spouse's flags are set to "N" and the five I13_*C values are zeroed, so nothing is left
    // on the spouse side of a joint declaration.
    v.I9_4 = v.I9_5 = "N";
    v.I13_1C = v.I13_2C = v.I13_3C = v.I13_4C = v.I13_5C = Decimal();
    return false;
  }
  // The final-estate refusal is reached only when no dependant has code 11.
  if (final_estate(v)) {
    c.ui.AVISOSN({"Essa declaração está marcada como uma  "_cps, "Declaração final de espólio e não pode"_cps,
                  "ter mais os rendimentos do conjugue"_cps});
    return false;
  }
  return true;
}

bool needs_dependants(ScreenContext& c, OpenDeclaration& o) {
  // Relies on QTD_DEP as MENUCOMUM refreshed it just before its switch.
  if (o.QTD_DEP > 0) return true;
  c.ui.AVISOSN({"Sem dependentes para usar essa opção"_cps});
  return false;
}

// Tab and Shift+Tab: the form after or before the one shown last, as the item that shows it.
int item_of_form(int form) {
  // Indexed by form (TELA) from 1 to 11, so entry 0 is unused. Any other form falls back to item
  // 11. For example, form 10 gives 72 (balance) and form 11 gives 62 (notes).
  static const int first_item[] = {0, 11, 21, 31, 41, 51, 61, 71, 81, 91, 72, 62};
  return form >= 1 && form <= 11 ? first_item[form] : 11;
}

// The header of the open declaration: its title and the elapsed time and size.
void draw_frame(ScreenContext& c, OpenDeclaration& o) {
  const Vars& v = o.d.vars;
  std::string cpf = v.CPF;
  if (auto p = ids::Cpf::parse(v.CPF)) cpf = p->display();
  // The CPF is shown in display form when it parses, otherwise as stored. The title is cut to 76
  // characters to fit inside the 80-column frame.
  const std::string title = "CPF:" + cpf + " - " + std::string(base::RTRIM(v.NOMECONTR));
  c.ui.draw_frame({1, 0, 23, 79}, uint8_t(c.ui.colours().COR_TEL1), uint8_t(c.ui.colours().COR_TEL1),
                  title.substr(0, 76));
}

// The export on closing: as the settings ask (always, or only for the status SOESTE).
void export_on_closing(ScreenContext& c, OpenDeclaration& o) {
  const auto& cfg = c.s.config;
  // OPTTRAN 1 exports on every closing, and 2 exports only when ESTATUS equals SOESTE. Any other
  // value never exports.
  const bool always = cfg.OPTTRAN == Decimal(1);
  const bool by_status = cfg.OPTTRAN == Decimal(2) && o.d.vars.ESTATUS == cfg.SOESTE;
  if (!always && !by_status) return;
  // Without an official program folder, the export is skipped with a warning. close_saving does
  // not look at this, so closing still goes on.
  if (c.s.folders.LOCIRPF.empty()) {
    c.ui.AVISOSN({"Preencha abaixo em Pasta do IRPF a pasta do programa da receita"_cps});
    return;
  }
  c.ui.AVISOSN({"Evite enviar declarações para a Receita com o IRPF sendo"_cps,
                "usado. Ele aberto poderá causar problemas com os dados."_cps});
  c.ui.message_line("Transferindo os dados para o programa da Receita...."_cps);
  exporter::PreparaOptions p;
  p.official_folder = c.s.folders.LOCIRPF;
  // The transmitted status is passed only when ENV_STAT is 1; otherwise PreparaOptions keeps its
  // default.
  if (cfg.ENV_STAT == Decimal(1)) p.transmitted_status = cfg.OPC_TRAN;
  // PREPARA receives the address of the open declaration's CQUER, not a copy.
  p.cquer = &o.CQUER;
  ui::ScreenOperator op(c.ui);
  exporter::ExportResult r = exporter::PREPARA(c.s, o.d, op, p);
  c.ui.message_line("");
  // Only an EXPORTED outcome is announced here; any other outcome passes silently in this
  // function.
  if (r.outcome == exporter::Outcome::EXPORTED)
    c.ui.AVISOSN({"A declaração foi transferida para o programa da receita!"_cps});
}

// A save: the work clock's period into TEM_USO, SALVATUDO, the period logged when it worked.
base::Status save(ScreenContext& c, OpenDeclaration& o, bool final) {
  // The period is closed before SALVATUDO so that the write carries the time worked up to now.
  WorkClock::Period period = o.clock.close_period(o.d.vars, c.s.clock());
  base::Status st = SALVATUDO(c.s, o.d, {.final = final}, o.tax.engines());
  if (st) {
    // The clock is marked saved only on success, so after a failed save minutes_since_save keeps
    // growing and the next tick tries again.
    o.clock.saved(c.s.clock());
    // A failed usage log only shows on the message line; the save itself still counts as done.
    if (base::Status l = log_usage(c.s, c.s.config.NOMEAG, o.d.vars, period); !l)
      c.ui.message_line("USOLOG: "_cps + l.message());
  } else if (st.code() != base::Code::ACCESS_DENIED && st.code() != base::Code::CANCELLED) {
    // The protected status and a wait given up were told already.
    c.ui.AVISOSN(base::explain("A declaração não foi salva."_cps, st), base::BOX_ERROR);
  }
  return st;
}

// The form a shortcut key of the open declaration leads to, as the item that shows it.
}  // namespace

// A result of 0 means the key is not a form shortcut, and the shortcut lambda in
// run_open_declaration relies on that. F12 and Alt F2 lead to the rural identification (101) only
// when TEMRURAL is marked; otherwise they lead to the calculation (71), which MENUCOMUM never
// refuses.
int item_of_key(const OpenDeclaration& o, int key) {
  const bool rural = flag(o.d.vars.TEMRURAL) == 'S';
  switch (key) {
    case k::F1: return 11;
    case k::F2: return 21;
    case k::F3: return 31;
    case k::F4: return 41;
    case k::F5: return 51;
    case k::F6: return 61;
    case k::F7: return 71;
    case k::F8: return 81;
    case k::F9: return 91;
    case k::F10: return 72;
    case k::F11: return 62;
    case k::F12:
    case k::ALT | k::F2: return rural ? 101 : 71;
    case k::ALT | k::F3: return 56;
    case k::ALT | k::F7: return 43;
    // Alt F reaches the closing question (17), while Alt T leaves at once with a save (111).
    case k::alt('F'): return 17;
    case k::alt('T'): return 111;
    default: return 0;
  }
}

void show_clock(ScreenContext& c, OpenDeclaration& o) {
  char size[32];
  // Only the whole part of TAM_USO is shown, right-aligned in six places.
  std::snprintf(size, sizeof size, "%6lld bytes ", static_cast<long long>(o.d.vars.TAM_USO.whole()));
  const std::string time = " " + seconds_text(o.clock.elapsed(o.d.vars, c.s.clock()));
  // The blank string has the same eight characters as " parado ", so the clock text keeps its
  // width whether or not the clock is stopped.
  const std::string stopped = o.clock.stopped() ? " parado " : "        ";
  // The simplified computation fills rows 2 to 24 up to column 62: the clock goes on two rows
  // of its right-hand box, under the rate.
  if (o.TELA == 7 && o.d.vars.USAPADRAO.starts_with('S')) {
    // Taken only on the calculation form (TELA 7) when USAPADRAO starts with 'S'.
    c.ui.screen().write(23, 63, base::PADR(time + stopped, 15), uint8_t(c.ui.colours().COR_TEL1));
    c.ui.screen().write(24, 63, base::PADL(size, 15), uint8_t(c.ui.colours().COR_TEL1));
    return;
  }
  const std::string text = time + stopped + size;
  // Right-aligned on row 23 so its last character falls at column 78, inside the frame's right
  // edge.
  c.ui.screen().write(23, 79 - int(text.size()), text, uint8_t(c.ui.colours().COR_TEL1));
}

std::vector<ui::MenuItem> CREATEMAINMENU(const OpenDeclaration& o) {
  // Chooses between the two "&Ganho" menus. Only the menu with dependants has items 85 to 88 and
  // 94 to 96, and MENUCOMUM checks for dependants again before running them.
  const bool deps = o.QTD_DEP > 0;
  std::vector<ui::MenuItem> b;
  b.push_back(bar("p.&Jur", {
    item("rendimento do &Titular   ", 11, "F1", "Rendimentos tributados ou isentos do titular recebidos de Pessoa Jurídica"_cps),
    item("&Acumulado  do titular    ", 12, "", "(RRA) Rendimentos Tributáveis recebidos acumuladamente pelo titular"_cps),
    item("rendimento do &Dependente", 13, "", "Rendimentos tributados ou isentos dos dependentes recebidos de Pessoa Jurídica"_cps),
    item("a&Cumulado  do dependente ", 14, "", "(RRA) Rendimentos Tributáveis recebidos acumuladamente pelo Dependente"_cps),
    separator(),
    item("&Fim da declaração"_cps, 17, "Alt F", "Termina a declaração podendo ou não salvar os dados"_cps)}));
  b.push_back(bar("p.&Fis", {
    item("rendimento do &Titular   ", 21, "F2", "Rendimentos do titular recebidos de Pessoa Física"_cps),
    item("rendimento do &Dependente", 22, "", "Rendimentos dos dependentes recebidos de Pessoa Física"_cps)}));
  b.push_back(bar("is&Ento", {
    item("rendimentos &Isentos e não tributáveis"_cps, 31, "F3", "Rendimentos Isentos e não tributáveis"_cps),
    item("rendimentos de &Tributação exclusiva"_cps, 32, "", "Rendimentos Sujeitos a tributação exclusiva na fonte"_cps)}));
  b.push_back(bar("de&Pendente", {
    item("De&pendentes     ", 41, "F4", "Relação dos dependentes"_cps),
    item("&Alimentandos    ", 42, "", "Relação dos alimentandos que recebem pensão alimentícia"_cps),
    item("&Pagamentos/doações(AltF7)"_cps, 43, "Alt F7", "Relação dos Pagamentos e doaçoes efetuadas"_cps),
    item("&Doações diretas ao ECA"_cps, 44, "", "Doações para Estatuto da Criança diretas na declaração"_cps),
    item("&Herdeiros/Meeiro", 45, "", "Relação dos herdeiros em uma declaração final"_cps)}));
  b.push_back(bar("&Bem", {
    item("&Decl. Bens e dívidas   "_cps, 51, "F5", "Declaração dos Bens e das dívidas"_cps),
    item("Só a Declar. de &Bens   "_cps, 52, "", "Somente a Declaração dos Bens"_cps),
    item("Só a Declar. de Dí&vidas"_cps, 53, "", "Somente a Declaração das dívidas e ônus"_cps),
    item("&Zoom Declar. de Bens   ", 54, "", "Somente a Declaração dos Bens"_cps),
    item("Z&oom Declar. de Dívidas"_cps, 55, "", "Somente a Declaração das dívidas e ônus"_cps),
    separator(),
    item("&Informação do Cônjugue(AltF3)"_cps, 56, "Alt F3", "Informações do conjuge"_cps),
    item("&Espólio"_cps, 57, "", "Informações do espólio"_cps),
    item("&Saída definitiva"_cps, 58, "", "Informações para saída definitiva"_cps)}));
  b.push_back(bar("&Iden.", {
    item("&Identificação"_cps, 61, "F6", "Identificação"_cps),
    item("&Notas e Obsv.", 62, "F11", "Anotações e observações"_cps)}));
  b.push_back(bar("&Cálculo"_cps, {
    item("&Cálculo"_cps, 71, "F7", "Cálculo do Imposto"_cps),
    item("&Balanco", 72, "F10", "Balanço da declaração"_cps)}));
  const std::string gi = "Ganho de capital na venda de bens imóveis "_cps, gm = "Ganho de capital na venda de bens móveis "_cps,
                    gp = "Ganho de capital na venda de Participação Societária "_cps,
                    ge = "Ganho de capital na venda de Moeda Estrangeira "_cps,
                    rc = "Ganhos ou perdas na renda variável em Operação comum"_cps,
                    rd = "Ganhos ou perdas na renda variável em operação Day Trade"_cps,
                    rf = "Ganhos ou perdas em fundo de investimento imobiliário"_cps;
  if (deps)
    b.push_back(bar("&Ganho", {
      item("G.Cap.Bens &Imoveis Titular ", 81, "", gi), item("G.Cap.Bens &Moveis Titular  ", 82, "", gm),
      item("G.Cap.Part.&Societaria Titular", 83, "", gp), item("G.Cap.Moeda &Estrangeira Titular", 84, "", ge),
      separator(),
      item("G.Cap.Bens Imoveis &Dependente", 85, "", gi), item("G.Cap.&Bens Moveis Dependente ", 86, "", gm),
      item("G.Cap.&Part.Societaria Dependente", 87, "", gp), item("G.Cap.Moeda &Estrangeira Dependente", 88, "", ge),
      separator(),
      item("RVar. &Op.Comum  Titular", 91, "", rc), item("RVar. &Day-Trade Titular", 92, "", rd),
      item("&F.Investimento  Titular", 93, "", rf),
      separator(),
      item("RVar. Op.&Comum  Dependente", 94, "", rc), item("RVar. Day-&Trade Dependente", 95, "", rd),
      item("F.&Investimento  Dependente", 96, "", rf)}));
  else
    b.push_back(bar("&Ganho", {
      item("G.Cap.Bens &Imóveis  "_cps, 81, "", gi), item("G.Cap.Bens &Móveis   "_cps, 82, "", gm),
      item("G.Cap.Part.&Societária "_cps, 83, "", gp), item("G.Cap.Moeda &Estrangeira ", 84, "", ge),
      separator(),
      item("RVar. &Op.Comum  ", 91, "", rc), item("RVar. &Day-Trade ", 92, "", rd), item("&F.Investimento  ", 93, "", rf)}));
  b.push_back(bar("&Rural", {
    item("&Identificação"_cps, 101, "F12", "Identificação da Atividade e do imóvel"_cps),
    item("&Receita e Despesas", 102, "", "Lançamento das Receitas e Despesas "_cps),
    item("&Apuração"_cps, 103, "", "Apuração do Resultado Tributável"_cps),
    item("&Mov. Rebanho", 104, "", "Movimentação do Rebanho"_cps),
    item("&Bens Rural", 105, "", "Movimentação do Rebanho"_cps),
    item("&Dívidas Rural"_cps, 106, "", "Bens da Atividade Rural")}));
  b.push_back(bar("he&Lp", {item("&Geral", 121, "", "Ajudas gerais"), item("&Funcoes", 122, "", "Teclas especiais"),
                            item("&Sobre", 123, "", "Versão atual"_cps)}));
  b.push_back(bar("s&Ai", {item("Sai", 111, "Alt T", "Sai da declaração"_cps)}));
  return b;
}

bool MENUCOMUM(ScreenContext& c, OpenDeclaration& o, int item) {
  // Once leaving has been asked for, no further item is dispatched.
  if (o.LSAI) return false;
  Vars& v = o.d.vars;
  // Items 101 to 107 all need the rural mark, so any rural item is refused before QTD_DEP or
  // OPCIR_1 change.
  if (item >= 101 && item <= 107 && flag(v.TEMRURAL) != 'S') {
    c.ui.AVISOSN({"Esse contribuinte não esta selecionado que tenha necessidade da Atividade Rural. Se for o caso vá na tela de identificação e marque essa condição."_cps});
    return false;
  }
  // Refreshed here so the dependant checks below see the current count.
  o.QTD_DEP = dependants(o);
  // Recorded before the switch, so it holds the item even when the item is then refused.
  o.OPCIR_1 = item;
  // Sets the form to show and returns true, which tells run_open_declaration to run it through
  // c.giro.
  auto form = [&](int tela) {
    o.TELA = tela;
    return true;
  };
  switch (item) {
    case 11: case 12: case 13: case 14:
      if (item >= 13 && !needs_dependants(c, o)) return false;
      // Items 11 and 13 are odd and get "J", while 12 and 14 get "A". I1_11 is "S" for 11 and 12
      // (the holder) and "N" for 13 and 14 (dependants).
      o.I1_1 = item % 2 == 1 ? "J" : "A";
      o.I1_11 = item <= 12 ? "S" : "N";
      return form(1);
    // These items only set LSAI (and maybe CIGNORE) in SAI_DA_DEC. Returning false keeps any form
    // from running, and the bar loop acts on LSAI at the end of the pass.
    case 17: case 111: case 112:
      SAI_DA_DEC(c, o, item);
      return false;
    case 21: return form(2);
    // Because && short-circuits, TELA changes only when there are dependants.
    case 22: return needs_dependants(c, o) && form(2);
    case 31: case 32: return form(3);
    case 41: case 42: case 43: return form(4);
    case 44: {
      tax::Calc* calc = o.tax.calc();
      // The ECA donations form needs a loaded Calc that allows it.
      return calc && calc->ECA_ALLOWED(true) && form(4);
    }
    case 45:
      if (!final_estate(v)) {
        c.ui.AVISOSN({"Herdeiros só em declaração final de espólio"_cps});
        return false;
      }
      return form(4);
    case 51: return form(5);
    case 52: case 53: return form(23);
    case 54: case 55: return form(22);
    case 56: return spouse_allowed(c, o) && form(5);
    case 57:
      if (departure(v)) {
        c.ui.AVISOSN({"Essa declaração está marcada como uma  "_cps, "Declaração de saída definitiva do país "_cps,
                      " e não pode, portanto, ser uma de Espólio"_cps});
        return false;
      }
      return form(5);
    case 58:
      if (final_estate(v)) {
        c.ui.AVISOSN({"Essa declaração está marcada como uma  "_cps, "Declaração final de espólio "_cps,
                      " e não pode, portanto, ser uma de Saída definitiva"_cps});
        return false;
      }
      return form(5);
    case 61: return form(6);
    case 62: return form(11);
    case 71: return form(7);
    case 72: return form(10);
    case 81: case 82: case 83: case 84:
      // 81 gives 1, 82 gives 2, 83 gives 3, and 84 gives 5. The value 4 is the one items 91 to 96
      // set.
      o.TIPO_BEM = item - 80 == 4 ? 5 : item - 80;
      return form(8);
    case 85: case 86: case 87: case 88:
      if (!needs_dependants(c, o)) return false;
      // Same mapping for the dependant: 85 gives 1, 86 gives 2, 87 gives 3, and 88 gives 5.
      o.TIPO_BEM = item - 84 == 4 ? 5 : item - 84;
      return form(8);
    case 91: case 92: case 93:
      o.TIPO_BEM = 4;
      // 91, 92 and 93 give "1", "2" and "3". Items 94 to 96 below give the same values for the
      // dependant.
      o.DAY_TRADE = std::to_string(item - 90);
      return form(9);
    case 94: case 95: case 96:
      if (!needs_dependants(c, o)) return false;
      o.TIPO_BEM = 4;
      o.DAY_TRADE = std::to_string(item - 93);
      return form(9);
    case 101: return form(12);
    case 102:
      if (flag(v.ATV_BRASIL) == 'N') {
        c.ui.AVISOSN({"As receitas e despesas da atividade no exterior"_cps, "são lançadas junto ao imóvel pelo total."_cps});
        return false;
      }
      return form(13);
    // 103 to 106 map to forms 14 to 17 in order.
    case 103: case 104: case 105: case 106: return form(item - 89);
    case 121: c.ui.HELPGER(); return false;
    case 122: c.ui.HELPFUN(); return false;
    case 123:
      c.ui.AVISOSN({"Kardo" + std::string(base::CANOATUAL) + " Versão "_cps + std::string(base::VERSAO),
                    "de " + std::string(base::CULTIMAVER)},
                   base::BOX_INFO, "Sobre o IR");
      return false;
    default: return false;
  }
}

void SAI_DA_DEC(ScreenContext& c, OpenDeclaration& o, int item) {
  // With a protected status every way out, including item 111, leaves without saving (CIGNORE
  // "I").
  if (store::protected_status(c.s.define, o.d.vars.ESTATUS)) {
    c.ui.AVISOSN({"Declaração com Status de proteção contra alteração."_cps, "Não é permitido salvar qualquer modificação!"_cps});
    o.CIGNORE = "I";
    o.LSAI = true;
    return;
  }
  // Item 111 leaves with CIGNORE untouched, so the bar loop goes through close_saving.
  if (item == 111) {
    o.LSAI = true;
    return;
  }
  if (item == 112) {
    if (c.ui.AVISOSN({"Sai da declação sem Salvar as alterações?"_cps}, base::BOX_YES_NO) == "S") {
      o.CIGNORE = "I";
      o.LSAI = true;
    }
    return;
  }
  const std::string answer = c.ui.AVISOSN({"Termina a Declaração?"_cps, "Sim....... Salva tudo e sai.       "_cps,
                                           "Não....... Volte para a declaração."_cps, "Cancelar.. Sai sem salvar as alterações."_cps},
                                          base::BOX_YES_NO_CANCEL);
  // "S" leaves with a save. "I" (Cancel) leaves without a save only after a second confirmation.
  // Any other answer returns to the declaration.
  if (answer == "S") {
    o.LSAI = true;
  } else if (answer == "I" && c.ui.AVISOSN({"Confirme a sair sem salvar!"_cps}, base::BOX_YES_NO) == "S") {
    o.CIGNORE = "I";
    o.LSAI = true;
  }
}

bool SAL_DEC(ScreenContext& c, OpenDeclaration& o, bool automatic) {
  // A declaration of the protected status is never written: the automatic save passes it by
  // in silence; Alt W shows why (SALVATUDO tells).
  if (automatic && store::protected_status(c.s.define, o.d.vars.ESTATUS)) return false;
  // TEMP_SAL of 98 or more turns off both Alt W and the automatic save, without any message.
  if (c.s.define.TEMP_SAL >= Decimal(98)) return false;
  // A non-final save; the final one is made by close_saving.
  if (!save(c, o, false)) return false;
  // The save's own lines leave the message line blank: Alt W says it was done.
  if (!automatic) c.ui.message_line("Declaração salva."_cps);
  return true;
}

void auto_save(ScreenContext& c, OpenDeclaration& o) {
  const Decimal every = c.s.define.TEMP_SAL;
  // Only TEMP_SAL from 1 to 97 minutes enables it. For example, with TEMP_SAL 10 and 12 minutes
  // since the last good save, it saves. whole() truncates, so 10.5 acts as 10.
  if (every < Decimal(1) || every > Decimal(97)) return;
  if (o.clock.minutes_since_save(c.s.clock()) < long(every.whole())) return;
  SAL_DEC(c, o, true);
}

bool close_saving(ScreenContext& c, OpenDeclaration& o) {
  // The export and the closing of the work copies happen only after the final write succeeded.
  if (!save(c, o, true)) return false;
  export_on_closing(c, o);
  store::close_work_copies(c.s);
  return true;
}

bool run_open_declaration(ScreenContext& c, OpenDeclaration& o) {
  // Leaving puts back the screen the declaration opened over (the main screen), so its frame
  // and clock never stay under the taxpayer selection as if it were still open.
  struct PutBack {
    // Holds the whole screen as it was on entry. The destructor restores it on each return from
    // the loop.
    term::Screen& screen;
    term::SavedArea under;
    ~PutBack() { screen.restore(under); }
  } put_back{c.ui.screen(), c.ui.screen().save({0, 0, term::Screen::ROWS - 1, term::Screen::COLS - 1})};
  o.QTD_DEP = dependants(o);
  std::vector<ui::MenuItem> menu = CREATEMAINMENU(o);
  draw_frame(c, o);
  // The shortcut keys act with a menu down too.
  auto shortcut = [&o](int key) {
    return item_of_key(o, key) != 0 || key == k::TAB || key == k::SHIFT_TAB || key == k::alt('W') ||
           key == k::alt('H') || key == k::alt('S') || key == k::alt('K');
  };
  // The bar opens on its first menu, or on the identification for a taxpayer registered now.
  int open_menu = o.PVEZ ? 6 : 1;
  for (;;) {
    int chosen = 0, key = 0;
    if (open_menu > 0) {
      // The shortcut predicate lets those keys end the menu and come back in m.key, handled below
      // like keys typed with no menu open.
      ui::MenuChoice m = ui::choose_from_bar(c.ui, menu, open_menu, shortcut);
      open_menu = 0;
      chosen = m.command;
      key = m.key;
    } else {
      // Called with -1 and its result unused before the clock is drawn and an event awaited.
      ui::choose_from_bar(c.ui, menu, -1);
      show_clock(c, o);
      // Waits up to 1000 ms. A TICK runs auto_save, which checks the minutes since the last save
      // itself.
      term::Event e = c.ui.terminal().wait(1000);
      if (e.type == term::Event::Type::KEY) {
        key = e.key;
      } else if (e.type == term::Event::Type::MOUSE && e.mouse == term::Event::Mouse::CLICK && e.row == 0) {
        // A click on the bar row opens the menu under that column on the next pass.
        open_menu = ui::bar_item_at(menu, e.col);
      } else if (e.type == term::Event::Type::TICK) {
        auto_save(c, o);
      }
    }
    if (key) {
      // Every key is given to the clock with TEMP_DES before its action is taken.
      o.clock.key_pressed(o.d.vars, c.s.clock(), int(c.s.define.TEMP_DES.whole()));
      if (int it = item_of_key(o, key); it) {
        chosen = it;
      } else if (key == k::TAB || key == k::SHIFT_TAB) {
        // For example, Tab from TELA 11 wraps to form 1 (item 11), and Shift Tab from 1 goes to 11
        // (item 62). A TELA above 11 goes to 1 on Tab. On Shift Tab it goes to TELA-1, and
        // item_of_form turns any form above 11 into item 11.
        const int form = key == k::TAB ? (o.TELA >= 11 ? 1 : o.TELA + 1) : (o.TELA <= 1 ? 11 : o.TELA - 1);
        chosen = item_of_form(form);
      } else if (key == k::alt('W')) {
        SAL_DEC(c, o);
      } else if (key == k::alt('H')) {
        o.clock.toggle(o.d.vars, c.s.clock());
      } else if (key == k::alt('S') || key == k::alt('K')) {
        c.ui.CALCULADORA();
      } else if (key == k::ESC) {
        // Esc acts as the closing question (item 17).
        chosen = 17;
      } else if (key & k::ALT) {
        // Any other Alt key opens the bar menu for that letter on the next pass.
        open_menu = ui::bar_item_of_letter(menu, char(k::base(key)));
      }
    }
    // A form runs only when MENUCOMUM accepted the item. Without a giro handler the operator is
    // told the option is not available.
    if (chosen && MENUCOMUM(c, o, chosen)) {
      if (c.giro)
        c.giro(c, o);
      else
        c.ui.not_available();
      // The bar has the keyboard again: the hints of the forms and grids left go with them.
      c.ui.message_line("");
      auto_save(c, o);
      draw_frame(c, o);
    }
    if (o.LSAI) {
      // Leaving without a save clears the open mark and closes the work copies. It returns false,
      // so DECLARA goes back to the selection.
      if (o.CIGNORE == "I") {
        if (base::Status st = clear_open_mark(c.s, o.d.vars.CPF); !st)
          c.ui.AVISOSN(base::explain("A marca de declaração aberta não foi retirada."_cps, st), base::BOX_ERROR);
        store::close_work_copies(c.s);
        return false;
      }
      // Returns true only after a successful final save, which lets DECLARA stop when OPCFIM is 1.
      if (close_saving(c, o)) return true;
      // Nothing was written: the declaration stays open, its work intact.
      o.LSAI = false;
    }
    // The dependants may have changed the "&Ganho" menu.
    o.QTD_DEP = dependants(o);
    // Rebuilt every pass, so the "&Ganho" menu follows the current dependant count.
    menu = CREATEMAINMENU(o);
  }
}

}  // namespace kardo::decl
