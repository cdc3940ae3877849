/*
 * Carries out the journal commands on the files of one trade's folder. Each command builds a key
 * and hands a body to run_body, which finds the root and runs the body on the blocking pool; the
 * body then has journal_trade_dir turn the key into a folder, which also validates it. Bodies that
 * change files hold the journal lock from before their first file operation until they return. The
 * reading bodies take no lock and rely on writes replacing a file as a whole.
 */
#include "trade_journal/commands.hpp"

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/runtime.hpp"
#include "core/text.hpp"
#include "lib/app.hpp"
#include "platform/paths.hpp"
#include "trade_journal/store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>

namespace kv::trade_journal {
namespace fs = std::filesystem;
using core::Answer;
using json::OrderedJson;

namespace {

constexpr const char* kDirUnavailable = "journal_dir_unavailable";
constexpr const char* kKeyInvalid = "journal_key_invalid";
constexpr const char* kReadFailed = "journal_read_failed";
constexpr const char* kWriteFailed = "journal_write_failed";

// Nothing when the app has no identifier or the roaming root is empty or relative; run_body
// reports either as journal_dir_unavailable.
std::optional<fs::path> root_of(const CommandContext& ctx) {
  const std::string& identifier = ctx.app.description.identifier;
  if (identifier.empty()) return std::nullopt;
  return journal_root_dir(platform::roaming_root(identifier));
}

// Resolves the root in the task, then runs the body on the blocking pool. Work that ends
// without producing an answer is reported with the command's own fallback code.
template <class F>
Answer run_body(const CommandContext& ctx, const char* fallback, F body) {
  auto root = root_of(ctx);
  if (!root) return Answer::error(kDirUnavailable);
  try {
    return core::Runtime::get().blocking([root = *root, body = std::move(body)] { return body(root); });
  } catch (const std::exception&) {
    return Answer::error(fallback);
  }
}

// The answer of commands that have no value of their own to return.
Answer ok_answer() {
  OrderedJson v = OrderedJson::object();
  v["ok"] = true;
  return Answer::success(v);
}

// Removes one file (never a folder); a file that is already gone counts as removed.
bool remove_file(const fs::path& path) {
  // unlink acts on a link itself, not on its target, and fails on a folder. ENOENT also covers a
  // trade folder that was never created.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// A non-empty regular file at the trade's comment name, judged without following a link there
// (the read refuses such a link, so it marks nothing either).
bool has_comment(const fs::path& trade_dir) {
  struct stat st {};
  fs::path path = trade_dir / kCommentFile;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

}  // namespace

Answer read_trade_journal(CommandContext& ctx, std::uint64_t login, const std::string& server,
                          const std::string& trade) {
  JournalKey key{login, server, trade};
  return run_body(ctx, kReadFailed, [key](const fs::path& root) {
    auto dir = journal_trade_dir(root, key);
    if (!dir) return Answer::error(kKeyInvalid);

    // Never read through a link at the comment's name.
    auto comment = core::files::read_regular_file(*dir / kCommentFile, std::numeric_limits<std::size_t>::max());
    // Stays empty when the comment file is missing, so a trade without a comment reads as "" and
    // not as an error.
    std::string text;
    if (comment.status == core::files::ReadStatus::ok) {
      // The comment goes out as a JSON string, which must be UTF-8, so other bytes fail the whole
      // read.
      if (!text::is_valid_utf8(comment.bytes)) return Answer::error(kReadFailed);
      text = std::move(comment.bytes);
    } else if (comment.status != core::files::ReadStatus::missing) {
      return Answer::error(kReadFailed);
    }

    OrderedJson images = OrderedJson::array();
    // The listing is sorted by number, so the pictures are answered in that order. One that is
    // removed after being listed fails its read and is skipped.
    for (const auto& entry : list_trade_images(*dir)) {
      // Pictures that cannot be read, or are too large, are left out.
      auto picture = core::files::read_regular_file(*dir / entry.name, MAX_IMAGE_BYTES);
      if (picture.status != core::files::ReadStatus::ok) continue;
      OrderedJson image = OrderedJson::object();
      image["id"] = entry.name;
      image["mime"] = image_mime(entry.ext);
      image["data"] = encode_base64(picture.bytes);
      images.push_back(std::move(image));
    }
    OrderedJson v = OrderedJson::object();
    v["comment"] = std::move(text);
    v["images"] = std::move(images);
    return Answer::success(v);
  });
}

Answer list_trade_journal_marks(CommandContext& ctx, std::uint64_t login, const std::string& server) {
  // Only login and server are judged: the trade is a stand-in.
  JournalKey key{login, server, "x"};
  return run_body(ctx, kReadFailed, [key](const fs::path& root) {
    auto probe = journal_trade_dir(root, key);
    if (!probe) return Answer::error(kKeyInvalid);
    OrderedJson trades = OrderedJson::array();
    std::error_code ec;
    fs::directory_iterator it(probe->parent_path(), ec);
    if (!ec) {
      for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (!is_trade_name(name)) continue;
        // A trade folder outlives the removal of its comment and pictures, so its existence alone
        // marks nothing. The comment test comes first because it needs one lstat, while the
        // picture test walks the folder.
        if (has_comment(it->path()) || !list_trade_images(it->path()).empty()) trades.push_back(name);
      }
    }
    OrderedJson v = OrderedJson::object();
    v["trades"] = std::move(trades);
    return Answer::success(v);
  });
}

Answer write_trade_comment(CommandContext& ctx, std::uint64_t login, const std::string& server,
                           const std::string& trade, const std::string& comment) {
  JournalKey key{login, server, trade};
  // The comment is captured by reference, which holds because run_body waits for the body's answer
  // before returning. Work that outlived the call would need its own copy.
  return run_body(ctx, kWriteFailed, [key, &comment](const fs::path& root) {
    // The limit counts bytes, not characters. It is tested before the key, so an oversized comment
    // under a bad key is reported as too large.
    if (comment.size() > MAX_COMMENT_BYTES) return Answer::error("journal_comment_too_large");
    auto dir = journal_trade_dir(root, key);
    if (!dir) return Answer::error(kKeyInvalid);

    auto guard = journal_lock().lock_ignoring_failure();
    // An empty comment is stored as no file at all, which matches has_comment ignoring empty
    // files. This branch comes before the folder is created, so clearing leaves no new folder
    // behind.
    if (comment.empty()) {
      if (!remove_file(*dir / kCommentFile)) return Answer::error(kWriteFailed);
      return ok_answer();
    }
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (ec || !write_file_atomic(*dir / kCommentFile, comment)) return Answer::error(kWriteFailed);
    return ok_answer();
  });
}

Answer add_trade_image(CommandContext& ctx, std::uint64_t login, const std::string& server, const std::string& trade,
                       const std::string& data) {
  JournalKey key{login, server, trade};
  return run_body(ctx, kWriteFailed, [key, &data](const fs::path& root) {
    auto dir = journal_trade_dir(root, key);
    if (!dir) return Answer::error(kKeyInvalid);
    // Tested on the encoded text, white space included, so that oversized input is refused before
    // anything is decoded. The decoded size has its own limit below.
    if (data.size() > MAX_IMAGE_BASE64_CHARS) return Answer::error("journal_image_too_large");
    auto bytes = decode_picture_data(data);
    if (!bytes) return Answer::error("journal_image_invalid");
    if (bytes->size() > MAX_IMAGE_BYTES) return Answer::error("journal_image_too_large");
    // The extension comes from the content, never from the caller.
    auto ext = sniff_image_type(*bytes);
    if (!ext) return Answer::error("journal_image_invalid");

    // Counting, numbering and writing happen as one step.
    auto guard = journal_lock().lock_ignoring_failure();
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (ec) return Answer::error(kWriteFailed);
    auto existing = list_trade_images(*dir);
    // Files that list_trade_images skips, such as links or other names, do not count towards the
    // limit.
    if (existing.size() >= MAX_TRADE_IMAGES) return Answer::error("journal_image_limit");
    // Numbers are shared by all picture types: after 000001.png and 000002.jpg, a new GIF becomes
    // 000003.gif. Without the lock, two additions could pick the same number and one would replace
    // the other.
    std::string name = picture_file_name(next_picture_number(existing), *ext);
    if (!write_file_atomic(*dir / name, *bytes)) return Answer::error(kWriteFailed);
    OrderedJson v = OrderedJson::object();
    v["id"] = name;
    v["mime"] = image_mime(*ext);
    return Answer::success(v);
  });
}

Answer remove_trade_image(CommandContext& ctx, std::uint64_t login, const std::string& server, const std::string& trade,
                          const std::string& id) {
  JournalKey key{login, server, trade};
  return run_body(ctx, kWriteFailed, [key, &id](const fs::path& root) {
    // The id becomes part of a path, so it must have the exact form of a picture name: 000003.png
    // passes, while the comment's file name or anything with a folder separator does not.
    if (!parse_image_file_name(id)) return Answer::error(kKeyInvalid);
    auto dir = journal_trade_dir(root, key);
    if (!dir) return Answer::error(kKeyInvalid);

    auto guard = journal_lock().lock_ignoring_failure();
    if (!remove_file(*dir / id)) return Answer::error(kWriteFailed);
    return ok_answer();
  });
}

}  // namespace kv::trade_journal
