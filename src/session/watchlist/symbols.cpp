/*
 * Reads the symbol list and checks the reply before it becomes the answer. begin_chart_symbols
 * builds the invocation and pairs the read with symbols_answer as the step that handles its reply;
 * read_chart_symbols runs the resulting body through s.blocking. symbols_answer checks the
 * timeframes first, then the account identity, then the symbols and the read time, so with several
 * faults the earliest check decides the error code.
 */
#include "session/watchlist/symbols.hpp"

#include "core/text.hpp"
#include "session/account_context.hpp"
#include "session/chart/read_frame.hpp"
#include "session/chart/records.hpp"
#include "session/json_values.hpp"

#include <algorithm>

namespace kv::session {

using json::Json;

namespace {

constexpr const char* kIntegerKeys[] = {"tradeMode", "orderMode", "executionMode", "fillingMode", "digits"};
constexpr const char* kNumberKeys[] = {"point",         "tickSize",  "tickValue", "tickValueProfit",
                                       "tickValueLoss", "volumeMin", "volumeMax", "volumeStep",
                                       "bid",           "ask"};
constexpr const char* kStatuses[] = {"unknown", "no_tick", "available", "close_only", "market_closed", "not_tradeable"};

bool boolean(const Json* v) {
  return v && v->is_boolean();
}

// Each field is looked up and tested in turn, and extra keys do not matter. The text limits are in
// bytes; a description may be empty, but a name may not be blank.
bool record_valid(const Json& record) {
  if (!record.is_object()) return false;
  const std::string* name = text_of(member(record, "name"));
  if (!name || name->size() > 256 || text::is_blank(*name) || text::has_control(*name)) return false;
  const std::string* description = text_of(member(record, "description"));
  if (!description || description->size() > 4096) return false;
  if (!boolean(member(record, "visible")) || !boolean(member(record, "selected"))) return false;
  // The key must be present although its value may be null: "digits": null passes, a record
  // without "digits" fails. The number keys and tickTime below follow the same rule.
  for (const char* key : kIntegerKeys) {
    const Json* v = member(record, key);
    if (!v || (!v->is_null() && !json_signed(v))) return false;
  }
  for (const char* key : kNumberKeys) {
    const Json* v = member(record, key);
    if (!v || (!v->is_null() && !finite_number(v))) return false;
  }
  const Json* tick_time = member(record, "tickTime");
  // 0 is refused, so a record without a tick time has to say null.
  if (!tick_time || (!tick_time->is_null() && !integer_in(tick_time, 1, kMaxSafeInteger))) return false;
  const std::string* status = text_of(member(record, "status"));
  return status && std::find_if(std::begin(kStatuses), std::end(kStatuses),
                                [&](const char* s) { return *status == s; }) != std::end(kStatuses);
}

}  // namespace

// An empty array is valid, and a single bad record refuses the whole list.
bool validate_symbol_records(const Json& records) {
  return records.is_array() && std::all_of(records.begin(), records.end(), record_valid);
}

Result<Json> symbols_answer(Json& answer, const Json& context) {
  // contains() comes first because operator[] on a mutable object would insert a missing key. A
  // pointer is kept instead of a copy so that the identity can be moved into the result at the
  // end.
  Json* identity = answer.is_object() && answer.contains("identity") ? &answer["identity"] : nullptr;
  const Json* timeframes = identity ? member(*identity, "supportedTimeframes") : nullptr;
  if (!timeframes || !timeframes->is_array()) return Error{"timeframe_capability_missing"};
  // An empty list passes; one entry that is not a known timeframe refuses the answer.
  for (const Json& code : *timeframes) {
    const std::string* text = text_of(&code);
    if (!text || !is_timeframe(*text)) return Error{"timeframe_capability_invalid"};
  }
  auto projection = project_account_context(context);
  if (!projection) return Error{projection.error()};
  if (!identity_matches(*identity, *projection)) return Error{"account_identity_mismatch"};
  const Error invalid{"watchlist_invalid"};
  Json* symbols = answer.contains("symbols") ? &answer["symbols"] : nullptr;
  // The size is compared before the records are walked, so an oversized list is refused without
  // checking its records.
  if (!symbols || !symbols->is_array() || symbols->size() > kMaxSymbolRecords || !validate_symbol_records(*symbols)) {
    return invalid;
  }
  if (!integer_in(member(answer, "readTimeMsc"), 1, kMaxSafeInteger)) return invalid;
  // Built only after every check, because it moves identity and symbols out of `answer`, which the
  // caller must not read for them afterwards. The context is the request's own, not one taken from
  // the reply.
  return Json{{"ok", true},
              {"tradingAllowed", false},
              {"context", context},
              {"identity", std::move(*identity)},
              {"symbols", std::move(*symbols)},
              {"readTimeMsc", answer["readTimeMsc"]}};
}

Result<MarketReadBody> begin_chart_symbols(const SessionServices& s, const Json& context) {
  auto invocation = symbols_invocation(context);
  if (!invocation) return Error{invocation.error()};
  // The context is captured by value because the lambda is used after this function has returned,
  // when the reference may no longer be valid.
  return begin_market_read(s, context, std::move(*invocation),
                           [context](Json& answer) { return symbols_answer(answer, context); });
}

Result<Json> read_chart_symbols(const SessionServices& s, const Json& context) {
  auto body = begin_chart_symbols(s, context);
  if (!body) return Error{body.error()};
  return s.blocking(*body);
}

}  // namespace kv::session
