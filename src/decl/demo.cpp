/*
 * Builds repeatable demonstration declarations from a seed and an index, and appends them to a
 * declaration folder's tables. make_demo_declaration draws every value from an Rng seeded by seed
 * and index, so one pair always yields the same declaration. add_monthly_parts then adds
 * carnê-leão, rural and stock-exchange parts using a second generator. write_demo_declarations
 * collects the register's CPFs and generates declarations for indexes 0, 1, 2, … until count new
 * CPFs exist. It runs the optional engines on each one, then fills one table at a time through
 * append_all, starting with the register.
 */
#include "decl/demo.h"

#include "store/monthly.h"

#include <array>
#include <set>
#include <string>
#include <type_traits>

#include "base/xtext.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/monthly.h"
#include "store/records.h"

namespace kardo::decl {
namespace {

using base::Date;
using base::Decimal;

// splitmix64: small, fast and the same on every machine, so a seed always gives one folder.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  // Each call adds the fixed increment to the state and mixes the new state into the output. The
  // sequence depends only on the seed, so two Rngs built with one seed give identical draws.
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Inclusive at both ends and needs hi >= lo: between(1, 100) is next() modulo 100, plus 1,
  // giving one of 1 to 100.
  int between(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }
  // chance(70) is true for draws 1 to 70 out of 1 to 100, which is 70 of every 100 outcomes.
  bool chance(int percent) { return between(1, 100) <= percent; }
  // Returns the element at next() modulo N, where N comes from the array's type.
  template <class T, size_t N>
  const T& pick(const std::array<T, N>& a) { return a[next() % N]; }
  // An amount in reais between lo and hi, with cents.
  Decimal money(int lo, int hi) { return Decimal::of(between(lo, hi) * 100LL + between(0, 99), 2); }

 private:
  // The only state. Every draw advances it, so the order of the draws decides every later value.
  uint64_t s_;
};

// The pools are indexed by draw, so reordering or resizing any of them changes every folder a seed
// produces.
constexpr std::array<const char*, 20> kFirst = {"ANA",    "JOAO",  "MARIA",  "JOSE",   "ANTONIO", "FRANCISCA", "CARLOS",
                                                "PAULO",  "LUCAS", "JULIA",  "MARCOS", "RAFAEL",  "FERNANDA",  "PEDRO",
                                                "BRUNA",  "LUIZ",  "CAMILA", "DANIEL", "PATRICIA", "RICARDO"};
constexpr std::array<const char*, 16> kLast = {"SILVA", "SANTOS",  "OLIVEIRA", "SOUZA",   "RODRIGUES", "FERREIRA",
                                               "ALVES", "PEREIRA", "LIMA",     "GOMES",   "COSTA",     "RIBEIRO",
                                               "MARTINS", "CARVALHO", "ARAUJO", "ROCHA"};
constexpr std::array<const char*, 8> kStreet = {"DAS FLORES", "SETE DE SETEMBRO", "BRASIL", "DOS ANDRADAS",
                                                "SAO JOAO",   "DA CONSOLACAO",   "PAULISTA", "XV DE NOVEMBRO"};
constexpr std::array<const char*, 6> kEmployer = {"COMERCIO DE ALIMENTOS PAULISTA LTDA", "INDUSTRIA METALURGICA DO SUL SA",
                                                  "SERVICOS DE INFORMATICA CENTRO LTDA", "TRANSPORTES RAPIDO NORTE LTDA",
                                                  "HOSPITAL SANTA CLARA",                "PREFEITURA MUNICIPAL"};

// kLast is picked twice, independently, so both surnames may be the same.
std::string person_name(Rng& r) {
  return std::string(r.pick(kFirst)) + " " + r.pick(kLast) + " " + r.pick(kLast);
}

// Draws n separate digits and keeps leading zeros: digits(r, 3) may give "007".
std::string digits(Rng& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char('0' + r.between(0, 9));
  return s;
}

// Eight random digits plus "0001" form the base given to ids::Cnpj::from_base, and its display
// form is kept. cpf_digits does the same with nine random digits and keeps the digits form.
std::string cnpj_display(Rng& r) { return ids::Cnpj::from_base(digits(r, 8) + "0001")->display(); }
std::string cpf_digits(Rng& r) { return ids::Cpf::from_base(digits(r, 9))->digits(); }

// The monthly tax table of 2018, for plausible amounts withheld by employers.
Decimal withheld_per_month(Decimal base) {
  // A bracket holds an upper bound in cents, a rate in thousandths (75 means 0.075) and a
  // deduction in cents. The bound -1 marks the last bracket, which takes any base above the
  // others.
  struct Bracket { long long upto_cents; int rate_tenths; long long deduction_cents; };
  constexpr Bracket table[] = {{190398, 0, 0}, {282665, 75, 14280}, {375105, 150, 35480}, {466468, 225, 63613},
                               {-1, 275, 86936}};
  // The first bracket whose bound is at least base is used. For base 3000.00: it is above 1903.98
  // and 2826.65 and not above 3751.05, so tax is 3000.00 × 0.150 − 354.80 = 95.20, then passed
  // through DESPREZA. A negative result becomes zero.
  for (const Bracket& b : table) {
    if (b.upto_cents < 0 || base <= Decimal::of(b.upto_cents, 2)) {
      Decimal t = base * Decimal::of(b.rate_tenths, 3) - Decimal::of(b.deduction_cents, 2);
      return t.is_negative() ? Decimal() : base::DESPREZA(t);
    }
  }
  // Reached only when no bracket matches, and the -1 bracket prevents that.
  return Decimal();
}

// Sets the numeric field with this index of a typed record (the monthly fields are runs of
// the layout, addressed by their first field's index plus an offset).
template <class Record>
void set_number(Record& rec, int index, Decimal value) {
  // visit passes each member with its name and index. Only Decimal members are compared, so an
  // index that names a field of another type leaves the record unchanged.
  rec.visit([&](std::string_view, int i, auto& member) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Decimal>)
      if (i == index) member = value;
  });
}

}  // namespace

namespace {

// Carnê-leão payments, a rural activity and stock-exchange statements for some taxpayers. A
// generator of their own keeps the draws of the rest of the declaration as they were.
void add_monthly_parts(Declaration& d, uint64_t seed, uint32_t index) {
  // A different multiplier and the +1 give a generator separate from make_demo_declaration's, so
  // its draws do not use up any of r's.
  Rng r(seed * 7777777ull + index + 1);
  Vars& v = d.vars;
  // Carnê-leão paid in some months of the income from individuals, not always in full.
  for (const auto& in : d.IMP02) {
    // Each 'F' income row gets its own 70% draw. The first row that passes gets a single paid row
    // and the loop stops, so at most one paid row is added.
    if (base::RTRIM(in.I1_1) != "F" || !r.chance(70)) continue;
    store::imp02::Record paid;
    paid.CPF = v.CPF;
    paid.I1_1 = "I";
    paid.I1_11 = "S";
    paid.I1_2 = "CARNE-LEAO PAGO";
    // Month m is stored at I1_401 + 3m, so December is at I1_401 + 33. Each month is paid with a
    // 60% chance, and I1_4 adds up only the months drawn.
    for (int m = 0; m < 12; ++m)
      if (r.chance(60)) {
        Decimal amount = r.money(20, 300);
        set_number(paid, store::imp02::I1_401 + 3 * m, amount);
        paid.I1_4 += amount;
      }
    d.IMP02.push_back(std::move(paid));
    break;
  }
  // About one declaration in eight gets a rural activity. The register's TEMRURAL and ATV_BRASIL
  // become "S", and the declaration gets one IMP15 row, one or two IMP16 properties, 10 to 40
  // IMP19 rows and sometimes an IMP18 debt.
  if (r.chance(12)) {
    v.TEMRURAL = "S";
    v.ATV_BRASIL = "S";
    store::imp15::Record t;
    t.CPF = v.CPF;
    t.ATV_BRASIL = "S";
    t.SO_TOTAL = false;
    t.OPT_20 = r.chance(30) ? "S" : "N";
    if (r.chance(30)) t.I4R_04 = r.money(1000, 20000);
    t.I7_1B = r.between(20, 300);
    t.I7_3B = r.between(0, 60);
    t.I7_5B = r.between(0, 20);
    d.IMP15.push_back(std::move(t));
    const int properties = r.between(1, 2);
    for (int p = 0; p < properties; ++p) {
      store::imp16::Record prop;
      prop.CPF = v.CPF;
      prop.ATV_BRASIL = "S";
      prop.I2R_01 = p == 0 ? "SITIO BOA VISTA" : "FAZENDA SANTA RITA";
      // I2R_02 is drawn in tenths: a draw of 1234 becomes 123.4.
      prop.I2R_02 = Decimal::of(r.between(50, 30000), 1);
      prop.I2R_04 = p == 0 ? Decimal(100) : Decimal(50);
      prop.I2R_05 = p == 0 ? 1 : 2;
      prop.I2R_07 = 11;
      d.IMP16.push_back(std::move(prop));
    }
    const int entries = r.between(10, 40);
    for (int e = 0; e < entries; ++e) {
      store::imp19::Record c;
      c.CPF = v.CPF;
      c.ATV_BRASIL = "S";
      c.DT_LC = Date(2018, unsigned(r.between(1, 12)), unsigned(r.between(1, 28)));
      const bool receipt = r.chance(45);
      c.TIPOCR = receipt ? "C" : "D";
      c.DESCR = receipt ? "VENDA DE PRODUCAO" : "INSUMOS E MANUTENCAO";
      c.VALOR = receipt ? r.money(2000, 30000) : r.money(500, 15000);
      // NROIMO ranges from 0 to properties, so it can name property 2 only when two properties
      // were made.
      c.NROIMO = r.between(0, properties);
      // Only entry 0 can become the ITR entry tied to property 1, and only when it is a payment.
      // If entry 0 is a receipt, the declaration has no ITR entry.
      if (!receipt && e == 0) {
        c.DESCR = "ITR DO EXERCICIO";
        c.TEMITR = "S";
        c.NROIMO = 1;
      }
      d.IMP19.push_back(std::move(c));
    }
    if (r.chance(50)) {
      store::imp18::Record debt;
      debt.CPF = v.CPF;
      debt.ATV_BRASIL = "S";
      debt.I9R_0 = 10;
      debt.ITEM = 1;
      debt.I9R_1 = "FINANCIAMENTO DE CUSTEIO AGRICOLA";
      debt.I9R_2 = r.money(10000, 80000);
      debt.I9R_3 = r.money(5000, 90000);
      d.IMP18.push_back(std::move(debt));
    }
  }
  // One declaration in ten gets two IMP07 statement rows, RVAR_NRO 1 and 4. Both have BEM_NRO 0,
  // while the gains made in make_demo_declaration are numbered from 1.
  if (r.chance(10)) {
    // A common-operations statement: results of a few months, losses included.
    for (int line : {1, 4}) {
      store::imp07::Record op;
      op.CPF = v.CPF;
      op.BEM_NRO = 0;
      op.RVAR_NRO = line;
      op.DAY_TRADE = "1";
      op.TIPO_BEM = 4;
      for (int m = 0; m < 12; ++m)
        if (r.chance(40)) {
          Decimal x = r.money(100, 8000);
          // Month m is stored at REC_MES01 + 8m. About 35% of the drawn months are negated,
          // turning them into losses.
          set_number(op, store::imp07::REC_MES01 + 8 * m, r.chance(35) ? -x : x);
        }
      d.IMP07.push_back(std::move(op));
    }
  }
}

}  // namespace

// Every value comes from r, and after that from add_monthly_parts' own generator, so one seed and
// index always rebuild the same declaration.
Declaration make_demo_declaration(uint64_t seed, uint32_t index) {
  Rng r(seed * 1000003ull + index);
  Declaration d;
  Vars& v = d.vars;
  LIMPVAR(v);

  // Nine base digits derived from the index keep CPFs distinct within a folder.
  uint64_t base9 = (uint64_t(index) * 7919 + seed % 1000) % 1000000000ull;
  // Example: seed 42 and index 3 give 3 × 7919 + 42 = 23799, padded to "000023799". The CPF stored
  // is from_base's digits() of that base.
  std::string nine = base::STRZERO(Decimal(static_cast<long long>(base9)), 9);
  v.CPF = ids::Cpf::from_base(nine)->digits();
  v.NOMECONTR = person_name(r);
  v.TIPOEND = "RUA";
  v.ENDERECO = r.pick(kStreet);
  v.NUMERO = std::to_string(r.between(1, 2999));
  v.BAIRRO = "CENTRO";
  v.CEP = digits(r, 5) + "-" + digits(r, 3);
  v.CODMUNI = "7107";
  v.MUNICIPIO = "SAO PAULO";
  v.UF = "SP";
  v.DDDTEL = "11";
  v.TELEFO = digits(r, 8);
  // Days stop at 28 so the date exists in every month.
  v.NASCIMENTO = Date(r.between(1940, 1998), unsigned(r.between(1, 12)), unsigned(r.between(1, 28)));
  v.CDPRO = "212";
  v.CODAT = "01";
  v.ESTATUS = r.between(1, 3);
  v.USAPADRAO = r.chance(40) ? "S" : "N";
  v.QTD_QUOTA = 1;

  // Income from one or two employers.
  int employers = r.chance(30) ? 2 : 1;
  // For a monthly amount of 3000.00: I1_4 is 36000.00 and I1_6 is 11% of it (3960.00). I1_5 is
  // twelve times the withholding on 3000.00 − 330.00 = 2670.00, and I1_39 is the withholding on
  // the full 3000.00.
  for (int e = 0; e < employers; ++e) {
    store::imp02::Record in;
    in.CPF = v.CPF;
    in.I1_1 = "J";
    in.I1_11 = "S";
    in.I1_2 = r.pick(kEmployer);
    in.I1_3 = cnpj_display(r);
    Decimal monthly = r.money(1500, 15000);
    in.I1_4 = monthly * Decimal(12);
    in.I1_6 = base::DESPREZA(in.I1_4 * Decimal::of(11, 2));
    in.I1_5 = withheld_per_month(monthly - base::DESPREZA(monthly * Decimal::of(11, 2))) * Decimal(12);
    in.I1_7 = monthly;
    in.I1_39 = withheld_per_month(monthly);
    // All twelve monthly fields get the same amount.
    for (int m = 0; m < 12; ++m) set_number(in, store::imp02::I1_401 + 3 * m, monthly);
    d.IMP02.push_back(std::move(in));
  }

  // Income from individuals (rent or work), with its carnê-leão months.
  if (r.chance(25)) {
    // The 'F' row and the IMP12 row carry the same amount every month (IMP12 month m is at I2_101
    // + 7m), and both totals are twelve times that amount. This 'F' row is what add_monthly_parts
    // later looks for.
    store::imp02::Record in;
    in.CPF = v.CPF;
    in.I1_1 = "F";
    in.I1_11 = "S";
    in.I1_41 = r.chance(50) ? "A" : "T";
    in.I1_2 = person_name(r);
    in.I1_3 = cpf_digits(r);
    store::imp12::Record leao;
    leao.CPF = v.CPF;
    Decimal monthly = r.money(800, 4000);
    Decimal total;
    for (int m = 0; m < 12; ++m) {
      set_number(in, store::imp02::I1_401 + 3 * m, monthly);
      set_number(leao, store::imp12::I2_101 + 7 * m, monthly);
      total += monthly;
    }
    in.I1_4 = total;
    leao.I2_113 = total;
    d.IMP02.push_back(std::move(in));
    d.IMP12.push_back(std::move(leao));
  }

  // Dependants: a spouse and children.
  int children = r.between(0, 3);
  bool spouse = r.chance(40);
  int number = 0;
  // Dependants are numbered 1, 2, … in the order they are added. A spouse, when drawn, is added
  // first and so gets number 1.
  auto add_dependant = [&](int code, Date born) {
    store::imp03::Record dep;
    dep.CPF = v.CPF;
    dep.NOMEDEPEN = person_name(r);
    dep.CODIDEPEN = code;
    dep.DATADEPEN = born;
    dep.CPFDEPEN = cpf_digits(r);
    dep.NRODEPEN = ++number;
    d.IMP03.push_back(std::move(dep));
  };
  if (spouse) {
    add_dependant(11, Date(r.between(1945, 1995), unsigned(r.between(1, 12)), 10));
    v.CPFCONJU = d.IMP03.back().CPFDEPEN;  // a spouse listed as a dependant is the declared spouse
  }
  for (int c = 0; c < children; ++c) add_dependant(21, Date(r.between(1998, 2017), unsigned(r.between(1, 12)), 15));

  // Payments: health plan, doctors, education of the children, private pension.
  auto add_payment = [&](int code, const std::string& name, const std::string& id, Decimal paid, int person) {
    store::imp06::Record p;
    p.CPF = v.CPF;
    p.I6_1 = name;
    p.I6_2 = id;
    p.I6_3 = code;
    p.I6_4 = paid;
    p.I6_6 = person;
    d.IMP06.push_back(std::move(p));
  };
  if (r.chance(60)) add_payment(26, "PLANO DE SAUDE NACIONAL SA", cnpj_display(r), r.money(2000, 12000), 0);
  if (r.chance(50)) add_payment(10, "DR. " + person_name(r), ids::Cpf::from_base(digits(r, 9))->display(), r.money(200, 3000), 0);
  // Education is paid for at most the first two children. The person number c + 1 + (spouse ? 1 :
  // 0) equals the child's NRODEPEN, so with a spouse, child 0 is dependant 2. The other payments
  // use person 0.
  for (int c = 0; c < children && c < 2; ++c)
    if (r.chance(70)) add_payment(1, "COLEGIO SAO PAULO LTDA", cnpj_display(r), r.money(3000, 20000), c + 1 + (spouse ? 1 : 0));
  if (r.chance(25)) add_payment(36, "PREVIDENCIA PRIVADA SA", cnpj_display(r), r.money(1000, 10000), 0);

  // Assets: a home, a car, a bank account; sometimes a loan.
  int item = 0;
  // I7_0 runs 10, 20, 30 and I7_1 runs 1, 2, 3, in the order assets are added. The bank account is
  // always added, so every declaration has at least one asset.
  auto add_asset = [&](int code, const std::string& what, Decimal before, Decimal after) {
    store::imp04::Record a;
    a.CPF = v.CPF;
    a.I7_0 = ++item * 10;
    a.I7_1 = item;
    a.I7_2 = what;
    a.I7_3 = before;
    a.I7_4 = after;
    a.I7_5 = code;
    a.I7_8 = "105";
    d.IMP04.push_back(std::move(a));
  };
  if (r.chance(55)) {
    Decimal home = r.money(150000, 900000);
    add_asset(11, "APARTAMENTO RESIDENCIAL NA RUA " + std::string(r.pick(kStreet)) + ", ADQUIRIDO EM 2010", home, home);
  }
  // The car's two values are separate draws and are unrelated.
  if (r.chance(60)) add_asset(21, "AUTOMOVEL DE PASSEIO, ANO 2015", r.money(20000, 80000), r.money(20000, 80000));
  add_asset(61, "SALDO EM CONTA CORRENTE", r.money(0, 20000), r.money(0, 30000));
  if (r.chance(20)) {
    store::imp05::Record debt;
    debt.CPF = v.CPF;
    debt.I8_0 = 10;
    debt.I8_1 = 1;
    debt.I8_2 = "EMPRESTIMO PESSOAL JUNTO A BANCO COMERCIAL";
    debt.I8_3 = r.money(5000, 50000);
    // I8_4 is 60% and I8_7 is 45% of the drawn I8_3 before DESPREZA; for example, 10000.00 gives
    // 6000.00 and 4500.00.
    debt.I8_4 = base::DESPREZA(debt.I8_3 * Decimal::of(60, 2));
    debt.I8_5 = 11;
    debt.I8_7 = base::DESPREZA(debt.I8_3 * Decimal::of(45, 2));
    d.IMP05.push_back(std::move(debt));
  }

  // Capital gains: now and then a plot of land sold (cost in two lots, sometimes in
  // instalments) and shares sold on the exchange; the gains engine computes the rest.
  int gain_number = 0;
  // Each gain takes the next BEM_NRO from gain_number. new_lot is then called with gain_number, so
  // its lots belong to the gain just made.
  auto new_gain = [&](int kind, const char* nature, const std::string& what) {
    store::imp07::Record g;
    g.CPF = v.CPF;
    g.CPFALIEN = v.CPF;
    g.BEM_NRO = ++gain_number;
    g.DAY_TRADE = "1";
    g.TIPO_BEM = kind;
    g.BEMBRASIL = "S";
    g.NATUOPER = nature;
    g.ESPC_BEM = what;
    for (auto* f : {&g.PEQ_VALOR, &g.UNIC_IMOV, &g.USA_ART31, &g.VENDAANT, &g.FOIDIFE, &g.CAUSA, &g.OUTRAVEN})
      *f = "N";
    g.USU_440 = "S";
    g.VEN_PRAZO = "N";
    return g;
  };
  auto new_lot = [&](int number, Decimal cost, base::Date date, int op, int quantity) {
    store::imp08::Record l;
    l.CPF = v.CPF;
    l.BEM_NRO = number;
    l.DAY_TRADE = "1";
    l.VALOR_CUST = cost;
    l.DATA_CUST = date;
    l.TIPO_OPER = op;
    l.MOV_ACAO = quantity;
    d.IMP08.push_back(std::move(l));
  };
  if (r.chance(25)) {
    store::imp07::Record g = new_gain(1, "Venda", "TERRENO URBANO NA RUA " + std::string(r.pick(kStreet)));
    g.DATA_ADQ = base::Date(r.between(1980, 2012), unsigned(r.between(1, 12)), unsigned(r.between(1, 28)));
    // The sale month is 1 to 10, so the second instalment's entry, month + 1 in zero-based terms,
    // stays within the twelve entries: month 10 uses entries 9 and 11.
    const int month = r.between(1, 10);
    g.DATA_ALI = base::Date(2018, unsigned(month), unsigned(r.between(1, 28)));
    g.VAL_ALI = r.money(200000, 900000);
    g.PARCOMPRA = "S";
    new_lot(gain_number, r.money(30000, 90000), g.DATA_ADQ, 0, 0);
    new_lot(gain_number, r.money(10000, 60000), base::Date(g.DATA_ADQ.year() + 1, 6, 15), 0, 0);
    if (r.chance(40)) {
      g.VEN_PRAZO = "S";
      // GainMonths is built from g and written through before g is moved into d.IMP07.
      store::GainMonths m(g);
      // The second instalment is VAL_ALI minus the first, so the two always add up to VAL_ALI
      // whatever DESPREZA does to the half.
      const Decimal half = base::DESPREZA(g.VAL_ALI / Decimal(2));
      *m.REC_MES[size_t(month - 1)] = half, *m.DIA_REC[size_t(month - 1)] = 10;
      *m.REC_MES[size_t(month + 1)] = g.VAL_ALI - half, *m.DIA_REC[size_t(month + 1)] = 10;
    }
    d.IMP07.push_back(std::move(g));
  }
  if (r.chance(15)) {
    store::imp07::Record g = new_gain(3, "Acoes", "ACOES ORDINARIAS DE COMPANHIA ABERTA");
    g.TIPOPART = 1;
    g.PARCOMPRA = "S";
    // The quantity is a multiple of 100 from 1000 to 10000. Both lots carry it, and the 2018 lot
    // has zero cost.
    const int quantity = r.between(10, 100) * 100;
    new_lot(gain_number, r.money(10000, 60000), base::Date(2016, 3, 10), 1, quantity);
    new_lot(gain_number, Decimal(), base::Date(2018, unsigned(r.between(1, 11)), 20), 3, quantity);
    g.VAL_ALI = r.money(25000, 120000);
    d.IMP07.push_back(std::move(g));
  }
  // Called last so it sees the 'F' income rows and the CPF set above.
  add_monthly_parts(d, seed, index);
  return d;
}

}  // namespace kardo::decl

namespace kardo::decl {
namespace {

// Appends the rows of many declarations to one table in a single exclusive open, with its
// indexes built once at the end.
template <class R, class Rows>
base::Status append_all(store::Session& s, int n, const std::vector<Declaration>& decls, Rows rows_of) {
  // The table is opened exclusively. Its index paths and key expressions are saved and the indexes
  // detached, so appends do not update them row by row. After the flush they are rebuilt from the
  // same paths and keys, so they cover every appended row.
  if (base::Status st = store::ABERTURA(s, n, true); !st) return st;
  xbase::Table* t = s.table(n);
  std::vector<std::pair<std::string, std::string>> indexes;
  for (int i = 1; i <= t->index_count(); ++i) indexes.emplace_back(t->index_path(i), t->index_expression(i));
  t->detach_indexes();
  for (const Declaration& d : decls)
    for (const R& r : rows_of(d)) {
      // Each row is appended as a blank record and then filled by write_record. The first failure
      // returns at once.
      if (base::Status st = t->append_blank(); !st) return st;
      if (base::Status st = store::write_record(*t, r); !st) return st;
    }
  if (base::Status st = t->flush(); !st) return st;
  for (const auto& [path, key] : indexes)
    if (base::Status st = t->create_index(path, key); !st) return st;
  // Closing the slot here means each table is open only while its own rows are appended.
  s.close_slot(n);
  return {};
}

}  // namespace

// *added is zeroed first and set only after every table has been appended.
base::Status write_demo_declarations(store::Session& s, uint64_t seed, long count, const Engines& engines,
                                     long* added) {
  *added = 0;
  std::set<std::string> present;
  // The register's CPFs are read once, so a generated declaration whose CPF is already in the
  // folder is skipped.
  if (base::Status st = store::ABERTURA(s, 9); !st) return st;
  {
    xbase::Table* t = s.table(9);
    int cpf = t->field_index("CPF");
    for (t->go_top(); !t->eof(); t->skip(1)) present.insert(t->text(cpf));
    s.close_slot(9);
  }
  std::vector<Declaration> decls;
  decls.reserve(size_t(count));
  // The index i keeps counting past skipped CPFs until count new declarations have been collected.
  for (uint32_t i = 0; long(decls.size()) < count; ++i) {
    Declaration d = make_demo_declaration(seed, i);
    if (present.count(d.vars.CPF)) continue;
    // Each engine step runs only when it is set: recompute, then prepare_for_saving, then
    // final_step, then register_quotas.
    if (engines.recompute) engines.recompute(s, d);
    prepare_for_saving(d);
    if (engines.final_step) engines.final_step(s, d);
    register_quotas(d.vars);
    decls.push_back(std::move(d));
  }
  using namespace store;
  // The register is appended first, then table 1, then the row tables in number order. Each append
  // runs only if all earlier ones succeeded, so a failure leaves the later tables untouched.
  base::Status st = append_all<imp09::Record>(s, 9, decls, [](const Declaration& d) {
    return std::vector<imp09::Record>{saved_register_record(d.vars, "")};
  });
  if (st)
    st = append_all<imp01::Record>(s, 1, decls, [](const Declaration& d) {
      imp01::Record r;
      store_return(d.vars, r);
      return std::vector<imp01::Record>{r};
    });
  // Turns a Declaration member pointer into an accessor that returns that vector by reference, so
  // the rows are not copied per table.
  auto rows = [](auto member) { return [member](const Declaration& d) -> const auto& { return d.*member; }; };
  if (st) st = append_all<imp02::Record>(s, 2, decls, rows(&Declaration::IMP02));
  if (st) st = append_all<imp03::Record>(s, 3, decls, rows(&Declaration::IMP03));
  if (st) st = append_all<imp04::Record>(s, 4, decls, rows(&Declaration::IMP04));
  if (st) st = append_all<imp05::Record>(s, 5, decls, rows(&Declaration::IMP05));
  if (st) st = append_all<imp06::Record>(s, 6, decls, rows(&Declaration::IMP06));
  if (st) st = append_all<imp07::Record>(s, 7, decls, rows(&Declaration::IMP07));
  if (st) st = append_all<imp08::Record>(s, 8, decls, rows(&Declaration::IMP08));
  if (st) st = append_all<imp12::Record>(s, 12, decls, rows(&Declaration::IMP12));
  if (st) st = append_all<imp15::Record>(s, 15, decls, rows(&Declaration::IMP15));
  if (st) st = append_all<imp16::Record>(s, 16, decls, rows(&Declaration::IMP16));
  if (st) st = append_all<imp18::Record>(s, 18, decls, rows(&Declaration::IMP18));
  if (st) st = append_all<imp19::Record>(s, 19, decls, rows(&Declaration::IMP19));
  if (st) *added = long(decls.size());
  return st;
}

}  // namespace kardo::decl
