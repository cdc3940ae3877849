/*
 * Stores and reads back cached documents, one file per key in a folder, and keeps that folder
 * small. A write validates the document, turns it into text, checks the size, replaces the target
 * through a temporary file and then sweeps. A read parses the key, loads the file and tries the
 * fast reader before the general one. The sweep lists the folder first and removes afterwards,
 * judging entries by name, file type and modification time. Writers in one process share a counter
 * that keeps their temporary names apart.
 */
#include "chart_cache/cache_store.hpp"

#include "chart_cache/cache_reader.hpp"
#include "core/files.hpp"
#include "core/text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <memory>
#include <system_error>
#include <vector>

namespace kv::chart_cache {
namespace {

namespace fs = std::filesystem;
using core::Answer;
using json::Json;

// Relaxed increments are enough, because callers need distinct numbers and no other data is
// published through the counter.
std::atomic<std::uint64_t> temp_counter{0};

enum class EntryKind { other, cache_file, temp_file };

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only names the cache itself could have made are ever touched.
EntryKind classify(std::string_view name) {
  // The length check must come first: the scan of 32 characters and substr(32) below rely on it.
  if (name.size() < 32 || !text::is_valid_utf8(name)) return EntryKind::other;
  if (!std::all_of(name.begin(), name.begin() + 32, is_hex_digit)) return EntryKind::other;
  std::string_view rest = name.substr(32);
  if (rest == ".json") return EntryKind::cache_file;
  if (rest.starts_with(".json.") && rest.ends_with(".tmp")) return EntryKind::temp_file;
  return EntryKind::other;
}

std::int64_t ticks(const timespec& t) {
  // One second and 250 ns give 10000002 ticks; the remainder below 100 ns is dropped.
  return static_cast<std::int64_t>(t.tv_sec) * kTicksPerSecond + t.tv_nsec / 100;
}

std::int64_t now_ticks() {
  // The wall clock is needed because file modification times are wall-clock times; a monotonic
  // clock could not be compared with them.
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return ticks(t);
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// The entry names in listing order; nothing when the listing fails part way.
std::optional<std::vector<std::string>> list_names(DIR* dir) {
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, so errno is cleared before the call to
    // tell the two apart.
    errno = 0;
    dirent* e = ::readdir(dir);
    if (!e) {
      if (errno != 0) return std::nullopt;
      return names;
    }
    std::string_view name = e->d_name;
    // The name is copied because the next readdir may overwrite the entry it points into.
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

Answer status_only(const char* status) {
  return Answer::success(Json{{"status", status}});
}

}  // namespace

std::string temp_file_name(std::string_view target_name, long pid, std::uint64_t counter) {
  // For target "a.json", pid 41 and counter 3 this gives "a.json.41.3.tmp". classify depends on
  // the ".tmp" ending to recognise leftovers.
  return std::string(target_name) + "." + std::to_string(pid) + "." + std::to_string(counter) + ".tmp";
}

std::uint64_t take_temp_counter() {
  return temp_counter.fetch_add(1, std::memory_order_relaxed);
}

Answer write_chart_cache_blocking(const fs::path& folder, const Json& document, std::size_t max_bytes) {
  auto check = validate_cache_document(document);
  if (!check.document) return Answer::error(check.error);
  std::string text = cache_document_text(*check.document);
  // Checked before the folder is created, so a refused document leaves the disk untouched. A text
  // of exactly max_bytes is accepted.
  if (text.size() > max_bytes) return Answer::error("cache_too_large");

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Answer::error("cache_write_failed");

  std::string name = cache_file_name(check.document->key);
  fs::path target = folder / name;
  // Takes a new counter value on each call, so a repeated attempt gets a different name.
  auto next_temp = [&] { return folder / temp_file_name(name, static_cast<long>(::getpid()), take_temp_counter()); };
  if (!core::files::replace_file_fresh(target, next_temp, text)) return Answer::error("cache_write_failed");

  // Runs after a successful replacement, and its outcome does not alter the answer.
  sweep_cache_folder(folder, target);
  return Answer::success(Json{{"ok", true}});
}

Answer read_chart_cache_blocking(const fs::path& folder, const Json& key_value) {
  auto key = parse_cache_key(key_value);
  if (!key) return Answer::error("cache_key_invalid");

  auto file = core::files::read_regular_file(folder / cache_file_name(*key), kCacheMaxBytes, kReadPadding);
  if (file.status == core::files::ReadStatus::missing) return status_only("miss");
  // A file that exists but cannot be read in full within the limit counts as invalid, not as a
  // miss.
  if (file.status != core::files::ReadStatus::ok) return status_only("invalid");

  CacheAnswerText answer = read_cache_answer(file.bytes, *key);
  if (answer.status == CacheAnswerText::Status::general) answer = read_cache_answer_general(file.bytes, *key);
  if (answer.status != CacheAnswerText::Status::hit) return status_only("invalid");
  // The text is already JSON, so it goes into the answer directly; Answer::success would need a
  // parsed value.
  return Answer{true, std::move(answer.text)};
}

void sweep_cache_folder(const fs::path& folder, const fs::path& just_written) {
  sweep_cache_folder(folder, just_written, now_ticks());
}

void sweep_cache_folder(const fs::path& folder, const fs::path& just_written, std::int64_t now) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return;
  auto names = list_names(dir.get());
  if (!names) return;
  // The descriptor belongs to the directory stream: it stays valid while `dir` is open and must
  // not be closed separately.
  const int fd = ::dirfd(dir.get());

  struct Candidate {
    // Points into `names`, which must therefore stay unchanged until the last removal.
    const std::string* name;
    std::int64_t modified;
  };
  std::vector<Candidate> candidates;
  for (const auto& name : *names) {
    EntryKind kind = classify(name);
    if (kind == EntryKind::other) continue;
    struct stat st {};
    // Directories, links and anything else that is not a plain file are never touched.
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    std::int64_t modified = ticks(st.st_mtim);
    std::int64_t age = now - modified;  // negative for a time in the future
    if (kind == EntryKind::temp_file) {
      if (age > kTempMaxAgeSeconds * kTicksPerSecond) ::unlinkat(fd, name.c_str(), 0);
      continue;
    }
    // Paths are compared as written, so `just_written` has to be built from the same `folder`
    // path. The new file is neither aged out nor counted.
    if (folder / name == just_written) continue;
    // A file aged exactly 180 days stays, and so does one dated in the future.
    if (age > kCacheMaxAgeSeconds * kTicksPerSecond) {
      ::unlinkat(fd, name.c_str(), 0);
    } else {
      candidates.push_back({&name, modified});
    }
  }
  // Besides guarding the sort, this return keeps the unsigned subtraction below from wrapping.
  if (candidates.size() <= kCacheKeepFiles) return;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.modified < b.modified; });
  // The oldest come first: with 258 candidates, indexes 0 to 2 are removed and 255 remain, plus
  // the file just written.
  for (std::size_t i = 0; i < candidates.size() - kCacheKeepFiles; ++i) ::unlinkat(fd, candidates[i].name->c_str(), 0);
}

}  // namespace kv::chart_cache
