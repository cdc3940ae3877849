/*
 * Answers the updater commands around one shared slot, the pending update, which a successful
 * download fills and the other commands read. The slot is taken only with try_lock, so a command
 * that meets another one at work answers at once instead of waiting. Checking and installing go
 * through the runtime's blocking call; revealing the file and claiming the notice run directly in
 * the caller. A download has to succeed before an install or a reveal finds anything to work on.
 */
#include "updates/commands.hpp"

#include "core/runtime.hpp"
#include "lib/app.hpp"
#include "platform/paths.hpp"
#include "updates/feed.hpp"
#include "updates/installer.hpp"

#include <filesystem>

namespace kv::updates {
namespace {

constexpr std::string_view kMainWindow = "main";

// Nothing when the resolved root is not absolute, so installers never land relative to the working
// directory.
std::optional<std::filesystem::path> updates_dir(const CommandContext& ctx) {
  auto root = platform::local_root(ctx.app.description.identifier);
  if (!root.is_absolute()) return std::nullopt;
  return root / "updates";
}

// The lock is held until the installer has started, so a new check cannot replace the pending
// update halfway. The manifest is verified again here, against the version running now.
core::Answer install_pending(Updates& updates, const std::string& version, std::string_view running) {
  auto guard = updates.pending.try_lock();
  if (!guard) return core::Answer::error("busy");
  const std::optional<PendingUpdate>& slot = **guard;
  if (!slot) return core::Answer::error("failed");
  const PendingUpdate& pending = *slot;
  auto key = decode_public_key(updates.settings().public_key);
  if (!key) return core::Answer::error("disabled");
  // The caller names the version it means, so a request for 1.2 is refused once a later check has
  // stored 1.3.
  if (version != pending.manifest.version) return core::Answer::error("invalid");
  auto newer = verify_manifest(pending.manifest, *key, running);
  if (!newer || !*newer) return core::Answer::error("invalid");
  const auto& path = pending.installer_path;
  if (!path.is_absolute() || path.filename().string() != installer_name(pending.manifest)) {
    return core::Answer::error("invalid");
  }
  auto error = start_installer(pending.manifest, path);
  if (!error.empty()) return core::Answer::error(error);
  return core::Answer::success(json::Json(nullptr));
}

}  // namespace

core::Answer download_update(CommandContext& ctx) {
  auto dir = updates_dir(ctx);
  return core::Runtime::get().blocking(
      [&] { return check_and_download_update(ctx.app.updates, dir, ctx.app.description.version_text); });
}

core::Answer install_update(CommandContext& ctx, const std::string& version) {
  // Only the main window may install; a tab window is refused without touching the lock.
  if (ctx.window != kMainWindow) return core::Answer::error("disabled");
  return core::Runtime::get().blocking(
      [&] { return install_pending(ctx.app.updates, version, ctx.app.description.version_text); });
}

core::Answer show_update(CommandContext& ctx) {
  auto guard = ctx.app.updates.pending.try_lock();
  if (!guard) return core::Answer::error("busy");
  const std::optional<PendingUpdate>& slot = **guard;
  if (!slot) return core::Answer::error("failed");
  const PendingUpdate& pending = *slot;
  if (!verify_installer_file(pending.manifest, pending.installer_path)) return core::Answer::error("invalid");
  std::error_code ec;
  auto canonical = std::filesystem::canonical(pending.installer_path, ec);
  if (ec) return core::Answer::error("failed");
  if (!ctx.app.shell.reveal_in_file_manager(canonical.string())) return core::Answer::error("failed");
  return core::Answer::success(json::Json(nullptr));
}

core::Answer claim_update_notice(CommandContext& ctx, const std::string& version) {
  if (ctx.window != kMainWindow) return core::Answer::success(json::Json(false));
  auto guard = ctx.app.updates.pending.try_lock();
  if (!guard) return core::Answer::success(json::Json(false));
  const std::optional<PendingUpdate>& slot = **guard;
  // The exchange stands last, so a wrong version does not use up the claim; of several matching
  // callers, only the first to flip the flag gets true.
  bool granted = slot && slot->manifest.version == version && !ctx.app.updates.notice_claimed.exchange(true);
  return core::Answer::success(json::Json(granted));
}

}  // namespace kv::updates
