#pragma once
// Wiping everything the program keeps for the user, in a process of its own.
#include "core/answer.hpp"
#include "lib/command_context.hpp"
#include "platform/dialogs.hpp"
#include "protocol/single_instance.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kv::lib {

inline constexpr const char* kClearLocalDataSwitch = "--clear-local-data";
inline constexpr const char* kCleanupCaption = "Kestrelvane - Clear local data";

// Synchronous: starts the program's own executable with "--clear-local-data" and answers null;
// main window only.
core::Answer open_local_cleanup(CommandContext& ctx);

// Starts `program` with the sole argument "--clear-local-data" without waiting for it; false when
// it cannot be started. Replaceable for processes (test programs) that must not start themselves.
using CleanupLauncher = std::function<bool(const std::filesystem::path& program)>;
void set_cleanup_launcher(CleanupLauncher launcher);

// What the wipe asks of the system (tests replace it).
struct CleanupEnvironment {
  std::function<std::optional<std::filesystem::path>()> roaming_root;  // the roots themselves
  std::function<std::optional<std::filesystem::path>()> local_root;
  std::function<std::optional<std::filesystem::path>()> executable;
  std::function<protocol::AcquireResult()> acquire;  // the single-instance step
};
CleanupEnvironment system_cleanup_environment();

// Makes sure no instance runs, asks, checks both folders, removes them and reports, all through
// message boxes. Never follows a link at or inside a folder and refuses a folder that holds the
// program.
void clear_local_data(const std::string& identifier, platform::Dialogs& dialogs, const CleanupEnvironment& env);

}  // namespace kv::lib
