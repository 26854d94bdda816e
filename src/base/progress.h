// The progress of a job over many taxpayers (sending declarations, checking them, imports,
// transfers between folders, re-indexing, printing), one behaviour for all of them:
//
// - before each taxpayer the message line shows the job, "n de N" and who is being done;
// - Esc, polled between taxpayers, asks the job's stop question; "S" stops the job there, and
//   since each taxpayer is written whole or not at all, stopping leaves none half-done;
// - what a taxpayer's work would have said in a box of its own (a declaration not stamped, a
//   failure) is gathered instead, and one closing box lists it after the job's own figures, so
//   a run over a hundred taxpayers never stops a hundred times for Enter.
//
// Engines and screens both use it through the Operator: the job's work for a taxpayer is given
// `for_each()` as its operator, which passes questions and the message line through to the
// real one and keeps the information and error boxes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/operator.h"

namespace kardo::base {

class TaxpayerProgress {
 public:
  // `job` heads the message line ("Transferência para o programa da Receita"); `stop_question`
  // is asked when Esc is pressed between taxpayers; `total` is N.
  TaxpayerProgress(Operator& op, std::string job, size_t total, std::string stop_question);
  ~TaxpayerProgress();  // the message line is cleared, however the job ends
  TaxpayerProgress(const TaxpayerProgress&) = delete;
  TaxpayerProgress& operator=(const TaxpayerProgress&) = delete;

  // Before each taxpayer: false when the operator stopped the job; otherwise the message line
  // shows "<job>: n de N  <who>".
  bool next(std::string_view who);
  // Shows `who` again for the taxpayer begun (the name, once it is loaded).
  void show(std::string_view who);
  // What the taxpayer begun was not done for, in the closing box ("<who>: <what>").
  void note(std::string_view what);

  // The operator for the work of the taxpayer begun (see above).
  Operator& for_each() { return gathering_; }

  size_t begun() const { return n_; }
  bool stopped() const { return stopped_; }
  // The closing box's lines: `summary`, a line when the operator stopped the job, then the
  // notes (a long one over several lines), at most `max_notes` of them and a line saying how
  // many more there are.
  std::vector<std::string> closing_lines(std::vector<std::string> summary, size_t max_notes = 12) const;
  // Shows the closing box.
  void close(std::vector<std::string> summary, std::string_view caption);

 private:
  class Gathering final : public Operator {
   public:
    explicit Gathering(TaxpayerProgress& p) : p_(p) {}
    std::string AVISOSN(const Box& box) override;
    std::string MENS(const Mens& m) override { return p_.op_.MENS(m); }
    void close_window(int number) override { p_.op_.close_window(number); }
    bool escape_pressed() override { return false; }  // Esc is the job's, between taxpayers
    void tone(int hertz, int ticks) override { p_.op_.tone(hertz, ticks); }
    Clock& clock() override { return p_.op_.clock(); }
    using Operator::AVISOSN;

   private:
    TaxpayerProgress& p_;
  };

  Operator& op_;
  std::string job_, stop_question_;
  size_t total_ = 0, n_ = 0;
  bool stopped_ = false;
  std::string who_;
  std::vector<std::string> notes_;
  Gathering gathering_{*this};
};

}  // namespace kardo::base
