#include "shell/batch_mail.h"

#include <ostream>

#include "base/codepage.h"
#include "base/xtext.h"
#include "comms/mail.h"
#include "comms/slips.h"
#include "print/letters.h"
#include "store/abertura.h"
#include "store/configura.h"

namespace kardo::shell {
namespace {

using base::Status;
using namespace base::literals;

constexpr const char* kUsage =
    "kardo --batch mail send --cpf CPF [--to ADDR] [--subject S] [--attach FILE] [--pending] [--letter NAME] "
    "[--password-env VAR]\n";

std::string utf8(std::string_view cp850) { return base::cp850_to_utf8(cp850); }

// The message for the taxpayer: the recipient from the register unless --to, the pending items
// of the current folder, then the letter of the folder merged with the taxpayer's register
// data, the attachment; "Email enviado" or "Error: …". The password comes
// from the settings when memorised, else from the variable --password-env names; it is never
// taken from the command line nor printed.
int run_mail(BatchContext& c) {
  auto opt = [&](const char* name) {
    auto it = c.options.extra.find(name);
    return it == c.options.extra.end() ? std::string() : it->second;
  };
  if (c.options.subcommand != "send" || opt("cpf").empty()) {
    c.err << kUsage;
    return BATCH_CANNOT_RUN;
  }
  if (Status d = store::load_define(c.session); !d) {
    c.err << failure_line("", d) << "\n";
    return BATCH_CANNOT_RUN;
  }
  comms::MailSettings m = comms::mail_settings(c.session);
  if (m.password.empty() && !opt("password-env").empty()) {
    if (const char* p = std::getenv(opt("password-env").c_str())) m.password = p;
  }
  const std::string cpf = opt("cpf");
  comms::Mail mail;
  mail.subject = base::utf8_to_cp850(opt("subject"));
  mail.attachment = opt("attach");
  mail.to = opt("to");
  if (mail.to.empty()) {
    if (auto p = comms::find_payer(c.session, cpf)) mail.to = p->email;
  }
  if (c.options.extra.count("pending")) {
    auto pending = comms::pending_items(c.session, cpf);
    store::close_all_but_mark(c.session);
    if (!pending) {
      c.err << utf8(pending.status().message()) << "\n";
      return BATCH_SOME_FAILED;
    }
    mail.body = *pending;
  }
  if (!opt("letter").empty()) {
    auto path = print::find_letter(c.session.env, c.session.folders.LOCARQ, base::utf8_to_cp850(opt("letter")));
    if (!path) {
      c.err << utf8(path.status().message()) << "\n";
      return BATCH_CANNOT_RUN;
    }
    auto letter = comms::letter_body(c.session, cpf, *path);
    if (!letter) {
      c.err << utf8(letter.status().message()) << "\n";
      return BATCH_SOME_FAILED;
    }
    mail.body = comms::mail_body(mail.body, *letter);
  }
  if (Status ok = comms::check_mail(m, mail); !ok) {
    c.err << utf8(ok.message()) << "\n";
    return BATCH_SOME_FAILED;
  }
  if (base::is_blank(mail.subject) &&
      c.op.AVISOSN(base::Box{{"Vai enviar um texto sem o assunto?"}, base::BOX_YES_NO, {}, "", "N"}) != "S")
    return BATCH_SOME_FAILED;
  if (base::is_blank(mail.body) && c.op.AVISOSN(base::Box{{"Email sem texto?"}, base::BOX_YES_NO, {}, "", "N"}) != "S")
    return BATCH_SOME_FAILED;
  if (m.password.empty()) {
    c.err << "kardo --batch mail: no password: memorise it in the settings or name a variable with --password-env\n";
    return BATCH_CANNOT_RUN;
  }
  Status sent = comms::send_mail(m, mail);
  if (!sent) {
    c.out << utf8(sent.message()) << "\n";
    return BATCH_SOME_FAILED;
  }
  c.out << "Email enviado\n";
  return BATCH_OK;
}

}  // namespace

BatchCommand mail_command() {
  return {"mail",
          "send --cpf CPF [--to ADDR] [--subject S] [--attach FILE] [--pending] [--letter NAME] [--password-env VAR]",
          run_mail};
}

}  // namespace kardo::shell
