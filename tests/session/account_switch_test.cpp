/*
 * Drives account switching, terminal restart and inspection with planned script answers and a
 * made-up process table. A test plans what the modes switch, probe and inspect reply, calls the
 * function, then looks at what it left behind: the code, the script runs, the closed processes,
 * the cached context and the gate. The order of steps is what matters most: a restart inspects
 * first, and closes the terminal and clears the context only if it goes on. The waiting times are
 * shared state outside the fixture, so they are shortened for a test and put back after it.
 */
#include "session/account_switch.hpp"

#include "session/reply_edit.hpp"
#include "session/session_world.hpp"
#include "session/switch_steps.hpp"
#include "terminal_process/fake_processes.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kv::session;
using kv::json::Json;
using namespace kvtest;
using namespace std::chrono_literals;

// The stored context has login 123, so 456 tells the new account from the old one.
constexpr std::uint64_t kTarget = 456;
const std::string kServer = "Broker-Demo";

// Short waits for the duration of one test.
class ShortWaits {
 public:
  // The old timing is saved in the initializer, before the body overwrites it.
  explicit ShortWaits(SwitchTiming timing) : saved_(switch_timing()) { set_switch_timing(timing); }
  // Also runs when a failed ASSERT leaves the test early. Nested guards end in reverse order, so
  // the inner one brings back the outer one's timing.
  ~ShortWaits() { set_switch_timing(saved_); }

 private:
  SwitchTiming saved_;
};

// At one poll per 10 ms, the 200 ms limit leaves room for about 20 polls. probe_budget is not set
// here and keeps its default.
SwitchTiming short_timing() {
  SwitchTiming t;
  t.probe_pause = 10ms;
  t.close_poll = 10ms;
  t.close_limit = 200ms;
  t.start_pause = 0ms;
  return t;
}

class SwitchWorld : public testing::Test {
 protected:
  Json identity_of(std::uint64_t login) const {
    Json id = world_.identity();
    id["login"] = login;
    return id;
  }
  Json switch_reply(std::uint64_t login) const {
    return {{"ok", true}, {"switched", true}, {"identity", identity_of(login)}, {"readTimeMsc", 5}};
  }
  // The login stands both at the top level and inside identity, and the two agree.
  Json probe_reply(std::uint64_t login, bool connected) const {
    return {{"ok", true},        {"terminalPath", world_.terminal}, {"login", login},
            {"server", kServer}, {"connected", connected},          {"identity", identity_of(login)},
            {"readTimeMsc", 6}};
  }
  // The counts are Json, not integers, so that a test can pass null for a number that is unknown.
  Json inspect_reply(Json positions, Json orders) const {
    return {{"ok", true},        {"terminalPath", world_.terminal}, {"login", 123},     {"server", kServer},
            {"connected", true}, {"positions", positions},          {"orders", orders}, {"portable", false}};
  }
  void plan_modes(Json modes) const { world_.plan({{"modes", std::move(modes)}}); }
  Json mode(Json stdout_value, int exit = 0) const { return {{"stdout", std::move(stdout_value)}, {"exit", exit}}; }

  // A terminal process running from the world's terminal64.exe.
  FakeProcesses running() const {
    FakeProcesses table;
    // canonical resolves symbolic links and throws if the file does not exist, so the world must
    // have created its terminal first.
    table.add(77, std::filesystem::canonical(world_.terminal));
    return table;
  }

  SessionWorld world_;
  ShortWaits waits_{short_timing()};
};

TEST_F(SwitchWorld, AConfirmedSwitchStoresTheNewContext) {
  Json before = world_.store_context();
  // The switch's own answer is not the end of it: a probe follows and must show the same login,
  // connected.
  plan_modes({{"switch", mode(switch_reply(kTarget))}, {"probe", mode(probe_reply(kTarget, true))}});
  auto out = switch_account(world_.services, world_.terminal, kTarget, kServer);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ((*out)["identity"], identity_of(kTarget));
  const Json& context = (*out)["accountContext"];
  EXPECT_EQ(context["login"], kTarget);
  EXPECT_TRUE(world_.contexts.check_account_context(context).ok());
  // A caller that still holds the old context is refused, not served from the new account.
  EXPECT_EQ(world_.contexts.check_account_context(before).error(), "account_context_stale");
  // One probe is enough, as the first already shows the target connected. The login is passed to
  // the script as text.
  EXPECT_EQ(world_.runs(), (std::vector<Json>{Json::array({"switch", world_.terminal, "456", kServer}),
                                              Json::array({"probe", world_.terminal})}));
  // The gate is open again, one generation on.
  EXPECT_FALSE(world_.gate.is_switching());
  EXPECT_TRUE(world_.gate.generation_changed(0));
}

TEST_F(SwitchWorld, RefusedAtOnceWhileASwitchHoldsTheGate) {
  // The test holds the gate itself. All three entry points refuse without waiting, and the empty
  // run list below shows that no script was started.
  ASSERT_TRUE(world_.gate.begin_switch().ok());
  EXPECT_EQ(code(switch_account(world_.services, world_.terminal, kTarget, kServer)), "switch_in_progress");
  EXPECT_EQ(code(restart_and_switch(world_.services, world_.terminal, kTarget, kServer, true)), "switch_in_progress");
  EXPECT_EQ(code(inspect_running_terminal(world_.services, world_.terminal)), "switch_in_progress");
  world_.gate.end_switch();
  EXPECT_TRUE(world_.runs().empty());
}

TEST_F(SwitchWorld, AFailedSwitchLeavesNoContext) {
  Json before = world_.store_context();
  plan_modes(
      {{"switch", mode({{"ok", false}, {"error", "switch_not_applied"}}, 1)}, {"probe", mode(probe_reply(123, true))}});
  // The probe runs even after a refused switch, which makes two runs. It finds login 123 still
  // there, yet the stored context is dropped and the switch's own error is returned, so a caller
  // needs a new context either way.
  EXPECT_EQ(code(switch_account(world_.services, world_.terminal, kTarget, kServer)), "switch_not_applied");
  EXPECT_FALSE(world_.contexts.cached_context_login().has_value());
  EXPECT_EQ(world_.contexts.check_account_context(before).error(), "account_context_stale");
  EXPECT_FALSE(world_.gate.is_switching());
  EXPECT_EQ(world_.runs().size(), 2u);
}

TEST_F(SwitchWorld, ProbesArePacedWithinTheirBudget) {
  // The target shows but stays disconnected: three probes, then the last one decides.
  plan_modes({{"probe", mode(probe_reply(kTarget, false))}});
  ProbeOutcome last = probe_after_switch(world_.services, world_.terminal, kTarget, kServer, true);
  EXPECT_EQ(last.kind, ProbeOutcome::Kind::answered);
  EXPECT_EQ(world_.runs().size(), 3u);

  // A probe that took longer than the budget leaves for the next one is the only one.
  SwitchTiming tight = short_timing();
  // The budget has 200 ms to spare beyond one pause and one full probe timeout. The planned probe
  // sleeps 0.4 s, so afterwards what is left is at least 200 ms too short for another.
  tight.probe_budget = kProbeRunTimeout + tight.probe_pause + 200ms;
  ShortWaits waits(tight);
  plan_modes({{"probe", {{"stdout", probe_reply(kTarget, false)}, {"sleep", 0.4}}}});
  // The runs are read from this log; without removing it the three earlier probes would count as
  // well and give 4.
  std::filesystem::remove(world_.folder.path() / "MT5" / "argv.log");
  probe_after_switch(world_.services, world_.terminal, kTarget, kServer, true);
  EXPECT_EQ(world_.runs().size(), 1u);
}

TEST_F(SwitchWorld, RestartStopsWhereTheInspectionSaysTheScriptsCannotRun) {
  world_.store_context();
  FakeProcesses table = running();
  plan_modes({{"inspect", mode({{"ok", false}, {"error", "mt5_package_missing"}}, 1)}});
  // Acknowledgement is given and still does not help: this error ends the restart, unlike
  // terminal_init_failed in the next test.
  EXPECT_EQ(code(restart_and_switch(world_.services, world_.terminal, kTarget, kServer, true, table)),
            "mt5_package_missing");
  EXPECT_TRUE(table.closed.empty());
  EXPECT_EQ(world_.contexts.cached_context_login(), 123u);  // nothing was closed, nothing cleared
  EXPECT_FALSE(world_.gate.is_switching());
}

TEST_F(SwitchWorld, RestartNeedsAcknowledgementUnlessNothingIsOpen) {
  // Whatever does not prove that nothing is open counts as open: a null count, one of 1000001, or
  // a refused inspection. Acknowledgement lifts that, and terminal_start_failed then shows that
  // the restart got past the question.
  const struct {
    const char* what;
    Json inspect;
    bool acknowledged;
    const char* expected;
  } rows[] = {
      {"nothing open", mode(inspect_reply(0, 0)), false, "terminal_start_failed"},
      {"an order open", mode(inspect_reply(0, 1)), false, "restart_open_items"},
      {"positions unknown", mode(inspect_reply(nullptr, 0)), false, "restart_open_items"},
      {"positions beyond the limit", mode(inspect_reply(1000001, 0)), false, "restart_open_items"},
      {"inspection refused", mode({{"ok", false}, {"error", "terminal_init_failed"}}, 1), false, "restart_open_items"},
      {"an order open, acknowledged", mode(inspect_reply(0, 1)), true, "terminal_start_failed"},
      {"inspection refused, acknowledged", mode({{"ok", false}, {"error", "terminal_init_failed"}}, 1), true,
       "terminal_start_failed"},
  };
  for (const auto& r : rows) {
    // Stored anew for each row, because a row that goes on clears it.
    world_.store_context();
    FakeProcesses table = running();
    // Lets the close request end the process; without it the restart would stop at
    // terminal_close_timeout.
    table.close_ends = true;
    plan_modes({{"inspect", r.inspect}});
    // The test's terminal64.exe cannot be executed: a restart that goes on ends at its start.
    EXPECT_EQ(code(restart_and_switch(world_.services, world_.terminal, kTarget, kServer, r.acknowledged, table)),
              r.expected)
        << r.what;
    // Made a std::string so that the texts are compared and not two pointers.
    bool went_on = std::string(r.expected) != "restart_open_items";
    EXPECT_EQ(table.closed.size(), went_on ? 1u : 0u) << r.what;
    EXPECT_EQ(world_.contexts.cached_context_login().has_value(), !went_on) << r.what;
  }
}

TEST_F(SwitchWorld, RestartGivesUpOnATerminalThatStaysOpen) {
  // close_ends is left unset, so the process outlives the close request.
  FakeProcesses table = running();
  plan_modes({{"inspect", mode(inspect_reply(0, 0))}});
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(code(restart_and_switch(world_.services, world_.terminal, kTarget, kServer, false, table)),
            "terminal_close_timeout");
  // Only a lower bound, as the measured time also includes the inspection.
  EXPECT_GE(std::chrono::steady_clock::now() - started, short_timing().close_limit);
  // One close request is made and then waited on; it is not repeated while polling.
  EXPECT_EQ(table.closed.size(), 1u);
  EXPECT_FALSE(world_.gate.is_switching());
}

TEST_F(SwitchWorld, InspectionRunsOnlyForARunningTerminal) {
  FakeProcesses none;
  auto stopped = inspect_running_terminal(world_.services, world_.terminal, none);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  // For a stopped terminal the process table alone gives the answer, and no script runs.
  EXPECT_EQ((*stopped)["running"], false);
  EXPECT_TRUE(world_.runs().empty());

  FakeProcesses table = running();
  plan_modes({{"inspect", mode(inspect_reply(2, 3))}});
  auto inspected = inspect_running_terminal(world_.services, world_.terminal, table);
  ASSERT_TRUE(inspected.ok()) << inspected.error();
  // Positions 2 and orders 3 differ so that a swap would show. The answer adds running and leaves
  // out the script's portable.
  EXPECT_EQ(*inspected, (Json{{"ok", true},
                              {"terminalPath", world_.terminal},
                              {"running", true},
                              {"connected", true},
                              {"login", 123},
                              {"server", kServer},
                              {"positions", 2},
                              {"orders", 3}}));
  plan_modes({{"inspect", mode(inspect_reply(2, 3), 1)}});
  EXPECT_EQ(code(inspect_running_terminal(world_.services, world_.terminal, table)), "connector_exit_failed");
  // Only a trailing space makes the path wrong. The other fields are missing too, yet the code
  // names the path, so that is judged first.
  plan_modes({{"inspect", mode(kv::json::Json::object({{"ok", true}, {"terminalPath", world_.terminal + " "}}))}});
  EXPECT_EQ(code(inspect_running_terminal(world_.services, world_.terminal, table)), "terminal_identity_mismatch");
}

}  // namespace
