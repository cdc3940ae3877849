#pragma once
// The update check: the signed feed with its retries, the record of failed attempts and the
// download of a newer installer.
#include "core/answer.hpp"
#include "updates/state.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::updates {

inline constexpr std::string_view kFeedPath = "/api/desktop/updates";
inline constexpr std::string_view kFeedErrorFile = "last-feed-error.json";

// "current", the new version text, or an error code. Holds the `Updates` lock throughout.
// `updates_dir` is where installers and the error record go; nothing when it is unknown.
core::Answer check_and_download_update(Updates& updates, const std::optional<std::filesystem::path>& updates_dir,
                                       std::string_view running_version);

// The record of the last check that had a failed attempt, as compact JSON.
std::string feed_error_record(const std::vector<std::string>& errors, bool recovered, long long unix_seconds);

}  // namespace kv::updates
