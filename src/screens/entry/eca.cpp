// The direct donation to the children's and adolescents' funds (option 44): the fund chosen
// (national, a state's, a municipality's), the value within the deductible limit, and the
// code-39 payment the tax engine adds.
#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "screens/entry/internal.h"
#include "store/abertura.h"
#include "term/keys.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
namespace k = term::key;

// The fund rows of ECACIDAD whose state is `uf` (the state field, or the name's first letters).
std::vector<std::map<std::string, std::string>> funds_of(store::Session& s, const std::string& uf) {
  std::vector<std::map<std::string, std::string>> out;
  // The current work area is saved before ABERTURA(s, 75) and put back once it succeeds, so
  // reading the fund table leaves the caller's selection as it was.
  const int was = s.current;
  if (!store::ABERTURA(s, 75)) return out;
  s.current = was;
  xbase::Table* t = s.table(75);
  if (!t) return out;
  // A missing column gives a negative index. The state then comes from the first two letters of
  // NOME, and the city or CNPJ is empty. For example, without a UF column, a NOME of "sp fundo"
  // gives "SP".
  const int fu = t->field_index("UF"), fn = t->field_index("NOME"), fc = t->field_index("CIDADE"), fj = t->field_index("CNPJ");
  for (t->go_top(); !t->eof(); t->skip()) {
    const std::string state(base::UPPER(base::ALLTRIM(fu >= 0 ? t->text(fu) : t->text(fn).substr(0, 2))));
    if (state != uf) continue;
    // Only CIDADE and CNPJ are kept. The CNPJ is trimmed but the city keeps its blanks, which the
    // state-fund test in ECA_DIALOG relies on.
    out.push_back({{"CIDADE", fc >= 0 ? t->text(fc) : ""}, {"CNPJ", std::string(base::ALLTRIM(fj >= 0 ? t->text(fj) : ""))}});
  }
  return out;
}

}  // namespace

int ECA_DIALOG(decl::ScreenContext& c, decl::OpenDeclaration& o) {
  tax::Calc* calc = o.tax.calc();
  // Without a tax engine, or when ECA_ALLOWED(true) refuses, the dialog returns Esc before drawing
  // anything.
  if (!calc || !calc->ECA_ALLOWED(true)) return k::ESC;
  const Decimal available = calc->LIMDOA();
  ui::Dialog window(c.ui, {6, 6, 14, 74}, "DADOS DA DOAÇÃO - ESTATUTO DA CRIANÇA E ADOLESCENTE"_cps);
  const term::Rect in = window.inside();
  const unsigned char colour = static_cast<unsigned char>(c.ui.colours().COR_TEL1);
  c.ui.screen().write(in.top + 1, in.left + 2,
                      "Valor disponível para a doação: "_cps + base::Mask::parse("@E 999,999,999.99").format(available, 12, 2), colour);
  // Each pass asks for the fund kind again and builds fresh fields, so refusing the confirmation
  // starts a new pass.
  for (;;) {
    const std::string kind =
        c.ui.AVISOSN(base::Box{{"Escolha o fundo da doação"_cps}, base::BOX_BUTTONS, {"Nacional", "Estadual", "Municipal"},
                               "Doação para o ECA"_cps, ""});
    // AVISOSN gives the chosen button as "1", "2" or "3". Any other answer, such as Esc, leaves
    // the dialog.
    if (kind != "1" && kind != "2" && kind != "3") return k::ESC;
    tax::EcaFund fund;
    fund.kind = kind == "1" ? tax::EcaFund::NACIONAL : kind == "2" ? tax::EcaFund::ESTADUAL : tax::EcaFund::MUNICIPAL;
    std::vector<ui::Field> f{ui::Field::Text(in.top + 3, in.left + 8, "  ", 2, "@!"),
                             ui::Field::Text(in.top + 3, in.left + 24, std::string(30, ' '), 30, "@!"),
                             ui::Field::Number(in.top + 5, in.left + 20, Decimal(), 12, 2, "@E 999,999,999.99")};
    c.ui.screen().write(in.top + 3, in.left + 2, fund.kind == tax::EcaFund::NACIONAL ? "" : "UF", colour);
    c.ui.screen().write(in.top + 3, in.left + 14, fund.kind == tax::EcaFund::MUNICIPAL ? "Município"_cps : "", colour);
    c.ui.screen().write(in.top + 5, in.left + 2, "Valor da doação"_cps, colour);
    // The when tests read `fund` by reference, so they follow the kind chosen in this pass. The
    // state is skipped for a national fund, and the city is asked only for a municipal one.
    f[0].when = [&](const ui::Field&) { return fund.kind != tax::EcaFund::NACIONAL; };
    f[1].when = [&](const ui::Field&) { return fund.kind == tax::EcaFund::MUNICIPAL; };
    f[0].valid = [&](ui::Field& fl) {
      if (!valid_state(fl.text, fund.kind == tax::EcaFund::MUNICIPAL)) {
        c.ui.AVISOSN({"Informe a Sigla do Estado"}, base::BOX_ERROR);
        return false;
      }
      fund.UF = std::string(base::UPPER(base::ALLTRIM(fl.text)));
      if (fund.kind != tax::EcaFund::ESTADUAL) return true;
      // Only a state fund needs its CNPJ here. The first row of that state whose untrimmed CIDADE
      // starts with " Estado" supplies it.
      for (const auto& row : funds_of(c.s, fund.UF))
        if (row.at("CIDADE").starts_with(" Estado")) {
          fund.CNPJ = row.at("CNPJ");
          return true;
        }
      c.ui.AVISOSN({"O estado "_cps + fund.UF + " não tem Doação Estadual"_cps});
      return false;
    };
    // A typed city that matches a row of the state (trimmed, upper case) takes that row's name and
    // CNPJ. Otherwise the pick list over M->CIDDOA is offered, and its choice is written back into
    // the field padded to 30.
    f[1].valid = [&](ui::Field& fl) {
      const std::string city(base::UPPER(base::ALLTRIM(fl.text)));
      for (const auto& row : funds_of(c.s, fund.UF))
        if (!city.empty() && base::UPPER(base::ALLTRIM(row.at("CIDADE"))) == city) {
          fund.CIDADE = std::string(base::ALLTRIM(row.at("CIDADE")));
          fund.CNPJ = row.at("CNPJ");
          return true;
        }
      auto chosen = pick(c, "M->CIDDOA");
      if (!chosen || !chosen->count("CIDDOA")) return false;
      fund.CIDADE = (*chosen)["CIDDOA"];
      fund.CNPJ = chosen->count("CNJPDOA") ? (*chosen)["CNJPDOA"] : "";
      fl.text = base::PADR(fund.CIDADE, 30);
      return true;
    };
    // The value must be above zero and pass the engine's VELIMD check.
    f[2].valid = [&](ui::Field& fl) { return fl.number > Decimal() && calc->VELIMD(fl.number); };
    ui::Reader reader(c.ui, f);
    if (reader.run() == k::ESC) return k::ESC;
    if (c.ui.AVISOSN({"Confirma a doação"_cps}, base::BOX_YES_NO) != "S") continue;
    // Screens 4 and 7 are recomputed only when DOACAO_ECA accepts the donation; Esc is returned in
    // both cases.
    if (calc->DOACAO_ECA(fund, f[2].number)) {
      calc->CALC(4, 0);
      calc->CALC(7, 0);
    }
    return k::ESC;
  }
}

}  // namespace kardo::entry
