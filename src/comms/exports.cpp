/*
 * Builds text exports: a comma-delimited dump of a fixed list of folder tables, and per-taxpayer
 * asset lists, either tab-separated or as one-line XML. delimited_line, asset_list_txt and
 * asset_list_xml only turn rows or records into text; export_table and export_asset_lists read the
 * tables and write the files through write_atomically. The asset lists share one disk flush at the
 * end. export_asset_lists points the session's data folder at the origin while it runs and
 * restores it on every return.
 */
#include "comms/exports.h"

#include <cctype>

#include "base/codepage.h"
#include "base/xtext.h"
#include "export/files.h"
#include "export/xml.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/files.h"
#include "store/records.h"

namespace kardo::comms {

using base::Code;
using base::Decimal;
using base::Result;
using base::Status;
using namespace base::literals;

namespace {

using base::trimmed;

// A value of a list: trimmed, and the bytes that would break a line or a column (tabs, line
// ends, other control bytes) made blanks.
std::string cell(std::string_view cp850) {
  std::string v = trimmed(cp850);
  for (char& c : v)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return v;
}

// "@Ez 999,999,999.99": 1.234,56, nothing for zero.
std::string amount(Decimal v) {
  // Zero gives an empty cell, and so does a value format_number cannot render.
  if (v.is_zero()) return "";
  return exporter::format_number(v, exporter::NumberKind::N).value_or("");
}

std::string three(Decimal v) { return base::STR(v, 3, 0); }

// Codes up to 20 are the rows kept by the properties-only text list.
bool is_property(const store::imp04::Record& r) { return r.I7_5 <= Decimal(20); }

// The CPF/CNPJ punctuated: 11 digits as a CPF, 14 as a CNPJ, anything else as stored.
std::string punctuated_id(std::string_view stored) {
  const std::string d = ids::TIRA_PONTO(stored);
  if (d.size() == 11 || d.size() == 14) return ids::CONTAPONTO(d);
  return trimmed(stored);
}

}  // namespace

const std::vector<TableExport>& table_exports() {
  // Each entry pairs the name a caller asks for with a table slot and the file it writes in
  // LOCTRAB.
  static const std::vector<TableExport> all = {
      {"bens", 4, "Bens.txt"},         {"divida", 5, "Divida.txt"},     {"pagos", 6, "Pagos.txt"},
      {"cadastro", 9, "Cadastro.txt"}, {"bensru", 17, "Bensru.txt"},    {"dividaru", 18, "Dividaru.txt"},
      {"imoveis", 16, "Imoveis.txt"},
  };
  return all;
}

std::optional<TableExport> table_export(std::string_view name) {
  for (const TableExport& e : table_exports())
    if (e.name == name) return e;
  return std::nullopt;
}

std::string delimited_line(const xbase::Table& t) {
  std::string line;
  bool first = true;
  const auto& fields = t.fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const char type = fields[i].type;
    // Memo fields produce no column at all, so a comma goes only before a field that is written.
    if (type == 'M') continue;
    if (!first) line += ',';
    first = false;
    const int f = int(i);
    switch (type) {
      case 'C': {
        // Character fields are right-trimmed and quoted, with inner quotes doubled: Ana "B"
        // becomes "Ana ""B""". Dates are written as DTOS, logicals as T or F, and numbers with the
        // field's own decimals, all unquoted.
        line += '"';
        for (char c : base::RTRIM(t.raw(f))) {
          if (c == '"') line += '"';
          line += c;
        }
        line += '"';
        break;
      }
      case 'D': line += trimmed(t.date(f).DTOS()); break;
      case 'L': line += t.logical(f) ? 'T' : 'F'; break;
      default: line += trimmed(t.number(f).text(fields[i].decimals)); break;
    }
  }
  return line;
}

Result<std::string> export_table(store::Session& s, const TableExport& e) {
  if (Status o = store::ABERTURA(s, e.table); !o) return o;
  xbase::Table& t = *s.table(e.table);
  std::string text;
  const int order = t.order();
  // Rows are written in record order whatever index is active. The caller's order is restored
  // before the status is checked, and deleted rows are left out.
  t.set_order(0);
  Status st;
  for (st = t.go_top(); st && !t.eof(); st = t.skip())
    if (!t.deleted()) text += delimited_line(t) + "\r\n";
  t.set_order(order);
  if (!st) return st;
  const std::string path = s.folders.LOCTRAB + std::string(e.file);
  if (Status w = exporter::write_atomically(path, text); !w) return w;
  return path;
}

std::string asset_list_name(std::string_view cpf, std::string_view name_cp850, bool xml) {
  const std::string name = trimmed(name_cp850);
  const size_t first = name.find(' '), last = name.rfind(' ');
  // Only the first and last words are used: "JOSE DA SILVA" gives JOSESILVA, and a single word is
  // kept whole. After CONVCAR, any character that is not a letter or digit is dropped.
  std::string words = first == std::string::npos ? name : name.substr(0, first) + name.substr(last + 1);
  std::string plain;
  for (char c : exporter::CONVCAR(words))
    if (std::isalnum(static_cast<unsigned char>(c))) plain += c;
  std::string digits;
  for (char c : cpf)
    if (c >= '0' && c <= '9') digits += c;
  return "Bens" + digits + plain + (xml ? ".xml" : ".txt");
}

std::string asset_list_txt(const std::vector<store::imp04::Record>& items, bool properties_only) {
  // The heading has 23 columns, plus 7 bank and vehicle columns for the full list, and each row
  // fills them in the same order.
  std::vector<std::string> heading = {"CPF",     "Ite",        "Descricao", "Ano ANTERIOR", "Ano BASE",  "Cod",
                                      "Endereco", "Numero",    "Complemento", "Bairro",     "Cep",       "Municipio",
                                      "UF",       "Cex",       "IPTU",      "NIRF",         "Data aquis", "Area imov.",
                                      "M",        "R",         "Matricula", "Registro",     "Cartorio"};
  if (!properties_only)
    for (const char* h : {"Reg. Aviao ou Nome Banco", "Renavam", "Registro Barcos", "Agen", "Conta", "DG", "CNPJ ou CPF"})
      heading.push_back(h);
  std::string out;
  auto row = [&](const std::vector<std::string>& f) {
    // Fields are tab-separated and converted from code page 850 to UTF-8, and lines end in CR LF.
    for (size_t i = 0; i < f.size(); ++i) out += (i ? "\t" : "") + base::cp850_to_utf8(f[i]);
    out += "\r\n";
  };
  row(heading);
  for (const store::imp04::Record& r : items) {
    if (properties_only && !is_property(r)) continue;
    std::vector<std::string> f = {cell(r.CPF),      three(r.I7_1),      cell(r.I7_2),     amount(r.I7_3),
                                  amount(r.I7_4),   three(r.I7_5),      cell(r.ENDEIMO),  cell(r.NUMIMO),
                                  cell(r.COMPIMO),  cell(r.BAIRIMO),    cell(r.CEPIMO),   cell(r.MUNICIMO),
                                  cell(r.UFIMO),    cell(r.I7_8),       cell(r.REG_IPTU), cell(r.REG_NIRF),
                                  r.DATA_IMO.empty() ? "" : r.DATA_IMO.DTOC(),            base::STR(r.AREAIMO, 9, 1),
                                  cell(r.UNIDADE),  cell(r.REGISTRO),   cell(r.MATRICU),  cell(r.LIVRORG),
                                  cell(r.CARTORIO)};
    if (!properties_only)
      for (const std::string* v : {&r.REG_AVI, &r.RENAVAM, &r.REG_BAR, &r.AGENCBAN, &r.CONTABAN, &r.DVBAN, &r.CPF_CNPJ})
        f.push_back(cell(*v));
    row(f);
  }
  return out;
}

std::string asset_list_xml(const std::vector<store::imp04::Record>& items) {
  // Each item is an empty element whose data are all attributes, written on a single line.
  std::string out = "<bens>";
  // ` name="value"`: T through CONVCAR, S as stored (both trimmed and escaped); `dots` writes
  // an empty value as "...".
  auto put = [&](std::string_view name, const std::string& value, bool text, bool dots) {
    std::string v = exporter::plain_value(text ? exporter::CONVCAR(value) : value);
    if (v.empty() && dots) v = "...";
    out += ' ';
    out += name;
    out += "=\"" + v + "\"";
  };
  for (const store::imp04::Record& r : items) {
    // Items without a description are left out here, although the text list keeps them.
    if (base::is_blank(r.I7_2)) continue;
    // An item is abroad when I7_7 is "S". Then uf is written as "..." and the country comes from
    // I7_8; otherwise uf is the state and the country is 105.
    const bool abroad = trimmed(r.I7_7) == "S";
    const bool aircraft = r.I7_5 == Decimal(22);
    out += "<item";
    put("CPF", r.CPF, false, false);
    put("nItem", r.I7_1.text(0), false, false);
    put("Discriminacao", r.I7_2, true, true);
    put("ExercicioAnter", amount(r.I7_3), false, false);
    put("ExercicioAtual", amount(r.I7_4), false, false);
    put("codigo", base::STRZERO(r.I7_5, 2), false, false);
    put("logradouro", r.ENDEIMO, true, true);
    put("numero", r.NUMIMO, true, true);
    put("complemento", r.COMPIMO, true, true);
    put("bairro", r.BAIRIMO, true, true);
    put("cep", r.CEPIMO, false, true);
    put("nomeMunicipio", r.MUNICIMO, true, true);
    if (abroad) {
      put("uf", "", true, true);
      put("Codpais", r.I7_8, false, true);
    } else {
      put("uf", r.UFIMO, false, true);
      put("Codpais", "105", false, false);
    }
    put("NroIptu", r.REG_IPTU, true, true);
    put("NIRF", r.REG_NIRF, true, true);
    put("dataAquisicao", r.DATA_IMO.DTOC(), false, false);
    put("areaTotal", exporter::format_number(r.AREAIMO, exporter::NumberKind::N).value_or("0,00"), false, false);
    put("Metros2", r.UNIDADE, false, true);
    put("Registrado", r.REGISTRO, true, true);
    put("Matricula", r.MATRICU, true, true);
    put("Registro", r.LIVRORG, true, true);
    put("nomeCartorio", r.CARTORIO, true, true);
    // The vehicle register is RENAVAM for every asset: the reader puts this attribute there.
    put("Renavam", r.RENAVAM, true, true);
    put("RegBarco", r.REG_BAR, true, true);
    // REG_AVI goes to RegAviao for code 22 and to Banco otherwise, and the other attribute is
    // written as "...".
    put("RegAviao", aircraft ? r.REG_AVI : "", true, true);
    put("Banco", aircraft ? "" : r.REG_AVI, true, true);
    put("agencia", r.AGENCBAN, false, true);
    put("conta", r.CONTABAN, false, true);
    put("dvConta", r.DVBAN, false, true);
    put("CnpjCPF", punctuated_id(r.CPF_CNPJ), true, true);
    out += "></item>";
  }
  out += "</bens>";
  return out;
}

Status export_asset_lists(store::Session& s, const std::string& origin, const std::string& destination,
                          const std::vector<std::string>& cpfs, AssetFormat format, bool properties_only,
                          const std::function<bool()>& stop, const std::function<void(const AssetExportItem&)>& each) {
  // The origin's register and assets are opened as its tables, the current folder given back
  // afterwards whatever happens.
  const std::string current = s.folders.LOCARQ;
  const std::string from = store::with_slash(origin);
  const bool other = from != current;
  // Restore is built before the folder switch, so its destructor runs on every return. It closes
  // the assets slot and, when the folder was switched, the register as well, then gives LOCARQ
  // back.
  struct Restore {
    store::Session& s;
    std::string folder;
    bool other;
    ~Restore() {
      s.close_slot(4);
      if (other) {
        s.close_slot(9);
        s.folders.LOCARQ = folder;
      }
    }
  } restore{s, current, other};
  if (other) {
    // These slots are closed so that ABERTURA reopens them from the origin folder.
    s.close_slot(4);
    s.close_slot(9);
    s.folders.LOCARQ = from;
  }
  if (!s.env.exists(s.env.resolve_case(store::table_file(s, 9) + ".DBF")))
    return Status(Code::NOT_FOUND, "Sem contribuintes para transferência"_cps);
  if (Status o = store::ABERTURA(s, 9); !o) return o;
  if (Status o = store::ABERTURA(s, 4); !o) return o;
  xbase::Table& reg = *s.table(9);
  xbase::Table& assets = *s.table(4);
  reg.set_order(1);
  assets.set_order(1);
  const int reg_cpf = reg.field_index("CPF"), reg_name = reg.field_index("NOMECONTR");
  const int asset_cpf = assets.field_index("CPF");

  std::vector<std::pair<std::string, std::string>> whom;  // CPF, name
  // With no CPFs, every undeleted register row is used. A CPF that is given but missing from the
  // register is still exported with an empty name.
  if (cpfs.empty()) {
    for (Status st = reg.go_top(); st && !reg.eof(); st = reg.skip())
      if (!reg.deleted()) whom.emplace_back(trimmed(reg.raw(reg_cpf)), trimmed(reg.raw(reg_name)));
  } else {
    for (const std::string& cpf : cpfs) {
      Status st = reg.seek(cpf);
      whom.emplace_back(cpf, st && reg.found() ? trimmed(reg.raw(reg_name)) : std::string());
    }
  }
  const std::string dest = store::with_slash(destination);
  int written = 0;
  // The disk is flushed only when at least one file was written.
  auto flush = [&] { return written ? exporter::sync_file_system(store::without_slash(dest)) : Status(); };
  for (const auto& [cpf, name] : whom) {
    // Files already written stay in place. The flush status is dropped in favour of CANCELLED.
    if (stop && stop()) {
      flush();
      return Status(Code::CANCELLED, "Abandona a Criando ?");
    }
    AssetExportItem item{cpf, name, "", 0, ""};
    std::vector<store::imp04::Record> items;
    // The CPF is padded to 11 characters to equal the stored field. Rows are read while the field
    // matches, and deleted ones are skipped.
    const std::string key = base::PADR(cpf, 11);
    Status st = assets.seek(key, true);
    for (; st && !assets.eof() && assets.raw(asset_cpf) == key; st = assets.skip()) {
      if (assets.deleted()) continue;
      store::imp04::Record r;
      if (!(st = store::read_record(assets, r))) break;
      items.push_back(std::move(r));
    }
    // A read failure and a taxpayer with no assets are both reported through `why`, and no file is
    // written for either.
    if (!st) {
      item.why = st.message();
    } else if (items.empty()) {
      item.why = "sem bens";
    } else {
      item.assets = int(items.size());
      const bool xml = format == AssetFormat::XML;
      const std::string path = dest + asset_list_name(cpf, name, xml);
      const std::string text = xml ? asset_list_xml(items) : asset_list_txt(items, properties_only);
      // Each file whole under its name (temporary name, rename); the disk is flushed once for
      // all of them at the end rather than once a file.
      if (Status w = exporter::write_atomically(path, text, [] { return Status(); }); w) item.path = path, ++written;
      else item.why = w.message();
    }
    if (each) each(item);
  }
  // The result is the final flush's, even when some taxpayers failed; their reasons went to
  // `each`.
  return flush();
}

}  // namespace kardo::comms
