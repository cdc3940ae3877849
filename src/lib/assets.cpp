/*
 * Finds page files by key in generated tables and decompresses them on request. Nothing is cached,
 * so each successful lookup decodes again and returns a string of its own.
 */
#include "lib/assets.hpp"

#include <brotli/decode.h>

#include <cstring>

namespace kv::lib {

namespace generated {
extern const AssetRecord kAssets[];
extern const std::size_t kAssetCount;
extern const unsigned char* const kAssetBlob;
}  // namespace generated

// Keys match byte for byte, and the first match decides. A stream that does not decode also gives
// nothing.
std::optional<std::string> AssetTable::lookup(std::string_view key) const {
  for (std::size_t i = 0; i < count_; ++i) {
    const AssetRecord& r = records_[i];
    if (key != r.key) continue;
    std::string out(r.size, '\0');
    // Goes in as the room available and comes back as the bytes written, so a stream shorter than
    // its record says is refused too.
    std::size_t decoded = r.size;
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    if (BrotliDecoderDecompress(r.stored_size, blob_ + r.offset, &decoded, dst) != BROTLI_DECODER_RESULT_SUCCESS ||
        decoded != r.size) {
      return std::nullopt;
    }
    return out;
  }
  return std::nullopt;
}

std::vector<std::string> AssetTable::keys() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count_; ++i) out.emplace_back(records_[i].key);
  return out;
}

const AssetTable& embedded_assets() {
  static const AssetTable table(generated::kAssets, generated::kAssetCount, generated::kAssetBlob);
  return table;
}

}  // namespace kv::lib
