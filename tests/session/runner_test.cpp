/*
 * Runs `run_connector` against real child processes and checks what it returns, drops, kills and
 * traces. The children are either the Python fixture, which prints or exits as its arguments say,
 * or short shell scripts that leave processes behind and write their pids to a file in a temporary
 * folder. The test reads those pids after the run and looks at what is still alive. The trace
 * variable, the captured standard error and the SIGCHLD setting belong to the whole test process,
 * so a case that changes one puts it back before its checks. The last cases cover finding the
 * script and the interpreter, and the label used in trace lines.
 */
#include "session/runner.hpp"

#include "session/fixture.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <regex>
#include <sstream>

namespace {

using namespace kv::session;
using namespace std::chrono_literals;
using kvtest::python_fixture;

TEST(RunConnector, OutputUpToTheCapIsKeptWholeAndOneByteMoreIsRefused) {
  // A Linux pipe holds 64 KiB by default, so the child can write 200000 bytes and exit only if the
  // runner reads while the child is still running.
  constexpr std::size_t cap = 200000;  // well past a pipe's buffer
  auto exact = run_connector(python_fixture("runner_child.py", {"stdout", std::to_string(cap)}), 20s, cap);
  ASSERT_TRUE(exact.ok()) << exact.error();
  EXPECT_EQ(exact->exit_code, 0);
  EXPECT_EQ(exact->output, std::string(cap, 'x'));

  // One byte past the cap turns the whole run into an error; a shortened output is not handed back
  // as if it were complete.
  auto over = run_connector(python_fixture("runner_child.py", {"stdout", std::to_string(cap + 1)}), 20s, cap);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "connector_output_too_large");
}

TEST(RunConnector, StandardErrorPastItsCapIsDrainedAndDropped) {
  // The child writes 10 MiB to standard error. If the runner stopped reading at its cap, the pipe
  // would fill, the child would block and the run would end in a time-out instead of this reply.
  auto run = run_connector(python_fixture("runner_child.py", {"stderr", std::to_string(10 * 1024 * 1024)}), 20s,
                           kTradeOutputCap);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->output, "{\"ok\":true}");
}

TEST(RunConnector, ANonZeroExitCodeComesBackWithTheOutput) {
  // A non-zero exit is not an error of the runner: the result is ok, and the caller judges exit
  // code and output together.
  auto run = run_connector(python_fixture("runner_child.py", {"exit", "3"}), 20s, kTradeOutputCap);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->exit_code, 3);
  EXPECT_EQ(run->output, "{\"ok\":false}");
}

TEST(RunConnector, AChildPastTheTimeOutIsKilledWithItsChildren) {
  kvtest::TempDir dir;
  // With `sh -c`, the argument after the script text becomes $0 and the next one $1, so
  // "hang_connector.py" only gives the trace its label and $1 is this file. The shell writes a
  // .tmp file and renames it, so the file is either absent or holds both pids.
  auto pids_file = dir.path() / "pids";
  ::setenv("KESTRELVANE_TRACE", "1", 1);
  testing::internal::CaptureStderr();
  auto started = std::chrono::steady_clock::now();
  // A shell that starts a child in its own process group and then waits forever.
  ConnectorCommand hang{"/bin/sh",
                        {"-c", "sleep 600 & echo $$ $! > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; wait", "hang_connector.py",
                         pids_file.native()}};
  auto run = run_connector(hang, 500ms, kTradeOutputCap);
  auto took = std::chrono::steady_clock::now() - started;
  std::string trace = testing::internal::GetCapturedStderr();
  ::unsetenv("KESTRELVANE_TRACE");

  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error(), "connector_timeout");
  EXPECT_GE(took, 500ms);
  std::istringstream pids(kvtest::read_file(pids_file));
  pid_t child = 0, grandchild = 0;
  ASSERT_TRUE(pids >> child >> grandchild) << "the child never started its own child";
  // The shell is the runner's own child and must be gone when the run returns. The sleep gets a
  // new parent when the shell dies and disappears once that parent has reaped it, so it is given
  // some time.
  EXPECT_TRUE(kvtest::process_gone(child));
  EXPECT_TRUE(kvtest::eventually([&] { return kvtest::process_gone(grandchild); }));
  std::string pid = std::to_string(child);
  EXPECT_TRUE(std::regex_search(trace, std::regex(R"(\[mt5 \d+\] start hang_connector\.py pid=)" + pid + "\n")))
      << trace;
  // The pattern accepts 500 to 999 or a number of four or more digits: "after 499 ms" fails,
  // "after 500 ms" and "after 1200 ms" pass.
  EXPECT_TRUE(std::regex_search(
      trace, std::regex(R"(\[mt5 \d+\] killed hang_connector\.py pid=)" + pid + R"( after ([5-9]\d{2}|\d{4,}) ms\n)")))
      << trace;
}

// A child may start a process of its own session that keeps the pipes open long after the child
// ended (as a terminal started by a connector might); the run ends with the child all the same.
TEST(RunConnector, AProcessTheChildLeftHoldingItsPipesIsNotWaitedFor) {
  kvtest::TempDir dir;
  struct Case {
    const char* script;
    std::chrono::milliseconds timeout;
    const char* error;  // nothing: the output
  } cases[] = {
      {"setsid sleep 60 & echo $! > \"$1\"; echo out", 20s, nullptr},
      {"setsid sleep 60 & echo $! > \"$1\"; echo out; sleep 60", 300ms, "connector_timeout"},
  };
  for (const auto& c : cases) {
    auto pid_file = dir.path() / "pid";
    // `setsid` moves the sleep out of the child's process group, so killing that group does not
    // reach it, and it keeps the output pipe open. A runner that waited for the end of the pipe
    // would hang for the full 60 seconds in both rows.
    auto run = run_connector({"/bin/sh", {"-c", c.script, "orphan", pid_file.native()}}, c.timeout, kTradeOutputCap);
    // The shell writes the pid before it prints "out", so the file is filled by the time a normal
    // run returns. `stoi` stops at the newline.
    pid_t orphan = std::stoi(kvtest::read_file(pid_file));
    EXPECT_FALSE(kvtest::process_gone(orphan)) << c.script;  // the run did not wait for it
    ::kill(orphan, SIGKILL);
    if (c.error) {
      ASSERT_FALSE(run.ok()) << c.script;
      EXPECT_EQ(run.error(), c.error);
    } else {
      ASSERT_TRUE(run.ok()) << run.error();
      EXPECT_EQ(run->output, "out\n");
    }
  }
}

TEST(RunConnector, WhenWaitingFailsWhatTheChildLeftRunningIsKilled) {
  // With SIGCHLD ignored the system reaps the child itself, so asking for its end fails.
  kvtest::TempDir dir;
  auto pid_file = dir.path() / "pid";
  ConnectorCommand leave{
      "/bin/sh",
      {"-c", "sleep 600 & echo $! > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"", "leave_connector.py", pid_file.native()}};
  // The setting applies to the whole process, so it is restored right after the run, before an
  // assertion can leave the test.
  auto previous = ::signal(SIGCHLD, SIG_IGN);
  auto run = run_connector(leave, 20s, kTradeOutputCap);
  ::signal(SIGCHLD, previous);
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error(), "connector_wait_failed");
  pid_t left = 0;
  ASSERT_TRUE(std::istringstream(kvtest::read_file(pid_file)) >> left);
  // The shell has already ended by itself and only its background sleep is left. The failed wait
  // must still lead to a kill of that sleep, or it would run on for 600 seconds.
  EXPECT_TRUE(kvtest::eventually([&] { return kvtest::process_gone(left); }));
}

TEST(RunConnector, TraceLinesOnlyWhileTracing) {
  auto command = python_fixture("runner_child.py", {"exit", "0"});
  ::unsetenv("KESTRELVANE_TRACE");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(run_connector(command, 20s, kTradeOutputCap).ok());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  ::setenv("KESTRELVANE_TRACE", "", 1);
  testing::internal::CaptureStderr();
  auto run = run_connector(command, 20s, kTradeOutputCap);
  std::string trace = testing::internal::GetCapturedStderr();
  ::unsetenv("KESTRELVANE_TRACE");
  ASSERT_TRUE(run.ok());
  // `regex_match` has to cover the whole captured text, so a third trace line or stray output
  // fails the test just as a missing line does.
  EXPECT_TRUE(
      std::regex_match(trace, std::regex(R"(\[mt5 \d+\] start runner_child\.py pid=(\d+)\n)"
                                         R"(\[mt5 \d+\] end runner_child\.py pid=\d+ code=Some\(0\) after \d+ ms\n)")))
      << trace;
}

TEST(RunConnector, AProgramThatCannotStart) {
  // A program that cannot be executed is an error of its own, not a run with some exit code, so
  // callers can tell that no script ran.
  auto run = run_connector(ConnectorCommand{"/nonexistent/python.exe", {"-B", "x.py"}}, 20s, kTradeOutputCap);
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error(), "connector_start_failed");
}

TEST(RunConnector, MissingScriptOrInterpreterIsReportedBeforeAnyStart) {
  kvtest::ResourceFolder res;
  res.with_interpreter().with_script("mt5/session_connector.py", kvtest::kFixtures / "runner_child.py");
  // The script is resolved first, so a missing script wins over a missing interpreter.
  kvtest::ResourceFolder bare;
  EXPECT_EQ(resolve_connector_script(bare.path(), kSessionConnectorScript).error(), "script_resource_missing");

  auto script = resolve_connector_script(res.path(), kSessionConnectorScript);
  ASSERT_TRUE(script.ok());
  auto command = python_command(res.path(), *script);
  ASSERT_TRUE(command.ok());
  // `python_command` gives the interpreter and the script; the script's own arguments are appended
  // by the caller.
  command->args.insert(command->args.end(), {"exit", "0"});
  auto run = run_connector(*command, 20s, kTradeOutputCap);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->output, "{\"ok\":false}");

  // The script stays in place, so the error can only come from the missing interpreter.
  std::filesystem::remove(res.path() / "python/embedded/python.exe");
  EXPECT_EQ(python_command(res.path(), *script).error(), "invalid_python_interpreter");
}

TEST(ConnectorLabel, NamesTheScriptAndItsMode) {
  // The label is the file name of the first argument that ends in ".py"; the row with bytes that
  // are not UTF-8 is passed over for the next one. The following argument is added only when it is
  // exactly "switch" or "accounts": "probe" and "Switch" are left out. The mode is not matched to
  // the script, as the open_position row shows. With no script among the arguments the label is
  // "connector".
  struct Case {
    std::vector<std::string> args;
    const char* label;
  } cases[] = {
      {{"-B", "/r/mt5/session_connector.py", "switch", "/t", "5", "s"}, "session_connector.py switch"},
      {{"-B", "/r/mt5/session_connector.py", "probe", "/t"}, "session_connector.py"},
      {{"-B", "/r/mt5/terminal_discovery_connector.py", "accounts", "/t"}, "terminal_discovery_connector.py accounts"},
      {{"-B", "/r/mt5/terminal_discovery_connector.py", "/t"}, "terminal_discovery_connector.py"},
      {{"-B", "/r/mt5/open_position_connector.py", "switch"}, "open_position_connector.py switch"},
      {{"-NoProfile", "-Command", "$m.Count"}, "connector"},
      {{"-B", "\xff\xfe.py", "/r/mt5/cancel_order_connector.py"}, "cancel_order_connector.py"},
      {{".py"}, ".py"},
      {{"py"}, "connector"},
      {{"-B", "/r/mt5/session_connector.py", "Switch"}, "session_connector.py"},
  };
  for (const auto& c : cases) EXPECT_EQ(connector_label(ConnectorCommand{"python.exe", c.args}), c.label);
}

}  // namespace
