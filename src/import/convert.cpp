/*
 * Turns the records of an official file into a declaration's tables and variables. The year class
 * of the file decides which identification fields are taken. A full or draft import first clears
 * the tables the file governs. Notes go both to the result and, once each, to IMP11. Afterwards
 * value_that_does_not_fit reports the first decimal that is wider than its stored field.
 */
#include "import/convert.h"

#include <array>
#include <map>
#include <optional>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "decl/items.h"
#include "ids/ids.h"
#include "import/convert_internal.h"

namespace kardo::import {

using namespace base::literals;
using base::Date;
using base::Decimal;

YearClass year_class_of(const Record& header, int option) {
  if (option == DRAFT) return THIS_YEAR;
  // A carnê-leão file holds its year in columns 11–14, any other in 9–12; the text must match
  // NANOANTER or NANOATUAL exactly.
  std::string year = option == CARNE_LEAO ? header.raw(11, 14) : header.raw(9, 12);
  if (year == std::to_string(base::NANOANTER)) return LAST_YEAR;
  if (year == std::to_string(base::NANOATUAL)) return THIS_YEAR;
  return OTHER_YEAR;
}

std::string receipt_with_check_digits(std::string_view ten) {
  std::string digits(base::ALLTRIM(ten));
  // An empty or all-zero receipt gives "", as does one with any non-digit.
  if (digits.empty() || digits.find_first_not_of('0') == std::string::npos) return "";
  if (!base::all_digits(digits)) return "";
  auto dv = [](const std::string& s) {
    int sum = 0, w = 2;
    // The weights start at 2 on the rightmost digit. Example: "0000000001" gives sum 2 and digit
    // 9; then "00000000019" gives 18 + 3 = 21, remainder 10, digit 1, so "000000000191".
    for (size_t i = s.size(); i-- > 0; ++w) sum += (s[i] - '0') * w;
    int d = 11 - sum % 11;
    return char('0' + (d >= 10 ? 0 : d));
  };
  digits += dv(digits);
  digits += dv(digits);
  return digits;
}

namespace detail {

const char* const kMonthNames[12] = {"Janeiro", "Fevereiro", "Marco",    "Abril",   "Maio",     "Junho",
                                     "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// The pointers into the twelve month fields, January first, let callers index a month by number;
// they stay valid only while the record does.
std::array<Decimal*, 12> income_months(store::imp02::Record& r) {
  return {&r.I1_401, &r.I1_402, &r.I1_403, &r.I1_404, &r.I1_405, &r.I1_406,
          &r.I1_407, &r.I1_408, &r.I1_409, &r.I1_410, &r.I1_411, &r.I1_412};
}
std::array<Decimal*, 12> rec_mes(store::imp07::Record& r) {
  return {&r.REC_MES01, &r.REC_MES02, &r.REC_MES03, &r.REC_MES04, &r.REC_MES05, &r.REC_MES06,
          &r.REC_MES07, &r.REC_MES08, &r.REC_MES09, &r.REC_MES10, &r.REC_MES11, &r.REC_MES12};
}

void Converter::note(const std::string& text) {
  result.notes.push_back(text);
  // The duplicate test compares the padded text, so the stored OBSERV and the new note are
  // compared at the same width.
  const std::string observ = base::PADR(text, 75);
  // A file imported again does not repeat its notes.
  for (const auto& n : d.IMP11)
    if (n.OBSERV == observ) return;
  store::imp11::Record n;
  n.CPF = d.vars.CPF;
  n.OBSERV = observ;
  d.IMP11.push_back(n);
}

// --- the start: rows the file governs cleared, header and record "16" ---

void Converter::clear_governed_rows() {
  if (in.option != FULL && in.option != DRAFT) return;
  // A full or draft import replaces whatever the file's records describe, so importing the
  // same file twice leaves one copy of every row, whichever records it holds.
  d.IMP02.clear();
  d.IMP03.clear();
  d.IMP04.clear();
  d.IMP05.clear();
  d.IMP06.clear();
  d.IMP20.clear();
  d.IMP07.clear();  // capital gains (kinds 1, 2, 3, 5) and variable income (kind 4)
  // Only IMP08 rows whose RVAR_NRO is zero are removed; the others stay.
  std::erase_if(d.IMP08, [](const store::imp08::Record& r) { return r.RVAR_NRO.is_zero(); });
  d.IMP15.clear();
  d.IMP16.clear();
  d.IMP17.clear();
  d.IMP18.clear();
}

// Any kind other than "ESPL" or "SAID" leaves both flags as they were.
void Converter::header() {
  const Record& h = f.header;
  std::string kind = h.raw(1, 4);
  if (kind == "ESPL") {
    d.vars.DecFinal = "S";
    d.vars.DecSaida = "N";
  } else if (kind == "SAID") {
    d.vars.DecFinal = "N";
    d.vars.DecSaida = "S";
  }
}

void Converter::identification(const Record& r) {
  decl::Vars& v = d.vars;
  const bool this_year = in.year_class == THIS_YEAR;
  v.CPF = r.raw(3, 13);
  v.NOMECONTR = r.text(14, 66);
  v.TIPOEND = r.text(74, 88);
  v.ENDERECO = r.text(89, 125);
  v.NUMERO = r.text(129, 134);
  v.COMPLEM = r.text(135, 155);
  v.BAIRRO = r.text(156, 174);
  v.CEP = r.text(175, 183);
  v.CODMUNI = r.trimmed(184, 187);
  v.MUNICIPIO = r.text(188, 227);
  v.UF = r.text(228, 229);
  v.CODEMB = r.trimmed(230, 232);
  v.CODPAIS = r.trimmed(233, 235);
  // Abroad is told by the country: a code other than Brazil's.
  bool abroad = !v.CODPAIS.empty() && v.CODPAIS != "105";
  v.EBRASIL = abroad ? "N" : "S";
  v.EXTERIOR = abroad ? "S" : "N";
  v.EMAIL = r.text(236, 275);
  v.NIT_TIT = r.trimmed(326, 336);
  v.CPFCONJU = r.trimmed(337, 347);
  std::string ddd = r.trimmed(348, 351);
  // atoi drops leading zeros before the padding, so "011" and "11" give the same DDD.
  v.DDDTEL = ddd.empty() ? "" : base::PADL(std::to_string(std::atoi(ddd.c_str())), 4);
  v.NASCIMENTO = r.date(361, result.errors);
  v.TITULO = r.trimmed(369, 381);
  v.CDPRO = r.trimmed(382, 384);
  v.CODAT = r.trimmed(385, 386);
  v.QTD_QUOTA = r.amount(387, 387, result.errors, 0);
  // Inverted: "S" in column 388 gives "N", and any other value gives "S".
  v.USAPADRAO = r.raw(388, 388) == "S" ? "N" : "S";
  v.RETIFICA = this_year ? r.flag(389, 'S') : "N";
  v.NOVOEND = this_year ? r.flag(391, 'S') : "N";
  v.NRORECIBO = r.trimmed(392, 403);
  v.BANCO = r.trimmed(404, 406);
  v.AGENCIA = r.trimmed(407, 410);
  v.E_INVALIDO = this_year ? r.flag(411, 'S') : "N";
  v.CONTACO = r.trimmed(413, 427);
  v.DEBITAUT = r.trimmed(428, 428);
  // Only a draft takes the previous receipt from the record; for the other options the header sets
  // it below.
  if (in.option == DRAFT) v.RECIBOANT = receipt_with_check_digits(r.raw(444, 453));
  if (this_year) {
    std::string k = r.raw(454, 454);
    if (k == "E") {
      v.DecFinal = "S";
      v.DecSaida = "N";
    } else if (k == "S") {
      v.DecFinal = "N";
      v.DecSaida = "S";
    } else if (k == "A") {
      v.DecFinal = "N";
      v.DecSaida = "N";
    }
    v.PROCBRASIL = r.trimmed(455, 465);
  } else {
    v.PROCBRASIL = "";
  }
  v.REGPROF = r.text(466, 485);
  v.DDDFAX = r.trimmed(486, 487);
  v.TELCELU = r.trimmed(488, 496);
  std::string phone = r.trimmed(498, 508);
  v.TELEFO = phone.empty() ? "" : base::PADL(phone, 9);
  if (in.occupation) v.OCUPACAO = in.occupation(v.CDPRO);
  if (in.nature) v.DESCRAT = in.nature(v.CODAT);

  // CONV_DECL: the register's and the return's own fields.
  v.TEMRURAL = "N";
  v.IMPRE = " ";
  v.ORDEM = 0;
  const Record& h = f.header;
  std::string current = in.option == DRAFT ? "" : receipt_with_check_digits(h.raw(165, 174));
  if (!this_year) {
    v.ESTATUS = 1;
    v.TEM_USO = 0;
    v.TAM_USO = 0;
    v.I9_2 = 0;
    v.I9_3 = 0;
    v.I9_4 = "N";
    v.I9_5 = "N";
    v.RECIBOANT = current;
  } else if (in.option != DRAFT) {
    // Replaces the NRORECIBO read from the record: the header's receipt when its column 21 is "1",
    // otherwise empty.
    v.NRORECIBO = h.raw(21, 21) == "1" ? receipt_with_check_digits(h.raw(124, 133)) : "";
    v.RECIBOATU = current;
    v.RECIBOANT = receipt_with_check_digits(h.raw(204, 213));
  }
  // A zero status becomes 1.
  if (v.ESTATUS.is_zero()) v.ESTATUS = 1;
  if (in.new_taxpayer) {
    v.INDALERTA = 10;
    v.SO_REC = true;
  }
  // Runs last, so an "ESPL" or "SAID" header overrides the flags set from column 454.
  header();
}

}  // namespace detail

namespace {

template <class R>
std::string misfit(const char* table, const R& rec) {
  std::string out;
  rec.visit([&](std::string_view name, auto i, const auto& member) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Decimal>) {
      // Once a misfit is found, the remaining fields are skipped, so only the first is reported.
      if (!out.empty()) return;
      const store::FieldSpec& f = R::fields()[size_t(i)];
      std::string t = member.text(f.decimals);
      // The value is formatted at the field's own decimals and compared with its width; the
      // message shows it with two decimals.
      if (t.size() > size_t(f.width))
        out = std::string(table) + " " + std::string(name) + ": " + member.text(2) + " does not fit N " +
              std::to_string(f.width) + "." + std::to_string(f.decimals);
    }
  });
  return out;
}

template <class R>
std::string misfit_rows(const char* table, const std::vector<R>& rows) {
  for (const R& r : rows)
    if (std::string m = misfit(table, r); !m.empty()) return m;
  return "";
}

}  // namespace

std::string value_that_does_not_fit(const decl::Declaration& d) {
  store::imp09::Record reg;
  // The register and the return are not stored tables, so they are built from the variables into
  // temporary records to be checked.
  decl::store_register(d.vars, reg);
  store::imp01::Record ret;
  decl::store_return(d.vars, ret);
  // Every table is checked before the loop, and the first non-empty message in this order wins; ""
  // means every value fits.
  for (std::string m : {misfit("IMP09", reg), misfit("IMP01", ret), misfit_rows("IMP02", d.IMP02),
                        misfit_rows("IMP03", d.IMP03), misfit_rows("IMP04", d.IMP04), misfit_rows("IMP05", d.IMP05),
                        misfit_rows("IMP06", d.IMP06), misfit_rows("IMP07", d.IMP07), misfit_rows("IMP08", d.IMP08),
                        misfit_rows("IMP15", d.IMP15), misfit_rows("IMP16", d.IMP16), misfit_rows("IMP17", d.IMP17),
                        misfit_rows("IMP18", d.IMP18), misfit_rows("IMP20", d.IMP20)})
    if (!m.empty()) return m;
  return "";
}

ConvertResult FAZCONV(const OfficialFile& f, decl::Declaration& d, const ConvertInput& in, base::Operator& op) {
  detail::Converter c(f, d, in, op);
  // The converter is discarded after the run; only its result is moved out.
  c.run();
  return std::move(c.result);
}

}  // namespace kardo::import
