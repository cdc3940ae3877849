/*
 * Checks JSON in both directions: parse turns text into a value or an empty result with an error
 * message, and dump, format_double and plain_decimal turn values back into text. The two
 * directions meet in the number rules, since a float must be written so that it reads back as the
 * same float. The equality tests rest on integers and floats staying apart after parsing.
 */
#include "core/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kv::json {
namespace {

using namespace std::string_view_literals;

// The spelling decides the kind, not the value: a point or an exponent makes a float, so 5 is an
// integer while 5.0 and 5e0 are not. An integer too large for 64 bits falls back to a float, as
// 18446744073709551616 does, one past the unsigned maximum.
TEST(JsonParse, KeepsIntegersAndFloatsApart) {
  struct Case {
    const char* text;
    bool integer;
  } cases[] = {{"5", true},
               {"-5", true},
               {"5.0", false},
               {"5e0", false},
               {"1E2", false},
               {"-0", true},
               {"-0.0", false},
               {"18446744073709551615", true},
               {"18446744073709551616", false},
               {"-9223372036854775808", true}};
  for (const auto& c : cases) {
    auto v = parse(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(is_integer(*v), c.integer) << c.text;
    EXPECT_TRUE(v->is_number()) << c.text;
  }
}

TEST(JsonParse, RefusesWhatIsNotOneJsonValue) {
  // The sv suffix keeps the full length of entries that hold a NUL. The two-byte entry with 1 and
  // a NUL would, as a plain literal, end at the NUL and reach parse as the valid text 1.
  std::string_view bad[] = {"", "{", "[1,]", "{\"a\":1,}", "NaN", "Infinity", "1 2", "'x'", "\"\\x\"", "\"\xff\"", "01",
                            "+1", "// c\n1", "{\"a\" 1}",
                            // Nothing may follow the value, not even behind a NUL byte.
                            "1\0"sv, "{\"a\":1}\0x"sv, "[\"a\0\"]"sv, "\0"sv};
  for (std::string_view text : bad) {
    std::string error;
    EXPECT_FALSE(parse(text, {}, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(JsonParse, ByteOrderMarkOnlyWhenAllowed) {
  std::string text = "\xEF\xBB\xBF{\"a\":1}";
  std::string error;
  EXPECT_FALSE(parse(text, {}, &error));
  EXPECT_NE(error.find("byte-order mark"), std::string::npos);
  ParseOptions allow;
  allow.allow_bom = true;
  ASSERT_TRUE(parse(text, allow));
  // Only one leading mark is skipped, so a second is an error even with allow_bom. The literal is
  // split because the digit 1 would otherwise become part of the hex escape before it.
  EXPECT_FALSE(
      parse("\xEF\xBB\xBF\xEF\xBB\xBF"
            "1",
            allow));
}

TEST(JsonParse, DuplicateKeys) {
  const char* text = "{\"a\":1,\"b\":{\"a\":2,\"a\":3}}";
  auto last_wins = parse(text);
  ASSERT_TRUE(last_wins);
  // By default the last value wins, hence 3; strict parsing refuses the same text. Keys are
  // compared within one object, so the outer a does not clash with the inner ones.
  EXPECT_EQ((*last_wins)["b"]["a"], 3);
  ParseOptions strict;
  strict.reject_duplicate_keys = true;
  std::string error;
  EXPECT_FALSE(parse(text, strict, &error));
  EXPECT_NE(error.find("duplicate key"), std::string::npos);
  // The same key in sibling objects is not a duplicate.
  EXPECT_TRUE(parse("[{\"a\":1},{\"a\":2}]", strict));
  EXPECT_TRUE(parse("{\"a\":{\"a\":{\"a\":1}}}", strict));
}

TEST(JsonParse, DepthIsBounded) {
  std::string deep_ok(128, '[');
  deep_ok += std::string(128, ']');
  EXPECT_TRUE(parse(deep_ok));
  std::string too_deep(129, '[');
  too_deep += std::string(129, ']');
  EXPECT_FALSE(parse(too_deep));
  // Input this deep has to come back as a plain refusal; recursion without a limit could run out
  // of stack here.
  std::string huge(200000, '[');
  EXPECT_FALSE(parse(huge));
}

TEST(JsonParse, ReadsWhatNlohmannReads) {
  // 127 arrays plus the object inside make 128 levels, the deepest that parse accepts by default.
  std::string deep(127, '[');
  deep += "{\"a\":-1}" + std::string(127, ']');
  const char* texts[] = {
      "0",
      "-0",
      "[-0]",
      "{\"a\":-0,\"b\":\"x-0\"}",
      "-1",
      "9223372036854775807",
      "9223372036854775808",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "99999999999999999999999",
      "1e-400",
      "-1e-400",
      "5e-324",
      "1.7976931348623157e308",
      "0.1",
      "-0.0",
      "1E2",
      "1.5e+3",
      "1.0000000000000002",
      "true",
      "false",
      "null",
      "\"\"",
      "\"a\\u0000b\"",
      "\"\\ud83d\\ude00 \\u00e9\"",
      "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"",
      "\"Br\u00f6ker \u0645\"",
      "[]",
      "{}",
      " [ 1 , 2.5 , \"x\" , null ] ",
      "{\"a\":1,\"a\":{\"b\":2},\"a\":[3]}",
      "{\"k\":{\"k\":{\"k\":[1,[2,[3]]]}}}",
      R"({"requestId":"r-1","op":"tick","ok":true,"tick":{"bid":1.06748,"ask":1.06758,"timeMsc":1798365376793},"connector":{"serveMs":2.85}})",
  };
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  all.push_back(deep);
  // Past the size each thread keeps a parser for.
  std::string large = "[";
  for (int i = 0; i < 5000; ++i) large += (i ? ",[" : "[") + std::to_string(i) + ",-" + std::to_string(i) + ".5,\"s\"]";
  all.push_back(large + "]");
  for (const std::string& text : all) {
    auto ours = parse(text);
    ASSERT_TRUE(ours) << text;
    // Uses identical because strict_equal would let a -0 held differently from the library's pass
    // unnoticed.
    EXPECT_TRUE(identical(*ours, Json::parse(text))) << text;
  }
}

TEST(JsonDump, CompactWithKeysInByteOrder) {
  auto v = parse(R"({"b":1,"a":{"z":true,"Z":null,"é":"x","aa":[]},"B":2.5})");
  ASSERT_TRUE(v);
  // Byte order puts B (0x42) before a (0x61), and é, whose first byte is 0xC3, after z.
  // OrderedJson keeps insertion order instead, so ok stays ahead of error.
  EXPECT_EQ(dump(*v), R"({"B":2.5,"a":{"Z":null,"aa":[],"z":true,"é":"x"},"b":1})");
  OrderedJson o;
  o["ok"] = true;
  o["error"] = "x";
  EXPECT_EQ(dump(o), R"({"ok":true,"error":"x"})");
}

TEST(JsonDump, Escapes) {
  Json s = std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f é\xe2\x80\xa8");
  EXPECT_EQ(dump(s), "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \xc3\xa9\xe2\x80\xa8\"");
  // Malformed UTF-8 never leaves the writer.
  EXPECT_EQ(dump(Json(std::string("a\xff"
                                  "b"))),
            "\"a\xEF\xBF\xBD"
            "b\"");
}

// Whole values keep a trailing .0 or an exponent, so the text reads back as a float and not as an
// integer. In these cases plain digits reach up to 1e20 and down to 0.000001, while 1e21 and 1e-7
// switch to an exponent.
TEST(JsonDump, FloatText) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1.0, "1.0"},
               {0.1, "0.1"},
               {-2.5, "-2.5"},
               {1.1, "1.1"},
               {0.30000000000000004, "0.30000000000000004"},
               {1.08123, "1.08123"},
               {100.0, "100.0"},
               {123456789012.0, "123456789012.0"},
               {1e20, "100000000000000000000.0"},
               {1e21, "1e+21"},
               {1.5e300, "1.5e+300"},
               {1e-7, "1e-7"},
               {1.5e-7, "1.5e-7"},
               {0.000001, "0.000001"},
               {5e-324, "5e-324"},
               {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
               {0.0, "0.0"},
               {-0.0, "-0.0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(format_double(c.value), c.text) << c.text;
    EXPECT_EQ(dump(Json(c.value)), c.text);
    auto back = parse(c.text);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(back->get<double>(), c.value) << c.text;
    EXPECT_FALSE(is_integer(*back)) << c.text;
  }
  EXPECT_EQ(dump(Json(std::nan(""))), "null");
  EXPECT_EQ(dump(Json(std::numeric_limits<double>::infinity())), "null");
}

TEST(JsonDump, RoundTripsEveryFloatShape) {
  // A spread of magnitudes and digit counts reads back bit for bit.
  double x = 1.0 / 3.0;
  for (int i = 0; i < 2000; ++i) {
    for (double v : {x, -x, x * 1e-300, x * 1e290}) {
      auto back = parse(format_double(v));
      ASSERT_TRUE(back);
      ASSERT_EQ(back->get<double>(), v) << format_double(v);
    }
    x = x * 1.37 + 0.01;
    // Holds x at or below 1e10 so that x * 1e290 stays within 1e300 and finite. A value of 1.2e10
    // becomes 12, and the sequence goes on from there.
    if (x > 1e10) x /= 1e9;
  }
}

// These texts have no exponent, no trailing .0 and no negative zero: 100.0 gives 100, so the float
// mark that format_double keeps is lost.
TEST(JsonDump, PlainDecimal) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1.5, "1.5"},        {0.0001, "0.0001"}, {100.0, "100"}, {1e21, "1000000000000000000000"},
               {1e-7, "0.0000001"}, {-3.25, "-3.25"},   {0.0, "0"},     {-0.0, "0"},
               {1.1, "1.1"}};
  for (const auto& c : cases) EXPECT_EQ(plain_decimal(c.value), c.text);
}

// Cast to unsigned, -1 has the same 64 bits as 18446744073709551615, so a comparison by cast would
// match them. Zero shows the gap between the two functions: -0 and 0 are equal in value but not
// held alike.
TEST(JsonEqual, StrictAsJsonValues) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
    bool identical;  // held the same way as well
  } cases[] = {{"5", "5", true, true},
               {"5", "5.0", false, false},
               {"5.0", "5.0", true, true},
               {"-0", "0", true, false},
               {"0.0", "-0.0", true, false},
               {"18446744073709551615", "18446744073709551615", true, true},
               {"-1", "18446744073709551615", false, false},
               {"\"a\"", "\"a\"", true, true},
               {"{\"a\":1,\"b\":2}", "{\"b\":2,\"a\":1}", true, true},
               {"{\"a\":1}", "{\"a\":1.0}", false, false},
               {"{\"a\":1}", "{\"a\":1,\"b\":null}", false, false},
               {"[1,2]", "[2,1]", false, false},
               {"null", "false", false, false},
               {"[]", "{}", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(strict_equal(*parse(c.a), *parse(c.b)), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(identical(*parse(c.a), *parse(c.b)), c.identical) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace kv::json
