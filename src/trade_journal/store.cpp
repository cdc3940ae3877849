/*
 * Maps journal keys to folders, names and lists picture files, converts pictures from and to
 * base64, and writes files by replacement. A key is validated before any part of it enters a path.
 * For a new picture the data is decoded, its type sniffed from the bytes, the folder listed, the
 * next number formed into a name and the file written. The listing and the number choice are
 * separate steps, so the caller must hold journal_lock across them and the write.
 */
#include "trade_journal/store.hpp"

#include "core/files.hpp"
#include "core/hash.hpp"
#include "core/text.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <system_error>

namespace kv::trade_journal {
namespace fs = std::filesystem;

namespace {

// An exclusive bound: the largest accepted login is 9007199254740991, and whole numbers up to
// there are held exactly by a double.
constexpr std::uint64_t kLoginLimit = 1ull << 53;
constexpr std::array<std::string_view, 5> kPictureExtensions = {"png", "jpg", "gif", "webp", "bmp"};
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Process-wide, advanced once per atomic write; the chart cache keeps its own.
std::atomic<std::uint64_t> JOURNAL_TEMP_COUNTER{0};

bool is_ascii_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_data_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// 0..63 for an alphabet byte, -1 otherwise.
constexpr std::array<int8_t, 256> make_decode_table() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kDecode = make_decode_table();

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

}  // namespace

// One lock for the whole process, created on first use. It does not hold off other processes.
core::StickyMutex<JournalLockState>& journal_lock() {
  static core::StickyMutex<JournalLockState> JOURNAL_LOCK;
  return JOURNAL_LOCK;
}

std::optional<fs::path> journal_root_dir(const fs::path& app_data_dir) {
  if (app_data_dir.empty() || !app_data_dir.is_absolute()) return std::nullopt;
  return app_data_dir / "trade-journal" / "v1";
}

// The server is trimmed and lowercased first, so " Demo" and "demo" share a folder. The low 32
// bits of its hash become eight hex digits after the login. Changing any of these steps would give
// existing accounts a new folder and leave their journals unfound.
std::string account_folder_name(std::uint64_t login, std::string_view server) {
  std::string lowered = text::to_lower_full(text::trim(server));
  auto low = static_cast<std::uint32_t>(core::fnv1a64(lowered));
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(low));
  return std::to_string(login) + "-" + hex;
}

// With only ASCII letters and digits allowed, a name can hold neither a separator nor a dot. Case
// is kept.
bool is_trade_name(std::string_view s) {
  return !s.empty() && s.size() <= MAX_TRADE_BYTES && std::all_of(s.begin(), s.end(), is_ascii_alnum);
}

std::optional<fs::path> journal_trade_dir(const fs::path& root, const JournalKey& key) {
  if (key.login == 0 || key.login >= kLoginLimit) return std::nullopt;
  std::string_view server = text::trim(key.server);
  // The limit applies to the trimmed server, the same text that account_folder_name hashes.
  if (server.empty() || server.size() > MAX_SERVER_BYTES) return std::nullopt;
  if (!text::is_valid_utf8(server) || text::has_control(server)) return std::nullopt;
  if (!is_trade_name(key.trade)) return std::nullopt;
  return root / account_folder_name(key.login, key.server) / key.trade;
}

std::optional<PictureName> parse_image_file_name(std::string_view name) {
  // Six digits, a dot, then a known extension: 000012.png gives 12 and "png". A bare "000012."
  // passes this line but fails the extension search, as does "PNG", since case counts. Six digits
  // cannot overflow the number.
  if (name.size() < 7 || name[6] != '.') return std::nullopt;
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(name[i] - '0');
  }
  std::string_view ext = name.substr(7);
  if (std::find(kPictureExtensions.begin(), kPictureExtensions.end(), ext) == kPictureExtensions.end()) {
    return std::nullopt;
  }
  return PictureName{number, std::string(ext)};
}

std::string picture_file_name(std::uint32_t number, std::string_view ext) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(number));
  return std::string(digits) + "." + std::string(ext);
}

// Sorted by number, as next_picture_number requires. A missing or unreadable folder gives an empty
// list, so callers cannot tell it from one without pictures.
std::vector<ImageFileEntry> list_trade_images(const fs::path& trade_dir) {
  std::vector<ImageFileEntry> out;
  std::error_code ec;
  fs::directory_iterator it(trade_dir, ec);
  if (ec) return out;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!text::is_valid_utf8(name)) continue;
    auto parsed = parse_image_file_name(name);
    if (!parsed) continue;
    // The entry's own type: a link is never taken for the file it points at.
    std::error_code type_ec;
    if (it->symlink_status(type_ec).type() != fs::file_type::regular || type_ec) continue;
    out.push_back({std::move(name), parsed->number, std::move(parsed->ext)});
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  return out;
}

std::uint32_t next_picture_number(const std::vector<ImageFileEntry>& sorted) {
  if (sorted.empty()) return 1;
  // Normally one past the highest number, so gaps stay open: 1, 2, 5 gives 6.
  if (sorted.back().number < MAX_PICTURE_NUMBER) return sorted.back().number + 1;
  // A seven-digit name would never be listed again; take the lowest free number instead
  // (there are at most a few pictures, so one is always free).
  std::uint32_t candidate = 1;
  // Relies on ascending order. With 1, 2, 4 and the maximum, the candidate moves to 2, then 3, and
  // the 4 ends the search with 3 free. Repeated numbers are passed over.
  for (const auto& e : sorted) {
    if (e.number == candidate) ++candidate;
    if (e.number > candidate) break;
  }
  return candidate;
}

std::optional<std::string> decode_picture_data(std::string_view text) {
  std::size_t significant = 0;
  for (char c : text) significant += is_data_white_space(c) ? 0 : 1;
  // Padding counts as significant, so unpadded text is refused: "TWE=" is accepted and "TWE" is
  // not.
  if (significant == 0 || significant % 4 != 0) return std::nullopt;

  const std::size_t groups = significant / 4;
  std::string out(groups * 3, '\0');
  std::size_t written = 0, done = 0;
  char q[4];
  int held = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Whole groups without white space are taken at once.
    if (held == 0 && i + 4 <= text.size()) {
      int v0 = kDecode[static_cast<unsigned char>(text[i])], v1 = kDecode[static_cast<unsigned char>(text[i + 1])],
          v2 = kDecode[static_cast<unsigned char>(text[i + 2])], v3 = kDecode[static_cast<unsigned char>(text[i + 3])];
      // Invalid characters decode to -1, so a single one makes the combined value negative. The
      // final group is left to the slow path below, which alone understands padding; a group with
      // white space or a misplaced '=' also falls through to it.
      if ((v0 | v1 | v2 | v3) >= 0 && done + 1 < groups) {
        std::uint32_t bits = (static_cast<std::uint32_t>(v0) << 18) | (static_cast<std::uint32_t>(v1) << 12) |
                             (static_cast<std::uint32_t>(v2) << 6) | static_cast<std::uint32_t>(v3);
        out[written++] = static_cast<char>(bits >> 16);
        out[written++] = static_cast<char>(bits >> 8);
        out[written++] = static_cast<char>(bits);
        ++done;
        // The loop's own increment supplies the fourth step.
        i += 3;
        continue;
      }
    }
    if (is_data_white_space(text[i])) continue;
    q[held++] = text[i];
    if (held < 4) continue;
    held = 0;
    const bool last = ++done == groups;
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      if (q[k] == '=') {
        // Only the last two places of the final group, and only followed by more padding.
        if (!last || k < 2) return std::nullopt;
        ++pad;
        v[k] = 0;
        continue;
      }
      // A digit after padding is refused, as in "TW=E".
      if (pad > 0) return std::nullopt;
      v[k] = kDecode[static_cast<unsigned char>(q[k])];
      if (v[k] < 0) return std::nullopt;
    }
    std::uint32_t bits = (static_cast<std::uint32_t>(v[0]) << 18) | (static_cast<std::uint32_t>(v[1]) << 12) |
                         (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
    // Each '=' drops one byte: "TWE=" holds 19, 22, 4 and 0, which gives the two bytes "Ma".
    out[written++] = static_cast<char>(bits >> 16);
    if (pad < 2) out[written++] = static_cast<char>(bits >> 8);
    if (pad < 1) out[written++] = static_cast<char>(bits);
  }
  out.resize(written);
  return out;
}

std::string encode_base64(std::string_view bytes) {
  std::string out((bytes.size() + 2) / 3 * 4, '\0');
  // Going through unsigned char keeps bytes above 127 from being sign-extended into the
  // neighbouring bits.
  auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
  std::size_t i = 0, o = 0;
  for (; i + 3 <= bytes.size(); i += 3, o += 4) {
    std::uint32_t n = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out[o] = kAlphabet[(n >> 18) & 63];
    out[o + 1] = kAlphabet[(n >> 12) & 63];
    out[o + 2] = kAlphabet[(n >> 6) & 63];
    out[o + 3] = kAlphabet[n & 63];
  }
  // One or two bytes may remain: one gives two digits and "==", two give three digits and "=", so
  // "Ma" becomes "TWE=".
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = byte(i) << 16;
    if (rest == 2) n |= byte(i + 1) << 8;
    out[o] = kAlphabet[(n >> 18) & 63];
    out[o + 1] = kAlphabet[(n >> 12) & 63];
    out[o + 2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out[o + 3] = '=';
  }
  return out;
}

// Each result must also be in kPictureExtensions, or the stored picture would never be listed.
std::optional<std::string> sniff_image_type(std::string_view b) {
  if (starts_with(b, std::string_view("\x89PNG\r\n\x1a\n", 8))) return "png";
  if (starts_with(b, "\xFF\xD8\xFF")) return "jpg";
  if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return "gif";
  // Bytes 4 to 7 hold the RIFF length and are not compared. The size test comes first because
  // substr throws when its start lies past the end.
  if (b.size() >= 12 && starts_with(b, "RIFF") && b.substr(8, 4) == "WEBP") return "webp";
  if (starts_with(b, "BM")) return "bmp";
  return std::nullopt;
}

std::string image_mime(std::string_view ext) {
  if (ext == "png") return "image/png";
  if (ext == "jpg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "webp") return "image/webp";
  return "image/bmp";
}

// The leading dot keeps a leftover temporary, such as .000006.png.4242.0.tmp, from being parsed as
// a picture name.
std::string temporary_file_name(std::string_view file_name, long pid, std::uint64_t counter) {
  return "." + std::string(file_name) + "." + std::to_string(pid) + "." + std::to_string(counter) + ".tmp";
}

// The target's folder must already exist; the commands create it first.
bool write_file_atomic(const fs::path& target, std::string_view bytes) {
  fs::path folder = target.parent_path();
  std::string name = target.filename().string();
  if (folder.empty() || name.empty() || !text::is_valid_utf8(name)) return false;
  // The temporary is created exclusively and never through a link, so a file or link planted
  // at its predictable name is neither truncated nor written through (the next name is tried).
  auto next_temp = [&] { return folder / temporary_file_name(name, static_cast<long>(::getpid()), JOURNAL_TEMP_COUNTER.fetch_add(1)); };
  return core::files::replace_file_fresh(target, next_temp, bytes);
}

}  // namespace kv::trade_journal
