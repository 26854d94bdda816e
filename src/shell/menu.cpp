/*
 * Builds the main menu bar and carries out the command chosen from it. main_menu builds the items
 * again on every call, with labels taken from the session's current settings. choose_from_menu
 * hands them to ui::choose_from_bar, and MENUSELECT then dispatches on the command number, with a
 * and b as the sub-choices. Most commands call screens in other modules; the settings dialogs here
 * reload the office-wide DEFINE record and write it through update_define, or write the terminal's
 * config with store_config.
 */
#include "shell/menu.h"

#include <algorithm>
#include <filesystem>

#include "screens/check/housekeeping_screens.h"
#include "screens/decl/screens.h"
#include "screens/entry/forms.h"
#include "print/run.h"
#include "print/settings.h"
#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "base/year.h"
#include "check/utilities.h"
#include "shell/colour_editor.h"
#include "screens/print/letter_editor.h"
#include "screens/print/print_menu.h"
#include "browse/folders.h"
#include "screens/export/menu_export.h"
#include "screens/import/menu_import.h"
#include "screens/backup/backup_menu.h"
#include "screens/comms/exports_menu.h"
#include "screens/comms/mail_menu.h"
#include "screens/comms/slips_menu.h"
#include "screens/agenda/agenda_screens.h"
#include "screens/cashbook/entries_screen.h"
#include "screens/darf/selic_editor.h"
#include "shell/bank_list.h"
#include "shell/batch.h"
#include "shell/version_check.h"
#include "store/municipality.h"
#include "store/abertura.h"
#include "store/catalog_defaults.h"
#include "store/configura.h"
#include "store/files.h"
#include "store/records.h"
#include "ui/field.h"
#include "ui/menubar.h"
#include "ui/screen_operator.h"

namespace kardo::shell {

using namespace base::literals;
using namespace std::string_literals;
namespace k = term::key;

namespace {

// A leaf item carries its command number and the sub-choices a and b that MENUSELECT receives.
MenuItem item(std::string text, int command, int a = 0, int b = 0, std::string hint = {}) {
  MenuItem m;
  m.text = std::move(text);
  m.command = command;
  m.a = a;
  m.b = b;
  m.hint = std::move(hint);
  return m;
}
MenuItem sub(std::string text, std::vector<MenuItem> items) {
  MenuItem m;
  m.text = std::move(text);
  m.items = std::move(items);
  return m;
}
// A label row inside a submenu, carrying command 0.
MenuItem heading(std::string text) { return item(std::move(text), 0); }
// Items a = 1 … n of one command from their texts.
std::vector<MenuItem> numbered(int command, const std::vector<std::string>& texts, int b = 0) {
  std::vector<MenuItem> v;
  // For example, command 27 with three texts gives items with a = 1, 2 and 3.
  for (size_t i = 0; i < texts.size(); ++i) v.push_back(item(texts[i], command, int(i) + 1, b));
  return v;
}

void not_available(App& app) { app.ui.not_available(); }
void ready(App& app, std::string caption = {}) { app.ui.AVISOSN({"Pronto!"}, base::BOX_INFO, caption); }

// --- the commands carried out here ---

// Office-wide settings are shown as they stand now (another terminal may have changed them).
void refresh_define(App& app) {
  // A failed reload is only shown on the message line, and the dialog goes on with whatever
  // app.s.define holds.
  if (base::Status l = store::load_define(app.s); !l) app.ui.message_line(l.message());
}

// A change of office-wide settings that was not stored is told (a lock not obtained has
// been told by the lock routine already).
void define_stored(App& app, const base::Status& st) {
  // Nothing is shown on success, on a lock not obtained, or on a cancel; any other failure is
  // shown with its message.
  if (st || st.code() == base::Code::LOCKED || st.code() == base::Code::CANCELLED) return;
  app.ui.AVISOSN({"Configuração não foi gravada:"_cps, st.message()}, base::BOX_ERROR);
}

void fees(App& app) {
  refresh_define(app);
  store::define::Record& d = app.s.define;
  ui::Dialog dlg(app.ui, {8, 15, 15, 64}, "Valor a cobrar");
  term::Rect in = dlg.inside();
  const char* labels[] = {"Valor por minuto  ", "Valor por KByte   ", "Valor mínimo      ", "Tempo p/desligar  "};
  for (int i = 0; i < 4; ++i)
    app.ui.screen().write(in.top + 1 + i, in.left + 2, base::utf8_to_cp850(labels[i]), uint8_t(app.ui.colours().COR_TEL1));
  const int col = in.left + 22;
  // Each input holds what its DEFINE field holds: 5,2 → 99.99, 8,2 → 99999.99, 2 → 99.
  const base::Decimal limits[] = {base::Decimal::of(9999, 2), base::Decimal::of(9999, 2), base::Decimal::of(9999999, 2), 99};
  std::vector<ui::Field> f{ui::Field::Number(in.top + 1, col, d.VAL_SEG, 10, 2, "@EZ 999,999.99"),
                           ui::Field::Number(in.top + 2, col, d.VAL_BYTE, 10, 2, "@EZ 999,999.99"),
                           ui::Field::Number(in.top + 3, col, d.VAL_MIN, 10, 2, "@EZ 999,999.99"),
                           ui::Field::Number(in.top + 4, col, d.TEMP_DES, 2, 0, "@ez 99")};
  const char* hints[] = {"Informe o valor a cobrar por minuto", "Informe o valor a cobrar por KByte de memória usada",
                         "Informe o valor mínimo a cobrar.", "Informe o tempo sem teclar para desligar o relógio"};
  for (size_t i = 0; i < f.size(); ++i) {
    f[i].hint = base::utf8_to_cp850(hints[i]);
    // Each field is limited by up_to to its value in limits.
    f[i].valid = ui::up_to(app.ui, limits[i]);
  }
  ui::Reader r(app.ui, f);
  // ESC leaves without storing anything.
  if (r.run() == k::ESC) return;
  // The four values are written into the record that update_define passes in, not into d. The
  // store is therefore made from that record with only these fields changed.
  define_stored(app, store::update_define(app.s, [&f](store::define::Record& now) {
                  now.VAL_SEG = f[0].number;
                  now.VAL_BYTE = f[1].number;
                  now.VAL_MIN = f[2].number;
                  now.TEMP_DES = f[3].number;
                }));
}

void saving_mode(App& app, int a) {
  refresh_define(app);
  const store::define::Record& d = app.s.define;
  base::Decimal tempo, como;
  if (a == 1) {
    // Both 0 and 99, the value that "only at the end" stores, show 15 as the starting answer.
    base::Decimal shown = d.TEMP_SAL.is_zero() || d.TEMP_SAL == 99 ? base::Decimal(15) : d.TEMP_SAL;
    base::Mens m;
    m.mode = 4;
    m.text = "Tempo para gravar em minutos";
    m.caption = "Tempo de gravação "_cps;
    m.input = base::Mens::Input::NUMBER;
    m.value = shown.text(0);
    m.input_width = 2;
    m.mask = "@z 99";
    m.check = [](const std::string& v) {
      auto n = base::Decimal::parse(base::ALLTRIM(v));
      return n && *n >= 1 && *n <= 98;
    };
    std::string v = app.ui.MENS(m);
    auto n = base::Decimal::parse(base::ALLTRIM(v));
    // An answer outside 1 to 98, or one that is not a number, stores nothing.
    if (!n || *n < 1 || *n > 98) return;
    tempo = *n;
    como = 1;
  } else if (a == 2) {
    // Choice 2 (manual) stores time 0 and mode 2; any other choice stores 99 and mode 3.
    tempo = 0;
    como = 2;
  } else {
    tempo = 99;
    como = 3;
  }
  define_stored(app, store::update_define(app.s, [&](store::define::Record& now) {
                  now.TEMP_SAL = tempo;
                  now.COMO_SAL = como;
                }));
}

void display_settings(App& app, int a) {
  store::config::Record& c = app.s.config;
  if (a == 1) {
    bool novo = base::ALLTRIM(c.OPCIRPF) == "J";
    base::Box b;
    b.caption = novo ? "Tela Atual com menu Novo" : "Tela Atual com menu Antigo";
    b.mode = base::BOX_BUTTONS;
    b.buttons = {"Sim - "s + (novo ? "Mantém a Tela com "_cps : "Muda a tela para "_cps) + " menu Novo",
                 "Não - "_cps + (novo ? "Muda a tela para "_cps : "Mantém a Tela com "_cps) + " menu Antigo"};
    b.lines = {b.caption};
    std::string ans = app.ui.AVISOSN(b);
    // Answer "1" sets "J" and "2" sets "N"; any other answer leaves OPCIRPF unchanged.
    if (ans == "1") c.OPCIRPF = "J";
    if (ans == "2") c.OPCIRPF = "N";
  } else {
    bool menu = c.OPCFIM == 1;
    base::Box b;
    b.caption = "Configurado: Declaração termina e"_cps + (menu ? " vai para o menu inicial" : " fica na seleção"_cps);
    b.mode = base::BOX_BUTTONS;
    b.buttons = {"Sim - "s + (menu ? "Mantém "_cps : "Muda para "s) + " termina e vai para o menu inicial",
                 "Não - "_cps + (menu ? "Muda para "s : "Mantém "_cps) + " termina e fica na seleção"_cps};
    b.lines = {b.caption};
    std::string ans = app.ui.AVISOSN(b);
    // Going by the labels, OPCFIM 1 means the declaration ends in the start menu and 0 means it
    // stays in the selection.
    if (ans == "1") c.OPCFIM = 1;
    if (ans == "2") c.OPCFIM = 0;
  }
  // The config is stored even when the answer changed nothing.
  store::store_config(app.s);
}

void leave_program(App& app, int option) { ROTSAIDA(app, option); }

// SELAREA: 1 the work folder (DIRTRAB), 2 the folder of the official program (ROTAJAVA).
void SELAREA(App& app, int which) {
  store::Session& s = app.s;
  const bool work = which == 1;
  // A reference, so every assignment to stored below writes the session's config field directly.
  std::string& stored = work ? s.config.dirtrab : s.config.ROTAJAVA;
  ui::Dialog dlg(app.ui, {9, 0, 13, 79}, work ? "Pasta de Trabalho dos arquivos auxiliares" : "Local do programa da Receita");
  term::Rect in = dlg.inside();
  // The work folder is stored relative to the data folder ("." for the data folder itself) and
  // shown as its full path.
  const std::string shown = work ? store::folder_in_use(s.folders.ARQDEF, base::RTRIM(stored)) : std::string(base::RTRIM(stored));
  std::vector<ui::Field> f{ui::Field::Text(in.top + 1, in.left + 1, base::PADR(shown, 80), 80, "@KS76")};
  ui::Reader::Options o;
  if (!work) {
    // Only the program-folder dialog has this key; returning true marks the key as handled.
    o.on_key = [&](int key, ui::Reader& r) {
      if (key != k::alt('P')) return false;
      // The default is under the home folder; one too long for the field is not cut short
      // (a cut path names another folder).
      std::string standard;
      // When more than one entry names ROTAJAVA, the last one found is used.
      for (const store::FieldDefault& d : store::kConfigDefaults)
        if (d.field == "ROTAJAVA") standard = store::default_text(d, store::settings_context(s));
      if (standard.size() > 80) {
        app.ui.AVISOSN({"A pasta padrão tem mais de 80 caracteres:"_cps, standard.substr(0, 70),
                        "Digite a pasta do programa da Receita."_cps});
        return true;
      }
      r.field().text = base::PADR(standard, 80);
      r.reload();
      return true;
    };
  }
  for (;;) {
    app.ui.message_line(work ? "" : "Pasta vazia não transfere p/a Receita. ALT P preenche com o Padrão"_cps);
    ui::Reader r(app.ui, f, o);
    if (r.run() == k::ESC) return;
    std::string answer(base::ALLTRIM(f[0].text));
    while (answer.size() > 1 && answer.back() == '/') answer.pop_back();
    if (answer.empty()) {
      if (work) return;  // a blank work folder keeps the old one
      app.ui.AVISOSN({"Ao deixar em branco NÃO haverá transferência para o programa da receita!"_cps});
      // A blank program folder is stored as 80 spaces and LOCIRPF is cleared.
      stored = base::PADR("", 80);
      s.folders.LOCIRPF.clear();
      break;
    }
    if (work) answer = store::folder_in_use(s.folders.ARQDEF, answer);  // typed relative: inside the data folder
    // When make_folder refuses, the field is asked for again.
    if (!browse::make_folder(app.ui, answer, work ? " Kardo" + std::string(base::CANOATUAL) : " IRPF")) continue;
    // The work folder is stored relative to ARQDEF, while the session keeps the full path with a
    // trailing slash.
    stored = base::PADR(work ? store::stored_folder(s.folders.ARQDEF, answer) : answer, 80);
    if (work)
      s.folders.LOCTRAB = answer + "/";
    else
      s.folders.LOCIRPF = answer + "/";
    break;
  }
  store::store_config(s);
}

}  // namespace

std::vector<MenuItem> main_menu(const App& app) {
  const std::string year(base::CANOATUAL);
  // The labels show the current saving time, drive, printer and copies, so a menu built anew shows
  // any change made since.
  const std::string tempo = base::STR(app.s.define.TEMP_SAL, 2);
  // A blank XDRIVE is shown as drive A.
  const std::string drive = base::ALLTRIM(app.s.config.XDRIVE).empty() ? "A" : std::string(base::ALLTRIM(app.s.config.XDRIVE));
  const std::string printer(base::RTRIM(app.s.listaimp.NOMEIMP));
  std::vector<MenuItem> bar;
  bar.push_back(sub("&Declaração"_cps, {
    item("&Declaração (Alt I)"_cps, 11), item("&Lancamentos", 12), item("&Conferência"_cps, 13), item("&Agenda", 14),
    item("&Pastas", 15),
    sub("&Exclusão"_cps, {sub("Exclui &Declaração"_cps, {item("Varios    ", 16, 1, 1), item("Individual", 16, 1, 2)}),
                         item("Exclui somente o &AAR", 16, 2, 1),
                         item("&Recupera declaração Excluida recentemente"_cps, 16, 3)}),
    item("&Importação"_cps, 17), item("Atuali&za base dados", 19), item("&Terminar (Alt T)", 18)}));
  bar.push_back(sub("&Opções"_cps, {
    item("&Local de trabalho", 21), item("&Transfere declaração"_cps, 22),
    sub("&Mudar as cores", numbered(23, {" &Texto              ", " &Contorno das telas ", " &Item Escolhido     ",
                                         " &Entr. de dados     ", " &Mensagens          ", " &Help e Avisos      ",
                                         " &Fundo Geral        "})),
    item("&Valores a Cobrar", 25),
    sub("&Gravar os dados", {item("&Automático a cada "_cps + tempo + " minutos", 26, 1), item("&Manual usando Alt W", 26, 2),
                             item("&Somente no final ", 26, 3)}),
    sub("status da &Declaração"_cps, numbered(27, {" Alterar situação "_cps, " Cadastrar status ", " Trava alteração  "_cps})),
    item("cadastro &SELIC", 28), item("&Reindexar Dados", 29), item("Mudar C&PF", 30),
    sub("copia &Parte declaração"_cps,
        numbered(31, {" Toda a declaração  "_cps, " Declaração dos Bens "_cps, " Declaração das Dívidas"_cps,
                      " Livro Caixa P. Física "_cps, " Rendime. P.Jurídica"_cps, " Pagamentos         ",
                      " Ganho de capital   ", " Renda Variavel     ", " Bens do Espólio    "_cps,
                      " Toda Atividade Rural", " Bens da A. Rural    ", " Dívidas da A. Rural "_cps,
                      " Livro Caixa Rural   ", " Imóveis Rurais      "_cps})),
    sub("e&Xporta Arquivo", {sub(" declaração de Bens  "_cps, {item(" declaração Total (TXT)"_cps, 32, 1, 1),
                                                              item(" Separada por CPF (TXT)", 32, 1, 2),
                                                              item(" Separada por CPF (XML)", 32, 1, 3)}),
                             item(" declaração de Dívidas "_cps, 32, 2, 1), item(" Pagamentos       ", 32, 3, 1),
                             item(" Cadastro         ", 32, 4, 1), item(" Bens Rurais      ", 32, 5, 1),
                             item(" díVidas Rurais   "_cps, 32, 6, 1), item(" Imóveis Rurais   "_cps, 32, 7, 1)}),
    sub("&Boletos", {item("Configura emitente", 33, 1),
                     sub("Prepara os Boletos ", {item("Cria boleto individual", 33, 2), item("Cria vários boletos   "_cps, 33, 3),
                                                 item("Edita os Boletos   ", 33, 4)}),
                     item("Gera o Arquivo    ", 33, 5)}),
    sub("&E-mail", numbered(34, {"Configura Email ", "Prepara o Email", "Envia o Email"})),
    sub("&Ajustes da Tela", {item("&Menus na declaração"_cps, 36, 1), item("&Fechando uma declaração"_cps, 36, 2)}),
    sub("&Edita Bancos", numbered(39, {"&Mostre a Lista ", "&Retira CNPJ repetido", "&Importa CNPJ do AuxFon",
                                       "&Transfere CNPJ para o AuxFon "})),
    item("&Ver Atualização"_cps, 35), item("Retira R$0,01 tela F1", 37),
    sub("Enviar Celular e Email para IRPF", {item("Enviar Todos", 38, 1), item("Não Enviar "_cps, 38, 2)}),
    item("Buscar CEP", 40, 1), item("Preencher Cidades", 40, 2)}));
  bar.push_back(sub("&Selecão"_cps, {
    sub("&1- O que imprimir",
        numbered(41, {"IRenda modo Receita", "IRenda modo  TREL  ", "Atividade Rural    ", "Livro caixa Rural  ",
                      "Darfes             ", "Ganho de capital   ", "Renda variável     "_cps, "carta Personalizada",
                      "Anotações especiais"_cps, "Livro caixa Normal ", "Valores a cobrar   ", "Cadastro           ",
                      "Comprovante rendime", "Etiquetas para CD  ", "relatório Usuário  "_cps})),
    sub("&2 - Tipo de Folha", {heading("IRenda e outros"), item("    na Folha avulsa  ", 42, 1),
                               heading("Darf"), item("    na Folha Avulsa       ", 42, 1),
                               item("    no Formulário Continuo"_cps, 42, 2), item("    no Papel pre-impresso ", 42, 3),
                               heading("Cadastro"), item("    Em Etiquetas     ", 42, 1), item("    Na Folha avulsa  ", 42, 2),
                               heading("Etiquetas para CD"), item("    8 Eti. 116x37 ", 42, 1),
                               item("    12 Eti. 90x24 ", 42, 2), item("    2*5 Eti.70x50 ", 42, 3),
                               item("    Pimaco 8296   ", 42, 4)}),
    sub("&3 - Qual pagina",
        numbered(43, {"   Tudo na declaração "_cps, "   Tudo menos Balanço "_cps, "   Só IR s/Bal/Malha  "_cps,
                      "   Só IR Sem a Malha  "_cps, "   Rendimentos        ", "   Rendimentos P.Fisica",
                      "   Pagamentos/Isentos ", "   Bens e Dívidas     "_cps, "   Resumo c/Balanço   "_cps,
                      "   Resumo s/Balanço   "_cps, "   Só a Malha fina    "_cps})),
    sub("&4 - Quem imprimir", numbered(44, {"Individual       ", "Vários           "_cps, "Todos            ",
                                            "todas Pastas     ", "Grupo selecionado"})),
    sub("&5 - Qual Impressora", {item(printer.empty() ? "NAO DOS" : printer, 45, 1)}),
    item("6 - Configura modo Impressão"_cps, 46, 1), item("7 - Número de Vias "_cps + std::to_string(app.s.NRO_VIAS), 47, 1),
    item("Mostra a Selecao", 48, 1)}));
  bar.push_back(sub("&Impressão"_cps, {item("Imprime os itens selecionados", 51), item("Mostra a Selecao", 48, 1),
                                      item("Imprime a última impressão NAO-DOS"_cps, 52), item("Edita Cartas", 53),
                                      item("Número de Linhas na folha "_cps, 54)}));
  bar.push_back(sub("&Envia p/ Receita", {
    item("Somente um contribuinte selecionado", 61), item("Todos Cpfs selecionados ", 62),
    item("Todos os CPFs da pasta atual", 63),
    sub("Envia ao terminar só a declaracão com status escolhido"_cps,
        {item("SIM - Envia para a receita só com o status indicado"_cps, 64, 1),
         item("NÃO - Não envia ao terminar com o status indicado"_cps, 64, 2)}),
    sub("Automático no fim da declaracao "_cps, {item("SIM - Envia para a receita ao terminar a declaracão"_cps, 65, 1),
                                                item("NÃO - Não envia ao terminar uma declaração"_cps, 65, 2)}),
    item("Muda ou não Status ao enviar"_cps, 66), item("Local do programa da Receita", 67),
    item("Recupera Declaração do IRPF "_cps, 68)}));
  bar.push_back(sub("&Backup", {
    sub("Fazer a cópia   "_cps, {sub("Do Trel 20" + year + "    ", {item("Só uma pasta  "_cps, 71, 1, 1), item("Todas Pastas  ", 71, 1, 2)}),
                                item("Da Receita 20" + year, 71, 2, 1)}),
    item("Compacta todos no " + drive + ":", 72, 1),
    sub("Compacta uma Pasta", {item("Do Trel 20" + year, 73, 1), item("Da Receita 20" + year, 73, 2)}),
    sub("Recuperar a cópia"_cps, {item("Do Trel 20" + year, 74, 1), item("Da Receita 20" + year, 74, 2)}),
    item("Descompacta todos do " + drive + ":", 75, 1),
    sub("Descompacta uma Pasta", {item("Do Trel 20" + year, 76, 1), item("Da Receita 20" + year, 76, 2)}),
    item("Informa o processador", 77)}));
  bar.push_back(item("&Fim", 91));
  return bar;
}

// The bar is built again on every call, so its labels reflect the settings at that moment.
Command choose_from_menu(App& app, int first) { return ui::choose_from_bar(app.ui, main_menu(app), first); }

// Only the line count of print::lines_of's result is used.
int lines_per_sheet(int asked) { return print::lines_of(asked).lines; }

void MENUSELECT(App& app, int command, int a, int b) {
  app.OPCAO_1 = command;
  int tens = command / 10;
  // The tens digit with 1 taken off when above 2: commands 2x and 3x give 2, command 41 gives 3,
  // and command 91 gives 8.
  app.NPOSMENU = tens > 2 ? tens - 1 : tens;
  // LESTOUNADECL is true while case 11 has a declaration open, so a call made meanwhile only
  // records OPCAO_1 and NPOSMENU.
  if (app.LESTOUNADECL) return;
  store::Session& s = app.s;
  switch (command) {
    case 11:
      app.LESTOUNADECL = true;
      app.open_declaration(app);
      app.LESTOUNADECL = false;
      break;
    case 12:
      cashbook::cashbook_command(app.ui, s);
      store::close_all_but_mark(s);
      break;
    case 13: check_declaration(app); break;
    case 16: {
      // An individual delete goes through DECLARA with command 16, a = 3 recovers a deleted
      // declaration, a = 2 passes 2 to EXCLUI_MARKED, and every other a passes 1.
      if (a == 1 && b == 2) {
        decl::ScreenContext c{app.ui, s, {}, entry::GIRO};
        decl::DECLARA(c, 16);
      } else if (a == 3) {
        check::DES_DELETA(app.ui, s);
      } else {
        check::EXCLUI_MARKED(app.ui, s, a == 2 ? 2 : 1);
      }
      store::close_all_but_mark(s);
      break;
    }
    case 27:
      check::MUDA_ESTATUS(app.ui, s, a);
      store::close_all_but_mark(s);
      break;
    case 29:
      check::REINDEXA_SCREEN(app.ui, s);
      store::close_all_but_mark(s);
      break;
    case 30:
      check::MUDA_CPF_SCREEN(app.ui, s);
      store::close_all_but_mark(s);
      break;
    case 22:
      check::TRANOME_SCREEN(app.ui, s);
      store::close_all_but_mark(s);
      break;
    case 31:
      check::TRANF_PARTE_SCREEN(app.ui, s, a);
      store::close_all_but_mark(s);
      break;
    case 18: leave_program(app, 18); break;
    case 91: leave_program(app, 91); break;
    case 19: {
      ui::ScreenOperator op(app.ui);
      store::update_database(s);
      store::close_all_but_mark(s);
      break;
    }
    case 23: MODCOR(app, a); break;
    case 32:
      comms::exports_command(app.ui, s, a, b);
      store::close_all_but_mark(s);
      break;
    case 14: {
      // The operator name is kept from before the agenda so a change can be detected.
      const std::string operator_before = s.config.NOMEAG;
      agenda::AGENDE(app.ui, s, app.agenda_days);
      store::close_all_but_mark(s);
      // The background's title names the operator: drawn again when the agenda changed it.
      if (s.config.NOMEAG != operator_before) draw_background(app);
      break;
    }
    case 33:
      comms::slips_command(app.ui, s, a);
      store::close_all_but_mark(s);
      break;
    case 34:
      comms::mail_command(app.ui, s, a, app.mail, [](ui::Ui& u, store::Session& ss) { return print::PEGA_CARTA(u, ss); });
      store::close_all_but_mark(s);
      break;
    case 71: case 72: case 73: case 74: case 75: case 76: case 77:
      backup::BACKUP_MENU(app.ui, s, command, a, b);
      store::close_all_but_mark(s);
      break;
    case 15:
      // After the folder browser, check_layouts runs; unlike the commands around it, there is no
      // close_all_but_mark here.
      browse::PASTAS(app.ui, s);
      store::check_layouts(s);
      break;
    case 21: SELAREA(app, 1); break;
    case 67: SELAREA(app, 2); break;
    case 25: fees(app); break;
    case 28: darf::CAD_UFIR(app.ui, app.s); break;
    case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 51: case 52: case 54:
      // The main screen is redrawn only when print_command returns true.
      if (print::print_command(app.ui, s, command, a)) draw_main_screen(app);
      break;
    case 53:  // "Edita Cartas"
      print::EDITEXT(app.ui, s, "");
      draw_main_screen(app);
      break;
    case 26: saving_mode(app, a); break;
    case 35: {
      ui::ScreenOperator op(app.ui);
      std::vector<std::string> why;
      // why collects the lines that explain why no server could be found.
      std::optional<VersionServer> server = VersionServer::of_installation(s, store::process_env_lookup(), &why);
      if (!server)
        app.ui.AVISOSN(why, base::BOX_ERROR);
      else if (server->host.empty())
        app.ui.AVISOSN(no_address_lines());
      else if (check_version(s, op, *server, true) == VersionOutcome::LEAVE_TO_UPDATE)
        ROTSAIDA(app, 18);
      break;
    }
    case 36: display_settings(app, a); break;
    case 37: {
      // The removal goes ahead only on an answer starting with "S".
      if (!app.ui.AVISOSN({"Essa opção irá retirar todos os R$ 0,01 dos rendimentos na tela 1"_cps,
                           "das declarações na pasta"_cps + s.folders.LOCARQ},
                          base::BOX_YES_NO, "Retira os centavos de aviso").starts_with("S"))
        break;
      if (check::remove_one_cent_amounts(s)) ready(app, "Centavos Retirados");
      store::close_all_but_mark(s);
      break;
    }
    case 38: {
      if (!app.ui.AVISOSN({"Essa opção irá marcar em todos os contribuintes da pasta"_cps,
                           "para "s + (a == 1 ? "" : "não"_cps) + " enviar o nro do Celular e o email para a Receita!"},
                          base::BOX_YES_NO).starts_with("S"))
        break;
      if (check::mark_phone_sending(s, a == 1)) ready(app);
      store::close_all_but_mark(s);
      break;
    }
    case 39:
      // a = 3 copies CNPJs from AuxFon into the bank list, and a = 4 copies them the other way.
      if (a == 3 || a == 4) {
        bool from = a == 3;
        std::vector<std::string> q = from ? std::vector<std::string>{"Confirma a Inclusão dos CNPJs Do AUXfon"_cps, "Para a lista dos CNPJ dos Bancos?"}
                                          : std::vector<std::string>{"Confirma Inclusão dos CNPJ dos Bancos no"_cps, "Arquivo auxiliar dos Rendimentos?"};
        if (app.ui.AVISOSN(q, base::BOX_YES_NO, from ? "Inclui CNPJ" : "") != "S") break;
        base::Result<int> n = from ? check::banks_from_auxfon(s) : check::banks_to_auxfon(s);
        if (n)
          app.ui.AVISOSN({"Incluidos " + base::STR(*n, 3) + " CNPJs"}, base::BOX_INFO);
        else
          app.ui.AVISOSN(base::explain("", n.status()), base::BOX_ERROR);
        store::close_all_but_mark(s);
        break;
      }
      if (a == 1) {
        bank_list_grid(app.ui, s);
        break;
      }
      // Any a other than 1 to 4 is not available.
      if (a != 2) { not_available(app); break; }
      if (app.ui.AVISOSN({"Confirma a Exclusão dos CNPJs Repetidos"_cps}, base::BOX_YES_NO, "Retira repetição de CNPJ"_cps) != "S")
        break;
      if (base::Result<int> n = check::remove_repeated_cnpjs(s); n)
        app.ui.AVISOSN({"Excluidos " + base::STR(*n, 3) + " CNPJs"}, base::BOX_INFO);
      else
        app.ui.AVISOSN({"A lista de bancos está sendo usada no momento!"_cps}, base::BOX_ERROR);
      break;
    case 40:
      if (a == 2) {
        if (app.ui.AVISOSN({"Essa opção precorre a declarações de bens"_cps, "de todos os contribuintes da pasta atual",
                            "preenchendo os códigos das cidades "_cps, "evitando a sua falta ao transferir a",
                            "declaração para a Receita."_cps},
                           base::BOX_YES_NO) != "S")
          break;
        if (base::Result<check::CityFill> f = check::fill_city_codes(s); f)
          app.ui.AVISOSN({"Preenchida códigos em "_cps + base::STR(f->items, 4) + " itens",
                          "Em " + base::STR(f->taxpayers, 4) + " declarações"_cps});
        else
          app.ui.AVISOSN({"Arquivo da Declaração de Bens está"_cps, "sendo usado no momento!"}, base::BOX_ERROR);
        store::close_all_but_mark(s);
        break;
      }
      if (app.ui.AVISOSN({"A busca do CEP está "_cps + (app.s.LBUSCACEP ? "ativada" : "desativada"),
                          "Deseja "s + (app.s.LBUSCACEP ? "desativar" : "ativar") + " nessa sessão a busca?"_cps},
                         base::BOX_YES_NO) == "S") {
        // The switch lasts for this session only and is not stored in the config. Both told_ flags
        // are cleared along with it.
        app.s.LBUSCACEP = !app.s.LBUSCACEP;
        app.s.told_postcode_missing = app.s.told_postcode_empty = false;
      }
      break;
    case 17: import::import_command(app.ui, app.s); break;
    case 61: exporter::export_one_command(app.ui, app.s); break;
    case 62: exporter::export_marked_command(app.ui, app.s); break;
    case 63: exporter::export_folder_command(app.ui, app.s); break;
    case 68: exporter::rebuild_index_command(app.ui, app.s); break;
    case 64:
      if (a == 1) {
        base::Mens m;
        m.mode = 4;
        m.text = "Informe o código do Estatus para declaração transferida! "_cps;
        m.input = base::Mens::Input::NUMBER;
        m.value = s.config.SOESTE.text(0);
        m.input_width = 2;
        m.mask = "@z 99";
        // Only a status of the office's list: no declaration could ever have another one.
        const std::map<int, std::string> statuses = store::status_descriptions(s);
        auto listed = [&statuses](const std::optional<base::Decimal>& n) {
          // A code counts as listed when it is not negative, at most 99, and its whole part is a
          // key of statuses. For example, 12 is refused when no status 12 exists.
          return n && !n->is_negative() && *n <= 99 && statuses.count(int(n->whole()));
        };
        m.check = [&](const std::string& v) {
          auto n = base::Decimal::parse(base::ALLTRIM(v));
          if (listed(n)) return true;
          app.ui.AVISOSN({"Status não cadastrado: "_cps + std::string(base::ALLTRIM(v)),
                          "Cadastre-o antes em Cadastrar status."_cps},
                         base::BOX_ERROR);
          return false;
        };
        // check runs inside MENS, and the returned text is checked again here. ESC or an unlisted
        // answer therefore leaves SOESTE and OPTTRAN as they were.
        auto n = base::Decimal::parse(base::ALLTRIM(app.ui.MENS(m)));
        if (!listed(n)) break;
        s.config.SOESTE = *n;
        // Going by the messages, OPTTRAN 2 sends only declarations with status SOESTE, 1 sends all
        // of them, and 0 sends none.
        s.config.OPTTRAN = 2;
        app.ui.AVISOSN({"A partir de agora somente as declarações com o Status "_cps + base::STR(*n, 2),
                        "serão transferidas para o IRPF ao terminar a declaração"_cps});
      } else if (a == 2) {
        s.config.OPTTRAN = 0;
        app.ui.AVISOSN({"A partir de agora nenhuma declaração será transferida"_cps, " para o IRPF ao terminar a declaração"_cps});
      } else {
        not_available(app);
      }
      break;
    case 65:
      if (a == 1) {
        s.config.OPTTRAN = 1;
        app.ui.AVISOSN({"A partir de agora todas as declarações independente do status"_cps,
                        "serão transferidas para o IRPF ao terminar a declaração"_cps});
      } else if (s.config.OPTTRAN == 2) {
        app.ui.AVISOSN({"A partir de agora somente as declarações com o Status "_cps + base::STR(s.config.SOESTE, 2),
                        "serão transferidas para o IRPF ao terminar a declaração"_cps});
      } else {
        s.config.OPTTRAN = 0;
        app.ui.AVISOSN({"A partir de agora nenhuma declaração será transferida"_cps, " para o IRPF ao terminar a declaração"_cps});
      }
      break;
    case 66:
      if (app.ui.AVISOSN({"Após o envio deseja que o Estatus passe para transmitidas?"_cps}, base::BOX_YES_NO) == "S") {
        // ENV_STAT becomes 1 before the code is asked. An answer that is not a number, is negative
        // or is above 99 keeps the old OPC_TRAN.
        s.config.ENV_STAT = 1;
        base::Mens m;
        m.mode = 4;
        m.text = "Informe o código do Estatus de declaração transmitidas? "_cps;
        m.input = base::Mens::Input::NUMBER;
        m.value = s.config.OPC_TRAN.text(0);
        m.input_width = 2;
        m.mask = "@z 99";
        auto n = base::Decimal::parse(base::ALLTRIM(app.ui.MENS(m)));
        if (n && !n->is_negative() && *n <= 99) s.config.OPC_TRAN = *n;
      } else {
        s.config.ENV_STAT = 0;
      }
      break;
    default:
      // Commands with no case above, including label rows, only report that the option is not
      // available.
      not_available(app);
      break;
  }
}

}  // namespace kardo::shell
