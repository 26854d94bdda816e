/*
 * Handles the email command. Option 1 edits the office's mail settings, option 2 prepares a draft
 * for one taxpayer after another and may send each at once, and option 3 sends the draft already
 * held. The caller owns the MailDraft and it outlives these calls: prepare fills it and send reads
 * it, so a draft prepared but not sent can be sent later with option 3. send makes its checks in a
 * fixed order. It reloads the settings, checks the settings and recipient, the subject, the
 * pending items, the letter, the whole mail and the body. Only after all of these pass does it ask
 * for the password, when none is memorised.
 */
#include "screens/comms/mail_menu.h"

#include "base/codepage.h"
#include "base/explain.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "browse/lists.h"
#include "comms/mail.h"
#include "comms/slips.h"
#include "store/configura.h"
#include "term/keys.h"
#include "ui/field.h"

namespace kardo::comms {

using namespace base::literals;
namespace k = term::key;
using base::Status;

namespace {

using base::trimmed;

void label(ui::Ui& ui, int row, int col, std::string_view text) { ui.screen().write_chars(row, col, text); }

// An S/N answer: blank is "N"; anything else is refused with the refusal tone.
bool yes_no(ui::Ui& ui, ui::Field& f) {
  // The blank-to-"N" change is written back into the field, so the screen shows "N" afterwards.
  if (base::is_blank(f.text)) f.text.assign(1, 'N');
  if (f.text == "S" || f.text == "N") return true;
  ui.refuse();
  return false;
}

void configure(ui::Ui& ui, store::Session& s) {
  const store::define::Record& d = s.define;
  ui::Dialog dlg(ui, {6, 6, 14, 73}, "Configura o Email");
  const term::Rect in = dlg.inside();
  const int c = in.left + 26;
  label(ui, in.top, in.left + 1, "Servidor SMTP");
  label(ui, in.top + 1, in.left + 1, "Nome do usuário"_cp);
  label(ui, in.top + 2, in.left + 1, "Email de quem envia");
  label(ui, in.top + 3, in.left + 1, "Memoriza a senha (S/N)");
  label(ui, in.top + 4, in.left + 1, "Senha");
  // The password field starts filled only when the password is memorised; otherwise it starts
  // empty.
  const bool memorised = trimmed(d.MEMORIZ) == "S";
  std::vector<ui::Field> f{ui::Field::Text(in.top, c, d.SER_SMTP, 47, "@S38"),
                           ui::Field::Text(in.top + 1, c, d.NOM_USUA, 40, "@S38"),
                           ui::Field::Text(in.top + 2, c, d.EMA_USUA, 40, "@S38"),
                           ui::Field::Text(in.top + 3, c, memorised ? "S" : "N", 1, "@!"),
                           ui::Field::Hidden(in.top + 4, c, memorised ? std::string(d.SEN_USUA) : "", 19)};
  f[0].hint = "Informe o endereço SMTP. ex: smtp.escritorio.com.br"_cps;
  f[1].hint = "Normalmente o nome antes do @ no email";
  f[2].hint = "Informe o email de quem vai enviar. Não precisa ser a mesma do usuário"_cps;
  f[3].hint = "Ao memorizar a senha ela não será pedida a cada email enviado"_cps;
  f[4].hint = f[3].hint;
  // warned makes the plain-text warning appear once per dialog, the first time "S" is accepted.
  bool warned = false;
  f[3].valid = [&](ui::Field& v) {
    if (!yes_no(ui, v)) return false;
    if (v.text == "S" && !warned) {
      warned = true;
      ui.AVISOSN({"A senha memorizada fica gravada sem criptografia nas", "configurações do escritório, que todos os terminais leem."_cps});
    }
    return true;
  };
  // The password field's when test reads the memorise answer live from f[3].
  f[4].when = [&f](const ui::Field&) { return f[3].text == "S"; };
  ui::Reader r(ui, f, {});
  // Esc, or any answer but "S" to the confirmation, leaves the settings unchanged.
  if (r.run() == k::ESC || ui.OKEI(base::BOX_YES_NO) != "S") return;
  // The other fields are trimmed on both sides, but the password only on the right, so its leading
  // spaces are kept.
  MailConfig v{trimmed(f[0].text), trimmed(f[1].text), trimmed(f[2].text), f[3].text == "S",
               std::string(base::RTRIM(f[4].text))};
  if (Status st = configure_mail(s, v); !st) {
    std::vector<std::string> lines{"A configuração do email não foi gravada."_cps};
    for (const std::string& l : failure_lines(st)) lines.push_back(l);
    ui.AVISOSN(lines, base::BOX_ERROR);
  }
}

// "Senha email": the password typed hidden; nullopt on Esc.
std::optional<std::string> ask_password(ui::Ui& ui) {
  const std::string prompt = "Informe a senha: ";
  // The box fits the prompt, the 19-character field and the borders: the right edge is 20 + 17 +
  // 19 + 3 = 59.
  ui::Dialog dlg(ui, {10, 20, 12, 20 + int(prompt.size()) + 19 + 3}, "Senha email");
  const term::Rect in = dlg.inside();
  label(ui, in.top, in.left + 1, prompt);
  std::vector<ui::Field> f{ui::Field::Hidden(in.top, in.left + 1 + int(prompt.size()), "", 19)};
  ui::Reader r(ui, f, {});
  if (r.run() == k::ESC) return std::nullopt;
  return std::string(base::RTRIM(f[0].text));
}

// "Envia o Email": the checks in their order, the body, the password when not memorised, the
// sending with its progress on the message line (Esc stops it), and the outcome.
void send(ui::Ui& ui, store::Session& s, const MailDraft& draft, const LetterPicker& pick_letter) {
  auto refuse = [&ui](const Status& st) { ui.AVISOSN(failure_lines(st), base::BOX_ERROR); };
  // The settings are reloaded before use; if loading fails, its lines are shown and nothing is
  // sent.
  if (Status d = store::load_define(s); !d) return refuse(d);
  MailSettings m = mail_settings(s);
  Mail mail{draft.to, draft.subject, "", ""};
  {
    Mail header = mail;  // the settings and the recipient first, before anything is asked
    if (Status c = check_mail(m, header); !c) return refuse(c);
  }
  if (base::is_blank(mail.subject) && ui.AVISOSN({"Vai enviar um texto sem o assunto?"}, base::BOX_YES_NO) != "S") return;
  std::string pending, letter;
  if (draft.pending) {
    auto p = pending_items(s, trimmed(draft.cpf));
    // NOT_FOUND gets its own message with the CPF masked, so "12345678901" shows as
    // 123.456.789-01; other failures go through refuse.
    if (!p && p.status().code() == base::Code::NOT_FOUND) {
      const std::string cpf(base::ALLTRIM(base::Mask::parse("@R 999.999.999-99").format(base::PADR(trimmed(draft.cpf), 11))));
      ui.AVISOSN({"CPF " + cpf + " não encontrado!"_cps, "Para enviar as pendências ele deve estar na pasta atual"_cps},
                 base::BOX_ERROR);
      return;
    }
    if (!p) return refuse(p.status());
    pending = *p;
  }
  if (draft.letter) {
    // If there is no picker, or the picker is left without a choice, sending ends silently.
    auto path = pick_letter ? pick_letter(ui, s) : std::nullopt;
    if (!path) return;
    auto body = letter_body(s, trimmed(draft.cpf), *path);
    if (!body) return refuse(body.status());
    letter = *body;
  }
  mail.body = mail_body(pending, letter);
  mail.attachment = draft.attachment;
  // The second check covers the full mail, now with its body and attachment.
  if (Status c = check_mail(m, mail); !c) return refuse(c);
  if (base::is_blank(mail.body) && ui.AVISOSN({"Email sem texto?"}, base::BOX_YES_NO) != "S") return;
  // An empty password here means none is memorised, so it is asked for now; Esc cancels the
  // sending.
  if (m.password.empty()) {
    auto password = ask_password(ui);
    if (!password) return;
    m.password = *password;
  }
  // The message line is saved so it can be put back once the sending ends, whatever the outcome.
  const std::string before = ui.message();
  const std::string sending = "Enviando o email para " + mail.to;
  ui.message_line(sending + "...  Esc interrompe");
  // The callback shows whole kilobytes (5000 bytes shows as 4 KB). Returning true after Esc stops
  // the sending, which then ends as CANCELLED.
  const Status sent = send_mail(m, mail, [&](long long bytes) {
    ui.message_line(sending + ": " + std::to_string(bytes / 1024) + " KB  Esc interrompe");
    return ui.escape_pressed();
  });
  ui.message_line(before);
  if (sent) ui.AVISOSN({"Email enviado"});
  else if (sent.code() == base::Code::CANCELLED) ui.AVISOSN({"Envio interrompido: o email não foi enviado"_cps});
  else ui.AVISOSN({sent.message()}, base::BOX_ERROR);
}

// "Prepara o Email": the message for one taxpayer after another while "Envia Email para outro
// contribuinte?" is answered "S"; subject, attachment and the two answers stay for the next.
void prepare(ui::Ui& ui, store::Session& s, MailDraft& draft, const LetterPicker& pick_letter) {
  for (;;) {
    ui::Dialog dlg(ui, {6, 4, 15, 75}, "Prepara o Email");
    const term::Rect in = dlg.inside();
    const int c = in.left + 28;
    label(ui, in.top, in.left + 1, "CPF");
    label(ui, in.top + 2, in.left + 1, "Email do contribuinte");
    label(ui, in.top + 3, in.left + 1, "Assunto");
    label(ui, in.top + 4, in.left + 1, "Arquivo anexado");
    label(ui, in.top + 5, in.left + 1, "Envia as pendências (S/N)"_cp);
    label(ui, in.top + 6, in.left + 1, "Envia uma carta (S/N)");
    std::vector<ui::Field> f{ui::Field::Text(in.top, c, draft.cpf, 11, "@R 999.999.999-99"),
                             ui::Field::Text(in.top + 2, c, draft.to, 40, "@S38"),
                             ui::Field::Text(in.top + 3, c, draft.subject, 80, "@S38"),
                             ui::Field::Text(in.top + 4, c, draft.attachment, 120, "@S28"),
                             ui::Field::Text(in.top + 5, c, draft.pending ? "S" : "N", 1, "@!"),
                             ui::Field::Text(in.top + 6, c, draft.letter ? "S" : "N", 1, "@!")};
    f[0].hint = "CPF do contribuinte que será mandado o email. F1 mostra todos."_cps;
    f[1].hint = "Email do contribuinte. Pode ser alterado. ";
    f[2].hint = "Informe o assunto ou título do Email"_cps;
    f[3].hint = "Caminho e nome do Arquivo a ser enviado.";
    f[4].hint = "Se for enviar as pendências marque com a letra S"_cps;
    f[5].hint = "Marque com S para enviar um texto editado em cartas";
    // shown_cpf is the CPF whose name is on screen, so the lookup runs only when the CPF actually
    // changes.
    std::string shown_cpf = trimmed(f[0].text);
    auto show_name = [&](const std::string& name) { label(ui, in.top + 1, c, base::PADR(base::SUBSTR(name, 0, 40), 40)); };
    if (!shown_cpf.empty())
      if (auto p = find_payer(s, shown_cpf)) show_name(p->name);
    // A CPF typed or changed brings the register's name and EMAIL (the current folder first,
    // then the listed folders).
    f[0].valid = [&](ui::Field& v) {
      const std::string cpf = trimmed(v.text);
      if (cpf == shown_cpf) return true;
      shown_cpf = cpf;
      show_name("");
      if (cpf.empty()) return true;
      if (auto p = find_payer(s, cpf)) {
        show_name(p->name);
        // The email is overwritten from the register and padded to the field's width of 40.
        f[1].text = base::PADR(p->email, 40);
      } else {
        ui.AVISOSN({"O contribuinte não foi localizado em nenhum das pastas "_cps,
                    "registradas. Confira o CPF ou as pastas digitadas.   "});
      }
      return true;
    };
    f[4].valid = f[5].valid = [&ui](ui::Field& v) { return yes_no(ui, v); };
    ui::Reader::Options o;
    browse::LookupState lookup;
    // F1 on the CPF: the register of the current folder, handing back CPF and EMAIL.
    o.on_key = [&](int key, ui::Reader& r) {
      // Only F1 on the CPF field is handled; any other key is left to the reader.
      if (key != k::F1 || r.current() != 0) return false;
      auto chosen = browse::GERAL(ui, s, lookup, "M->CPFEMAIL");
      if (chosen) {
        r.field().text = base::PADR((*chosen)["CPF"], 11);
        r.reload();
        // Clearing shown_cpf makes the CPF check run its lookup again, which fills in the name and
        // email for the chosen CPF.
        shown_cpf.clear();
      }
      return true;
    };
    ui::Reader r(ui, f, o);
    if (r.run() == k::ESC) return;
    // The draft is stored before the send question, so answering "N" still leaves it for option 3.
    draft = {trimmed(f[0].text), trimmed(f[1].text), trimmed(f[2].text), trimmed(f[3].text), f[4].text == "S",
             f[5].text == "S"};
    if (ui.AVISOSN({"Envia agora o Email?"}, base::BOX_YES_NO) == "S") send(ui, s, draft, pick_letter);
    if (ui.AVISOSN({"Envia Email para outro contribuinte?"}, base::BOX_YES_NO) != "S") return;
    // Only the CPF and recipient are cleared for the next taxpayer; subject, attachment and both
    // answers carry over.
    draft.cpf.clear(), draft.to.clear();
  }
}

}  // namespace

void mail_command(ui::Ui& ui, store::Session& s, int option, MailDraft& draft, const LetterPicker& pick_letter) {
  switch (option) {
    case 1: configure(ui, s); break;
    case 2: prepare(ui, s, draft, pick_letter); break;
    case 3: send(ui, s, draft, pick_letter); break;
    // Any option other than 1, 2 or 3 gets the not-available notice.
    default: ui.not_available(); break;
  }
}

}  // namespace kardo::comms
