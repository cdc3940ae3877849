/*
 * Takes an order from its arguments to its answer. submit_trade checks the request, then runs
 * trade_blocking_body on the blocking pool; the body takes the queue turn, then gate admission,
 * checks the context again, runs the script once and passes the run to job.interpret. For jobs
 * made by single_trade_job that step is interpret_trade_run. Up to the script's start a failure is
 * a plain error; from then on, doubt about what was sent has to end in the job's unknown record,
 * because an error tells the caller that nothing went out.
 */
#include "session/trade_frame.hpp"

#include "core/runtime.hpp"
#include "core/text.hpp"
#include "session/json_values.hpp"
#include "session/read_protocol.hpp"
#include "session/trace.hpp"
#include "session/trade_reply.hpp"

#include <cmath>

namespace kv::session {

using json::Json;

bool is_exact_count(std::uint64_t value) {
  return value >= 1 && value <= kMaxSafeInteger;
}

// The limit counts decoded characters, not bytes, so 64 characters of three bytes each (192 bytes)
// still pass. decode_utf8 moves pos forward, which is what ends the loop; a sequence it cannot
// decode refuses the symbol.
bool is_order_symbol(std::string_view symbol) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < symbol.size();) {
    auto c = text::decode_utf8(symbol, pos);
    if (!c || *c <= 0x20 || text::is_control(*c) || text::is_white_space(*c)) return false;
    if (++count > 64) return false;
  }
  return count >= 1;
}

bool is_request_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!fits) return false;
  }
  return true;
}

bool is_positive_price(double value) {
  return std::isfinite(value) && value > 0;
}

Status check_trade_identity(const TradeIdentityArgs& args) {
  const Error mismatch{"account_identity_mismatch"};
  const Json& c = args.context;
  if (!c.is_object()) return mismatch;
  if (!echo_text(c, "terminalPath", args.terminal_path)) return mismatch;
  if (!echo_count(c, "login", args.login)) return mismatch;
  if (!echo_text(c, "server", args.server)) return mismatch;
  return {};
}

std::string trade_context_text(const Json& context) {
  return json::dump(context);
}

std::string trade_number_text(double value) {
  return json::plain_decimal(value);
}

std::string trade_number_text(const std::optional<double>& value) {
  return value ? json::plain_decimal(*value) : "null";
}

std::string trade_count_text(const std::optional<std::uint64_t>& value) {
  return value ? std::to_string(*value) : "null";
}

void copy_context_identity(const Json& context, Json& record) {
  for (const char* key : {"terminalPath", "login", "server"}) {
    const Json* v = reply_field(context, key);
    record[key] = v ? *v : Json();
  }
}

std::optional<Json> read_reply_object(std::string_view output) {
  auto value = json::parse(output);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

TradeAnswer failed_run_answer(const std::string& code, const Json& unknown) {
  // Only a child that never started certainly sent nothing.
  if (code == "connector_start_failed") return Error{code};
  return unknown;
}

// The checks run from least to most trust in the reply, and `build` sees it only after all of
// them. For example, ok and sent both true with exit code 1 gives `unknown` without calling
// `build`, since the exit code contradicts the reply.
TradeAnswer interpret_trade_run(const Result<ConnectorOutput>& run, const Json& unknown, const ReplyBuilder& build) {
  if (!run) return failed_run_answer(run.error(), unknown);
  auto reply = read_reply_object(run->output);
  if (!reply) return unknown;
  const Json* ok = reply_field(*reply, "ok");
  const Json* sent = reply_field(*reply, "sent");
  if (!ok || !sent || !ok->is_boolean() || !sent->is_boolean()) return unknown;
  if (!ok->get<bool>()) {
    if (!sent->get<bool>()) return Error{connector_error_code(*reply)};
    return unknown;
  }
  if (!sent->get<bool>() || run->exit_code != 0) return unknown;
  auto record = build(*reply);
  if (!record) return unknown;
  return std::move(*record);
}

TradeJob single_trade_job(const TradeLane& lane, const Json& context, std::vector<std::string> args, std::string trace,
                          Json unknown, ReplyBuilder build) {
  TradeJob job;
  // Only the address is kept, so the lane must outlive the job; the constexpr lanes of the header
  // do.
  job.lane = &lane;
  job.context = context;
  job.args = std::move(args);
  job.trace = std::move(trace);
  job.unknown = std::move(unknown);
  // Captures from job.unknown because the parameter was moved from just above. The closure needs
  // its own copy: submit_trade still reads job.unknown, and the job itself may be moved.
  job.interpret = [unknown = job.unknown, build = std::move(build)](const Result<ConnectorOutput>& run) {
    return interpret_trade_run(run, unknown, build);
  };
  return job;
}

TradeAnswer trade_blocking_body(const TradeJob& job, const TradeEnv& env) {
  const TradeLane& lane = *job.lane;
  // Taken before the admission so that a task does not occupy the gate while it queues. Being
  // declared first, it is also destroyed last, which keeps the release order on the early returns
  // and when something throws.
  auto turn = HeldTradeTurn::wait(*env.queue);
  if (!turn) return Error{turn.error()};
  trade_timing_log(lane.name, "natv_lane_turn");

  auto admission = ReaderAdmission::admit(*env.gate);
  if (!admission) return Error{admission.error()};
  // submit_trade has already checked this, but the wait for the turn can last up to the turn
  // limit, long enough for the account to change. Nothing has been started yet, so a plain error
  // is still true here.
  if (Status fresh = env.contexts->check_account_context(job.context); !fresh) return Error{fresh.error()};
  if (admission->generation_changed()) return Error{"account_context_stale"};

  const auto resources = env.resources();
  auto script = resolve_connector_script(resources, lane.script);
  if (!script) return Error{script.error()};
  auto command = python_command(resources, *script);
  if (!command) return Error{command.error()};
  // The scripts take their arguments by position: the context text comes directly after what
  // python_command put there, and the job's arguments follow.
  command->args.push_back(trade_context_text(job.context));
  command->args.insert(command->args.end(), job.args.begin(), job.args.end());

  mt5_trace(job.trace);
  trade_timing_log(lane.name, "natv_process_spawn");
  auto run = run_connector(*command, env.run_timeout, lane.output_cap);
  trade_timing_log(lane.name, "natv_process_exit");
  // Interpreted while turn and admission are still held, so the next order's script cannot start
  // before this answer is settled.
  TradeAnswer answer = job.interpret(run);
  if (answer.ok() || lane.response_line_on_error) trade_timing_log(lane.name, "natv_response");

  admission->release();
  turn->release();
  return answer;
}

core::Answer submit_trade(const TradeIdentityArgs& args, TradeJob job, const TradeEnv& env) {
  if (Status identity = check_trade_identity(args); !identity) return core::Answer::error(identity.error());
  if (auto refusal = validate_terminal_path(args.terminal_path)) return core::Answer::error(*refusal);
  if (Status fresh = env.contexts->check_account_context(args.context); !fresh) {
    return core::Answer::error(fresh.error());
  }
  // Kept apart from the job: once the body may have started the script, this is the answer of
  // last resort.
  const Json unknown = job.unknown;
  TradeAnswer answer = Error{""};
  try {
    // The lambda refers to `job` and `env` by reference, so this call must not return before the
    // body has finished.
    answer = core::Runtime::get().blocking([&job, &env] { return trade_blocking_body(job, env); });
  } catch (...) {
    // The script may have acted: never an error once the order may be on its way.
    return core::Answer::success(unknown);
  }
  if (!answer) return core::Answer::error(answer.error());
  return core::Answer::success(*answer);
}

}  // namespace kv::session
