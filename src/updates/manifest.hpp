#pragma once
// The signed manifest the update feed answers with, and the rules it must pass.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::updates {

// Prefix of every signed text; keeps these signatures from being valid for anything else.
inline constexpr std::string_view kUpdateSigningTag = "gbxubdmwqpa-vldppbe-q27-o4";
inline constexpr std::string_view kDownloadsPrefix = "/downloads/";
inline constexpr std::uint64_t kMaxInstallerBytes = 268435456;  // 256 MiB

struct Manifest {
  std::string version;
  std::string file;
  std::uint64_t bytes = 0;
  std::string sha256;
  std::string signature;
};

// An object of exactly the five keys (any order), or an array of the five values in field order;
// blank characters may surround it. Nothing for anything else.
std::optional<Manifest> parse_manifest(std::string_view body);

// The exact bytes the signature covers: a compact JSON array of the tag and four fields.
std::string signed_text(const Manifest& manifest);

using PublicKey = std::array<unsigned char, 32>;
// Nothing unless the text is 32 bytes of base64url (no padding) forming a valid Ed25519 point.
std::optional<PublicKey> decode_public_key(std::string_view text);

// URL-safe base64 without padding; unused low bits of the last character must be zero.
std::optional<std::string> base64url_decode(std::string_view text);

struct Version {
  std::uint32_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const Version&) const = default;
};
// Three dot-separated canonical decimal numbers, each at most 4294967295.
std::optional<Version> parse_version(std::string_view text);

// Whether the manifest offers a version newer than `running`; nothing when any rule fails
// (the signature is checked before everything else).
std::optional<bool> verify_manifest(const Manifest& manifest, const PublicKey& key, std::string_view running);

// The installer's file name: `file` after "/downloads/".
std::string installer_name(const Manifest& manifest);

// Makes libsodium ready for use (idempotent, thread-safe).
void ensure_sodium();

// Lower-case hexadecimal, two digits per byte.
std::string hex_lower(const unsigned char* bytes, std::size_t size);

}  // namespace kv::updates
