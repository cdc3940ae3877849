#pragma once
// The updater's managed state, held by the shell for the life of the process.
#include "core/sticky_mutex.hpp"
#include "updates/manifest.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kv::updates {

// Where updates come from and how patiently they are fetched. The product takes the values its
// build was configured with; tests hand in their own origin, key and short limits.
struct Settings {
  std::string origin;      // "https://host[:port]", no path; plain http only for a loopback host
  std::string public_key;  // Ed25519 verification key, 43 characters of base64url
  std::chrono::milliseconds connect_timeout{8000};
  std::chrono::milliseconds exchange_timeout{300000};
  std::chrono::milliseconds feed_timeout{15000};
  // Pauses after a failed first and second feed attempt.
  std::array<std::chrono::milliseconds, 2> retry_pauses{std::chrono::milliseconds(2000),
                                                        std::chrono::milliseconds(8000)};
  // How a pause is spent; empty means sleeping on the calling thread.
  std::function<void(std::chrono::milliseconds)> pause;

  // The origin and key this program was built with (either may be empty: updates switched off).
  static Settings built_in();
};

struct PendingUpdate {
  Manifest manifest;
  std::filesystem::path installer_path;  // absolute path of the verified installer
};

class Updates {
 public:
  Updates() : Updates(Settings::built_in()) {}
  explicit Updates(Settings settings) : settings_(std::move(settings)) {}
  Updates(const Updates&) = delete;
  Updates& operator=(const Updates&) = delete;

  const Settings& settings() const { return settings_; }

  // Every updater command only ever tries this lock once; a held or failed lock is "busy".
  core::StickyMutex<std::optional<PendingUpdate>> pending;
  // Set by the first granted notice claim; never cleared while the process lives.
  std::atomic<bool> notice_claimed{false};

 private:
  Settings settings_;
};

}  // namespace kv::updates
