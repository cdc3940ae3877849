/*
 * Checks text helpers that take UTF-8 bytes and judge them by whole code points, so a two-byte
 * space such as C2 A0 is trimmed as one unit. The single-character tests fix the sets that
 * trimming and control detection are expected to follow.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

namespace kv::text {
namespace {

TEST(Text, WhiteSpaceAndControls) {
  for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000', U'\u200A',
                     U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  // U+200B, U+FEFF and U+180E are invisible but do not have the Unicode White_Space property.
  for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'\0', U'\u180E'}) EXPECT_FALSE(is_white_space(c));
  for (char32_t c : {U'\0', U'\x1F', U'\x7F', U'\u0085', U'\u009F'}) EXPECT_TRUE(is_control(c));
  for (char32_t c : {U' ', U'~', U'\u00A0', U'\u200E'}) EXPECT_FALSE(is_control(c));
}

TEST(Text, Trim) {
  struct Case {
    std::string in, out;
  } cases[] = {{"  a b  ", "a b"},
               {"\xC2\xA0x\xC2\x85", "x"},
               {"\xE3\x80\x80"
                "C:\\a\xE2\x80\xA8",
                "C:\\a"},
               {" \t\n", ""},
               {"", ""},
               {"a\xC2\x85"
                "b",
                "a\xC2\x85"
                "b"},
               {"\xff ", "\xff"}};
  // In the last case the malformed byte FF survives and only the space after it goes.
  for (const auto& c : cases) EXPECT_EQ(std::string(trim(c.in)), c.out) << c.in;
  EXPECT_TRUE(is_blank("\xC2\xA0 \t"));
  EXPECT_FALSE(is_blank(" x "));
}

TEST(Text, ControlCharactersAndUtf8) {
  EXPECT_TRUE(has_control("a\x01"));
  EXPECT_TRUE(has_control("a\xC2\x85"));
  EXPECT_TRUE(has_control("\x7f"));
  EXPECT_FALSE(has_control("a\xC2\xA0z"));
  EXPECT_TRUE(is_valid_utf8("h\xC3\xA9llo \xF0\x9F\x98\x80"));
  // In order: an overlong NUL, a surrogate, a value above U+10FFFF, a cut-off sequence and a lone
  // continuation byte.
  for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"}) {
    EXPECT_FALSE(is_valid_utf8(bad));
  }
  EXPECT_EQ(encode_utf8(U'\u20AC'), "\xE2\x82\xAC");
}

TEST(Text, LowerCase) {
  EXPECT_EQ(to_lower_full("EXAMPLE-Live"), "example-live");
  EXPECT_EQ(to_lower_full("\xC4\xB0"), "i\xCC\x87");  // capital I with dot: full mapping, two scalars
  EXPECT_EQ(to_lower_full("\xCE\xA3"), "\xCF\x83");
  EXPECT_TRUE(equals_ascii_ci("TERMINAL64.EXE", "terminal64.exe"));
  // Only A to Z are folded, so É and é stay different.
  EXPECT_FALSE(equals_ascii_ci("\xC3\x89", "\xC3\xA9"));
}

}  // namespace
}  // namespace kv::text
