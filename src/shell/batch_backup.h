// `kardo --batch backup copy|restore|archive|extract`: the backups for scripts and scheduled
// jobs (cron), through backup/.
#pragma once

#include "shell/batch.h"

namespace kardo::shell {

BatchCommand backup_command();

}  // namespace kardo::shell
