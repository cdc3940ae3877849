/*
 * Replaces files whole and reads them with a size limit, on plain POSIX calls. Bytes go to a
 * temporary file that is flushed before it is renamed over the target, so a reader of the target
 * sees the old content or the new one, not a part. The retrying variant repeats this under fresh
 * names. Descriptors close on every return path through a small owner type.
 */
#include "core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv::core::files {
namespace {

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

}  // namespace

bool replace_file(const std::filesystem::path& target, const std::filesystem::path& temp, std::string_view bytes,
                  std::string* error) {
  Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.fd < 0) return fail(error, "create " + temp.string());
  auto abandon = [&](const std::string& what) {
    // The error text is built before unlink, which may change errno.
    bool r = fail(error, what);
    ::unlink(temp.c_str());
    return r;
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(out.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon("write " + temp.string());
    }
    if (n == 0) {
      errno = EIO;  // a write that takes nothing would never finish
      return abandon("write " + temp.string());
    }
    // write may take fewer bytes than offered; the loop goes on from the first byte not yet taken.
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(out.fd) != 0) return abandon("flush " + temp.string());
  if (::rename(temp.c_str(), target.c_str()) != 0) return abandon("rename to " + target.string());
  // Make the rename itself durable.
  auto folder = target.parent_path();
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The target is already replaced here, so a failed folder flush is not reported.
  if (dir.fd >= 0) ::fsync(dir.fd);
  return true;
}

bool replace_file_fresh(const std::filesystem::path& target, const std::function<std::filesystem::path()>& next_temp,
                        std::string_view bytes, std::string* error) {
  for (int attempt = 0;; ++attempt) {
    auto temp = next_temp();
    if (replace_file(target, temp, bytes, error)) return true;
    // A failed write removes its own temporary: a file still at the name was there before.
    std::error_code ec;
    // Attempt 7 is the eighth name. symlink_status does not follow links, so a dangling link also
    // counts as a taken name.
    if (attempt == 7 || !std::filesystem::exists(std::filesystem::symlink_status(temp, ec))) return false;
  }
}

ReadResult read_regular_file(const std::filesystem::path& path, std::size_t max_bytes, std::size_t spare) {
  ReadResult r;
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer; fstat then
  // refuses it.
  Fd in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (in.fd < 0) {
    r.status = errno == ENOENT ? ReadStatus::missing : errno == ELOOP ? ReadStatus::not_regular : ReadStatus::failed;
    return r;
  }
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) return r;
  if (!S_ISREG(st.st_mode)) {
    r.status = ReadStatus::not_regular;
    return r;
  }
  if (static_cast<std::size_t>(st.st_size) > max_bytes) {
    r.status = ReadStatus::too_large;
    return r;
  }
  r.bytes.reserve(static_cast<std::size_t>(st.st_size) + spare);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return r;
    }
    if (n == 0) break;
    // Checked again while reading, because the file can grow after fstat.
    if (r.bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
      r.status = ReadStatus::too_large;
      r.bytes.clear();
      return r;
    }
    r.bytes.append(buf, static_cast<std::size_t>(n));
  }
  r.status = ReadStatus::ok;
  return r;
}

}  // namespace kv::core::files
