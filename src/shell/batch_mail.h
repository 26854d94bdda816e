// `kardo --batch mail send --cpf CPF …`: an e-mail to a taxpayer through comms/mail.h.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

BatchCommand mail_command();

}  // namespace kardo::shell
