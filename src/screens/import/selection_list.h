// The choice of taxpayers in the selection grid over LISNOME, shared by the import menu's
// options: the list emptied and given one unmarked row per item, the grid shown, and the
// items of the rows marked "S" taken back in the list's order.
#pragma once

#include <optional>
#include <vector>

#include "base/codepage.h"
#include "base/xtext.h"
#include "browse/select.h"
#include "store/session.h"
#include "ui/ui.h"
#include "store/abertura.h"

namespace kardo::import {

inline constexpr int kSelectionList = 70;  // LISNOME's work slot

// `write` sets a row's fields other than the mark. The items chosen, possibly none; nullopt
// when the list could not be written (the error shown). The slot is closed either way.
template <class Item, class Write>
std::optional<std::vector<Item>> choose_in_list(ui::Ui& ui, store::Session& s, const std::vector<Item>& items, Write write,
                                                const browse::SelectOptions& so) {
  using namespace base::literals;
  auto fill = [&]() -> base::Status {
    if (base::Status st = store::ABERTURA(s, kSelectionList, true); !st) return st;
    xbase::Table* t = s.table(kSelectionList);
    if (base::Status st = t->zap(); !st) return st;
    const int mark = t->field_index("IMPRE");
    for (const Item& item : items) {
      if (base::Status st = t->append_blank(); !st) return st;
      write(*t, item);
      t->set_text(mark, "N");
      if (base::Status st = t->commit(); !st) return st;
    }
    return t->set_order(1);
  };
  if (base::Status st = fill(); !st) {
    s.close_slot(kSelectionList);
    ui.AVISOSN({"Lista de seleção LISNOME: "_cps + st.message()}, base::BOX_ERROR);
    return std::nullopt;
  }
  browse::SELECIONA(ui, s, kSelectionList, so);
  // The list was written afresh, so row n is items[n - 1].
  std::vector<Item> chosen;
  if (xbase::Table* t = s.table(kSelectionList)) {
    const int mark = t->field_index("IMPRE");
    t->set_order(0);
    for (base::Status st = t->go_top(); st && !t->eof(); st = t->skip())
      if (base::RTRIM(t->raw(mark)) == "S" && t->recno() >= 1 && t->recno() <= items.size())
        chosen.push_back(items[t->recno() - 1]);
  }
  s.close_slot(kSelectionList);
  return chosen;
}

}  // namespace kardo::import
