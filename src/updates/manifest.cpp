/*
 * Turns the update feed's reply into a manifest and decides whether it offers a version newer than
 * the running one. Parsing settles just the shape and JSON types; the contents stay unproven until
 * the signature over the rebuilt text matches, after which the path, name, size, digest and
 * version rules are applied. Both steps report bad input as an empty optional, while a libsodium
 * that cannot start raises an exception. That one-time setup is the single piece of state kept
 * between calls.
 */
#include "updates/manifest.hpp"

#include "core/json.hpp"

#include <sodium.h>

#include <charconv>
#include <stdexcept>

namespace kv::updates {
namespace {

// True for an empty text as well, so the caller checks the length separately.
bool is_lower_hex(std::string_view s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool is_base64url_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The name must repeat the manifest's version. The character set has no slash, backslash or colon,
// so the name stays a single path component. Prefix and suffix may share a hyphen: for 1.2.3, a
// name ending in "-1.2.3-x64.exe" can satisfy both.
bool valid_installer_name(std::string_view name, std::string_view version) {
  std::string prefix = "Kestrelvane-" + std::string(version) + "-";
  constexpr std::string_view suffix = "-x64.exe";
  if (name.size() < 8 || name.size() > 128) return false;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// sodium_init returns 1 when the library was already set up, so a negative result alone counts as
// failure; the result is kept, and later calls throw too.
void ensure_sodium() {
  static const int ready = sodium_init();
  if (ready < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::optional<Manifest> parse_manifest(std::string_view body) {
  json::ParseOptions options;
  options.reject_duplicate_keys = true;
  auto value = json::parse(body, options);
  if (!value) return std::nullopt;

  static constexpr std::string_view kKeys[5] = {"version", "file", "bytes", "sha256", "signature"};
  const json::Json* fields[5] = {};
  if (value->is_object()) {
    if (value->size() != 5) return std::nullopt;
    for (int i = 0; i < 5; ++i) {
      auto it = value->find(kKeys[i]);
      if (it == value->end()) return std::nullopt;
      fields[i] = &*it;
    }
  } else if (value->is_array()) {
    if (value->size() != 5) return std::nullopt;
    for (std::size_t i = 0; i < 5; ++i) fields[i] = &(*value)[i];
  } else {
    return std::nullopt;
  }

  for (int i : {0, 1, 3, 4}) {
    if (!fields[i]->is_string()) return std::nullopt;
  }
  const json::Json& bytes = *fields[2];
  if (!json::is_integer(bytes)) return std::nullopt;
  // A negative count would wrap in the cast below: -1 would become 18446744073709551615.
  if (bytes.is_number_integer() && !bytes.is_number_unsigned() && bytes.get<std::int64_t>() < 0) return std::nullopt;

  Manifest m;
  m.version = fields[0]->get<std::string>();
  m.file = fields[1]->get<std::string>();
  m.bytes =
      bytes.is_number_unsigned() ? bytes.get<std::uint64_t>() : static_cast<std::uint64_t>(bytes.get<std::int64_t>());
  m.sha256 = fields[3]->get<std::string>();
  m.signature = fields[4]->get<std::string>();
  return m;
}

// The signature itself is left out. Changing the field order or the JSON formatting changes these
// bytes and makes existing signatures fail.
std::string signed_text(const Manifest& m) {
  json::OrderedJson text = json::OrderedJson::array();
  text.push_back(std::string(kUpdateSigningTag));
  text.push_back(m.version);
  text.push_back(m.file);
  text.push_back(m.bytes);
  text.push_back(m.sha256);
  return json::dump(text);
}

std::optional<std::string> base64url_decode(std::string_view text) {
  // libsodium 1.0.18 reads every byte from 0x80 up as "_", so the alphabet is checked here first.
  for (char c : text) {
    if (!is_base64url_char(c)) return std::nullopt;
  }
  ensure_sodium();
  // Room for the full result and a little spare: 43 characters get 32 + 3 = 35 bytes, of which 32
  // are used.
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t len = 0;
  // No ignored characters and no end pointer: the whole text must decode.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

std::optional<PublicKey> decode_public_key(std::string_view text) {
  auto bytes = base64url_decode(text);
  if (!bytes || bytes->size() != crypto_sign_PUBLICKEYBYTES) return std::nullopt;
  PublicKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  if (!crypto_core_ed25519_is_valid_point(key.data())) return std::nullopt;
  return key;
}

std::optional<Version> parse_version(std::string_view text) {
  std::uint32_t parts[3] = {};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = text.find('.', start);
    if ((i < 2) != (dot != std::string_view::npos)) return std::nullopt;
    std::string_view part = text.substr(start, i < 2 ? dot - start : std::string_view::npos);
    // Canonical decimal only: no sign, no leading zero, nothing empty, nothing above 32 bits.
    if (part.empty() || (part.size() > 1 && part[0] == '0')) return std::nullopt;
    auto r = std::from_chars(part.data(), part.data() + part.size(), parts[i]);
    // from_chars stops at the first non-digit, so the end pointer refuses "3-beta"; 4294967296 is
    // caught by the error code.
    if (r.ec != std::errc() || r.ptr != part.data() + part.size()) return std::nullopt;
    start = dot + 1;
  }
  return Version{parts[0], parts[1], parts[2]};
}

std::optional<bool> verify_manifest(const Manifest& m, const PublicKey& key, std::string_view running) {
  auto signature = base64url_decode(m.signature);
  // The verify call below takes no signature length and reads 64 bytes, so the size must be
  // settled first.
  if (!signature || signature->size() != crypto_sign_BYTES) return std::nullopt;
  // libsodium's verification is the strict form: canonical S, R and key not of small order, R
  // compared byte for byte with the recomputed point.
  std::string text = signed_text(m);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), text.size(), key.data()) != 0) {
    return std::nullopt;
  }

  if (m.file.size() <= kDownloadsPrefix.size() || !m.file.starts_with(kDownloadsPrefix)) return std::nullopt;
  if (!valid_installer_name(installer_name(m), m.version)) return std::nullopt;
  if (m.bytes < 1 || m.bytes > kMaxInstallerBytes) return std::nullopt;
  if (m.sha256.size() != 64 || !is_lower_hex(m.sha256)) return std::nullopt;

  auto offered = parse_version(m.version);
  auto current = parse_version(running);
  if (!offered || !current) return std::nullopt;
  // Compares major, minor, then patch as numbers, so 1.10.0 beats 1.9.0. False means a valid
  // manifest of the same or an older version, unlike the empty result of a failed rule.
  return *offered > *current;
}

std::string installer_name(const Manifest& m) {
  return m.file.starts_with(kDownloadsPrefix) ? m.file.substr(kDownloadsPrefix.size()) : std::string();
}

std::string hex_lower(const unsigned char* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: 0x4f becomes "4f".
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

}  // namespace kv::updates
