#include "browse/table_rows.h"

#include "base/codepage.h"
#include "base/explain.h"
#include "store/abertura.h"
#include "store/locked_delete.h"

namespace kardo::browse {

using base::Status;

void TableRowsGrid::load(int order) {
  rows_.clear();
  t_.set_order(order);
  for (Status st = t_.go_top(); st && !t_.eof(); st = t_.skip())
    if (!t_.deleted()) rows_.push_back(t_.recno());
}

bool TableRowsGrid::append_row() {
  s_.current = slot_;
  if (!store::ADD_REC(s_, 5)) return false;
  rows_.push_back(t_.recno());
  return bool(t_.unlock());
}

bool TableRowsGrid::remove(ui::Ui& ui, size_t row) {
  if (row >= rows_.size()) return false;
  if (ui.AVISOSN({delete_question_}, base::BOX_YES_NO) != "S") return false;
  const Status st = store::delete_locked_record(s_, t_, slot_, rows_[row]);
  if (!st) {
    ui.AVISOSN(base::explain(delete_failed_, st), base::BOX_ERROR);
    return false;
  }
  rows_.erase(rows_.begin() + long(row));
  return true;
}

bool TableRowsGrid::write_locked(ui::Ui& ui, size_t row, const std::string& failed,
                                 const std::function<Status()>& write) {
  if (row >= rows_.size()) return false;
  s_.current = slot_;
  Status st = t_.go_to(rows_[row]);
  if (st) st = store::REC_LOCK(s_, 5);
  if (st) {
    st = write();
    const Status u = t_.unlock();
    if (st) st = u;
  }
  if (!st) ui.AVISOSN(base::explain(failed, st), base::BOX_ERROR);
  return bool(st);
}

}  // namespace kardo::browse
