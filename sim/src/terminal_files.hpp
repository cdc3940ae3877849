#pragma once
// The terminal's own files in its data folder: the stored logins (with the tokens behind their
// saved passwords) and the terminal's settings (which account it logs in to, Market Watch).
//
// Data folder: the terminal folder itself in portable mode, otherwise
// $XDG_DATA_HOME/KestrelvaneSim/Terminal/<ID>, where ID is the first 16 bytes of the SHA-256 of
// the terminal folder's canonical path, in upper-case hexadecimal (origin.txt there names the
// folder). The connector scripts find stored logins by the same rule.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv::sim {

struct StoredLogin {
  std::uint64_t login = 0;
  std::string server;
  std::optional<std::int64_t> last_seen_msc;
  std::string credential;  // token of the saved password; empty when none is saved
};

struct TerminalSettings {
  std::optional<std::uint64_t> login;  // the account the terminal logs in to
  std::string server;
  bool trade_allowed = true;  // the terminal's algorithmic-trading switch
  std::vector<std::string> market_watch;
};

std::filesystem::path appdata_root();
std::string install_id(const std::filesystem::path& terminal_folder);
std::filesystem::path data_folder(const std::filesystem::path& terminal_folder, bool portable);

// Creates the data folder with its config folder (0700) and, outside portable mode, origin.txt.
bool prepare_data_folder(const std::filesystem::path& terminal_folder, const std::filesystem::path& data, bool portable,
                         std::string* error);

std::vector<StoredLogin> load_stored_logins(const std::filesystem::path& data);
bool save_stored_logins(const std::filesystem::path& data, const std::vector<StoredLogin>& logins, std::string* error);
TerminalSettings load_settings(const std::filesystem::path& data);
bool save_settings(const std::filesystem::path& data, const TerminalSettings& settings, std::string* error);

}  // namespace kv::sim
