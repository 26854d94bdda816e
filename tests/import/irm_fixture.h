// A cash-book program's folder built by the tests: the tables IRMn with the fields the
// conversion reads (the program's other fields are of no concern here), filled from rows
// given as field → value text ("12.50", dates "yyyymmdd", logicals "T"/"F").
#pragma once

#include <map>
#include <string>
#include <vector>

#include "import/last_year_fixture.h"

namespace kardo::import::testing {

// Holds, per table number, a field layout and the rows to store in it. The constructor fills
// `layouts`, `full` and `add` queue rows as field-name → text maps, and `write` turns each layout
// into one IRM<n>.DBF, converting every value by its field's type only at write time.
struct IrmTables {
  using Row = std::map<std::string, std::string>;
  // Only the numbers given a layout here (1 to 11, 15 and 16) become files; erasing an entry
  // leaves that table out of the folder.
  std::map<int, std::vector<xbase::FieldDef>> layouts;
  // Rows are kept apart from layouts: rows for a number without a layout are never written, and a
  // field a row does not name is not set.
  std::map<int, std::vector<Row>> rows;

  IrmTables() {
    // Appends twelve numeric fields named prefix plus a two-digit month, e.g. "I1_4" gives I1_401
    // … I1_412, each 12 wide with 2 decimals.
    auto months = [](std::vector<xbase::FieldDef>& d, const std::string& prefix) {
      for (int m = 1; m <= 12; ++m) d.push_back({prefix + (m < 10 ? "0" : "") + std::to_string(m), 'N', 12, 2});
    };
    layouts[1] = {{"CPF", 'C', 11, 0}, {"SO_MENSAL", 'L', 1, 0}};
    layouts[2] = {{"CPF", 'C', 11, 0},    {"I1_1", 'C', 1, 0},     {"I1_2", 'C', 60, 0},   {"I1_3", 'C', 18, 0},
                  {"I1_8", 'C', 11, 0},   {"CPFBENF", 'C', 11, 0}, {"TIPOCR", 'C', 1, 0},  {"DT_LC", 'D', 8, 0},
                  {"I1_41", 'C', 1, 0},   {"CDCONTA", 'C', 4, 0},  {"I1_413", 'N', 12, 2}, {"I1_513", 'N', 12, 2},
                  {"I1_613", 'N', 12, 2}, {"I1_713", 'N', 12, 2}};
    // The generated grids stop at month 12, so they do not clash with I1_413 and I1_513, which are
    // declared in the list above.
    months(layouts[2], "I1_4");
    months(layouts[2], "I1_5");
    // Tables 3, 4 and 5 carry only the CPF; `full` adds no rows to them, so they are written as
    // empty tables.
    for (int n : {3, 4, 5}) layouts[n] = {{"CPF", 'C', 11, 0}};
    layouts[6] = {{"CPF", 'C', 11, 0}, {"I6_1", 'C', 60, 0}, {"I6_2", 'C', 18, 0},
                  {"I6_3", 'N', 2, 0}, {"I6_6", 'N', 2, 0},  {"I6_7", 'C', 11, 0}};
    months(layouts[6], "I6_4");
    layouts[7] = {{"CPF", 'C', 11, 0},       {"BEM_NRO", 'N', 3, 0},   {"TIPO_BEM", 'N', 1, 0},
                  {"ESPC_BEM1", 'C', 20, 0}, {"ESPC_BEM2", 'C', 20, 0}, {"PER_TRI", 'N', 10, 6},
                  {"VAL_ALI", 'N', 12, 2},   {"VAL_IMPOS", 'N', 12, 2}, {"GAN_TRI1", 'N', 12, 2},
                  {"GAN_TRI2", 'N', 12, 2},  {"PREJU_ANT", 'N', 12, 2}, {"DATA_ALI", 'D', 8, 0}};
    layouts[8] = {{"CPF", 'C', 11, 0}, {"BEM_NRO", 'N', 3, 0}, {"VALOR_CUST", 'N', 12, 2}, {"DATA_CUST", 'D', 8, 0}};
    layouts[9] = {{"CPF", 'C', 11, 0},     {"NOMECONTR", 'C', 60, 0}, {"ENDERECO", 'C', 40, 0},
                  {"UF", 'C', 2, 0},       {"DDDTEL", 'C', 4, 0},     {"DDDFAX", 'C', 4, 0},
                  {"TEMRURAL", 'C', 1, 0}, {"NASCIMENTO", 'D', 8, 0}, {"ESTATUS", 'N', 2, 0}};
    layouts[10] = {{"CPF", 'C', 11, 0}, {"I4_04", 'N', 12, 2}, {"I4_07", 'N', 12, 2}, {"I5_09", 'N', 12, 2},
                   {"I5_10", 'N', 12, 2}};
    // Adds an OR then an OD field for each month (I3_01OR, I3_01OD, … I3_12OD), 24 fields after
    // the five listed, 29 in all.
    for (int m = 1; m <= 12; ++m)
      for (const char* side : {"OR", "OD"})
        layouts[10].push_back({std::string("I3_") + (m < 10 ? "0" : "") + std::to_string(m) + side, 'N', 12, 2});
    layouts[11] = {{"CPF", 'C', 11, 0}, {"CODDESP", 'C', 3, 0}, {"DESCDESP", 'C', 40, 0}, {"VALODESP", 'N', 12, 2}};
    layouts[15] = {{"CPF", 'C', 11, 0}, {"I2_01", 'C', 60, 0}, {"I2_02", 'N', 9, 2}, {"I2_03", 'C', 8, 0},
                   {"I2_04", 'N', 6, 2}, {"I2_05", 'N', 1, 0},  {"I2_06", 'C', 55, 0}, {"I2_07", 'N', 2, 0}};
    layouts[16] = {{"CPF", 'C', 11, 0}, {"MES", 'N', 2, 0}};
    // These names are not zero-padded (I2_1 … I2_6), unlike the table-15 names such as I2_01.
    for (int c = 1; c <= 6; ++c) layouts[16].push_back({"I2_" + std::to_string(c), 'N', 12, 2});
  }

  // A client with a line of every kind: abroad ("EX"), the monthly grid, income of kinds J,
  // F (account 1001), L, a dependant's line by month, rural and cumulative income, payments
  // of codes 69 (twice), 39, 0, 10 and 50, two gain operations and a lot, two expense
  // estimates, a rural property with its totals.
  void full(const std::string& cpf, const std::string& name) {
    // DDDTEL keeps its leading spaces because text fields are set as given; ESTATUS "9" is parsed
    // as a decimal into its 2-digit numeric field.
    add(9, {{"CPF", cpf}, {"NOMECONTR", name}, {"ENDERECO", "Rua A"}, {"UF", "EX"}, {"DDDTEL", "  11"},
            {"DDDFAX", "  "}, {"TEMRURAL", "N"}, {"NASCIMENTO", "19700501"}, {"ESTATUS", "9"}});
    // A logical is true only for the exact text "T".
    add(1, {{"CPF", cpf}, {"SO_MENSAL", "T"}});
    add(2, {{"CPF", cpf}, {"I1_1", "J"}, {"I1_2", "Empresa Ltda"}, {"I1_3", "11.222.333/0001-81"},
            {"I1_413", "50000"}, {"I1_513", "5000"}, {"I1_613", "3000"}, {"I1_713", "4000"}, {"I1_401", "7"}});
    add(2, {{"CPF", cpf}, {"I1_1", "F"}, {"I1_2", "Aluguel"}, {"CPFBENF", "98765432100"}, {"CDCONTA", "1001"},
            {"I1_41", "Z"}, {"TIPOCR", "X"}, {"DT_LC", "20180310"}, {"I1_413", "1200"}});
    add(2, {{"CPF", cpf}, {"I1_1", "L"}, {"I1_2", "Livro"}, {"CDCONTA", "3000"}, {"I1_41", "E"}, {"TIPOCR", "D"},
            {"DT_LC", "20180405"}, {"I1_413", "300"}});
    add(2, {{"CPF", cpf}, {"I1_1", "D"}, {"I1_2", "Estagio"}, {"I1_8", "22233344405"}, {"I1_401", "100"},
            {"I1_403", "200"}, {"I1_501", "10"}, {"I1_512", "5"}, {"I1_413", "999"}});
    add(2, {{"CPF", cpf}, {"I1_1", "R"}, {"I1_2", "Venda de gado"}, {"TIPOCR", "R"}, {"DT_LC", "20180601"},
            {"I1_413", "8000"}});
    // An income line whose I1_413 total is zero, beside the R line above that carries a value.
    add(2, {{"CPF", cpf}, {"I1_1", "R"}, {"I1_2", "Sem valor"}, {"I1_413", "0"}});
    add(2, {{"CPF", cpf}, {"I1_1", "A"}, {"I1_2", "Acumulado"}, {"I1_413", "700"}});
    add(6, {{"CPF", cpf}, {"I6_3", "69"}, {"I6_401", "100"}, {"I6_402", "50"}});
    add(6, {{"CPF", cpf}, {"I6_3", "69"}, {"I6_412", "25"}});
    add(6, {{"CPF", cpf}, {"I6_3", "39"}, {"I6_1", "Nao vai"}, {"I6_401", "9"}});
    add(6, {{"CPF", cpf}, {"I6_3", "0"}, {"I6_1", "Nem esse"}, {"I6_401", "9"}});
    add(6, {{"CPF", cpf}, {"I6_3", "10"}, {"I6_1", "Clinica"}, {"I6_2", "11.222.333/0001-81"}, {"I6_6", "1"},
            {"I6_7", "99999999999"}, {"I6_401", "100"}, {"I6_406", "200"}});
    add(6, {{"CPF", cpf}, {"I6_3", "50"}, {"I6_1", "Alimentando"}, {"I6_7", "22233344405"}, {"I6_412", "80"}});
    add(7, {{"CPF", cpf}, {"BEM_NRO", "1"}, {"TIPO_BEM", "1"}, {"ESPC_BEM1", "Apartamento no centr"},
            {"ESPC_BEM2", "o da cidade"}, {"PER_TRI", "0.15"}, {"VAL_ALI", "300000"}, {"VAL_IMPOS", "4500"},
            {"GAN_TRI1", "30000"}, {"GAN_TRI2", "20000"}, {"PREJU_ANT", "999"}, {"DATA_ALI", "20180601"}});
    add(7, {{"CPF", cpf}, {"BEM_NRO", "2"}, {"TIPO_BEM", "2"}, {"ESPC_BEM1", "Carro"}, {"ESPC_BEM2", "azul"}});
    add(8, {{"CPF", cpf}, {"BEM_NRO", "1"}, {"VALOR_CUST", "100000"}, {"DATA_CUST", "20100115"}});
    add(11, {{"CPF", cpf}, {"CODDESP", "05"}, {"DESCDESP", "Condominio"}, {"VALODESP", "300"}});
    add(11, {{"CPF", cpf}, {"CODDESP", "7"}, {"DESCDESP", "IPTU"}, {"VALODESP", "50"}});
    // Only months 1 and 3 get a table-16 row; no row is written for the other months.
    add(16, {{"CPF", cpf}, {"MES", "1"}, {"I2_1", "1000"}, {"I2_3", "200"}});
    add(16, {{"CPF", cpf}, {"MES", "3"}, {"I2_1", "3000"}, {"I2_6", "40"}});
    add(15, {{"CPF", cpf}, {"I2_01", "Sitio Boa Vista"}, {"I2_02", "12.5"}, {"I2_06", "Lavoura"}, {"I2_07", "1"}});
    // Of the 24-field monthly grid, only I3_01OR and I3_02OD are set.
    add(10, {{"CPF", cpf}, {"I4_04", "4000"}, {"I4_07", "100"}, {"I5_09", "700"}, {"I5_10", "50"},
             {"I3_01OR", "1000"}, {"I3_02OD", "300"}});
  }

  // The returned reference points into the vector, so it is valid only until the next `add` to the
  // same table, which may reallocate.
  Row& add(int table, Row r) {
    rows[table].push_back(std::move(r));
    return rows[table].back();
  }

  // Every table with a layout (a missing one: erase its layout first).
  void write(const std::string& folder) const {
    // The folder is created first, with any missing parents, so `write_dbf` can create its files
    // there.
    std::filesystem::create_directories(folder);
    for (const auto& [n, defs] : layouts) {
      auto it = rows.find(n);
      // An empty list lets a layout without rows still produce its file: `write_dbf` with zero
      // records creates the table and closes it.
      const std::vector<Row> none;
      const std::vector<Row>& list = it == rows.end() ? none : it->second;
      // The table number is not padded: table 1 is IRM1.DBF and table 10 is IRM10.DBF.
      write_dbf(folder + "/IRM" + std::to_string(n) + ".DBF", defs, list.size(), [&](xbase::Table& t, size_t i) {
        for (const auto& [name, value] : list[i]) {
          const int f = t.field_index(name);
          // A row naming a field absent from its layout fails with INVALID, which `write_dbf`
          // turns into a thrown `std::runtime_error` that stops the whole write.
          if (f < 0) return base::Status(base::Code::INVALID, "IRM" + std::to_string(n) + ": no field " + name);
          base::Status st;
          switch (t.fields()[size_t(f)].type) {
            case 'N': st = t.set_number(f, base::Decimal::parse(value).value()); break;
            case 'D':
              // The "yyyymmdd" text is cut at offsets 4 and 6, e.g. "20180310" → 2018, 3, 10;
              // `std::stoi` throws on text with no leading digits.
              st = t.set_date(f, base::Date(std::stoi(value.substr(0, 4)), std::stoi(value.substr(4, 2)),
                                            std::stoi(value.substr(6, 2))));
              break;
            case 'L': st = t.set_logical(f, value == "T"); break;
            // 'C' and any other type is stored as text unchanged.
            default: st = t.set_text(f, value);
          }
          // The first setter that fails ends the row, and its status goes back to `write_dbf`.
          if (!st) return st;
        }
        return base::Status();
      });
    }
  }
};

}  // namespace kardo::import::testing
