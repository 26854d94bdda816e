// File operations of the export: whole files written so that a failure never leaves half of
// one (temporary name in the same folder, sync, rename), and modification times.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/status.h"

namespace kardo::exporter {

// Writes `content` as the whole new content of `path`: into a temporary name beside it,
// synced, then renamed over it (and the folder synced). On failure `path` is untouched.
// With `flush` the file is not synced on its own: `flush()` runs between the write and the
// rename (one flush of the disk for it and the files written beside it), and the folder is
// left for the caller to flush after its last rename.
base::Status write_atomically(const std::string& path, const std::string& content,
                              const std::function<base::Status()>& flush = {});
// Writes `content` into `path` (created or emptied), not synced: a temporary file that is
// flushed and renamed later.
base::Status write_unsynced(const std::string& path, const std::string& content);
// Copies `from` into `to` the same way.
base::Status copy_atomically(const std::string& from, const std::string& to);
// Everything written to the file system that holds `folder` put on the disk (one flush for
// many files).
base::Status sync_file_system(const std::string& folder);
base::Result<std::string> read_whole(const std::string& path);
bool file_exists(const std::string& path);
bool is_folder(const std::string& path);
// Modification time in nanoseconds; nullopt when the file is missing.
std::optional<long long> modified_ns(const std::string& path);
// The system's message for a failed file operation on `path` (VEJAERRO).
base::Status file_error(int err, const std::string& path);

}  // namespace kardo::exporter
