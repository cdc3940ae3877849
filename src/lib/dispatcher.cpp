/*
 * Turns a command name and its JSON arguments into a reply. A call passes through two steps: the
 * table entry's reader takes the arguments and returns a body that owns them, then the body runs
 * with the application and the calling window's label. Synchronous commands do this on the
 * caller's thread, asynchronous ones on a runtime worker, and either kind may leave a remainder
 * for the blocking pool, which then sends the reply. Reading can also be done alone, giving the
 * body or the rejection without running anything.
 */
#include "lib/dispatcher.hpp"

#include "chart_cache/commands.hpp"
#include "core/args.hpp"
#include "core/runtime.hpp"
#include "lib/app.hpp"
#include "lib/local_cleanup.hpp"
#include "session/account_commands.hpp"
#include "session/cancel/commands.hpp"
#include "session/chart/commands.hpp"
#include "session/close/commands.hpp"
#include "session/launch_commands.hpp"
#include "session/modify_pending/commands.hpp"
#include "session/open/commands.hpp"
#include "session/pending/commands.hpp"
#include "session/sltp/commands.hpp"
#include "session/switch_commands.hpp"
#include "session/watchlist/commands.hpp"
#include "terminal_process/commands.hpp"
#include "trade_journal/commands.hpp"
#include "updates/commands.hpp"
#include "workspace_commands/commands.hpp"

#include <array>

namespace kv::lib {
namespace {

using core::Answer;
using core::Args;
using json::Json;
using Reader = CommandBody (*)(const Args&);

// `read` is a plain function pointer, so a reader can capture nothing; whatever a call needs later
// must go into the captures of the body it returns.
struct Command {
  std::string_view name;
  CommandKind kind;
  Reader read;  // reads the arguments in table order; the body it gives runs the command
};

namespace ws = workspace_commands;

// `f` is positional: tab, pane, session, in the order of the key lists in chart_field and
// chart_arg. The braces evaluate left to right, so a bad tab_id is met before a bad pane_id.
ws::ChartKeyDto read_chart_key(const std::vector<const Json*>& f) {
  return {core::field_text(core::field_required(f[0], "tab_id"), "tab_id"),
          core::field_text(core::field_required(f[1], "pane_id"), "pane_id"),
          core::field_text(core::field_required(f[2], "session_id"), "session_id")};
}

// Reads a chart key nested inside a request. It may be an object or an array of exactly three
// items: ["t1","p2","s3"] gives tab t1, pane p2 and session s3. Keys of the object other than the
// three are ignored.
ws::ChartKeyDto chart_field(const Json* v) {
  const Json& chart = core::field_required(v, "chart");
  std::vector<const Json*> f;
  if (chart.is_object()) {
    for (const char* k : {"tab_id", "pane_id", "session_id"}) {
      auto it = chart.find(k);
      // A missing member goes in as a null pointer, keeping the later positions in place and
      // leaving the complaint to field_required.
      f.push_back(it == chart.end() ? nullptr : &*it);
    }
  } else if (chart.is_array() && chart.size() == 3) {
    for (const auto& e : chart) f.push_back(&e);
  } else {
    // Thrown outside the try below, so the `chart` prefix is written here and is not added twice.
    throw std::invalid_argument("field `chart`: " +
                                core::expected_reason("an object or an array of three strings", chart));
  }
  try {
    return read_chart_key(f);
  } catch (const std::invalid_argument& e) {
    // Adds the outer field's name, so that a message about tab_id also tells which record it sits
    // in.
    throw std::invalid_argument(std::string("field `chart`: ") + e.what());
  }
}

// For commands that take the chart as an argument of their own; it shares read_chart_key with the
// nested form.
ws::ChartKeyDto chart_arg(const Args& a) {
  return a.record<ws::ChartKeyDto>("chart", {"tab_id", "pane_id", "session_id"}, read_chart_key);
}

// `T` needs the members context, terminal_path, login and server. A read that throws stops the
// later ones, so the order here decides which of several bad arguments is reported, and callers
// read their own arguments after these.
template <class T>
void read_identity(const Args& a, T& out) {
  out.context = a.any("context");
  out.terminal_path = a.text("terminalPath");
  out.login = a.count("login");
  out.server = a.text("server");
}

// Shared by cancelling an order and closing a position, which take the same arguments.
session::TicketArgs ticket_args(const Args& a) {
  session::TicketArgs t;
  read_identity(a, t);
  t.ticket = a.count("ticket");
  return t;
}

// Argument reads and bodies, in the command table's order. Every value a body needs is read before
// the body is made, so a rejected call runs nothing.
const std::array<Command, 39> kCommands = {{
    {"open_local_cleanup", CommandKind::Sync,
     [](const Args&) -> CommandBody { return [](CommandContext& c) { return open_local_cleanup(c); }; }},
    {"pick_mt5_terminal", CommandKind::Async,
     [](const Args&) -> CommandBody {
       // The reader ignores its Args, so arguments sent along with this command are not looked at.
       return [](CommandContext& c) { return terminal_process::pick_mt5_terminal(c); };
     }},
    {"validate_mt5_terminal_path", CommandKind::Sync,
     [](const Args& a) -> CommandBody {
       // The capture is filled while the reader runs, not when the body is called. A body must not
       // keep a reference to `a`: when the arguments are read through read_with, the Args object
       // is gone before the body can run.
       return
           [path = a.text("terminalPath")](CommandContext& c) { return session::validate_mt5_terminal_path(c, path); };
     }},
    {"discover_mt5_terminal", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       return [path = a.text("terminalPath")](CommandContext& c) { return session::discover_mt5_terminal(c, path); };
     }},
    {"inspect_mt5_terminal", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       return [path = a.text("terminalPath")](CommandContext& c) { return session::inspect_mt5_terminal(c, path); };
     }},
    {"observe_mt5_terminal_process", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       return [path = a.text("terminalPath")](CommandContext& c) {
         return terminal_process::observe_mt5_terminal_process(c, path);
       };
     }},
    {"list_mt5_stored_accounts", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       return [path = a.text("terminalPath")](CommandContext& c) { return session::list_mt5_stored_accounts(c, path); };
     }},
    {"read_mt5_session", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       // Separate statements fix the order of the reads, path before login; the order in which a
       // lambda's captures are initialised is unspecified.
       auto path = a.text("terminalPath");
       auto login = a.count("expectedLogin");
       return [path, login](CommandContext& c) { return session::read_mt5_session(c, path, login); };
     }},
    {"read_mt5_account_snapshot", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       // Members are filled one by one to keep the order of the reads. The lambda is not mutable,
       // so the body hands on its copy as const and running it leaves the arguments intact.
       session::AccountSnapshotArgs s;
       s.context = a.any("context");
       s.from_time_sec = a.integer("fromTimeSec");
       s.to_time_sec = a.integer("toTimeSec");
       s.offset = a.small_count("offset");
       s.limit = a.small_count("limit");
       s.scope = a.text("scope");
       return [s = std::move(s)](CommandContext& c) { return session::read_mt5_account_snapshot(c, s); };
     }},
    {"switch_mt5_account", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       auto path = a.text("terminalPath");
       auto login = a.count("login");
       auto server = a.text("server");
       return [path, login, server](CommandContext& c) { return session::switch_mt5_account(c, path, login, server); };
     }},
    {"restart_mt5_and_switch", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       auto path = a.text("terminalPath");
       auto login = a.count("login");
       auto server = a.text("server");
       // Only read here: the value is passed on as it is, and acting on it is left to
       // restart_mt5_and_switch.
       auto acknowledged = a.flag("acknowledged");
       return [path, login, server, acknowledged](CommandContext& c) {
         return session::restart_mt5_and_switch(c, path, login, server, acknowledged);
       };
     }},
    {"read_mt5_tick", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       auto context = a.any("context");
       auto symbol = a.text("symbol");
       auto timeframe = a.text("timeframe");
       auto generation = a.count("sessionGeneration");
       // A body runs once: it hands its arguments over to the read.
       return [context = std::move(context), symbol = std::move(symbol), timeframe = std::move(timeframe),
               generation](CommandContext& c) mutable {
         // The lambda must be mutable for this: captures are const otherwise, and std::move would
         // not move out of them. After the call the body's strings and context are used up.
         return session::read_mt5_tick(c, std::move(context), std::move(symbol), std::move(timeframe), generation);
       };
     }},
    {"read_mt5_chart", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       auto context = a.any("context");
       auto symbol = a.text("symbol");
       auto timeframe = a.text("timeframe");
       auto generation = a.count("sessionGeneration");
       // The only argument of this command read as optional; what the read gives goes to
       // read_mt5_chart unchanged.
       auto before = a.optional_count("beforeTimestamp");
       return [context = std::move(context), symbol = std::move(symbol), timeframe = std::move(timeframe), generation,
               before](CommandContext& c) mutable {
         return session::read_mt5_chart(c, std::move(context), std::move(symbol), std::move(timeframe), generation,
                                        before);
       };
     }},
    {"read_mt5_chart_symbols", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       // The context is taken whole; none of its fields is looked at in this reader.
       return [context = a.any("context")](CommandContext& c) { return session::read_mt5_chart_symbols(c, context); };
     }},
    {"read_chart_cache", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       return [key = a.any("key")](CommandContext& c) { return chart_cache::read_chart_cache(c, key); };
     }},
    {"write_chart_cache", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       // Like the key of read_chart_cache, the cache value is taken whole, without a look at its
       // shape here.
       return [cache = a.any("cache")](CommandContext& c) { return chart_cache::write_chart_cache(c, cache); };
     }},
    {"ws_join_chart", CommandKind::Sync,
     [](const Args& a) -> CommandBody {
       // Scope and syncToolsEnabled are required to join, while the symbol is read as optional.
       auto chart = chart_arg(a);
       auto scope = a.text("scope");
       auto symbol = a.optional_text("symbol");
       auto sync = a.flag("syncToolsEnabled");
       return
           [chart, scope, symbol, sync](CommandContext& c) { return ws::ws_join_chart(c, chart, scope, symbol, sync); };
     }},
    {"ws_leave_chart", CommandKind::Sync,
     [](const Args& a) -> CommandBody {
       return [chart = chart_arg(a)](CommandContext& c) { return ws::ws_leave_chart(c, chart); };
     }},
    {"ws_set_chart", CommandKind::Sync,
     [](const Args& a) -> CommandBody {
       // Apart from the chart, each value is read as optional here, unlike in ws_join_chart, and
       // is passed on in that form.
       auto chart = chart_arg(a);
       auto scope = a.optional_text("scope");
       auto symbol = a.optional_text("symbol");
       auto sync = a.optional_flag("syncToolsEnabled");
       return
           [chart, scope, symbol, sync](CommandContext& c) { return ws::ws_set_chart(c, chart, scope, symbol, sync); };
     }},
    {"ws_create_drawing", CommandKind::Sync,
     [](const Args& a) -> CommandBody {
       // The callback's `f` follows the key list: f[0] is the chart, f[3] the op_id. A key added
       // to the list shifts the indexes after it, so both must change together.
       auto req = a.record<ws::CreateDrawingRequest>(
           "req", {"chart", "scope", "symbol", "op_id", "body"}, [](const std::vector<const Json*>& f) {
             ws::CreateDrawingRequest r;
             r.chart = chart_field(f[0]);
             r.scope = core::field_text(core::field_required(f[1], "scope"), "scope");
             r.symbol = core::field_text(core::field_required(f[2], "symbol"), "symbol");
             r.op_id = core::field_text(core::field_required(f[3], "op_id"), "op_id");
             // The drawing's body is taken as any JSON value; the reader checks only that it is
             // there.
             r.body = core::field_required(f[4], "body");
             return r;
           });
       return [req = std::move(req)](CommandContext& c) { return ws::ws_create_drawing(c, req); };
     }},
    {"ws_update_drawing", CommandKind::Sync,
     [](const Args& a) -> CommandBody {
       // The id and base_revision stand before the body, so the body is f[6] here but f[4] in
       // ws_create_drawing.
       auto req = a.record<ws::UpdateDrawingRequest>(
           "req", {"chart", "scope", "symbol", "op_id", "id", "base_revision", "body"},
           [](const std::vector<const Json*>& f) {
             ws::UpdateDrawingRequest r;
             r.chart = chart_field(f[0]);
             r.scope = core::field_text(core::field_required(f[1], "scope"), "scope");
             r.symbol = core::field_text(core::field_required(f[2], "symbol"), "symbol");
             r.op_id = core::field_text(core::field_required(f[3], "op_id"), "op_id");
             // The id and the revision are read as counts, not as text like the fields before
             // them.
             r.id = core::field_count(core::field_required(f[4], "id"), "id");
             r.base_revision = core::field_count(core::field_required(f[5], "base_revision"), "base_revision");
             r.body = core::field_required(f[6], "body");
             return r;
           });
       return [req = std::move(req)](CommandContext& c) { return ws::ws_update_drawing(c, req); };
     }},
    {"ws_delete_drawing", CommandKind::Sync,
     [](const Args& a) -> CommandBody {
       // The first six keys of ws_update_drawing in the same order, without a body.
       auto req = a.record<ws::DeleteDrawingRequest>(
           "req", {"chart", "scope", "symbol", "op_id", "id", "base_revision"}, [](const std::vector<const Json*>& f) {
             ws::DeleteDrawingRequest r;
             r.chart = chart_field(f[0]);
             r.scope = core::field_text(core::field_required(f[1], "scope"), "scope");
             r.symbol = core::field_text(core::field_required(f[2], "symbol"), "symbol");
             r.op_id = core::field_text(core::field_required(f[3], "op_id"), "op_id");
             r.id = core::field_count(core::field_required(f[4], "id"), "id");
             r.base_revision = core::field_count(core::field_required(f[5], "base_revision"), "base_revision");
             return r;
           });
       return [req = std::move(req)](CommandContext& c) { return ws::ws_delete_drawing(c, req); };
     }},
    {"ws_chart_snapshot", CommandKind::Sync,
     [](const Args& a) -> CommandBody {
       return [chart = chart_arg(a)](CommandContext& c) { return ws::ws_chart_snapshot(c, chart); };
     }},
    {"open_mt5_position", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       // The identity is read first, so a bad login is reported ahead of a bad symbol.
       session::OpenPositionArgs o;
       read_identity(a, o);
       o.symbol = a.text("symbol");
       o.side = a.text("side");
       // The volume stays text, so "0.10" is passed on with its digits as written rather than as a
       // double.
       o.volume_text = a.text("volumeText");
       o.request_id = a.text("requestId");
       o.sl = a.optional_number("sl");
       o.tp = a.optional_number("tp");
       return [o = std::move(o)](CommandContext& c) { return session::open_mt5_position(c, o); };
     }},
    {"place_mt5_pending", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       session::PendingOrderArgs o;
       read_identity(a, o);
       o.symbol = a.text("symbol");
       o.kind = a.text("kind");
       o.volume_text = a.text("volumeText");
       o.request_id = a.text("requestId");
       // The price is required, while sl, tp and expiration are read as optional.
       o.price = a.number("price");
       o.sl = a.optional_number("sl");
       o.tp = a.optional_number("tp");
       o.expiration = a.optional_count("expiration");
       return [o = std::move(o)](CommandContext& c) { return session::place_mt5_pending(c, o); };
     }},
    {"modify_mt5_pending", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       session::ModifyPendingArgs o;
       read_identity(a, o);
       o.ticket = a.count("ticket");
       // Unlike in place_mt5_pending, sl and tp are required here: a caller that changes only the
       // price must still send all three.
       o.price = a.number("price");
       o.sl = a.number("sl");
       o.tp = a.number("tp");
       return [o = std::move(o)](CommandContext& c) { return session::modify_mt5_pending(c, o); };
     }},
    {"modify_mt5_sltp", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       // As in modify_mt5_pending, both levels must be sent even when only one changes.
       session::ModifySltpArgs o;
       read_identity(a, o);
       o.ticket = a.count("ticket");
       o.sl = a.number("sl");
       o.tp = a.number("tp");
       return [o = std::move(o)](CommandContext& c) { return session::modify_mt5_sltp(c, o); };
     }},
    {"cancel_mt5_order", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       return [o = ticket_args(a)](CommandContext& c) { return session::cancel_mt5_order(c, o); };
     }},
    {"close_mt5_position", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       return [o = ticket_args(a)](CommandContext& c) { return session::close_mt5_position(c, o); };
     }},
    {"close_all_mt5_positions", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       session::CloseAllArgs o;
       read_identity(a, o);
       // One identity, read above, goes with the whole list of tickets.
       o.tickets = a.counts("tickets");
       return [o = std::move(o)](CommandContext& c) { return session::close_all_mt5_positions(c, o); };
     }},
    {"read_trade_journal", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       // These three values pick out one trade's journal, and the commands that write to it read
       // them in the same order; list_trade_journal_marks reads just the first two.
       auto login = a.count("login");
       auto server = a.text("server");
       auto trade = a.text("trade");
       return [login, server, trade](CommandContext& c) {
         return trade_journal::read_trade_journal(c, login, server, trade);
       };
     }},
    {"list_trade_journal_marks", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       auto login = a.count("login");
       auto server = a.text("server");
       return [login, server](CommandContext& c) { return trade_journal::list_trade_journal_marks(c, login, server); };
     }},
    {"write_trade_comment", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       auto login = a.count("login");
       auto server = a.text("server");
       auto trade = a.text("trade");
       auto comment = a.text("comment");
       // The comment is moved into the body to spare a copy; the shorter values are simply copied.
       return [login, server, trade, comment = std::move(comment)](CommandContext& c) {
         return trade_journal::write_trade_comment(c, login, server, trade, comment);
       };
     }},
    {"add_trade_image", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       auto login = a.count("login");
       auto server = a.text("server");
       auto trade = a.text("trade");
       // The image arrives as text and is passed on undecoded.
       auto data = a.text("data");
       return [login, server, trade, data = std::move(data)](CommandContext& c) {
         return trade_journal::add_trade_image(c, login, server, trade, data);
       };
     }},
    {"remove_trade_image", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       auto login = a.count("login");
       auto server = a.text("server");
       auto trade = a.text("trade");
       // An image id is text, whereas the drawing commands read their ids as counts.
       auto id = a.text("id");
       return [login, server, trade, id](CommandContext& c) {
         return trade_journal::remove_trade_image(c, login, server, trade, id);
       };
     }},
    {"download_update", CommandKind::Async,
     [](const Args&) -> CommandBody { return [](CommandContext& c) { return updates::download_update(c); }; }},
    {"install_update", CommandKind::Async,
     [](const Args& a) -> CommandBody {
       // Taken as plain text; the reader does not check that it has the form of a version.
       return [version = a.text("version")](CommandContext& c) { return updates::install_update(c, version); };
     }},
    {"show_update", CommandKind::Sync,
     [](const Args&) -> CommandBody { return [](CommandContext& c) { return updates::show_update(c); }; }},
    {"claim_update_notice", CommandKind::Sync,
     [](const Args& a) -> CommandBody {
       return [version = a.text("version")](CommandContext& c) { return updates::claim_update_notice(c, version); };
     }},
}};

// Exact, case-sensitive match; null when unknown. The length bounds must follow the table: a new
// name of 10 or 29 bytes would be listed by command_names yet not be found here.
const Command* find_command(std::string_view name) {
  // The shortest name has 11 bytes, the longest 28.
  if (name.size() < 11 || name.size() > 28) return nullptr;
  // The table is static, so the pointer returned stays valid for tasks that run later.
  for (const auto& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// The call's arguments are read once, and values are taken out of them.
void run(App& app, const Command& command, platform::CommandCall& call) {
  // Lives only as long as this call, so a `rest` that a body returns must not refer to it.
  CommandContext ctx{app, call.window};
  Args args = Args::taking(std::string(command.name), call.args);
  Answer answer;
  try {
    // Makes the body and runs it in one expression, so an ArgError from either becomes a
    // rejection; other exceptions pass through. The body is gone after this statement, so the
    // answer must not refer to its captures.
    answer = command.read(args)(ctx);
  } catch (const core::ArgError& e) {
    call.reply->reject(json::Json(e.what()));
    return;
  }
  // When `rest` is set, the first answer's ok and json are not used: the reply comes from what
  // `rest` returns.
  if (answer.rest) {
    // The reply handle is copied because `call` may be gone by the time the job runs. The job is
    // held in a std::function, so its captures must be copyable.
    core::Runtime::get().spawn_blocking([reply = call.reply, rest = std::move(answer.rest)] {
      Answer last = rest();
      // A further `rest` in this second answer is not looked at; the work has to end here.
      reply->answer(last.ok, std::move(last.json));
    });
    return;
  }
  call.reply->answer(answer.ok, std::move(answer.json));
}

}  // namespace

// Points into the static table, and null means there is no such command.
const CommandKind* command_kind(std::string_view name) {
  const Command* c = find_command(name);
  return c ? &c->kind : nullptr;
}

// The names come in table order, as views of string literals that need no owner.
std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const auto& c : kCommands) names.push_back(c.name);
  return names;
}

namespace {

// Does the reading step alone, with three outcomes: nothing for an unknown name, a body ready to
// run, or a rejection text. `args` is called only for a known name, and inside the try, so an
// ArgError thrown while building the Args also becomes a rejection.
std::optional<ReadCommand> read_with(std::string_view name, const std::function<Args(std::string)>& args) {
  const Command* command = find_command(name);
  if (!command) return std::nullopt;
  ReadCommand out;
  try {
    // The Args object is a temporary that ends with this statement, while the body lives on in
    // `out`.
    out.body = command->read(args(std::string(command->name)));
  } catch (const core::ArgError& e) {
    out.rejection = e.what();
  }
  return out;
}

}  // namespace

std::optional<ReadCommand> read_command_args(std::string_view name, const json::Json& args) {
  // The callback is used only during read_with, so it may hold `args` by reference.
  return read_with(name, [&](std::string command) { return Args(std::move(command), args); });
}

std::optional<ReadCommand> read_command_args(std::string_view name, json::Json&& args) {
  // Goes through Args::taking, as `run` does, because the caller has given up its value.
  return read_with(name, [&](std::string command) { return Args::taking(std::move(command), args); });
}

// False means the name is unknown: nothing has run and no reply has been sent, so answering is
// left to the caller.
bool invoke_handler(App& app, platform::CommandCall call) {
  const Command* command = find_command(call.name);
  if (!command) return false;
  if (command->kind == CommandKind::Sync) {
    // The caller's thread is held until the body returns; a `rest` still moves to the blocking
    // pool.
    run(app, *command, call);
  } else {
    // `app` is held by reference and must outlive the task, while `call` moves into it. The lambda
    // is mutable because `run` takes the call by non-const reference, and spawn's std::function
    // requires CommandCall to be copyable.
    core::Runtime::get().spawn([&app, command, call = std::move(call)]() mutable { run(app, *command, call); });
  }
  return true;
}

}  // namespace kv::lib
