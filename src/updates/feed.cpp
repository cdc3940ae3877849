/*
 * Asks the signed feed for a manifest, up to three times, and downloads the installer when the
 * manifest is newer than the running version. Each attempt ends in either a verified manifest or
 * an error code, and that code decides whether another attempt follows. Codes of failed attempts
 * are collected and written to a small record file, even when a later attempt succeeds. The
 * pending slot stays locked from the first step to the last and changes only at the end: emptied
 * when the program is current, filled when a download succeeded.
 */
#include "updates/feed.hpp"

#include "core/files.hpp"
#include "core/json.hpp"
#include "updates/http.hpp"
#include "updates/installer.hpp"

#include <sodium.h>

#include <thread>

namespace kv::updates {
namespace {

constexpr std::size_t kMaxFeedBody = 8192;

struct Attempt {
  std::optional<Manifest> manifest;
  bool newer = false;
  std::string code;  // when there is no manifest
};

// Connection trouble and passing server errors are worth another attempt. Codes such as
// "feed_tls", "feed_verify" and "feed_invalid" end the check at once.
bool retried(std::string_view code) {
  return code == "feed_timeout" || code == "feed_connect" || code == "feed_request" || code == "feed_read" ||
         code == "feed_server";
}

// Used only when no response head arrived. Kinds without a code of their own fall through to
// "feed_request", which is retried.
std::string feed_code(const TransportError& error) {
  auto kind = classify_http_error(error);
  if (kind == "timeout") return "feed_timeout";
  if (kind == "dns/connect") return "feed_connect";
  if (kind == "tls") return "feed_tls";
  if (kind == "redirect") return "feed_http";
  return "feed_request";
}

Attempt ask_feed(HttpClient& client, const std::string& url, const Settings& settings, const PublicKey& key,
                 std::string_view running) {
  std::string body;
  bool too_large = false;
  auto exchange = client.get(
      url, settings.feed_timeout,
      // Only a 200 answer's body is of interest.
      [](const ResponseHead& head) { return head.status == 200; },
      [&](std::string_view chunk) {
        // One byte past the limit is enough to know the body is too large.
        std::size_t room = kMaxFeedBody + 1 - body.size();
        // The room is at least 1, because a body over the limit has already stopped the transfer.
        // With 8,000 bytes held it is 193, so the body never grows past 8,193.
        body.append(chunk.substr(0, room));
        if (body.size() > kMaxFeedBody) {
          too_large = true;
          return false;
        }
        return true;
      });
  // An exchange that reports neither head nor error is classified from an empty error and becomes
  // "feed_request".
  if (!exchange.head_received) return {{}, false, feed_code(exchange.error.value_or(TransportError{}))};
  long status = exchange.head.status;
  if (status == 200) {
    // Stopping from the chunk callback is not reported as an error, so this flag is what keeps a
    // cut-off body from being parsed.
    if (too_large) return {{}, false, "feed_invalid"};
    if (exchange.error) return {{}, false, "feed_read"};
    auto manifest = parse_manifest(body);
    if (!manifest) return {{}, false, "feed_invalid"};
    auto newer = verify_manifest(*manifest, key, running);
    if (!newer) return {{}, false, "feed_verify"};
    return {std::move(manifest), *newer, {}};
  }
  if (status == 408 || status == 500 || status == 502 || status == 503 || status == 504) {
    // A server that sends Retry-After is not asked again within this check: "feed_http" is not a
    // retried code.
    return {{}, false, exchange.head.retry_after ? "feed_http" : "feed_server"};
  }
  return {{}, false, "feed_http"};
}

long long unix_seconds_now() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives 0 rather than a negative time.
  return seconds < 0 ? 0 : static_cast<long long>(seconds);
}

// Best effort: a failure here changes nothing else.
void write_feed_error(const std::filesystem::path& dir, const std::string& record) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return;
  // Must come before randombytes_uniform draws the suffix below.
  ensure_sodium();
  auto target = dir / kFeedErrorFile;
  for (int attempt = 0; attempt < 8; ++attempt) {
    char suffix[7];
    for (int i = 0; i < 6; ++i) suffix[i] = static_cast<char>('a' + randombytes_uniform(26));
    suffix[6] = '\0';
    auto temp = dir / (std::string(".last-feed-error.") + suffix + ".tmp");
    if (core::files::replace_file(target, temp, record)) return;
    // Only a name that was already taken is worth another try.
    if (!std::filesystem::exists(std::filesystem::symlink_status(temp, ec))) return;
  }
}

}  // namespace

std::string feed_error_record(const std::vector<std::string>& errors, bool recovered, long long unix_seconds) {
  json::OrderedJson record = json::OrderedJson::object();
  record["errors"] = errors;
  record["recovered"] = recovered;
  record["unix_seconds"] = unix_seconds;
  return json::dump(record);
}

// Any error answer leaves the pending slot as it was, so an update downloaded earlier stays
// available after a failed check.
core::Answer check_and_download_update(Updates& updates, const std::optional<std::filesystem::path>& updates_dir,
                                       std::string_view running_version) {
  auto guard = updates.pending.try_lock();
  if (!guard) return core::Answer::error("busy");
  const Settings& settings = updates.settings();
  auto key = decode_public_key(settings.public_key);
  auto origin = parse_origin(settings.origin);
  if (!key || !origin) return core::Answer::error("disabled");
  auto client = HttpClient::create(*origin, {settings.connect_timeout, settings.exchange_timeout});
  if (!client) return core::Answer::error("failed");

  const std::string url = origin->text + std::string(kFeedPath);
  std::vector<std::string> errors;
  Attempt outcome;
  for (std::size_t attempt = 0; attempt < 3; ++attempt) {
    outcome = ask_feed(*client, url, settings, *key, running_version);
    if (outcome.manifest) break;
    errors.push_back(outcome.code);
    // Leaving after the third attempt avoids a useless pause and keeps the index into retry_pauses
    // at 0 or 1.
    if (!retried(outcome.code) || attempt == 2) break;
    auto pause = settings.retry_pauses[attempt];
    // A pause function in the settings replaces the real sleep.
    if (settings.pause) {
      settings.pause(pause);
    } else {
      std::this_thread::sleep_for(pause);
    }
  }
  long long ended = unix_seconds_now();
  // A timeout followed by a good answer is recorded as one error with recovered true. A check
  // without failed attempts leaves an older record in place.
  if (!errors.empty() && updates_dir) {
    write_feed_error(*updates_dir, feed_error_record(errors, outcome.manifest.has_value(), ended));
  }

  // The list cannot be empty here, as each attempt without a manifest added its code.
  if (!outcome.manifest) return core::Answer::error(errors.back());
  if (!outcome.newer) {
    (**guard).reset();
    return core::Answer::success(json::Json("current"));
  }
  // The folder is needed only from here on, so without one the check can still answer "current".
  if (!updates_dir) return core::Answer::error("failed");
  auto downloaded =
      download_installer(*outcome.manifest, *updates_dir, *client, origin->text, settings.exchange_timeout);
  if (!downloaded.error.empty()) return core::Answer::error(downloaded.error);
  // Copied before the manifest is moved into the slot.
  std::string version = outcome.manifest->version;
  **guard = PendingUpdate{std::move(*outcome.manifest), std::move(downloaded.path)};
  return core::Answer::success(json::Json(version));
}

}  // namespace kv::updates
