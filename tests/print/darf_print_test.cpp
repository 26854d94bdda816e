#include "print/darf_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/xtext.h"

namespace kardo::print {
namespace {

using base::Date;
using base::Decimal;

std::string golden(const std::string& name) {
  std::ifstream in(std::string(KARDO_SOURCE_DIR) + "/tests/print/golden/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Date day(int d, int m, int y) { return *Date::parse((d < 10 ? "0" : "") + std::to_string(d) + (m < 10 ? "/0" : "/") +
                                                    std::to_string(m) + "/" + std::to_string(y)); }

// Quota q of n of the annual tax, paid on time.
darf::Slip quota(int q, int n, Decimal principal, Date due) {
  darf::Slip s;
  s.name = base::PADR("MARIA DA SILVA", 35);
  s.phone = "987654321";
  s.cpf = "12345678909";
  s.code = "0211";
  s.period = day(31, 12, 2018);
  s.due = due;
  s.paid = day(30, 4, 2019);
  s.principal = principal;
  s.charges.total = principal;
  s.text[1] = base::PADR("Imposto devido..... R$" + base::Mask::parse("@Ez 99,999,999.99").format(principal), 35);
  if (principal < Decimal(10)) {
    s.text[2] = "VALOR INFERIOR R$ 10,00 - NAO PAGAR";
    s.text[3] = "SOME C/OUTROS DARFS DO MESMO CODIGO";
  }
  s.text[4] = "Pagto. da quota " + std::to_string(q) + " de " + std::to_string(n) + " do IRPF/2018";
  s.period_number = q;
  return s;
}

std::string print(const std::vector<darf::Slip>& slips, DarfPrintOptions o, int* count = nullptr) {
  Report r;
  const int n = FAZ_DARF(r, slips, o);
  if (count) *count = n;
  r.finish();
  return r.text();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t nl; (nl = text.find("\r\n", at)) != std::string::npos; at = nl + 2) out.push_back(text.substr(at, nl - at));
  return out;
}

TEST(DarfPrint, PlainFormTwoCopiesShareOnePage) {
  const std::string text = print({quota(1, 3, Decimal::of(123456, 2), day(30, 4, 2019))}, {.paper = PLAIN, .copies = 1});
  EXPECT_EQ(text, golden("darf_plain_two_copies.txt"));
  EXPECT_EQ(std::count(text.begin(), text.end(), FORM_FEED), 0);
  for (const std::string& l : lines_of(text)) {
    // Every line of the form is 78 columns; those with a value in the right boxes close with "|".
    if (l.empty()) continue;
    EXPECT_EQ(l.size(), 78u) << l;
    if (l[0] == '|' && l.find('-', 37) == std::string::npos) {
      EXPECT_EQ(l[77], '|') << l;
    }
  }
}

TEST(DarfPrint, UnderTenCarriesTheDoNotPayNotes) {
  const std::string text = print({quota(1, 1, Decimal::of(800, 2), day(30, 4, 2019))}, {.paper = PLAIN});
  EXPECT_EQ(text, golden("darf_under_ten.txt"));
}

// Three quotas without interest for payments ahead: the first shows its total (and its
// interest), the later ones neither, and carry the SELIC notes instead; each starts a page.
TEST(DarfPrint, ThreeQuotasWithoutFutureInterest) {
  std::vector<darf::Slip> slips = {quota(1, 3, Decimal(500), day(30, 4, 2019)),
                                   quota(2, 3, Decimal(500), day(31, 5, 2019)),
                                   quota(3, 3, Decimal(500), day(28, 6, 2019))};
  for (auto& s : slips) s.charges.interest = Decimal(5), s.charges.total = Decimal(505);
  int count = 0;
  const std::string text = print(slips, {.paper = PLAIN, .copies = 2, .future = false}, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::count(text.begin(), text.end(), FORM_FEED), 2);  // three pages
  size_t page_start = 0;
  for (int q = 1; q <= 3; ++q) {
    const size_t end = std::min(text.find(FORM_FEED, page_start), text.size());
    const std::vector<std::string> page = lines_of(text.substr(page_start, end - page_start));
    auto row = [&](std::string_view start) {
      for (const std::string& l : page)
        if (l.find(start) != std::string::npos) return l;
      return std::string();
    };
    const std::string interest = row("|09-Valor dos juros"), total = row("|10-Valor Total");
    EXPECT_EQ(interest.substr(63, 13), q == 1 ? "         5,00" : std::string(13, ' ')) << q;
    EXPECT_EQ(total.substr(63, 13), q == 1 ? "       505,00" : std::string(13, ' ')) << q;
    const bool notes = row("|DESDE QUE COLOQUE NO VALOR DOS     |") != "" && row("|JUROS A CORRECAO DA SELIC          |") != "";
    EXPECT_EQ(notes, q > 1) << q;
    page_start = end + 1;
  }
}

TEST(DarfPrint, RulesOnQuotaFaces) {
  darf::Slip q = quota(2, 3, Decimal(500), day(31, 5, 2019));
  q.paid = day(10, 5, 2019);
  const Date first_paid = day(30, 4, 2019);
  struct Case {
    bool future;
    int position;
    bool shown;
    Date valid;
  } cases[] = {
      {true, 1, true, day(31, 5, 2019)},   // the later of due date and payment date
      {true, 2, true, first_paid},         // interest for the second quota; valid as the first
      {true, 3, false, first_paid},
      {false, 1, true, day(31, 5, 2019)},  // the first quota is payable now: its interest shows
      {false, 2, false, day(31, 5, 2019)},
  };
  for (const Case& c : cases) {
    const DarfFace f = darf_face(q, c.position, first_paid, c.future);
    EXPECT_EQ(f.show_interest, c.shown) << c.future << c.position;
    EXPECT_EQ(f.show_total, c.shown) << c.future << c.position;
    EXPECT_EQ(f.valid_until, c.valid) << c.future << c.position;
  }
  // Other kinds always carry interest and total.
  darf::Slip leao = q;
  leao.code = "0190";
  EXPECT_TRUE(darf_face(leao, 3, first_paid, false).show_total);
  EXPECT_TRUE(darf_face(leao, 3, first_paid, false).note1.empty());
}

TEST(DarfPrint, CopiesPerPaper) {
  struct Case {
    int paper, copies, expected;
  } cases[] = {{PLAIN, 1, 2}, {PLAIN, 3, 3}, {PRE_PRINTED, 1, 2}, {PRE_PRINTED, 4, 4}, {CONTINUOUS, 1, 1}, {CONTINUOUS, 3, 3}};
  for (const Case& c : cases) EXPECT_EQ(darf_copies(c.paper, c.copies), c.expected) << c.paper << " " << c.copies;
  // Three plain copies: a pair on the first page, the third on a page of its own.
  const std::string text = print({quota(1, 1, Decimal(50), day(30, 4, 2019))}, {.paper = PLAIN, .copies = 3});
  EXPECT_EQ(std::count(text.begin(), text.end(), FORM_FEED), 1);
}

TEST(DarfPrint, ZeroPrincipalPrintsAndCountsNothing) {
  int count = -1;
  const std::string text =
      print({quota(1, 2, Decimal(), day(30, 4, 2019)), quota(2, 2, Decimal(40), day(31, 5, 2019))}, {.paper = CONTINUOUS, .copies = 3}, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(std::count(text.begin(), text.end(), FORM_FEED), 2);  // one DARF, three copies
  EXPECT_EQ(text.find("Pagto. da quota 1"), std::string::npos);
}

// Pre-printed forms: the values alone, starting at the operator's offset plus nine lines, in
// the fixed order.
TEST(DarfPrint, PrePrintedValuesFollowTheOffset) {
  darf::Slip s = quota(1, 1, Decimal::of(123456, 2), day(30, 4, 2019));
  const std::vector<std::string> l = lines_of(print({s}, {.paper = PRE_PRINTED, .copies = 1, .offset = 3}).substr(0));
  const int top = 12;
  ASSERT_GT(l.size(), size_t(top + 18));
  for (int i = 0; i < top; ++i) EXPECT_EQ(l[size_t(i)], "") << i;
  EXPECT_EQ(l[top].substr(60), "31/12/2018");
  EXPECT_EQ(l[top + 2].substr(60), "123.456.789-09");
  EXPECT_EQ(l[top + 4].substr(60), "0211");
  EXPECT_EQ(l[top + 8], "  MARIA DA SILVA");
  EXPECT_EQ(l[top + 9].substr(18), "98765-4321");
  EXPECT_EQ(l[top + 10].substr(60), "30/04/2019");
  EXPECT_EQ(l[top + 12].substr(60), "     1.234,56");
  EXPECT_EQ(l[top + 18].substr(60), "     1.234,56");
  EXPECT_EQ(l[top + 12].find('|'), std::string::npos);
}

}  // namespace
}  // namespace kardo::print
