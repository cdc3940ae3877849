// Manifest reading, the signed text, strict signature checks, version rules, origins and the
// classification of transport failures.
#include "updates/manifest.hpp"
#include "updates/feed.hpp"
#include "updates/http.hpp"
#include "updates/updater_fixture.hpp"

#include <sodium.h>

#include <gtest/gtest.h>

namespace kv::updates {
namespace {

using test::TestKeys;

// Checks the updater's pure functions with tables of inputs, without a server or a download. The
// manifest tests follow its path: `parse_manifest` settles the shape, `signed_text` gives the
// exact bytes that are signed, and `verify_manifest` applies the field rules, the signature check
// and the version comparison. Helpers sign each altered manifest again when a field rule is under
// test, and leave the old signature in place when the signature is. The remaining tests cover the
// strict decoders, origins, failure kinds and the error record.
const std::string kSha = std::string(64, 'a');
// 86 characters of unpadded base64url hold 64 bytes, the size of an Ed25519 signature. The value
// only has the right shape, which is enough for parsing.
const std::string kSig = std::string(86, 'A');

TEST(ParseManifest, AcceptsExactlyTheTwoShapes) {
  // Kept without its braces so that cases can add to it or cut it. Putting a second "bytes" in
  // front makes a duplicate key, and cutting after the first comma removes "version".
  std::string fields = "\"version\":\"1.2.3\",\"file\":\"/downloads/f\",\"bytes\":42,\"sha256\":\"" + kSha +
                       "\",\"signature\":\"" + kSig + "\"";
  struct Case {
    std::string body;
    bool accepted;
  } cases[] = {
      {"{" + fields + "}", true},
      {" \t\r\n{\"signature\":\"" + kSig + "\",\"sha256\":\"" + kSha +
           "\",\"bytes\":42,\"file\":\"/downloads/f\",\"version\":\"1.2.3\"}\n",
       true},
      {"[\"1.2.3\",\"/downloads/f\",42,\"" + kSha + "\",\"" + kSig + "\"]", true},
      {"[\"1.2.3\",\"/downloads/f\",42,\"" + kSha + "\",\"" + kSig + "\",1]", false},
      {"[\"1.2.3\",\"/downloads/f\",42,\"" + kSha + "\"]", false},
      {"{" + fields + ",\"note\":1}", false},
      {"{\"bytes\":42," + fields + "}", false},
      {"{" + fields.substr(fields.find(',') + 1) + "}", false},
      {"{" + fields + "}x", false},
      {"\xEF\xBB\xBF{" + fields + "}", false},
      {"{" + fields + "}\f", false},
      {"{" + fields + "}" + std::string(1, '\0') + "x", false},
      {"\"1.2.3\"", false},
      {"[1.2,\"/downloads/f\",42,\"" + kSha + "\",\"" + kSig + "\"]", false},
      {"[\"1.2.3\",\"/downloads/f\",42.0,\"" + kSha + "\",\"" + kSig + "\"]", false},
      {"[\"1.2.3\",\"/downloads/f\",-1,\"" + kSha + "\",\"" + kSig + "\"]", false},
      {"[\"1.2.3\",\"/downloads/f\",\"42\",\"" + kSha + "\",\"" + kSig + "\"]", false},
      {"[\"1.2.3\",\"/downloads/f\",18446744073709551616,\"" + kSha + "\",\"" + kSig + "\"]", false},
      {"[\"1.2.3\",null,42,\"" + kSha + "\",\"" + kSig + "\"]", false},
  };
  // Whitespace around the value is accepted only as JSON defines it: a form feed, a byte order
  // mark or a NUL followed by more text is refused. `bytes` has to be a plain unsigned integer, so
  // 42.0, -1, "42" and 2^64 all fail instead of being converted.
  for (const auto& c : cases) {
    auto m = parse_manifest(c.body);
    EXPECT_EQ(m.has_value(), c.accepted) << c.body;
    if (m) {
      EXPECT_EQ(m->version, "1.2.3");
      EXPECT_EQ(m->file, "/downloads/f");
      EXPECT_EQ(m->bytes, 42u);
      EXPECT_EQ(m->sha256, kSha);
      EXPECT_EQ(m->signature, kSig);
    }
  }
  // The largest 64-bit value must survive without rounding. Parsing checks types only, so "f", "s"
  // and "g" pass here and are left for `verify_manifest` to judge.
  auto biggest = parse_manifest("[\"1\",\"f\",18446744073709551615,\"s\",\"g\"]");
  ASSERT_TRUE(biggest);
  EXPECT_EQ(biggest->bytes, 18446744073709551615ull);
}

TEST(SignedText, IsTheCompactArrayWithJsonEscaping) {
  Manifest m{"1.2.3", "/downloads/Kestrelvane-1.2.3-x64.exe", 4096, kSha, ""};
  // The signature covers these bytes, so any difference in spacing, order or escaping would make
  // valid manifests fail.
  EXPECT_EQ(
      signed_text(m),
      "[\"gbxubdmwqpa-vldppbe-q27-o4\",\"1.2.3\",\"/downloads/Kestrelvane-1.2.3-x64.exe\",4096,\"" + kSha + "\"]");
  Manifest odd{"a\"b\\c\n\x01\x1f\x7f\xc3\xa9/", "\t\b\f\r", 18446744073709551615ull, "", ""};
  EXPECT_EQ(signed_text(odd),
            "[\"gbxubdmwqpa-vldppbe-q27-o4\",\"a\\\"b\\\\c\\n\\u0001\\u001f\x7f\xc3\xa9/\",\"\\t\\b\\f\\r\","
            "18446744073709551615,\"\"]");
}

TEST(Base64Url, DecodesStrictly) {
  // Each byte string has a single accepted text. "AQ" is the bits 000000 010000: eight make the
  // byte 0x01 and the four left over are zero. "AR" ends in 0001, which would decode to the same
  // byte, so it is refused.
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", std::string()},    {"AQ", std::string("\x01")},
      {"AR", std::nullopt},  // low bits set
      {"AQ==", std::nullopt}, {"-_8", std::string("\xfb\xff")},
      {"+/8", std::nullopt},  {"AQID", std::string("\x01\x02\x03")},
      {"A", std::nullopt},    {"AQ I", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(base64url_decode(c.text), c.bytes) << c.text;
  // Bytes outside the alphabet, which libsodium alone reads as "_".
  for (const char* text : {"A\200AA", "-\3778", "\303\2778"}) EXPECT_EQ(base64url_decode(text), std::nullopt);
}

TEST(ParseVersion, TakesOnlyCanonicalTriples) {
  // Each part is a 32-bit number without sign or leading zero. 4294967295 is the largest that
  // fits, and one more is refused instead of wrapping to 0.
  struct Case {
    const char* text;
    std::optional<Version> version;
  } cases[] = {
      {"0.1.7", Version{0, 1, 7}},
      {"4294967295.0.10", Version{4294967295u, 0, 10}},
      {"0.2", std::nullopt},
      {"0.01.8", std::nullopt},
      {"+1.0.0", std::nullopt},
      {"1..0", std::nullopt},
      {"1.2.3.", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"4294967296.0.0", std::nullopt},
      {" 1.2.3", std::nullopt},
      {"1.2.3-beta", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.version) << c.text;
}

class VerifyManifest : public ::testing::Test {
 protected:
  TestKeys keys;
  // Must stay declared after `keys`, since members are initialised in the order of declaration.
  PublicKey key = *decode_public_key(keys.public_text);

  Manifest signed_manifest(Manifest m) {
    // Signs the manifest as it now stands, so fields have to be changed before this call and not
    // after.
    m.signature = keys.sign(m);
    return m;
  }
  Manifest valid(const std::string& version = "1.2.3") {
    return signed_manifest({version, "/downloads/Kestrelvane-" + version + "-x64.exe", 100, kSha, ""});
  }
};

TEST_F(VerifyManifest, ComparesWithTheRunningVersion) {
  // The result has three outcomes: true for a newer version, false for a valid manifest that is
  // not newer, and empty for a refused one.
  EXPECT_EQ(verify_manifest(valid("1.2.3"), key, "0.1.7"), true);
  // Parts compare as numbers: 10 is above 7, although "0.1.10" sorts before "0.1.7" as text.
  EXPECT_EQ(verify_manifest(valid("0.1.10"), key, "0.1.7"), true);
  EXPECT_EQ(verify_manifest(valid("0.1.7"), key, "0.1.7"), false);
  EXPECT_EQ(verify_manifest(valid("0.1.6"), key, "0.1.7"), false);
  EXPECT_EQ(verify_manifest(valid("0.0.99"), key, "0.1.7"), false);
}

TEST_F(VerifyManifest, RefusesFieldsOutsideTheRules) {
  auto base = valid();
  // Starts each case from the same valid manifest and signs it after the change, so a refusal
  // comes from the field rule and not from a stale signature.
  auto with = [&](auto change) {
    Manifest m = base;
    change(m);
    return signed_manifest(m);
  };
  // The length limit of 128 applies to the file name without "/downloads/". The fixed parts of the
  // name take 18 and 8 characters, so 102 more make 128 and 103 make 129. The size limit is
  // inclusive: 268435456 is 256 × 1024 × 1024.
  struct Case {
    const char* name;
    Manifest m;
    bool accepted;
  } cases[] = {
      {"double hyphen", with([](Manifest& m) { m.file = "/downloads/Kestrelvane-1.2.3--x64.exe"; }), true},
      {"extra words", with([](Manifest& m) { m.file = "/downloads/Kestrelvane-1.2.3-setup-x64.exe"; }), true},
      {"other version", with([](Manifest& m) { m.file = "/downloads/Kestrelvane-1.2.4-setup-x64.exe"; }), false},
      {"other folder", with([](Manifest& m) { m.file = "/download/Kestrelvane-1.2.3-x64.exe"; }), false},
      {"sub folder", with([](Manifest& m) { m.file = "/downloads/x/Kestrelvane-1.2.3-x64.exe"; }), false},
      {"space", with([](Manifest& m) { m.file = "/downloads/Kestrelvane-1.2.3- x64.exe"; }), false},
      {"suffix", with([](Manifest& m) { m.file = "/downloads/Kestrelvane-1.2.3-x64.exe.txt"; }), false},
      {"129 characters",
       with([](Manifest& m) { m.file = "/downloads/Kestrelvane-1.2.3-" + std::string(103, 'a') + "-x64.exe"; }), false},
      {"128 characters",
       with([](Manifest& m) { m.file = "/downloads/Kestrelvane-1.2.3-" + std::string(102, 'a') + "-x64.exe"; }), true},
      {"no bytes", with([](Manifest& m) { m.bytes = 0; }), false},
      {"one byte", with([](Manifest& m) { m.bytes = 1; }), true},
      {"256 MiB", with([](Manifest& m) { m.bytes = 268435456; }), true},
      {"over 256 MiB", with([](Manifest& m) { m.bytes = 268435457; }), false},
      {"upper-case digest", with([](Manifest& m) { m.sha256 = std::string(64, 'A'); }), false},
      {"short digest", with([](Manifest& m) { m.sha256 = std::string(63, 'a'); }), false},
      {"not hex", with([](Manifest& m) { m.sha256 = std::string(63, 'a') + "g"; }), false},
  };
  for (const auto& c : cases) EXPECT_EQ(verify_manifest(c.m, key, "0.1.7").has_value(), c.accepted) << c.name;
}

TEST_F(VerifyManifest, TheSignatureIsCheckedStrictly) {
  auto m = valid();
  // Establishes that the untouched manifest passes, so each refusal below is due to its one
  // alteration.
  ASSERT_TRUE(verify_manifest(m, key, "0.1.7"));

  auto changed = m;
  // Version and file change together, so the field rules still hold and only the signature no
  // longer fits.
  changed.version = "1.2.4";
  changed.file = "/downloads/Kestrelvane-1.2.4-x64.exe";
  EXPECT_FALSE(verify_manifest(changed, key, "0.1.7"));

  TestKeys other;
  other.public_text.clear();
  // A fixed seed gives the same foreign key pair in each run.
  unsigned char seed[32] = {9};
  crypto_sign_seed_keypair(other.public_key, other.secret_key, seed);
  auto foreign = m;
  foreign.signature = other.sign(m);
  EXPECT_FALSE(verify_manifest(foreign, key, "0.1.7"));

  // S + L is the same scalar, but not its canonical writing.
  auto raw = *base64url_decode(m.signature);
  static const unsigned char L[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                      0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                      0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  unsigned carry = 0;
  // The signature's second half is S, stored with its lowest byte first, so the addition runs
  // upward from byte 32. For example 0xf0 + 0xed is 0x1dd: 0xdd is stored and 1 is carried. The
  // cast to unsigned char matters because a plain char may be negative.
  for (int i = 0; i < 32; ++i) {
    unsigned sum = static_cast<unsigned char>(raw[32 + i]) + L[i] + carry;
    raw[32 + i] = static_cast<char>(sum & 0xff);
    carry = sum >> 8;
  }
  auto malleable = m;
  malleable.signature = test::base64url(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
  // S counts modulo L in the curve equation, so the altered signature would satisfy it. Only a
  // check that S is below L refuses it.
  EXPECT_FALSE(verify_manifest(malleable, key, "0.1.7"));

  auto padded = m;
  padded.signature += "==";
  EXPECT_FALSE(verify_manifest(padded, key, "0.1.7"));
  auto short_signature = m;
  // 85 characters leave one over after groups of four, a length that no byte string encodes to.
  short_signature.signature.pop_back();
  EXPECT_FALSE(verify_manifest(short_signature, key, "0.1.7"));

  // A byte outside the alphabet where the signature has "_" (libsodium alone reads it as "_").
  auto underscored = m;
  // Whether a signature contains "_" is down to chance, and signing the same manifest again gives
  // the same signature. The loop therefore varies `bytes`, starting just above the 100 used by
  // `valid`, until one does.
  for (std::uint64_t bytes = 101; underscored.signature.find('_') == std::string::npos; ++bytes) {
    underscored.bytes = bytes;
    underscored = signed_manifest(underscored);
  }
  // Confirms that the new manifest is good before its one character is replaced.
  ASSERT_TRUE(verify_manifest(underscored, key, "0.1.7"));
  underscored.signature[underscored.signature.find('_')] = '\xff';
  EXPECT_FALSE(verify_manifest(underscored, key, "0.1.7"));
}

TEST(PublicKeyText, MustBeAUsablePoint) {
  TestKeys keys;
  EXPECT_TRUE(decode_public_key(keys.public_text));
  // A 32-byte key takes 43 characters, so this is one too few and the next line has one too many.
  EXPECT_FALSE(decode_public_key(keys.public_text.substr(0, 42)));
  EXPECT_FALSE(decode_public_key(keys.public_text + "A"));
  // Encodes the curve's neutral point. It has the right length and decodes as a point, but is
  // useless as a key, so checking the length alone is not enough.
  unsigned char identity[32] = {1};
  EXPECT_FALSE(decode_public_key(test::base64url(identity, 32)));
}

TEST(Origin, HttpsOrALoopbackTestServer) {
  // Plain http is accepted only for loopback hosts, which also set `loopback`. An origin is
  // scheme, host and optional port and nothing more: even a closing "/" is refused, as are user
  // names and ports outside 1 to 65535.
  struct Case {
    const char* text;
    bool accepted;
    bool loopback;
  } cases[] = {
      {"https://updates.example.com", true, false},
      {"https://updates.example.com:8443", true, false},
      {"https://[2001:db8::1]:443", true, false},
      {"http://127.0.0.1:4000", true, true},
      {"http://localhost", true, true},
      {"http://[::1]:8080", true, true},
      {"http://updates.example.com", false, false},
      {"https://updates.example.com/", false, false},
      {"https://updates.example.com/base", false, false},
      {"https://user@updates.example.com", false, false},
      {"https://updates.example.com:0", false, false},
      {"https://updates.example.com:65536", false, false},
      {"https://", false, false},
      {"ftp://updates.example.com", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    auto o = parse_origin(c.text);
    EXPECT_EQ(o.has_value(), c.accepted) << c.text;
    if (o) EXPECT_EQ(o->loopback, c.loopback) << c.text;
  }
}

TEST(ClassifyHttpError, FollowsTheFailureAndItsMessages) {
  auto e = [](bool timeout, bool redirect, bool connect, bool body, std::vector<std::string> messages) {
    TransportError t;
    t.timeout = timeout;
    t.redirect = redirect;
    t.connect = connect;
    t.body = body;
    t.messages = std::move(messages);
    return t;
  };
  // Several cases set competing signs to fix their precedence. A timeout beats a TLS message, a
  // redirect beats "certificate", TLS words beat the connect and body flags, and "DNS" beats the
  // body flag. Words match in any letter case and in any message of the list, not just the first.
  struct Case {
    TransportError error;
    const char* kind;
  } cases[] = {
      {e(true, false, true, false, {"SSL handshake"}), "timeout"},
      {e(false, true, false, false, {"certificate"}), "redirect"},
      {e(false, false, true, false, {"couldn't connect", "SSL certificate problem: unable to get local issuer"}),
       "tls"},
      {e(false, false, false, true, {"Schannel said no"}), "tls"},
      {e(false, false, false, false, {"peer UNTRUSTED"}), "tls"},
      {e(false, false, false, false, {"x", "Revocation check"}), "tls"},
      {e(false, false, true, false, {"Couldn't connect to server"}), "dns/connect"},
      {e(false, false, false, true, {"DNS cache"}), "dns/connect"},
      {e(false, false, false, false, {"name Lookup failed"}), "dns/connect"},
      {e(false, false, false, true, {"transfer closed"}), "body"},
      {e(false, false, false, false, {"something else"}), "request"},
      {e(false, false, false, false, {}), "request"},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_http_error(c.error), c.kind);
}

TEST(FeedErrorRecord, KeepsItsKeyOrder) {
  // Compared as text, because comparing parsed objects could hide a change in key order.
  EXPECT_EQ(feed_error_record({"feed_timeout"}, true, 1700000000),
            "{\"errors\":[\"feed_timeout\"],\"recovered\":true,\"unix_seconds\":1700000000}");
  // Repeated errors are kept, in the order given, and not merged into one.
  EXPECT_EQ(feed_error_record({"feed_server", "feed_server", "feed_read"}, false, 0),
            "{\"errors\":[\"feed_server\",\"feed_server\",\"feed_read\"],\"recovered\":false,\"unix_seconds\":0}");
}

}  // namespace
}  // namespace kv::updates
