#include "chart_cache/cache_reader.hpp"

#include "core/chart_rules.hpp"
#include "core/text.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace kv::chart_cache {
namespace {

namespace dom = simdjson::dom;
using Status = CacheAnswerText::Status;
using Type = dom::element_type;

// The general reader's nesting limit, so that both refuse the same documents.
constexpr std::size_t kMaxDepth = 128;

// The document's keys in ascending byte order, the order of the normalised text.
enum Field : int {
  kClosedCandles,
  kLastSyncTimeMsc,
  kLogin,
  kNewestClosedTimeMsc,
  kOldestClosedTimeMsc,
  kSchemaVersion,
  kServer,
  kSource,
  kSymbol,
  kSymbolDigits,
  kTerminalIdentity,
  kTimeframe,
  kFieldCount,
};
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "closedCandles", "lastSyncTimeMsc", "login",  "newestClosedTimeMsc", "oldestClosedTimeMsc", "schemaVersion",
    "server",        "source",          "symbol", "symbolDigits",        "terminalIdentity",    "timeframe"};

// An element's value of the type already checked.
template <class T>
T as(dom::element e) {
  T out{};
  if (e.get(out) != simdjson::SUCCESS) return T{};
  return out;
}

int field_of(std::string_view key) {
  for (int i = 0; i < kFieldCount; ++i) {
    if (kFieldNames[static_cast<std::size_t>(i)] == key) return i;
  }
  return -1;
}

// A JSON integer that is not negative.
std::optional<std::uint64_t> count_of(dom::element e) {
  switch (e.type()) {
    case Type::INT64: {
      std::int64_t i = as<std::int64_t>(e);
      if (i < 0) return std::nullopt;
      return static_cast<std::uint64_t>(i);
    }
    case Type::UINT64:
      return as<std::uint64_t>(e);
    default:
      return std::nullopt;
  }
}

std::optional<std::uint64_t> time_of(dom::element e) {
  auto n = count_of(e);
  if (!n || *n < 1 || *n > core::kMaxTimeMsc) return std::nullopt;
  return n;
}

// Any finite number, integers read as the general reader reads them into a double.
std::optional<double> number_of(dom::element e) {
  double d;
  switch (e.type()) {
    case Type::INT64:
      d = static_cast<double>(as<std::int64_t>(e));
      break;
    case Type::UINT64:
      d = static_cast<double>(as<std::uint64_t>(e));
      break;
    case Type::DOUBLE:
      d = as<double>(e);
      break;
    default:
      return std::nullopt;
  }
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<std::string_view> text_of(dom::element e, std::size_t max_bytes) {
  if (e.type() != Type::STRING) return std::nullopt;
  std::string_view s = as<std::string_view>(e);
  if (s.size() > max_bytes || text::is_blank(s) || text::has_control(s)) return std::nullopt;
  return s;
}

void append_count(std::string& out, std::uint64_t n) {
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

void append_text(std::string& out, std::string_view s) {
  out += json::dump(json::Json(std::string(s)));
}

// The raw text of the rows, read beside the parsed document. The text is JSON (the parser took
// it), so a plain scan finds every token; a number whose text already is its normalised form is
// copied as it stands instead of being written again from its value.
class RowText {
 public:
  // Finds the top-level "closedCandles" value of `text`, which has only one; unusable when a key
  // before it is escaped (its text may then name the member differently from how it reads).
  explicit RowText(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) { find_rows(); }
  // For text that holds the member more than once.
  RowText() : p_(nullptr), end_(nullptr) {}

  bool usable() const { return p_ != nullptr; }
  void give_up() { fail(); }

  bool begin_row(bool first) {
    blanks();
    if (!first && !take(',')) return fail(), false;
    blanks();
    if (!take('[')) return fail(), false;
    cell_ = 0;
    return true;
  }
  // The next cell's token.
  std::string_view cell() {
    blanks();
    if (cell_++ > 0 && !take(',')) return fail(), std::string_view();
    blanks();
    const char* start = p_;
    while (p_ < end_ && *p_ != ',' && *p_ != ']' && !blank(*p_)) ++p_;
    return {start, static_cast<std::size_t>(p_ - start)};
  }
  bool end_row() {
    blanks();
    if (!take(']')) return fail(), false;
    return true;
  }

 private:
  void find_rows() {
    blanks();
    if (!take('{')) return fail();
    for (;;) {
      blanks();
      bool escaped = false;
      std::string_view key = string(escaped);
      if (escaped) return fail();
      blanks();
      if (!take(':')) return fail();
      blanks();
      if (key == "closedCandles") break;
      skip_value();
      blanks();
      if (!take(',')) return fail();
    }
    if (!take('[')) return fail();
  }

  static bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  void blanks() {
    while (p_ && p_ < end_ && blank(*p_)) ++p_;
  }
  bool take(char c) {
    if (!p_ || p_ >= end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  void fail() { p_ = nullptr; }
  std::string_view string(bool& escaped) {
    if (!take('"')) return fail(), std::string_view();
    const char* start = p_;
    while (p_ < end_ && *p_ != '"') {
      if (*p_ == '\\') {
        escaped = true;
        ++p_;
      }
      ++p_;
    }
    std::string_view s(start, static_cast<std::size_t>(p_ - start));
    if (!take('"')) fail();
    return s;
  }
  void skip_value() {
    if (!p_ || p_ >= end_) return fail();
    if (*p_ == '"') {
      bool escaped = false;
      string(escaped);
      return;
    }
    if (*p_ != '[' && *p_ != '{') {
      while (p_ < end_ && *p_ != ',' && *p_ != '}' && *p_ != ']' && !blank(*p_)) ++p_;
      return;
    }
    std::size_t depth = 0;
    while (p_ < end_) {
      char c = *p_;
      if (c == '"') {
        bool escaped = false;
        string(escaped);
        if (!p_) return;
        continue;
      }
      ++p_;
      if (c == '[' || c == '{') ++depth;
      if ((c == ']' || c == '}') && --depth == 0) return;
    }
    fail();
  }

  const char* p_;
  const char* end_;
  std::size_t cell_ = 0;
};

enum class Copy { none, as_is, with_point_zero };

// Whether write_double gives a number token's own text back (or the token and ".0", for an
// integer): a plain decimal of at most 15 significant digits reads as the double whose shortest
// text is those digits, so where the token is written as write_double writes (no exponent, no
// trailing zero in the fraction, plain notation from 1e-6 up), the value's text is the token.
Copy copy_form(std::string_view token) {
  const std::size_t n = token.size();
  std::size_t i = token.starts_with('-') ? 1 : 0;
  const std::size_t int_start = i;
  while (i < n && token[i] >= '0' && token[i] <= '9') ++i;
  const std::size_t int_len = i - int_start;
  if (int_len == 0) return Copy::none;
  if (i == n) {
    // -0 reads as the integer 0, whose double is +0.
    if (int_start == 1 && token[1] == '0') return Copy::none;
    return int_len <= 15 ? Copy::with_point_zero : Copy::none;
  }
  if (token[i] != '.') return Copy::none;
  const std::size_t frac_start = ++i;
  while (i < n && token[i] >= '0' && token[i] <= '9') ++i;
  const std::size_t frac_len = n - frac_start;
  if (i != n || frac_len == 0) return Copy::none;
  if (frac_len == 1 && token[frac_start] == '0') return int_len <= 15 ? Copy::as_is : Copy::none;
  if (token[n - 1] == '0') return Copy::none;
  if (token[int_start] != '0') return int_len + frac_len <= 15 ? Copy::as_is : Copy::none;
  std::size_t zeros = 0;
  while (token[frac_start + zeros] == '0') ++zeros;
  return zeros <= 5 && frac_len - zeros <= 15 ? Copy::as_is : Copy::none;
}

// A price or volume: its token when that is its normalised text, else written from its value.
char* write_number(char* out, double value, std::string_view token) {
  switch (token.empty() ? Copy::none : copy_form(token)) {
    case Copy::as_is:
      std::memcpy(out, token.data(), token.size());
      return out + token.size();
    case Copy::with_point_zero:
      std::memcpy(out, token.data(), token.size());
      std::memcpy(out + token.size(), ".0", 2);
      return out + token.size() + 2;
    case Copy::none:
      break;
  }
  return json::write_double(out, value);
}

// Validates the rows and writes them, normalised, at the end of `out`. False at the first row that
// breaks a rule. `raw` follows the rows' text when it is usable.
bool write_rows(std::string& out, dom::array rows, std::size_t width, std::uint64_t oldest, std::uint64_t newest,
                RowText& raw) {
  const std::size_t count = rows.size();
  if (count == 0 || count > kCacheMaxRows) return false;
  // One row is at most seven numbers and their separators.
  char buf[8 * json::kMaxDoubleChars];
  std::uint64_t previous = 0;
  bool first = true;
  std::string_view tokens[7];
  for (dom::element row_value : rows) {
    if (row_value.type() != Type::ARRAY) return false;
    dom::array cells = as<dom::array>(row_value);
    if (cells.size() != width) return false;
    if (raw.usable() && raw.begin_row(first)) {
      for (std::size_t k = 0; k < width; ++k) tokens[k] = raw.cell();
      if (!raw.end_row()) tokens[0] = {};
    }
    if (!raw.usable()) std::fill(std::begin(tokens), std::end(tokens), std::string_view());
    auto cell = cells.begin();
    auto t = time_of(*cell);
    if (!t || *t <= previous) return false;
    if (first && *t != oldest) return false;
    previous = *t;
    double prices[4];
    for (double& p : prices) {
      auto v = number_of(*++cell);
      if (!v) return false;
      p = *v;
    }
    const double open = prices[0], high = prices[1], low = prices[2], close = prices[3];
    if (low > std::min(open, close) || high < std::max(open, close)) return false;

    char* end = buf;
    if (!first) *end++ = ',';
    *end++ = '[';
    char* time_text = end;
    end = std::to_chars(end, end + 24, *t).ptr;
    // The time's text is its decimal digits: a row whose text says otherwise is not this row.
    if (!tokens[0].empty() && tokens[0] != std::string_view(time_text, static_cast<std::size_t>(end - time_text))) {
      raw.give_up();
      std::fill(std::begin(tokens), std::end(tokens), std::string_view());
    }
    for (std::size_t k = 0; k < 4; ++k) {
      *end++ = ',';
      end = write_number(end, prices[k], tokens[k + 1]);
    }
    for (std::size_t k = 0; k < 2; ++k) {
      *end++ = ',';
      if (width == 5) {
        std::memcpy(end, "null", 4);
        end += 4;
        continue;
      }
      dom::element v = *++cell;
      if (v.type() == Type::NULL_VALUE) {
        std::memcpy(end, "null", 4);
        end += 4;
        continue;
      }
      auto volume = number_of(v);
      // -0 is not below 0.
      if (!volume || *volume < 0) return false;
      end = write_number(end, *volume, tokens[k + 5]);
    }
    *end++ = ']';
    out.append(buf, end);
    first = false;
  }
  return previous == newest;
}

}  // namespace

CacheAnswerText read_cache_answer(const std::string& bytes, const ChartCacheKey& key) {
  const CacheAnswerText invalid{Status::invalid, {}};
  // Byte-order marks are refused, as by every reader of the host.
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) return invalid;

  dom::parser parser;
  if (parser.allocate(std::max<std::size_t>(bytes.size(), 1), kMaxDepth) != simdjson::SUCCESS) {
    return {Status::general, {}};
  }
  dom::element root;
  simdjson::padded_string_view view(bytes.data(), bytes.size(), bytes.capacity());
  if (auto error = parser.parse(view).get(root)) {
    // simdjson holds integers in 64 bits; the general reader reads longer ones as floats.
    if (error == simdjson::NUMBER_ERROR) return {Status::general, {}};
    return invalid;
  }
  if (root.type() != Type::OBJECT) return invalid;

  // A repeated key keeps its last value, as in the general reader.
  std::array<dom::element, kFieldCount> fields;
  std::array<int, kFieldCount> seen{};
  for (dom::key_value_pair member : as<dom::object>(root)) {
    int f = field_of(member.key);
    if (f < 0) return invalid;  // a thirteenth key
    fields[static_cast<std::size_t>(f)] = member.value;
    ++seen[static_cast<std::size_t>(f)];
  }
  if (!std::all_of(seen.begin(), seen.end(), [](int s) { return s > 0; })) return invalid;

  auto version = count_of(fields[kSchemaVersion]);
  if (!version || (*version != 1 && *version != 2)) return invalid;
  auto source = fields[kSource];
  if (source.type() != Type::STRING || as<std::string_view>(source) != kCacheSource) return invalid;
  auto terminal = text_of(fields[kTerminalIdentity], kIdentityTextMaxBytes);
  auto server = text_of(fields[kServer], kIdentityTextMaxBytes);
  auto login = count_of(fields[kLogin]);
  auto symbol = text_of(fields[kSymbol], kSymbolMaxBytes);
  auto timeframe = fields[kTimeframe];
  if (!terminal || !server || !login || *login < 1 || *login > core::kMaxSafeInteger || !symbol ||
      timeframe.type() != Type::STRING || !core::is_mt5_timeframe(as<std::string_view>(timeframe))) {
    return invalid;
  }
  // Only the file of this very key is a hit.
  if (*terminal != key.terminal_identity || *server != key.server || *login != key.login || *symbol != key.symbol ||
      as<std::string_view>(timeframe) != key.timeframe) {
    return invalid;
  }
  auto digits = count_of(fields[kSymbolDigits]);
  if (!digits || *digits > 10) return invalid;
  auto last_sync = time_of(fields[kLastSyncTimeMsc]);
  auto oldest = time_of(fields[kOldestClosedTimeMsc]);
  auto newest = time_of(fields[kNewestClosedTimeMsc]);
  if (!last_sync || !oldest || !newest) return invalid;
  if (fields[kClosedCandles].type() != Type::ARRAY) return invalid;

  CacheAnswerText hit{Status::hit, {}};
  std::string& out = hit.text;
  // Normalised text is as long as the file's when the file was written by this host (version 2).
  out.reserve(bytes.size() + (*version == 1 ? 10 * as<dom::array>(fields[kClosedCandles]).size() : 0) + 64);
  out += "{\"cache\":{\"closedCandles\":[";
  RowText raw = seen[kClosedCandles] == 1 ? RowText(bytes) : RowText();
  if (!write_rows(out, as<dom::array>(fields[kClosedCandles]), *version == 1 ? 5 : 7, *oldest, *newest, raw)) {
    return invalid;
  }
  out += "],\"lastSyncTimeMsc\":";
  append_count(out, *last_sync);
  out += ",\"login\":";
  append_count(out, *login);
  out += ",\"newestClosedTimeMsc\":";
  append_count(out, *newest);
  out += ",\"oldestClosedTimeMsc\":";
  append_count(out, *oldest);
  out += ",\"schemaVersion\":2,\"server\":";
  append_text(out, *server);
  out += ",\"source\":";
  append_text(out, kCacheSource);
  out += ",\"symbol\":";
  append_text(out, *symbol);
  out += ",\"symbolDigits\":";
  append_count(out, *digits);
  out += ",\"terminalIdentity\":";
  append_text(out, *terminal);
  out += ",\"timeframe\":";
  append_text(out, as<std::string_view>(timeframe));
  out += "},\"status\":\"hit\"}";
  return hit;
}

CacheAnswerText read_cache_answer_general(const std::string& bytes, const ChartCacheKey& key) {
  // The reader refuses a byte-order mark, malformed UTF-8 and anything but white space after the value.
  auto value = json::parse(bytes);
  if (!value) return {Status::invalid, {}};
  auto check = validate_cache_document(*value);
  if (!check.document || check.document->key != key) return {Status::invalid, {}};
  value.reset();
  return {Status::hit, "{\"cache\":" + cache_document_text(*check.document) + ",\"status\":\"hit\"}"};
}

}  // namespace kv::chart_cache
