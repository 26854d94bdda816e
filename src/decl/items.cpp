/*
 * Rules over a declaration's item rows, each working directly on the Declaration's vectors. It
 * decides an asset's completeness mark and renumbers lines. It gives assets reference numbers and
 * fills heirs' share rows, checks a dependant's age, and counts or deletes what hangs on a family
 * member's CPF. give_reference may number other assets as a side effect, and fill_heir_shares
 * relies on it. delete_family_member calls number_family on its copy before the copy replaces the
 * declaration.
 */
#include "decl/items.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/xtext.h"

namespace kardo::decl {

using base::Decimal;
using base::RTRIM;
using namespace base::literals;

namespace {

bool filled(std::string_view s) { return !base::is_blank(s); }
// Keeps only the whole part, so fractional codes or references truncate.
int as_int(const Decimal& d) { return int(d.whole()); }

}  // namespace

// Codes 1 … 19 are judged only by address and registration data and give "S" or "P", whatever
// `tipo` is. The abroad test comes before the code-specific ones. For example, code 14 in the
// country with a full address and REG_NIRF but no DATA_IMO gives "P".
std::string JA_FEZ(const store::imp04::Record& a, int tipo) {
  const int code = as_int(a.I7_5);
  const bool abroad = RTRIM(a.I7_7) == "S";
  if (code >= 1 && code <= 19) {
    const bool address = filled(a.ENDEIMO) && filled(a.NUMIMO) && filled(a.BAIRIMO) && filled(a.MUNICIMO) &&
                         !a.AREAIMO.is_zero() && filled(a.UNIDADE);
    const bool date = !a.DATA_IMO.empty();
    bool rest;
    if (abroad) rest = filled(a.LIVRORG) && date;
    else if (code == 17) rest = filled(a.LIVRORG);
    else if (code == 14) rest = filled(a.REG_NIRF) && date;
    else if (code == 16) rest = date;
    else rest = date && filled(a.REG_IPTU);
    return address && rest ? "S" : "P";
  }
  // For other codes: kind 0 is always "S", kinds 2 … 4 give "N" and kind 5 gives "P" when data is
  // missing, kinds 6 and 7 keep the old mark without a CPF/CNPJ, and any other kind keeps it.
  switch (tipo) {
    case 0: return "S";
    case 2: return filled(abroad ? a.REG_AVI : a.RENAVAM) ? "S" : "N";
    case 3: return filled(a.REG_AVI) ? "S" : "N";
    case 4: return filled(a.REG_BAR) ? "S" : "N";
    case 5: {
      bool ok = filled(a.AGENCBAN) && filled(a.CONTABAN) && filled(a.DVBAN) && (abroad || filled(a.CPF_CNPJ));
      return ok ? "S" : "P";
    }
    case 6: case 7:
      if (abroad || filled(a.CPF_CNPJ)) return "S";
      return a.JA_FEZ;
    default: return a.JA_FEZ;
  }
}

// When `after` is past the end, every number is kept and the new one is last + 1, appended at the
// end; an empty list gives {1}.
std::vector<int> numbers_after_insert(const std::vector<int>& numbers, size_t after) {
  std::vector<int> out(numbers.begin(), numbers.begin() + long(std::min(after + 1, numbers.size())));
  int prev = out.empty() ? 0 : out.back();
  out.push_back(++prev);
  for (size_t i = after + 1; i < numbers.size(); ++i) out.push_back(prev += 10);
  return out;
}

// Positions up to and including `from` keep their numbers. For example, {10, 20, 35, 40} with from
// 1 and step 10 gives {10, 20, 30, 40}; a `from` at or past the end changes nothing.
std::vector<int> renumbered_after(const std::vector<int>& numbers, size_t from, int step) {
  std::vector<int> out = numbers;
  for (size_t i = from + 1; i < out.size(); ++i) out[i] = out[i - 1] + step;
  return out;
}

// `index` is not checked here; fill_heir_shares checks it first. With references {3, 0, 7, 0} and
// index 1, assets 1 and 3 get 8 and 9, and 8 is returned.
int give_reference(std::vector<store::imp04::Record>& assets, size_t index) {
  if (!assets[index].I7_6.is_zero()) return as_int(assets[index].I7_6);
  int top = 0;
  for (const auto& a : assets) top = std::max(top, as_int(a.I7_6));
  for (auto& a : assets)
    if (a.I7_6.is_zero()) a.I7_6 = Decimal(++top);
  return as_int(assets[index].I7_6);
}

bool fill_heir_shares(Declaration& d, size_t index) {
  std::vector<const store::imp03::Record*> heirs;
  for (const auto& m : d.IMP03)
    if (as_int(m.CODIDEPEN) >= 100 && filled(m.CPFHERDE)) heirs.push_back(&m);
  if (heirs.empty() || index >= d.IMP04.size()) return false;
  const int ref = give_reference(d.IMP04, index);
  const store::imp04::Record& a = d.IMP04[index];
  bool any = false;
  // Share rows are added only when none of this reference has an heir CPF yet, so a second call
  // fills the existing rows again without duplicating them.
  for (const auto& s : d.IMP20) any = any || (as_int(s.REFEREN) == ref && filled(s.CPFHERDE));
  if (!any)
    for (const store::imp03::Record* h : heirs) {
      store::imp20::Record s;
      s.CPF = d.vars.CPF;
      s.REFEREN = Decimal(ref);
      s.NOMEDEPEN = h->NOMEDEPEN;
      s.CPFHERDE = h->CPFHERDE;
      d.IMP20.push_back(s);
    }
  const base::Date parted = RTRIM(d.vars.DecJudi) == "S" ? d.vars.DataParti : d.vars.DataLavra;
  // Rows of the reference with a blank heir CPF are left as they are.
  for (auto& s : d.IMP20) {
    if (as_int(s.REFEREN) != ref || !filled(s.CPFHERDE)) continue;
    s.VALORBEM = a.I7_4;
    s.DESCRBEM = a.I7_2;
    s.CODIGBEM = a.I7_5;
    s.I7_7 = a.I7_7;
    s.I7_8 = a.I7_8;
    s.ENDEIMO = a.ENDEIMO;
    s.NUMIMO = a.NUMIMO;
    s.COMPIMO = a.COMPIMO;
    s.BAIRIMO = a.BAIRIMO;
    s.CEPIMO = a.CEPIMO;
    s.MUNICIMO = a.MUNICIMO;
    s.UFIMO = a.UFIMO;
    s.CODMIMO = a.CODMIMO;
    s.MATRICU = a.MATRICU;
    s.LIVRORG = a.LIVRORG;
    s.CARTORIO = a.CARTORIO;
    s.AREAIMO = a.AREAIMO;
    s.UNIDADE = a.UNIDADE;
    s.REGISTRO = a.REGISTRO;
    s.CPF_CNPJ = a.CPF_CNPJ;
    s.RENAVAM = a.RENAVAM;
    s.REG_NIRF = a.REG_NIRF;
    s.REG_IPTU = a.REG_IPTU;
    s.REG_AVI = a.REG_AVI;
    s.REG_BAR = a.REG_BAR;
    s.DATA_IMO = parted;
  }
  return true;
}

// Only the birth year is compared with the base year. Young codes 22/25 are caught first, then old
// codes 21/24/41, then codes 22/25 more than 25 years back.
std::vector<std::string> dependant_age_warning(int code, base::Date birth, int base_year) {
  if (birth.empty()) return {};
  const int y = birth.year();
  if ((code == 22 || code == 25) && y > base_year - 21)
    return {"ATENÇÃO! O código para essa idade mesmo sendo"_cps, "universitário ou escola técnica deve ser  21"_cps};
  if ((code == 21 || code == 24 || code == 41) && y < base_year - 22)
    return {"ATENÇÃO! Ou o código está  errado ou essa pessoa "_cps, "não pode mais ser dependente. Se for estudante  "_cps,
            "universitário ou escola técnica mude para código"_cps, "22 ou 25. Se for incapaz troque código para 23 "_cps};
  if ((code == 22 || code == 25) && y < base_year - 25) return {"ATENÇÃO! Utrapassou a idade de ser dependente."_cps};
  return {};
}

namespace {

// A blank first CPF never matches, so a family row without a CPF owns nothing; trailing spaces are
// ignored.
bool same_cpf(std::string_view a, std::string_view b) { return filled(a) && RTRIM(a) == RTRIM(b); }

bool has_exempt(const store::imp02::Record& r) {
  // Only a positive amount in one of these sixteen fields counts; zero or negative does not.
  for (const Decimal* v : {&r.I1_29, &r.I1_24, &r.I1_30, &r.I1_15, &r.I1_17, &r.I1_18, &r.I1_37, &r.I1_16,
                           &r.I1_23, &r.I1_31, &r.I1_13, &r.I1_14, &r.I1_26, &r.I1_27, &r.I1_28, &r.I1_9})
    if (*v > Decimal()) return true;
  return false;
}

bool gain_of(const store::imp07::Record& g, std::string_view cpf) {
  // A gain belongs to the member as seller (CPFALIEN) or as dependant (CPF_DEPE).
  return same_cpf(g.CPFALIEN, cpf) || same_cpf(g.CPF_DEPE, cpf);
}

}  // namespace

// Every item but the last kind ends with ", ", so the text always ends in a separator.
std::string MemberItems::list() const {
  std::string out;
  if (income_pj) out += "Rend. P.Juridica, ";
  if (income_pf) out += "Rend. P.Fisica, ";
  if (exempt) out += "Rend. Isentos, ";
  if (gains) out += "Ganho Capital, ";
  if (variable) out += "Rend. Variavel ";
  return out;
}

MemberItems member_items(const Declaration& d, size_t family_index) {
  MemberItems m;
  const std::string cpf = d.IMP03[family_index].CPFDEPEN;
  // A member without a CPF has nothing counted.
  if (!filled(cpf)) return m;
  for (const auto& r : d.IMP02) {
    if (!same_cpf(r.I1_8, cpf)) continue;
    if (has_exempt(r)) ++m.exempt;
    // A row can count as both exempt and legal-entity income; a row with no positive amount at all
    // still counts here.
    if (r.I1_4 > Decimal() || r.I1_7 > Decimal() || !has_exempt(r)) ++m.income_pj;
  }
  for (const auto& r : d.IMP12)
    if (same_cpf(r.CPFdepen, cpf)) ++m.income_pf;
  for (const auto& g : d.IMP07)
    if (gain_of(g, cpf)) ++(g.TIPO_BEM == Decimal(4) ? m.variable : m.gains);
  return m;
}

void number_family(Declaration& d) {
  int n = 0;
  // Heirs (codes above 99) get a zero number, which delete_family_member reads as having no
  // payments.
  for (auto& f : d.IMP03) f.NRODEPEN = as_int(f.CODIDEPEN) <= 99 ? Decimal(++n) : Decimal();
}

void delete_family_member(Declaration& d, size_t index) {
  if (index >= d.IMP03.size()) return;
  Declaration w = d;  // changed whole, then put in place
  const std::string cpf = w.IMP03[index].CPFDEPEN;
  const int number = as_int(w.IMP03[index].NRODEPEN);
  if (filled(cpf)) {
    std::erase_if(w.IMP02, [&](const auto& r) { return same_cpf(r.I1_8, cpf); });
    std::erase_if(w.IMP12, [&](const auto& r) { return same_cpf(r.CPFdepen, cpf); });
    // The removed operations are kept so that their IMP08 detail rows can be matched by BEM_NRO,
    // RVAR_NRO and DAY_TRADE together.
    std::vector<store::imp07::Record> gone;
    for (const auto& g : w.IMP07)
      if (gain_of(g, cpf)) gone.push_back(g);
    std::erase_if(w.IMP07, [&](const auto& g) { return gain_of(g, cpf); });
    std::erase_if(w.IMP08, [&](const auto& r) {
      for (const auto& g : gone)
        if (r.BEM_NRO == g.BEM_NRO && r.RVAR_NRO == g.RVAR_NRO && r.DAY_TRADE == g.DAY_TRADE) return true;
      return false;
    });
  }
  // Shifting the higher numbers down keeps each payment on its person after number_family
  // recounts. Deleting number 2 of 3 turns payments of 3 into 2.
  if (number > 0) {
    std::erase_if(w.IMP06, [&](const auto& p) { return as_int(p.I6_6) == number; });
    for (auto& p : w.IMP06)
      if (as_int(p.I6_6) > number) p.I6_6 = p.I6_6 - Decimal(1);
  }
  w.IMP03.erase(w.IMP03.begin() + long(index));
  number_family(w);
  d = std::move(w);
}

// An empty list gives zero.
base::Decimal yearly_upkeep(const std::vector<store::imp10::Record>& estimates) {
  base::Decimal monthly;
  for (const store::imp10::Record& r : estimates) monthly += r.VALODESP;
  return monthly * base::Decimal(12);
}

}  // namespace kardo::decl
