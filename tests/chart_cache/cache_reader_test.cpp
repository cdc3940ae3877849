/*
 * Checks the fast cache reader against the general one, which serves as the reference for both
 * status and output text. Each input goes through compare_readers, which runs both readers with
 * the example key and hands back the fast reader's status, so that a test can also pin the status
 * it expects. Inputs start from the example document and are changed as text: spliced keys,
 * respelled prices or thousands of random rows. Working on text matters, because a number's
 * spelling would be lost once it became a Json value.
 */
#include "chart_cache/cache_reader.hpp"

#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kv::chart_cache {
namespace {

using json::Json;
using Status = CacheAnswerText::Status;
using testing::example_document;
using testing::example_key;

const char* name(Status s) {
  return s == Status::hit ? "hit" : s == Status::invalid ? "invalid" : "general";
}

// The fast reader on `text`, with and without spare room after it, against the general reader.
Status compare_readers(const std::string& text, const std::string& what) {
  // The readers check a document against this key, so a text with another symbol comes out invalid
  // even when it is otherwise well formed.
  const ChartCacheKey key = *parse_cache_key(example_key());
  const CacheAnswerText general = read_cache_answer_general(text, key);
  std::string roomy = text;
  // Reserving changes the capacity and not the size, so both reads see the same bytes and differ
  // in the room owned behind them.
  roomy.reserve(text.size() + kReadPadding);
  const CacheAnswerText fast = read_cache_answer(text, key);
  EXPECT_EQ(read_cache_answer(roomy, key).text, fast.text) << what;
  // Here general means that the fast reader declines to answer. It must then hand back no partial
  // text, and there is nothing to compare with the general reader's result.
  if (fast.status == Status::general) {
    EXPECT_TRUE(fast.text.empty()) << what;
    return Status::general;
  }
  // One side is made a std::string so that the characters are compared and not two pointers.
  EXPECT_EQ(name(fast.status), std::string(name(general.status))) << what;
  EXPECT_EQ(fast.text, general.text) << what;
  return fast.status;
}

// Dereferences the validated document, so the example document has to stay valid for these tests
// to run.
std::string normalised_text() {
  return cache_document_text(*validate_cache_document(example_document()).document);
}

TEST(CacheReader, AgreesWithTheGeneralReader) {
  const std::string text = normalised_text();
  // The rows run from the first bracket to the first "]]", and the 2 takes in both closing
  // brackets.
  const std::string rows = text.substr(text.find('['), text.find("]]") + 2 - text.find('['));
  // Relies on closedCandles being the first key of the normalised text: the prefix, the rows and
  // one comma are skipped, which leaves the other keys and the closing brace.
  const std::string rest = text.substr(std::string("{\"closedCandles\":").size() + rows.size() + 1);
  // Changes the first occurrence only. A pattern that is absent makes std::string::replace throw,
  // so a case cannot pass by quietly testing the unchanged text.
  auto replaced = [&](std::string from, std::string to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  Json deep = Json::array();
  // With the document's own object this makes 128 levels, and the case that adds one more pair of
  // brackets makes 129, so the two cases sit on either side of the depth limit.
  for (int i = 0; i < 126; ++i) deep = Json::array({deep});  // 127 arrays in the document's object
  // When a key occurs twice the last one counts, so a bad first closedCandles is still a hit and a
  // bad last one is invalid. Volume patterns look for 100.0 although the fixture stores the
  // integer 100, because the normalised text writes volumes with a fraction.
  struct Case {
    std::string what;
    std::string text;
    Status expected;
  } cases[] = {
      {"the normalised text", text, Status::hit},
      {"white space everywhere", example_document().dump(2), Status::hit},
      {"white space inside the rows", replaced("[1700000000000,1.1,", "[ 1700000000000 ,\t1.1 ,\n"), Status::hit},
      {"a version-1 document", json::dump(example_document(3, 1)), Status::hit},
      {"closedCandles last", "{" + rest.substr(0, rest.size() - 1) + ",\"closedCandles\":" + rows + "}", Status::hit},
      {"an escaped key", replaced("\"closedCandles\"", "\"closed\\u0043andles\""), Status::hit},
      {"an escaped text", replaced("\"Demo-Server\"", "\"Demo\\u002dServer\""), Status::hit},
      {"closedCandles twice, the last good", replaced("{", "{\"closedCandles\":[[1,2,3]],"), Status::hit},
      {"closedCandles twice, the last bad",
       replaced("\"lastSyncTimeMsc\"", "\"closedCandles\":[[1,2,3]],\"lastSyncTimeMsc\""), Status::invalid},
      {"an escaped key naming it twice", replaced("{", "{\"closed\\u0043andles\":[[1,2,3]],"), Status::hit},
      {"128 levels in a value read over", replaced("{", "{\"symbol\":" + json::dump(deep) + ","), Status::hit},
      {"129 levels in a value read over", replaced("{", "{\"symbol\":[" + json::dump(deep) + "],"), Status::invalid},
      {"a thirteenth key", replaced("{", "{\"note\":1,"), Status::invalid},
      {"a missing key", replaced(",\"symbolDigits\":5", ""), Status::invalid},
      {"another identity", replaced("\"EURUSD\"", "\"GBPUSD\""), Status::invalid},
      {"a byte-order mark", "\xEF\xBB\xBF" + text, Status::invalid},
      {"a NUL byte after the value", text + std::string(1, '\0'), Status::invalid},
      {"text after the value", text + " x", Status::invalid},
      {"a control character in a text", replaced("Demo-Server", "Demo\tServer"), Status::invalid},
      {"a lone surrogate", replaced("\"EURUSD\"", "\"EUR\\udc00\""), Status::invalid},
      {"malformed UTF-8", replaced("Demo-Server", "Demo\xC3Server"), Status::invalid},
      {"a row one cell short", replaced(",100.0,null]", ",100.0]"), Status::invalid},
      {"an open above the high", replaced("[1700000000000,1.1,", "[1700000000000,1.3,"), Status::invalid},
      {"a negative volume", replaced(",100.0,null]", ",-1,null]"), Status::invalid},
      {"a volume of -0.0", replaced(",100.0,null]", ",-0.0,null]"), Status::hit},
      {"a volume of -0", replaced(",100.0,null]", ",-0,null]"), Status::hit},
      {"a volume beyond 64-bit integers", replaced(",100.0,null]", ",99999999999999999999,null]"), Status::general},
  };
  // Agreement between the readers is not enough here: the expected status also catches both being
  // wrong in the same way, and a fast reader that declines a text it should handle.
  for (const auto& c : cases) EXPECT_STREQ(name(compare_readers(c.text, c.what)), name(c.expected)) << c.what;
}

TEST(CacheReader, NumbersAreWrittenAsTheGeneralWriterWritesThem) {
  // Texts the writer would give back as they stand, and texts it would not.
  for (const char* price : {"1.15",
                            "1.1",
                            "1.0",
                            "1",
                            "0.0",
                            "-0.0",
                            "0",
                            "-0",
                            "-1",
                            "1.10",
                            "1.1e0",
                            "11e-1",
                            "0.000001",
                            "0.0000015",
                            "0.0000001",
                            "-0.000001",
                            "123456789012345",
                            "1234567890123456",
                            "12345678901234.5",
                            "123456789012345.5",
                            "1.0000000000000002",
                            "0.30000000000000004",
                            "1e21",
                            "1e20",
                            "100000000000000000000.0",
                            "5e-324",
                            "1.7976931348623157e308",
                            "-1.05",
                            "1.050",
                            "0.1000000000000000055511151231257827"}) {
    // All four prices alike, so that the row's range holds.
    std::string text = normalised_text();
    // The pattern ends with the comma after the close, so the volume cells behind it stay as they
    // were.
    const std::string row = "[1700000000000,1.1,1.2,1.0,1.15,";
    const std::string p = price;
    text.replace(text.find(row), row.size(), "[1700000000000," + p + "," + p + "," + p + "," + p + ",");
    // Requiring a hit means the fast reader may not pass any of these spellings on to the general
    // reader.
    EXPECT_STREQ(name(compare_readers(text, price)), "hit") << price;
  }
}

TEST(CacheReader, RandomDecimalTextsMatch) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  Json doc = example_document(1);
  std::string rows;
  const std::uint64_t first = 1700000000000;
  const int count = 3000;
  for (int i = 0; i < count; ++i) {
    // A decimal of 1 to 19 digits with the point anywhere, or an exponent.
    int digits = 1 + static_cast<int>(random() % 19);
    // Leading zeros are stripped after the digits are drawn, because JSON does not allow 007. The
    // last digit stays, so a lone 0 is possible.
    std::string d;
    for (int k = 0; k < digits; ++k) d.push_back(static_cast<char>('0' + random() % 10));
    while (d.size() > 1 && d[0] == '0') d.erase(0, 1);
    std::string number;
    // One draw in four gives a plain integer, two give a decimal point and one gives an exponent.
    switch (random() % 4) {
      case 0:
        number = d;
        break;
      case 1:
      case 2: {
        // The point may fall before, inside or after the digits: 123 becomes 0.123 at 0, 1.23 at 1
        // and 123.0 at 3. JSON needs a digit on both sides, hence the added zeros.
        std::size_t point = random() % (d.size() + 1);
        std::string whole = point == 0 ? "0" : d.substr(0, point);
        std::string frac = point == d.size() ? "0" : d.substr(point);
        number = whole + "." + frac;
        // A third of these become small values instead, with up to eight zeros after the point.
        if (random() % 3 == 0) number = "0." + std::string(random() % 9, '0') + d;
        break;
      }
      default:
        // Exponents run from -20 to 19.
        number = d + "e" + std::to_string(static_cast<int>(random() % 40) - 20);
    }
    if (random() % 5 == 0) number = "-" + number;
    if (!rows.empty()) rows += ",";
    const std::string t = std::to_string(first + static_cast<std::uint64_t>(i) * 900000);
    // A negative volume would make the row invalid, so such rows get null. Other volumes reuse the
    // price text, and its limit of 19 digits keeps plain integers below 2^64, beyond which the
    // fast reader would answer general.
    rows += "[" + t + "," + number + "," + number + "," + number + "," + number + "," +
            (number[0] == '-' ? "null" : number) + ",null]";
  }
  doc["oldestClosedTimeMsc"] = first;
  // Both times have to describe the generated rows and not the single row the document was built
  // with: the last of 3000 rows starts 2999 steps after the first.
  doc["newestClosedTimeMsc"] = first + static_cast<std::uint64_t>(count - 1) * 900000;
  doc["closedCandles"] = Json::array();
  // The document is dumped with an empty array and the rows are spliced in as text, because
  // storing them as Json numbers would lose spellings such as 1.10 or 11e-1.
  std::string base = json::dump(doc);
  base.replace(base.find("[]"), 2, "[" + rows + "]");
  EXPECT_STREQ(name(compare_readers(base, "random rows")), "hit");
}

}  // namespace
}  // namespace kv::chart_cache
