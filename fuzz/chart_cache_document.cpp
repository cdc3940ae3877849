// The chart cache document rules: any JSON value is either refused with one of the two codes or
// passes; what passes is written in normalised form, and that text reads back as a document that
// passes with the same key, file name and text.
#include "chart_cache/cache_file.hpp"
#include "core/chart_rules.hpp"
#include "support/fuzz_check.hpp"

#include <cmath>

using kv::json::Json;
namespace cc = kv::chart_cache;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = kv::json::parse(kv::fuzz::as_text(data, size));
  if (!value) return 0;

  // The key alone, as the read command takes it.
  if (auto key = cc::parse_cache_key(*value)) {
    std::string name = cc::cache_file_name(*key);
    KV_FUZZ_CHECK(name.size() == 37 && name.ends_with(".json"), name);
    KV_FUZZ_CHECK(name.find_first_not_of("0123456789abcdef") == 32, name);
    KV_FUZZ_CHECK(key->login >= 1 && key->login <= kv::core::kMaxSafeInteger, std::to_string(key->login));
    KV_FUZZ_CHECK(kv::core::is_mt5_timeframe(key->timeframe), key->timeframe);
  }

  cc::DocumentCheck check = cc::validate_cache_document(*value);
  if (!check.document) {
    KV_FUZZ_CHECK(check.error == "cache_file_invalid" || check.error == "cache_schema_unsupported",
                  std::string(check.error));
    return 0;
  }
  const cc::ChartCacheDocument& doc = *check.document;
  KV_FUZZ_CHECK(check.error.empty(), std::string(check.error));
  KV_FUZZ_CHECK(!doc.closed_candles.empty() && doc.closed_candles.size() <= cc::kCacheMaxRows, "row count");
  KV_FUZZ_CHECK(doc.closed_candles.front().t == doc.oldest_closed_time_msc, "oldest");
  KV_FUZZ_CHECK(doc.closed_candles.back().t == doc.newest_closed_time_msc, "newest");
  for (std::size_t i = 0; i < doc.closed_candles.size(); ++i) {
    const cc::CacheRow& row = doc.closed_candles[i];
    KV_FUZZ_CHECK(i == 0 || doc.closed_candles[i - 1].t < row.t, "times out of order");
    KV_FUZZ_CHECK(row.low <= std::min(row.open, row.close) && row.high >= std::max(row.open, row.close), "range");
    for (const cc::Volume& v : {row.tick_volume, row.real_volume}) {
      KV_FUZZ_CHECK(!v || (std::isfinite(*v) && *v >= 0), "volume");
    }
  }
  auto parsed_key = cc::parse_cache_key(*value);
  KV_FUZZ_CHECK(parsed_key && *parsed_key == doc.key, "a document passed without its key passing");

  // The normalised text is a fixed point.
  std::string text = cc::cache_document_text(doc);
  auto back = kv::json::parse(text);
  KV_FUZZ_CHECK(back.has_value(), "normalised text is not JSON: " + text.substr(0, 400));
  KV_FUZZ_CHECK(kv::json::dump(*back) == text, "normalised text is not compact in key order");
  cc::DocumentCheck again = cc::validate_cache_document(*back);
  KV_FUZZ_CHECK(again.document.has_value(), "normalised text refused: " + std::string(again.error));
  KV_FUZZ_CHECK(again.document->key == doc.key, "key changed");
  KV_FUZZ_CHECK(cc::cache_file_name(again.document->key) == cc::cache_file_name(doc.key), "file name changed");
  KV_FUZZ_CHECK(cc::cache_document_text(*again.document) == text, "second normalisation differs");
  KV_FUZZ_CHECK(again.document->closed_candles.size() == doc.closed_candles.size(), "rows lost");
  return 0;
}
