#include "shell/reference_data.h"

#include <filesystem>
#include <system_error>

namespace kardo::shell {

namespace fs = std::filesystem;

std::string reference_data_folder() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  const fs::path beside = ec ? fs::path() : program.parent_path();
  const fs::path candidates[] = {
      beside.empty() ? fs::path() : beside / ".." / "share" / "kardo" / "data",
      beside.empty() ? fs::path() : beside / "data",
      fs::path(KARDO_REFERENCE_DATA),
  };
  for (const fs::path& c : candidates)
    if (!c.empty() && fs::is_regular_file(c / "tables.tsv", ec)) return fs::weakly_canonical(c, ec).string();
  return "";
}

}  // namespace kardo::shell
