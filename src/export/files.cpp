#include "export/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/codepage.h"

namespace kardo::exporter {

using namespace base::literals;

base::Status file_error(int err, const std::string& path) {
  switch (err) {
    case ENOENT: return {base::Code::NOT_FOUND, "Erro! Arquivo "_cps + path + " não encontrado"_cps};
    case ENOTDIR: return {base::Code::PATH_NOT_FOUND, "Erro! Caminho não encontrado"_cps};
    case EMFILE:
    case ENFILE: return {base::Code::TOO_MANY_OPEN_FILES, "Erro! Muitos arquivos abertos. Confira o Config e Autoexec."_cps};
    case EACCES:
    case EPERM:
    case EROFS: return {base::Code::ACCESS_DENIED, "Erro! Acesso negado. Outro terminal usando? "_cps + path};
    default: return {base::Code::IO, "Erro nro: "_cps + std::to_string(err) + " " + path};
  }
}

namespace {

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

void sync_folder(const std::string& path) {
  int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

// The whole of `content` into the open file `fd` (closed here); IO on failure.
base::Status write_all(int fd, const std::string& content, bool synced) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      ::close(fd);
      return {base::Code::IO, "Problemas na gravação da Declaração."_cps};
    }
    done += static_cast<size_t>(n);
  }
  if ((synced && ::fsync(fd) != 0) || ::close(fd) != 0) return {base::Code::IO, "Problemas na gravação da Declaração."_cps};
  return {};
}

base::Status write_unsynced(const std::string& path, const std::string& content) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return file_error(errno, path);
  return write_all(fd, content, false);
}

base::Status write_atomically(const std::string& path, const std::string& content,
                              const std::function<base::Status()>& flush) {
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return file_error(errno, tmp);
  base::Status st = write_all(fd, content, !flush);
  if (st && flush) st = flush();
  if (!st) {
    ::unlink(tmp.c_str());
    return st;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return file_error(err, path);
  }
  if (!flush) sync_folder(path);
  return {};
}

base::Status sync_file_system(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return file_error(errno, folder);
  const int r = ::syncfs(fd);
  ::close(fd);
  if (r != 0) return {base::Code::IO, "Problemas na gravação da Declaração."_cps};
  return {};
}

base::Result<std::string> read_whole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return file_error(errno, path);
  std::string out;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return file_error(err, path);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

base::Status copy_atomically(const std::string& from, const std::string& to) {
  auto content = read_whole(from);
  if (!content) return content.status();
  return write_atomically(to, *content);
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<long long> modified_ns(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
}

}  // namespace kardo::exporter
