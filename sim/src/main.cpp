// kestrelvane-sim: creates simulated terminal folders. The same program is the terminal when it
// runs under the name terminal64.exe (the copy that `init` puts into the folder).
#include <fcntl.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "scenario.hpp"
#include "server.hpp"
#include "terminal_files.hpp"
#include "world.hpp"

namespace fs = std::filesystem;
using namespace kv::sim;

namespace {

// Returns the exit status for bad arguments, so a command can end with "return usage()". Failures
// after the arguments were accepted give 1.
int usage() {
  std::fprintf(stderr,
               "usage:\n"
               "  kestrelvane-sim init DIR [--seed N] [--portable]   create a terminal folder\n"
               "  kestrelvane-sim refresh DIR                        put the current terminal program into DIR\n"
               "  kestrelvane-sim passwd DIR LOGIN SERVER            set an account's password (read from stdin)\n"
               "DIR/terminal64.exe then runs the terminal (add /portable for portable mode); SIGTERM ends it.\n");
  return 2;
}

// The casts matter because std::tolower is undefined for negative values, which a plain char above
// 127 can be.
bool lower_equals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Copies the running program to DIR/terminal64.exe through a temporary file, so a terminal that
// runs from the old copy keeps its image.
bool install_binary(const fs::path& dir, std::string* error) {
  auto self = kv::core::files::read_regular_file("/proc/self/exe", 512u << 20);
  if (self.status != kv::core::files::ReadStatus::ok) {
    // /proc/self/exe is a link; read what it names.
    std::error_code ec;
    fs::path target = fs::read_symlink("/proc/self/exe", ec);
    self = kv::core::files::read_regular_file(target, 512u << 20);
    if (ec || self.status != kv::core::files::ReadStatus::ok) {
      *error = "cannot read the program file";
      return false;
    }
  }
  // The temporary file lies in the target folder and so normally on the same file system, which a
  // rename needs. A leftover of an interrupted run is removed first.
  fs::path temp = dir / ".terminal64.exe.tmp";
  ::unlink(temp.c_str());
  if (!kv::core::files::replace_file(dir / "terminal64.exe", temp, self.bytes, error)) return false;
  // The new file must be executable to be started as the terminal; these bits are mode 755.
  fs::permissions(dir / "terminal64.exe", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
  return true;
}

// Tries to connect instead of looking for the socket file, since that file can outlive its
// process. A leftover socket refuses the connection and counts as not running.
bool running(const fs::path& dir) {
  std::string path = (dir / "terminal.sock").string();
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A socket address holds only a short path. When the path with its closing zero does not fit, no
  // connection can be tried, and the mere presence of the file counts as running.
  if (path.size() >= sizeof addr.sun_path) {
    ::close(s);
    return fs::exists(dir / "terminal.sock");
  }
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  bool alive = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(s);
  return alive;
}

// Checks everything that can be refused before it touches the disk, then writes the program, the
// world and the data folder in that order. A failure part-way leaves what was already written.
int init(const std::vector<std::string>& args) {
  fs::path dir;
  std::uint64_t seed = 1;
  bool portable = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--portable") {
      // Options and the folder may come in any order. A second folder, an unknown option or a
      // --seed without a value ends in the usage text.
      portable = true;
    } else if (args[i] == "--seed" && i + 1 < args.size()) {
      const std::string& t = args[++i];
      auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), seed);
      // The number must fill the whole argument: "12x" stops at the x and is refused, as are "-1"
      // and values beyond 64 bits.
      if (ec != std::errc() || p != t.data() + t.size()) {
        std::fprintf(stderr, "kestrelvane-sim: --seed needs a whole number from 0 to 2^64-1\n");
        return 2;
      }
    } else if (dir.empty() && !args[i].starts_with("--")) {
      dir = args[i];
    } else {
      return usage();
    }
  }
  if (dir.empty()) return usage();
  dir = fs::absolute(dir).lexically_normal();
  // A trailing slash leaves an empty last component: "/tmp/sim/" becomes "/tmp/sim" here.
  if (dir.has_filename() == false) dir = dir.parent_path();
  std::error_code ec;
  // Either file alone is enough to refuse, so a folder left half-made by a failed init has to be
  // cleared before another try.
  if (fs::exists(dir / "terminal64.exe", ec) || fs::exists(dir / "simulator.json", ec)) {
    std::fprintf(stderr, "kestrelvane-sim: %s already holds a terminal\n", dir.c_str());
    return 1;
  }
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "kestrelvane-sim: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  std::string error;
  if (!install_binary(dir, &error)) {
    std::fprintf(stderr, "kestrelvane-sim: %s\n", error.c_str());
    return 1;
  }
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // The scenario takes the current time in milliseconds as well as the seed, so the seed is not
  // its only input.
  Scenario sc = default_scenario(seed, now);
  if (portable) fs::create_directories(dir / "bases", ec);
  fs::path data = data_folder(dir, portable);
  // The first step that fails stops the chain, and error then holds that step's message. The world
  // goes beside the program, while logins and settings go into the data folder, which must be
  // prepared before them.
  if (!save_world(dir / "simulator.json", sc.world, &error) || !prepare_data_folder(dir, data, portable, &error) ||
      !save_stored_logins(data, sc.stored, &error) || !save_settings(data, sc.settings, &error)) {
    std::fprintf(stderr, "kestrelvane-sim: %s\n", error.c_str());
    return 1;
  }
  // Only the path of the program goes to standard output and errors go to standard error, so a
  // script can capture the path and start it.
  std::printf("%s\n", (dir / "terminal64.exe").c_str());
  return 0;
}

// Replaces the program alone; the world, logins and settings are left as they are. The world file
// is what marks a folder as a terminal's.
int refresh(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage();
  fs::path dir = fs::absolute(args[0]).lexically_normal();
  if (!fs::exists(dir / "simulator.json")) {
    std::fprintf(stderr, "kestrelvane-sim: %s is not a terminal folder\n", dir.c_str());
    return 1;
  }
  std::string error;
  if (!install_binary(dir, &error)) {
    std::fprintf(stderr, "kestrelvane-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", (dir / "terminal64.exe").c_str());
  return 0;
}

// Loads the whole world, changes the hash of one account and writes the whole world back.
int passwd(const std::vector<std::string>& args) {
  if (args.size() != 3) return usage();
  fs::path dir = fs::absolute(args[0]).lexically_normal();
  std::uint64_t login = 0;
  auto [p, ec] = std::from_chars(args[1].data(), args[1].data() + args[1].size(), login);
  if (ec != std::errc() || p != args[1].data() + args[1].size()) return usage();
  // The save below rewrites the complete file, so a terminal working on it at the same time could
  // lose changes or overwrite the new password.
  if (running(dir)) {
    std::fprintf(stderr, "kestrelvane-sim: stop the terminal first\n");
    return 1;
  }
  std::string error;
  auto world = load_world(dir / "simulator.json", &error);
  if (!world) {
    std::fprintf(stderr, "kestrelvane-sim: %s\n", error.c_str());
    return 1;
  }
  // The account is found by login and server together. The pointer leads into the loaded world, so
  // the hash set through it is part of what save_world writes.
  Account* a = world->account(login, args[2]);
  if (a == nullptr) {
    std::fprintf(stderr, "kestrelvane-sim: no account %s on %s\n", args[1].c_str(), args[2].c_str());
    return 1;
  }
  std::string password;
  // Standard input keeps the password out of the process list. Only the first line counts; getline
  // drops the newline, and the carriage return of a Windows line ending is removed next. End of
  // input gives an empty password, which is refused.
  std::getline(std::cin, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) {
    std::fprintf(stderr, "kestrelvane-sim: empty password\n");
    return 1;
  }
  a->password_hash = hash_secret(password);
  if (!save_world(dir / "simulator.json", *world, &error)) {
    std::fprintf(stderr, "kestrelvane-sim: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Sodium must be initialised before the terminal or a command uses it; a negative result is
// failure, while 1 only means it was done before.
int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  std::string_view self = argc > 0 ? argv[0] : "";
  auto slash = self.rfind('/');
  if (slash != std::string_view::npos) self.remove_prefix(slash + 1);
  std::error_code ec;
  std::string image = fs::read_symlink("/proc/self/exe", ec).filename().string();
  // Either name makes this the terminal. The caller chooses argv[0], so a copy started under
  // another name is still known by its file, and a link named terminal64.exe works through
  // argv[0].
  if (lower_equals(self, "terminal64.exe") || (!ec && lower_equals(image, "terminal64.exe"))) {
    return terminal_main(argc, argv);
  }
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  // At least two arguments are certain here, so the range starts no later than its end.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (cmd == "init") return init(args);
  if (cmd == "refresh") return refresh(args);
  if (cmd == "passwd") return passwd(args);
  return usage();
}
