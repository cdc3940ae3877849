#pragma once
// What the order-reply targets share: the script run a target's input stands for, the rules every
// order's reading keeps (an error code only for what certainly sent nothing; once something may
// have been sent, a record, the unknown record whenever the reply cannot prove more), and the
// refeed of an answer: written as the host's text and given back as the script's reply, it is
// read into exactly itself.
#include "session/read_protocol.hpp"
#include "session/trade_frame.hpp"
#include "support/reply_input.hpp"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kv::fuzz {

using RunResult = session::Result<session::ConnectorOutput>;
using Interpret = std::function<session::TradeAnswer(const RunResult&)>;

// The request line's "run" is the runner's error code; otherwise the run ended with "exitCode"
// and printed the rest of the input.
inline RunResult order_run(const ReplyInput& in) {
  const json::Json& run = field(in.request, "run");
  if (run.is_string()) return session::Error{run.get<std::string>()};
  return session::ConnectorOutput{static_cast<std::int32_t>(count_or(in.request, "exitCode", 0) & 0xff),
                                  std::string(in.reply_text)};
}

// An order command's arguments whose identity is the request line's context.
template <class A>
A order_args(const json::Json& request) {
  A a;
  a.context = field(request, "context");
  a.terminal_path = text_or(a.context, "terminalPath", "/mt5/terminal64.exe");
  a.login = count_or(a.context, "login", 1);
  a.server = text_or(a.context, "server", "Demo");
  return a;
}

// What a completed run's output says: one object whose ok and sent are both booleans.
struct SentClaim {
  bool readable = false;
  bool ok = false;
  bool sent = false;
  json::Json reply;
};

inline SentClaim sent_claim(const RunResult& run) {
  SentClaim claim;
  if (!run) return claim;
  auto reply = session::read_reply_object(run->output);
  if (!reply) return claim;
  const json::Json& ok = field(*reply, "ok");
  const json::Json& sent = field(*reply, "sent");
  if (!ok.is_boolean() || !sent.is_boolean()) return claim;
  return SentClaim{true, ok.get<bool>(), sent.get<bool>(), std::move(*reply)};
}

// An error only for a child that never started or a reply saying it sent nothing, with that
// reply's code; never an error once the reply says it sent; a result record otherwise, with the
// unknown record's keys and identity, whose outcome is proved only by a completed run whose reply
// says it did its work, and is the unknown record when the run cannot prove anything.
inline void check_order_answer(const RunResult& run, const session::TradeAnswer& answer, const json::Json& unknown,
                               std::initializer_list<std::string_view> outcomes) {
  const SentClaim claim = sent_claim(run);
  const bool said_not_sent = claim.readable && !claim.ok && !claim.sent;
  if (!answer) {
    KV_FUZZ_CHECK(is_code(answer.error()), answer.error());
    if (!run) {
      KV_FUZZ_CHECK(run.error() == "connector_start_failed" && answer.error() == run.error(), answer.error());
    } else {
      KV_FUZZ_CHECK(said_not_sent && answer.error() == session::connector_error_code(claim.reply),
                    answer.error() + " for " + run->output);
    }
    return;
  }
  KV_FUZZ_CHECK(!said_not_sent, "a record for a reply that sent nothing: " + answer->dump());
  const json::Json& record = *answer;
  const json::Json& outcome = field(record, "outcome");
  KV_FUZZ_CHECK(outcome.is_string() && one_of(outcome.get<std::string>(), outcomes), record.dump());
  for (const auto& [key, value] : unknown.items()) {
    KV_FUZZ_CHECK(record.contains(key), key + " missing in " + record.dump());
  }
  for (const char* key : {"terminalPath", "login", "server"}) {
    KV_FUZZ_CHECK(json::strict_equal(field(record, key), field(unknown, key)), record.dump());
  }
  const bool proved = run && run->exit_code == 0 && claim.readable && claim.ok && claim.sent;
  if (outcome != "unknown") KV_FUZZ_CHECK(proved, "a proved outcome from " + (run ? run->output : run.error()));
  if (!proved) KV_FUZZ_CHECK(same_text(record, unknown), record.dump() + " != " + unknown.dump());
}

// An order's reading of the run the input stands for, checked by the rules above.
struct OrderReading {
  RunResult run;
  session::TradeAnswer answer;
  Interpret interpret;
};

// The command's own reading: its unknown record and the builder of its record from a sent reply,
// composed as the command composes them.
inline OrderReading read_order(const ReplyInput& in, const session::TradeLane& lane, const json::Json& context,
                               const json::Json& unknown, session::ReplyBuilder build,
                               std::initializer_list<std::string_view> outcomes) {
  Interpret interpret = session::single_trade_job(lane, context, {}, "", unknown, std::move(build)).interpret;
  RunResult run = order_run(in);
  session::TradeAnswer answer = interpret(run);
  check_order_answer(run, answer, unknown, outcomes);
  return OrderReading{std::move(run), std::move(answer), std::move(interpret)};
}

// `record` read back from the host's text, with the context, ok and sent true and `extra` set,
// given as a fresh reply of a run that exited 0, is read into exactly `record`.
inline void check_refeed(const json::Json& record, const json::Json& context, const json::Json& extra,
                         const Interpret& interpret) {
  json::Json reply = reread(record);
  reply["context"] = context;
  reply["ok"] = true;
  reply["sent"] = true;
  for (const auto& [key, value] : extra.items()) reply[key] = value;
  const std::string text = json::dump(reply);
  session::TradeAnswer again = interpret(session::ConnectorOutput{0, text});
  KV_FUZZ_CHECK(again.ok(), again.error() + " for " + text);
  KV_FUZZ_CHECK(same_text(*again, record), again->dump() + " != " + record.dump());
}

}  // namespace kv::fuzz
