/*
 * Reads the SMTP settings from DEFINE, KARDO.CFG and the environment, checks a message against
 * them, and sends it through libcurl with a UTF-8 text part and an optional base64 attachment. It
 * also builds a message body from the taxpayer's pending notes and a merged letter, and stores the
 * settings back into DEFINE. `check_mail` is meant to run before `send_mail`, since it trims the
 * recipient and attachment and may fill the body that `send_mail` then uses as is.
 */
#include "comms/mail.h"

#include <curl/curl.h>

#include <cstring>

#include "base/codepage.h"
#include "base/xtext.h"
#include "comms/slips.h"
#include "export/files.h"
#include "print/letters.h"
#include "store/abertura.h"
#include "store/configura.h"

namespace kardo::comms {

using base::Code;
using base::Status;
using namespace base::literals;

namespace {

using base::trimmed;

// Both CR and LF count, so a lone LF is refused like CR LF; such a break in a header value would
// start a new header line.
bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// One address: one "@" with text on both sides, no blanks, no separators of lists.
bool one_address(std::string_view a) {
  // Exactly one "@" with at least one character on each side: "a@b" passes, while "@b", "a@" and
  // "a@b@c" fail.
  const size_t at = a.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == a.size() || a.find('@', at + 1) != std::string_view::npos)
    return false;
  return a.find_first_of(" \t,;<>\"") == std::string_view::npos;
}

// Strips a trailing port and square brackets so the host can be compared: "localhost:25" becomes
// "localhost" and "[::1]" becomes "::1".
std::string host_of(const std::string& server) {
  std::string h = server;
  if (size_t colon = h.rfind(':'); colon != std::string::npos && h.find(']') == std::string::npos) h.resize(colon);
  if (!h.empty() && h.front() == '[') h = h.substr(1, h.size() - 2);
  return h;
}

// Any 127.x.x.x address counts as loopback, not only 127.0.0.1.
bool loopback(const std::string& server) {
  const std::string h = host_of(server);
  return h == "localhost" || h == "::1" || h.starts_with("127.");
}

// Standard base64 with "=" padding. Each full 3-byte group becomes 4 characters, and a tail of 1
// or 2 bytes is padded with two or one "=", so "ab" gives 4 characters ending in one "=".
std::string base64(std::string_view in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
  }
  if (i + 1 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16;
    out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
  }
  return out;
}

// libcurl's transfer-info callback: a nonzero return aborts the transfer with
// CURLE_ABORTED_BY_CALLBACK. An empty std::function is tested first, so no callback means the
// transfer never stops. Only the upload count is passed on.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  const auto* report = static_cast<const std::function<bool(long long)>*>(user);
  return *report && (*report)(static_cast<long long>(sent)) ? 1 : 0;
}

}  // namespace

MailSettings mail_settings(store::Session& s, const store::EnvLookup& env) {
  MailSettings m;
  const store::define::Record& d = s.define;
  m.server = trimmed(d.SER_SMTP);
  m.user = trimmed(d.NOM_USUA);
  m.sender = trimmed(d.EMA_USUA);
  // The stored password is used only when MEMORIZ is exactly "S". Otherwise it stays empty for the
  // caller to ask for.
  if (trimmed(d.MEMORIZ) == "S") m.password = trimmed(d.SEN_USUA);
  const std::string tls = base::UPPER(store::office_setting(s, store::kSmtpTls, env).value_or("STARTTLS"));
  // Anything other than SMTPS or NONE, including a missing setting, gives STARTTLS.
  m.tls = tls == "SMTPS" ? TlsMode::SMTPS : tls == "NONE" ? TlsMode::NONE : TlsMode::STARTTLS;
  m.ca_file = store::office_setting(s, store::kSmtpCa, env).value_or("");
  // A non-empty CURL_CA_BUNDLE overrides the office's SMTP_CA; an empty one is ignored.
  if (auto bundle = env("CURL_CA_BUNDLE"); bundle && !bundle->empty()) m.ca_file = *bundle;
  return m;
}

// The checks run in the order the operator should be told, and the first failure returns. `mail`
// is changed in place: the recipient and attachment are trimmed, and the body may be filled. A
// caller must therefore send the checked copy.
Status check_mail(const MailSettings& m, Mail& mail) {
  auto refuse = [](std::string t) { return Status(Code::INVALID, std::move(t)); };
  if (m.user.empty()) return refuse("Falta configurar o nome do usuário do email"_cps);
  if (m.server.empty()) return refuse("Falta configurar o servidor SMTP do email"_cps);
  mail.to = trimmed(mail.to);
  if (mail.to.empty()) return refuse("Preencha antes o endereço para enviar"_cps);
  if (has_line_break(mail.to) || has_line_break(mail.subject))
    return refuse("O endereço e o assunto não podem ter quebra de linha"_cps);
  if (!one_address(mail.to)) return refuse("Endereço de email inválido: "_cps + mail.to);
  if (!one_address(m.sender) || has_line_break(m.sender)) return refuse("Endereço de email do remetente inválido: "_cps + m.sender);
  // Plain SMTP is allowed only to a loopback host, so the credentials never cross the network
  // unencrypted.
  if (m.tls == TlsMode::NONE && !loopback(m.server))
    return refuse("Envio sem criptografia (SMTP_TLS=NONE) só para um servidor local"_cps);
  mail.attachment = trimmed(mail.attachment);
  if (!mail.attachment.empty()) {
    if (!exporter::file_exists(mail.attachment)) return refuse("Arquivo " + mail.attachment + " não encontrado"_cps);
    if (base::is_blank(mail.body)) mail.body = "Veja arquivo anexado";
  }
  return {};
}

std::string encoded_subject(std::string_view cp850) {
  const std::string u = base::cp850_to_utf8(cp850);
  bool plain = true;
  // Only printable ASCII from 0x20 to 0x7E keeps the subject as is. Any byte outside that range,
  // including every byte of a UTF-8 accent, selects the encoded-word form.
  for (unsigned char c : u) plain &= c >= 0x20 && c < 0x7F;
  if (plain) return u;
  return "=?UTF-8?B?" + base64(u) + "?=";
}

Status send_mail(const MailSettings& m, const Mail& mail, const std::function<bool(long long)>& report) {
  CURL* curl = curl_easy_init();
  if (!curl) return {Code::IO, "Error: libcurl"};
  const std::string url = (m.tls == TlsMode::SMTPS ? "smtps://" : "smtp://") + m.server;
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  if (m.tls == TlsMode::STARTTLS) curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  if (!m.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, m.ca_file.c_str());
  const std::string user = m.user, password = m.password;
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  // SMTP envelope addresses go in angle brackets; the same bracketed forms are reused for the From
  // and To headers.
  const std::string from = "<" + m.sender + ">", to = "<" + mail.to + ">";
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_slist* rcpt = curl_slist_append(nullptr, to.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, m.connect_ms);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, m.total_ms);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
  // The address of `report` itself is passed, and it must stay alive until curl_easy_perform
  // returns.
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &report);

  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("From: " + from).c_str());
  headers = curl_slist_append(headers, ("To: " + to).c_str());
  headers = curl_slist_append(headers, ("Subject: " + encoded_subject(mail.subject)).c_str());
  // For SMTP with a MIME post, libcurl sends this list as the message's top-level headers.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  curl_mime* mime = curl_mime_init(curl);
  curl_mimepart* text = curl_mime_addpart(mime);
  const std::string body = base::cp850_to_utf8(mail.body);
  // CURL_ZERO_TERMINATED makes libcurl take the length from the terminating NUL of the UTF-8 body.
  curl_mime_data(text, body.c_str(), CURL_ZERO_TERMINATED);
  curl_mime_type(text, "text/plain; charset=UTF-8");
  curl_mime_encoder(text, "quoted-printable");
  if (!mail.attachment.empty()) {
    curl_mimepart* file = curl_mime_addpart(mime);
    // libcurl reads the file while sending and names the part after the path's file name.
    curl_mime_filedata(file, mail.attachment.c_str());
    curl_mime_encoder(file, "base64");
  }
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
  const CURLcode rc = curl_easy_perform(curl);
  // Everything is released whether or not the transfer succeeded, before the result is turned into
  // a status.
  curl_slist_free_all(rcpt);
  curl_slist_free_all(headers);
  curl_mime_free(mime);
  curl_easy_cleanup(curl);
  if (rc == CURLE_OK) return {};
  return {rc == CURLE_ABORTED_BY_CALLBACK ? Code::CANCELLED : Code::IO,
          "Error: " + base::utf8_to_cp850(error[0] ? error : curl_easy_strerror(rc))};
}

// Opens the register (table 9) and requires the taxpayer there, searching by the CPF padded to 11
// to match the index key. It then scans every row of table 11, keeping the live rows of that CPF
// whose CODERR is zero. Only slot 11 is closed afterwards.
base::Result<std::string> pending_items(store::Session& s, const std::string& cpf) {
  if (Status o = store::ABERTURA(s, 9); !o) return o;
  xbase::Table& reg = *s.table(9);
  reg.set_order(1);
  if (!reg.seek(base::PADR(cpf, 11)) || !reg.found())
    return Status(Code::NOT_FOUND, "CPF " + cpf + " não encontrado! Para enviar as pendências ele deve estar na pasta atual"_cps);
  if (Status o = store::ABERTURA(s, 11); !o) return o;
  xbase::Table& notes = *s.table(11);
  const int fc = notes.field_index("CPF"), fo = notes.field_index("OBSERV"), fe = notes.field_index("CODERR");
  std::string out;
  for (Status st = notes.go_top(); st && !notes.eof(); st = notes.skip())
    if (!notes.deleted() && notes.raw(fc) == base::PADR(cpf, 11) && notes.number(fe).is_zero())
      out += std::string(base::RTRIM(notes.raw(fo))) + "\r\n";
  s.close_slot(11);
  return out;
}

base::Result<std::string> letter_body(store::Session& s, const std::string& cpf, const std::string& path) {
  auto letter = print::read_letter(s.env, path);
  if (!letter) return letter.status();
  const auto reg = find_registered(s, cpf);
  if (!reg) return Status(Code::NOT_FOUND, "O contribuinte " + cpf + " não foi localizado em nenhuma das pastas"_cps);
  return print::merge_letter(letter->text, {*reg, s.define});
}

// Trailing blanks, CR and LF are cut from the pending items before the blank line. Pending "A\r\n"
// with letter "L" gives "A\r\n\r\nL", and a blank letter leaves just "A".
std::string mail_body(std::string_view pending, std::string_view letter) {
  if (base::is_blank(pending)) return std::string(letter);
  std::string out(pending);
  while (!out.empty() && std::strchr(" \r\n", out.back())) out.pop_back();
  if (!base::is_blank(letter)) out += "\r\n\r\n" + std::string(letter);
  return out;
}

// Every value is checked before anything is written, so a refusal leaves DEFINE untouched. The
// widths match the PADR widths used when storing.
Status configure_mail(store::Session& s, const MailConfig& c) {
  struct Value {
    std::string text;
    size_t width;
    const char* label;
  } values[] = {{c.server, 47, "servidor SMTP"},
                {c.user, 40, "nome do usuário"},
                {c.sender, 40, "email de quem envia"},
                {c.memorise ? c.password : std::string(), 19, "senha"}};
  for (const Value& v : values) {
    if (has_line_break(v.text)) return Status(Code::INVALID, "Quebra de linha em: "_cps + base::utf8_to_cp850(v.label));
    if (v.text.size() > v.width)
      return Status(Code::INVALID, base::utf8_to_cp850(v.label) + " acima de " + std::to_string(v.width) + " caracteres"_cps);
  }
  return store::update_define(s, [&](store::define::Record& d) {
    d.SER_SMTP = base::PADR(c.server, 47);
    d.NOM_USUA = base::PADR(c.user, 40);
    d.EMA_USUA = base::PADR(c.sender, 40);
    // A password that is not memorised is checked as empty and stored as 19 blanks, so an earlier
    // stored password is overwritten.
    d.MEMORIZ.assign(1, c.memorise ? 'S' : 'N');
    d.SEN_USUA = base::PADR(c.memorise ? c.password : "", 19);
  });
}

}  // namespace kardo::comms
