#include "platform/paths.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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

std::filesystem::path roaming_root(const std::string& identifier) {
  return xdg("XDG_DATA_HOME", ".local/share") / identifier;
}

std::filesystem::path local_root(const std::string& identifier) {
  return xdg("XDG_STATE_HOME", ".local/state") / identifier;
}

std::filesystem::path runtime_dir() {
  if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && *v == '/') return v;
  std::filesystem::path dir = "/tmp/kestrelvane-" + std::to_string(getuid());
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

std::filesystem::path resource_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

}  // namespace kv::platform
