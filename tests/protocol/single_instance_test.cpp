#include "protocol/single_instance.hpp"
#include "platform/headless/headless_shell.hpp"
#include "platform/paths.hpp"
#include "protocol/exit_state.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

namespace kv::protocol {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/kv-protocol-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

// Short waits: a test never needs the real two seconds.
const HandoffTimings kQuick{300ms, 300ms, 300ms};

TEST(LaunchRequest, NoArgumentsAsksForFocus) {
  EXPECT_EQ(launch_request({}), LaunchRequest::Focus);
  EXPECT_EQ(launch_request({""}), LaunchRequest::Invalid);
  EXPECT_EQ(launch_request({"--clear-local-data"}), LaunchRequest::Invalid);
}

TEST(SingleInstance, OneHolderAtATime) {
  TempDir dir;
  auto paths = InstancePaths::in(dir.path);
  auto first = acquire_single_instance({"--x"}, paths, kQuick);
  ASSERT_TRUE(std::holds_alternative<PrimaryInstance>(first));
  EXPECT_EQ((fs::status(paths.lock).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
  // A launch with an argument sends nothing and writes nothing.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(std::holds_alternative<OtherInstance>(acquire_single_instance({"--x"}, paths, kQuick)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Without a server a focus launch gives up and says so.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(std::holds_alternative<OtherInstance>(acquire_single_instance({}, paths, kQuick)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "protocol handoff: primary receipt not confirmed\n");
  first = OtherInstance{};  // drops the lock
  EXPECT_TRUE(std::holds_alternative<PrimaryInstance>(acquire_single_instance({}, paths, kQuick)));
}

TEST(SingleInstance, LockThatCannotBeTakenIsAMutexFailure) {
  TempDir dir;
  auto missing = InstancePaths::in(dir.path / "no-such-folder");
  auto r = acquire_single_instance({}, missing, kQuick);
  ASSERT_TRUE(std::holds_alternative<MutexFailed>(r));
  EXPECT_EQ(std::get<MutexFailed>(r).error, "single_instance_mutex_failed");
  // A link planted at the lock's name is not followed.
  auto paths = InstancePaths::in(dir.path);
  fs::create_symlink(dir.path / "elsewhere", paths.lock);
  EXPECT_TRUE(std::holds_alternative<MutexFailed>(acquire_single_instance({}, paths, kQuick)));
  EXPECT_FALSE(fs::exists(dir.path / "elsewhere"));
}

TEST(RuntimeFolder, OnlyAPrivateFolderOfTheUserIsTrusted) {
  TempDir dir;
  std::string error;
  ::chmod(dir.path.c_str(), 0700);
  EXPECT_TRUE(platform::private_dir(dir.path, &error)) << error;
  ::chmod(dir.path.c_str(), 0755);
  EXPECT_FALSE(platform::private_dir(dir.path, &error));
  EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
  ::chmod(dir.path.c_str(), 0700);
  fs::create_symlink(dir.path, dir.path / "link");
  EXPECT_FALSE(platform::private_dir(dir.path / "link", &error));
  EXPECT_FALSE(platform::private_dir(dir.path / "missing", &error));
}

// Another user can create files in a shared folder, and so hold the lock or the socket's name.
TEST(RuntimeFolder, ASharedRuntimeFolderIsNeverUsed) {
  TempDir dir;
  const char* was = std::getenv("XDG_RUNTIME_DIR");
  std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  ::setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
  ::chmod(dir.path.c_str(), 0700);
  EXPECT_EQ(platform::runtime_dir(), std::optional<fs::path>(dir.path));
  ::chmod(dir.path.c_str(), 01777);
  std::string error;
  EXPECT_EQ(platform::runtime_dir(&error), std::nullopt);
  EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
  // The program then does not start, rather than take a lock an instance started with a sound
  // value would not see.
  auto r = acquire_single_instance({});
  ASSERT_TRUE(std::holds_alternative<MutexFailed>(r));
  EXPECT_EQ(std::get<MutexFailed>(r).error, "single_instance_mutex_failed");
  if (saved)
    ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

// A running instance: the hand-off server and a headless main thread.
struct Running {
  TempDir dir;
  InstancePaths paths = InstancePaths::in(dir.path);
  std::shared_ptr<platform::HeadlessShell> shell =
      std::make_shared<platform::HeadlessShell>(platform::PermissionTable{}, nullptr, nullptr);
  std::thread main_thread;
  Running() {
    auto primary = acquire_single_instance({}, paths, kQuick);
    start_protocol_listener(std::move(std::get<PrimaryInstance>(primary)), shell, kQuick);
    main_thread = std::thread([this] { shell->run(); });
    for (int i = 0; i < 500 && !fs::exists(paths.socket); ++i) std::this_thread::sleep_for(2ms);
  }
  ~Running() {
    shell->exit(0);
    main_thread.join();
  }
  // Runs `fn` on the main thread and waits for it.
  template <class F>
  void on_main(F fn) {
    std::promise<void> done;
    shell->post_main([&] {
      fn();
      done.set_value();
    });
    done.get_future().wait();
  }
  platform::HeadlessWindow& main_window() { return static_cast<platform::HeadlessWindow&>(*shell->window("main")); }
};

int connect_to(const fs::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(Handoff, FocusBringsTheMainWindowForward) {
  Running app;
  EXPECT_EQ(fs::status(app.paths.socket).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  app.on_main([&] {
    app.main_window().visible = false;
    app.main_window().minimized = true;
    app.main_window().focused = false;
  });
  testing::internal::CaptureStderr();
  EXPECT_TRUE(send_focus_request(app.paths, kQuick));
  std::string line = "protocol dispatch: window_stage=focused controller_stage=not_requested\n";
  app.on_main([] {});  // the dispatch was posted before the receipt, so it has run by now
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  app.on_main([&] {
    EXPECT_TRUE(app.main_window().visible);
    EXPECT_FALSE(app.main_window().minimized);
    EXPECT_TRUE(app.main_window().focused);
  });
  // The server takes the next client after the first.
  EXPECT_TRUE(send_focus_request(app.paths, kQuick));
}

TEST(Handoff, OtherWordsGetNoAnswer) {
  Running app;
  for (const std::string& word : {std::string("FOCUS"), std::string("focus\n"), std::string("focu"),
                                  std::string(65, 'f'), std::string("focus\0", 6)}) {
    int fd = connect_to(app.paths.socket);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, word.data(), word.size(), MSG_NOSIGNAL), static_cast<ssize_t>(word.size()));
    // The server drops the client without a word.
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1) << word;
    char buf[16];
    EXPECT_EQ(::recv(fd, buf, sizeof buf, 0), 0) << word;
    ::close(fd);
  }
  app.on_main([&] { EXPECT_TRUE(app.main_window().focused); });
  EXPECT_TRUE(send_focus_request(app.paths, kQuick));
}

// Last in this file: the exit flag never goes back.
TEST(Handoff, NothingHappensOnceTheExitHasStarted) {
  Running app;
  app.on_main([&] { app.main_window().visible = false; });
  mark_exit_started();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(send_focus_request(app.paths, kQuick));  // still acknowledged
  app.on_main([] {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  app.on_main([&] { EXPECT_FALSE(app.main_window().visible); });
}

}  // namespace
}  // namespace kv::protocol
