/*
 * Pins the rules by which journal pictures and folders are stored. Picture text is decoded from
 * base64, its type is sniffed from the bytes, and it gets a six-digit file name whose number
 * follows from the pictures already listed. Account and trade keys are checked and turned into a
 * folder below the journal root. Files are written through a temporary file that replaces the
 * target whole. The file tests work in temporary folders; the others compare tables of inputs and
 * results.
 */
#include "trade_journal/store.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace kv::trade_journal {
namespace {

namespace fs = std::filesystem;

using kv::test_support::TempDir;

void put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PictureData, DecodesUnderTheJournalRules) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  };
  const std::string line76(76, 'A');  // 57 zero bytes
  // In "Zh==" the two letters give 011001 and 100001: the first eight bits are 01100110, "f", and
  // the last four, 0001, are dropped. Blanks may split a group anywhere, but the characters left
  // must form whole groups of four. Text with nothing left gives no picture, not an empty one.
  const Case cases[] = {
      {"Zm9v", "foo"},
      {"Zm8=", "fo"},
      {"Zg==", "f"},
      {"Qk1=", "BM"},  // bits past the last whole byte are ignored
      {"Zh==", "f"},
      {"+/+/", "\xfb\xff\xbf"},
      {" Zm\t9v\r\n", "foo"},
      {"\fZm9v Zm8=", "foofo"},
      {line76 + "\r\n" + line76 + "\n" + "Zg==", std::string(114, '\0') + "f"},
      {"", std::nullopt},
      {" \r\n\t", std::nullopt},
      {"Zm9", std::nullopt},
      {"Zm9v\vZm8=", std::nullopt},  // vertical tab is not white space here
      {"Zm=v", std::nullopt},
      {"Zg==Zm9v", std::nullopt},  // padding only in the last group
      {"Z===", std::nullopt},
      {"====", std::nullopt},
      {"Zm9v=", std::nullopt},
      {"Z-9v", std::nullopt},  // URL-safe alphabet is not accepted
      {"Zm9_", std::nullopt},
      {"Zm9v\xc2\xa0", std::nullopt},  // no-break space is not ASCII white space
      {"Zm9v Zm9vZm 8=", "foofoofo"},
      {"Zm9vZ=9vZm9v", std::nullopt},
      {"Zm9v*m9vZm9v", std::nullopt},
      {"Zm9vZm9vZm9", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_picture_data(c.text), c.bytes) << '"' << c.text << '"';
  }
}

TEST(PictureData, EncodingRoundTrips) {
  EXPECT_EQ(encode_base64(""), "");
  EXPECT_EQ(encode_base64("f"), "Zg==");
  EXPECT_EQ(encode_base64("fo"), "Zm8=");
  EXPECT_EQ(encode_base64("foo"), "Zm9v");
  EXPECT_EQ(encode_base64("\xfb\xff\xbf"), "+/+/");
  // The fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  // The lengths start at 1 because an empty text decodes to nothing and would not round-trip. Up
  // to 199 they cover the three endings: no padding, one "=" and two.
  for (std::size_t n = 1; n < 200; ++n) {
    std::string bytes(n, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng());
    EXPECT_EQ(decode_picture_data(encode_base64(bytes)), bytes) << n;
    // White space anywhere, group boundaries included, changes nothing.
    std::string spaced;
    for (char c : encode_base64(bytes)) {
      // About one character in five gets a blank before it, drawn from the five that count as
      // white space here. The vertical tab is missing because the decoder refuses it.
      if (rng() % 5 == 0) spaced += " \t\n\f\r"[rng() % 5];
      spaced += c;
    }
    EXPECT_EQ(decode_picture_data(spaced), bytes) << spaced;
  }
}

TEST(PictureType, SniffedFromTheLeadingBytes) {
  // The pairs go up to and just short of each signature: eight bytes are a PNG, the first seven
  // are not. For WebP the bytes 4 to 7 may hold anything, but "WEBP" must stand at 8 to 11, so at
  // least 12 bytes are needed.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {std::string("\x89PNG\r\n\x1a\n", 8), "png"},
      {std::string("\x89PNG\r\n\x1a", 7), std::nullopt},
      {"\xFF\xD8\xFF", "jpg"},
      {"\xFF\xD8", std::nullopt},
      {"GIF87a", "gif"},
      {"GIF89a...", "gif"},
      {"GIF88a", std::nullopt},
      {"RIFF\x01\x02\x03\x04WEBPVP8 ", "webp"},
      {"RIFF1234WEBP", "webp"},
      {"RIFF1234WEB", std::nullopt},  // fewer than 12 bytes, and not "BM"
      {"RIFF1234AVI ", std::nullopt},
      {"BM", "bmp"},
      {"B", std::nullopt},
      {"", std::nullopt},
      {"<svg>", std::nullopt},
  };
  for (const auto& [bytes, ext] : cases) {
    EXPECT_EQ(sniff_image_type(bytes), ext) << bytes;
  }
}

TEST(PictureType, MimeOfExtension) {
  EXPECT_EQ(image_mime("png"), "image/png");
  EXPECT_EQ(image_mime("jpg"), "image/jpeg");
  EXPECT_EQ(image_mime("gif"), "image/gif");
  EXPECT_EQ(image_mime("webp"), "image/webp");
  EXPECT_EQ(image_mime("bmp"), "image/bmp");
  // An extension outside the known ones falls through to the bitmap type and is not an error.
  EXPECT_EQ(image_mime("tiff"), "image/bmp");
}

TEST(PictureNames, Rule) {
  struct Case {
    const char* name;
    int number;  // -1: not a picture name
    const char* ext;
  };
  // A picture name is exactly six digits, a dot and a lower-case known extension, with nothing
  // before or after. Number 0 is accepted when read, although numbering starts at 1.
  const Case cases[] = {
      {"000001.png", 1, "png"},
      {"000000.jpg", 0, "jpg"},
      {"999999.webp", 999999, "webp"},
      {"000042.gif", 42, "gif"},
      {"000007.bmp", 7, "bmp"},
      {"000001.PNG", -1, ""},
      {"000001.png.bak", -1, ""},
      {"000001.jpeg", -1, ""},
      {"1.png", -1, ""},
      {"0000001.png", -1, ""},
      {"00001a.png", -1, ""},
      {"../x.png", -1, ""},
      {"000001.", -1, ""},
      {"000001png", -1, ""},
      {".000001.png", -1, ""},
      {"comment.txt", -1, ""},
      {"", -1, ""},
  };
  for (const auto& c : cases) {
    auto parsed = parse_image_file_name(c.name);
    if (c.number < 0) {
      EXPECT_FALSE(parsed) << c.name;
    } else {
      ASSERT_TRUE(parsed) << c.name;
      EXPECT_EQ(parsed->number, static_cast<std::uint32_t>(c.number)) << c.name;
      EXPECT_EQ(parsed->ext, c.ext) << c.name;
    }
  }
  EXPECT_EQ(picture_file_name(1, "png"), "000001.png");
  EXPECT_EQ(picture_file_name(999999, "webp"), "999999.webp");
}

TEST(JournalKeys, AccountFolderIgnoresCaseAndSurroundingWhiteSpace) {
  // The server name is trimmed and lower-cased before the hash is taken, so these spellings share
  // one folder. U+3000 is an ideographic space, which shows that trimming is not limited to ASCII.
  for (const char* server :
       {"Example-Live", "example-live", "EXAMPLE-LIVE", "  EXAMPLE-LIVE ", "\u3000Example-Live\n"}) {
    EXPECT_EQ(account_folder_name(12345678, server), "12345678-145d3b7e") << server;
  }
  // Full lower case: final sigma, and the dotted capital I that lowers to two code points.
  EXPECT_EQ(account_folder_name(1, "\u039f\u0394\u039f\u03a3"), account_folder_name(1, "\u03bf\u03b4\u03bf\u03c2"));
  EXPECT_NE(account_folder_name(1, "\u039f\u0394\u039f\u03a3"), account_folder_name(1, "\u03bf\u03b4\u03bf\u03c3"));
  EXPECT_EQ(account_folder_name(1, "\u0130"), account_folder_name(1, "i\u0307"));
  // Eight digits, zero-padded.
  EXPECT_EQ(account_folder_name(7, "x").size(), std::string("7-").size() + 8);
}

TEST(JournalKeys, Checks) {
  // One character over the limit of 32760.
  const std::string big_server(32761, 's');
  struct Case {
    std::uint64_t login;
    std::string server;
    std::string trade;
    bool ok;
  };
  // The login runs from 1 to 2^53 - 1, the largest integer up to which a double is exact. The
  // server limit applies after trimming: 32760 letters between two blanks are 32762 characters and
  // still pass. Control characters are refused inside the name but trimmed at its ends. The trade
  // key has 1 to 40 characters, and the cases with a dash, a dot, a slash, a blank or an accented
  // letter fail, so it cannot lead out of its folder.
  const Case cases[] = {
      {12345678, "Example-Live", "d42", true},
      {9007199254740991ull, "s", "d1", true},
      {1, " s ", std::string(40, 'a'), true},
      {1, std::string(32760, 's'), "d1", true},
      {1, " " + std::string(32760, 's') + " ", "d1", true},
      {1, "Demo\u0085", "d1", true},  // U+0085 at the end is trimmed white space
      {0, "s", "d1", false},
      {9007199254740992ull, "s", "d1", false},
      {18446744073709551615ull, "s", "d1", false},
      {1, "", "d1", false},
      {1, " \t\u00a0\u2003", "d1", false},
      {1, big_server, "d1", false},
      {1, "Example\tLive", "d1", false},
      {1, "Example\u0085Live", "d1", false},
      {1, "Example\x7fLive", "d1", false},
      {1, "s", "", false},
      {1, "s", std::string(41, 'a'), false},
      {1, "s", "d-1", false},
      {1, "s", "d\u00e91", false},
      {1, "s", "../d1", false},
      {1, "s", "d 1", false},
  };
  const fs::path root = "/r";
  for (const auto& c : cases) {
    auto dir = journal_trade_dir(root, {c.login, c.server, c.trade});
    EXPECT_EQ(dir.has_value(), c.ok) << c.login << " [" << c.server.substr(0, 40) << "] " << c.trade;
  }
  EXPECT_EQ(journal_trade_dir(root, {12345678, " EXAMPLE-LIVE ", "d42"}), fs::path("/r/12345678-145d3b7e/d42"));
}

TEST(JournalRoot, UnderTheApplicationFolder) {
  EXPECT_EQ(journal_root_dir("/home/u/.local/share/app"), fs::path("/home/u/.local/share/app/trade-journal/v1"));
  // An empty or relative application folder gives no root, so the journal does not depend on the
  // current working directory.
  EXPECT_FALSE(journal_root_dir(""));
  EXPECT_FALSE(journal_root_dir("relative/app"));
}

TEST(TradeImages, ListsRegularPictureFilesByNumber) {
  TempDir d;
  put(d.path / "000007.jpg", "j");
  put(d.path / "000002.png", "p");
  put(d.path / "notes.png", "n");
  put(d.path / "comment.txt", "c");
  put(d.path / ".000009.png.1.0.tmp", "t");
  fs::create_directory(d.path / "000003.png");
  // The link's target lies beside the temporary folder, named after it to be unique. TempDir does
  // not remove it, so the test does so below.
  put(d.path.parent_path() / (d.path.filename().string() + "-outside"), "o");
  // The link has a valid picture name and leads to a regular file, and still must not be listed.
  // If it were followed, there would be three entries and the next number would be 12.
  fs::create_symlink(d.path.parent_path() / (d.path.filename().string() + "-outside"), d.path / "000011.png");
  auto images = list_trade_images(d.path);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].name, "000002.png");
  EXPECT_EQ(images[0].number, 2u);
  EXPECT_EQ(images[0].ext, "png");
  EXPECT_EQ(images[1].name, "000007.jpg");
  // The highest listed number is 7, so 8 follows. The directory and the link do not count, nor is
  // the gap from 3 to 6 filled.
  EXPECT_EQ(next_picture_number(images), 8u);
  fs::remove(d.path.parent_path() / (d.path.filename().string() + "-outside"));

  // A folder that is missing, or a path that is a file, reads as a folder without pictures and not
  // as an error.
  EXPECT_TRUE(list_trade_images(d.path / "missing").empty());
  EXPECT_TRUE(list_trade_images(d.path / "comment.txt").empty());
}

TEST(TradeImages, NextNumber) {
  auto entries = [](std::initializer_list<std::uint32_t> numbers) {
    std::vector<ImageFileEntry> v;
    for (auto n : numbers) v.push_back({picture_file_name(n, "png"), n, "png"});
    return v;
  };
  EXPECT_EQ(next_picture_number({}), 1u);
  // Gaps are left alone as long as the highest number can be raised: 2 is free, but 5 is given.
  EXPECT_EQ(next_picture_number(entries({1, 3, 4})), 5u);
  EXPECT_EQ(next_picture_number(entries({0})), 1u);
  EXPECT_EQ(next_picture_number(entries({999998})), 999999u);
  // Past six digits the lowest free number is taken, so the picture stays listed.
  EXPECT_EQ(next_picture_number(entries({999999})), 1u);
  EXPECT_EQ(next_picture_number(entries({1, 1, 2, 999999})), 3u);
  EXPECT_EQ(next_picture_number(entries({0, 1, 3, 999999})), 2u);
}

TEST(AtomicWrite, TemporaryNameAndWholeReplacement) {
  // The leading dot and the ending keep such a file from matching the picture name rule, so a
  // leftover is not listed as a picture.
  EXPECT_EQ(temporary_file_name("comment.txt", 4242, 0), ".comment.txt.4242.0.tmp");
  TempDir d;
  auto target = d.path / "comment.txt";
  ASSERT_TRUE(write_file_atomic(target, "one"));
  ASSERT_TRUE(write_file_atomic(target, "two"));
  EXPECT_EQ(slurp(target), "two");
  // One entry is left after two writes, so neither temporary file has stayed.
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1);
  EXPECT_FALSE(write_file_atomic("comment.txt", "no folder"));
  // The byte FF does not occur in valid UTF-8, so this name is refused although the folder exists.
  EXPECT_FALSE(write_file_atomic(d.path / "\xff.png", "not UTF-8"));
}

TEST(AtomicWrite, FailedRenameKeepsTargetAndLeavesNoTemporary) {
  TempDir d;
  auto target = d.path / "000001.png";
  // A folder that is not empty cannot be replaced by a file, so the write gets as far as the
  // rename and fails there. The old folder must survive and the temporary file must be removed,
  // which leaves one entry.
  fs::create_directories(target / "inside");
  EXPECT_FALSE(write_file_atomic(target, "x"));
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kv::trade_journal
