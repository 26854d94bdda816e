/*
 * Holds the catalogue the opening routines read: one constant entry per table number with its
 * file-name pattern, folder, kind, sharing, layout or read list and index keys, and, for
 * declaration tables 1 ... 20, a link to the terminal's work copy in slot 20 + n. Names are
 * patterns in which <yy> stands for CANOATUAL and <tt> for a terminal number. resolve_name turns a
 * pattern into a file name, and matches tests a file name against a pattern, so find_table and
 * find_work_copy answer for a number or a name. layout_of_slot maps a work-copy slot onto its
 * declaration layout, and field_defs and record_length turn a layout into what the xBase layer
 * creates.
 */
#include "store/catalog.h"

#include <algorithm>
#include <cctype>

#include "base/year.h"

namespace kardo::store {
namespace {

using I = IndexSpec;

// Work copies: one index each, in the file of the copy's own name. IMP04 and IMP05 are read in
// the order of their line numbers as text while the grids edit them, and in numeric order
// while they are written back.
constexpr WorkCopySpec kWork[] = {
    {21, 1, "TMP_01<tt>", "cpf", "", true},
    {22, 2, "TMP_02<tt>", "cpf", "", true},
    {23, 3, "TMP_03<tt>", "cpf", "", true},
    {24, 4, "TMP_04<tt>", "str(I7_0)", "I7_0", true},
    {25, 5, "TMP_05<tt>", "str(I8_0)", "I8_0", true},
    {26, 6, "TMP_06<tt>", "cpf", "", true},
    {27, 7, "TMP_07<tt>", "STRZERO(BEM_NRO,2)+STRZERO(RVAR_NRO,2)+DAY_TRADE", "", true},
    {28, 8, "TMP_08<tt>", "BEM_NRO", "", true},
    {29, 9, "TMP_09<tt>", "cpf", "", true},
    {30, 10, "TMP_10<tt>", "coddesp", "", true},
    {31, 11, "TMP_11<tt>", "codERR", "", true},
    {32, 12, "TMP_12<tt>", "cpf", "", true},
    {33, 13, "TMP_13<tt>", "cpf", "", false},
    {34, 14, "TMP_14<tt>", "cpf", "", true},
    {35, 15, "TMP_15<tt>", "cpf+ATV_BRASIL", "", true},
    {36, 16, "TMP_16<tt>", "cpf+ATV_BRASIL", "", true},
    {37, 17, "TMP_17<tt>", "I8R_0", "", true},
    {38, 18, "TMP_18<tt>", "I9R_0", "", true},
    {39, 19, "TMP_19<tt>", "cpf", "", true},
    {40, 20, "TMP_20<tt>", "cpf", "", true},
};

// Defines kIdxNN, a single CPF key kept in the file IMPNN<yy>. #nn stringizes the argument and
// adjacent literals join, so KARDO_CPF_INDEX(07) gives kIdx07 with file "IMP07<yy>". Tokens such
// as 08 are only pasted and stringized, never read as octal numbers.
#define KARDO_CPF_INDEX(nn) constexpr I kIdx##nn[] = {{"CPF", "IMP" #nn "<yy>"}};
KARDO_CPF_INDEX(01)
KARDO_CPF_INDEX(02)
KARDO_CPF_INDEX(03)
KARDO_CPF_INDEX(07)
KARDO_CPF_INDEX(08)
KARDO_CPF_INDEX(10)
KARDO_CPF_INDEX(11)
KARDO_CPF_INDEX(12)
KARDO_CPF_INDEX(13)
KARDO_CPF_INDEX(14)
#undef KARDO_CPF_INDEX
constexpr I kIdx04[] = {{"CPF+str(I7_0,4)", "IMP04<yy>"}};
constexpr I kIdx05[] = {{"CPF+STR(I8_0,4)", "IMP05<yy>"}};
constexpr I kIdx06[] = {{"CPF+str(I6_3,2)", "IMP06<yy>"}};
// When a table has several keys, the first lives in a file of the table's own name and the others
// in that name plus B and C. This is the same default ABREARQ applies.
constexpr I kIdx09[] = {{"CPF", "IMP09<yy>"}, {"UPPER(NOMECONTR)", "IMP09<yy>B"}, {"ESTATUS", "IMP09<yy>C"}};
constexpr I kIdx15[] = {{"CPF+ATV_BRASIL", "IMP15<yy>"}};
constexpr I kIdx16[] = {{"CPF+ATV_BRASIL", "IMP16<yy>"}};
constexpr I kIdx17[] = {{"CPF+ATV_BRASIL", "IMP17<yy>"}};
constexpr I kIdx18[] = {{"CPF+ATV_BRASIL", "IMP18<yy>"}};
constexpr I kIdx19[] = {{"CPF+ATV_BRASIL+DTOS(DT_LC)", "IMP19<yy>"}};
constexpr I kIdx20[] = {{"CPF", "IMP20<yy>"}, {"CPF+CPFHERDE", "IMP20<yy>B"}};

constexpr I kIdxConfig[] = {{"NRO_TERM", "CONFIG"}};
// Folder names are keyed upper-cased, so seeking a folder ignores the case it was typed in.
constexpr I kIdxDiret[] = {{"upper(DIRETOR)", "DIRET<tt>"}};
// The descriptions are 512 bytes wide but a key holds at most 240: the library is ordered and
// sought on their first 240 characters.
constexpr I kIdxAuxbens[] = {{"SUBSTR(DESCRICAO,1,240)", "AUXBENS"}};
constexpr I kIdxAuxpag[] = {{"NOME", "AUXPAG"}};
constexpr I kIdxLiserro[] = {{"CODERR", "LisErro"}};
constexpr I kIdxCores[] = {{"NRO_TERM", "CORES"}};
constexpr I kIdxListaimp[] = {{"NRO_TERM", "ListaIMP"}};
constexpr I kIdxFolhapg[] = {{"CPF", "FOLHAPG"}};
constexpr I kIdxBoleto[] = {{"NOSSONRO", "BOLETO"}};
constexpr I kIdxLisnome[] = {{"NOMECONTR", "LISNOME"}, {"CPF", "LISNOMEB"}};
constexpr I kIdxAgenda[] = {{"NOMEAG", "AGENDA"}, {"HORAG+DTOC(DATAG)", "AGENDAB"}, {"ANOTAG", "AGENDAC"}};
constexpr I kIdxUsolog[] = {{"NOMEAG", "USOLOG"}, {"CPF", "USOLOGB"}};
constexpr I kIdxAuxfon[] = {{"NOME", "AUXFON"}};
constexpr I kIdxAuxbanco[] = {{"CNPJ", "AuxBanco"}, {"NOME", "AuxBancoB"}};
constexpr I kIdxDecbens[] = {{"CPF", "DECBENS"}};

constexpr I kIdxHelptxt[] = {{"UPPER(NOME)", "HELPTXT"}};
constexpr I kIdxCodbens[] = {{"CODBEM", "CODBENS"}};
constexpr I kIdxCodepen[] = {{"CODDEP", "CODEPEN"}};
constexpr I kIdxCoddivi[] = {{"CODDIV", "CODDIVI"}};
constexpr I kIdxDespesa[] = {{"CODDES", "DESPESA"}};
constexpr I kIdxUfirm[] = {{"ANOMES", "UFIRM"}};
constexpr I kIdxBancos[] = {{"NUMBAN", "BANCOS"}, {"upper(NOMEBAN)", "BANCOSB"}};
constexpr I kIdxOcupacao[] = {{"CDPRO", "OCUPACAO"}, {"upper(OCUPACAO)", "OCUPACAB"}};
constexpr I kIdxCodnatur[] = {{"CODAT", "CODNATUR"}, {"UPPER(DESCRAT)", "CODNATB"}};
constexpr I kIdxTabpais[] = {{"CODPAIS", "TABPAIS"}};
constexpr I kIdxTabemba[] = {{"CD_EX", "TABEMBA"}};
constexpr I kIdxContas[] = {{"CDCONTA", "CONTAS"}};
// These are the only two specs with the third member set, both for the municipality lists'
// UPPER(NOMEMUNI+UNIFED) key that use_on_demand_index makes the active order.
constexpr I kIdxTabmuni[] = {{"UPPER(NOMEMUNI+UNIFED)", "TABMUNI", true}};
constexpr I kIdxTabMuni2[] = {{"UPPER(NOMEMUNI+UNIFED)", "TAB_MUNI", true}};
constexpr I kIdxTablogr[] = {{"upper(nomelogra)", "TABLOGR"}};
constexpr I kIdxStatus[] = {{"cod", "STATUS"}};
constexpr I kIdxCodabens[] = {{"CODBEM", "CODABENS"}};
constexpr I kIdxEcacidad[] = {{"NOME", "ECACIDAD"}};
constexpr I kIdxTabcep[] = {{"CEP", "TABCEP"}};
// The postcode directory the CEP fields look addresses up in: one row per postcode (eight
// digits), state, city, street type, street and district; a row without a street is a postcode
// for a whole town. Shipped empty: the office fills it.
constexpr std::string_view kTabcepReads[] = {"CEP", "UF", "CIDADE", "TIPOLOGR", "LOGRADOURO", "BAIRRO"};

// A declaration table's entry takes its sharing from the caller and points at kWork[nn - 1], the
// work copy in slot nn + 20: decl(4, ...) links TMP_04<tt> in slot 24. Because kTables is
// constexpr, an nn outside 1 ... 20 fails to compile rather than reading past kWork.
constexpr TableSpec decl(int nn, std::string_view name, std::span<const FieldSpec> fields,
                         std::span<const IndexSpec> indexes) {
  return {nn, name, Folder::Declaration, Kind::Declaration, Sharing::AsAsked, fields, {}, indexes,
          &kWork[nn - 1]};
}
// A data table has its own layout and no read list or work copy.
constexpr TableSpec data(int slot, std::string_view name, Kind kind, Sharing sharing,
                         std::span<const FieldSpec> fields, std::span<const IndexSpec> indexes) {
  return {slot, name, Folder::Data, kind, sharing, fields, {}, indexes};
}
// A reference table has no layout, only the fields it is read by. layout_of_slot therefore gives
// an empty span for it, which is why create_table cannot create one. The last argument is set only
// for HELPTXT.
constexpr TableSpec ref(int slot, std::string_view name, std::span<const std::string_view> reads,
                        std::span<const IndexSpec> indexes, bool needs_memo = false) {
  return {slot, name, Folder::Data, Kind::Reference, Sharing::Shared, {}, reads, indexes, nullptr, needs_memo};
}

// These are shorthands for the sharing column below.
constexpr Sharing S = Sharing::Shared, X = Sharing::Exclusive, A = Sharing::AsAsked;

// The entries are looked up by a linear search on slot or name. Numbers without an entry (21 ...
// 41, 71, 76, 79 ... 90 and others) give a null from find_table(int).
constexpr TableSpec kTables[] = {
    decl(1, "IMP01<yy>", imp01::kFields, kIdx01),  // figures of the return and its summary
    decl(2, "IMP02<yy>", imp02::kFields, kIdx02),  // income items
    decl(3, "IMP03<yy>", imp03::kFields, kIdx03),  // dependants, alimony beneficiaries, heirs
    decl(4, "IMP04<yy>", imp04::kFields, kIdx04),  // assets and rights
    decl(5, "IMP05<yy>", imp05::kFields, kIdx05),  // debts and charges
    decl(6, "IMP06<yy>", imp06::kFields, kIdx06),  // payments and donations made
    decl(7, "IMP07<yy>", imp07::kFields, kIdx07),  // capital-gain and variable-income operations
    decl(8, "IMP08<yy>", imp08::kFields, kIdx08),  // cost lines and share movements
    decl(9, "IMP09<yy>", imp09::kFields, kIdx09),  // taxpayer register
    decl(10, "IMP10<yy>", imp10::kFields, kIdx10),  // monthly expense estimates per asset
    decl(11, "IMP11<yy>", imp11::kFields, kIdx11),  // notes and consistency-check results
    decl(12, "IMP12<yy>", imp12::kFields, kIdx12),  // monthly carnê-leão grid
    decl(13, "IMP13<yy>", imp13::kFields, kIdx13),  // recurring cash-book entries
    decl(14, "IMP14<yy>", imp14::kFields, kIdx14),  // losses to carry forward
    decl(15, "IMP15<yy>", imp15::kFields, kIdx15),  // rural activity: totals, result, herd
    decl(16, "IMP16<yy>", imp16::kFields, kIdx16),  // rural activity: properties
    decl(17, "IMP17<yy>", imp17::kFields, kIdx17),  // rural activity: assets
    decl(18, "IMP18<yy>", imp18::kFields, kIdx18),  // rural activity: debts
    decl(19, "IMP19<yy>", imp19::kFields, kIdx19),  // rural activity: cash book
    decl(20, "IMP20<yy>", imp20::kFields, kIdx20),  // estate sharing; instalments of properties

    data(42, "CONFIG", Kind::Settings, S, config::kFields, kIdxConfig),
    data(43, "DEFINE", Kind::Settings, S, define::kFields, {}),
    data(44, "IMPCORRIG", Kind::Office, X, impcorrig::kFields, {}),
    ref(45, "HELPTXT", helptxt::kReads, kIdxHelptxt, true),
    ref(46, "CODBENS", codbens::kReads, kIdxCodbens),
    ref(47, "CODEPEN", codepen::kReads, kIdxCodepen),
    ref(48, "CODDIVI", coddivi::kReads, kIdxCoddivi),
    ref(49, "DESPESA", despesa::kReads, kIdxDespesa),
    data(50, "DIRET<tt>", Kind::Settings, X, diret::kFields, kIdxDiret),
    ref(51, "UFIRM", ufirm::kReads, kIdxUfirm),
    data(52, "AUXBENS", Kind::Office, S, auxbens::kFields, kIdxAuxbens),
    data(53, "AUXPAG", Kind::Office, S, auxpag::kFields, kIdxAuxpag),
    ref(54, "LisErro", liserro::kReads, kIdxLiserro),
    ref(55, "BANCOS", bancos::kReads, kIdxBancos),
    data(56, "CORES", Kind::Settings, S, cores::kFields, kIdxCores),
    data(57, "ListaIMP", Kind::Settings, S, listaimp::kFields, kIdxListaimp),
    ref(58, "OCUPACAO", ocupacao::kReads, kIdxOcupacao),
    ref(59, "CODNATUR", codnatur::kReads, kIdxCodnatur),
    ref(60, "TABPAIS", tabpais::kReads, kIdxTabpais),
    ref(61, "TABEMBA", tabemba::kReads, kIdxTabemba),
    ref(62, "CONTAS", contas::kReads, kIdxContas),
    data(63, "FOLHAPG", Kind::Office, A, folhapg::kFields, kIdxFolhapg),
    ref(64, "TABMUNI", tabmuni::kReads, kIdxTabmuni),
    ref(65, "TABLOGR", tablogr::kReads, kIdxTablogr),
    ref(66, "STATUS", status::kReads, kIdxStatus),
    data(67, "BOLETO", Kind::Office, A, boleto::kFields, kIdxBoleto),
    data(68, "DETALH<tt>", Kind::Office, X, detalh::kFields, {}),
    ref(69, "CODABENS", codabens::kReads, kIdxCodabens),
    data(70, "LISNOME", Kind::Office, X, lisnome::kFields, kIdxLisnome),
    data(72, "AGENDA", Kind::Office, S, agenda::kFields, kIdxAgenda),
    data(73, "USOLOG", Kind::Office, S, usolog::kFields, kIdxUsolog),
    data(74, "AUXFON", Kind::Office, S, auxfon::kFields, kIdxAuxfon),
    ref(75, "ECACIDAD", ecacidad::kReads, kIdxEcacidad),
    data(77, "AuxBanco", Kind::Office, A, auxbanco::kFields, kIdxAuxbanco),
    data(78, "DECBENS", Kind::Office, X, decbens::kFields, kIdxDecbens),
    ref(91, "TABCEP", kTabcepReads, kIdxTabcep),
    ref(94, "TAB_MUNI", tabmuni::kReads, kIdxTabMuni2),  // searched when TABMUNI has no match
};

// This compares byte by byte, ignoring case, and strings of different lengths are never equal. The
// casts to unsigned char keep std::toupper defined for bytes above 127.
bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Whether a file base name matches a pattern: <yy> stands for CANOATUAL, <tt> for any two
// digits; the pattern itself matches too.
bool matches(std::string_view pattern, std::string_view name) {
  // A name that is the pattern itself matches too, so find_table("DIRET<tt>") finds the entry.
  if (iequal(pattern, name)) return true;
  size_t n = 0;
  for (size_t p = 0; p < pattern.size();) {
    // The pattern and the name are walked together. A placeholder consumes four pattern characters
    // and two name characters; any other character must match one name character, ignoring case.
    if (pattern.substr(p, 4) == "<yy>") {
      if (name.size() < n + 2 || !iequal(name.substr(n, 2), base::CANOATUAL)) return false;
      p += 4, n += 2;
    } else if (pattern.substr(p, 4) == "<tt>") {
      // For pattern "DIRET<tt>", the name "diret07" matches, while "DIRET7" fails here for want of
      // two characters and "DIRETAB" fails because the two characters are not digits.
      if (name.size() < n + 2 || !std::isdigit(static_cast<unsigned char>(name[n])) ||
          !std::isdigit(static_cast<unsigned char>(name[n + 1])))
        return false;
      p += 4, n += 2;
    } else {
      if (n >= name.size() || !iequal(pattern.substr(p, 1), name.substr(n, 1))) return false;
      ++p, ++n;
    }
  }
  // Requiring the whole name to be used up keeps a table from claiming its own index files.
  // "IMP09<yy>" stops one character short of "IMP09" + year + "B" and returns false.
  return n == name.size();
}

}  // namespace

// Both spans view static arrays, so they stay valid for the whole program.
std::span<const TableSpec> tables() { return kTables; }
std::span<const WorkCopySpec> work_copies() { return kWork; }

// Work-copy slots 21 ... 40 are not in kTables; use find_work_copy for them.
const TableSpec* find_table(int slot) {
  for (const TableSpec& t : kTables)
    if (t.slot == slot) return &t;
  return nullptr;
}

// The first entry whose pattern matches wins, in kTables order.
const TableSpec* find_table(std::string_view name) {
  for (const TableSpec& t : kTables)
    if (matches(t.name, name)) return &t;
  return nullptr;
}

// Indexing by slot − 21 relies on kWork listing slots 21 ... 40 in order with no gaps.
const WorkCopySpec* find_work_copy(int slot) {
  return slot >= 21 && slot <= 40 ? &kWork[slot - 21] : nullptr;
}

const WorkCopySpec* find_work_copy(std::string_view name) {
  for (const WorkCopySpec& w : kWork)
    if (matches(w.name, name)) return &w;
  return nullptr;
}

// A work-copy slot is first mapped onto its declaration table: slot 24 gives the IMP04 layout.
// Reference tables and unknown slots give an empty span.
std::span<const FieldSpec> layout_of_slot(int slot) {
  if (slot >= 21 && slot <= 40) slot -= 20;
  const TableSpec* t = find_table(slot);
  return t ? t->fields : std::span<const FieldSpec>{};
}

// Names are upper-cased for the table header, while type, width and decimals are copied unchanged.
std::vector<xbase::FieldDef> field_defs(std::span<const FieldSpec> fields) {
  std::vector<xbase::FieldDef> out;
  out.reserve(fields.size());
  for (const FieldSpec& f : fields) {
    xbase::FieldDef d;
    d.name.assign(f.name);
    for (char& c : d.name) c = char(std::toupper(static_cast<unsigned char>(c)));
    d.type = f.type;
    d.width = f.width;
    d.decimals = f.decimals;
    out.push_back(std::move(d));
  }
  return out;
}

// The count starts at 1 for the byte each xBase record holds before its fields for the deletion
// mark. Fields 11 and 60 wide therefore make 72.
size_t record_length(std::span<const FieldSpec> fields) {
  size_t n = 1;
  for (const FieldSpec& f : fields) n += size_t(f.width);
  return n;
}

// The search ignores case and returns the first matching position, or −1 when no field has that
// name.
int field_index(std::span<const FieldSpec> fields, std::string_view name) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (iequal(fields[i].name, name)) return int(i);
  return -1;
}

// For "IMP09<yy>B" and terminal "07", the result is "IMP09" + CANOATUAL + "B"; "DIRET<tt>" gives
// "DIRET07". The terminal is inserted as given, and matches accepts it back only when it is two
// digits.
std::string resolve_name(std::string_view pattern, std::string_view terminal) {
  std::string out;
  for (size_t p = 0; p < pattern.size();) {
    if (pattern.substr(p, 4) == "<yy>") {
      out += base::CANOATUAL, p += 4;
    } else if (pattern.substr(p, 4) == "<tt>") {
      out += terminal, p += 4;
    } else {
      out += pattern[p++];
    }
  }
  return out;
}

}  // namespace kardo::store
