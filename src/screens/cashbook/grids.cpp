/*
 * Shows the cash-book grids through the browse framework. view_entries reads the taxpayer's
 * entries once and hands them to EntriesGrid, a read-only copy. edit_chart opens the chart table
 * in slot kChart and builds ChartGrid on TableRowsGrid, which keeps record numbers in rows_ and
 * re-reads the table for each cell. Each edited cell is written back through write_locked. The
 * slot is then closed and the caller's current slot restored.
 */
#include "screens/cashbook/grids.h"

#include <optional>
#include <vector>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "browse/grid.h"
#include "browse/table_rows.h"
#include "cashbook/entries.h"
#include "store/abertura.h"

namespace kardo::cashbook {

using namespace base::literals;
using base::Decimal;
using base::Status;

namespace {

// Slot of the chart table; edit_chart opens it with ABERTURA and closes it again.
constexpr int kChart = 62;

// The mask is parsed again on every call; the second overload formats a Decimal to the given width
// and number of decimals.
std::string masked(std::string_view mask, std::string_view text) { return base::Mask::parse(mask).format(text); }
std::string masked(std::string_view mask, const Decimal& value, int width, int decimals) {
  return base::Mask::parse(mask).format(value, width, decimals);
}

// Grid 25: the entries, for looking only.
class EntriesGrid final : public browse::GridModel {
 public:
  explicit EntriesGrid(std::vector<Entry> rows) : rows_(std::move(rows)) {}
  const std::vector<browse::GridColumn>& columns() const override { return cols_; }
  size_t row_count() const override { return rows_.size(); }
  // Column indexes follow cols_; index 8 and any higher index fall to the default case and show
  // DESCRI.
  std::string cell(size_t row, size_t col) const override {
    if (row >= rows_.size()) return {};
    const Entry& e = rows_[row];
    switch (col) {
      case 0: return masked("@R 9.999", base::RTRIM(e.CDCONTA));
      case 1: return base::SUBSTR(e.DESCONTA, 0, 40);
      case 2: return masked("@Ez 99,999,999.99", e.VALODESP, 11, 2);
      case 3: return masked("@Z 99", e.MESINI, 2, 0);
      case 4: return masked("@Z 99", e.MESFIM, 2, 0);
      case 5: return base::SUBSTR(e.NROCGCCPF, 0, 18);
      // A blank dependant CPF gives an empty cell instead of the mask's punctuation on blanks.
      case 6: return base::is_blank(e.CPFDEPEN) ? std::string() : masked("@R 999.999.999-99", base::RTRIM(e.CPFDEPEN));
      case 7: return e.LANCADO ? "S" : "N";
      default: return base::SUBSTR(e.DESCRI, 0, 30);
    }
  }
  // No editor and a refused store make every cell read-only.
  std::optional<ui::Field> editor(ui::Ui&, size_t, size_t) override { return std::nullopt; }
  bool store(ui::Ui&, size_t, size_t, const ui::Field&) override { return false; }

 private:
  std::vector<Entry> rows_;
  std::vector<browse::GridColumn> cols_ = {
      {"Cod.", 5, false, "", false},         {"Descrição"_cps, 40, false, "", false}, {"Valor ", 13, false, "", true},
      {"Mês I"_cps, 5, false, "", true},     {"Mês F"_cps, 5, false, "", true},      {"CPF ou CPNJ", 18, false, "", false},
      {"CPF depend", 14, false, "", false},  {"Lan.", 4, false, "", false},          {"Descr. Outros", 30, false, "", false}};
};

// Grid 28: the chart of accounts, edited in place.
struct ChartColumn {
  const char* field;
  int width;  // stored characters (a number's digits)
};
// The array index is the grid column, so this order must match cols_ and the column numbers tested
// in cell, editor and store.
constexpr ChartColumn kChartColumns[] = {{"CDCONTA", 4}, {"NMDESCRICA", 80}, {"CDSTATUS", 1}, {"PAGINA", 2},
                                         {"LINHA", 2},   {"TEMCPF", 1},      {"TEMCGC", 1},   {"LIVROCX", 1},
                                         {"TEMDESCR", 1}, {"TEMOBSV", 1}};

class ChartGrid final : public browse::TableRowsGrid {
 public:
  ChartGrid(store::Session& s, xbase::Table& t)
      : TableRowsGrid(s, t, kChart, "Confirma a Exclusão dessa conta?"_cps, "A conta não foi excluída."_cps) {
    load(1);
  }
  const std::vector<browse::GridColumn>& columns() const override { return cols_; }
  std::string cell(size_t row, size_t col) const override {
    // go_to moves the table's record pointer, so every cell read repositions the table; a row that
    // cannot be reached shows empty.
    if (row >= rows_.size() || !t_.go_to(rows_[row])) return {};
    const int f = t_.field_index(kChartColumns[col].field);
    if (f < 0) return {};
    if (col == 0) return masked("@R 9.999", base::ALLTRIM(t_.text(f)));
    if (col == 1) return base::SUBSTR(base::RTRIM(t_.text(f)), 0, 62);
    if (col == 3 || col == 4) return masked("@Z 99", number(f), 2, 0);
    return base::UPPER(base::ALLTRIM(t_.text(f)));
  }
  std::optional<ui::Field> editor(ui::Ui& ui, size_t row, size_t col) override {
    // existing is false for the row past the last record (the append row), so its editors start
    // blank or at zero.
    const bool existing = row < rows_.size() && t_.go_to(rows_[row]);
    const int f = t_.field_index(kChartColumns[col].field);
    if (f < 0) return std::nullopt;
    const int width = kChartColumns[col].width;
    if (col == 3 || col == 4) {
      ui::Field v = ui::Field::Number(0, 0, existing ? number(f) : Decimal(), 2, 0, "@Z 99");
      if (col == 3)
        v.valid = [&ui](ui::Field& x) {
          const long page = long(x.number.whole());
          // Page 0 also passes, though the message does not list it; page 5, for example, is
          // refused with the message.
          if (page == 0 || page == 1 || page == 2 || page == 3 || page == 4 || page == 6 || page == 13) return true;
          ui.AVISOSN({"A página deve ser 1, 2, 3, 4, 6 ou 13."_cps}, base::BOX_ERROR);
          return false;
        };
      else
        v.valid = [](ui::Field& x) { return !x.number.is_negative(); };
      return v;
    }
    const std::string value = existing ? std::string(base::ALLTRIM(t_.text(f))) : std::string();
    if (col == 0) {
      ui::Field v = ui::Field::Text(0, 0, base::PADR(value, 4), 4, "@R 9.999");
      // The row is captured so the duplicate test skips the row being edited; for the append row,
      // self equals rows_.size(), which matches no index, so every stored code is compared.
      const size_t self = row;
      v.valid = [this, &ui, self](ui::Field& x) {
        const std::string code(base::ALLTRIM(x.text));
        // Exactly four digits after trimming: "123" or "12a4" are refused.
        if (code.size() != 4 || !base::all_digits(code)) {
          ui.AVISOSN({"O código da conta tem 4 dígitos."_cps}, base::BOX_ERROR);
          return false;
        }
        if (used_by_another(code, self)) {
          ui.AVISOSN({"Código já existente!"_cps}, base::BOX_ERROR);
          return false;
        }
        return true;
      };
      return v;
    }
    // The description is edited at its stored width of 80 with 62 characters shown.
    if (col == 1) return ui::Field::Text(0, 0, base::PADR(value, size_t(width)), width, "@S62");
    // The remaining columns are one-letter flags, offered uppercased; a blank stored flag must be
    // replaced by S or N before the cell can be left.
    ui::Field v = ui::Field::Text(0, 0, base::PADR(base::UPPER(value), 1), 1, "@!");
    v.valid = [&ui](ui::Field& x) {
      if (x.text == "S" || x.text == "N") return true;
      ui.AVISOSN({"Responda S ou N."}, base::BOX_ERROR);
      return false;
    };
    return v;
  }
  bool store(ui::Ui& ui, size_t row, size_t col, const ui::Field& v) override {
    const int f = t_.field_index(kChartColumns[col].field);
    return write_locked(ui, row, "A conta não foi alterada."_cps, [&] {
      // PAGINA and LINHA may be stored as numbers or as two-digit texts.
      if (col == 3 || col == 4)
        return t_.fields()[size_t(f)].type == 'N' ? t_.set_number(f, v.number) : t_.set_text(f, base::STRZERO(v.number, 2));
      // The description keeps leading spaces; the other texts are trimmed on both sides.
      return t_.set_text(f, col == 1 ? std::string(base::RTRIM(v.text)) : std::string(base::ALLTRIM(v.text)));
    });
  }
  bool append() override { return append_row(); }

 private:
  // Reads a page or line from either field type: a text of one or two digits is converted (" 7"
  // gives 7), and anything else, such as "123" or "ab", gives 0.
  Decimal number(int f) const {
    if (t_.fields()[size_t(f)].type == 'N') return t_.number(f);
    const std::string_view v = base::ALLTRIM(t_.text(f));
    return base::all_digits(v) && !v.empty() && v.size() <= 2 ? Decimal(std::stoi(std::string(v))) : Decimal();
  }
  // Linear scan over every loaded row that moves the record pointer for each one.
  bool used_by_another(const std::string& code, size_t self) const {
    const int f = t_.field_index("CDCONTA");
    for (size_t i = 0; i < rows_.size(); ++i)
      if (i != self && t_.go_to(rows_[i]) && base::ALLTRIM(t_.text(f)) == code) return true;
    return false;
  }

  std::vector<browse::GridColumn> cols_ = {
      {"Cod.", 5, true, "", false},  {"Descrição"_cps, 62, true, "", false}, {"Posi", 4, true, "", false},
      {"Pág."_cps, 4, true, "", true}, {"Lin.", 4, true, "", true},          {"Cpf?", 4, true, "", false},
      {"Cnpj?", 5, true, "", false}, {"L.CX.", 5, true, "", false},          {"Desc.", 5, true, "", false},
      {"Obsv", 4, true, "", false}};
};

// The grids' window: rows 0 to 20, columns 1 to 74.
browse::GridOptions window(std::string caption, std::string hint) {
  browse::GridOptions o;
  o.rect = {0, 1, 20, 74};
  o.caption = std::move(caption);
  o.hint = std::move(hint);
  o.page_leaves = false;
  return o;
}

}  // namespace

void view_entries(ui::Ui& ui, store::Session& s, const std::string& cpf) {
  auto entries = read_entries(s, cpf);
  if (!entries) {
    ui.AVISOSN(base::explain("Os lançamentos não puderam ser lidos."_cps, entries.status()), base::BOX_ERROR);
    return;
  }
  if (entries->empty()) {
    ui.AVISOSN({"Não há lançamentos desse contribuinte."_cps});
    return;
  }
  EntriesGrid g(std::move(*entries));
  browse::CL5BROWSE(ui, g, window("Lançamentos"_cps, "Esc-Sai"));
}

void edit_chart(ui::Ui& ui, store::Session& s) {
  // ABERTURA changes the current slot, so the caller's slot is restored on both the failure path
  // and the normal path.
  const int was = s.current;
  if (Status st = store::ABERTURA(s, kChart); !st) {
    ui.AVISOSN(base::explain("O plano de contas não pôde ser aberto."_cps, st), base::BOX_ERROR);
    s.current = was;
    return;
  }
  {
    ChartGrid g(s, *s.table(kChart));
    browse::CL5BROWSE(ui, g, window("Plano de Contas", "Del-Exclui  Esc-Sai"));
  }
  s.close_slot(kChart);
  s.current = was;
}

}  // namespace kardo::cashbook
