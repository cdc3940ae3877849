// The drawing store's commands as the page would call them: a create or update shared by a group
// of panes (its event written out each time), and a snapshot of a chart with many drawings.
#include "lib/app.hpp"
#include "platform/headless/headless_shell.hpp"
#include "workspace_commands/commands.hpp"
#include "workspace_commands/state.hpp"

#include <benchmark/benchmark.h>

namespace {

namespace ws = kv::workspace_commands;
using kv::json::Json;

// Members are built in declaration order: app takes description, shell, state and updates, and ctx
// takes app, so those four must stay above app and app above ctx.
struct Bench {
  kv::lib::AppDescription description;
  kv::platform::HeadlessShell shell{{}, nullptr, nullptr};
  ws::WorkspaceState state;
  kv::updates::Updates updates;
  kv::lib::App app{description, shell, state, updates};
  kv::CommandContext ctx{app, "main"};
  std::uint64_t op = 0;

  // Panes 0 to panes - 1 join under one account text and symbol, which makes them the group that a
  // drawing made from pane 0 is shared with.
  explicit Bench(int panes) {
    for (int i = 0; i < panes; ++i) ws::ws_join_chart(ctx, key(i), "live|acc", "EURUSD", true);
  }
  static ws::ChartKeyDto key(int pane) { return {"tab-1", "pane-" + std::to_string(pane), "session"}; }
  // Only the counter changes, so ids never repeat within one Bench: the first ends in "|1|k3j9x2",
  // the second in "|2|k3j9x2".
  std::string next_op() { return "tab-1|pane-0|1700000000000|" + std::to_string(++op) + "|k3j9x2"; }
};

Json trend_line() {
  return Json::parse(R"({"type":"trend","pts":[{"time":1700000000,"price":1.08451},{"time":1700003600,"price":1.09012}],
    "props":{"color":"#2962ff","width":2,"style":"solid","extendRight":false},"text":"","locked":false,"hidden":false,
    "extra":null,"pane":null})");
}

// Nothing is deleted between iterations, so later creates meet whatever the earlier ones left in
// the store.
void BM_CreateShared(benchmark::State& s) {
  Bench b(static_cast<int>(s.range(0)));
  Json body = trend_line();
  for (auto _ : s) {
    auto answer = ws::ws_create_drawing(b.ctx, {Bench::key(0), "live|acc", "EURUSD", b.next_op(), body});
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_CreateShared)->Arg(1)->Arg(4)->Arg(16);

void BM_UpdateShared(benchmark::State& s) {
  Bench b(4);
  Json body = trend_line();
  ws::ws_create_drawing(b.ctx, {Bench::key(0), "live|acc", "EURUSD", b.next_op(), body});
  // Moves in step with the loop: the first update sends 1, the second 2.
  std::uint64_t revision = 1;
  for (auto _ : s) {
    auto answer = ws::ws_update_drawing(b.ctx, {Bench::key(0), "live|acc", "EURUSD", b.next_op(), 1, revision, body});
    ++revision;
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_UpdateShared);

void BM_Snapshot(benchmark::State& s) {
  Bench b(4);
  Json body = trend_line();
  for (int64_t i = 0; i < s.range(0); ++i) {
    ws::ws_create_drawing(b.ctx, {Bench::key(0), "live|acc", "EURUSD", b.next_op(), body});
  }
  for (auto _ : s) {
    // Reads through pane 1 what pane 0 created, so the result depends on both having joined the
    // same chart.
    auto answer = ws::ws_chart_snapshot(b.ctx, Bench::key(1));
    benchmark::DoNotOptimize(answer);
  }
  // Counts drawings, not calls: 50 iterations over 1000 drawings report 50,000 items.
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
BENCHMARK(BM_Snapshot)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
