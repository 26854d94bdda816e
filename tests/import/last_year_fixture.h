// A last-year declaration folder built by the tests: the tables IMPnn18 with this year's
// layouts, filled from typed records. `Taxpayer` adds one client with a line of every kind.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/xtext.h"
#include "base/year.h"
#include "store/catalog.h"
#include "store/catalog_records.h"
#include "store/records.h"
#include "xbase/table.h"

namespace kardo::import::testing {

// Turns a decimal literal such as "-350.25" into a `base::Decimal` for the record amounts.
inline base::Decimal money(const char* v) { return base::Decimal::parse(v).value(); }

// A new table at `path` with `defs`, one record appended and committed per call of `fill`.
inline void write_dbf(const std::string& path, const std::vector<xbase::FieldDef>& defs, size_t records,
                      const std::function<base::Status(xbase::Table&, size_t)>& fill) {
  // Any create failure becomes a `std::runtime_error` carrying the status message, so a broken
  // fixture stops the test instead of leaving a partial folder.
  auto t = xbase::Table::create(xbase::Env::posix(), path, defs, xbase::Share::EXCLUSIVE, true);
  if (!t) throw std::runtime_error(t.status().message());
  // Each record is opened with `begin_append`, filled, then committed; the first fill or commit
  // error throws.
  for (size_t i = 0; i < records; ++i) {
    (*t)->begin_append();
    if (base::Status st = fill(**t, i); !st) throw std::runtime_error(st.message());
    if (base::Status st = (*t)->commit(); !st) throw std::runtime_error(st.message());
  }
  (*t)->close();
}

// One vector of typed records per last-year table that is written; `write` emits all of them,
// empty or not.
struct LastYearTables {
  std::vector<store::imp01::Record> t01;
  std::vector<store::imp02::Record> t02;
  std::vector<store::imp03::Record> t03;
  std::vector<store::imp04::Record> t04;
  std::vector<store::imp05::Record> t05;
  std::vector<store::imp06::Record> t06;
  std::vector<store::imp07::Record> t07;
  std::vector<store::imp09::Record> t09;
  std::vector<store::imp10::Record> t10;
  std::vector<store::imp11::Record> t11;
  std::vector<store::imp15::Record> t15;
  std::vector<store::imp16::Record> t16;
  std::vector<store::imp17::Record> t17;
  std::vector<store::imp18::Record> t18;
  std::vector<store::imp20::Record> t20;

  // The layout comes from the record type's `fields()`, so each file always matches the store's
  // record definition.
  template <class R>
  static void write_table(const std::string& folder, int n, const std::vector<R>& rows) {
    // For n = 4 this is "IMP04" followed by `base::CANOANTER` and ".DBF".
    const std::string path =
        folder + "/IMP" + base::STRZERO(base::Decimal(n), 2) + std::string(base::CANOANTER) + ".DBF";
    write_dbf(path, store::field_defs(R::fields()), rows.size(),
              [&](xbase::Table& t, size_t i) { return store::write_record(t, rows[i]); });
  }

  // Writes every table (IMP08, IMP12, IMP13, IMP14 and IMP19 are not read and not written).
  void write(const std::string& folder) const {
    std::filesystem::create_directories(folder);
    write_table(folder, 1, t01);
    write_table(folder, 2, t02);
    write_table(folder, 3, t03);
    write_table(folder, 4, t04);
    write_table(folder, 5, t05);
    write_table(folder, 6, t06);
    write_table(folder, 7, t07);
    write_table(folder, 9, t09);
    write_table(folder, 10, t10);
    write_table(folder, 11, t11);
    write_table(folder, 15, t15);
    write_table(folder, 16, t16);
    write_table(folder, 17, t17);
    write_table(folder, 18, t18);
    write_table(folder, 20, t20);
  }

  // A register record and a declaration record.
  store::imp09::Record& taxpayer(const std::string& cpf, const std::string& name) {
    // Each taxpayer gets both a register record in t09 and a declaration record in t01, matched by
    // CPF.
    store::imp09::Record r;
    r.CPF = cpf;
    r.NOMECONTR = name;
    r.ENDERECO = "Rua das Flores";
    r.NUMERO = "10";
    r.UF = "SP";
    r.MUNICIPIO = "SAO PAULO";
    r.EBRASIL = "S";
    r.EXTERIOR = "N";
    r.TEMRURAL = "N";
    r.DDDTEL = "  11";
    r.RECIBOATU = "123456789012";
    r.NASCIMENTO = base::Date(1970, 5, 1);
    r.ESTATUS = 7;
    t09.push_back(r);
    store::imp01::Record d;
    d.CPF = cpf;
    d.CAL_AUTO = 1;
    t01.push_back(d);
    // The reference stays valid only until the next push to t09; `full` uses it right away.
    return t09.back();
  }

  void asset(const std::string& cpf, int item, int code, const std::string& text, const char* before,
             const char* end) {
    store::imp04::Record r;
    r.CPF = cpf;
    // The key runs 10, 20, … 9000 for the first 900 assets, then starts again at 10.
    r.I7_0 = int(t04.size() % 900) * 10 + 10;  // any key: the conversion gives its own
    r.I7_1 = item;
    r.I7_5 = code;
    r.I7_2 = text;
    r.I7_3 = money(before);
    r.I7_4 = money(end);
    t04.push_back(r);
  }
  void debt(const std::string& cpf, int item, int code, const std::string& text, const char* before, const char* end) {
    store::imp05::Record r;
    r.CPF = cpf;
    // Same numbering as the assets, counted over the debts.
    r.I8_0 = int(t05.size() % 900) * 10 + 10;
    r.I8_1 = item;
    r.I8_5 = code;
    r.I8_2 = text;
    r.I8_3 = money(before);
    r.I8_4 = money(end);
    t05.push_back(r);
  }
  void income(const std::string& cpf, const char* kind, const std::string& payer, const char* amount) {
    store::imp02::Record r;
    r.CPF = cpf;
    r.I1_1 = kind;
    r.I1_2 = payer;
    r.I1_3 = "11.222.333/0001-81";
    // I1_4 and I1_15 both take the given amount; I1_5 is always 10.
    r.I1_4 = money(amount);
    r.I1_5 = money("10");
    r.I1_11 = "S";
    r.I1_15 = money(amount);
    t02.push_back(r);
  }
  void dependant(const std::string& cpf, int number, int code, const std::string& name, base::Date birth) {
    store::imp03::Record r;
    r.CPF = cpf;
    r.NRODEPEN = number;
    r.CODIDEPEN = code;
    r.NOMEDEPEN = name;
    r.DATADEPEN = birth;
    t03.push_back(r);
  }
  void payment(const std::string& cpf, int code, int person, const std::string& name, const char* amount) {
    store::imp06::Record r;
    r.CPF = cpf;
    r.I6_3 = code;
    r.I6_6 = person;
    r.I6_1 = name;
    r.I6_2 = "11.222.333/0001-81";
    r.I6_4 = money(amount);
    t06.push_back(r);
  }
  store::imp07::Record& gain(const std::string& cpf, int kind, const char* sale, const char* received) {
    store::imp07::Record r;
    r.CPF = cpf;
    // Numbers run 1 to 90, then repeat.
    r.BEM_NRO = int(t07.size() % 90) + 1;
    r.TIPO_BEM = kind;
    r.VAL_ALI = money(sale);
    r.VAL_RECOL = money(received);
    r.ESPC_BEM = "Apartamento";
    r.DATA_ALI = base::Date(2017, 6, 1);
    t07.push_back(r);
    // The caller may set more fields through this reference, but only before anything else is
    // pushed to t07.
    return t07.back();
  }
  void estimate(const std::string& cpf, int code, const char* monthly) {
    store::imp10::Record r;
    r.CPF = cpf;
    r.CODDESP = code;
    r.DESCDESP = "Condominio";
    r.VALODESP = money(monthly);
    t10.push_back(r);
  }
  void note(const std::string& cpf, const std::string& text, int error = 0) {
    store::imp11::Record r;
    r.CPF = cpf;
    r.OBSERV = text;
    r.CODERR = error;
    t11.push_back(r);
  }

  // A client with a line of every kind: two kinds of income, two dependants (one too old),
  // payments to both, a house, a savings account, a car sold last year, a debt, an instalment
  // sale, a variable-income loss, expense estimates, notes, rural activity and heirs' shares.
  void full(const std::string& cpf, const std::string& name) {
    store::imp09::Record& r = taxpayer(cpf, name);
    r.TEMRURAL = "S";
    r.IMPPGRE = money("-350.25");
    income(cpf, "J", "Empresa Ltda", "50000");
    income(cpf, "F", "Aluguel Pessoa", "12000");
    income(cpf, "R", "Rural", "800");
    dependant(cpf, 1, 22, "Filho Velho", base::Date(1990, 3, 1));  // 28 in the base year: left out
    dependant(cpf, 2, 21, "Filha", base::Date(2010, 3, 1));
    payment(cpf, 10, 1, "Clinica do Filho", "500");
    payment(cpf, 10, 2, "Clinica da Filha", "700");
    payment(cpf, 26, 0, "Previdencia", "1000");
    payment(cpf, 39, 0, "Nao carregado", "5");
    asset(cpf, 1, 11, "Casa", "200000", "200000");
    asset(cpf, 2, 21, "Carro vendido", "40000", "0");
    asset(cpf, 3, 41, "Poupanca", "1000", "2500");
    debt(cpf, 1, 11, "Emprestimo", "5000", "3000");
    store::imp07::Record& g = gain(cpf, 1, "300000", "100000");
    g.VEN_PRAZO = "S";
    // Built directly rather than through `gain`, so BEM_NRO, VAL_ALI and the sale date keep their
    // defaults.
    store::imp07::Record loss;
    loss.CPF = cpf;
    loss.TIPO_BEM = 4;
    loss.RVAR_NRO = 17;
    loss.DAY_TRADE = "N";
    loss.REC_MES12 = money("-1500");
    // This push may reallocate t07 and invalidate `g`; VEN_PRAZO was set through it just before,
    // while it was still valid.
    t07.push_back(loss);
    estimate(cpf, 1, "300");
    estimate(cpf, 2, "150");
    note(cpf, "Cliente pede recibo");
    note(cpf, "Achado da conferencia", 12);
    store::imp15::Record tot;
    tot.CPF = cpf;
    tot.ATV_BRASIL = "S";
    tot.I5_08 = money("4000");
    tot.I5_09 = money("700");
    tot.I7_1B = 100;
    tot.I7_2B = 10;
    tot.I7_3B = 5;
    tot.I7_4B = 3;
    tot.I7_5B = 20;
    t15.push_back(tot);
    store::imp16::Record prop;
    prop.CPF = cpf;
    prop.ATV_BRASIL = "S";
    prop.I2R_01 = "Sitio Boa Vista";
    t16.push_back(prop);
    store::imp17::Record ra;
    ra.CPF = cpf;
    ra.ATV_BRASIL = "S";
    ra.I8R_1 = "Trator";
    ra.CODIGO = 1;
    ra.I8R_4 = 2;
    ra.I8R_2 = money("80000");
    t17.push_back(ra);
    // `ra` is reused: the second record is a copy with only I8R_1 and I8R_4 changed, keeping
    // CODIGO 1 and I8R_2 80000.
    ra.I8R_1 = "Trator vendido";
    ra.I8R_4 = 1;
    t17.push_back(ra);
    store::imp18::Record rd;
    rd.CPF = cpf;
    rd.ATV_BRASIL = "S";
    rd.I9R_1 = "Financiamento";
    rd.I9R_3 = money("12000");
    t18.push_back(rd);
    // The second debt record copies the first, changing only the name and zeroing I9R_3.
    rd.I9R_1 = "Quitado";
    rd.I9R_3 = 0;
    t18.push_back(rd);
    store::imp20::Record h;
    h.CPF = cpf;
    h.REFEREN = 1;
    h.NOMEDEPEN = "Herdeiro";
    h.PERCENT = 50;
    t20.push_back(h);
  }
};

}  // namespace kardo::import::testing
