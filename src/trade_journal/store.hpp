#pragma once
// The trade journal on disk: one folder per account and per trade under the roaming data folder,
// holding `comment.txt` and up to four numbered pictures. These are the pieces the journal
// commands are built from; nothing else touches the journal folders.
#include "core/sticky_mutex.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::trade_journal {

inline constexpr std::size_t MAX_COMMENT_BYTES = 16777216;
inline constexpr std::size_t MAX_IMAGE_BASE64_CHARS = 34952540;
inline constexpr std::size_t MAX_IMAGE_BYTES = 26214400;
inline constexpr std::size_t MAX_TRADE_IMAGES = 4;
inline constexpr std::uint32_t MAX_PICTURE_NUMBER = 999999;
inline constexpr std::size_t MAX_SERVER_BYTES = 32760;
inline constexpr std::size_t MAX_TRADE_BYTES = 40;

inline constexpr const char* kCommentFile = "comment.txt";

struct JournalKey {
  std::uint64_t login = 0;
  std::string server;
  std::string trade;
};

struct ImageFileEntry {
  std::string name;
  std::uint32_t number = 0;
  std::string ext;
};

struct PictureName {
  std::uint32_t number = 0;
  std::string ext;
};

// Serialises the writing commands' file work. A holder that failed does not block later
// writers: they take it with lock_ignoring_failure().
struct JournalLockState {};
core::StickyMutex<JournalLockState>& journal_lock();

// Application data folder / trade-journal / v1; nothing is created. Nothing when the
// application data folder cannot be resolved.
std::optional<std::filesystem::path> journal_root_dir(const std::filesystem::path& app_data_dir);

// Login, "-", and the low 32 bits of FNV-1a 64 of the trimmed, fully lower-cased server in
// eight lower-case hex digits.
std::string account_folder_name(std::uint64_t login, std::string_view server);

// Root / account folder / trade folder when the key passes every rule; nothing is created.
std::optional<std::filesystem::path> journal_trade_dir(const std::filesystem::path& root, const JournalKey& key);

// 1 to 40 ASCII letters and digits.
bool is_trade_name(std::string_view s);

// Six digits, ".", and exactly png, jpg, gif, webp or bmp.
std::optional<PictureName> parse_image_file_name(std::string_view name);
std::string picture_file_name(std::uint32_t number, std::string_view ext);

// The trade's pictures (regular files only, links never followed), ascending by number with
// equal numbers in listing order. An unreadable folder gives none.
std::vector<ImageFileEntry> list_trade_images(const std::filesystem::path& trade_dir);

// The highest number plus one; when that would leave six digits, the lowest free number.
std::uint32_t next_picture_number(const std::vector<ImageFileEntry>& sorted);

// Picture data text to bytes under the journal's own rules (ASCII white space dropped, strict
// padding, trailing bits ignored). Nothing when the text is invalid.
std::optional<std::string> decode_picture_data(std::string_view text);
// Standard alphabet with "=" padding, no line breaks.
std::string encode_base64(std::string_view bytes);

// png, jpg, gif, webp or bmp from the leading bytes; nothing otherwise.
std::optional<std::string> sniff_image_type(std::string_view bytes);
std::string image_mime(std::string_view ext);

// The temporary name used for an atomic write of `file_name` (".", name, ".", pid, ".",
// counter, ".tmp").
std::string temporary_file_name(std::string_view file_name, long pid, std::uint64_t counter);

// Replaces the target whole through a temporary file in its folder. False on any failure; the
// target then keeps its old content and no temporary is left.
bool write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

}  // namespace kv::trade_journal
