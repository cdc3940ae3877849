/*
 * Checks parsed JSON against the cache file's rules, turns it into a ChartCacheDocument and writes
 * that document back as one fixed text. The key's five fields also decide the file's name, so the
 * same key leads to the same file. Validation accepts schema versions 1 and 2, but the writer
 * produces version 2 only. read_cache_answer_general runs the two in sequence, whereas
 * read_cache_answer repeats the rules and the text layout in its own code, so a change to either
 * has to be made in both places.
 */
#include "chart_cache/cache_file.hpp"

#include "core/chart_rules.hpp"
#include "core/hash.hpp"
#include "core/text.hpp"
#include "platform/paths.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kv::chart_cache {
namespace {

using json::Json;

// A different start value and an added suffix set the second hash apart from the first. Changing
// either constant renames every cache file, and files already on disk are no longer found.
constexpr std::uint64_t kSecondHashBasis = 0x6c62272e07bb0142ull;
constexpr std::string_view kSecondHashSuffix = "|chart-cache|v1";

// A JSON integer (no fraction, no exponent) that is not negative.
std::optional<std::uint64_t> json_count(const Json& v) {
  // The unsigned test comes first because is_number_integer is true for unsigned values too, and
  // one above the int64 range would turn negative in the branch below.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i >= 0) return static_cast<std::uint64_t>(i);
  }
  return std::nullopt;
}

std::optional<double> finite_number(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  double d = v.get<double>();
  // NaN has to stop here: comparisons with it are false, so it would pass the high and low checks
  // on a candle.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

const Json* member(const Json& object, const char* name) {
  auto it = object.find(name);
  // The pointer is borrowed from the object and lasts only as long as it does. A member holding
  // null gives a valid pointer, so null here means absent.
  return it == object.end() ? nullptr : &*it;
}

bool passes_text_rule(std::string_view s, std::size_t max_bytes) {
  return s.size() <= max_bytes && !text::is_blank(s) && !text::has_control(s);
}

std::optional<std::string> read_text(const Json& object, const char* name, std::size_t max_bytes) {
  const Json* v = member(object, name);
  if (!v || !v->is_string()) return std::nullopt;
  const auto& s = v->get_ref<const std::string&>();
  if (!passes_text_rule(s, max_bytes)) return std::nullopt;
  return s;
}

void append_count(std::string& out, std::uint64_t n) {
  // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and its error code
  // needs no check.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

void append_string(std::string& out, const std::string& s) {
  // The JSON writer adds the quotes and escapes what needs escaping inside the text.
  out += json::dump(Json(s));
}

// One row's text at `out`; a row is at most 7 numbers of kMaxDoubleChars and the separators.
constexpr std::size_t kMaxRowChars = 8 * json::kMaxDoubleChars;

// Nothing here checks for space, so the caller must supply a buffer of kMaxRowChars. A row with
// time 1000, prices 1.5, 2, 1, 1.25, no tick volume and real volume 3 becomes
// [1000,1.5,2.0,1.0,1.25,null,3.0].
char* write_row(char* out, const CacheRow& row) {
  *out++ = '[';
  out = std::to_chars(out, out + 24, row.t).ptr;
  for (double p : {row.open, row.high, row.low, row.close}) {
    *out++ = ',';
    out = json::write_double(out, p);
  }
  for (const Volume& v : {row.tick_volume, row.real_volume}) {
    *out++ = ',';
    if (v) {
      out = json::write_double(out, *v);
    } else {
      std::memcpy(out, "null", 4);
      out += 4;
    }
  }
  *out++ = ']';
  return out;
}

DocumentCheck invalid() {
  return {std::nullopt, "cache_file_invalid"};
}

}  // namespace

std::optional<std::filesystem::path> chart_cache_dir(const std::string& identifier) {
  if (identifier.empty()) return std::nullopt;
  auto root = platform::roaming_root(identifier);
  // A relative root would place the cache under whatever the working directory happens to be.
  if (!root.is_absolute()) return std::nullopt;
  return root / "chart-cache" / "v1";
}

std::optional<std::string> read_identity_text(const Json& object, const char* name) {
  return read_text(object, name, kIdentityTextMaxBytes);
}

std::optional<ChartCacheKey> parse_cache_key(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  ChartCacheKey key;
  auto terminal = read_identity_text(value, "terminalIdentity");
  if (!terminal) return std::nullopt;
  key.terminal_identity = std::move(*terminal);
  auto server = read_identity_text(value, "server");
  if (!server) return std::nullopt;
  key.server = std::move(*server);
  const Json* login = member(value, "login");
  auto n = login ? json_count(*login) : std::nullopt;
  if (!n || *n < 1 || *n > core::kMaxSafeInteger) return std::nullopt;
  key.login = *n;
  auto symbol = read_text(value, "symbol", kSymbolMaxBytes);
  if (!symbol) return std::nullopt;
  key.symbol = std::move(*symbol);
  const Json* timeframe = member(value, "timeframe");
  if (!timeframe || !timeframe->is_string() || !core::is_mt5_timeframe(timeframe->get_ref<const std::string&>())) {
    return std::nullopt;
  }
  key.timeframe = timeframe->get<std::string>();
  return key;
}

std::string cache_file_name(const ChartCacheKey& key) {
  // JSON quoting keeps neighbouring fields apart: "ab","c" and "a","bc" give different text. The
  // order of the fields is part of the file name.
  std::string s = json::dump(Json::array({key.terminal_identity, key.server, key.login, key.symbol, key.timeframe}));
  std::uint64_t h1 = core::fnv1a64(s);
  std::uint64_t h2 = core::fnv1a64(s + std::string(kSecondHashSuffix), kSecondHashBasis);
  static const char* hex = "0123456789abcdef";
  std::string name(32, '0');
  for (int i = 0; i < 16; ++i) {
    // Digits are filled from the right, four bits at a time: for h1 = 0x1f, i = 0 puts f at index
    // 15 and i = 1 puts 1 at index 14. Leading zeros stay, so the name keeps its length.
    name[15 - i] = hex[(h1 >> (4 * i)) & 15];
    name[31 - i] = hex[(h2 >> (4 * i)) & 15];
  }
  return name + ".json";
}

std::optional<std::uint64_t> read_cache_time(const Json& object, const char* name) {
  const Json* v = member(object, name);
  auto n = v ? json_count(*v) : std::nullopt;
  if (!n || *n < 1 || *n > core::kMaxTimeMsc) return std::nullopt;
  return n;
}

std::optional<Volume> read_cache_volume(const Json& element) {
  // The outer optional says whether the element is acceptable, the inner one whether the volume is
  // known. Returning std::nullopt here would reject the row instead.
  if (element.is_null()) return std::optional<Volume>(std::in_place);  // a valid null
  auto d = finite_number(element);
  if (!d || *d < 0) return std::nullopt;
  return std::optional<Volume>(std::in_place, *d);
}

DocumentCheck validate_cache_document(const Json& value) {
  if (!value.is_object()) return invalid();
  const Json* version_value = member(value, "schemaVersion");
  auto version = version_value ? json_count(*version_value) : std::nullopt;
  // The version is judged before the other members, so a document of another schema gets its own
  // error rather than being called invalid. A missing or non-integer version ends here too.
  if (!version || (*version != 1 && *version != 2)) return {std::nullopt, "cache_schema_unsupported"};
  // Version 1 rows hold the time and four prices; version 2 adds the two volumes.
  const std::size_t width = *version == 1 ? 5 : 7;

  // Twelve is the number of members the checks here require: version, source, five key fields,
  // digits, three times and the candles. With each required, an exact count leaves no room for an
  // unknown one.
  if (value.size() != 12) return invalid();
  const Json* source = member(value, "source");
  if (!source || !source->is_string() || source->get_ref<const std::string&>() != kCacheSource) return invalid();

  ChartCacheDocument doc;
  auto key = parse_cache_key(value);
  if (!key) return invalid();
  doc.key = std::move(*key);

  const Json* digits = member(value, "symbolDigits");
  auto d = digits ? json_count(*digits) : std::nullopt;
  if (!d || *d > 10) return invalid();
  doc.symbol_digits = *d;

  auto last_sync = read_cache_time(value, "lastSyncTimeMsc");
  if (!last_sync) return invalid();
  auto oldest = read_cache_time(value, "oldestClosedTimeMsc");
  if (!oldest) return invalid();
  auto newest = read_cache_time(value, "newestClosedTimeMsc");
  if (!newest) return invalid();
  doc.last_sync_time_msc = *last_sync;
  doc.oldest_closed_time_msc = *oldest;
  doc.newest_closed_time_msc = *newest;

  const Json* candles = member(value, "closedCandles");
  if (!candles || !candles->is_array()) return invalid();
  const auto& rows = candles->get_ref<const Json::array_t&>();
  // Refusing an empty array also makes front() and back() valid further down.
  if (rows.empty() || rows.size() > kCacheMaxRows) return invalid();

  doc.closed_candles.reserve(rows.size());
  std::uint64_t previous = 0;
  for (const Json& row_value : rows) {
    if (!row_value.is_array()) return invalid();
    const auto& cells = row_value.get_ref<const Json::array_t&>();
    if (cells.size() != width) return invalid();
    CacheRow row;
    auto t = json_count(cells[0]);
    // Times must rise strictly, so 1000, 2000, 2000 fails at the third row. Starting previous at 0
    // lets any valid first time through.
    if (!t || *t < 1 || *t > core::kMaxTimeMsc || *t <= previous) return invalid();
    row.t = previous = *t;
    double* prices[] = {&row.open, &row.high, &row.low, &row.close};
    for (std::size_t i = 0; i < 4; ++i) {
      auto p = finite_number(cells[i + 1]);
      if (!p) return invalid();
      *prices[i] = *p;
    }
    // The low may not lie above the candle's body nor the high below it: with open 1.2 and close
    // 1.1, a low of 1.15 is refused because it exceeds 1.1.
    if (row.low > std::min(row.open, row.close) || row.high < std::max(row.open, row.close)) return invalid();
    // Version 1 rows skip this and keep both volumes null, which is how they are later written.
    if (width == 7) {
      auto tick = read_cache_volume(cells[5]);
      if (!tick) return invalid();
      auto real = read_cache_volume(cells[6]);
      if (!real) return invalid();
      row.tick_volume = *tick;
      row.real_volume = *real;
    }
    doc.closed_candles.push_back(row);
  }
  // As the times rise strictly, matching the first and last rows is enough to place all others
  // between the two stated bounds.
  if (doc.closed_candles.front().t != doc.oldest_closed_time_msc ||
      doc.closed_candles.back().t != doc.newest_closed_time_msc) {
    return invalid();
  }
  return {std::move(doc), {}};
}

std::string cache_document_text(const ChartCacheDocument& doc) {
  std::string out;
  // A row is rarely longer than 120 bytes; one reservation keeps the writer to a single pass.
  out.reserve(256 + doc.key.terminal_identity.size() + doc.key.server.size() + doc.closed_candles.size() * 120);
  // The keys are written by hand in their sorted order, so a new one must go in at its sorted
  // place and be counted in validate_cache_document.
  out += "{\"closedCandles\":[";
  char buf[kMaxRowChars];
  for (std::size_t i = 0; i < doc.closed_candles.size(); ++i) {
    char* end = buf;
    // The separator goes into the same buffer ahead of the row, so each row costs one append.
    if (i > 0) *end++ = ',';
    end = write_row(end, doc.closed_candles[i]);
    out.append(buf, end);
  }
  out += "],\"lastSyncTimeMsc\":";
  append_count(out, doc.last_sync_time_msc);
  out += ",\"login\":";
  append_count(out, doc.key.login);
  out += ",\"newestClosedTimeMsc\":";
  append_count(out, doc.newest_closed_time_msc);
  out += ",\"oldestClosedTimeMsc\":";
  append_count(out, doc.oldest_closed_time_msc);
  // The version is fixed because write_row emits seven cells even for a document read as version
  // 1.
  out += ",\"schemaVersion\":2,\"server\":";
  append_string(out, doc.key.server);
  out += ",\"source\":";
  append_string(out, std::string(kCacheSource));
  out += ",\"symbol\":";
  append_string(out, doc.key.symbol);
  out += ",\"symbolDigits\":";
  append_count(out, doc.symbol_digits);
  out += ",\"terminalIdentity\":";
  append_string(out, doc.key.terminal_identity);
  out += ",\"timeframe\":";
  append_string(out, doc.key.timeframe);
  out += "}";
  return out;
}

}  // namespace kv::chart_cache
