// The journal's picture data: the decoder agrees with a plain reference decoder of the same rules
// (ASCII white space dropped, padding only at the end, trailing bits ignored) on every text, what
// it gives encodes back to the same data, and the type is told from the leading bytes alone.
#include "support/fuzz_check.hpp"
#include "trade_journal/store.hpp"

#include <optional>

namespace tj = kv::trade_journal;

namespace {

int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The rules written out as plainly as possible, one character at a time.
std::optional<std::string> reference_decode(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') continue;
    kept.push_back(c);
  }
  if (kept.empty() || kept.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (std::size_t g = 0; g < kept.size(); g += 4) {
    const bool last = g + 4 == kept.size();
    int pad = 0;
    std::uint32_t bits = 0;
    for (int k = 0; k < 4; ++k) {
      char c = kept[g + k];
      if (c == '=') {
        if (!last || k < 2) return std::nullopt;
        ++pad;
        bits <<= 6;
        continue;
      }
      if (pad > 0 || value_of(c) < 0) return std::nullopt;
      bits = (bits << 6) | static_cast<std::uint32_t>(value_of(c));
    }
    out.push_back(static_cast<char>(bits >> 16));
    if (pad < 2) out.push_back(static_cast<char>(bits >> 8));
    if (pad < 1) out.push_back(static_cast<char>(bits));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = kv::fuzz::as_text(data, size);

  auto decoded = tj::decode_picture_data(text);
  auto expected = reference_decode(text);
  KV_FUZZ_CHECK(decoded == expected, std::string("decoder and reference differ: ") + (decoded ? "decoded" : "refused") +
                                         " against " + (expected ? "decoded" : "refused"));
  if (decoded) {
    KV_FUZZ_CHECK(tj::decode_picture_data(tj::encode_base64(*decoded)) == decoded, "re-encoding changes the data");
  }

  // Any bytes: encoding then decoding gives them back, also with white space in between.
  std::string encoded = tj::encode_base64(text);
  KV_FUZZ_CHECK(encoded.size() == (text.size() + 2) / 3 * 4, "encoded length");
  if (!text.empty()) {
    KV_FUZZ_CHECK(tj::decode_picture_data(encoded) == std::string(text), "round trip");
    std::string spaced;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      spaced.push_back(encoded[i]);
      if (i % (1 + data[0] % 7) == 0) spaced += " \r\n"[i % 3];
    }
    KV_FUZZ_CHECK(tj::decode_picture_data(spaced) == std::string(text), "round trip with white space");
  }

  // The type comes from the first bytes only.
  auto type = tj::sniff_image_type(text);
  if (type) {
    KV_FUZZ_CHECK(*type == "png" || *type == "jpg" || *type == "gif" || *type == "webp" || *type == "bmp", *type);
    KV_FUZZ_CHECK(tj::sniff_image_type(std::string(text) + "tail") == type, "trailing bytes changed the type");
    KV_FUZZ_CHECK(tj::image_mime(*type).starts_with("image/"), tj::image_mime(*type));
  }
  if (decoded) (void)tj::sniff_image_type(*decoded);
  return 0;
}
