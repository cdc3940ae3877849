/*
 * Runs a SessionRegistry against real child processes, with a stub Python script in the place of
 * the read connector. A request names a terminal path, and the registry keeps one process per
 * path, started by the first request that needs it and reused until it fails or is stopped. The
 * params tell the stub how to behave, and the stub leaves side files next to the terminal path
 * that record its starts, requests and shutdown lines. Tests compare those files and the process
 * ids to tell a reused process from a new one.
 */
#include "session/read_connector.hpp"

#include "session/fixture.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <future>
#include <regex>
#include <set>
#include <thread>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace std::chrono_literals;
using kvtest::eventually;

class ReadConnector : public testing::Test {
 protected:
  ReadConnector() {
    res_.with_interpreter().with_script(std::string(kReadConnectorScript),
                                        kvtest::kFixtures / "stub_read_connector.py");
  }

  // The 20 s read deadline is far longer than a healthy answer needs, so a test can tell a noticed
  // exit from a time-out; tests about silence pass 2 s. The folder is captured by value, so the
  // callback doesn't depend on the fixture.
  RegistryOptions options(std::chrono::milliseconds read_deadline = 20s) {
    RegistryOptions o;
    o.resources = [dir = res_.path()] { return std::optional<std::filesystem::path>(dir); };
    o.read_deadline = read_deadline;
    o.shutdown_deadline = 5s;
    o.shutdown_wait = 6s;
    return o;
  }

  // A terminal path for the stub: a file prefix in the test's folder.
  std::string terminal(const std::string& name) const { return (dir_.path() / name).native(); }
  std::string file(const std::string& name) const { return (dir_.path() / name).native(); }
  static std::vector<std::string> starts(const std::string& path) { return kvtest::read_lines(path + ".starts"); }

  static Result<Json> ask(SessionRegistry& registry, const std::string& path, Json params,
                          std::size_t limit = kTickReplyLimit) {
    return registry.read_connector_request(path, "tick", params, limit);
  }
  // The stub's process id for an answered echo.
  static int pid_of(const Result<Json>& answer) {
    EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error());
    return answer.ok() ? (*answer)["pid"].get<int>() : -1;
  }

  kvtest::ResourceFolder res_;
  kvtest::TempDir dir_;
};

TEST_F(ReadConnector, AnAnswerLosesItsEnvelopeAndCarriesTiming) {
  SessionRegistry registry(options());
  const std::string path = terminal("main");
  // serveMs and readMs tell the stub which times to report, and they come back as connectorMs and
  // mt5ReadMs. The "op" of x must lose against the real op, which is checked on the echoed
  // request.
  auto answer = ask(registry, path, {{"symbol", "EURUSD"}, {"serveMs", 0.25}, {"readMs", 0.125}, {"op", "x"}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_FALSE(answer->contains("requestId"));
  EXPECT_FALSE(answer->contains("op"));
  EXPECT_FALSE(answer->contains("connector"));
  EXPECT_EQ((*answer)["readDurationMs"], 0.125);
  const Json& sent = (*answer)["request"];
  EXPECT_EQ(sent["terminalPath"], path);
  EXPECT_EQ(sent["op"], "tick");
  EXPECT_EQ(sent["symbol"], "EURUSD");
  EXPECT_TRUE(std::regex_match(sent["requestId"].get<std::string>(), std::regex("r-[1-9][0-9]*")));
  const Json& timing = (*answer)["timing"];
  EXPECT_EQ(timing.size(), 4u);
  EXPECT_EQ(timing["connectorMs"], 0.25);
  EXPECT_EQ(timing["mt5ReadMs"], 0.125);
  EXPECT_GE(timing["queueMs"].get<double>(), 0.0);
  EXPECT_GE(timing["natvMs"].get<double>(), 0.0);
}

// A short reply line comes with its value where the worker's check read it, and that value stays
// whole while later requests are read; a long one comes as its text alone.
TEST_F(ReadConnector, AReplyLineComesWithTheValueTheCheckRead) {
  SessionRegistry registry(options());
  const std::string path = terminal("main");
  auto first = registry.read_connector_reply(path, "tick", {{"symbol", "EURUSD"}}, kTickReplyLimit);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first->root && first->document);
  auto second = registry.read_connector_reply(path, "tick", {{"symbol", "GBPUSD"}}, kTickReplyLimit);
  ASSERT_TRUE(second.ok()) << second.error();
  ASSERT_TRUE(second->root);
  // Checked only after the second reply has arrived, when a shared or reused buffer would no
  // longer show EURUSD here.
  EXPECT_EQ(first->root->member("request").member("symbol").text(), std::optional<std::string_view>("EURUSD"));
  EXPECT_EQ(second->root->member("request").member("symbol").text(), std::optional<std::string_view>("GBPUSD"));
  // The line feed counts towards the limit.
  for (auto [size, handed] : {std::pair{kHandedDocumentBytes - 1, true}, std::pair{kHandedDocumentBytes, false}}) {
    auto sized = registry.read_connector_reply(path, "tick", {{"act", "size"}, {"size", size}}, kTickReplyLimit);
    ASSERT_TRUE(sized.ok()) << sized.error();
    // size counts the bytes before the line feed. With kHandedDocumentBytes - 1 the whole line is
    // exactly kHandedDocumentBytes and still comes with its value; with one byte more only the
    // text is given.
    EXPECT_EQ(sized->line.size(), size + 1);
    EXPECT_EQ(sized->root.has_value(), handed) << size;
    EXPECT_EQ(sized->document != nullptr, handed) << size;
  }
}

TEST_F(ReadConnector, RefusalsKeepTheConnector) {
  SessionRegistry registry(options());
  const std::string path = terminal("main");
  int pid = pid_of(ask(registry, path, Json::object()));
  struct Case {
    Json error;  // null: no error key
    const char* code;
  } cases[] = {{"terminal_init_failed", "terminal_init_failed"},
               {"Terminal_init_failed", "connector_failed"},
               {"terminal-init", "connector_failed"},
               {std::string(65, 'a'), "connector_failed"},
               {nullptr, "connector_failed"}};
  for (const auto& c : cases) {
    Json params = {{"act", "refuse"}};
    if (!c.error.is_null()) params["error"] = c.error;
    auto refused = ask(registry, path, params);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), c.code);
  }
  // Written to the same process, with no second ready line.
  EXPECT_EQ(pid_of(ask(registry, path, Json::object())), pid);
  EXPECT_EQ(starts(path).size(), 1u);
}

// After a reply that can't be matched to its request, or no reply at all, what the pipe holds next
// is unknown, so the process is given up rather than reused.
TEST_F(ReadConnector, TransportFailuresEndTheConnectorAndTheNextRequestStartsANewOne) {
  SessionRegistry registry(options());
  const std::string path = terminal("main");
  struct Case {
    Json params;
    std::size_t limit;
    const char* code;
  } cases[] = {
      {{{"act", "debug"}}, kTickReplyLimit, "connector_json_invalid"},
      {{{"act", "wrong_id"}, {"id", "r-0"}}, kTickReplyLimit, "connector_failed"},
      {{{"act", "wrong_id"}, {"id", 5}}, kTickReplyLimit, "connector_failed"},
      {{{"act", "size"}, {"size", 4097}}, 4096, "connector_output_too_large"},
      {{{"act", "exit"}}, kTickReplyLimit, "connector_failed"},
  };
  for (const auto& c : cases) {
    int before = pid_of(ask(registry, path, Json::object()));
    auto failed = ask(registry, path, c.params, c.limit);
    ASSERT_FALSE(failed.ok()) << c.params;
    EXPECT_EQ(failed.error(), c.code) << c.params;
    // Checked without waiting, so the child has to be gone by the time the failure is returned.
    EXPECT_TRUE(kvtest::process_gone(before)) << c.params;
    int after = pid_of(ask(registry, path, Json::object()));
    EXPECT_NE(after, before) << c.params;
  }
  // The first case starts a process and every case starts one more after its failure, while the
  // next case's first request reuses that one: 1 + 5 = 6.
  EXPECT_EQ(starts(path).size(), 1 + std::size(cases));
}

TEST_F(ReadConnector, AReplyOfExactlyTheLimitAndCrLfEndingsAreAccepted) {
  SessionRegistry registry(options());
  const std::string path = terminal("main");
  // The reply limit leaves out the line ending, unlike the bound for handing over the parsed
  // value: 4096 bytes plus a line feed pass a limit of 4096.
  auto exact = ask(registry, path, {{"act", "size"}, {"size", 4096}}, 4096);
  ASSERT_TRUE(exact.ok()) << exact.error();
  auto crlf = ask(registry, path, {{"act", "crlf"}});
  ASSERT_TRUE(crlf.ok()) << crlf.error();
  EXPECT_EQ(starts(path).size(), 1u);
}

TEST_F(ReadConnector, SilencePastTheDeadlineEndsTheConnector) {
  // The same deadline also bounds the wait for the ready line, so 2 s has to be enough for the
  // stub to start.
  SessionRegistry registry(options(2s));
  const std::string path = terminal("main");
  int before = pid_of(ask(registry, path, Json::object()));
  auto started = std::chrono::steady_clock::now();
  auto silent = ask(registry, path, {{"act", "silent"}});
  ASSERT_FALSE(silent.ok());
  EXPECT_EQ(silent.error(), "connector_timeout");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_TRUE(kvtest::process_gone(before));
  EXPECT_NE(pid_of(ask(registry, path, Json::object())), before);
}

// The ready line comes before any request is written, so params can't tell the stub what to do;
// the terminal's file name chooses the failure instead.
TEST_F(ReadConnector, AReadyLineThatFailsLeavesNoChildBehind) {
  SessionRegistry registry(options(2s));
  struct Case {
    const char* name;
    const char* code;
  } cases[] = {{"ready-refuse", "mt5_package_missing"},
               {"ready-garbage", "connector_json_invalid"},
               {"ready-silent", "connector_timeout"}};
  for (const auto& c : cases) {
    const std::string path = terminal(c.name);
    auto failed = ask(registry, path, Json::object());
    ASSERT_FALSE(failed.ok()) << c.name;
    EXPECT_EQ(failed.error(), c.code) << c.name;
    auto pids = starts(path);
    ASSERT_EQ(pids.size(), 1u) << c.name;
    EXPECT_TRUE(kvtest::process_gone(std::stoi(pids[0]))) << c.name;
  }
}

TEST_F(ReadConnector, AConnectorThatEndedBetweenRequestsIsNoticedByTheNext) {
  SessionRegistry registry(options());
  const std::string path = terminal("main");
  int first = pid_of(ask(registry, path, {{"act", "exit_after"}}));
  // Without this wait the next request could still find the process alive, and the outcome would
  // depend on timing.
  ASSERT_TRUE(eventually([&] { return kvtest::process_gone(first); }));
  // The dead process costs one failed request. It isn't retried inside the registry; the request
  // after it starts the new process, which makes two starts.
  auto noticed = ask(registry, path, Json::object());
  ASSERT_FALSE(noticed.ok());
  EXPECT_EQ(noticed.error(), "connector_failed");
  EXPECT_NE(pid_of(ask(registry, path, Json::object())), first);
  EXPECT_EQ(starts(path).size(), 2u);
}

// The stub exits but its own child keeps the pipe ends open, so end of file doesn't arrive while
// that child lives. The registry has to notice the exit itself, or the request would last the full
// 20 s deadline.
TEST_F(ReadConnector, AConnectorThatEndsWhileItsOwnChildHoldsThePipesFailsPromptly) {
  SessionRegistry registry(options());
  const std::string path = terminal("main");
  int first = pid_of(ask(registry, path, Json::object()));
  auto failed = ask(registry, path, {{"act", "orphan"}, {"file", file("orphan")}});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "connector_failed");  // not its deadline's time-out
  pid_t orphan = std::stoi(kvtest::read_file(file("orphan")));
  EXPECT_FALSE(kvtest::process_gone(orphan));  // the request did not wait for it
  EXPECT_NE(pid_of(ask(registry, path, Json::object())), first);
  registry.stop_all();
  // stop_all() ends connectors but not the processes they started, so the test has to kill this
  // one itself.
  EXPECT_FALSE(kvtest::process_gone(orphan));
  ::kill(orphan, SIGKILL);
}

TEST_F(ReadConnector, RequestsOutsideTheProtocolAreRefusedBeforeAnyStart) {
  SessionRegistry registry(options());
  const std::string path = terminal("main");
  // shutdown and ready belong to the protocol's own traffic, and op names are matched with their
  // case, so none of these may reach a connector.
  for (const char* op : {"shutdown", "ready", "Tick", ""}) {
    auto refused = registry.read_connector_request(path, op, Json::object(), kTickReplyLimit);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "request_invalid");
  }
  auto not_object = registry.read_connector_request(path, "chart", Json::array(), kChartReplyLimit);
  EXPECT_EQ(not_object.error(), "request_invalid");
  EXPECT_FALSE(std::filesystem::exists(path + ".starts"));
  // "ping" is accepted.
  EXPECT_TRUE(registry.read_connector_request(path, "ping", Json::object(), kTickReplyLimit).ok());
}

TEST_F(ReadConnector, MissingScriptOrInterpreter) {
  SessionRegistry registry(options());
  const std::string path = terminal("main");
  std::filesystem::remove(res_.path() / "python/embedded/python.exe");
  EXPECT_EQ(ask(registry, path, Json::object()).error(), "invalid_python_interpreter");
  // The interpreter is still missing here, yet the script is what gets reported, so the script is
  // looked for first.
  std::filesystem::remove(res_.path() / std::string(kReadConnectorScript));
  EXPECT_EQ(ask(registry, path, Json::object()).error(), "script_resource_missing");
  EXPECT_FALSE(std::filesystem::exists(path + ".starts"));
}

TEST_F(ReadConnector, TerminalPathsAreSeparateSessionsServedInParallel) {
  SessionRegistry registry(options());
  const std::string upper = terminal("Terminal"), lower = terminal("terminal");
  const std::string gate = file("gate"), mark = file("mark");
  auto waiting = std::async(std::launch::async, [&] {
    return ask(registry, upper, {{"act", "wait"}, {"file", gate}, {"mark", mark}});
  });
  // The mark file shows that the first request has reached its process. It then stays busy until
  // the gate file is written, so a registry that served terminals one after another would keep the
  // next request waiting.
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(mark); }));
  // The other terminal answers while the first one is still busy.
  int other = pid_of(ask(registry, lower, Json::object()));
  kvtest::write_file(gate, "");
  int first = pid_of(waiting.get());
  EXPECT_NE(first, other);
}

TEST_F(ReadConnector, RequestsOfOneTerminalAreServedOneAtATimeInQueueOrder) {
  SessionRegistry registry(options());
  const std::string a = terminal("a"), b = terminal("b");
  // Odd threads ask terminal a and even ones b, two threads each, so each connector should serve 2
  // * 6 = 12 requests and the distinct ids together number 24.
  constexpr int kThreads = 4, kEach = 6;
  std::vector<std::future<std::vector<std::string>>> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(std::async(std::launch::async, [&, t] {
      std::vector<std::string> ids;
      for (int i = 0; i < kEach; ++i) {
        auto answer = ask(registry, t % 2 ? a : b, {{"thread", t}});
        EXPECT_TRUE(answer.ok() && (*answer).contains("timing"));
        if (answer.ok()) ids.push_back((*answer)["request"]["requestId"]);
      }
      return ids;
    }));
  }
  std::set<std::string> all;
  std::vector<std::vector<std::string>> per_thread;
  for (auto& t : threads) {
    per_thread.push_back(t.get());
    all.insert(per_thread.back().begin(), per_thread.back().end());
  }
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  // Each terminal's connector saw its requests in the order each thread queued them.
  for (const std::string& path : {a, b}) {
    EXPECT_EQ(starts(path).size(), 1u);
    std::vector<std::string> served;
    for (const auto& line : kvtest::read_lines(path + ".requests")) {
      served.push_back(Json::parse(line)["requestId"]);
    }
    EXPECT_EQ(served.size(), static_cast<std::size_t>(kThreads / 2 * kEach));
    for (const auto& ids : per_thread) {
      std::vector<std::size_t> positions;
      for (const auto& id : ids) {
        auto at = std::find(served.begin(), served.end(), id);
        // Ids served by the other terminal aren't found and are passed over. What remains must
        // rise within each thread, while requests of different threads may mix freely.
        if (at != served.end()) positions.push_back(static_cast<std::size_t>(at - served.begin()));
      }
      EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    }
  }
}

TEST_F(ReadConnector, StoppingSendsShutdownAndTheNextRequestStartsAgain) {
  SessionRegistry registry(options());
  const std::string path = terminal("main");
  registry.stop_read_connector(path);  // nothing registered yet
  int first = pid_of(ask(registry, path, Json::object()));
  registry.stop_read_connector(path);
  // Read right after the stop returns, so the stop has to wait until the process has taken the
  // line.
  EXPECT_EQ(kvtest::read_lines(path + ".shutdowns").size(), 1u);
  EXPECT_TRUE(kvtest::process_gone(first));
  // A stopped session writes no second shutdown line.
  registry.stop_read_connector(path);
  EXPECT_EQ(kvtest::read_lines(path + ".shutdowns").size(), 1u);
  EXPECT_NE(pid_of(ask(registry, path, Json::object())), first);
  EXPECT_EQ(starts(path).size(), 2u);
}

TEST_F(ReadConnector, StoppingWhileARequestWaitsEndsItPromptly) {
  SessionRegistry registry(options());
  const std::string path = terminal("main");
  const std::string mark = file("mark");
  ::setenv("KESTRELVANE_TRACE", "1", 1);
  testing::internal::CaptureStderr();
  auto waiting = std::async(std::launch::async, [&] {
    return ask(registry, path, {{"act", "silent"}, {"mark", mark}});
  });
  // Makes sure the stop meets a request already waiting for its answer, not one still queued.
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(mark); }));
  auto stop_began = std::chrono::steady_clock::now();
  registry.stop_read_connector(path);
  auto result = waiting.get();
  auto took = std::chrono::steady_clock::now() - stop_began;
  std::string trace = testing::internal::GetCapturedStderr();
  ::unsetenv("KESTRELVANE_TRACE");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "connector_failed");
  EXPECT_LT(took, 5s);
  std::string pid = starts(path).at(0);
  // The closing line feed keeps a pid such as 123 from matching a line for 1234.
  std::regex end("\\] end read_connector pid=" + pid + "\n");
  // The stop and the waiting request both meet the end of the process, but it must be reported
  // once.
  EXPECT_EQ(std::distance(std::sregex_iterator(trace.begin(), trace.end(), end), std::sregex_iterator()), 1) << trace;
  EXPECT_TRUE(std::regex_search(trace, std::regex("\\] start read_connector pid=" + pid + "\n"))) << trace;
}

TEST_F(ReadConnector, StopAllStopsEverySession) {
  SessionRegistry registry(options());
  const std::string a = terminal("a"), b = terminal("b");
  int pa = pid_of(ask(registry, a, Json::object()));
  int pb = pid_of(ask(registry, b, Json::object()));
  registry.stop_all();
  EXPECT_EQ(kvtest::read_lines(a + ".shutdowns").size(), 1u);
  EXPECT_EQ(kvtest::read_lines(b + ".shutdowns").size(), 1u);
  EXPECT_TRUE(kvtest::process_gone(pa));
  EXPECT_TRUE(kvtest::process_gone(pb));
}

TEST_F(ReadConnector, AFailedRegistryLockRefusesRequests) {
  SessionRegistry registry(options());
  registry.fail_lock();
  EXPECT_EQ(ask(registry, terminal("main"), Json::object()).error(), "session_lock_failed");
  registry.stop_read_connector(terminal("main"));
  registry.stop_all();
}

// A request that took the queue of a worker which was stopped before the job went out must not
// throw away the fresh worker another request has started since.
TEST_F(ReadConnector, ADeadWorkerIsDiscardedOnlyWhileItStillHoldsTheSlot) {
  // Set only for the late request. exchange(false) makes one request pause and lets the others
  // pass, which matters because entered may be set only once and the fresh request runs the same
  // hook.
  std::atomic<bool> armed{false};
  std::promise<void> entered, proceed;
  auto proceed_signal = proceed.get_future().share();
  RegistryOptions o = options();
  // Captures by reference, so the flag and the promises have to be declared before the registry
  // that calls the hook.
  o.before_send = [&] {
    if (armed.exchange(false)) {
      entered.set_value();
      proceed_signal.wait();
    }
  };
  SessionRegistry registry(o);
  const std::string path = terminal("main");
  int old_pid = pid_of(ask(registry, path, Json::object()));

  armed = true;
  auto late = std::async(std::launch::async, [&] { return ask(registry, path, Json::object()); });
  entered.get_future().wait();
  // The late request now holds the old worker but hasn't sent its job. Stopping and starting again
  // must work while it is paused, so the hook can't run under a lock that either of them needs.
  registry.stop_read_connector(path);
  int fresh = pid_of(ask(registry, path, Json::object()));
  EXPECT_NE(fresh, old_pid);
  proceed.set_value();
  auto failed = late.get();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "connector_failed");

  // The late request's failure would have ended this process if it had cleared the slot without
  // comparing workers. The same pid and two starts in all show that it was left alone.
  EXPECT_EQ(pid_of(ask(registry, path, Json::object())), fresh);
  EXPECT_EQ(starts(path).size(), 2u);
}

}  // namespace
