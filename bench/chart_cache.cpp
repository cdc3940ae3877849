// Chart cache throughput on a full 200,000-candle document, against plain nlohmann
// serialisation and parsing of the same rows (the ceiling for a JSON-text cache).
#include "chart_cache/cache_reader.hpp"
#include "chart_cache/cache_store.hpp"
#include "core/files.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

// Five-digit prices around 1.1 with whole tick volumes, as an M15 history of a major pair looks.
Json make_document(std::size_t rows) {
  Json candles = Json::array();
  std::uint64_t t = 1500000000000;
  double price = 1.10000;
  for (std::size_t i = 0; i < rows; ++i, t += 900000) {
    double drift = std::sin(static_cast<double>(i) * 0.37) * 0.0012;
    double open = std::round(price * 1e5) / 1e5;
    double close = std::round((price + drift) * 1e5) / 1e5;
    double high = std::max(open, close) + static_cast<double>(i % 17) * 1e-5;
    double low = std::min(open, close) - static_cast<double>(i % 13) * 1e-5;
    candles.push_back(Json::array({t, open, high, low, close, static_cast<double>(200 + i % 5000), 0.0}));
    price = close;
  }
  return Json{{"schemaVersion", 2},
              {"terminalIdentity", "c:\\program files\\mt5\\terminal64.exe"},
              {"server", "Demo-Server"},
              {"login", 5012345},
              {"symbol", "EURUSD"},
              {"timeframe", "M15"},
              {"source", "MT5 session read-only"},
              {"symbolDigits", 5},
              {"lastSyncTimeMsc", t},
              {"oldestClosedTimeMsc", 1500000000000ull},
              {"newestClosedTimeMsc", t - 900000},
              {"closedCandles", std::move(candles)}};
}

const Json& document() {
  static const Json doc = make_document(kv::chart_cache::kCacheMaxRows);
  return doc;
}

const std::string& document_text() {
  static const std::string text =
      kv::chart_cache::cache_document_text(*kv::chart_cache::validate_cache_document(document()).document);
  return text;
}

struct TempFolder {
  fs::path path;
  TempFolder() {
    char tmpl[] = "/tmp/kv-bench-cache-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempFolder() { fs::remove_all(path); }
};

const Json& key() {
  static const Json k = [] {
    Json k;
    for (const char* name : {"terminalIdentity", "server", "login", "symbol", "timeframe"}) k[name] = document()[name];
    return k;
  }();
  return k;
}

void set_rate(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document_text().size()));
  state.counters["text_MB"] = static_cast<double>(document_text().size()) / 1e6;
}

// Validation, normalisation and the compact text, in memory.
void BM_NormaliseAndSerialise(benchmark::State& state) {
  for (auto _ : state) {
    auto check = kv::chart_cache::validate_cache_document(document());
    benchmark::DoNotOptimize(kv::chart_cache::cache_document_text(*check.document));
  }
  set_rate(state);
}

// The whole write: the above plus the temporary file, flush, rename and the folder sweep.
void BM_WriteChartCache(benchmark::State& state) {
  TempFolder folder;
  for (auto _ : state) {
    auto answer = kv::chart_cache::write_chart_cache_blocking(folder.path, document());
    if (!answer.ok) state.SkipWithError("write failed");
  }
  set_rate(state);
}

// The whole read: file, parse, validation and the normalised text of the answer.
void BM_ReadChartCache(benchmark::State& state) {
  TempFolder folder;
  kv::chart_cache::write_chart_cache_blocking(folder.path, document());
  for (auto _ : state) {
    auto answer = kv::chart_cache::read_chart_cache_blocking(folder.path, key());
    if (answer.json.size() < document_text().size()) state.SkipWithError("not a hit");
    benchmark::DoNotOptimize(answer);
  }
  set_rate(state);
}

// The whole read beside the same read as the command did it before its own reader (the file, the
// general JSON reader's value tree, the document record and its normalised text), in turn round
// after round: both medians and their ratio, ours over the general road.
void BM_ReadBesideGeneral(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  TempFolder folder;
  kv::chart_cache::write_chart_cache_blocking(folder.path, document());
  auto k = *kv::chart_cache::parse_cache_key(key());
  fs::path file = folder.path / kv::chart_cache::cache_file_name(k);
  std::vector<double> ours, general;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto answer = kv::chart_cache::read_chart_cache_blocking(folder.path, key());
    auto t1 = Clock::now();
    auto bytes = kv::core::files::read_regular_file(file, kv::chart_cache::kCacheMaxBytes);
    auto old = kv::chart_cache::read_cache_answer_general(bytes.bytes, k);
    auto t2 = Clock::now();
    if (old.status != kv::chart_cache::CacheAnswerText::Status::hit || old.text != answer.json) {
      state.SkipWithError("the two reads differ");
    }
    ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    general.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double a = median(ours), b = median(general);
  state.counters["ours_ms"] = a;
  state.counters["general_ms"] = b;
  state.counters["ratio"] = b > 0 ? a / b : 0;
}

// Limits: plain nlohmann text of the same rows, and a plain parse of the cache text.
void BM_PlainNlohmannDump(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(document().dump());
  set_rate(state);
}

void BM_PlainNlohmannParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(document_text()));
  set_rate(state);
}

BENCHMARK(BM_NormaliseAndSerialise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteChartCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNlohmannDump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadChartCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBesideGeneral)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_PlainNlohmannParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
