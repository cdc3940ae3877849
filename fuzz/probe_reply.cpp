// The probes after an account switch and the outcome rules: a probe reply confirms the target
// only with a candidate that passes the switch checks, reports a login and server only in their
// valid forms, or fails with a code; the outcome the rules accept is always a reply that passes
// the switch checks for the target, and never one that a probe saw logged in elsewhere. Verdicts
// stay the same once the reply is read back from the host's text.
#include "session/json_values.hpp"
#include "session/read_protocol.hpp"
#include "session/switch_steps.hpp"
#include "support/reply_input.hpp"

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

namespace {

std::string describe(const ProbeOutcome& o) {
  Json d = {{"kind", static_cast<int>(o.kind)},
            {"candidate", o.candidate},
            {"login", o.login ? Json(*o.login) : Json()},
            {"server", o.server ? Json(*o.server) : Json()},
            {"connected", o.connected},
            {"error", o.error}};
  return kv::json::dump(d);
}

}  // namespace

// Line 1: {"terminalPath", "login", "server", "switched", "exitCode", "previousLogin", "switch"}:
// "switch" is the switch run's reply or its error code (a code of the runner or of the checks). Then the probe script's
// standard output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in || !in->reply) return 0;
  const Json& q = in->request;
  const std::string path = text_or(q, "terminalPath", "/mt5/terminal64.exe");
  const std::uint64_t login = count_or(q, "login", 1);
  const std::string server = text_or(q, "server", "Broker-Demo");
  // The switch command refuses any other target before it runs.
  if (login < 1 || login > kMaxSafeInteger || server.empty()) return 0;
  const bool switched = flag_or(q, "switched", true);
  const auto exit_code = static_cast<std::int32_t>(count_or(q, "exitCode", 0) & 0xff);
  const std::optional<std::uint64_t> previous = optional_count(q, "previousLogin");
  const Json& reply = *in->reply;

  ProbeOutcome probe = read_probe_reply(reply, exit_code, path, login, server, switched);
  switch (probe.kind) {
    case ProbeOutcome::Kind::confirmed:
      KV_FUZZ_CHECK(check_switch_reply(probe.candidate, true, path, login, server).ok(), describe(probe));
      KV_FUZZ_CHECK(probe.candidate.size() == 4 && field(probe.candidate, "switched") == switched, describe(probe));
      KV_FUZZ_CHECK(exit_code == 0 && field(reply, "connected") == true && field(reply, "login") == login &&
                        field(reply, "server") == server,
                    reply.dump());
      KV_FUZZ_CHECK(probe_settles(probe, login, server), describe(probe));
      break;
    case ProbeOutcome::Kind::answered:
      KV_FUZZ_CHECK(exit_code == 0 && field(reply, "ok") == true && field(reply, "terminalPath") == path, reply.dump());
      KV_FUZZ_CHECK(!probe.login || (*probe.login >= 1 && *probe.login <= kMaxSafeInteger), describe(probe));
      KV_FUZZ_CHECK(!probe.server || (!probe.server->empty() && probe.server->size() <= 128), describe(probe));
      KV_FUZZ_CHECK(probe.connected == (field(reply, "connected") == true), describe(probe));
      break;
    case ProbeOutcome::Kind::failed:
      KV_FUZZ_CHECK(is_code(probe.error), probe.error);
      KV_FUZZ_CHECK(!probe_settles(probe, login, server), describe(probe));
      break;
  }
  ProbeOutcome again = read_probe_reply(reread(reply), exit_code, path, login, server, switched);
  KV_FUZZ_CHECK(describe(again) == describe(probe), describe(again) + " != " + describe(probe));

  // What the switch run gave: its checked reply or an error code.
  const Json& run = field(q, "switch");
  Result<Json> switch_result =
      Error{run.is_string() && is_code(run.get<std::string>()) ? run.get<std::string>() : "switch_timeout"};
  if (run.is_object()) {
    Status s = check_switch_reply(run, true, path, login, server);
    switch_result = s ? Result<Json>(run) : Result<Json>(Error{s.error()});
  }
  Result<Json> outcome = classify_switch_outcome(switch_result, probe, login, server, previous);
  if (!outcome) {
    KV_FUZZ_CHECK(is_code(outcome.error()), outcome.error());
    return 0;
  }
  KV_FUZZ_CHECK(check_switch_reply(*outcome, true, path, login, server).ok(), outcome->dump());
  KV_FUZZ_CHECK(!(probe.kind == ProbeOutcome::Kind::answered && probe.login && *probe.login != login),
                "accepted though the probe saw " + describe(probe));
  KV_FUZZ_CHECK(probe.kind == ProbeOutcome::Kind::confirmed ? same_text(*outcome, probe.candidate)
                                                            : switch_result && same_text(*outcome, *switch_result),
                outcome->dump());
  return 0;
}
