// The client communications' tests: an office on a scratch data folder (terminal 01, 11 March
// 2019) whose current folder and a second listed folder hold register rows made to measure.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/codepage.h"
#include "base/xtext.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/records.h"
#include "store/store_test_util.h"

namespace kardo::comms::testing {

using store::testing::ScratchDir;
using store::testing::slurp;
using store::testing::spit;
using store::testing::Terminal;

// Texts are given in UTF-8. add_register_row converts each one to code page 850 and pads it with
// PADR to its column width, e.g. the name to 53 and the state to 2.
struct RegisterRow {
  std::string cpf, name;  // UTF-8
  std::string street_type, street, number, district, postcode, city, state;
  // The fee is read with Decimal::parse and dereferenced without a check, so it must hold a
  // parseable number. The default "0" gives a zero fee.
  std::string fee = "0";
  bool marked = false;
  std::string email = "";
};

// Adds a register row to the session's current folder, or to `folder`.
inline void add_register_row(store::Session& s, const RegisterRow& row, const std::string& folder = "") {
  // LOCARQ is switched to `folder` plus a trailing "/" so that slot 9 opens from that folder. It
  // is restored at the end, which makes later opens use the current folder again.
  const std::string keep = s.folders.LOCARQ;
  if (!folder.empty()) s.folders.LOCARQ = folder + "/";
  // The slot is opened only after the switch and is closed again at the end. Because of that, the
  // next call reopens it from whichever folder is then current.
  ASSERT_TRUE(store::ABERTURA(s, 9));
  xbase::Table& reg = *s.table(9);
  store::imp09::Record r;
  auto cp = [](const std::string& v, size_t w) { return base::PADR(base::utf8_to_cp850(v), w); };
  r.CPF = cp(row.cpf, 11), r.NOMECONTR = cp(row.name, 53), r.TIPOEND = cp(row.street_type, 11);
  r.ENDERECO = cp(row.street, 37), r.NUMERO = cp(row.number, 6), r.BAIRRO = cp(row.district, 20);
  r.CEP = cp(row.postcode, 9), r.MUNICIPIO = cp(row.city, 30), r.UF = cp(row.state, 2);
  r.VALOREC = *base::Decimal::parse(row.fee);
  r.IMPRE = row.marked ? "S" : " ";
  r.EMAIL = cp(row.email, 40);
  // One row is appended by calling begin_append, then write_record, then commit, in that order.
  ASSERT_TRUE(reg.begin_append());
  ASSERT_TRUE(store::write_record(reg, r));
  ASSERT_TRUE(reg.commit());
  s.close_slot(9);
  s.folders.LOCARQ = keep;
}

struct Office {
  ScratchDir data;
  std::string other;  // a second declaration folder on the terminal's list
  Terminal t;

  // Members are initialised in declaration order: data, then other, then t. So the scratch folder
  // exists before `other` is built from its path.
  Office() : other(data / "outra"), t(data.path()) {
    std::filesystem::create_directories(other);
    EXPECT_TRUE(store::take_terminal_mark(t.s));
    EXPECT_TRUE(store::load_define(t.s));
    // Appending a row whose DIRETOR is `other` to slot 50 puts that folder on the terminal's list.
    // The commit and the flush write it to disk before any test reads it.
    xbase::Table& list = *t.s.table(50);
    EXPECT_TRUE(list.append_blank());
    EXPECT_TRUE(list.set_text(list.field_index("DIRETOR"), other));
    EXPECT_TRUE(list.commit());
    EXPECT_TRUE(list.flush());
  }

  void add(const RegisterRow& row, const std::string& folder = "") { add_register_row(t.s, row, folder); }

  // With cnpj false, BOL_CNPJ is left as 14 blanks and only the CPF identifies the issuer.
  void issuer(bool cnpj) {
    ASSERT_TRUE(store::update_define(t.s, [&](store::define::Record& d) {
      d.BOL_AGENCI = "0123", d.BOL_CONTA = "456789", d.BOL_CARTEI = "109";
      d.BOL_NOME = base::PADR(base::utf8_to_cp850("Escritório Contábil Ltda"), 30);
      d.BOL_CPF = "12345678909";
      d.BOL_CNPJ = cnpj ? "11222333000181" : std::string(14, ' ');
    }));
  }
};

}  // namespace kardo::comms::testing
