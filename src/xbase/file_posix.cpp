/*
 * Implements Env and File on POSIX calls. PosixEnv::open turns an OpenMode into open flags and
 * returns a PosixFile that owns the descriptor and closes it when destroyed. Reads and writes go
 * to explicit offsets and loop over short transfers and EINTR. Locks use F_OFD_SETLK and never
 * wait. resolve_case keeps a mutex-guarded cache shared by every caller of the single Env::posix()
 * instance, and all failures become a Status through status_from_errno.
 */
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "xbase/file.h"

namespace kardo::xbase {
namespace {

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

  // Loops until n bytes are read or pread returns 0 at the end of the file, so *got is below n
  // only at the end; on an error *got is left unset.
  Status read_at(uint64_t off, void* buf, size_t n, size_t* got) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, off_t(off + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return status_from_errno(errno, path_);
      }
      if (r == 0) break;
      done += size_t(r);
    }
    *got = done;
    return {};
  }

  Status write_at(uint64_t off, const void* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      // pwrite may write fewer bytes than asked, so the loop carries on from `done` at the
      // matching file offset.
      ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, off_t(off + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return status_from_errno(errno, path_);
      }
      done += size_t(r);
    }
    return {};
  }

  Result<uint64_t> size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return status_from_errno(errno, path_);
    return uint64_t(st.st_size);
  }

  Status truncate(uint64_t size) override {
    if (::ftruncate(fd_, off_t(size)) != 0) return status_from_errno(errno, path_);
    return {};
  }

  Status sync() override {
    // fdatasync flushes the data and the metadata needed to read it back, but not timestamps such
    // as the access time.
    if (::fdatasync(fd_) != 0) return status_from_errno(errno, path_);
    return {};
  }

  Status lock(uint64_t off, uint64_t len, bool exclusive) override { return set_lock(off, len, exclusive ? F_WRLCK : F_RDLCK); }
  Status unlock(uint64_t off, uint64_t len) override { return set_lock(off, len, F_UNLCK); }
  const std::string& path() const override { return path_; }

  Result<FileId> id() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return status_from_errno(errno, path_);
    return FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  }

 private:
  // As fcntl defines it, a len of 0 covers everything from off onward, however far the file grows.
  Status set_lock(uint64_t off, uint64_t len, short type) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(off);
    fl.l_len = off_t(len);
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
      if (errno == EINTR) continue;
      // F_OFD_SETLK refuses a conflict at once with EAGAIN or EACCES; both become LOCKED, which
      // lock::brief retries and other callers report as they are.
      if (errno == EAGAIN || errno == EACCES) return Status(Code::LOCKED, path_ + ": locked by another user");
      return status_from_errno(errno, path_);
    }
    return {};
  }

  int fd_;
  std::string path_;
};

class PosixEnv final : public Env {
 public:
  Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::READ: flags |= O_RDONLY; break;
      case OpenMode::READ_WRITE: flags |= O_RDWR; break;
      case OpenMode::CREATE_NEW: flags |= O_RDWR | O_CREAT | O_EXCL; break;
      case OpenMode::CREATE_TRUNC: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    // Only the modes for existing files search for a differently cased name; the creating modes
    // use the path as written, so a new file gets exactly the caller's name.
    std::string actual = (mode == OpenMode::READ || mode == OpenMode::READ_WRITE) ? resolve_case(path) : path;
    // Without access-time updates where the file is ours: a table's reads follow its writes
    // all the time, and each would otherwise dirty the inode again.
    int fd = ::open(actual.c_str(), flags | O_NOATIME, 0666);
    // O_NOATIME is allowed only to the file's owner or a privileged process, so EPERM here means
    // opening again without it.
    if (fd < 0 && errno == EPERM) fd = ::open(actual.c_str(), flags, 0666);
    if (fd < 0) return status_from_errno(errno, actual);
    return std::unique_ptr<File>(new PosixFile(fd, actual));
  }

  Status rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return status_from_errno(errno, from);
    return {};
  }

  Status remove(const std::string& path) override {
    // Resolves the case as open does, so a file opened under another case can be removed by the
    // same name.
    if (::unlink(resolve_case(path).c_str()) != 0) return status_from_errno(errno, path);
    return {};
  }

  bool exists(const std::string& path) override {
    struct stat st;
    return ::stat(resolve_case(path).c_str(), &st) == 0;
  }

  bool exists_exact(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  // A name that is not there as written is looked for in its folder's listing, ignoring case.
  // What a listing found is remembered (folder and upper-case name → the name on the disk), so
  // a file opened again and again under the system's name ("IMP0919.DBF" for imp0919.dbf) is
  // not searched for again: the remembered name is used while it still exists.
  std::string resolve_case(const std::string& path) override {
    struct stat st;
    // An exact match needs no listing and no cache.
    if (::stat(path.c_str(), &st) == 0) return path;
    size_t slash = path.rfind('/');
    // "data/a.dbf" gives folder "data", name "a.dbf", key "data/A.DBF"; "/a.dbf" gives folder "/";
    // "a.dbf" gives folder ".".
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string key = folder + '/' + upper(name);
    {
      std::lock_guard<std::mutex> hold(found_mutex_);
      if (auto it = found_.find(key); it != found_.end()) {
        if (::stat(it->second.c_str(), &st) == 0) return it->second;
        found_.erase(it);  // renamed or removed since
      }
    }
    DIR* dir = ::opendir(folder.c_str());
    // An unreadable folder returns the path unchanged, so the caller's later call reports the
    // failure.
    if (!dir) return path;
    std::string found;
    while (dirent* e = ::readdir(dir)) {
      // When several names differ only in case, the first one in directory order wins.
      if (::strcasecmp(e->d_name, name.c_str()) == 0) {
        found = e->d_name;
        break;
      }
    }
    ::closedir(dir);
    if (found.empty()) return path;
    // Without a slash the bare disk name is returned, not "./name", keeping the caller's form.
    std::string actual = slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
    std::lock_guard<std::mutex> hold(found_mutex_);
    // At 4096 entries the whole cache is dropped rather than one entry, so memory stays bounded
    // and later lookups list their folders again.
    if (found_.size() >= kFoundLimit) found_.clear();
    found_[key] = actual;
    return actual;
  }

  Result<FileId> id(const std::string& path) override {
    struct stat st;
    std::string actual = resolve_case(path);
    if (::stat(actual.c_str(), &st) != 0) return status_from_errno(errno, actual);
    return FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  }

  Status sync_folder(const std::string& folder) override {
    // Syncing the folder makes renames and new names in it durable; an empty folder means the
    // current directory.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return status_from_errno(errno, folder);
    int r = ::fsync(fd);
    // errno is saved before close, which could overwrite it.
    int err = errno;
    ::close(fd);
    if (r != 0) return status_from_errno(err, folder);
    return {};
  }

 private:
  static std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  static constexpr size_t kFoundLimit = 4096;
  std::mutex found_mutex_;
  std::unordered_map<std::string, std::string> found_;
};

}  // namespace

Env& Env::posix() {
  // A function-local static: one instance with one cache, built thread-safely on the first call.
  static PosixEnv env;
  return env;
}

Status status_from_errno(int err, const std::string& path) {
  switch (err) {
    case ENOENT: {
      size_t slash = path.rfind('/');
      struct stat st;
      // A missing parent folder gives PATH_NOT_FOUND; a path without a slash, or directly under
      // the root, always gives NOT_FOUND.
      if (slash != std::string::npos && slash > 0 && ::stat(path.substr(0, slash).c_str(), &st) != 0)
        return Status(Code::PATH_NOT_FOUND, path + ": path not found");
      return Status(Code::NOT_FOUND, path + ": file not found");
    }
    case ENOTDIR: return Status(Code::PATH_NOT_FOUND, path + ": path not found");
    case EMFILE:
    case ENFILE: return Status(Code::TOO_MANY_OPEN_FILES, path + ": too many open files");
    case EACCES:
    case EPERM:
    case EROFS: return Status(Code::ACCESS_DENIED, path + ": access denied");
    case EEXIST: return Status(Code::EXISTS, path + ": already exists");
    // Any other errno becomes IO, with the system's text for it.
    default: return Status(Code::IO, path + ": " + std::strerror(err));
  }
}

}  // namespace kardo::xbase
