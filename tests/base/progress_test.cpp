// The progress of a job over many taxpayers: the message line before each, Esc between them
// with the job's question, and one closing box gathering what each would have said in a box.
#include "base/progress.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/codepage.h"

namespace kardo::base {
namespace {

TEST(TaxpayerProgress, LineGatheredBoxesAndEscBetweenTaxpayers) {
  FixedClock clock{Date(2019, 4, 1), 10, 0, 0};
  ScriptedOperator op(clock);
  std::vector<std::string> lines;
  {
    TaxpayerProgress p(op, "Envio", 3, "Abandona?");
    ASSERT_TRUE(p.next("111 ANA"));
    lines.push_back(op.last_line());
    // The taxpayer's own boxes are gathered; its questions still reach the operator.
    p.for_each().AVISOSN(std::vector<std::string>{"A declaracao foi gravada mas", "NAO foi carimbada"}, BOX_ERROR);
    op.answer("S");
    EXPECT_TRUE(p.for_each().ask_yes({"Continua?"}));
    ASSERT_TRUE(p.next("222"));
    p.show("222 BIA");
    lines.push_back(op.last_line());
    p.note("falhou");
    // Esc before the third: the question, answered "S", stops the job there.
    op.press_escape_after(0);
    op.answer("S");
    EXPECT_FALSE(p.next("333 CAIO"));
    EXPECT_TRUE(p.stopped());
    EXPECT_EQ(p.begun(), 2u);
    p.close({"Enviadas: 0"}, "Envio");
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Envio: 1 de 3  111 ANA", "Envio: 2 de 3  222 BIA"}));
  const auto boxes = op.box_texts();
  ASSERT_EQ(boxes.size(), 3u);  // the question, the stop question, the closing box
  EXPECT_EQ(boxes[0], "Continua?");
  EXPECT_EQ(boxes[1], "Abandona?");
  EXPECT_EQ(cp850_to_utf8(boxes[2]),
            "Enviadas: 0 / Interrompido pelo operador depois de 2 de 3. / "
            "111 ANA: A declaracao foi gravada mas NAO foi carimbada / 222 BIA: falhou");
  EXPECT_EQ(op.last_line(), "");  // cleared at the end

  // Notes beyond the box's room are counted.
  ScriptedOperator quiet(clock);
  TaxpayerProgress many(quiet, "Job", 20, "?");
  for (int i = 0; i < 20; ++i) {
    many.next(std::to_string(i));
    many.note("x");
  }
  auto closing = many.closing_lines({"Total"}, 12);
  ASSERT_EQ(closing.size(), 14u);
  EXPECT_EQ(closing.back(), "... e mais 8");
  // A long note goes on over more lines, cut between words.
  many.note(std::string(60, 'a') + " " + std::string(30, 'b'));
  auto wrapped = many.closing_lines({}, 100);
  ASSERT_EQ(wrapped.size(), 22u);
  EXPECT_EQ(wrapped[20], "19: " + std::string(60, 'a'));
  EXPECT_EQ(wrapped[21], "  " + std::string(30, 'b'));
}

}  // namespace
}  // namespace kardo::base
