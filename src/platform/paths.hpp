#pragma once
// Per-user folders of the program.
#include <filesystem>
#include <optional>
#include <string>

namespace kv::platform {

// The user's roaming application-data root: $XDG_DATA_HOME (default ~/.local/share).
std::filesystem::path roaming_base();
// The user's local application-data root: $XDG_STATE_HOME (default ~/.local/state).
std::filesystem::path local_base();
// The program's folders inside them: the root joined with the identifier.
std::filesystem::path roaming_root(const std::string& identifier);
std::filesystem::path local_root(const std::string& identifier);

// Where the single-instance lock and hand-off socket live: $XDG_RUNTIME_DIR, else a folder
// /tmp/kestrelvane-UID created for the user. Either is trusted only when it is a real folder (not
// a link) owned by the user that nobody else may enter (mode 0700); otherwise nothing, with the
// reason in `error`.
std::optional<std::filesystem::path> runtime_dir(std::string* error = nullptr);
// The same check on any folder (tests).
bool private_dir(const std::filesystem::path& dir, std::string* error);
// Makes `dir` a folder only the user may enter, as the per-user application-data folders are
// meant to be: creates it (and any missing parent) with mode 0700, or takes group and other
// access away from the user's own folder. A link or another user's folder is left alone. True
// when `dir` is such a folder afterwards.
bool make_private_dir(const std::filesystem::path& dir);

// The running executable's path, or nothing when the system cannot say.
std::optional<std::filesystem::path> executable_path();
// The folder of the running executable (the resource folder), read once it could be read; empty
// when the system cannot say.
std::filesystem::path resource_dir();

}  // namespace kv::platform
