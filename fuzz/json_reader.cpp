// The JSON reader policy: any bytes under any options either give one value or a refusal; a value
// read back from its own compact text is the same value with the same text; the depth limit and
// the duplicate-key and byte-order-mark refusals hold. Where it reads with simdjson, it gives what
// nlohmann's own parser gives, kind for kind.
#include "core/json.hpp"
#include "support/fuzz_check.hpp"

#include <cmath>
#include <cstring>
#include <optional>

using kv::json::Json;

namespace {

std::size_t depth_of(const Json& v) {
  std::size_t deepest = 0;
  if (v.is_structured()) {
    for (const auto& e : v) deepest = std::max(deepest, depth_of(e));
    return deepest + 1;
  }
  return 0;
}

// nlohmann's parser alone, under the policy's byte-order-mark, NUL and depth rules.
std::optional<Json> reference(std::string_view text, const kv::json::ParseOptions& options) {
  const bool bom = text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0;
  if (bom && !options.allow_bom) return std::nullopt;
  if (bom) text.remove_prefix(3);
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) return std::nullopt;
  try {
    Json v = Json::parse(text.begin(), text.end(), nullptr, true, false);
    if (depth_of(v) > options.max_depth) return std::nullopt;
    return v;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the options.
  kv::json::ParseOptions options;
  options.allow_bom = data[0] & 1;
  options.reject_duplicate_keys = data[0] & 2;
  options.max_depth = (data[0] >> 2) % 8 == 0 ? 128 : (data[0] >> 2) % 8;
  std::string_view text = kv::fuzz::as_text(data + 1, size - 1);

  std::string error;
  auto value = kv::json::parse(text, options, &error);
  if (!options.reject_duplicate_keys) {
    auto expected = reference(text, options);
    KV_FUZZ_CHECK(value.has_value() == expected.has_value(),
                  value ? "read what nlohmann refuses" : "refused: " + error);
    KV_FUZZ_CHECK(!value || kv::json::identical(*value, *expected),
                  "read otherwise than nlohmann: " + kv::json::dump(*value));
  }
  if (!value) {
    KV_FUZZ_CHECK(!error.empty(), "a refusal without a reason");
    return 0;
  }
  KV_FUZZ_CHECK(!value->is_discarded(), "a discarded value came out");
  KV_FUZZ_CHECK(options.allow_bom || text.size() < 3 || std::memcmp(text.data(), "\xEF\xBB\xBF", 3) != 0,
                "a byte-order mark was taken");
  KV_FUZZ_CHECK(depth_of(*value) <= options.max_depth, "nesting beyond the limit was read");

  // The compact text reads back as an equal value and writes out the same again.
  std::string dumped = kv::json::dump(*value);
  kv::json::ParseOptions strict;
  strict.reject_duplicate_keys = true;
  auto again = kv::json::parse(dumped, strict, &error);
  KV_FUZZ_CHECK(again.has_value(), "own output does not read back: " + error + "\n" + dumped);
  KV_FUZZ_CHECK(kv::json::strict_equal(*value, *again), "read back differs: " + dumped);
  KV_FUZZ_CHECK(kv::json::dump(*again) == dumped, "second write differs: " + dumped);
  KV_FUZZ_CHECK(kv::json::strict_equal(*value, *value), "a value differs from itself");

  // Insertion order does not change what the value is.
  kv::json::OrderedJson ordered = kv::json::OrderedJson::parse(dumped);
  auto from_ordered = kv::json::parse(kv::json::dump(ordered), strict);
  KV_FUZZ_CHECK(from_ordered && kv::json::strict_equal(*value, *from_ordered), "ordered write differs");

  std::string described = kv::json::describe(*value);
  KV_FUZZ_CHECK(!described.empty() && described.size() < 420, "description: " + described);
  if (value->is_number_float()) {
    double d = value->get<double>();
    std::string plain = kv::json::plain_decimal(d);
    KV_FUZZ_CHECK(plain.find('e') == std::string::npos, "exponent in plain decimal: " + plain);
    if (std::isfinite(d)) {
      KV_FUZZ_CHECK(std::strtod(plain.c_str(), nullptr) == d, "plain decimal does not read back: " + plain);
      std::string shortest = kv::json::format_double(d);
      KV_FUZZ_CHECK(std::strtod(shortest.c_str(), nullptr) == d, "shortest form does not read back: " + shortest);
    }
  }
  return 0;
}
