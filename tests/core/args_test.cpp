/*
 * Tests how command arguments are read from a JSON object into typed values, and the text of the
 * errors when that fails. A reader is built from a command name and the arguments, then asked for
 * one key at a time; a bad value throws ArgError, which failure_of turns into a string. Required,
 * optional and record reads are covered, and so is the variant that moves values out.
 */
#include "core/args.hpp"

#include <gtest/gtest.h>

namespace kv::core {
namespace {

using json::Json;

// An empty result means that nothing was thrown, so comparing with "" is how the tests below tell
// success from refusal. Other exception types pass through and fail the test.
std::string failure_of(const std::function<void()>& read) {
  try {
    read();
  } catch (const ArgError& e) {
    return e.what();
  }
  return "";
}

TEST(Args, MissingRequiredKey) {
  Json obj = Json::object();
  Args a("read_mt5_tick", obj);
  EXPECT_EQ(failure_of([&] { a.text("symbol"); }),
            "invalid args `symbol` for command `read_mt5_tick`: command read_mt5_tick missing required key symbol");
}

TEST(Args, TypesAndRanges) {
  // The numbers sit at the edges of their types: 2^64 - 1 and 2^64, 2^32 - 1 and 2^32, and the
  // lowest signed 64-bit value beside one past the highest.
  Json obj = *json::parse(R"({"s":"x","n":12,"neg":-5,"frac":12.5,"str12":"12","big":18446744073709551615,
    "over":18446744073709551616,"u32max":4294967295,"u32over":4294967296,"t":true,"null":null,
    "i64min":-9223372036854775808,"i64over":9223372036854775808,"list":[1,2,3],"badlist":[1,-2]})");
  Args a("cmd", obj);
  EXPECT_EQ(a.text("s"), "x");
  EXPECT_EQ(a.count("n"), 12u);
  EXPECT_EQ(a.count("big"), 18446744073709551615ull);
  EXPECT_EQ(a.small_count("u32max"), 4294967295u);
  EXPECT_EQ(a.integer("neg"), -5);
  EXPECT_EQ(a.integer("i64min"), INT64_MIN);
  // An integer is accepted where a number is wanted, but a fraction is not accepted as an integer.
  EXPECT_EQ(a.number("n"), 12.0);
  EXPECT_EQ(a.number("frac"), 12.5);
  EXPECT_TRUE(a.flag("t"));
  EXPECT_EQ(a.counts("list"), (std::vector<std::uint64_t>{1, 2, 3}));
  // A null that is present counts as a value here, unlike a missing key, which fails below.
  EXPECT_TRUE(a.any("null").is_null());

  const char* refused_counts[] = {"neg", "frac", "str12", "over", "t", "null"};
  for (const char* key : refused_counts) {
    auto text = failure_of([&] { a.count(key); });
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the reason after it open.
    EXPECT_EQ(text.rfind(std::string("invalid args `") + key + "` for command `cmd`: ", 0), 0u) << text;
  }
  EXPECT_NE(failure_of([&] { a.small_count("u32over"); }), "");
  EXPECT_NE(failure_of([&] { a.integer("i64over"); }), "");
  EXPECT_NE(failure_of([&] { a.integer("frac"); }), "");
  EXPECT_NE(failure_of([&] { a.number("str12"); }), "");
  EXPECT_NE(failure_of([&] { a.flag("n"); }), "");
  EXPECT_NE(failure_of([&] { a.text("n"); }), "");
  // One negative element refuses the whole list.
  EXPECT_NE(failure_of([&] { a.counts("badlist"); }), "");
  EXPECT_EQ(failure_of([&] { a.any("absent"); }),
            "invalid args `absent` for command `cmd`: command cmd missing required key absent");
}

// Null and absence both give an empty optional, but a present value of the wrong type still fails
// and is not treated as absent.
TEST(Args, OptionalsAcceptNullAndAbsence) {
  Json obj = *json::parse(R"({"a":null,"b":7,"c":"x","d":false,"e":"7"})");
  Args a("cmd", obj);
  EXPECT_FALSE(a.optional_count("a"));
  EXPECT_FALSE(a.optional_count("missing"));
  EXPECT_EQ(a.optional_count("b"), 7u);
  EXPECT_EQ(a.optional_text("c"), "x");
  EXPECT_FALSE(a.optional_text("a"));
  // An empty optional does not equal false, so this shows that the flag was found.
  EXPECT_EQ(a.optional_flag("d"), false);
  EXPECT_EQ(a.optional_number("b"), 7.0);
  EXPECT_NE(failure_of([&] { a.optional_count("e"); }), "");
  EXPECT_NE(failure_of([&] { a.optional_flag("b"); }), "");
}

TEST(Args, RecordsAsObjectOrArray) {
  struct Key {
    std::string a, b;
  };
  // The fields arrive in the order of the names passed to record, whether the value was an object
  // or an array, so index 0 is a and index 1 is b.
  auto read = [](const std::vector<const Json*>& f) {
    return Key{field_text(field_required(f[0], "a"), "a"), field_text(field_required(f[1], "b"), "b")};
  };
  // An object is matched by name and may hold extra keys such as x; an array is matched by
  // position.
  Json obj = *json::parse(R"({"o":{"a":"1","b":"2","x":3},"arr":["1","2"],"short":["1"],"miss":{"a":"1"},
    "wrong":{"a":"1","b":2},"str":"ab"})");
  Args args("cmd", obj);
  auto o = args.record<Key>("o", {"a", "b"}, read);
  EXPECT_EQ(o.a, "1");
  EXPECT_EQ(o.b, "2");
  auto r = args.record<Key>("arr", {"a", "b"}, read);
  EXPECT_EQ(r.b, "2");
  // A missing field is named in the reason, while the prefix names the argument that holds the
  // record.
  EXPECT_EQ(failure_of([&] {
              args.record<Key>("miss", {"a", "b"}, read);
            }),
            "invalid args `miss` for command `cmd`: missing field `b`");
  EXPECT_NE(failure_of([&] { args.record<Key>("short", {"a", "b"}, read); }), "");
  EXPECT_NE(failure_of([&] { args.record<Key>("wrong", {"a", "b"}, read); }), "");
  EXPECT_NE(failure_of([&] { args.record<Key>("str", {"a", "b"}, read); }), "");
}

// The dispatcher's reader takes large values out of the call's own arguments instead of copying
// them; over arguments it does not own it copies, and both read the same values and failures.
TEST(Args, TakingMovesValuesOutAndReadsAlike) {
  const Json original = *json::parse(R"({"context":{"login":5,"server":"S"},"symbol":"EURUSD","n":-1})");
  // A separate copy, because the taking reader changes the arguments it is given. The original
  // stays whole for the other reader.
  Json owned = original;
  Args taking = Args::taking("read_mt5_tick", owned);
  Args reading("read_mt5_tick", original);
  EXPECT_TRUE(json::identical(taking.any("context"), reading.any("context")));
  // Holds only after the read above: taking leaves null behind, so a second read of this key would
  // find null.
  EXPECT_TRUE(owned["context"].is_null());  // taken, not copied
  EXPECT_EQ(original["context"]["login"], 5);
  EXPECT_EQ(taking.text("symbol"), reading.text("symbol"));
  // Failures have to match word for word, so callers see no difference between the two readers.
  EXPECT_EQ(failure_of([&] { taking.count("n"); }), failure_of([&] { reading.count("n"); }));
  EXPECT_EQ(failure_of([&] { taking.any("missing"); }), failure_of([&] { reading.any("missing"); }));
}

TEST(Args, NonObjectArgumentsHaveNoKeys) {
  Json arr = Json::array({1});
  Args a("cmd", arr);
  // An array is not reported as a wrong type; each key simply counts as missing.
  EXPECT_EQ(failure_of([&] { a.text("k"); }), "invalid args `k` for command `cmd`: command cmd missing required key k");
}

}  // namespace
}  // namespace kv::core
