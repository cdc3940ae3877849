/*
 * Builds a small world for session tests: a terminal folder, a resource folder whose connector
 * scripts are stubs, and services wired to the test's own gate, context cache and registry. A test
 * steers the stubs through JSON files next to the terminal and reads back the logs kept in the
 * same folder. The blocking service runs a body on the caller's thread, and `before_body` can put
 * one action on a side thread just ahead of it. That side thread must be joined before another one
 * is started.
 */
#include "session/session_world.hpp"

namespace kvtest {

using kv::json::Json;

SessionWorld::SessionWorld() {
  resources.with_interpreter()
      .with_script(std::string(kv::session::kReadConnectorScript), kFixtures / "stub_market_connector.py")
      .with_script(std::string(kv::session::kDiscoveryConnectorScript), kFixtures / "stub_one_shot.py")
      .with_script(std::string(kv::session::kSessionConnectorScript), kFixtures / "stub_one_shot.py");
  fs::create_directories(folder.path() / "MT5");
  terminal = (folder.path() / "MT5" / "terminal64.exe").native();
  write_file(terminal, "");

  kv::session::RegistryOptions options;
  options.resources = [dir = resources.path()] { return std::optional<fs::path>(dir); };
  options.shutdown_deadline = std::chrono::seconds(5);
  options.shutdown_wait = std::chrono::seconds(6);
  registry = std::make_unique<kv::session::SessionRegistry>(options);

  services.gate = &gate;
  services.contexts = &contexts;
  services.registry = registry.get();
  // The registry and the services use the same lookup, so both find the stub scripts.
  services.resources = options.resources;
  services.unix_ms = kv::session::unix_time_ms;
  services.blocking = [this](const kv::session::SessionServices::Body& body) {
    // `std::exchange` empties the hook as it is taken, so it fires for one body only and later
    // bodies run plainly. Assigning to `side_` while an earlier thread is still joinable would end
    // the program.
    if (during_) {
      side_ = std::thread(std::exchange(during_, {}));
      eventually(std::exchange(ready_, {}));
    }
    return body();
  };
}

// The side thread may still use the gate, so it is joined before anything is torn down; destroying
// a joinable thread would also end the program.
SessionWorld::~SessionWorld() {
  join_side();
  registry.reset();
}

Json SessionWorld::identity() const {
  return {{"terminalPath", terminal},
          {"login", 123},
          {"server", "Broker-Demo"},
          {"company", "Broker Ltd"},
          {"currency", "USD"},
          {"accountEnvironment", "Demo"},
          {"connectionStatus", "connected"},
          {"demo", true},
          {"tradingAllowed", false},
          {"balance", 1000.0}};
}

Json SessionWorld::store_context() {
  return *contexts.build_account_context(identity());
}

void SessionWorld::plan(const Json& plan) const {
  write_file(folder.path() / "MT5" / "script.json", plan.dump());
}

std::vector<Json> SessionWorld::runs() const {
  std::vector<Json> runs;
  for (const auto& line : read_lines(folder.path() / "MT5" / "argv.log")) runs.push_back(Json::parse(line));
  return runs;
}

void SessionWorld::answer(const std::string& op, const Json& answer) const {
  write_file(folder.path() / "MT5" / (op + ".json"), answer.dump());
}

std::vector<Json> SessionWorld::requests() const {
  std::vector<Json> requests;
  for (const auto& line : read_lines(folder.path() / "MT5" / "requests.log")) requests.push_back(Json::parse(line));
  return requests;
}

std::size_t SessionWorld::connector_starts() const {
  return read_lines(folder.path() / "MT5" / "starts.log").size();
}

void SessionWorld::before_body(std::function<void()> during, std::function<bool()> ready) {
  during_ = std::move(during);
  ready_ = std::move(ready);
}

void SessionWorld::switch_during_body() {
  // `end_switch` is called only for a switch that `begin_switch` granted. The wait on
  // `is_switching` lets the switch begin before the body runs.
  before_body(
      [this] {
        if (gate.begin_switch()) gate.end_switch();
      },
      [this] { return gate.is_switching(); });
}

void SessionWorld::join_side() {
  // The check makes a second call harmless, so the destructor can follow a test that has already
  // joined.
  if (side_.joinable()) side_.join();
}

}  // namespace kvtest
