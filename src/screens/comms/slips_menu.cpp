/*
 * Runs the bank-slip command's five options as screens. slips_command picks configure, one_by_one,
 * for_the_marked, edit or generate. Each gathers input through dialogs and field readers and hands
 * the work to configure_issuer, check_slip/add_slip, add_slips_for_marked, list_slips or
 * generate_remittance. A failing Status is shown in an error box. Editing goes through SlipGrid, a
 * TableRowsGrid over the slips table in which only the due date and the value accept edits, and
 * slips_command closes that table's slot after whichever option ran.
 */
#include "screens/comms/slips_menu.h"

#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "browse/grid.h"
#include "browse/select.h"
#include "browse/table_rows.h"
#include "comms/slips.h"
#include "store/abertura.h"
#include "store/records.h"
#include "term/keys.h"
#include "ui/field.h"

namespace kardo::comms {

using namespace base::literals;
namespace k = term::key;
using base::Decimal;
using base::Status;

namespace {

// Session slot of the slips table, shared by SlipGrid, edit and slips_command, so the table the
// options open is the one closed at the end of the command.
constexpr int kSlips = 67;

using base::trimmed;

void label(ui::Ui& ui, int row, int col, std::string_view text) { ui.screen().write_chars(row, col, text); }

void configure(ui::Ui& ui, store::Session& s) {
  const store::define::Record& d = s.define;
  ui::Dialog dlg(ui, {6, 12, 16, 68}, "Configura o Boleto para o Itaú"_cp);
  const term::Rect in = dlg.inside();
  const int c = in.left + 14;
  label(ui, in.top, in.left + 1, "Banco");
  label(ui, in.top, c, "341");
  label(ui, in.top + 1, in.left + 1, "Agência"_cp);
  label(ui, in.top + 2, in.left + 1, "Conta");
  label(ui, in.top + 3, in.left + 1, "Nome");
  label(ui, in.top + 4, in.left + 1, "CNPJ");
  label(ui, in.top + 5, in.left + 1, "CPF");
  label(ui, in.top + 6, in.left + 1, "Carteira");
  std::vector<ui::Field> f{ui::Field::Text(in.top + 1, c, base::PADR(d.BOL_AGENCI, 4), 4, "@ 9999"),
                           ui::Field::Text(in.top + 2, c, base::PADR(d.BOL_CONTA, 6), 6, "@R 99999-9"),
                           ui::Field::Text(in.top + 3, c, base::PADR(d.BOL_NOME, 30), 30),
                           ui::Field::Text(in.top + 4, c, base::PADR(d.BOL_CNPJ, 14), 14, "@r 99.999.999/9999-99"),
                           ui::Field::Text(in.top + 5, c, base::PADR(d.BOL_CPF, 11), 11, "@r 999.999.999-99"),
                           ui::Field::Text(in.top + 6, c, base::PADR(d.BOL_CARTEI, 3), 3, "@R 999")};
  // The CPF field's condition holds only while the CNPJ field is blank, so a CNPJ typed in keeps
  // the CPF field from being entered.
  f[4].when = [&f](const ui::Field&) { return base::is_blank(f[3].text); };
  ui::Reader r(ui, f, {});
  // The confirmation is asked only after a completed entry; ESC or any answer but "S" leaves
  // without storing anything.
  if (r.run() == k::ESC || ui.OKEI(base::BOX_YES_NO) != "S") return;
  // The padding PADR added for editing is trimmed off. The values go in field order: agency,
  // account, name, CNPJ, CPF, wallet.
  IssuerSettings v{trimmed(f[0].text), trimmed(f[1].text), trimmed(f[2].text),
                   trimmed(f[3].text), trimmed(f[4].text), trimmed(f[5].text)};
  if (Status st = configure_issuer(s, v); !st)
    ui.AVISOSN(base::explain("A configuração do boleto não foi gravada."_cps, st), base::BOX_ERROR);
}

// "Prepara Boleto": one slip after another while "Outro boleto ? " is answered "S".
void one_by_one(ui::Ui& ui, store::Session& s) {
  // Document numbers restart at 1 each time the option is entered. The bank reference starts at
  // the stored BOL_NOSNRO but never below 1, e.g. a stored 0 gives 1 and 457 stays 457.
  long doc = 1, ref = std::max<long>(1, long(s.define.BOL_NOSNRO.whole()));
  for (;;) {
    ui::Dialog dlg(ui, {7, 10, 15, 70}, "Prepara Boleto");
    const term::Rect in = dlg.inside();
    const int c = in.left + 24;
    label(ui, in.top, in.left + 1, "CPF do Sacado");
    label(ui, in.top + 2, in.left + 1, "Vencimento");
    label(ui, in.top + 3, in.left + 1, "Valor");
    label(ui, in.top + 4, in.left + 1, "Nro interno do documento");
    label(ui, in.top + 5, in.left + 1, "Nro de referência Banco"_cp);
    std::string name;
    // Fields 0 … 4 are the payer's CPF, the due date preset to today, an empty value, then the
    // document and reference numbers preset from doc and ref.
    std::vector<ui::Field> f{ui::Field::Text(in.top, c, std::string(11, ' '), 11, "@R 999.999.999-99"),
                             ui::Field::DateField(in.top + 2, c, s.clock().today()),
                             ui::Field::Number(in.top + 3, c, Decimal(), 9, 2, "@EZ 999,999.99"),
                             ui::Field::Number(in.top + 4, c, Decimal(static_cast<long long>(doc)), 5, 0, "@ 99999"),
                             ui::Field::Number(in.top + 5, c, Decimal(static_cast<long long>(ref)), 8, 0, "@ 99999999")};
    // Always accepts. It only looks the payer up to show the name, cut to 30 characters, on the
    // line below. A blank CPF, or one not found (after a warning), leaves the name blank.
    f[0].valid = [&](ui::Field& v) {
      name.clear();
      if (base::is_blank(v.text)) return true;
      if (auto p = find_payer(s, trimmed(v.text))) name = base::SUBSTR(p->name, 0, 30);
      else
        ui.AVISOSN({"O contribuinte não foi localizado em nenhum das pastas "_cps,
                    "registradas. Confira o CPF ou as pastas digitadas.   "});
      label(ui, in.top + 1, c, base::PADR(name, 30));
      return true;
    };
    Slip k;
    // After a failed check or store the reader runs again on the same fields, so the entry is
    // corrected rather than retyped. ESC here leaves the whole option without the "Outro boleto"
    // question.
    for (;;) {
      ui::Reader r(ui, f, {});
      if (r.run() == k::ESC) return;
      k = {long(f[3].number.whole()), long(f[4].number.whole()), f[1].date, f[2].number, name, trimmed(f[0].text)};
      // check_slip runs against today first; add_slip runs only when the check passes, and
      // whichever Status failed is shown.
      Status st = check_slip(k, s.clock().today());
      if (st) st = add_slip(s, k);
      if (st) break;
      ui.AVISOSN(failure_lines(st), base::BOX_ERROR);
    }
    if (ui.AVISOSN({"Outro boleto ? "}, base::BOX_YES_NO) != "S") return;
    // The next slip is preset from the numbers actually stored, e.g. document 7 and reference 1203
    // give 8 and 1204, even if the operator typed over the suggestions.
    doc = k.document + 1, ref = k.reference + 1;
  }
}

// "Cria vários boletos": the first numbers, then the register's selection.
void for_the_marked(ui::Ui& ui, store::Session& s) {
  // Same starting numbers as in one_by_one: document 1, reference from BOL_NOSNRO but at least 1.
  long doc = 1, ref = std::max<long>(1, long(s.define.BOL_NOSNRO.whole()));
  {
    ui::Dialog dlg(ui, {9, 14, 13, 66}, "Prepara Boleto");
    const term::Rect in = dlg.inside();
    label(ui, in.top, in.left + 1, "Nro interno do primeiro documento");
    label(ui, in.top + 1, in.left + 1, "Nro de referência do Banco"_cp);
    std::vector<ui::Field> f{ui::Field::Number(in.top, in.left + 38, Decimal(static_cast<long long>(doc)), 5, 0, "@ 99999"),
                             ui::Field::Number(in.top + 1, in.left + 38, Decimal(static_cast<long long>(ref)), 8, 0,
                                               "@ 99999999")};
    ui::Reader r(ui, f, {});
    if (r.run() == k::ESC) return;
    // The block closes the numbers dialog before the selection list is drawn.
    doc = long(f[0].number.whole()), ref = long(f[1].number.whole());
  }
  browse::SelectOptions o;
  o.grid.caption = "Cria vários boletos"_cps;
  o.columns = {{"Sel", "IMPRE", 3, {}}, {"Nome do Contribuinte", "NOMECONTR", 30, {}}, {"CPF", "CPF", 11, {}}, {"Cobrar", "VALOREC", 12, {}}};
  // The selection runs over slot 9 with the mark, name, CPF and amount columns; zero rows makes no
  // slips. Otherwise add_slips_for_marked numbers the slips from doc and ref.
  browse::SelectResult sel = browse::SELECIONA(ui, s, 9, o);
  if (sel.rows == 0) return;
  auto made = add_slips_for_marked(s, doc, ref);
  if (!made) {
    ui.AVISOSN(failure_lines(made.status()), base::BOX_ERROR);
    return;
  }
  // The count made is written three characters wide, e.g. 12 gives " 12 boletos gerados".
  ui.AVISOSN({base::STR(*made, 3) + " boletos gerados"});
}

// The waiting slips: the due date and the value can be changed, a slip deleted.
class SlipGrid final : public browse::TableRowsGrid {
 public:
  // The base gets the slips slot plus the delete confirmation and failure texts; the rows are
  // loaded here so the grid is ready before CL5BROWSE draws it.
  SlipGrid(store::Session& s, xbase::Table& t)
      : TableRowsGrid(s, t, kSlips, "Confirma a Exclusão dessa linha?"_cps, "O boleto não foi excluído."_cps) {
    load(0);
  }
  const std::vector<browse::GridColumn>& columns() const override { return cols_; }
  // Each cell moves the table to the row's record and reads it whole. A row past the end, a failed
  // move or a failed read gives an empty cell. Any column above 4 shows the CPF.
  std::string cell(size_t row, size_t col) const override {
    if (row >= rows_.size() || !t_.go_to(rows_[row])) return {};
    store::boleto::Record r;
    if (!store::read_record(t_, r)) return {};
    switch (col) {
      case 0: return r.NRODOCUM.text(0);
      case 1: return r.NOSSONRO.text(0);
      case 2: return r.DATADOC.DTOC();
      case 3: return base::STR(r.VALORDOC, 12, 2);
      case 4: return trimmed(r.NOMESAC);
      default: return trimmed(r.CPFSAC);
    }
  }
  // Only column 2 (due date) and column 3 (value) get an editor; every other column returns
  // nullopt and stays read-only.
  std::optional<ui::Field> editor(ui::Ui& ui, size_t row, size_t col) override {
    if (row >= rows_.size() || !t_.go_to(rows_[row])) return std::nullopt;
    const base::Date today = s_.clock().today();
    if (col == 2) {
      ui::Field f = ui::Field::DateField(0, 0, t_.date(t_.field_index("DATADOC")));
      f.valid = [&ui, today](ui::Field& v) {
        // The due date must be filled and not before today: today itself passes, yesterday is
        // refused with the message.
        if (!v.date.empty() && v.date >= today) return true;
        ui.AVISOSN({"Data em branco ou inválida "_cps}, base::BOX_ERROR);
        return false;
      };
      return f;
    }
    if (col == 3) {
      ui::Field f = ui::Field::Number(0, 0, t_.number(t_.field_index("VALORDOC")), 9, 2, "@EZ 999,999.99");
      f.valid = [&ui](ui::Field& v) {
        // The value must be above zero; zero and negative values are refused.
        if (v.number > Decimal()) return true;
        ui.AVISOSN({"Preencha o Valor do boleto"}, base::BOX_ERROR);
        return false;
      };
      return f;
    }
    return std::nullopt;
  }
  // The write goes through write_locked with its failure text. Column 2 writes DATADOC and any
  // other column writes VALORDOC.
  bool store(ui::Ui& ui, size_t row, size_t col, const ui::Field& f) override {
    return write_locked(ui, row, "O boleto não foi alterado."_cps, [&] {
      return col == 2 ? t_.set_date(t_.field_index("DATADOC"), f.date) : t_.set_number(t_.field_index("VALORDOC"), f.number);
    });
  }

 private:
  // The order here must match the column numbers used by cell and editor: 2 is Vencimento and 3 is
  // Valor.
  std::vector<browse::GridColumn> cols_ = {
      {"Docto", 6, false, "", true},       {"Nosso Nro", 9, false, "", true}, {"Vencimento", 10, true, "", false},
      {"Valor", 12, true, "", true},       {"Sacado", 30, false, "", false},  {"CPF", 11, false, "", false}};
};

void edit(ui::Ui& ui, store::Session& s) {
  // The list serves only to refuse an empty or unreadable slips table before the grid opens; the
  // grid then reads the table in slot kSlips itself.
  auto slips = list_slips(s);
  if (!slips) {
    ui.AVISOSN(failure_lines(slips.status()), base::BOX_ERROR);
    return;
  }
  if (slips->empty()) {
    ui.AVISOSN({"Sem boletos para editar. Use essa opcão apenas para alterar valor"_cps});
    return;
  }
  SlipGrid grid(s, *s.table(kSlips));
  browse::GridOptions o;
  o.rect = {3, 0, 21, 79};
  o.caption = "Edita os Boletos";
  o.page_leaves = false;
  browse::CL5BROWSE(ui, grid, o);
}

void generate(ui::Ui& ui, store::Session& s) {
  // The progress text is cleared before either result box, success or failure.
  ui.message_line("Gerando o arquivo de remessa...");
  auto path = generate_remittance(s);
  ui.message_line("");
  if (!path) {
    ui.AVISOSN(failure_lines(path.status()), base::BOX_ERROR);
    return;
  }
  ui.AVISOSN({"Arquivo " + *path + " gerado com sucesso."});
}

}  // namespace

// Options outside 1 … 5 answer "not available". The slips slot is closed after every option, that
// answer included.
void slips_command(ui::Ui& ui, store::Session& s, int option) {
  switch (option) {
    case 1: configure(ui, s); break;
    case 2: one_by_one(ui, s); break;
    case 3: for_the_marked(ui, s); break;
    case 4: edit(ui, s); break;
    case 5: generate(ui, s); break;
    default: ui.not_available(); break;
  }
  s.close_slot(kSlips);
}

}  // namespace kardo::comms
