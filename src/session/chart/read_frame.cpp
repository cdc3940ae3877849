/*
 * Carries a market read from its arguments to a guarded connector request, and holds the checks
 * that tie an answer to the account and chart asked for. An invocation is a positional argument
 * list, which the blocking body later translates back into an op with named parameters. Admission
 * and the first context check happen before the body exists; the body asks, shapes the answer,
 * checks the context again and releases the reader. The argument order is therefore shared between
 * the functions that build the list and the one that reads it.
 */
#include "session/chart/read_frame.hpp"

#include "core/text.hpp"
#include "session/account_context.hpp"
#include "session/chart/records.hpp"
#include "session/json_values.hpp"
#include "session/launch.hpp"

#include <charconv>

namespace kv::session {

using json::Json;

namespace {

// Counted in bytes, not characters; a symbol of exactly 256 bytes passes.
constexpr std::size_t kMaxSymbolBytes = 256;

// Digits only, one leading "+" allowed.
std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Catches a lone "+" as well as empty text, since the sign has been removed by now.
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only a value too large can still fail here: 18446744073709551615 is read, and one more gives
  // none.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The context fields that become the first three arguments of a chart or tick invocation.
struct ChartContext {
  std::string terminal_path;
  std::uint64_t login = 0;
  std::string server;
};

Result<ChartContext> chart_context(const Json& context) {
  const Error invalid{"account_context_invalid"};
  const std::string* path = text_of(member(context, "terminalPath"));
  if (!path) return invalid;
  auto login = json_unsigned(member(context, "login"));
  if (!login) return invalid;
  const std::string* server = text_of(member(context, "server"));
  if (!server) return invalid;
  return ChartContext{*path, *login, *server};
}

}  // namespace

Status validate_chart_input(const std::string& symbol, const std::string& timeframe, std::uint64_t generation,
                            std::optional<std::uint64_t> cursor) {
  if (symbol.size() > kMaxSymbolBytes || text::is_blank(symbol) || text::has_control(symbol) ||
      !is_timeframe(timeframe)) {
    return Error{"chart_input_invalid"};
  }
  // Generation 0, the default of ChartRead, is refused.
  if (generation < 1 || generation > kMaxSafeInteger) return Error{"session_generation_invalid"};
  // A cursor of 0 passes; the answer check later treats it as no cursor.
  if (cursor && *cursor > kMaxTimeMsc) return Error{"history_cursor_invalid"};
  return {};
}

// The positions matter to read_request_from_invocation: 0 path, 1 login, 2 server, 3 symbol, 4
// timeframe, 5 generation, and 6 the cursor if there is one.
Result<ConnectorInvocation> chart_invocation(const Json& context, const std::string& symbol,
                                             const std::string& timeframe, std::uint64_t generation,
                                             std::optional<std::uint64_t> cursor) {
  auto c = chart_context(context);
  if (!c) return Error{c.error()};
  ConnectorInvocation invocation{
      kChartScript,
      {c->terminal_path, std::to_string(c->login), c->server, symbol, timeframe, std::to_string(generation)},
      kChartReplyLimit};
  if (cursor) invocation.args.push_back(std::to_string(*cursor));
  return invocation;
}

Result<ConnectorInvocation> tick_invocation(const Json& context, const std::string& symbol,
                                            const std::string& timeframe, std::uint64_t generation) {
  // Built without a cursor so that "tick" lands at position 6, the place a cursor would take and
  // where the translation looks for it.
  auto invocation = chart_invocation(context, symbol, timeframe, generation, std::nullopt);
  if (!invocation) return invocation;
  invocation->args.push_back("tick");
  invocation->output_limit = kTickReplyLimit;
  return invocation;
}

Result<ConnectorInvocation> symbols_invocation(const Json& context) {
  // The projection runs first, so its own error code wins over the one for a missing path or
  // login.
  auto projection = project_account_context(context);
  if (!projection) return Error{projection.error()};
  const std::string* path = text_of(member(context, "terminalPath"));
  auto login = json_unsigned(member(context, "login"));
  if (!path || !login) return Error{"account_context_invalid"};
  return ConnectorInvocation{
      kWatchlistScript, {*path, std::to_string(*login), "symbols", json::dump(*projection)}, kSymbolsReplyLimit};
}

// The terminal path at position 0 is left out of the parameters, because market_read takes it from
// the context and passes it to the registry separately.
Result<ReadRequest> read_request_from_invocation(const ConnectorInvocation& invocation) {
  const Error invalid{"request_invalid"};
  const auto& a = invocation.args;
  if (invocation.script == kChartScript && (a.size() == 6 || a.size() == 7)) {
    auto login = parse_decimal(a[1]);
    auto generation = parse_decimal(a[5]);
    // Tests whether the numbers could be read, not their value, so a login of 0 gets through.
    if (!login || !generation) return invalid;
    // Set member by member: a braced list would build every member twice.
    Json params = Json::object();
    params["generation"] = *generation;
    params["login"] = *login;
    params["server"] = a[2];
    params["symbol"] = a[3];
    params["timeframe"] = a[4];
    // Has to come before the cursor is parsed: "tick" is no number and would otherwise turn into a
    // chart request with `before` 0.
    if (a.size() == 7 && a[6] == "tick") return ReadRequest{"tick", std::move(params)};
    // Six arguments give `before` 0, the same as an explicit cursor of 0; a seventh argument of
    // "1700000000000" gives that number.
    params["before"] = a.size() == 7 ? parse_decimal(a[6]).value_or(0) : 0;
    return ReadRequest{"chart", std::move(params)};
  }
  if (invocation.script == kWatchlistScript && a.size() == 4) {
    auto login = parse_decimal(a[1]);
    auto expected = json::parse(a[3]);
    if (!login || !expected) return invalid;
    return ReadRequest{"symbols", Json{{"login", *login}, {"expected", std::move(*expected)}}};
  }
  return invalid;
}

namespace {

// Admission through the gate and the context and terminal-path checks; then the blocking body,
// which holds the reader while it asks the registry (`ask`) and checks the context again.
template <class T, class Ask>
Result<std::function<Result<T>()>> market_read(const SessionServices& s, std::shared_ptr<const Json> shared_context,
                                               ConnectorInvocation invocation, Ask ask) {
  const Json& context = *shared_context;
  // Admission comes before the context check, so the reader is already held while the context is
  // judged.
  auto admitted = ReaderAdmission::admit(*s.gate);
  if (!admitted) return Error{admitted.error()};
  // std::function needs a copyable callable. Behind a shared pointer, copies of the body refer to
  // one admission instead of each needing their own.
  auto admission = std::make_shared<ReaderAdmission>(std::move(*admitted));
  if (Status fresh = s.contexts->check_account_context(context); !fresh) return Error{fresh.error()};
  const std::string* path = text_of(member(context, "terminalPath"));
  if (!path) return Error{"account_context_invalid"};
  // A value here means the path was refused, and its text becomes the error.
  if (auto sentence = validate_terminal_path(*path)) return Error{*sentence};
  // The body reaches the connector's worker after a hand-off to the blocking pool.
  s.registry->expect_request(*path);
  // The services are captured by reference and must outlive the body; the context, invocation and
  // admission are owned by it.
  return std::function<Result<T>()>([&s, shared_context = std::move(shared_context), invocation = std::move(invocation),
                                     ask = std::move(ask), admission = std::move(admission)]() -> Result<T> {
    const Json& context = *shared_context;
    // Called on the spot, so that each early return inside still reaches the release below.
    auto reply = [&]() -> Result<T> {
      auto request = read_request_from_invocation(invocation);
      if (!request) return Error{request.error()};
      const std::string* path = text_of(member(context, "terminalPath"));
      if (!path) return Error{"account_context_invalid"};
      auto shaped = ask(*path, std::move(*request), invocation.output_limit);
      // An error from the request or the shaper is returned as it is, ahead of the context checks
      // that follow.
      if (!shaped) return shaped;
      // The account may have changed while the connector was working, so a good answer is dropped
      // if the context no longer holds.
      if (Status fresh = s.contexts->check_account_context(context); !fresh) return Error{fresh.error()};
      // A second guard: a generation that moved since the admission makes the answer stale even
      // when the context check passes.
      if (admission->generation_changed()) return Error{"account_context_stale"};
      return shaped;
    }();
    // Frees the reader as soon as the read ends, without waiting for the last copy of the body to
    // be destroyed.
    admission->release();
    return reply;
  });
}

}  // namespace

Result<MarketReadBody> begin_market_read(const SessionServices& s, const Json& context, ConnectorInvocation invocation,
                                         AnswerShaper shape) {
  // Copies the context, because the caller's reference may be gone by the time the body runs.
  return market_read<Json>(s, std::make_shared<const Json>(context), std::move(invocation),
                           [&s, shape = std::move(shape)](const std::string& path, ReadRequest request,
                                                          std::size_t limit) -> Result<Json> {
                             auto answer =
                                 s.registry->read_connector_request(path, request.op, std::move(request.params), limit);
                             if (!answer) return answer;
                             return shape(*answer);
                           });
}

Result<MarketTextBody> begin_market_text_read(const SessionServices& s, std::shared_ptr<const Json> context,
                                              ConnectorInvocation invocation, TextShaper shape) {
  return market_read<std::string>(
      s, std::move(context), std::move(invocation),
      [&s, shape = std::move(shape)](const std::string& path, ReadRequest request,
                                     std::size_t limit) -> Result<std::string> {
        auto reply = s.registry->read_connector_reply(path, request.op, std::move(request.params), limit);
        if (!reply) return Error{reply.error()};
        // The reply line lives only for this call, so the shaper has to return text that does not
        // point into it.
        return shape(*reply);
      });
}

Result<Json> run_market_read(const SessionServices& s, const Json& context, const ConnectorInvocation& invocation,
                             const AnswerShaper& shape) {
  // Admission and the first checks run on the calling thread; only the returned body goes through
  // the blocking call.
  auto body = begin_market_read(s, context, invocation, shape);
  if (!body) return Error{body.error()};
  return s.blocking(*body);
}

// A key missing on one side equals an explicit null on the other. Matching alone is not enough:
// two sides that both say "disconnected" agree on every key and still fail the last test.
bool identity_matches(const Json& identity, const Json& projection) {
  for (const char* key :
       {"terminalPath", "login", "server", "company", "currency", "demo", "accountEnvironment", "connectionStatus"}) {
    if (!json::strict_equal(member_or_null(identity, key), member_or_null(projection, key))) return false;
  }
  const std::string* status = text_of(member(identity, "connectionStatus"));
  return status && *status == "connected";
}

Status check_answer_identity(const Json& answer, const Json& context) {
  auto projection = project_account_context(context);
  if (!projection) return Error{projection.error()};
  const Error mismatch{"account_identity_mismatch"};
  if (!identity_matches(member_or_null(answer, "identity"), *projection)) return mismatch;
  // The echoes are compared with the raw context, while the identity above was compared with its
  // projection.
  if (!json::strict_equal(member_or_null(answer, "terminalPath"), member_or_null(context, "terminalPath")) ||
      !json::strict_equal(member_or_null(answer, "expectedLogin"), member_or_null(context, "login")) ||
      !json::strict_equal(member_or_null(answer, "expectedServer"), member_or_null(context, "server"))) {
    return mismatch;
  }
  return {};
}

Status check_chart_echo(const Json& answer, std::uint64_t generation, const std::string& symbol,
                        const std::string& timeframe) {
  const Error mismatch{"chart_context_mismatch"};
  const std::string* source = text_of(member(answer, "source"));
  if (!source || *source != kMarketSource) return mismatch;
  // A missing or non-integer generation reads as no value, which never equals the expected number.
  if (json_unsigned(member(answer, "sessionGeneration")) != generation) return mismatch;
  const std::string* echoed_symbol = text_of(member(answer, "symbol"));
  if (!echoed_symbol || *echoed_symbol != symbol) return mismatch;
  const std::string* echoed_timeframe = text_of(member(answer, "timeframe"));
  if (!echoed_timeframe || *echoed_timeframe != timeframe) return mismatch;
  return {};
}

}  // namespace kv::session
