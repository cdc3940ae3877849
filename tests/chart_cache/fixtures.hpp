/*
 * Builds the key and documents that the cache tests start from, and supplies temporary folders
 * with simple file reading and writing. The document is built on top of the key, so its identity
 * always matches the key unless a test changes one of them.
 */
#pragma once
// Documents and folders shared by the chart cache tests.
#include "core/json.hpp"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace kv::chart_cache::testing {

using json::Json;

inline Json example_key() {
  return Json{{"terminalIdentity", "d:\\mt5\\terminal64.exe"},
              {"server", "Demo-Server"},
              {"login", 5012345},
              {"symbol", "EURUSD"},
              {"timeframe", "M15"}};
}

// A valid document of `rows` M15 candles for the example key; version 1 rows have no volumes.
inline Json example_document(std::size_t rows = 3, int version = 2) {
  Json doc = example_key();
  Json candles = Json::array();
  // Times are in milliseconds, and 900000 of them make one 15-minute candle.
  const std::uint64_t first = 1700000000000;
  for (std::size_t i = 0; i < rows; ++i) {
    // The cells are time, open, high, low and close; open and close must lie between low and high.
    Json row = Json::array({first + i * 900000, 1.1, 1.2, 1.0, 1.15});
    if (version == 2) {
      row.push_back(100 + i);
      row.push_back(nullptr);
    }
    candles.push_back(std::move(row));
  }
  doc["schemaVersion"] = version;
  doc["source"] = "MT5 session read-only";
  doc["symbolDigits"] = 5;
  doc["lastSyncTimeMsc"] = first + rows * 900000;
  doc["oldestClosedTimeMsc"] = first;
  // Needs at least one row; with none, the newest time would fall before the oldest.
  doc["newestClosedTimeMsc"] = first + (rows - 1) * 900000;
  doc["closedCandles"] = std::move(candles);
  return doc;
}

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp writes the final name into this buffer, so it has to be a modifiable array.
    char tmpl[] = "/tmp/kv-chart-cache-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  // A copy would delete the same folder a second time, possibly while the other is still in use.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() { std::filesystem::remove_all(path); }
};

// A file that cannot be opened reads as an empty string.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces existing content. The stream is a temporary, so the file is closed when the statement
// ends. The folder must already exist.
inline void spit(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace kv::chart_cache::testing
