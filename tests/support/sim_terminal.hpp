/*
 * Runs the simulator's init command to lay out a portable folder, spawns the executable whose path
 * init printed, and blocks until that process accepts a connection on its Unix socket. A
 * constructed object therefore has a terminal that has been reached once; a failure on the way is
 * thrown. The folder and path outlive the process, so a test can call stop and then start to
 * restart the terminal on the same folder. The process handle is shared by start, running and stop
 * without a lock.
 */
#pragma once
// A simulated terminal for host tests and benchmarks: a portable terminal folder made by
// kestrelvane-sim and its terminal64.exe process, which is killed with the object.
#include "core/json.hpp"
#include "session/child_process.hpp"
#include "session/runner.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace kv::test_support {

inline const std::filesystem::path kBinDir = KV_BIN_DIR;

class SimTerminal {
 public:
  // Initialises `folder` (portable, so nothing outside it is used) and starts its terminal.
  explicit SimTerminal(const std::filesystem::path& folder, int seed = 1) : folder_(folder) {
    session::ConnectorCommand init{(kBinDir / "kestrelvane-sim").native(),
                                   {"init", folder.native(), "--seed", std::to_string(seed), "--portable"}};
    auto out = session::run_connector(init, std::chrono::seconds(60), 65536);
    if (!out || out->exit_code != 0) throw std::runtime_error("kestrelvane-sim init failed");
    // Init prints the executable's path and a line ending, which is cut here: for
    // "/t/terminal64.exe\n" the last other character is at 16, so 17 characters stay. Output
    // without such a character gives npos + 1, which is 0, and so an empty path.
    path_ = out->output.substr(0, out->output.find_last_not_of("\r\n") + 1);
    start();
  }
  ~SimTerminal() { stop(); }
  SimTerminal(const SimTerminal&) = delete;
  SimTerminal& operator=(const SimTerminal&) = delete;

  // DIR/terminal64.exe, the text the host is given.
  const std::string& path() const { return path_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Replaces sim-control.json at once.
  void control(const json::Json& controls) const {
    auto tmp = folder_ / "sim-control.json.tmp";
    // The unnamed stream is closed at the end of this statement, so the text is written out before
    // the rename. The rename stays inside one folder, so a reader finds either the old file or the
    // new one, not a half-written one.
    std::ofstream(tmp) << controls.dump();
    std::filesystem::rename(tmp, folder_ / "sim-control.json");
  }

  void start() {
    auto spawned = session::ChildProcess::spawn({path_, {"/portable"}},
                                                {.pipe_stdin = false, .pipe_stdout = false, .pipe_stderr = false});
    if (!spawned) throw std::runtime_error("the simulated terminal did not start");
    process_.emplace(std::move(*spawned));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!listening()) {
      // Polling the process too ends the wait early when the terminal exits at once, instead of
      // using up the 20 seconds.
      if (std::chrono::steady_clock::now() > deadline || process_->poll() != session::ChildProcess::State::running) {
        throw std::runtime_error("the simulated terminal is not listening");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  bool running() { return process_ && process_->poll() == session::ChildProcess::State::running; }

  void stop() {
    // A test may stop the terminal itself; the destructor's later call then finds no process and
    // does nothing.
    if (!process_) return;
    process_->kill();
    process_->wait();
    process_.reset();
  }

 private:
  bool listening() const {
    std::string socket_path = (folder_ / "terminal.sock").native();
    sockaddr_un addr{};
    // The bound leaves room for the terminating zero that is copied below. With the 108 bytes
    // Linux gives sun_path, 107 characters fit: a folder of 93 characters plus "/terminal.sock".
    if (socket_path.size() >= sizeof addr.sun_path) throw std::runtime_error("terminal folder path too long");
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The connection is just a probe and is closed without sending anything. While the socket file
    // is missing or nobody accepts, connect fails and start tries again.
    bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
  }

  std::filesystem::path folder_;
  std::string path_;
  std::optional<session::ChildProcess> process_;
};

}  // namespace kv::test_support
