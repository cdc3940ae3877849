#include "updates/installer.hpp"

#include "core/threads.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

extern char** environ;

namespace kv::updates {
namespace {

constexpr std::size_t kChunk = 65536;

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class Sha256 {
 public:
  Sha256() { crypto_hash_sha256_init(&state_); }
  void update(std::string_view bytes) {
    crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  std::string hex() {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state_, digest);
    return hex_lower(digest, sizeof digest);
  }

 private:
  crypto_hash_sha256_state state_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

enum class ReadEnd { complete, too_long, failed, refused };

// Reads `fd` to its end in pieces of at most 64 KiB, stopping as soon as more than `limit`
// bytes arrived or `sink` refuses a piece.
template <class Sink>
ReadEnd read_pieces(int fd, std::uint64_t limit, std::uint64_t& total, Sink&& sink) {
  std::string buffer(kChunk, '\0');
  total = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadEnd::failed;
    }
    if (n == 0) return ReadEnd::complete;
    total += static_cast<std::uint64_t>(n);
    if (total > limit) return ReadEnd::too_long;
    if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return ReadEnd::refused;
  }
}

// The name itself must be a regular file of exactly the manifest's size; a link is never
// followed.
bool regular_of_size(const std::filesystem::path& path, std::uint64_t bytes) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == bytes;
}

UniqueFd open_for_reading(const std::filesystem::path& path) {
  return UniqueFd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
}

void sync_folder(const std::filesystem::path& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
}

// A download in progress: created exclusively under a fresh random name, removed unless it was
// renamed into place.
class TempDownload {
 public:
  static std::optional<TempDownload> create(const std::filesystem::path& folder) {
    ensure_sodium();
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 32; ++attempt) {
      std::string name = ".tmp";
      for (int i = 0; i < 6; ++i) name.push_back(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
      auto path = folder / name;
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd >= 0) return TempDownload(UniqueFd(fd), path);
      if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
  }
  TempDownload(TempDownload&&) = default;
  ~TempDownload() {
    if (fd_ && !persisted_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_.get(); }
  // Flushes the file and renames it over `target` while it is still open.
  bool persist(const std::filesystem::path& target) {
    if (::fsync(fd_.get()) != 0) return false;
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    persisted_ = true;
    sync_folder(target.parent_path());
    return true;
  }

 private:
  TempDownload(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::filesystem::path path_;
  bool persisted_ = false;
};

UniqueFd create_memory_file() {
  int fd = ::memfd_create("kestrelvane-installer", MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
  // Kernels that predate the exec flag refuse it; their memory files are executable anyway.
  if (fd < 0 && errno == EINVAL) fd = ::memfd_create("kestrelvane-installer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  return UniqueFd(fd);
}

// Starts the sealed copy with the installer's path as its name and "/UPDATE" as its only
// argument; its standard streams go nowhere and it gets a session of its own.
bool spawn_installer(int exec_fd, const std::filesystem::path& path, pid_t& pid) {
  constexpr int kChildFd = 3;
  // Out of the way of the standard streams and of the slot it is copied to.
  UniqueFd source(::fcntl(exec_fd, F_DUPFD_CLOEXEC, 10));
  if (!source) return false;

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, source.get(), kChildFd) == 0 &&
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
            posix_spawnattr_setsigmask(&attr, &none) == 0 && posix_spawnattr_setsigdefault(&attr, &all) == 0;
  if (ok) {
    std::string program = "/proc/self/fd/" + std::to_string(kChildFd);
    std::string name = path.string();
    std::string argument = "/UPDATE";
    char* argv[] = {name.data(), argument.data(), nullptr};
    ok = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ) == 0;
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return ok;
}

// Nobody waits for the installer, but its exit status is collected so it leaves no zombie.
void reap_when_done(pid_t pid) {
  std::thread([pid] {
    core::set_thread_name("kv-installer");
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

std::filesystem::path installer_location(const std::filesystem::path& updates_dir, const Manifest& manifest) {
  return updates_dir / manifest.sha256 / installer_name(manifest);
}

bool verify_installer_file(const Manifest& manifest, const std::filesystem::path& path) {
  if (!regular_of_size(path, manifest.bytes)) return false;
  UniqueFd in = open_for_reading(path);
  if (!in) return false;
  Sha256 sha;
  std::uint64_t total = 0;
  auto end = read_pieces(in.get(), manifest.bytes, total, [&](std::string_view piece) {
    sha.update(piece);
    return true;
  });
  return end == ReadEnd::complete && total == manifest.bytes && sha.hex() == manifest.sha256;
}

Downloaded download_installer(const Manifest& manifest, const std::filesystem::path& updates_dir, HttpClient& client,
                              const std::string& origin, std::chrono::milliseconds exchange_limit) {
  auto folder = updates_dir / manifest.sha256;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) return {{}, "failed"};
  if (manifest.file.size() <= kDownloadsPrefix.size() || !manifest.file.starts_with(kDownloadsPrefix)) {
    return {{}, "invalid"};
  }
  auto target = installer_location(updates_dir, manifest);
  if (verify_installer_file(manifest, target)) return {target, {}};

  auto temp = TempDownload::create(folder);
  if (!temp) return {{}, "failed"};
  std::string error;
  std::uint64_t total = 0;
  Sha256 sha;
  auto exchange = client.get(
      origin + manifest.file, exchange_limit,
      [&](const ResponseHead& head) {
        if (head.status != 200 || (head.content_length && *head.content_length != manifest.bytes)) {
          error = "invalid";
          return false;
        }
        return true;
      },
      [&](std::string_view chunk) {
        total += chunk.size();
        if (total > manifest.bytes) {
          error = "invalid";
          return false;
        }
        if (!write_all(temp->fd(), chunk)) {
          error = "failed";
          return false;
        }
        sha.update(chunk);
        return true;
      });
  if (!error.empty()) return {{}, error};
  if (exchange.error || !exchange.head_received) return {{}, "failed"};
  if (total != manifest.bytes || sha.hex() != manifest.sha256) return {{}, "invalid"};
  if (!temp->persist(target)) return {{}, "failed"};
  return {target, {}};
}

std::string start_installer(const Manifest& manifest, const std::filesystem::path& path) {
  if (!regular_of_size(path, manifest.bytes)) return "invalid";
  // Held open until the copy has started, so the file hashed is the file started.
  UniqueFd in = open_for_reading(path);
  if (!in) return "failed";
  UniqueFd copy = create_memory_file();
  if (!copy) return "failed";

  Sha256 sha;
  std::uint64_t total = 0;
  auto end = read_pieces(in.get(), manifest.bytes, total, [&](std::string_view piece) {
    sha.update(piece);
    return write_all(copy.get(), piece);
  });
  if (end == ReadEnd::too_long) return "invalid";
  if (end != ReadEnd::complete) return "failed";
  if (total != manifest.bytes || sha.hex() != manifest.sha256) return "invalid";

  // Sealed, the copy can no longer change; it is started through a read-only descriptor, as a
  // program cannot be run while it is open for writing.
  if (::fcntl(copy.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    return "failed";
  }
  std::string reopen = "/proc/self/fd/" + std::to_string(copy.get());
  UniqueFd sealed(::open(reopen.c_str(), O_RDONLY | O_CLOEXEC));
  if (!sealed) return "failed";
  copy.reset();

  pid_t pid = 0;
  if (!spawn_installer(sealed.get(), path, pid)) return "failed";
  reap_when_done(pid);
  return {};
}

}  // namespace kv::updates
