// What the sections of the declaration document share inside the export library: small text
// helpers, the month names, and the writer of long start tags whose attributes are mostly
// constants. Not for use outside src/export.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "base/date.h"
#include "base/decimal.h"
#include "base/operator.h"
#include "decl/declaration.h"
#include "export/document.h"
#include "export/xml.h"

namespace kardo::exporter::detail {

std::string trim(std::string_view s);
bool is(std::string_view field, std::string_view value);  // trimmed field equals value
bool filled(std::string_view s);

extern const char* const kMonths[12];   // "janeiro" … "dezembro"
extern const char* const kMonths3[12];  // "jan" … "dez"

// NI fields as the official program shows them: a CNPJ of 14 digits 99.999.999/9999-99, a CPF
// of 11 digits 999.999.999-99; a value typed with its punctuation stays as typed.
std::string punctuated_ni(std::string_view stored);

// One attribute value of a long start tag, encoded by its rule when written.
struct Val {
  enum Kind { N, N0, P6, P7, S, T, L, DS } kind = L;
  base::Decimal number;
  std::string text;
  base::Date date;
};
inline Val n(base::Decimal v) { return {Val::N, v, {}, {}}; }
inline Val n0(base::Decimal v) { return {Val::N0, v, {}, {}}; }
inline Val p6(base::Decimal v) { return {Val::P6, v, {}, {}}; }
inline Val p7(base::Decimal v) { return {Val::P7, v, {}, {}}; }
inline Val s(std::string v) { return {Val::S, {}, std::move(v), {}}; }
inline Val t(std::string v) { return {Val::T, {}, std::move(v), {}}; }
inline Val l(std::string v) { return {Val::L, {}, std::move(v), {}}; }
inline Val ds(base::Date v) { return {Val::DS, {}, {}, v}; }

struct Set {
  const char* name;
  Val value;
};

// The constant a long tag writes for an attribute it does not set: by the attribute's name.
using Fallback = std::string_view (*)(std::string_view name);
// "0,0000" for the dollar rates, "0,000000" for percentages, "0,00" for the rest.
std::string_view zero_by_name(std::string_view name);

// Writes `names` in order: each with its entry of `set` when it has one, else with `fallback`;
// the last closes the tag with `last`.
void attributes(XmlWriter& w, std::span<const char* const> names, std::initializer_list<Set> set, Fallback fallback,
                Close last);
void put(XmlWriter& w, std::string_view name, const Val& v, Close c = Close::NONE);

// gcap: the capital-gains statements (GANHOCAP, or SEMGANHO without operations). Returns the
// number of operations written (kinds 1, 2, 3 and 5).
int write_gcap(XmlWriter& w, const decl::Declaration& d, const DocumentInput& in, base::Operator& op);

// atividadeRural: both locations of the rural activity, or its empty form. Fails only when the
// stored rows of the location not loaded cannot be read.
base::Status write_rural(XmlWriter& w, const decl::Declaration& d, const DocumentInput& in, base::Operator& op);

}  // namespace kardo::exporter::detail
