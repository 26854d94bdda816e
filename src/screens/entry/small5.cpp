// The three small forms of form 5: the spouse's figures (option 56), the estate (57) and the
// departure from the country (58).
#include <filesystem>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "base/year.h"
#include "screens/entry/internal.h"
#include "screens/entry/spouse.h"
#include "ids/checks.h"
#include "store/files.h"
#include "term/keys.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
using decl::Vars;

// Mask shared by the five spouse amount fields and by the painted result, so the result lines up
// with the values typed above it.
constexpr std::string_view kAmount = "@Ez 999,999,999.99";
const std::string kYesNo = "Informe com 'S'(Sim) ou 'N'(Não) "_cps;

// A spouse counts as present when the CPF holds anything but blanks; every spouse field after the
// CPF depends on this test.
bool has_cpf(const Vars& v) { return !base::ALLTRIM(v.CPFCONJU).empty(); }

// Zeroes all five spouse amounts together. Called when the CPF is emptied, when manual entry is
// answered N, and when an estate is marked final, so stale figures never outlive those answers.
void clear_spouse_values(Vars& v) {
  v.I13_1C = v.I13_2C = v.I13_3C = v.I13_4C = v.I13_5C = Decimal();
}

// Sets only identity, placement, label, member and mask; callers attach when, check, changed and
// calc afterwards. Without a mask argument the field's mask is left empty.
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

// On S or N the field text is replaced by that single letter and accepted. Anything else shows the
// given message in an error box and returns false, which keeps the field in place.
bool answer_sn(FormRun& r, ui::Field& f, const std::vector<std::string>& message) {
  const char c = flag(f.text);
  if (c == 'S' || c == 'N') {
    f.text = std::string(1, c);
    return true;
  }
  r.ui().AVISOSN(message, base::BOX_ERROR);
  return false;
}

// --- spouse ---

FormDef make_spouse() {
  FormDef f;
  f.number = 5;
  f.title = "INFORMAÇÕES DO CONJUGE"_cps;
  f.rect = {5, 10, 19, 70};
  // Suffix for the "delivered" label, formed as "20" followed by base::CANOATUAL.
  const std::string year = "20" + std::string(base::CANOATUAL);
  FieldDef cpf = fd("CPFCONJU", &Vars::CPFCONJU, "CPF", 7, 16, "@r 999.999.999-99");
  // The check passes when the result of VAL_CPF converts to true.
  cpf.check = [](FormRun& r, ui::Field& fl) { return bool(ids::VAL_CPF(r.op(), fl.text, false)); };
  // Emptying the CPF turns the search off and wipes the amounts, because the fields that could
  // change them can no longer be reached.
  cpf.changed = [](FormRun& r) {
    if (!has_cpf(r.v())) {
      r.v().I9_4 = "N";
      clear_spouse_values(r.v());
    }
  };
  cpf.calc = 7;
  FieldDef busca = fd("I9_4", &Vars::I9_4, "Busca", 7, 40, "!");
  busca.when = [](const FormRun& r) { return has_cpf(r.v()); };
  // The answer must be S or N. On S, BUSCA_CONJU runs at once: if it does not report FOUND the
  // answer falls back to N, otherwise Manual is forced to N, so the two sources never both read S.
  busca.check = [](FormRun& r, ui::Field& fl) {
    if (!answer_sn(r, fl, {"Digite (S)im ou N)ão caso deseje transportar automáticamente os"_cps,
                           "valores da declaração do conjuge. Lembre-se que só deve ser "_cps,
                           "respondido com S(sim) na declaração do conjuge contiver bens em comum."_cps}))
      return false;
    if (flag(fl.text) == 'S') {
      const SpouseSearch found = BUSCA_CONJU(r.c, r.o);
      if (found.outcome != SpouseSearch::FOUND) fl.text = "N";
      else r.v().I9_5 = "N";
    }
    return true;
  };
  busca.calc = 7;
  FieldDef manual = fd("I9_5", &Vars::I9_5, "Manual", 7, 55, "!");
  // Manual is offered only when a spouse exists and the search is not in use.
  manual.when = [](const FormRun& r) { return has_cpf(r.v()) && flag(r.v().I9_4) != 'S'; };
  manual.check = [](FormRun& r, ui::Field& fl) {
    // A blank answer is accepted unchanged and leaves Manual unset.
    if (flag(fl.text) == ' ') return true;
    if (!answer_sn(r, fl, {kYesNo})) return false;
    // S opens manual entry through PRENC_MANU; N zeroes the amounts so none are left over from an
    // earlier manual entry.
    if (flag(fl.text) == 'S')
      PRENC_MANU(r.ui());
    else
      clear_spouse_values(r.v());
    return true;
  };
  manual.calc = 7;
  FieldDef delivered = fd("I9_6", &Vars::I9_6, "O cônjuge entregou declaração "_cps + year, 9, 50, "!");
  // Asked only while neither Busca nor Manual is S; in that case paint writes S at this same
  // position instead.
  delivered.when = [](const FormRun& r) { return flag(r.v().I9_4) != 'S' && flag(r.v().I9_5) != 'S'; };
  delivered.check = [](FormRun& r, ui::Field& fl) { return flag(fl.text) == ' ' || answer_sn(r, fl, {kYesNo}); };
  // Each amount sits at column 46 with the shared mask and can be edited only while Manual is S
  // and Busca is not.
  auto value = [&](std::string_view name, Decimal Vars::*m, std::string label, int row) {
    FieldDef d = fd(name, m, std::move(label), row, 46, kAmount);
    d.when = [](const FormRun& r) { return flag(r.v().I9_5) == 'S' && flag(r.v().I9_4) != 'S'; };
    d.always_shown = true;
    d.calc = 7;
    return d;
  };
  f.fields = {cpf, busca, manual, delivered,
              value("I13_1C", &Vars::I13_1C, "+Base de cálculo"_cps, 11),
              value("I13_4C", &Vars::I13_4C, "-Total de imposto pago", 12),
              value("I13_2C", &Vars::I13_2C, "Rend.Isent e N.Trib.", 13),
              value("I13_3C", &Vars::I13_3C, "Rend.Trib Exclusiva", 14),
              value("I13_5C", &Vars::I13_5C, "Rend.PJ (Exig.Suspensa)", 15)};
  f.paint = [](FormRun& r) {
    r.say(17, 34, " Resultado");
    // Shows I9_2 through the kAmount mask, 12 wide with 2 decimals, below the amounts.
    r.say(17, 46, base::Mask::parse(kAmount).format(r.v().I9_2, 12, 2));
    // "Busca" or "Manual" mean the spouse filed.
    if (flag(r.v().I9_4) == 'S' || flag(r.v().I9_5) == 'S') r.say(9, 50, "S");
  };
  return f;
}

// --- estate ---

bool estate(const FormRun& r) { return flag(r.v().DecFinal) == 'S'; }
// Judicial unless DecJudi is exactly N, so a blank DecJudi is treated as judicial here, in paint
// and in leaving_problem.
bool court(const FormRun& r) { return estate(r) && flag(r.v().DecJudi) != 'N'; }
bool deed(const FormRun& r) { return estate(r) && flag(r.v().DecJudi) == 'N'; }
bool has_executor(const FormRun& r) { return !base::ALLTRIM(r.v().CpfInvent).empty(); }

void clear_departure(Vars& v) {
  v.DecSaida.clear();
  v.DataSaida = base::Date();
}

// Sets USAPADRAO to N and caps QTD_QUOTA at 1 (3 becomes 1, while values of 1 or less stay). The
// chosen quota count in the tax settings is set to 1 only when a calculator exists.
void force_complete_one_quota(FormRun& r) {
  r.v().USAPADRAO = "N";
  if (r.v().QTD_QUOTA > Decimal(1)) r.v().QTD_QUOTA = Decimal(1);
  if (tax::Calc* calc = r.o.tax.calc()) calc->settings().chosen_quotas = 1;
}

FormDef make_estate() {
  FormDef f;
  f.number = 5;
  f.title = "Declaração de Espólio"_cps;
  f.rect = {3, 2, 22, 77};
  FieldDef cpf = fd("CpfInvent", &Vars::CpfInvent, "CPF do inventariante", 5, 25, "@r 999.999.999-99");
  cpf.check = [](FormRun& r, ui::Field& fl) { return bool(ids::VAL_CPF(r.op(), fl.text, false)); };
  FieldDef name = fd("NomInvent", &Vars::NomInvent, "Nome", 6, 10, "@!");
  // Name, address and the final-declaration question open only once an executor CPF has been
  // typed.
  name.when = has_executor;
  FieldDef addr = fd("EndInvent", &Vars::EndInvent, "Endereço"_cps, 7, 14, "@!S60");
  addr.when = has_executor;
  FieldDef final_ = fd("DecFinal", &Vars::DecFinal, "Declaração de encerramento ?"_cps, 8, 34, "!");
  final_.when = has_executor;
  final_.check = [](FormRun& r, ui::Field& fl) {
    return answer_sn(r, fl, {"Informe com 'S'(Sim) ou 'N'(Não) "_cps + "se é uma declaração final."_cps});
  };
  // Marking the estate final turns off both spouse sources and zeroes the spouse amounts,
  // mirroring what an empty spouse CPF does.
  final_.changed = [](FormRun& r) {
    if (estate(r)) {
      r.v().I9_4 = r.v().I9_5 = "N";
      clear_spouse_values(r.v());
    }
  };
  final_.calc = 7;
  // Takes the FieldDef by value, attaches the generic S/N check and returns the copy.
  auto sn = [](FieldDef d) {
    d.check = [](FormRun& r, ui::Field& fl) { return answer_sn(r, fl, {kYesNo}); };
    return d;
  };
  FieldDef meeiro = sn(fd("Meeiro", &Vars::Meeiro, "Cônjugue ou companheiro(a) é meeiro(a)?"_cps, 9, 44, "!"));
  meeiro.when = estate;
  FieldDef both = sn(fd("Morte2", &Vars::Morte2, "Morte de ambos?", 9, 62, "!"));
  both.when = estate;
  // Answering N clears the joint-inventory answer and the partner's CPF and name, all of which
  // joint_inv then hides.
  both.changed = [](FormRun& r) {
    if (flag(r.v().Morte2) == 'N') {
      r.v().InvConj.clear();
      r.v().CpfCompa.clear();
      r.v().NomCompa.clear();
    }
  };
  FieldDef joint = sn(fd("InvConj", &Vars::InvConj, "Inventário em conjunto?"_cps, 10, 26, "!"));
  joint.when = [](const FormRun& r) { return estate(r) && flag(r.v().Morte2) == 'S'; };
  auto joint_inv = [](const FormRun& r) { return estate(r) && flag(r.v().Morte2) == 'S' && flag(r.v().InvConj) == 'S'; };
  FieldDef pcpf = fd("CpfCompa", &Vars::CpfCompa, "CPF", 10, 33, "@r 999.999.999-99");
  pcpf.when = joint_inv;
  pcpf.check = [](FormRun& r, ui::Field& fl) { return bool(ids::VAL_CPF(r.op(), fl.text, false)); };
  FieldDef pname = fd("NomCompa", &Vars::NomCompa, "Nome", 10, 54, "@!S22");
  pname.when = joint_inv;
  FieldDef kind = fd("DecJudi", &Vars::DecJudi, "Judicial", 11, 11, "!");
  kind.when = estate;
  kind.check = [](FormRun& r, ui::Field& fl) {
    // A blank answer becomes S before validation, so an empty Judicial field is stored as S.
    if (flag(fl.text) == ' ') fl.text = "S";
    return answer_sn(r, fl, {kYesNo});
  };
  // Changing the kind of partition clears what a final declaration does not have.
  kind.changed = [](FormRun& r) {
    // Clears text fields and the departure data, then forces a single quota, whichever letter was
    // chosen.
    Vars& v = r.v();
    v.CDPRO.clear();
    v.OCUPACAO.clear();
    v.EMAIL.clear();
    v.TITULO.clear();
    clear_departure(v);
    force_complete_one_quota(r);
  };
  kind.calc = 7;
  FieldDef year = fd("AnoObito", &Vars::AnoObito, "Ano do óbito"_cps, 11, 60, "9999");
  year.when = estate;
  FieldDef proc = fd("nroProces", &Vars::nroProces, "Nro. do processo judicial", 13, 28);
  proc.when = court;
  FieldDef vara = fd("VaraCivil", &Vars::VaraCivil, "Vara Cível"_cps, 14, 13);
  vara.when = court;
  FieldDef comarca = fd("Comarca", &Vars::Comarca, "Comarca", 14, 27, "@!");
  comarca.when = court;
  FieldDef uf = fd("UFProces", &Vars::UFProces, "UF", 14, 57, "@!");
  uf.when = court;
  // A blank UF is allowed; otherwise valid_state must accept the text.
  uf.check = [](FormRun& r, ui::Field& fl) {
    if (base::ALLTRIM(fl.text).empty() || valid_state(fl.text, false)) return true;
    r.ui().AVISOSN({"Informe a Sigla do Estado"}, base::BOX_ERROR);
    return false;
  };
  FieldDef parti = fd("DataParti", &Vars::DataParti, "Data da decisão judicial da partilha"_cps, 15, 39);
  parti.when = court;
  parti.calc = 7;
  FieldDef decis = fd("Datadecis", &Vars::Datadecis, "Trânsito em julgado"_cps, 16, 39);
  decis.when = court;
  decis.check = [](FormRun& r, ui::Field& fl) {
    // Checked only when both dates are filled. A transit date one day before the partition date is
    // rejected, while the same day passes.
    if (!fl.date.empty() && !r.v().DataParti.empty() && fl.date.days() < r.v().DataParti.days()) {
      r.ui().AVISOSN({"A data da decisão em julgado deve"_cps, "ser superior a data da partilha."}, base::BOX_ERROR);
      return false;
    }
    return true;
  };
  FieldDef notary = fd("NomeCarto", &Vars::NomeCarto, "Nome Cartório"_cps, 13, 16, "@!S50");
  notary.when = deed;
  FieldDef town = fd("MuniCarto", &Vars::MuniCarto, "Município"_cps, 14, 12, "@!");
  town.when = deed;
  // Same member and position as the court UF. The court and deed conditions exclude each other, so
  // only one of the two is active at a time, and both use the same check.
  FieldDef nuf = fd("UFProces", &Vars::UFProces, "UF", 14, 57, "@!");
  nuf.when = deed;
  nuf.check = uf.check;
  FieldDef book = fd("Livrcarto", &Vars::Livrcarto, "Livro", 15, 8, "9999999");
  book.when = deed;
  FieldDef sheets = fd("FolhCarto", &Vars::FolhCarto, "Folhas", 15, 25, "9999999");
  sheets.when = deed;
  FieldDef cnpj = fd("CnpjCarto", &Vars::CnpjCarto, "CNPJ", 15, 40, "@r 99.999.999/9999-99");
  cnpj.when = deed;
  // Returns VAL_CGC's result directly as the verdict.
  cnpj.check = [](FormRun& r, ui::Field& fl) { return ids::VAL_CGC(r.op(), fl.text, false); };
  FieldDef lavra = fd("DataLavra", &Vars::DataLavra, "Data da lavratura", 16, 20);
  lavra.when = deed;
  lavra.calc = 7;
  f.fields = {cpf, name, addr, final_, meeiro, both, joint, pcpf, pname, kind, year, proc, vara, comarca, uf, parti,
              decis, notary, town, nuf, book, sheets, cnpj, lavra};
  f.paint = [](FormRun& r) {
    // The box of the other kind shows the other letter.
    if (estate(r)) {
      r.say(11, 14, "Escritura pública"_cps);
      // Shows S beside the deed label when DecJudi is N, and N otherwise.
      r.say(11, 32, flag(r.v().DecJudi) == 'N' ? "S" : "N");
    } else {
      // Outside an estate, 20 blanks overwrite the deed label.
      r.say(11, 14, "", 20);
    }
  };
  return f;
}

// --- departure ---

bool departing(const FormRun& r) { return flag(r.v().DecSaida) == 'S'; }

// Accepts an empty date or one in year NANOATUAL - 1. With NANOATUAL 2024 only 2023 dates pass,
// and the message ends in "20" + "23".
bool in_base_year(FormRun& r, ui::Field& fl) {
  if (fl.date.empty() || fl.date.year() == base::NANOATUAL - 1) return true;
  r.ui().AVISOSN({"O programa destina-se apenas a saída Definitiva ocorrida em 20"_cps + std::to_string((base::NANOATUAL - 1) % 100)},
                 base::BOX_ERROR);
  return false;
}

FormDef make_departure() {
  FormDef f;
  f.number = 5;
  f.title = "Declaração de Saída"_cps;
  f.rect = {5, 4, 16, 76};
  FieldDef out = fd("DecSaida", &Vars::DecSaida, "Declaração de Saída definitiva do país?"_cps, 7, 46, "!");
  out.check = [](FormRun& r, ui::Field& fl) {
    return answer_sn(r, fl, {"Informe com 'S'(Sim) ou 'N'(Não) "_cps + "se é uma declaração saída."_cps});
  };
  // S clears DecFinal and forces a single quota; any other answer clears the departure date and
  // DataParti.
  out.changed = [](FormRun& r) {
    Vars& v = r.v();
    if (departing(r)) {
      v.DecFinal.clear();
      force_complete_one_quota(r);
    } else {
      v.DataSaida = base::Date();
      v.DataParti = base::Date();
    }
  };
  out.calc = 7;
  // Reuses the estate's executor members, labelled here as the attorney, so both forms read and
  // write the same CpfInvent, NomInvent and EndInvent.
  FieldDef cpf = fd("CpfInvent", &Vars::CpfInvent, "CPF do procurador", 9, 22, "@r 999.999.999-99");
  cpf.when = departing;
  cpf.check = [](FormRun& r, ui::Field& fl) { return bool(ids::VAL_CPF(r.op(), fl.text, false)); };
  FieldDef name = fd("NomInvent", &Vars::NomInvent, "Nome", 10, 11, "@!");
  name.when = departing;
  FieldDef addr = fd("EndInvent", &Vars::EndInvent, "Endereço"_cps, 11, 15, "@!S58");
  addr.when = departing;
  FieldDef gone = fd("DataSaida", &Vars::DataSaida, "Data da caracterização de não residente"_cps, 13, 46);
  gone.when = departing;
  gone.check = in_base_year;
  gone.calc = 7;
  // Stored in Datadecis, the member the estate form uses for its transit date.
  FieldDef resident = fd("Datadecis", &Vars::Datadecis, "Data da caracterização de residente"_cps, 14, 46);
  resident.when = departing;
  resident.check = [](FormRun& r, ui::Field& fl) {
    if (!in_base_year(r, fl)) return false;
    // After the year check, a resident date later than the departure date is rejected; equal days
    // pass.
    if (!fl.date.empty() && !r.v().DataSaida.empty() && fl.date.days() > r.v().DataSaida.days()) {
      r.ui().AVISOSN({"A data de residente deve ser anterior a de saída"_cps}, base::BOX_ERROR);
      return false;
    }
    return true;
  };
  f.fields = {out, cpf, name, addr, gone, resident};
  return f;
}

}  // namespace

// Each form is built once, on the first call, through a function-local static, and the same object
// is returned afterwards.
const FormDef& spouse_form() {
  static const FormDef f = make_spouse();
  return f;
}
const FormDef& estate_form() {
  static const FormDef f = make_estate();
  return f;
}
const FormDef& departure_form() {
  static const FormDef f = make_departure();
  return f;
}

// What leaving the estate or departure window still lacks; empty when it may be left.
std::vector<std::string> leaving_problem(decl::OpenDeclaration& o, int option) {
  // Returns only the first missing date. For a final estate that is the partition date when
  // judicial (DecJudi not N) and the deed date when DecJudi is N; for option 58 it is the
  // departure date.
  const Vars& v = o.d.vars;
  if (option == 57 && flag(v.DecFinal) == 'S') {
    if (flag(v.DecJudi) != 'N' && v.DataParti.empty()) return {"Informe a data da partilha. Sem ela o cálculo estará errado"_cps};
    if (flag(v.DecJudi) == 'N' && v.DataLavra.empty()) return {"Informe a data da lavratura. Sem ela o cálculo estará errado"_cps};
  }
  if (option == 58 && flag(v.DecSaida) == 'S' && v.DataSaida.empty())
    return {"Informe a data de saída. Sem ela o cálculo estará errado"_cps};
  return {};
}

int form_small5(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  // Any option other than 56 or 57 gets the departure form.
  const FormDef& def = o.OPCIR_1 == 56 ? spouse_form() : o.OPCIR_1 == 57 ? estate_form() : departure_form();
  // A fresh FormRun is built on each pass, so the window is drawn again after a refused exit.
  for (;;) {
    FormRun run(c, o, def);
    run.draw();
    // In display-only mode the form is drawn once and 0 is returned without reading.
    if (!read) return 0;
    const int key = read_fields(run);
    // A key change or exit request returns at once, skipping both the cancel prompt and the
    // missing-date check.
    if (o.TECLAMUDA || o.LSAI) return key;
    Vars& v = o.d.vars;
    // An executor of eleven zeros undoes the final declaration.
    if (o.OPCIR_1 == 57 && base::ALLTRIM(v.CpfInvent) == "00000000000" &&
        c.ui.AVISOSN({"Deseja cancelar como declaração final?"_cps}, base::BOX_YES_NO) == "S") {
      // Cancelling clears every estate text field, and DecSaida too.
      for (auto* s : {&v.CpfInvent, &v.NomInvent, &v.EndInvent, &v.DecFinal, &v.DecSaida, &v.nroProces, &v.VaraCivil,
                      &v.Comarca, &v.UFProces, &v.DecJudi, &v.NomeCarto, &v.CnpjCarto, &v.MuniCarto, &v.Morte2,
                      &v.InvConj, &v.Meeiro, &v.CpfCompa, &v.NomCompa})
        s->clear();
      v.DataParti = v.Datadecis = v.DataSaida = v.DataLavra = base::Date();
      v.AnoObito = v.Livrcarto = v.FolhCarto = Decimal();
      // Recalculates after the wipe and leaves without the missing-date check, since nothing is
      // final any more.
      run.recalc(7);
      return key;
    }
    const std::vector<std::string> problem = leaving_problem(o, o.OPCIR_1);
    if (problem.empty()) return key;
    // Shows the missing-date message, then the loop draws the window again.
    c.ui.AVISOSN(problem, base::BOX_ERROR);  // and the window is shown again
  }
}

}  // namespace kardo::entry
