// The host's overhead per read: the same "tick" request through the session registry (worker
// thread, queue, line reader, checks and timing) and written straight through a pipe to a read
// connector of the same script and terminal. Both connectors run against one simulated terminal.
#include "../tests/support/sim_terminal.hpp"
#include "../tests/support/temp_dir.hpp"
#include "session/read_connector.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using kv::json::Json;
namespace session = kv::session;

const Json kParams = {{"login", 5120341},
                      {"server", "KestrelMarkets-Demo"},
                      {"symbol", "EURUSD"},
                      {"timeframe", "M1"},
                      {"generation", 1}};

struct World {
  kv::test_support::TempDir home{"kv-bench"};
  kv::test_support::SimTerminal terminal{home.path / "term"};
};
World& world() {
  static World w;
  return w;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

session::RegistryOptions bin_resources() {
  session::RegistryOptions options;
  options.resources = [] { return std::optional<std::filesystem::path>(kv::test_support::kBinDir); };
  return options;
}

void BM_RegistryTick(benchmark::State& state) {
  session::SessionRegistry registry(bin_resources());
  const std::string& path = world().terminal.path();
  for (auto _ : state) {
    auto answer = registry.read_connector_request(path, "tick", kParams, session::kTickReplyLimit);
    if (!answer) state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(answer);
  }
}

// A read connector spoken to directly: one line out, one line in.
class DirectConnector {
 public:
  explicit DirectConnector(const std::string& terminal) {
    const auto bin = kv::test_support::kBinDir;
    auto child = session::ChildProcess::spawn({(bin / "python" / "embedded" / "python.exe").native(),
                                               {"-B", (bin / "mt5" / "read_connector.py").native(), terminal}},
                                              {.pipe_stdin = true, .pipe_stdout = true, .pipe_stderr = false});
    if (!child) throw std::runtime_error("no connector");
    child_ = std::make_unique<session::ChildProcess>(std::move(*child));
    in_ = child_->take_stdin();
    out_ = child_->take_stdout();
    line();  // the ready line
  }
  // One tick with a request id of its own.
  std::string tick(const std::string& terminal) {
    Json r = kParams;
    r["terminalPath"] = terminal;
    r["requestId"] = "d-" + std::to_string(++sent_);
    r["op"] = "tick";
    return ask(kv::json::dump(r));
  }
  std::string ask(const std::string& request) {
    std::string text = request + "\n";
    for (std::size_t done = 0; done < text.size();) {
      ssize_t n = ::write(in_.get(), text.data() + done, text.size() - done);
      if (n <= 0) throw std::runtime_error("write failed");
      done += static_cast<std::size_t>(n);
    }
    return line();
  }

 private:
  std::string line() {
    for (;;) {
      auto nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      char chunk[8192];
      ssize_t n = ::read(out_.get(), chunk, sizeof chunk);
      if (n <= 0) throw std::runtime_error("the connector ended");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  std::unique_ptr<session::ChildProcess> child_;
  session::UniqueFd in_, out_;
  std::string buffer_;
  std::uint64_t sent_ = 0;
};

void BM_DirectPipeTick(benchmark::State& state) {
  const std::string& path = world().terminal.path();
  DirectConnector connector(path);
  for (auto _ : state) {
    auto reply = kv::json::parse(connector.tick(path));
    if (!reply || !(*reply)["ok"].get<bool>()) state.SkipWithError("tick refused");
    benchmark::DoNotOptimize(reply);
  }
}

// The two roads taken in turn, request by request, so that the load of the machine falls on both
// alike; the ratio of the median round trips is the host's overhead. `through` is the registry's
// call: the answer as a value (symbols and account reads) or as the checked reply line (ticks and
// candles).
template <class Through>
void overhead(benchmark::State& state, Through through) {
  const std::string& path = world().terminal.path();
  session::SessionRegistry registry(bin_resources());
  DirectConnector connector(path);
  std::vector<double> through_registry, direct;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto answer = through(registry, path);
    auto t1 = Clock::now();
    auto reply = connector.tick(path);
    auto t2 = Clock::now();
    if (!answer) state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(reply);
    through_registry.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    direct.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  const double r = median(through_registry), d = median(direct);
  state.counters["registry_us"] = r;
  state.counters["direct_us"] = d;
  state.counters["overhead_pct"] = (r - d) / d * 100;
}

void BM_Overhead(benchmark::State& state) {
  overhead(state, [](session::SessionRegistry& registry, const std::string& path) {
    return registry.read_connector_request(path, "tick", kParams, session::kTickReplyLimit);
  });
}

void BM_OverheadReplyLine(benchmark::State& state) {
  overhead(state, [](session::SessionRegistry& registry, const std::string& path) {
    return registry.read_connector_reply(path, "tick", kParams, session::kTickReplyLimit);
  });
}

BENCHMARK(BM_DirectPipeTick)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_RegistryTick)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_Overhead)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_OverheadReplyLine)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
