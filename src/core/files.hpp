#pragma once
// File work shared by every module that keeps files: whole-file replacement through an
// exclusively created temporary file, and reads that never follow a link at the file's name.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv::core::files {

// Creates `temp` (in the same folder as `target`) exclusively and without following a link,
// writes `bytes`, flushes it to disk, renames it over `target` and flushes the folder. On any
// failure the temporary file is removed and the target is left as it was.
bool replace_file(const std::filesystem::path& target, const std::filesystem::path& temp, std::string_view bytes,
                  std::string* error = nullptr);

// replace_file with the temporary named by `next_temp()`, called again for a name that is
// already taken: a temporary left behind by a process that was killed while writing, whose
// process id this one now has, must not make the write fail. At most 8 names are tried.
bool replace_file_fresh(const std::filesystem::path& target, const std::function<std::filesystem::path()>& next_temp,
                        std::string_view bytes, std::string* error = nullptr);

enum class ReadStatus { ok, missing, not_regular, too_large, failed };

struct ReadResult {
  ReadStatus status = ReadStatus::failed;
  std::string bytes;
};

// Reads a regular file of at most `max_bytes`. A link at the file's own name is never followed
// (it reads as not_regular); a missing file is `missing`. `spare` bytes of capacity are kept free
// after the bytes (for readers that look past the end of their input).
ReadResult read_regular_file(const std::filesystem::path& path, std::size_t max_bytes, std::size_t spare = 0);

}  // namespace kv::core::files
