#pragma once
// A JSON text read by simdjson and looked at in place, for readers that check a few values and
// write their answer's text without building a value tree. It holds what `parse` would make of the
// same text kind for kind: integers that are not negative are unsigned, negative ones signed, and
// a key that repeats keeps its last value.
#include "core/json.hpp"

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::json {

// One value of a document, or none (a member that is absent).
class DomValue {
 public:
  DomValue() = default;
  explicit DomValue(simdjson::dom::element e) : element_(e), present_(true) {}

  bool present() const { return present_; }
  // Absent or null.
  bool is_null() const;
  bool is_object() const;
  bool is_string() const;

  // The member `key` (its last value when the key repeats); none when this is not an object or
  // lacks the key.
  DomValue member(std::string_view key) const;
  // Each member of `keys` (its last value when a key repeats) in one pass over an object; false
  // when this is not an object or holds a key outside `keys`.
  template <std::size_t N>
  bool members_among(const std::string_view (&keys)[N], DomValue (&out)[N]) const {
    if (!is_object()) return false;
    const simdjson::dom::object object = element_.get_object().value_unsafe();
    for (simdjson::dom::key_value_pair m : object) {
      std::size_t k = 0;
      while (k < N && keys[k] != m.key) ++k;
      if (k == N) return false;
      out[k] = DomValue(m.value);
    }
    return true;
  }
  // The items of an array; none when this is not one.
  std::optional<simdjson::dom::array> items() const;

  // A JSON integer that is not negative and fits 64 bits.
  std::optional<std::uint64_t> as_unsigned() const;
  // Any finite JSON number as a double.
  std::optional<double> finite_number() const;
  // A number (of any kind) as a double.
  std::optional<double> number() const;
  // The text of a string.
  std::optional<std::string_view> text() const;
  // The JSON value true.
  bool is_true() const;

  // The compact text `dump` writes for the same value held as a tree (null when absent).
  void write(std::string& out) const;
  // Equal as JSON values to `other`, as `strict_equal` compares two trees (absent reads as null).
  bool strict_equal(const Json& other) const;

 private:
  simdjson::dom::element element_;
  bool present_ = false;
};

class Document {
 public:
  // The text's root where `parse` reads the text through simdjson (no byte-order mark, no NUL,
  // no integer written "-0", within the depth limit, integers within 64 bits); nothing where
  // `parse` would take another road or refuse. Valid until the next `read` of this document.
  std::optional<DomValue> read(std::string_view text);

 private:
  simdjson::dom::parser parser_;
  std::string copy_;
};

// Texts up to this size are read into documents kept with their buffers for the next text; a
// larger one gets a document of its own, so that its memory goes with it.
inline constexpr std::size_t kKeptDocumentBytes = 65536;

// The document to read a text of `size` bytes with: for a small text the calling thread's own,
// kept with its buffers for the next; for a larger one `large`, made here, so that its memory
// goes with it.
Document& document_for(std::size_t size, std::optional<Document>& large);

}  // namespace kv::json
