/*
 * A full-screen editor for letters kept in the session's letter folder, plus a prompt that returns
 * the path of one such letter. EDITEXT saves the whole screen and cursor shape, loads the named
 * file into an Editor and runs its key loop. Keys go to the MemoEditor that holds the text, cursor
 * and changed flag, except F10, Alt-A/E/H and Esc, which lead to the menu bar or to leaving. Every
 * way of leaving the current text passes through keep_changes, which offers EDITWRITE when the
 * text changed. PEGA_CARTA reads a name or lets F1 pick one from the folder list.
 */
#include "screens/print/letter_editor.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "print/letters.h"
#include "term/keys.h"
#include "ui/field.h"
#include "ui/memo.h"
#include "ui/menubar.h"

namespace kardo::print {

using namespace base::literals;
namespace k = term::key;

namespace {

// The text area runs from row 2 for 20 rows, so it ends at row 21, just above the bar row 22. Row
// 0 holds the menu bar and row 1 a rule line.
constexpr int kTextTop = 2, kTextRows = 20, kScreenWidth = 78;
constexpr int kBarRow = 22, kStatusRow = 23;

// The commands of the editor's menu bar.
enum : int { OPEN = 1, NEW, SAVE, SAVE_AS, QUIT, SEARCH = 11, SEARCH_AGAIN, FIELDS, FORMAT, HELP_KEYS = 21, HELP_MENUS };

// Submenu order matters: run opens the bar with first = 1, 2 or 3 for Arquivos, Edição and Help.
// draw rebuilds this list on every pass.
std::vector<ui::MenuItem> editor_menu() {
  auto item = [](std::string text, int command, std::string hint = {}) {
    ui::MenuItem m;
    m.text = std::move(text), m.command = command, m.hint = std::move(hint);
    return m;
  };
  auto sub = [](std::string text, std::vector<ui::MenuItem> items) {
    ui::MenuItem m;
    m.text = std::move(text), m.items = std::move(items);
    return m;
  };
  return {sub("&Arquivos", {item("&Abrir", OPEN), item("&Novo", NEW), item("&Salvar", SAVE),
                            item("salvar &Como", SAVE_AS), item("sai&R", QUIT)}),
          sub("&Edição"_cps, {item("&Busca", SEARCH), item("busca &Novamente", SEARCH_AGAIN),
                              item("&Insere campos", FIELDS), item("&Formata texto", FORMAT)}),
          sub("&Help", {item("&Teclas", HELP_KEYS), item("&Menus", HELP_MENUS)})};
}

// Built once on first call and returned by reference, so the reference stays valid after the call.
const std::vector<std::string>& keys_help() {
  static const std::vector<std::string> lines = {
      "Setas ou Ctrl-E/X/S/D     move o cursor",
      "Ctrl-Seta esq./dir.       palavra anterior / seguinte (Ctrl-A / Ctrl-F)",
      "Home / End                início / fim da linha"_cps,
      "Ctrl-Home / Ctrl-End      início / fim da janela"_cps,
      "PgUp / PgDn               janela anterior / seguinte",
      "Ctrl-PgUp / Ctrl-PgDn     início / fim do texto"_cps,
      "Return                    nova linha",
      "Delete                    apaga o caractere sob o cursor",
      "Backspace                 apaga o caractere à esquerda"_cps,
      "Tab                       avança 4 colunas",
      "Ctrl-Y                    apaga a linha",
      "Ctrl-T                    apaga a palavra à direita"_cps,
      "Ins / Alt-I               inserção / sobreposição"_cps,
      "F10                       menu; Alt-A Arquivos, Alt-E Edição, Alt-H Help"_cps,
  };
  return lines;
}

const std::vector<std::string>& menus_help() {
  static const std::vector<std::string> lines = {
      "Abrir             abre uma carta da pasta",
      "Novo              começa uma carta nova"_cps,
      "Salvar            grava a carta",
      "salvar Como       grava a carta com outro nome",
      "saiR              sai do editor",
      "Busca             procura um texto",
      "busca Novamente   procura o mesmo texto adiante",
      "Insere campos     insere um campo do cadastro do contribuinte",
      "Formata texto     margens, largura e tamanho da página"_cps,
  };
  return lines;
}

// The conversion to unsigned char is modulo 256, so colour values outside 0..255 wrap.
unsigned char colour_of(int c) { return static_cast<unsigned char>(c); }

// A line typed in a small window at `row`; nullopt on Esc.
std::optional<std::string> typed(ui::Ui& ui, const std::string& prompt, int width, bool capitals, int row = 10) {
  // The box spans columns 8 to 8 + prompt length + width + 3. For "Nome da Carta:" (14) with width
  // 8 that is column 33, three rows tall.
  ui::Dialog box(ui, {row, 8, row + 2, 8 + int(prompt.size()) + width + 3}, "");
  const term::Rect in = box.inside();
  ui.screen().write(in.top, in.left + 1, prompt, colour_of(ui.colours().COR_TEL1));
  std::vector<ui::Field> f{ui::Field::Text(in.top, in.left + 1 + int(prompt.size()), std::string(size_t(width), ' '),
                                           width, capitals ? "@!" : "")};
  ui::Reader reader(ui, f);
  if (reader.run() == k::ESC) return std::nullopt;
  // Trimmed on both sides, so an all-blank entry gives an empty string, not nullopt. Callers such
  // as letter_name treat empty as a cancel.
  std::string text(base::ALLTRIM(f[0].text));
  return capitals ? base::UPPER(text) : text;
}

// The folder's letters in a window from `row`, at least nine rows; the name chosen, nullopt on
// Esc or when there is none.
std::optional<std::string> pick_letter(ui::Ui& ui, const std::string& folder, const std::string& caption, int row) {
  // An empty folder shows a message and returns nullopt before any window opens, so `last` below
  // is never negative.
  const std::vector<std::string> names = list_letters(folder);
  if (names.empty()) {
    ui.AVISOSN({"Não há cartas nesta pasta."_cps}, base::BOX_INFO);
    return std::nullopt;
  }
  // The window shows between 9 and 18 rows. With 3 letters it shows 9 rows, 6 of them blank; with
  // 30 it shows 18 and scrolls.
  const int shown = std::clamp(int(names.size()), 9, 18);
  ui::Dialog box(ui, {row, 30, row + shown + 1, 30 + 16 + 1}, caption);
  const term::Rect in = box.inside();
  int at = 0, top = 0;
  for (;;) {
    // Keeps `at` inside [top, top + shown - 1]. With shown 18 and at moved to 20, top becomes 3.
    if (at < top) top = at;
    if (at >= top + shown) top = at - shown + 1;
    for (int i = 0; i < shown; ++i) {
      const int n = top + i;
      // Rows past the last name are drawn blank. Each row is padded to the inner width so longer
      // text from a previous scroll is overwritten.
      std::string text = n < int(names.size()) ? " " + names[size_t(n)] : "";
      text = base::PADR(text, size_t(in.right - in.left + 1));
      ui.screen().write(in.top + i, in.left, text, colour_of(n == at ? ui.colours().COR_ESCOL : ui.colours().COR_TEL1));
    }
    const int key = ui.terminal().read_key();
    const int last = int(names.size()) - 1;
    switch (key) {
      case k::UP: at = std::max(0, at - 1); break;
      case k::DOWN: at = std::min(last, at + 1); break;
      // PgUp and PgDn move by a whole window, clamped to the first and last names.
      case k::PGUP: at = std::max(0, at - shown); break;
      case k::PGDN: at = std::min(last, at + shown); break;
      case k::HOME: at = 0; break;
      case k::END: at = last; break;
      case k::ENTER: return names[size_t(at)];
      case k::ESC: return std::nullopt;
      // Any other key is refused and the loop redraws and waits again.
      default: ui.refuse();
    }
  }
}

// A full screen of help closed by any key.
void help_screen(ui::Ui& ui, const std::string& title, const std::vector<std::string>& lines) {
  // The whole screen is saved here and restored after one key, so the editor needs no redraw of
  // its own. The title is centred, with column 0 for titles wider than the screen.
  const term::SavedArea under = ui.screen().save({0, 0, term::Screen::ROWS - 1, term::Screen::COLS - 1});
  const unsigned char c = colour_of(ui.colours().COR_HELP);
  ui.screen().fill({0, 0, term::Screen::ROWS - 1, term::Screen::COLS - 1}, ' ', c);
  ui.screen().write(1, std::max(0, (term::Screen::COLS - int(title.size())) / 2), title, c);
  for (size_t i = 0; i < lines.size(); ++i) ui.screen().write(3 + int(i), 4, lines[i], c);
  ui.screen().write(term::Screen::ROWS - 2, 4, "Tecle algo para retornar a edição..."_cps, c);
  ui.terminal().read_key();
  ui.screen().restore(under);
}

// Holds the text in memo_, the full path in path_, the page settings in format_ and the last
// search text in pattern_. path_ is set only through take, SAVE_AS or load.
class Editor {
 public:
  // The memo is sized to the 78 by 20 text area that draw fills.
  Editor(ui::Ui& ui, store::Session& s) : ui_(ui), s_(s), memo_(kScreenWidth, kTextRows) {}

  // Loads `file` (the name in the folder); false after saying why.
  bool load(std::string file) {
    // An empty name becomes "SemNome.txt", and a name without a dot gets ".txt": "CARTA1" becomes
    // "CARTA1.txt". The name is checked before any path is built from it.
    if (file.empty()) file = "SemNome.txt";
    if (file.find('.') == std::string::npos) file += ".txt";
    if (base::Status st = check_letter_name(file); !st) {
      ui_.AVISOSN({st.message()}, base::BOX_ERROR);
      return false;
    }
    const std::string path = s_.env.resolve_case(s_.folders.LOCARQ + file);
    Letter letter;
    // A file that does not exist is not an error: the default Letter is taken, and the text is
    // written to that path on the first save.
    if (s_.env.exists(path)) {
      auto read = read_letter(s_.env, path);
      if (!read) {
        ui_.AVISOSN(base::explain("A carta não pôde ser lida."_cps, read.status()), base::BOX_ERROR);
        return false;
      }
      letter = std::move(*read);
    }
    // Loaded text starts unchanged, so leaving an unedited or missing file asks nothing. A failed
    // read returns before take, so the previous text and path stay.
    take(path, letter, false);
    if (letter.from_utf8) ui_.message_line("Carta escrita em UTF-8: convertida para a acentuação do sistema."_cps);
    if (letter.bad_header) ui_.message_line("Cabeçalho de formato ilegível: a carta fica com o formato padrão."_cps);
    return true;
  }

  void run() {
    const std::vector<ui::MenuItem> bar = editor_menu();
    for (;;) {
      draw();
      const int key = ui_.terminal().read_key();
      // F10 and Alt-A open Arquivos (1), Alt-E Edição (2) and Alt-H Help (3). Keys the memo does
      // not handle are refused.
      int first = 0;
      if (key == k::F10) first = 1;
      else if (key == k::alt('A')) first = 1;
      else if (key == k::alt('E')) first = 2;
      else if (key == k::alt('H')) first = 3;
      else if (key == k::ESC) {
        if (quit()) return;
        continue;
      } else {
        if (!memo_.key(key)) ui_.refuse();
        continue;
      }
      const ui::MenuChoice choice = ui::choose_from_bar(ui_, bar, first);
      // QUIT is handled here rather than in command because only the loop can end the editor. A
      // command of 0 is ignored.
      if (choice.command == QUIT) {
        if (quit()) return;
      } else if (choice.command != 0) {
        command(choice.command);
      }
    }
  }

  // Whether the editor may close (saiR, Esc): confirmed, and the changed text saved or let go.
  bool quit() {
    // Only an "S" answer leaves. After that keep_changes may still keep the editor open when the
    // save fails.
    if (ui_.AVISOSN({"Sair do Editor ? "}, base::BOX_YES_NO) != "S") return false;
    return keep_changes();
  }

 private:
  // Before the text is left: when it changed, "O arquivo … foi modificado. Gravar?"; a yes
  // saves it. False when the save failed (the text stays).
  bool keep_changes() {
    // Unchanged text leaves without asking. Declining the save returns true too, so the changes
    // are dropped.
    if (!memo_.changed()) return true;
    if (ui_.AVISOSN({"O arquivo " + shown_name() + " foi modificado. Gravar?"}, base::BOX_YES_NO) != "S") return true;
    return EDITWRITE();
  }

  // The memo width is the format width capped at 78: 65 stays 65 and 100 becomes 78. NEW passes
  // changed = true so a fresh, even empty, letter can be saved.
  void take(const std::string& path, const Letter& letter, bool changed) {
    path_ = path;
    format_ = letter.format;
    memo_.set_text(letter.text);
    memo_.set_width(std::min(format_.width, kScreenWidth));
    memo_.set_changed(changed);
  }
  // The part after the last '/', lowercased: "dir/AVISO.TXT" shows as "aviso.txt". A path with no
  // '/' is shown whole.
  std::string shown_name() const { return base::LOWER(path_.substr(store_folder_size())); }
  size_t store_folder_size() const {
    const size_t slash = path_.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
  }

  // Redraws rows 1 to 23 on every key, so nothing drawn by a closed dialog survives.
  void draw() {
    term::Screen& sc = ui_.screen();
    const unsigned char text = colour_of(ui_.colours().COR_TEL1), line = colour_of(ui_.colours().COR_TEL2);
    sc.fill({1, 0, kStatusRow, term::Screen::COLS - 1}, ' ', text);
    ui::draw_menu_bar(ui_, editor_menu(), 0);
    sc.write(1, 0, std::string(term::Screen::COLS, char(0xC4)), line);
    const std::vector<std::string> rows = memo_.rows_shown();
    for (size_t i = 0; i < rows.size(); ++i) sc.write(kTextTop + int(i), 1, rows[i], text);
    sc.write(kBarRow, 0, std::string(term::Screen::COLS, char(0xC4)), line);
    sc.write(kBarRow, 5, " F10 Menu ", line);
    sc.write(kStatusRow, 1, "Arquivo: " + shown_name(), text);
    // "Linha: " (7), the line padded to 6 and "Coluna: " (8) take 21 columns. A two-digit column
    // brings this to 23, ending at the screen's last column.
    sc.write(kStatusRow, term::Screen::COLS - 23,
             "Linha: " + base::PADL(std::to_string(memo_.line()), 6) + "Coluna: " + std::to_string(memo_.column()), text);
    // The screen cursor follows the memo's window-relative row and column, offset by the text
    // origin (row 2, column 1).
    sc.set_cursor(kTextTop + memo_.cursor_row(), 1 + memo_.cursor_col());
    sc.set_cursor_shape(memo_.insert_mode() ? term::CursorShape::BLOCK : term::CursorShape::NORMAL);
  }

  void command(int c) {
    switch (c) {
      case OPEN: {
        // OPEN and NEW first settle the current text. When that save fails they stop and the text
        // stays.
        if (!keep_changes()) return;
        auto name = pick_letter(ui_, s_.folders.LOCARQ, "Abrir", kTextTop);
        if (name) load(*name);
        return;
      }
      case NEW: {
        if (!keep_changes()) return;
        auto name = letter_name();
        if (!name) return;
        Letter fresh;
        fresh.format = new_letter_format();
        // The path from letter_name becomes the new path_, and the new-letter format replaces the
        // old one.
        take(*name, fresh, true);
        return;
      }
      case SAVE: EDITWRITE(); return;
      case SAVE_AS: {
        auto name = letter_name();
        if (!name) return;
        // The new path is kept, and the text is marked changed so EDITWRITE writes it even when
        // nothing was edited.
        path_ = *name;
        memo_.set_changed(true);
        EDITWRITE();
        return;
      }
      case SEARCH: {
        base::Mens m;
        m.mode = 4, m.text = "Buscar por:", m.row = 24;
        // The prompt is prefilled with the previous search text. An empty entry cancels and keeps
        // the old pattern.
        m.input_width = 64, m.value = pattern_, m.mask = "@S64";
        const std::string p(base::ALLTRIM(ui_.MENS(m)));
        if (p.empty()) return;
        pattern_ = p;
        search(false);
        return;
      }
      case SEARCH_AGAIN:
        // Does nothing until a search text has been given.
        if (!pattern_.empty()) search(true);
        return;
      case FIELDS: insert_field(); return;
      case FORMAT: format(); return;
      case HELP_KEYS: help_screen(ui_, "Texto de Help de Teclas do Editor", keys_help()); return;
      case HELP_MENUS: help_screen(ui_, "Texto de Help de Modulos do Editor", menus_help()); return;
    }
  }

  // "Nome da Carta:" for Novo and salvar Como: the path of NAME.TXT; a letter of that name
  // already there is replaced only when the operator says so.
  std::optional<std::string> letter_name() {
    // Eight characters, uppercased. Esc or an empty entry cancels.
    auto name = typed(ui_, "Nome da Carta:", 8, true);
    if (!name || name->empty()) return std::nullopt;
    if (base::Status st = check_letter_name(*name); !st) {
      ui_.AVISOSN({st.message()}, base::BOX_ERROR);
      return std::nullopt;
    }
    const std::string path = s_.env.resolve_case(s_.folders.LOCARQ + letter_file_name(*name));
    // An existing file needs confirmation unless it is the letter being edited, which is
    // overwritten without asking.
    if (s_.env.exists(path) && path != path_ &&
        ui_.AVISOSN({"A carta " + letter_file_name(*name) + " já existe. Substituir?"_cps}, base::BOX_YES_NO) != "S")
      return std::nullopt;
    return path;
  }

  void search(bool again) {
    ui_.message_line(memo_.find(pattern_, again) ? "Busca OK." : "Texto não encontrado."_cps);
  }

  // INS_CAMP: the 40 fields by number; the token with a blank each side at the cursor.
  void insert_field() {
    // Fields are laid out ten per column, 18 columns apart. Field 13 (i = 12) goes to row 2 of the
    // second column.
    const auto& fields = merge_fields();
    ui::Dialog box(ui_, {2, 2, 2 + 10 + 2, 2 + 4 * 18 + 1}, "Insere campos");
    const term::Rect in = box.inside();
    const unsigned char c = colour_of(ui_.colours().COR_TEL1);
    for (size_t i = 0; i < fields.size(); ++i) {
      char label[24];
      std::snprintf(label, sizeof label, "%2zu-%s", i + 1, fields[i].label);
      ui_.screen().write(in.top + int(i % 10), in.left + 1 + int(i / 10) * 18, label, c);
    }
    const std::string prompt = "Informe o número"_cps;
    ui_.screen().write(in.bottom, in.left + 1, prompt, c);
    std::vector<ui::Field> f{ui::Field::Number(in.bottom, in.left + 2 + int(prompt.size()), 0, 2, 0, "99")};
    // The two-digit entry is checked with ui::up_to and 40.
    f[0].valid = ui::up_to(ui_, 40);
    ui::Reader reader(ui_, f);
    if (reader.run() == k::ESC) return;
    // The box is closed before inserting so the token lands in the redrawn text. A value of 0
    // inserts nothing.
    const int n = int(f[0].number.whole());
    box.close();
    if (n >= 1) memo_.insert(merge_token(n));
  }

  // FORMTXT: the six settings, checked; the line width is the total less the margins.
  void format() {
    const std::vector<std::string> labels = {"Margem Esquerda  :", "Margem Direita   :", "Largura Total    :",
                                             "Margem Superior  :", "Margem Inferior  :", "Tamanho da Página:"_cps};
    ui::Dialog box(ui_, {6, 20, 6 + 7, 20 + 30}, "Formata texto");
    const term::Rect in = box.inside();
    const unsigned char c = colour_of(ui_.colours().COR_TEL1);
    // The third field shows the total width: left 5, width 65 and right 5 show as 75.
    // format_from_form turns the six values back into a format.
    const int values[] = {format_.left, format_.right, format_.left + format_.width + format_.right, format_.top,
                          format_.bottom, format_.page};
    std::vector<ui::Field> f;
    for (size_t i = 0; i < labels.size(); ++i) {
      ui_.screen().write(in.top + int(i), in.left + 1, labels[i], c);
      f.push_back(ui::Field::Number(in.top + int(i), in.left + 3 + int(labels[i].size()), values[i], 4, 0, "9999"));
    }
    // The Reader is rebuilt over the same fields on each pass, so the typed values are kept after
    // an error message.
    for (;;) {
      ui::Reader reader(ui_, f);
      if (reader.run() == k::ESC) return;
      auto v = [&](size_t i) { return int(f[i].number.whole()); };
      auto checked = format_from_form(v(0), v(1), v(2), v(3), v(4), v(5));
      if (checked) {
        // The text is marked changed only when the checked format differs, so reopening and
        // confirming the form alone asks for no save.
        if (!(*checked == format_)) memo_.set_changed(true);
        format_ = *checked;
        memo_.set_width(std::min(format_.width, kScreenWidth));
        return;
      }
      ui_.AVISOSN({checked.status().message()}, base::BOX_ERROR);
    }
  }

 public:
  // EDITWRITE: the letter written when it changed; true when it is saved (or had nothing new).
  bool EDITWRITE() {
    // Reports success without writing when unchanged, so keep_changes and quit treat this as done.
    if (!memo_.changed()) {
      ui_.message_line("O arquivo não foi modificado. Não será gravado."_cps);
      return true;
    }
    ui_.message_line("Gravando " + shown_name());
    Letter letter;
    letter.format = format_;
    letter.text = memo_.text();
    // On failure the changed flag stays set, so a later save or quit offers the write again.
    if (base::Status st = write_letter(s_.env, path_, letter, s_.NUSU); !st) {
      std::vector<std::string> lines = base::explain("Erro na gravação"_cps, st);
      ui_.AVISOSN(lines, base::BOX_ERROR);
      return false;
    }
    memo_.set_changed(false);
    ui_.message_line("Gravação OK"_cps);
    return true;
  }

 private:
  ui::Ui& ui_;
  store::Session& s_;
  ui::MemoEditor memo_;
  std::string path_;
  LetterFormat format_;
  std::string pattern_;
};

}  // namespace

// The Editor lives in an inner scope so it is gone before the cursor shape and screen are
// restored. A failed load skips run and returns at once.
void EDITEXT(ui::Ui& ui, store::Session& s, std::string file) {
  const term::SavedArea under = ui.screen().save({0, 0, term::Screen::ROWS - 1, term::Screen::COLS - 1});
  const term::CursorShape shape = ui.screen().cursor_shape();
  {
    Editor editor(ui, s);
    if (editor.load(std::move(file))) editor.run();
  }
  ui.screen().set_cursor_shape(shape);
  ui.screen().restore(under);
}

// Returns the path found for a typed or listed name, or nullopt on Esc, an empty name or a failed
// lookup (the error shown).
std::optional<std::string> PEGA_CARTA(ui::Ui& ui, store::Session& s) {
  ui.message_line("Tecle F1 para ver as cartas disponíveis"_cps);
  const std::string prompt = "Nome da Carta:";
  ui::Dialog box(ui, {10, 8, 12, 8 + int(prompt.size()) + 12 + 3}, "");
  const term::Rect in = box.inside();
  ui.screen().write(in.top, in.left + 1, prompt, colour_of(ui.colours().COR_TEL1));
  std::vector<ui::Field> f{ui::Field::Text(in.top, in.left + 1 + int(prompt.size()), std::string(12, ' '), 12, "@!")};
  ui::Reader::Options options;
  // F1 is added to the Reader's usual exit keys so it can open the letter list.
  options.is_exit_key = [](int key) { return key == k::F1 || ui::Reader::usual_exit_key(key); };
  std::string name;
  for (;;) {
    // Rebuilt on each pass over the same field, so Esc in the list returns to the prompt with the
    // typed text kept.
    ui::Reader reader(ui, f, options);
    const int key = reader.run();
    if (key == k::ESC) return std::nullopt;
    if (key == k::F1) {
      auto chosen = pick_letter(ui, s.folders.LOCARQ, "Seleçao"_cps, 4);
      if (!chosen) continue;
      // A listed name is used as given, while a typed one is trimmed and uppercased.
      name = *chosen;
      break;
    }
    name = base::UPPER(base::ALLTRIM(f[0].text));
    break;
  }
  // The box and hint line are cleared before the lookup, so an error box appears over the caller's
  // screen.
  box.close();
  ui.message_line("");
  if (name.empty()) return std::nullopt;
  auto path = find_letter(s.env, s.folders.LOCARQ, name);
  if (!path) {
    ui.AVISOSN({path.status().message()}, base::BOX_ERROR);
    return std::nullopt;
  }
  return *path;
}

}  // namespace kardo::print
