/*
 * Reads per-taxpayer plain files from an origin folder, merges them into the declarations of the
 * current folder, and separately copies auxiliary tables. BUSCAARQ lists the origin's files and
 * keeps those whose CPF, cut from the file name, is in the folder's register. import_plain_files
 * then parses each file whole with LE_TXT, LE_XML or LE_LEAO into an AssetList or LeaoList. Only
 * when that parse has no refusal does it load the taxpayer through one FolderJob, apply the list
 * with apply_assets or apply_leao, check that values fit, and save. Each file's result reaches the
 * caller's `each` callback as a PlainOutcome, which PlainTally can count. copy_auxiliary_tables
 * validates every origin table and locks every target before replacing them one by one through a
 * temporary file.
 */
#include "import/plain_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/folder_job.h"
#include "export/xml.h"
#include "ids/ids.h"
#include "import/convert.h"
#include "import/plain_text.h"
#include "store/abertura.h"
#include "store/files.h"
#include "xbase/table.h"

namespace kardo::import {

using namespace base::literals;
using base::Code;
using base::Decimal;
using base::Status;
using Asset = store::imp04::Record;

namespace {

using base::trimmed;

// Pads the result of ids::TIRA_PONTO with leading '0' up to `width`, so a width-8 call on a
// 5-character result adds three zeros. A result longer than `width` is returned whole, never cut.
std::string zero_filled(std::string_view text, size_t width) {
  std::string digits = ids::TIRA_PONTO(text);
  if (digits.size() > width) return digits;
  return std::string(width - digits.size(), '0') + digits;
}

// Only the text properties kind is true here; it selects mode 1 in LE_TXT and the
// match-by-item-number merge in apply_assets.
bool is_properties(PlainKind k) { return k == PlainKind::ASSETS_TXT_PROPERTIES; }

// A number whose last "," or "." followed by 1 or 2 digits is the decimal point (the other
// separators are thousands); digits alone are a whole number.
std::optional<Decimal> separated_number(std::string_view text) {
  // Blank text is 0 rather than a failure, so an empty area field is accepted.
  text = base::ALLTRIM(text);
  if (text.empty()) return Decimal(0);
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  size_t sep = text.find_last_of(".,");
  std::string whole, fraction;
  // Examples: "1.234,5" splits at the ',' into "1.234" and "5" and gives 1234.5; "1.500" has three
  // digits after its last separator, so it is whole and gives 1500; "12." has none and gives 12.
  if (sep != std::string_view::npos && text.size() - sep - 1 >= 1 && text.size() - sep - 1 <= 2) {
    whole = std::string(text.substr(0, sep));
    fraction = std::string(text.substr(sep + 1));
  } else {
    whole = std::string(text);
  }
  std::string w;
  // Separators left in the whole part are dropped as thousands marks, and any other character
  // makes the text not a number.
  for (char c : whole) {
    if (c >= '0' && c <= '9')
      w += c;
    else if (c != '.' && c != ',')
      return std::nullopt;
  }
  if (!fraction.empty() && !base::all_digits(fraction)) return std::nullopt;
  // A lone "." or "-" ends here with no digits at all and is rejected.
  if (w.empty() && fraction.empty()) return std::nullopt;
  auto v = Decimal::parse((w.empty() ? "0" : w) + (fraction.empty() ? "" : "." + fraction));
  if (!v) return std::nullopt;
  return negative ? -*v : *v;
}

// The country field: "105" (Brazil) or empty is in Brazil, anything else abroad.
void country(Asset& r, std::string_view field) {
  std::string c = trimmed(field);
  // For Brazil the flag is a single space, not an empty string; I7_8 keeps the trimmed code in
  // both cases.
  r.I7_7 = c.empty() || c == "105" ? " " : "S";
  r.I7_8 = c;
}

// The first field of a line is a CPF: digits only, not all zeros.
bool is_cpf_field(std::string_view f) {
  std::string t = trimmed(f);
  // Up to 11 digits are accepted because callers pad with zero_filled; "000" is rejected by the
  // last test.
  return !t.empty() && t.size() <= 11 && base::all_digits(t) && t.find_first_not_of('0') != std::string::npos;
}

// Always returns at least one element, since an empty line gives one empty field, so callers may
// read the first field without a size check. "a\t\tb" gives three fields and a trailing separator
// gives a trailing empty field.
std::vector<std::string> split(std::string_view line, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  while (true) {
    size_t p = line.find(sep, at);
    out.emplace_back(line.substr(at, p == std::string_view::npos ? std::string_view::npos : p - at));
    if (p == std::string_view::npos) break;
    at = p + 1;
  }
  return out;
}

}  // namespace

// --- choosing the files ---

PlainScan BUSCAARQ(store::Session& s, const std::string& origin, PlainKind kind) {
  PlainScan scan;
  // Carnê-leão files are matched on the name ending "LEAO.TXT"; asset files on the prefix "BENS"
  // and the extension of their kind.
  const bool leao = kind == PlainKind::LEAO;
  const std::vector<std::string> names =
      leao ? files_matching(origin, "", "LEAO.TXT")
           : files_matching(origin, "BENS", kind == PlainKind::ASSETS_XML ? ".XML" : ".TXT");
  scan.found = int(names.size());
  if (names.empty()) {
    scan.refusal = "O local escolhido não contém os arquivos solicitados"_cps;
    return scan;
  }
  // CPF to taxpayer name, from the register table when it exists; a missing table or missing
  // CPF/NOMECONTR fields leaves this empty, so every file ends up unregistered.
  std::map<std::string, std::string> registered;
  const std::string reg_path = s.env.resolve_case(store::table_file(s, 9) + ".DBF");
  if (s.env.exists(reg_path)) {
    if (auto reg = xbase::Table::open(s.env, reg_path, xbase::Share::SHARED, true)) {
      int c = (*reg)->field_index("CPF"), n = (*reg)->field_index("NOMECONTR");
      if (c >= 0 && n >= 0)
        for (Status st = (*reg)->go_top(); st && !(*reg)->eof(); st = (*reg)->skip())
          registered[std::string((*reg)->raw(c))] = std::string(base::RTRIM((*reg)->raw(n)));
    }
  }
  for (const std::string& name : names) {
    // The CPF is the first 11 characters of a carnê-leão name, or the 11 after the four-letter
    // prefix of an asset file name.
    const std::string cpf = leao ? base::SUBSTR(name, 1, 11) : base::SUBSTR(name, 5, 11);
    auto it = registered.find(cpf);
    if (it == registered.end()) {
      scan.unregistered.push_back(name);
      continue;
    }
    scan.files.push_back({name, store::with_slash(origin) + name, cpf, it->second});
  }
  // Refused only when files were found but none has a registered CPF; the count is padded to 3
  // characters.
  if (scan.files.empty())
    scan.refusal = "Encontrados "_cps + base::PADL(std::to_string(names.size()), 3) + " arquivos " +
                   (leao ? "Leao" : kind == PlainKind::ASSETS_XML ? "XML" : "TXT") + "\n" +
                   "mas nenhum dos CPF na pasta Indicada";
  return scan;
}

// --- asset lists ---

AssetList LE_TXT(std::string_view bytes, const std::string& cpf, int mode) {
  AssetList out;
  // An empty file is refused before decoding, and no notes or items are produced.
  if (bytes.empty()) {
    out.refusal = "Arquivo vazio!";
    return out;
  }
  const std::vector<std::string> lines = text_lines(plain_text_to_cp850(bytes));
  bool first = true;
  for (size_t n = 0; n < lines.size(); ++n) {
    // Line numbers in messages are 1-based and count blank lines, so they match the file as a text
    // editor shows it.
    const std::string at = "linha "_cps + std::to_string(n + 1) + ": ";
    if (base::is_blank(lines[n])) continue;
    std::vector<std::string> f = split(lines[n], '\t');
    for (std::string& x : f)
      if (x == ",") x.clear();
    // Only the first non-blank line may be a heading; a later line whose first field is not a CPF
    // is still parsed and is left out as another CPF's item.
    if (first) {
      first = false;
      if (!is_cpf_field(f[0])) continue;  // the heading row
    }
    // A short line refuses the whole file and drops the items already read, so a half list is
    // never applied.
    if (f.size() < 23) {
      out.refusal = at + std::to_string(f.size()) + " campos, são necessários 23"_cps;
      out.items.clear();
      return out;
    }
    // Padding to 30 fields lets mode 2 read the registers of a 23-field line as empty strings.
    f.resize(30);
    Asset r;
    r.CPF = zero_filled(f[0], 11);
    // Another taxpayer's line is noted and skipped; it does not refuse the file.
    if (r.CPF != cpf) {
      out.notes.push_back(at + "item do CPF " + r.CPF + " deixado de fora");
      continue;
    }
    // Blank amounts are 0; others go through implied_cents, and on failure the refusal is set here
    // and the caller returns at once.
    auto number = [&](const std::string& field, const char* what) -> std::optional<Decimal> {
      if (base::is_blank(field)) return Decimal(0);
      auto v = implied_cents(field);
      if (!v) out.refusal = at + what + " \"" + field + "\" não é um valor"_cps;
      return v;
    };
    auto previous = number(f[3], "valor anterior");
    if (!previous) return out;
    auto current = number(f[4], "valor atual");
    if (!current) return out;
    auto area = separated_number(f[17]);
    auto date = base::Date::parse(trimmed(f[16]));
    if (!area || !date) {
      // Area is tested first, so the message names the date only when the area did parse.
      out.refusal = at + (area ? "data \"" + f[16] + "\" inválida"_cps : "área \""_cps + f[17] + "\" não é um número"_cps);
      out.items.clear();
      return out;
    }
    r.I7_1 = base::VAL(f[1]);
    r.I7_2 = f[2];
    // I7_9 also receives the previous-year value.
    r.I7_3 = r.I7_9 = *previous;
    r.I7_4 = *current;
    r.I7_5 = base::VAL(f[5]);
    r.ENDEIMO = f[6];
    r.NUMIMO = f[7];
    r.COMPIMO = f[8];
    r.BAIRIMO = f[9];
    // A blank CEP stays empty instead of becoming "00000000".
    r.CEPIMO = base::is_blank(f[10]) ? "" : zero_filled(f[10], 8);
    r.MUNICIMO = f[11];
    r.UFIMO = base::UPPER(trimmed(f[12]));
    country(r, f[13]);
    r.REG_IPTU = f[14];
    r.REG_NIRF = f[15];
    r.DATA_IMO = *date;
    r.AREAIMO = *area;
    r.UNIDADE = f[18];
    r.REGISTRO = f[19];
    r.MATRICU = f[20];
    r.LIVRORG = f[21];
    r.CARTORIO = f[22];
    // Mode 2 reads fields 24–30 of the line; mode 1 leaves these members as constructed.
    if (mode == 2) {
      r.REG_AVI = f[23];  // aircraft register or bank
      r.RENAVAM = f[24];
      r.REG_BAR = f[25];
      r.AGENCBAN = f[26];
      r.CONTABAN = f[27];
      r.DVBAN = f[28];
      const std::string id = trimmed(f[29]);
      // The identifier is kept as written only when I7_5 is 51 and it has exactly 14 characters;
      // otherwise it goes through ids::TIRA_PONTO.
      r.CPF_CNPJ = r.I7_5 == 51 && id.size() == 14 ? id : ids::TIRA_PONTO(id);
    }
    out.items.push_back(std::move(r));
  }
  return out;
}

namespace {

std::string xml_unescape(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '&') {
      out += v[i];
      continue;
    }
    size_t semi = v.find(';', i);
    // An '&' with no ';' within 8 characters is copied as a literal character.
    if (semi == std::string_view::npos || semi - i > 8) {
      out += v[i];
      continue;
    }
    std::string_view e = v.substr(i + 1, semi - i - 1);
    if (e == "amp") out += '&';
    else if (e == "lt") out += '<';
    else if (e == "gt") out += '>';
    else if (e == "quot") out += '"';
    else if (e == "apos") out += '\'';
    else if (e.size() > 1 && e[0] == '#') {
      // Numeric references may be decimal or hexadecimal; they are encoded as UTF-8 of up to 3
      // bytes and then converted, so code 233 becomes bytes 0xC3 0xA9 before utf8_to_cp850.
      long code = e[1] == 'x' ? std::strtol(std::string(e.substr(2)).c_str(), nullptr, 16)
                              : std::strtol(std::string(e.substr(1)).c_str(), nullptr, 10);
      std::string u;
      if (code < 0x80) u = char(code);
      else if (code < 0x800) u = {char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
      else u = {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
      out += base::utf8_to_cp850(u);
    } else {
      // An unknown named entity is kept with its '&' and ';' unchanged.
      out += v.substr(i, semi - i + 1);
    }
    // The loop's increment then resumes just after the ';'.
    i = semi;
  }
  return out;
}

// The attributes of a start tag (the text after the element's name up to its ">"), by whole
// name.
std::map<std::string, std::string> attributes(std::string_view tag) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < tag.size()) {
    while (i < tag.size() && (blank(tag[i]) || tag[i] == '/')) ++i;
    size_t start = i;
    while (i < tag.size() && !blank(tag[i]) && tag[i] != '=') ++i;
    std::string name(tag.substr(start, i - start));
    while (i < tag.size() && blank(tag[i])) ++i;
    // A name without '=' is dropped, and parsing resumes at the next token.
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && blank(tag[i])) ++i;
    // Unquoted values are not read; the loop continues from that character.
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    char q = tag[i++];
    size_t end = tag.find(q, i);
    // An unclosed quote runs the value to the end of the tag.
    if (end == std::string_view::npos) end = tag.size();
    // emplace keeps the first of two attributes with the same name.
    out.emplace(name, xml_unescape(tag.substr(i, end - i)));
    i = end + 1;
  }
  return out;
}

}  // namespace

AssetList LE_XML(std::string_view bytes, const std::string& cpf) {
  AssetList out;
  // An empty file is refused before decoding, as in LE_TXT.
  if (bytes.empty()) {
    out.refusal = "Arquivo vazio!";
    return out;
  }
  const std::string text = plain_text_to_cp850(bytes);
  size_t at = 0;
  int number = 0;
  while (true) {
    // "<item" counts only when followed by a blank, '>' or '/', so an element such as "<items" is
    // passed over.
    size_t start = text.find("<item", at);
    while (start != std::string::npos && start + 5 < text.size() && !std::strchr(" \t\r\n>/", text[start + 5]))
      start = text.find("<item", start + 1);
    if (start == std::string::npos) break;
    ++number;
    const std::string which = "item "_cps + std::to_string(number) + ": ";
    size_t close = text.find('>', start);
    if (close == std::string::npos) {
      out.refusal = which + "sem o fim da marca \"<item\"";
      out.items.clear();
      return out;
    }
    // The tag text starts just after "<item" and ends before '>', and it is what attributes()
    // parses.
    std::string_view tag(text.data() + start + 5, close - start - 5);
    bool self_closed = !tag.empty() && tag.back() == '/';
    size_t next = close + 1;
    if (!self_closed) {
      // An open element must close before the next "<item" starts; its content is not read, only
      // its attributes.
      size_t end = text.find("</item>", close);
      size_t following = text.find("<item", close);
      if (end == std::string::npos || (following != std::string::npos && following < end)) {
        out.refusal = which + "sem \"</item>\"";
        out.items.clear();
        return out;
      }
      next = end + 7;
    }
    // The position advances before the CPF test, so a skipped item is not found again.
    at = next;
    auto a = attributes(tag);
    auto text_of = [&](const char* name) {
      auto it = a.find(name);
      // A missing attribute and the placeholder "..." both read as empty.
      if (it == a.end() || it->second == "...") return std::string();
      return it->second;
    };
    // Dots are dropped as thousands marks and the comma becomes the decimal point, so "1.234,56"
    // is parsed as "1234.56"; blank gives 0.
    auto amount = [&](const char* name) -> std::optional<Decimal> {
      std::string v = trimmed(text_of(name));
      if (v.empty()) return Decimal(0);
      std::string plain;
      for (char c : v)
        if (c != '.') plain += c == ',' ? '.' : c;
      auto d = Decimal::parse(plain);
      if (!d) out.refusal = which + name + " \"" + v + "\" não é um valor"_cps;
      return d;
    };
    Asset r;
    r.CPF = zero_filled(text_of("CPF"), 11);
    if (r.CPF != cpf) {
      out.notes.push_back(which + "item do CPF " + r.CPF + " deixado de fora");
      continue;
    }
    auto previous = amount("ExercicioAnter");
    auto current = amount("ExercicioAtual");
    auto area = separated_number(text_of("areaTotal"));
    auto date = base::Date::parse(trimmed(text_of("dataAquisicao")));
    // A refusal already set by amount() is kept; otherwise the date is named when the area parsed,
    // else the area.
    if (!previous || !current || !area || !date) {
      if (out.refusal.empty())
        out.refusal = which + (area ? "dataAquisicao \"" + text_of("dataAquisicao") + "\" inválida"_cps
                                    : "areaTotal \"" + text_of("areaTotal") + "\" não é um número"_cps);
      out.items.clear();
      return out;
    }
    r.I7_1 = base::VAL(text_of("nItem"));
    r.I7_2 = text_of("Discriminacao");
    r.I7_3 = r.I7_9 = *previous;
    r.I7_4 = *current;
    r.I7_5 = base::VAL(text_of("codigo"));
    r.ENDEIMO = text_of("logradouro");
    r.NUMIMO = text_of("numero");
    r.COMPIMO = text_of("complemento");
    r.BAIRIMO = text_of("bairro");
    r.CEPIMO = base::is_blank(text_of("cep")) ? "" : zero_filled(text_of("cep"), 8);
    r.MUNICIMO = text_of("nomeMunicipio");
    r.UFIMO = base::UPPER(trimmed(text_of("uf")));
    country(r, text_of("Codpais"));
    r.REG_IPTU = text_of("NroIptu");
    r.REG_NIRF = text_of("NIRF");
    r.DATA_IMO = *date;
    r.AREAIMO = *area;
    r.UNIDADE = text_of("Metros2");
    r.REGISTRO = text_of("Registrado");
    r.MATRICU = text_of("Matricula");
    r.LIVRORG = text_of("Registro");
    r.CARTORIO = text_of("nomeCartorio");
    r.RENAVAM = text_of("Renavam");
    r.REG_BAR = text_of("RegBarco");
    // RegAviao fills REG_AVI when I7_5 is 22; any other code takes Banco into the same member.
    r.REG_AVI = r.I7_5 == 22 ? text_of("RegAviao") : text_of("Banco");
    r.AGENCBAN = text_of("agencia");
    r.CONTABAN = text_of("conta");
    r.DVBAN = text_of("dvConta");
    r.CPF_CNPJ = ids::TIRA_PONTO(text_of("CnpjCPF"));
    out.items.push_back(std::move(r));
  }
  return out;
}

namespace {

// Copies the fields a list carries: positions 1–23 of the text form, and with `all` the
// registers, bank and CPF/CNPJ of the other assets.
void copy_list_fields(const Asset& from, Asset& to, bool all) {
  to.CPF = from.CPF;
  to.I7_1 = from.I7_1;
  to.I7_2 = from.I7_2;
  to.I7_3 = from.I7_3;
  to.I7_9 = from.I7_9;
  to.I7_4 = from.I7_4;
  to.I7_5 = from.I7_5;
  to.ENDEIMO = from.ENDEIMO;
  to.NUMIMO = from.NUMIMO;
  to.COMPIMO = from.COMPIMO;
  to.BAIRIMO = from.BAIRIMO;
  to.CEPIMO = from.CEPIMO;
  to.MUNICIMO = from.MUNICIMO;
  to.UFIMO = from.UFIMO;
  to.I7_7 = from.I7_7;
  to.I7_8 = from.I7_8;
  to.REG_IPTU = from.REG_IPTU;
  to.REG_NIRF = from.REG_NIRF;
  to.DATA_IMO = from.DATA_IMO;
  to.AREAIMO = from.AREAIMO;
  to.UNIDADE = from.UNIDADE;
  to.REGISTRO = from.REGISTRO;
  to.MATRICU = from.MATRICU;
  to.LIVRORG = from.LIVRORG;
  to.CARTORIO = from.CARTORIO;
  // I7_0 is never copied, so an overwritten record keeps its own and new records get theirs from
  // apply_assets.
  if (!all) return;
  to.REG_AVI = from.REG_AVI;
  to.RENAVAM = from.RENAVAM;
  to.REG_BAR = from.REG_BAR;
  to.AGENCBAN = from.AGENCBAN;
  to.CONTABAN = from.CONTABAN;
  to.DVBAN = from.DVBAN;
  to.CPF_CNPJ = from.CPF_CNPJ;
}

}  // namespace

void apply_assets(const AssetList& list, decl::Declaration& d, PlainKind kind) {
  if (is_properties(kind)) {
    for (const Asset& item : list.items) {
      // Items match existing records by item number I7_1, and only the first record with that
      // number is overwritten.
      auto same = std::find_if(d.IMP04.begin(), d.IMP04.end(), [&](const Asset& r) { return r.I7_1 == item.I7_1; });
      if (same != d.IMP04.end()) {
        copy_list_fields(item, *same, false);
        continue;
      }
      Asset r;
      copy_list_fields(item, r, false);
      // A new record gets I7_0 of ten times its position, so one appended to 3 records gets 40.
      r.I7_0 = Decimal(int(d.IMP04.size() + 1) * 10);
      d.IMP04.push_back(r);
    }
    return;
  }
  // The file's list in place of the taxpayer's: lines kept in order and overwritten, the
  // surplus dropped, further items added.
  const bool all = kind == PlainKind::ASSETS_TXT_ALL || kind == PlainKind::ASSETS_XML;
  for (size_t i = 0; i < list.items.size(); ++i) {
    if (i < d.IMP04.size()) {
      // Overwriting by position keeps the existing record's I7_0 and any members copy_list_fields
      // does not touch.
      copy_list_fields(list.items[i], d.IMP04[i], all);
    } else {
      Asset r;
      copy_list_fields(list.items[i], r, all);
      r.I7_0 = Decimal(int(i + 1) * 10);
      d.IMP04.push_back(r);
    }
  }
  // Records past the file's count are dropped: 5 records and 3 items leave 3. import_plain_files
  // never passes an empty list, so this never empties the assets from there.
  d.IMP04.resize(list.items.size());
}

// --- carnê-leão lists ---

LeaoList LE_LEAO(std::string_view bytes) {
  LeaoList out;
  if (bytes.empty()) {
    out.refusal = "Arquivo vazio!";
    return out;
  }
  std::vector<std::string> lines = text_lines(plain_text_to_cp850(bytes));
  // Whatever comes before the first month (a byte-order mark, stray bytes) is not read.
  size_t start = lines.empty() ? std::string::npos : lines[0].find_first_of("019");
  if (start == std::string::npos) {
    out.refusal = "Arquivo com conteúdo fora do padrão"_cps;
    return out;
  }
  // From the first '0', '1' or '9' of the first line on, the text is read as the first month.
  lines[0].erase(0, start);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string at = "linha "_cps + std::to_string(n + 1) + ": ";
    std::vector<std::string> f = split(lines[n], ';');
    const std::string month = trimmed(f[0]);
    // An empty month or "99" ends the list, and the lines after it are not read.
    if (month.empty() || month == "99") break;
    if (f.size() < 4) {
      out.refusal = at + std::to_string(f.size()) + " campos, são necessários 4 (mês;nome pagador;cpf;valor;)"_cps;
      out.lines.clear();
      return out;
    }
    LeaoLine l;
    // A month with non-digits becomes 0 and is refused below along with 0 and 13 or above.
    l.month = base::all_digits(month) ? std::atoi(month.c_str()) : 0;
    if (l.month < 1 || l.month > 12) {
      out.refusal = at + "mês \""_cps + month + "\" inválido"_cps;
      out.lines.clear();
      return out;
    }
    l.payer = trimmed(exporter::CONVCAR(f[1]));
    l.payer_cpf = trimmed(f[2]);
    // The value runs up to the line's last semicolon.
    std::string value = f[3];
    // Fields from the fourth up to the one before the last are joined back with ';'.
    // "03;N;123;150,00;" splits into 5 fields with an empty last one, so the value is just
    // "150,00"; without the final ';' it is the fourth field as well.
    for (size_t k = 4; k + 1 < f.size(); ++k) value += ";" + f[k];
    const std::string v = trimmed(value);
    // Digits alone take implied cents; anything else goes to separated_number, so "1.500" gives
    // 1500.00. An empty value is refused even though separated_number would return 0.
    std::optional<Decimal> amount = base::all_digits(v) ? implied_cents(v) : separated_number(v);
    if (v.empty() || !amount) {
      out.refusal = at + "valor \"" + v + "\" não é um número"_cps;
      out.lines.clear();
      return out;
    }
    l.value = *amount;
    out.lines.push_back(l);
  }
  return out;
}

int apply_leao(const LeaoList& list, decl::Declaration& d, std::vector<std::string>* repeated) {
  int added = 0;
  for (const LeaoLine& l : list.lines) {
    const std::string mm = base::STRZERO(l.month, 2);
    // A payer id that reduces to 11 characters is reformatted by ids::CONTAPONTO and trimmed; any
    // other is kept as read.
    const std::string payer_id = ids::TIRA_PONTO(l.payer_cpf).size() == 11 ? trimmed(ids::CONTAPONTO(ids::TIRA_PONTO(l.payer_cpf)))
                                                                            : l.payer_cpf;
    store::imp02::Record r;
    r.CPF = d.vars.CPF;
    r.I1_1 = "F";
    r.I1_41 = "T";
    r.I1_2 = l.payer;
    r.I1_3 = payer_id;
    r.I1_4 = l.value;
    r.I1_11 = "S";
    r.TIPOCR = "C";
    // The entry is dated on the first day of the line's month.
    r.DT_LC = base::Date(2018, unsigned(l.month), 1);
    Decimal* month_value = nullptr;
    // Finds the Decimal member named "I1_4" plus the two-digit month, e.g. "I1_403" for March, and
    // sets it, so the value is held both in I1_4 and in that month's column.
    r.visit([&](std::string_view name, auto, auto& member) {
      if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Decimal>)
        if (name == "I1_4" + mm) month_value = &member;
    });
    *month_value = l.value;
    // A line counts as already there when a record of kind "F" has the same trimmed payer name,
    // date and amount; the payer's CPF is not compared.
    bool there = std::any_of(d.IMP02.begin(), d.IMP02.end(), [&](const store::imp02::Record& x) {
      return trimmed(x.I1_1) == "F" && trimmed(x.I1_2) == trimmed(r.I1_2) && x.DT_LC == r.DT_LC && x.I1_4 == r.I1_4;
    });
    if (there) {
      // `repeated` may be null, in which case duplicates are skipped silently; the return is only
      // the number of records added.
      if (repeated) repeated->push_back("mês "_cps + mm + " " + l.payer + " " + l.value.text(2) + " já lançado"_cps);
      continue;
    }
    d.IMP02.push_back(r);
    ++added;
  }
  return added;
}

std::string leao_done_message(int count) {
  return "Feitos "_cps + base::PADL(std::to_string(count), 4) + " lançamentos"_cps;
}

std::vector<std::string> PlainTally::closing_lines(PlainKind kind) const {
  std::vector<std::string> out;
  // A carnê-leão run reports lines written, while an asset run reports files imported.
  if (kind == PlainKind::LEAO) out.push_back(leao_done_message(lines));
  else out.push_back("Importados: " + std::to_string(imported));
  if (not_imported) out.push_back("Não importados: "_cps + std::to_string(not_imported));
  if (unregistered) out.push_back("Arquivos de CPF não cadastrado: "_cps + std::to_string(unregistered));
  return out;
}

void PlainTally::count(const PlainOutcome& o) {
  // NOT_IMPORTED and FAILED both count as not imported; `unregistered` is never changed here.
  if (o.kind == PlainOutcome::IMPORTED) {
    ++imported;
    lines += o.count;
  } else {
    ++not_imported;
  }
}

// --- the import of the chosen files ---

Status import_plain_files(store::Session& s, const std::vector<PlainFile>& chosen, PlainKind kind,
                          const std::function<bool(const PlainFile&)>& create, const std::function<bool()>& stop,
                          const std::function<void(const PlainOutcome&)>& each) {
  decl::FolderJob job(s);
  // The job is opened once for the whole run, so a failure here returns before any file is read or
  // reported.
  if (Status st = job.open(); !st) return st;
  decl::SaveOptions save;
  save.final = true;
  save.batch = true;
  save.keep_order = true;
  for (const PlainFile& f : chosen) {
    // Stop is asked only between files, so a taxpayer already being saved is finished.
    if (stop && stop()) break;
    PlainOutcome o;
    o.file = f.file;
    o.cpf = f.cpf;
    // Every file processed gets exactly one call of `each`, through this lambda, on every path
    // below.
    auto finish = [&](PlainOutcome::Kind k, std::string why = "") {
      o.kind = k;
      o.why = std::move(why);
      each(o);
    };
    auto bytes = read_whole_file(f.path);
    if (!bytes) {
      finish(PlainOutcome::FAILED, "Erro de leitura");
      continue;
    }
    if (Status text = plain_text_check(*bytes, f.file); !text) {
      finish(PlainOutcome::FAILED, text.message());
      continue;
    }
    AssetList assets;
    LeaoList leao;
    if (kind == PlainKind::LEAO) {
      leao = LE_LEAO(*bytes);
      if (!leao.refusal.empty()) {
        finish(PlainOutcome::FAILED, leao.refusal);
        continue;
      }
    } else {
      // Properties use mode 1 of LE_TXT and all-assets uses mode 2.
      assets = kind == PlainKind::ASSETS_XML ? LE_XML(*bytes, f.cpf) : LE_TXT(*bytes, f.cpf, is_properties(kind) ? 1 : 2);
      // Notes are copied before the refusal test, so a refused outcome still lists the items left
      // out.
      o.notes = assets.notes;
      if (!assets.refusal.empty()) {
        finish(PlainOutcome::FAILED, assets.refusal);
        continue;
      }
      // A list without one item of the taxpayer (only a heading, another CPF's items) would
      // empty his assets: it is not imported.
      if (assets.items.empty()) {
        finish(PlainOutcome::FAILED, "Nenhum bem do CPF "_cps + f.cpf + " no arquivo");
        continue;
      }
    }
    auto listed = job.taxpayers(f.cpf);
    if (!listed || listed->empty()) {
      // An empty lookup result means the CPF is not in this folder; a failed lookup passes on its
      // own message.
      finish(PlainOutcome::NOT_IMPORTED, listed ? "CPF não cadastrado nesta pasta."_cps : listed.status().message());
      continue;
    }
    // A declaration open on some terminal is not loaded or saved, and that terminal is reported.
    if (!listed->front().open_on.empty()) {
      o.open_on = listed->front().open_on;
      finish(PlainOutcome::NOT_IMPORTED, "aberto no terminal " + listed->front().open_on);
      continue;
    }
    decl::Declaration d;
    if (Status st = job.load(f.cpf, d); !st) {
      finish(PlainOutcome::FAILED, st.message());
      continue;
    }
    if (kind == PlainKind::LEAO) {
      std::vector<std::string> repeated;
      o.count = apply_leao(leao, d, &repeated);
      o.notes.insert(o.notes.end(), repeated.begin(), repeated.end());
    } else {
      // Only XML asks `create` for a taxpayer with no assets; without the callback, or when it
      // answers false, the file is not imported. The text kinds go on with an empty list.
      if (kind == PlainKind::ASSETS_XML && d.IMP04.empty() && !(create && create(f))) {
        finish(PlainOutcome::NOT_IMPORTED, "Declaração de Bens do CPF "_cps + f.cpf + " não encontrada"_cps);
        continue;
      }
      apply_assets(assets, d, kind);
      // The count is the number of items in the file, including items that only overwrote existing
      // ones.
      o.count = int(assets.items.size());
    }
    // The declaration is checked before saving, so a value too large leaves the stored taxpayer as
    // it was.
    if (std::string m = value_that_does_not_fit(d); !m.empty()) {
      finish(PlainOutcome::FAILED, m);
      continue;
    }
    if (Status st = job.save(d, save); !st) {
      finish(PlainOutcome::FAILED, st.message());
      continue;
    }
    finish(PlainOutcome::IMPORTED);
  }
  // Success is returned even when every file failed, because per-file results reach the caller
  // only through `each`.
  return {};
}

// --- auxiliary tables ---

namespace {

// The bytes of a table of the origin, read whole through the table engine first: a file that
// is not a table, whose header does not add up, or that is cut short (records the header
// counts but the file lacks) is DAMAGED, naming it.
base::Result<std::string> sound_table_bytes(store::Session& s, const std::string& path, const std::string& name) {
  auto damaged = [&](const Status& st) {
    return Status(Code::DAMAGED, "Tabela "_cps + name + " da origem danificada; nada foi copiado ("_cps + st.message() + ")");
  };
  {
    auto t = xbase::Table::open(s.env, path, xbase::Share::SHARED, true);
    // A lock is passed on as it is, so the caller can tell "in use" from damage.
    if (!t) return t.status().code() == Code::LOCKED ? t.status() : damaged(t.status());
    if (!(*t)->health()) return damaged((*t)->health());
    (*t)->set_show_deleted(true);
    uint32_t rows = 0;
    for (Status st = (*t)->go_top(); !(*t)->eof(); st = (*t)->skip(1)) {
      if (!st) return damaged(st);
      ++rows;
    }
    // Fewer rows walked than the header counts means the file is cut short, e.g. "7 of 10 records
    // read".
    if (rows != (*t)->record_count() || !(*t)->health())
      return damaged((*t)->health() ? Status(Code::DAMAGED, std::to_string(rows) + " of " +
                                                                std::to_string((*t)->record_count()) + " records read")
                                    : (*t)->health());
  }
  // The raw bytes are read only after the table engine's handle is closed at the end of the block
  // above.
  auto f = s.env.open(path, xbase::OpenMode::READ);
  if (!f) return f.status();
  auto size = (*f)->size();
  if (!size) return size.status();
  std::string bytes(size_t(*size), '\0');
  size_t got = 0;
  if (Status st = (*f)->read_at(0, bytes.data(), bytes.size(), &got); !st) return st;
  // The buffer is trimmed to the bytes actually read.
  bytes.resize(got);
  return bytes;
}

// Writes `bytes` into a new file at `path`, on the disk before the call returns.
Status write_new_file(xbase::Env& env, const std::string& path, const std::string& bytes) {
  // CREATE_TRUNC overwrites a leftover file of the same name, so reusing one temporary name is
  // fine.
  auto f = env.open(path, xbase::OpenMode::CREATE_TRUNC);
  if (!f) return f.status();
  if (Status st = (*f)->write_at(0, bytes.data(), bytes.size()); !st) return st;
  return (*f)->sync();
}

}  // namespace

base::Result<std::vector<std::string>> copy_auxiliary_tables(store::Session& s, const std::string& origin) {
  const std::vector<std::string> names = files_matching(origin, "AUX", ".DBF");
  if (names.empty()) return Status(Code::NOT_FOUND, "O local escolhido não contém os arquivos solicitados"_cps);
  const std::string dest = store::with_slash(s.folders.ARQDEF);
  // Every table of the origin is read whole before anything is written: a damaged one refuses
  // the copy, and the data folder keeps the tables it has.
  std::vector<std::string> bytes;
  // Any damaged, locked or unreadable origin table returns before the data folder is touched.
  for (const std::string& name : names) {
    auto b = sound_table_bytes(s, store::with_slash(origin) + name, name);
    if (!b) return b.status();
    bytes.push_back(std::move(*b));
  }
  // This terminal's own opens of the auxiliary lists go first.
  for (int slot : {52, 53, 74, 77}) s.close_slot(slot);
  // Every table to be replaced is held exclusively before the first is copied, so none is
  // replaced under another terminal.
  std::vector<std::unique_ptr<xbase::Table>> held;
  std::vector<std::string> targets;
  for (const std::string& name : names) {
    // An existing target keeps its on-disk letter case, and a new table takes the origin's name.
    const std::string target = s.env.resolve_case(dest + name);
    targets.push_back(s.env.exists(target) ? target : dest + name);
    if (!s.env.exists(target)) continue;
    auto t = xbase::Table::open(s.env, target, xbase::Share::EXCLUSIVE);
    if (!t) {
      if (t.status().code() == Code::LOCKED)
        return Status(Code::LOCKED, "Tabela "_cps + name + " em uso em outro terminal; nada foi copiado"_cps);
      if (t.status().code() != Code::DAMAGED) return t.status();
      // A damaged target is not held but is still overwritten below.
      continue;  // a damaged table is replaced as well
    }
    // The held tables stay open exclusively until the function returns, through every rename.
    held.push_back(std::move(*t));
  }
  // Each table is written whole beside the old one and renamed over it. Its index files go
  // first: they describe the old rows, and a table without them has them rebuilt by the next
  // open, so a crash anywhere leaves the old table or the new one, never a stale index.
  std::vector<std::string> copied;
  // A single temporary name, tied to this user's NUSU, serves each table in turn.
  const std::string temp = dest + store::temp_name("AUXCOPIA", s.NUSU) + ".DBF";
  for (size_t i = 0; i < names.size(); ++i) {
    if (Status st = write_new_file(s.env, temp, bytes[i]); !st) return Status(st.code(), names[i] + ": " + st.message());
    const std::string stem = std::filesystem::path(targets[i]).stem().string();
    // Only the index whose name equals the table's stem, ignoring case, is removed.
    for (const std::string& cdx : files_matching(dest, stem, ".CDX"))
      if (base::UPPER(cdx) == base::UPPER(stem + ".CDX"))
        if (Status st = s.env.remove(dest + cdx); !st) return Status(st.code(), names[i] + ": " + st.message());
    // After a failed rename the temporary file is removed and the old table stays in place.
    if (Status st = s.env.rename(temp, targets[i]); !st) {
      s.env.remove(temp);
      return Status(st.code(), names[i] + ": could not be put in place (" + st.message() + ")");
    }
    // The folder is synced after each rename so that replacement is on disk before the next table
    // starts.
    if (Status st = s.env.sync_folder(store::without_slash(dest)); !st) return st;
    // On a later error the tables already replaced stay replaced, and the error is returned
    // instead of this list.
    copied.push_back(names[i]);
  }
  return copied;
}

}  // namespace kardo::import
