// The bank slips as a batch command: the issuer, slips added one by one and for the marked
// taxpayers, the list, the remittance file and the refusals with their exit statuses.
#include <gtest/gtest.h>

#include <sstream>

#include "base/codepage.h"
#include "base/date.h"
#include "base/clock.h"
#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"

namespace kardo::shell {
namespace {

using store::testing::ScratchDir;
using store::testing::slurp;
using testing_util::env_of;
using testing_util::registered_cpfs;

TEST(BatchSlips, AddListGenerateAndRefusals) {
  // A demo folder with three registered taxpayers.
  testing_util::DemoOffice office("slips", 3);
  ASSERT_EQ(office.cpfs.size(), 3u);
  std::string out, err;
  // No issuer yet: the file is refused naming what is missing, the slips stay.
  ASSERT_EQ(office.run({"add", "--cpf", office.cpfs[0], "--value", "1.234,56", "--doc", "7", "--ref", "300"}, &out, &err),
            BATCH_OK)
      << err;
  const std::string today = base::SystemClock().today().DTOC();
  // The value "1.234,56" (dot for thousands, comma for decimals) is reported as 1234.56, with
  // today as the issue date.
  EXPECT_TRUE(out.starts_with("added\t7\t300\t" + today + "\t1234.56\t" + office.cpfs[0] + "\t")) << out;
  // Without an issuer, `generate` fails and names each missing field, but the slip added above is
  // kept: the later `list` still shows it.
  EXPECT_EQ(office.run({"generate"}, &out, &err), BATCH_SOME_FAILED);
  EXPECT_NE(err.find("Configure o emitente do boleto. Falta: CNPJ ou CPF, agência, conta"), std::string::npos) << err;

  ASSERT_EQ(office.run({"issuer", "--agency", "123", "--account", "456789", "--name", "Escritório Modelo", "--cnpj",
                        "11222333000181", "--portfolio", "109"},
                       &out, &err),
            BATCH_OK)
      << err;
  // An unregistered CPF is refused for this slip (exit 1), not as a usage error.
  EXPECT_EQ(office.run({"add", "--cpf", "11144477735", "--value", "10", "--doc", "8", "--ref", "301"}, &out, &err),
            BATCH_SOME_FAILED);
  EXPECT_NE(err.find("não foi localizado"), std::string::npos) << err;
  EXPECT_EQ(office.run({"add", "--cpf", office.cpfs[1], "--value", "10", "--doc", "8", "--ref", "301", "--due", "01/01/2019"},
                       &out, &err),
            BATCH_SOME_FAILED);
  EXPECT_NE(err.find("Data em branco ou inválida"), std::string::npos) << err;
  // Document numbers stop at 99999.
  EXPECT_EQ(office.run({"add", "--cpf", office.cpfs[1], "--value", "10", "--doc", "100000", "--ref", "301"}, &out, &err),
            BATCH_SOME_FAILED);
  EXPECT_NE(err.find("acima de 99999"), std::string::npos) << err;
  // A value that is not a number is refused while the arguments are read (exit 2), unlike the
  // refusals above.
  EXPECT_EQ(office.run({"add", "--cpf", office.cpfs[1], "--value", "dez", "--doc", "8", "--ref", "301"}, &out, &err),
            BATCH_CANNOT_RUN);
  EXPECT_EQ(office.run({"send"}, &out, &err), BATCH_CANNOT_RUN);

  ASSERT_EQ(office.run({"list"}, &out, &err), BATCH_OK) << err;
  // Only the first slip was stored; each refused `add` left nothing behind.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_TRUE(out.starts_with("7\t300\t" + today + "\t1234.56\t" + office.cpfs[0] + "\t")) << out;

  ASSERT_EQ(office.run({"generate"}, &out, &err), BATCH_OK) << err;
  // `generate` prints the file path followed by a newline, which is stripped here.
  const std::string path = out.substr(0, out.size() - 1);
  EXPECT_TRUE(path.ends_with("A.txt")) << path;
  const std::string file = slurp(path);
  // One slip gives three 402-byte records.
  EXPECT_EQ(file.size(), 3u * 402);
  // The second record starts with 102 followed by the issuer's CNPJ.
  EXPECT_EQ(file.substr(402, 17), "10211222333000181");
  // At offset 126 of that record, 1.234,56 appears without separators, zero-padded to 13 digits.
  EXPECT_EQ(file.substr(402 + 126, 13), "0000000123456");
  ASSERT_EQ(office.run({"list"}, &out, &err), BATCH_OK);
  // Generating the file consumes the slips, so the list is empty and a second `generate` finds
  // none.
  EXPECT_EQ(out, "");
  EXPECT_EQ(office.run({"generate"}, &out, &err), BATCH_SOME_FAILED);
  EXPECT_NE(err.find("Não existe boleto cadastrado"), std::string::npos) << err;
}

TEST(BatchSlips, AddMarkedCountsTheSlipsMade) {
  testing_util::DemoOffice office("slips", 3);
  std::string out, err;
  // The demo marks none: no slip.
  ASSERT_EQ(office.run({"add-marked", "--doc", "1", "--ref", "1"}, &out, &err), BATCH_OK) << err;
  // The count is right-aligned in three characters.
  EXPECT_EQ(out, "  0 boletos gerados\n");
  // A non-numeric document number is a usage error, even when no taxpayer is marked.
  EXPECT_EQ(office.run({"add-marked", "--doc", "x", "--ref", "1"}, &out, &err), BATCH_CANNOT_RUN);
}

}  // namespace
}  // namespace kardo::shell
