/*
 * Prints payment slips. FAZ_DARF lays out each slip with a nonzero principal on one of three
 * papers: the full plain form drawn in text, two copies to a page, or the values alone at fixed
 * rows for continuous and pre-printed forms. darf_face decides first what each slip shows and
 * which notes it carries. darf_kind makes a printer that, on its first taxpayer, reads the run
 * options, the define record and the SELIC table into a shared DarfRunData. For each taxpayer it
 * then builds the slips with FAZ_O_DARF and adds the number printed to the job.
 */
#include "print/darf_print.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "base/codepage.h"
#include "base/xtext.h"
#include "darf/selic.h"
#include "store/configura.h"

namespace kardo::print {

using base::Code;
using base::Decimal;
using namespace base::literals;
using base::Status;

namespace {

// Parsed once on first use and shared by every amount on the form.
const base::Mask& darf_money() {
  static const base::Mask m = base::Mask::parse("@Ez 99,999,999.99");
  return m;
}
// Parses the mask on every call.
std::string masked(std::string_view mask, std::string_view text) {
  return base::Mask::parse(mask).format(text);
}
std::string cpf_of(const darf::Slip& s) { return masked("@r 999.999.999-99", s.cpf); }
std::string phone_of(const darf::Slip& s) {
  // An empty phone or reference stays empty instead of being passed through the mask.
  return s.phone.empty() ? std::string() : masked("@R 99999-9999", s.phone);
}
std::string reference_of(const darf::Slip& s) {
  return s.reference.empty() ? std::string() : masked("@r 9999999999999999", s.reference);
}
std::string text35(std::string_view t) { return base::PADR(t, 35); }

// darf_face treats slips with this code as quotas.
bool is_quota(const darf::Slip& s) { return s.code == "0211"; }

// The plain form's pieces. The form is 78 columns: a left box of 35 columns between "|" at 0
// and "|" at 36, and a right side of 22 + 17 columns closed by "|" at 77.
const std::string kBorder = "+" + std::string(35, '-') + "+" + std::string(22, '-') + "+" + std::string(17, '-') + "+";
// Starts at column 36 so that it shares the left box's right border.
const std::string kRight = "+" + std::string(22, '-') + "+" + std::string(17, '-') + "+";  // from column 36
const std::string kBottom = "+" + std::string(35, '-') + "+" + std::string(40, '-') + "+";

// One copy of the plain form, its first line (after the four blank lines) at row `top`.
// Returns the row of its last line.
int plain_copy(Report& r, const darf::Slip& s, const DarfFace& f, int top) {
  int row = top;
  auto line = [&](std::string_view text) { r.at(row, 0, text); };
  auto close = [&] { r.at(row, 77, "|"); };
  // Writes text inside the left box and a separator across the right side.
  auto left = [&](std::string_view text) {
    line("|" + text35(text));
    r.at(row, 36, kRight);
  };
  line(kBorder), ++row;
  line("|    MINISTERIO DA FAZENDA          |02-Periodo de apuracao|");
  r.at(row, 65, s.period), close(), ++row;
  line("|    Secretaria da Receita Federal  " + kRight), ++row;
  line("|Doc. Arrecada. de Receitas Federais|03-Numero do CPF/CNPJ |");
  r.at(row, 61, cpf_of(s)), close(), ++row;
  line("|           D  A  R  F              " + kRight), ++row;
  line("|                                   |04-Codigo da receita  |");
  r.at(row, 65, s.code), close(), ++row;
  line(kBorder), ++row;
  line("|01-Nome / Telefone                 |05-Nro de referencia  |");
  r.at(row, 61, reference_of(s)), close(), ++row;
  left(s.name), ++row;
  line("|" + phone_of(s));
  r.at(row, 36, "|06-Data de Vencimento |"), r.at(row, 65, s.due), close(), ++row;
  line(kBorder), ++row;
  line("|" + text35(s.text[4]));
  r.at(row, 36, "|07-Valor do principal |"), r.at(row, 63, s.principal, darf_money()), close(), ++row;
  left(""), ++row;
  line("+" + std::string(35, '-') + "+08-Valor da Multa     |");
  r.at(row, 63, s.charges.fine, darf_money()), close(), ++row;
  left(s.text[0]), ++row;
  line("|" + text35(s.text[1]));
  r.at(row, 36, "|09-Valor dos juros    |");
  if (f.show_interest) r.at(row, 63, s.charges.interest, darf_money());
  close(), ++row;
  left(s.text[2]), ++row;
  line("|" + text35(s.text[3]));
  r.at(row, 36, "|10-Valor Total        |");
  if (f.show_total) r.at(row, 63, s.charges.total, darf_money());
  close(), ++row;
  left(""), ++row;
  line("|Valido p/ pagamento ate ");
  r.at(row, 25, f.valid_until);
  r.at(row, 36, "|11-Autenticacao bancaria" + std::string(16, ' ') + "|"), ++row;
  auto note = [&](std::string_view text) {
    line("|" + text35(text) + "|" + std::string(40, ' ') + "|");
    ++row;
  };
  // Slips that are not small get an extra empty note row, so a small slip's copy is one row
  // shorter.
  if (!f.small) note("");
  note(f.note1);
  note(f.note2);
  line("|Modelo Aprovado pela IN/SRF 81/96  |" + std::string(40, ' ') + "|"), ++row;
  line(kBottom);
  return row;
}

// One copy of the values alone (continuous and pre-printed forms), from row `top`: period,
// CPF, code, reference, name and phone, due date, principal, text line 5, fine, interest,
// total, then the notes.
void values_copy(Report& r, const darf::Slip& s, const DarfFace& f, int top) {
  r.at(top, 60, s.period);
  r.at(top + 2, 60, cpf_of(s));
  r.at(top + 4, 60, s.code);
  r.at(top + 6, 60, reference_of(s));
  r.at(top + 8, 2, base::RTRIM(s.name));
  r.at(top + 9, 18, phone_of(s));
  r.at(top + 10, 60, s.due);
  r.at(top + 12, 60, s.principal, darf_money());
  r.at(top + 13, 2, base::RTRIM(s.text[4]));
  r.at(top + 14, 60, s.charges.fine, darf_money());
  if (f.show_interest) r.at(top + 16, 60, s.charges.interest, darf_money());
  if (f.show_total) r.at(top + 18, 60, s.charges.total, darf_money());
  const bool any_note = !base::ALLTRIM(f.note1).empty();
  if (any_note) {
    r.at(top + 20, 40, f.small ? "VALOR INFERIOR A R$ 10,00 - NAO PAGAR" : base::RTRIM(f.note1));
    r.at(top + 21, 40, f.small ? " SOME C/OUTROS DARFS DO MESMO CODIGO " : base::RTRIM(f.note2));
  }
}

}  // namespace

// At least one copy, and every paper except continuous gets at least two: 0 copies give 2 on plain
// paper and 1 on continuous paper.
int darf_copies(int paper, int copies) {
  copies = std::max(copies, 1);
  return paper == CONTINUOUS ? copies : std::max(copies, 2);
}

DarfFace darf_face(const darf::Slip& slip, int position, base::Date first_paid, bool future) {
  DarfFace f;
  if (is_quota(slip)) {
    // With interest for payments ahead the first two quotas carry it (the second's is the 1 %
    // of its month); without it only the first quota is payable now, so only the first shows
    // its interest and total and the later ones leave both for the bank to fill in.
    const bool shown = future ? position <= 2 : position == 1;
    f.show_interest = f.show_total = shown;
  }
  // From the second printed slip on, when paying ahead, every slip is valid until the first slip's
  // payment date; otherwise until the later of its due and payment dates.
  f.valid_until = future && position >= 2 ? first_paid : std::max(slip.due, slip.paid);
  f.small = slip.charges.total < Decimal(10);
  if (f.small) {
    f.note1 = "VALOR INFERIOR R$ 10,00 - NAO PAGAR";
    f.note2 = "SOME C/OUTROS DARFS DO MESMO CODIGO";
  } else if (is_quota(slip) && position >= 2 && !f.show_interest) {
    f.note1 = "DESDE QUE COLOQUE NO VALOR DOS";
    f.note2 = "JUROS A CORRECAO DA SELIC";
  }
  return f;
}

// Returns the number of slips printed, not copies. Positions count only printed slips, so a
// skipped zero-principal slip does not shift later quota positions, and first_paid comes from the
// first printed slip.
int FAZ_DARF(Report& report, const std::vector<darf::Slip>& slips, const DarfPrintOptions& options) {
  const int copies = darf_copies(options.paper, options.copies);
  int printed = 0;
  base::Date first_paid;
  for (const darf::Slip& slip : slips) {
    if (slip.principal.is_zero()) continue;  // IMPRDARF prints nothing for a zero principal
    if (printed == 0) first_paid = slip.paid;
    const DarfFace face = darf_face(slip, printed + 1, first_paid, options.future);
    for (int copy = 0; copy < copies; ++copy) {
      if (options.paper == PLAIN) {
        // Two copies to a page: the second starts three lines below the first one's end.
        if (copy % 2 == 0) {
          // The report's first copy starts without an eject.
          if (report.pages() > 0) report.eject();
          plain_copy(report, slip, face, 4);
        } else {
          plain_copy(report, slip, face, report.QLIN() + 3);
        }
      } else {
        if (report.pages() > 0) report.eject();
        // A pre-printed form starts at row offset + 9; continuous paper starts at row 0.
        values_copy(report, slip, face, options.paper == PRE_PRINTED ? options.offset + 9 : 0);
      }
    }
    ++printed;
  }
  return printed;
}

namespace {

// "N" or "N1-N2" within [low, high].
std::optional<std::pair<int, int>> range_option(const std::string& text, int low, int high) {
  const size_t dash = text.find('-');
  auto number = [&](std::string_view part) -> std::optional<int> {
    part = base::ALLTRIM(part);
    if (part.empty() || part.size() > 2 || !std::all_of(part.begin(), part.end(), ::isdigit)) return std::nullopt;
    const int n = std::stoi(std::string(part));
    if (n < low || n > high) return std::nullopt;
    return n;
  };
  auto first = number(std::string_view(text).substr(0, dash));
  auto last = dash == std::string::npos ? first : number(std::string_view(text).substr(dash + 1));
  if (!first || !last || *last < *first) return std::nullopt;
  return std::pair{*first, *last};
}

// What a run asks once and uses for every taxpayer.
struct DarfRunData {
  bool loaded = false;
  darf::Request request;
  darf::SelicTable selic;
  DarfPrintOptions options;
};

Status bad_option(const std::string& name, const std::string& value) {
  return Status(Code::INVALID, "--option " + name + "=" + value + ": valor inválido"_cps);
}

// Options are checked in a fixed order, and the first invalid one returns INVALID. On any failure
// loaded stays false, so the next page job reads everything again.
Status load_run(store::Session& s, const RunSettings& settings, DarfRunData& run) {
  auto option = [&](const char* name) -> std::optional<std::string> {
    auto it = settings.options.find(name);
    return it == settings.options.end() ? std::nullopt : std::optional(it->second);
  };
  darf::Request& r = run.request;
  r.kind = darf::QUOTA;
  if (auto v = option("darf")) {
    auto k = range_option(*v, 1, 5);
    // The kind must be one number; a range such as "1-3" is rejected.
    if (!k || k->first != k->second) return bad_option("darf", *v);
    r.kind = k->first;
  }
  if (r.kind == darf::QUOTA) {
    // Quotas default to the first one alone; other kinds default to months 1-12.
    r.first = r.last = 1;
    if (auto v = option("quotas")) {
      auto q = range_option(*v, 1, 8);
      if (!q) return bad_option("quotas", *v);
      std::tie(r.first, r.last) = *q;
    }
  } else {
    r.first = 1, r.last = 12;
    if (auto v = option("months")) {
      auto m = range_option(*v, 1, 12);
      if (!m) return bad_option("months", *v);
      std::tie(r.first, r.last) = *m;
    }
  }
  const base::Date today = s.clock().today();
  // Quotas default to payment today; other kinds take default_payment_date of today.
  r.paid = r.kind == darf::QUOTA ? today : darf::default_payment_date(today);
  if (auto v = option("paid")) {
    auto d = base::Date::parse(*v);
    if (!d || d->empty()) return bad_option("paid", *v);
    r.paid = *d;
  }
  const base::Date month_ago = today.plus_days(-30);
  // Year and month of the date 30 days back, so near the start of a month it falls in the previous
  // month.
  r.stale_before = {month_ago.year(), int(month_ago.month())};
  if (auto v = option("future")) {
    if (*v != "S" && *v != "N") return bad_option("future", *v);
    run.options.future = *v == "S";
  }
  if (auto v = option("offset")) {
    auto o = range_option(*v, 0, 99);
    // Offset must be a single number within 0-99.
    if (!o || o->first != o->second) return bad_option("offset", *v);
    run.options.offset = o->first;
  }
  run.options.paper = settings.sel.QUEMOD;
  run.options.copies = settings.copies;
  if (Status st = store::load_define(s); !st) return st;
  const auto& def = s.define;
  // The eight quota due dates come from the define record in order.
  r.quota_due = {def.VCTO1, def.VCTO2, def.VCTO3, def.VCTO4, def.VCTO5, def.VCTO6, def.VCTO7, def.VCTO8};
  auto selic = darf::read_selic(s);
  if (!selic) return selic.status();
  run.selic = std::move(*selic);
  run.loaded = true;
  return Status();
}

}  // namespace

KindPrinter darf_kind() {
  // Copies of the printer's lambda share one DarfRunData, so load_run succeeds once per run.
  auto run = std::make_shared<DarfRunData>();
  return {"Darfes", [run](PageJob& j) {
            if (!run->loaded)
              if (Status st = load_run(j.s, j.settings, *run); !st) return st;
            // Taxpayers paying quotas by automatic debit get no slips.
            if (base::ALLTRIM(j.d.vars.DEBITAUT) == "S") return Status();  // quotas by automatic debit
            darf::Request r = run->request;
            // Over several taxpayers a quota range prints the quotas each one has.
            if (r.kind == darf::QUOTA) r.last = std::min(r.last, int(j.d.vars.QTD_QUOTA.whole()));
            if (r.last < r.first) return Status();
            auto slips = darf::FAZ_O_DARF(j.d, run->selic, r);
            // A failure to build slips counts as nothing to pay and is not reported as an error.
            if (!slips) return Status();  // nothing of that kind to pay
            j.darfs += FAZ_DARF(j.report, *slips, run->options);
            return Status();
          }};
}

}  // namespace kardo::print
