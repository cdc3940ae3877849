/*
 * Turns the JSON of a script's reply into checked values and back. A reader gives up at the first
 * field that is out of form, so a caller never receives a partly filled TradeResult. Both result
 * forms go through read_result, which differs only in whether it demands the amounts. The echo
 * functions compare a field with what was requested; check_trade_identity also applies them to the
 * request's own context.
 */
#include "session/trade_reply.hpp"

#include "core/text.hpp"
#include "session/json_values.hpp"
#include "session/trade_frame.hpp"

#include <cmath>

namespace kv::session {

using json::Json;

std::optional<std::uint64_t> read_exact_count(const Json& value, std::uint64_t min) {
  return integer_within(&value, min, kMaxSafeInteger);
}

Json count_or_null(const Json& reply, std::string_view key, std::uint64_t min) {
  const Json* v = reply_field(reply, key);
  // Missing, of the wrong type and out of range all end as null: with min 1, an "order" of 0
  // becomes null while 7 stays 7.
  auto n = v ? read_exact_count(*v, min) : std::nullopt;
  return n ? Json(*n) : Json();
}

std::optional<double> read_finite_number(const Json& value) {
  return finite_number(&value);
}

bool is_printable_text(const Json& value) {
  if (!value.is_string()) return false;
  const auto& s = value.get_ref<const std::string&>();
  // The limit is in bytes, so text in two-byte characters may hold 64 of them.
  return !s.empty() && s.size() <= 128 && text::is_valid_utf8(s) && !text::has_control(s);
}

bool is_side(const Json& value) {
  return value.is_string() &&
         (value.get_ref<const std::string&>() == "buy" || value.get_ref<const std::string&>() == "sell");
}

const Json* reply_field(const Json& reply, std::string_view key) {
  return member(reply, key);
}

namespace {

std::optional<TradeResult> read_result(const Json& value, bool amounts) {
  if (!value.is_object()) return std::nullopt;
  TradeResult r;
  r.has_amounts = amounts;
  // The pointers and the key names are matched by index, so both arrays must keep the same order;
  // swapping one alone would store the order number as the deal.
  std::uint64_t* counts[] = {&r.retcode, &r.order, &r.deal};
  const char* count_keys[] = {"retcode", "order", "deal"};
  for (int i = 0; i < 3; ++i) {
    const Json* v = reply_field(value, count_keys[i]);
    auto n = v ? read_exact_count(*v) : std::nullopt;
    if (!n) return std::nullopt;
    *counts[i] = *n;
  }
  if (amounts) {
    double* numbers[] = {&r.volume, &r.price};
    const char* number_keys[] = {"volume", "price"};
    for (int i = 0; i < 2; ++i) {
      const Json* v = reply_field(value, number_keys[i]);
      auto d = v ? read_finite_number(*v) : std::nullopt;
      // One bad amount refuses the whole result: 0 is accepted, -0.1 is not.
      if (!d || *d < 0) return std::nullopt;
      *numbers[i] = *d;
    }
  }
  const Json* comment = reply_field(value, "comment");
  if (!comment || !comment->is_string()) return std::nullopt;
  const auto& c = comment->get_ref<const std::string&>();
  // is_printable_text cannot be used here because it refuses the empty string, which is a valid
  // comment.
  if (c.size() > 128 || !text::is_valid_utf8(c) || text::has_control(c)) return std::nullopt;
  r.comment = c;
  return r;
}

}  // namespace

std::optional<TradeResult> read_trade_result(const Json& value) {
  return read_result(value, true);
}

std::optional<TradeResult> read_reduced_trade_result(const Json& value) {
  return read_result(value, false);
}

Json trade_result_json(const TradeResult& r) {
  Json out = Json::object();
  out["retcode"] = r.retcode;
  out["order"] = r.order;
  out["deal"] = r.deal;
  out["comment"] = r.comment;
  // The reduced form leaves both keys out; writing them would present the default 0 as a real
  // volume and price.
  if (r.has_amounts) {
    out["volume"] = r.volume;
    out["price"] = r.price;
  }
  return out;
}

Json trade_result_json(const std::optional<TradeResult>& r) {
  return r ? trade_result_json(*r) : Json();
}

// Three outcomes: no "result" key or an unreadable one gives an empty outer optional, a null gives
// a filled outer with an empty inner, and a readable object fills both.
std::optional<std::optional<TradeResult>> read_result_key(const Json& reply, bool reduced) {
  const Json* v = reply_field(reply, "result");
  if (!v) return std::nullopt;
  // The explicit inner type matters: returning std::nullopt here would empty the outer optional
  // and turn "no result" into "unusable reply".
  if (v->is_null()) return std::optional<TradeResult>();
  auto r = reduced ? read_reduced_trade_result(*v) : read_trade_result(*v);
  if (!r) return std::nullopt;
  return std::optional<TradeResult>(std::move(*r));
}

bool echo_text(const Json& reply, std::string_view key, std::string_view expected) {
  const Json* v = reply_field(reply, key);
  return v && v->is_string() && v->get_ref<const std::string&>() == expected;
}

// The literal's type does not matter: both 1 and 1.0 match an expected 1.0, because the value is
// converted to double first.
bool echo_number(const Json& reply, std::string_view key, double expected) {
  const Json* v = reply_field(reply, key);
  return v && v->is_number() && v->get<double>() == expected;
}

// Stricter than echo_number: 5.0 does not match 5. The sign is tested before the cast because -1
// would otherwise turn into 2^64 - 1 and could match a huge expected value.
bool echo_count(const Json& reply, std::string_view key, std::uint64_t expected) {
  const Json* v = reply_field(reply, key);
  if (!v || !v->is_number_integer()) return false;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>() == expected;
  auto n = v->get<std::int64_t>();
  return n >= 0 && static_cast<std::uint64_t>(n) == expected;
}

bool echo_context(const Json& reply, const Json& context) {
  const Json* v = reply_field(reply, "context");
  return v && json::strict_equal(*v, context);
}

Json optional_json(const std::optional<double>& value) {
  return value ? Json(*value) : Json();
}

Json optional_json(const std::optional<std::uint64_t>& value) {
  return value ? Json(*value) : Json();
}

bool level_in_range(double value) {
  return std::isfinite(value) && value >= 0 && value <= kMaxLevel;
}

// -0.0 == 0 holds, so both zeros come out as 0.0 and no minus sign reaches the output; other
// values pass unchanged, NaN included.
double plain_zero(double value) {
  return value == 0 ? 0.0 : value;
}

}  // namespace kv::session
