#pragma once
// Per-user folders of the program.
#include <filesystem>
#include <string>

namespace kv::platform {

// Roaming application data: $XDG_DATA_HOME (default ~/.local/share) joined with the identifier.
std::filesystem::path roaming_root(const std::string& identifier);
// Local application data: $XDG_STATE_HOME (default ~/.local/state) joined with the identifier.
std::filesystem::path local_root(const std::string& identifier);
// Where the single-instance lock and hand-off socket live: $XDG_RUNTIME_DIR, else a 0700 folder
// under /tmp named for the user.
std::filesystem::path runtime_dir();
// The folder of the running executable (the resource folder).
std::filesystem::path resource_dir();

}  // namespace kv::platform
