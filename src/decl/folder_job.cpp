/*
 * Holds a declaration folder's tables open for a job that works through many taxpayers. open must
 * come first. It settles or waits for deletions under way, then opens every table shared for
 * READING, or otherwise opens the register and the rest for saving, provided this terminal's work
 * set holds nothing unsaved. taxpayers, load, save and save_notes all need an open job. A save
 * that is interrupted sets stopped_, and every later load or save returns it until open is called
 * again. close, which the destructor also calls, releases every declaration table slot.
 */
#include "decl/folder_job.h"

#include "base/xtext.h"
#include "decl/deletions.h"
#include "decl/workset_steps.h"
#include "store/abertura.h"

namespace kardo::decl {

using base::Code;
using base::Status;

namespace {
constexpr int kRegister = 9;
}

FolderJob::FolderJob(store::Session& s, Mode mode) : s_(s), mode_(mode) {}

FolderJob::~FolderJob() { close(); }

Status FolderJob::open() {
  // Closing first lets open be called again without leaving slots from the earlier open; clearing
  // stopped_ lets a reopened job load and save again.
  close();
  stopped_ = {};
  // A deletion or recovery left half done is settled (or, under way on a running terminal,
  // waited for) before the tables are taken: the job never reads or writes half a taxpayer.
  if (Status st = wait_for_deletions(s_); !st) return st;
  if (mode_ == READING) {
    // Every table shared: other terminals read as usual, and a save waits until the job ends.
    if (Status st = open_held_tables(s_, declaration_table_numbers(), false); !st) return st;
    open_ = true;
    return {};
  }
  // The job's saves replace the work set: one holding unsaved work is left alone.
  auto unsaved = unsaved_work_set(s_);
  if (!unsaved) return unsaved.status();
  if (!unsaved->cpf.empty())
    return Status(Code::CANCELLED, "the work set of this terminal holds unsaved work of CPF " + unsaved->cpf);
  if (Status st = store::ABERTURA(s_, kRegister); !st) return st;
  std::vector<int> tables;
  for (int n : declaration_table_numbers())
    if (n != kRegister) tables.push_back(n);
  // If the other tables fail to open, the register is closed too, so a failed open holds nothing.
  if (Status st = open_tables_for_saving(s_, tables); !st) {
    s_.close_slot(kRegister);
    return st;
  }
  open_ = true;
  return {};
}

base::Result<std::vector<Taxpayer>> FolderJob::taxpayers(const std::string& only) {
  if (!open_) return Status(Code::INVALID, "the folder job is not open");
  xbase::Table* t = s_.table(kRegister);
  // A negative index means that field is missing from the register.
  int cpf = t->field_index("CPF"), nusuat = t->field_index("NUSUAT"), estatus = t->field_index("ESTATUS");
  if (cpf < 0 || nusuat < 0 || estatus < 0) return Status(Code::DAMAGED, t->path() + ": CPF, NUSUAT or ESTATUS missing");
  std::vector<Taxpayer> rows;
  // With only empty, this walks the whole register in order 1. Otherwise it collects rows from
  // where seek lands until the CPF changes.
  if (Status st = t->set_order(1); !st) return st;
  if (Status st = only.empty() ? t->go_top() : t->seek(only); !st) return st;
  while (!t->eof()) {
    std::string c = t->text(cpf);
    if (!only.empty() && c != only) break;
    rows.push_back({c, std::string(base::RTRIM(t->raw(nusuat))), t->number(estatus)});
    if (Status st = t->skip(1); !st) return st;
  }
  return rows;
}

Status FolderJob::load(const std::string& cpf, Declaration& d, const Engines& engines) {
  // stopped_ is checked before open_, so a job stopped by an interrupted save keeps refusing to
  // load until it is reopened.
  if (!stopped_) return stopped_;
  if (!open_) return Status(Code::INVALID, "the folder job is not open");
  return load_from_held_tables(s_, d, cpf, engines);
}

template <class Write>
Status FolderJob::run_save(Declaration& d, Write write) {
  if (!stopped_) return stopped_;
  if (!open_) return Status(Code::INVALID, "the folder job is not open");
  if (mode_ == READING) return Status(Code::INVALID, "the folder job only reads: CPF " + d.vars.CPF + " not saved");
  Status st = write();
  // Only a failure that save_interrupted reports stops the job; other failures are just returned
  // to the caller.
  if (!st && save_interrupted(s_))
    stopped_ = Status(st.code(), "the save of CPF " + d.vars.CPF + " did not finish (" + st.message() +
                                     "); it is completed when this terminal starts again");
  return st;
}

Status FolderJob::save(Declaration& d, const SaveOptions& options, const Engines& engines) {
  return run_save(d, [&] { return save_into_held_tables(s_, d, options, engines); });
}

Status FolderJob::save_notes(Declaration& d) {
  return run_save(d, [&] { return save_notes_into_held_tables(s_, d); });
}

void FolderJob::close() {
  // Returns early when the job is not open, so the destructor's call after an explicit close does
  // nothing.
  if (!open_) return;
  for (int n : declaration_table_numbers()) s_.close_slot(n);
  open_ = false;
}

}  // namespace kardo::decl
