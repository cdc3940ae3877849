/*
 * Pins down how the chart cache parses its keys, names its files, validates documents and writes
 * them as text. The rule tables apply one small change to a fresh copy of a valid example, so each
 * row shows the effect of that change alone and its label appears when it fails. The later tests
 * carry a validated document on to its text, and in one case parse and validate that text again.
 */
#include "chart_cache/cache_file.hpp"

#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <set>

namespace kv::chart_cache {
namespace {

using json::Json;
using testing::example_document;
using testing::example_key;

// EXPECT_TRUE is used because the ASSERT macros cannot stand in a function that returns a value.
// On a failed parse the test is marked failed and goes on with an empty key.
ChartCacheKey key_of(const Json& v) {
  auto k = parse_cache_key(v);
  EXPECT_TRUE(k);
  return k.value_or(ChartCacheKey{});
}

TEST(CacheFileName, WorkedExamples) {
  Json key = example_key();
  EXPECT_EQ(cache_file_name(key_of(key)), "b0bfcae714a874b52329cd340f956da2.json");
  // Guards the padding of the name: if leading zeros were dropped, it would have fewer than 32
  // digits.
  key["login"] = 5012356;  // its first hash begins with two zeros
  EXPECT_EQ(cache_file_name(key_of(key)), "0063a94999fb0745efd179a73649ba5e.json");
}

TEST(CacheFileName, EveryFieldAndItsCaseNamesAnotherFile) {
  // regex_match has to cover the whole name, so an added folder, a capital hex digit or a longer
  // suffix fails.
  const std::regex shape("[0-9a-f]{32}\\.json");
  std::set<std::string> names;
  std::vector<std::function<void(Json&)>> changes = {
      [](Json&) {},
      [](Json& k) { k["terminalIdentity"] = "D:\\MT5\\terminal64.exe"; },
      [](Json& k) { k["server"] = "demo-server"; },
      [](Json& k) { k["login"] = 5012346; },
      [](Json& k) { k["symbol"] = "EURUSD.m"; },
      [](Json& k) { k["timeframe"] = "M1"; },
      // A quote inside a text is escaped, so it cannot shift text between fields.
      [](Json& k) {
        k["server"] = "Demo\",\"Server";
        k["symbol"] = "X";
      },
  };
  for (auto& change : changes) {
    Json key = example_key();
    change(key);
    auto name = cache_file_name(key_of(key));
    EXPECT_TRUE(std::regex_match(name, shape)) << name;
    names.insert(name);
  }
  // The set drops duplicates, so the seven changes must leave seven names. The first change does
  // nothing, which also compares the other six with the example's own name.
  EXPECT_EQ(names.size(), changes.size());
}

// Limits are tested on both sides: login 2^53 - 1 passes and 2^53 fails, a symbol may have 256
// bytes but not 257, and a server 32760 but not 32761. The JSON type counts as well as the value,
// so 5012345.0 is refused although it is a whole number.
TEST(ParseCacheKey, Rules) {
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    bool passes;
  } cases[] = {
      {"the example", [](Json&) {}, true},
      {"another member is ignored", [](Json& k) { k["extra"] = 1; }, true},
      {"login 0", [](Json& k) { k["login"] = 0; }, false},
      {"login 2^53 - 1", [](Json& k) { k["login"] = 9007199254740991ull; }, true},
      {"login 2^53", [](Json& k) { k["login"] = 9007199254740992ull; }, false},
      {"login with a fraction", [](Json& k) { k["login"] = 5012345.0; }, false},
      {"login as a text", [](Json& k) { k["login"] = "5012345"; }, false},
      {"negative login", [](Json& k) { k["login"] = -5; }, false},
      {"no timeframe", [](Json& k) { k.erase("timeframe"); }, false},
      {"timeframe m1", [](Json& k) { k["timeframe"] = "m1"; }, false},
      {"timeframe M7", [](Json& k) { k["timeframe"] = "M7"; }, false},
      {"timeframe MN1", [](Json& k) { k["timeframe"] = "MN1"; }, true},
      {"symbol of 256 bytes", [](Json& k) { k["symbol"] = std::string(256, 'E'); }, true},
      {"symbol of 257 bytes", [](Json& k) { k["symbol"] = std::string(257, 'E'); }, false},
      {"symbol of spaces", [](Json& k) { k["symbol"] = "   "; }, false},
      {"symbol with a tab", [](Json& k) { k["symbol"] = "EUR\tUSD"; }, false},
      {"symbol with U+0085", [](Json& k) { k["symbol"] = "EUR\xC2\x85USD"; }, false},
      {"symbol of no-break spaces", [](Json& k) { k["symbol"] = "\xC2\xA0\xC2\xA0"; }, false},
      {"server of 32760 bytes", [](Json& k) { k["server"] = std::string(32760, 's'); }, true},
      {"server of 32761 bytes", [](Json& k) { k["server"] = std::string(32761, 's'); }, false},
      {"empty server", [](Json& k) { k["server"] = ""; }, false},
      {"terminal identity with DEL", [](Json& k) { k["terminalIdentity"] = "d:\\mt5\x7F"; }, false},
      {"terminal identity as a number", [](Json& k) { k["terminalIdentity"] = 1; }, false},
      {"no terminal identity", [](Json& k) { k.erase("terminalIdentity"); }, false},
  };
  for (const auto& c : cases) {
    Json key = example_key();
    c.change(key);
    EXPECT_EQ(parse_cache_key(key).has_value(), c.passes) << c.what;
  }
  // The right five values without member names are still refused, as is null: a key has to be an
  // object.
  EXPECT_FALSE(parse_cache_key(Json::array({"d:\\mt5\\terminal64.exe", "Demo-Server", 5012345, "EURUSD", "M15"})));
  EXPECT_FALSE(parse_cache_key(Json()));
}

// Separates two refusals: a version that is missing, unknown or not an integer is unsupported,
// while a document of a known version that breaks another rule is invalid.
TEST(ValidateCacheDocument, Rules) {
  const char* unsupported = "cache_schema_unsupported";
  const char* invalid = "cache_file_invalid";
  // The candle cases address a row by position: 0 is the time, 1 open, 2 high, 3 low, 4 close, 5
  // tick volume and 6 real volume. They change row 1 so that row 0 stays valid and the order of
  // times can be tested against it.
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    const char* error;  // nullptr: passes
  } cases[] = {
      {"the example", [](Json&) {}, nullptr},
      {"version 3 with a thirteenth key",
       [](Json& d) {
         // Two rules are broken at once, and the expected answer is the one about the version, so
         // the version has to be judged before the set of keys.
         d["schemaVersion"] = 3;
         d["extra"] = 1;
       },
       unsupported},
      {"no version, thirteen keys",
       [](Json& d) {
         // One key removed and two added turn twelve into thirteen. The missing version still
         // takes precedence over the wrong keys.
         d.erase("schemaVersion");
         d["a"] = 1;
         d["b"] = 2;
       },
       unsupported},
      {"version 2.0", [](Json& d) { d["schemaVersion"] = 2.0; }, unsupported},
      {"version as a text", [](Json& d) { d["schemaVersion"] = "2"; }, unsupported},
      {"version 0", [](Json& d) { d["schemaVersion"] = 0; }, unsupported},
      {"a thirteenth key", [](Json& d) { d["extra"] = nullptr; }, invalid},
      {"a key renamed",
       [](Json& d) {
         // The number of keys stays the same, so a check that only counted them would let this
         // through.
         d["Symbol"] = d["symbol"];
         d.erase("symbol");
       },
       invalid},
      {"source in other letters", [](Json& d) { d["source"] = "MT5 Session Read-Only"; }, invalid},
      {"login 0 in a document", [](Json& d) { d["login"] = 0; }, invalid},
      {"timeframe m15", [](Json& d) { d["timeframe"] = "m15"; }, invalid},
      {"symbol digits 10", [](Json& d) { d["symbolDigits"] = 10; }, nullptr},
      {"symbol digits 0", [](Json& d) { d["symbolDigits"] = 0; }, nullptr},
      {"symbol digits 11", [](Json& d) { d["symbolDigits"] = 11; }, invalid},
      {"symbol digits 5.0", [](Json& d) { d["symbolDigits"] = 5.0; }, invalid},
      {"last sync 0", [](Json& d) { d["lastSyncTimeMsc"] = 0; }, invalid},
      {"last sync before the candles is not compared", [](Json& d) { d["lastSyncTimeMsc"] = 1; }, nullptr},
      {"last sync at the largest time", [](Json& d) { d["lastSyncTimeMsc"] = 8640000000000000ull; }, nullptr},
      {"last sync beyond the largest time", [](Json& d) { d["lastSyncTimeMsc"] = 8640000000000001ull; }, invalid},
      {"oldest one ms before the first row", [](Json& d) { d["oldestClosedTimeMsc"] = 1699999999999ull; }, invalid},
      {"newest not the last row", [](Json& d) { d["newestClosedTimeMsc"] = 1700000900000ull; }, invalid},
      {"no candles", [](Json& d) { d["closedCandles"] = Json::array(); }, invalid},
      {"candles not an array", [](Json& d) { d["closedCandles"] = Json::object(); }, invalid},
      {"a row that is an object", [](Json& d) { d["closedCandles"][1] = Json::object(); }, invalid},
      {"a five-element row in version 2",
       [](Json& d) {
         // The first erase moves the element at 6 down to 5, so erasing 5 twice removes both
         // volumes and leaves time and four prices.
         d["closedCandles"][1].erase(5);
         d["closedCandles"][1].erase(5);
       },
       invalid},
      {"seven-element rows in version 1", [](Json& d) { d["schemaVersion"] = 1; }, invalid},
      {"two rows with one time", [](Json& d) { d["closedCandles"][1][0] = 1700000000000ull; }, invalid},
      {"a time with a fraction", [](Json& d) { d["closedCandles"][1][0] = 1700000900000.0; }, invalid},
      {"high below open", [](Json& d) { d["closedCandles"][1][2] = 1.05; }, invalid},
      {"low above close", [](Json& d) { d["closedCandles"][1][3] = 1.12; }, invalid},
      {"open = high = low = close", [](Json& d) { d["closedCandles"][1] = {1700000900000ull, 1, 1, 1, 1, 0, 0}; },
       nullptr},
      {"negative prices", [](Json& d) { d["closedCandles"][1] = {1700000900000ull, -2, -1, -3, -2.5, 1, 1}; }, nullptr},
      {"a price as a text", [](Json& d) { d["closedCandles"][1][4] = "1.15"; }, invalid},
      {"an infinite price", [](Json& d) { d["closedCandles"][1][2] = INFINITY; }, invalid},
      {"a price of null", [](Json& d) { d["closedCandles"][1][1] = nullptr; }, invalid},
      {"tick volume -1", [](Json& d) { d["closedCandles"][1][5] = -1; }, invalid},
      {"tick volume -0", [](Json& d) { d["closedCandles"][1][5] = -0.0; }, nullptr},
      {"real volume as a text", [](Json& d) { d["closedCandles"][1][6] = "3"; }, invalid},
      {"real volume false", [](Json& d) { d["closedCandles"][1][6] = false; }, invalid},
  };
  for (const auto& c : cases) {
    // A fresh document for each case keeps one change from leaking into the next.
    Json doc = example_document();
    c.change(doc);
    auto check = validate_cache_document(doc);
    if (c.error) {
      EXPECT_FALSE(check.document) << c.what;
      EXPECT_EQ(check.error, c.error) << c.what;
    } else {
      EXPECT_TRUE(check.document) << c.what << ": " << check.error;
    }
  }
  // These values have no version either, yet a document that is not an object counts as invalid,
  // not unsupported.
  EXPECT_EQ(validate_cache_document(Json::array()).error, invalid);
  EXPECT_EQ(validate_cache_document(Json("x")).error, invalid);
}

// The limit is inclusive: kCacheMaxRows rows pass and one more fails.
TEST(ValidateCacheDocument, RowLimit) {
  EXPECT_TRUE(validate_cache_document(example_document(kCacheMaxRows)).document);
  EXPECT_EQ(validate_cache_document(example_document(kCacheMaxRows + 1)).error, "cache_file_invalid");
}

// A version 1 document is upgraded on the way in: its text says version 2, and each row has seven
// elements with null in both volume places. Null keeps an unknown volume apart from a real volume
// of 0.
TEST(ValidateCacheDocument, VersionOneBecomesVersionTwoWithNullVolumes) {
  auto check = validate_cache_document(example_document(3, 1));
  // ASSERT ends the test here, since the next line dereferences the document.
  ASSERT_TRUE(check.document);
  auto text = cache_document_text(*check.document);
  auto back = json::parse(text);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)["schemaVersion"], 2);
  ASSERT_EQ((*back)["closedCandles"].size(), 3u);
  for (const auto& row : (*back)["closedCandles"]) {
    ASSERT_EQ(row.size(), 7u);
    EXPECT_TRUE(row[5].is_null());
    EXPECT_TRUE(row[6].is_null());
  }
  // And the version-2 form passes the rules again unchanged.
  auto again = validate_cache_document(*back);
  ASSERT_TRUE(again.document);
  EXPECT_EQ(cache_document_text(*again.document), text);
}

// The writer agrees byte for byte with the host's JSON policy for the same value: keys in byte
// order, times and counts as integers, every price and volume as a float.
TEST(CacheDocumentText, MatchesTheHostWriter) {
  Json doc = example_document(1);
  // Quotes, backslashes and a multi-byte UTF-8 character exercise the escaping of texts.
  doc["terminalIdentity"] = "c:\\program files\\\"mt5\"\\terminal64.exe \xE2\x82\xAC";
  // The rows collect numbers that writers tend to format differently: negative zero, whole
  // numbers, tiny and huge exponents, the largest finite double, the smallest positive one and an
  // integer too long for a double. Each row still keeps low and high around open and close, so
  // validation passes.
  doc["closedCandles"] = Json::array({
      Json::array({1700000000000ull, 1, 2, -0.0, 1, 0, 12345678901234567890ull}),
      Json::array({1700000000001ull, 1e-7, 1e21, 1e-7, 1.5e-7, 1.7976931348623157e308, nullptr}),
      Json::array({1700000000002ull, 0.1, 0.30000000000000004, -5, 0.1, 2.5, 5e-324}),
  });
  // The rows were replaced, so the newest time has to follow the last of them; a mismatch would be
  // refused before anything is written.
  doc["newestClosedTimeMsc"] = 1700000000002ull;
  auto check = validate_cache_document(doc);
  ASSERT_TRUE(check.document) << check.error;

  Json expected = doc;
  expected["schemaVersion"] = 2;
  for (auto& row : expected["closedCandles"]) {
    // Starts at 1 because element 0 is the time and stays an integer. The rest become doubles, so
    // 1 is written as 1.0; a null volume is left as null.
    for (std::size_t i = 1; i < 7; ++i) {
      if (!row[i].is_null()) row[i] = row[i].get<double>();
    }
  }
  auto text = cache_document_text(*check.document);
  EXPECT_EQ(text, json::dump(expected));
  // rfind from position 0 that returns 0 is a test for a prefix. The literal text holds the format
  // in place even if json::dump and the cache writer were to change together. It also shows the
  // rounding: 12345678901234567890 comes out as 12345678901234567000.0.
  EXPECT_EQ(text.rfind("{\"closedCandles\":[[1700000000000,1.0,2.0,-0.0,1.0,0.0,12345678901234567000.0],", 0), 0u)
      << text;
}

TEST(ReadCacheHelpers, TimesAndVolumes) {
  Json o = {{"t", 1},      {"max", 8640000000000000ull}, {"over", 8640000000000001ull}, {"zero", 0}, {"neg", -1},
            {"float", 5.0}};
  EXPECT_EQ(read_cache_time(o, "t"), 1u);
  EXPECT_EQ(read_cache_time(o, "max"), 8640000000000000ull);
  // A time must be an integer from 1 to 8640000000000000. "float" holds 5.0 and is refused for its
  // type, and "absent" is not a member of o at all.
  for (const char* bad : {"over", "zero", "neg", "float", "absent"}) EXPECT_FALSE(read_cache_time(o, bad)) << bad;

  // The result has two layers: an empty outer optional means a refused value, an empty inner one
  // means an accepted null. Hence the outer is asserted first and the inner is expected to be
  // empty.
  auto null_volume = read_cache_volume(Json());
  ASSERT_TRUE(null_volume);
  EXPECT_FALSE(*null_volume);
  EXPECT_EQ(read_cache_volume(Json(7)), std::optional<Volume>(7.0));
  EXPECT_EQ(read_cache_volume(Json(0.5)), std::optional<Volume>(0.5));
  auto negative_zero = read_cache_volume(Json(-0.0));
  ASSERT_TRUE(negative_zero && *negative_zero);
  // -0.0 compares equal to 0.0, so an equality test would miss a lost sign; signbit sees it.
  EXPECT_TRUE(std::signbit(**negative_zero));
  // Json(true) is listed because a boolean could otherwise be converted to 1.
  for (const Json& bad : {Json(-1), Json(-0.5), Json("1"), Json(true), Json::array()}) {
    EXPECT_FALSE(read_cache_volume(bad)) << bad.dump();
  }
}

// The path is checked from its end upwards, as the folders above the application's own differ
// between machines. An empty application name gives no path.
TEST(ChartCacheDir, UnderTheApplicationFolder) {
  auto dir = chart_cache_dir("com.kestrelvane.dashboard-mt5");
  ASSERT_TRUE(dir);
  EXPECT_TRUE(dir->is_absolute());
  EXPECT_EQ(dir->filename(), "v1");
  EXPECT_EQ(dir->parent_path().filename(), "chart-cache");
  EXPECT_EQ(dir->parent_path().parent_path().filename(), "com.kestrelvane.dashboard-mt5");
  EXPECT_FALSE(chart_cache_dir(""));
}

}  // namespace
}  // namespace kv::chart_cache
