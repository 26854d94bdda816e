// Bank slips: the checks of a new slip, slips for the marked taxpayers, and the remittance file
// against golden files written by position, its names, its refusals and a kill at every write.
#include <gtest/gtest.h>

#include <filesystem>

#include "comms/comms_fixture.h"
#include "comms/slips.h"
#include "xbase/fault_env.h"

namespace kardo::comms {
namespace {

using namespace base::literals;
using base::Date;
using base::Decimal;
using testing::Office;
using testing::RegisterRow;
using testing::slurp;
using testing::spit;

// The day every test treats as today. The slip check runs against it, so a slip due on it is
// accepted and one due the day before is refused. The remittance names expected below,
// C190311A.txt and C190311B.txt, are built from it through remittance_name.
const Date kToday(2019, 3, 11);

// Dereferences the parse result without checking it, so it is only for literals that parse.
Decimal dec(const char* s) { return *Decimal::parse(s); }

Slip slip(long doc, long ref, Date due, const char* value, const std::string& cpf, const std::string& name_utf8) {
  return {doc, ref, due, dec(value), base::utf8_to_cp850(name_utf8), cpf};
}

// Reads an expected remittance file from tests/comms/golden in the source tree, for a
// byte-for-byte comparison.
std::string golden(const std::string& name) {
  return slurp(std::string(KARDO_SOURCE_DIR) + "/tests/comms/golden/" + name);
}

// Three payers: one in the current folder (accents, a long street), one in the other folder
// of the list, one nowhere; slips of 0.29, 1.15 and 1234.56.
void three_slips(Office& o, bool register_payers = true) {
  if (register_payers) {
    o.add({"11144477735", "José da Conceição", "Rua", "Doutor Aristides Ferreira Guimarães", "123",
           "Jardim Paulistano Novo", "01310-100", "São José dos Campos Novos", "sp"});
    o.add({"52998224725", "Ana Lima", "Avenida", "Paulista", "1000", "Bela Vista", "01311000", "Sao Paulo", "SP"},
          o.other);
  }
  // An ASSERT inside this void helper only returns from the helper, so a refused slip stops
  // three_slips but not the calling test.
  ASSERT_TRUE(add_slip(o.t.s, slip(1, 1001, Date(2019, 3, 15), "0.29", "11144477735", "José da Conceição")));
  ASSERT_TRUE(add_slip(o.t.s, slip(2, 1002, Date(2019, 3, 20), "1.15", "52998224725", "Ana Lima")));
  // Due today and with no registered payer, so the slip itself carries the only name and CPF for
  // this payer.
  ASSERT_TRUE(add_slip(o.t.s, slip(3, 1003, kToday, "1234.56", "39053344705", "Pedro Não Cadastrado")));
}

TEST(Remittance, GoldenFilesForACpfAndACnpjIssuerTwoOnOneDay) {
  Office o;
  o.issuer(false);
  three_slips(o);
  // References 1001, 1002 and 1003 were stored. The value kept is one past the last: 1003 + 1 =
  // 1004, as 501 leads to 502 in the test below.
  EXPECT_EQ(o.t.s.define.BOL_NOSNRO, Decimal(1004));
  const std::string folder = o.t.s.folders.LOCARQ;
  auto first = generate_remittance(o.t.s);
  ASSERT_TRUE(first) << first.status().message();
  // The first remittance of the day takes the letter A.
  EXPECT_EQ(*first, o.data / "C190311A.txt");
  EXPECT_EQ(slurp(*first), golden("remessa_cpf.txt"));
  EXPECT_EQ(o.t.s.folders.LOCARQ, folder);  // the payer of the other folder leaves it current
  // Generation removes the slips it wrote, so the table is empty afterwards. The result is
  // asserted before it is dereferenced.
  ASSERT_TRUE(list_slips(o.t.s));
  EXPECT_TRUE(list_slips(o.t.s)->empty());

  // The CNPJ issuer of the test name and golden file; the same three slips are added again without
  // registering the payers.
  o.issuer(true);
  three_slips(o, false);
  auto second = generate_remittance(o.t.s);
  ASSERT_TRUE(second) << second.status().message();
  // A is taken, so the second file of the same day takes B.
  EXPECT_EQ(*second, o.data / "C190311B.txt");
  EXPECT_EQ(slurp(*second), golden("remessa_cnpj.txt"));
  // Writing B leaves the earlier A file byte-for-byte as it was.
  EXPECT_EQ(slurp(*first), golden("remessa_cpf.txt"));
}

TEST(Remittance, RefusalsKeepTheSlips) {
  Office o;
  // With no issuer configured, the message lists every missing item: CNPJ or CPF, branch, account.
  EXPECT_EQ(generate_remittance(o.t.s).status().message(), "Configure o emitente do boleto. Falta: CNPJ ou CPF, agência, conta"_cps);
  o.issuer(false);
  auto none = generate_remittance(o.t.s);
  EXPECT_EQ(none.status().message(), "=Não existe boleto cadastrado para ser gerado o arquivo."_cps);
  three_slips(o);
  // All 26 letters of the day are taken, so generation has no name left and refuses with EXISTS.
  for (char l = 'A'; l <= 'Z'; ++l) spit(o.data / remittance_name(kToday, l), "x");
  auto past_z = generate_remittance(o.t.s);
  ASSERT_FALSE(past_z);
  EXPECT_EQ(past_z.status().code(), base::Code::EXISTS);
  // A refused generation keeps all three slips.
  EXPECT_EQ(list_slips(o.t.s)->size(), 3u);
  ASSERT_TRUE(store::update_define(o.t.s, [](store::define::Record& d) { d.BOL_CPF = d.BOL_CONTA = ""; }));
  EXPECT_EQ(generate_remittance(o.t.s).status().message(), "Configure o emitente do boleto. Falta: CNPJ ou CPF, conta");
  EXPECT_EQ(list_slips(o.t.s)->size(), 3u);
}

TEST(Slips, ChecksInTheirOrderAndNumbersTooLongRefused) {
  // The cases follow the order of the checks. The second case is blank everywhere and still
  // reports the CPF first. Value (zero or negative) comes before the due date (blank or before
  // today), then document, then reference, then the caps 99999 and 99999999. The last case sits at
  // every maximum and is accepted.
  struct Case {
    Slip s;
    const char* message;  // UTF-8; empty: accepted
  } cases[] = {
      {slip(1, 1, kToday, "1", "", "A"), "Preencha o CPF do Sacado"},
      {slip(0, 0, Date(), "0", "", "A"), "Preencha o CPF do Sacado"},
      {slip(1, 1, kToday, "0", "11144477735", "A"), "Preencha o Valor do boleto"},
      {slip(1, 1, kToday, "-5", "11144477735", "A"), "Preencha o Valor do boleto"},
      {slip(1, 1, kToday.plus_days(-1), "1", "11144477735", "A"), "Data em branco ou inválida "},
      {slip(1, 1, Date(), "1", "11144477735", "A"), "Data em branco ou inválida "},
      {slip(0, 0, kToday, "1", "11144477735", "A"), "Preencha o nro interno do documento"},
      {slip(1, 0, kToday, "1", "11144477735", "A"), "Preencha o nro de referência do Banco"},
      {slip(100000, 1, kToday, "1", "11144477735", "A"), "Nro interno do documento acima de 99999"},
      {slip(99999, 100000000, kToday, "1", "11144477735", "A"), "Nro de referência do Banco acima de 99999999"},
      {slip(99999, 99999999, kToday, "999999999.99", "11144477735", "A"), ""},
  };
  // Messages come back in code page 850 and are turned into UTF-8 to compare. An empty message
  // means accepted. Document and reference are printed to tell a failing case apart.
  for (const Case& c : cases)
    EXPECT_EQ(base::cp850_to_utf8(check_slip(c.s, kToday).message()), c.message) << c.s.document << " " << c.s.reference;
}

TEST(Slips, SeveralForTheMarkedWithAFeeAndTheNextReferenceStored) {
  Office o;
  // After the name and seven blank fields come the fee and the marked flag. Only marked payers
  // with a nonzero fee get a slip.
  o.add({"11144477735", "José da Conceição", "", "", "", "", "", "", "", "150.00", true});
  o.add({"52998224725", "Ana Lima", "", "", "", "", "", "", "", "0", true});      // no fee
  o.add({"39053344705", "Pedro Souza", "", "", "", "", "", "", "", "80.50", false});  // not marked
  o.add({"86288366757", "Maria Souza", "", "", "", "", "", "", "", "99.90", true});
  auto too_far = add_slips_for_marked(o.t.s, 99999, 500);
  EXPECT_EQ(too_far.status().message(), "Nro interno do documento acima de 99999");
  EXPECT_TRUE(list_slips(o.t.s)->empty());

  // Documents count from 10 and references from 500: José gets 10/500 and Maria 11/501. Ana (fee
  // 0) and Pedro (not marked) get none.
  auto made = add_slips_for_marked(o.t.s, 10, 500);
  ASSERT_TRUE(made) << made.status().message();
  EXPECT_EQ(*made, 2);
  auto slips = *list_slips(o.t.s);
  ASSERT_EQ(slips.size(), 2u);
  EXPECT_EQ(slips[0].cpf, "11144477735");
  EXPECT_EQ(slips[0].name, base::utf8_to_cp850("José da Conceição"));
  EXPECT_EQ(slips[0].value, dec("150.00"));
  // Every slip made here is due today.
  EXPECT_EQ(slips[0].due, kToday);
  EXPECT_EQ(std::make_pair(slips[0].document, slips[0].reference), std::make_pair(10L, 500L));
  EXPECT_EQ(slips[1].cpf, "86288366757");
  EXPECT_EQ(std::make_pair(slips[1].document, slips[1].reference), std::make_pair(11L, 501L));
  EXPECT_EQ(o.t.s.define.BOL_NOSNRO, Decimal(502));
  store::define::Record stored;
  // Reopens table 43 and reads its first record, so the 502 is checked on disk, not only in the
  // session copy.
  ASSERT_TRUE(store::ABERTURA(o.t.s, 43));
  ASSERT_TRUE(o.t.s.table(43)->go_top() && store::read_record(*o.t.s.table(43), stored));
  EXPECT_EQ(stored.BOL_NOSNRO, Decimal(502));
}

// Killed at each write step of the generation: every slip is still in the table or in a whole
// remittance file, and no file holds part of one.
TEST(Remittance, KilledAtEveryWriteNoSlipIsLost) {
  // Each pass builds a fresh office and fails the step-th write. The loop ends at the first step
  // at which generation succeeds.
  for (long step = 1;; ++step) {
    Office o;
    o.issuer(false);
    three_slips(o);
    o.t.s.close_slot(67);
    // The crashed session works on the same data through an environment that fails the chosen
    // write.
    xbase::FaultEnv faulty(xbase::Env::posix());
    store::Session crashed(o.t.op, faulty);
    // User, folders and settings are copied from the office so the crashed session generates as it
    // would. It has no folder list (see the comment below).
    crashed.NUSU = "02";
    crashed.folders = o.t.s.folders;
    crashed.define = o.t.s.define;
    faulty.fail_at(step);
    const bool done = generate_remittance(crashed).is_ok();
    // The crashed session's tables are closed before the office session reads the results.
    crashed.close_all();

    const std::string file = o.data / "C190311A.txt";
    const bool written = std::filesystem::exists(file);
    if (written) {
      // Whole: five records of 400 bytes and CR LF, the trailer last (this session has no
      // folder list, so the other folder's address is blank: the golden file is not it).
      const std::string text = slurp(file);
      // Whole means five records of 402 bytes each, 2010 bytes in all.
      EXPECT_EQ(text.size(), 5u * 402) << "step " << step;
      EXPECT_TRUE(text.ends_with("000005\r\n")) << "step " << step;
    }
    const size_t left = list_slips(o.t.s)->size();
    // The rule under test: either all three slips remain, or none remain and the file exists.
    // Neither a partial table nor a partial file ever appears.
    EXPECT_TRUE(left == 3 || (left == 0 && written)) << "step " << step << " left " << left;
    // A crash never makes a later run pick the next letter.
    EXPECT_FALSE(std::filesystem::exists(o.data / "C190311B.txt"));
    if (done) {
      EXPECT_TRUE(written && left == 0);
      // Success needs more than three write steps, so the earlier passes exercised real failures.
      EXPECT_GT(step, 3);
      break;
    }
    // A cap so a generation that keeps failing cannot loop for ever.
    ASSERT_LT(step, 50);
  }
}

}  // namespace
}  // namespace kardo::comms
