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
using Body = Answer (*)(CommandContext&, const Args&);

struct Command {
  std::string_view name;
  CommandKind kind;
  Body body;  // reads the arguments in table order, then runs the command
};

namespace ws = workspace_commands;

ws::ChartKeyDto read_chart_key(const std::vector<const Json*>& f) {
  return {core::field_text(core::field_required(f[0], "tab_id"), "tab_id"),
          core::field_text(core::field_required(f[1], "pane_id"), "pane_id"),
          core::field_text(core::field_required(f[2], "session_id"), "session_id")};
}

ws::ChartKeyDto chart_field(const Json* v) {
  const Json& chart = core::field_required(v, "chart");
  std::vector<const Json*> f;
  if (chart.is_object()) {
    for (const char* k : {"tab_id", "pane_id", "session_id"}) {
      auto it = chart.find(k);
      f.push_back(it == chart.end() ? nullptr : &*it);
    }
  } else if (chart.is_array() && chart.size() == 3) {
    for (const auto& e : chart) f.push_back(&e);
  } else {
    throw std::invalid_argument("field `chart`: " +
                                core::expected_reason("an object or an array of three strings", chart));
  }
  try {
    return read_chart_key(f);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(std::string("field `chart`: ") + e.what());
  }
}

ws::ChartKeyDto chart_arg(const Args& a) {
  return a.record<ws::ChartKeyDto>("chart", {"tab_id", "pane_id", "session_id"}, read_chart_key);
}

template <class T>
void read_identity(const Args& a, T& out) {
  out.context = a.any("context");
  out.terminal_path = a.text("terminalPath");
  out.login = a.count("login");
  out.server = a.text("server");
}

session::TicketArgs ticket_args(const Args& a) {
  session::TicketArgs t;
  read_identity(a, t);
  t.ticket = a.count("ticket");
  return t;
}

// Argument reads and bodies, in the command table's order.
const std::array<Command, 39> kCommands = {{
    {"open_local_cleanup", CommandKind::Sync, [](CommandContext& c, const Args&) { return open_local_cleanup(c); }},
    {"pick_mt5_terminal", CommandKind::Async,
     [](CommandContext& c, const Args&) { return terminal_process::pick_mt5_terminal(c); }},
    {"validate_mt5_terminal_path", CommandKind::Sync,
     [](CommandContext& c, const Args& a) { return session::validate_mt5_terminal_path(c, a.text("terminalPath")); }},
    {"discover_mt5_terminal", CommandKind::Async,
     [](CommandContext& c, const Args& a) { return session::discover_mt5_terminal(c, a.text("terminalPath")); }},
    {"inspect_mt5_terminal", CommandKind::Async,
     [](CommandContext& c, const Args& a) { return session::inspect_mt5_terminal(c, a.text("terminalPath")); }},
    {"observe_mt5_terminal_process", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       return terminal_process::observe_mt5_terminal_process(c, a.text("terminalPath"));
     }},
    {"list_mt5_stored_accounts", CommandKind::Async,
     [](CommandContext& c, const Args& a) { return session::list_mt5_stored_accounts(c, a.text("terminalPath")); }},
    {"read_mt5_session", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       auto path = a.text("terminalPath");
       auto login = a.count("expectedLogin");
       return session::read_mt5_session(c, path, login);
     }},
    {"read_mt5_account_snapshot", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       session::AccountSnapshotArgs s;
       s.context = a.any("context");
       s.from_time_sec = a.integer("fromTimeSec");
       s.to_time_sec = a.integer("toTimeSec");
       s.offset = a.small_count("offset");
       s.limit = a.small_count("limit");
       s.scope = a.text("scope");
       return session::read_mt5_account_snapshot(c, s);
     }},
    {"switch_mt5_account", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       auto path = a.text("terminalPath");
       auto login = a.count("login");
       auto server = a.text("server");
       return session::switch_mt5_account(c, path, login, server);
     }},
    {"restart_mt5_and_switch", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       auto path = a.text("terminalPath");
       auto login = a.count("login");
       auto server = a.text("server");
       auto acknowledged = a.flag("acknowledged");
       return session::restart_mt5_and_switch(c, path, login, server, acknowledged);
     }},
    {"read_mt5_tick", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       auto context = a.any("context");
       auto symbol = a.text("symbol");
       auto timeframe = a.text("timeframe");
       auto generation = a.count("sessionGeneration");
       return session::read_mt5_tick(c, context, symbol, timeframe, generation);
     }},
    {"read_mt5_chart", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       auto context = a.any("context");
       auto symbol = a.text("symbol");
       auto timeframe = a.text("timeframe");
       auto generation = a.count("sessionGeneration");
       auto before = a.optional_count("beforeTimestamp");
       return session::read_mt5_chart(c, context, symbol, timeframe, generation, before);
     }},
    {"read_mt5_chart_symbols", CommandKind::Async,
     [](CommandContext& c, const Args& a) { return session::read_mt5_chart_symbols(c, a.any("context")); }},
    {"read_chart_cache", CommandKind::Async,
     [](CommandContext& c, const Args& a) { return chart_cache::read_chart_cache(c, a.any("key")); }},
    {"write_chart_cache", CommandKind::Async,
     [](CommandContext& c, const Args& a) { return chart_cache::write_chart_cache(c, a.any("cache")); }},
    {"ws_join_chart", CommandKind::Sync,
     [](CommandContext& c, const Args& a) {
       auto chart = chart_arg(a);
       auto scope = a.text("scope");
       auto symbol = a.optional_text("symbol");
       auto sync = a.flag("syncToolsEnabled");
       return ws::ws_join_chart(c, chart, scope, symbol, sync);
     }},
    {"ws_leave_chart", CommandKind::Sync,
     [](CommandContext& c, const Args& a) { return ws::ws_leave_chart(c, chart_arg(a)); }},
    {"ws_set_chart", CommandKind::Sync,
     [](CommandContext& c, const Args& a) {
       auto chart = chart_arg(a);
       auto scope = a.optional_text("scope");
       auto symbol = a.optional_text("symbol");
       auto sync = a.optional_flag("syncToolsEnabled");
       return ws::ws_set_chart(c, chart, scope, symbol, sync);
     }},
    {"ws_create_drawing", CommandKind::Sync,
     [](CommandContext& c, const Args& a) {
       auto req = a.record<ws::CreateDrawingRequest>(
           "req", {"chart", "scope", "symbol", "op_id", "body"}, [](const std::vector<const Json*>& f) {
             ws::CreateDrawingRequest r;
             r.chart = chart_field(f[0]);
             r.scope = core::field_text(core::field_required(f[1], "scope"), "scope");
             r.symbol = core::field_text(core::field_required(f[2], "symbol"), "symbol");
             r.op_id = core::field_text(core::field_required(f[3], "op_id"), "op_id");
             r.body = core::field_required(f[4], "body");
             return r;
           });
       return ws::ws_create_drawing(c, req);
     }},
    {"ws_update_drawing", CommandKind::Sync,
     [](CommandContext& c, const Args& a) {
       auto req = a.record<ws::UpdateDrawingRequest>(
           "req", {"chart", "scope", "symbol", "op_id", "id", "base_revision", "body"},
           [](const std::vector<const Json*>& f) {
             ws::UpdateDrawingRequest r;
             r.chart = chart_field(f[0]);
             r.scope = core::field_text(core::field_required(f[1], "scope"), "scope");
             r.symbol = core::field_text(core::field_required(f[2], "symbol"), "symbol");
             r.op_id = core::field_text(core::field_required(f[3], "op_id"), "op_id");
             r.id = core::field_count(core::field_required(f[4], "id"), "id");
             r.base_revision = core::field_count(core::field_required(f[5], "base_revision"), "base_revision");
             r.body = core::field_required(f[6], "body");
             return r;
           });
       return ws::ws_update_drawing(c, req);
     }},
    {"ws_delete_drawing", CommandKind::Sync,
     [](CommandContext& c, const Args& a) {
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
       return ws::ws_delete_drawing(c, req);
     }},
    {"ws_chart_snapshot", CommandKind::Sync,
     [](CommandContext& c, const Args& a) { return ws::ws_chart_snapshot(c, chart_arg(a)); }},
    {"open_mt5_position", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       session::OpenPositionArgs o;
       read_identity(a, o);
       o.symbol = a.text("symbol");
       o.side = a.text("side");
       o.volume_text = a.text("volumeText");
       o.request_id = a.text("requestId");
       o.sl = a.optional_number("sl");
       o.tp = a.optional_number("tp");
       return session::open_mt5_position(c, o);
     }},
    {"place_mt5_pending", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       session::PendingOrderArgs o;
       read_identity(a, o);
       o.symbol = a.text("symbol");
       o.kind = a.text("kind");
       o.volume_text = a.text("volumeText");
       o.request_id = a.text("requestId");
       o.price = a.number("price");
       o.sl = a.optional_number("sl");
       o.tp = a.optional_number("tp");
       o.expiration = a.optional_count("expiration");
       return session::place_mt5_pending(c, o);
     }},
    {"modify_mt5_pending", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       session::ModifyPendingArgs o;
       read_identity(a, o);
       o.ticket = a.count("ticket");
       o.price = a.number("price");
       o.sl = a.number("sl");
       o.tp = a.number("tp");
       return session::modify_mt5_pending(c, o);
     }},
    {"modify_mt5_sltp", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       session::ModifySltpArgs o;
       read_identity(a, o);
       o.ticket = a.count("ticket");
       o.sl = a.number("sl");
       o.tp = a.number("tp");
       return session::modify_mt5_sltp(c, o);
     }},
    {"cancel_mt5_order", CommandKind::Async,
     [](CommandContext& c, const Args& a) { return session::cancel_mt5_order(c, ticket_args(a)); }},
    {"close_mt5_position", CommandKind::Async,
     [](CommandContext& c, const Args& a) { return session::close_mt5_position(c, ticket_args(a)); }},
    {"close_all_mt5_positions", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       session::CloseAllArgs o;
       read_identity(a, o);
       o.tickets = a.counts("tickets");
       return session::close_all_mt5_positions(c, o);
     }},
    {"read_trade_journal", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       auto login = a.count("login");
       auto server = a.text("server");
       auto trade = a.text("trade");
       return trade_journal::read_trade_journal(c, login, server, trade);
     }},
    {"list_trade_journal_marks", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       auto login = a.count("login");
       auto server = a.text("server");
       return trade_journal::list_trade_journal_marks(c, login, server);
     }},
    {"write_trade_comment", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       auto login = a.count("login");
       auto server = a.text("server");
       auto trade = a.text("trade");
       auto comment = a.text("comment");
       return trade_journal::write_trade_comment(c, login, server, trade, comment);
     }},
    {"add_trade_image", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       auto login = a.count("login");
       auto server = a.text("server");
       auto trade = a.text("trade");
       auto data = a.text("data");
       return trade_journal::add_trade_image(c, login, server, trade, data);
     }},
    {"remove_trade_image", CommandKind::Async,
     [](CommandContext& c, const Args& a) {
       auto login = a.count("login");
       auto server = a.text("server");
       auto trade = a.text("trade");
       auto id = a.text("id");
       return trade_journal::remove_trade_image(c, login, server, trade, id);
     }},
    {"download_update", CommandKind::Async, [](CommandContext& c, const Args&) { return updates::download_update(c); }},
    {"install_update", CommandKind::Async,
     [](CommandContext& c, const Args& a) { return updates::install_update(c, a.text("version")); }},
    {"show_update", CommandKind::Sync, [](CommandContext& c, const Args&) { return updates::show_update(c); }},
    {"claim_update_notice", CommandKind::Sync,
     [](CommandContext& c, const Args& a) { return updates::claim_update_notice(c, a.text("version")); }},
}};

const Command* find_command(std::string_view name) {
  // The shortest name has 11 bytes, the longest 28.
  if (name.size() < 11 || name.size() > 28) return nullptr;
  for (const auto& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

void run(App& app, const Command& command, const platform::CommandCall& call) {
  CommandContext ctx{app, call.window};
  Args args(std::string(command.name), call.args);
  Answer answer;
  try {
    answer = command.body(ctx, args);
  } catch (const core::ArgError& e) {
    call.reply->reject(json::Json(e.what()));
    return;
  }
  call.reply->answer(answer.ok, std::move(answer.json));
}

}  // namespace

const CommandKind* command_kind(std::string_view name) {
  const Command* c = find_command(name);
  return c ? &c->kind : nullptr;
}

bool invoke_handler(App& app, platform::CommandCall call) {
  const Command* command = find_command(call.name);
  if (!command) return false;
  if (command->kind == CommandKind::Sync) {
    run(app, *command, call);
  } else {
    core::Runtime::get().spawn([&app, command, call = std::move(call)] { run(app, *command, call); });
  }
  return true;
}

}  // namespace kv::lib
