// The order commands end to end against a stand-in script: what the script receives, how its run
// is judged, the checks around the run and the order in which queued orders run.
#include "core/exit_work.hpp"
#include "session/cancel/cancel_order.hpp"
#include "session/close/close_position.hpp"
#include "session/modify_pending/modify_pending.hpp"
#include "session/open/market_order.hpp"
#include "session/pending/pending_order.hpp"
#include "session/sltp/stop_levels.hpp"

#include "session/fixture.hpp"
#include "session/trade_fixture.hpp"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <thread>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace std::chrono_literals;
using kvtest::eventually;
namespace fs = std::filesystem;

// A user and group no process of this machine runs as.
constexpr uid_t kSpareId = 54321;

// Makes this process that user, allowed one more task than it has: a child can still be started,
// but no thread after it.
bool become_spare_user_with_one_task_left() {
  // The limit counts the tasks of one user, threads included. This process is the first and the
  // script it starts the second, so a reader thread would be the third and cannot be created.
  const rlimit one_more{2, 2};
  // The user id changes last, because after that the process may no longer change its groups. The
  // limit has no effect on root, so it bites only once the id has changed.
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kSpareId, kSpareId, kSpareId) == 0 &&
         ::setrlimit(RLIMIT_NPROC, &one_more) == 0 && ::setresuid(kSpareId, kSpareId, kSpareId) == 0;
}

// Whether a forked child can become that user (root, with the id mapped).
bool can_become_spare_user() {
  if (::geteuid() != 0) return false;
  // The attempt is made in a forked child because dropping root cannot be undone and would carry
  // over into later tests. `_Exit` skips the exit handlers and buffers that the child inherited
  // from the test program.
  pid_t pid = ::fork();
  if (pid == 0) std::_Exit(become_spare_user_with_one_task_left() ? 0 : 1);
  int status = 0;
  // A failed fork gives -1 and so counts as "no", as does a child that was killed instead of
  // exiting.
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Lets any user read the files under `root` and enter its folders.
void open_to_everyone(const fs::path& root) {
  // The folder itself gets mode 0755: everyone may list and enter it, only the owner may write.
  fs::permissions(root, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Permissions are added, not replaced, so a file that is already executable stays so.
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::add);
    // For a folder the execute bit is the right to enter it; without it the read bits on the files
    // inside would be of no use to the other user.
    if (entry.is_directory()) {
      fs::permissions(entry.path(), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                      fs::perm_options::add);
    }
  }
}

// The order is relied on: the argument test pairs entry i with its i-th command, and the failure
// test moves entry 0 away to break the open command.
const char* const kScripts[] = {"mt5/open_position_connector.py",      "mt5/pending_order_connector.py",
                                "mt5/modify_pending_connector.py",     "mt5/modify_sltp_connector.py",
                                "mt5/cancel_order_connector.py",       "mt5/close_position_connector.py",
                                "mt5/close_all_positions_connector.py"};

// The script states that nothing was sent, so a command may answer with this plain error instead
// of the unknown record.
const char* const kNotSent = R"({"ok":false,"sent":false,"error":"market_closed"})";

class TradeBody : public testing::Test {
 protected:
  TradeBody() {
    res_.with_interpreter();
    // All the script names lead to the same stub, so what differs between commands is only what
    // they pass to it.
    for (const char* s : kScripts) res_.with_script(s, kvtest::kFixtures / "stub_trade_connector.py");
    fs::create_directories(dir_.path() / "MT5");
    terminal_ = (dir_.path() / "MT5" / "terminal64.exe").native();
    kvtest::write_file(terminal_, "");
    // Building a context also makes it the current one. Tests that need a stale context change the
    // session id or build one for another account.
    auto built = contexts_.build_account_context(identity(5));
    EXPECT_TRUE(built.ok());
    context_ = *built;
    env_.resources = [dir = res_.path()] { return std::optional<fs::path>(dir); };
    env_.queue = &queue_;
    env_.gate = &gate_;
    env_.contexts = &contexts_;
    env_.run_timeout = 10s;
    ::setenv("MT5_TRADE_TIMING_LOG", timing_log().c_str(), 1);
  }
  ~TradeBody() override { ::unsetenv("MT5_TRADE_TIMING_LOG"); }

  // What a connector reports for the account: the context without its session id.
  Json identity(std::uint64_t login) const {
    Json j = kvtest::trade_context(terminal_, login);
    j.erase("sessionId");
    return j;
  }

  // What the stand-in does on its next runs.
  void plan(Json p) {
    // Each plan logs the script's arguments unless it names another file, so `argvs()` counts the
    // script runs of a test.
    if (!p.contains("argv")) p["argv"] = argv_log();
    kvtest::write_file(res_.path() / "mt5" / "stub.json", p.dump());
  }
  std::string argv_log() const { return (dir_.path() / "argv.log").native(); }
  std::string timing_log() const { return (dir_.path() / "timing.log").native(); }
  std::string file(const char* name) const { return (dir_.path() / name).native(); }
  std::vector<Json> argvs() const {
    std::vector<Json> out;
    for (const auto& line : kvtest::read_lines(argv_log())) out.push_back(Json::parse(line));
    return out;
  }
  // The "lane event" part of each timing line.
  std::vector<std::string> timing() const {
    std::vector<std::string> out;
    for (const auto& line : kvtest::read_lines(timing_log())) {
      // Finds the second space: a line such as "open natv_lane_turn 812 17..." is cut to "open
      // natv_lane_turn", leaving out the process id and the time, which change from run to run.
      auto second = line.find(' ', line.find(' ') + 1);
      out.push_back(line.substr(0, second));
    }
    return out;
  }

  template <class A>
  A identity_args() const {
    return kvtest::trade_identity<A>(context_);
  }
  // These values have to agree with `filled_reply()`, or a reply meant to be valid would be judged
  // as unknown. `tp` is left unset and reaches the script as "null".
  OpenPositionArgs open_args() const {
    auto a = identity_args<OpenPositionArgs>();
    a.symbol = "EURUSD";
    a.side = "buy";
    a.volume_text = "0.10";
    a.request_id = "req-1";
    a.sl = 1.05;
    return a;
  }
  // A complete reply to `open_args()`: it repeats the context, request id, symbol, side and volume
  // of the request. Change the two together.
  Json filled_reply() const {
    return Json{{"ok", true},
                {"sent", true},
                {"context", context_},
                {"requestId", "req-1"},
                {"symbol", "EURUSD"},
                {"side", "buy"},
                {"volumeText", "0.10"},
                {"volume", 0.1},
                {"outcome", "filled"},
                {"result", Json::parse(R"({"retcode":10009,"order":1,"deal":2,"volume":0.1,"price":1.1,
                  "comment":"done"})")},
                {"dealTimeMsc", 1700000000000},
                {"dealTimeError", nullptr},
                {"positionId", 77}};
  }
  // The expected record comes from the same function that serves the command, so the tests can
  // compare whole records instead of single fields.
  Json unknown_open() const { return open_unknown_result(*check_open_request(open_args()), context_); }

  kvtest::ResourceFolder res_;
  kvtest::TempDir dir_;
  std::string terminal_;
  AccountContextCache contexts_;
  Json context_;
  // The time is how long an order waits for its turn before it ends in trade_queue_timeout; one
  // test uses a queue of 50 ms to get there quickly.
  TradeQueue queue_{2s};
  SessionGate gate_{100ms};
  // Holds plain pointers to the queue, gate and contexts above, so a test that puts in a
  // shorter-lived queue must put the old one back.
  TradeEnv env_;
};

TEST_F(TradeBody, EachScriptReceivesItsExactArguments) {
  plan({{"stdout", kNotSent}});
  auto pending = identity_args<PendingOrderArgs>();
  pending.symbol = "XAUUSD";
  pending.kind = "sell_stop";
  pending.volume_text = "1";
  pending.request_id = "p-2";
  pending.price = 1900.5;
  pending.sl = 1950;
  pending.expiration = 1700000000;
  auto modify = identity_args<ModifyPendingArgs>();
  // This is 2^53 - 1, and the script must receive all of its digits; a detour through rounded or
  // exponent notation would name another ticket.
  modify.ticket = 9007199254740991;
  modify.price = 1.0835;
  modify.sl = 0;
  // Has to reach the script as 1000000000, without an exponent.
  modify.tp = 1e9;
  auto sltp = identity_args<ModifySltpArgs>();
  sltp.ticket = 42;
  sltp.sl = 0.0001;
  // Negative zero has to reach the script as "0", not "-0".
  sltp.tp = -0.0;
  auto ticket = identity_args<TicketArgs>();
  ticket.ticket = 42;
  auto all = identity_args<CloseAllArgs>();
  // Deliberately unsorted: the script must get the tickets in the order given.
  all.tickets = {3, 1, 2};

  // A braced list is evaluated from left to right, so the commands run in the order of `kScripts`
  // and the log lines can be matched by index.
  std::vector<kv::core::Answer> answers = {open_mt5_position(open_args(), env_), place_mt5_pending(pending, env_),
                                           modify_mt5_pending(modify, env_),     modify_mt5_sltp(sltp, env_),
                                           cancel_mt5_order(ticket, env_),       close_mt5_position(ticket, env_),
                                           close_all_mt5_positions(all, env_)};
  for (const auto& a : answers) {
    EXPECT_FALSE(a.ok);
    // The error is compared as JSON text, so the quotes belong to the expected value.
    EXPECT_EQ(a.json, "\"market_closed\"");
  }
  const std::string ctx = kv::json::dump(context_);
  ASSERT_EQ(ctx.front(), '{');
  // The arguments after the script path. An unset stop, target or expiration is sent as "null" and
  // not left out, so later arguments keep their place: the pending order has sl 1950, no tp and
  // then the expiration.
  const std::vector<std::vector<std::string>> expected = {
      {ctx, "EURUSD", "buy", "0.10", "req-1", "1.05", "null"},
      {ctx, "XAUUSD", "sell_stop", "1", "p-2", "1900.5", "1950", "null", "1700000000"},
      {ctx, "9007199254740991", "1.0835", "0", "1000000000"},
      {ctx, "42", "0.0001", "0"},
      {ctx, "42"},
      {ctx, "42"},
      {ctx, "[3,1,2]"},
  };
  auto got = argvs();
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto args = got[i].get<std::vector<std::string>>();
    // The first logged argument is the script's own path, which shows that each command chose its
    // own connector.
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args[0], (res_.path() / kScripts[i]).native()) << i;
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()), expected[i]) << i;
  }
}

TEST_F(TradeBody, AScriptStartedWithoutItsReadersIsNotReportedAsUnsent) {
  if (!can_become_spare_user()) GTEST_SKIP() << "needs root to run as a user with a task limit";
  // The reply is a valid fill, so an answer other than the unknown record would show that the run
  // was judged by output the runner could not collect.
  plan({{"stdout", kv::json::dump(filled_reply())}});
  open_to_everyone(res_.path());
  open_to_everyone(dir_.path());
  const OpenPositionRequest q = *check_open_request(open_args());
  // The job holds the request and the context by value and gets the unknown record in advance, so
  // that answer is ready before the script starts.
  const TradeJob job = single_trade_job(
      kOpenLane, context_, {q.symbol, q.side, q.volume_text, q.request_id, "1.05", "null"}, "open: start request=req-1",
      unknown_open(), [q, context = context_](const Json& reply) { return build_open_result(reply, q, context); });
  // The fast style forks without starting the test program afresh, so the child has the job and
  // folders built above. Its exit code names what went wrong: 1 for reported as not started, 2 for
  // another error, 3 for another answer, 4 when the user change failed.
  GTEST_FLAG_SET(death_test_style, "fast");
  // The script has started and may act: the answer is the unknown record, never "not sent".
  EXPECT_EXIT(
      {
        if (!become_spare_user_with_one_task_left()) std::_Exit(4);
        TradeAnswer a = trade_blocking_body(job, env_);
        if (!a.ok()) std::_Exit(a.error() == "connector_start_failed" ? 1 : 2);
        std::_Exit(*a == unknown_open() ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(TradeBody, TheTraceLineNamesTheRequestBeforeTheRun) {
  plan({{"stdout", kNotSent}});
  ::setenv("KESTRELVANE_TRACE", "", 1);
  auto all = identity_args<CloseAllArgs>();
  all.tickets = {3, 1, 2};
  auto ticket = identity_args<TicketArgs>();
  ticket.ticket = 42;
  testing::internal::CaptureStderr();
  (void)open_mt5_position(open_args(), env_);
  (void)close_all_mt5_positions(all, env_);
  (void)cancel_mt5_order(ticket, env_);
  const std::string trace = testing::internal::GetCapturedStderr();
  ::unsetenv("KESTRELVANE_TRACE");
  // In this pattern a dot does not match a line end, so `.*\n` stands for exactly one line. Each
  // command must give three lines: its own start line, then the runner's start and end. Close-all
  // names the number of tickets and cancel names the ticket.
  const std::regex expected(
      R"(\[mt5 [0-9]+\] open: start request=req-1\n\[mt5 [0-9]+\] start open_position_connector\.py pid=[0-9]+\n)"
      R"(\[mt5 [0-9]+\] end open_position_connector\.py pid=[0-9]+ code=Some\(0\) after [0-9]+ ms\n)"
      R"(\[mt5 [0-9]+\] close_all: start count=3\n.*close_all_positions_connector\.py.*\n.*\n)"
      R"(\[mt5 [0-9]+\] cancel: start ticket=42\n.*\n.*\n)");
  EXPECT_TRUE(std::regex_match(trace, expected)) << trace;
}

TEST_F(TradeBody, TheRunIsJudgedAsTheReplyShows) {
  struct Case {
    const char* what;
    Json plan;
    bool filled;
  };
  const std::string reply = kv::json::dump(filled_reply());
  // Blanks and line ends around the reply are accepted. Any text after it, a missing last brace, a
  // non-zero exit or a reply that admits sending makes the result unknown, even where the text
  // contains a full fill.
  const Case cases[] = {
      {"a valid reply", {{"stdout", "  " + reply + "\r\n"}}, true},
      {"trailing text", {{"stdout", reply + " ok"}}, false},
      {"malformed", {{"stdout", reply.substr(0, reply.size() - 1)}}, false},
      {"exit 1", {{"stdout", reply}, {"exit", 1}}, false},
      {"sent, result unknown", {{"stdout", R"({"ok":false,"sent":true,"error":"send_failed"})"}}, false},
  };
  for (const auto& c : cases) {
    plan(c.plan);
    auto a = open_mt5_position(open_args(), env_);
    // An unknown result is a successful answer that carries a record, not an error, because an
    // error would suggest that no order went out.
    ASSERT_TRUE(a.ok) << c.what << ": " << a.json;
    EXPECT_EQ(a.value()["outcome"], c.filled ? "filled" : "unknown") << c.what;
    if (!c.filled) {
      EXPECT_EQ(a.value(), unknown_open()) << c.what;
    }
  }
  // A script past its time is killed; the order may have gone out.
  env_.run_timeout = 200ms;
  // The stub sleeps 5 s against a limit of 200 ms, so its reply never arrives, valid as it is.
  plan({{"sleep", 5}, {"stdout", reply}});
  auto late = open_mt5_position(open_args(), env_);
  ASSERT_TRUE(late.ok);
  EXPECT_EQ(late.value(), unknown_open());
}

TEST_F(TradeBody, ATimedOutRunWritesEveryTimingLine) {
  env_.run_timeout = 200ms;
  plan({{"sleep", 5}});
  (void)modify_mt5_sltp(
      [&] {
        auto a = identity_args<ModifySltpArgs>();
        a.ticket = 42;
        return a;
      }(),
      env_);
  // A killed run still writes its exit and response lines, so the five events are complete and in
  // order even without a reply.
  EXPECT_EQ(timing(),
            (std::vector<std::string>{"sltp natv_command_start", "sltp natv_lane_turn", "sltp natv_process_spawn",
                                      "sltp natv_process_exit", "sltp natv_response"}));
  for (const auto& line : kvtest::read_lines(timing_log())) {
    // The process id in the line is that of this program, not of the script it ran.
    EXPECT_TRUE(std::regex_match(line, std::regex("sltp natv_[a-z_]+ " + std::to_string(::getpid()) + " [0-9]{19}")))
        << line;
  }
}

TEST_F(TradeBody, RefusalsBeforeTheQueueWriteOnlyTheStartLine) {
  plan({{"stdout", kNotSent}});
  auto mismatch = open_args();
  // One trailing space makes the path differ from the one in the context, which is enough for a
  // mismatch.
  mismatch.terminal_path += " ";
  auto missing = open_args();
  missing.terminal_path = (dir_.path() / "gone" / "terminal64.exe").native();
  // The context is changed along with the path. Otherwise the request would already fail as a
  // mismatch and never reach the check that the file exists.
  missing.context["terminalPath"] = missing.terminal_path;
  auto stale = open_args();
  // The account is still the same; only the session id no longer fits the stored context.
  stale.context["sessionId"] = "0-0";
  auto bad_volume = open_args();
  bad_volume.volume_text = "0";
  struct Case {
    OpenPositionArgs args;
    const char* error;
  } cases[] = {{mismatch, "account_identity_mismatch"},
               {missing, "The selected terminal64.exe path does not exist."},
               {stale, "account_context_stale"},
               {bad_volume, "volume_invalid"}};
  for (const auto& c : cases) {
    auto a = open_mt5_position(c.args, env_);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value(), c.error);
  }
  // Four refused commands, four start lines: none of them reached a turn, a script or a response
  // line.
  EXPECT_EQ(timing(), std::vector<std::string>(4, "open natv_command_start"));
  EXPECT_TRUE(argvs().empty());
  EXPECT_EQ(queue_.waiting_count(), 0u);
}

TEST_F(TradeBody, FailuresInTheBodyBeforeTheRunReleaseWhatTheyHeld) {
  plan({{"stdout", kNotSent}});
  // Runs one open command that must fail with `code` and leave no place taken in the queue. A
  // place left behind would block the orders of the steps that follow.
  auto expect_error = [&](const char* what, const char* code) {
    auto a = open_mt5_position(open_args(), env_);
    EXPECT_FALSE(a.ok) << what;
    EXPECT_EQ(a.value(), code) << what;
    EXPECT_EQ(queue_.waiting_count(), 0u) << what;
  };
  // The test holds the switch itself, so the order gets its turn but is refused at the gate.
  ASSERT_TRUE(gate_.begin_switch().ok());
  expect_error("switch", "switch_in_progress");
  gate_.end_switch();

  fs::rename(res_.path() / kScripts[0], res_.path() / "mt5" / "moved.py");
  expect_error("script", "script_resource_missing");
  fs::rename(res_.path() / "mt5" / "moved.py", res_.path() / kScripts[0]);

  const fs::path python = res_.path() / "python" / "embedded" / "python.exe";
  fs::rename(python, res_.path() / "python.moved");
  expect_error("interpreter", "invalid_python_interpreter");
  fs::rename(res_.path() / "python.moved", python);

  // An interpreter that cannot be started certainly sent nothing.
  fs::permissions(python, fs::perms::owner_read | fs::perms::owner_write);
  // Without any execute bit the start fails even for root, so this step works whichever user runs
  // the tests.
  expect_error("not started", "connector_start_failed");
  fs::permissions(python, fs::perms::owner_all);

  {
    TradeQueue short_queue(50ms);
    // Holds the only turn of the short queue, so the order below can do nothing but wait out its
    // 50 ms.
    auto blocker = HeldTradeTurn::wait(short_queue);
    env_.queue = &short_queue;
    auto a = open_mt5_position(open_args(), env_);
    EXPECT_EQ(a.value(), "trade_queue_timeout");
    // The one entry left is the blocker itself; the order that timed out has taken its own entry
    // back.
    EXPECT_EQ(short_queue.waiting_count(), 1u);
    env_.queue = &queue_;
  }
  EXPECT_TRUE(argvs().empty());
  // Every admission was given back: a switch finds no reader left.
  EXPECT_TRUE(gate_.begin_switch().ok());
  gate_.end_switch();

  const auto lines = timing();
  // The switch and the missing files fail after the turn; the queue time-out before it.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "open natv_lane_turn"), 4);
  // Only the interpreter that could not be started got as far as the spawn. The start line is
  // there for all five commands, including the one that timed out in the queue.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "open natv_process_spawn"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "open natv_command_start"), 5);
}

TEST_F(TradeBody, QueuedOrdersRunOneAtATimeInArrivalOrder) {
  // Each script waits for this file. The first is therefore held at work while the others queue,
  // and once the file exists the later ones pass straight through.
  plan({{"wait_for", file("release")}, {"stdout", kNotSent}});
  auto ticket = identity_args<TicketArgs>();
  ticket.ticket = 42;
  auto pending = identity_args<PendingOrderArgs>();
  pending.symbol = "EURUSD";
  pending.kind = "buy_limit";
  pending.volume_text = "0.1";
  pending.request_id = "p-1";
  pending.price = 1.1;

  std::vector<std::thread> orders;
  orders.emplace_back([&] { (void)open_mt5_position(open_args(), env_); });
  // The first order must be running before the second is added; without these waits the threads
  // could arrive in any order.
  ASSERT_TRUE(eventually([&] { return argvs().size() == 1; }));
  orders.emplace_back([&] { (void)place_mt5_pending(pending, env_); });
  // The count includes the order that is running: 2 means one at work and one waiting.
  ASSERT_TRUE(eventually([&] { return queue_.waiting_count() == 2; }));
  orders.emplace_back([&] { (void)cancel_mt5_order(ticket, env_); });
  ASSERT_TRUE(eventually([&] { return queue_.waiting_count() == 3; }));
  // Only the first has started its script while the others wait.
  EXPECT_EQ(argvs().size(), 1u);
  kvtest::write_file(file("release"), "");
  for (auto& t : orders) t.join();

  std::vector<std::string> runs;
  for (const auto& line : timing()) {
    if (line.ends_with("natv_lane_turn") || line.ends_with("natv_response")) runs.push_back(line);
  }
  // A turn line has to be followed by the response of the same order. If two orders overlapped, a
  // second turn would appear before the first response.
  EXPECT_EQ(runs, (std::vector<std::string>{"open natv_lane_turn", "open natv_response", "pending natv_lane_turn",
                                            "pending natv_response", "cancel natv_lane_turn", "cancel natv_response"}));
  EXPECT_EQ(argvs().size(), 3u);
}

TEST_F(TradeBody, TheContextIsCheckedAgainWhenTheTurnComes) {
  plan({{"wait_for", file("release")}, {"stdout", kNotSent}});
  std::thread first([&] { (void)open_mt5_position(open_args(), env_); });
  ASSERT_TRUE(eventually([&] { return argvs().size() == 1; }));
  // Written by the queued thread and read only after that thread has been joined.
  std::optional<kv::core::Answer> second;
  std::thread queued([&] {
    auto a = identity_args<TicketArgs>();
    a.ticket = 42;
    second = close_mt5_position(a, env_);
  });
  // By now the close has passed its first checks with the context of account 5 and stands behind
  // the running open.
  ASSERT_TRUE(eventually([&] { return queue_.waiting_count() == 2; }));
  // Another account is signed in while the close waits.
  ASSERT_TRUE(contexts_.build_account_context(identity(6)).ok());
  kvtest::write_file(file("release"), "");
  first.join();
  queued.join();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->value(), "account_context_stale");
  // The one run is that of the open; the close was refused before its script was started.
  EXPECT_EQ(argvs().size(), 1u);
}

TEST_F(TradeBody, ABodyThatDoesNotCompleteAnswersTheUnknownRecord) {
  // The function that reads the reply throws after the script has finished. The order may have
  // gone out by then, so the answer must be the job's unknown record and not an error.
  TradeJob job = single_trade_job(kOpenLane, context_, {}, "open: start request=x", Json{{"outcome", "unknown"}},
                                  [](const Json&) -> std::optional<Json> { throw std::runtime_error("broken"); });
  plan({{"stdout", kv::json::dump(filled_reply())}});
  auto a = submit_trade(open_args(), std::move(job), env_);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.value(), (Json{{"outcome", "unknown"}}));
  // The exception must not keep the turn or the admission at the gate, or every later order and
  // account switch would be held up.
  EXPECT_EQ(queue_.waiting_count(), 0u);
  EXPECT_TRUE(gate_.begin_switch().ok());
  gate_.end_switch();
}

TEST_F(TradeBody, AnOrderInFlightOutlivesTheProgramsExit) {
  // The script marks its start, works for 0.3 s and marks its end. The process below begins to
  // exit as soon as it sees the first mark, while the order is still in flight.
  plan({{"started", file("started")}, {"sleep", 0.3}, {"finished", file("finished")}, {"stdout", kNotSent}});
  const TradeJob job = single_trade_job(kOpenLane, context_, {}, "open: start request=x", Json(),
                                        [](const Json&) { return std::optional<Json>(); });
  // The exiting process is a fork of this one, so it shares the test's folders.
  GTEST_FLAG_SET(death_test_style, "fast");
  // The order runs on a detached thread that nobody joins, so only the exit work stands between it
  // and the end of the process. Exit code 3 means that the script never started.
  EXPECT_EXIT(
      {
        std::thread([&] { (void)trade_blocking_body(job, env_); }).detach();
        if (!eventually([&] { return fs::exists(file("started")); })) std::_Exit(3);
        kv::core::run_exit_work();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  // Checked from the parent, after the exiting process is gone: the second mark exists only if the
  // script was allowed to run to its end.
  EXPECT_TRUE(eventually([&] { return fs::exists(file("finished")); }));
}

}  // namespace
