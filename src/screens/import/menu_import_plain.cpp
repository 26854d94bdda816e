/*
 * Drives the statement and plain-file imports of the import menu. The statements live in the
 * FOLHAPG staging table: IMPORTA fills it from FOLHA.TXT, PEGACOM edits it one CPF at a time,
 * group_grid edits all rows through StatementGrid and TRANSFERE moves them into the declarations;
 * each calls open_staging before touching the table and closes slot 63 on its way out.
 * import_lists takes asset or carnê-leão files through folders_dialog, BUSCAARQ, the selection
 * grid and import_plain_files with a counter box, and auxiliary_tables copies last year's
 * auxiliary files. plain_import_menu maps menu commands onto these screens and returns false for
 * any other.
 */
#include "screens/import/menu_import_plain.h"

#include <filesystem>
#include <optional>

#include "base/codepage.h"
#include "base/progress.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "browse/grid.h"
#include "browse/select.h"
#include "ids/checks.h"
#include "ids/ids.h"
#include "import/folha.h"
#include "import/plain_files.h"
#include "import/plain_text.h"
#include "screens/import/menu_import.h"
#include "screens/import/selection_list.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/files.h"
#include "ui/field.h"
#include "ui/screen_operator.h"

namespace kardo::import {

using namespace base::literals;
namespace k = term::key;
using base::Decimal;
using base::Status;
using import::Statement;

namespace {

// Mask of every money field on the form and in the grid; months use "@Z 9999.9" instead.
const char* const kAmount = "@Ez 99,999,999.99";

using base::trimmed;

// FOLHAPG opened exclusively, or the reason shown.
bool open_staging(ui::Ui& ui, store::Session& s) {
  // A LOCKED status is told as the table being in use on another terminal; any other failure shows
  // its own message. Callers return at once on false, with nothing to close.
  Status st = import::open_folha(s);
  if (st) return true;
  ui.AVISOSN({st.code() == base::Code::LOCKED ? "A tabela FOLHAPG está em uso em outro terminal."_cps
                                                  : "Tabela FOLHAPG: "_cps + st.message()},
                 base::BOX_ERROR);
  return false;
}

// Shows a list too long for a box a screenful at a time.
void show_list(ui::Ui& ui, const std::vector<std::string>& lines, const std::string& caption) {
  // Example: 40 lines give three boxes of 16, 16 and 8; an empty list shows no box.
  const size_t page = 16;
  for (size_t at = 0; at < lines.size(); at += page) {
    std::vector<std::string> part(lines.begin() + long(at), lines.begin() + long(std::min(lines.size(), at + page)));
    ui.AVISOSN(part, base::BOX_INFO, caption);
  }
}

}  // namespace

// --- load ---

void IMPORTA(ui::Ui& ui, store::Session& s) {
  std::string folder;
  // The prompt proposes ROTADOANO; a blank answer leaves, and a folder that does not exist is
  // reported and asked for again.
  for (;;) {
    base::Mens m;
    m.mode = 4;
    m.text = "Pasta do arquivo FOLHA.TXT:";
    m.value = base::PADR(trimmed(s.config.ROTADOANO), 40);
    m.input_width = 40;
    folder = trimmed(ui.MENS(m));
    if (folder.empty()) return;
    if (store::is_folder(folder)) break;
    ui.AVISOSN({"Drive e/ou Pasta " + folder + " inexistente !!"});
  }
  std::string path;
  // The name is compared upper-cased, so folha.txt also counts; if several names match, the last
  // one listed wins.
  for (const std::string& f : import::files_matching(folder, "FOLHA.TXT", ""))
    if (base::UPPER(f) == "FOLHA.TXT") path = store::with_slash(folder) + f;
  if (path.empty()) {
    ui.AVISOSN({"Arquivo para a importação FOLHA.TXT não localizado!"_cps});
    // When no file is found, only "S" shows the expected layout, a screenful at a time; either way
    // nothing is read.
    if (ui.AVISOSN({"Deseja saber o Leiaute dos campos para gerar o arquivo?",
                        "O formato do Folha.txt deve ser tipo 'delimited'"},
                       base::BOX_YES_NO) == "S")
      show_list(ui, import::folha_layout_lines(), "Leiaute do FOLHA.TXT");
    return;
  }
  auto bytes = import::read_whole_file(path);
  if (!bytes) {
    ui.AVISOSN({"Erro de leitura", bytes.status().message()}, base::BOX_ERROR);
    return;
  }
  const std::string name = std::filesystem::path(path).filename().string();
  // The bytes are checked as text before parsing; a file that fails shows its lines and changes
  // nothing.
  if (!import::plain_text_check(*bytes, name)) {
    ui.AVISOSN(import::not_text_lines(name), base::BOX_ERROR);
    return;
  }
  import::FolhaParse parsed = import::parse_folha(*bytes);
  // Refused lines are listed cut to 76 characters but do not stop the load; only a parse with no
  // statement at all ends it, before the table is opened.
  if (!parsed.refused.empty()) {
    std::vector<std::string> lines = {"Linhas recusadas do FOLHA.TXT (" + std::to_string(parsed.refused.size()) + "):"};
    for (const std::string& r : parsed.refused) lines.push_back(r.substr(0, 76));
    show_list(ui, lines, "Importação do FOLHA.TXT"_cps);
  }
  if (parsed.statements.empty()) {
    ui.AVISOSN({"Nenhuma linha do FOLHA.TXT pôde ser lida; nada foi mudado."_cps});
    return;
  }
  if (!open_staging(ui, s)) return;
  auto staged = import::staged_rows(s);
  // Rows already staged are replaced only after an "S"; any other answer closes the table and
  // keeps them. When staged_rows fails, no question is asked and the replacement goes ahead.
  if (staged && !staged->empty() &&
      ui.AVISOSN({"Existem " + std::to_string(staged->size()) + " comprovantes ainda não transferidos."_cps,
                      "Substitui pelos do arquivo? (S/N)"},
                     base::BOX_YES_NO) != "S") {
    s.close_slot(63);
    return;
  }
  Status st = import::replace_staged(s, parsed.statements);
  // The table is closed whether or not the replacement worked, before its result is shown.
  s.close_slot(63);
  if (!st) {
    ui.AVISOSN({"Tabela FOLHAPG: "_cps + st.message()}, base::BOX_ERROR);
    return;
  }
  ui.AVISOSN(import::load_box_lines(parsed));
}

// --- the single statement screen ---

namespace {

// Layout of the single statement screen: each item ties a label at row and col inside the window
// to one Statement member, a string for TEXT and a Decimal for AMOUNT and MONTHS.
struct StatementForm {
  enum Kind { TEXT, AMOUNT, MONTHS };
  struct Item {
    std::string label;
    int row, col;  // of the label inside the window
    std::string Statement::*text = nullptr;
    Decimal Statement::*number = nullptr;
    int width = 0;
    Kind kind = AMOUNT;
  };
  // The order of this list is the order of the fields read_statement builds and reads back, so
  // fields[1] is the source's CNPJ; moving an item moves that check to another field. The list is
  // built once, on the first call.
  static const std::vector<Item>& items() {
    static const std::vector<Item> list = {
        {"Nome:", 1, 1, &Statement::NOMECONTR, nullptr, 47, TEXT},
        {"CNPJ fonte:", 2, 1, &Statement::CNPJFONTE, nullptr, 18, TEXT},
        {"Fonte:", 3, 1, &Statement::NOMEFONTE, nullptr, 40, TEXT},
        {"Rendimentos", 5, 1, nullptr, &Statement::RENDIMENT},
        {"Previd. oficial", 6, 1, nullptr, &Statement::PREVOFICA},
        {"Previd. privada", 7, 1, nullptr, &Statement::PREVPRIVA},
        {"Pensão paga"_cps, 8, 1, nullptr, &Statement::PENSAOPAG},
        {"Imposto retido", 9, 1, nullptr, &Statement::IRRETIDO},
        {"Isento: aposent. 65", 5, 40, nullptr, &Statement::ISENTOAPO},
        {"Diárias"_cps, 6, 40, nullptr, &Statement::DIARIAS},
        {"Aposent. moléstia"_cps, 7, 40, nullptr, &Statement::PENSAOREC},
        {"Lucros/dividendos", 8, 40, nullptr, &Statement::LUCRODIV},
        {"Sócio"_cps, 9, 40, nullptr, &Statement::SOCIO},
        {"Indenizações"_cps, 10, 40, nullptr, &Statement::IDENIZA},
        {"Outros isentos:", 11, 40, &Statement::OUTROS, nullptr, 20, TEXT},
        {"Valor", 12, 40, nullptr, &Statement::VALOUTRO},
        {"Exclusivo: 13º"_cps, 10, 1, nullptr, &Statement::DECIMO3RO},
        {"IR sobre o 13º"_cps, 11, 1, nullptr, &Statement::IRRF13},
        {"Outros excl.:", 12, 1, &Statement::OUTROSEXC, nullptr, 20, TEXT},
        {"Valor", 13, 1, nullptr, &Statement::VALOUTRE},
        {"RRA: meses", 15, 1, nullptr, &Statement::QTDMES, 0, MONTHS},
        {"RRA rendimento", 16, 1, nullptr, &Statement::VALRENRRA},
        {"Ação judicial"_cps, 17, 1, nullptr, &Statement::VALACAO},
        {"Previdência"_cps, 18, 1, nullptr, &Statement::VALPRERRA},
        {"Pensão"_cps, 15, 40, nullptr, &Statement::VALPENRRA},
        {"Imposto", 16, 40, nullptr, &Statement::VALIRFRRA},
        {"Moléstia grave"_cps, 17, 40, nullptr, &Statement::VALMOLRRA},
        {"Complemento:", 19, 1, &Statement::COMPLENTA, nullptr, 40, TEXT},
    };
    return list;
  }
};

// The statement's fields on the screen and read; the key that ended the reading.
int read_statement(ui::Ui& ui, term::Rect in, Statement& st) {
  term::Screen& scr = ui.screen();
  std::vector<ui::Field> fields;
  for (const auto& it : StatementForm::items()) {
    const int row = in.top + it.row, col = in.left + it.col;
    scr.write_chars(row, col, it.label);
    // TEXT fields start one column after their label, e.g. "Nome:" at column 1 puts the field at
    // 7; numbers always start 20 columns from the label's column, leaving room for labels of up to
    // 19 characters.
    const int at = col + (it.kind == StatementForm::TEXT ? int(it.label.size()) + 1 : 20);
    if (it.kind == StatementForm::TEXT)
      fields.push_back(ui::Field::Text(row, at, base::PADR(trimmed(st.*it.text), size_t(it.width)), it.width));
    else if (it.kind == StatementForm::MONTHS)
      fields.push_back(ui::Field::Number(row, at, st.*it.number, 6, 1, "@Z 9999.9"));
    else
      fields.push_back(ui::Field::Number(row, at, st.*it.number, 14, 2, kAmount));
  }
  // The source's identifier: a valid CPF or CNPJ, stored punctuated.
  ui::ScreenOperator op(ui);
  // A blank identifier is accepted; otherwise CPFCGC1 decides, and a value it returns replaces the
  // typed text padded to 18.
  fields[1].valid = [&op](ui::Field& f) {
    if (base::is_blank(f.text)) return true;
    ids::Stored v = ids::CPFCGC1(op, f.text, false);
    if (v) f.text = base::PADR(v.value, 18);
    return v.ok;
  };
  ui::Reader r(ui, fields);
  const int key = r.run();
  // Values are copied back by walking items() again in the same order, whatever key ended the
  // reading, so the statement keeps the edits even after Esc.
  size_t i = 0;
  for (const auto& it : StatementForm::items()) {
    const ui::Field& f = fields[i++];
    if (it.kind == StatementForm::TEXT)
      st.*it.text = trimmed(f.text);
    else
      st.*it.number = f.number;
  }
  return key;
}

}  // namespace

void PEGACOM(ui::Ui& ui, store::Session& s) {
  if (!open_staging(ui, s)) return;
  ui::ScreenOperator op(ui);
  for (;;) {
    ui::Dialog dlg(ui, {1, 0, 23, 79}, "Comprovante de rendimentos");
    const term::Rect in = dlg.inside();
    ui.screen().write_chars(in.top, in.left + 1, "CPF:");
    // Read with confirmation; a non-blank CPF must pass VAL_CPF, and Esc or a blank CPF ends the
    // screen. The CPF is kept without its punctuation.
    std::vector<ui::Field> cpf_field{ui::Field::Text(in.top, in.left + 6, std::string(11, ' '), 11, "@r 999.999.999-99")};
    cpf_field[0].valid = [&op](ui::Field& f) { return base::is_blank(f.text) || bool(ids::VAL_CPF(op, f.text, true)); };
    ui::Reader::Options confirm;
    confirm.confirm = true;
    ui::Reader cr(ui, cpf_field, confirm);
    const int ckey = cr.run();
    const std::string cpf = ids::TIRA_PONTO(cpf_field[0].text);
    if (ckey == k::ESC || cpf.empty()) break;
    // The staged rows are read again for each CPF, so statements written in this session are
    // found.
    auto rows = import::staged_rows(s);
    if (!rows) {
      ui.AVISOSN({"Tabela FOLHAPG: "_cps + rows.status().message()}, base::BOX_ERROR);
      break;
    }
    Statement st;
    st.CPF = cpf;
    uint32_t recno = 0;
    // Only the first staged row with this CPF counts: "S" starts a new statement with record 0
    // that keeps only that row's name, and any other answer loads the row to be rewritten in
    // place.
    for (const import::Staged& x : *rows) {
      if (x.st.CPF != cpf) continue;
      if (ui.AVISOSN({"CPF já existente! Outra fonte de Renda? (S/N)"_cps}, base::BOX_YES_NO) == "S") {
        st.NOMECONTR = x.st.NOMECONTR;
      } else {
        st = x.st;
        recno = x.recno;
      }
      break;
    }
    for (;;) {
      read_statement(ui, in, st);
      // "I" closes the table and leaves the screen, any answer other than "S" shows the form again
      // with the edits kept, and "S" writes and goes back to the CPF prompt even when the write
      // failed.
      const std::string a = ui.AVISOSN({"Confirma os dados? "}, base::BOX_YES_NO_CANCEL);
      if (a == "I") {
        s.close_slot(63);
        return;
      }
      if (a != "S") continue;
      // The CPF typed at the prompt is what is written, whichever row was loaded.
      st.CPF = cpf;
      auto written = import::write_staged(s, recno, st);
      if (!written) ui.AVISOSN({"Tabela FOLHAPG: "_cps + written.status().message()}, base::BOX_ERROR);
      break;
    }
  }
  s.close_slot(63);
}

// --- the group grid ---

namespace {

// Grid model over its own copy of the staged rows: columns follow Statement::fields() by position,
// cell and editor find their member through visit by index, and store writes an edited row to
// FOLHAPG before updating the copy.
class StatementGrid final : public browse::GridModel {
 public:
  StatementGrid(store::Session& s, std::vector<import::Staged> rows) : s_(s), rows_(std::move(rows)) {
    // Titles are taken by the position of each entry of Statement::fields(), so that list must not
    // be longer than this one.
    static const char* const kTitles[] = {
        " CPF ", " Nome do Contribuinte ", "Nome Fonte Pagadora", "CNPJ fonte", "Rendimento", "Previdência",
        "FAPI", "Pensão paga", "IR retido", "Aposent.65", "Diárias", "Moléstia", "Lucros", "Sócio",
        "Indenização", "13º salário", "Complemento", "Outros isentos", "Outros exclusivos", "Valor isento",
        "Valor exclusivo", "IR 13º", "RRA", "Ação RRA", "Previd. RRA", "Pensão RRA", "IR RRA",
        "Moléstia RRA", "Meses RRA"};
    for (size_t i = 0; i < Statement::fields().size(); ++i) {
      const store::FieldSpec& f = Statement::fields()[i];
      browse::GridColumn c;
      c.title = base::utf8_to_cp850(kTitles[i]);
      // Numeric columns are 14 wide; text columns take the field width, at most 30.
      c.width = f.type == 'N' ? 14 : std::min(f.width, 30);
      c.numeric = f.type == 'N';
      cols_.push_back(c);
    }
  }
  const std::vector<browse::GridColumn>& columns() const override { return cols_; }
  size_t row_count() const override { return rows_.size(); }
  std::string cell(size_t row, size_t col) const override {
    if (row >= rows_.size()) return {};
    std::string out;
    const store::FieldSpec& f = Statement::fields()[col];
    // visit passes every member with its index; only the one at col is formatted, a Decimal with
    // one decimal as months and others as money, and column 0, the CPF, with its punctuation.
    rows_[row].st.visit([&](std::string_view, auto index, const auto& member) {
      if (size_t(index) != col) return;
      if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Decimal>)
        out = base::Mask::parse(f.decimals == 1 ? "@Z 9999.9" : kAmount).format(member, 14, f.decimals);
      else if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::string>)
        out = col == 0 ? base::Mask::parse("@r 999.999.999-99").format(member) : member;
    });
    return out;
  }
  std::optional<ui::Field> editor(ui::Ui& ui, size_t row, size_t col) override {
    // A row past the end is edited from an empty Statement.
    Statement st = row < rows_.size() ? rows_[row].st : Statement();
    const store::FieldSpec& f = Statement::fields()[col];
    std::optional<ui::Field> out;
    st.visit([&](std::string_view, auto index, const auto& member) {
      if (size_t(index) != col) return;
      if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Decimal>)
        out = ui::Field::Number(0, 0, member, f.decimals == 1 ? 6 : 14, f.decimals, f.decimals == 1 ? "@Z 9999.9" : kAmount);
      else if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::string>)
        out = ui::Field::Text(0, 0, base::PADR(member, size_t(f.width)), f.width, col == 0 ? "@r 999.999.999-99" : "");
    });
    // The CPF column is checked with VAL_CPF through a ScreenOperator made at each check.
    if (out && col == 0)
      out->valid = [&ui](ui::Field& v) {
        ui::ScreenOperator op(ui);
        return bool(ids::VAL_CPF(op, v.text, true));
      };
    return out;
  }
  bool store(ui::Ui& ui, size_t row, size_t col, const ui::Field& value) override {
    if (row >= rows_.size()) return false;
    import::Staged& x = rows_[row];
    // The edit goes into a copy, and rows_ changes only after write_staged succeeds, so a failed
    // write leaves the grid on the stored values. The CPF is stored without punctuation and other
    // text trimmed.
    Statement st = x.st;
    st.visit([&](std::string_view, auto index, auto& member) {
      if (size_t(index) != col) return;
      if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Decimal>)
        member = value.number;
      else if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::string>)
        member = col == 0 ? ids::TIRA_PONTO(value.text) : trimmed(value.text);
    });
    // Column 3 is the source's CNPJ, stored punctuated again from its digits.
    if (col == 3) st.CNPJFONTE = trimmed(ids::CONTAPONTO(ids::TIRA_PONTO(st.CNPJFONTE)));
    auto written = import::write_staged(s_, x.recno, st);
    if (!written) {
      ui.AVISOSN({"Tabela FOLHAPG: "_cps + written.status().message()}, base::BOX_ERROR);
      return false;
    }
    x.st = st;
    // write_staged returns the record number, so a row added with record 0 is tied to its new
    // record at its first store.
    x.recno = *written;
    return true;
  }
  bool append() override {
    // A new row has record 0 and exists only in the grid until one of its cells is stored.
    rows_.push_back({0, Statement()});
    return true;
  }
  bool remove(ui::Ui& ui, size_t row) override {
    if (row >= rows_.size()) return false;
    if (ui.AVISOSN({"Exclui o comprovante de " + trimmed(rows_[row].st.NOMECONTR) + "?"}, base::BOX_YES_NO) != "S")
      return false;
    // Only a row with a record is deleted from the table; a row never stored is just dropped. A
    // failed delete keeps the row.
    if (rows_[row].recno)
      if (Status st = import::delete_staged(s_, rows_[row].recno); !st) {
        ui.AVISOSN({"Tabela FOLHAPG: "_cps + st.message()}, base::BOX_ERROR);
        return false;
      }
    rows_.erase(rows_.begin() + long(row));
    return true;
  }

 private:
  store::Session& s_;
  std::vector<import::Staged> rows_;
  std::vector<browse::GridColumn> cols_;
};

}  // namespace

void group_grid(ui::Ui& ui, store::Session& s) {
  if (!open_staging(ui, s)) return;
  auto rows = import::staged_rows(s);
  if (!rows) {
    ui.AVISOSN({"Tabela FOLHAPG: "_cps + rows.status().message()}, base::BOX_ERROR);
    s.close_slot(63);
    return;
  }
  // The rows are moved into the model; nothing is written back after the grid closes, each change
  // having gone through store or remove.
  StatementGrid model(s, std::move(*rows));
  browse::GridOptions o;
  o.caption = "Edição de grupo "_cps;
  o.page_leaves = false;
  o.rect = {1, 0, 23, 79};
  browse::CL5BROWSE(ui, model, o);
  s.close_slot(63);
}

// --- the transfer ---

void TRANSFERE(ui::Ui& ui, store::Session& s) {
  if (!open_staging(ui, s)) return;
  import::TransferSettings settings;
  // Asked once for the whole transfer: only "S" sets skip_existing, the box's choice of skipping
  // an equal CPF; any other answer treats it as a new entry.
  settings.skip_existing =
      ui.AVISOSN({" Encontrando um CPF igual", " Sim - Salte o CPF       ", " Não - É novo lançamento "_cps},
                     base::BOX_YES_NO) == "S";
  // Asked for a statement whose CPF is in no indicated folder; the answer is read as a button
  // number, 1 to 5 taken straight as import::Unknown, and anything else as SKIP_ALL.
  settings.unknown = [&](const Statement& st) {
    base::Box b;
    b.lines = {"O CPF " + base::Mask::parse("@r 999.999.999-99").format(trimmed(st.CPF)) + " - " +
                   base::SUBSTR(trimmed(st.NOMECONTR), 1, 25),
               "não está  cadastrado nas pastas indicadas! "_cps};
    b.mode = base::BOX_BUTTONS;
    b.buttons = {"Inclui", "inclui Todos", "Salta", "Pula todos", "Abandona"};
    const std::string a = ui.AVISOSN(b);
    const int n = std::atoi(a.c_str());
    return n >= 1 && n <= 5 ? import::Unknown(n) : import::Unknown::SKIP_ALL;
  };
  // "n de N" and the statement on the message line; Esc between two statements asks and stops.
  const auto staged = import::staged_rows(s);
  ui::ScreenOperator op(ui);
  std::optional<base::TaxpayerProgress> progress;
  progress.emplace(op, "Transferência dos comprovantes"_cps, staged ? staged->size() : 0, "Sai da tranferência?"_cps);
  // Each statement advances the progress with no text of its own; the text comes through
  // settings.progress.
  settings.stop = [&]() { return !progress->next(""); };
  settings.progress = [&](const std::string& t) { progress->show(t); };
  std::vector<std::string> problems;
  auto counts = import::TRANSFERE(s, settings, [&](const import::TransferItem& it) {
    if (it.kind == import::TransferItem::FAILED) problems.push_back(it.cpf + ": " + it.why);
  });
  // The staging table and the tables the transfer used are closed before any box, and the progress
  // state is read before progress.reset().
  s.close_slot(63);
  store::close_all_but_mark(s);
  const bool stopped = progress->stopped();
  const size_t begun = progress->begun(), total = staged ? staged->size() : 0;
  progress.reset();  // the message line cleared
  if (!counts) {
    ui.AVISOSN({"A transferência não pôde começar."_cps, counts.status().message()}, base::BOX_ERROR);
    return;
  }
  std::vector<std::string> lines = import::transfer_box_lines(*counts);
  if (stopped)
    lines.push_back("Interrompido pelo operador depois de "_cps + std::to_string(begun) + " de " + std::to_string(total) + ".");
  // At most four failures are listed, each cut to 70 characters.
  for (size_t i = 0; i < problems.size() && i < 4; ++i) lines.push_back(problems[i].substr(0, 70));
  ui.AVISOSN(lines, base::BOX_INFO, "Transferência"_cps);
}

// --- asset lists and carnê-leão lists ---

namespace {

// The origin and destination folders of a plain-file import; the destination becomes the
// current declaration folder. False when the operator gave up.
bool folders_dialog(ui::Ui& ui, store::Session& s, const std::string& title, std::string& origin) {
  ui::Dialog dlg(ui, {8, 0, 14, 79}, title);
  term::Rect in = dlg.inside();
  ui.screen().write_chars(in.top, in.left + 1, "Pasta de origem:");
  ui.screen().write_chars(in.top + 2, in.left + 1, "Pasta de destino:");
  // Option 0 is not a DIRPROV option, so the proposal comes from ROTAREANT.
  std::vector<ui::Field> f{ui::Field::Text(in.top + 1, in.left + 1, base::PADR(proposed_origin(s, 0), 80), 80, "@KS73"),
                           ui::Field::Text(in.top + 3, in.left + 1, base::PADR(store::without_slash(s.folders.LOCARQ), 80),
                                           80, "@KS73")};
  std::string destination;
  for (;;) {
    ui::Reader r(ui, f);
    if (r.run() == k::ESC) return false;
    origin = trimmed(f[0].text);
    destination = trimmed(f[1].text);
    // Unlike PEGAOSDIR, the destination is never created: left blank it keeps the current folder,
    // typed it must already exist. The origin is not saved to the settings.
    if (!origin.empty() && store::is_folder(origin) && (destination.empty() || store::is_folder(destination))) break;
    ui.AVISOSN({"Drive e/ou Pasta inexistente !!"});
    if (ui.AVISOSN({"Continua procurando?"}, base::BOX_YES_NO) != "S") return false;
  }
  if (!destination.empty() && store::with_slash(destination) != s.folders.LOCARQ)
    if (Status st = store::make_current_folder(s, destination); !st) {
      ui.AVISOSN({"Pasta de destino: "_cps + destination, st.message()}, base::BOX_ERROR);
      return false;
    }
  return true;
}

void import_lists(ui::Ui& ui, store::Session& s, import::PlainKind kind) {
  const bool leao = kind == import::PlainKind::LEAO;
  const std::string title = leao ? "Importação do Livro Caixa de arquivos CPF"_cps + "LEAO.TXT"
                                 : "Importação dos Bens buscando dados dos arquivos "_cps +
                                       (kind == import::PlainKind::ASSETS_XML ? ".XML" : ".TXT");
  std::string origin;
  if (!folders_dialog(ui, s, title, origin)) return;
  import::PlainScan scan = import::BUSCAARQ(s, origin, kind);
  if (!scan.refusal.empty()) {
    std::vector<std::string> lines;
    // The refusal is split at each newline into box lines: "a\nb" gives "a" and "b", and a
    // trailing newline adds one empty line.
    for (size_t at = 0; at <= scan.refusal.size();) {
      size_t nl = scan.refusal.find('\n', at);
      lines.push_back(scan.refusal.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
    ui.AVISOSN(lines);
    return;
  }
  // Used in the ORIGEM column as "Arquivo" + ext.
  const std::string ext = leao ? "LEAO.TXT" : kind == import::PlainKind::ASSETS_XML ? ".XML" : ".TXT";
  browse::SelectOptions so;
  so.grid.caption = title;
  so.columns = {{"Sel", "IMPRE", 3, {}}, {"Nome", "NOMECONTR", 30, {}}, {"CPF", "CPF", 11, {}}, {"Arquivo", "NOMEARQ", 28, {}}};
  so.orders[0] = 1;
  so.orders[1] = 2;
  auto list_row = [&](xbase::Table& t, const import::PlainFile& f) {
    t.set_text(t.field_index("NOMEARQ"), f.file);
    t.set_text(t.field_index("CPF"), f.cpf);
    t.set_text(t.field_index("NOMECONTR"), f.name);
    t.set_text(t.field_index("ORIGEM"), "Arquivo" + ext);
  };
  std::optional<std::vector<import::PlainFile>> choice = choose_in_list(ui, s, scan.files, list_row, so);
  if (!choice) return;
  std::vector<import::PlainFile>& chosen = *choice;
  if (chosen.empty()) {
    ui.AVISOSN({"Nenhum contribuinte foi marcado para a conversão."_cps, "Marque com S (sim) nos que deseja converter.    "});
    return;
  }
  import::PlainTally tally;
  tally.unregistered = int(scan.unregistered.size());
  // References into tally, so the counter box shows the totals tally.count keeps.
  int& imported = tally.imported;
  int& not_imported = tally.not_imported;
  std::vector<std::string> per_file;
  ui::Dialog counter(ui, {9, 20, 14, 60}, title.substr(0, 38));
  auto show = [&] {
    term::Rect in = counter.inside();
    ui.screen().write_chars(in.top, in.left + 1, base::PADR("Importados....: " + std::to_string(imported), 36));
    ui.screen().write_chars(in.top + 1, in.left + 1, base::PADR("Não importados: "_cps + std::to_string(not_imported), 36));
    // Remaining is the number marked minus both counts, e.g. 10 marked, 3 imported and 1 not
    // imported give 6.
    ui.screen().write_chars(in.top + 2, in.left + 1,
                                base::PADR("Restantes.....: " + std::to_string(chosen.size() - size_t(imported + not_imported)), 36));
  };
  show();
  // "n de N" and the taxpayer on the message line; Esc between two files asks and stops.
  ui::ScreenOperator op(ui);
  std::optional<base::TaxpayerProgress> progress;
  progress.emplace(op, title, chosen.size(), "Abandona a conversão dos dados? S/N"_cps);
  size_t next = 0;
  Status run = import::import_plain_files(
      s, chosen, kind,
      [&](const import::PlainFile& f) {
        // Asked when a taxpayer has no asset declaration; only "S" creates one.
        return ui.AVISOSN({"Declaração de Bens do CPF "_cps + f.cpf, "não encontrada! Cria uma nova?"_cps}, base::BOX_YES_NO) ==
               "S";
      },
      [&]() {
        // Called before each file to advance the progress; after the last one it only reports an
        // earlier stop.
        if (next >= chosen.size()) return progress->stopped();
        const import::PlainFile& f = chosen[next++];
        return !progress->next(f.cpf + " " + f.name);
      },
      [&](const import::PlainOutcome& o) {
        tally.count(o);
        // Every outcome short of imported keeps its reason; an imported carnê-leão file keeps its
        // done message.
        if (o.kind != import::PlainOutcome::IMPORTED) per_file.push_back(o.file + ": " + o.why);
        else if (leao) per_file.push_back(o.file + ": " + import::leao_done_message(o.count));
        show();
      });
  // The counter box is closed and the progress state read before progress.reset() clears the
  // message line.
  counter.close();
  store::close_all_but_mark(s);
  const bool stopped = progress->stopped();
  const size_t begun = progress->begun();
  progress.reset();  // the message line cleared
  if (!run) {
    ui.AVISOSN({"A importação não pôde começar."_cps, run.message()}, base::BOX_ERROR);
    return;
  }
  std::vector<std::string> out = tally.closing_lines(kind);
  if (stopped)
    out.push_back("Interrompido pelo operador depois de "_cps + std::to_string(begun) + " de " +
                  std::to_string(chosen.size()) + ".");
  // At most eight per-file lines, each cut to 70 characters, then a count of the rest: 11 lines
  // show 8 and "... e mais 3 arquivos".
  for (size_t i = 0; i < per_file.size() && i < 8; ++i) out.push_back(per_file[i].substr(0, 70));
  if (per_file.size() > 8) out.push_back("... e mais " + std::to_string(per_file.size() - 8) + " arquivos");
  ui.AVISOSN(out);
}

void auxiliary_tables(ui::Ui& ui, store::Session& s) {
  ui.AVISOSN({"Essa opção busca para o ano atual os arquivos"_cps, "auxiliares usados no ano anterior.",
                  "Os endereços de origem e destino devem ser iguais"_cps, "ao endereço onde foram instalados os programas."_cps});
  ui::Dialog dlg(ui, {8, 0, 14, 79}, "Copia dos arquivos auxiliares usado no ano anterior.");
  term::Rect in = dlg.inside();
  ui.screen().write_chars(in.top, in.left + 1, "Pasta de origem:");
  ui.screen().write_chars(in.top + 2, in.left + 1, "Pasta de destino:");
  std::vector<ui::Field> f{ui::Field::Text(in.top + 1, in.left + 1, base::PADR(proposed_origin(s, 0), 80), 80, "@KS73"),
                           ui::Field::Text(in.top + 3, in.left + 1, base::PADR(store::without_slash(s.folders.ARQDEF), 80),
                                           80, "@KS73")};
  ui::Reader r(ui, f);
  // Esc leaves before anything is copied, and an origin that is not a folder ends with the notice.
  if (r.run() == k::ESC) return;
  dlg.close();
  const std::string origin = trimmed(f[0].text);
  if (!store::is_folder(origin)) {
    ui.AVISOSN({"O local escolhido não contém os arquivos solicitados"_cps});
    return;
  }
  auto copied = import::copy_auxiliary_tables(s, origin);
  if (!copied) {
    // NOT_FOUND is shown as information, any other failure as an error.
    ui.AVISOSN({copied.status().message()}, copied.status().code() == base::Code::NOT_FOUND ? base::BOX_INFO : base::BOX_ERROR);
    return;
  }
  std::vector<std::string> lines = {"Arquivos copiados:"};
  for (const std::string& name : *copied) lines.push_back(name);
  ui.AVISOSN(lines);
}

}  // namespace

// Returns true for each command it runs and false for any other, which import_command answers with
// not_available.
bool plain_import_menu(ui::Ui& ui, store::Session& s, int command) {
  switch (command) {
    case AUX_TABLES: auxiliary_tables(ui, s); return true;
    case ASSETS_TXT_PROPERTIES: import_lists(ui, s, import::PlainKind::ASSETS_TXT_PROPERTIES); return true;
    case ASSETS_TXT_ALL: import_lists(ui, s, import::PlainKind::ASSETS_TXT_ALL); return true;
    case ASSETS_XML: import_lists(ui, s, import::PlainKind::ASSETS_XML); return true;
    case STATEMENTS_LOAD: IMPORTA(ui, s); return true;
    case STATEMENTS_EDIT: PEGACOM(ui, s); return true;
    case STATEMENTS_GRID: group_grid(ui, s); return true;
    case STATEMENTS_TRANSFER: TRANSFERE(ui, s); return true;
    case LEAO_IMPORT: import_lists(ui, s, import::PlainKind::LEAO); return true;
    case LEAO_INSTRUCTIONS:
      ui.AVISOSN({"Essa opção lê um arquivo txt com nome ", "CPF do contribuinte+a palavra Leao.txt",
                      "exemplo: 12345678901Leao.txt e coloca ", "nos rendimentos da Pessoa Física.     "_cps,
                      "O layout deve obdecer a seguinte ordem:", " mês;nome pagador;cpf;valor;           "_cps,
                      "A última linha deve conter o número 99 "_cps});
      return true;
    default:
      return false;
  }
}

}  // namespace kardo::import
