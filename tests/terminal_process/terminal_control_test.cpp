/*
 * Exercises counting, closing and starting terminals. Counting and closing work on a fake process
 * table and need the same choice of entries, so one table serves both. Starting uses real
 * processes: a shell script named terminal64.exe records its arguments and working folder in a
 * file, which the test polls for. The start tests also build a cached account context first, to
 * see that a start attempt clears it even when the attempt fails.
 */
#include "session/account_context.hpp"
#include "session/terminal_processes.hpp"
#include "support/temp_dir.hpp"
#include "terminal_process/fake_processes.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace kv::session {
namespace {

namespace fs = std::filesystem;
using kv::platform::ImageFailure;
using kv::test_support::TempDir;
using kvtest::FakeProcesses;

using TerminalControl = kvtest::TerminalFolderTest;

TEST_F(TerminalControl, CountPassesOverWhatCannotBeRead) {
  FakeProcesses table;
  // Just pids 10 and 12 count. 11 has another image, 13 to 15 have none that can be read, 16 has
  // another name and 17 has ended. Unlike the status query, an own process that cannot be read
  // does not make the count fail.
  table.add(10, image).add(11, "/elsewhere/terminal64.exe").add(12, image);
  table.add_unreadable(13, ImageFailure::other_user).add_unreadable(14, ImageFailure::failed);
  table.add_unreadable(15, ImageFailure::gone).add(16, image, 0, "sleep");
  table.add(17, image);
  table.processes.back().ended = true;
  auto n = count_terminal_processes(path, table);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 2u);

  // close_ends is off, so the table is unchanged by the requests, and the two recorded pairs show
  // exactly which entries were asked to close.
  ASSERT_TRUE(close_terminal_processes(path, table).ok());
  ASSERT_EQ(table.closed.size(), 2u);
  EXPECT_EQ(table.closed[0], std::make_pair(pid_t{10}, image));
  EXPECT_EQ(table.closed[1], std::make_pair(pid_t{12}, image));
}

TEST_F(TerminalControl, CountFailsWhenItCannotTell) {
  FakeProcesses table;
  table.list_fails = true;
  EXPECT_EQ(count_terminal_processes(path, table).error(), "terminal_control_failed");
  EXPECT_EQ(close_terminal_processes(path, table).error(), "terminal_control_failed");
  FakeProcesses empty;
  // The table is readable and empty here, so the error comes from the path, which does not
  // resolve. The next check has an existing file and the same table and gives a plain 0.
  EXPECT_EQ(count_terminal_processes((dir.path / "gone" / "terminal64.exe").native(), empty).error(),
            "terminal_control_failed");
  EXPECT_EQ(*count_terminal_processes(path, empty), 0u);
}

TEST_F(TerminalControl, PortableBasesMustBeARealFolder) {
  fs::path f = dir.path / "p";
  fs::create_directories(f);
  EXPECT_FALSE(has_portable_bases(f));
  std::ofstream(f / "bases") << "file";
  EXPECT_FALSE(has_portable_bases(f));
  fs::remove(f / "bases");
  fs::create_directories(dir.path / "elsewhere");
  // The link leads to a real folder, so a check that follows links would accept it. The name must
  // itself be a folder, neither a file nor a link.
  fs::create_directory_symlink(dir.path / "elsewhere", f / "bases");
  EXPECT_FALSE(has_portable_bases(f));
  fs::remove(f / "bases");
  fs::create_directory(f / "bases");
  EXPECT_TRUE(has_portable_bases(f));
  EXPECT_FALSE(has_portable_bases(dir.path / "missing"));
}

class StartTerminal : public ::testing::Test {
 protected:
  // The started programs come back to this process to be reaped.
  void SetUp() override { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
  void TearDown() override {
    // Reaps the children that have already exited. WNOHANG makes waitpid return 0 when the rest
    // are still running and -1 when there are none, so the loop ends without blocking.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // A terminal64.exe that writes its arguments and folder.
  std::string recording_terminal(const std::string& name, bool bases) {
    fs::path folder = dir.path / name;
    fs::create_directories(folder);
    if (bases) fs::create_directory(folder / "bases");
    fs::path exe = folder / "terminal64.exe";
    // The script writes the argument count and the arguments, then its folder, then "done" as the
    // end mark. The relative name "seen" lands beside the executable only if the terminal was
    // started in its own folder.
    std::ofstream(exe) << "#!/bin/sh\necho \"$# $*\" > seen; pwd >> seen; echo done >> seen\n";
    fs::permissions(exe, fs::perms::owner_all);
    return exe.native();
  }

  std::string seen(const std::string& terminal) {
    fs::path file = fs::path(terminal).parent_path() / "seen";
    // The script runs on its own time, so its file may be missing or incomplete at first. 2000
    // tries with pauses of 5 ms wait about 10 seconds before giving up.
    for (int i = 0; i < 2000; ++i) {
      std::ifstream in(file);
      std::stringstream s;
      s << in.rdbuf();
      if (s.str().find("done") != std::string::npos) return s.str();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "(nothing)";
  }

  TempDir dir{"kv-start"};
};

// Automatic mode follows the bases folder: present means portable, absent means not. The other two
// modes are paired with the opposite folder state, to show that they ignore it.
TEST_F(StartTerminal, StartsInItsFolderPortableWhereTheModeSays) {
  struct Case {
    const char* name;
    bool bases;
    PortableMode mode;
    bool portable;
  } cases[] = {{"never", true, PortableMode::never, false},
               {"always", false, PortableMode::always, true},
               {"auto-bases", true, PortableMode::automatic, true},
               {"auto-plain", false, PortableMode::automatic, false}};
  for (const auto& c : cases) {
    std::string exe = recording_terminal(c.name, c.bases);
    ASSERT_TRUE(start_terminal(exe, c.mode).ok()) << c.name;
    std::string folder = fs::path(exe).parent_path().native();
    // Without arguments the script still prints the space between "$#" and "$*", hence "0 " with a
    // trailing blank.
    EXPECT_EQ(seen(exe), std::string(c.portable ? "1 /portable\n" : "0 \n") + folder + "\ndone\n") << c.name;
  }
}

TEST_F(StartTerminal, ClearsTheContextFirstAndReportsWhatCannotStart) {
  json::Json identity = {{"terminalPath", "/x/terminal64.exe"},
                         {"login", 5},
                         {"server", "S"},
                         {"company", "C"},
                         {"currency", "USD"},
                         {"accountEnvironment", "Demo"},
                         {"connectionStatus", "connected"},
                         {"demo", true}};
  ASSERT_TRUE(build_account_context(identity).ok());
  // A bare file name is not an absolute path and fails before anything is started, yet the context
  // built above must be gone afterwards.
  EXPECT_EQ(start_terminal("terminal64.exe", PortableMode::automatic).error(), "terminal_path_invalid");
  EXPECT_FALSE(cached_context_login().has_value());

  ASSERT_TRUE(build_account_context(identity).ok());
  fs::path plain = dir.path / "plain" / "terminal64.exe";
  fs::create_directories(plain.parent_path());
  std::ofstream(plain) << "not a program";
  // The path passes the checks, but the file has no execute permission, so the failure comes from
  // the start itself. The context was built again to show that it is cleared on this route too.
  EXPECT_EQ(start_terminal(plain.native(), PortableMode::never).error(), "terminal_start_failed");
  EXPECT_FALSE(cached_context_login().has_value());
}

}  // namespace
}  // namespace kv::session
