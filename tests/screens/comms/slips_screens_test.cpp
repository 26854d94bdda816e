// The bank slips' screens driven headless: a slip typed in "Prepara Boleto" (a past due date
// refused, the payer's name found), the count of "Cria vários boletos", the file generated
// and the edit grid's empty notice.
#include "screens/comms/slips_menu.h"

#include <gtest/gtest.h>

#include "comms/comms_fixture.h"
#include "comms/slips.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "support/screen_session.h"

namespace kardo::comms {
namespace {

using namespace base::literals;

std::string u8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

class SlipScreens : public testing_support::ScreenSession {
 protected:
  SlipScreens() : ScreenSession(base::Date(2019, 3, 11)) {}
  void SetUp() override {
    use_scratch_folder();
    ASSERT_TRUE(store::take_terminal_mark(s));
    ASSERT_TRUE(store::load_define(s));
    testing::add_register_row(s, {"11144477735", "José da Conceição", "Rua", "Direita", "10", "Centro", "01310100",
                                  "São Paulo", "SP", "150.00", true});
    testing::add_register_row(s, {"52998224725", "Ana Lima", "", "", "", "", "", "", "", "0", true});
  }
};

TEST_F(SlipScreens, OneSlipTypedThenGenerated) {
  // CPF, a due date of yesterday (refused on confirming), the value, the numbers; then the
  // date corrected; "Outro boleto ? " answered N.
  h.type("11144477735").type("10032019").type("1234,56").keys("Enter").type("7").keys("Enter").type("300").keys("Enter");
  h.keys("Enter");  // the refusal; the form again from the CPF
  h.keys("Enter").type("15032019").keys("Enter Enter Enter");
  h.keys("N");
  slips_command(ui, s, 2);
  EXPECT_TRUE(boxed("Data em branco ou inválida")) << h.boxes().size();
  auto slips = list_slips(s);
  ASSERT_TRUE(slips);
  ASSERT_EQ(slips->size(), 1u);
  const Slip& k = slips->front();
  EXPECT_EQ(k.cpf, "11144477735");
  EXPECT_EQ(u8(k.name), "José da Conceição");
  EXPECT_EQ(k.due, base::Date(2019, 3, 15));
  EXPECT_EQ(k.value, *base::Decimal::parse("1234.56"));
  EXPECT_EQ(std::make_pair(k.document, k.reference), std::make_pair(7L, 300L));
  EXPECT_EQ(s.define.BOL_NOSNRO, base::Decimal(301));

  // Without an issuer the file is refused naming what is missing.
  h.keys("Enter");
  slips_command(ui, s, 5);
  EXPECT_TRUE(boxed("Falta: CNPJ ou CPF, agência, conta"));
  ASSERT_TRUE(configure_issuer(s, {"0123", "456789", "ESCRITORIO", "11222333000181", "", "109"}));
  h.keys("Enter");
  slips_command(ui, s, 5);
  EXPECT_TRUE(boxed("Arquivo " + dir.path() + "/C190311A.txt gerado com sucesso."));
  h.keys("Enter");
  slips_command(ui, s, 4);
  EXPECT_TRUE(boxed("Sem boletos para editar."));
}

TEST_F(SlipScreens, SeveralForTheMarkedWithAFee) {
  h.keys("Enter Enter");  // the first numbers as offered
  h.keys("Esc");          // the selection: both rows marked before
  h.keys("Enter");        // the count
  slips_command(ui, s, 3);
  EXPECT_TRUE(boxed("  1 boletos gerados")) << h.boxes().size();
}

}  // namespace
}  // namespace kardo::comms
