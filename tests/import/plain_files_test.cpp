// Asset lists (text and XML), carnê-leão lists and the auxiliary tables: parsing on small
// files written here, and the batch imports on a data folder.
#include "import/plain_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/folder_job.h"
#include "decl/workset.h"
#include "import/office.h"
#include "shell/batch.h"
#include "shell/shell_test_util.h"
#include "store/store_test_util.h"

using namespace kardo;
using base::Decimal;
using import::testing::Office;
using store::testing::Terminal;

namespace {

const char* const kCpf = "12345678909";

std::string trimmed(std::string_view s) { return std::string(base::ALLTRIM(s)); }

// A text asset line of 30 fields: the given positions (1-based) set, the others empty.
std::string asset_line(std::map<int, std::string> f, int count = 30) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += (i > 1 ? "\t" : "") + (f.count(i) ? f[i] : std::string());
  return out + "\r\n";
}

std::string heading() {
  return asset_line({{1, "CPF"}, {2, "Ite"}, {3, "Descricao"}, {4, "Ano ANTERIOR"}, {5, "Ano BASE"}, {6, "Cod"}});
}

}  // namespace

TEST(AssetTxt, HeadingSkippedEmptyLinesReadAndFieldsPlaced) {
  std::string text = heading() +
                     asset_line({{1, "12345678909"}, {2, "1"}, {3, "Casa"}, {4, "1.500,00"}, {5, "150000"}, {6, "11"},
                                 {11, "1234567"}, {13, "sp"}, {14, "105"}, {17, "05/03/2010"}, {18, "120,5"}}) +
                     "\r\n" +
                     asset_line({{1, "12345678909"}, {2, "2"}, {3, "Conta"}, {5, "10,00"}, {6, "51"}, {14, "249"},
                                 {24, "Banco X"}, {25, "RENAVAM1"}, {26, "BARCO1"}, {30, "11.222.333/0001-81"}}) +
                     asset_line({{1, "98765432100"}, {2, "3"}, {3, "Alheio"}});
  import::AssetList l = import::LE_TXT(text, kCpf, 2);
  ASSERT_EQ(l.refusal, "");
  ASSERT_EQ(l.items.size(), 2u);
  ASSERT_EQ(l.notes.size(), 1u);  // the line of another CPF
  const auto& a = l.items[0];
  EXPECT_EQ(a.I7_3, Decimal(1500));
  EXPECT_EQ(a.I7_9, Decimal(1500));
  EXPECT_EQ(a.I7_4, Decimal(1500));
  EXPECT_EQ(a.CEPIMO, "01234567");
  EXPECT_EQ(trimmed(a.UFIMO), "SP");
  EXPECT_EQ(a.I7_7, " ");
  EXPECT_EQ(a.DATA_IMO, base::Date(2010, 3, 5));
  EXPECT_EQ(a.AREAIMO, Decimal::of(1205, 1));
  const auto& b = l.items[1];
  EXPECT_EQ(b.I7_7, "S");
  EXPECT_EQ(trimmed(b.I7_8), "249");
  EXPECT_EQ(trimmed(b.REG_AVI), "Banco X");  // 24–26 as the export writes them
  EXPECT_EQ(trimmed(b.RENAVAM), "RENAVAM1");
  EXPECT_EQ(trimmed(b.REG_BAR), "BARCO1");
  EXPECT_EQ(trimmed(b.CPF_CNPJ), "11222333000181");

  // Only a heading: nothing. A short line after the first: the file refused, naming it.
  EXPECT_TRUE(import::LE_TXT(heading(), kCpf, 1).items.empty());
  import::AssetList shorter = import::LE_TXT(heading() + asset_line({{1, kCpf}, {2, "1"}}) + asset_line({{1, kCpf}}, 12), kCpf, 1);
  EXPECT_TRUE(shorter.items.empty());
  EXPECT_EQ(base::cp850_to_utf8(shorter.refusal), "linha 3: 12 campos, são necessários 23");
  import::AssetList bad = import::LE_TXT(asset_line({{1, kCpf}, {2, "1"}, {4, "12a"}}), kCpf, 1);
  EXPECT_TRUE(bad.items.empty());
  EXPECT_NE(bad.refusal.find("linha 1"), std::string::npos);
  EXPECT_EQ(import::LE_TXT("", kCpf, 1).refusal, "Arquivo vazio!");
}

// The layout the asset-list export writes: its heading row, amounts with the European mask,
// the item in 3 positions, the area in 9 with one decimal.
TEST(AssetTxt, ReadsTheExportLayout) {
  const std::vector<std::string> titles = {"CPF", "Ite", "Descricao", "Ano ANTERIOR", "Ano BASE", "Cod", "Endereco", "Numero",
                                           "Complemento", "Bairro", "Cep", "Municipio", "UF", "Cex", "IPTU", "NIRF",
                                           "Data aquis", "Area imov.", "M", "R", "Matricula", "Registro", "Cartorio",
                                           "Reg. Aviao ou Nome Banco", "Renavam", "Registro Barcos", "Agen", "Conta", "DG",
                                           "CNPJ ou CPF"};
  std::map<int, std::string> head;
  for (size_t i = 0; i < titles.size(); ++i) head[int(i + 1)] = titles[i];
  const std::string text =
      asset_line(head) + asset_line({{1, kCpf}, {2, "  1"}, {3, "APARTAMENTO"}, {4, "   12.345,67"}, {5, " 1.234.567,89"},
                                     {6, " 11"}, {11, "01310100"}, {12, "SAO PAULO"}, {13, "SP"}, {14, "105"},
                                     {17, "05/03/2010"}, {18, "    120.5"}, {19, "M"}, {20, "S"}, {24, "Banco do Brasil"},
                                     {25, "12345678901"}, {26, "BARCO"}, {27, "1234"}, {28, "12345"}, {29, "6"},
                                     {30, "11222333000181"}});
  import::AssetList l = import::LE_TXT(text, kCpf, 2);
  ASSERT_EQ(l.refusal, "");
  ASSERT_EQ(l.items.size(), 1u);
  const auto& a = l.items[0];
  EXPECT_EQ(a.I7_1, Decimal(1));
  EXPECT_EQ(a.I7_3, Decimal::of(1234567, 2));
  EXPECT_EQ(a.I7_4, Decimal::of(123456789, 2));
  EXPECT_EQ(a.I7_5, Decimal(11));
  EXPECT_EQ(a.AREAIMO, Decimal::of(1205, 1));
  EXPECT_EQ(trimmed(a.REG_AVI), "Banco do Brasil");
  EXPECT_EQ(trimmed(a.RENAVAM), "12345678901");
  EXPECT_EQ(trimmed(a.REG_BAR), "BARCO");
  EXPECT_EQ(trimmed(a.CONTABAN), "12345");
}

TEST(AssetXml, AttributesByWholeNameAndUnfinishedItemsRefused) {
  std::string xml =
      "<bens><item CnpjCPF=\"11.222.333/0001-81\" CPF=\"12345678909\" nItem=\"1\" Discriminacao=\"Apto &amp; vaga\" "
      "ExercicioAnter=\"1.500,00\" ExercicioAtual=\"\" codigo=\"11\" Codpais=\"105\" logradouro=\"...\" "
      "dataAquisicao=\"05/03/2010\"></item>"
      "<item CPF=\"12345678909\" nItem=\"2\" codigo=\"22\" Codpais=\"249\" RegAviao=\"PT-ABC\" Banco=\"Nao\"></item>"
      "<item CPF=\"98765432100\" nItem=\"3\"></item></bens>";
  import::AssetList l = import::LE_XML(xml, kCpf);
  ASSERT_EQ(l.refusal, "");
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.notes.size(), 1u);
  const auto& a = l.items[0];
  EXPECT_EQ(a.CPF, kCpf);
  EXPECT_EQ(trimmed(a.I7_2), "Apto & vaga");
  EXPECT_EQ(a.I7_3, Decimal(1500));
  EXPECT_EQ(a.I7_4, Decimal(0));
  EXPECT_EQ(a.I7_7, " ");
  EXPECT_EQ(trimmed(a.ENDEIMO), "");          // "..." is empty
  EXPECT_EQ(trimmed(a.COMPIMO), "");          // missing text attribute: empty, not "0"
  EXPECT_EQ(a.CPF_CNPJ, "11222333000181");
  EXPECT_EQ(l.items[1].I7_7, "S");
  EXPECT_EQ(trimmed(l.items[1].I7_8), "249");
  EXPECT_EQ(trimmed(l.items[1].REG_AVI), "PT-ABC");  // code 22: the aircraft

  import::AssetList cut = import::LE_XML("<bens><item CPF=\"12345678909\" nItem=\"1\"><item CPF=\"12345678909\"></item>", kCpf);
  EXPECT_TRUE(cut.items.empty());
  EXPECT_EQ(cut.refusal, "item 1: sem \"</item>\"");
  EXPECT_EQ(import::LE_XML("<bens><item CPF=\"12345678909\" nItem=\"1\">", kCpf).refusal, "item 1: sem \"</item>\"");
}

TEST(AssetLists, PropertiesReplaceTheirItemAllAssetsReplaceTheList) {
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  d.vars.CPF = kCpf;
  for (int i = 1; i <= 4; ++i) {
    store::imp04::Record r;
    r.CPF = kCpf;
    r.I7_0 = i * 10;
    r.I7_1 = i;
    r.I7_2 = "item " + std::to_string(i);
    r.I7_4 = i;
    d.IMP04.push_back(r);
  }
  import::AssetList one = import::LE_TXT(asset_line({{1, kCpf}, {2, "3"}, {3, "Novo 3"}, {5, "99,00"}}, 23), kCpf, 1);
  ASSERT_EQ(one.refusal, "");
  import::apply_assets(one, d, import::PlainKind::ASSETS_TXT_PROPERTIES);
  ASSERT_EQ(d.IMP04.size(), 4u);
  EXPECT_EQ(trimmed(d.IMP04[2].I7_2), "Novo 3");
  EXPECT_EQ(d.IMP04[2].I7_4, Decimal(99));
  EXPECT_EQ(trimmed(d.IMP04[1].I7_2), "item 2");
  EXPECT_EQ(d.IMP04[3].I7_4, Decimal(4));

  import::AssetList two = import::LE_TXT(asset_line({{1, kCpf}, {2, "1"}, {3, "A"}}) + asset_line({{1, kCpf}, {2, "2"}, {3, "B"}}),
                                         kCpf, 2);
  import::apply_assets(two, d, import::PlainKind::ASSETS_TXT_ALL);
  ASSERT_EQ(d.IMP04.size(), 2u);
  EXPECT_EQ(trimmed(d.IMP04[1].I7_2), "B");
  EXPECT_EQ(d.IMP04[1].I7_0, Decimal(20));
}

TEST(LeaoList, ValuesBomAndEnd) {
  struct Case {
    const char* value;
    Decimal want;
  } cases[] = {{"1.500,00", 1500}, {"1500,00", 1500}, {"150000", 1500}, {"1.500", 1500},
               {"1,500.00", 1500}, {"12,5", Decimal::of(125, 1)}, {"0,01", Decimal::of(1, 2)}};
  for (const Case& c : cases) {
    import::LeaoList l = import::LE_LEAO(std::string("03;Fulano;11144477735;") + c.value + ";\r\n99\r\n");
    ASSERT_EQ(l.refusal, "") << c.value;
    ASSERT_EQ(l.lines.size(), 1u) << c.value;
    EXPECT_EQ(l.lines[0].value, c.want) << c.value;
  }
  import::LeaoList bom = import::LE_LEAO("\xEF\xBB\xBF" "01;Jos\xC3\xA9;11144477735;100,00;\n02;Ana;11144477735;200,00;\n99\n05;depois;1;1;\n");
  ASSERT_EQ(bom.refusal, "");
  ASSERT_EQ(bom.lines.size(), 2u);
  EXPECT_EQ(bom.lines[0].month, 1);
  EXPECT_EQ(bom.lines[0].payer, "Jose");
  EXPECT_EQ(import::LE_LEAO("").refusal, "Arquivo vazio!");
  EXPECT_EQ(base::cp850_to_utf8(import::LE_LEAO("abc\n").refusal), "Arquivo com conteúdo fora do padrão");
  EXPECT_NE(import::LE_LEAO("13;X;1;1,00;\n").refusal.find("linha 1"), std::string::npos);
  EXPECT_NE(import::LE_LEAO("01;X;1;1,00;\n02;Y;1;abc;\n").refusal.find("linha 2"), std::string::npos);

  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  d.vars.CPF = kCpf;
  import::LeaoList march = import::LE_LEAO("03;Fulano;11144477735;1.500,00;\n99\n");
  std::vector<std::string> repeated;
  EXPECT_EQ(import::apply_leao(march, d, &repeated), 1);
  ASSERT_EQ(d.IMP02.size(), 1u);
  EXPECT_EQ(d.IMP02[0].I1_4, Decimal(1500));
  EXPECT_EQ(d.IMP02[0].I1_403, Decimal(1500));
  EXPECT_EQ(d.IMP02[0].DT_LC, base::Date(2018, 3, 1));
  EXPECT_EQ(trimmed(d.IMP02[0].I1_3), "111.444.777-35");
  EXPECT_EQ(import::apply_leao(march, d, &repeated), 0);  // the same line again is reported
  EXPECT_EQ(d.IMP02.size(), 1u);
  EXPECT_EQ(repeated.size(), 1u);
  EXPECT_EQ(base::cp850_to_utf8(import::leao_done_message(1)), "Feitos    1 lançamentos");
}

TEST(PlainBatch, AssetListsAndLeaoOfRegisteredTaxpayersOnly) {
  Office o;
  o.registered(kCpf);
  std::string out, err;
  EXPECT_EQ(o.run({"import", "bens", "--from", o.origin, "--format", "txt"}, &out, &err), shell::BATCH_CANNOT_RUN);
  EXPECT_NE(err.find("não contém os arquivos solicitados"), std::string::npos);
  o.write("bens98765432100 Outro.txt", asset_line({{1, "98765432100"}, {2, "1"}}));
  EXPECT_EQ(o.run({"import", "bens", "--from", o.origin, "--format", "txt"}, &out, &err), shell::BATCH_CANNOT_RUN);
  EXPECT_NE(err.find("Encontrados   1 arquivos TXT mas nenhum dos CPF na pasta Indicada"), std::string::npos) << err;

  o.write("BENS12345678909 Ana Souza.TXT", heading() + asset_line({{1, kCpf}, {2, "1"}, {3, "Casa"}, {5, "100,00"}, {6, "11"}}) +
                                               asset_line({{1, kCpf}, {2, "2"}, {3, "Carro"}, {5, "50,00"}, {6, "21"}}));
  ASSERT_EQ(o.run({"import", "bens", "--from", o.origin, "--format", "txt", "--mode", "2"}, &out, &err), shell::BATCH_OK) << err;
  // The list of a CPF not registered is passed over with a line of its own, and counted.
  EXPECT_EQ(out,
            "bens98765432100 Outro.txt\tskipped\tCPF not registered\n"
            "BENS12345678909 Ana Souza.TXT\t12345678909\timported\t2\n"
            "Importados: 1\nArquivos de CPF não cadastrado: 1\n");
  decl::Declaration d = o.load(kCpf);
  ASSERT_EQ(d.IMP04.size(), 2u);
  EXPECT_EQ(d.IMP04[1].I7_4, Decimal(50));

  // A list without an item of the taxpayer does not empty his assets, and is refused (exit 1),
  // as text and as XML.
  o.write("BENS12345678909 Ana Souza.TXT", heading());
  EXPECT_EQ(o.run({"import", "bens", "--from", o.origin, "--format", "txt", "--mode", "2"}, &out, &err),
            shell::BATCH_SOME_FAILED) << err;
  EXPECT_NE(out.find("failed\tNenhum bem do CPF"), std::string::npos) << out;
  EXPECT_EQ(o.load(kCpf).IMP04.size(), 2u);
  o.write("Bens12345678909.xml", "<bens></bens>");
  EXPECT_EQ(o.run({"import", "bens", "--from", o.origin, "--format", "xml"}, &out, &err), shell::BATCH_SOME_FAILED);
  EXPECT_NE(out.find("failed\tNenhum bem do CPF"), std::string::npos) << out;
  EXPECT_EQ(o.load(kCpf).IMP04.size(), 2u);

  // An XML list that cannot be read changes nothing.
  o.write("Bens12345678909.xml", "<bens><item CPF=\"12345678909\" nItem=\"1\">");
  EXPECT_EQ(o.run({"import", "bens", "--from", o.origin, "--format", "xml"}, &out, &err), shell::BATCH_SOME_FAILED);
  EXPECT_EQ(o.load(kCpf).IMP04.size(), 2u);

  o.write("12345678909leao.TXT", "\xEF\xBB\xBF" "03;Fulano;11144477735;1.500,00;\n04;Fulano;11144477735;150000;\n99\n");
  o.write("98765432100Leao.txt", "03;Fulano;11144477735;1.500,00;\n99\n");
  ASSERT_EQ(o.run({"import", "leao", "--from", o.origin}, &out, &err), shell::BATCH_OK) << err;
  EXPECT_EQ(out,
            "98765432100Leao.txt\tskipped\tCPF not registered\n"
            "12345678909leao.TXT\t12345678909\timported\t2\n"
            "Feitos    2 lançamentos\nArquivos de CPF não cadastrado: 1\n");
  ASSERT_EQ(o.run({"import", "leao", "--from", o.origin, "--cpf", kCpf}, &out, &err), shell::BATCH_OK) << err;
  EXPECT_EQ(out,
            "98765432100Leao.txt\tskipped\tCPF not registered\n"
            "12345678909leao.TXT\t12345678909\timported\t0\n"
            "Feitos    0 lançamentos\nArquivos de CPF não cadastrado: 1\n");
  EXPECT_NE(err.find("já lançado"), std::string::npos);
  EXPECT_EQ(o.load(kCpf).IMP02.size(), 2u);

  // A list saved as UTF-16 is refused naming the file, never with its raw bytes.
  std::string wide = "\xFF\xFE";
  for (char ch : std::string("06;Fulano;11144477735;1.500,00;\r\n99\r\n")) wide += std::string{ch, '\0'};
  o.write("12345678909leao.TXT", wide);
  EXPECT_EQ(o.run({"import", "leao", "--from", o.origin, "--cpf", kCpf}, &out, &err), shell::BATCH_SOME_FAILED);
  EXPECT_NE(out.find("12345678909leao.TXT\t12345678909\tfailed\tO arquivo 12345678909leao.TXT não é um arquivo texto"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find('\0'), std::string::npos);
  EXPECT_EQ(o.load(kCpf).IMP02.size(), 2u);
}

TEST(PlainBatch, AuxiliaryTablesCopiedUnderExclusiveOpens) {
  Office o;
  std::string out, err;
  EXPECT_EQ(o.run({"import", "aux", "--from", o.origin}, &out, &err), shell::BATCH_CANNOT_RUN);
  // Last year's list: a table with one row of its own.
  {
    Terminal t(o.origin);
    auto made = xbase::Table::create(t.s.env, o.origin + "/AUXFON.DBF", {{"NOME", 'C', 20, 0}});
    ASSERT_TRUE(made);
    ASSERT_TRUE((*made)->append_blank());
    ASSERT_TRUE((*made)->set_text(0, "Fonte antiga"));
    ASSERT_TRUE((*made)->commit());
    ASSERT_TRUE((*made)->close());
  }
  std::ofstream(o.data + "/AUXFON.CDX") << "stale";
  // The data folder's own list (made by init) held by another terminal: nothing copied.
  store::testing::OtherProcess other([&](store::testing::OtherProcess::Child& c) {
    auto t = xbase::Table::open(xbase::Env::posix(), o.data + "/AUXFON.DBF", xbase::Share::SHARED);
    c.ready(bool(t));
    c.until_released();
  });
  ASSERT_TRUE(other.ready());
  EXPECT_EQ(o.run({"import", "aux", "--from", o.origin}, &out, &err), shell::BATCH_SOME_FAILED);
  EXPECT_NE(err.find("AUXFON.DBF em uso"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::exists(o.data + "/AUXFON.CDX"));
  other.release();
  ASSERT_EQ(o.run({"import", "aux", "--from", o.origin}, &out, &err), shell::BATCH_OK) << err;
  EXPECT_EQ(out, "AUXFON.DBF\tcopied\nArquivos copiados:;AUXFON.DBF;\n");
  EXPECT_FALSE(std::filesystem::exists(o.data + "/AUXFON.CDX"));
  auto t = xbase::Table::open(xbase::Env::posix(), o.data + "/AUXFON.DBF", xbase::Share::SHARED, true);
  ASSERT_TRUE(t);
  ASSERT_TRUE((*t)->go_top());
  EXPECT_EQ(trimmed((*t)->text(0)), "Fonte antiga");
}
