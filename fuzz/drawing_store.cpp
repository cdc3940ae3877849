// The drawing store's request handling: the input is a sequence of harness lines
// ({"cmd":…,"args":…}), each read by the dispatcher and run against one store with a recording
// shell. Every answer and event is well formed; the store revision only grows; each chart's event
// numbers run on without a gap; a retried operation answers as it did the first time; and the
// charts an event reaches are exactly the charts whose snapshot shows the drawing.
#include "core/json.hpp"
#include "lib/app.hpp"
#include "lib/dispatcher.hpp"
#include "support/fuzz_check.hpp"
#include "support/recording_shell.hpp"
#include "workspace_commands/state.hpp"

#include <map>
#include <set>

using kv::json::Json;
namespace ws = kv::workspace_commands;

namespace {

const std::set<std::string> kStoreErrors = {"invalid-scope",     "invalid-symbol",      "not-member",
                                            "drawing-not-found", "stale-revision",      "chart-not-joined",
                                            "already-deleted",   "duplicate-operation", "store-unavailable",
                                            "bad-request",       "body-too-large",      "indicator-pane-not-supported"};

using Chart = std::array<std::string, 3>;  // tab, pane, session

Chart chart_of(const Json& v) {
  if (v.is_array()) return {v[0], v[1], v[2]};
  return {v["tab_id"], v["pane_id"], v["session_id"]};
}
Json chart_json(const Chart& c) {
  return Json{{"tab_id", c[0]}, {"pane_id", c[1]}, {"session_id", c[2]}};
}
// The sequence map counts per key text, so charts whose texts coincide share a counter.
std::string key_text(const Chart& c) {
  return c[0] + ":" + c[1] + ":" + c[2];
}

// A request record's field, from either of its two shapes.
const Json& field(const Json& req, const char* name, std::size_t index) {
  return req.is_array() ? req[index] : req[name];
}

struct Run {
  kv::lib::AppDescription description;
  kv::fuzz::RecordingShell shell;
  ws::WorkspaceState state{0x5eed};
  kv::updates::Updates updates{kv::updates::Settings{}};
  kv::lib::App app{description, shell, state, updates};
  kv::CommandContext ctx{app, "main"};

  std::uint64_t revision = 0;                     // the store revision as answers showed it
  std::map<std::string, std::uint64_t> last_seq;  // by key text
  std::map<std::uint64_t, std::string> bodies;    // every drawing's latest body
  std::set<std::uint64_t> deleted;
  std::uint64_t highest_id = 0;
  std::set<Chart> known;                                              // charts that joined at least once
  std::map<std::pair<std::string, std::string>, Json> first_answers;  // by command and op_id
  std::set<std::string> accepted_ops;

  // Runs a call the dispatcher has read; answers its value and whether it succeeded.
  Json run(const kv::lib::CommandBody& body, bool* ok) {
    kv::core::Answer answer = body(ctx);
    auto value = kv::json::parse(answer.json);
    KV_FUZZ_CHECK(value && value->is_object(), answer.json);
    if (!answer.ok) {
      KV_FUZZ_CHECK(value->size() == 2 && (*value)["ok"] == false && (*value)["error"].is_string(), answer.json);
      KV_FUZZ_CHECK(kStoreErrors.contains((*value)["error"]), answer.json);
    } else {
      KV_FUZZ_CHECK((*value)["ok"] == true, answer.json);
    }
    *ok = answer.ok;
    return *value;
  }

  void saw_revision(const Json& answer) {
    std::uint64_t r = answer["revision"];
    KV_FUZZ_CHECK(r >= revision, "revision went back: " + answer.dump());
    revision = r;
  }

  // The drawings a chart's snapshot shows; nothing when it is not joined.
  std::optional<std::set<std::uint64_t>> snapshot(const Chart& chart) {
    auto read = kv::lib::read_command_args("ws_chart_snapshot", Json{{"chart", chart_json(chart)}});
    bool ok = false;
    Json answer = run(read->body, &ok);
    if (!ok) {
      KV_FUZZ_CHECK(answer["error"] == "chart-not-joined", answer.dump());
      return std::nullopt;
    }
    KV_FUZZ_CHECK(answer["revision"] == revision, "snapshot revision: " + answer.dump());
    std::set<std::uint64_t> ids;
    std::uint64_t previous = 0;
    for (const Json& d : answer["drawings"]) {
      std::uint64_t id = d["id"];
      KV_FUZZ_CHECK(id > previous, "snapshot order: " + answer.dump());
      previous = id;
      KV_FUZZ_CHECK(bodies.contains(id) && !deleted.contains(id), "snapshot shows drawing " + std::to_string(id));
      KV_FUZZ_CHECK(kv::json::dump(d["body"]) == bodies[id], "snapshot body of drawing " + std::to_string(id));
      KV_FUZZ_CHECK(d["revision"].get<std::uint64_t>() <= revision, answer.dump());
      ids.insert(id);
    }
    return ids;
  }

  std::map<Chart, std::set<std::uint64_t>> snapshots() {
    std::map<Chart, std::set<std::uint64_t>> out;
    for (const Chart& c : known) {
      if (auto ids = snapshot(c)) out[c] = std::move(*ids);
    }
    return out;
  }

  // Checks the one event an accepted change sent and answers the charts it reached.
  std::set<Chart> take_event(std::size_t events_before, const char* effect, std::uint64_t id) {
    KV_FUZZ_CHECK(shell.events.size() == events_before + 1, "events sent: " + std::to_string(shell.events.size()));
    const auto& e = shell.events.back();
    KV_FUZZ_CHECK(e.name == "kvw://workspace-drawings", e.name);
    auto payload = kv::json::parse(e.payload);
    KV_FUZZ_CHECK(payload && (*payload)["effect"] == effect && (*payload)["id"] == id, e.payload);
    KV_FUZZ_CHECK((*payload)["revision"] == revision, e.payload);
    std::set<Chart> reached;
    for (const Json& pair : (*payload)["seq"]) {
      Chart c = chart_of(pair[0]);
      std::uint64_t n = pair[1];
      std::uint64_t& last = last_seq[key_text(c)];
      KV_FUZZ_CHECK(n == last + 1, "event number " + std::to_string(n) + " after " + std::to_string(last));
      last = n;
      KV_FUZZ_CHECK(reached.insert(c).second, "a chart reached twice: " + e.payload);
    }
    return reached;
  }

  void change(const std::string& cmd, const kv::lib::CommandBody& body, const Json& args) {
    const bool create = cmd == "ws_create_drawing", remove = cmd == "ws_delete_drawing";
    const Json& req = args["req"];
    const std::string op_id = field(req, "op_id", 3);
    const std::string scope = field(req, "scope", 1);
    const Json* b = remove ? nullptr : &field(req, "body", create ? 4 : 6);
    std::uint64_t id = create ? 0 : field(req, "id", 4).get<std::uint64_t>();

    // The request's own checks come before the replay look-up.
    std::string early;
    if (b && kv::json::dump(*b).size() > ws::MAX_DRAWING_BODY_BYTES) {
      early = "body-too-large";
    } else if (b && b->is_object() && b->contains("pane") && !(*b)["pane"].is_null()) {
      early = "indicator-pane-not-supported";
    } else if (!ws::parse_scope(scope)) {
      early = "bad-request";
    }

    auto before = create ? std::map<Chart, std::set<std::uint64_t>>{} : snapshots();
    const std::size_t events_before = shell.events.size();
    bool ok = false;
    Json answer = run(body, &ok);
    if (!early.empty()) {
      KV_FUZZ_CHECK(!ok && answer["error"] == early, answer.dump() + " instead of " + early);
      KV_FUZZ_CHECK(shell.events.size() == events_before, "a refusal sent an event");
      return;
    }
    auto remembered = first_answers.find({cmd, op_id});
    if (remembered != first_answers.end()) {
      // Retried: the first answer again, marked, with no event.
      Json expected = remembered->second;
      expected["replayed"] = true;
      KV_FUZZ_CHECK(ok && answer == expected, answer.dump() + " after " + remembered->second.dump());
      KV_FUZZ_CHECK(shell.events.size() == events_before, "a retry sent an event");
      return;
    }
    if (!ok) {
      KV_FUZZ_CHECK(shell.events.size() == events_before, "a refusal sent an event");
      // An op_id that another kind of change took is never accepted again.
      if (accepted_ops.contains(op_id)) {
        KV_FUZZ_CHECK(answer["error"] == "duplicate-operation" || answer["error"] == "drawing-not-found",
                      answer.dump());
      }
      return;
    }
    KV_FUZZ_CHECK(accepted_ops.insert(op_id).second, "op_id " + op_id + " accepted twice");
    KV_FUZZ_CHECK(!answer.contains("replayed"), answer.dump());
    const std::uint64_t new_revision = answer["revision"];
    KV_FUZZ_CHECK(new_revision == revision + 1,
                  "revision " + std::to_string(new_revision) + " after " + std::to_string(revision));
    revision = new_revision;
    first_answers[{cmd, op_id}] = answer;
    if (create) {
      id = answer["id"];
      KV_FUZZ_CHECK(id == highest_id + 1, "new id " + std::to_string(id));
      highest_id = id;
    } else {
      KV_FUZZ_CHECK(bodies.contains(id) && !deleted.contains(id), "changed drawing " + std::to_string(id));
    }
    if (remove) {
      deleted.insert(id);
    } else {
      bodies[id] = kv::json::dump(*b);
    }

    auto reached = take_event(events_before, create ? "created" : remove ? "deleted" : "updated", id);
    if (create) {
      // A new drawing reaches exactly the charts that now show it.
      auto after = snapshots();
      for (const auto& [c, ids] : after) {
        KV_FUZZ_CHECK(ids.contains(id) == reached.contains(c),
                      "create of " + std::to_string(id) + " and " + key_text(c));
      }
      for (const auto& c : reached) KV_FUZZ_CHECK(after.contains(c), "reached a chart not joined: " + key_text(c));
    } else {
      // A change reaches exactly the charts that showed the drawing before it.
      std::set<Chart> showed;
      for (const auto& [c, ids] : before) {
        if (ids.contains(id)) showed.insert(c);
      }
      KV_FUZZ_CHECK(showed == reached, "change of " + std::to_string(id) + " reached other charts");
    }
  }

  void line(std::string_view text) {
    auto call = kv::json::parse(text);
    if (!call || !call->is_object() || !(*call)["cmd"].is_string()) return;
    const std::string cmd = (*call)["cmd"];
    if (!cmd.starts_with("ws_")) return;
    const Json args = call->contains("args") ? (*call)["args"] : Json::object();
    auto read = kv::lib::read_command_args(cmd, args);
    if (!read) return;
    if (!read->body) {
      KV_FUZZ_CHECK(read->rejection.starts_with("invalid args `"), read->rejection);
      return;
    }
    if (cmd == "ws_create_drawing" || cmd == "ws_update_drawing" || cmd == "ws_delete_drawing") {
      change(cmd, read->body, args);
      return;
    }
    if (cmd == "ws_chart_snapshot") {
      (void)snapshot(chart_of(args["chart"]));
      return;
    }
    bool ok = false;
    Json answer = run(read->body, &ok);
    if (!ok) return;
    if (cmd == "ws_join_chart") {
      Chart c = chart_of(args["chart"]);
      known.insert(c);
      saw_revision(answer);
      KV_FUZZ_CHECK(answer["seq"] == last_seq[key_text(c)], "join seq: " + answer.dump());
    } else if (cmd == "ws_leave_chart") {
      saw_revision(answer);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run run;
  std::string_view rest = kv::fuzz::as_text(data, size);
  for (int lines = 0; lines < 96 && !rest.empty(); ++lines) {
    std::size_t end = rest.find('\n');
    run.line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return 0;
}
