// The update manifest: any feed body is either refused or read into five fields; a manifest is
// checked against the real key (the signature comes first, so unsigned changes never pass) and,
// signed with a key of the target's own, through every later rule. Versions, base64url and public
// keys are read strictly.
#include "support/fuzz_check.hpp"
#include "updates/manifest.hpp"

#include <sodium.h>

#include <array>
#include <cstring>

namespace up = kv::updates;

namespace {

struct Keys {
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  up::PublicKey key{};
  Keys() {
    up::ensure_sodium();
    unsigned char seed[crypto_sign_SEEDBYTES];
    for (std::size_t i = 0; i < sizeof seed; ++i) seed[i] = static_cast<unsigned char>(i * 7 + 3);
    crypto_sign_seed_keypair(public_key, secret_key, seed);
    std::copy(std::begin(public_key), std::end(public_key), key.begin());
  }
  std::string sign(const up::Manifest& m) const {
    std::string text = up::signed_text(m);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), secret_key);
    char out[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(out, sizeof out, sig, sizeof sig, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return out;
  }
};

const Keys& keys() {
  static const Keys k;
  return k;
}

bool canonical_version(std::string_view text) {
  auto v = up::parse_version(text);
  if (!v) return false;
  std::string back = std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->patch);
  return back == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body = kv::fuzz::as_text(data, size);

  // Versions read only in their canonical form.
  if (auto v = up::parse_version(body)) KV_FUZZ_CHECK(canonical_version(body), std::string(body));

  // base64url: what decodes re-encodes to the same text.
  if (auto bytes = up::base64url_decode(body)) {
    std::string out(sodium_base64_ENCODED_LEN(bytes->size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    KV_FUZZ_CHECK(out == body, "base64url round trip: " + out);
    (void)up::decode_public_key(body);
  }

  auto manifest = up::parse_manifest(body);
  if (!manifest) return 0;
  const std::string running = "1.0.0";
  // Nobody without the signing key gets past the first rule.
  KV_FUZZ_CHECK(!up::verify_manifest(*manifest, keys().key, running) || manifest->signature == keys().sign(*manifest),
                "a manifest passed without the key's signature");

  up::Manifest signed_copy = *manifest;
  signed_copy.signature = keys().sign(*manifest);
  auto newer = up::verify_manifest(signed_copy, keys().key, running);
  if (newer) {
    std::string name = up::installer_name(signed_copy);
    KV_FUZZ_CHECK(signed_copy.file == std::string(up::kDownloadsPrefix) + name, signed_copy.file);
    KV_FUZZ_CHECK(name.find('/') == std::string::npos && name.find("..") != 0, name);
    KV_FUZZ_CHECK(name.starts_with("Kestrelvane-" + signed_copy.version + "-") && name.ends_with("-x64.exe"), name);
    KV_FUZZ_CHECK(signed_copy.bytes >= 1 && signed_copy.bytes <= up::kMaxInstallerBytes, "bytes");
    KV_FUZZ_CHECK(signed_copy.sha256.size() == 64, signed_copy.sha256);
    KV_FUZZ_CHECK(canonical_version(signed_copy.version), signed_copy.version);
    KV_FUZZ_CHECK(*newer == (*up::parse_version(signed_copy.version) > up::Version{1, 0, 0}), "newer");
  }
  // Any change to a signed field breaks the signature.
  up::Manifest changed = signed_copy;
  changed.bytes ^= 1;
  KV_FUZZ_CHECK(!up::verify_manifest(changed, keys().key, running), "changed bytes passed");
  return 0;
}
