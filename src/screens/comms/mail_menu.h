// The e-mail on the screen: command 34 with its options over the headless engine of
// comms/mail.h.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "store/session.h"
#include "ui/ui.h"

namespace kardo::comms {

// The message "Prepara o Email" fills and "Envia o Email" sends (code page 850); the program
// keeps one for its run.
struct MailDraft {
  std::string cpf, to, subject, attachment;
  bool pending = false;  // the taxpayer's pending items in the body
  bool letter = false;   // a letter merged with the taxpayer's data in the body
};

// The letters' own question for the letter to use ("Nome da Carta:"): its path, nullopt when
// the operator gave none.
using LetterPicker = std::function<std::optional<std::string>(ui::Ui&, store::Session&)>;

// Command 34, option 1 … 3: "Configura Email ", "Prepara o Email", "Envia o Email".
void mail_command(ui::Ui& ui, store::Session& s, int option, MailDraft& draft, const LetterPicker& pick_letter);

}  // namespace kardo::comms
