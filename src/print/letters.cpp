/*
 * Stores, reads, fills in and prints form letters. A letter file may start with a 19-byte header
 * holding the margins, width and page length; decode_letter parses it and keeps a malformed one as
 * plain text, and encode_letter writes a header only when the format differs from the default.
 * Text that is UTF-8 with multi-byte sequences is converted to code page 850 on reading.
 * write_letter replaces a file through a temporary in the same folder. merge_letter swaps «token»
 * placeholders for values from a register record and the office fee, print_letter wraps and pages
 * the result, and letter_walk prints one merged letter per CPF found in the register.
 */
#include "print/letters.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/routines.h"
#include "base/xtext.h"
#include "print/fees.h"
#include "store/configura.h"
#include "store/files.h"
#include "xbase/table.h"

namespace kardo::print {

using base::Code;
using base::Decimal;
using base::Status;
using namespace base::literals;

namespace {

// The session table number that letter_walk looks up to read the register records.
constexpr int kRegister = 9;
// Each is one byte, so tokens are found by plain byte search in the code-page-850 text.
constexpr char kOpen = char(0xAE), kClose = char(0xAF);  // « »
// The header opens with kHead1 kHead2 and closes with the reverse pair kHead2 kHead1 at bytes 17
// and 18.
constexpr char kHead1 = char(0xB2), kHead2 = char(0xB3);
// Two opening markers, then 3+3+3+2+2+2 = 15 digit bytes, then two closing markers: 2 + 15 + 2 =
// 19.
constexpr size_t kHeaderSize = 19;

// Each picture is parsed only once. Every picture passed in must be one of the listed ones.
const base::Mask& mask(std::string_view m) {
  // A function-local static, so it is built once, on first use, and the initialization is
  // thread-safe by the language rules.
  static const std::map<std::string, base::Mask, std::less<>> cache = [] {
    std::map<std::string, base::Mask, std::less<>> c;
    for (const char* p : {"@r 999.999.999-99", "@r 99999999999-99", "@Ez 999,999", "@Ez 99,999,999.99",
                          "@Ez 999,999,999.99", "@EZ 9", "@Z 99", "@r !!!!!-!", "@r 999999999999"})
      c.emplace(p, base::Mask::parse(p));
    return c;
  }();
  return cache.find(m)->second;
}
std::string trim(std::string_view s) { return std::string(base::ALLTRIM(s)); }
// A text through a mask that inserts punctuation; blank stays blank.
std::string fmt(std::string_view m, std::string_view text) {
  // Trimming comes first, so an all-blank field also stays empty rather than being masked.
  text = base::ALLTRIM(text);
  return text.empty() ? std::string() : mask(m).format(text);
}
// An amount through its mask without the leading blanks.
std::string amount(std::string_view m, Decimal value) { return trim(mask(m).format(value)); }
// A phone of 8 or 9 digits with the dash before the last four; as typed otherwise.
std::string phone(std::string_view text) {
  std::string p = trim(text);
  // A trimmed value shorter than 8 characters, or one holding a non-digit, is returned as typed.
  // Otherwise the dash goes before the last four digits, e.g. "987654321" gives "98765-4321".
  if (p.size() < 8 || !base::all_digits(p)) return p;
  return p.substr(0, p.size() - 4) + "-" + p.substr(p.size() - 4);
}
// A postcode of 8 digits as 99999-999; as typed otherwise (already with its dash).
std::string postcode(std::string_view cep) {
  std::string p = trim(cep);
  // Example: "01310100" gives "01310-100"; "01310-100" fails the digit test and is returned
  // unchanged.
  if (p.size() != 8 || !base::all_digits(p)) return p;
  return p.substr(0, 5) + "-" + p.substr(5);
}
// An empty date prints as blank instead of a masked empty date.
std::string date_text(base::Date d) { return d.empty() ? std::string() : base::Mask().format(d); }

// Right-aligned, blank-filled digits of a header field.
std::string field(int value, int width) {
  char buf[8];
  // "%*d" takes its width from the argument, e.g. field(5, 3) gives "  5". check_format caps the
  // values at 999 and 99, so they fit their widths.
  std::snprintf(buf, sizeof buf, "%*d", width, value);
  return buf;
}
// A header field: blanks then digits (an all-blank field is refused).
std::optional<int> parse_field(std::string_view f) {
  // Leading and trailing blanks are dropped, so "  5" gives 5. A sign or any other non-digit makes
  // the field invalid.
  f = base::ALLTRIM(f);
  if (f.empty() || !base::all_digits(f)) return std::nullopt;
  int v = 0;
  for (char c : f) v = v * 10 + (c - '0');
  return v;
}

// Whether the bytes are valid UTF-8 holding at least one multi-byte sequence.
bool utf8_with_multibyte(std::string_view s) {
  bool multi = false;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The length of the sequence comes from the lead byte's high bits. A continuation byte or a
    // byte from F8 upward gets 0.
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // This refuses invalid lead bytes, the overlong two-byte leads C0 and C1, and a sequence cut
    // off by the end of the text.
    if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    multi = multi || n > 1;
    i += n;
  }
  // Pure ASCII returns false, so it is kept byte for byte. Code page 850 text with accented
  // letters usually fails the checks above and is kept as well.
  return multi;
}

// The messages are written as UTF-8 literals and shown in code page 850.
Status invalid(std::string_view utf8) { return Status(Code::INVALID, base::utf8_to_cp850(utf8)); }

}  // namespace

bool LetterFormat::is_default() const { return *this == LetterFormat{}; }

// A new letter starts at 80 columns; the other fields are as in a value-initialized format.
LetterFormat new_letter_format() { return LetterFormat{.width = 80}; }

// The checks run in order, so only the first failing rule's message is reported.
Status check_format(const LetterFormat& f) {
  if (f.left < 0 || f.right < 0) return invalid("As margens não podem ser negativas");
  if (f.left > 999) return invalid("Margem Esquerda acima de 999 colunas");
  if (f.right > 999) return invalid("Margem Direita acima de 999 colunas");
  // The message speaks of the margins because format_from_form derives the width as total minus
  // margins. For example, total 80 with margins 40 and 40 gives width 0, which is refused.
  if (f.width < 1) return invalid("Largura Total deve ser maior que as margens esquerda e direita");
  if (f.width > 999) return invalid("Largura da linha acima de 999 colunas");
  if (f.top < 0 || f.bottom < 0) return invalid("As margens não podem ser negativas");
  if (f.top > 99) return invalid("Margem Superior acima de 99 linhas");
  if (f.bottom > 99) return invalid("Margem Inferior acima de 99 linhas");
  if (f.page > 99) return invalid("Tamanho da Página acima de 99 linhas");
  // At least one printable row must remain. For example, top 5 and bottom 5 need a page of at
  // least 11 lines.
  if (f.page < f.top + f.bottom + 1)
    return invalid("Tamanho da Página deve ser maior que as margens superior e inferior");
  return Status();
}

base::Result<LetterFormat> format_from_form(int left, int right, int total, int top, int bottom, int page) {
  // The field order here is left, right, width, page, top, bottom, which is also the header's
  // order. Example: total 80, left 10, right 5 gives width 65.
  LetterFormat f{left, right, total - left - right, page, top, bottom};
  if (Status st = check_format(f); !st) return st;
  return f;
}

Letter decode_letter(std::string_view bytes) {
  Letter l;
  std::string_view text = bytes;
  // A header is recognised only by its two opening bytes; without them all the bytes are text.
  if (bytes.size() >= 2 && bytes[0] == kHead1 && bytes[1] == kHead2) {
    bool ok = bytes.size() >= kHeaderSize && bytes[17] == kHead2 && bytes[18] == kHead1;
    LetterFormat f;
    if (ok) {
      auto l3 = parse_field(bytes.substr(2, 3)), r3 = parse_field(bytes.substr(5, 3)),
           w3 = parse_field(bytes.substr(8, 3)), p2 = parse_field(bytes.substr(11, 2)),
           t2 = parse_field(bytes.substr(13, 2)), b2 = parse_field(bytes.substr(15, 2));
      // Every field must parse before the format is built, so a partial header never sets
      // l.format.
      ok = l3 && r3 && w3 && p2 && t2 && b2;
      if (ok) f = {*l3, *r3, *w3, *p2, *t2, *b2};
      ok = ok && check_format(f);
    }
    if (ok) {
      l.format = f;
      l.header = true;
      text = bytes.substr(kHeaderSize);
    } else {
      // The header bytes stay at the front of the text, and the caller can warn through
      // bad_header.
      l.bad_header = true;
    }
  }
  // The header is stripped before this test, so its marker bytes cannot affect the encoding
  // decision.
  if (utf8_with_multibyte(text)) {
    l.text = base::utf8_to_cp850(text);
    l.from_utf8 = true;
  } else {
    l.text = std::string(text);
  }
  return l;
}

base::Result<std::string> encode_letter(const Letter& letter) {
  const LetterFormat& f = letter.format;
  // An invalid format is refused before any byte is produced, so every header that is written also
  // passes decode_letter's checks.
  if (Status st = check_format(f); !st) return st;
  std::string out;
  // A default format writes no header. Reading such a file back sets header to false.
  if (!f.is_default()) {
    out.reserve(kHeaderSize + letter.text.size());
    out += kHead1, out += kHead2;
    out += field(f.left, 3) + field(f.right, 3) + field(f.width, 3) + field(f.page, 2) + field(f.top, 2) +
           field(f.bottom, 2);
    out += kHead2, out += kHead1;
  }
  out += letter.text;
  return out;
}

Status check_letter_name(std::string_view name) {
  // The || chain short-circuits, so front() and back() are reached only for a non-empty name.
  const bool bad = name.empty() || name.find_first_of("/\\") != std::string_view::npos ||
                   name.find("..") != std::string_view::npos || name.front() == ' ' || name.back() == ' ' ||
                   std::any_of(name.begin(), name.end(), [](char c) {
                     const auto u = static_cast<unsigned char>(c);
                     return u < 0x20 || u == 0x7F;
                   });
  return bad ? invalid("Nome de carta inválido") : Status();
}

std::string letter_file_name(std::string_view name) {
  std::string n(name);
  // A name without a dot gets ".TXT", e.g. "AVISO" becomes "AVISO.TXT"; "AVISO.DOC" is kept as
  // given.
  if (n.find('.') == std::string::npos) n += ".TXT";
  return n;
}

std::string letter_not_found_message() { return "Carta não encontrada!"_cps; }

base::Result<std::string> find_letter(xbase::Env& env, const std::string& folder, std::string_view name) {
  if (Status st = check_letter_name(name); !st) return st;
  // The folder is joined by plain concatenation, so it must be empty or end with its separator.
  const std::string path = env.resolve_case(folder + letter_file_name(name));
  // A directory with the letter's name is reported as not found, just like a missing file.
  if (!env.exists(path) || std::filesystem::is_directory(path))
    return Status(Code::NOT_FOUND, letter_not_found_message());
  return path;
}

std::vector<std::string> list_letters(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code overload means an unreadable or missing folder gives an empty list instead of
  // an exception.
  for (const auto& e : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string n = e.path().filename().string();
    // The extension test ignores case. The size > 4 test keeps a bare ".TXT" out of the list.
    if (n.size() > 4 && base::UPPER(n.substr(n.size() - 4)) == ".TXT") out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

base::Result<Letter> read_letter(xbase::Env& env, const std::string& path) {
  auto text = store::read_whole_file(env, path);
  if (!text) return text.status();
  return decode_letter(*text);
}

Status write_letter(xbase::Env& env, const std::string& path, const Letter& letter, std::string_view terminal) {
  auto bytes = encode_letter(letter);
  if (!bytes) return bytes.status();
  const std::string folder = store::folder_of(path);
  // The temporary sits in the target's folder, so the rename stays within one folder. Its name
  // carries the terminal, so two terminals do not share a temporary.
  const std::string tmp = folder + store::temp_name("CARTA", terminal) + ".TMP";
  auto f = env.open(tmp, xbase::OpenMode::CREATE_TRUNC);
  if (!f) return f.status();
  Status st = (*f)->write_at(0, bytes->data(), bytes->size());
  // The data is synced before the rename, so the final name never points at unwritten bytes. The
  // folder sync after the rename makes the rename itself durable.
  if (st) st = (*f)->sync();
  // The handle is closed before the rename.
  f->reset();
  if (st) st = env.rename(tmp, path);
  if (st) st = env.sync_folder(folder.empty() ? "." : folder);
  // Until the rename succeeds the old letter is untouched. The temporary is removed on any
  // failure; that removal's own result is ignored and the first error is returned.
  if (!st) (void)env.remove(tmp);
  return st;
}

// --- merge ---------------------------------------------------------------------------------

const std::vector<MergeField>& merge_fields() {
  static const std::vector<MergeField> fields = {
      {"CPF", "CPF"},                 {"Nome", "Nome"},
      {"Tipo Ender.", "TipoEnd"},     {"Logradouro", "Logradouro"},
      {"Numero", "Numero"},           {"Complem.", "Complemento"},
      {"Bairro", "Bairro"},           {"CEP", "CEP"},
      {"Municipio", "Municipio"},     {"Estado", "Estado"},
      {"Mudou Ender", "MudouEnd"},    {"Email", "Email"},
      {"Telefone", "Telefone"},       {"FAX", "FAX"},
      {"Celular", "Celular"},         {"Tel. Secrt", "TelSecr"},
      {"Titulo", "Titulo"},           {"Nascimento", "Nascimento"},
      {"Tempo uso", "Tempo"},         {"Area usada", "Area"},
      {"Valor*Tempo", "ValorTempo"},  {"Valor*Area", "ValorArea"},
      {"Custo Decl", "CustoDecl"},    {"Val.Cobrar", "ValorCobrar"},
      {"Imposto", "Imposto"},         {"Nro quotas", "NroQuotas"},
      {"Nro Recibo", "NroRecibo"},    {"Rec. Anter", "ReciboAnt"},
      {"Cpf conjug", "CpfConjuge"},   {"Estatus", "Estatus"},
      {"Banco", "Banco"},             {"Age./Conta", "Agen/Conta"},
      {"Senha", "Senha"},             {"Codigo", "Codigo"},
      {"Operador", "Operador"},       {"Empresa", "Empresa"},
      {"Reg.Prof", "Reg.Prof"},       {"NIT", "NIT"},
      {"VenceSenha", "VenceSenha"},   {"DataEntrega", "DataEntrega"},
  };
  return fields;
}

std::string merge_token(int n) {
  if (n < 1 || n > int(merge_fields().size())) return {};
  // Tokens are numbered from 1. For example, merge_token(2) gives " «Nome» ", and a number out of
  // range gives an empty string.
  return std::string(" ") + kOpen + merge_fields()[size_t(n - 1)].token + kClose + " ";
}

std::optional<std::string> merge_value(std::string_view token, const MergeSource& src) {
  const store::imp09::Record& r = src.reg;
  auto it = std::find_if(merge_fields().begin(), merge_fields().end(),
                         [&](const MergeField& f) { return token == f.token; });
  if (it == merge_fields().end()) return std::nullopt;
  // The switch below keys on this position, so reordering merge_fields changes which value each
  // token prints.
  const int n = int(it - merge_fields().begin()) + 1;
  const char* money = "@Ez 99,999,999.99";
  // The fee is computed only for tokens 21–23, once per token.
  auto fee = [&] { return office_fee(r.TEM_USO.whole(), r.TAM_USO.whole(), src.office); };
  switch (n) {
    case 1: return fmt("@r 999.999.999-99", r.CPF);
    case 2: return trim(r.NOMECONTR);
    case 3: return trim(r.TIPOEND);
    case 4: return trim(r.ENDERECO);
    case 5: return trim(r.NUMERO);
    case 6: return trim(r.COMPLEM);
    case 7: return trim(r.BAIRRO);
    case 8: return postcode(r.CEP);
    case 9: return trim(r.MUNICIPIO);
    case 10: return r.UF;
    case 11: return r.NOVOEND;
    case 12: return trim(r.EMAIL);
    case 13: return trim(r.DDDTEL) + phone(r.TELEFO);
    case 14: return trim(r.DDDFAX) + phone(r.NROFAX);
    case 15: return phone(r.TELCELU);
    case 16: return phone(r.TELSECR);
    case 17: return fmt("@r 99999999999-99", r.TITULO);
    case 18: return date_text(r.NASCIMENTO);
    case 19: return base::SEG_HOR_2(long(r.TEM_USO.whole()));
    case 20: return amount("@Ez 999,999", r.TAM_USO);
    case 21: return amount(money, fee().time_fee);
    case 22: return amount(money, fee().size_fee);
    case 23: return amount(money, fee().computed);
    case 24: return amount(money, r.VALOREC);
    case 25:
      // A positive amount is tax to pay and a negative one a refund, printed without its sign.
      // Zero prints "Isento ".
      if (Decimal() < r.IMPPGRE) return "Imposto " + amount("@Ez 999,999,999.99", r.IMPPGRE);
      if (r.IMPPGRE < Decimal()) return "Devolucao " + amount("@Ez 999,999,999.99", r.IMPPGRE.abs());
      return std::string("Isento ");
    case 26: return amount("@EZ 9", r.QTD_QUOTA);
    case 27: return trim(r.RECIBOATU);
    case 28: return trim(r.RECIBOANT);
    case 29: return fmt("@r 999.999.999-99", r.CPFCONJU);
    case 30: return amount("@Z 99", r.ESTATUS);
    case 31: return r.BANCO;
    case 32: return "Ag. " + fmt("@r !!!!!-!", r.AGENCIA) + " CC " + trim(r.CONTACO);
    case 33: return trim(r.SENACESSO);
    case 34: return trim(r.CODACESSO);
    case 35: return trim(r.NOMEAG);
    case 36: return trim(r.EMPRESA);
    case 37: return trim(r.REGPROF);
    case 38: return trim(r.NIT_TIT);
    case 39: return date_text(r.VALIDSENA);
    case 40: return date_text(r.DENTREGA);
  }
  return std::nullopt;
}

std::string merge_letter(std::string_view text, const MergeSource& src) {
  std::string out;
  out.reserve(text.size() + 256);
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find(kOpen, i);
    if (open == std::string_view::npos) break;
    out.append(text, i, open - i);
    const size_t close = text.find(kClose, open + 1);
    // Tokens are short; a guillemet without its partner on the same line stays as typed.
    const size_t end_line = text.find('\n', open + 1);
    // If no line end follows, end_line is npos and any later closing guillemet counts.
    if (close == std::string_view::npos || close > end_line) {
      out += kOpen;
      i = open + 1;
      continue;
    }
    // Example: "Caro «Nome»," becomes "Caro " + the trimmed name + ",".
    auto value = merge_value(text.substr(open + 1, close - open - 1), src);
    if (value) {
      out += *value;
      i = close + 1;
    } else {
      // For "«x»" the output keeps "«", and scanning resumes at "x»", which is then copied as
      // text.
      out += kOpen;  // mistyped: kept as typed; a token may still start after it
      i = open + 1;
    }
  }
  // The text after the last token, or all of it when there is none, is copied unchanged.
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

// --- printing ------------------------------------------------------------------------------

void print_letter(Report& r, const LetterFormat& f, std::string_view text) {
  if (text.empty()) return;
  const int printable = std::max(1, f.printable());
  const int width = std::max(1, f.width);
  // A report already part-way down a page continues there, so consecutive letters share pages. A
  // fresh page starts at the top margin.
  int row = r.QLIN() == 0 ? f.top : r.QLIN();
  auto put = [&](std::string_view line) {
    // Reaching the printable limit closes the page with a blank row, ejects, and restarts at the
    // top margin.
    if (row >= printable) {
      r.at(row, 0, "");  // the blank row closing the page
      r.eject();
      row = f.top;
    }
    r.at(row, line.empty() ? 0 : f.left, line);
    ++row;
  };
  size_t pos = 0;
  // Using <= lets a final line without a newline print.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    // The carriage return is stripped, so CRLF files print like LF files.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A newline at the very end of the text adds no extra blank row.
    if (nl == text.size() && line.empty()) break;  // after the last line end
    if (line.empty()) put("");
    while (!line.empty()) {
      if (int(line.size()) <= width) {
        put(line);
        break;
      }
      // Wrap at the last blank within the width; a word longer than the width is cut.
      size_t cut = line.substr(0, size_t(width) + 1).find_last_of(' ');
      // When the only blank is at 0 or there is none, the line is cut hard at the width.
      if (cut == std::string_view::npos || cut == 0) cut = size_t(width);
      put(base::RTRIM(line.substr(0, cut)));
      line.remove_prefix(cut);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    pos = nl + 1;
  }
  // The report's line counter is moved to where the letter ended, so the next output continues
  // below it.
  r.skip(row - r.QLIN());
}

// --- kind 8 --------------------------------------------------------------------------------

namespace {

Status letter_walk(FolderWalk& w) {
  auto it = w.settings.options.find("letter");
  const std::string name = it == w.settings.options.end() ? std::string() : trim(it->second);
  if (name.empty()) return Status(Code::INVALID, "letter: the name of the letter to print");
  // A name containing '/' is used as a path as it stands, without the name check or the folder
  // lookup. That is why existence is checked again below.
  base::Result<std::string> path = name.find('/') != std::string::npos
                                       ? base::Result<std::string>(name)
                                       : find_letter(w.s.env, w.s.folders.LOCARQ, name);
  if (!path) return path.status();
  if (!w.s.env.exists(*path)) return Status(Code::NOT_FOUND, letter_not_found_message());
  auto letter = read_letter(w.s.env, *path);
  if (!letter) return letter.status();
  if (Status st = store::load_define(w.s); !st) return st;
  // The office settings are copied once and shared by every letter of the walk.
  const store::define::Record office = w.s.define;
  xbase::Table* t = w.s.table(kRegister);
  if (!t) return Status(Code::INVALID, "the register is not open");
  // The seeks below need the register in order 1.
  t->set_order(1);
  for (const std::string& cpf : w.cpfs) {
    if (Status st = t->seek(cpf); !st) return st;
    // A CPF missing from the register is skipped without an error.
    if (t->eof() || !t->found()) continue;
    store::imp09::Record reg;
    if (Status st = store::read_record(*t, reg); !st) return st;
    // When w.next refuses, the walk stops without an error; the letters already printed stay.
    if (!w.next(trim(reg.NOMECONTR))) break;
    print_letter(w.report, letter->format, merge_letter(letter->text, {reg, office}));
    ++w.printed;
  }
  // The last page is ejected only if a letter was printed and the page holds lines.
  if (w.printed > 0 && w.report.QLIN() > 0) w.report.eject();
  return Status();
}

}  // namespace

KindPrinter letter_kind() { return {"carta Personalizada", {}, letter_walk}; }

}  // namespace kardo::print
