// A grid whose rows are the live records of one shared table, edited in place record by record
// under each record's lock (the bank list, the waiting slips, the chart of accounts): appending
// adds a blank record under its lock, deleting asks first and deletes under the lock, and a refused
// lock or a failed write is told with the grid's own sentence and the reason.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "browse/grid.h"
#include "store/session.h"
#include "xbase/table.h"

namespace kardo::browse {

class TableRowsGrid : public GridModel {
 public:
  // `deleted_failed` heads the box when a deletion fails ("A linha não foi excluída.").
  TableRowsGrid(store::Session& s, xbase::Table& t, int slot, std::string delete_question, std::string delete_failed)
      : s_(s), t_(t), slot_(slot), delete_question_(std::move(delete_question)), delete_failed_(std::move(delete_failed)) {}

  size_t row_count() const override { return rows_.size(); }
  bool remove(ui::Ui& ui, size_t row) override;

 protected:
  // Appends a blank record as the last row, for a grid that allows appending.
  bool append_row();
  // Lists the live records in the table's order `order` (0: record order).
  void load(int order);
  // Positions `row`'s record, locks it (5 s), runs `write` and unlocks. When anything fails the
  // box says `failed` and the reason; false then.
  bool write_locked(ui::Ui& ui, size_t row, const std::string& failed, const std::function<base::Status()>& write);

  store::Session& s_;
  xbase::Table& t_;
  const int slot_;
  std::vector<uint32_t> rows_;

 private:
  std::string delete_question_, delete_failed_;
};

}  // namespace kardo::browse
