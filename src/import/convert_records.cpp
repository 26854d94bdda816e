// The record families of a declaration file ("17" … "49", "58" … "91") mapped onto the
// declaration's variables and rows. Columns are the whole line's, 1-based.
#include <algorithm>
#include <cctype>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "decl/items.h"
#include "ids/ids.h"
#include "import/convert_internal.h"

namespace kardo::import::detail {

using namespace base::literals;
using base::Date;
using base::Decimal;

namespace {

int type_number(const Record& r) {
  std::string t = r.type();
  return base::all_digits(t) ? std::stoi(t) : -1;
}

Decimal cents(long long c) { return Decimal::of(c, 2); }

// The first day of a month of the base year.
Date first_of(int month) { return Date(base::NANOANTER, unsigned(month), 1); }

bool valid_month(int m) { return m >= 1 && m <= 12; }

}  // namespace

void Converter::run() {
  if (in.option == CARNE_LEAO) {
    carne_leao();
    return;
  }
  size_t i = in.option == DRAFT ? 1 : 0;  // a draft carries one more line after its header
  if (i >= f.records.size() || !f.records[i].is("16")) {
    result.refusal = "Leiaute diferente do esperado.Não é possível converter"_cps;
    return;
  }
  if (in.option == RECEIPTS) {
    receipts(f.records[i]);
    return;
  }
  if (in.option == GAINS_ONLY || in.option == RURAL_ONLY || in.option == INDIVIDUALS) {
    partial(i);
    return;
  }
  clear_governed_rows();
  identification(f.records[i]);
  std::vector<const Record*> rural_records, gain_records;
  for (++i; i < f.records.size(); ++i) {
    const Record& r = f.records[i];
    if (r.is("T9")) break;
    int t = type_number(r);
    if (t >= 50 && t <= 56) rural_records.push_back(&r);
    else if (t >= 60 && t <= 79) gain_records.push_back(&r);
    else record(r);
  }
  flush_variable();
  flush_funds();
  for (const std::string& who : std::vector<std::string>(individuals_order)) flush_individuals(who);
  resolve_persons();
  // Lines are 1, 11, 21 …; a list too long for that within the four digits of the line
  // number is numbered 1, 2, 3 … instead.
  if (d.IMP04.size() > 1000)
    for (size_t k = 0; k < d.IMP04.size(); ++k) d.IMP04[k].I7_0 = Decimal(static_cast<long long>(k + 1));
  if (d.IMP05.size() > 1000)
    for (size_t k = 0; k < d.IMP05.size(); ++k) d.IMP05[k].I8_0 = Decimal(static_cast<long long>(k + 1));
  rural(rural_records);
  if (this_year()) gains(gain_records);
}

// Option 3: the receipt numbers of the header into the register and, for this year's file,
// the receipt file's delivery date, rectification count and messages.
void Converter::receipts(const Record& id) {
  decl::Vars& v = d.vars;
  v.CPF = id.raw(3, 13);
  if (base::is_blank(v.NOMECONTR)) v.NOMECONTR = id.text(14, 66);
  const Record& h = f.header;
  const std::string current = receipt_with_check_digits(h.raw(165, 174));
  if (!this_year()) {
    v.RECIBOANT = current;
    return;
  }
  v.NRORECIBO = h.raw(21, 21) == "1" ? receipt_with_check_digits(h.raw(124, 133)) : "";
  v.RECIBOATU = current;
  v.RECIBOANT = receipt_with_check_digits(h.raw(204, 213));
  if (!in.receipt_file) return;
  for (const Record& r : in.receipt_file->records) {
    const std::string t = r.type();
    if (t == "TC") break;
    if (t == "RC") {
      std::string day = r.raw(17, 18), month = r.raw(19, 20), year = r.raw(21, 24);
      if (base::all_digits(day + month + year) &&
          base::Date::valid(std::stoi(year), unsigned(std::stoi(month)), unsigned(std::stoi(day))))
        v.DENTREGA = base::Date(std::stoi(year), unsigned(std::stoi(month)), unsigned(std::stoi(day)));
      else if (!base::is_blank(day + month + year))
        err().add({r.line(), t, 17, 24, "not a date: '" + day + month + year + "'"});
    } else if (t == "VC") {
      v.NRETIF = amount(r, 8, 10, 0);
      v.RETIFICA = v.NRETIF > Decimal() ? "S" : "";
      const int filing = base::NANOATUAL;
      for (int k = 1; k <= 5; ++k)
        if (r.raw(k + 2, k + 2) == "1")
          note("Existe pendencia na declaracao de " + base::PADL(std::to_string(filing - k), 10));
      if (r.raw(9, 9) == "1") note("Existe Debito pendente na Receita Federal");
      if (r.raw(20, 20) == "1") note("Existe Saldo de Restituicao na Receita nao resgatado");
    } else if (t == "MC") {
      const std::string& line = r.text();
      std::string message = line.size() > 14 ? AJUS_CAR(line.substr(2, line.size() - 14)) : "";
      message = std::string(base::RTRIM(message));
      // Pieces of the note's width, so no character is lost between them.
      for (size_t at = 0; at < message.size(); at += 75) note(message.substr(at, 75));
    }
  }
}

// Options 2, 4 and 8: only the taxpayer's name and the rows of their own records change;
// those rows are cleared first, so importing a file again leaves one copy.
void Converter::partial(size_t at) {
  const Record& id = f.records[at];
  d.vars.CPF = id.raw(3, 13);
  d.vars.NOMECONTR = id.text(14, 66);
  std::vector<const Record*> own;
  for (size_t i = at + 1; i < f.records.size() && !f.records[i].is("T9"); ++i) {
    int t = type_number(f.records[i]);
    if ((in.option == GAINS_ONLY && t >= 60 && t <= 79) || (in.option == RURAL_ONLY && t >= 50 && t <= 56) ||
        (in.option == INDIVIDUALS && (t == 22 || t == 49)))
      own.push_back(&f.records[i]);
  }
  if (in.option == INDIVIDUALS && !this_year()) {
    result.refusal = "Essa opção é valida só para o ANO "_cps + std::to_string(base::NANOATUAL);
    result.nothing_to_import = true;
    return;
  }
  if (own.empty()) {
    result.refusal = in.option == GAINS_ONLY  ? "Esse contribuinte não tem ganho de capital"_cps
                     : in.option == RURAL_ONLY ? "Esse contribuinte não tem Atividade Rural"_cps
                                               : "Esse contribuinte não tem Rendimento de Pessoa Física"_cps;
    result.nothing_to_import = true;
    return;
  }
  if (in.option == GAINS_ONLY) {
    std::erase_if(d.IMP07, [](const store::imp07::Record& x) { return x.TIPO_BEM != Decimal(4); });
    std::erase_if(d.IMP08, [](const store::imp08::Record& x) { return x.RVAR_NRO.is_zero(); });
    gains(own);
  } else if (in.option == RURAL_ONLY) {
    d.IMP15.clear();
    d.IMP16.clear();
    d.IMP17.clear();
    d.IMP18.clear();
    rural(own);
  } else {
    // The lines records "22" and "49" make: income from individuals, cash book, abroad,
    // social security and tax paid.
    std::erase_if(d.IMP02, [](const store::imp02::Record& x) {
      std::string k(base::RTRIM(x.I1_1));
      return k == "F" || k == "L" || k == "E" || k == "P" || k == "I";
    });
    for (const Record* r : own) record(*r);
    for (const std::string& who : std::vector<std::string>(individuals_order)) flush_individuals(who);
  }
}

void Converter::record(const Record& r) {
  const bool ty = this_year();
  switch (type_number(r)) {
    case 17:
      if (ty) {
        d.vars.I13_31 = amount(r, 14, 26);
        d.vars.I13_33 = amount(r, 79, 91);
      }
      break;
    case 19:
      if (ty) {
        d.vars.CGCPAGADOR = r.id(14, 27);
        d.vars.I13_32 = amount(r, 28, 40);
        d.vars.I13_31 = amount(r, 41, 53);
        d.vars.I13_33 = amount(r, 54, 66);
      }
      break;
    case 21: income_pj(r, false); break;
    case 22: if (ty) individual_month(r); break;
    case 23:
      if (ty) {
        Decimal v = amount(r, 18, 30);
        std::string code = r.raw(16, 17);
        decl::Vars& x = d.vars;
        if (code == "03") x.I3_02 = v;
        else if (code == "05") x.I3_04GCPV = v;
        else if (code == "06") x.I3_04UNIC = v;
        else if (code == "07") x.I3_04REDU = v;
        else if (code == "08") x.I3_04EXTR = v;
        else if (code == "23") x.I3_21 = v;
        else if (code == "24") x.I3_22 = v;
        else if (code == "25") x.I3_23 = v;
      }
      break;
    case 25: dependant(r); break;
    case 26: payment(r); break;
    case 27: asset(r); break;
    case 28: debt(r); break;
    case 30: estate(r, 30); break;
    case 32: income_pj(r, true); break;
    case 34: if (ty) electoral(r); break;
    case 35: receiver(r); break;
    case 38: estate(r, 38); break;
    case 39: estate(r, 39); break;
    case 40: variable(r); break;
    case 42: funds(r); break;
    case 45: if (ty) accumulated(r, false); break;
    case 47: if (ty) accumulated(r, true); break;
    case 49: if (ty) individual_payer(r); break;
    case 58: if (ty) heir(r); break;
    case 59: if (ty) heir_share(r); break;
    case 80:
    case 81:
    case 83:
    case 86:
    case 87:
    case 89:
      if (ty) exempt_line(r, type_number(r));
      break;
    case 84:
    case 85:
    case 88: exempt_line(r, type_number(r)); break;
    case 90: if (ty) donation(r); break;
    case 91: if (ty) children_fund(r); break;
    default: break;  // types the import does not read (18, 20, 24, 41, 43, 44, 46, 48 …)
  }
}

// --- income from legal entities ---

store::imp02::Record& Converter::new_income(const std::string& kind) {
  store::imp02::Record r;
  r.CPF = d.vars.CPF;
  r.I1_1 = kind;
  d.IMP02.push_back(r);
  return d.IMP02.back();
}

void Converter::income_pj(const Record& r, bool dependant) {
  // A dependant's record has the dependant's CPF first and every field 11 columns further.
  const int o = dependant ? 11 : 0;
  store::imp02::Record& x = new_income(dependant ? "D" : "J");
  if (dependant) x.I1_8 = r.trimmed(14, 24);
  x.I1_11 = dependant ? "N" : "S";
  x.I1_3 = r.id(14 + o, 27 + o);
  x.I1_2 = r.text(28 + o, 87 + o);
  if (!this_year()) {
    x.I1_4 = cents(1);
    return;
  }
  x.I1_4 = amount(r, 88 + o, 100 + o);
  x.I1_6 = amount(r, 101 + o, 113 + o);
  x.I1_7 = amount(r, 114 + o, 126 + o);
  x.I1_5 = amount(r, 127 + o, 139 + o);
  x.DT_LC = date(r, 140 + o);
  x.I1_39 = in.option == DRAFT ? Decimal() : amount(r, 148 + o, 160 + o);
}

void Converter::accumulated(const Record& r, bool dependant) {
  const int o = dependant ? 11 : 0;
  store::imp02::Record& x = new_income("A");
  x.I1_11 = dependant ? "N" : "S";
  if (dependant) x.I1_8 = r.trimmed(16, 26);
  x.I1_3 = r.id(16 + o, 29 + o);
  x.I1_2 = r.text(30 + o, 89 + o);
  x.I1_4 = amount(r, 90 + o, 102 + o);
  x.I1_6 = amount(r, 103 + o, 115 + o);
  x.I1_12 = amount(r, 116 + o, 128 + o);
  x.I1_5 = amount(r, 129 + o, 141 + o);
  x.I1_36 = r.trimmed(142 + o, 143 + o);
  x.TIPOCR = r.raw(150 + o, 150 + o) == "0" ? "S" : "N";
  x.I1_21 = amount(r, 151 + o, 154 + o, 1);
  x.I1_20 = amount(r, 155 + o, 167 + o);
}

// --- exempt and exclusively taxed income: records "80" … "89" ---

store::imp02::Record* Converter::reusable_line(const std::string& kind, const std::string& dep_cpf,
                                               const std::string& payer, Decimal store::imp02::Record::*field,
                                               bool type6) {
  for (store::imp02::Record& x : d.IMP02) {
    if (x.I1_1 != kind || base::RTRIM(x.I1_3) != base::RTRIM(payer) || base::RTRIM(x.I1_8) != base::RTRIM(dep_cpf)) continue;
    if (type6 && !x.I1_38.is_zero()) continue;
    // The payer's line is reused unless that field is filled already.
    if (!(x.*field).is_zero()) return nullptr;
    return &x;
  }
  return nullptr;
}

void Converter::exempt_line(const Record& r, int type) {
  using R = store::imp02::Record;
  const bool ty = this_year();
  if (type == 80 || type == 81) {
    const bool dep = type == 81;
    const int o = dep ? 11 : 0;
    R& x = new_income(dep ? "D" : "J");
    x.I1_11 = dep ? "N" : "S";
    if (dep) x.I1_8 = r.trimmed(14, 24);
    x.I1_3 = r.id(14 + o, 27 + o);
    x.I1_2 = r.text(28 + o, 67 + o);
    x.I1_19 = amount(r, 88 + o, 100 + o);
    x.I1_20 = amount(r, 101 + o, 113 + o);
    return;
  }
  // Kind and person: column 14 "T" the holder ("J"), otherwise a dependant ("D") with CPF 15–25.
  const bool holder = r.raw(14, 14) == "T";
  const std::string kind = holder ? "J" : "D";
  const std::string dep = holder ? "" : r.trimmed(15, 25);
  auto fresh = [&]() -> R& {
    R& x = new_income(kind);
    x.I1_11 = holder ? "S" : "N";
    x.I1_8 = dep;
    return x;
  };
  if (type == 83) {
    std::string t = r.trimmed(26, 29);
    int code = base::all_digits(t) ? std::stoi(t) : 0;
    Decimal v = amount(r, 30, 42);
    Decimal R::*field = nullptr;
    const char* name = "";
    if (code == 19) field = &R::I1_26, name = "Meacao do divorcio";
    else if (code == 20) field = &R::I1_27, name = "Ganho na Bolsa menos 20 mil no mes";
    else if (code == 21) field = &R::I1_28, name = "Ganho no ouro menos 20 mil no mes";
    if (!field) return;
    R& x = fresh();
    x.I1_2 = name;
    x.*field = v;
    return;
  }
  if (type == 87) {
    std::string t = r.trimmed(14, 17);
    int code = base::all_digits(t) ? std::stoi(t) : 0;
    Decimal typed = amount(r, 18, 30), carried = amount(r, 31, 43);
    decl::Vars& v = d.vars;
    if (code == 5) v.I3_04GCPV = typed, v.I3_04GCPVC = carried;
    else if (code == 6) v.I3_04UNIC = typed, v.I3_04UNICC = carried;
    else if (code == 7) v.I3_04REDU = typed, v.I3_04REDUC = carried;
    return;
  }
  const std::string payer = r.id(30, 43);
  const std::string name = r.text(44, 103);
  if (type == 86 || type == 89) {
    R& x = fresh();
    x.I1_3 = payer;
    x.I1_2 = name;
    (type == 86 ? x.I1_9 : x.I1_34) = amount(r, 104, 116);
    x.I1_35 = r.text(117, 166);
    return;
  }
  std::string t = r.trimmed(26, 29);
  int code = base::all_digits(t) ? std::stoi(t) : 0;
  auto place = [&](Decimal R::*field, Decimal value, bool type6 = false) {
    R* x = reusable_line(kind, dep, payer, field, type6);
    if (!x) {
      x = &fresh();
      x->I1_3 = payer;
      x->I1_2 = name;
    }
    x->*field = value;
  };
  if (type == 84) {
    if (!ty && (code == 4 || code == 14 || code == 16)) return;
    Decimal v = ty ? amount(r, 104, 116) : cents(1);
    static const std::map<int, Decimal R::*> kFields = {
        {1, &R::I1_29},  {2, &R::I1_24},  {4, &R::I1_30},  {9, &R::I1_15},  {10, &R::I1_17}, {12, &R::I1_37},
        {13, &R::I1_16}, {14, &R::I1_23}, {16, &R::I1_31}, {17, &R::I1_13}, {18, &R::I1_14}};
    auto it = kFields.find(code);
    if (it != kFields.end()) place(it->second, v);
    return;
  }
  if (type == 85) {
    if (!ty) {
      place(&R::I1_18, cents(1));
      return;
    }
    place(&R::I1_18, amount(r, 104, 116));
    R& x = d.IMP02.back();
    x.I1_7 = amount(r, 117, 129);
    x.I1_5 = amount(r, 130, 142);
    x.I1_39 = amount(r, 143, 155);
    x.I1_6 = amount(r, 156, 168);
    return;
  }
  if (type == 88) {
    Decimal v = ty ? amount(r, 104, 116) : cents(1);
    if (code == 6) place(&R::I1_38, v, true);
    else if (code == 10) place(&R::I1_32, v);
    else if (code == 11) place(&R::I1_33, v);
  }
}

// --- income from individuals: records "22" and "49" ---

void Converter::individual_month(const Record& r) {
  saw_individuals = true;
  d.vars.CAL_AUTO = 1;
  d.vars.SO_REC = true;
  const bool dep = r.raw(14, 14) == "S";
  const std::string who = dep ? r.trimmed(15, 25) : "";
  std::string mm = r.raw(26, 27);
  int month = base::all_digits(mm) ? std::stoi(mm) : 0;
  if (!valid_month(month)) {
    err().add({r.line(), r.type(), 26, 27, "not a month: '" + mm + "'"});
    return;
  }
  if (!individuals.count(who)) individuals_order.push_back(who);
  Monthly& m = individuals[who];
  const int cols[6][2] = {{41, 53}, {54, 66}, {67, 79}, {80, 92}, {119, 131}, {145, 157}};
  for (int k = 0; k < 6; ++k) {
    m.v[size_t(k)][size_t(month - 1)] += amount(r, cols[k][0], cols[k][1]);
  }
  m.any = true;
  // A dependant's months are written at its December record.
  if (dep && month == 12) flush_individuals(who);
}

void Converter::year_line(const std::string& kind, const std::string& name, const std::array<Decimal, 12>& months,
                          const std::string& dep_cpf) {
  Decimal total;
  for (const Decimal& x : months) total += x;
  bool any = std::any_of(months.begin(), months.end(), [](const Decimal& x) { return !x.is_zero(); });
  if (!any) return;
  store::imp02::Record& x = new_income(kind);
  x.I1_2 = name;
  x.I1_8 = dep_cpf;
  x.I1_11 = dep_cpf.empty() ? "S" : "N";
  auto cells = income_months(x);
  for (size_t m = 0; m < 12; ++m) *cells[m] = months[m];
  x.I1_4 = total;
}

void Converter::flush_individuals(const std::string& who) {
  auto it = individuals.find(who);
  if (it == individuals.end() || !it->second.any) return;
  Monthly& m = it->second;
  if (!who.empty()) {
    // A dependant: one line per month for rents, other income and cash-book expenses.
    struct Kind {
      int column;
      const char* kind;
      const char* letter;
      const char* tipocr;
      const char* name;
    };
    const Kind kinds[] = {{0, "F", "A", "C", "Rendimento de Alugueis"},
                          {1, "F", "O", "", "Outros Rendimentos"},
                          {3, "L", "", "D", "Despesas livro caixa"}};
    for (const Kind& k : kinds)
      for (int month = 1; month <= 12; ++month) {
        Decimal v = m.v[size_t(k.column)][size_t(month - 1)];
        if (v.is_zero()) continue;
        store::imp02::Record& x = new_income(k.kind);
        x.I1_41 = k.letter;
        x.TIPOCR = k.tipocr;
        x.I1_2 = std::string(k.name) + " em " + kMonthNames[month - 1];
        x.I1_4 = v;
        *income_months(x)[size_t(month - 1)] = v;
        x.DT_LC = first_of(month);
        x.I1_8 = who;
        x.I1_11 = "N";
      }
  } else {
    // The holder's cash-book expenses as one line over the year, as the carnê-leão export does.
    year_line("L", "Despesas livro caixa", m.v[3], who);
  }
  year_line("E", "Rendimentos do Exterior", m.v[2], who);
  year_line("P", "INSS", m.v[4], who);
  year_line("I", "Receita Federal", m.v[5], who);
  m = Monthly();
}

void Converter::individual_payer(const Record& r) {
  d.vars.CAL_AUTO = 1;
  d.vars.SO_REC = true;
  std::string mm = r.raw(25, 26);
  int month = base::all_digits(mm) ? std::stoi(mm) : 0;
  if (!valid_month(month)) {
    err().add({r.line(), r.type(), 25, 26, "not a month: '" + mm + "'"});
    return;
  }
  const std::string dep = r.trimmed(14, 24);
  store::imp02::Record& x = new_income("F");
  x.I1_2 = std::string("Trabalho em ") + kMonthNames[month - 1];
  x.I1_4 = amount(r, 49, 61);
  *income_months(x)[size_t(month - 1)] = x.I1_4;
  x.DT_LC = first_of(month);
  x.TIPOCR = "C";
  x.I1_41 = "T";
  x.I1_8 = dep;
  x.I1_11 = dep.empty() ? "S" : "N";
  std::string payer = r.trimmed(27, 37), beneficiary = r.trimmed(38, 48);
  x.I1_3 = payer.empty() ? "" : ids::CONTAPONTO(payer);
  x.I1_40 = beneficiary == payer ? "" : beneficiary;
}

// --- the carnê-leão program's export (option 10) ---
//
// Its first line of type "01" (the header itself in the program's own files) names the
// taxpayer and the occupation; twelve records "02" follow, one per month in order, with the
// month's totals; then one record "03" per income received from an individual. The holder's
// carnê-leão lines (income from individuals, abroad, cash book, social security, tax paid)
// are replaced by the file's, so importing it again leaves one copy; the dependants' stay.

void Converter::carne_leao() {
  const Record* id = f.header.is("01") ? &f.header : nullptr;
  for (size_t i = 0; !id && i < f.records.size(); ++i)
    if (f.records[i].is("01")) id = &f.records[i];
  if (!id) {
    result.refusal = "Leiaute diferente do esperado.Não é possível converter"_cps;
    return;
  }
  decl::Vars& v = d.vars;
  v.CAL_AUTO = 1;
  v.SO_REC = true;
  v.CDPRO = id->trimmed(92, 94);
  v.REGPROF = id->text(96, 112);
  v.CODAT = "11";
  if (in.occupation) v.OCUPACAO = in.occupation(v.CDPRO);
  if (in.nature) v.DESCRAT = in.nature(v.CODAT);
  std::erase_if(d.IMP02, [](const store::imp02::Record& x) {
    std::string k(base::RTRIM(x.I1_1));
    return x.I1_11 == "S" && (k == "F" || k == "L" || k == "E" || k == "P" || k == "I");
  });
  // Columns of "02": rents, other income, abroad, social security, cash book, tax paid.
  const int cols[6][2] = {{31, 43}, {44, 56}, {57, 69}, {70, 82}, {109, 121}, {148, 160}};
  std::array<std::array<Decimal, 12>, 6> months{};
  int month = 0;
  std::vector<const Record*> incomes;
  for (const Record& r : f.records) {
    if (&r == id) continue;
    if (r.is("02")) {
      if (month == 12) {
        err().add({r.line(), "02", 1, 2, "a thirteenth month"});
        break;
      }
      for (size_t k = 0; k < 6; ++k) months[k][size_t(month)] = amount(r, cols[k][0], cols[k][1]);
      ++month;
    } else if (r.is("03")) {
      incomes.push_back(&r);
    }
  }
  if (month != 12 && !err().any()) {
    const int line = f.records.empty() ? 1 : f.records.back().line();
    err().add({line, "02", 1, 2, std::to_string(month) + " months instead of 12"});
  }
  year_line("L", "Despesas livro caixa", months[4], "");
  year_line("P", "INSS", months[3], "");
  year_line("I", "Receita Federal", months[5], "");
  // Income from abroad has no record of its own in the file: its monthly totals make the
  // holder's abroad line, as the declaration files' records "22" do.
  year_line("E", "Rendimentos do Exterior", months[2], "");
  for (const Record* p : incomes) {
    const Record& r = *p;
    // A letter in column 3 marks a dated entry: day and month follow it and every further
    // field is 3 columns on.
    const bool dated = std::isalpha(static_cast<unsigned char>(r.raw(3, 3)[0]));
    const int o = dated ? 3 : 0;
    const std::string mm = dated ? r.raw(6, 7) : r.raw(3, 4);
    const std::string dd = dated ? r.raw(4, 5) : "01";
    const int m = base::all_digits(mm) ? std::stoi(mm) : 0;
    const int day = base::all_digits(dd) ? std::stoi(dd) : 0;
    if (!valid_month(m) || !Date::valid(base::NANOANTER, unsigned(m), unsigned(day))) {
      err().add({r.line(), "03", dated ? 4 : 3, dated ? 7 : 4, "not a day and month: '" + dd + mm + "'"});
      continue;
    }
    store::imp02::Record& x = new_income("F");
    x.I1_2 = std::string("Trabalho em ") + kMonthNames[m - 1];
    x.I1_4 = amount(r, 35 + o, 47 + o);
    *income_months(x)[size_t(m - 1)] = x.I1_4;
    x.DT_LC = Date(base::NANOANTER, unsigned(m), unsigned(day));
    x.TIPOCR = "C";
    x.I1_41 = "T";
    x.I1_11 = "S";
    const std::string payer = r.trimmed(13 + o, 23 + o), beneficiary = r.trimmed(24 + o, 34 + o);
    x.I1_3 = payer.empty() ? "" : ids::CONTAPONTO(payer);
    x.I1_40 = beneficiary == payer ? "" : beneficiary;
  }
}

// --- family ---

}  // namespace kardo::import::detail

namespace kardo::import {

// An empty birth date is not checked: nothing says the dependant is too old.
bool VE_IDADE(base::Operator& op, const std::string& name, int code, base::Date birth) {
  using namespace base::literals;
  if (birth.empty()) return true;
  const int y = birth.year(), base_year = base::NANOANTER;
  if ((code == 21 || code == 24) && y < base_year - 22) {
    base::Box ask;
    ask.mode = base::BOX_YES_NO;
    ask.lines = {"Dependente:  " + name.substr(0, 41), "O dependente completou 22 anos. A menos que ele seja  ",
                 "incapacitado física ou mentalmente não pode permanecer"_cps,
                 "mais como dependente. Retira-o da relação?        "_cps};
    return op.AVISOSN(ask) != "S";
  }
  if (code == 41 && y < base_year - 22) {
    op.AVISOSN({"Dependente:" + name.substr(0, 37), "O menor pobre completou 22 anos e não pode ficar"_cps,
                "como dependente. Ele ser  retirado da relação. "_cps});
    return false;
  }
  if ((code == 22 || code == 25) && y < base_year - 25) {
    op.AVISOSN({"Dependente:" + name.substr(0, 36), "O dependente completou 25 anos e não pode ficar"_cps,
                "como dependente. Ele será  retirado da relação."_cps});
    return false;
  }
  return true;
}

}  // namespace kardo::import

namespace kardo::import::detail {

void Converter::dependant(const Record& r) {
  store::imp03::Record x;
  x.CPF = d.vars.CPF;
  std::string n = r.trimmed(14, 18);
  int number = base::all_digits(n) ? std::stoi(n) : 0;
  int code = int(amount(r, 19, 20, 0).whole());
  x.CODIDEPEN = code;
  x.NOMEDEPEN = r.text(21, 61);
  x.DATADEPEN = date(r, 81);
  x.CPFDEPEN = r.trimmed(89, 99);
  x.SAIUJUNT = r.raw(100, 100) == "1" ? "S" : "";
  x.NITDEPEN = r.trimmed(101, 111);
  const bool keep = VE_IDADE(op, std::string(base::RTRIM(x.NOMEDEPEN)), code, x.DATADEPEN);
  if (!keep) {
    dropped[number] = std::string(base::RTRIM(x.NOMEDEPEN));
    return;
  }
  x.NRODEPEN = ++kept_dependants;
  dependant_numbers[number] = kept_dependants;
  d.IMP03.push_back(x);
}

void Converter::receiver(const Record& r) {
  store::imp03::Record x;
  x.CPF = d.vars.CPF;
  x.CODIDEPEN = r.raw(14, 14) == "0" ? 99 : 98;
  std::string n = r.trimmed(15, 19);
  int number = base::all_digits(n) ? std::stoi(n) : 0;
  x.NOMEDEPEN = r.text(20, 59);
  x.DATADEPEN = date(r, 80);
  x.CPFDEPEN = r.trimmed(88, 98);
  receivers[number] = d.IMP03.size();
  d.IMP03.push_back(x);
}

void Converter::payment(const Record& r) {
  store::imp06::Record x;
  x.CPF = d.vars.CPF;
  int code = int(amount(r, 14, 15, 0).whole());
  x.I6_3 = code;
  std::string n = r.trimmed(16, 20);
  int number = base::all_digits(n) ? std::stoi(n) : 0;
  x.I6_2 = r.id(21, 34);
  x.I6_1 = r.text(35, 84);
  if (this_year()) {
    x.I6_4 = amount(r, 106, 118);
    x.I6_5 = amount(r, 119, 131);
    // Education: what passes the limit per person is not deductible.
    const Decimal limit = Decimal::of(356150, 2);
    if ((code == 1 || code == 2) && x.I6_4 > limit) x.I6_5 = x.I6_4 - limit;
  }
  if (code == 50) {
    x.I6_7 = r.trimmed(21, 31);
    std::string cpf = r.trimmed(95, 105);
    x.I6_2 = cpf.empty() ? "" : ids::CONTAPONTO(cpf);
  }
  char kind = r.raw(146, 146)[0];
  d.IMP06.push_back(x);
  if (kind == 'D' || kind == 'A') pending_payments.push_back({d.IMP06.size() - 1, kind, number});
}

// Dependants kept are numbered 1, 2, 3 … in file order and alimony receivers after them; each
// payment follows its person to the new number. A payment of a dependant left out belongs to
// no one (person 0) and a note names it, so it cannot land on another dependant.
void Converter::resolve_persons() {
  int next = kept_dependants;
  std::map<int, int> receiver_numbers;
  for (auto& [number, row] : receivers) {
    d.IMP03[row].NRODEPEN = ++next;
    receiver_numbers[number] = next;
  }
  for (const PendingPayment& p : pending_payments) {
    store::imp06::Record& x = d.IMP06[p.row];
    if (p.kind == 'D') {
      auto it = dependant_numbers.find(p.number);
      if (it != dependant_numbers.end()) {
        x.I6_6 = it->second;
      } else {
        x.I6_6 = 0;
        auto gone = dropped.find(p.number);
        std::string who = gone != dropped.end() ? gone->second : "no. " + std::to_string(p.number);
        note("Pagamento " + std::string(base::RTRIM(x.I6_1)).substr(0, 20) + " sem dependente: " + who.substr(0, 30));
      }
    } else {
      auto it = receiver_numbers.find(p.number);
      if (it != receiver_numbers.end()) {
        x.I6_6 = it->second;
        x.I6_1 = d.IMP03[receivers[p.number]].NOMEDEPEN;
      } else {
        x.I6_6 = 0;
        note("Pensao " + std::string(base::RTRIM(x.I6_1)).substr(0, 30) + " sem alimentando no arquivo");
      }
    }
  }
}

// --- assets and debts ---

void Converter::asset(const Record& r) {
  store::imp04::Record x;
  x.CPF = d.vars.CPF;
  int code = int(amount(r, 14, 15, 0).whole());
  Decimal previous = amount(r, 532, 544), current = amount(r, 545, 557);
  const bool ty = this_year();
  if (!ty && current.is_zero()) return;  // nothing of it is carried into this year
  x.I7_7 = r.raw(16, 16) == "0" ? "" : "S";
  std::string country = r.trimmed(17, 19);
  x.I7_8 = country == "000" ? "" : country;
  x.I7_2 = r.text(20, 531);
  if (ty) {
    x.I7_3 = previous;
    x.I7_4 = current;
  } else {
    x.I7_3 = current;
    x.I7_4 = (code >= 41 && code <= 50) || (code >= 61 && code <= 79) ? cents(1) : current;
  }
  x.ENDEIMO = r.text(558, 597);
  x.NUMIMO = r.text(598, 603);
  x.COMPIMO = r.text(604, 633);
  x.BAIRIMO = r.text(644, 673);
  x.CEPIMO = r.trimmed(684, 691);
  x.UFIMO = r.trimmed(693, 694);
  x.MUNICIMO = r.text(699, 728);
  x.REGISTRO = r.flag(739);
  x.MATRICU = r.text(740, 779);
  x.LIVRORG = r.text(780, 819);
  x.AREAIMO = amount(r, 822, 830, 1);
  x.UNIDADE = r.raw(831, 831) == "0" ? "S" : "N";
  x.CARTORIO = r.text(832, 861);
  x.I7_6 = amount(r, 892, 896, 0);
  x.DATA_IMO = date(r, 897);
  x.REG_IPTU = r.trimmed(905, 924);
  x.REG_NIRF = r.trimmed(925, 932);
  x.RENAVAM = r.trimmed(933, 943);
  x.REG_AVI = r.text(963, 992);
  x.REG_BAR = r.text(993, 1022);
  x.AGENCBAN = r.trimmed(1023, 1026);
  x.CONTABAN = r.trimmed(1027, 1039);
  x.DVBAN = r.trimmed(1040, 1041);
  x.CPF_CNPJ = r.id(1042, 1055);
  x.I7_9 = x.I7_3;
  // Lines 1, 11, 21 …; the item number goes on only after a line with a value, a line
  // without values continuing the item before it (item 0).
  x.I7_0 = 1 + 10 * asset_line++;
  x.I7_1 = asset_item;
  if (asset_item != 0) x.I7_5 = code;
  if (!previous.is_zero() || !current.is_zero()) asset_item = ++asset_counter;
  else asset_item = 0;
  d.IMP04.push_back(x);
}

void Converter::debt(const Record& r) {
  store::imp05::Record x;
  x.CPF = d.vars.CPF;
  Decimal previous = amount(r, 528, 540), current = amount(r, 541, 553), paid = amount(r, 554, 566);
  if (!this_year() && current.is_zero()) return;
  x.I8_5 = amount(r, 14, 15, 0);
  x.I8_2 = r.text(16, 527);
  if (this_year()) {
    x.I8_3 = previous;
    x.I8_4 = current;
    x.I8_7 = paid;
  } else {
    x.I8_3 = current;
    x.I8_4 = current;
  }
  x.I8_6 = x.I8_3;
  x.I8_0 = 1 + 10 * debt_count;
  x.I8_1 = ++debt_count;
  d.IMP05.push_back(x);
}

// --- payments without persons ---

void Converter::electoral(const Record& r) {
  store::imp06::Record x;
  x.CPF = d.vars.CPF;
  x.I6_3 = 98;
  x.I6_2 = r.id(14, 27);
  x.I6_1 = r.text(28, 77);
  x.I6_4 = amount(r, 88, 100);
  d.IMP06.push_back(x);
}

void Converter::donation(const Record& r) {
  store::imp06::Record x;
  x.CPF = d.vars.CPF;
  int code = int(amount(r, 14, 15, 0).whole());
  x.I6_3 = code == 99 ? 49 : code;
  x.I6_2 = r.id(16, 29);
  x.I6_1 = r.text(30, 79);
  x.I6_4 = amount(r, 90, 102);
  x.I6_5 = amount(r, 103, 115);
  d.IMP06.push_back(x);
}

void Converter::children_fund(const Record& r) {
  store::imp06::Record x;
  x.CPF = d.vars.CPF;
  x.I6_3 = 39;
  std::string kind = r.raw(14, 14), uf = r.trimmed(15, 16);
  if (kind == "E") x.I6_1 = "Estadual - " + uf;
  else if (kind == "N") x.I6_1 = "Nacional ";
  else if (kind == "M") x.I6_1 = r.text(17, 56) + " - " + uf;
  x.I6_4 = amount(r, 57, 69);
  x.I6_2 = r.id(70, 83);
  d.IMP06.push_back(x);
}

// --- heirs ---

void Converter::heir(const Record& r) {
  store::imp03::Record x;
  x.CPF = d.vars.CPF;
  std::string n = r.trimmed(14, 18);
  int number = base::all_digits(n) ? std::stoi(n) : 0;
  x.NOMEDEPEN = r.text(19, 59);
  x.CPFHERDE = r.id(79, 92);
  x.CODIDEPEN = 100;
  heirs[number] = d.IMP03.size();
  d.IMP03.push_back(x);
}

void Converter::heir_share(const Record& r) {
  std::string n = r.trimmed(19, 23);
  int number = base::all_digits(n) ? std::stoi(n) : 0;
  auto it = heirs.find(number);
  if (it == heirs.end()) {
    note("Partilha do bem " + r.trimmed(14, 18) + ": herdeiro " + n + " sem registro no arquivo");
    return;
  }
  const store::imp03::Record& h = d.IMP03[it->second];
  store::imp20::Record x;
  x.CPF = d.vars.CPF;
  x.REFEREN = amount(r, 14, 18, 0);
  x.NRODEPEN = number;
  x.NOMEDEPEN = h.NOMEDEPEN;
  x.CPFHERDE = h.CPFHERDE;
  x.PERCENT = amount(r, 24, 28);
  d.IMP20.push_back(x);
}

// --- estate and departure ---

void Converter::estate(const Record& r, int type) {
  decl::Vars& v = d.vars;
  if (type == 30) {
    v.CpfInvent = r.trimmed(14, 24);
    v.NomInvent = r.text(25, 64);
    v.EndInvent = r.text(85, 154);
    v.DecFinal = "N";
    v.DecSaida = "N";
  } else if (type == 39) {
    v.CpfInvent = r.trimmed(14, 24);
    v.NomInvent = r.text(25, 84);
    v.EndInvent = r.text(85, 154);
    v.DataSaida = date(r, 165);
    v.Datadecis = date(r, 173);
    v.DecFinal = "N";
    v.DecSaida = "S";
  } else {
    v.AnoObito = amount(r, 14, 17, 0);
    v.CpfInvent = r.trimmed(29, 39);
    v.NomInvent = r.text(40, 79);
    v.EndInvent = r.text(100, 169);
    v.DecJudi = r.raw(170, 170) == "J" ? "S" : "N";
    v.nroProces = r.text(171, 195);
    v.VaraCivil = r.text(196, 199);
    v.Comarca = r.text(200, 229);
    v.DataParti = date(r, 230);
    v.Datadecis = date(r, 238);
    v.CnpjCarto = r.trimmed(248, 261);
    v.NomeCarto = r.text(262, 321);
    v.Livrcarto = base::VAL(r.trimmed(322, 328));  // the register book may carry letters
    v.FolhCarto = base::VAL(r.trimmed(329, 335));
    v.MuniCarto = r.text(336, 375);
    v.UFProces = r.trimmed(376, 377);
    v.DataLavra = date(r, 378);
    if (r.raw(386, 386) == "1") {
      v.Morte2 = "S";
      v.InvConj = r.raw(458, 458) == "1" ? "S" : "N";
      v.NomCompa = r.text(387, 426);
    } else {
      v.Morte2 = "N";
      v.InvConj = "N";
    }
    // Columns 447–456 are filler in the official layout: no companion's CPF is carried.
    v.CpfCompa = "";
    if (this_year()) v.Meeiro = r.flag(457);
    v.DecFinal = "S";
    v.DecSaida = "N";
  }
}

}  // namespace kardo::import::detail
