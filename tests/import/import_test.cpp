// `kardo --batch import dec` on a data folder: the scan, whole-or-nothing imports, re-imports
// and refusals, with the destination's bytes compared.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/decl_test_util.h"
#include "import/fixture.h"
#include "import/import.h"
#include "import/office.h"
#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/abertura.h"
#include "store/store_test_util.h"

using namespace kardo;
using import::testing::DecFile;

namespace {

std::string slurp_folder(const std::string& folder) {
  std::string all;
  for (int n = 1; n <= 20; ++n) {
    std::string p = folder + "/IMP" + base::STRZERO(base::Decimal(n), 2) + "19.DBF";
    if (std::filesystem::exists(p)) all += store::testing::slurp(p);
  }
  return all;
}

// The office's data folder; `run` imports the origin folder's declaration files, creating the
// taxpayers found in no folder.
struct Office : import::testing::Office {
  int run(std::vector<std::string> extra, std::string* out, std::string* err = nullptr) {
    std::vector<std::string> args = {"import", "dec", "--from", origin, "--create-incomplete", "yes"};
    args.insert(args.end(), extra.begin(), extra.end());
    return import::testing::Office::run(args, out, err);
  }
};

DecFile full_file(const char* cpf, bool payments = true, bool dependants = true, bool assets = true) {
  DecFile f;
  f.identification(cpf, "Contribuinte Teste");
  f.add("21").put(14, "11222333000181").text_at(28, "Empresa").amount(88, "1000");
  if (dependants) f.add("25").put(14, "00001").put(19, "21").text_at(21, "Filho").date(81, 1, 1, 2010);
  if (payments) f.add("26").put(14, "10").put(16, "00001").text_at(35, "Medico").amount(106, "300").put(146, "D");
  f.add("34").put(14, "11222333000181").text_at(28, "Partido").amount(88, "20");
  if (assets) f.add("27").put(14, "21").text_at(20, "Carro").amount(545, "1000");
  f.add("28").put(14, "11").text_at(16, "Emprestimo").amount(541, "500");
  f.add("50").put(14, "0").text_at(23, "Sitio");
  f.add("61").put(34, "001").amount(556, "1000");
  return f;
}

}  // namespace

TEST(ImportDec, MinimalFileImportedAndCounted) {
  Office o;
  DecFile f;
  f.identification("12345678909", "Ana");
  f.write(o.origin + "/12345678909-IRPF-A-2019-2018-ORIGI.DEC");
  std::string out;
  EXPECT_EQ(o.run({}, &out), shell::BATCH_OK) << out;
  EXPECT_EQ(out,
            "12345678909-IRPF-A-2019-2018-ORIGI.DEC\tlisted\t12345678909\tIRPF ORIGI19\n"
            "12345678909-IRPF-A-2019-2018-ORIGI.DEC\t12345678909\timported\n"
            "imported\t1\tnot-imported\t0\tfailed\t0\n");
  auto rows = decl::testing::taxpayer_rows(o.data, "12345678909", false);
  EXPECT_EQ(rows[9].size(), 1u);
  EXPECT_EQ(rows[1].size(), 1u);
}

// The file's town in capitals without accents is registered as the municipality list names it,
// with the list's code; a town the list lacks is kept as the file has it.
TEST(ImportDec, MunicipalityTakenAsListed) {
  struct Case {
    const char* cpf;
    const char* code;
    const char* town;
    const char* uf;
    const char* listed;  // UTF-8
    const char* code_after;
  } cases[] = {{"12345678909", "", "SAO PAULO", "SP", "São Paulo", "7107"},
               {"11144477735", "9999", "RIBEIRAO PRETO", "SP", "Ribeirão Preto", "6969"},
               {"98765432100", "1234", "VILA SEM NOME", "SP", "VILA SEM NOME", "1234"}};
  Office o;
  for (const Case& k : cases) {
    DecFile f;
    f.identification(k.cpf, "Ana").put(184, k.code).text_at(188, k.town).put(228, k.uf);
    f.write(o.origin + "/" + k.cpf + ".DEC");
  }
  std::string out;
  ASSERT_EQ(o.run({}, &out), shell::BATCH_OK) << out;
  for (const Case& k : cases) {
    decl::Declaration d = o.load(k.cpf);
    EXPECT_EQ(base::cp850_to_utf8(base::RTRIM(d.vars.MUNICIPIO)), k.listed) << k.town;
    EXPECT_EQ(base::ALLTRIM(d.vars.CODMUNI), k.code_after) << k.town;
  }
}

// The same file twice leaves one copy of every row, with or without the records that used to
// clear their tables; the second file replaces what the first described.
TEST(ImportDec, ReimportLeavesOneCopy) {
  Office o;
  const char* cpf = "12345678909";
  const std::string name = o.origin + "/A.DEC";
  full_file(cpf).write(name);
  std::string out;
  ASSERT_EQ(o.run({}, &out), shell::BATCH_OK) << out;
  auto first = decl::testing::taxpayer_rows(o.data, cpf, false);
  EXPECT_EQ(first[2].size(), 1u);
  EXPECT_EQ(first[3].size(), 1u);
  EXPECT_EQ(first[4].size(), 1u);
  EXPECT_EQ(first[6].size(), 2u);
  EXPECT_EQ(first[7].size(), 1u);
  EXPECT_EQ(first[16].size(), 1u);
  ASSERT_EQ(o.run({}, &out), shell::BATCH_OK) << out;
  EXPECT_EQ(decl::testing::taxpayer_rows(o.data, cpf, false), first);
  full_file(cpf, false, false, false).write(name);
  ASSERT_EQ(o.run({}, &out), shell::BATCH_OK) << out;
  auto third = decl::testing::taxpayer_rows(o.data, cpf, false);
  EXPECT_EQ(third[6].size(), 1u);  // only the electoral donation
  EXPECT_EQ(third.count(3), 0u);
  EXPECT_EQ(third.count(4), 0u);
  EXPECT_EQ(third[2].size(), 1u);
}

TEST(ImportDec, BadFilesRefusedAndTheFolderUnchanged) {
  Office o;
  full_file("12345678909").write(o.origin + "/A.DEC");
  std::string out;
  ASSERT_EQ(o.run({}, &out), shell::BATCH_OK) << out;
  std::filesystem::remove(o.origin + "/A.DEC");
  const std::string before = slurp_folder(o.data);

  DecFile cut = full_file("12345678909");
  cut.t9 = false;
  DecFile letter = full_file("12345678909");
  letter.add("21").put(14, "11222333000181").put(88, "00000001x0000");
  DecFile date = full_file("12345678909");
  date.add("21").put(14, "11222333000181").date(140, 31, 2, 2018);
  std::string utf8 = DecFile().bytes();
  utf8 = utf8.substr(0, utf8.size() - 4) + "1612345678909Jos\xC3\xA9\r\nT9\r\n";
  struct Case {
    const char* file;
    std::string bytes;
    const char* line;  // the output line's tail
  } cases[] = {
      {"B1.DEC", cut.bytes().substr(0, cut.bytes().size() - 20), "failed\tline 10: the file ends without its record T9"},
      {"B2.DEC", letter.bytes(), "failed\tline 11 record 21 columns 88-100: not an amount: '00000001x0000'"},
      {"B3.DEC", date.bytes(), "failed\tline 11 record 21 columns 140-147: not a date: '31022018'"},
      {"B4.DEC", utf8, "failed\tline 2: the file was saved in UTF-8"},
  };
  for (const Case& c : cases) {
    std::ofstream(o.origin + "/" + c.file, std::ios::binary) << c.bytes;
    ASSERT_EQ(o.run({"--file", c.file}, &out), shell::BATCH_SOME_FAILED) << out;
    EXPECT_NE(out.find(std::string(c.file) + "\t" + c.line), std::string::npos) << out;
    EXPECT_EQ(slurp_folder(o.data), before) << c.file;
    std::filesystem::remove(o.origin + "/" + c.file);
  }
  // Passed over by the scan: an empty file is dropped, a second line that is not "16" refused;
  // nothing imported, exit 1.
  std::ofstream(o.origin + "/E.DEC", std::ios::binary) << "";
  DecFile no16;
  no16.add("17");
  no16.write(o.origin + "/N.DEC");
  ASSERT_EQ(o.run({}, &out), shell::BATCH_SOME_FAILED) << out;
  EXPECT_NE(out.find("E.DEC\tdropped\tempty file"), std::string::npos) << out;
  EXPECT_NE(out.find("N.DEC\trefused\tLeiaute diferente do esperado.Não é possível converter"), std::string::npos) << out;
  EXPECT_EQ(slurp_folder(o.data), before);
}

TEST(ImportDec, OpenElsewhereSkippedAndLastYearNotOverwritten) {
  Office o;
  const char* cpf = "12345678909";
  full_file(cpf).write(o.origin + "/A.DEC");
  std::string out;
  ASSERT_EQ(o.run({}, &out), shell::BATCH_OK) << out;
  {
    auto reg = xbase::Table::open(xbase::Env::posix(), o.data + "/IMP0919.DBF", xbase::Share::SHARED);
    ASSERT_TRUE(reg);
    (*reg)->go_top();
    ASSERT_TRUE((*reg)->lock_record());
    (*reg)->set_text((*reg)->field_index("NUSUAT"), "07");
    (*reg)->commit();
    (*reg)->unlock();
  }
  const std::string before = slurp_folder(o.data);
  ASSERT_EQ(o.run({}, &out), shell::BATCH_SOME_FAILED) << out;
  EXPECT_NE(out.find("A.DEC\t12345678909\tbusy\topen on terminal 07"), std::string::npos) << out;
  EXPECT_NE(out.find("imported\t0\tnot-imported\t1\tfailed\t0"), std::string::npos) << out;
  EXPECT_EQ(slurp_folder(o.data), before);

  DecFile ly(2018);
  ly.identification(cpf, "Ana");
  ly.write(o.origin + "/A.DEC");
  ASSERT_EQ(o.run({}, &out), shell::BATCH_SOME_FAILED) << out;
  EXPECT_NE(out.find("busy\topen on terminal 07"), std::string::npos) << out;
}

// A rectifying declaration drops the original of the same CPF whichever comes first.
TEST(ImportDec, RectifyingFileReplacesTheOriginalInAnyOrder) {
  for (bool rectifying_first : {true, false}) {
    Office o;
    DecFile orig, retif;
    orig.identification("12345678909", "Ana");
    retif.identification("12345678909", "Ana").put(389, "S");
    std::string a = rectifying_first ? "A" : "B", b = rectifying_first ? "B" : "A";
    const std::string pad(28, 'X');  // the mode is columns 30-34 of the name
    retif.write(o.origin + "/" + a + pad + "RETIF.DEC");
    orig.write(o.origin + "/" + b + pad + "ORIGI.DEC");
    std::string out;
    ASSERT_EQ(o.run({}, &out), shell::BATCH_OK) << out;
    EXPECT_NE(out.find("ORIGI.DEC\tdropped\trectified by"), std::string::npos) << out;
    EXPECT_NE(out.find("imported\t1\tnot-imported\t0"), std::string::npos) << out;
  }
}

// A folder of the terminal's list other than the current one, with `there` registered in it
// and `here` in the current folder (each imported from a full file).
std::string other_folder_with(Office& o, const char* here, const char* there) {
  const std::string other = o.data + "/outra";
  ::mkdir(other.c_str(), 0777);
  std::string out;
  full_file(there).write(o.origin + "/T.DEC");
  EXPECT_EQ(o.run({"--folder", other}, &out), shell::BATCH_OK) << out;
  std::filesystem::remove(o.origin + "/T.DEC");
  full_file(here).write(o.origin + "/H.DEC");
  EXPECT_EQ(o.run({}, &out), shell::BATCH_OK) << out;
  std::filesystem::remove(o.origin + "/H.DEC");
  store::testing::Terminal t(o.data, "00");  // the batch's terminal: its folder list
  EXPECT_TRUE(store::ABERTURA(t.s, 50));
  xbase::Table& list = *t.s.table(50);
  EXPECT_TRUE(list.append_blank());
  EXPECT_TRUE(list.set_text(list.field_index("DIRETOR"), other));
  EXPECT_TRUE(list.commit());
  t.s.close_all();
  return other;
}

// A register field of `cpf` in a folder's register, trimmed; "?" when not registered.
std::string registered(const std::string& folder, const char* cpf, const char* field) {
  auto t = xbase::Table::open(xbase::Env::posix(), folder + "/IMP0919.DBF", xbase::Share::SHARED, true);
  if (!t) return "?";
  for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1))
    if ((*t)->text((*t)->field_index("CPF")) == cpf)
      return std::string(base::ALLTRIM((*t)->text((*t)->field_index(field))));
  return "?";
}

// Option 10, the carnê-leão program's export: a taxpayer of the destination is written there,
// one registered only in another listed folder is written in that folder, one in no folder
// is not imported.
TEST(ImportDec, CarneLeaoExportGoesWhereTheTaxpayerIs) {
  Office o;
  const char *here = "12345678909", *there = "11144477735", *nowhere = "52998224725";
  const std::string other = other_folder_with(o, here, there);
  std::string out;
  for (const char* cpf : {here, there, nowhere}) {
    DecFile f;
    f.t9 = false;
    f.header = import::testing::Line("01CLEAO2");
    f.header.put(11, "2019").put(21, cpf).text_at(32, "Contribuinte");
    for (int m = 1; m <= 12; ++m) f.add("02").amount(70, "100");
    f.add("03").put(3, "05").put(13, "11144477735").amount(35, "2000");
    f.write(o.origin + "/" + cpf + "-CARNELEAO-2018-EXPORTA-IRPF2019.DEC");
  }
  const std::string here_before = slurp_folder(o.data);
  ASSERT_EQ(o.run({"--option", "10"}, &out), shell::BATCH_OK) << out;
  auto file = [](const char* cpf) { return std::string(cpf) + "-CARNELEAO-2018-EXPORTA-IRPF2019.DEC"; };
  EXPECT_NE(out.find(file(here) + "\tlisted\t" + here + "\tCARNELEAO19\n"), std::string::npos) << out;
  EXPECT_NE(out.find(file(here) + "\t" + here + "\timported\n"), std::string::npos) << out;
  EXPECT_NE(out.find(file(there) + "\t" + there + "\timported\tinto " + other + "/\n"), std::string::npos) << out;
  EXPECT_NE(out.find(file(nowhere) + "\t" + nowhere +
                     "\tnot-imported\tnão foi localizado em nenhum das pastas logo não será  possível gravar o livro caixa\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("imported\t2\tnot-imported\t1\tfailed\t0"), std::string::npos) << out;
  // The holder's social security line and the income line, in the folder of each taxpayer.
  auto income_kinds = [](const std::string& folder, const char* cpf) {
    std::string kinds;
    auto rows = decl::testing::taxpayer_rows(folder, cpf, false);
    for (const std::string& row : rows[2]) kinds += row.substr(12, 1);
    return kinds;
  };
  EXPECT_EQ(income_kinds(o.data, here), "JPF");
  EXPECT_EQ(income_kinds(other, there), "JPF");
  EXPECT_TRUE(decl::testing::taxpayer_rows(o.data, there, false).empty());
  EXPECT_TRUE(decl::testing::taxpayer_rows(o.data, nowhere, false).empty());
  EXPECT_NE(slurp_folder(o.data), here_before);
}

// Option 3, receipt numbers only: the header's receipts and the receipt file (.REC) of a
// taxpayer registered only in another listed folder go into that folder's register; the
// current folder is not touched; a taxpayer in no folder is not imported, and neither
// folder changes for it.
TEST(ImportDec, ReceiptsGoWhereTheTaxpayerIs) {
  Office o;
  const char *here = "12345678909", *there = "11144477735", *nowhere = "52998224725";
  const std::string other = other_folder_with(o, here, there);
  for (const char* cpf : {there, nowhere}) {
    DecFile f;
    f.header.put(165, "1234567890");
    f.identification(cpf, "Contribuinte");
    f.write(o.origin + "/" + cpf + ".DEC");
    std::ofstream(o.origin + "/" + cpf + ".rec", std::ios::binary)
        << "RC" + std::string(14, ' ') + "29042019\r\nMC Declaracao em malha" + std::string(12, '0') + "\r\nTC\r\n";
  }
  const std::string here_before = slurp_folder(o.data), other_before = slurp_folder(other);
  const std::string name_before = registered(other, there, "NOMECONTR");
  std::string out;
  ASSERT_EQ(o.run({"--option", "3"}, &out), shell::BATCH_OK) << out;
  EXPECT_NE(out.find(std::string(there) + ".DEC\t" + there + "\timported\tinto " + other + "/\n"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string(nowhere) + ".DEC\t" + nowhere +
                     "\tnot-imported\tnão foi localizado em nenhum das pastas logo não será  possível gravar o número do recibo\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("imported\t1\tnot-imported\t1\tfailed\t0"), std::string::npos) << out;
  EXPECT_EQ(slurp_folder(o.data), here_before);
  EXPECT_NE(slurp_folder(other), other_before);
  EXPECT_EQ(registered(other, there, "RECIBOATU"), "123456789091");
  EXPECT_EQ(registered(other, there, "DENTREGA"), "20190429");
  EXPECT_EQ(registered(other, there, "NOMECONTR"), name_before);  // only the receipts change
  EXPECT_EQ(registered(other, nowhere, "CPF"), "?");
  auto notes = decl::testing::taxpayer_rows(other, there, false)[11];
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("Declaracao em malha"), std::string::npos);
}

// The imported assets carry the consistency check's marks: complete for a code that needs no
// details, partial for a bank account without its agency and account.
TEST(ImportDec, ImportedAssetsGetTheCheckMarks) {
  Office o;
  DecFile f;
  f.identification("12345678909", "Ana");
  f.add("27").put(14, "24").put(16, "0").text_at(20, "Benfeitoria").amount(545, "1000");
  f.add("27").put(14, "41").put(16, "0").text_at(20, "Conta corrente").amount(545, "10");
  f.write(o.origin + "/A.DEC");
  std::string out;
  ASSERT_EQ(o.run({}, &out), shell::BATCH_OK) << out;
  auto t = xbase::Table::open(xbase::Env::posix(), o.data + "/IMP0419.DBF", xbase::Share::SHARED, true);
  ASSERT_TRUE(t);
  std::string marks;
  for ((*t)->go_top(); !(*t)->eof(); (*t)->skip(1)) marks += (*t)->text((*t)->field_index("JA_FEZ"));
  EXPECT_EQ(marks, "SP");
}
