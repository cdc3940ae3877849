/*
 * Turns JSON command arguments into C++ values, refusing a wrong type instead of converting it.
 * The typed readers look a key up through find, directly or by way of required, check the stored
 * type and then extract the value. A refusal inside Args goes through fail, which throws ArgError
 * with the key and command in its text. The free field readers know neither of these, so they
 * throw std::invalid_argument, which Args::record catches and rewords as an ArgError.
 */
#include "core/args.hpp"

#include <limits>

namespace kv::core {

std::string expected_reason(const char* what, const json::Json& found) {
  return std::string("expected ") + what + ", found " + json::describe(found);
}

namespace {

// These complete the sentence "expected ..., found ...", so the ranges they state must agree with
// the checks in the readers that use them.
constexpr const char* kText = "a string";
constexpr const char* kCount = "an integer from 0 to 18446744073709551615";
constexpr const char* kInteger = "an integer from -9223372036854775808 to 9223372036854775807";
constexpr const char* kSmallCount = "an integer from 0 to 4294967295";
constexpr const char* kNumber = "a number";
constexpr const char* kFlag = "a boolean";

// Accepts both ways an integer can be stored: unsigned, or signed and not negative, as a value
// built from a C++ int is. A float such as 5.0 is refused, and `out` is untouched on failure.
bool read_count(const json::Json& v, std::uint64_t& out) {
  if (v.is_number_unsigned()) {
    out = v.get<std::uint64_t>();
    return true;
  }
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
    out = static_cast<std::uint64_t>(v.get<std::int64_t>());
    return true;
  }
  return false;
}

}  // namespace

// The command name is owned but the object is held by reference, so the JSON must outlive this
// reader.
Args::Args(std::string command, const json::Json& object) : command_(std::move(command)), object_(object) {}

// Requires a non-const object, which is what makes the const_cast in `any` legitimate.
Args Args::taking(std::string command, json::Json& object) {
  Args args(std::move(command), object);
  args.taking_ = true;
  return args;
}

const json::Json* Args::find(const char* key) const {
  // Arguments that are not an object behave as if every key were absent, so required keys fail and
  // optional ones come back empty.
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

std::string Args::failure(const char* key, const std::string& reason) const {
  // For key "id" and command "open" the text begins "invalid args `id` for command `open`: " and
  // the reason follows.
  return std::string("invalid args `") + key + "` for command `" + command_ + "`: " + reason;
}

void Args::fail(const char* key, const std::string& reason) const {
  throw ArgError(failure(key, reason));
}

const json::Json& Args::required(const char* key) const {
  const json::Json* v = find(key);
  // fail does not return, so the dereference below never sees null.
  if (!v) fail(key, "command " + command_ + " missing required key " + key);
  return *v;
}

std::string Args::text(const char* key) const {
  const json::Json& v = required(key);
  if (!v.is_string()) fail(key, expected_reason(kText, v));
  return v.get<std::string>();
}

std::optional<std::string> Args::optional_text(const char* key) const {
  const json::Json* v = find(key);
  // An absent key and an explicit null mean the same here; a value of another type is still an
  // error.
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) fail(key, expected_reason(kText, *v));
  return v->get<std::string>();
}

std::uint64_t Args::count(const char* key) const {
  const json::Json& v = required(key);
  std::uint64_t out = 0;
  if (!read_count(v, out)) fail(key, expected_reason(kCount, v));
  return out;
}

std::optional<std::uint64_t> Args::optional_count(const char* key) const {
  const json::Json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  std::uint64_t out = 0;
  if (!read_count(*v, out)) fail(key, expected_reason(kCount, *v));
  return out;
}

std::int64_t Args::integer(const char* key) const {
  const json::Json& v = required(key);
  // Unsigned storage is tested first because is_number_integer is also true for it. Without the
  // range check, 9223372036854775808 would turn negative when converted.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      fail(key, expected_reason(kInteger, v));
    }
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  if (!v.is_number_integer()) fail(key, expected_reason(kInteger, v));
  return v.get<std::int64_t>();
}

std::uint32_t Args::small_count(const char* key) const {
  const json::Json& v = required(key);
  std::uint64_t out = 0;
  // `out` is compared only once read_count has filled it. 4294967295 passes and 4294967296 fails.
  if (!read_count(v, out) || out > std::numeric_limits<std::uint32_t>::max()) {
    fail(key, expected_reason(kSmallCount, v));
  }
  return static_cast<std::uint32_t>(out);
}

double Args::number(const char* key) const {
  const json::Json& v = required(key);
  if (!v.is_number()) fail(key, expected_reason(kNumber, v));
  // Integers are accepted too, but beyond 2^53 they may be rounded: 9007199254740993 becomes
  // 9007199254740992.
  return v.get<double>();
}

std::optional<double> Args::optional_number(const char* key) const {
  const json::Json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_number()) fail(key, expected_reason(kNumber, *v));
  return v->get<double>();
}

bool Args::flag(const char* key) const {
  const json::Json& v = required(key);
  // Numbers and strings are not treated as flags, so 0, 1 and "true" are refused.
  if (!v.is_boolean()) fail(key, expected_reason(kFlag, v));
  return v.get<bool>();
}

std::optional<bool> Args::optional_flag(const char* key) const {
  const json::Json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_boolean()) fail(key, expected_reason(kFlag, *v));
  return v->get<bool>();
}

std::vector<std::uint64_t> Args::counts(const char* key) const {
  const json::Json& v = required(key);
  if (!v.is_array()) fail(key, expected_reason("an array of integers from 0 to 18446744073709551615", v));
  std::vector<std::uint64_t> out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::uint64_t n = 0;
    // The first bad element ends the read and is named by its zero-based index: [1, -2] reports
    // "element 1".
    if (!read_count(v[i], n)) fail(key, "element " + std::to_string(i) + ": " + expected_reason(kCount, v[i]));
    out.push_back(n);
  }
  return out;
}

// With `taking_` set, the key stays in the object but its value is moved out, so a second read of
// the same key would not see the original.
json::Json Args::any(const char* key) const {
  const json::Json& v = required(key);
  // A large value (a cache document, a context) is not copied where the caller gave it away.
  if (taking_) return std::move(const_cast<json::Json&>(v));
  return v;
}

// On return the list has one slot per entry of `fields`, in that order, so callers can index it by
// position. The pointers lead into `v` and last only as long as it is unchanged.
std::vector<const json::Json*> Args::record_fields(const char* key, const json::Json& v,
                                                   const std::vector<const char*>& fields) const {
  std::vector<const json::Json*> out;
  if (v.is_object()) {
    for (const char* f : fields) {
      auto it = v.find(f);
      // A missing member becomes a null pointer, whereas a member holding JSON null gives a valid
      // pointer to that null.
      out.push_back(it == v.end() ? nullptr : &*it);
    }
  } else if (v.is_array()) {
    // The array form has no names to match by, so its length must be exact: two elements for three
    // fields is an error, not a missing last field.
    if (v.size() != fields.size()) {
      fail(key,
           "expected an array of " + std::to_string(fields.size()) + " elements, found " + std::to_string(v.size()));
    }
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(&v[i]);
  } else {
    fail(key, expected_reason("an object or an array", v));
  }
  return out;
}

// Rejects absence only; a JSON null passes and is left to the typed reader that follows.
const json::Json& field_required(const json::Json* v, const char* field) {
  if (!v) throw std::invalid_argument(std::string("missing field `") + field + "`");
  return *v;
}

std::string field_text(const json::Json& v, const char* field) {
  // Within a record, this reason ends up after the "invalid args" prefix, so the final text names
  // the argument, the command and the field.
  if (!v.is_string()) throw std::invalid_argument(std::string("field `") + field + "`: " + expected_reason(kText, v));
  return v.get<std::string>();
}

std::optional<std::string> field_optional_text(const json::Json* v, const char* field) {
  if (!v || v->is_null()) return std::nullopt;
  // Once absence and null are ruled out, the strict reader supplies both the check and the error
  // text.
  return field_text(*v, field);
}

std::uint64_t field_count(const json::Json& v, const char* field) {
  std::uint64_t out = 0;
  // Negative numbers and floats fail here just as they do for a top-level count, since both use
  // read_count.
  if (!read_count(v, out))
    throw std::invalid_argument(std::string("field `") + field + "`: " + expected_reason(kCount, v));
  return out;
}

std::optional<bool> field_optional_flag(const json::Json* v, const char* field) {
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_boolean())
    throw std::invalid_argument(std::string("field `") + field + "`: " + expected_reason(kFlag, *v));
  return v->get<bool>();
}

}  // namespace kv::core
