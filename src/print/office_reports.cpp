/*
 * Prints the office's reports of the print run: special notes, values to charge, the register as a
 * list or address labels, income statements, disc labels and the usage log. Each walk reads its
 * options from the run settings, goes through the chosen taxpayers and writes rows through the
 * Report, whose current row (QLIN) decides when a page is ended. Most walks use each_taxpayer,
 * which looks up each chosen CPF in the register. The register walk instead builds a temporary
 * index over a second open of the register and keeps only the chosen CPFs. Every walk counts what
 * it printed in w.printed, and check_office_options refuses the same bad options before a run
 * starts.
 */
#include "print/office_reports.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_set>

#include "base/codepage.h"
#include "base/routines.h"
#include "base/xtext.h"
#include "base/year.h"
#include "print/fees.h"
#include "store/abertura.h"
#include "store/catalog_records.h"
#include "store/configura.h"
#include "store/files.h"
#include "store/records.h"
#include "xbase/table.h"

namespace kardo::print {

using base::Code;
using base::Decimal;
using base::Status;
using namespace base::literals;
using Register = store::imp09::Record;

namespace {

// The table slots passed to Session::table, ABERTURA and close_slot: the register, the special
// notes, the income statements and the usage log.
constexpr int kRegister = 9;
constexpr int kNotes = 11;
constexpr int kStatements = 63;
constexpr int kUsage = 73;

std::string trim(std::string_view s) { return std::string(base::ALLTRIM(s)); }
std::string rtrim(std::string_view s) { return std::string(base::RTRIM(s)); }
std::string left(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }
// A text through a mask that inserts punctuation; blank stays blank.
std::string fmt(std::string_view m, std::string_view text) {
  text = base::ALLTRIM(text);
  // The text is trimmed first and empty text returns empty, so a blank field gets none of the
  // mask's punctuation.
  return text.empty() ? std::string() : base::cached_mask(m).format(text);
}
// Through the @R picture, "12345678901" prints as "123.456.789-01".
std::string cpf_text(std::string_view digits) { return fmt("@R 999.999.999-99", digits); }
// A phone of 8 or 9 digits with the dash before the last four; as typed otherwise.
std::string phone_text(std::string_view phone) {
  std::string p = trim(phone);
  // The dash goes before the last four digits: "912345678" becomes "91234-5678" and "12345678"
  // becomes "1234-5678". Fewer than 8 characters, or any non-digit such as an existing dash,
  // leaves the phone as typed.
  if (p.size() >= 8 && base::all_digits(p)) p.insert(p.size() - 4, "-");
  return p;
}
// A postcode of 8 digits as 99999-999; as typed otherwise (already with its dash).
std::string postcode_text(std::string_view cep) {
  std::string p = trim(cep);
  // "01310100" becomes "01310-100". Any other length or a non-digit leaves the postcode as typed.
  if (p.size() == 8 && base::all_digits(p)) p.insert(5, "-");
  return p;
}
std::string two_digits(int n) {
  char buf[8];
  // The clamp keeps the result at two digits: -3 prints "00" and 150 prints "99".
  std::snprintf(buf, sizeof buf, "%02d", std::clamp(n, 0, 99));
  return buf;
}
int whole(Decimal d) { return int(d.whole()); }

std::string option(const RunSettings& r, const char* name) {
  auto it = r.options.find(name);
  // An option that is absent and one that is all blanks both come back as "".
  return it == r.options.end() ? std::string() : trim(it->second);
}
// "N" or "N1-N2" within [low, high]; nullopt for anything else.
std::optional<std::pair<int, int>> range_option(std::string_view text, int low, int high) {
  // Only 1 to 3 digits are accepted, so stoi never meets a sign, a blank or a number that could
  // overflow.
  auto num = [](std::string_view t) -> std::optional<int> {
    t = base::ALLTRIM(t);
    if (t.empty() || t.size() > 3 || !base::all_digits(t)) return std::nullopt;
    return std::stoi(std::string(t));
  };
  // With no dash, both ends are the same number: "7" gives (7,7) and "3-9" gives (3,9). "9-3",
  // "-5", "3-" and "1-2-3" are refused, because an end is empty, below low, above high or not all
  // digits.
  const size_t dash = text.find('-');
  auto a = num(text.substr(0, dash));
  auto b = dash == std::string_view::npos ? a : num(text.substr(dash + 1));
  if (!a || !b || *a < low || *b > high || *b < *a) return std::nullopt;
  return std::pair{*a, *b};
}
// The status range of the run (`status`): nullopt for every status.
base::Result<std::optional<StatusRange>> status_option(const RunSettings& r) {
  const std::string v = option(r, "status");
  // An engaged Result holding an empty optional means no status filter. Only a malformed text is
  // an error.
  if (v.empty() || v == "all") return std::optional<StatusRange>();
  auto range = range_option(v, 0, 99);
  if (!range) return Status(Code::INVALID, "status: \"all\" or N1-N2 within 0-99");
  return std::optional<StatusRange>(StatusRange{range->first, range->second});
}
base::Result<int> number_option(const RunSettings& r, const char* name, int low, int high, int fallback) {
  const std::string v = option(r, name);
  if (v.empty()) return fallback;
  auto range = range_option(v, low, high);
  // A range is refused here even when both ends are within bounds: "2-3" is INVALID, and only "2"
  // or "2-2" pass.
  if (!range || range->first != range->second)
    return Status(Code::INVALID, std::string(name) + ": a number " + std::to_string(low) + "-" + std::to_string(high));
  return range->first;
}

// The taxpayers' register records, found by CPF in the register the folder job holds.
class RegisterReader {
 public:
  explicit RegisterReader(store::Session& s) : t_(s.table(kRegister)) {
    // Order 1 is the order that seek() searches by CPF. Without a register table, find() answers
    // INVALID instead of touching a null pointer.
    if (t_) t_->set_order(1);
  }
  Status find(const std::string& cpf, Register& r) {
    if (!t_) return Status(Code::INVALID, "the register is not open");
    if (Status st = t_->seek(cpf); !st) return st;
    // A CPF absent from the register yields NOT_FOUND, which each_taxpayer treats as a taxpayer to
    // skip and not as an error.
    if (t_->eof() || !t_->found()) return Status(Code::NOT_FOUND, cpf + ": not in the register");
    return store::read_record(*t_, r);
  }

 private:
  xbase::Table* t_;
};

// The walk over the chosen taxpayers in the run's order with their register records; `each`
// gives false to stop.
template <class Each>
Status each_taxpayer(FolderWalk& w, Each each) {
  RegisterReader reg(w.s);
  for (const std::string& cpf : w.cpfs) {
    Register r;
    // Only NOT_FOUND is skipped. Any other failure in reading the register ends the whole walk
    // with that status.
    if (Status st = reg.find(cpf, r); !st) {
      if (st.code() == Code::NOT_FOUND) continue;
      return st;
    }
    // next() receives the taxpayer's name before the record is printed. A false answer ends the
    // walk with success.
    if (!w.next(rtrim(r.NOMECONTR))) break;
    // The callback returns Result<bool>: an error status ends the walk with that status, false
    // stops it quietly and true goes on to the next CPF.
    auto go = each(r);
    if (!go) return go.status();
    if (!*go) break;
  }
  return Status();
}

// The label geometry (margin, top offset, lines per label, lines per page).
struct Geometry {
  int margin = 0, top = 0, label = 6, page = 60;
};
base::Result<Geometry> geometry_option(const RunSettings& r, bool asked, int label_lines) {
  // The defaults are margin 0, top 0 and 60 lines per page, with the label height given by the
  // caller (6 for address labels, 9 for disc model 1).
  Geometry g{0, 0, label_lines, 60};
  const std::string v = option(r, "labels");
  // The option is read only when the caller asks for it, so with nao_dos unset any "labels" text
  // is ignored by the walks.
  if (!asked || v.empty()) return g;
  std::array<int, 4> n{};
  size_t at = 0;
  // The four values are split at the first three commas and the last one takes the rest.
  // "2,1,6,60" gives margin 2, top 1, label 6 and page 60. "2,1,6,60,5" is refused, because "60,5"
  // is not a number, and "2,1,6" is refused for the missing third comma.
  for (int i = 0; i < 4; ++i) {
    const size_t comma = i < 3 ? v.find(',', at) : v.size();
    if (comma == std::string::npos) return Status(Code::INVALID, "labels: M,T,L,P");
    auto x = range_option(std::string_view(v).substr(at, comma - at), 0, 99);
    if (!x) return Status(Code::INVALID, "labels: M,T,L,P, two digits each");
    n[size_t(i)] = x->first;
    at = comma + 1;
  }
  // Labels and pages shorter than 5 lines are refused. The label printers write up to five rows of
  // their own.
  if (n[2] < 5 || n[3] < 5) return Status(Code::INVALID, "labels: lines per label and per page at least 5");
  return Geometry{n[0], n[1], n[2], n[3]};
}

std::string today_text(store::Session& s) { return s.clock().today().DTOC(); }

// Row QLIN written as a blank row, then the page ended.
void blank_then_eject(Report& r) {
  // The row after the current one is written empty before the eject, so the page ends with a blank
  // row.
  r.at(r.QLIN() + 1, 0, "");
  r.eject();
}

// --- special notes ---------------------------------------------------------------------

Status notes_walk(FolderWalk& w) {
  auto range = status_option(w.settings);
  if (!range) return range.status();
  // ABERTURA opens the notes table, which is then searched by CPF in order 1.
  if (Status st = store::ABERTURA(w.s, kNotes); !st) return st;
  xbase::Table& notes = *w.s.table(kNotes);
  notes.set_order(1);
  const int fcpf = notes.field_index("CPF"), fobs = notes.field_index("OBSERV");
  const auto status = store::status_descriptions(w.s);
  Report& r = w.report;
  const std::string& div = r.dividers().LIN_DIV1;
  const std::string stamp = today_text(w.s) + "  " + w.s.clock().time_text();
  return each_taxpayer(w, [&](const Register& t) -> base::Result<bool> {
    const int st = whole(t.ESTATUS);
    // A taxpayer outside the status range returns true: it is skipped, not counted, and the walk
    // goes on.
    if (*range && (st < (*range)->first || st > (*range)->last)) return true;
    std::vector<std::string> lines;
    // The CPF is padded to 11 so that the seek key and the raw CPF field compare byte for byte in
    // the loop below.
    const std::string cpf = base::PADR(trim(t.CPF), 11);
    if (Status k = notes.seek(cpf); !k) return k;
    // Every note line stored under the CPF is collected in file order. The loop does not run when
    // seek did not find the key.
    for (bool found = notes.found(); found && !notes.eof() && notes.raw(fcpf) == cpf; notes.skip()) lines.push_back(rtrim(notes.raw(fobs)));
    // A taxpayer without notes prints nothing and is not counted in w.printed.
    if (lines.empty()) return true;
    auto header = [&] {
      r.at(r.QLIN(), 0, STRING0);
      r.append(left(div, 10) + "  EXERCICIO 20" + std::string(base::CANOATUAL) + " ---  Ano-Calendario 20" +
               std::string(base::CANOANTER) + " ----- " + stamp);
      r.skip();
      r.say(1, "CPF:"), r.say(5, cpf_text(t.CPF)), r.say(21, "Nome:" + left(rtrim(t.NOMECONTR), 43)), r.skip();
      r.say(5, "Situacao da declaracao "), r.say(29, two_digits(st));
      // The status description is printed only for statuses above 0 that have an entry in the
      // description map.
      if (st > 0)
        if (auto d = status.find(st); d != status.end()) r.say(33, d->second);
      r.say(60, "Term. " + w.s.NUSU), r.skip();
      r.say(1, "DDD"), r.say(4, trim(t.DDDFAX)), r.say(9, "Celular"), r.say(17, phone_text(t.TELCELU));
      r.say(28, "Escritorio"), r.say(39, phone_text(t.TELESCR));
      r.say(49, "Secretaria"), r.say(61, phone_text(t.TELSECR)), r.skip();
      r.say(0, div), r.skip();
    };
    header();
    for (const std::string& line : lines) {
      // When the row passes NROLINHAS − 2, the page is closed with a divider and the blank row and
      // ended. The next page opens with a divider, two skipped rows and the header repeated before
      // the remaining lines.
      if (r.QLIN() > r.NROLINHAS() - 2) {  // the divider and the blank row still fit
        r.say(0, div), r.skip(), blank_then_eject(r);
        r.say(0, div), r.skip(2);
        header();
      }
      r.say(3, line), r.skip();
    }
    // Each taxpayer's notes end their own page, so the next taxpayer always starts on a fresh
    // page.
    r.say(0, div), r.skip(), blank_then_eject(r);
    ++w.printed;
    return true;
  });
}

// --- values to charge ------------------------------------------------------------------

struct FeeTotals {
  // made and not_made count rows by office_fee's made flag. The other fields add up the seconds,
  // bytes, computed fees and defined values shown in the rows.
  int made = 0, not_made = 0;
  long long seconds = 0, bytes = 0;
  Decimal computed, defined;
};

// A figure through its mask at `col`; one that does not fit the mask (a total of a large
// office) is printed in full, ending where the mask's field ends, instead of as asterisks.
void fitted(Report& r, int col, Decimal value, std::string_view m, std::string_view wide) {
  // A masked text that holds '*' marks a value too wide for the mask. It is then reprinted through
  // the wide mask, trimmed and right-aligned so that it ends at the column where the narrow field
  // would have ended, never starting left of column 0.
  std::string text = base::cached_mask(m).format(value);
  if (text.find('*') == std::string::npos) return r.say(col, text);
  const int end = col + int(text.size());
  text = std::string(base::ALLTRIM(base::cached_mask(wide).format(value)));
  r.say(std::max(0, end - int(text.size())), text);
}

// A count of 3 positions, blank when 0, wider when it does not fit.
std::string count_text(int n) {
  std::string t = n == 0 ? std::string() : std::to_string(n);
  // Right-aligned in 4 columns: 0 gives four blanks, 7 gives "   7" and 123 gives " 123". From
  // 1234 on, the count keeps one leading blank and grows, so "1234" takes 5 columns.
  return t.size() < 4 ? std::string(4 - t.size(), ' ') + t : " " + t;
}

// A total working time as SEG_HOR_2 shows it, except that the days are not taken modulo 99:
// the total of a whole office easily passes 99 days.
std::string total_days(long long seconds) {
  // Below 99 days SEG_HOR_2 is used as it is. Otherwise the full day count replaces its first two
  // characters, the days field: 100 days and 3600 s print "100" followed by the rest of
  // SEG_HOR_2(3600).
  if (seconds / 86400 < 99) return base::SEG_HOR_2(long(seconds));
  return std::to_string(seconds / 86400) + base::SEG_HOR_2(long(seconds % 86400)).substr(2);
}

void fee_totals_line(Report& r, const FeeTotals& t) {
  r.say(0, std::string(STRING1) + r.dividers().LIN_DIV2), r.skip();
  // "Declaracoes:Feitas     Nao     Total" at 1 with the counts at 20, 28 and 38.
  const std::string counts = "Declaracoes:Feitas" + count_text(t.made) + " Nao" + count_text(t.not_made) +
                             " Total" + count_text(t.made + t.not_made);
  r.say(1, counts);
  // The counts text is at least 40 columns (18 + 4 + 4 + 4 + 6 + 4), so from column 1 it ends by
  // column 42 and "TOTAIS..." goes at 44. Wider counts push it to two columns past them.
  r.say(std::max(44, 2 + int(counts.size())), "TOTAIS..."), r.say(57, total_days(t.seconds));
  // The byte total is shown in thousands with three decimals.
  fitted(r, 81, Decimal(t.bytes) / Decimal(1000), "@ez 9999.999", "@ez 999999999999.999");
  r.say(103, t.computed, base::cached_mask("@Ez 99,999,999.99")), r.say(117, t.defined, base::cached_mask("@Ez 99,999,999.99"));
  r.skip();
}

Status fees_walk(FolderWalk& w) {
  // The office's rates are loaded and copied once. Every row's fee is computed from this copy.
  if (Status st = store::load_define(w.s); !st) return st;
  const store::define::Record office = w.s.define;
  Report& r = w.report;
  const base::Mask& money = base::cached_mask("@Ez 99,999,999.99");
  const std::string folder = store::without_slash(w.s.folders.LOCARQ);
  FeeTotals tot;
  auto header = [&] {
    r.at(0, 0, std::string(STRING1) + "Relacao dos contribuintes, das declaracoes feitas e valores a cobrar no diretorio: " +
                   folder);
    r.skip(), r.say(0, std::string(STRING1) + r.dividers().LIN_DIV2), r.skip();
    r.say(0, "    CPF                NOME                               TEMPO      Valor tempo  Tamanho   Valor Tam.    "
             "Valor Calc.   Valor Defin  ");
    r.skip(), r.say(0, r.dividers().LIN_DIV2), r.skip();
  };
  Status st = each_taxpayer(w, [&](const Register& t) -> base::Result<bool> {
    // The totals are not reset per page: the line printed before each page break shows the running
    // totals up to that page.
    if (r.QLIN() > r.NROLINHAS() - 3) {
      fee_totals_line(r, tot);
      blank_then_eject(r);
    }
    // The header is written whenever a row would start a page, both on the first page and after
    // each break above.
    if (r.QLIN() == 0) header();
    const long long seconds = t.TEM_USO.whole(), bytes = t.TAM_USO.whole();
    const OfficeFee fee = office_fee(seconds, bytes, office);
    r.say(1, cpf_text(t.CPF)), r.say(16, left(rtrim(t.NOMECONTR), 40)), r.say(57, base::SEG_HOR_2(long(seconds)));
    r.say(69, fee.time_fee, base::cached_mask("@Ez 9999,999.99")), r.say(82, Decimal(bytes), base::cached_mask("@Ez 999,999"));
    r.say(90, fee.size_fee, money), r.say(103, fee.computed, money), r.say(117, t.VALOREC, money);
    r.skip();
    // The totals add what the rows show.
    (fee.made ? tot.made : tot.not_made) += 1;
    tot.seconds += seconds, tot.bytes += bytes, tot.computed += fee.computed, tot.defined += t.VALOREC;
    ++w.printed;
    return true;
  });
  // A failed walk, or one that printed nobody, returns without a totals line or an eject.
  if (!st || w.printed == 0) return st;
  fee_totals_line(r, tot);
  const Decimal made = tot.made;
  // The averages divide by the declarations made only, though the totals also hold the not-made
  // rows. With none made they print zero instead of dividing by zero.
  auto average = [&](Decimal total) { return tot.made ? total / made : Decimal(); };
  r.say(40, "MEDIAS.......");
  // The average time divides the whole seconds by the count of made declarations, dropping the
  // remainder.
  r.say(57, base::SEG_HOR_2(tot.made ? long(tot.seconds / tot.made) : 0));
  fitted(r, 83, tot.made ? Decimal(tot.bytes) / Decimal(1000) / made : Decimal(), "@ez 99.999", "@ez 999999.999");
  r.say(103, average(tot.computed), money), r.say(117, average(tot.defined), money);
  r.skip(), blank_then_eject(r);
  return Status();
}

// --- the register ----------------------------------------------------------------------

// The temporary index of an order over a second open of the register: built under the file
// lock, walked, and the file removed whatever happens (also when the operator stops).
class OrderedRegister {
 public:
  // The index path is per terminal (register_index_path), so sessions on different terminals build
  // different files.
  OrderedRegister(store::Session& s) : s_(s), path_(register_index_path(s)) {}
  // The table is closed before the index file is removed, and a failed removal is ignored. Because
  // this runs in the destructor, the file also goes when a walk returns early with an error or
  // because the operator stopped it.
  ~OrderedRegister() {
    if (t_) t_->close();
    t_.reset();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  Status open(int order) {
    xbase::Table* reg = s_.table(kRegister);
    if (!reg) return Status(Code::INVALID, "the register is not open");
    // A second, shared open of the register's file, so the walk's order and position leave the
    // session's own register table untouched.
    auto t = xbase::Table::open(s_.env, reg->path(), xbase::Share::SHARED);
    if (!t) return t.status();
    t_ = std::move(*t);
    Status lock;
    // A LOCKED answer is retried up to 20 times, sleeping 500 ms after each, so the run waits at
    // most about 10 s. Any other failure returns at once.
    for (int tries = 0; tries < 20; ++tries) {
      if ((lock = t_->lock_file())) break;
      if (lock.code() != Code::LOCKED) return lock;
      s_.clock().sleep_for(std::chrono::milliseconds(500));
    }
    if (!lock) return lock;
    // The index is built while the file lock is held, and the lock is released before the walk
    // whether or not the build succeeded.
    Status built = t_->create_index(path_, register_order_key(order));
    t_->unlock();
    if (!built) return built;
    return t_->go_top();
  }
  xbase::Table& table() { return *t_; }

 private:
  store::Session& s_;
  std::string path_;
  std::unique_ptr<xbase::Table> t_;
};

std::string month_name(int m) { return base::UPPER(trim(base::TRAZ_MES(m))); }

struct RegisterRun {
  explicit RegisterRun(FolderWalk& walk) : w(walk), r(walk.report) {}
  FolderWalk& w;
  Report& r;
  // model stays 1 or 2 because register_walk maps every QUEMOD other than 1 to 2.
  int model = 2;  // 1 labels, 2 list
  int order = BY_CPF;
  std::optional<std::pair<int, int>> months;
  std::optional<StatusRange> status;
  int tax = ANY_TAX;
  bool summary = false;
  Geometry geo;
  // condensed picks the pitch code (STRING1 or STRING0) written at the start of each address
  // label.
  bool condensed = true;
  std::map<int, std::string> descriptions;
  // count holds the taxpayers printed, as labels or list entries. It becomes w.printed and the
  // figure of the total block.
  int count = 0;

  std::string description(int st) const {
    auto it = descriptions.find(st);
    return it == descriptions.end() ? std::string() : it->second;
  }

  void header() {
    const std::string& div = r.dividers().LIN_DIV1;
    std::string who;
    // The title word follows the run's taxpayer selection: several chosen, all folders, a group
    // (with its name) or, for anything else, the whole folder.
    switch (w.settings.sel.QUECON) {
      case SEVERAL: who = "PARCIAL"; break;
      case ALL_FOLDERS: who = "TODAS PASTAS"; break;
      case GROUP: who = "GRUPO " + w.group; break;
      default: who = "TOTAL"; break;
    }
    r.say(0, div), r.skip();
    r.say(0, "RELACAO " + who + (summary ? "/RESUMIDO" : "/COMPLETO") + " DE PESSOAS NA PASTA " +
                 store::without_slash(w.s.folders.LOCARQ));
    r.skip();
    std::string filters = status ? "COM OS ESTATUS " + two_digits(status->first) + " ATE " + two_digits(status->last)
                                 : "INDEPENDENTE DO ESTATUS";
    static const char* kTax[] = {" E INDEPENDENTE DO IMPOSTO", " E OS ISENTOS DO IMPOSTO", " E COM DEVOLUÇAO DO IMPOSTO",
                                 " E COM IMPOSTO A PAGAR"};
    // The tax filter is always 1 to 4 here (number_option bounds it), so tax − 1 indexes the
    // table. The texts are converted because one of them holds a non-ASCII letter.
    r.say(0, filters + base::utf8_to_cp850(kTax[tax - 1])), r.skip();
    // The month line appears only for the birth-month order and describes the months filter: none,
    // one month, or a range.
    if (order == BY_BIRTH_MONTH) {
      if (!months)
        r.say(0, "ORGANIZADO PELO MES DE NASCIMENTO");
      else if (months->first == months->second)
        r.say(0, "NASCIDAS NO MES DE " + month_name(months->first));
      else
        r.say(0, "NASCIDAS ENTRE OS MESES DE " + month_name(months->first) + " E " + month_name(months->second));
      r.skip();
    }
    r.say(0, div), r.skip();
    // Only the summary list has column titles. The complete entries label their own fields.
    if (summary) {
      r.say(10, "Nome" + std::string(25, ' ') + "      CPF       Telefone    Situacao"), r.skip();
      r.say(0, div), r.skip();
    }
  }

  void total_block() {
    const std::string& div = r.dividers().LIN_DIV1;
    r.say(0, div), r.skip();
    // The count goes through the "999" picture, three positions.
    r.say(10, "Total de contribuintes...."), r.say(40, base::cached_mask("999").format(Decimal(count))), r.skip();
    r.say(0, div), r.skip();
  }

  void summary_row(const Register& t) {
    const int st = whole(t.ESTATUS);
    r.say(0, left(rtrim(t.NOMECONTR), 37)), r.say(38, cpf_text(t.CPF)), r.say(53, phone_text(t.TELEFO));
    r.say(63, base::cached_mask("@z 99").format(t.ESTATUS)), r.say(66, description(st)), r.skip();
  }

  void complete_entry(const Register& t) {
    const int st = whole(t.ESTATUS);
    r.say(1, cpf_text(t.CPF)), r.say(25, base::cached_mask("@z 99").format(t.ESTATUS)), r.say(29, description(st)), r.skip();
    const std::string name = rtrim(t.NOMECONTR);
    // The phone follows the name two columns after its end.
    r.say(1, name), r.say(int(1 + name.size() + 2), phone_text(t.TELEFO)), r.skip();
    std::string street = trim(t.TIPOEND) + " " + trim(t.ENDERECO) + ", " + trim(t.NUMERO);
    if (!trim(t.COMPLEM).empty()) street += " " + trim(t.COMPLEM);
    r.say(1, street), r.skip();
    std::string town = trim(t.BAIRRO) + " - " + postcode_text(t.CEP) + " " + trim(t.MUNICIPIO) + " " + trim(t.UF);
    r.say(1, town), r.say(int(1 + town.size() + 2), t.NASCIMENTO), r.skip();
    const base::Date today = w.s.clock().today();
    // The warning is printed when the birth date's month is the current month of the session
    // clock. A blank birth date never triggers it.
    if (!t.NASCIMENTO.empty() && t.NASCIMENTO.month() == today.month()) r.say(1, "Atencao! Aniversario nesse mes");
    const base::Mask& amount = base::cached_mask("@EZ 999,999.99");
    // A positive IMPPGRE is tax due, shown with its quota count ("Quota" for one). A negative one
    // is a refund, shown as its absolute value. Zero is exempt.
    if (Decimal() < t.IMPPGRE) {
      const int quotas = whole(t.QTD_QUOTA);
      r.say(42, "Imp. devido"), r.say(54, t.IMPPGRE, amount), r.say(67, std::to_string(quotas));
      r.say(69, quotas > 1 ? "Quotas" : "Quota");
    } else if (t.IMPPGRE.is_negative()) {
      r.say(42, "Restituicao"), r.say(54, t.IMPPGRE.abs(), amount);
    } else {
      r.say(42, "Isento");
    }
    r.skip();
    // The value charged is printed only when positive, and the access password and code only when
    // a password is stored.
    if (Decimal() < t.VALOREC) r.say(10, "Valor Cobrado"), r.say(31, t.VALOREC, base::cached_mask("@Ez 99,999,999.99")), r.skip();
    if (!trim(t.SENACESSO).empty())
      r.say(10, "Senha acesso"), r.say(23, trim(t.SENACESSO)), r.say(40, "Codigo"), r.say(47, trim(t.CODACESSO)),
          r.skip();
    r.say(0, r.dividers().LIN_DIV1), r.skip();
  }

  // CAD_ETI: the address label at the current row.
  void label(const Register& t) {
    const int col = geo.margin + 1;
    std::vector<std::string> lines;
    lines.push_back(rtrim(t.NOMECONTR));
    std::string street = trim(t.TIPOEND) + " " + trim(t.ENDERECO) + "," + trim(t.NUMERO);
    const std::string complement = trim(t.COMPLEM), district = trim(t.BAIRRO);
    bool district_done = false;
    // The complement joins the street when the line stays within 53 columns. A 45-column street
    // with an 8-column complement makes 54, so the complement moves to the next line, followed by
    // the district.
    if (!complement.empty() && street.size() + 1 + complement.size() <= 53) {
      lines.push_back(street + " " + complement);
    } else {
      lines.push_back(street);
      if (!complement.empty()) lines.push_back(complement + " " + district), district_done = true;
    }
    if (!district_done && !district.empty()) lines.push_back(district);
    lines.push_back(trim(t.MUNICIPIO) + " - " + trim(t.UF));
    lines.push_back(postcode_text(t.CEP));
    const int row = r.QLIN();
    // The pitch code is written at column 0 of the label's first row, and the label lines start at
    // margin + 1.
    r.at(row, 0, condensed ? STRING1 : STRING0);  // the pitch code takes column 0
    for (size_t i = 0; i < lines.size(); ++i) r.at(row + int(i), col, lines[i]);
    // The row moves past the label by its set height, or by its line count when more lines were
    // written, so a long label is never overwritten by the next.
    r.at(row + std::max(geo.label, int(lines.size())), 0, "");
    // When the next label would pass the page length, the page ends and the next one starts at the
    // top offset.
    if (r.QLIN() + geo.label > geo.page) blank_then_eject(r), r.skip(geo.top);
  }

  Status walk() {
    descriptions = store::status_descriptions(w.s);
    // The chosen CPFs are kept trimmed and each index entry's CPF is trimmed before lookup, so
    // padding does not matter.
    std::unordered_set<std::string> chosen(w.cpfs.begin(), w.cpfs.end());
    // reg lives for the whole walk. Its destructor removes the temporary index on every return
    // below.
    OrderedRegister reg(w.s);
    if (Status st = reg.open(order); !st) return st;
    xbase::Table& t = reg.table();
    const bool list = model == 2;
    // Headers, page breaks and total blocks are written only for a list covering several
    // taxpayers. A single taxpayer's entry or labels get none.
    const bool headed = list && w.several;
    // The break row leaves 5 rows for the summary and 8 for the complete entry: with 66 rows per
    // page, breaks come after row 61 or row 58.
    const int limit = r.NROLINHAS() - (summary ? 5 : 8);
    // Labels start the first page at the top offset. Later pages get it from label() after each
    // break.
    if (!list) r.skip(geo.top);
    for (; !t.eof(); t.skip()) {
      Register e;
      if (Status st = store::read_record(t, e); !st) return st;
      if (!chosen.count(trim(e.CPF))) continue;
      // next() sees every chosen taxpayer before the status, tax and month filters, so taxpayers
      // that are filtered out still go through it.
      if (!w.next(rtrim(e.NOMECONTR))) break;
      if (!passes_filters(whole(e.ESTATUS), e.IMPPGRE, status, tax)) continue;
      // The month filter applies only in the birth-month order and drops taxpayers with a blank
      // birth date. With no months given, every chosen taxpayer passes.
      if (order == BY_BIRTH_MONTH && months &&
          (e.NASCIMENTO.empty() || int(e.NASCIMENTO.month()) < months->first ||
           int(e.NASCIMENTO.month()) > months->second))
        continue;
      if (!list) {
        label(e);
        ++count;
        continue;
      }
      if (headed && r.QLIN() > limit) total_block(), blank_then_eject(r);
      if (headed && r.QLIN() == 0) header();
      summary ? summary_row(e) : complete_entry(e);
      ++count;
    }
    w.printed = count;
    // With nobody printed, the run reports nobody_message and returns success without ejecting a
    // page.
    if (count == 0) {
      w.nothing = nobody_message();
      return Status();
    }
    // In a headed list the final total block is printed before the last eject.
    if (headed) total_block(), r.skip();
    r.eject();
    return Status();
  }
};

Status register_walk(FolderWalk& w) {
  RegisterRun run(w);
  run.model = w.settings.sel.QUEMOD == 1 ? 1 : 2;
  auto order = number_option(w.settings, "order", 1, 6, BY_CPF);
  if (!order) return order.status();
  run.order = *order;
  if (run.order == BY_BIRTH_MONTH) {
    const std::string m = option(w.settings, "months");
    if (!m.empty() && m != "all") {
      run.months = range_option(m, 1, 12);
      if (!run.months) return Status(Code::INVALID, "months: M or M1-M2 within 1-12");
    }
  }
  auto status = status_option(w.settings);
  if (!status) return status.status();
  run.status = *status;
  auto tax = number_option(w.settings, "tax", 1, 4, ANY_TAX);
  if (!tax) return tax.status();
  run.tax = *tax;
  const std::string kind = option(w.settings, "register");
  if (!kind.empty() && kind != "summary" && kind != "complete")
    return Status(Code::INVALID, "register: summary or complete");
  // The summary layout is used only by the list model and only for orders up to BY_STATUS. Any
  // other order prints the complete entries even when "summary" was asked.
  run.summary = run.model == 2 && run.order <= BY_STATUS && kind == "summary";
  if (run.model == 1) {
    // Unless nao_dos is set, the labels get the default geometry and the condensed pitch. When it
    // is set, the "labels" option gives the geometry and "condensed" set to "S" keeps the
    // condensed pitch.
    const bool nao_dos = w.settings.nao_dos;
    auto geo = geometry_option(w.settings, nao_dos, 6);
    if (!geo) return geo.status();
    run.geo = *geo;
    run.condensed = !nao_dos || option(w.settings, "condensed") == "S";
  }
  return run.walk();
}

// --- income statements -----------------------------------------------------------------

void statement_page(Report& r, const store::folhapg::Record& f, const std::string& responsible, const std::string& today) {
  const std::string& div = r.dividers().LIN_DIV1;
  const base::Mask& money = money_mask();
  r.at(0, 0, "MINISTERIO DA FAZENDA                    COMPROVANTE DE RENDIMENTOS PAGOS E DE");
  r.at(1, 41, "RETENCAO DE IMPOSTO DE RENDA NA FONTE");
  r.at(2, 0, "SECRETARIA DA RECEITA FEDERAL                        ANO CALENDARIO 20" + std::string(base::CANOANTER) +
                 std::string(8, ' '));
  r.at(3, 0, std::string(STRING0) + div);
  r.at(4, 0, "1. FONTE PAGADORA PESSOA JURIDICA OU PESSOA FISICA");
  r.at(5, 3, "Nome Empresarial/Nome                                CNPJ/CPF");
  r.at(6, 3, rtrim(f.NOMEFONTE)), r.say(57, rtrim(f.CNPJFONTE));
  r.at(7, 0, div);
  r.at(8, 0, "2. PESSOA FISICA BENEFICIARIA DOS RENDIMENTOS");
  r.at(9, 3, "CPF                  NOME  COMPLETO");
  r.at(10, 3, cpf_text(f.CPF)), r.say(25, rtrim(f.NOMECONTR));
  r.at(12, 0, "NATUREZA DO RENDIMENTO");
  r.at(13, 3, "Rendimento do trabalho assalariado");
  r.at(14, 0, div);
  r.at(15, 0, "3. RENDIMENTO TRIBUTAVEIS, DEDUCOES E IMPOSTO RETIDO NA FONTE         EM REAIS");
  const std::pair<const char*, Decimal> taxable[] = {
      {"01. Total dos Rendimentos (inclusive F\x82rias)", f.RENDIMENT},
      {"02. Contribuicao Previdenciaria Oficial", f.PREVOFICA},
      {"03. Contribuicao Previdenciaria privada ou FAPI", f.PREVPRIVA},
      {"04. Pensao Alimenticia -Informar nome beneficiario em (6)", f.PENSAOPAG},
      {"05. Imposto Retido na Fonte", f.IRRETIDO}};
  int row = 17;
  // The five taxable amounts take rows 17 to 21, each with its value at column 64.
  for (const auto& [text, value] : taxable) r.at(row, 3, text), r.say(64, value, money), ++row;
  r.at(22, 0, div);
  r.at(23, 0, "4. RENDIMENTO ISENTOS E NAO TRIBUTAVEIS                               EM REAIS");
  const std::pair<const char*, Decimal> exempt[] = {
      {"01. Parcela Isenta dos Prov. Aposentadoria,Pensao", f.ISENTOAPO},
      {"02. Diarias e Ajudas de Custo", f.DIARIAS},
      {"03. Pensao, proventos de Aposentadoria ou Reforma", f.PENSAOREC},
      {"04. Lucro e dividendo pago por pessoa juridica", f.LUCRODIV},
      {"05. Valores pagos ao Titular ou socio de micro OU EPP", f.SOCIO},
      {"06. Idenizacoes por rescisao de contrato de trabalho", f.IDENIZA}};
  row = 25;
  for (const auto& [text, value] : exempt) r.at(row, 3, base::PADR(text, 72)), r.say(64, value, money), ++row;
  r.at(31, 3, base::PADR("07. Outros", 72)), r.say(14, rtrim(f.OUTROS)), r.say(64, f.VALOUTRO, money);
  r.at(32, 0, div);
  r.at(33, 0, "5. RENDIMENTO SUJEITOS A TRIBUTACAO EXCLUSIVA                         EM REAIS");
  r.at(35, 3, base::PADR("01. Decimo terceiro salario", 72)), r.say(64, f.DECIMO3RO, money);
  r.at(36, 3, base::PADR("02. Outros", 72)), r.say(14, rtrim(f.OUTROSEXC)), r.say(64, f.VALOUTRE, money);
  r.at(37, 0, div);
  r.at(38, 0, "6. INFORMACOES COMPLEMENTARES");
  r.at(40, 3, "01."), r.say(7, rtrim(f.COMPLENTA));
  r.at(45, 0, div);
  r.at(46, 0, "7. RESPONSAVEL PELAS INFORMACOES");
  r.at(47, 3, "Nome                                       Data            Assinatura");
  r.at(48, 3, responsible), r.say(44, today), r.say(56, "Dispensa assinatura de");
  r.at(49, 56, "acordo c/IN/SRF 120/00");
  r.at(50, 0, div);
  r.eject();
}

Status statements_walk(FolderWalk& w) {
  // Without the statements file, the two lines of income_statements_missing_lines are joined into
  // one NOT_FOUND message.
  if (!income_statements_exist(w.s)) {
    const auto lines = income_statements_missing_lines();
    return Status(Code::NOT_FOUND, lines[0] + " " + lines[1]);
  }
  if (Status st = store::ABERTURA(w.s, kStatements); !st) return st;
  xbase::Table& t = *w.s.table(kStatements);
  t.set_order(1);
  const int fcpf = t.field_index("CPF");
  const std::string responsible = option(w.settings, "responsible");
  const std::string today = today_text(w.s);
  Status st = each_taxpayer(w, [&](const Register& reg) -> base::Result<bool> {
    const std::string cpf = base::PADR(trim(reg.CPF), 11);
    if (Status k = t.seek(cpf); !k) return k;
    bool any = false;
    // Every statement stored under the CPF prints its own page. The taxpayer counts once in
    // w.printed if at least one was printed.
    for (bool found = t.found(); found && !t.eof() && t.raw(fcpf) == cpf; t.skip()) {
      store::folhapg::Record f;
      if (Status k = store::read_record(t, f); !k) return k;
      statement_page(w.report, f, responsible, today);
      any = true;
    }
    if (any) ++w.printed;
    return true;
  });
  // The statements table is closed whether the walk succeeded or not, so its slot is released even
  // after an error.
  w.s.close_slot(kStatements);
  return st;
}

// --- disc labels -----------------------------------------------------------------------

struct DiscLabel {
  std::string cpf, name;  // formatted CPF; the name in capitals
};

// Models 3 and 4: labels side by side, a row at a time. The writer moves down only, so each
// printed row is filled across the labels before the next.
void label_row(Report& r, int model, const std::vector<DiscLabel>& row) {
  // fy and by are the exercise and base years, printed after "20".
  const std::string fy(base::CANOATUAL), by(base::CANOANTER);
  const std::string eq(25, '='), dashes(25, '-');
  struct Piece {
    int dr, col;
    std::string text;
  };
  // The pieces are gathered row by row, and within a row label by label, so they reach the writer
  // in order of increasing rows.
  std::vector<Piece> pieces;
  int height = 0;
  if (model == 3) {
    // Model 3 has two labels per row, at columns 1 and 30, with 8 printed rows in a 12-row height.
    const int cols[] = {1, 30};
    for (int dr = 0; dr < 8; ++dr)
      for (size_t i = 0; i < row.size(); ++i) {
        const int c = cols[i];
        switch (dr) {
          case 0: case 3: pieces.push_back({dr, c, eq}); break;
          case 1: pieces.push_back({dr, c, "Declaracao de ajuste 20" + fy}); break;
          case 2: pieces.push_back({dr, c, "          (Ano Base 20" + by + ")"}); break;
          case 4: pieces.push_back({dr, c, "CPF :"}), pieces.push_back({dr, c + 6, row[i].cpf}); break;
          case 5: pieces.push_back({dr, c, (i == 0 ? "--_Nome" : "--Nome") + std::string(19, '-')}); break;
          case 6: pieces.push_back({dr, c, left(row[i].name, 25)}); break;
          case 7: pieces.push_back({dr, c, dashes}); break;
        }
      }
    height = 12;  // four empty rows
  } else {
    // The third label's name starts with its label (54): at 57 its 25 characters would run past
    // the label and the 80 columns.
    const int cols[] = {0, 27, 54}, cpf_cols[] = {7, 35, 60}, name_cols[] = {0, 27, 54};
    for (int dr = 0; dr < 10; ++dr)
      for (size_t i = 0; i < row.size(); ++i) {
        const int c = cols[i];
        switch (dr) {
          case 0: case 3: pieces.push_back({dr, c, eq}); break;
          case 1: pieces.push_back({dr, c, "Declaracao de ajuste 20" + fy}); break;
          case 2: pieces.push_back({dr, c, "     (Ano Base 20" + by + ")"}); break;
          case 5: pieces.push_back({dr, c, "CPF :"}), pieces.push_back({dr, cpf_cols[i], row[i].cpf}); break;
          case 7: pieces.push_back({dr, name_cols[i], "--Nome" + std::string(19, '-')}); break;
          case 8: pieces.push_back({dr, name_cols[i], left(row[i].name, 25)}); break;
          case 9: pieces.push_back({dr, c, dashes}); break;
        }
      }
    height = 16;  // six empty rows
  }
  // After the pieces, the row moves to base + height, the top of the next row of labels.
  const int base = r.QLIN();
  for (const Piece& p : pieces) r.at(base + p.dr, p.col, p.text);
  r.at(base + height, 0, "");
}

Status disc_labels_walk(FolderWalk& w) {
  // Any model outside 1 to 4 is clamped to the nearest one.
  const int model = std::clamp(w.settings.sel.QUEMOD, 1, 4);
  Report& r = w.report;
  const std::string fy(base::CANOATUAL), by(base::CANOANTER);
  Geometry geo;
  if (model <= 2) {
    // The default label height is 9 lines for model 1 and 6 for model 2. The geometry is read only
    // when nao_dos is set.
    auto g = geometry_option(w.settings, w.settings.nao_dos, model == 1 ? 9 : 6);
    if (!g) return g.status();
    geo = *g;
  }
  // Model 3 prints 2 labels per row and 5 rows per page, model 4 prints 3 per row and 3 rows per
  // page.
  const int per_row = model == 3 ? 2 : 3, rows_per_page = model == 3 ? 5 : 3;
  std::vector<DiscLabel> row;
  int rows_on_page = 0;
  auto flush_row = [&] {
    if (row.empty()) return;
    // The page is ended only when a new row has to be printed on a full page, so a run that fills
    // its last page exactly gets no empty page after it.
    if (rows_on_page == rows_per_page) r.eject(), rows_on_page = 0;
    // Each model 4 page starts 3 rows down.
    if (rows_on_page == 0 && model == 4) r.skip(3);
    label_row(r, model, row);
    row.clear();
    ++rows_on_page;
  };
  bool first = true;
  Status st = each_taxpayer(w, [&](const Register& t) -> base::Result<bool> {
    const DiscLabel l{cpf_text(t.CPF), base::UPPER(rtrim(t.NOMECONTR))};
    // w.printed counts taxpayers, not labels: copies that fill a row do not add to it.
    ++w.printed;
    if (model >= 3) {
      row.push_back(l);
      // One taxpayer alone fills the row with copies of the label.
      if (!w.several)
        while (int(row.size()) < per_row) row.push_back(l);
      if (int(row.size()) == per_row) flush_row();
      return true;
    }
    // The top offset is applied once before the first label. Later pages get it after each break
    // below.
    if (first) r.skip(geo.top), first = false;
    const int c = geo.margin;
    int row0 = r.QLIN();
    if (model == 1) {
      r.at(row0, c, "Declaracao de ajuste anual 20" + fy);
      r.at(row0 + 1, c, "          (Ano Base 20" + by + ")");
      r.at(row0 + 2, c, "CPF :"), r.say(c + 7, l.cpf);
      r.at(row0 + 3, c, "Nome:"), r.say(c + 7, left(l.name, 25));
      r.at(row0 + 4, c, std::string(40, '_'));
      // Five rows are written, so the label advances by at least 5 even when the set height is
      // smaller.
      r.at(row0 + std::max(geo.label, 5), 0, "");
    } else {
      r.at(row0, c, std::string(STRING1) + "Declaracao de ajuste anual 20" + fy + " - (Ano Base 20" + by + ")");
      r.at(row0 + 1, c, "CPF :"), r.say(c + 7, l.cpf);
      // The name line is followed by STRING0, the code the address labels use for the normal
      // pitch, after the line began with STRING1.
      r.at(row0 + 2, c, "Nome:"), r.say(c + 7, l.name), r.append(STRING0);
      r.at(row0 + std::max(geo.label, 5), 0, "");
    }
    if (r.QLIN() + geo.label > geo.page) blank_then_eject(r), r.skip(geo.top);
    return true;
  });
  if (!st) return st;
  // A row that was started but not filled is printed here with only its labels.
  flush_row();  // a list ending inside a row leaves the rest of the row blank
  if (w.printed > 0) r.eject();
  return Status();
}

// --- usage report ----------------------------------------------------------------------

// A total of hours, minutes and seconds: the hours are not taken modulo 24 (a day and more
// of work on one declaration is shown as it is).
std::string total_time(long seconds) {
  char buf[32];
  // The hours keep growing past 24: 90061 s prints "25:01:01".
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
  return buf;
}

Status usage_walk(FolderWalk& w) {
  if (Status st = store::ABERTURA(w.s, kUsage); !st) return st;
  xbase::Table& log = *w.s.table(kUsage);
  log.set_order(2);  // CPF
  // The user filter is compared in capitals against the trimmed log name, so it ignores case and
  // blanks.
  const std::string user = base::UPPER(option(w.settings, "user"));
  Report& r = w.report;
  const std::string folder = store::without_slash(w.s.folders.LOCARQ);
  auto header = [&] {
    r.at(0, 0, "Relatorio do acesso as declaracoes " +
                   (user.empty() ? std::string("feita por todos usuarios") : "feita por " + user));
    r.at(1, 0, "Na pasta " + folder);
    r.at(2, 0, r.dividers().LIN_DIV1), r.skip();
  };
  Status st = each_taxpayer(w, [&](const Register& t) -> base::Result<bool> {
    const std::string cpf = base::PADR(trim(t.CPF), 11);
    std::vector<store::usolog::Record> recs;
    if (Status k = log.seek(cpf); !k) return k;
    const int fcpf = log.field_index("CPF");
    for (bool found = log.found(); found && !log.eof() && log.raw(fcpf) == cpf; log.skip()) {
      store::usolog::Record u;
      if (Status k = store::read_record(log, u); !k) return k;
      // Log records of other users are skipped. A taxpayer left with no records prints nothing and
      // is not counted.
      if (!user.empty() && base::UPPER(trim(u.NOMEAG)) != user) continue;
      recs.push_back(u);
    }
    if (recs.empty()) return true;
    auto person = [&] { r.say(1, cpf_text(t.CPF)), r.say(17, rtrim(t.NOMECONTR)), r.skip(); };
    if (r.QLIN() == 0) header();
    person();
    long total = 0;
    for (const auto& u : recs) {
      // Past row 55 the page ends, and the next one repeats the report header and the taxpayer's
      // line before the remaining records.
      if (r.QLIN() > 55) r.eject(), header(), person();
      r.say(1, rtrim(u.NOMEAG)), r.say(23, u.DATAUSO.DTOC()), r.say(35, trim(u.INIUSO)), r.say(45, trim(u.FIMUSO));
      r.say(55, trim(u.TEMUSO)), r.skip();
      // The total adds the usage times of the printed records, and its line appears only when that
      // sum is positive.
      total += base::HORA_SEG(trim(u.TEMUSO));
    }
    if (total > 0) r.say(42, " Tempo Total "), r.say(55, total_time(total)), r.skip();
    r.say(0, ""), r.skip();
    ++w.printed;
    return true;
  });
  // The log table is closed before the final eject, which happens only when somebody was printed.
  w.s.close_slot(kUsage);
  if (st && w.printed > 0) r.eject();
  return st;
}

}  // namespace

// Refuses, before a run, the options the walks would refuse. Only the kinds that read an option
// check it.
Status check_office_options(const RunSettings& r) {
  const int kind = r.sel.QUEIMP;
  if (kind == NOTES || kind == REGISTER)
    if (auto st = status_option(r); !st) return st.status();
  if (kind == REGISTER) {
    auto order = number_option(r, "order", 1, 6, BY_CPF);
    if (!order) return order.status();
    if (auto tax = number_option(r, "tax", 1, 4, ANY_TAX); !tax) return tax.status();
    const std::string m = option(r, "months");
    if (!m.empty() && m != "all" && !range_option(m, 1, 12)) return Status(Code::INVALID, "months: M or M1-M2 within 1-12");
    const std::string kind_of = option(r, "register");
    if (!kind_of.empty() && kind_of != "summary" && kind_of != "complete")
      return Status(Code::INVALID, "register: summary or complete");
  }
  // The label geometry is parsed here as if asked, so a malformed "labels" option is refused even
  // when nao_dos is unset and the walk would ignore it.
  if (kind == REGISTER || kind == DISC_LABELS)
    if (auto g = geometry_option(r, true, 6); !g) return g.status();
  return Status();
}

// The key expressions of the temporary register index. Statuses and birth months are zero-padded,
// so status 5 sorts before 10, and the birth-month key (MMDD + CPF) orders the taxpayers of one
// month by day.
std::string register_order_key(int order) {
  switch (order) {
    case BY_NAME: return "UPPER(NOMECONTR)";
    case BY_STATUS: return "STRZERO(ESTATUS,2)+CPF";
    case BY_BIRTH_MONTH: return "STRZERO(MONTH(NASCIMENTO),2)+STRZERO(DAY(NASCIMENTO),2)+CPF";
    case BY_TAX: return "IMPPGRE";
    case BY_FEE: return "VALOREC";
    default: return "CPF";
  }
}

// The status range is inclusive at both ends. The tax filter tests the sign of IMPPGRE: zero for
// exempt, negative for refund, positive for tax due, and any other value accepts every taxpayer.
bool passes_filters(int status, Decimal IMPPGRE, std::optional<StatusRange> range, int tax) {
  if (range && (status < range->first || status > range->last)) return false;
  switch (tax) {
    case EXEMPT: return IMPPGRE.is_zero();
    case REFUND: return IMPPGRE.is_negative();
    case TAX_DUE: return Decimal() < IMPPGRE;
    default: return true;
  }
}

std::string register_index_path(const store::Session& s) {
  // The file name carries NUSU, the value the notes header prints as the terminal, and it lies in
  // the work folder.
  return s.folders.LOCTRAB + store::temp_name("IMPCAD", s.NUSU) + ".CDX";
}

bool income_statements_exist(const store::Session& s) {
  std::error_code ec;
  const std::string base = store::table_file(s, kStatements);
  // Both spellings of the extension are tried, since the file may have been written in either
  // case.
  return std::filesystem::exists(base + ".DBF", ec) || std::filesystem::exists(base + ".dbf", ec);
}

std::vector<std::string> income_statements_missing_lines() {
  return {"Não foi criado ainda o arquivo nesta pasta!"_cps, "Para criá-lo vá em importação/comprovante."_cps};
}

std::string nobody_message() { return "Não houve contribuinte nas condições escolhidas"_cps; }

// Each kind is its title, an empty second member and the walk that prints it.
KindPrinter notes_kind() { return {"Anotacoes especiais", {}, notes_walk}; }
KindPrinter fees_kind() { return {"Valores a cobrar", {}, fees_walk}; }
KindPrinter register_kind() { return {"Cadastro", {}, register_walk}; }
KindPrinter income_statement_kind() { return {"Comprovante de rendimentos", {}, statements_walk}; }
KindPrinter disc_labels_kind() { return {"Etiquetas para CD", {}, disc_labels_walk}; }
KindPrinter usage_kind() { return {"Relatorio do usuario", {}, usage_walk}; }

}  // namespace kardo::print
