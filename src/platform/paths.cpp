#include "platform/paths.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

namespace kv::platform {
namespace {

std::filesystem::path home() {
  if (const char* h = std::getenv("HOME"); h && *h == '/') return h;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// Only absolute values count; a relative one is ignored as the XDG rules say.
std::filesystem::path xdg(const char* var, const char* fallback) {
  if (const char* v = std::getenv(var); v && *v == '/') return v;
  return home() / fallback;
}

}  // namespace

std::filesystem::path roaming_base() {
  return xdg("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path local_base() {
  return xdg("XDG_STATE_HOME", ".local/state");
}

std::filesystem::path roaming_root(const std::string& identifier) {
  return roaming_base() / identifier;
}

std::filesystem::path local_root(const std::string& identifier) {
  return local_base() / identifier;
}

bool private_dir(const std::filesystem::path& dir, std::string* error) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    if (error) *error = dir.string() + ": " + std::strerror(errno);
    return false;
  }
  const char* problem = nullptr;
  if (!S_ISDIR(st.st_mode))
    problem = "not a folder";
  else if (st.st_uid != ::getuid())
    problem = "owned by another user";
  else if ((st.st_mode & 077) != 0)
    problem = "open to other users";
  if (problem) {
    if (error) *error = dir.string() + ": " + problem;
    return false;
  }
  return true;
}

bool make_private_dir(const std::filesystem::path& dir) {
  if (!dir.is_absolute()) return false;
  std::filesystem::path at = dir.root_path();
  for (const auto& part : dir.relative_path()) {
    if (part.empty()) continue;
    at /= part;
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() &&
            ((st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 0700) == 0);
  ::close(fd);
  return ok;
}

std::optional<std::filesystem::path> runtime_dir(std::string* error) {
  // The folder must be the user's own private one, as the variable promises: in a shared one
  // another user could hold the lock or the socket's name. One that is not gives nothing rather
  // than another folder, where an instance that was started with the other value would go unseen.
  if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && *v == '/') {
    if (!private_dir(v, error)) return std::nullopt;
    return std::filesystem::path(v);
  }
  // A shared /tmp: someone else may have made the folder first, so check what is there.
  std::filesystem::path dir = "/tmp/kestrelvane-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = dir.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!private_dir(dir, error)) return std::nullopt;
  return dir;
}

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe;
}

std::filesystem::path resource_dir() {
  // Never the working folder: scripts found there would run whatever lies where the program was
  // started from. The executable's folder is read once (every read connector request asks for
  // it); the files in it are still looked at by each caller.
  static std::mutex mutex;
  static std::filesystem::path folder;
  std::lock_guard<std::mutex> lock(mutex);
  if (folder.empty()) {
    if (auto exe = executable_path()) folder = exe->parent_path();
  }
  return folder;
}

}  // namespace kv::platform
