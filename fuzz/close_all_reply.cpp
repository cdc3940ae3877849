// The bulk close's reading of its script's run: an error only for a child that never started or
// a reply saying, as a whole, that it sent nothing; otherwise one entry per requested ticket in
// order: a not-sent entry only where the element says so, a close record whose outcome only a
// completed run whose element says it was sent can prove, or that ticket's unknown record. Every
// answer, given back as the reply, is read into exactly itself.
#include "session/close/close_position.hpp"
#include "support/order_reply.hpp"

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

namespace {

TradeAnswer interpret(const RunResult& run, const Json& context, const std::vector<std::uint64_t>& tickets) {
  if (!run) return failed_run_answer(run.error(), close_all_unknown_results(context, tickets));
  return interpret_close_all_reply(run->output, context, tickets, run->exit_code == 0);
}

}  // namespace

// Line 1: {"context", "tickets", "exitCode", "run"}; then the script's standard output.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in) return 0;
  auto args = order_args<CloseAllArgs>(in->request);
  const Json& list = field(in->request, "tickets");
  if (!list.is_array()) return 0;
  for (const Json& t : list) args.tickets.push_back(t.is_number_unsigned() ? t.get<std::uint64_t>() : 0);
  if (!check_close_all_request(args)) return 0;
  const std::vector<std::uint64_t>& tickets = args.tickets;
  const Json unknown = close_all_unknown_results(args.context, tickets);

  const RunResult run = order_run(*in);
  TradeAnswer answer = interpret(run, args.context, tickets);
  const SentClaim claim = sent_claim(run);
  if (!answer) {
    KV_FUZZ_CHECK(is_code(answer.error()), answer.error());
    KV_FUZZ_CHECK(run ? claim.readable && !claim.ok && !claim.sent : run.error() == "connector_start_failed",
                  answer.error());
    return 0;
  }
  KV_FUZZ_CHECK(!(claim.readable && !claim.ok && !claim.sent), "results for a run that sent nothing");
  const Json& results = field(*answer, "results");
  KV_FUZZ_CHECK(answer->size() == 1 && results.is_array() && results.size() == tickets.size(), answer->dump());
  auto reply = run ? read_reply_object(run->output) : std::nullopt;
  const Json& elements = reply ? field(*reply, "results") : Json();
  const bool aligned = elements.is_array() && elements.size() == tickets.size();
  if (!aligned) KV_FUZZ_CHECK(same_text(*answer, unknown), answer->dump());

  Json refed = Json::array();
  for (std::size_t i = 0; i < tickets.size(); ++i) {
    const Json& entry = results[i];
    const Json& element = aligned ? elements[i] : Json();
    KV_FUZZ_CHECK(field(entry, "ticket") == tickets[i], entry.dump());
    if (field(entry, "sent") == false) {
      KV_FUZZ_CHECK(entry.size() == 6 && field(element, "sent") == false && field(element, "ticket") == tickets[i] &&
                        is_code(field(entry, "error").get<std::string>()),
                    entry.dump());
      refed.push_back(reread(entry));
      continue;
    }
    const Json& own_unknown = unknown["results"][i];
    const Json& outcome = field(entry, "outcome");
    KV_FUZZ_CHECK(entry.size() == own_unknown.size() && outcome.is_string() &&
                      one_of(outcome.get<std::string>(), {"closed", "partial", "rejected", "unknown"}),
                  entry.dump());
    const bool proved = run && run->exit_code == 0 && field(element, "sent") == true;
    if (outcome != "unknown") KV_FUZZ_CHECK(proved, entry.dump());
    if (!proved) KV_FUZZ_CHECK(same_text(entry, own_unknown), entry.dump());
    Json again = reread(entry);
    again["context"] = args.context;
    again["sent"] = true;
    refed.push_back(std::move(again));
  }

  const std::string text = kv::json::dump(Json{{"ok", true}, {"sent", true}, {"results", refed}});
  TradeAnswer again = interpret(ConnectorOutput{0, text}, args.context, tickets);
  KV_FUZZ_CHECK(again.ok() && same_text(*again, *answer), (again ? again->dump() : again.error()) + " for " + text);
  return 0;
}
