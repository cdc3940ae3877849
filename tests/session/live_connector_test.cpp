// The real read connector against running simulated terminals.
#include "session/fixture.hpp"
#include "session/read_connector.hpp"
#include "support/sim_terminal.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace kv::session;
using kv::json::Json;
using kv::test_support::SimTerminal;
using namespace std::chrono_literals;

constexpr std::uint64_t kMainLogin = 5120341;
constexpr const char* kDemoServer = "KestrelMarkets-Demo";

// A resource folder whose interpreter copies every line the host writes to a connector into
// stdin.log beside that connector's terminal, then runs the real embedded interpreter. When the
// connector ends, its process group (the copying included) ends with it.
class TeeResources : public kvtest::TempDir {
 public:
  TeeResources() {
    namespace fs = std::filesystem;
    fs::create_directories(path() / "python" / "embedded");
    const auto real = kv::test_support::kBinDir / "python" / "embedded" / "python.exe";
    kvtest::write_file(path() / "python" / "embedded" / "python.exe",
                       "#!/bin/sh\neval last=\\${$#}\ntee -a \"$(dirname \"$last\")/stdin.log\" | { \"" +
                           real.native() + "\" \"$@\"; kill -TERM 0; }\n",
                       true);
    fs::create_directory_symlink(kv::test_support::kBinDir / "mt5", path() / "mt5");
  }
};

TEST(LiveReadConnector, ConcurrentRequestsAreServedInOrderPerTerminal) {
  kvtest::TempDir home;
  TeeResources resources;
  SimTerminal a(home.path() / "a");
  SimTerminal b(home.path() / "b");
  // Slow answers, so that requests pile up in each terminal's queue.
  for (const SimTerminal* t : {&a, &b}) {
    t->control(
        {{"faults", {{{"script", "read_connector.py"}, {"op", "tick"}, {"action", "delay"}, {"delayMs", 150}}}}});
  }

  // Requests go on the queues in a fixed order: each thread starts once the previous one's job
  // is queued.
  std::mutex mutex;
  std::condition_variable queued_cv;
  std::map<std::string, std::string> queued_by;  // request id -> thread name
  std::vector<std::string> queue_order;          // thread names in the order their jobs were queued
  RegistryOptions options;
  options.resources = [dir = resources.path()] { return std::optional<std::filesystem::path>(dir); };
  std::map<std::thread::id, std::string> names;  // the requesting threads
  options.after_send = [&](const std::string& id) {
    std::lock_guard lock(mutex);
    const std::string& me = names.at(std::this_thread::get_id());
    queued_by[id] = me;
    queue_order.push_back(me);
    queued_cv.notify_all();
  };
  SessionRegistry registry(options);

  const char* symbols[] = {"EURUSD", "GBPUSD", "XAUUSD", "US500"};
  struct Outcome {
    std::string name, terminal, symbol;
    Result<Json> answer = Error{"not_run"};
  };
  std::vector<Outcome> outcomes;
  for (int i = 0; i < 4; ++i) {
    for (const SimTerminal* t : {&a, &b}) {
      outcomes.push_back({std::string(t == &a ? "a" : "b") + std::to_string(i), t->path(), symbols[i]});
    }
  }
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < outcomes.size(); ++k) {
    threads.emplace_back([&, k] {
      Outcome& o = outcomes[k];
      {
        std::lock_guard lock(mutex);
        names[std::this_thread::get_id()] = o.name;
      }
      Json params = {
          {"login", kMainLogin}, {"server", kDemoServer}, {"symbol", o.symbol}, {"timeframe", "M1"}, {"generation", 1}};
      o.answer = registry.read_connector_request(o.terminal, "tick", params, kTickReplyLimit);
    });
    std::unique_lock lock(mutex);
    ASSERT_TRUE(queued_cv.wait_for(lock, 30s, [&] { return queue_order.size() == k + 1; }));
  }
  for (auto& t : threads) t.join();

  for (const auto& o : outcomes) {
    ASSERT_TRUE(o.answer.ok()) << o.name << ": " << o.answer.error();
    const Json& answer = *o.answer;
    EXPECT_EQ(answer["symbol"], o.symbol) << o.name;
    EXPECT_EQ(answer["terminalPath"], o.terminal) << o.name;
    const Json& timing = answer["timing"];
    ASSERT_EQ(timing.size(), 4u) << o.name;
    for (const char* key : {"queueMs", "connectorMs", "mt5ReadMs", "natvMs"}) {
      EXPECT_TRUE(timing[key].is_number_float() && timing[key].get<double>() >= 0) << o.name << " " << key;
    }
  }
  // The last of each terminal waited behind at least two slow answers of its own terminal.
  EXPECT_GE((*outcomes[6].answer)["timing"]["queueMs"].get<double>(), 300.0);
  EXPECT_GE((*outcomes[7].answer)["timing"]["queueMs"].get<double>(), 300.0);

  // Each connector received its terminal's requests in the order they were queued.
  for (const SimTerminal* t : {&a, &b}) {
    std::vector<std::string> expected, received;
    for (const auto& name : queue_order) {
      if (name[0] == (t == &a ? 'a' : 'b')) expected.push_back(name);
    }
    for (const auto& line : kvtest::read_lines(t->folder() / "stdin.log")) {
      received.push_back(queued_by.at(Json::parse(line)["requestId"].get<std::string>()));
    }
    EXPECT_EQ(received, expected);
  }
}

}  // namespace
