/*
 * Checks how one terminal's state is derived from a process table, and which paths are accepted as
 * naming a terminal. Each table case fills a FakeProcesses, asks about the executable in folder a
 * and compares the answer. An empty optional means that the state cannot be told, which is kept
 * apart from a definite "stopped". The last tests pin the JSON form of the answer and the name
 * comparison.
 */
#include "terminal_process/observe.hpp"

#include "session/terminal_processes.hpp"
#include "terminal_process/fake_processes.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace kv::terminal_process {
namespace {

namespace fs = std::filesystem;
using kv::platform::ImageFailure;
using kvtest::FakeProcesses;

// Adds a second real executable with the same file name in folder b, so that cases can show that
// the resolved path decides and not the name alone. The base class has made the temporary folder
// by the time this member is initialised.
class Observe : public kvtest::TerminalFolderTest {
 protected:
  fs::path other = fs::canonical(kvtest::make_terminal_file(dir.path / "b"));
};

TEST_F(Observe, AnswersFromTheProcessTable) {
  struct Case {
    const char* what;
    std::function<void(FakeProcesses&, const fs::path& image, const fs::path& other)> setup;
    std::optional<TerminalProcessStatus> expected;
  };
  // A default TerminalProcessStatus expects "not running"; nullopt expects no answer. Two live
  // instances, or an own process whose image cannot be read, give no answer because the one pid to
  // report would be a guess.
  const Case cases[] = {
      {"nothing runs", [](auto&, auto&, auto&) {}, TerminalProcessStatus{}},
      {"one instance", [](auto& t, auto& i, auto&) { t.add(40, i, 1234); }, TerminalProcessStatus{true, 40, 1234}},
      {"another folder's terminal does not count", [](auto& t, auto& i, auto& o) { t.add(7, o, 1).add(40, i, 99); },
       TerminalProcessStatus{true, 40, 99}},
      {"only another folder's terminal", [](auto& t, auto&, auto& o) { t.add(7, o, 1); }, TerminalProcessStatus{}},
      {"two instances of one executable", [](auto& t, auto& i, auto&) { t.add(40, i, 1).add(41, i, 2); }, std::nullopt},
      {"another user's process is passed over",
       [](auto& t, auto& i, auto&) { t.add_unreadable(5, ImageFailure::other_user).add(40, i, 3); },
       TerminalProcessStatus{true, 40, 3}},
      {"a process that ended meanwhile is passed over",
       [](auto& t, auto& i, auto&) { t.add_unreadable(5, ImageFailure::gone).add(40, i, 3); },
       TerminalProcessStatus{true, 40, 3}},
      {"an own process that cannot be read",
       [](auto& t, auto& i, auto&) { t.add(40, i, 3).add_unreadable(5, ImageFailure::failed); }, std::nullopt},
      {"a zombie has ended",
       [](auto& t, auto& i, auto&) {
         // Both entries have the same image, so counting the ended one would make two instances
         // and no answer. Leaving it out gives pid 40.
         t.add(39, i, 1);
         t.processes.back().ended = true;
         t.add(40, i, 2);
       },
       TerminalProcessStatus{true, 40, 2}},
      {"the name is compared without ASCII case", [](auto& t, auto& i, auto&) { t.add(40, i, 5, "TERMINAL64.EXE"); },
       TerminalProcessStatus{true, 40, 5}},
      {"other names are never looked at",
       [](auto& t, auto& i, auto&) {
         // An unreadable own process would spoil the answer if it were considered, as an earlier
         // case shows. The name must therefore be checked before the image; the other two names
         // are one character short and one too long.
         t.add_unreadable(3, ImageFailure::failed, "bash")
             .add(4, i, 1, "terminal64.ex")
             .add(5, i, 1, "xterminal64.exe");
       },
       TerminalProcessStatus{}},
      {"no creation time",
       [](auto& t, auto& i, auto&) {
         // The time is removed after adding, because add always stores one. A missing time differs
         // from a time of 0 and leaves the answer empty.
         t.add(40, i, 0);
         t.processes.back().created.reset();
       },
       std::nullopt},
      {"the list cannot be read", [](auto& t, auto&, auto&) { t.list_fails = true; }, std::nullopt},
  };
  for (const auto& c : cases) {
    FakeProcesses table;
    c.setup(table, image, other);
    auto got = observe_terminal_process(path, table);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
    // The line above has already compared whether there is an answer, so without one there are no
    // fields to look at.
    if (!got) continue;
    EXPECT_EQ(got->running, c.expected->running) << c.what;
    EXPECT_EQ(got->pid, c.expected->pid) << c.what;
    EXPECT_EQ(got->created, c.expected->created) << c.what;
  }
}

TEST_F(Observe, OnlyANameAndPathThatResolveToTerminal64) {
  FakeProcesses table;
  table.add(40, image, 8);
  fs::create_directory_symlink(dir.path / "a", dir.path / "via-link");
  std::ofstream(dir.path / "a" / "terminal.exe") << "x";
  fs::create_symlink(dir.path / "a" / "terminal.exe", dir.path / "b" / "named-link");
  fs::create_directories(dir.path / "c");
  // The link has the right name but resolves to terminal.exe, so a check of the given name alone
  // would accept it.
  fs::create_symlink(dir.path / "a" / "terminal.exe", dir.path / "c" / "terminal64.exe");
  fs::create_directories(dir.path / "d");
  std::ofstream(dir.path / "d" / "TERMINAL64.EXE") << "x";

  // Through a linked folder the same executable is found.
  auto linked = observe_terminal_process((dir.path / "via-link" / "terminal64.exe").native(), table);
  ASSERT_TRUE(linked.has_value());
  EXPECT_TRUE(linked->running);
  EXPECT_EQ(linked->pid, 40);
  // Capital letters in the name are accepted.
  auto capital = observe_terminal_process((dir.path / "d" / "TERMINAL64.EXE").native(), table);
  ASSERT_TRUE(capital.has_value());
  // The file in folder d is a valid terminal, but the table holds just the one from folder a, so
  // the answer is "not running" and not an error.
  EXPECT_FALSE(capital->running);

  // In order: a relative path, another file name, a folder that does not exist, the link that
  // resolves to another name, and an empty path.
  for (const std::string& bad :
       {std::string("a/terminal64.exe"), (dir.path / "a" / "terminal.exe").native(),
        (dir.path / "e" / "terminal64.exe").native(), (dir.path / "c" / "terminal64.exe").native(), std::string()}) {
    EXPECT_FALSE(observe_terminal_process(bad, table).has_value()) << bad;
  }
}

TEST(ObserveAnswer, StoppedAndRunningRecords) {
  EXPECT_EQ(json::dump(status_json({})), R"({"status":"stopped"})");
  // The creation time is written as a string because 133497123456789012 is above 2^53
  // (9007199254740992), where a reader that keeps numbers as doubles would round it.
  EXPECT_EQ(json::dump(status_json({true, 4242, 133497123456789012ULL})),
            R"({"created":"133497123456789012","pid":4242,"status":"running"})");
}

TEST(TerminalName, ExactlyTerminal64IgnoringAsciiCase) {
  EXPECT_TRUE(session::is_terminal64_name("terminal64.exe"));
  EXPECT_TRUE(session::is_terminal64_name("Terminal64.EXE"));
  EXPECT_FALSE(session::is_terminal64_name("terminal64.exe "));
  EXPECT_FALSE(session::is_terminal64_name("terminal64"));
  // The last character is a two-byte UTF-8 letter, which ignoring ASCII case must not turn into
  // "e".
  EXPECT_FALSE(session::is_terminal64_name("terminal64.ex\xC3\xA9"));
  EXPECT_FALSE(session::is_terminal64_name(""));
}

}  // namespace
}  // namespace kv::terminal_process
