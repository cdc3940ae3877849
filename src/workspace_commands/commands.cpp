/*
 * Carries out the workspace commands for charts and their drawings and answers them with JSON.
 * Creating, updating and deleting share one path: check the request, look for a remembered reply,
 * apply the change while numbering it for its recipients, remember the reply, then emit an event.
 * The other commands go straight to the store. The store, sequence map and replay log have
 * separate locks, and failing to get one yields a StoreUnavailable refusal. Where two are held
 * together, the sequence map is locked before the store.
 */
#include "workspace_commands/commands.hpp"

#include "lib/app.hpp"
#include "workspace_commands/state.hpp"

#include <cstdio>

namespace kv::workspace_commands {
namespace {

using core::Answer;
using json::OrderedJson;

constexpr const char* kDrawingsEvent = "kvw://workspace-drawings";

Answer refusal(StoreError e) {
  OrderedJson o;
  o["error"] = std::string(error_code(e));
  o["ok"] = false;
  return Answer::failure(o);
}

OrderedJson chart_json(const ChartKeyDto& chart) {
  OrderedJson o;
  o["tab_id"] = chart.tab_id;
  o["pane_id"] = chart.pane_id;
  o["session_id"] = chart.session_id;
  return o;
}

// `id` and `replayed` are left out rather than written as null or false, so a missing `replayed`
// means this very call carried out the operation.
Answer reply_answer(const RememberedReply& reply, bool replayed) {
  OrderedJson o;
  o["ok"] = true;
  if (reply.id) o["id"] = *reply.id;
  o["revision"] = reply.revision;
  if (replayed) o["replayed"] = true;
  return Answer::success(o);
}

// The body as compact JSON (the form it is measured and kept in), or why it is refused.
StoreResult<std::string> checked_body(const json::Json& body) {
  std::string text = json::dump(body);
  if (text.size() > MAX_DRAWING_BODY_BYTES) return StoreError::BodyTooLarge;
  // A `pane` that is missing or null passes; any other value is refused. A body that is not an
  // object has no such key to check.
  if (body.is_object()) {
    auto pane = body.find("pane");
    if (pane != body.end() && !pane->is_null()) return StoreError::IndicatorPaneNotSupported;
  }
  return text;
}

// Appends `"key":` and a value already written as JSON to an object being written; bodies are
// spliced in as the text the store keeps.
void member(std::string& out, const char* key, std::string_view value_json) {
  // `out` must already hold "{", since back() on an empty string is undefined. From "{" a first
  // call gives {"id":5 and the next adds ,"revision":7. Keys are not escaped, so they must be
  // plain literals.
  out += out.back() == '{' ? "\"" : ",\"";
  out += key;
  out += "\":";
  out += value_json;
}

// One event serves all recipients: `numbers[i]` belongs to `recipients[i]`, so both lists must
// have the same length and order.
void send_change_event(platform::Shell& shell, const DrawingOp& op, std::string_view scope_text,
                       const AppliedChange& change, const std::vector<std::uint64_t>& numbers) {
  // Indexed by the operation's kind, so the order must follow OpKind's values.
  static constexpr const char* kEffects[] = {"\"created\"", "\"updated\"", "\"deleted\""};
  std::string ev = "{";
  member(ev, "op_id", json::dump(json::Json(op.op_id)));
  member(ev, "chart", json::dump(chart_json(op.chart)));
  member(ev, "scope", json::dump(json::Json(std::string(scope_text))));
  member(ev, "symbol", json::dump(json::Json(op.symbol)));
  member(ev, "revision", std::to_string(change.revision));
  member(ev, "effect", kEffects[static_cast<int>(op.kind)]);
  member(ev, "id", std::to_string(change.id));
  if (op.body_json) member(ev, "body", *op.body_json);
  member(ev, "base_revision", std::to_string(change.base_revision));
  OrderedJson seq = OrderedJson::array();
  for (std::size_t i = 0; i < change.recipients.size(); ++i) {
    seq.push_back(OrderedJson::array({chart_json(change.recipients[i]), numbers[i]}));
  }
  member(ev, "seq", json::dump(seq));
  ev += "}";
  std::string error;
  // A failed emit is just logged: the change is already in the store and the caller still gets its
  // success reply.
  if (!shell.emit_text(kDrawingsEvent, ev, &error)) {
    std::fprintf(stderr, "Event emit failed: emit failed: %s\n", error.c_str());
  }
}

// Create, update and delete: checks, replay, the change under both locks, its reply remembered,
// then the event with no lock held.
Answer change(CommandContext& ctx, DrawingOp op, const json::Json* body, std::string_view scope_text) {
  // Body and scope are checked before the replay lookup, so a repeated operation with a bad body
  // or scope is refused rather than replayed.
  if (body) {
    auto text = checked_body(*body);
    if (auto* e = std::get_if<StoreError>(&text)) return refusal(*e);
    op.body_json = std::move(std::get<std::string>(text));
  }
  auto scope = parse_scope(scope_text);
  if (!scope) return refusal(StoreError::BadRequest);
  op.scope = *scope;
  WorkspaceState& state = ctx.app.workspace;
  // The kind is part of the key: one op_id used for a create and a delete names two separate
  // operations.
  OpKey key{op.kind, op.op_id};

  std::optional<RememberedReply> remembered;
  {
    auto log = state.replay_log().lock();
    if (!log) return refusal(StoreError::StoreUnavailable);
    if (const RememberedReply* r = (*log)->find(key)) remembered = *r;
  }
  if (remembered) return reply_answer(*remembered, true);

  StoreResult<AppliedChange> result = StoreError::StoreUnavailable;
  std::vector<std::uint64_t> numbers;
  {
    // Holding the sequence map across the store change makes the numbers follow the order in which
    // changes were applied. Taking it first also means that a failure here leaves the store
    // untouched. Code that needs both must keep this order, or two threads could deadlock.
    auto sequence = state.sequence_map().lock();
    if (!sequence) return refusal(StoreError::StoreUnavailable);
    {
      auto store = state.store().lock();
      if (!store) return refusal(StoreError::StoreUnavailable);
      result = (*store)->apply(op);
      // A refused change uses up no sequence numbers.
      if (auto* applied = std::get_if<AppliedChange>(&result)) {
        for (const auto& chart : applied->recipients) numbers.push_back((*sequence)->next(chart));
      }
    }
  }
  if (auto* e = std::get_if<StoreError>(&result)) return refusal(*e);
  const AppliedChange& applied = std::get<AppliedChange>(result);

  RememberedReply reply{op.kind == OpKind::Create ? std::optional(applied.id) : std::nullopt, applied.revision};
  {
    // The change stands even when its reply cannot be kept; its numbers are spent and the charts
    // see a gap at the next event.
    auto log = state.replay_log().lock();
    if (!log) return refusal(StoreError::StoreUnavailable);
    (*log)->record(key, reply);
  }
  send_change_event(ctx.app.shell, op, scope_text, applied, numbers);
  return reply_answer(reply, false);
}

// Fills in what the three requests share. The id and base revision are added by the update and
// delete commands, the scope and body by change().
DrawingOp op_of(OpKind kind, const ChartKeyDto& chart, const std::string& symbol, const std::string& op_id) {
  DrawingOp op;
  op.kind = kind;
  op.chart = chart;
  op.symbol = symbol;
  op.op_id = op_id;
  return op;
}

}  // namespace

Answer ws_join_chart(CommandContext& ctx, const ChartKeyDto& chart, const std::string& scope_text,
                     const std::optional<std::string>& symbol, bool sync_tools_enabled) {
  auto scope = parse_scope(scope_text);
  if (!scope) return refusal(StoreError::BadRequest);
  WorkspaceState& state = ctx.app.workspace;
  StoreResult<std::uint64_t> generation = StoreError::StoreUnavailable;
  std::uint64_t revision = 0;
  {
    auto store = state.store().lock();
    if (!store) return refusal(StoreError::StoreUnavailable);
    generation = (*store)->join(chart, *scope, symbol, sync_tools_enabled);
    revision = (*store)->revision();
  }
  if (auto* e = std::get_if<StoreError>(&generation)) return refusal(*e);
  // The store's lock is released before this one is taken; nesting them here would reverse the
  // order used in change().
  std::uint64_t seq = 0;
  {
    // Joined already: a failed sequence map leaves the chart joined.
    auto sequence = state.sequence_map().lock();
    if (!sequence) return refusal(StoreError::StoreUnavailable);
    seq = (*sequence)->last(chart);
  }
  OrderedJson o;
  o["ok"] = true;
  o["generation"] = std::get<std::uint64_t>(generation);
  o["revision"] = revision;
  o["seq"] = seq;
  return Answer::success(o);
}

Answer ws_leave_chart(CommandContext& ctx, const ChartKeyDto& chart) {
  std::optional<StoreError> error;
  std::uint64_t revision = 0;
  {
    auto store = ctx.app.workspace.store().lock();
    if (!store) return refusal(StoreError::StoreUnavailable);
    // Here a value means failure and an empty optional means success.
    error = (*store)->leave(chart);
    revision = (*store)->revision();
  }
  if (error) return refusal(*error);
  OrderedJson o;
  o["ok"] = true;
  o["revision"] = revision;
  return Answer::success(o);
}

Answer ws_set_chart(CommandContext& ctx, const ChartKeyDto& chart, const std::optional<std::string>& scope_text,
                    const std::optional<std::string>& symbol, std::optional<bool> sync_tools_enabled) {
  // An absent scope reaches the store as an empty optional, while text that does not parse is
  // refused before the lock is taken.
  std::optional<Scope> scope;
  if (scope_text) {
    scope = parse_scope(*scope_text);
    if (!scope) return refusal(StoreError::BadRequest);
  }
  StoreResult<std::uint64_t> generation = StoreError::StoreUnavailable;
  {
    auto store = ctx.app.workspace.store().lock();
    if (!store) return refusal(StoreError::StoreUnavailable);
    generation = (*store)->set(chart, scope, symbol, sync_tools_enabled);
  }
  if (auto* e = std::get_if<StoreError>(&generation)) return refusal(*e);
  OrderedJson o;
  o["ok"] = true;
  o["generation"] = std::get<std::uint64_t>(generation);
  return Answer::success(o);
}

Answer ws_chart_snapshot(CommandContext& ctx, const ChartKeyDto& chart) {
  StoreResult<std::vector<SnapshotItem>> items = StoreError::StoreUnavailable;
  std::uint64_t revision = 0;
  {
    auto store = ctx.app.workspace.store().lock();
    if (!store) return refusal(StoreError::StoreUnavailable);
    // Drawings and revision are read under one lock, so the revision matches the list.
    items = (*store)->snapshot(chart);
    revision = (*store)->revision();
  }
  if (auto* e = std::get_if<StoreError>(&items)) return refusal(*e);
  std::string drawings = "[";
  for (const SnapshotItem& item : std::get<std::vector<SnapshotItem>>(items)) {
    std::string d = "{";
    member(d, "id", std::to_string(item.id));
    member(d, "revision", std::to_string(item.revision));
    member(d, "body", item.body_json);
    // A length above 1 means an item already follows "[". No drawings give [], two give
    // [{...},{...}].
    if (drawings.size() > 1) drawings += ",";
    drawings += d + "}";
  }
  drawings += "]";
  std::string o = "{";
  member(o, "ok", "true");
  member(o, "revision", std::to_string(revision));
  member(o, "drawings", drawings);
  return Answer{true, o + "}"};
}

Answer ws_create_drawing(CommandContext& ctx, const CreateDrawingRequest& req) {
  return change(ctx, op_of(OpKind::Create, req.chart, req.symbol, req.op_id), &req.body, req.scope);
}

Answer ws_update_drawing(CommandContext& ctx, const UpdateDrawingRequest& req) {
  DrawingOp op = op_of(OpKind::Update, req.chart, req.symbol, req.op_id);
  op.id = req.id;
  op.base_revision = req.base_revision;
  return change(ctx, std::move(op), &req.body, req.scope);
}

Answer ws_delete_drawing(CommandContext& ctx, const DeleteDrawingRequest& req) {
  DrawingOp op = op_of(OpKind::Delete, req.chart, req.symbol, req.op_id);
  op.id = req.id;
  op.base_revision = req.base_revision;
  // With no body passed, the body checks are skipped and the event carries no `body`.
  return change(ctx, std::move(op), nullptr, req.scope);
}

}  // namespace kv::workspace_commands
