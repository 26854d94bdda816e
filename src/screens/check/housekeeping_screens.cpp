/*
 * Screens for the housekeeping commands: deleting and recovering declarations, reindexing folders,
 * changing a CPF, editing taxpayer status codes, moving declarations between folders and copying
 * parts of one declaration to another taxpayer. Each screen asks the operator through AVISOSN and
 * MENS boxes, then calls one engine function of check/ or loops over taxpayers calling it.
 * Failures for individual taxpayers are collected and shown at the end, capped at a fixed number
 * of lines. The register is opened in slot kRegister with ABERTURA. Functions that switch
 * s.folders.LOCARQ save it first and put it back afterwards, closing slots around the switch.
 */
#include "screens/check/housekeeping_screens.h"

#include <algorithm>
#include <map>
#include <optional>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/progress.h"
#include "base/xtext.h"
#include "base/year.h"
#include "browse/select.h"
#include "check/deletion.h"
#include "check/maintenance.h"
#include "check/transfer.h"
#include "browse/folders.h"
#include "browse/grid.h"
#include "term/keys.h"
#include "ui/screen_operator.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/files.h"

namespace kardo::check {

using namespace base::literals;
using namespace std::literals;
using base::Decimal;
using base::Status;

namespace {

// Slot of the taxpayer register.
constexpr int kRegister = 9;

std::string folder_name(const store::Session& s) { return std::string(base::RTRIM(s.folders.LOCARQ)); }
// Text that does not parse as a CPF is shown unchanged.
std::string punctuated(const std::string& cpf) {
  auto c = ids::Cpf::parse(cpf);
  return c ? c->display() : cpf;
}

// The taxpayers marked "S" in the register, in CPF order.
std::vector<std::string> marked(store::Session& s) {
  // When the register cannot be opened the list is empty; on success the register is left open.
  std::vector<std::string> out;
  if (!store::ABERTURA(s, kRegister)) return out;
  xbase::Table* t = s.table(kRegister);
  const int cpf = t->field_index("CPF"), mark = t->field_index("IMPRE");
  t->set_order(1);
  for (Status st = t->go_top(); st && !t->eof(); st = t->skip(1))
    if (base::RTRIM(t->raw(mark)) == "S") out.push_back(t->text(cpf));
  return out;
}

// The deletions asked about before a folder is packed.
ConfirmLoss ask_loss(ui::Ui& ui) {
  // The callable keeps a reference to ui, so ui must outlive its use by REINDEXA. At most four
  // CPFs are listed: six deletions give four CPFs followed by " ...". Only the answer "S" allows
  // the pack.
  return [&ui](const std::string& folder, const std::vector<Deletion>& recoverable) {
    std::string cpfs;
    for (size_t i = 0; i < recoverable.size() && i < 4; ++i) cpfs += (i ? " " : "") + punctuated(recoverable[i].cpf);
    if (recoverable.size() > 4) cpfs += " ...";
    return ui.AVISOSN({"Na pasta "s + folder, "há "_cps + std::to_string(recoverable.size()) +
                                                  " exclusão(ões) ainda recuperável(is):"_cps,
                       cpfs, "Reorganizando, elas não poderão mais ser recuperadas. Continua?"_cps},
                      base::BOX_YES_NO) == "S";
  };
}

}  // namespace

void EXCLUI_MARKED(ui::Ui& ui, store::Session& s, int mode) {
  // Mode 2 deletes only the rural activity; any other mode deletes the whole declaration.
  const bool rural = mode == 2;
  const std::string title = rural ? "Exclusão apenas da Atividade Rural"_cps : "Exclusão de toda a declaração"_cps;
  if (!store::ABERTURA(s, kRegister)) return;
  xbase::Table* reg = s.table(kRegister);
  if (reg->record_count() == 0) {
    ui.AVISOSN({"Não há registro para ser selecionado"_cps}, base::BOX_ERROR);
    return;
  }
  // With the rural command only the taxpayers with a rural annex are listed, when there are any.
  bool any_rural = false;
  const int temrural = reg->field_index("TEMRURAL");
  // The scan stops at the first taxpayer with TEMRURAL "S".
  for (Status st = reg->go_top(); st && !reg->eof() && !any_rural; st = reg->skip(1))
    any_rural = base::RTRIM(reg->raw(temrural)) == "S";
  browse::SelectOptions o;
  o.grid.caption = title;
  o.clear_first = true;
  o.columns = {{"Sel", "IMPRE", 3, {}}, {"CPF", "CPF", 11, {}}, {"Nome", "NOMECONTR", 40, {}}};
  o.orders[0] = 2, o.orders[1] = 1, o.orders[2] = 3;
  // Without any rural taxpayer, the rural command lists the whole register instead of an empty
  // list.
  if (rural && any_rural) o.listed = [temrural](xbase::Table& t) { return base::RTRIM(t.raw(temrural)) == "S"; };
  browse::SelectResult r = browse::SELECIONA(ui, s, kRegister, o);
  if (r.marked == 0) return;
  if (ui.AVISOSN({"Confirma a Exclusão de "_cps + std::to_string(r.marked) + " contribuinte" + (r.marked > 1 ? "s" : "") +
                      "?",
                  "da pasta " + folder_name(s)},
                 base::BOX_YES_NO) != "S")
    return;
  // The CPFs are read back from the IMPRE marks stored in the register. The register is closed
  // while the deletions run and reopened at the end, with the result of that reopening ignored.
  std::vector<std::string> cpfs = marked(s);
  s.close_slot(kRegister);
  std::vector<std::string> refused;
  for (const std::string& cpf : cpfs) {
    ui.message_line(rural ? "Excluindo os dados da Atividade Rural..." : "Excluindo os dados...");
    Status st = delete_declaration(s, cpf, rural ? DeletionKind::RURAL : DeletionKind::WHOLE);
    // A refused taxpayer is recorded and the loop goes on with the next one.
    if (!st) refused.push_back(punctuated(cpf) + ": " + st.message());
  }
  ui.message_line("");
  if (!refused.empty()) {
    refused.insert(refused.begin(), "Não foram excluídos:"_cps);
    // Twenty refusals give 21 lines, which are cut to the heading plus 11 CPFs, followed by "...".
    if (refused.size() > 12) refused.resize(12), refused.push_back("...");
    ui.AVISOSN(refused, base::BOX_ERROR);
  }
  store::ABERTURA(s, kRegister);
}

void EXCLUI_ONE(ui::Ui& ui, store::Session& s, const std::string& cpf, const std::string& name) {
  if (ui.AVISOSN({"Confirma exclusao do CPF " + punctuated(cpf), "Nome:" + base::SUBSTR(name, 1, 20),
                  "Na pasta " + folder_name(s)},
                 base::BOX_YES_NO) != "S")
    return;
  Status st = delete_declaration(s, cpf, DeletionKind::WHOLE);
  if (st) ui.AVISOSN({"Excluida a declaração de "_cps + base::SUBSTR(name, 1, 20)});
  else ui.AVISOSN(base::explain("A declaração não foi excluída."_cps, st), base::BOX_ERROR);
}

void DES_DELETA(ui::Ui& ui, store::Session& s) {
  auto deletions = recoverable_deletions(s);
  if (!deletions) {
    ui.AVISOSN(base::explain("As exclusões não puderam ser lidas."_cps, deletions.status()), base::BOX_ERROR);
    return;
  }
  std::vector<std::string> cpfs;
  // A CPF may have several recoverable deletions; it is kept once, and the list is then sorted so
  // recovery runs in CPF order.
  for (const Deletion& d : *deletions)
    if (std::find(cpfs.begin(), cpfs.end(), d.cpf) == cpfs.end()) cpfs.push_back(d.cpf);
  std::sort(cpfs.begin(), cpfs.end());
  if (cpfs.empty()) {
    ui.AVISOSN({"Não há contribuinte para ser recuperado."_cps});
    return;
  }
  const bool many = cpfs.size() > 1;
  // The counts and verbs switch to plural when there is more than one CPF.
  if (ui.AVISOSN({"Confirme! " + std::to_string(cpfs.size()) + " contribuinte" + (many ? "s" : "") + " pode" +
                  (many ? "m" : "") + " ser recuperado" + (many ? "s" : "")},
                 base::BOX_YES_NO) != "S")
    return;
  std::vector<std::string> refused;
  for (const std::string& cpf : cpfs) {
    ui.message_line("Recuperando os dados...");
    if (Status st = recover_declaration(s, cpf); !st) refused.push_back(punctuated(cpf) + ": " + st.message());
  }
  ui.message_line("");
  if (!refused.empty()) {
    refused.insert(refused.begin(), "Não foram recuperados:"_cps);
    if (refused.size() > 12) refused.resize(12), refused.push_back("...");
    ui.AVISOSN(refused, base::BOX_ERROR);
  }
}

void REINDEXA_SCREEN(ui::Ui& ui, store::Session& s) {
  if (ui.AVISOSN({"Esta opção refará todos arquivos índices (CDX).   "_cps, "Todos registros marcados para exclusão serão      "_cps,
                  "definitivamente excluidos.                        ", "Operação recomendada a ser feita após uma queda   "_cps,
                  "da energia,quando arquivos forem copiados de um   ", "equipamento para outro ou após uma nova instalação."_cps,
                  "Se equipamento está na rede fique só em um terminal"_cps},
                 base::BOX_YES_NO) != "S")
    return;
  // REINDEXA walks every folder, so the current folder is put back afterwards, whichever folder it
  // leaves current.
  const std::string current = s.folders.LOCARQ;
  ReindexReport r;
  {
    // Folder by folder on the message line; Esc between two stops the job, each folder
    // reorganised whole or not at all.
    ui::ScreenOperator op(ui);
    std::optional<base::TaxpayerProgress> progress;
    r = REINDEXA(s, ask_loss(ui), [&](size_t, size_t total, const std::string& folder) {
      // The progress box is created on the first callback, the first moment the folder total is
      // known; a false return from next stops the job.
      if (!progress) progress.emplace(op, "Reindexando"_cps, total, "Abandona a reindexação?"_cps);
      return progress->next(folder);
    });
  }
  s.folders.LOCARQ = current;
  // When the job is stopped, the stop message is shown and any failures follow in the error box;
  // the success message appears only when nothing failed.
  if (r.stopped)
    ui.AVISOSN({"Reindexação interrompida pelo operador: "_cps + std::to_string(r.done.size()) + " pasta(s) feitas"});
  else if (r.failures.empty() && r.data_tables_left.empty())
    ui.AVISOSN({"Reindexação concluída: "_cps + std::to_string(r.done.size()) + " pasta(s)"});
  if (r.failures.empty() && r.data_tables_left.empty()) return;
  std::vector<std::string> lines;
  if (!r.failures.empty()) lines.push_back("Pastas não reindexadas:"_cps);
  for (const auto& [f, st] : r.failures) lines.push_back(f + ": " + st.message());
  if (!r.data_tables_left.empty()) lines.push_back("Tabelas gerais não reindexadas:"_cps);
  for (const std::string& t : r.data_tables_left) lines.push_back(t);
  // The report is cut to 14 lines plus "...".
  if (lines.size() > 14) lines.resize(14), lines.push_back("...");
  ui.AVISOSN(lines, base::BOX_ERROR);
}

void MUDA_CPF_SCREEN(ui::Ui& ui, store::Session& s) {
  for (;;) {
    base::Mens ask;
    ask.mode = 4;
    ask.caption = "Muda CPF";
    ask.text = "CPF original:";
    ask.value = std::string(11, ' ');
    ask.input_width = 14;
    ask.mask = "@R 999.999.999-99";
    // A blank original CPF, as left by Esc, ends the screen.
    const std::string from(base::ALLTRIM(ui.MENS(ask)));
    if (from.empty()) return;
    ask.text = "CPF novo:";
    // The check applies only to the new CPF; ask is declared again on each pass, so the original
    // prompt never has it.
    ask.check = [&ui](const std::string& v) {
      if (ids::Cpf::parse(v)) return true;
      ui.AVISOSN({"CPF inválido"_cps}, base::BOX_ERROR);
      return false;
    };
    const std::string to(base::ALLTRIM(ui.MENS(ask)));
    auto old_cpf = ids::Cpf::parse(from), new_cpf = ids::Cpf::parse(to);
    // An empty or invalid new CPF ends the screen, while an invalid original asks both numbers
    // again.
    if (!new_cpf) return;
    if (!old_cpf) {
      ui.AVISOSN({"CPF original não encontrado. Confira o número digitado"_cps}, base::BOX_ERROR);
      continue;
    }
    // Both CPFs are passed as plain digits.
    Status st = MUDA_CPF(s, old_cpf->digits(), new_cpf->digits());
    if (st) ui.AVISOSN({"Pronto. CPF Trocado!"});
    else ui.AVISOSN({st.message()}, base::BOX_ERROR);
  }
}

namespace {

// Kind 1: the register of the current folder, each taxpayer's status edited in place.
class StatusGrid final : public browse::GridModel {
 public:
  StatusGrid(store::Session& s, std::map<int, std::string> names) : s_(s), names_(std::move(names)) { load(); }
  const std::vector<browse::GridColumn>& columns() const override { return cols_; }
  size_t row_count() const override { return rows_.size(); }
  std::string cell(size_t row, size_t col) const override {
    xbase::Table* t = s_.table(kRegister);
    if (!t || row >= rows_.size() || !t->go_to(rows_[row])) return {};
    // Code 0 shows an empty Status cell; a code missing from names_ shows an empty description.
    const int code = int(t->number(t->field_index("ESTATUS")).whole());
    switch (col) {
      case 0: return punctuated(t->text(t->field_index("CPF")));
      case 1: return t->text(t->field_index("NOMECONTR"));
      case 2: return code ? base::STRZERO(Decimal(code), 2) : "";
      default: return names_.count(code) ? names_.at(code) : "";
    }
  }
  std::optional<ui::Field> editor(ui::Ui& ui, size_t row, size_t col) override {
    xbase::Table* t = s_.table(kRegister);
    // Only the Status column can be edited, and only on an existing row.
    if (col != 2 || row >= rows_.size() || !t || !t->go_to(rows_[row])) return std::nullopt;
    ui::Field f = ui::Field::Number(0, 0, t->number(t->field_index("ESTATUS")), 2, 0, "99");
    f.valid = [this, &ui](ui::Field& v) {
      const int code = int(v.number.whole());
      // 0 is accepted along with every registered code.
      if (code == 0 || names_.count(code)) return true;
      ui.AVISOSN({"Status não cadastrado. Cadastre-o em \"Cadastrar status\""_cps}, base::BOX_ERROR);
      return false;
    };
    return f;
  }
  bool store(ui::Ui& ui, size_t row, size_t, const ui::Field& f) override {
    xbase::Table* t = s_.table(kRegister);
    if (!t || !t->go_to(rows_[row])) return false;
    const std::string cpf = t->text(t->field_index("CPF"));
    // The change goes through set_status by CPF instead of writing ESTATUS directly; rows_ is not
    // reloaded afterwards.
    Status st = set_status(s_, cpf, int(f.number.whole()));
    if (!st) ui.AVISOSN({st.message()}, base::BOX_ERROR);
    return bool(st);
  }
  bool key(ui::Ui&, int key, browse::GridCursor& c) override {
    return key == term::key::DOWN && c.row + 1 >= rows_.size();  // no append row
  }

 private:
  void load() {
    rows_.clear();
    xbase::Table* t = s_.table(kRegister);
    // Rows are held as record numbers in order 2, so cells always show the stored values.
    t->set_order(2);
    for (Status st = t->go_top(); st && !t->eof(); st = t->skip()) rows_.push_back(t->recno());
  }
  store::Session& s_;
  std::map<int, std::string> names_;
  std::vector<uint32_t> rows_;
  std::vector<browse::GridColumn> cols_ = {{"CPF", 14, false, "", false},
                                           {"Nome do Contribuinte", 40, false, "", false},
                                           {"Status", 6, true, "", true},
                                           {"Descrição"_cps, 13, false, "", false}};
};

// Kind 2: the status table, a code and its description per line; new codes below the last.
class StatusTableGrid final : public browse::GridModel {
 public:
  explicit StatusTableGrid(store::Session& s) : s_(s) { load(); }
  const std::vector<browse::GridColumn>& columns() const override { return cols_; }
  size_t row_count() const override { return rows_.size(); }
  std::string cell(size_t row, size_t col) const override {
    if (row >= rows_.size()) return {};
    return col == 0 ? base::STRZERO(Decimal(rows_[row].first), 2) : rows_[row].second;
  }
  std::optional<ui::Field> editor(ui::Ui& ui, size_t row, size_t col) override {
    if (col == 0) {
      // A stored code cannot be edited, and the description of the append row cannot be edited
      // before its code is stored.
      if (row < rows_.size()) return std::nullopt;  // a code is changed by deleting its line
      ui::Field f = ui::Field::Number(0, 0, Decimal(0), 2, 0, "99");
      f.valid = [this, &ui](ui::Field& v) {
        const int code = int(v.number.whole());
        // Code 0 or a negative code is refused without a message.
        if (code < 1) return false;
        for (const auto& r : rows_)
          if (r.first == code) {
            ui.AVISOSN({"Status já cadastrado"_cps}, base::BOX_ERROR);
            return false;
          }
        return true;
      };
      return f;
    }
    if (row >= rows_.size()) return std::nullopt;
    return ui::Field::Text(0, 0, base::PADR(rows_[row].second, 30), 30);
  }
  bool store(ui::Ui& ui, size_t row, size_t col, const ui::Field& f) override {
    // A new row stores its code with an empty description; an existing row keeps its code and gets
    // the new text. After each store, load rereads the map, so a new code 12 moves into code
    // order.
    const int code = col == 0 ? int(f.number.whole()) : rows_[row].first;
    const std::string text = col == 0 ? std::string() : std::string(base::RTRIM(f.text));
    Status st = store_status_code(s_, code, text);
    if (!st) ui.AVISOSN({st.message()}, base::BOX_ERROR);
    load();
    return bool(st);
  }
  bool append() override {
    rows_.push_back({0, ""});  // the new code is stored at once, then the table read again
    return true;
  }
  bool remove(ui::Ui& ui, size_t row) override {
    if (row >= rows_.size()) return false;
    if (ui.AVISOSN({"Confirma a Exclusão do status "_cps + base::STRZERO(Decimal(rows_[row].first), 2) + "?"},
                   base::BOX_YES_NO) != "S")
      return false;
    // The table is reloaded whether the removal worked or not.
    Status st = remove_status_code(s_, rows_[row].first);
    if (!st) ui.AVISOSN({st.message()}, base::BOX_ERROR);
    load();
    return bool(st);
  }

 private:
  void load() {
    std::map<int, std::string> m = store::status_descriptions(s_);
    rows_.assign(m.begin(), m.end());
  }
  store::Session& s_;
  std::vector<std::pair<int, std::string>> rows_;
  std::vector<browse::GridColumn> cols_ = {{"Cod.", 4, true, "", true}, {"Descrição"_cps, 30, true, "", false}};
};

}  // namespace

void MUDA_ESTATUS(ui::Ui& ui, store::Session& s, int kind) {
  // Kind 3 asks for the locking status, kind 1 edits the taxpayers' statuses, and any other kind
  // edits the status table.
  if (kind == 3) {
    PROTECTED_STATUS(ui, s);
    return;
  }
  browse::GridOptions o;
  o.page_leaves = false;
  if (kind == 1) {
    // If the register cannot be opened, the screen returns without a message.
    if (Status st = store::ABERTURA(s, kRegister); !st) return;
    StatusGrid g(s, store::status_descriptions(s));
    if (g.row_count() == 0) {
      ui.AVISOSN({"Não há registro para ser selecionado"_cps}, base::BOX_ERROR);
      return;
    }
    o.caption = "Alterar situação"_cps;
    o.hint = "Digite o status de cada contribuinte   Esc-Sai";
    browse::CL5BROWSE(ui, g, o);
    return;
  }
  StatusTableGrid g(s);
  o.rect = {5, 20, 20, 60};
  o.caption = "Cadastrar status";
  o.hint = "Del-Exclui  Esc-Sai";
  browse::CL5BROWSE(ui, g, o);
}

void PROTECTED_STATUS(ui::Ui& ui, store::Session& s) {
  base::Mens m;
  m.mode = 4;
  m.caption = "Status para travar alteração"_cps;
  m.text = "Informe o status onde uma declaração passa ser inalteravel:"_cps;
  m.input = base::Mens::Input::NUMBER;
  m.value = s.define.STATRAVA.text(0);
  m.input_width = 2;
  m.mask = "@z 99";
  auto n = Decimal::parse(base::ALLTRIM(ui.MENS(m)));
  // Esc, a non-number, a negative value or a value over 99 (150, for example) leaves STATRAVA
  // unchanged without a message.
  if (!n || n->is_negative() || *n > Decimal(99)) return;
  Status st = store::update_define(s, [&](store::define::Record& d) { d.STATRAVA = *n; });
  if (!st) ui.AVISOSN(base::explain("O status não foi gravado."_cps, st), base::BOX_ERROR);
}

namespace {

// A folder asked in the transfer dialog; "" when Esc.
std::string ask_folder(ui::Ui& ui, const std::string& text, const std::string& value) {
  base::Mens m;
  m.mode = 4;
  m.caption = "Transfere Declaração"_cps;
  m.text = text;
  // The value is padded to the full 80 characters so the field can hold a whole folder path.
  m.value = base::PADR(value, 80);
  m.input_width = 80;  // the whole folder, 60 shown
  m.mask = "@S60";
  return std::string(base::ALLTRIM(ui.MENS(m)));
}

// A CPF asked in the part-copy window; "" when Esc.
std::string ask_cpf(ui::Ui& ui, const std::string& caption, const std::string& text) {
  base::Mens m;
  m.mode = 4;
  m.caption = caption;
  // The window is as wide as the prompt and the field: wide enough here for the caption, which
  // names the part being copied.
  m.text = base::PADR(text, std::max(text.size(), caption.size() > 12 ? caption.size() - 12 : 0));
  m.value = std::string(11, ' ');
  m.input_width = 14;
  m.mask = "@R 999.999.999-99";
  m.check = [&ui](const std::string& v) {
    // A blank answer passes the check and comes back as "", the same result as Esc.
    if (base::is_blank(v) || ids::Cpf::parse(v)) return true;
    ui.AVISOSN({"CPF inválido"_cps}, base::BOX_ERROR);
    return false;
  };
  auto cpf = ids::Cpf::parse(base::ALLTRIM(ui.MENS(m)));
  return cpf ? cpf->digits() : std::string();
}

// The register name of `cpf` in the current folder ("" when not registered); `rural` tells
// whether the taxpayer has a rural annex.
std::string name_of(store::Session& s, const std::string& cpf, bool* rural = nullptr) {
  // The register is opened and then closed here, so the slot is closed when this returns.
  if (!store::ABERTURA(s, kRegister)) return {};
  xbase::Table* t = s.table(kRegister);
  t->set_order(1);
  std::string out;
  if (t->seek(cpf) && t->found()) {
    out = std::string(base::RTRIM(t->raw(t->field_index("NOMECONTR"))));
    if (rural) *rural = base::RTRIM(t->raw(t->field_index("TEMRURAL"))) == "S";
  }
  s.close_slot(kRegister);
  return out;
}

// The estate's heirs (family rows of code 100), for the confirmation.
std::vector<std::string> heirs_of(store::Session& s, const std::string& cpf) {
  std::vector<std::string> out;
  if (!store::ABERTURA(s, 3)) return out;
  xbase::Table* t = s.table(3);
  const int f = t->field_index("CPF"), code = t->field_index("CODIDEPEN"), name = t->field_index("NOMEDEPEN");
  t->set_order(1);
  // In order 1 the rows of one CPF sit together from the seek position; the loop stops at the
  // first row of another CPF.
  if (t->seek(cpf))
    for (; !t->eof() && t->raw(f) == cpf; t->skip(1))
      if (t->number(code) == Decimal(100)) out.push_back(std::string(base::RTRIM(t->raw(name))));
  s.close_slot(3);
  return out;
}

}  // namespace

void TRANOME_SCREEN(ui::Ui& ui, store::Session& s) {
  if (ui.AVISOSN({"Para usar a transferência é preciso estar só. "_cps, "Se equipamento está na rede fique só em um terminal"_cps,
                  "saindo do programa nos demais."},
                 base::BOX_YES_NO, "Transferir declarações"_cps) != "S")
    return;
  // The first origin offered is the current folder.
  std::string origin = store::without_slash(s.folders.LOCARQ), dest;
  for (;;) {
    origin = ask_folder(ui, "Pasta de origem:", origin);
    if (origin.empty()) return;
    dest = ask_folder(ui, "Pasta de destino:", dest);
    if (dest.empty()) return;
    origin = store::without_slash(origin), dest = store::without_slash(dest);
    // The loop asks again until the two folders differ, the origin exists and make_folder succeeds
    // for the destination.
    if (origin == dest) ui.AVISOSN({"ATENÇÃO! As Pastas não podem ser iguais"_cps}, base::BOX_ERROR);
    else if (!store::is_folder(origin)) ui.AVISOSN({"Pasta de  origem " + origin + " inexistente !!"}, base::BOX_ERROR);
    else if (browse::make_folder(ui, dest, " Kardo" + std::string(base::CANOATUAL))) break;
  }
  // The answer is the pressed button's number as text ("1", "2"...); anything else abandons the
  // transfer at each question.
  auto choose = [&](std::vector<std::string> lines, std::vector<std::string> buttons) {
    base::Box b;
    b.lines = std::move(lines);
    b.mode = base::BOX_BUTTONS;
    b.buttons = std::move(buttons);
    return ui.AVISOSN(b);
  };
  const std::string scope = choose({"PARCIAL - Copia alguns selecionados ", "TOTAL  - Copia todos da pasta      "}, {"Parcial", "Total "});
  if (scope != "1" && scope != "2") return;
  const std::string how = choose({"COPIAR - Copia e mantem o original ", "MOVER - Copia e APAGA o original  "}, {"Copiar", "Mover"});
  if (how != "1" && how != "2") return;
  const std::string what = choose({"Tudo - Transfere IR e AAR ", "Somente IR - Transfere somente o IR  ", "Somente AAR- Transfere somente o AAR"},
                                  {"Tudo", "Só Ir"_cps, "Só AAR"_cps});
  if (what != "1" && what != "2" && what != "3") return;
  check::TransferOptions o;
  o.origin = origin, o.destination = dest, o.move = how == "2";
  o.parts = what == "1" ? TransferParts::ALL : what == "2" ? TransferParts::IR : TransferParts::RURAL;
  const std::string verb = o.move ? "Movendo" : "Copiando";

  // The taxpayers: all of them, or the ones the operator marks in the origin's register.
  std::vector<std::string> cpfs;
  if (scope == "1") {
    // The register is opened in the origin folder for the selection and then closed. Slots are
    // closed on both sides of the switch so no table stays open in the other folder.
    const std::string current = s.folders.LOCARQ;
    store::close_all_but_mark(s);
    s.folders.LOCARQ = store::with_slash(origin);
    browse::SelectOptions so;
    so.grid.caption = "Transfere Declaração"_cps;
    so.clear_first = true;
    so.columns = {{"Sel", "IMPRE", 3, {}}, {"CPF", "CPF", 11, {}}, {"Nome", "NOMECONTR", 40, {}}};
    so.orders[0] = 2, so.orders[1] = 1, so.orders[2] = 3;
    if (o.parts == TransferParts::RURAL) {
      so.listed = [](xbase::Table& t) { return base::RTRIM(t.raw(t.field_index("TEMRURAL"))) == "S"; };
    }
    browse::SelectResult r = browse::SELECIONA(ui, s, kRegister, so);
    if (r.marked > 0) cpfs = marked(s);
    store::close_all_but_mark(s);
    s.folders.LOCARQ = current;
    if (cpfs.empty()) {
      ui.AVISOSN({"Nenhum contribuinte foi marcado para a transferência."_cps, "Marque com S (sim) nos que deseja transferir.    "},
                 base::BOX_ERROR);
      return;
    }
  }
  // The transfer is opened before a total transfer reads its taxpayers, which come from x.
  check::FolderTransfer x(s, o);
  if (Status st = x.open(); !st) {
    ui.AVISOSN(base::explain("A transferência não foi feita."_cps, st), base::BOX_ERROR);
    return;
  }
  if (scope == "2") {
    auto all = x.taxpayers();
    if (!all) {
      ui.AVISOSN(base::explain("A transferência não foi feita."_cps, all.status()), base::BOX_ERROR);
      return;
    }
    cpfs = *all;
    if (cpfs.empty()) {
      ui.AVISOSN({"Sem contribuintes para transferência"_cps}, base::BOX_ERROR);
      return;
    }
    // The count is formatted with STR at width 3.
    if (ui.AVISOSN({verb + " " + base::STR(Decimal(int(cpfs.size())), 3) + " contribuintes da pasta:", origin, "Para a pasta:", dest},
                   base::BOX_YES_NO) != "S")
      return;
  }
  const std::string existing = choose({"Encontrando CPF iguais ", " 1 - Adiciona os dados", " 2 - Substitui os dados", " 3 - Salta o CPF"},
                                      {"1", "2", "3"});
  if (existing != "1" && existing != "2" && existing != "3") return;
  // The digit '1', '2' or '3' becomes the OnExisting value 1, 2 or 3.
  x.set_existing(OnExisting(existing[0] - '0'));
  // Each taxpayer is moved whole or not at all: Esc between two stops the job there.
  int done = 0, skipped = 0, refused = 0;
  std::string last;
  {
    ui::ScreenOperator op(ui);
    base::TaxpayerProgress progress(op, "Transferência de declarações"_cps, cpfs.size(),
                                    "Abandona a " + verb + " os dados...?");
    for (const std::string& cpf : cpfs) {
      if (!progress.next(punctuated(cpf))) break;
      check::TransferLine line = x.transfer(cpf);
      if (line.status) {
        last = cpf;
        ++done;
      } else if (line.status.code() == base::Code::EXISTS) {
        ++skipped;
      } else {
        ++refused;
        progress.note(line.status.message());
      }
    }
    // The transfer is closed before the summary appears, including when Esc ended the loop early.
    x.close();
    progress.close({"Transferidos: " + std::to_string(done), "Saltados (CPF iguais): " + std::to_string(skipped),
                    "Não transferidos: "_cps + std::to_string(refused)},
                   "Transferência de declarações"_cps);
  }
  // The folder change is offered only when at least one taxpayer was transferred.
  if (last.empty()) return;
  if (ui.AVISOSN({"Muda para a nova Pasta?"}, base::BOX_YES_NO) == "S")
    if (Status st = store::make_current_folder(s, dest); !st) ui.AVISOSN({st.message()}, base::BOX_ERROR);
}

void TRANF_PARTE_SCREEN(ui::Ui& ui, store::Session& s, int kind) {
  const std::string caption = "Transfere parte da declaração - "_cps + part_title(kind);
  for (;;) {
    // All slots but the mark are closed on every pass and again at the end.
    store::close_all_but_mark(s);
    check::PartCopy p;
    p.kind = kind;
    p.origin = ask_cpf(ui, caption, "CPF Origem:");
    if (p.origin.empty()) return;
    bool origin_rural = false;
    const std::string origin_name = name_of(s, p.origin, &origin_rural);
    if (origin_name.empty()) {
      ui.AVISOSN({"CPF original não encontrado."_cps, "Confira o número digitado"_cps}, base::BOX_ERROR);
      continue;
    }
    std::vector<std::string> confirm{"Confirme..", part_confirmation(kind, origin_rural), "De   " + origin_name};
    std::string to;
    if (kind == PART_ESTATE) {
      // One heir a line: "para os seguintes herdeiros," then each name, a comma after all but the last.
      confirm.push_back("para os seguintes herdeiros");
      for (const std::string& h : heirs_of(s, p.origin)) confirm.back() += ",", confirm.push_back(h);
    } else {
      p.destination = ask_cpf(ui, caption, "CPF Destino:");
      if (p.destination.empty()) return;
      to = name_of(s, p.destination);
      if (to.empty()) {
        ui.AVISOSN({"CPF Destino "s + punctuated(p.destination) + " não foi encontrado nessa pasta."_cps,
                    "Cadastre-o ou se ele existe em outra pasta transfira-o para:", folder_name(s) + " para fazer essa cópia."_cps},
                   base::BOX_ERROR);
        return;
      }
      confirm.push_back("para " + to);
    }
    // Rural parts need the origin to have a rural annex; this is tested only after the destination
    // or the heirs are known.
    if (kind >= PART_RURAL && !origin_rural) {
      ui.AVISOSN({"O CPF original não tem Atividade Rural para ser copiado"_cps}, base::BOX_ERROR);
      return;
    }
    if (ui.AVISOSN(confirm, base::BOX_YES_NO) != "S") return;
    p.add = ui.AVISOSN({" Encontrando Dados na declaração? "_cps, " Sim - Acrecente os novos dados   ", " Não - Retire os dados anteriores "_cps},
                       base::BOX_YES_NO) == "S";
    // TRANF_PARTE calls these callbacks to ask the operator during the copy.
    p.copy_monthly_totals = [&ui] {
      return ui.AVISOSN({"Esse contribuinte não tem o Livro Caixa Rural!"_cps, "Faz a cópia das receitas e as despesas mensais?"_cps},
                        base::BOX_YES_NO) == "S";
    };
    p.create_heir = [&ui](const check::Heir& h) {
      return ui.AVISOSN({h.name + " - " + h.document + " não foi localizado !"_cps,
                         "Cria esse CPF apenas com a Declaração dos bens herdados?"_cps},
                        base::BOX_YES_NO) == "S";
    };
    ui.message_line("Copiando !!!");
    std::vector<std::string> notes;
    Status st = TRANF_PARTE(s, p, &notes);
    ui.message_line("");
    if (!notes.empty()) ui.AVISOSN(notes, base::BOX_ERROR);
    if (st) ui.AVISOSN({"Dados  transferidos"});
    else ui.AVISOSN(base::explain("Dados não transferidos"_cps, st), base::BOX_ERROR);
    store::close_all_but_mark(s);
    // The loop repeats only when the origin is not found; any other path returns after one copy.
    return;
  }
}

}  // namespace kardo::check
