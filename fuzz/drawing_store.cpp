// The drawing store's request handling: the input is a sequence of harness lines
// ({"cmd":…,"args":…}), each read by the dispatcher and run against one store with a recording
// shell. Next to the store runs a plain model of its rules (membership, generations, the checks of
// a change in their order, audiences, recipients, replays, per-chart event numbers); every answer
// and every event must be the one the model expects.
#include "core/json.hpp"
#include "core/text.hpp"
#include "lib/app.hpp"
#include "lib/dispatcher.hpp"
#include "support/fuzz_check.hpp"
#include "platform/headless/recording_shell.hpp"
#include "workspace_commands/state.hpp"

#include <array>
#include <map>
#include <set>

using kv::json::Json;
namespace ws = kv::workspace_commands;

namespace {

using Chart = std::array<std::string, 3>;  // tab, pane, session: ordered as the store orders keys
using Scope = std::optional<std::string>;  // none: the sample scope

// Array positions are read unchecked, so a chart must first have passed the dispatcher's argument
// reading. Both shapes yield the same key.
Chart chart_of(const Json& v) {
  if (v.is_array()) return {v[0], v[1], v[2]};
  return {v["tab_id"], v["pane_id"], v["session_id"]};
}

Json chart_json(const Chart& c) {
  return Json{{"tab_id", c[0]}, {"pane_id", c[1]}, {"session_id", c[2]}};
}

// "sample", or "live|" and at least one byte.
std::optional<Scope> parse_scope(const std::string& text) {
  // The outer optional says whether the text is well formed, the inner one whether an account is
  // named. "sample" gives a present but empty scope, "live|7" gives "7", and "live|" alone gives
  // nothing.
  if (text == "sample") return Scope{};
  if (text.size() > 5 && text.starts_with("live|")) return Scope{text.substr(5)};
  return std::nullopt;
}

// Kept apart from parse_scope because the two failures have different codes: "live| " parses, then
// is refused as invalid-scope, while "live|" is a bad-request. The sample scope has no account and
// so is never blank.
bool blank_account(const Scope& s) {
  return s && kv::text::is_blank(*s);
}

// Absent, null and all-blank symbols come out alike as no symbol, so switching between them does
// not count as a change.
std::optional<std::string> trimmed_symbol(const Json* symbol) {
  if (!symbol || symbol->is_null()) return std::nullopt;
  std::string_view t = kv::text::trim(symbol->get_ref<const std::string&>());
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

Json refused(const char* code) {
  return Json{{"error", code}, {"ok", false}};
}

// A request record's field, from either of its two shapes.
const Json& field(const Json& req, const char* name, std::size_t index) {
  return req.is_array() ? req[index] : req[name];
}

// The store's rules, written out plainly.
struct Model {
  // An entry outlives the chart's leaving, with joined set to false; go through joined() rather
  // than reading the map directly.
  struct ChartState {
    Scope scope;
    std::optional<std::string> symbol;
    // Drawn from one counter shared by all charts, so no value is handed out twice. Audiences
    // store it beside the chart, which makes old membership lapse as soon as the chart gets a new
    // one.
    std::uint64_t generation = 0;
    bool sync = false;
    bool joined = false;
  };
  struct Drawing {
    Scope scope;
    std::string symbol;
    // Filled once, at creation. A chart that joins later is not added, even with the same scope
    // and symbol.
    std::set<std::pair<Chart, std::uint64_t>> audience;
    std::uint64_t revision = 0;
    Json body;
    // A deleted drawing stays in the map, so a later change to it is answered already-deleted
    // instead of drawing-not-found.
    bool deleted = false;
  };

  std::map<Chart, ChartState> charts;
  std::map<std::uint64_t, Drawing> drawings;
  // Holds the op_ids of successful changes whatever their command, while replies tells commands
  // apart: repeating an op_id under the same command replays, under another it is a
  // duplicate-operation.
  std::set<std::string> applied;
  std::map<std::pair<std::string, std::string>, Json> replies;  // by command and op_id
  // Keyed by the joined text, not by Chart, so {"a:b","c","d"} and {"a","b:c","d"} count in one
  // sequence. Leaving does not reset it.
  std::map<std::string, std::uint64_t> last_seq;                // by key text
  std::uint64_t revision = 0, next_id = 1, next_generation = 1;

  static std::string key_text(const Chart& c) { return c[0] + ":" + c[1] + ":" + c[2]; }

  ChartState* joined(const Chart& c) {
    auto it = charts.find(c);
    return it == charts.end() || !it->second.joined ? nullptr : &it->second;
  }

  // Joining again while joined keeps the generation if nothing changed, and otherwise spends one
  // number per change. With next_generation at 5, a new scope, a new symbol and sync turned on use
  // 5, 6 and 7, and the answer says 7.
  Json join(const Chart& c, const std::string& scope_text, const Json* symbol, bool sync) {
    auto scope = parse_scope(scope_text);
    if (!scope) return refused("bad-request");
    if (ChartState* s = joined(c)) {
      if (blank_account(*scope)) return refused("invalid-scope");
      if (*scope != s->scope) {
        s->scope = *scope;
        s->generation = next_generation++;
      }
      if (auto sym = trimmed_symbol(symbol); sym != s->symbol) {
        s->symbol = sym;
        s->generation = next_generation++;
      }
      // Only turning sync on takes a new generation. Turning it off keeps the old one, but off and
      // on again loses sight of earlier drawings.
      if (sync && !s->sync) s->generation = next_generation++;
      s->sync = sync;
    } else {
      if (blank_account(*scope)) return refused("invalid-scope");
      // Overwrites what a departed chart left behind; the new generation keeps it out of the
      // audiences of its earlier stay.
      charts[c] = ChartState{*scope, trimmed_symbol(symbol), next_generation++, sync, true};
    }
    return Json{
        {"ok", true}, {"generation", charts[c].generation}, {"revision", revision}, {"seq", last_seq[key_text(c)]}};
  }

  Json leave(const Chart& c) {
    ChartState* s = joined(c);
    if (!s) return refused("chart-not-joined");
    s->joined = false;
    return Json{{"ok", true}, {"revision", revision}};
  }

  // A null or absent member leaves that setting alone, unlike join, where a missing symbol clears
  // it. Malformed scope text is refused before membership is looked at, a blank account only
  // after.
  Json set(const Chart& c, const Json& args) {
    const Json* scope_text = args.contains("scope") && !args["scope"].is_null() ? &args["scope"] : nullptr;
    std::optional<Scope> scope;
    if (scope_text) {
      scope = parse_scope(*scope_text);
      if (!scope) return refused("bad-request");
    }
    ChartState* s = joined(c);
    if (!s) return refused("chart-not-joined");
    if (scope) {
      if (blank_account(*scope)) return refused("invalid-scope");
      if (*scope != s->scope) {
        s->scope = *scope;
        s->generation = next_generation++;
      }
    }
    // A blank string still gets through here and clears the symbol; only null means no change.
    if (args.contains("symbol") && !args["symbol"].is_null()) {
      if (auto sym = trimmed_symbol(&args["symbol"]); sym != s->symbol) {
        s->symbol = sym;
        s->generation = next_generation++;
      }
    }
    if (args.contains("syncToolsEnabled") && !args["syncToolsEnabled"].is_null()) {
      bool sync = args["syncToolsEnabled"];
      if (sync && !s->sync) s->generation = next_generation++;
      s->sync = sync;
    }
    return Json{{"ok", true}, {"generation", s->generation}};
  }

  Json snapshot(const Chart& c) {
    ChartState* s = joined(c);
    if (!s) return refused("chart-not-joined");
    Json items = Json::array();
    // With sync off or no symbol the answer is an empty list, not a refusal.
    if (s->sync && s->symbol) {
      for (const auto& [id, d] : drawings) {
        // Matching scope and symbol are not enough: a chart that goes from EURUSD to another
        // symbol and back has a new generation, so drawings made before the switch stay hidden.
        if (d.deleted || d.scope != s->scope || d.symbol != *s->symbol || !d.audience.contains({c, s->generation})) {
          continue;
        }
        items.push_back(Json{{"id", id}, {"revision", d.revision}, {"body", d.body}});
      }
    }
    return Json{{"ok", true}, {"revision", revision}, {"drawings", items}};
  }

  // A change as the store checks and applies it; `recipients` gets the charts to hear of it.
  Json change(const std::string& cmd, const Json& req, std::vector<Chart>* recipients, std::uint64_t* base) {
    const bool create = cmd == "ws_create_drawing", remove = cmd == "ws_delete_drawing";
    const Chart c = chart_of(field(req, "chart", 0));
    const std::string scope_text = field(req, "scope", 1);
    const std::string symbol = field(req, "symbol", 2);
    const std::string op_id = field(req, "op_id", 3);
    // The body is checked ahead of the replay lookup, so a repeated op_id with an oversized body
    // is refused rather than replayed.
    if (!remove) {
      const Json& body = field(req, "body", create ? 4 : 6);
      if (kv::json::dump(body).size() > ws::MAX_DRAWING_BODY_BYTES) return refused("body-too-large");
      if (body.is_object() && body.contains("pane") && !body["pane"].is_null()) {
        return refused("indicator-pane-not-supported");
      }
    }
    auto scope = parse_scope(scope_text);
    if (!scope) return refused("bad-request");
    // A replay skips the membership and revision checks, so it still works after the chart has
    // left. The mark goes on a copy, leaving the stored answer as first given.
    if (auto r = replies.find({cmd, op_id}); r != replies.end()) {
      Json again = r->second;
      again["replayed"] = true;
      return again;
    }
    Drawing* target = nullptr;
    if (!create) {
      auto it = drawings.find(field(req, "id", 4).get<std::uint64_t>());
      if (it == drawings.end()) return refused("drawing-not-found");
      target = &it->second;
    }
    // A repeat under the same command has already returned above, so this catches an op_id used by
    // a different command.
    if (applied.contains(op_id)) return refused("duplicate-operation");
    ChartState* s = joined(c);
    if (!s) return refused("chart-not-joined");
    if (*scope != s->scope) return refused("invalid-scope");
    if (!s->symbol) return refused("not-member");
    // The request's symbol is compared untrimmed with the chart's trimmed one, so " EURUSD" does
    // not match "EURUSD".
    if (symbol != *s->symbol) return refused("invalid-symbol");
    if (!s->sync) return refused("not-member");
    if (target) {
      if (*scope != target->scope) return refused("invalid-scope");
      if (symbol != target->symbol) return refused("invalid-symbol");
      if (target->deleted) return refused("already-deleted");
      if (!target->audience.contains({c, s->generation})) return refused("not-member");
      if (field(req, "base_revision", 5).get<std::uint64_t>() != target->revision) return refused("stale-revision");
    }

    Json answer;
    if (create) {
      // Revisions are shared by all drawings and ids have their own counter: create, update,
      // create gives ids 1 and 2 but revisions 1, 2 and 3.
      Drawing d{*scope, symbol, {}, ++revision, field(req, "body", 4), false};
      for (const auto& [key, other] : charts) {
        // The requesting chart meets these conditions too, having passed the checks above, so it
        // joins the audience and hears of its own drawing.
        if (other.joined && other.sync && other.scope == *scope && other.symbol == symbol) {
          d.audience.insert({key, other.generation});
          recipients->push_back(key);
        }
      }
      const std::uint64_t id = next_id++;
      drawings[id] = std::move(d);
      *base = 0;
      answer = Json{{"ok", true}, {"id", id}, {"revision", revision}};
    } else {
      for (const auto& [key, generation] : target->audience) {
        const ChartState* other = joined(key);
        // Sync needs its own test because turning it off leaves the generation unchanged.
        if (other && other->sync && other->generation == generation && other->scope == target->scope &&
            other->symbol == target->symbol) {
          recipients->push_back(key);
        }
      }
      if (remove) {
        target->deleted = true;
      } else {
        target->body = field(req, "body", 6);
      }
      *base = target->revision;
      // The old revision has to be saved as the base before this line. A drawing at 3 while the
      // store is at 7 reports base 3 and becomes 8.
      target->revision = ++revision;
      answer = Json{{"ok", true}, {"revision", revision}};
    }
    // Reached only on success, so a refused op_id can be used again.
    applied.insert(op_id);
    replies[{cmd, op_id}] = answer;
    return answer;
  }
};

// Members are built in declaration order, and app and ctx take the ones above them, so the order
// matters.
struct Run {
  kv::lib::AppDescription description;
  kv::platform::RecordingShell shell;
  ws::WorkspaceState state{0x5eed};
  kv::updates::Updates updates{kv::updates::Settings{}};
  kv::lib::App app{description, shell, state, updates};
  kv::CommandContext ctx{app, "main"};
  Model model;

  // The store's answer as the page gets it: the value, with failures marked.
  Json run(const kv::lib::CommandBody& body) {
    kv::core::Answer answer = body(ctx);
    auto value = kv::json::parse(answer.json);
    KV_FUZZ_CHECK(value && value->is_object(), answer.json);
    KV_FUZZ_CHECK(answer.ok == ((*value)["ok"] == true), answer.json);
    return *value;
  }

  void expect(const std::string& cmd, const Json& answer, const Json& expected) {
    KV_FUZZ_CHECK(kv::json::strict_equal(answer, expected),
                  cmd + " answered " + answer.dump() + ", expected " + expected.dump());
  }

  void change(const std::string& cmd, const kv::lib::CommandBody& body, const Json& args) {
    const Json& req = args["req"];
    std::vector<Chart> recipients;
    std::uint64_t base = 0;
    Json expected = model.change(cmd, req, &recipients, &base);
    const std::size_t events_before = shell.events.size();
    expect(cmd, run(body), expected);
    // Refusals and replays must be silent; any other answer must come with exactly one event.
    if (expected["ok"] != true || expected.contains("replayed")) {
      KV_FUZZ_CHECK(shell.events.size() == events_before, cmd + " sent an event without a change");
      return;
    }
    KV_FUZZ_CHECK(shell.events.size() == events_before + 1,
                  cmd + " sent " + std::to_string(shell.events.size() - events_before));
    const auto& e = shell.events.back();
    KV_FUZZ_CHECK(e.name == "kvw://workspace-drawings", e.name);
    auto payload = kv::json::parse(e.payload);
    KV_FUZZ_CHECK(payload.has_value(), e.payload);
    const bool create = cmd == "ws_create_drawing", remove = cmd == "ws_delete_drawing";
    Json seq = Json::array();
    // Sequence numbers advance here, once per recipient and only when an event is due; a later
    // join reports the last one. Recipients follow the map's chart order, which fixes the order of
    // this array.
    for (const Chart& c : recipients) seq.push_back(Json::array({chart_json(c), ++model.last_seq[Model::key_text(c)]}));
    Json event{{"op_id", field(req, "op_id", 3)},
               {"chart", chart_json(chart_of(field(req, "chart", 0)))},
               {"scope", field(req, "scope", 1)},
               {"symbol", field(req, "symbol", 2)},
               {"revision", expected["revision"]},
               {"effect", create   ? "created"
                          : remove ? "deleted"
                                   : "updated"},
               {"id", create ? expected["id"] : field(req, "id", 4)},
               {"base_revision", base},
               {"seq", seq}};
    if (!remove) event["body"] = field(req, "body", create ? 4 : 6);
    KV_FUZZ_CHECK(kv::json::strict_equal(*payload, event), "event " + e.payload + ", expected " + event.dump());
  }

  void line(std::string_view text) {
    auto call = kv::json::parse(text);
    if (!call || !call->is_object() || !(*call)["cmd"].is_string()) return;
    const std::string cmd = (*call)["cmd"];
    if (!cmd.starts_with("ws_")) return;
    const Json args = call->contains("args") ? (*call)["args"] : Json::object();
    auto read = kv::lib::read_command_args(cmd, args);
    if (!read) return;
    // Rejected arguments stop here, since the model indexes members without checking that they
    // exist or have the right type.
    if (!read->body) {
      KV_FUZZ_CHECK(read->rejection.starts_with("invalid args `"), read->rejection);
      return;
    }
    if (cmd == "ws_create_drawing" || cmd == "ws_update_drawing" || cmd == "ws_delete_drawing") {
      change(cmd, read->body, args);
      return;
    }
    const Chart c = chart_of(args["chart"]);
    Json expected;
    if (cmd == "ws_join_chart") {
      expected =
          model.join(c, args["scope"], args.contains("symbol") ? &args["symbol"] : nullptr, args["syncToolsEnabled"]);
    } else if (cmd == "ws_leave_chart") {
      expected = model.leave(c);
    } else if (cmd == "ws_set_chart") {
      // Whatever ws_ command is left falls through to the snapshot model, so a new command with
      // another answer needs its own branch.
      expected = model.set(c, args);
    } else {
      expected = model.snapshot(c);
    }
    expect(cmd, run(read->body), expected);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh store and model for each input, so a failure depends on that input's lines alone.
  Run run;
  std::string_view rest = kv::fuzz::as_text(data, size);
  for (int lines = 0; lines < 96 && !rest.empty(); ++lines) {
    std::size_t end = rest.find('\n');
    run.line(rest.substr(0, end));
    // The last line may lack a newline. Without this case npos + 1 would wrap to 0 and the same
    // text would run again until the limit of 96.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return 0;
}
