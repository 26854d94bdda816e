/*
 * Tests the letter feature from end to end. It covers the codec that stores a letter's six print
 * settings in an optional header ahead of its text, the letter file name rules, case-insensitive
 * lookup, the save that survives a crash, token merging from a taxpayer's register row and office
 * rates, the printer's paging and wrapping, and a whole print run of the letter kind. The codec
 * tests build headers by hand from kHead, fixed-width digit fields and kTail, so any change to the
 * header layout must be mirrored here. The merge tests share fixture() and rates(), and their
 * expected strings are worked out from those values.
 */
#include "print/letters.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/decl_test_util.h"
#include "decl/demo.h"
#include "decl/workset.h"
#include "store/abertura.h"
#include "store/records.h"
#include "store/store_test_util.h"
#include "xbase/fault_env.h"
#include "xbase/table.h"

namespace kardo::print {
namespace {

using base::Decimal;
using base::operator""_cps;
using store::testing::ScratchDir;
using store::testing::Terminal;

// Parses a decimal literal and dereferences the result with no check, so it is only given
// well-formed constants.
Decimal dec(const char* s) { return *Decimal::parse(s); }
// These marker bytes go around the header, which holds nine characters of three-digit fields
// followed by six characters of two-digit fields.
const std::string kHead = "\xB2\xB3", kTail = "\xB3\xB2";

// Reads a whole file as raw bytes. A missing file gives an empty string rather than an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Overwrites a file with exact bytes. Binary mode keeps the CR LF pairs unchanged.
void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(LetterCodec, HeaderOnlyWhenASettingDiffers) {
  Letter l;
  l.text = "Prezado\r\n";
  EXPECT_EQ(*encode_letter(l), "Prezado\r\n");  // defaults: no header
  // The third argument is a total width: 136 minus the left margin of 5 and the right margin of 0
  // leaves the 131 text columns checked below.
  l.format = *format_from_form(5, 0, 136, 0, 0, 66);
  EXPECT_EQ(l.format.width, 131);
  // One setting that differs from the defaults makes the whole header appear: left 5, right 0 and
  // width 131 as three-digit fields, then page 66, top 0 and bottom 0 as two-digit fields.
  EXPECT_EQ(*encode_letter(l), kHead + "  5  0131" + "66 0 0" + kTail + "Prezado\r\n");
  l.format = new_letter_format();  // "Novo": width 80
  EXPECT_EQ(*encode_letter(l), kHead + "  0  0 80" + "66 0 0" + kTail + "Prezado\r\n");

  // Every setting comes back from the header, not only the margins.
  l.format = {7, 3, 120, 60, 2, 4};
  // Round trip through encode and decode. header is true because a header was found, and
  // bad_header is false because it parsed.
  const Letter back = decode_letter(*encode_letter(l));
  EXPECT_EQ(back.format, l.format);
  EXPECT_EQ(back.text, l.text);
  EXPECT_FALSE(back.bad_header);
  EXPECT_TRUE(back.header);
  // Without the marker the whole file is text.
  EXPECT_EQ(decode_letter("\xB2 texto").text, "\xB2 texto");
}

TEST(LetterCodec, ValuesThatDoNotFitTheHeaderAreRefused) {
  struct Case {
    LetterFormat f;
    const char* says;
  } cases[] = {
      {{0, 0, 1000, 66, 0, 0}, "Largura da linha acima de 999"},
      {{1000, 0, 10, 66, 0, 0}, "Margem Esquerda acima de 999"},
      {{0, 1000, 10, 66, 0, 0}, "Margem Direita acima de 999"},
      {{0, 0, 80, 100, 0, 0}, "Tamanho da Página acima de 99"},
      {{0, 0, 80, 99, 100, 0}, "Margem Superior acima de 99"},
      {{0, 0, 80, 99, 0, 100}, "Margem Inferior acima de 99"},
      {{0, 0, 80, 10, 5, 5}, "Tamanho da Página deve ser maior"},
      {{-1, 0, 80, 66, 0, 0}, "não podem ser negativas"},
      {{0, 0, 0, 66, 0, 0}, "Largura Total deve ser maior"},
  };
  for (const Case& c : cases) {
    // A format that the fixed-width header cannot hold is refused at encode time rather than
    // truncated. Three digits cap the margins and width at 999, and two digits cap the page rows
    // and vertical margins at 99.
    auto bytes = encode_letter(Letter{c.f, "x", false, false, false});
    ASSERT_FALSE(bytes.is_ok()) << c.says;
    // Messages are in code page 850, so the UTF-8 expectation is converted before the search. The
    // message is converted back only to make a failure readable.
    EXPECT_NE(bytes.status().message().find(std::string(base::utf8_to_cp850(c.says))), std::string::npos)
        << base::cp850_to_utf8(bytes.status().message());
  }
  EXPECT_TRUE(format_from_form(0, 0, 999, 0, 0, 99).is_ok());
  // Margins of 10 and 10 taken from a total width of 20 leave zero text columns.
  EXPECT_FALSE(format_from_form(10, 10, 20, 0, 0, 66).is_ok());  // no column left for text
  EXPECT_FALSE(format_from_form(0, 0, 1000, 0, 0, 66).is_ok());

  // A header that cannot be read keeps every byte as text, with the default settings.
  for (std::string bad : {kHead + "  5  0131", kHead + "  x  0131" + "66 0 0" + kTail + "t",
                          kHead + "  0  0 80" + "10 5 5" + kTail + "t"}) {
    // The three inputs are a header cut off after its first fields, a non-digit inside a field,
    // and a page of 10 rows with margins of 5 and 5.
    const Letter l = decode_letter(bad);
    EXPECT_TRUE(l.bad_header);
    EXPECT_EQ(l.text, bad);
    EXPECT_EQ(l.format, LetterFormat{});
  }
}

TEST(LetterCodec, Utf8LettersAreConverted) {
  // Valid UTF-8 is recognised and recoded to code page 850. This turns the two-byte token markers
  // into the single-byte ones the merger looks for.
  const Letter u = decode_letter("Caro \xC2\xABNome\xC2\xBB, ol\xC3\xA1\r\n");
  EXPECT_TRUE(u.from_utf8);
  EXPECT_EQ(u.text, "Caro \xAENome\xAF, ol\xA0\r\n");
  // The conversion also applies to the text that follows a header.
  const Letter h = decode_letter(kHead + "  5  0131" + "66 0 0" + kTail + "\xC2\xABNome\xC2\xBB");
  EXPECT_TRUE(h.from_utf8);
  EXPECT_EQ(h.text, "\xAENome\xAF");
  // Code page 850 (not valid UTF-8) and plain ASCII are kept as they are.
  for (std::string keep : {std::string("Caro \xAENome\xAF, ol\xA0"), std::string("Caro amigo")}) {
    const Letter l = decode_letter(keep);
    EXPECT_FALSE(l.from_utf8);
    EXPECT_EQ(l.text, keep);
  }
}

TEST(LetterFiles, NamesCheckedAndFoundInAnyCase) {
  for (const char* ok : {"CARTA1", "carta1.txt", "AVISO-2"}) EXPECT_TRUE(check_letter_name(ok)) << ok;
  // Refused: empty names, either kind of path separator, parent references, leading or trailing
  // blanks, and control bytes.
  const std::vector<std::string> bad_names = {"", "../CARTA", "a/b", "a\\b", " CARTA", "CARTA ", "..",
                                              "CA\x01RTA", "CA\x7FRTA"};
  for (const std::string& bad : bad_names)
    EXPECT_FALSE(check_letter_name(bad)) << bad;
  // A name without an extension gets .TXT appended. A name with an extension is kept as typed,
  // including its case.
  EXPECT_EQ(letter_file_name("CARTA1"), "CARTA1.TXT");
  EXPECT_EQ(letter_file_name("carta1.txt"), "carta1.txt");

  // The folder holds two letters written in different cases and one file with another extension.
  ScratchDir dir;
  const std::string folder = dir.path() + "/";
  put(folder + "aviso.txt", "a");
  put(folder + "RECIBO.TXT", "r");
  put(folder + "NOTA.DBF", "n");
  // Lookup ignores case and returns the path with the name spelled as it is stored on disk.
  EXPECT_EQ(*find_letter(xbase::Env::posix(), folder, "AVISO"), folder + "aviso.txt");
  EXPECT_EQ(*find_letter(xbase::Env::posix(), folder, "recibo"), folder + "RECIBO.TXT");
  auto missing = find_letter(xbase::Env::posix(), folder, "NADA");
  ASSERT_FALSE(missing.is_ok());
  EXPECT_EQ(missing.status().message(), "Carta não encontrada!"_cps);
  // A name that fails the name check is refused before any lookup is made.
  EXPECT_FALSE(find_letter(xbase::Env::posix(), folder, "../x").is_ok());
  // Only .TXT files are listed, in either case. The expected order puts RECIBO.TXT before
  // aviso.txt, which is byte order, not a case-insensitive order.
  EXPECT_EQ(list_letters(folder), (std::vector<std::string>{"RECIBO.TXT", "aviso.txt"}));
}

TEST(LetterFiles, SaveReopenSaveKeepsAllSixAndACrashKeepsOneWholeLetter) {
  ScratchDir dir;
  const std::string path = dir.path() + "/CARTA.TXT";
  const Letter first{{4, 2, 70, 60, 3, 3}, "Primeira\r\n", false, false, false};
  // Saving, reopening and saving again must reproduce the first file byte for byte, so decoding
  // has to keep every header field and the text unchanged.
  ASSERT_TRUE(write_letter(xbase::Env::posix(), path, first, "01"));
  const std::string saved = slurp(path);
  auto again = read_letter(xbase::Env::posix(), path);
  ASSERT_TRUE(again.is_ok());
  ASSERT_TRUE(write_letter(xbase::Env::posix(), path, *again, "01"));
  EXPECT_EQ(slurp(path), saved);

  const Letter second{{}, "Segunda versao, mais longa\r\n", false, false, false};
  const std::string want = *encode_letter(second);
  // Each pass restores the old file and makes the fault environment fail at a later point of the
  // write. The file must always end up holding either the old letter or the new one in full.
  for (long step = 1;; ++step) {
    put(path, saved);
    xbase::FaultEnv faulty(xbase::Env::posix());
    faulty.fail_at(step);
    const bool ok = write_letter(faulty, path, second, "01").is_ok();
    const std::string now = slurp(path);
    EXPECT_TRUE(now == saved || now == want) << "step " << step;
    // The first pass that succeeds has its failure point beyond the write's last operation, so
    // later steps would test nothing new.
    if (ok) {
      EXPECT_EQ(now, want);
      break;
    }
    // Bounds the loop in case the write never succeeds under fault injection.
    ASSERT_LT(step, 20);
  }
}

// A register row with every merged field set.
store::imp09::Record fixture() {
  // Values are padded to their field widths and some carry blanks. This lets the merge tests show
  // trimming, the CPF, CEP, phone and title masks, dates written day first, and an empty TelSecr.
  store::imp09::Record r;
  r.CPF = "12345678909";
  r.NOMECONTR = base::PADR("MARIA DA SILVA", 53);
  r.TIPOEND = base::PADR("RUA", 11);
  r.ENDERECO = base::PADR("DAS FLORES", 37);
  r.NUMERO = "  12  ";
  r.COMPLEM = base::PADR("AP 3", 21);
  r.BAIRRO = base::PADR("CENTRO", 20);
  r.CEP = "01310100 ";
  r.MUNICIPIO = base::PADR("SAO PAULO", 30);
  r.UF = "SP";
  r.NOVOEND = "S";
  r.EMAIL = base::PADR("maria@exemplo.com.br", 40);
  r.DDDTEL = "011 ";
  r.TELEFO = "33334444 ";
  r.DDDFAX = "021 ";
  r.NROFAX = "987654321";
  r.TELCELU = "912345678";
  r.TELSECR = "";
  r.TITULO = "1234567890123";
  r.NASCIMENTO = base::Date(1970, 3, 9);
  // With the rates of rates(), 3661 seconds and 50000 bytes give fees of 244,06 and 150,00, and
  // these feed the fee tokens.
  r.TEM_USO = 3661;
  r.TAM_USO = 50000;
  r.VALOREC = dec("1500.00");
  r.IMPPGRE = dec("1234.56");
  r.QTD_QUOTA = 3;
  r.RECIBOATU = "123456789012";
  r.RECIBOANT = "210987654321";
  r.CPFCONJU = "98765432100";
  r.ESTATUS = 7;
  r.BANCO = "001";
  r.AGENCIA = "12345X";
  r.CONTACO = base::PADR("998877", 15);
  r.SENACESSO = "SENHA123";
  r.CODACESSO = "COD456";
  r.NOMEAG = base::PADR("OPERADORA", 22);
  r.EMPRESA = base::PADR("EMPRESA X", 40);
  r.REGPROF = "CRM 1234";
  r.NIT_TIT = "12345678901";
  r.VALIDSENA = base::Date(2019, 12, 31);
  r.DENTREGA = base::Date(2019, 4, 30);
  return r;
}
store::define::Record rates() {
  store::define::Record office;
  // The expected fees show how these rates apply: 50000 bytes at 3.00 give 150,00 (per thousand
  // bytes), and 3661 s at 4.00 give 244,06 (per minute).
  office.VAL_SEG = dec("4.00");
  office.VAL_BYTE = dec("3.00");
  office.VAL_MIN = dec("120.00");
  return office;
}

// Wraps a field name in the single-byte token markers that merge_letter replaces.
std::string tok(const char* name) { return std::string("\xAE") + name + "\xAF"; }

TEST(LetterMerge, EveryTokenForAFixtureRow) {
  const store::imp09::Record r = fixture();
  const store::define::Record office = rates();
  const MergeSource src{r, office};
  const std::pair<const char*, const char*> cases[] = {
      {"CPF", "123.456.789-09"},
      {"Nome", "MARIA DA SILVA"},
      {"TipoEnd", "RUA"},
      {"Logradouro", "DAS FLORES"},
      {"Numero", "12"},
      {"Complemento", "AP 3"},
      {"Bairro", "CENTRO"},
      {"CEP", "01310-100"},
      {"Municipio", "SAO PAULO"},
      {"Estado", "SP"},
      {"MudouEnd", "S"},
      {"Email", "maria@exemplo.com.br"},
      {"Telefone", "0113333-4444"},
      {"FAX", "02198765-4321"},
      {"Celular", "91234-5678"},
      {"TelSecr", ""},
      {"Titulo", "12345678901-23"},
      {"Nascimento", "09/03/1970"},
      {"Tempo", "00D01h01m"},
      {"Area", "50.000"},
      {"ValorTempo", "244,06"},  // 3661 s / 60 × 4.00, truncated to cents
      {"ValorArea", "150,00"},
      {"CustoDecl", "394,06"},
      {"ValorCobrar", "1.500,00"},
      {"Imposto", "Imposto 1.234,56"},
      {"NroQuotas", "3"},
      {"NroRecibo", "123456789012"},
      {"ReciboAnt", "210987654321"},
      {"CpfConjuge", "987.654.321-00"},
      {"Estatus", "7"},
      {"Banco", "001"},
      {"Agen/Conta", "Ag. 12345-X CC 998877"},
      {"Senha", "SENHA123"},
      {"Codigo", "COD456"},
      {"Operador", "OPERADORA"},
      {"Empresa", "EMPRESA X"},
      {"Reg.Prof", "CRM 1234"},
      {"NIT", "12345678901"},
      {"VenceSenha", "31/12/2019"},
      {"DataEntrega", "30/04/2019"},
  };
  // The table has to list every merge field in the order of merge_fields(), so a field added
  // without a case here fails the size check.
  ASSERT_EQ(std::size(cases), merge_fields().size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_STREQ(merge_fields()[i].token, cases[i].first);
    // Each token is merged on its own, so the expected result is the field's formatted value with
    // no surrounding text.
    EXPECT_EQ(merge_letter(tok(cases[i].first), src), cases[i].second) << cases[i].first;
  }
}

TEST(LetterMerge, TaxFormsFeesAndTypedText) {
  store::imp09::Record r = fixture();
  const store::define::Record office = rates();
  // The tax and fee cases below change r after src has been built, and the merged results follow
  // those changes.
  const MergeSource src{r, office};
  struct Case {
    const char* tax;
    const char* says;
  } taxes[] = {{"1234.56", "Imposto 1.234,56"}, {"-98.70", "Devolucao 98,70"}, {"0", "Isento "}};
  // A positive tax merges as Imposto, a negative one as Devolucao with its absolute value, and
  // zero as Isento with a trailing blank.
  for (const Case& c : taxes) {
    r.IMPPGRE = dec(c.tax);
    EXPECT_EQ(merge_letter(tok("Imposto"), src), c.says);
  }
  // Below the minimum, then without working time: the declaration was not made.
  r.TEM_USO = 60, r.TAM_USO = 1000;
  EXPECT_EQ(merge_letter(tok("CustoDecl"), src), "120,00");
  r.TEM_USO = 0;
  // With no working time, the time fee and the declaration cost merge as empty, but the size fee
  // is still shown.
  EXPECT_EQ(merge_letter(tok("ValorTempo") + "|" + tok("ValorArea") + "|" + tok("CustoDecl"), src), "|3,00|");

  // The editor's token with its blanks; only the token is replaced.
  EXPECT_EQ(merge_token(2), " \xAENome\xAF ");
  EXPECT_EQ(merge_token(0), "");
  EXPECT_EQ(merge_token(41), "");
  EXPECT_EQ(merge_letter("Caro" + merge_token(2) + ",", src), "Caro MARIA DA SILVA ,");
  // Mistyped tokens, lone guillemets and a token after them.
  const std::string typed = "A " + tok("nome") + " B \xAE C " + tok("Nome") + " \xAF D";
  EXPECT_EQ(merge_letter(typed, src), "A " + tok("nome") + " B \xAE C MARIA DA SILVA \xAF D");
  // A marker is not closed across a line break, so the token on the next line still merges.
  EXPECT_EQ(merge_letter("\xAE\r\n" + tok("Estado"), src), "\xAE\r\nSP");
}

// The rows of each page of a print file.
std::vector<std::vector<std::string>> pages_of(const std::string& text) {
  // Starts with one page so that rows before any form feed land on page one. A row that begins
  // with a form feed opens a new page and loses that byte. Each step skips the CR LF, and the loop
  // ends once pos passes the end.
  std::vector<std::vector<std::string>> pages(1);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find("\r\n", pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    if (!line.empty() && line[0] == '\f') pages.emplace_back(), line.erase(0, 1);
    pages.back().push_back(line);
    pos = nl + 2;
  }
  return pages;
}

TEST(LetterPrint, MarginsPagesWrapAndLettersFollowing) {
  std::string text;
  for (int i = 1; i <= 70; ++i) text += "L" + std::to_string(i) + "\r\n";
  Report r;
  // Left margin 2, width 80, a 66-row page with 3 top and 3 bottom rows. The first letter row
  // therefore sits at index 3, after three blank rows.
  print_letter(r, {2, 0, 80, 66, 3, 3}, text);
  r.eject(), r.finish();
  auto pages = pages_of(r.text());
  ASSERT_GE(pages.size(), 2u);
  EXPECT_EQ(pages[0][3], "  L1");
  EXPECT_EQ(pages[0][59], "  L57");  // the row reaches 60 = 66 − 3 − 3: a blank row, a new page
  EXPECT_EQ(pages[0].size(), 60u);
  // The second page repeats the three-row top margin, so L58 again sits at index 3.
  EXPECT_EQ(pages[1][2], "");
  EXPECT_EQ(pages[1][3], "  L58");

  // Wrapped at the width at a blank; a longer word is cut; empty lines kept.
  Report w;
  // Left margin 5 and 10 text columns. "aaaa bbbb" takes 9 columns, so cccc moves to the next row,
  // and the 14-letter word is cut after 10.
  print_letter(w, {5, 0, 10, 66, 0, 0}, "aaaa bbbb cccc\r\n\r\nabcdefghijklmn\r\n");
  w.finish();
  EXPECT_EQ(pages_of(w.text())[0],
            (std::vector<std::string>{"     aaaa bbbb", "     cccc", "", "     abcdefghij", "     klmn"}));

  // Two taxpayers' letters follow one another on the page.
  Report two;
  // The top margin of 2 is applied only at the start of the page, and the second letter carries on
  // in the next row of the same page.
  print_letter(two, {0, 0, 80, 66, 2, 0}, "Um\r\nDois\r\n");
  print_letter(two, {0, 0, 80, 66, 2, 0}, "Tres\r\n");
  two.finish();
  EXPECT_EQ(pages_of(two.text())[0], (std::vector<std::string>{"", "", "Um", "Dois", "Tres"}));
  Report none;
  // An empty letter with default settings prints nothing at all, not even margin rows.
  print_letter(none, {}, "");
  none.finish();
  EXPECT_EQ(none.text(), "");
}

TEST(LetterRun, KindEightPrintsEachChosenTaxpayer) {
  ScratchDir dir;
  std::vector<std::string> cpfs;
  {
    Terminal t(dir.path());
    for (uint32_t i = 0; i < 2; ++i) {
      decl::Declaration d = decl::make_demo_declaration(31, i);
      ASSERT_TRUE(decl::SALVATUDO(t.s, d, {}, {}));
      cpfs.push_back(d.vars.CPF);
    }
  }
  put(dir.path() + "/aviso.txt", "Caro " + tok("Nome") + ",\r\nCPF " + tok("CPF") + "\r\n");
  Terminal t(dir.path());
  RunSettings rs;
  rs.sel = {LETTER, 1, 1, INDIVIDUAL};
  // The option names the letter in capitals, and the case-insensitive lookup finds aviso.txt.
  rs.options["letter"] = "AVISO";
  auto run = run_print(t.s, built_kinds(), rs, Chosen{.cpfs = cpfs, .name_order = false, .group = {}});
  ASSERT_TRUE(run.is_ok()) << run.status().message();
  // A run over several chosen taxpayers reports a single outcome for the whole print.
  ASSERT_EQ(run->outcomes.size(), 1u);
  EXPECT_EQ(run->outcomes[0].state, Outcome::PRINTED);
  const std::string printed = slurp(run->file);
  for (const std::string& cpf : cpfs) {
    // Rebuilds the 999.999.999-99 CPF mask to find each taxpayer's merged line.
    const std::string shown = cpf.substr(0, 3) + "." + cpf.substr(3, 3) + "." + cpf.substr(6, 3) + "-" + cpf.substr(9);
    EXPECT_NE(printed.find("CPF " + shown), std::string::npos) << shown;
  }
  // No token marker may remain after the merge.
  EXPECT_EQ(printed.find('\xAE'), std::string::npos);

  // A missing letter does not make the run call fail. It shows up as a FAILED outcome that carries
  // the lookup message.
  rs.options["letter"] = "NADA";
  auto missing = run_print(t.s, built_kinds(), rs, Chosen{.cpfs = cpfs, .name_order = false, .group = {}});
  ASSERT_TRUE(missing.is_ok());
  ASSERT_EQ(missing->outcomes.size(), 1u);
  EXPECT_EQ(missing->outcomes[0].state, Outcome::FAILED);
  EXPECT_NE(missing->outcomes[0].reason.find("Carta não encontrada!"_cps), std::string::npos);
}

}  // namespace
}  // namespace kardo::print
