/*
 * Turns JSON text into nlohmann values and back, and compares and describes such values. Parsing
 * tries simdjson first and builds the tree from its result; when that yields nothing, nlohmann
 * reads the same text and supplies the value or the error. Duplicate keys and deep nesting are
 * refused in a callback that throws out of nlohmann's parser. The writers share one string routine
 * and one double routine, so texts made from either kind of tree agree in escapes and number form.
 */
#include "core/json.hpp"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>
#include <vector>

namespace kv::json {
namespace {

// Leaves nlohmann's parser from within its callback; parse catches it and turns it into the error
// text.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Printable ASCII other than the quote and the backslash goes out as it is.
constexpr bool plain_byte(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// Bytes take one of three ways: plain runs are copied, ASCII that needs it is escaped, and bytes
// from 0x80 up are checked as UTF-8.
void write_string(std::string& out, std::string_view s) {
  out.push_back('"');
  static const char* hex = "0123456789abcdef";
  std::size_t i = 0;
  while (i < s.size()) {
    // Runs of plain bytes are copied at once.
    std::size_t run = i;
    while (run < s.size() && plain_byte(static_cast<unsigned char>(s[run]))) ++run;
    if (run > i) {
      out.append(s.data() + i, run - i);
      i = run;
      continue;
    }
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    // Copy a well-formed UTF-8 sequence; anything else becomes U+FFFD so the output stays JSON.
    std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    // A length of 0 means a byte from 0x80 to 0xC1, which is a continuation byte or could only
    // begin an overlong form. Comparing i + len with the size keeps the loop below from reading
    // past the end.
    bool ok = len != 0 && i + len <= s.size() && c <= 0xF4;
    std::uint32_t cp = 0;
    if (ok) {
      // The mask leaves the payload bits of the lead byte, and each continuation byte adds six. E2
      // 82 AC goes 0x2, 0x82, 0x20AC.
      cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
      for (std::size_t k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (cc & 0x3F);
      }
      if (ok) {
        // Well-formed bit patterns can still be invalid: values that fit a shorter sequence,
        // surrogates (D800 to DFFF), and values above 10FFFF.
        ok = !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
             !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
      }
    }
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Advances by one byte, so the next byte is judged on its own. A text cut off after E2 82
      // gives two replacement characters.
      ++i;
    }
  }
  out.push_back('"');
}

// One body serves both tree types; member order is simply the iteration order of the container. It
// recurses once per nesting level, so the depth of the value sets the stack use.
template <class J>
void write(std::string& out, const J& v) {
  using nlohmann::detail::value_t;
  switch (v.type()) {
    case value_t::null:
    case value_t::discarded:
      out += "null";
      break;
    case value_t::boolean:
      out += v.template get<bool>() ? "true" : "false";
      break;
    case value_t::number_integer: {
      // The longest 64-bit integer text has 20 characters, so to_chars cannot run out of room
      // here.
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.template get<std::int64_t>());
      out.append(buf, r.ptr);
      break;
    }
    case value_t::number_unsigned: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.template get<std::uint64_t>());
      out.append(buf, r.ptr);
      break;
    }
    case value_t::number_float: {
      char buf[kMaxDoubleChars];
      out.append(buf, write_double(buf, v.template get<double>()));
      break;
    }
    case value_t::string:
      write_string(out, v.template get_ref<const std::string&>());
      break;
    case value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& e : v) {
        if (!first) out.push_back(',');
        first = false;
        write(out, e);
      }
      out.push_back(']');
      break;
    }
    case value_t::object: {
      out.push_back('{');
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        write_string(out, it.key());
        out.push_back(':');
        write(out, it.value());
      }
      out.push_back('}');
      break;
    }
    // JSON has no form for binary data.
    case value_t::binary:
      out += "null";
      break;
  }
}

// The deepest nesting of arrays and objects, counting brackets outside strings. For text that is
// JSON up to some point, it is at least the parser's depth up to that point.
std::size_t nesting_depth(std::string_view text) {
  // Works without recursion, so it can measure text too deep to parse. Unmatched closing brackets
  // are ignored, which keeps the unsigned depth from wrapping below 0.
  std::size_t depth = 0, deepest = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    char c = *p++;
    if (c == '"') {
      // Skip the string: to the next quote that no backslash escapes.
      for (;;) {
        const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
        // The string does not end, so no bracket after it can count.
        if (!q) return deepest;
        std::size_t backslashes = 0;
        // An even run of backslashes before the quote consists of escaped backslashes, and the
        // quote ends the string; an odd run escapes the quote. The count stops at p, the start of
        // the part being searched.
        for (const char* b = q; b > p && b[-1] == '\\'; --b) ++backslashes;
        p = q + 1;
        if (backslashes % 2 == 0) break;
      }
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// A value read by simdjson, built into the value nlohmann's parser makes of the same text:
// integers that are not negative are unsigned, negative ones signed, and a key that repeats keeps
// its last value.
void build(simdjson::dom::element e, Json& out) {
  using Type = simdjson::dom::element_type;
  // The unsafe getters are valid because each is called under the case for its own type. Recursion
  // is bounded by the depth limit the parser was given.
  switch (e.type()) {
    case Type::OBJECT: {
      out = Json::object();
      auto& members = out.get_ref<Json::object_t&>();
      const simdjson::dom::object object = e.get_object().value_unsafe();
      // A repeated key finds the existing slot, and build assigns over it, so the later value
      // replaces the earlier one.
      for (simdjson::dom::key_value_pair member : object) build(member.value, members[std::string(member.key)]);
      break;
    }
    case Type::ARRAY: {
      out = Json::array();
      auto& items = out.get_ref<Json::array_t&>();
      const simdjson::dom::array array = e.get_array().value_unsafe();
      // Built in place. The reference stays valid because the recursive call fills the item and
      // does not touch this array.
      for (simdjson::dom::element item : array) build(item, items.emplace_back());
      break;
    }
    case Type::STRING:
      out = std::string(e.get_string().value_unsafe());
      break;
    case Type::INT64: {
      const std::int64_t i = e.get_int64().value_unsafe();
      // simdjson gives INT64 for values that fit a signed integer, even positive ones: 5 arrives
      // here and is stored unsigned, -5 stays signed.
      if (i >= 0) {
        out = static_cast<std::uint64_t>(i);
      } else {
        out = i;
      }
      break;
    }
    case Type::UINT64:
      out = e.get_uint64().value_unsafe();
      break;
    case Type::DOUBLE:
      out = e.get_double().value_unsafe();
      break;
    case Type::BOOL:
      out = e.get_bool().value_unsafe();
      break;
    case Type::NULL_VALUE:
      out = nullptr;
      break;
  }
}

// "-0" as an integer: nlohmann reads a signed 0 where simdjson reads 0 (in a string it is only
// a false alarm).
bool has_negative_zero_integer(std::string_view text) {
  for (std::size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 1)) {
    // A text ending in "-0" is treated as if a blank followed. "-0.5" and "-0e1" are floats and
    // pass; "[-0]" is reported. "1e-0" is reported too, which costs speed but not correctness, as
    // the text then goes to nlohmann.
    const char next = at + 2 < text.size() ? text[at + 2] : ' ';
    if (next != '.' && next != 'e' && next != 'E' && (next < '0' || next > '9')) return true;
  }
  return false;
}

// Texts up to this size are parsed by a parser each thread keeps, into a copy it keeps.
constexpr std::size_t kSmallText = 32768;

// The value through simdjson, which is several times faster than nlohmann's own reader; nothing
// when it does not take the text (nlohmann then says why, or reads what simdjson cannot hold).
std::optional<Json> parse_fast(std::string_view text, std::size_t max_depth) {
  // The parsed elements point into the parser's own memory, which the next parse on this thread
  // reuses. This is sound because build copies the strings and numbers before the function
  // returns.
  thread_local simdjson::dom::parser small_parser;
  thread_local std::string small_copy;
  std::optional<simdjson::dom::parser> large_parser;
  simdjson::dom::parser* parser = &small_parser;
  std::string large_copy;
  std::string* copy = &small_copy;
  // A large text gets a parser and a copy that are freed on return, so one big input does not
  // leave its buffers with the thread.
  if (text.size() > kSmallText) {
    parser = &large_parser.emplace();
    copy = &large_copy;
  }
  if (parser->max_depth() != max_depth || parser->capacity() < text.size()) {
    // The larger of the two sizes is requested, so a change of depth limit alone does not shrink
    // the buffers.
    if (parser->allocate(std::max(text.size(), parser->capacity()), max_depth) != simdjson::SUCCESS) {
      return std::nullopt;
    }
  }
  // simdjson may read past the end of its input by the padding, so that much capacity must exist.
  // The false passed to parse below tells it that the padding is there and no further copy is
  // needed.
  copy->reserve(text.size() + simdjson::SIMDJSON_PADDING);
  copy->assign(text);
  simdjson::dom::element root;
  if (parser->parse(copy->data(), copy->size(), false).get(root) != simdjson::SUCCESS) return std::nullopt;
  Json value;
  build(root, value);
  return value;
}

}  // namespace

// Tries up to three readers in order: simdjson, nlohmann without a callback, nlohmann with one. A
// failure in simdjson sets no error, since a later reader decides whether the text is bad.
std::optional<Json> parse(std::string_view text, const ParseOptions& options, std::string* error) {
  if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) {
    if (!options.allow_bom) {
      if (error) *error = "byte-order mark before the JSON value";
      return std::nullopt;
    }
    text.remove_prefix(3);
  }
  // nlohmann takes a NUL byte for the end of the input and would ignore whatever follows it;
  // JSON text never holds one (inside a string it must be escaped).
  if (text.find('\0') != std::string_view::npos) {
    if (error) *error = "NUL byte in the JSON text";
    return std::nullopt;
  }
  // simdjson does not report repeated keys and loses the sign of an integer "-0", so those cases
  // skip it. So does a depth limit of 0, under which a bare scalar is still accepted further down.
  if (!options.reject_duplicate_keys && options.max_depth > 0 && !has_negative_zero_integer(text)) {
    if (auto value = parse_fast(text, options.max_depth)) return value;
  }
  try {
    // nlohmann would skip a BOM itself; it was handled above, so refuse a second one.
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) {
      throw Refused("byte-order mark before the JSON value");
    }
    // Without limits to enforce on the way, the parser runs without a callback, which is much
    // faster; the result is the same.
    if (!options.reject_duplicate_keys && nesting_depth(text) <= options.max_depth) {
      return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
    }
  } catch (const Refused& e) {
    if (error) *error = e.what();
    return std::nullopt;
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  // Key sets of the objects being read, innermost last (only when duplicates are refused).
  std::vector<std::set<std::string>> keys;
  auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) -> bool {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        // The depth passed in counts the containers already open, so the outermost gets 0. With a
        // limit of 1, "[1]" passes and the inner array of "[[1]]" is refused.
        if (static_cast<std::size_t>(depth) >= options.max_depth) {
          throw Refused("nesting deeper than " + std::to_string(options.max_depth) + " levels");
        }
        // Arrays push no set, so the innermost set belongs to the object whose key comes next.
        if (options.reject_duplicate_keys && event == Json::parse_event_t::object_start) keys.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (options.reject_duplicate_keys && !keys.empty()) keys.pop_back();
        break;
      case Json::parse_event_t::key:
        if (options.reject_duplicate_keys && !keys.empty()) {
          const auto& k = parsed.get_ref<const std::string&>();
          if (!keys.back().insert(k).second) throw Refused("duplicate key \"" + k + "\"");
        }
        break;
      default:
        break;
    }
    // Returning false would drop the value from the result instead of failing the parse.
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true,
                       /*ignore_comments=*/false);
  } catch (const Refused& e) {
    if (error) *error = e.what();
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
  }
  return std::nullopt;
}

void append_string(std::string& out, std::string_view text) {
  write_string(out, text);
}

// These tests must stay in step with the ones parse makes before parse_fast; Document::read relies
// on them to hold the same values as parse.
bool simdjson_first(std::string_view text) {
  return !(text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) &&
         text.find('\0') == std::string_view::npos && !has_negative_zero_integer(text);
}

std::string dump(const Json& value) {
  std::string out;
  write(out, value);
  return out;
}

std::string dump(const OrderedJson& value) {
  std::string out;
  write(out, value);
  return out;
}

// Takes the shortest digits and the exponent from to_chars and places the point itself. No
// terminator is written. The longest result has 25 characters: a sign, "0.", five zeros and 17
// digits.
char* write_double(char* out, double value) {
  auto put = [&out](std::string_view s) {
    std::memcpy(out, s.data(), s.size());
    out += s.size();
  };
  if (!std::isfinite(value)) {
    put("null");
    return out;
  }
  // Handled apart to keep the sign and the ".0" of a zero.
  if (value == 0) {
    put(std::signbit(value) ? "-0.0" : "0.0");
    return out;
  }
  char sci[32];
  auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);  // "-1.2345e+02"
  const char* p = sci;
  if (*p == '-') {
    *out++ = '-';
    ++p;
  }
  char digits[20];
  int n = 0;
  // Collects the digits without the point: 1.2345e+02 gives "12345", n = 5 and, after the exponent
  // is read, exp10 = 2.
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  ++p;
  bool exp_negative = *p == '-';
  int exp10 = 0;
  for (++p; p < r.ptr; ++p) exp10 = exp10 * 10 + (*p - '0');
  if (exp_negative) exp10 = -exp10;
  // Plain notation for 1e-6 <= |x| < 1e21, as JavaScript writes numbers.
  if (exp10 >= 21 || exp10 < -6) {
    *out++ = digits[0];
    // A single digit takes no point: "1e+21", but "1.5e-7".
    if (n > 1) {
      *out++ = '.';
      put(std::string_view(digits + 1, static_cast<std::size_t>(n - 1)));
    }
    *out++ = 'e';
    *out++ = exp10 < 0 ? '-' : '+';
    // to_chars pads nothing, so the "07" of the scientific form comes out as 7. An exponent has at
    // most three digits.
    return std::to_chars(out, out + 4, exp10 < 0 ? -exp10 : exp10).ptr;
  }
  if (exp10 < 0) {
    put("0.");
    // 1.5e-3 has digits "15" and exp10 = -3, so two zeros follow the point: 0.0015.
    for (int i = 0; i < -exp10 - 1; ++i) *out++ = '0';
    put(std::string_view(digits, static_cast<std::size_t>(n)));
  } else if (exp10 + 1 >= n) {
    put(std::string_view(digits, static_cast<std::size_t>(n)));
    // 1.2e3 has digits "12" and exp10 = 3, so 3 + 1 - 2 = 2 zeros are added: 1200.0.
    for (int i = 0; i < exp10 + 1 - n; ++i) *out++ = '0';
    put(".0");
  } else {
    // 123.45 has exp10 = 2, so three digits go before the point and two after.
    put(std::string_view(digits, static_cast<std::size_t>(exp10 + 1)));
    *out++ = '.';
    put(std::string_view(digits + exp10 + 1, static_cast<std::size_t>(n - exp10 - 1)));
  }
  return out;
}

std::string format_double(double value) {
  char buf[kMaxDoubleChars];
  return std::string(buf, write_double(buf, value));
}

std::string plain_decimal(double value) {
  if (!std::isfinite(value)) return "null";
  // Both zeros come out as "0"; the sign of -0.0 is dropped.
  if (value == 0) return "0";
  // Fixed notation can be long: -5e-324 takes 327 characters.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

bool is_integer(const Json& value) {
  // True for signed and unsigned storage alike, despite the name of the nlohmann call; 5.0 is a
  // float and gives false.
  return value.is_number_integer();
}

bool strict_equal(const Json& a, const Json& b) {
  using nlohmann::detail::value_t;
  // Integers come before the type check because the same number may be stored signed in one tree
  // and unsigned in the other.
  if (a.is_number_integer() && b.is_number_integer()) {
    bool an = a.is_number_unsigned() ? false : a.get<std::int64_t>() < 0;
    bool bn = b.is_number_unsigned() ? false : b.get<std::int64_t>() < 0;
    // Signs are compared first, since -1 read as unsigned would equal 18446744073709551615.
    if (an != bn) return false;
    if (an) return a.get<std::int64_t>() == b.get<std::int64_t>();
    return a.get<std::uint64_t>() == b.get<std::uint64_t>();
  }
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case value_t::null:
      return true;
    case value_t::boolean:
      return a.get<bool>() == b.get<bool>();
    case value_t::number_float:
      // Here -0.0 equals 0.0, unlike in identical, and a NaN equals nothing.
      return a.get<double>() == b.get<double>();
    case value_t::string:
      return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!strict_equal(a[i], b[i])) return false;
      }
      return true;
    }
    case value_t::object: {
      if (a.size() != b.size()) return false;
      // Keys are unique within an object, so equal sizes plus each key of a found in b means the
      // key sets match.
      for (auto it = a.begin(); it != a.end(); ++it) {
        auto other = b.find(it.key());
        if (other == b.end() || !strict_equal(it.value(), *other)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

bool identical(const Json& a, const Json& b) {
  // This alone separates a signed 5 from an unsigned 5, which strict_equal treats as equal.
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !identical(*it, *other)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!identical(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_number_float()) {
    const double x = a.get<double>(), y = b.get<double>();
    // == takes -0.0 and 0.0 as equal, so the sign bit is compared as well.
    return x == y && std::signbit(x) == std::signbit(y);
  }
  return a == b;
}

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "the boolean true" : "the boolean false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "the integer " + dump(value);
    case Json::value_t::number_float:
      return "the number " + dump(value);
    case Json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      // The cut is made at 64 bytes and may split a UTF-8 character; dump then writes U+FFFD for
      // the broken bytes. The dots land inside the quotes.
      std::string shown = s.size() > 64 ? s.substr(0, 64) + "..." : s;
      return "the string " + dump(Json(shown));
    }
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

}  // namespace kv::json
