// Income statements: folha.txt parsed whole, one statement written into a declaration, and
// the transfer of the staging table with its questions, counts and what stays staged.
#include "import/folha.h"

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
#include "store/abertura.h"
#include "store/store_test_util.h"

using namespace kardo;
using base::Decimal;
using import::Statement;
using store::testing::ScratchDir;
using store::testing::Terminal;

namespace {

std::string trimmed(std::string_view s) { return std::string(base::ALLTRIM(s)); }

// A folha.txt line: the given fields, the rest empty numbers.
std::string line(const std::string& cpf, const std::string& name, const std::string& source, const std::string& cnpj,
                 const std::map<int, std::string>& numbers = {}) {
  std::string out = cpf + ",\"" + name + "\",\"" + source + "\",\"" + cnpj + "\"";
  for (int i = 5; i <= 29; ++i) {
    auto it = numbers.find(i);
    bool text = i >= 17 && i <= 19;
    std::string v = it == numbers.end() ? (text ? "" : "0") : it->second;
    out += "," + (text ? "\"" + v + "\"" : v);
  }
  return out;
}

}  // namespace

TEST(FolhaParse, GoodLinesKeptBadOnesNamed) {
  std::string text = line("12345678909", "Ana \"Tica\" Souza", "Empresa, Ltda", "11222333000181", {{5, "1500.50"}}) + "\r\n" +
                     "12345678909,\"curta\"\r\n" +
                     line("98765432100", "Bruno", "Empresa", "11.222.333/0001-81", {{9, "12a.00"}}) + "\r\n" +
                     line("1234567890", "Dez digitos", "Empresa", "11222333000181") + "\r\n" +
                     "\r\n" +
                     line("111.444.777-35", "Jos\xc3\xa9 Ant\xc3\xb4nio", "Fonte", "11144477735", {{22, "310.25"}, {29, "3.5"}});
  // A doubled quote inside the quotes is one quote; the name above goes in as written.
  text.replace(text.find("\"Tica\""), 6, "\"\"Tica\"\"");
  import::FolhaParse p = import::parse_folha(text);
  ASSERT_EQ(p.statements.size(), 2u);
  ASSERT_EQ(p.refused.size(), 3u);
  EXPECT_EQ(p.refused[0], "linha 2: 2 campos em vez de 29");
  EXPECT_EQ(base::cp850_to_utf8(p.refused[1]), "linha 3: campo 9 (Imposto Retido fonte) não é um número: \"12a.00\"");
  EXPECT_EQ(base::cp850_to_utf8(p.refused[2]), "linha 4: CPF do contribuinte \"1234567890\" não tem 11 dígitos");
  const Statement& a = p.statements[0];
  // The doubled quotes stay inside the field; the plain-letter table then blanks them.
  EXPECT_EQ(trimmed(a.NOMECONTR), "Ana  Tica  Souza");
  EXPECT_EQ(trimmed(a.NOMEFONTE), "Empresa, Ltda");
  EXPECT_EQ(trimmed(a.CNPJFONTE), "11.222.333/0001-81");
  EXPECT_EQ(a.RENDIMENT, Decimal::of(150050, 2));
  const Statement& b = p.statements[1];
  EXPECT_EQ(b.CPF, "11144477735");
  EXPECT_EQ(trimmed(b.NOMECONTR), "Jose Antonio");  // UTF-8 read, then plain letters
  EXPECT_EQ(trimmed(b.CNPJFONTE), "111.444.777-35");
  EXPECT_EQ(b.IRRF13, Decimal::of(31025, 2));
  EXPECT_EQ(b.QTDMES, Decimal::of(35, 1));

  // Code page 1252 when not UTF-8; decimals beyond the field's and widths beyond it refused.
  import::FolhaParse q = import::parse_folha(line("12345678909", "Jo\xe3o", "F", "", {{5, "1.005"}}) + "\n" +
                                             line("12345678909", "Jo\xe3o", "F", "", {{5, "1234567890.00"}}) + "\n" +
                                             line("12345678909", "Jo\xe3o", "F", "", {{5, "-5"}}));
  ASSERT_EQ(q.statements.size(), 1u);
  EXPECT_EQ(trimmed(q.statements[0].NOMECONTR), "Joao");
  EXPECT_EQ(q.statements[0].RENDIMENT, Decimal(-5));
  ASSERT_EQ(q.refused.size(), 2u);
  EXPECT_NE(q.refused[0].find("casas decimais"), std::string::npos);
  EXPECT_NE(q.refused[1].find("grande demais"), std::string::npos);
}

// A CPF or a source's number with wrong check digits never reaches the staging table; a blank
// source is allowed, and the source may be a person.
TEST(FolhaParse, CheckDigitsOfCpfAndSource) {
  struct Case {
    std::string cpf, cnpj;
    const char* refusal;  // part of the refusal, "" when the line is good
  } cases[] = {
      {"12345678909", "11.222.333/0001-81", ""},
      {"12345678909", "11144477735", ""},
      {"12345678909", "", ""},
      {"12345678909", "11.222.333/0001-00", "CNPJ da fonte pagadora \"11.222.333/0001-00\" inválido"},
      {"12345678909", "11144477700", "CNPJ da fonte pagadora"},
      {"12345678909", "1122233300018", "CNPJ da fonte pagadora"},
      {"12345678900", "11222333000181", "CPF do contribuinte \"12345678900\" com dígitos verificadores errados"},
  };
  for (const Case& c : cases) {
    import::FolhaParse p = import::parse_folha(line(c.cpf, "Ana", "Empresa", c.cnpj) + "\n");
    const std::string label = c.cpf + " " + c.cnpj;
    if (*c.refusal == 0) {
      EXPECT_EQ(p.statements.size(), 1u) << label;
      EXPECT_TRUE(p.refused.empty()) << label;
    } else {
      EXPECT_TRUE(p.statements.empty()) << label;
      ASSERT_EQ(p.refused.size(), 1u) << label;
      EXPECT_NE(base::cp850_to_utf8(p.refused[0]).find(std::string("linha 1: ") + c.refusal), std::string::npos)
          << base::cp850_to_utf8(p.refused[0]);
    }
  }
  import::FolhaParse two = import::parse_folha(line("12345678909", "Ana", "E", "11.222.333/0001-00") + "\n" +
                                               line("12345678900", "Bia", "E", "") + "\n" + line("12345678909", "Ana", "E", ""));
  EXPECT_EQ(base::cp850_to_utf8(import::load_box_lines(two)[0]), "Importado    1 contribuinte");
  EXPECT_EQ(base::cp850_to_utf8(import::load_box_lines(two)[1]), "Recusadas     2 linhas");
}

TEST(FolhaParse, LayoutHelpAndMessage) {
  auto l = import::folha_layout_lines();
  ASSERT_EQ(l.size(), 31u);
  EXPECT_EQ(l[0], "Conteudo            Tipo tamanho");
  EXPECT_EQ(l[2], "Cpf do contribuinte  C     11   ");
  EXPECT_EQ(l[6], "Rendimentos          N   12,2   ");
  EXPECT_EQ(l[30], "Quant.de meses RRA   N    5,1   ");
  EXPECT_EQ(import::imported_message(1), "Importado    1 contribuinte");
  EXPECT_EQ(import::imported_message(12), "Importados   12 contribuintes");
}

namespace {

Statement statement(const std::string& source, const std::string& cnpj) {
  Statement s;
  s.CPF = "12345678909";
  s.NOMECONTR = "Ana";
  s.NOMEFONTE = source;
  s.CNPJFONTE = cnpj;
  return s;
}

decl::Declaration taxpayer() {
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  d.vars.CPF = "12345678909";
  return d;
}

std::vector<const store::imp02::Record*> lines_of(const decl::Declaration& d, const std::string& kind) {
  std::vector<const store::imp02::Record*> out;
  for (const auto& r : d.IMP02)
    if (trimmed(r.I1_1) == kind) out.push_back(&r);
  return out;
}

}  // namespace

// The source's line is replaced, not doubled; what else the statement holds lands where its
// kind belongs; a repeated transfer leaves the same rows.
TEST(GravaValor, SourceLineReplacedAndStatementFieldsPlaced) {
  decl::Declaration d = taxpayer();
  store::imp02::Record typed;
  typed.CPF = d.vars.CPF;
  typed.I1_1 = "J";
  typed.I1_2 = "Empresa digitada";
  typed.I1_3 = "11.222.333/0001-81";
  typed.I1_4 = 999;
  typed.I1_401 = 999;
  d.IMP02.push_back(typed);

  Statement s = statement("Empresa", "11.222.333/0001-81");
  s.RENDIMENT = 50000;
  s.IRRETIDO = 4000;
  s.PREVOFICA = 5000;
  s.DECIMO3RO = 4000;
  s.IRRF13 = 300;
  s.PENSAOREC = 1000;
  s.DIARIAS = 700;
  s.VALOUTRO = 200;
  s.OUTROS = "BOLSA";
  s.VALOUTRE = 150;
  s.OUTROSEXC = "PLR";
  s.VALRENRRA = 10000;
  s.VALACAO = 1000;
  s.VALIRFRRA = 500;
  s.VALMOLRRA = 2000;
  s.QTDMES = Decimal::of(125, 1);
  s.PENSAOPAG = 1200;
  s.PREVPRIVA = 800;
  import::GRAVA_VALOR(s, d);
  auto j = lines_of(d, "J");
  ASSERT_EQ(j.size(), 3u);  // allowances, other exempt and other exclusive: three lines
  EXPECT_EQ(trimmed(j[0]->I1_2), "Empresa");
  EXPECT_EQ(j[0]->I1_4, Decimal(50000));
  EXPECT_EQ(j[0]->I1_401, Decimal(0));  // months typed before no longer stand
  EXPECT_EQ(j[0]->I1_39, Decimal(300));  // tax on the 13th salary
  EXPECT_EQ(j[0]->I1_18, Decimal(1000));
  EXPECT_EQ(j[0]->I1_9, Decimal(700));
  EXPECT_EQ(trimmed(j[0]->I1_35), "DIARIAS E AJUDA DE CUSTO");
  EXPECT_EQ(j[1]->I1_9, Decimal(200));
  EXPECT_EQ(trimmed(j[1]->I1_35), "BOLSA");
  EXPECT_EQ(j[2]->I1_34, Decimal(150));
  EXPECT_EQ(trimmed(j[2]->I1_35), "PLR");
  EXPECT_EQ(j[2]->I1_18, Decimal(2000));  // the RRA illness pension on the line written last
  auto a = lines_of(d, "A");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]->I1_4, Decimal(9000));
  EXPECT_EQ(a[0]->I1_5, Decimal(500));
  EXPECT_EQ(a[0]->I1_21, Decimal::of(125, 1));
  EXPECT_EQ(trimmed(a[0]->I1_36), "12");
  ASSERT_EQ(d.IMP06.size(), 2u);
  EXPECT_EQ(d.IMP06[0].I6_3, Decimal(30));
  EXPECT_EQ(trimmed(d.IMP06[0].I6_1), "Empresa");  // no complement: the source's name
  EXPECT_EQ(d.IMP06[1].I6_3, Decimal(38));

  // The same statement again: the same rows.
  std::vector<store::imp02::Record> income = d.IMP02;
  std::vector<store::imp06::Record> payments = d.IMP06;
  import::GRAVA_VALOR(s, d);
  ASSERT_EQ(d.IMP02.size(), income.size());
  for (size_t i = 0; i < income.size(); ++i) {
    EXPECT_EQ(d.IMP02[i].I1_4, income[i].I1_4) << i;
    EXPECT_EQ(d.IMP02[i].I1_9, income[i].I1_9) << i;
    EXPECT_EQ(d.IMP02[i].I1_18, income[i].I1_18) << i;
    EXPECT_EQ(d.IMP02[i].I1_34, income[i].I1_34) << i;
  }
  ASSERT_EQ(d.IMP06.size(), payments.size());

  // A second source adds its own alimony and pension; changing it replaces only its own.
  Statement other = statement("Outra", "11.444.777/0001-61");
  other.RENDIMENT = 100;
  other.PENSAOPAG = 600;
  other.PREVPRIVA = 90;
  other.COMPLENTA = "Maria";
  import::GRAVA_VALOR(other, d);
  other.PENSAOPAG = 650;
  import::GRAVA_VALOR(other, d);
  ASSERT_EQ(d.IMP06.size(), 4u);
  EXPECT_EQ(d.IMP06[0].I6_4, Decimal(1200));
  EXPECT_EQ(trimmed(d.IMP06[2].I6_1), "Maria");
  EXPECT_EQ(d.IMP06[2].I6_4, Decimal(650));
  EXPECT_EQ(d.IMP06[3].I6_4, Decimal(90));
  EXPECT_EQ(lines_of(d, "J").size(), 4u);
}

// Where the other incomes go, by which of them the statement has.
TEST(GravaValor, OtherIncomePlacement) {
  struct Case {
    int allowances, exempt, exclusive;
    size_t lines;
    int main_i9, main_i34;
  } cases[] = {
      {0, 0, 0, 1, 0, 0},   {700, 0, 0, 1, 700, 0}, {0, 200, 0, 1, 200, 0}, {0, 0, 150, 1, 0, 150},
      {0, 200, 150, 2, 200, 0}, {700, 200, 0, 2, 700, 0}, {700, 0, 150, 2, 700, 0},
  };
  for (const Case& c : cases) {
    decl::Declaration d = taxpayer();
    Statement s = statement("Empresa", "11.222.333/0001-81");
    s.RENDIMENT = 1000;
    s.DIARIAS = c.allowances;
    s.VALOUTRO = c.exempt;
    s.OUTROS = "OUTRO";
    s.VALOUTRE = c.exclusive;
    s.OUTROSEXC = "EXCL";
    import::GRAVA_VALOR(s, d);
    const std::string label = std::to_string(c.allowances) + "/" + std::to_string(c.exempt) + "/" + std::to_string(c.exclusive);
    ASSERT_EQ(d.IMP02.size(), c.lines) << label;
    EXPECT_EQ(d.IMP02[0].I1_9, Decimal(c.main_i9)) << label;
    EXPECT_EQ(d.IMP02[0].I1_34, Decimal(c.main_i34)) << label;
    for (const auto& r : d.IMP02) EXPECT_EQ(trimmed(r.I1_3), "11.222.333/0001-81") << label;
  }
}

namespace {

// The office's data folder with folha.txt written in the origin folder beside it.
struct Office : import::testing::Office {
  void folha(const std::string& text) { write("Folha.TXT", text); }
  size_t staged() {
    Terminal t(data);
    EXPECT_TRUE(import::open_folha(t.s));
    auto s = import::staged_statements(t.s);
    return s ? s->size() : 999;
  }
};

}  // namespace

TEST(FolhaBatch, LoadRefusesBadLinesAndAsksBeforeReplacing) {
  Office o;
  std::string out, err;
  EXPECT_EQ(o.run({"import", "folha", "--from", o.origin}, &out, &err), shell::BATCH_CANNOT_RUN);
  EXPECT_NE(err.find("FOLHA.TXT não localizado"), std::string::npos);
  o.folha(line("12345678909", "Ana", "Empresa", "11222333000181", {{5, "100.00"}}) + "\r\n" +
          line("98765432100", "Bruno", "Empresa", "11222333000181", {{5, "1O0.00"}}) + "\r\n");
  EXPECT_EQ(o.run({"import", "folha", "--from", o.origin}, &out, &err), shell::BATCH_SOME_FAILED) << err;
  EXPECT_EQ(out, "Importado    1 contribuinte\nFolha.TXT line 2\trefused\tcampo 5 (Rendimentos) não é um número: \"1O0.00\"\n");
  EXPECT_EQ(o.staged(), 1u);
  // Statements not transferred yet are replaced only when told.
  o.folha(line("12345678909", "Ana", "Empresa", "11222333000181") + "\n" + line("98765432100", "Bruno", "E", "") + "\n");
  EXPECT_EQ(o.run({"import", "folha", "--from", o.origin}, &out, &err), shell::BATCH_CANNOT_RUN);
  EXPECT_NE(err.find("1 comprovantes ainda não transferidos"), std::string::npos) << err;
  EXPECT_EQ(o.staged(), 1u);
  EXPECT_EQ(o.run({"import", "folha", "--from", o.origin, "--replace", "yes"}, &out, &err), shell::BATCH_OK) << err;
  EXPECT_EQ(out, "Importados    2 contribuintes\n");
  EXPECT_EQ(o.staged(), 2u);
  // A file without a good line leaves the staging table as it was.
  o.folha("lixo\n");
  EXPECT_EQ(o.run({"import", "folha", "--from", o.origin, "--replace", "yes"}, &out, &err), shell::BATCH_SOME_FAILED);
  EXPECT_EQ(o.staged(), 2u);
  // A file saved as UTF-16 is refused naming it, with no raw byte of it in the message.
  std::string wide = "\xFF\xFE";
  for (char ch : line("12345678909", "Ana", "Empresa", "11222333000181")) wide += std::string{ch, '\0'};
  o.folha(wide);
  EXPECT_EQ(o.run({"import", "folha", "--from", o.origin, "--replace", "yes"}, &out, &err), shell::BATCH_SOME_FAILED);
  EXPECT_NE(err.find("O arquivo Folha.TXT não é um arquivo texto na página de código esperada"), std::string::npos) << err;
  EXPECT_EQ(err.find('\0'), std::string::npos);
  EXPECT_EQ(o.staged(), 2u);
}

// Known, unknown and invalid CPFs: only transferred statements leave the staging table, the
// taxpayer with two sources is written once with both.
TEST(FolhaBatch, TransferKeepsWhatWasNotWritten) {
  Office o;
  o.registered("12345678909");
  o.folha(line("12345678909", "Ana", "Empresa", "11222333000181", {{5, "100.00"}, {8, "50"}}) + "\n" +
          line("11144477735", "Novo", "Empresa", "11222333000181", {{5, "200.00"}}) + "\n" +
          line("12345678900", "Invalido", "Empresa", "11222333000181") + "\n" +
          line("12345678909", "Ana", "Outra", "11444777000161", {{5, "300.00"}, {8, "70"}}) + "\n");
  std::string out, err;
  // The load refuses the invalid CPF; one typed in the staging table by hand stays there.
  ASSERT_EQ(o.run({"import", "folha", "--from", o.origin}, &out, &err), shell::BATCH_SOME_FAILED) << err;
  EXPECT_NE(out.find("Folha.TXT line 3\trefused\tCPF do contribuinte"), std::string::npos) << out;
  {
    Terminal t(o.data);
    ASSERT_TRUE(import::open_folha(t.s));
    auto staged = import::staged_rows(t.s);
    ASSERT_TRUE(staged);
    std::vector<Statement> rows;
    for (const auto& r : *staged) rows.push_back(r.st);
    Statement typed = rows.back();
    typed.CPF = "12345678900";
    typed.NOMECONTR = base::PADR("Invalido", typed.NOMECONTR.size());
    rows.insert(rows.begin() + 2, typed);
    ASSERT_TRUE(import::replace_staged(t.s, rows));
  }
  // The invalid CPF is for the operator to mend: exit 1.
  ASSERT_EQ(o.run({"import", "folha-transfer"}, &out, &err), shell::BATCH_SOME_FAILED) << err;
  EXPECT_EQ(out,
            "1\t12345678909\ttransferred\n"
            "2\t11144477735\tskipped\tnão cadastrado nas pastas indicadas\n"
            "3\t12345678900\tinvalid\tCPF inválido\n"
            "4\t12345678909\ttransferred\n"
            "read\t4\tskipped\t1\tinvalid\t1\ttransferred\t2\tnew\t0\tremaining\t2\n");
  EXPECT_EQ(o.staged(), 2u);
  decl::Declaration ana = o.load("12345678909");
  ASSERT_EQ(ana.IMP02.size(), 2u);
  EXPECT_EQ(ana.IMP02[1].I1_4, Decimal(300));
  ASSERT_EQ(ana.IMP06.size(), 2u);  // one alimony payment per source

  // Skipping existing CPFs leaves them staged; including the unknown registers it.
  ASSERT_EQ(o.run({"import", "folha-transfer", "--skip-existing", "S", "--unknown", "include"}, &out, &err),
            shell::BATCH_SOME_FAILED)
      << err;
  EXPECT_EQ(out,
            "1\t11144477735\tnew\n"
            "2\t12345678900\tinvalid\tCPF inv\xc3\xa1lido\n"
            "read\t2\tskipped\t0\tinvalid\t1\ttransferred\t0\tnew\t1\tremaining\t1\n");
  decl::Declaration novo = o.load("11144477735");
  EXPECT_EQ(trimmed(novo.vars.NOMECONTR), "Novo");
  EXPECT_EQ(novo.vars.ESTATUS, Decimal(1));
  ASSERT_EQ(novo.IMP02.size(), 1u);
  EXPECT_EQ(novo.IMP02[0].I1_4, Decimal(200));
}

// The five answers for CPFs in no folder, each in its place in one run.
TEST(FolhaTransfer, FiveButtons) {
  struct Case {
    std::vector<import::Unknown> answers;
    std::string kinds;  // per statement: T transferred, N new, S skipped, - not reached
    int asked;
  };
  using U = import::Unknown;
  const std::vector<std::string> cpfs = {"11144477735", "12345678909", "98765432100", "52998224725"};
  Case cases[] = {
      {{U::INCLUDE, U::SKIP, U::INCLUDE, U::SKIP}, "NSNS", 4},
      {{U::INCLUDE_ALL}, "NNNN", 1},
      {{U::SKIP, U::SKIP_ALL}, "SSSS", 2},
      {{U::INCLUDE, U::ABANDON}, "N---", 2},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    Terminal t(dir.path());
    ASSERT_TRUE(import::open_folha(t.s));
    std::vector<Statement> st;
    for (const std::string& cpf : cpfs) {
      Statement x = statement("Empresa", "11.222.333/0001-81");
      x.CPF = cpf;
      x.RENDIMENT = 10;
      st.push_back(x);
    }
    ASSERT_TRUE(import::replace_staged(t.s, st));
    size_t asked = 0;
    import::TransferSettings settings;
    settings.unknown = [&](const Statement&) { return c.answers[asked++]; };
    std::string kinds(cpfs.size(), '-');
    auto counts = import::TRANSFERE(t.s, settings, [&](const import::TransferItem& it) {
      kinds[size_t(it.record - 1)] = "TNSIF"[it.kind];
    });
    ASSERT_TRUE(counts) << counts.status().message();
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(int(asked), c.asked);
    int fresh = int(std::count(c.kinds.begin(), c.kinds.end(), 'N'));
    EXPECT_EQ(counts->fresh, fresh);
    EXPECT_EQ(counts->remaining, int(cpfs.size()) - fresh);
    auto left = import::staged_statements(t.s);
    ASSERT_TRUE(left);
    EXPECT_EQ(int(left->size()), counts->remaining);
    auto lines = import::transfer_box_lines(*counts);
    EXPECT_EQ(lines[0], "De ...........   " + std::to_string(counts->read) + " registros");
    EXPECT_EQ(lines.size(), counts->remaining ? 6u : 5u);
  }
}

// A staging table of an older layout (without the tax on the 13th salary) is rebuilt with the
// current one when opened, its statements kept.
TEST(FolhaTable, OlderLayoutRebuiltKeepingRows) {
  ScratchDir dir;
  {
    std::vector<xbase::FieldDef> old;
    for (const store::FieldSpec& f : Statement::fields())
      if (f.name != "IRRF13") old.push_back({std::string(f.name), f.type, f.width, f.decimals});
    auto t = xbase::Table::create(xbase::Env::posix(), dir.path() + "/FOLHAPG.DBF", old);
    ASSERT_TRUE(t);
    ASSERT_TRUE((*t)->append_blank());
    ASSERT_TRUE((*t)->set_text((*t)->field_index("CPF"), "12345678909"));
    ASSERT_TRUE((*t)->set_number((*t)->field_index("RENDIMENT"), Decimal(1234)));
    ASSERT_TRUE((*t)->commit());
    ASSERT_TRUE((*t)->close());
  }
  Terminal t(dir.path());
  ASSERT_TRUE(import::open_folha(t.s));
  EXPECT_GE(t.s.table(63)->field_index("IRRF13"), 0);
  auto rows = import::staged_statements(t.s);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].CPF, "12345678909");
  EXPECT_EQ((*rows)[0].RENDIMENT, Decimal(1234));
}
