#include "store/folder_list.h"

#include <algorithm>

#include "base/xtext.h"
#include "store/files.h"

namespace kardo::store {

namespace {
constexpr int kFolderList = 50;
}

std::vector<std::string> listed_folders(Session& s) {
  std::vector<std::string> folders = {without_slash(s.folders.LOCARQ)};
  xbase::Table* list = s.table(kFolderList);
  if (!list) return folders;
  const int dir = list->field_index("DIRETOR");
  if (dir < 0) return folders;
  list->set_order(0);
  for (base::Status st = list->go_top(); st && !list->eof(); st = list->skip(1)) {
    std::string f = without_slash(folder_in_use(s.folders.ARQDEF, base::RTRIM(list->raw(dir))));
    if (!f.empty() && is_folder(f) && std::find(folders.begin(), folders.end(), f) == folders.end())
      folders.push_back(f);
  }
  return folders;
}

}  // namespace kardo::store
