/*
 * Erases the program's per-user data folders in a process separate from the running program.
 * open_local_cleanup only launches the executable with the wipe switch; in the new process
 * clear_local_data obtains the single-instance hold, asks for confirmation, calls wipe and shows
 * the outcome. wipe checks both folders before it removes either, and remove_tree works relative
 * to open folder descriptors instead of full paths. The hold is kept until the result box has been
 * answered.
 */
#include "lib/local_cleanup.hpp"

#include "lib/app.hpp"
#include "platform/paths.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace kv::lib {
namespace {

namespace fs = std::filesystem;
using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxIcon;

constexpr const char* kWrongBuild = "Cleanup is unavailable for this build.";
constexpr const char* kStillRunning =
    "Save your work and close all Kestrelvane windows, then choose Retry. Cancel keeps your data.";
// Its promise holds because it is shown only before wipe is reached.
constexpr const char* kCannotCheck = "Cannot verify that Kestrelvane is closed. No files were removed.";
constexpr const char* kConfirm =
    "Permanently erase local Kestrelvane data for this Windows user?\n"
    "\n"
    "This deletes the settings, the local journal, the charts and the cached updates that Kestrelvane keeps "
    "on this computer. Back up anything you need first.\n"
    "\n"
    "Your MT5 terminal and its own data are not affected. This cannot be undone.";
constexpr const char* kDone = "Local data cleared.";
// Covers each false from wipe, from a refused check with nothing deleted to a removal that stopped
// halfway, hence "may remain".
constexpr const char* kFailed = "Cleanup could not finish. Some files may remain. Close Kestrelvane and try again.";

BoxAnswer show(platform::Dialogs& dialogs, const char* text, BoxButtons buttons, BoxIcon icon,
               BoxAnswer default_button) {
  return dialogs.message({kCleanupCaption, text, buttons, icon, default_button});
}

// Owns one descriptor and closes it at the end of the scope, so early returns leak nothing.
// Copying is deleted because two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Removes the folder `name` inside the open folder `parent` with everything in it. Links are
// removed as links, never followed; a folder swapped for a link meanwhile fails to open.
bool remove_tree(int parent, const char* name, int depth = 0) {
  // Each level keeps a descriptor and a stack frame until its children are gone, so the nesting is
  // bounded.
  if (depth > 4096) return false;
  Fd dir(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() < 0) return false;
  // closedir also closes the descriptor given to fdopendir; the duplicate leaves `dir` open for
  // the fstatat and unlinkat calls below.
  int scan = ::dup(dir.get());
  if (scan < 0) return false;
  DIR* d = ::fdopendir(scan);
  if (!d) {
    ::close(scan);
    return false;
  }
  bool ok = true;
  // The names are collected before anything is deleted, so the folder does not change while
  // readdir walks it.
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(d);
  for (const auto& n : names) {
    struct stat st {};
    if (::fstatat(dir.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that vanished after the listing counts as removed.
      if (errno == ENOENT) continue;
      ok = false;
      break;
    }
    bool removed = S_ISDIR(st.st_mode) ? remove_tree(dir.get(), n.c_str(), depth + 1)
                                       : (::unlinkat(dir.get(), n.c_str(), 0) == 0 || errno == ENOENT);
    if (!removed) {
      ok = false;
      break;
    }
  }
  // Entries deleted before the failure stay deleted; the folder itself is kept.
  if (!ok) return false;
  return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// The components of `inner` begin with those of `outer`.
bool inside(const fs::path& inner, const fs::path& outer) {
  // Whole components are compared, not characters: /a/b/c is inside /a/b, but /a/bc is not, since
  // "bc" differs from "b". Equal paths count as inside.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

enum class Check { Add, Skip, Fail };

// Builds `target` as root/identifier and judges it: Skip when it does not exist, Add when it may
// be removed, Fail when the whole wipe must stop.
Check check_target(const fs::path& root, const std::string& identifier, const fs::path& executable, fs::path& target) {
  if (!root.is_absolute() || !root.has_relative_path()) return Check::Fail;  // "/" has no parent
  target = root / identifier;
  struct stat st {};
  // lstat describes a link itself, so a linked data folder is refused by the folder test below.
  if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? Check::Skip : Check::Fail;
  if (!S_ISDIR(st.st_mode)) return Check::Fail;  // a link, or not a folder
  std::error_code e1, e2;
  // Both paths are resolved first, so a program reached through a link is compared by its real
  // location.
  fs::path real_exe = fs::canonical(executable, e1);
  fs::path real_target = fs::canonical(target, e2);
  if (e1 || e2) return Check::Fail;
  if (inside(real_exe, real_target)) return Check::Fail;
  return Check::Add;
}

// Opens the parent and removes the folder by name inside it. The last fstatat must fail with
// ENOENT, so success means the name is really gone, not merely that the removal calls passed.
bool remove_target(const fs::path& target) {
  Fd parent(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.get() < 0) return false;
  std::string name = target.filename().string();
  if (!remove_tree(parent.get(), name.c_str())) return false;
  struct stat st {};
  return ::fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// Removal starts only after every root has passed its check, so a Fail on the second root leaves
// the first untouched. With both folders absent the list is empty and the result is true.
bool wipe(const std::string& identifier, const CleanupEnvironment& env) {
  auto roaming = env.roaming_root();
  auto local = env.local_root();
  if (!roaming || !local) return false;
  auto executable = env.executable();
  if (!executable) return false;
  std::vector<fs::path> targets;
  for (const fs::path& root : {*roaming, *local}) {
    fs::path target;
    switch (check_target(root, identifier, *executable, target)) {
      case Check::Fail:
        return false;
      case Check::Skip:
        break;
      case Check::Add:
        // When both roots yield the same path it is kept once; a second pass would fail to open
        // the folder already removed.
        bool seen = false;
        for (const auto& t : targets) seen = seen || t == target;
        if (!seen) targets.push_back(target);
        break;
    }
  }
  for (const auto& t : targets)
    if (!remove_target(t)) return false;
  return true;
}

}  // namespace

// Supplies the base folders without the identifier, because check_target appends it.
CleanupEnvironment system_cleanup_environment() {
  CleanupEnvironment env;
  env.roaming_root = [] { return std::optional<fs::path>(platform::roaming_base()); };
  env.local_root = [] { return std::optional<fs::path>(platform::local_base()); };
  env.executable = [] { return platform::executable_path(); };
  env.acquire = [] { return protocol::acquire_single_instance({kClearLocalDataSwitch}); };
  return env;
}

void clear_local_data(const std::string& identifier, platform::Dialogs& dialogs, const CleanupEnvironment& env) {
  if (identifier != "com.kestrelvane.dashboard-mt5") {
    show(dialogs, kWrongBuild, BoxButtons::Ok, BoxIcon::Error, BoxAnswer::Ok);
    return;
  }
  // Outlives the loop on purpose: releasing it before wipe ends would give up the single-instance
  // hold during the removal.
  std::optional<protocol::PrimaryInstance> held;
  while (!held) {
    // Tried anew after each Retry; any other answer to the box leaves with the data intact.
    auto result = env.acquire();
    if (auto* primary = std::get_if<protocol::PrimaryInstance>(&result)) {
      held = std::move(*primary);
    } else if (std::holds_alternative<protocol::MutexFailed>(result)) {
      show(dialogs, kCannotCheck, BoxButtons::Ok, BoxIcon::Error, BoxAnswer::Ok);
      return;
    } else if (show(dialogs, kStillRunning, BoxButtons::RetryCancel, BoxIcon::Warning, BoxAnswer::Cancel) !=
               BoxAnswer::Retry) {
      return;
    }
  }
  // Asked only once the hold is obtained; No is the default button, and anything but Yes ends
  // without deleting.
  if (show(dialogs, kConfirm, BoxButtons::YesNo, BoxIcon::Warning, BoxAnswer::No) != BoxAnswer::Yes) return;
  bool ok = wipe(identifier, env);
  if (ok)
    show(dialogs, kDone, BoxButtons::Ok, BoxIcon::Information, BoxAnswer::Ok);
  else
    show(dialogs, kFailed, BoxButtons::Ok, BoxIcon::Error, BoxAnswer::Ok);
}

namespace {

// Passes exactly two arguments, the path and the switch, as is_wipe_command_line demands. True
// means only that the process started, not that data was erased.
bool spawn_cleanup(const fs::path& exe) {
  std::string program = exe.string();
  std::string flag = kClearLocalDataSwitch;
  char* argv[] = {program.data(), flag.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Nobody waits for the wipe; this thread only collects its exit status so that it does not
  // linger as a zombie.
  try {
    // `pid` is captured by value because the detached thread outlives this call.
    std::thread([pid] {
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
  }
  // Still true when no thread could be created, since the child is already running.
  return true;
}

CleanupLauncher& launcher() {
  static CleanupLauncher l = spawn_cleanup;
  return l;
}

}  // namespace

void set_cleanup_launcher(CleanupLauncher l) {
  launcher() = std::move(l);
}

// Success is answered as soon as the new process starts; the user's decision and the result appear
// only in that process's boxes.
core::Answer open_local_cleanup(CommandContext& ctx) {
  if (ctx.window != "main") return core::Answer::error("main_window_required");
  auto exe = platform::executable_path();
  if (!exe) return core::Answer::error("cleanup_unavailable");
  if (!launcher()(*exe)) return core::Answer::error("cleanup_unavailable");
  return core::Answer::success(json::Json());
}

}  // namespace kv::lib
