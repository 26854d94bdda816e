#include "store/locked_delete.h"

#include "store/abertura.h"

namespace kardo::store {

base::Status delete_locked_record(Session& s, xbase::Table& t, int slot, uint32_t recno) {
  s.current = slot;
  base::Status st = t.go_to(recno);
  if (st) st = REC_LOCK(s, 5);
  if (!st) return st;
  st = t.delete_record();
  base::Status u = t.unlock();
  return st ? u : st;
}

}  // namespace kardo::store
