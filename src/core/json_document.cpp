/*
 * Reads JSON through simdjson without building an nlohmann tree. Document::read copies the text,
 * parses it and returns a DomValue, a light view whose lookups and conversions work on the
 * parser's result. A view is therefore usable only until its Document reads again or is destroyed.
 * Repeated keys, number forms and comparison follow the rules of the tree code, so both ways of
 * reading one text agree.
 */
#include "core/json_document.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace kv::json {

namespace dom = simdjson::dom;
using Type = dom::element_type;

bool DomValue::is_null() const {
  // A value that is not there counts as null, so callers need not tell a missing member from an
  // explicit null.
  return !present_ || element_.type() == Type::NULL_VALUE;
}

bool DomValue::is_object() const {
  return present_ && element_.type() == Type::OBJECT;
}

bool DomValue::is_string() const {
  return present_ && element_.type() == Type::STRING;
}

DomValue DomValue::member(std::string_view key) const {
  if (!is_object()) return {};
  DomValue found;
  const dom::object object = element_.get_object().value_unsafe();
  // The scan does not stop at the first match: the last of several equal keys wins, as in a tree.
  // Each lookup walks the whole object.
  for (dom::key_value_pair m : object) {
    if (m.key == key) found = DomValue(m.value);
  }
  return found;
}

std::optional<dom::array> DomValue::items() const {
  if (!present_ || element_.type() != Type::ARRAY) return std::nullopt;
  return element_.get_array().value_unsafe();
}

// A number written 5.0 is a double and gives nothing, as does a negative integer. Both integer
// types are accepted because simdjson reports 5 as INT64 and uses UINT64 above the signed range.
std::optional<std::uint64_t> DomValue::as_unsigned() const {
  if (!present_) return std::nullopt;
  switch (element_.type()) {
    case Type::INT64: {
      const std::int64_t i = element_.get_int64().value_unsafe();
      if (i < 0) return std::nullopt;
      return static_cast<std::uint64_t>(i);
    }
    case Type::UINT64:
      return element_.get_uint64().value_unsafe();
    default:
      return std::nullopt;
  }
}

// Integers beyond 2^53 may be rounded by the conversion.
std::optional<double> DomValue::number() const {
  if (!present_) return std::nullopt;
  switch (element_.type()) {
    case Type::INT64:
      return static_cast<double>(element_.get_int64().value_unsafe());
    case Type::UINT64:
      return static_cast<double>(element_.get_uint64().value_unsafe());
    case Type::DOUBLE:
      return element_.get_double().value_unsafe();
    default:
      return std::nullopt;
  }
}

std::optional<double> DomValue::finite_number() const {
  auto d = number();
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

std::optional<std::string_view> DomValue::text() const {
  if (!is_string()) return std::nullopt;
  // The view points into the parser's memory; copy it if it must outlive the next read.
  return element_.get_string().value_unsafe();
}

bool DomValue::is_true() const {
  // Strict: 1, "true", null and a missing value all give false.
  return present_ && element_.type() == Type::BOOL && element_.get_bool().value_unsafe();
}

namespace {

// An object's members as a tree holds them: each key once with its last value, in byte order.
std::vector<std::pair<std::string_view, dom::element>> distinct_members(dom::object object) {
  std::vector<std::pair<std::string_view, dom::element>> members;
  for (dom::key_value_pair m : object) members.emplace_back(m.key, m.value);
  // Stable, so that of equal keys the last stays last; then keep only that one.
  std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string_view, dom::element>> kept;
  for (std::size_t i = 0; i < members.size(); ++i) {
    // {"a":1,"b":2,"a":3} sorts to a:1, a:3, b:2. The first a is skipped because its neighbour has
    // the same key, leaving a:3 and b:2.
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    kept.push_back(members[i]);
  }
  return kept;
}

bool integer_kind(const DomValue& v, dom::element e) {
  return v.present() && (e.type() == Type::INT64 || e.type() == Type::UINT64);
}

}  // namespace

// Gives the text that dump gives for the tree of the same JSON, so a change to number or string
// output there must be matched here.
void DomValue::write(std::string& out) const {
  if (!present_) {
    out += "null";
    return;
  }
  switch (element_.type()) {
    case Type::NULL_VALUE:
      out += "null";
      break;
    case Type::BOOL:
      out += element_.get_bool().value_unsafe() ? "true" : "false";
      break;
    case Type::INT64: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, element_.get_int64().value_unsafe());
      out.append(buf, r.ptr);
      break;
    }
    case Type::UINT64: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, element_.get_uint64().value_unsafe());
      out.append(buf, r.ptr);
      break;
    }
    case Type::DOUBLE: {
      char buf[kMaxDoubleChars];
      out.append(buf, write_double(buf, element_.get_double().value_unsafe()));
      break;
    }
    case Type::STRING:
      append_string(out, element_.get_string().value_unsafe());
      break;
    case Type::ARRAY: {
      out.push_back('[');
      bool first = true;
      const dom::array array = element_.get_array().value_unsafe();
      for (dom::element item : array) {
        if (!first) out.push_back(',');
        first = false;
        // The recursion is bounded by the depth limit set in Document::read.
        DomValue(item).write(out);
      }
      out.push_back(']');
      break;
    }
    case Type::OBJECT: {
      out.push_back('{');
      bool first = true;
      // Walking the object directly would repeat duplicate keys and keep the order of the text.
      for (const auto& [key, value] : distinct_members(element_.get_object().value_unsafe())) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, key);
        out.push_back(':');
        DomValue(value).write(out);
      }
      out.push_back('}');
      break;
    }
  }
}

// Follows the rules of the strict_equal for two trees, with this side read straight from the
// parser.
bool DomValue::strict_equal(const Json& other) const {
  using nlohmann::detail::value_t;
  // A missing value equals null. Past this line the element is present.
  if (is_null()) return other.is_null();
  const dom::element e = element_;
  // Compared by value, since the tree may hold the same integer signed or unsigned.
  if (integer_kind(*this, e) && other.is_number_integer()) {
    const bool negative = e.type() == Type::INT64 && e.get_int64().value_unsafe() < 0;
    const bool other_negative = !other.is_number_unsigned() && other.get<std::int64_t>() < 0;
    if (negative != other_negative) return false;
    if (negative) return e.get_int64().value_unsafe() == other.get<std::int64_t>();
    // The value is an integer and not negative, so as_unsigned has a result.
    return *as_unsigned() == other.get<std::uint64_t>();
  }
  switch (e.type()) {
    case Type::BOOL:
      return other.is_boolean() && other.get<bool>() == e.get_bool().value_unsafe();
    case Type::DOUBLE:
      return other.is_number_float() && other.get<double>() == e.get_double().value_unsafe();
    case Type::STRING:
      return other.is_string() && other.get_ref<const std::string&>() == e.get_string().value_unsafe();
    case Type::ARRAY: {
      if (!other.is_array()) return false;
      const dom::array array = e.get_array().value_unsafe();
      if (array.size() != other.size()) return false;
      std::size_t i = 0;
      for (dom::element item : array) {
        if (!DomValue(item).strict_equal(other[i++])) return false;
      }
      return true;
    }
    case Type::OBJECT: {
      if (!other.is_object()) return false;
      const auto members = distinct_members(e.get_object().value_unsafe());
      // Distinct keys are counted, so {"a":1,"a":2} can equal a tree with the one member a.
      if (members.size() != other.size()) return false;
      for (const auto& [key, value] : members) {
        auto it = other.find(key);
        if (it == other.end() || !DomValue(value).strict_equal(*it)) return false;
      }
      return true;
    }
    default:
      // Integers against anything but an integer.
      return false;
  }
}

// An empty result does not prove the text bad: it may be one that parse hands to nlohmann. The
// depth limit is the default of parse, so both accept the same nesting.
std::optional<DomValue> Document::read(std::string_view text) {
  constexpr std::size_t kMaxDepth = ParseOptions{}.max_depth;
  if (!simdjson_first(text)) return std::nullopt;
  // The buffers are kept between reads and grow when a longer text comes.
  if (parser_.max_depth() != kMaxDepth || parser_.capacity() < text.size()) {
    if (parser_.allocate(std::max(text.size(), parser_.capacity()), kMaxDepth) != simdjson::SUCCESS) {
      return std::nullopt;
    }
  }
  // simdjson may read past the end by the padding; the false given to parse says it is there.
  copy_.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  copy_.assign(text);
  dom::element root;
  if (parser_.parse(copy_.data(), copy_.size(), false).get(root) != simdjson::SUCCESS) return std::nullopt;
  return DomValue(root);
}

// Small texts share one Document per thread, so a second small read on the thread invalidates the
// values of the first. For larger ones a new Document is put in large, replacing what it held; the
// caller must keep large alive while using the values.
Document& document_for(std::size_t size, std::optional<Document>& large) {
  thread_local Document small;
  return size <= kKeptDocumentBytes ? small : large.emplace();
}

}  // namespace kv::json
