#pragma once
// The blocking bodies of the cache commands and the folder sweep that follows each write.
#include "chart_cache/cache_file.hpp"
#include "core/answer.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kv::chart_cache {

inline constexpr std::int64_t kTicksPerSecond = 10000000;  // file times are compared in 100-ns units
inline constexpr std::int64_t kTempMaxAgeSeconds = 3600;
inline constexpr std::int64_t kCacheMaxAgeSeconds = 15552000;  // 180 days
inline constexpr std::size_t kCacheKeepFiles = 255;

// Validates and normalises `document`, replaces its file in `folder` whole and sweeps the folder.
// Answers {"ok":true} or "cache_schema_unsupported", "cache_file_invalid", "cache_too_large",
// "cache_write_failed". `max_bytes` is the largest text written.
core::Answer write_chart_cache_blocking(const std::filesystem::path& folder, const json::Json& document,
                                        std::size_t max_bytes = kCacheMaxBytes);

// Answers {"status":"hit","cache":…}, {"status":"miss"} or {"status":"invalid"}; fails only with
// "cache_key_invalid". Never changes a file.
core::Answer read_chart_cache_blocking(const std::filesystem::path& folder, const json::Json& key);

// Removes stale temporary files, cache files older than 180 days and the oldest cache files beyond
// 255 besides `just_written`. Best effort: reports nothing.
void sweep_cache_folder(const std::filesystem::path& folder, const std::filesystem::path& just_written);
// The same with the current time given, in 100-ns units since the Unix epoch.
void sweep_cache_folder(const std::filesystem::path& folder, const std::filesystem::path& just_written,
                        std::int64_t now_ticks);

// "<target>.<pid>.<counter>.tmp"
std::string temp_file_name(std::string_view target_name, long pid, std::uint64_t counter);
// The process-wide temporary-name counter: 0 for the first write, then one more each time.
std::uint64_t take_temp_counter();

}  // namespace kv::chart_cache
