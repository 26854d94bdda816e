// Form 6, the taxpayer's identification: every field with its check and the look-up of its
// reference table.
#include <chrono>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "base/year.h"
#include "decl/workset.h"
#include "screens/entry/internal.h"
#include "screens/entry/postcode.h"
#include "ids/checks.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "tax/rural.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
using decl::Vars;

// Accepts S or N, or a blank when `blank_ok`, and stores that one letter back into the field.
// Anything else shows `message` in an error box and fails the check.
bool yes_no(FormRun& r, ui::Field& f, bool blank_ok, std::string_view message) {
  const char c = flag(f.text);
  if (c == 'S' || c == 'N' || (blank_ok && c == ' ')) {
    f.text = std::string(1, c);
    return true;
  }
  r.ui().AVISOSN({std::string(message)}, base::BOX_ERROR);
  return false;
}

// These read the declaration's stored values, not the text being typed, so a `when` clause sees
// what an earlier field left.
bool final_decl(const FormRun& r) { return flag(r.v().DecFinal) == 'S'; }
bool abroad(const FormRun& r) { return flag(r.v().EXTERIOR) == 'S'; }
bool in_brazil(const FormRun& r) { return !abroad(r); }

// Age in whole years and months on the last day of the base year; nullopt for a later birth.
std::optional<std::pair<int, int>> age_at_year_end(base::Date birth) {
  // The base year is the one before NANOATUAL. For someone born in March 43 years before it:
  // months = 43*12 + 12 - 3 = 525, which gives 43 years and 9 months.
  const base::Date end((base::NANOATUAL - 1), 12, 31);
  if (birth.empty() || birth.days() > end.days()) return std::nullopt;
  int months = (end.year() - birth.year()) * 12 + int(end.month()) - int(birth.month());
  if (end.day() < birth.day()) --months;
  return std::make_pair(months / 12, months % 12);
}

}  // namespace

bool switch_rural_location(decl::ScreenContext& c, decl::OpenDeclaration& o, std::string_view location) {
  // Locations are compared right-trimmed. The same location returns true at once, so Enter on an
  // unchanged field moves no rows.
  const std::string now(base::RTRIM(location));
  if (now == base::RTRIM(o.d.vars.ATV_BRASIL)) return true;
  if (base::Status st = decl::MUDA_ATV(c.s, o.d, now); !st) {
    c.ui.AVISOSN(base::explain("A atividade rural não mudou de local."_cps, st), base::BOX_ERROR);
    return false;
  }
  // The new location's result, then the summary that carries it.
  tax::Rural(o.d, c.s.op, c.s.define.VAL_DOLAR).recompute();
  if (tax::Calc* calc = o.tax.calc()) calc->CALC(7, 0);
  return true;
}

namespace {

bool receipt_check(FormRun& r, ui::Field& f) {
  // A blank receipt passes. Otherwise VENROREC's stored value replaces the text, padded to the
  // field's width.
  if (base::ALLTRIM(f.text).empty()) return true;
  ids::Stored st = ids::VENROREC(r.op(), f.text);
  if (!st) return false;
  f.text = base::PADR(st.value, size_t(f.width));
  return true;
}

bool cpf_check(FormRun& r, ui::Field& f) { return bool(ids::VAL_CPF(r.op(), f.text, false)); }

// Whether BANCOS marks which banks take automatic debit (OK "S" or "N") at all. A table whose
// rows carry no mark does not know them, and restricts nothing instead of refusing every bank.
bool debit_marks_known(store::Session& s) {
  // ABERTURA may change the current slot, so the caller's slot is restored once the table is open.
  const int was = s.current;
  if (!store::ABERTURA(s, 55)) return false;
  s.current = was;
  xbase::Table* t = s.table(55);
  const int ok = t ? t->field_index("OK") : -1;
  if (ok < 0) return false;
  // Deleted rows are skipped. One row with any mark in OK is enough to treat the marks as known.
  for (t->go_top(); !t->eof(); t->skip())
    if (!t->deleted() && !base::is_blank(t->text(ok))) return true;
  return false;
}

// A balance to pay with automatic debit restricts the banks to those that accept it.
bool debit_restricted(FormRun& r) {
  // The table scan comes last, so it runs only when there is a balance to pay and automatic debit
  // is chosen.
  return r.v().I13_36 > Decimal() && flag(r.v().DEBITAUT) == 'S' && debit_marks_known(r.c.s);
}

bool bank_check(FormRun& r, ui::Field& f) {
  // A typed code is padded with zeros to three digits before the look-up, so "1" is looked up as
  // "001".
  const std::string code(base::ALLTRIM(f.text));
  if (code.empty()) return true;
  const bool restricted = debit_restricted(r);
  auto accepts = [&](const std::map<std::string, std::string>& row) { return !restricted || row.at("OK") == "S"; };
  auto row = lookup_row(r.c.s, 55, 1, base::PADL(code, 3, '0'), {"NUMBAN", "NOMEBAN", "OK"});
  // A bank found but without OK "S" is refused only while `restricted` holds.
  if (row && accepts(*row)) {
    f.text = (*row)["NUMBAN"];
    return true;
  }
  // Shown before the pick list whenever the typed code is missing or not accepted.
  r.ui().AVISOSN({"A maioria dos bancos estão autorizados a receber os "_cps, "depósitos da restituição, mas para débito automático"_cps,
                  "são poucos. A lista mostrada é a mesma da Receita e "_cps, "se o código do banco não estiver nessa relação ele  "_cps,
                  "não será aceito no programa da receita.             "_cps});
  // With automatic debit the list shows only the banks that take it.
  auto chosen = pick(r.c, restricted ? "M->BANCODEB" : "M->BANCO");
  if (!chosen || !chosen->count("BANCO")) return false;
  // The chosen code is looked up again so that the same `accepts` rule applies to it. Esc or a
  // choice without BANCO fails the check.
  row = lookup_row(r.c.s, 55, 1, (*chosen)["BANCO"], {"NUMBAN", "NOMEBAN", "OK"});
  if (!row || !accepts(*row)) return false;
  f.text = (*row)["NUMBAN"];
  return true;
}

bool street_type_check(FormRun& r, ui::Field& f) { return street_type_lookup(r.c, f); }

// In Brazil the municipality is looked up by name and state; it fills the code and clears the
// country and the embassy. Abroad it is free text. Enter on the name as stored changes nothing,
// and a blank name is left blank, its code with it.
bool town_check(FormRun& r, ui::Field& f) {
  if (abroad(r)) return true;
  Vars& v = r.v();
  if (base::is_blank(f.text)) {
    v.CODMUNI.clear();
    return true;
  }
  // Enter on the stored name skips the look-up only when the code is also filled, so a name
  // without a code is looked up again.
  if (base::RTRIM(f.text) == base::RTRIM(v.MUNICIPIO) && !base::is_blank(v.CODMUNI)) return true;
  auto town = town_lookup(r.c, f.text, v.UF, "M->MUNICIPIO");
  if (!town) return false;
  f.text = base::PADR(town->name, size_t(f.width));
  // The state comes from the municipality found, which can overwrite the UF typed before.
  v.UF = town->uf;
  v.CODMUNI = town->code;
  v.CODPAIS.clear();
  v.CODEMB.clear();
  return true;
}

bool code_check(FormRun& r, ui::Field& f, int slot, int order, const char* code_field, const char* name_field,
                std::string_view asking, std::string Vars::*name_var) {
  // A null `name_var` passes no name pointer, so only the code field is filled.
  return code_lookup(r.c, f, slot, order, code_field, name_field, asking, name_var ? &(r.v().*name_var) : nullptr);
}

bool text_lookup(FormRun& r, ui::Field& f, int slot, const char* code_field, const char* name_field, std::string_view asking,
                 std::string Vars::*code_var) {
  // Looks up by name in order 2 (the code fields use order 1). It fills the typed name's field and
  // writes the matching code into `code_var`.
  if (base::ALLTRIM(f.text).empty()) return true;
  auto row = lookup_row(r.c.s, slot, 2, f.text, {code_field, name_field});
  if (!row) {
    auto chosen = pick(r.c, asking);
    // A pick-list row must carry the code field, or the check fails.
    if (!chosen || !chosen->count(code_field)) return false;
    row = chosen;
  }
  f.text = base::PADR((*row)[name_field], size_t(f.width));
  r.v().*code_var = (*row)[code_field];
  return true;
}

bool regulated_occupation(const Vars& v) {
  // The six occupation codes for which a professional register is asked (REGPROF's `when`).
  static const char* codes[] = {"225", "226", "229", "241", "254", "255"};
  for (const char* c : codes)
    if (base::ALLTRIM(v.CDPRO) == c) return true;
  return false;
}

void paint(FormRun& r) {
  const Vars& v = r.v();
  // The number of earlier rectifications.
  const long n = long(v.NRETIF.whole());
  // The label reads "Retificadora?" for 0, "Retificadora" for 1 and "Retificadoras" for 2 or more.
  r.say(2, 46, n == 0 ? "Retificadora?" : n == 1 ? "Retificadora " : "Retificadoras");
  r.say(2, 62, n ? "Anteriores: " + std::to_string(n) : "", 16);
  if (auto age = age_at_year_end(v.NASCIMENTO))
    r.say(4, 24, "Idade " + base::PADL(std::to_string(age->first), 3) + " anos " + base::PADL(std::to_string(age->second), 2) + " meses");
  else
    r.say(4, 24, "Idade    anos    meses");
  r.say(5, 1, final_decl(r) ? "CPF do Meeiro  " : "CPF do Cônjuge "_cps);
  // The line-8 label appears only once automatic debit was answered or there are quotas. A zero
  // I13_36 labels it as a refund.
  if (flag(v.DEBITAUT) != ' ' || v.QTD_QUOTA > Decimal())
    r.say(8, 1, v.I13_36 == Decimal() ? "         Devolução"_cps : "Débito automatico?"_cps);
  std::string bank;
  if (!base::ALLTRIM(v.BANCO).empty())
    if (auto row = lookup_row(r.c.s, 55, 1, v.BANCO, {"NOMEBAN"})) bank = (*row)["NOMEBAN"];
  r.say(9, 22, bank, 56);
  std::string country, embassy;
  // Country and embassy names are looked up only abroad. In Brazil they are written as empty
  // strings.
  if (abroad(r)) {
    if (auto row = lookup_row(r.c.s, 60, 1, v.CODPAIS, {"NOMPAIS"})) country = (*row)["NOMPAIS"];
    if (auto row = lookup_row(r.c.s, 61, 1, v.CODEMB, {"NM_CIDADE", "NM_PAIS", "NM_REP"}))
      embassy = (*row)["NM_CIDADE"] + ", " + (*row)["NM_PAIS"] + ", " + (*row)["NM_REP"];
  }
  r.say(16, 11, country, 28);
  r.say(17, 2, embassy, 76);
  // The municipality code is shown only in Brazil, since town_check clears it when abroad is
  // chosen.
  r.say(15, 58, in_brazil(r) ? "Código "_cps + std::string(base::ALLTRIM(v.CODMUNI)) : std::string(), 12);
  // The descriptions of the nature and the occupation codes.
  if (!base::ALLTRIM(v.CODAT).empty()) {
    std::string text;
    if (auto row = lookup_row(r.c.s, 59, 1, v.CODAT, {"DESCRAT"})) text = (*row)["DESCRAT"];
    r.say(20, 9, text, 60);
  }
  // Nature 81 has no main occupation, so its description is not painted.
  if (!base::ALLTRIM(v.CDPRO).empty() && base::ALLTRIM(v.CODAT) != "81") {
    std::string text;
    if (auto row = lookup_row(r.c.s, 58, 1, v.CDPRO, {"OCUPACAO"})) text = (*row)["OCUPACAO"];
    r.say(21, 9, text, 68);
  }
  // Without NOVREG the fax-area and mobile fields are skipped, and these placeholders stand in
  // their place.
  if (!v.NOVREG) {
    r.say(18, 46, "**");
    r.say(18, 60, "*****-****");
  }
}

// Fields are read in the order they are added. Their row and column only place them, as RETIFICA
// shows.
FormDef make_identification() {
  FormDef f;
  f.number = 6;
  f.title = "IDENTIFICAÇÃO DO CONTRIBUINTE"_cps;
  // `base_year` is the two digits of NANOATUAL - 1. `year` is CANOATUAL as a string.
  const std::string year = std::string(base::CANOATUAL), base_year = std::to_string((base::NANOATUAL - 1) % 100);
  auto V = [](std::string_view name, auto member) { return std::make_pair(name, Member(member)); };
  // The returned reference points into `f.fields`, so it must be used before the next `add`; a
  // later push_back can move the vector.
  auto add = [&](std::pair<std::string_view, Member> var, std::string label, int row, int col, std::string_view mask = {}) -> FieldDef& {
    FieldDef d;
    d.name = var.first;
    d.member = var.second;
    d.label = std::move(label);
    d.row = row;
    d.col = col;
    d.mask = mask;
    f.fields.push_back(std::move(d));
    return f.fields.back();
  };

  add(V("TEMRURAL", &Vars::TEMRURAL), "Tem Atividade Rural", 2, 21, "!").check = [](FormRun& r, ui::Field& fl) {
    return yes_no(r, fl, true, "Digite S de sim ou N de não"_cps);
  };
  // Answering N drops the location, which form_identification then reloads as Brazil if rural is
  // marked again.
  f.fields.back().changed = [](FormRun& r) {
    if (flag(r.v().TEMRURAL) == 'N') r.v().ATV_BRASIL.clear();
  };
  {
    FieldDef& d = add(V("ATV_BRASIL", &Vars::ATV_BRASIL), "no Brasil", 2, 33, "!");
    d.when = [](const FormRun& r) { return flag(r.v().TEMRURAL) == 'S'; };
    // Moving the rural activity stores the loaded location's rural rows and loads the new one's.
    d.check = [](FormRun& r, ui::Field& fl) {
      if (!yes_no(r, fl, false, "Digite S de sim ou N de não"_cps)) return false;
      if (switch_rural_location(r.c, r.o, fl.text)) return true;
      // On a failed move the field shows the location the declaration still holds, and the check
      // fails.
      fl.text = base::PADR(r.v().ATV_BRASIL, size_t(fl.width));  // what the declaration holds now
      return false;
    };
    d.calc = 7;
  }
  add(V("NOMECONTR", &Vars::NOMECONTR), "Nome", 3, 6, "@!");
  add(V("NASCIMENTO", &Vars::NASCIMENTO), "Nascimento", 4, 12, "@D");
  add(V("TITULO", &Vars::TITULO), "Tit.Eleitor", 4, 62, "@r 99999999999-99").when = [](const FormRun& r) { return !final_decl(r); };
  add(V("CPFCONJU", &Vars::CPFCONJU), "", 5, 17, "@r 999.999.999-99").check = cpf_check;
  // Read after the spouse's CPF, though drawn on the first row beside the rural activity.
  {
    FieldDef& d = add(V("RETIFICA", &Vars::RETIFICA), "", 2, 60, "!");
    // A last receipt with no earlier one moves into NRORECIBO without a question. With both
    // present the operator is asked first. Answering no keeps both and passes. Without either
    // receipt the check fails.
    d.check = [year](FormRun& r, ui::Field& fl) {
      if (!yes_no(r, fl, true, "Digite S de sim ou N de não"_cps)) return false;
      if (flag(fl.text) != 'S') return true;
      Vars& v = r.v();
      const bool last = !base::ALLTRIM(v.RECIBOATU).empty(), earlier = !base::ALLTRIM(v.NRORECIBO).empty();
      if (last && (!earlier || r.ui().AVISOSN({"Uma nova retificadora?"}, base::BOX_YES_NO) == "S")) {
        v.NRORECIBO = v.RECIBOATU;
        v.RECIBOATU.clear();
        return true;
      }
      if (!last && !earlier) {
        r.ui().AVISOSN({"Para ser uma retificadora é necessário ter o campo"_cps, "Último recibo de 20"_cps + year + " preenchido"},
                       base::BOX_ERROR);
        return false;
      }
      return true;
    };
  }
  // The delivery date carries neither a check nor a `when` and is read for every declaration.
  add(V("DENTREGA", &Vars::DENTREGA), "D.Entrega", 5, 46, "@D");
  {
    FieldDef& d = add(V("NRORECIBO", &Vars::NRORECIBO), "Recibo Anterior de 20" + year, 6, 25, "@r 9999999999-99");
    d.when = [](const FormRun& r) { return flag(r.v().RETIFICA) == 'S'; };
    d.check = receipt_check;
  }
  // Both receipt fields use receipt_check, which passes a blank. The rectification check above
  // relies on that.
  add(V("RECIBOATU", &Vars::RECIBOATU), "Último recibo de 20"_cps + year, 7, 23, "@r 9999999999-99").check = receipt_check;
  add(V("RECIBOANT", &Vars::RECIBOANT), "Último recibo de 20"_cps + base_year, 7, 62, "@r 9999999999-99").check = receipt_check;
  {
    FieldDef& d = add(V("DEBITAUT", &Vars::DEBITAUT), "", 8, 20, "!");
    d.when = [](const FormRun& r) { return r.v().QTD_QUOTA > Decimal(); };
    d.check = [](FormRun& r, ui::Field& fl) { return yes_no(r, fl, true, "Digite S de sim ou N de não"_cps); };
    d.calc = 7;
  }
  add(V("BANCO", &Vars::BANCO), "Banco", 8, 29, "@r ###").check = bank_check;
  add(V("AGENCIA", &Vars::AGENCIA), "Agência"_cps, 8, 42, "@r !!!!!-!");
  // The account's mask depends on the bank.
  add(V("CONTACO", &Vars::CONTACO), "Conta", 8, 58, "@r !!!--!!!!!!!!-!").when = [](const FormRun& r) {
    return base::ALLTRIM(r.v().BANCO) == "104";
  };
  add(V("CONTACO", &Vars::CONTACO), "Conta", 8, 58, "@r !!!!!!!!!!!!!-!!").when = [](const FormRun& r) {
    return base::ALLTRIM(r.v().BANCO) != "104";
  };
  add(V("E_INVALIDO", &Vars::E_INVALIDO), "Um dos declarantes é pessoa com doença grave ou deficiente?"_cps, 10, 62, "!").check =
      [](FormRun& r, ui::Field& fl) { return yes_no(r, fl, true, "Digite S de sim ou N de não"_cps); };
  {
    FieldDef& d = add(V("EBRASIL", &Vars::EBRASIL), "Brasil", 11, 8, "!");
    d.check = [](FormRun& r, ui::Field& fl) { return yes_no(r, fl, true, "Digite S de sim ou N de não"_cps); };
    d.changed = [](FormRun& r) {
      Vars& v = r.v();
      // N marks abroad and S marks Brazil. A blank falls back to Brazil.
      v.EXTERIOR = flag(v.EBRASIL) == 'N' ? "S" : flag(v.EBRASIL) == 'S' ? "N" : "";
      if (flag(v.EBRASIL) == ' ') v.EBRASIL = "S", v.EXTERIOR = "N";
    };
  }
  {
    FieldDef& d = add(V("EXTERIOR", &Vars::EXTERIOR), "Exterior", 11, 19, "!");
    d.check = [](FormRun& r, ui::Field& fl) { return yes_no(r, fl, true, "Digite S de sim ou N de não"_cps); };
    d.changed = [](FormRun& r) {
      Vars& v = r.v();
      // Anything but S leaves the taxpayer in Brazil. Choosing abroad clears the municipality
      // code.
      v.EBRASIL = flag(v.EXTERIOR) == 'S' ? "N" : "S";
      if (flag(v.EXTERIOR) == ' ') v.EXTERIOR = "N";
      if (flag(v.EXTERIOR) == 'S') v.CODMUNI.clear();
    };
  }
  {
    FieldDef& d = add(V("PROCBRASIL", &Vars::PROCBRASIL), "CPF do procurador no Brasil", 11, 50, "@r 999.999.999-99");
    // Only an address abroad needs a proxy's CPF.
    d.when = abroad;
    d.check = cpf_check;
  }
  add(V("NOVOEND", &Vars::NOVOEND), "Novo End.", 12, 11, "!").check = [](FormRun& r, ui::Field& fl) {
    return yes_no(r, fl, true, "Digite S de sim ou N de não"_cps);
  };
  {
    FieldDef& d = add(V("CEP", &Vars::CEP), "CEP", 12, 18);
    d.when = in_brazil;
    // The postcode directory fills the address; a postcode for a whole town gives state and
    // city only. The municipality's code comes from the municipality list.
    d.changed = [](FormRun& r) {
      Vars& v = r.v();
      std::optional<PostcodeAddress> a = BUSCA_CEP(r.c, v.CEP, v.BAIRRO);
      if (!a) return;
      v.UF = base::PADR(a->uf, 2);
      v.MUNICIPIO = base::PADR(a->city, 30);
      if (!a->whole_town) {
        v.TIPOEND = base::PADR(a->street_type, 11);
        v.ENDERECO = base::PADR(a->street, 37);
        v.BAIRRO = base::PADR(a->district, 20);
      }
      // A municipality found on the list replaces the postcode's city name and supplies the code.
      if (auto towns = store::Municipalities::load(r.c.s))
        if (auto town = towns->find(a->city, v.UF)) {
          v.MUNICIPIO = base::PADR(town->name, 30);
          v.CODMUNI = town->code;
        }
    };
  }
  {
    FieldDef& d = add(V("TIPOEND", &Vars::TIPOEND), "Tipo", 12, 34);
    d.when = in_brazil;
    d.check = street_type_check;
  }
  add(V("ENDERECO", &Vars::ENDERECO), "Logradouro", 13, 12);
  add(V("NUMERO", &Vars::NUMERO), "Número"_cps, 13, 60);
  add(V("COMPLEM", &Vars::COMPLEM), "Complemento", 14, 13);
  add(V("BAIRRO", &Vars::BAIRRO), "Bairro", 14, 43);
  {
    FieldDef& d = add(V("UF", &Vars::UF), "UF", 15, 4, "@!");
    d.when = in_brazil;
    d.check = [](FormRun& r, ui::Field& fl) {
      // A blank state passes. `abroad_too` also admits "EX".
      if (base::ALLTRIM(fl.text).empty() || valid_state(fl.text, true)) return true;
      r.ui().AVISOSN({"Informe a Sigla do Estado"}, base::BOX_ERROR);
      return false;
    };
  }
  add(V("MUNICIPIO", &Vars::MUNICIPIO), "Município"_cps, 15, 18).check = town_check;
  {
    FieldDef& d = add(V("CODPAIS", &Vars::CODPAIS), "País"_cps, 16, 7);
    // Country and embassy are read only for an address abroad.
    d.when = abroad;
    d.check = [](FormRun& r, ui::Field& fl) { return code_check(r, fl, 60, 1, "CODPAIS", "NOMPAIS", "m->CODPAIS", nullptr); };
  }
  {
    FieldDef& d = add(V("CODEMB", &Vars::CODEMB), "Embaixada", 16, 50);
    d.when = abroad;
    d.check = [](FormRun& r, ui::Field& fl) {
      if (base::ALLTRIM(fl.text).empty()) return true;
      // An embassy code found in table 61 is kept exactly as typed. Only a code not found goes to
      // the pick list.
      if (lookup_row(r.c.s, 61, 1, fl.text, {"CD_EX"})) return true;
      auto chosen = pick(r.c, "M->CODEMB");
      if (!chosen || !chosen->count("CODEMB")) return false;
      fl.text = base::PADR((*chosen)["CODEMB"], size_t(fl.width));
      return true;
    };
  }
  add(V("DDDTEL", &Vars::DDDTEL), "DDD", 18, 5, "@R ##99");
  add(V("TELEFO", &Vars::TELEFO), "Telefone", 18, 19, "@R #9999-9999");
  {
    // NOVREG accepts no blank. Its answer opens the fax-area and mobile fields that follow.
    FieldDef& d = add(V("NOVREG", &Vars::NOVREG), "Envia", 18, 37, "@!");
    d.check = [](FormRun& r, ui::Field& fl) { return yes_no(r, fl, false, "Digite S de sim ou N de não"_cps); };
  }
  add(V("DDDFAX", &Vars::DDDFAX), "DDD", 18, 46, "@R 99").when = [](const FormRun& r) { return r.v().NOVREG; };
  add(V("TELCELU", &Vars::TELCELU), "Celular", 18, 60, "@R #9999-9999").when = [](const FormRun& r) { return r.v().NOVREG; };
  add(V("EMAIL", &Vars::EMAIL), "E-mail", 19, 9).when = [](const FormRun& r) { return !final_decl(r); };
  {
    FieldDef& d = add(V("CODAT", &Vars::CODAT), "Nat", 20, 5, "99");
    // A blank code also clears the description. Nature 81 clears the occupation, and CDPRO and
    // OCUPACAO are then skipped.
    d.check = [](FormRun& r, ui::Field& fl) {
      if (!code_check(r, fl, 59, 1, "CODAT", "DESCRAT", "M->CODAT", &Vars::DESCRAT)) return false;
      if (base::ALLTRIM(fl.text).empty()) r.v().DESCRAT.clear();
      if (base::ALLTRIM(fl.text) == "81") {
        r.ui().AVISOSN({"O código "_cps + std::string(base::ALLTRIM(fl.text)) + " não tem a ocupação principal"_cps});
        r.v().CDPRO.clear();
        r.v().OCUPACAO.clear();
      }
      return true;
    };
  }
  {
    FieldDef& d = add(V("DESCRAT", &Vars::DESCRAT), "", 20, 9, "@S60");
    // The description is typed only when no nature code is given. Its reverse look-up then
    // supplies CODAT.
    d.when = [](const FormRun& r) { return base::ALLTRIM(r.v().CODAT).empty(); };
    d.check = [](FormRun& r, ui::Field& fl) { return text_lookup(r, fl, 59, "CODAT", "DESCRAT", "M->DESCRAT", &Vars::CODAT); };
  }
  {
    FieldDef& d = add(V("CDPRO", &Vars::CDPRO), "Cód"_cps, 21, 5, "999");
    // A final declaration has no occupation, and neither does nature 81.
    d.when = [](const FormRun& r) { return !final_decl(r) && base::ALLTRIM(r.v().CODAT) != "81"; };
    d.check = [](FormRun& r, ui::Field& fl) {
      if (!code_check(r, fl, 58, 1, "CDPRO", "OCUPACAO", "M->CDPRO", &Vars::OCUPACAO)) return false;
      if (base::ALLTRIM(fl.text).empty()) r.v().OCUPACAO.clear();
      return true;
    };
  }
  {
    FieldDef& d = add(V("OCUPACAO", &Vars::OCUPACAO), "", 21, 9, "@S68");
    // The occupation's text is read only when its code is blank. Its reverse look-up then fills
    // CDPRO.
    d.when = [](const FormRun& r) {
      return !final_decl(r) && base::ALLTRIM(r.v().CODAT) != "81" && base::ALLTRIM(r.v().CDPRO).empty();
    };
    d.check = [](FormRun& r, ui::Field& fl) { return text_lookup(r, fl, 58, "CDPRO", "OCUPACAO", "M->OCUPACAO", &Vars::CDPRO); };
  }
  add(V("REGPROF", &Vars::REGPROF), "Registro Profissional:", 22, 24, "@!").when = [](const FormRun& r) {
    return regulated_occupation(r.v());
  };
  add(V("NIT_TIT", &Vars::NIT_TIT), "NIT/PIS/PASEP", 22, 60, "@r 999.99999.99-9").check = [](FormRun& r, ui::Field& fl) {
    // The NIT check's result decides alone. Unlike the receipt and CPF checks here, no blank test
    // precedes it.
    return ids::VAL_NIT(r.op(), fl.text);
  };
  f.paint = paint;
  return f;
}

}  // namespace

const FormDef& identification_form() {
  // The definition is built once, on the first call, and shared by every run of the form.
  static const FormDef f = make_identification();
  return f;
}

int form_identification(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  FormRun run(c, o, identification_form());
  run.draw();
  if (!read) return 0;
  // read_fields returns the key that left the form; the rural fix-up below runs before it is
  // handed back.
  int key = read_fields(run);
  // Leaving with a rural activity and no location: in Brazil, its rows loaded (the rows of a
  // location given up when the activity was unmarked are not carried over to this one).
  if (flag(o.d.vars.TEMRURAL) == 'S' && flag(o.d.vars.ATV_BRASIL) == ' ') switch_rural_location(c, o, "S");
  return key;
}

}  // namespace kardo::entry
