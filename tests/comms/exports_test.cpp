// File exports: the whole tables as delimited text read back by a strict CSV reader, and the
// per-taxpayer asset lists read back by the asset-list import's readers.
#include <gtest/gtest.h>

#include <filesystem>

#include "comms/comms_fixture.h"
#include "comms/exports.h"
#include "import/plain_files.h"

namespace kardo::comms {
namespace {

using base::Date;
using base::Decimal;
using store::imp04::Record;
using testing::Office;
using testing::RegisterRow;
using testing::slurp;

// Only the CPF and the name are set. Every other field keeps its RegisterRow default: empty texts,
// fee "0", not marked.
RegisterRow named(const std::string& cpf, const std::string& name) {
  RegisterRow r;
  r.cpf = cpf, r.name = name;
  return r;
}

// The parse result is dereferenced unchecked, so only literal valid numbers are passed in.
Decimal dec(const char* s) { return *Decimal::parse(s); }
std::string cp(const std::string& utf8, size_t width) { return base::PADR(base::utf8_to_cp850(utf8), width); }

// RFC 4180 without leniency: a field is quoted (a quote inside doubled) or holds no quote at
// all; nullopt for anything else.
std::optional<std::vector<std::string>> strict_csv(const std::string& line) {
  // Fields are read left to right and one comma is consumed after each field. For example,
  // `"a""b",c` gives `a"b` and `c`, an empty line gives one empty field, and a trailing comma
  // gives a last empty field.
  std::vector<std::string> out;
  size_t i = 0;
  for (;;) {
    std::string f;
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return std::nullopt;
        if (line[i] == '"') {
          // A doubled quote inside a quoted field stands for one quote. A single quote ends the
          // field.
          if (i + 1 < line.size() && line[i + 1] == '"') f += '"', i += 2;
          else {
            ++i;
            break;
          }
        } else {
          f += line[i++];
        }
      }
    } else {
      while (i < line.size() && line[i] != ',') {
        // A quote inside an unquoted field makes the whole line invalid.
        if (line[i] == '"') return std::nullopt;
        f += line[i++];
      }
    }
    out.push_back(f);
    if (i == line.size()) return out;
    // After a closing quote, only a comma or the end of the line may follow. For example, `"a"b`
    // is refused.
    if (line[i] != ',') return std::nullopt;
    ++i;
  }
}

std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  // Every line must end in CR LF. Text after the last CR LF fails the test and is dropped, and
  // empty text gives no lines.
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    if (end == std::string::npos) break;
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// The row goes into slot 4 of whatever folder LOCARQ names at the time. The slot is closed
// afterwards so that a later switch of folder takes effect.
void add_asset(store::Session& s, const Record& r) {
  ASSERT_TRUE(store::ABERTURA(s, 4));
  xbase::Table& t = *s.table(4);
  ASSERT_TRUE(t.begin_append());
  ASSERT_TRUE(store::write_record(t, r));
  ASSERT_TRUE(t.commit());
  s.close_slot(4);
}

// The CPF is padded but not converted, since it holds only digits. The description is converted to
// code page 850 and padded to 512.
Record asset(const std::string& cpf, int item, int code, const std::string& description) {
  Record r;
  r.CPF = base::PADR(cpf, 11);
  r.I7_1 = item;
  r.I7_5 = code;
  r.I7_2 = cp(description, 512);
  r.I7_8 = "105";
  return r;
}

// A house worth 150,000,000.00 with its whole address and no district, a car abroad, an
// aircraft, a bank account with the bank's CNPJ.
std::vector<Record> assets_of(const std::string& cpf) {
  Record house = asset(cpf, 1, 11, "CASA NA PRAIA");
  // I7_9 copies I7_3, and I7_4 holds the 150,000,000.00 that the XML test expects in
  // ExercicioAtual.
  house.I7_3 = dec("120000000.00"), house.I7_4 = dec("150000000.00"), house.I7_9 = house.I7_3;
  house.ENDEIMO = cp("RUA DAS FLORES", 30), house.NUMIMO = cp("12", 6), house.COMPIMO = cp("APTO 3", 30);
  house.CEPIMO = "01310100", house.MUNICIMO = cp("SAO PAULO", 30), house.UFIMO = "SP";
  house.REG_IPTU = cp("0123456789", 20), house.DATA_IMO = Date(2001, 5, 17), house.AREAIMO = dec("250.5");
  house.UNIDADE = "M", house.REGISTRO = "S", house.MATRICU = cp("M-77", 40), house.LIVRORG = cp("L2", 40);
  house.CARTORIO = cp("PRIMEIRO OFICIO", 40);
  Record car = asset(cpf, 2, 21, "AUTOMOVEL NA ARGENTINA");
  // The car's I7_4 (35000.00) differs from its I7_3 and I7_9 (40000.00), so a swap of these fields
  // would show up in the comparison.
  car.I7_7 = "S", car.I7_8 = "063", car.I7_4 = dec("35000.00"), car.I7_3 = car.I7_9 = dec("40000.00");
  car.RENAVAM = cp("12345678901", 11);
  Record plane = asset(cpf, 3, 22, "AERONAVE");
  // carried compares decimals through text(2), so values such as 1.15 and 0.29 must come back with
  // their exact cents.
  plane.REG_AVI = cp("PT-ABC", 30), plane.I7_4 = plane.I7_3 = plane.I7_9 = dec("1.15");
  Record account = asset(cpf, 4, 61, "CONTA CORRENTE");
  account.REG_AVI = cp("BANCO EXEMPLO", 30), account.AGENCBAN = "0123", account.CONTABAN = cp("45678", 13);
  // DVBAN keeps a trailing blank, and carried trims it. The CNPJ is written unformatted here,
  // while the XML test expects it formatted.
  account.DVBAN = "9 ", account.CPF_CNPJ = cp("11222333000181", 18), account.I7_4 = dec("0.29");
  return {house, car, plane, account};
}

// The fields an asset list carries, as text, to compare what was written with what was read.
std::vector<std::string> carried(const Record& r, bool all) {
  // Texts are trimmed. I7_3 and I7_4 get two decimals, AREAIMO one (250.5 gives "250.5"), and
  // dates go through DTOC. With `all`, seven more fields are appended for the full list.
  auto t = [](const std::string& v) { return std::string(base::ALLTRIM(v)); };
  std::vector<std::string> f = {t(r.CPF), r.I7_1.text(0), t(r.I7_2), r.I7_3.text(2), r.I7_4.text(2), r.I7_5.text(0),
                                t(r.ENDEIMO), t(r.NUMIMO), t(r.COMPIMO), t(r.BAIRIMO), t(r.CEPIMO), t(r.MUNICIMO),
                                t(r.UFIMO), t(r.I7_7), t(r.I7_8), t(r.REG_IPTU), t(r.REG_NIRF), r.DATA_IMO.DTOC(),
                                r.AREAIMO.text(1), t(r.UNIDADE), t(r.REGISTRO), t(r.MATRICU), t(r.LIVRORG), t(r.CARTORIO)};
  if (all)
    for (const std::string* v : {&r.REG_AVI, &r.RENAVAM, &r.REG_BAR, &r.AGENCBAN, &r.CONTABAN, &r.DVBAN, &r.CPF_CNPJ})
      f.push_back(t(*v));
  return f;
}

TEST(AssetLists, TextAndXmlReadBackAsWritten) {
  const std::string cpf = "11144477735";
  std::vector<Record> items = assets_of(cpf);
  // Item 1 gets an accented description only for the text form. It is reset to plain ASCII before
  // the XML export.
  items[1].I7_2 = cp("AUTOMÓVEL NA ARGENTINA", 512);  // accents survive the text form

  // With its second argument false, the text export carries all four items. With true, it carries
  // only the house, which is compared without the seven extra fields.
  auto all = import::LE_TXT(asset_list_txt(items, false), cpf, 2);
  ASSERT_EQ(all.refusal, "");
  ASSERT_EQ(all.items.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(carried(all.items[i], true), carried(items[i], true)) << i;

  auto properties = import::LE_TXT(asset_list_txt(items, true), cpf, 1);
  ASSERT_EQ(properties.refusal, "");
  ASSERT_EQ(properties.items.size(), 1u);
  EXPECT_EQ(carried(properties.items[0], false), carried(items[0], false));

  items[1].I7_2 = cp("AUTOMOVEL NA ARGENTINA", 512);  // the XML's texts are plain ASCII
  const std::string xml = asset_list_xml(items);
  auto read = import::LE_XML(xml, cpf);
  ASSERT_EQ(read.refusal, "");
  ASSERT_EQ(read.items.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(carried(read.items[i], true), carried(items[i], true)) << i;
  // The house has no district, and the XML writes "..." for it. Its I7_4 of 150000000.00 appears
  // as 150.000.000,00.
  EXPECT_NE(xml.find(" bairro=\"...\""), std::string::npos);
  EXPECT_NE(xml.find(" ExercicioAtual=\"150.000.000,00\""), std::string::npos);
  EXPECT_NE(xml.find(" Renavam=\"12345678901\""), std::string::npos);
  // The account's unformatted CNPJ appears as 11.222.333/0001-81. The closing tags right after it
  // show that it is the last attribute of the last item.
  EXPECT_NE(xml.find(" CnpjCPF=\"11.222.333/0001-81\"></item></bens>"), std::string::npos);
}

// Only the CPF's digits are kept, so "111.444.777-35" gives 11144477735. The name loses its
// accents and spaces and also drops "da", "../../etc" and "/". An empty name leaves just the CPF.
TEST(AssetLists, FileNames) {
  struct Case {
    const char* cpf;
    const char* name;
    const char* file;
  } cases[] = {
      {"11144477735", "José da Conceição", "Bens11144477735JoseConceicao.txt"},
      {"11144477735", "Maria", "Bens11144477735Maria.txt"},
      {"111.444.777-35", "Ana ../../etc Lima/X", "Bens11144477735AnaLimaX.txt"},
      {"11144477735", "", "Bens11144477735.txt"},
  };
  // Names are passed in code page 850, as they are stored in the register.
  for (const Case& c : cases) EXPECT_EQ(asset_list_name(c.cpf, base::utf8_to_cp850(c.name), false), c.file) << c.name;
  EXPECT_EQ(asset_list_name("11144477735", "ANA LIMA", true), "Bens11144477735ANALIMA.xml");
}

TEST(AssetLists, EveryTaxpayerOfAnotherFolderWithAssetsTheCurrentKept) {
  Office o;
  testing::ScratchDir dest;
  // The taxpayers live in the other folder of the list.
  const std::string keep = o.t.s.folders.LOCARQ;
  // Both taxpayers are registered only in the second folder. Only José gets assets, which are
  // added there by switching LOCARQ and then restoring it.
  testing::add_register_row(o.t.s, named("11144477735", "José da Conceição"), o.other);
  testing::add_register_row(o.t.s, named("52998224725", "Ana Lima"), o.other);
  o.t.s.folders.LOCARQ = o.other + "/";
  for (const Record& r : assets_of("11144477735")) add_asset(o.t.s, r);
  o.t.s.folders.LOCARQ = keep;

  std::vector<AssetExportItem> seen;
  // Exporting from a folder other than the current one must leave LOCARQ as it was. The callback
  // is called once per taxpayer in register order.
  ASSERT_TRUE(export_asset_lists(o.t.s, o.other, dest.path(), {}, AssetFormat::XML, false, {},
                                 [&](const AssetExportItem& i) { seen.push_back(i); }));
  EXPECT_EQ(o.t.s.folders.LOCARQ, keep);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, dest / "Bens11144477735JoseConceicao.xml");
  EXPECT_EQ(seen[0].assets, 4);
  // Ana has no assets, so she gets no file and the reason "sem bens".
  EXPECT_EQ(seen[1].path, "");
  EXPECT_EQ(seen[1].why, "sem bens");
  EXPECT_EQ(import::LE_XML(slurp(seen[0].path), "11144477735").items.size(), 4u);

  // Only the CPFs asked for; Esc between taxpayers stops.
  seen.clear();
  // The CPF list limits the export to one taxpayer. The TXT form with `true` carries only the
  // house, so reading it back gives one item.
  ASSERT_TRUE(export_asset_lists(o.t.s, o.other, dest.path(), {"11144477735"}, AssetFormat::TXT, true, {},
                                 [&](const AssetExportItem& i) { seen.push_back(i); }));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(import::LE_TXT(slurp(dest / "Bens11144477735JoseConceicao.txt"), "11144477735", 1).items.size(), 1u);
  // A cancel callback returning true stops the export with CANCELLED.
  auto stopped = export_asset_lists(o.t.s, o.other, dest.path(), {}, AssetFormat::TXT, true, [] { return true; }, {});
  EXPECT_EQ(stopped.code(), base::Code::CANCELLED);
}

TEST(TableExports, DelimitedRowsReadByAStrictReader) {
  Office o;
  // The export writes into LOCTRAB, so it is pointed at a scratch subfolder that is created first.
  o.t.s.folders.LOCTRAB = (o.data / "trab") + "/";
  std::filesystem::create_directories(o.t.s.folders.LOCTRAB);
  // The quotes in the name and the comma in the street force quoted fields, which strict_csv must
  // read back exactly.
  RegisterRow maria = named("11144477735", "Maria \"Mary\" da Conceição");
  maria.street = "A, B e C";
  testing::add_register_row(o.t.s, maria);
  Record house = assets_of("11144477735")[0];
  house.FLAG1 = true;
  add_asset(o.t.s, house);
  add_asset(o.t.s, assets_of("11144477735")[3]);

  auto reg = export_table(o.t.s, *table_export("cadastro"));
  ASSERT_TRUE(reg) << reg.status().message();
  EXPECT_EQ(*reg, o.t.s.folders.LOCTRAB + "Cadastro.txt");
  auto lines = crlf_lines(slurp(*reg));
  ASSERT_EQ(lines.size(), 1u);
  auto f = strict_csv(lines[0]);
  ASSERT_TRUE(f) << lines[0];
  size_t columns = 0;
  // Memo fields (type 'M') are not exported, so the expected column count is the number of
  // register fields of any other type.
  for (const auto& field : store::imp09::kFields) columns += field.type != 'M';
  EXPECT_EQ(f->size(), columns);
  EXPECT_EQ((*f)[0], "11144477735");
  EXPECT_EQ((*f)[2], base::utf8_to_cp850("Maria \"Mary\" da Conceição"));  // code page 850 kept
  EXPECT_EQ((*f)[4], "A, B e C");

  auto bens = export_table(o.t.s, *table_export("bens"));
  ASSERT_TRUE(bens);
  lines = crlf_lines(slurp(*bens));
  ASSERT_EQ(lines.size(), 2u);
  auto b = strict_csv(lines[0]);
  ASSERT_TRUE(b) << lines[0];
  // The index into the row is the field's position in kFields. This lookup therefore holds only
  // while no earlier field is left out of the row.
  auto at = [&](const char* field) {
    for (size_t i = 0; i < std::size(store::imp04::kFields); ++i)
      if (store::imp04::kFields[i].name == std::string_view(field)) return (*b)[i];
    return std::string("?");
  };
  // Decimals are written with a point and their fixed places. The date 2001-05-17 is written as
  // 20010517, a true FLAG1 as "T", and an empty district as an empty field.
  EXPECT_EQ(at("I7_4"), "150000000.00");
  EXPECT_EQ(at("AREAIMO"), "250.5");
  EXPECT_EQ(at("DATA_IMO"), "20010517");
  EXPECT_EQ(at("FLAG1"), "T");
  EXPECT_EQ(at("BAIRIMO"), "");
  // An unknown export name gives no export. The list holds seven exports.
  EXPECT_FALSE(table_export("outra"));
  EXPECT_EQ(table_exports().size(), 7u);
}

}  // namespace
}  // namespace kardo::comms
