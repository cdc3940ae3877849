// The host's text rules on any bytes: UTF-8 decoding agrees with the validity check and encodes
// back to the same bytes; trimming only removes white space from the ends and is idempotent;
// lower-casing valid text gives valid text.
#include "core/text.hpp"
#include "support/fuzz_check.hpp"

// The text is walked once with the decoder, which collects three results: whether each sequence
// was valid, whether a control character appeared, and the re-encoded text. The whole-text
// functions are then held against them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view s = kv::fuzz::as_text(data, size);

  bool all_valid = true;
  bool control = false;
  std::string rebuilt;
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t at = pos;
    auto c = kv::text::decode_utf8(s, pos);
    // This must hold for malformed input too: a position that stands still would make the loop
    // endless.
    KV_FUZZ_CHECK(pos > at && pos <= s.size() && pos - at <= 4, "decoder did not advance");
    if (!c) {
      // After a bad lead byte the next byte gets its own chance. In E2 82 41, E2 and 82 are
      // refused one by one and 41 is still read as "A".
      KV_FUZZ_CHECK(pos == at + 1, "a malformed sequence skipped more than one byte");
      all_valid = false;
      continue;
    }
    KV_FUZZ_CHECK(*c <= 0x10FFFF && !(*c >= 0xD800 && *c <= 0xDFFF), "not a scalar value");
    // This catches overlong forms: C0 80 read as U+0000 would encode back to the single byte 00.
    KV_FUZZ_CHECK(kv::text::encode_utf8(*c) == s.substr(at, pos - at), "not the shortest form");
    control = control || kv::text::is_control(*c);
    rebuilt += kv::text::encode_utf8(*c);
  }
  KV_FUZZ_CHECK(kv::text::is_valid_utf8(s) == all_valid, "validity check disagrees with the decoder");
  KV_FUZZ_CHECK(kv::text::has_control(s) == control, "control check disagrees with the decoder");
  if (all_valid) KV_FUZZ_CHECK(rebuilt == s, "decode and encode changed the text");

  std::string_view t = kv::text::trim(s);
  // The trimmed view must point into s even when it is empty, because the head below is measured
  // by subtracting the two pointers.
  KV_FUZZ_CHECK(t.data() >= s.data() && t.data() + t.size() <= s.data() + s.size(), "trim left the text");
  KV_FUZZ_CHECK(kv::text::trim(t) == t, "trim is not idempotent");
  KV_FUZZ_CHECK(kv::text::is_blank(s) == t.empty(), "blank disagrees with trim");
  // What was cut off is white space only.
  std::string_view head = s.substr(0, static_cast<std::size_t>(t.data() - s.data()));
  std::string_view tail = s.substr(head.size() + t.size());
  for (std::string_view cut : {head, tail}) {
    for (std::size_t pos = 0; pos < cut.size();) {
      auto c = kv::text::decode_utf8(cut, pos);
      KV_FUZZ_CHECK(c && kv::text::is_white_space(*c), "trim removed more than white space");
    }
  }

  if (all_valid) {
    std::string lower = kv::text::to_lower_full(s);
    KV_FUZZ_CHECK(kv::text::is_valid_utf8(lower), "lower case is not UTF-8");
    KV_FUZZ_CHECK(kv::text::to_lower_full(lower) == lower, "lower case is not idempotent");
  }
  // The cut may fall inside a multi-byte character, so both comparisons also meet broken UTF-8.
  std::size_t half = s.size() / 2;
  KV_FUZZ_CHECK(kv::text::equals_ascii_ci(s.substr(0, half), s.substr(0, half)), "not equal to itself");
  KV_FUZZ_CHECK(kv::text::starts_with_ascii_ci(s, s.substr(0, half)), "prefix");
  return 0;
}
