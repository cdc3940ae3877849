#pragma once
// The installer on disk: download into its digest folder, checks against the manifest, and the
// start of exactly the bytes that were checked.
#include "updates/http.hpp"
#include "updates/manifest.hpp"

#include <filesystem>
#include <string>

namespace kv::updates {

// <updates folder>/<sha256>/<file name>.
std::filesystem::path installer_location(const std::filesystem::path& updates_dir, const Manifest& manifest);

struct Downloaded {
  std::filesystem::path path;
  std::string error;  // "failed" or "invalid"; empty when `path` holds the verified installer
};

// Reuses a verified installer already in place, else streams it from `origin` + `file` into a
// temporary file beside it, checking size and digest on the way, and renames it into place.
Downloaded download_installer(const Manifest& manifest, const std::filesystem::path& updates_dir, HttpClient& client,
                              const std::string& origin, std::chrono::milliseconds exchange_limit);

// A regular file (the name itself, never a link's target) of the manifest's size and digest.
bool verify_installer_file(const Manifest& manifest, const std::filesystem::path& path);

// Checks the installer once more and starts the very bytes it hashed with the single argument
// "/UPDATE", without waiting for it. Empty on success, else "invalid" or "failed".
std::string start_installer(const Manifest& manifest, const std::filesystem::path& path);

}  // namespace kv::updates
