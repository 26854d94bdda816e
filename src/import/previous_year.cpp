/*
 * Reads two kinds of earlier sources into per-taxpayer structures and converts them into this
 * year's declarations. One source is last year's own folder (the IMPnn tables); the other is the
 * cash-book program's folder (the IRMn tables). ReadOnlyTables holds the open source tables and
 * builds, on first use, a map from CPF to record numbers. LastYearFolder and IrmFolder read one
 * taxpayer by fetching the register (table 9) first and then the other tables. Carrier and
 * IrmCarrier fill a decl::Declaration in a fixed order of steps; family renumbering must come
 * before payments and heirs. run_conversion takes each chosen taxpayer through build, a fit check
 * and save, and reports every outcome through a callback.
 */
#include "import/previous_year.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "base/year.h"
#include "decl/folder_job.h"
#include "decl/items.h"
#include "import/convert.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/files.h"
#include "store/records.h"

namespace kardo::import {

using namespace base::literals;
using base::Code;
using base::Decimal;
using base::Status;

namespace {

// Only trailing blanks are removed; leading ones stay.
std::string trim(std::string_view s) { return std::string(base::RTRIM(s)); }
Decimal cent() { return Decimal::of(1, 2); }
// Example: table 3 gives "IMP03" followed by CANOANTER and ".DBF", because STRZERO pads the number
// to two digits.
std::string file_of(int table) {
  return "IMP" + base::STRZERO(Decimal(table), 2) + std::string(base::CANOANTER) + ".DBF";
}
// No padding here: table 1 gives "IRM1.DBF" and table 10 gives "IRM10.DBF".
std::string irm_file(int table) { return "IRM" + std::to_string(table) + ".DBF"; }

}  // namespace

// --- tables only read ---

Status ReadOnlyTables::open(xbase::Env& env, int key, const std::string& path) {
  auto t = xbase::Table::open(env, path, xbase::Share::SHARED, true);
  if (!t) return t.status();
  if (!(*t)->health()) return (*t)->health();
  // Every source table needs CPF, because rows_of and listing look rows up by it.
  if ((*t)->field_index("CPF") < 0) return Status(Code::DAMAGED, path + ": no field CPF");
  sources_[key].table = std::move(*t);
  return {};
}

xbase::Table* ReadOnlyTables::table(int key) {
  auto it = sources_.find(key);
  return it == sources_.end() ? nullptr : it->second.table.get();
}

Status ReadOnlyTables::rows_of(int key, const std::string& cpf, std::vector<uint32_t>& out) {
  out.clear();
  auto it = sources_.find(key);
  if (it == sources_.end()) return {};
  Source& src = it->second;
  // The first lookup of a table walks it once, from top to end, and maps each right-trimmed raw
  // CPF to its record numbers in physical order; later lookups only search that map, so `cpf` must
  // be given in the same trimmed form.
  if (!src.scanned) {
    xbase::Table& t = *src.table;
    const int f = t.field_index("CPF");
    Status st = t.go_top();
    for (; st && !t.eof(); st = t.skip()) src.rows[trim(t.raw(f))].push_back(t.recno());
    // On a failed walk the error is returned and the table is not marked as scanned.
    if (!st) return st;
    src.scanned = true;
  }
  auto r = src.rows.find(cpf);
  // An unknown CPF leaves `out` empty and still succeeds; a key that was never opened does the
  // same.
  if (r != src.rows.end()) out = r->second;
  return {};
}

base::Result<std::vector<ListedTaxpayer>> ReadOnlyTables::listing(int key) {
  std::vector<ListedTaxpayer> out;
  xbase::Table* t = table(key);
  if (!t) return out;
  const int fc = t->field_index("CPF"), fn = t->field_index("NOMECONTR");
  Status st = t->go_top();
  for (; st && !t->eof(); st = t->skip()) {
    // CPFs are trimmed on both sides here, unlike the map keys, and rows with a blank CPF are not
    // listed; a CPF found on several rows is listed once per row.
    std::string cpf(base::ALLTRIM(t->raw(fc)));
    if (cpf.empty()) continue;
    // A table without NOMECONTR lists every taxpayer with a blank name.
    out.push_back({cpf, fn >= 0 ? trim(t->raw(fn)) : ""});
  }
  if (!st) return st;
  return out;
}

namespace {

std::string existing_file(xbase::Env& env, const std::string& folder, const std::string& name) {
  // The name is matched to the file's actual letter case; an empty string means the file is
  // absent.
  const std::string path = env.resolve_case(store::with_slash(folder) + name);
  return env.exists(path) ? path : "";
}

// The first of tables 1 … `needed` missing in `folder`; empty when all are there.
std::string first_missing_of(xbase::Env& env, const std::string& folder, int needed, std::string (*name)(int)) {
  // Stops at the first gap: with tables 1 and 2 present and 3 absent, name(3) is returned even if
  // 4 is also missing.
  for (int n = 1; n <= needed; ++n)
    if (existing_file(env, folder, name(n)).empty()) return name(n);
  return "";
}

// Opens `tables` of `folder` into `into`: tables 1 … `needed` and the register (9) must be
// there, the others are opened when present.
Status open_folder(xbase::Env& env, const std::string& folder, int needed, std::initializer_list<int> tables,
                   std::string (*name)(int), ReadOnlyTables& into) {
  // The folder is tested first, so a wrong folder gives PATH_NOT_FOUND rather than NOT_FOUND for
  // its table 1.
  if (!store::is_folder(folder)) return Status(Code::PATH_NOT_FOUND, folder + ": folder not found");
  if (std::string missing = first_missing_of(env, folder, needed, name); !missing.empty())
    return Status(Code::NOT_FOUND, store::with_slash(folder) + missing + ": not found");
  for (int n : tables) {
    const std::string path = existing_file(env, folder, name(n));
    if (path.empty()) {
      // The register (9) is required even when it lies beyond `needed`; other absent tables are
      // simply not opened, and rows_of later treats them as empty.
      if (n == 9) return Status(Code::NOT_FOUND, store::with_slash(folder) + name(9) + ": not found");
      continue;
    }
    // The first table that fails to open ends the call; tables opened before it stay in `into`.
    if (Status st = into.open(env, n, path); !st) return st;
  }
  return {};
}

}  // namespace

// --- last year's folder ---

LastYearFolder::~LastYearFolder() = default;

std::string LastYearFolder::table_file(xbase::Env& env, const std::string& folder, int table) {
  return existing_file(env, folder, file_of(table));
}

std::string LastYearFolder::first_missing(xbase::Env& env, const std::string& folder) {
  // Last year's tables 1 to 5 must all be there.
  return first_missing_of(env, folder, 5, file_of);
}

base::Result<std::unique_ptr<LastYearFolder>> LastYearFolder::open(xbase::Env& env, const std::string& folder) {
  std::unique_ptr<LastYearFolder> f(new LastYearFolder);
  f->folder_ = folder;
  // Tables 1 to 5 and 9 are required here; the other keys in the list are optional.
  if (Status st = open_folder(env, folder, 5, {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 17, 18, 20}, file_of, f->tables_);
      !st)
    return st;
  return f;
}

template <class R>
Status LastYearFolder::read_rows(int table, const std::string& cpf, std::vector<R>& out) {
  out.clear();
  std::vector<uint32_t> rows;
  // Rows come in the order the scan recorded them, which is the table's physical order.
  if (Status st = tables_.rows_of(table, cpf, rows); !st) return st;
  if (rows.empty()) return {};
  // A non-empty row list means the table was opened, so the pointer cannot be null.
  xbase::Table& t = *tables_.table(table);
  for (uint32_t n : rows) {
    if (Status st = t.go_to(n); !st) return st;
    R r;
    if (Status st = store::read_record(t, r); !st) return st;
    out.push_back(std::move(r));
  }
  return {};
}

base::Result<std::vector<LastYearFolder::Listed>> LastYearFolder::listing() { return tables_.listing(9); }

Status LastYearFolder::read(const std::string& cpf, LastYear& y) {
  y = LastYear();
  std::vector<store::imp09::Record> reg;
  if (Status st = read_rows(9, cpf, reg); !st) return st;
  // A taxpayer must be in the register; when it has several rows, the first is used.
  if (reg.empty()) return Status(Code::NOT_FOUND, cpf + ": not in last year's register");
  y.reg = reg.front();
  std::vector<uint32_t> rows;
  if (Status st = tables_.rows_of(1, cpf, rows); !st) return st;
  // Table 1 is optional: without a row, `ret` stays empty and both declaration-kind flags stay
  // false.
  if (!rows.empty()) {
    xbase::Table& t = *tables_.table(1);
    if (Status st = t.go_to(rows.front()); !st) return st;
    y.ret.emplace();
    if (Status st = store::read_record(t, *y.ret); !st) return st;
    // The kind of declaration, when last year's table has it.
    const int ff = t.field_index("DECFINAL"), fs = t.field_index("DECSAIDA");
    // A flag counts only when the field exists and holds exactly "S" after trimming.
    y.final_estate = ff >= 0 && base::ALLTRIM(t.raw(ff)) == "S";
    y.departure = fs >= 0 && base::ALLTRIM(t.raw(fs)) == "S";
  }
  // The reads run in a chain, and the first failure stops it; `y` was reset at the start, so the
  // vectors not reached stay empty.
  Status st = read_rows(2, cpf, y.income);
  if (st) st = read_rows(3, cpf, y.family);
  if (st) st = read_rows(4, cpf, y.assets);
  if (st) st = read_rows(5, cpf, y.debts);
  if (st) st = read_rows(6, cpf, y.payments);
  if (st) st = read_rows(7, cpf, y.gains);
  if (st) st = read_rows(10, cpf, y.estimates);
  if (st) st = read_rows(11, cpf, y.notes);
  if (st) st = read_rows(15, cpf, y.rural_totals);
  if (st) st = read_rows(16, cpf, y.rural_properties);
  if (st) st = read_rows(17, cpf, y.rural_assets);
  if (st) st = read_rows(18, cpf, y.rural_debts);
  if (st) st = read_rows(20, cpf, y.heirs);
  return st;
}

// --- the cash-book program's folder ---

namespace {

bool same_name(std::string_view a, std::string_view b) {
  // A case-insensitive ASCII comparison: the lengths must be equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

IrmRow row_of(xbase::Table& t) {
  IrmRow row;
  const auto& fields = t.fields();
  // Each field becomes a cell that keeps its name, type and width. Numbers, dates and logicals
  // keep both the typed value and the fully trimmed text, memo fields keep no value, and other
  // types keep the right-trimmed text.
  for (size_t i = 0; i < fields.size(); ++i) {
    const int f = int(i);
    IrmRow::Cell c;
    c.name = fields[i].name;
    c.type = fields[i].type;
    c.width = fields[i].width;
    switch (c.type) {
      case 'N':
      case 'F':
        c.number = t.number(f);
        c.text = std::string(base::ALLTRIM(t.raw(f)));
        break;
      case 'D':
        c.date = t.date(f);
        c.text = std::string(base::ALLTRIM(t.raw(f)));
        break;
      case 'L':
        c.logical = t.logical(f);
        c.text = std::string(base::ALLTRIM(t.raw(f)));
        break;
      case 'M':
        break;  // memo texts are not read
      default:
        c.text = trim(t.raw(f));
    }
    row.cells.push_back(std::move(c));
  }
  return row;
}

}  // namespace

const IrmRow::Cell* IrmRow::find(std::string_view name) const {
  // The first cell whose name matches, ignoring case, is used.
  for (const Cell& c : cells)
    if (same_name(c.name, name)) return &c;
  return nullptr;
}

std::string IrmRow::text(std::string_view name) const {
  const Cell* c = find(name);
  return c ? c->text : "";
}

Decimal IrmRow::number(std::string_view name) const {
  const Cell* c = find(name);
  if (!c) return {};
  if (c->type == 'N' || c->type == 'F') return c->number;
  // A character field is read as a number through VAL; other types without a numeric value give
  // zero.
  if (c->type == 'C') return base::VAL(c->text);
  return {};
}

base::Date IrmRow::date(std::string_view name) const {
  const Cell* c = find(name);
  return c ? c->date : base::Date();
}

bool IrmRow::flag(std::string_view name) const {
  const Cell* c = find(name);
  if (!c) return false;
  if (c->type == 'L') return c->logical;
  const std::string t(base::ALLTRIM(c->text));
  // A field that is not logical counts as true when its trimmed text is one of S, T or Y, in
  // either case.
  return t == "S" || t == "s" || t == "T" || t == "t" || t == "Y" || t == "y";
}

std::string IrmFolder::table_file(xbase::Env& env, const std::string& folder, int table) {
  return existing_file(env, folder, irm_file(table));
}

std::string IrmFolder::first_missing(xbase::Env& env, const std::string& folder) {
  // Files IRM1 to IRM6 must all exist, although open never opens 3, 4 or 5.
  return first_missing_of(env, folder, 6, irm_file);
}

base::Result<std::unique_ptr<IrmFolder>> IrmFolder::open(xbase::Env& env, const std::string& folder) {
  std::unique_ptr<IrmFolder> f(new IrmFolder);
  if (Status st = open_folder(env, folder, 6, {1, 2, 6, 7, 8, 9, 10, 11, 15, 16}, irm_file, f->tables_); !st) return st;
  return f;
}

base::Result<std::vector<IrmFolder::Listed>> IrmFolder::listing() { return tables_.listing(9); }

Status IrmFolder::read_rows(int table, const std::string& cpf, std::vector<IrmRow>& out) {
  out.clear();
  std::vector<uint32_t> rows;
  if (Status st = tables_.rows_of(table, cpf, rows); !st) return st;
  // For a table that was not opened, rows_of gives no rows, so the loop never uses the null
  // pointer.
  xbase::Table* t = tables_.table(table);
  for (uint32_t n : rows) {
    if (Status st = t->go_to(n); !st) return st;
    out.push_back(row_of(*t));
  }
  return {};
}

Status IrmFolder::read(const std::string& cpf, IrmTaxpayer& y) {
  y = IrmTaxpayer();
  std::vector<IrmRow> rows;
  if (Status st = read_rows(9, cpf, rows); !st) return st;
  // The register row comes first and is required; later reads reuse `rows`, because read_rows
  // clears it.
  if (rows.empty()) return Status(Code::NOT_FOUND, cpf + ": not in the cash-book program's register");
  y.reg = std::move(rows.front());
  if (Status st = read_rows(1, cpf, rows); !st) return st;
  if (!rows.empty()) {
    y.ret = std::move(rows.front());
    // SO_MENSAL goes through flag, so a logical or an S/T/Y text both count.
    y.monthly = y.ret->flag("SO_MENSAL");
    y.final_estate = base::ALLTRIM(y.ret->text("DECFINAL")) == "S";
    y.departure = base::ALLTRIM(y.ret->text("DECSAIDA")) == "S";
  }
  Status st = read_rows(2, cpf, y.income);
  if (st) st = read_rows(6, cpf, y.payments);
  if (st) st = read_rows(7, cpf, y.gains);
  if (st) st = read_rows(8, cpf, y.lots);
  if (st) st = read_rows(10, cpf, y.rural_totals);
  if (st) st = read_rows(11, cpf, y.estimates);
  if (st) st = read_rows(15, cpf, y.properties);
  if (st) st = read_rows(16, cpf, y.grid);
  return st;
}

// --- one taxpayer ---

namespace {

// The register fields both sources give alike.
void common_register(const store::imp09::Record& r, decl::Vars& v) {
  // The CPF is right-trimmed. The fields set to fixed values below (RETIFICA, NOVOEND, IMPRE, the
  // counters, NOVO) ignore the source.
  v.CPF = trim(r.CPF);
  v.NOMECONTR = r.NOMECONTR;
  v.TIPOEND = r.TIPOEND;
  v.ENDERECO = r.ENDERECO;
  v.NUMERO = r.NUMERO;
  v.COMPLEM = r.COMPLEM;
  v.BAIRRO = r.BAIRRO;
  v.CEP = r.CEP;
  v.CODMUNI = r.CODMUNI;
  v.MUNICIPIO = r.MUNICIPIO;
  v.RETIFICA = " ";
  v.CODEMB = r.CODEMB;
  v.NASCIMENTO = r.NASCIMENTO;
  v.CGCPAGADOR = r.CGCPAGADOR;
  v.CPFCONJU = r.CPFCONJU;
  v.BANCO = r.BANCO;
  v.AGENCIA = r.AGENCIA;
  v.CONTACO = r.CONTACO;
  v.TITULO = r.TITULO;
  v.TEMRURAL = r.TEMRURAL;
  v.CDPRO = r.CDPRO;
  v.OCUPACAO = r.OCUPACAO;
  v.CODAT = r.CODAT;
  v.DESCRAT = r.DESCRAT;
  v.TELEFO = r.TELEFO;
  v.NROFAX = r.NROFAX;
  v.DDDTEL = std::string(base::ALLTRIM(r.DDDTEL));
  v.REGPROF = r.REGPROF;
  // A blank DDDFAX in the source leaves the declaration's current value in place.
  if (!base::ALLTRIM(r.DDDFAX).empty()) v.DDDFAX = std::string(base::ALLTRIM(r.DDDFAX));
  v.EMAIL = r.EMAIL;
  v.NOVOEND = " ";
  v.TEM_USO = 0;
  v.TAM_USO = 0;
  v.IMPRE = " ";
  v.ORDEM = 0;
  v.I9_2 = 0;
  v.I9_3 = 0;
  v.NOVO = "S";
}

// A line without values followed by a continuation line (item number 0) takes in its
// description and values, when the joined description fits.
void merge_asset_lines(std::vector<store::imp04::Record>& v) {
  constexpr size_t width = 512;
  // A line qualifies when its previous and current amounts are both zero and the next line's item
  // number is zero. After an erase the loop moves on, so a line absorbs at most one continuation.
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    store::imp04::Record& r = v[i];
    const store::imp04::Record& next = v[i + 1];
    if (!r.I7_3.is_zero() || !r.I7_4.is_zero() || !next.I7_1.is_zero()) continue;
    // Both parts lose their trailing blanks and are joined with no separator; when the result is
    // longer than 512, the two lines stay separate.
    std::string joined = trim(r.I7_2) + trim(next.I7_2);
    if (joined.size() > width) continue;
    r.I7_2 = joined;
    r.I7_3 = next.I7_3;
    r.I7_4 = next.I7_4;
    r.I7_9 = next.I7_9;
    v.erase(v.begin() + std::ptrdiff_t(i) + 1);
  }
}

// A final declaration of an estate or a departure declaration is converted only when the
// operator confirms; true when declined.
bool declined(bool final_estate, bool departure, base::Operator& op, CarryResult& result) {
  using base::BOX_YES_NO;
  // The estate question comes first; when both flags are set and the first is accepted, the
  // departure question still follows, and declining either one stops the conversion.
  if (final_estate &&
      op.AVISOSN(std::vector<std::string>{"Essa e uma declaracao final de espolio.", "Deseja converte-la para uma retificacao?"},
                 BOX_YES_NO) != "S") {
    result.converted = false;
    result.why = "final declaration of an estate: declined";
    return true;
  }
  if (departure &&
      op.AVISOSN(std::vector<std::string>{"Essa foi uma declaracao saida definitiva.", "Deseja converte-la para uma retificacao?"},
                 BOX_YES_NO) != "S") {
    result.converted = false;
    result.why = "departure declaration: declined";
    return true;
  }
  return false;
}

struct Carrier {
  Carrier(const LastYear& y, decl::Declaration& d, const CarryAnswers& a, base::Operator& op) : y(y), d(d), a(a), op(op) {}
  const LastYear& y;
  decl::Declaration& d;
  const CarryAnswers& a;
  base::Operator& op;
  CarryResult result;

  // The note stored in the declaration is cut to 75 characters, while result.notes keeps the full
  // text.
  void note(const std::string& text) {
    store::imp11::Record n;
    n.CPF = d.vars.CPF;
    n.OBSERV = text.substr(0, 75);
    d.IMP11.push_back(n);
    result.notes.push_back(text);
  }

  void register_record() {
    const store::imp09::Record& r = y.reg;
    decl::Vars& v = d.vars;
    common_register(r, v);
    v.EXTERIOR = r.EXTERIOR;
    v.EBRASIL = r.EBRASIL;
    v.UF = r.UF;
    v.PROCBRASIL = r.PROCBRASIL;
    // Last year's current receipt becomes this year's previous receipt.
    v.RECIBOANT = r.RECIBOATU;
    v.USAPADRAO = r.USAPADRAO;
    v.CONJPAD = r.CONJPAD;
    v.I9_4 = r.I9_4;
    v.I9_5 = r.I9_5;
    v.TELCELU = r.TELCELU;
    v.TELESCR = r.TELESCR;
    v.TELSECR = r.TELSECR;
    v.ULTRESI = r.ULTRESI;
    v.ULTIMOV = r.ULTIMOV;
    v.CODPAIS = r.CODPAIS;
    v.VALOREC = r.VALOREC;
    v.E_INVALIDO = r.E_INVALIDO;
    v.NROBEN1 = r.NROBEN1;
    v.NROBEN2 = r.NROBEN2;
    v.SENACESSO = r.SENACESSO;
    v.VALIDSENA = r.VALIDSENA;
    v.CODACESSO = r.CODACESSO;
    v.NIT_TIT = r.NIT_TIT;
    v.ESTATUS = 1;
  }

  void declaration_record() {
    decl::Vars& v = d.vars;
    // SO_REC is set even when last year has no table 1 row.
    v.SO_REC = true;
    if (!y.ret) return;
    const store::imp01::Record& r = *y.ret;
    v.DESPALIM = r.DESPALIM;
    v.OUTRDES = r.OUTRDES;
    v.CAL_AUTO = r.CAL_AUTO;
    v.INDALERTA = r.INDALERTA;
    v.DESPNAO = r.DESPNAO;
    // An estate's executor stays the same from one year to the next.
    v.CpfInvent = r.CpfInvent;
    v.NomInvent = r.NomInvent;
    v.EndInvent = r.EndInvent;
    // Last year's result: a tax paid late is this year's deduction base, a refund is income.
    const Decimal result = y.reg.IMPPGRE;
    // Zero sets neither field. Example: IMPPGRE -350.00 puts 350.00 into I3_23.
    if (result > Decimal(0)) v.IMPOANTER = result;
    else if (result.is_negative()) v.I3_23 = -result;
  }

  void income() {
    for (const store::imp02::Record& r : y.income) {
      const std::string kind = trim(r.I1_1);
      // Kinds R and A are never carried; kind F is carried only when the operator's answers ask
      // for it.
      if (kind == "R" || kind == "A") continue;
      if (kind == "F" && !a.individual_income) continue;
      store::imp02::Record x;
      x.CPF = d.vars.CPF;
      x.I1_1 = r.I1_1;
      x.I1_2 = r.I1_2;
      x.I1_3 = r.I1_3;
      x.I1_8 = r.I1_8;
      // Whose line it is (holder or dependant) goes with every line.
      x.I1_11 = r.I1_11;
      // Only the presence of a value carries over: a positive amount such as 1,234.56 becomes
      // cent(), and a zero or negative one becomes zero.
      auto mark = [](Decimal last) { return last > Decimal(0) ? cent() : Decimal(); };
      x.I1_4 = mark(r.I1_4);
      x.I1_15 = mark(r.I1_15);
      x.I1_16 = mark(r.I1_16);
      x.I1_17 = mark(r.I1_17);
      x.I1_18 = mark(r.I1_18);
      x.I1_32 = mark(r.I1_32);
      x.I1_33 = mark(r.I1_33);
      x.I1_37 = mark(r.I1_37);
      x.I1_38 = mark(r.I1_38);
      x.I1_41 = r.I1_41;
      d.IMP02.push_back(x);
    }
  }

  // Family and payments: the people kept are numbered 1, 2, 3 … and every payment follows its
  // person to the new number; a payment of someone left out belongs to no one (person 0) and a
  // note names it, so it cannot land on another person.
  std::map<int, int> renumbered;
  std::map<int, std::string> left_out;

  void family() {
    int next = 0;
    for (const store::imp03::Record& r : y.family) {
      // Whether a person is kept is decided by VE_IDADE. Those left out are remembered by their
      // old number, so the payments that name them can be reported.
      const int old = int(r.NRODEPEN.whole());
      const int code = int(r.CODIDEPEN.whole());
      if (!VE_IDADE(op, trim(r.NOMEDEPEN), code, r.DATADEPEN)) {
        left_out[old] = trim(r.NOMEDEPEN);
        continue;
      }
      store::imp03::Record x;
      x.CPF = d.vars.CPF;
      x.NOMEDEPEN = r.NOMEDEPEN;
      x.CODIDEPEN = r.CODIDEPEN;
      x.DATADEPEN = r.DATADEPEN;
      x.CPFDEPEN = r.CPFDEPEN;
      x.NITDEPEN = r.NITDEPEN;
      x.NRODEPEN = ++next;
      // An old number of 0 is not mapped, so a payment can never be matched to it.
      if (old != 0) renumbered.emplace(old, next);
      d.IMP03.push_back(x);
    }
  }

  void payments() {
    for (const store::imp06::Record& r : y.payments) {
      const int code = int(r.I6_3.whole());
      // Codes 0 and 39 are never carried, and I6_7 is copied only for code 50. The monthly amounts
      // are not copied.
      if (code == 0 || code == 39) continue;
      store::imp06::Record x;
      x.CPF = d.vars.CPF;
      x.I6_1 = r.I6_1;
      x.I6_2 = r.I6_2;
      x.I6_3 = r.I6_3;
      if (code == 50) x.I6_7 = r.I6_7;
      const int person = int(r.I6_6.whole());
      // A person who is not found keeps I6_6 at zero. The note names them by the name they had
      // when left out, or else as "no. 5" for an unknown number 5.
      if (person != 0) {
        auto it = renumbered.find(person);
        if (it != renumbered.end()) {
          x.I6_6 = it->second;
        } else {
          auto gone = left_out.find(person);
          std::string who = gone != left_out.end() ? gone->second : "no. " + std::to_string(person);
          note("Pagamento " + trim(x.I6_1).substr(0, 20) + " sem dependente: " + who.substr(0, 30));
        }
      }
      d.IMP06.push_back(x);
    }
  }

  // --- assets and debts (TRANS_BLO) ---

  // Lines of an item block: how each table names its fields.
  template <class R>
  struct Block {
    // Pointers to the members that play each role in a line, so one routine serves both the assets
    // and the debts tables.
    Decimal R::*key;
    Decimal R::*item;
    Decimal R::*previous;
    Decimal R::*current;
    Decimal R::*code;
  };

  template <class R, class Finish>
  void carry_block(const std::vector<R>& lines, std::vector<R>& out, const Block<R>& b, Finish finish) {
    int key = 1, dropped = 0;
    auto valued = [&](const R& r) { return !(r.*b.previous).is_zero() || !(r.*b.current).is_zero(); };
    auto copy = [&](size_t from, size_t to, bool item) {
      for (size_t i = from; i <= to; ++i) {
        R x = lines[i];
        x.CPF = d.vars.CPF;
        x.*b.key = key;
        key += 10;
        const long long n = (lines[i].*b.item).whole();
        // Continuation lines (item 0) stay 0. Example: when item 1 was sold and left out, item 2
        // becomes item 1.
        x.*b.item = n == 0 ? 0 : n - dropped;
        // Last year's current amount becomes both amounts of the new line.
        x.*b.previous = lines[i].*b.current;
        x.*b.current = lines[i].*b.current;
        finish(x, lines, item ? from : i, item ? to : i, i);
        out.push_back(std::move(x));
      }
    };
    size_t start = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const R& r = lines[i];
      if (valued(r)) {
        // A valued line closes the block that began at `start`. A settled block (had a value, now
        // zero) is dropped, together with its valueless lead lines, unless the operator chose to
        // carry sold items.
        const bool settled = !(r.*b.previous).is_zero() && (r.*b.current).is_zero();
        if (settled && !a.carry_sold) ++dropped;
        else copy(start, i, true);
        start = i + 1;
      } else if (i + 1 < lines.size() && (lines[i + 1].*b.item).whole() > (r.*b.item).whole()) {
        // Lines without values before a later item stand on their own.
        copy(start, i, false);
        start = i + 1;
      }
    }
    // Lines without values after the last valued one are not carried.
  }

  // Codes 41 to 50 and 61 to 79 are the item codes whose positive balance is reset to cent().
  static bool reset_to_cent(int code) { return (code >= 41 && code <= 50) || (code >= 61 && code <= 79); }

  void assets() {
    Block<store::imp04::Record> b{&store::imp04::Record::I7_0, &store::imp04::Record::I7_1,
                                  &store::imp04::Record::I7_3, &store::imp04::Record::I7_4,
                                  &store::imp04::Record::I7_5};
    carry_block(y.assets, d.IMP04, b,
                [&](store::imp04::Record& x, const std::vector<store::imp04::Record>& lines, size_t first, size_t last,
                    size_t at) {
                  // I7_3 already holds last year's current amount, so I7_9 keeps it as well.
                  x.I7_9 = x.I7_3;
                  // Address, registry and account details come from the block's first line.
                  const store::imp04::Record& f = lines[first];
                  x.I7_6 = f.I7_6;
                  x.JA_FEZ = f.JA_FEZ;
                  x.ENDEIMO = f.ENDEIMO;
                  x.NUMIMO = f.NUMIMO;
                  x.COMPIMO = f.COMPIMO;
                  x.CEPIMO = f.CEPIMO;
                  x.BAIRIMO = f.BAIRIMO;
                  x.UFIMO = f.UFIMO;
                  x.MUNICIMO = f.MUNICIMO;
                  x.REGISTRO = f.REGISTRO;
                  x.MATRICU = f.MATRICU;
                  x.LIVRORG = f.LIVRORG;
                  x.AREAIMO = f.AREAIMO;
                  x.UNIDADE = f.UNIDADE;
                  x.CARTORIO = f.CARTORIO;
                  x.DATA_IMO = f.DATA_IMO;
                  x.REG_IPTU = f.REG_IPTU;
                  x.REG_NIRF = f.REG_NIRF;
                  x.RENAVAM = f.RENAVAM;
                  x.REG_AVI = f.REG_AVI;
                  x.REG_BAR = f.REG_BAR;
                  x.AGENCBAN = f.AGENCBAN;
                  x.CONTABAN = f.CONTABAN;
                  x.DVBAN = f.DVBAN;
                  x.CPF_CNPJ = f.CPF_CNPJ;
                  // Abroad flag and country: the latest line of the item that has one.
                  for (size_t i = last + 1; i-- > first;)
                    if (!base::ALLTRIM(lines[i].I7_7).empty() || !base::ALLTRIM(lines[i].I7_8).empty()) {
                      x.I7_7 = lines[i].I7_7;
                      x.I7_8 = lines[i].I7_8;
                      break;
                    }
                  int code = 0;
                  // The item code is the first non-zero code in the block.
                  for (size_t i = first; i <= last && code == 0; ++i) code = int(lines[i].I7_5.whole());
                  // An account's balance is typed again this year; a closed one stays at zero.
                  if (at == last && reset_to_cent(code) && x.I7_4 > Decimal(0)) x.I7_4 = cent();
                });
  }

  void debts() {
    Block<store::imp05::Record> b{&store::imp05::Record::I8_0, &store::imp05::Record::I8_1,
                                  &store::imp05::Record::I8_3, &store::imp05::Record::I8_4,
                                  &store::imp05::Record::I8_5};
    carry_block(y.debts, d.IMP05, b,
                [&](store::imp05::Record& x, const std::vector<store::imp05::Record>&, size_t, size_t, size_t) {
                  // The carried balance is kept in I8_6 and I8_7 is cleared.
                  x.I8_6 = x.I8_3;
                  x.I8_7 = 0;
                });
  }

  // --- capital gains, variable income and notes ---

  void gains() {
    // `last_earlier` ends up holding the flag of the last row of a kind other than 4 and is used
    // after the loop for the closing note.
    int number = 0, carried = 0;
    bool last_earlier = false;
    for (const store::imp07::Record& r : y.gains) {
      const int kind = int(r.TIPO_BEM.whole());
      if (kind == 4) {
        // Kind 4 rows (variable income) are handled only by variable and are never carried as
        // operations.
        variable(r);
        continue;
      }
      last_earlier = trim(r.VENDAANT) == "S";
      // A property's sale date: the latest one stays, so the five-year rule sees the most
      // recent sale.
      if (kind == 1 && !r.DATA_ALI.empty()) {
        // A row with a positive PERART31 updates ULTRESI; any other row updates ULTIMOV. Each
        // keeps its latest date.
        base::Date& kept = r.PERART31 > Decimal(0) ? d.vars.ULTRESI : d.vars.ULTIMOV;
        if (kept.empty() || kept < r.DATA_ALI) kept = r.DATA_ALI;
      }
      const bool instalments = trim(r.VEN_PRAZO) == "S" && r.VAL_RECOL < r.VAL_ALI;
      // Only instalment sales with an unpaid part, or sales marked as earlier, are carried; a row
      // whose positive VAL_DIFE is fully paid is not.
      if (!(instalments || last_earlier)) continue;
      if (r.VAL_DIFE > Decimal(0) && r.VAL_RECOL == r.VAL_DIFE) continue;
      store::imp07::Record x;
      x.CPF = d.vars.CPF;
      x.BEM_NRO = ++number;
      x.CPFALIEN = r.CPFALIEN;
      x.RVAR_NRO = r.RVAR_NRO;
      x.DAY_TRADE = r.DAY_TRADE;
      x.TIPO_BEM = r.TIPO_BEM;
      x.NRO_ITEM = r.NRO_ITEM;
      x.CPFADQ = r.CPFADQ;
      x.CPF_DEPE = r.CPF_DEPE;
      x.MAISDE1 = r.MAISDE1;
      x.CPFNOME = r.CPFNOME;
      x.PER_TRI = r.PER_TRI;
      x.NOME_ADQ = r.NOME_ADQ;
      x.ESPC_BEM = r.ESPC_BEM;
      x.RUAIMO = r.RUAIMO;
      x.ENDEIMO = r.ENDEIMO;
      x.NUMIMO = r.NUMIMO;
      x.COMPIMO = r.COMPIMO;
      x.BAIRIMO = r.BAIRIMO;
      x.CEPIMO = r.CEPIMO;
      x.MUNICIMO = r.MUNICIMO;
      x.UFIMO = r.UFIMO;
      x.DATA_ALI = r.DATA_ALI;
      x.DATA_ADQ = r.DATA_ADQ;
      x.NOME_SOCIE = r.NOME_SOCIE;
      x.CGC_SOCIE = r.CGC_SOCIE;
      x.CID_SOCIE = r.CID_SOCIE;
      x.EST_SOCIE = r.EST_SOCIE;
      x.IND_ALI = r.IND_ALI;
      x.VAL_ANTE = r.VAL_ANTE;
      x.CUS_ATUAL = r.CUS_ATUAL;
      x.PEQ_VALOR = r.PEQ_VALOR;
      x.VEN_PRAZO = r.VEN_PRAZO;
      x.NATUOPER = r.NATUOPER;
      x.PARCOMPRA = r.PARCOMPRA;
      // The amount left to receive. Example: VAL_DIFE 10,000 and VAL_RECOL 4,000 give 6,000; with
      // VAL_DIFE zero, VAL_ALI 50,000 and VAL_RECOL 20,000 give 30,000.
      x.VAL_DIFE = r.VAL_DIFE > Decimal(0) ? r.VAL_DIFE - r.VAL_RECOL : r.VAL_ALI - r.VAL_RECOL;
      x.PERART31 = 0;
      x.VAL_PARTE = 0;
      x.VENDAANT = "S";
      d.IMP07.push_back(x);
      ++carried;
    }
    for (const store::imp11::Record& n : y.notes) {
      // Only notes with a zero CODERR are copied.
      if (!n.CODERR.is_zero()) continue;
      store::imp11::Record x = n;
      x.CPF = d.vars.CPF;
      d.IMP11.push_back(x);
    }
    const Decimal future = y.ret ? y.ret->VALFUTUR : Decimal();
    const bool pending = future > Decimal(0);
    if (pending || last_earlier) {
      // The text is plural when more than one row was carried, or when a future value and an
      // earlier sale coincide. Example: VALFUTUR 0, the last row marked earlier and one row
      // carried give "Existe ganho de capital a receber com data anterior ao ano base".
      const bool many = carried > 1 || (pending && last_earlier);
      const std::string m = many ? "m" : "", s = many ? "s" : "";
      std::string text = "Existe" + m + " ganho" + s + " de capital a receber ";
      if (future.is_zero()) text += "com data anterior ao ano base";
      else text += "R$ " + base::Mask::parse("@Ez 999,999,999.99").format(future);
      store::imp11::Record x;
      x.CPF = d.vars.CPF;
      x.OBSERV = text;
      d.IMP11.push_back(x);
    }
  }

  // A loss still to compensate (line 17, December negative) and tax withheld still to
  // compensate (line 23, December positive) open this year's lines 15 and 22.
  void variable(const store::imp07::Record& r) {
    const int line = int(r.RVAR_NRO.whole());
    const Decimal december = r.REC_MES12;
    int to = 0;
    if (line == 17 && december.is_negative()) to = 15;
    else if (line == 23 && december > Decimal(0)) to = 22;
    if (to == 0) return;
    store::imp07::Record x;
    x.CPF = d.vars.CPF;
    x.BEM_NRO = 0;
    x.TIPO_BEM = 4;
    x.RVAR_NRO = to;
    x.DAY_TRADE = r.DAY_TRADE;
    // A dependant's line stays the dependant's.
    x.CPF_DEPE = r.CPF_DEPE;
    x.REC_MES01 = december;
    d.IMP07.push_back(x);
  }

  void estimates() {
    for (const store::imp10::Record& r : y.estimates) {
      store::imp10::Record x = r;
      x.CPF = d.vars.CPF;
      d.IMP10.push_back(x);
    }
    // This runs after declaration_record, so it replaces the DESPNAO copied there.
    d.vars.DESPNAO = decl::yearly_upkeep(y.estimates);
  }

  // --- rural activity (CONV_TRELAR) ---

  void rural() {
    // Setting the rural flags does not depend on whether any rural rows exist.
    d.vars.TEMRURAL = "S";
    d.vars.ATV_BRASIL = "S";
    for (const store::imp16::Record& r : y.rural_properties) {
      store::imp16::Record x;
      x.CPF = d.vars.CPF;
      x.ATV_BRASIL = r.ATV_BRASIL;
      x.I2R_01 = r.I2R_01;
      x.I2R_02 = r.I2R_02;
      x.I2R_03 = r.I2R_03;
      x.I2R_04 = r.I2R_04;
      x.I2R_05 = r.I2R_05;
      x.I2R_06 = r.I2R_06;
      x.I2R_07 = r.I2R_07;
      d.IMP16.push_back(x);
    }
    for (const store::imp15::Record& r : y.rural_totals) {
      store::imp15::Record x;
      x.CPF = d.vars.CPF;
      x.ATV_BRASIL = r.ATV_BRASIL;
      // The source's I5_08 and I5_09 move to I4R_04 and I5_10.
      x.I4R_04 = r.I5_08;
      x.I5_10 = r.I5_09;
      // Each column's balance is 1+2+3 minus 4 and 5; for example 100+20+5-10-15 gives 100.
      x.I7_1A = r.I7_1A + r.I7_2A + r.I7_3A - r.I7_4A - r.I7_5A;
      x.I7_1B = r.I7_1B + r.I7_2B + r.I7_3B - r.I7_4B - r.I7_5B;
      x.I7_1C = r.I7_1C + r.I7_2C + r.I7_3C - r.I7_4C - r.I7_5C;
      x.I7_1S = r.I7_1S + r.I7_2S + r.I7_3S - r.I7_4S - r.I7_5S;
      x.I7_V1 = r.I7_V1;
      // The I7_1V1 balance is computed only when I7_V1 is not blank.
      if (!base::ALLTRIM(r.I7_V1).empty()) x.I7_1V1 = r.I7_1V1 + r.I7_2V1 + r.I7_3V1 - r.I7_4V1 - r.I7_5V1;
      x.SO_TOTAL = false;
      d.IMP15.push_back(x);
    }
    std::map<std::string, int> asset_items, debt_items;
    for (const store::imp17::Record& r : y.rural_assets) {
      // Rows with I8R_4 equal to 1 are not carried.
      if (r.I8R_4.whole() == 1) continue;
      // Item numbers restart for each location (ATV_BRASIL), and the keys run 10, 20, 30 and so
      // on.
      int& n = asset_items[trim(r.ATV_BRASIL)];
      ++n;
      store::imp17::Record x;
      x.CPF = d.vars.CPF;
      x.ATV_BRASIL = r.ATV_BRASIL;
      x.I8R_0 = 10 * n;
      x.ITEM = n;
      x.I8R_1 = r.I8R_1;
      x.CODIGO = r.CODIGO;
      x.I8R_4 = r.I8R_4;
      x.I8R_2 = 0;
      d.IMP17.push_back(x);
    }
    for (const store::imp18::Record& r : y.rural_debts) {
      // Only debts with a positive balance are carried; that balance becomes the previous amount
      // I9R_2, and I9R_3 is cleared.
      if (!(r.I9R_3 > Decimal(0))) continue;
      int& n = debt_items[trim(r.ATV_BRASIL)];
      ++n;
      store::imp18::Record x;
      x.CPF = d.vars.CPF;
      x.ATV_BRASIL = r.ATV_BRASIL;
      x.I9R_0 = 10 * n;
      x.ITEM = n;
      x.I9R_1 = r.I9R_1;
      x.I9R_2 = r.I9R_3;
      x.I9R_3 = 0;
      d.IMP18.push_back(x);
    }
  }

  // An heir's share names its person by number: it follows the person to the new number.
  void heirs() {
    for (const store::imp20::Record& r : y.heirs) {
      store::imp20::Record x = r;
      x.CPF = d.vars.CPF;
      // A number without a match (a person left out, or 0) is kept unchanged.
      if (auto it = renumbered.find(int(r.NRODEPEN.whole())); it != renumbered.end()) x.NRODEPEN = it->second;
      d.IMP20.push_back(x);
    }
  }

  void run() {
    // A declined conversion leaves `d` untouched.
    if (declined(y.final_estate, y.departure, op, result)) return;
    register_record();
    declaration_record();
    income();
    family();
    payments();
    assets();
    debts();
    gains();
    estimates();
    // The merge runs after assets has filled IMP04, and rural only when last year's register says
    // "S".
    merge_asset_lines(d.IMP04);
    if (trim(y.reg.TEMRURAL) == "S") rural();
    heirs();
  }
};

}  // namespace

CarryResult CONV_TRELIR(const LastYear& y, decl::Declaration& d, const CarryAnswers& answers, base::Operator& op) {
  // `d` is filled in place; the result carries the notes and, when declined, the reason.
  Carrier c(y, d, answers, op);
  c.run();
  return c.result;
}

// --- one client of the cash-book program ---

namespace {

// The number member of `r` named `name`; null when it has none.
template <class R>
auto number_named(R& r, std::string_view name) {
  // Keeps the record's const-ness in the pointer type. Callers dereference the result directly, so
  // each name they build must be a Decimal member.
  std::conditional_t<std::is_const_v<R>, const Decimal*, Decimal*> out = nullptr;
  r.visit([&](std::string_view n, auto, auto& member) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Decimal>)
      if (!out && same_name(n, name)) out = &member;
  });
  return out;
}

// The member of `r` named `to` := the field `from` of `row`, as the member's type reads it
// (a field the row lacks gives blank, zero or false).
template <class R>
void assign_named(R& r, std::string_view to, const IrmRow& row, std::string_view from) {
  r.visit([&](std::string_view n, auto, auto& member) {
    // Only a member of type string, Decimal, Date or bool is assigned; any other type is left as
    // it was.
    if (!same_name(n, to)) return;
    using T = std::decay_t<decltype(member)>;
    if constexpr (std::is_same_v<T, std::string>) member = row.text(from);
    else if constexpr (std::is_same_v<T, Decimal>) member = row.number(from);
    else if constexpr (std::is_same_v<T, base::Date>) member = row.date(from);
    else if constexpr (std::is_same_v<T, bool>) member = row.flag(from);
  });
}

// Example: 7 gives "07" and 12 gives "12".
std::string two(int n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

bool starts_with(std::string_view name, std::string_view prefix) {
  // A case-insensitive prefix test.
  return name.size() >= prefix.size() && same_name(name.substr(0, prefix.size()), prefix);
}

// A capital-gain operation or lot copied field by field into the same-named fields, except:
// the carried losses (PREJU…) are left out, the description's pieces (ESPC_BEM…) are joined,
// the taxed share is a percentage here, and three amounts have other names here.
template <class R>
R copy_operation(const IrmRow& row, const std::string& cpf) {
  IrmRow same;
  for (const IrmRow::Cell& c : row.cells)
    if (!starts_with(c.name, "PREJU") && !starts_with(c.name, "ESPC_BEM")) same.cells.push_back(c);
  R x;
  // fill_by_name gets the row without its PREJU and ESPC_BEM cells.
  fill_by_name(same, x);
  x.CPF = cpf;
  if constexpr (requires { x.ESPC_BEM; }) {
    // A piece that fills its field goes on in the next one; otherwise a blank separates them.
    std::string text;
    bool full = true;
    for (const IrmRow::Cell& c : row.cells) {
      if (!starts_with(c.name, "ESPC_BEM") || c.text.empty()) continue;
      if (!text.empty() && !full) text += ' ';
      text += c.text;
      // A piece as long as its field runs on into the next. Example: with width 10, "CASA EM" (7)
      // is followed by a blank, while a 10-character piece is joined directly; blank pieces are
      // skipped.
      full = int(c.text.size()) >= c.width;
    }
    if (!text.empty()) x.ESPC_BEM = text;
  }
  if constexpr (requires { x.PER_TRI; })
    if (row.find("PER_TRI")) x.PER_TRI = row.number("PER_TRI") * Decimal(100);
  if constexpr (requires { x.VAL_IMPOSV; }) {
    const std::pair<const char*, const char*> renamed[] = {
        {"VAL_IMPOS", "VAL_IMPOSV"}, {"GAN_TRI1", "GAN_TRIV"}, {"GAN_TRI2", "GAN_TRIP"}};
    for (const auto& [from, to] : renamed)
      if (row.find(from)) assign_named(x, to, row, from);
  }
  return x;
}

// True only for "S" after trimming.
bool brazil(std::string_view atv) { return base::ALLTRIM(atv) == "S"; }

struct IrmCarrier {
  IrmCarrier(const IrmTaxpayer& y, decl::Declaration& d, const CarryAnswers& a, bool again, base::Operator& op)
      : y(y), d(d), a(a), again(again), op(op) {}
  const IrmTaxpayer& y;
  decl::Declaration& d;
  const CarryAnswers& a;
  const bool again;
  base::Operator& op;
  CarryResult result;

  void register_record() {
    store::imp09::Record r;
    // The register row is copied into a record by field name, then shared with the last-year path
    // through common_register.
    fill_by_name(y.reg, r);
    decl::Vars& v = d.vars;
    // A declaration converted again keeps its rural activity.
    const bool rural = again && base::ALLTRIM(v.TEMRURAL) == "S";
    common_register(r, v);
    if (rural) v.TEMRURAL = "S";
    // The cash-book program marks a client living abroad by the state "EX".
    const bool abroad = base::ALLTRIM(r.UF) == "EX";
    v.EXTERIOR = abroad ? "S" : "N";
    v.EBRASIL = abroad ? "N" : "S";
    v.UF = abroad ? std::string() : r.UF;
    // The other fields set below take fixed values that do not depend on the source.
    v.ESTATUS = 4;
    v.I9_5 = "N";
    v.USAPADRAO = "N";
  }

  // The carnê-leão grid's mode: the monthly totals typed, or computed from the cash book.
  void declaration_record() { d.vars.CAL_AUTO = y.monthly ? 2 : 3; }

  // Converting again: a line of kind "J" or another kind kept by the replacement takes the
  // source's values into the declaration's line of the same kind, payer and dependant, once,
  // instead of being added beside it (a second run would otherwise count the income twice).
  std::vector<bool> taken;
  void place(const store::imp02::Record& x, bool year_values) {
    auto same = [](std::string_view a, std::string_view b) { return base::ALLTRIM(a) == base::ALLTRIM(b); };
    // Matching happens only when converting again, only against lines present before this run
    // (`taken` was sized then), and at most once for each line; kind, I1_3 and I1_8 are compared
    // after trimming.
    for (size_t i = 0; again && i < taken.size(); ++i) {
      store::imp02::Record& to = d.IMP02[i];
      if (taken[i] || !same(to.I1_1, x.I1_1) || !same(to.I1_3, x.I1_3) || !same(to.I1_8, x.I1_8)) continue;
      taken[i] = true;
      to.I1_2 = x.I1_2;
      to.I1_40 = x.I1_40;
      to.I1_11 = x.I1_11;
      to.I1_4 = x.I1_4;
      to.I1_5 = x.I1_5;
      if (year_values) {
        to.I1_6 = x.I1_6;
        to.I1_7 = x.I1_7;
      } else {
        for (int m = 1; m <= 12; ++m)
          for (const char* column : {"I1_4", "I1_5"}) {
            const std::string name = column + two(m);
            *number_named(to, name) = *number_named(x, name);
          }
      }
      return;
    }
    // With no matching line, the line is appended.
    d.IMP02.push_back(x);
  }

  void income() {
    // With replacement, every L and F line is removed before the source's lines are added.
    if (a.replace_cashbooks)
      std::erase_if(d.IMP02, [](const store::imp02::Record& r) {
        const std::string kind(base::ALLTRIM(r.I1_1));
        return kind == "L" || kind == "F";
      });
    // Sized before any line is added, so place matches only against lines the declaration already
    // had.
    taken.assign(d.IMP02.size(), false);
    for (const IrmRow& r : y.income) {
      const std::string kind(base::ALLTRIM(r.text("I1_1")));
      if (kind == "R" || kind == "A") continue;
      store::imp02::Record x;
      x.CPF = d.vars.CPF;
      x.I1_1 = kind;
      x.I1_2 = r.text("I1_2");
      x.I1_3 = r.text("I1_3");
      x.I1_8 = r.text("I1_8");
      x.I1_40 = r.text("CPFBENF");
      x.I1_11 = "S";
      if (kind == "J" || kind == "F" || kind == "L") {
        // These kinds take the yearly totals, the fields ending in 13.
        x.I1_4 = r.number("I1_413");
        x.I1_5 = r.number("I1_513");
        x.I1_6 = r.number("I1_613");
        x.I1_7 = r.number("I1_713");
        if (kind != "J") {
          x.TIPOCR = r.text("TIPOCR");
          x.DT_LC = r.date("DT_LC");
          // The cash book's accounts 1001 and 1002 are the work and the rent lines.
          const std::string account(base::ALLTRIM(r.text("CDCONTA")));
          // Any other account keeps the source's I1_41.
          x.I1_41 = account == "1001" ? "T" : account == "1002" ? "A" : r.text("I1_41");
        }
      } else {
        for (int m = 1; m <= 12; ++m) {
          const Decimal income = r.number("I1_4" + two(m)), withheld = r.number("I1_5" + two(m));
          *number_named(x, "I1_4" + two(m)) = income;
          *number_named(x, "I1_5" + two(m)) = withheld;
          // Example: 1,000 in each month gives an I1_4 of 12,000.
          x.I1_4 += income;
          x.I1_5 += withheld;
        }
      }
      // F and L lines are always appended; the other kinds go through place.
      if (kind == "F" || kind == "L") d.IMP02.push_back(x);
      else place(x, kind == "J");
    }
  }

  // The holder's monthly grid: columns 1 to 6 of each month the source has.
  void grid() {
    // Only a monthly client with grid rows changes the grid.
    if (!y.monthly || y.grid.empty()) return;
    store::imp12::Record g;
    // The grid starts from the declaration's current values, so months the source lacks stay as
    // they were.
    decl::store_carne_leao(d.vars, g);
    for (const IrmRow& r : y.grid) {
      const long long month = r.number("MES").whole();
      if (month < 1 || month > 12) continue;
      // Example: MES 3, column 2 writes I2_203.
      for (int c = 1; c <= 6; ++c)
        *number_named(g, "I2_" + std::to_string(c) + two(int(month))) = r.number("I2_" + std::to_string(c));
    }
    decl::load_carne_leao(d.vars, g);
  }

  void payments() {
    Decimal complementary;
    for (const IrmRow& r : y.payments) {
      const long long code = r.number("I6_3").whole();
      if (code == 0 || code == 39) continue;
      Decimal months[12], sum;
      // Example: 100 in each of three months gives an I6_4 of 300.
      for (int m = 0; m < 12; ++m) sum += months[m] = r.number("I6_4" + two(m + 1));
      // Complementary tax paid is no payment: it is the declaration's own line.
      if (code == 69) {
        complementary += sum;
        continue;
      }
      store::imp06::Record x;
      x.CPF = d.vars.CPF;
      x.I6_1 = r.text("I6_1");
      x.I6_2 = r.text("I6_2");
      x.I6_3 = Decimal(int(code));
      // The person number is copied as it is, with no renumbering on this path.
      x.I6_6 = r.number("I6_6");
      if (code == 50) x.I6_7 = r.text("I6_7");
      for (int m = 0; m < 12; ++m) *number_named(x, "I6_4" + two(m + 1)) = months[m];
      x.I6_4 = sum;
      d.IMP06.push_back(x);
    }
    // Summed over all code 69 rows and written only when positive.
    if (complementary > Decimal(0)) d.vars.I13_31 = complementary;
  }

  void gains() {
    for (const IrmRow& r : y.gains) d.IMP07.push_back(copy_operation<store::imp07::Record>(r, d.vars.CPF));
    for (const IrmRow& r : y.lots) d.IMP08.push_back(copy_operation<store::imp08::Record>(r, d.vars.CPF));
  }

  void estimates() {
    Decimal monthly;
    for (const IrmRow& r : y.estimates) {
      store::imp10::Record x;
      x.CPF = d.vars.CPF;
      x.CODDESP = r.number("CODDESP");
      x.DESCDESP = r.text("DESCDESP");
      x.VALODESP = r.number("VALODESP");
      monthly += x.VALODESP;
      d.IMP10.push_back(x);
    }
    // The sum is taken as monthly: 150 and 50 give a DESPNAO of 2,400.
    d.vars.DESPNAO = monthly * Decimal(12);
  }

  void run() {
    if (declined(y.final_estate, y.departure, op, result)) return;
    register_record();
    declaration_record();
    income();
    // Converting again touches only income and the rural part; grid, payments, gains, estimates
    // and the asset merge are skipped.
    if (again) {
      CONV_IRM_AAR(y, d, a.replace_cashbooks);
      return;
    }
    grid();
    payments();
    gains();
    estimates();
    CONV_IRM_AAR(y, d, a.replace_cashbooks);
    merge_asset_lines(d.IMP04);
  }
};

}  // namespace

CarryResult CONV_TRELIR(const IrmTaxpayer& y, decl::Declaration& d, const CarryAnswers& answers, bool again,
                        base::Operator& op) {
  IrmCarrier c(y, d, answers, again, op);
  c.run();
  return c.result;
}

void CONV_IRM_AAR(const IrmTaxpayer& y, decl::Declaration& d, bool replace) {
  // A source without properties leaves the rural part untouched.
  if (y.properties.empty()) return;
  decl::Vars& v = d.vars;
  v.TEMRURAL = "S";
  v.ATV_BRASIL = "S";
  // Properties are added only when the declaration has no Brazil property row yet; fields I2_01 to
  // I2_07 go into I2R_01 to I2R_07.
  if (std::none_of(d.IMP16.begin(), d.IMP16.end(), [](const auto& r) { return brazil(r.ATV_BRASIL); }))
    for (const IrmRow& r : y.properties) {
      store::imp16::Record x;
      x.CPF = v.CPF;
      x.ATV_BRASIL = "S";
      for (int n = 1; n <= 7; ++n) assign_named(x, "I2R_" + two(n), r, "I2_" + two(n));
      d.IMP16.push_back(x);
    }
  auto totals = std::find_if(d.IMP15.begin(), d.IMP15.end(), [](const auto& r) { return brazil(r.ATV_BRASIL); });
  if (totals == d.IMP15.end()) {
    store::imp15::Record x;
    x.CPF = v.CPF;
    x.ATV_BRASIL = "S";
    d.IMP15.push_back(x);
    // The iterator stays valid because IMP15 is not changed again below.
    totals = d.IMP15.end() - 1;
  }
  // Without totals in the source, those of the declaration stay as they are.
  if (!y.rural_totals.empty()) {
    const IrmRow& t = y.rural_totals.front();
    totals->I4R_04 = t.number("I4_04");
    totals->I4R_07 = t.number("I4_07");
    totals->I5_09 = t.number("I5_09");
    totals->I5_10 = t.number("I5_10");
    for (int m = 1; m <= 12; ++m)
      for (const char* side : {"OR", "OD"}) {
        // Monthly fields I3_01OR, I3_01OD through I3_12OD.
        const std::string name = "I3_" + two(m) + side;
        *number_named(*totals, name) = t.number(name);
      }
  }
  // Only the Brazil entries come from the cash book: those of the activity abroad stay.
  if (replace) std::erase_if(d.IMP19, [](const auto& r) { return brazil(r.ATV_BRASIL); });
  int added = 0;
  for (const IrmRow& r : y.income) {
    // Entries come only from income rows of kind R with a non-zero yearly amount.
    if (base::ALLTRIM(r.text("I1_1")) != "R" || r.number("I1_413").is_zero()) continue;
    store::imp19::Record x;
    x.CPF = v.CPF;
    x.ATV_BRASIL = "S";
    x.DT_LC = r.date("DT_LC");
    x.DESCR = r.text("I1_2");
    x.VALOR = r.number("I1_413");
    x.TIPOCR = r.text("TIPOCR");
    d.IMP19.push_back(x);
    ++added;
  }
  // With no entries added, the totals row is marked as totals only.
  totals->SO_TOTAL = added == 0;
}

// --- the run ---

namespace {

// How a run converts the taxpayers of its source.
struct RunKind {
  decl::SaveOptions save;
  // Otherwise such a taxpayer is reported as EXISTING and left alone.
  bool convert_existing = false;  // a taxpayer already registered is converted again
  // Builds the taxpayer into `d`: cleared, or loaded from the destination when `again`; may
  // adjust how it is saved.
  std::function<Status(const ListedTaxpayer&, bool again, decl::Declaration& d, CarryResult& r,
                       decl::SaveOptions& save)>
      build;
};

Status run_conversion(store::Session& s, const std::vector<ListedTaxpayer>& chosen, const ConversionSettings& settings,
                      const std::function<void(const Conversion&)>& each, const RunKind& kind) {
  decl::FolderJob job(s);
  // Only failing to open the job ends the run with an error; each taxpayer's failure is reported
  // through `each`, and the run still succeeds.
  if (Status st = job.open(); !st) return st;
  for (const ListedTaxpayer& l : chosen) {
    // The stop test runs before each taxpayer; a stopped taxpayer gets no report.
    if (settings.stop && settings.stop()) break;
    Conversion o;
    o.cpf = l.cpf;
    o.name = l.name;
    // Every taxpayer that starts is reported exactly once, through this call.
    auto finish = [&](Conversion::Kind k, std::string why = "") {
      o.kind = k;
      o.why = std::move(why);
      each(o);
    };
    auto listed = job.taxpayers(l.cpf);
    if (!listed) {
      finish(Conversion::FAILED, listed.status().message());
      continue;
    }
    // The taxpayer counts as existing when the job lists any declaration for the CPF.
    const bool again = !listed->empty();
    if (again && !kind.convert_existing) {
      finish(Conversion::EXISTING);
      continue;
    }
    decl::Declaration d;
    if (again) {
      if (Status st = job.load(l.cpf, d); !st) {
        finish(Conversion::FAILED, st.message());
        continue;
      }
    } else {
      decl::LIMPVAR(d.vars);
      d.vars.CPF = l.cpf;
    }
    CarryResult r;
    // A copy for each taxpayer, so build can change it without affecting the next one.
    decl::SaveOptions save = kind.save;
    if (Status st = kind.build(l, again, d, r, save); !st) {
      finish(Conversion::FAILED, st.message());
      continue;
    }
    o.notes = r.notes;
    if (!r.converted) {
      finish(Conversion::NOT_CONVERTED, r.why);
      continue;
    }
    // A value too wide for its field fails the taxpayer before anything is saved.
    if (std::string m = value_that_does_not_fit(d); !m.empty()) {
      finish(Conversion::FAILED, m);
      continue;
    }
    if (Status st = job.save(d, save); !st) {
      const std::string msg = st.message();
      // A locked declaration reports the text after "open on terminal " (17 characters) as
      // `open_on` and counts as not converted rather than failed.
      if (size_t t = msg.find("open on terminal "); st.code() == Code::LOCKED && t != std::string::npos)
        o.open_on = msg.substr(t + 17);
      finish(st.code() == Code::LOCKED ? Conversion::NOT_CONVERTED : Conversion::FAILED, msg);
      continue;
    }
    finish(Conversion::CONVERTED);
  }
  return {};
}

decl::SaveOptions conversion_save() {
  // The options every conversion run starts from.
  decl::SaveOptions save;
  save.final = true;
  save.batch = true;
  save.keep_order = true;
  return save;
}

// The taxpayer's Brazil rows of rural table `n` from the tables a folder job holds.
template <class R>
Status read_brazil_rows(store::Session& s, int n, const std::string& cpf, std::vector<R>& out) {
  out.clear();
  xbase::Table* t = s.table(n);
  // The rural tables must already be open in the session, as the folder job holds them.
  if (!t) return Status(Code::INVALID, "IMP" + two(n) + ": not open");
  const int fc = t->field_index("CPF"), fa = t->field_index("ATV_BRASIL");
  if (Status st = t->set_order(1); !st) return st;
  if (Status st = t->seek(cpf); !st) return st;
  // After a seek on order 1, the walk continues while the trimmed CPF matches. Without an
  // ATV_BRASIL field no row is taken, and `out` is replaced, not appended to.
  while (!t->eof() && base::RTRIM(t->raw(fc)) == cpf) {
    if (fa >= 0 && brazil(t->raw(fa))) {
      R r;
      if (Status st = store::read_record(*t, r); !st) return st;
      out.push_back(std::move(r));
    }
    if (Status st = t->skip(); !st) return st;
  }
  return {};
}

}  // namespace

Status CONVIRTREL(store::Session& s, LastYearFolder& from, const std::vector<LastYearFolder::Listed>& chosen,
                  const ConversionSettings& settings, const std::function<void(const Conversion&)>& each) {
  RunKind kind;
  kind.save = conversion_save();
  // Rural rows carry their own location: last year's of both locations are converted.
  kind.save.every_rural_location = true;
  // convert_existing stays false here, so this build never sees an existing declaration.
  kind.build = [&](const ListedTaxpayer& l, bool, decl::Declaration& d, CarryResult& r, decl::SaveOptions&) -> Status {
    LastYear y;
    if (Status st = from.read(l.cpf, y); !st) return st;
    // The operator given in the settings is used when present, and the session's otherwise.
    r = CONV_TRELIR(y, d, settings.answers, settings.op ? *settings.op : s.op);
    return {};
  };
  return run_conversion(s, chosen, settings, each, kind);
}

Status CONVIRTREL(store::Session& s, IrmFolder& from, const std::vector<IrmFolder::Listed>& chosen,
                  const ConversionSettings& settings, const std::function<void(const Conversion&)>& each) {
  RunKind kind;
  // The rural rows converted are those of Brazil, saved as the declaration's location.
  kind.save = conversion_save();
  // Existing declarations are converted again only when the operator chose to replace the
  // cash-book lines.
  kind.convert_existing = settings.answers.replace_cashbooks;
  kind.build = [&](const ListedTaxpayer& l, bool again, decl::Declaration& d, CarryResult& r,
                   decl::SaveOptions& save) -> Status {
    IrmTaxpayer y;
    if (Status st = from.read(l.cpf, y); !st) return st;
    // A declaration loaded with its activity abroad (or with no location) works on its
    // Brazil rows here, so the rows abroad are neither moved nor written over.
    if (again && !y.properties.empty() && !brazil(d.vars.ATV_BRASIL)) {
      // The loaded rural vectors are replaced by their Brazil rows; the first failed read ends the
      // build.
      Status st = read_brazil_rows(s, 15, l.cpf, d.IMP15);
      if (st) st = read_brazil_rows(s, 16, l.cpf, d.IMP16);
      if (st) st = read_brazil_rows(s, 17, l.cpf, d.IMP17);
      if (st) st = read_brazil_rows(s, 18, l.cpf, d.IMP18);
      if (st) st = read_brazil_rows(s, 19, l.cpf, d.IMP19);
      if (!st) return st;
    }
    r = CONV_TRELIR(y, d, settings.answers, again, settings.op ? *settings.op : s.op);
    // Without a location (no rural part, nothing loaded of one) the rural rows keep their own.
    save.every_rural_location = base::ALLTRIM(d.vars.ATV_BRASIL).empty();
    return {};
  };
  return run_conversion(s, chosen, settings, each, kind);
}

Status AJUST_DIR(store::Session& s) {
  // A failure to open the folder list is returned before any row is selected.
  if (Status st = store::ABERTURA(s, 50); !st) return st;
  return store::select_folder_row(s);
}

}  // namespace kardo::import
