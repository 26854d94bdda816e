// A small chart of accounts and a registered taxpayer in a scratch folder, for the cash-book
// tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/xtext.h"
#include "cashbook/chart.h"
#include "cashbook/entries.h"
#include "decl/declaration.h"
#include "decl/workset.h"
#include "store/store_test_util.h"
#include "xbase/table.h"

namespace kardo::cashbook::testing {

// A scratch folder in memory (/dev/shm) where the machine has one, else in the temporary
// folder: for the tests that copy a folder hundreds of times.
class MemoryScratchDir {
 public:
  // Uses /dev/shm only when it is a directory and writable; the error_code overload keeps a
  // missing /dev/shm from throwing. mkdtemp fills the trailing XXXXXX in place in the string's
  // buffer, and a constructor has no status to return, so failure aborts the test run.
  MemoryScratchDir() {
    std::error_code ec;
    const bool shm = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
    std::string t = (shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) / "kardo-cb-XXXXXX";
    if (!::mkdtemp(t.data())) std::abort();
    path_ = t;
  }
  // Removes the whole tree, with errors swallowed through the error_code so the destructor never
  // throws.
  ~MemoryScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The POSIX files without their flushes to the disk: a test that interrupts a job at each of
// its write steps (the flushes still count as steps) and needs no power-loss safety.
class NoSyncEnv final : public xbase::Env {
  // Wraps one opened file and passes every call straight to it, except sync.
  class NoSyncFile final : public xbase::File {
   public:
    explicit NoSyncFile(std::unique_ptr<xbase::File> f) : f_(std::move(f)) {}
    base::Status read_at(uint64_t off, void* buf, size_t n, size_t* got) override { return f_->read_at(off, buf, n, got); }
    base::Status write_at(uint64_t off, const void* buf, size_t n) override { return f_->write_at(off, buf, n); }
    base::Result<uint64_t> size() override { return f_->size(); }
    base::Status truncate(uint64_t size) override { return f_->truncate(size); }
    // Reports success without calling the wrapped file's sync, so no flush is ever asked for, yet
    // the call still counts as a step for a FaultEnv layered above.
    base::Status sync() override { return {}; }
    base::Status lock(uint64_t off, uint64_t len, bool exclusive) override { return f_->lock(off, len, exclusive); }
    base::Status unlock(uint64_t off, uint64_t len) override { return f_->unlock(off, len); }
    const std::string& path() const override { return f_->path(); }
    base::Result<xbase::FileId> id() override { return f_->id(); }

   private:
    std::unique_ptr<xbase::File> f_;
  };
  // Every operation of this Env is handed to the process's POSIX Env.
  xbase::Env& base_ = xbase::Env::posix();

 public:
  // A failed open returns the underlying status unchanged; a successful one is wrapped so its
  // syncs are dropped.
  base::Result<std::unique_ptr<xbase::File>> open(const std::string& path, xbase::OpenMode mode) override {
    auto f = base_.open(path, mode);
    if (!f) return f.status();
    return std::unique_ptr<xbase::File>(std::make_unique<NoSyncFile>(std::move(*f)));
  }
  base::Status rename(const std::string& from, const std::string& to) override { return base_.rename(from, to); }
  base::Status remove(const std::string& path) override { return base_.remove(path); }
  bool exists(const std::string& path) override { return base_.exists(path); }
  bool exists_exact(const std::string& path) override { return base_.exists_exact(path); }
  std::string resolve_case(const std::string& path) override { return base_.resolve_case(path); }
  // Like the file syncs, the folder sync is a no-op that reports success.
  base::Status sync_folder(const std::string&) override { return {}; }
  base::Result<xbase::FileId> id(const std::string& path) override { return base_.id(path); }
};

// kHolder is the CPF carried by every entry() and by holder_declaration(); kDependant is the CPF
// of that declaration's single dependant.
inline const std::string kHolder = "11144477735";
inline const std::string kDependant = "52998224725";
inline const std::string kEmployer = "11.222.333/0001-81";
inline const std::string kClinic = "11.444.777/0001-61";

// code, name, detail, page, line, cpf, cnpj, monthly, source, description
struct Row {
  const char* code;
  const char* name;
  // Flag order matters: write_chart and test_chart both read position 0 as CDSTATUS and positions
  // 1 to 5 as the remaining flags in the order listed.
  const char* flags;  // CDSTATUS TEMCPF TEMCGC LIVROCX TEMDESCR TEMOBSV, e.g. "SNSNSN"
  int page, line;
};

inline const std::vector<Row>& chart_rows() {
  static const std::vector<Row> rows = {
      {"1004", "Salarios", "SNSNSN", 1, 4},           {"1005", "IR retido na fonte", "SNSNSN", 1, 5},
      {"2101", "Aluguel recebido de PF", "SSNSSN", 2, 1}, {"2105", "Carne-leao pago", "SNNSNN", 2, 5},
      {"3024", "Outros isentos", "SNSNSS", 3, 24},     {"5042", "Ganho de capital unico imovel", "SNNNNN", 3, 4},
      {"3499", "Isento sem destino", "SNNNNN", 3, 4},  {"6010", "Medicos", "SSSNSN", 6, 10},
      {"6001", "Instrucao", "SSSNSN", 6, 1},           {"6038", "FAPI", "SSSNSN", 6, 38},
      {"6050", "Empregado domestico", "SSNSSN", 6, 50}, {"1331", "Imposto complementar", "SNNNNN", 13, 31},
      {"7001", "Pagina sem destino", "SNNNNN", 7, 1},   {"9000", "Titulo", "NNNNNN", 1, 4},
  };
  return rows;
}

// Writes the same chart as test_chart into CONTAS.DBF. The flag loop maps flag 0 to field 2 and
// flag i to field 4 + i, e.g. i = 1 to field 5 (TEMCPF) and i = 5 to field 9 (TEMOBSV), skipping
// fields 3 and 4, which take page and line as numbers.
inline void write_chart(const std::string& dir) {
  auto t = xbase::Table::create(xbase::Env::posix(), dir + "/CONTAS.DBF",
                                {{"CDCONTA", 'C', 4, 0}, {"NMDESCRICA", 'C', 80, 0}, {"CDSTATUS", 'C', 1, 0},
                                 {"PAGINA", 'N', 2, 0}, {"LINHA", 'N', 2, 0}, {"TEMCPF", 'C', 1, 0},
                                 {"TEMCGC", 'C', 1, 0}, {"LIVROCX", 'C', 1, 0}, {"TEMDESCR", 'C', 1, 0},
                                 {"TEMOBSV", 'C', 1, 0}},
                                xbase::Share::EXCLUSIVE, true);
  // ASSERT_TRUE in a void helper only returns from this function, so callers must not assume the
  // chart exists after a failure.
  ASSERT_TRUE(t);
  for (const Row& r : chart_rows()) {
    ASSERT_TRUE((*t)->append_blank());
    (*t)->set_text(0, r.code);
    (*t)->set_text(1, r.name);
    for (int i = 0; i < 6; ++i) (*t)->set_text(i == 0 ? 2 : 4 + i, std::string(1, r.flags[i]));
    (*t)->set_number(3, base::Decimal(r.page));
    (*t)->set_number(4, base::Decimal(r.line));
    ASSERT_TRUE((*t)->commit());
  }
  ASSERT_TRUE((*t)->close());
}

// Keys accounts by code; only an 'S' flag is true. The codes in chart_rows are distinct, so
// emplace never meets an existing key.
inline Chart test_chart() {
  Chart c;
  for (const Row& r : chart_rows()) {
    Account a;
    a.code = r.code;
    a.name = r.name;
    a.detail = r.flags[0] == 'S';
    a.cpf = r.flags[1] == 'S';
    a.cnpj = r.flags[2] == 'S';
    a.monthly = r.flags[3] == 'S';
    a.source = r.flags[4] == 'S';
    a.describe = r.flags[5] == 'S';
    a.page = r.page;
    a.line = r.line;
    c.emplace(a.code, a);
  }
  return c;
}

// The value string is parsed and dereferenced unchecked, so it must be a valid decimal. Months 0
// mean none given, and an empty dependant means the entry is the holder's own.
inline Entry entry(const std::string& code, const std::string& value, const std::string& name = "FONTE",
                   const std::string& number = "", int first = 0, int last = 0, const std::string& dependant = "") {
  Entry e;
  e.CPF = kHolder;
  e.CDCONTA = code;
  e.VALODESP = *base::Decimal::parse(value);
  e.DESCONTA = name;
  e.NROCGCCPF = number;
  e.MESINI = base::Decimal(first);
  e.MESFIM = base::Decimal(last);
  e.CPFDEPEN = dependant;
  return e;
}

// A declaration of the holder with one dependant (person 1).
inline decl::Declaration holder_declaration(bool with_dependant = true) {
  // LIMPVAR resets every variable before the holder's CPF and name are set.
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  d.vars.CPF = kHolder;
  d.vars.NOMECONTR = "CONTRIBUINTE DE TESTE";
  if (with_dependant) {
    // The dependant record carries dependant number 1, which the payment tests expect in I6_6.
    store::imp03::Record f;
    f.CPF = kHolder;
    f.NOMEDEPEN = "FILHO";
    f.CPFDEPEN = kDependant;
    f.NRODEPEN = base::Decimal(1);
    d.IMP03.push_back(f);
  }
  return d;
}

}  // namespace kardo::cashbook::testing
