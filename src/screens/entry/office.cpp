// Form 11: the office's data on the taxpayer, and the notes grid below them.
#include "base/codepage.h"
#include "base/xtext.h"
#include "screens/entry/internal.h"
#include "term/keys.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
using decl::Vars;

// Builds a FieldDef from the field's name, the Vars member it edits, its label, its screen row and
// column and an optional mask; every other member keeps its default.
FieldDef fd(std::string_view name, Member m, std::string label, int row, int col, std::string_view mask = {}) {
  FieldDef d;
  d.name = name;
  d.member = m;
  d.label = std::move(label);
  d.row = row;
  d.col = col;
  d.mask = mask;
  return d;
}

// Form 11's definition is built once: the title, the frame, the fields read in list order from
// status down to the two INSS benefit numbers, and a paint step for the texts that are not fields.
FormDef make_office() {
  FormDef f;
  f.number = 11;
  f.title = "DADOS DO ESCRITÓRIO E ANOTAÇÕES"_cps;
  f.rect = {1, 1, 23, 78};
  FieldDef status = fd("ESTATUS", &Vars::ESTATUS, "Estatus", 2, 11, "99");
  // A status typed must be one of the office's list; one the list no longer has is kept until
  // it is changed.
  status.check = [](FormRun& r, ui::Field& fl) {
    // A zero status or the one already stored passes without a look-up.
    if (fl.number == Decimal() || fl.number == r.v().ESTATUS) return true;
    // A typed number that lookup_row finds in the list at slot 66 is accepted as typed.
    if (lookup_row(r.c.s, 66, 1, fl.number, {"COD"})) return true;
    // Otherwise the pick list opens; leaving it, or choosing a row without a COD, returns false
    // and refuses the value.
    auto chosen = pick(r.c, "M->ESTATUS");
    if (!chosen || !chosen->count("COD")) return false;
    // The "0" in front keeps std::stol from throwing on an empty code: "" gives 0, "7" gives "07"
    // and so 7.
    fl.number = Decimal(int(std::stol("0" + (*chosen)["COD"])));
    return true;
  };
  f.fields = {status,
              fd("EMPRESA", &Vars::EMPRESA, "Empresa", 3, 11, "@!"),
              fd("DDDFAX", &Vars::DDDFAX, "DDD", 4, 6, "@R 99"),
              fd("TELCELU", &Vars::TELCELU, "Celular", 4, 20, "@R #9999-9999"),
              fd("TELESCR", &Vars::TELESCR, "Escritório"_cps, 4, 43, "@R #9999-9999"),
              fd("TELSECR", &Vars::TELSECR, "Secretária"_cps, 4, 66, "@R #9999-9999"),
              fd("ULTRESI", &Vars::ULTRESI, "última alienação Residencial usando Lei 11.196"_cps, 5, 50),
              fd("ULTIMOV", &Vars::ULTIMOV, "última alienação de imóvel a qualquer título"_cps, 6, 50),
              fd("SENACESSO", &Vars::SENACESSO, "Site Receita:Senha", 7, 21),
              fd("CODACESSO", &Vars::CODACESSO, "Código:"_cps, 7, 46, "999999999999"),
              fd("VALIDSENA", &Vars::VALIDSENA, "Validade:", 7, 68),  // its label after the code's 12 digits
              fd("NROBEN1", &Vars::NROBEN1, "Nro. Beneficio INSS(1):", 8, 26, "99999999999"),
              fd("NROBEN2", &Vars::NROBEN2, "Benefico INSS(2):", 8, 58, "99999999999")};
  // The status description is written padded to 30 columns beside the field, so a shorter or empty
  // text (zero or unknown status) overwrites the previous one.
  f.paint = [](FormRun& r) {
    std::string text;
    if (r.v().ESTATUS != Decimal())
      if (auto row = lookup_row(r.c.s, 66, 1, r.v().ESTATUS, {"DESCRICAO"})) text = (*row)["DESCRICAO"];
    r.say(2, 15, text, 30);
    r.say(10, 2, "Anotações e observações"_cps);
  };
  return f;
}

}  // namespace

// A function-local static: built on the first call, then the same object is returned to every
// caller.
const FormDef& office_form() {
  static const FormDef f = make_office();
  return f;
}

}  // namespace kardo::entry
