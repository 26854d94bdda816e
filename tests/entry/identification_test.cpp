// The identification form's look-ups and the fields that act beyond the form: the rural
// activity's location switched through the declaration tables, the banks of automatic debit,
// the municipality, the street type.
#include <gtest/gtest.h>

#include "base/xtext.h"
#include "decl/workset.h"
#include "forms_fixture.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;
using testing::FormsTest;

class IdentificationTest : public FormsTest {
 protected:
  store::imp16::Record property(const char* name) {
    store::imp16::Record p;
    p.CPF = o.d.vars.CPF;
    p.I2R_01 = name;
    p.I2R_04 = Decimal(100);
    return p;
  }
  void save(decl::Declaration& d) {
    tax::DeclarationEngines engines;
    ASSERT_TRUE(decl::SALVATUDO(s, d, {}, engines.engines()));
  }
  std::string property_name() const { return o.d.IMP16.empty() ? "<none>" : std::string(base::RTRIM(o.d.IMP16[0].I2R_01)); }
};

TEST_F(IdentificationTest, RuralLocationSwitchStoresOneAndLoadsTheOther) {
  auto& v = o.d.vars;
  v.TEMRURAL = "S";
  // Abroad saved; the declaration open on Brazil with a property not saved yet.
  v.ATV_BRASIL = "N";
  o.d.IMP16 = {property("ESTANCIA EX")};
  save(o.d);
  v.ATV_BRASIL = "S";
  o.d.IMP16 = {property("FAZENDA BR")};

  read(identification_form(), "ATV_BRASIL", "N Esc");
  EXPECT_EQ(v.ATV_BRASIL, "N");
  EXPECT_EQ(property_name(), "ESTANCIA EX");
  read(identification_form(), "ATV_BRASIL", "S Esc");
  EXPECT_EQ(v.ATV_BRASIL, "S");
  EXPECT_EQ(property_name(), "FAZENDA BR");  // stored by the first switch, loaded by the second

  // Not a location: refused, nothing switched.
  read(identification_form(), "ATV_BRASIL", "X Enter Esc");
  EXPECT_TRUE(showed("Digite S de sim ou N de não"));
  EXPECT_EQ(v.ATV_BRASIL, "S");
  EXPECT_EQ(property_name(), "FAZENDA BR");

  // The activity unmarked and marked again leaves no location: leaving the form loads Brazil's
  // rows instead of stamping Brazil on whatever rows were in memory.
  v.ATV_BRASIL.clear();
  o.d.IMP16 = {property("RESTO")};
  h.keys("Esc");
  form_identification(c, o, true);
  EXPECT_EQ(v.ATV_BRASIL, "S");
  EXPECT_EQ(property_name(), "FAZENDA BR");
}

}  // namespace
}  // namespace kardo::entry
