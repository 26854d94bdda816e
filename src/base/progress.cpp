/*
 * Runs one job over many taxpayers. `next()` counts each taxpayer and puts it on the message line,
 * polling Esc only between taxpayers. During a taxpayer's work, `note()` and the Gathering
 * operator collect what would otherwise have been boxes of their own. At the end,
 * `closing_lines()` and `close()` show everything in one box. The calls go in this order: `next`
 * before each taxpayer, then `show`, `note` and `for_each` during its work, then `close` once.
 * `n_`, `stopped_`, `who_` and `notes_` carry the state between these calls, and the destructor
 * clears the line whatever happens.
 */
#include "base/progress.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/xtext.h"

namespace kardo::base {

using namespace literals;

TaxpayerProgress::TaxpayerProgress(Operator& op, std::string job, size_t total, std::string stop_question)
    : op_(op), job_(std::move(job)), stop_question_(std::move(stop_question)), total_(total) {}

TaxpayerProgress::~TaxpayerProgress() { op_.message_line(""); }

bool TaxpayerProgress::next(std::string_view who) {
  if (stopped_) return false;
  // The first call never polls, so the first taxpayer always begins. Once stopped, every later
  // call returns false at the line above without asking again.
  if (n_ > 0 && op_.escape_pressed() && op_.ask_yes({stop_question_})) {
    stopped_ = true;
    return false;
  }
  ++n_;
  show(who);
  return true;
}

void TaxpayerProgress::show(std::string_view who) {
  // `who_` is kept so that later notes for this taxpayer carry its name as a prefix.
  who_ = std::string(RTRIM(who));
  op_.message_line(job_ + ": " + std::to_string(n_) + " de " + std::to_string(total_) + "  " + who_);
}

void TaxpayerProgress::note(std::string_view what) {
  notes_.push_back((who_.empty() ? std::string() : who_ + ": ") + std::string(ALLTRIM(what)));
}

std::string TaxpayerProgress::Gathering::AVISOSN(const Box& box) {
  // Questions still need a real answer, so they go on to the real operator; any other mode is only
  // gathered.
  if (box.is_question()) return p_.op_.AVISOSN(box);
  std::string text;
  for (const std::string& l : box.lines) {
    std::string_view part = ALLTRIM(l);
    if (part.empty()) continue;
    if (!text.empty()) text += ' ';
    text += part;
  }
  p_.note(text);
  // A plain box answers "N" for its OK, so the work sees the answer a shown box would give.
  return box.mode == BOX_PLAIN ? "N" : "";
}

std::vector<std::string> TaxpayerProgress::closing_lines(std::vector<std::string> summary, size_t max_notes) const {
  std::vector<std::string> out = std::move(summary);
  if (stopped_)
    out.push_back("Interrompido pelo operador depois de "_cps + std::to_string(n_) + " de " + std::to_string(total_) + ".");
  // A note longer than the box's line goes on over more lines, cut between words.
  constexpr size_t kWidth = 74;
  for (size_t i = 0; i < notes_.size() && i < max_notes; ++i) {
    std::string rest = notes_[i];
    for (bool first = true; !rest.empty(); first = false) {
      const size_t room = first ? kWidth : kWidth - 2;
      // A blank found at or before `room` gives lines of at most `room` characters. Example: a
      // 100-character note whose last blank before 74 is at 70 gives 70 characters, then "  " plus
      // the trimmed remaining 29. Later lines get room 72, so with their indent they still fit in
      // 74.
      size_t cut = rest.size() <= room ? rest.size() : rest.rfind(' ', room);
      // With no blank to cut at, the text is cut hard at `room`.
      if (cut == std::string::npos || cut == 0) cut = std::min(room, rest.size());
      out.push_back((first ? "" : "  ") + rest.substr(0, cut));
      rest = std::string(LTRIM(rest.substr(cut)));
    }
  }
  if (notes_.size() > max_notes) out.push_back("... e mais " + std::to_string(notes_.size() - max_notes));
  return out;
}

void TaxpayerProgress::close(std::vector<std::string> summary, std::string_view caption) {
  op_.message_line("");
  op_.AVISOSN(closing_lines(std::move(summary)), BOX_INFO, caption);
}

}  // namespace kardo::base
