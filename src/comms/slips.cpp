#include "comms/slips.h"

#include <cctype>
#include <functional>
#include <map>
#include <set>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "base/year.h"
#include "export/xml.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/files.h"
#include "store/folder_list.h"
#include "store/records.h"

namespace kardo::comms {

using base::Code;
using base::Date;
using base::Decimal;
using base::Result;
using base::Status;
using namespace base::literals;

namespace {

constexpr int kSlips = 67;
constexpr size_t kRecord = 400;

using base::trimmed;

std::string digits_of(std::string_view s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d += c;
  return d;
}

// A text field of the bank's file: plain upper-case ASCII, cut or blank-padded to its width.
std::string text_field(std::string_view cp850, size_t width) {
  std::string a = exporter::CONVCAR(base::ALLTRIM(cp850));
  for (char& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return base::PADR(a, width);
}

// A number field: digits zero-padded on the left (the caller has checked it fits).
std::string number_field(long long n, size_t width) {
  std::string d = std::to_string(n < 0 ? 0 : n);
  return d.size() >= width ? d.substr(d.size() - width) : std::string(width - d.size(), '0') + d;
}
std::string digits_field(std::string_view text, size_t width) {
  std::string d = digits_of(text);
  if (d.size() > width) d = d.substr(d.size() - width);
  return std::string(width - d.size(), '0') + d;
}

std::string ddmmyy(Date d) {
  if (d.empty()) return "000000";
  return number_field(d.day(), 2) + number_field(d.month(), 2) + number_field(d.year() % 100, 2);
}

// The value in whole cents from the stored decimal (never through a binary floating value,
// which makes 0.29 into 28 cents).
std::string cents_field(Decimal v, size_t width) { return digits_field(v.abs().rounded(2).text(2), width); }

std::string sequence(size_t n) { return number_field(static_cast<long long>(n), 6); }

std::string header(const store::define::Record& d, Date today) {
  std::string r = base::PADR("01REMESSA01COBRANCA", 26);
  r += digits_field(d.BOL_AGENCI, 4) + "00" + digits_field(d.BOL_CONTA, 6) + std::string(8, ' ');
  r += text_field(d.BOL_NOME, 30) + "341" + base::PADR("BANCO ITAU SA", 15) + ddmmyy(today);
  r += std::string(294, ' ') + sequence(1);
  return r;
}

std::string detail(const store::define::Record& d, const Slip& slip, const std::optional<Payer>& p, Date today,
                   size_t seq) {
  std::string r;
  if (!base::is_blank(d.BOL_CNPJ)) r = "102" + digits_field(d.BOL_CNPJ, 14);
  else r = "101000" + digits_field(d.BOL_CPF, 11);
  r += digits_field(d.BOL_AGENCI, 4) + "00" + digits_field(d.BOL_CONTA, 6) + std::string(33, ' ');
  r += number_field(slip.reference, 8) + std::string(13, '0') + digits_field(d.BOL_CARTEI, 3) + std::string(21, ' ');
  r += "I01" + number_field(slip.document, 5) + std::string(5, ' ') + ddmmyy(slip.due) + cents_field(slip.value, 13);
  r += "3410000017N" + ddmmyy(today) + std::string(62, '0') + "01";
  r += "000" + digits_field(slip.cpf, 11) + text_field(slip.name, 30) + std::string(10, ' ');
  Payer blank;
  const Payer& a = p ? *p : blank;
  r += text_field(base::SUBSTR(base::ALLTRIM(a.street_type), 0, 5), 5) + " " +
       text_field(base::SUBSTR(base::ALLTRIM(a.street), 0, 27), 27) + " " + text_field(a.number, 6);
  r += text_field(a.district, 12);
  const std::string cep = digits_of(a.postcode);
  r += cep.size() == 8 ? cep : std::string(8, ' ');
  r += text_field(a.city, 15) + text_field(a.state, 2) + std::string(34, ' ') + "00000000 " + sequence(seq);
  return r;
}

Payer payer_of(const store::imp09::Record& r, const std::string& folder) {
  Payer p;
  p.cpf = trimmed(r.CPF);
  p.name = trimmed(r.NOMECONTR);
  p.street_type = r.TIPOEND, p.street = r.ENDERECO, p.number = r.NUMERO, p.district = r.BAIRRO;
  p.postcode = r.CEP, p.city = r.MUNICIPIO, p.state = r.UF;
  p.email = trimmed(r.EMAIL);
  p.fee = r.VALOREC;
  p.folder = folder;
  return p;
}

std::string register_path(store::Session& s, const std::string& folder) {
  return s.env.resolve_case(store::with_slash(folder) + "IMP09" + std::string(base::CANOATUAL) + ".DBF");
}

// Every taxpayer of the listed folders' registers whose CPF is wanted (empty: all), the
// first folder listed (the current one first) winning: `take(cpf, record, folder)` once each.
void each_registered(store::Session& s, const std::map<std::string, bool>& wanted,
                     const std::function<void(const std::string&, const store::imp09::Record&, const std::string&)>& take) {
  std::set<std::string> seen;
  for (const std::string& folder : store::listed_folders(s)) {
    const std::string path = register_path(s, folder);
    if (!s.env.exists(path)) continue;
    auto reg = xbase::Table::open(s.env, path, xbase::Share::SHARED, true);
    if (!reg) continue;
    xbase::Table& t = **reg;
    const int f = t.field_index("CPF");
    if (f < 0) continue;
    for (Status st = t.go_top(); st && !t.eof(); st = t.skip()) {
      if (t.deleted()) continue;
      const std::string cpf = trimmed(t.raw(f));
      if ((!wanted.empty() && !wanted.count(cpf)) || seen.count(cpf)) continue;
      store::imp09::Record r;
      if (!store::read_record(t, r)) continue;
      seen.insert(cpf);
      take(cpf, r, store::with_slash(folder));
    }
  }
}

std::map<std::string, Payer> payers_of(store::Session& s, const std::map<std::string, bool>& wanted) {
  std::map<std::string, Payer> out;
  each_registered(s, wanted, [&](const std::string& cpf, const store::imp09::Record& r, const std::string& folder) {
    out.emplace(cpf, payer_of(r, folder));
  });
  return out;
}

Status open_slips(store::Session& s, bool exclusive = false) {
  if (Status st = store::ABERTURA(s, kSlips, exclusive); !st) return st;
  s.current = kSlips;
  return {};
}

Slip slip_of(const store::boleto::Record& r) {
  Slip k;
  k.document = r.NRODOCUM.whole();
  k.reference = r.NOSSONRO.whole();
  k.due = r.DATADOC;
  k.value = r.VALORDOC;
  k.name = trimmed(r.NOMESAC);
  k.cpf = trimmed(r.CPFSAC);
  return k;
}

bool blank_row(const store::boleto::Record& r) { return base::is_blank(r.CPFSAC) && r.NRODOCUM.is_zero(); }

Status append_slip(store::Session& s, const Slip& k) {
  xbase::Table& t = *s.table(kSlips);
  store::boleto::Record r;
  r.NRODOCUM = Decimal(static_cast<long long>(k.document));
  r.NRODOCUM_2 = r.NRODOCUM;
  r.NOSSONRO = Decimal(static_cast<long long>(k.reference));
  r.DATADOC = k.due;
  r.VALORDOC = k.value;
  r.NOMESAC = base::PADR(k.name, 30);
  r.CPFSAC = base::PADR(k.cpf, 11);
  // The row is filled before it is added, so no one ever reads half a slip.
  if (Status b = t.begin_append(); !b) return b;
  if (Status w = store::write_record(t, r); !w) return w;
  return t.commit();
}

Status store_next_reference(store::Session& s, long next) {
  if (next > kMaxReference) return {};  // the field holds no more: the operator types the next one
  return store::update_define(s, [&](store::define::Record& d) { d.BOL_NOSNRO = Decimal(static_cast<long long>(next)); });
}

}  // namespace

std::optional<Payer> find_payer(store::Session& s, const std::string& cpf) {
  const std::string key = trimmed(cpf);
  if (key.empty()) return std::nullopt;
  auto found = payers_of(s, {{key, true}});
  auto it = found.find(key);
  if (it == found.end()) return std::nullopt;
  return it->second;
}

std::optional<store::imp09::Record> find_registered(store::Session& s, const std::string& cpf) {
  const std::string key = trimmed(cpf);
  if (key.empty()) return std::nullopt;
  std::optional<store::imp09::Record> found;
  each_registered(s, {{key, true}}, [&](const std::string&, const store::imp09::Record& r, const std::string&) { found = r; });
  return found;
}

Status check_slip(const Slip& k, Date today) {
  auto refuse = [](std::string m) { return Status(Code::INVALID, std::move(m)); };
  if (base::is_blank(k.cpf)) return refuse("Preencha o CPF do Sacado");
  if (k.value.is_zero() || k.value.is_negative()) return refuse("Preencha o Valor do boleto");
  if (k.due.empty() || k.due < today) return refuse("Data em branco ou inválida "_cps);
  if (k.document <= 0) return refuse("Preencha o nro interno do documento");
  if (k.reference <= 0) return refuse("Preencha o nro de referência do Banco"_cps);
  if (k.document > kMaxDocument) return refuse("Nro interno do documento acima de 99999");
  if (k.reference > kMaxReference) return refuse("Nro de referência do Banco acima de 99999999"_cps);
  if (k.value > Decimal::of(99999999999LL, 2)) return refuse("Valor do boleto acima de 999.999.999,99"_cps);
  return {};
}

Status add_slip(store::Session& s, const Slip& k) {
  if (Status c = check_slip(k, s.clock().today()); !c) return c;
  if (Status o = open_slips(s); !o) return o;
  if (Status a = append_slip(s, k); !a) return a;
  return store_next_reference(s, k.reference + 1);
}

Result<int> add_slips_for_marked(store::Session& s, long first_document, long first_reference) {
  if (first_document <= 0) return Status(Code::INVALID, "Preencha o nro interno do documento");
  if (first_reference <= 0) return Status(Code::INVALID, "Preencha o nro de referência do Banco"_cps);
  if (Status o = store::ABERTURA(s, 9); !o) return o;
  xbase::Table& reg = *s.table(9);
  std::vector<Slip> slips;
  const Date today = s.clock().today();
  for (Status st = reg.go_top(); st && !reg.eof(); st = reg.skip()) {
    store::imp09::Record r;
    if (Status rr = store::read_record(reg, r); !rr) return rr;
    if (r.IMPRE != "S" || !(r.VALOREC > Decimal())) continue;
    Slip k;
    k.document = first_document + long(slips.size());
    k.reference = first_reference + long(slips.size());
    k.due = today;
    k.value = r.VALOREC;
    k.name = trimmed(base::SUBSTR(r.NOMECONTR, 0, 30));
    k.cpf = trimmed(r.CPF);
    if (Status c = check_slip(k, today); !c) return c;
    slips.push_back(k);
  }
  if (slips.empty()) return 0;
  if (Status o = open_slips(s); !o) return o;
  for (const Slip& k : slips)
    if (Status a = append_slip(s, k); !a) return a;
  if (Status n = store_next_reference(s, slips.back().reference + 1); !n) return n;
  return int(slips.size());
}

Result<std::vector<Slip>> list_slips(store::Session& s) {
  if (Status o = open_slips(s); !o) return o;
  xbase::Table& t = *s.table(kSlips);
  t.set_order(0);
  std::vector<Slip> out;
  for (Status st = t.go_top(); st && !t.eof(); st = t.skip()) {
    store::boleto::Record r;
    if (Status rr = store::read_record(t, r); !rr) return rr;
    if (!blank_row(r)) out.push_back(slip_of(r));
  }
  return out;
}

Status check_issuer(const store::define::Record& d) {
  std::vector<std::string> missing;
  const bool cnpj = digits_of(d.BOL_CNPJ).size() == 14, cpf = digits_of(d.BOL_CPF).size() == 11;
  if (!cnpj && !cpf) missing.push_back("CNPJ ou CPF");
  if (digits_of(d.BOL_AGENCI).empty()) missing.push_back("agência"_cps);
  if (digits_of(d.BOL_CONTA).empty()) missing.push_back("conta");
  if (missing.empty()) return {};
  std::string m = "Configure o emitente do boleto. Falta: ";
  for (size_t i = 0; i < missing.size(); ++i) m += (i ? ", " : "") + missing[i];
  return {Code::INVALID, m};
}

std::string remittance_text(const store::define::Record& issuer, const std::vector<Slip>& slips,
                            const std::vector<std::optional<Payer>>& payers, Date today) {
  std::string out;
  out.reserve((slips.size() + 2) * (kRecord + 2));
  auto add = [&](const std::string& record) {
    out += record.size() == kRecord ? record : base::PADR(record, kRecord);
    out += "\r\n";
  };
  add(header(issuer, today));
  for (size_t i = 0; i < slips.size(); ++i)
    add(detail(issuer, slips[i], i < payers.size() ? payers[i] : std::nullopt, today, i + 2));
  add("9" + std::string(393, ' ') + sequence(slips.size() + 2));
  return out;
}

std::string remittance_name(Date today, char letter) {
  return "C" + number_field(today.year() % 100, 2) + number_field(today.month(), 2) + number_field(today.day(), 2) +
         std::string(1, letter) + ".txt";
}

Result<std::string> generate_remittance(store::Session& s) {
  if (Status c = check_issuer(s.define); !c) return c;
  // Held exclusively from reading the slips to emptying the table: no terminal adds a slip
  // that the emptying would lose, and no two files carry the same slips.
  if (Status o = open_slips(s, true); !o) {
    if (o.code() == Code::LOCKED) return Status(Code::LOCKED, "Boletos em uso em outro terminal. Tente mais tarde.");
    return o;
  }
  xbase::Table& t = *s.table(kSlips);
  auto reopen_shared = [&] { s.close_slot(kSlips); };
  std::vector<Slip> slips;
  t.set_order(0);
  for (Status st = t.go_top(); st && !t.eof(); st = t.skip()) {
    store::boleto::Record r;
    if (Status rr = store::read_record(t, r); !rr) return reopen_shared(), rr;
    if (!blank_row(r)) slips.push_back(slip_of(r));
  }
  if (slips.empty()) {
    reopen_shared();
    return Status(Code::INVALID, "=Não existe boleto cadastrado para ser gerado o arquivo."_cps);
  }
  std::map<std::string, bool> wanted;
  for (const Slip& k : slips) wanted[k.cpf] = true;
  std::map<std::string, Payer> found = payers_of(s, wanted);
  std::vector<std::optional<Payer>> payers;
  for (const Slip& k : slips) {
    auto it = found.find(k.cpf);
    payers.push_back(it == found.end() ? std::nullopt : std::optional<Payer>(it->second));
  }
  const Date today = s.clock().today();
  const std::string text = remittance_text(s.define, slips, payers, today);

  std::string path;
  for (char letter = 'A'; letter <= 'Z' && path.empty(); ++letter) {
    const std::string candidate = s.folders.ARQDEF + remittance_name(today, letter);
    if (!s.env.exists(candidate)) path = candidate;
  }
  if (path.empty()) {
    reopen_shared();
    return Status(Code::EXISTS, "Já existem arquivos de remessa de hoje de A a Z. Nenhum arquivo foi gerado."_cps);
  }
  const std::string temp = s.folders.ARQDEF + store::temp_name("REMESSA", s.NUSU) + ".tmp";
  Status w;
  {
    auto f = s.env.open(temp, xbase::OpenMode::CREATE_TRUNC);
    if (!f) w = f.status();
    else {
      w = (*f)->write_at(0, text.data(), text.size());
      if (w) w = (*f)->sync();
    }
  }
  if (w) w = s.env.rename(temp, path);
  if (w) w = s.env.sync_folder(s.folders.ARQDEF);
  if (!w) {
    s.env.remove(temp);
    reopen_shared();
    return Status(w.code(), "Arquivo " + path + " não foi gerado. Nenhum boleto foi apagado. (" + w.message() + ")"_cps);
  }
  // The file stands: only now are its slips taken out of the table.
  Status z = t.zap();
  reopen_shared();
  if (!z) return Status(z.code(), "Arquivo " + path + " gerado, mas os boletos não foram apagados. (" + z.message() + ")");
  return path;
}

std::vector<std::string> failure_lines(const Status& st) {
  if (st.code() == Code::INVALID || st.code() == Code::EXISTS || st.code() == Code::LOCKED) return {st.message()};
  return base::explain("", st);
}

Status configure_issuer(store::Session& s, const IssuerSettings& v) {
  return store::update_define(s, [&](store::define::Record& d) {
    d.BOL_AGENCI = base::PADR(v.agency, 4);
    d.BOL_CONTA = base::PADR(v.account, 6);
    d.BOL_NOME = base::PADR(v.name, 30);
    d.BOL_CNPJ = base::PADR(v.cnpj, 14);
    d.BOL_CPF = base::PADR(v.cnpj.empty() ? v.cpf : "", 11);
    d.BOL_CARTEI = base::PADR(v.portfolio, 3);
  });
}

}  // namespace kardo::comms
