// E-mail to a client over SMTP with libcurl (command 34): the settings, the checks of a message
// in the order the operator is told, and the sending.
//
// TLS: STARTTLS required by default (smtp://host[:port]), SMTPS (smtps://), or NONE, allowed
// only for a server on the loopback address. Certificates are checked against the system's
// store, or the office's CA file (KARDO.CFG SMTP_CA), CURL_CA_BUNDLE in the environment over it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/kardo_cfg.h"
#include "store/session.h"

namespace kardo::comms {

enum class TlsMode { STARTTLS, SMTPS, NONE };

struct MailSettings {
  std::string server;    // host or host:port
  std::string user;      // NOM_USUA
  std::string sender;    // EMA_USUA
  std::string password;  // the stored one when memorised, else asked for each message
  TlsMode tls = TlsMode::STARTTLS;
  std::string ca_file;
  long connect_ms = 10000, total_ms = 120000;
};

// From DEFINE (SER_SMTP, NOM_USUA, EMA_USUA, SEN_USUA when MEMORIZ is "S"), KARDO.CFG
// (SMTP_TLS, SMTP_CA) and CURL_CA_BUNDLE. An unknown SMTP_TLS is STARTTLS.
MailSettings mail_settings(store::Session& s, const store::EnvLookup& env = store::process_env_lookup());

struct Mail {
  std::string to, subject;  // code page 850
  std::string body;         // code page 850, lines joined by CR LF or LF
  std::string attachment;   // a path, or empty
};

// The checks in order: the user name, the server, the recipient ("Preencha antes o endereço
// para enviar"), then what would break the message: a recipient that is not one address
// (one "@", no blanks) or a subject or recipient holding a line break (refused, never sent),
// NONE for a server that is not on the loopback address, an attachment that does not exist
// ("Arquivo " + path + " não encontrado"). An attachment with an empty body gets the body
// "Veja arquivo anexado". INVALID with the message.
base::Status check_mail(const MailSettings& m, Mail& mail);

// The subject as an RFC 2047 header value (UTF-8, base64) when it is not plain ASCII.
std::string encoded_subject(std::string_view cp850);

// Sends a checked message (text/plain UTF-8 body, the attachment in base64 with its file
// name). `progress` is called while sending with the bytes sent so far; true stops it (Esc).
// OK, CANCELLED when stopped, or IO, each with "Error: " + the client's text.
base::Status send_mail(const MailSettings& m, const Mail& mail,
                       const std::function<bool(long long sent)>& progress = {});

// The taxpayer's pending items: the notes of IMP11 without an error code, one a line;
// NOT_FOUND when the taxpayer is not in the current folder's register.
base::Result<std::string> pending_items(store::Session& s, const std::string& cpf);

// The letter at `path` merged with the register record of the taxpayer (the current folder's
// register first, then the listed folders'): its text without the format header. NOT_FOUND
// when the taxpayer is in no register.
base::Result<std::string> letter_body(store::Session& s, const std::string& cpf, const std::string& path);

// The body of a message with both: the pending items first, a blank line, then the letter.
std::string mail_body(std::string_view pending, std::string_view letter);

// What "Configura o Email" stores (code page 850).
struct MailConfig {
  std::string server, user, sender;
  bool memorise = false;
  std::string password;  // stored only when memorised
};

// Stores the e-mail settings into DEFINE under its record lock: SER_SMTP, NOM_USUA, EMA_USUA,
// MEMORIZ "S"/"N" and SEN_USUA, the password when memorised, else 19 blanks. A value longer
// than its field or holding a line break is refused, never cut; nothing is then stored.
base::Status configure_mail(store::Session& s, const MailConfig& c);

}  // namespace kardo::comms
