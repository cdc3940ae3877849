/*
 * Keeps the terminal's logins and settings in two JSON files under the data folder's config
 * folder, and works out where that data folder lies. The prepare step makes the config folder, so
 * it comes before the first save. Loading is lenient: a file that cannot be read gives an empty
 * list or default settings, and no error is reported. A save writes the whole file anew and
 * reports failure through its return value and, where given, the error text.
 */
#include "terminal_files.hpp"

#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>

#include "core/files.hpp"
#include "core/json.hpp"

namespace kv::sim {
namespace fs = std::filesystem;

namespace {

// Passes a limit of 64 MiB (64 * 2^20 = 67108864 bytes) to the read; any status but ok becomes an
// empty optional, which the loaders treat as no file.
std::optional<json::Json> read_json(const fs::path& file) {
  auto read = core::files::read_regular_file(file, 64u << 20);
  if (read.status != core::files::ReadStatus::ok) return std::nullopt;
  return json::parse(read.bytes);
}

bool write_json(const fs::path& file, const json::Json& j, std::string* error) {
  auto temp = file;
  // The temporary file sits beside its target, so both are on the same file system.
  temp += ".tmp";
  return core::files::replace_file(file, temp, j.dump(1) + "\n", error);
}

// Sets mode 0700 on the last folder of the path, also when it existed before; parents created on
// the way keep the default mode.
bool make_private_dir(const fs::path& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // An existing folder makes create_directories return false without an error, so success is
  // judged by the error code and the folder test.
  if (ec || !fs::is_directory(dir)) {
    if (error) *error = "cannot create " + dir.string();
    return false;
  }
  ::chmod(dir.c_str(), 0700);
  return true;
}

}  // namespace

fs::path appdata_root() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  // A relative XDG_DATA_HOME is ignored, as the XDG rules ask; the fallback is ~/.local/share, or
  // /tmp as home when HOME is unset.
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home != nullptr ? home : "/tmp") / ".local" / "share";
  }
  return base / "KestrelvaneSim" / "Terminal";
}

std::string install_id(const fs::path& terminal_folder) {
  std::error_code ec;
  // Resolving links and dots gives one ID to different spellings of a folder; if that fails, the
  // path is hashed as given.
  fs::path canonical = fs::weakly_canonical(terminal_folder, ec);
  std::string text = (ec ? terminal_folder : canonical).string();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  static const char* hexd = "0123456789ABCDEF";
  std::string id;
  for (int i = 0; i < 16; ++i) {
    // Two digits per byte, high half first: 0x3A gives '3' then 'A', so 16 bytes make 32
    // characters.
    id.push_back(hexd[digest[i] >> 4]);
    id.push_back(hexd[digest[i] & 15]);
  }
  return id;
}

fs::path data_folder(const fs::path& terminal_folder, bool portable) {
  if (portable) return terminal_folder;
  return appdata_root() / install_id(terminal_folder);
}

bool prepare_data_folder(const fs::path& terminal_folder, const fs::path& data, bool portable, std::string* error) {
  // In portable mode the terminal folder keeps its own mode and gets no origin.txt.
  if (!portable) {
    if (!make_private_dir(data, error)) return false;
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(terminal_folder, ec);
    std::string origin = (ec ? terminal_folder : canonical).string() + "\n";
    if (!core::files::replace_file(data / "origin.txt", data / "origin.txt.tmp", origin, error)) return false;
  }
  return make_private_dir(data / "config", error);
}

std::vector<StoredLogin> load_stored_logins(const fs::path& data) {
  std::vector<StoredLogin> out;
  auto j = read_json(data / "config" / "accounts.json");
  if (!j || !j->is_object() || !(*j)["accounts"].is_array()) return out;
  for (const auto& e : (*j)["accounts"]) {
    if (!e.is_object() || !e["login"].is_number_unsigned() || !e["server"].is_string()) continue;
    StoredLogin s;
    s.login = e["login"].get<std::uint64_t>();
    s.server = e["server"].get<std::string>();
    // The saver writes null for an unknown time, which fails this test and leaves the optional
    // empty.
    if (e.contains("lastSeenMsc") && e["lastSeenMsc"].is_number_integer()) {
      s.last_seen_msc = e["lastSeenMsc"].get<std::int64_t>();
    }
    if (e.contains("credential") && e["credential"].is_string()) s.credential = e["credential"].get<std::string>();
    out.push_back(std::move(s));
  }
  return out;
}

bool save_stored_logins(const fs::path& data, const std::vector<StoredLogin>& logins, std::string* error) {
  json::Json list = json::Json::array();
  for (const auto& s : logins) {
    json::Json e;
    e["login"] = s.login;
    e["server"] = s.server;
    e["lastSeenMsc"] = s.last_seen_msc ? json::Json(*s.last_seen_msc) : json::Json(nullptr);
    e["credential"] = s.credential;
    list.push_back(std::move(e));
  }
  return write_json(data / "config" / "accounts.json", json::Json{{"version", 1}, {"accounts", list}}, error);
}

TerminalSettings load_settings(const fs::path& data) {
  TerminalSettings t;
  auto j = read_json(data / "config" / "terminal.json");
  if (!j || !j->is_object()) return t;
  // A missing key or a wrong type leaves that one setting at its default, without discarding the
  // rest.
  if ((*j)["login"].is_number_unsigned()) t.login = (*j)["login"].get<std::uint64_t>();
  if ((*j)["server"].is_string()) t.server = (*j)["server"].get<std::string>();
  if ((*j)["tradeAllowed"].is_boolean()) t.trade_allowed = (*j)["tradeAllowed"].get<bool>();
  if ((*j)["marketWatch"].is_array()) {
    for (const auto& n : (*j)["marketWatch"]) {
      if (n.is_string()) t.market_watch.push_back(n.get<std::string>());
    }
  }
  return t;
}

bool save_settings(const fs::path& data, const TerminalSettings& t, std::string* error) {
  json::Json j;
  j["version"] = 1;
  j["login"] = t.login ? json::Json(*t.login) : json::Json(nullptr);
  j["server"] = t.server;
  j["tradeAllowed"] = t.trade_allowed;
  j["marketWatch"] = t.market_watch;
  return write_json(data / "config" / "terminal.json", j, error);
}

}  // namespace kv::sim
