// The terminal process observation over the real /proc: a full scan for a terminal that does not
// run, and the scan with one running instance (a copy of sleep named terminal64.exe).
#include "platform/processes.hpp"
#include "terminal_process/observe.hpp"

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path;
  Folder() {
    std::string tmpl = "/tmp/kv-bench-observe-XXXXXX";
    path = ::mkdtemp(tmpl.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void BM_ObserveStopped(benchmark::State& state) {
  Folder folder;
  std::ofstream(folder.path / "terminal64.exe") << "x";
  const std::string path = (folder.path / "terminal64.exe").native();
  std::size_t processes =
      kv::platform::system_processes().list().value_or(std::vector<kv::platform::ProcessEntry>{}).size();
  for (auto _ : state) benchmark::DoNotOptimize(kv::terminal_process::observe_terminal_process(path));
  state.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(BM_ObserveStopped)->Unit(benchmark::kMicrosecond);

void BM_ObserveRunning(benchmark::State& state) {
  Folder folder;
  fs::path exe = folder.path / "terminal64.exe";
  fs::copy_file("/bin/sleep", exe);
  auto pid = kv::platform::start_detached(exe.native(), {"600"}, folder.path);
  if (!pid) {
    state.SkipWithError("could not start the process");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(kv::terminal_process::observe_terminal_process(exe.native()));
  ::kill(*pid, SIGKILL);
}
BENCHMARK(BM_ObserveRunning)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
