// The tick and candle reads through the real read connector against a simulated terminal while
// its fault controls change at random: every read answers, with its value or one of the reads'
// error codes, shortly after its deadline at the latest; nothing hangs; once the faults are gone
// the next reads succeed.
#include "session/account_reads.hpp"
#include "session/chart/market_reads.hpp"
#include "session/fixture.hpp"
#include "support/sim_terminal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

using namespace kv::session;
using kv::json::Json;
using kv::test_support::SimTerminal;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = 1500ms;
// A read ends at its deadline; stopping the connector of that moment may take a little longer,
// the more so on a loaded machine or under the sanitizers.
constexpr auto kAnswerSlack = 6s;

// What a read may fail with: the transport and protocol codes, the connector's own refusals, the
// answer checks; and "connector_failed" for a refusal whose code has no valid form.
const std::set<std::string> kReadCodes = {
    "connector_timeout",          "connector_failed",         "connector_json_invalid",    "connector_response_invalid",
    "connector_output_too_large", "connector_output_failed",  "connector_stdin_missing",   "connector_wait_failed",
    "connector_start_failed",     "terminal_init_failed",     "terminal_info_unavailable", "account_unavailable",
    "terminal_disconnected",      "account_login_mismatch",   "symbol_not_found",          "chart_answer_invalid",
    "chart_context_mismatch",     "current_boundary_invalid", "account_identity_mismatch"};

// Faults of the read connector's reply lines (op set by the caller) and of its ready line.
const char* const kLineFaults[] = {
    R"({"action": "delay", "delayMs": 150})",
    R"({"action": "delay", "delayMs": 2500})",
    R"({"action": "refuse", "error": "terminal_disconnected"})",
    R"({"action": "refuse", "error": "Not A Code"})",
    R"({"action": "crash"})",
    R"({"action": "crash", "orphanMs": 20000})",
    R"({"action": "crash", "orphanMs": 2000, "orphanFlood": true})",
    R"({"action": "delay", "delayMs": 50, "orphanMs": 20000, "times": 1})",
    R"({"action": "hang"})",
    R"({"action": "malformed"})",
    R"({"action": "oversized", "bytes": 8388609})",
    R"({"action": "debug_line"})",
    R"({"action": "exit_code", "code": 3})",
    R"({"action": "stderr", "bytes": 1048576})",
    R"({"action": "merge", "merge": {"requestId": "r-0"}})",
    R"({"action": "merge", "merge": {"symbol": "XAGUSD"}})",
    R"({"action": "merge", "remove": ["tick", "candles"]})",
    R"({"action": "replace", "text": "[1,2]"})",
};
const char* const kReadyFaults[] = {
    R"({"op": "ready", "action": "refuse", "error": "terminal_init_failed"})",
    R"({"op": "ready", "action": "hang"})",
    R"({"op": "ready", "action": "crash", "orphanMs": 20000})",
    R"({"op": "ready", "action": "delay", "delayMs": 2000})",
};
// The terminal's own controls.
const char* const kTerminalFaults[] = {
    R"({"delayMs": {"*": 200}})",
    R"({"delayMs": {"copy_rates_from_pos": 2500}})",
    R"({"hang": true})",
    R"({"disconnected": true})",
    R"({"crashOn": "symbol_info_tick"})",
};

const char* const kSymbols[] = {"EURUSD", "GBPUSD", "XAUUSD", "US500"};
const char* const kTimeframes[] = {"M1", "M15", "H1", "D1"};

class ReadChaos : public testing::Test {
 protected:
  ReadChaos() {
    RegistryOptions options;
    options.resources = [] { return std::optional<std::filesystem::path>(kv::test_support::kBinDir); };
    options.read_deadline = kDeadline;
    options.shutdown_deadline = 2s;
    options.shutdown_wait = 3s;
    registry_ = std::make_unique<SessionRegistry>(options);
    services_.gate = &gate_;
    services_.contexts = &contexts_;
    services_.registry = registry_.get();
    services_.resources = options.resources;
    services_.unix_ms = unix_time_ms;
    services_.blocking = [](const SessionServices::Body& body) { return body(); };
  }
  ~ReadChaos() override { registry_->stop_all(); }

  // The terminal's account as the current context.
  Json discover(const SimTerminal& terminal) {
    auto found = discover_terminal(services_, terminal.path());
    if (!found) ADD_FAILURE() << "discovery: " << found.error();
    return found ? (*found)["accountContext"] : Json();
  }

  Result<Json> read(const Json& context, bool chart, const std::string& symbol, const std::string& timeframe) {
    ChartRead r{context, symbol, timeframe, 1, chart ? std::optional<std::uint64_t>(0) : std::nullopt};
    return chart ? read_chart(services_, r) : read_tick(services_, r);
  }

  kvtest::TempDir home_;
  SessionGate gate_;
  AccountContextCache contexts_;
  std::unique_ptr<SessionRegistry> registry_;
  SessionServices services_;
};

// Aborts the whole test program when a read has not answered long after its deadline: a hang
// would otherwise only show as the suite's time-out.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::milliseconds limit) : limit_(limit), thread_([this] { watch(); }) {}
  ~Watchdog() {
    stop_ = true;
    thread_.join();
  }
  std::size_t begin(std::string what) {
    std::lock_guard lock(mutex_);
    calls_[next_] = {std::move(what), Clock::now()};
    return next_++;
  }
  void end(std::size_t id) {
    std::lock_guard lock(mutex_);
    calls_.erase(id);
  }

 private:
  void watch() {
    while (!stop_) {
      std::this_thread::sleep_for(50ms);
      std::lock_guard lock(mutex_);
      for (const auto& [id, call] : calls_) {
        if (Clock::now() - call.second > limit_) {
          std::fprintf(stderr, "read hung: %s\n", call.first.c_str());
          std::abort();
        }
      }
    }
  }
  std::chrono::milliseconds limit_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::size_t, std::pair<std::string, Clock::time_point>> calls_;
  std::size_t next_ = 0;
  std::thread thread_;
};

TEST_F(ReadChaos, EveryReadAnswersUnderRandomFaultsAndTheNextHealthyReadSucceeds) {
  SimTerminal terminal(home_.path() / "t");
  const Json context = discover(terminal);
  ASSERT_FALSE(context.is_null());
  ASSERT_TRUE(read(context, false, "EURUSD", "M1").ok());

  Watchdog watchdog(std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline + 20s));
  std::atomic<bool> chaos{true};
  std::mutex mutex;
  std::map<std::string, int> seen;  // "ok" or the error code, counted
  std::vector<std::string> failures;

  auto reader = [&](unsigned seed) {
    std::mt19937 rng(seed);
    while (chaos) {
      const bool chart = rng() % 2;
      const std::string symbol = kSymbols[rng() % 4];
      const std::string timeframe = kTimeframes[rng() % 4];
      const std::string what = std::string(chart ? "chart " : "tick ") + symbol + " " + timeframe;
      const auto id = watchdog.begin(what);
      const auto start = Clock::now();
      Result<Json> r = read(context, chart, symbol, timeframe);
      const auto took = Clock::now() - start;
      watchdog.end(id);
      std::lock_guard lock(mutex);
      ++seen[r ? "ok" : r.error()];
      if (!r && !kReadCodes.contains(r.error())) failures.push_back(what + ": " + r.error());
      if (took > kDeadline + kAnswerSlack) {
        failures.push_back(what + " answered after " +
                           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + " ms");
      }
    }
  };

  // Every fault of the catalogue in turn, twice, in an order of their own: each stays for 100 to
  // 400 ms, on the replies of one op or of both, for a few lines or until the next.
  std::mt19937 rng(20);
  std::vector<Json> schedule;
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* fault : kLineFaults) {
      Json rule = Json::parse(fault);
      rule["script"] = "read_connector.py";
      if (rng() % 3) rule["op"] = rng() % 2 ? "tick" : "chart";
      if (!rule.contains("times") && rng() % 2) rule["times"] = 1 + rng() % 3;
      schedule.push_back({{"faults", {rule}}});
    }
    for (const char* fault : kReadyFaults) {
      // The ready line only comes after a fatal failure: make one.
      schedule.push_back({{"faults", {Json::parse(fault), Json::parse(R"({"action": "crash", "times": 1})")}}});
    }
    for (const char* fault : kTerminalFaults) schedule.push_back({{"terminal", Json::parse(fault)}});
    // The session stopped while reads wait, as an account switch stops it.
    schedule.push_back({{"stop", true}});
  }
  std::shuffle(schedule.begin(), schedule.end(), rng);

  std::vector<std::thread> readers;
  for (unsigned i = 0; i < 4; ++i) readers.emplace_back(reader, 100 + i);
  for (const Json& controls : schedule) {
    if (controls.contains("stop")) {
      registry_->stop_read_connector(terminal.path());
    } else {
      terminal.control(controls);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 300));
    // A terminal that crashed is started again, as its user would.
    if (!terminal.running()) {
      terminal.control(Json::object());
      terminal.start();
    }
  }
  chaos = false;
  for (auto& r : readers) r.join();

  for (const auto& f : failures) ADD_FAILURE() << f;
  std::string tally;
  for (const auto& [code, n] : seen) tally += code + "=" + std::to_string(n) + " ";
  std::printf("reads under faults: %s\n", tally.c_str());
  EXPECT_GT(seen["ok"], 0) << tally;
  EXPECT_GE(seen.size(), 4u) << tally;

  // Without faults, reads succeed again. A connector that ended by itself between two reads is
  // only noticed by the next one, which fails with "connector_failed"; the one after it starts a
  // new connector.
  terminal.control(Json::object());
  if (!terminal.running()) terminal.start();
  auto first = read(context, false, "EURUSD", "M1");
  if (!first) {
    EXPECT_EQ(first.error(), "connector_failed");
  }
  for (const char* timeframe : kTimeframes) {
    for (bool chart : {false, true}) {
      auto r = read(context, chart, "EURUSD", timeframe);
      EXPECT_TRUE(r.ok()) << (chart ? "chart " : "tick ") << timeframe << ": " << (r ? "" : r.error());
    }
  }
}

}  // namespace
