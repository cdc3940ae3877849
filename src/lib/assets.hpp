#pragma once
// The page files compiled into the program, each stored as one Brotli stream.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::lib {

struct AssetRecord {
  const char* key;          // absolute path within the page, e.g. "/index.html"
  std::size_t offset;       // into the blob
  std::size_t stored_size;  // compressed bytes
  std::size_t size;         // original bytes
};

class AssetTable {
 public:
  AssetTable(const AssetRecord* records, std::size_t count, const unsigned char* blob)
      : records_(records), count_(count), blob_(blob) {}
  // The decompressed bytes, or nothing when the key is not in the table.
  std::optional<std::string> lookup(std::string_view key) const;
  std::vector<std::string> keys() const;
  std::size_t size() const { return count_; }

 private:
  const AssetRecord* records_;
  std::size_t count_;
  const unsigned char* blob_;
};

const AssetTable& embedded_assets();

}  // namespace kv::lib
