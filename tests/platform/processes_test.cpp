#include "platform/processes.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace kv::platform {
namespace {

namespace fs = std::filesystem;
using kv::test_support::TempDir;

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Processes : public ::testing::Test {
 protected:
  // Processes started detached come back to this one when their middle process ends, so that
  // the test can reap them instead of leaving them to an init that may not.
  void SetUp() override { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
  void TearDown() override {
    for (pid_t pid : started) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
  // A copy of sleep named terminal64.exe in `folder`.
  fs::path fake_terminal(const fs::path& folder) {
    fs::create_directories(folder);
    fs::path exe = folder / "terminal64.exe";
    fs::copy_file("/bin/sleep", exe);
    fs::permissions(exe, fs::perms::owner_all);
    return exe;
  }
  std::vector<pid_t> started;
  TempDir dir{"kv-processes"};
};

TEST_F(Processes, StartDetachedRunsInItsFolderWithoutStreamsInASessionOfItsOwn) {
  fs::path folder = dir.path / "with space";
  fs::create_directories(folder);
  // The arguments reach it as they are: no shell reads them.
  const std::vector<std::string> args = {"-c", "import pathlib, time; pathlib.Path('ready').touch(); time.sleep(30)",
                                         "$(touch injected)"};
  auto pid = start_detached("/usr/bin/python3", args, folder);
  ASSERT_TRUE(pid.has_value());
  started.push_back(*pid);
  const fs::path proc = "/proc/" + std::to_string(*pid);
  std::string expected_cmdline = "/usr/bin/python3";
  for (const auto& a : args) expected_cmdline += std::string(1, '\0') + a;
  expected_cmdline += std::string(1, '\0');
  auto open_fds = [&] {
    std::vector<std::string> fds;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(proc / "fd", ec)) fds.push_back(e.path().filename().native());
    std::sort(fds.begin(), fds.end());
    return fds;
  };
  const std::vector<std::string> standard = {"0", "1", "2"};
  // Once the interpreter has started and said so (it opens files of its own while it starts), only
  // the three standard streams are open: nothing of this process was inherited.
  for (int i = 0; i < 2000 && !fs::exists(folder / "ready"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(folder / "ready"));
  bool settled = false;
  for (int i = 0; i < 400 && !settled; ++i) {
    settled = slurp(proc / "cmdline") == expected_cmdline && open_fds() == standard;
    if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(slurp(proc / "cmdline"), expected_cmdline);
  EXPECT_EQ(open_fds(), standard);
  for (const char* fd : {"0", "1", "2"}) EXPECT_EQ(fs::read_symlink(proc / "fd" / fd), "/dev/null") << fd;
  EXPECT_EQ(fs::read_symlink(proc / "cwd"), folder);
  EXPECT_FALSE(fs::exists(folder / "injected"));
  // Fields after the name: state, ppid, pgrp, session. A session of its own, led by the middle
  // process that has ended, so it never takes a controlling terminal.
  std::string stat = slurp(proc / "stat");
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string state;
  pid_t ppid = 0, pgrp = 0, session = 0;
  rest >> state >> ppid >> pgrp >> session;
  EXPECT_NE(session, ::getsid(0));
  EXPECT_NE(pgrp, ::getpgrp());
  EXPECT_EQ(pgrp, session);
  EXPECT_NE(session, *pid);
}

TEST_F(Processes, StartDetachedReportsAProgramThatCannotRun) {
  EXPECT_FALSE(start_detached((dir.path / "missing").native(), {}, dir.path).has_value());
  EXPECT_FALSE(start_detached("/bin/true", {}, dir.path / "no such folder").has_value());
  auto not_executable = dir.path / "plain";
  std::ofstream(not_executable) << "text";
  EXPECT_FALSE(start_detached(not_executable.native(), {}, dir.path).has_value());
}

TEST_F(Processes, TheSystemListShowsAProcessWithItsImageAndCreationTime) {
  fs::path exe = fake_terminal(dir.path / "term");
  auto unix_intervals = [] {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count() + 11644473600LL) *
           10000000ULL;
  };
  const std::uint64_t before = unix_intervals();
  auto pid = start_detached(exe.native(), {"30"}, exe.parent_path());
  ASSERT_TRUE(pid.has_value());
  started.push_back(*pid);
  const std::uint64_t after = unix_intervals();

  ProcessSource& source = system_processes();
  // The new process may still be the copy of the middle process for a moment.
  bool listed = false;
  for (int i = 0; i < 1000 && !listed; ++i) {
    auto entries = source.list();
    ASSERT_TRUE(entries.has_value());
    listed = std::any_of(entries->begin(), entries->end(), [&](const ProcessEntry& e) {
      return e.pid == *pid && e.name == "terminal64.exe" && !e.ended;
    });
    if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(listed);
  auto image = source.image_path(*pid);
  ASSERT_TRUE(image.path.has_value());
  EXPECT_EQ(*image.path, fs::canonical(exe));
  auto created = source.creation_time(*pid);
  ASSERT_TRUE(created.has_value());
  // The boot time is known to the second.
  EXPECT_GE(*created + 20000000ULL, before);
  EXPECT_LE(*created, after + 20000000ULL);
  EXPECT_EQ(source.creation_time(*pid), created);

  // A close request for another image leaves it alone; for its own it ends it.
  EXPECT_TRUE(source.request_close(*pid, dir.path / "other" / "terminal64.exe"));
  EXPECT_EQ(::kill(*pid, 0), 0);
  EXPECT_TRUE(source.request_close(*pid, *image.path));
  int status = 0;
  ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  started.clear();
  EXPECT_FALSE(source.image_path(*pid).path.has_value());
  EXPECT_EQ(source.image_path(*pid).failure, ImageFailure::gone);
  EXPECT_TRUE(source.request_close(*pid, *image.path));  // gone: nothing to do
}

TEST_F(Processes, AnExecutableReplacedWhileItRunsKeepsItsPath) {
  fs::path exe = fake_terminal(dir.path / "updated");
  auto pid = start_detached(exe.native(), {"30"}, exe.parent_path());
  ASSERT_TRUE(pid.has_value());
  started.push_back(*pid);
  ProcessSource& source = system_processes();
  bool ran = false;
  for (int i = 0; i < 2000 && !ran; ++i) {
    auto image = source.image_path(*pid);
    ran = image.path == fs::canonical(exe);
    if (!ran) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(ran);
  const fs::path canonical = fs::canonical(exe);
  fs::remove(exe);
  EXPECT_EQ(source.image_path(*pid).path, canonical);
  fs::copy_file("/bin/sleep", exe);
  EXPECT_EQ(source.image_path(*pid).path, canonical);
  fs::remove_all(exe.parent_path());
  EXPECT_EQ(source.image_path(*pid).path, canonical);
}

TEST_F(Processes, CanonicalPaths) {
  fs::path exe = fake_terminal(dir.path / "real");
  fs::create_directory_symlink(dir.path / "real", dir.path / "link");
  EXPECT_EQ(canonical_path((dir.path / "link" / "terminal64.exe").native()), fs::canonical(exe));
  EXPECT_EQ(canonical_path((dir.path / "real" / ".." / "real" / "terminal64.exe").native()), fs::canonical(exe));
  EXPECT_FALSE(canonical_path((dir.path / "real" / "missing.exe").native()).has_value());
  EXPECT_FALSE(canonical_path(exe.native() + std::string(1, '\0') + "x").has_value());
  EXPECT_FALSE(canonical_path("").has_value());
}

}  // namespace
}  // namespace kv::platform
