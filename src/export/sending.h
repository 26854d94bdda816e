// The consistency check before declarations are sent to the official program (the main
// menu's 62), headless: each declaration loaded from the folder, checked as the main menu's
// check of one taxpayer runs it, its findings written into the folder's observation list; the
// ones with errors, open on a terminal or that could not be checked are held back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "store/session.h"

namespace kardo::exporter {

struct SendingCheck {
  std::vector<std::string> clean;  // the CPFs without errors, the ones to send, in the order given
  std::vector<std::string> held;   // one line per CPF held back: the CPF and why
  int with_errors = 0, open_elsewhere = 0, failed = 0;
  bool stopped = false;  // `on_taxpayer` said to stop: the rest was not checked
};

// Checks `cpfs` over one folder job, calling `on_taxpayer` before each; its false stops the
// check there (`stopped`). Fails, checking
// nothing, when the error catalogue, the asset kinds or the folder's tables cannot be read;
// otherwise every table but the terminal's mark is closed afterwards.
base::Result<SendingCheck> check_before_sending(store::Session& s, const std::vector<std::string>& cpfs,
                                                const std::function<bool(const std::string&)>& on_taxpayer = {});

}  // namespace kardo::exporter
