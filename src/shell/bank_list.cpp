/*
 * Edits the bank list table in a grid. bank_list_grid opens the table into its slot, builds a
 * BankGrid over it, hands the grid to the grid engine, then closes the slot and gives the session
 * back its previous current slot. BankGrid reads each cell from the table record its row points
 * to. It shows and edits the CNPJ punctuated but stores only its bare digits. Each edited cell is
 * written under the row's lock through the base grid's write_locked.
 */
#include "shell/bank_list.h"

#include <optional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "browse/grid.h"
#include "browse/table_rows.h"
#include "ids/ids.h"
#include "store/abertura.h"

namespace kardo::shell {

namespace {

using namespace base::literals;
using base::Status;

constexpr int kSlot = 77;  // AuxBanco

struct Column {
  const char* field;
  size_t width;
};
// The grid's columns; the CNPJ is kept as its 14 digits and shown punctuated.
constexpr Column kColumns[] = {{"NOME", 30}, {"CNPJ", 18}, {"AGENCBAN", 4}, {"CONTABAN", 13}, {"DVBAN", 2}};

class BankGrid final : public browse::TableRowsGrid {
 public:
  // The rows in name order (the list's second index).
  BankGrid(store::Session& s, xbase::Table& t)
      : TableRowsGrid(s, t, kSlot, "Confirma a Exclusão dessa linha?"_cps, "A linha não foi excluída."_cps) {
    load(2);
  }

  const std::vector<browse::GridColumn>& columns() const override { return cols_; }
  std::string cell(size_t row, size_t col) const override {
    // A row index past the loaded rows, or a record the table can no longer reach, gives an empty
    // cell rather than a failure.
    if (row >= rows_.size() || !t_.go_to(rows_[row])) return {};
    const std::string v(base::RTRIM(t_.text(t_.field_index(kColumns[col].field))));
    // Column 1 is the CNPJ. A value that parses is shown punctuated; one that does not parse is
    // shown exactly as stored.
    if (col == 1) {
      if (auto c = ids::Cnpj::parse(v)) return c->display();
    }
    return v;
  }
  std::optional<ui::Field> editor(ui::Ui& ui, size_t row, size_t col) override {
    // A row past the end is a row being appended, so its editor starts empty.
    std::string value = row < rows_.size() ? cell(row, col) : std::string();
    // The CNPJ editor works on the 14 bare digits under the picture mask. The punctuation cell()
    // added is stripped first, and the width is 14 rather than the column's 18.
    if (col == 1) value = ids::TIRA_PONTO(value);
    const size_t width = col == 1 ? 14 : kColumns[col].width;
    ui::Field f = ui::Field::Text(0, 0, base::PADR(value, width), int(width), col == 1 ? "@R 99.999.999/9999-99" : "");
    if (col == 1)
      f.valid = [&ui](ui::Field& v) {
        if (base::is_blank(v.text) || ids::Cnpj::parse(ids::TIRA_PONTO(v.text))) return true;
        ui.AVISOSN({"CNPJ inválido"_cps}, base::BOX_ERROR);
        return false;
      };
    return f;
  }
  bool store(ui::Ui& ui, size_t row, size_t col, const ui::Field& f) override {
    // The CNPJ goes back to digits only, and the other columns lose the trailing spaces the padded
    // editor added.
    const std::string value = col == 1 ? ids::TIRA_PONTO(f.text) : std::string(base::RTRIM(f.text));
    return write_locked(ui, row, "A lista de bancos não foi alterada."_cps,
                        [&] { return t_.set_text(t_.field_index(kColumns[col].field), value); });
  }
  bool append() override { return append_row(); }

 private:
  std::vector<browse::GridColumn> cols_ = {{"Banco / Empresa", 30, true, "", false},
                                           {"CNPJ", 18, true, "", false},
                                           {"Agência"_cps, 7, true, "", false},
                                           {"Conta", 13, true, "", false},
                                           {"DV", 2, true, "", false}};
};

}  // namespace

void bank_list_grid(ui::Ui& ui, store::Session& s) {
  // The current slot is remembered so the caller's table selection comes back both when opening
  // fails and after the grid ends.
  const int was = s.current;
  if (Status st = store::ABERTURA(s, kSlot); !st) {
    ui.AVISOSN(base::explain("A lista de bancos não pôde ser aberta."_cps, st), base::BOX_ERROR);
    s.current = was;
    return;
  }
  BankGrid g(s, *s.table(kSlot));
  browse::GridOptions o;
  o.rect = {4, 2, 21, 77};
  o.caption = "Lista de Bancos";
  o.hint = "Del-Exclui  Ins-Insere  Esc-Sai";
  o.page_leaves = false;
  browse::CL5BROWSE(ui, g, o);
  s.close_slot(kSlot);
  s.current = was;
}

}  // namespace kardo::shell
