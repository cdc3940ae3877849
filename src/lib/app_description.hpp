#pragma once
// The build-time description of the application: identity, main window, what each window may
// call of the shell, the embedded page and the default window icon.
#include "lib/assets.hpp"
#include "platform/shell.hpp"
#include "platform/window_config.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::lib {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build;
};
// major.minor.patch with optional "-pre" and "+build" parts, as semantic versioning writes them.
std::optional<SemVer> parse_semver(std::string_view text);

using WindowConfig = platform::WindowConfig;
using WindowIcon = platform::WindowIcon;

struct AppDescription {
  std::string product_name;
  std::string version_text;
  SemVer version;
  std::string identifier;
  std::string package_name;
  std::string package_description;
  WindowConfig main_window;
  platform::PermissionTable permissions;
  const AssetTable* assets = nullptr;
};

inline constexpr const char* kProductName = "Kestrelvane v1";
inline constexpr const char* kVersion = "0.1.7";
inline constexpr const char* kIdentifier = "com.kestrelvane.dashboard-mt5";
// The size the windows' icon is decoded at: Linux has no system icon size, the window manager
// scales what it gets.
inline constexpr int kWindowIconSize = 32;

// Throws std::runtime_error when the description cannot be built (a version that does not parse).
// The windows' icon is not part of it: the program decodes it itself (load_default_window_icon)
// off its critical path.
AppDescription assemble_description();

// A window of the page (main or tab window) with the shared defaults.
WindowConfig page_window(std::string label, std::string page);

// The program's own icon at the system's icon size (a size below 1 counts as 32); nothing when it
// cannot be read.
std::optional<WindowIcon> load_default_window_icon(const AssetTable& assets, int system_size);

}  // namespace kv::lib
