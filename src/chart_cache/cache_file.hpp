#pragma once
// The chart cache file: its folder, its name from the cache key, the document's rules and the
// normalised form that is the only form written to disk and handed to the page.
#include "core/json.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::chart_cache {

inline constexpr std::size_t kCacheMaxRows = 200000;
inline constexpr std::size_t kCacheMaxBytes = 33554432;  // largest text written and largest file read
inline constexpr std::size_t kIdentityTextMaxBytes = 32760;
inline constexpr std::size_t kSymbolMaxBytes = 256;
inline constexpr std::string_view kCacheSource = "MT5 session read-only";

// The identity of one cache file.
struct ChartCacheKey {
  std::string terminal_identity;  // opaque, compared byte for byte
  std::string server;
  std::uint64_t login = 0;
  std::string symbol;
  std::string timeframe;
  bool operator==(const ChartCacheKey&) const = default;
};

// A volume cell: a number of at least 0, or null (not known).
using Volume = std::optional<double>;

// One closed candle in normalised form.
struct CacheRow {
  std::uint64_t t = 0;  // open time, Unix milliseconds
  double open = 0, high = 0, low = 0, close = 0;
  Volume tick_volume, real_volume;
};

// A document that passed every rule, in normalised form (schema version 2).
struct ChartCacheDocument {
  ChartCacheKey key;
  std::uint64_t symbol_digits = 0;
  std::uint64_t last_sync_time_msc = 0;
  std::uint64_t oldest_closed_time_msc = 0;
  std::uint64_t newest_closed_time_msc = 0;
  std::vector<CacheRow> closed_candles;
};

// The cache folder inside the application's roaming data folder named by `identifier`; nothing
// when that folder cannot be resolved.
std::optional<std::filesystem::path> chart_cache_dir(const std::string& identifier);

// The key's five fields, read in order; nothing when any is absent or breaks its rule, or when
// the value is not an object. Other members are ignored.
std::optional<ChartCacheKey> parse_cache_key(const json::Json& value);

// The text under `name` when present, not blank, free of control characters and at most
// 32760 bytes long.
std::optional<std::string> read_identity_text(const json::Json& object, const char* name);

// Two FNV-1a hashes of the key's compact JSON array as 32 lower-case hexadecimal digits, then
// ".json".
std::string cache_file_name(const ChartCacheKey& key);

struct DocumentCheck {
  std::optional<ChartCacheDocument> document;  // set when every rule passed
  std::string_view error;                      // else "cache_schema_unsupported" or "cache_file_invalid"
};

// Checks a document in one pass over its rows and builds its normalised form.
DocumentCheck validate_cache_document(const json::Json& value);

// The integer under `name` when it is a JSON integer from 1 to the largest chart time.
std::optional<std::uint64_t> read_cache_time(const json::Json& object, const char* name);

// A row's volume element: null, or a finite number of at least 0 (-0 included).
std::optional<Volume> read_cache_volume(const json::Json& element);

// Compact JSON text with keys in ascending byte order; prices and volumes are written as
// floating-point numbers, so a whole price keeps its ".0".
std::string cache_document_text(const ChartCacheDocument& document);

}  // namespace kv::chart_cache
