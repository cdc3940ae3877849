/*
 * Answers the named calls of a trading terminal as JSON, for the accounts, symbols and quotes of
 * one simulated world. Terminal::call() is the entry: it applies the forced crash or failure,
 * moves the world on to the given time, then picks a branch by function name. Branches find the
 * logged-in account through current(), take prices from the quote stream and leave figures, checks
 * and fills to the engine. A login by password, an accepted trade or an advance that reports a
 * change marks the world dirty, and save() then writes it to the terminal folder.
 */
#include "terminal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv::sim {
namespace {

// Server offsets are in minutes and tick times in milliseconds: an offset of 180 adds 180 * 60000
// = 10800000.
constexpr std::int64_t kMinuteMs = 60000;
constexpr int kBuild = 4410;
constexpr const char* kTerminalName = "Kestrel Markets MT5 Terminal";

CallError bad_params() {
  return {res::invalid_params, "Invalid arguments"};
}

// A missing key and a value of the wrong type both give nullopt, so callers treat them alike. A
// finite float is cut toward zero: 3.9 becomes 3 and -3.9 becomes -3.
std::optional<std::int64_t> arg_int(const json::Json& args, const char* key) {
  if (!args.contains(key)) return std::nullopt;
  const auto& v = args[key];
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float() && std::isfinite(v.get<double>())) return static_cast<std::int64_t>(v.get<double>());
  return std::nullopt;
}

// Integers are accepted as well as floats. Infinity and NaN count as missing, which keeps them out
// of the engine's arithmetic.
std::optional<double> arg_double(const json::Json& args, const char* key) {
  if (!args.contains(key) || !args[key].is_number()) return std::nullopt;
  double d = args[key].get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// An empty string is still a value here; login() tests for it separately where empty should mean
// not given.
std::optional<std::string> arg_string(const json::Json& args, const char* key) {
  if (!args.contains(key) || !args[key].is_string()) return std::nullopt;
  return args[key].get<std::string>();
}

// Matches the whole name, with case, where '?' stands for one character. For "EUR*D" and "EURUSD"
// the star first takes nothing, 'D' then fails on 'U' and on 'S', and the star has grown to "US"
// when 'D' fits.
bool glob(const char* p, const char* s) {
  // Iterative '*' matching with backtracking to the last star.
  const char* star = nullptr;
  const char* retry = nullptr;
  while (*s) {
    // Tested before the plain comparison so that a star in the pattern acts as a wildcard even
    // when the name has a star at that place.
    if (*p == '*') {
      star = p++;
      retry = s;
    } else if (*p == *s || *p == '?') {
      ++p;
      ++s;
    } else if (star) {
      // The star takes one more character of the name and the rest of the pattern starts over.
      // Going back to the last star is enough, since an earlier one could gain nothing by growing.
      p = star + 1;
      s = ++retry;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // Trailing stars may match nothing. Other pattern characters left over mean the name ended too
  // soon.
  return *p == 0;
}

// Taken before s.price() converts the tick, so the difference is a number of points and not a
// price.
double spread_points(const Tick& t) {
  return static_cast<double>(t.ask - t.bid);
}

}  // namespace

// Reads a comma-separated list of patterns in which '!' excludes. An exclusion wins wherever it
// stands: "*USD*,!EUR*" takes GBPUSD and refuses EURUSD. Blanks around a pattern are dropped and
// empty parts are skipped.
bool group_matches(const std::string& group, const std::string& name) {
  bool any_positive = false, included = false;
  std::size_t start = 0;
  // The test includes size() so that the last part is handled too. For "A,B" the parts end at 1
  // and 3, start moves to 2 and then 4, and 4 > 3 ends the loop.
  while (start <= group.size()) {
    std::size_t end = group.find(',', start);
    if (end == std::string::npos) end = group.size();
    std::string part = group.substr(start, end - start);
    start = end + 1;
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (part.empty()) continue;
    if (part[0] == '!') {
      if (glob(part.c_str() + 1, name.c_str())) return false;
    } else {
      any_positive = true;
      if (glob(part.c_str(), name.c_str())) included = true;
    }
  }
  // A list with nothing but exclusions accepts whatever they did not refuse, and an empty list
  // accepts every name.
  return !any_positive || included;
}

// Members are built in the order the class declares them, not in the order written here. quotes_
// reads world_.seed, engine_ takes world_ and quotes_, and the two loads read data_, so those
// sources must be declared first.
Terminal::Terminal(std::filesystem::path folder, std::filesystem::path data, bool portable, World world)
    : folder_(std::move(folder)),
      data_(std::move(data)),
      portable_(portable),
      world_(std::move(world)),
      quotes_(world_.seed),
      engine_(world_, quotes_),
      settings_(load_settings(data_)),
      stored_(load_stored_logins(data_)) {}

// Does nothing while the world is unchanged. The flag is cleared only after a successful write, so
// a failed one stays pending and the next save() tries again, at the latest when the process ends
// normally.
bool Terminal::save(std::string* error) {
  if (!dirty_) return true;
  if (!save_world(folder_ / "simulator.json", world_, error)) return false;
  dirty_ = false;
  return true;
}

// Runs from the poll loop and from call(). The world is written at once when the engine reports a
// change, so a later crash does not lose it once the write has succeeded.
void Terminal::tick(std::int64_t now_msc) {
  if (engine_.advance(now_msc)) {
    dirty_ = true;
    save();
  }
}

// Looked up anew at each use instead of being kept, since login() may switch accounts. Callers
// must expect null: there may be no login in the settings, or the world may not hold that login on
// that server.
Account* Terminal::current() {
  if (!settings_.login) return nullptr;
  return world_.account(*settings_.login, settings_.server);
}

// In minutes. Without an account the first server's offset stands in, and 0 if there are no
// servers, so quote functions also work before a login.
int Terminal::offset() {
  Account* a = current();
  if (a != nullptr) return engine_.offset(*a);
  return world_.servers.empty() ? 0 : world_.servers.front().offset_minutes;
}

bool Terminal::connected(const TerminalControl& c) {
  return current() != nullptr && !c.disconnected;
}

bool Terminal::selected(const std::string& symbol) const {
  return std::find(settings_.market_watch.begin(), settings_.market_watch.end(), symbol) !=
         settings_.market_watch.end();
}

CallResult Terminal::call(const std::string& fn, const json::Json& args_in, const TerminalControl& control,
                          std::int64_t now_msc) {
  // Aborts with no save and no cleanup, which leaves the socket file behind; the next start finds
  // nobody answering on it and removes it.
  if (control.crash_on == fn) std::abort();
  // A forced failure returns before tick(), so this call does not move the world.
  if (const auto* f = control.failure_for(fn)) return CallError{f->first, f->second};
  // A request without args arrives here as null. An empty object takes its place so that the
  // contains() tests below work on an object.
  const json::Json args = args_in.is_object() ? args_in : json::Json::object();
  // Brings the world up to now before an answer is built, so that the account state a branch reads
  // belongs to the same moment as the prices it asks for.
  tick(now_msc);

  if (fn == "initialize") {
    // With a login given this is the same as login(). Without one it succeeds even if no account
    // is logged in, and calls that need an account fail later on their own.
    if (args.contains("login") && !args["login"].is_null()) return login(args, now_msc);
    return json::Json(true);
  }
  if (fn == "login") return login(args, now_msc);
  if (fn == "version") return json::Json::array({500, kBuild, "20 Jun 2024"});
  if (fn == "terminal_info") return terminal_info(control);
  if (fn == "account_info") {
    Account* a = current();
    if (a == nullptr) return CallError{res::fail, "Terminal: Call failed"};
    return account_info(*a, now_msc);
  }
  // Counts the whole catalogue, whether or not a symbol is in the market watch.
  if (fn == "symbols_total") return json::Json(catalogue().size());
  if (fn == "symbols_get") {
    auto group = arg_string(args, "group");
    json::Json list = json::Json::array();
    for (const auto& s : catalogue()) {
      // Works without an account: current() may be null here, and symbol_info() then reports tick
      // values of 0.
      if (!group || group_matches(*group, s.name)) list.push_back(symbol_info(current(), s, now_msc));
    }
    return list;
  }
  if (fn == "symbol_info" || fn == "symbol_info_tick" || fn == "symbol_select") {
    auto name = arg_string(args, "symbol");
    if (!name) return bad_params();
    const SymbolSpec* s = find_symbol(*name);
    if (s == nullptr) return CallError{res::not_found, "Terminal: Not found"};
    if (fn == "symbol_info") return symbol_info(current(), *s, now_msc);
    if (fn == "symbol_select") {
      // Selecting is the default. Just an explicit boolean false removes the symbol; a missing key
      // or a value of another type, such as the number 0, still selects it.
      bool enable = !args.contains("enable") || !args["enable"].is_boolean() || args["enable"].get<bool>();
      auto& mw = settings_.market_watch;
      // The test keeps a name from entering the list twice when it is selected again.
      if (enable && !selected(s->name)) mw.push_back(s->name);
      if (!enable) {
        Account* a = current();
        // A symbol with an open position or a pending order on the current account must stay in
        // the market watch. The answer is then a plain false, not an error, and the settings are
        // left as they were.
        bool busy = a != nullptr && (std::any_of(a->positions.begin(), a->positions.end(),
                                                 [&](const Position& p) { return p.symbol == s->name; }) ||
                                     std::any_of(a->orders.begin(), a->orders.end(),
                                                 [&](const Order& o) { return o.symbol == s->name; }));
        if (busy) return json::Json(false);
        std::erase(mw, s->name);
      }
      save_settings(data_, settings_, nullptr);
      return json::Json(true);
    }
    // A tick is given only for symbols in the market watch, whereas symbol_info answers for the
    // others too, with zero prices.
    if (!selected(s->name)) return CallError{res::not_found, "Terminal: Not found"};
    Tick t = quotes_.last_tick(*s, now_msc);
    // Shifts the tick to the server's time before both time fields are derived, so that the
    // seconds and the milliseconds agree.
    t.time_msc += static_cast<std::int64_t>(offset()) * kMinuteMs;
    return json::Json{
        {"time", t.time_msc / 1000}, {"bid", s->price(t.bid)}, {"ask", s->price(t.ask)}, {"last", 0.0}, {"volume", 0},
        {"time_msc", t.time_msc},    {"flags", t.flags},       {"volume_real", 0.0}};
  }
  // Rates and ticks are handled ahead of the account lookup because they need no login.
  if (fn == "copy_rates_from" || fn == "copy_rates_from_pos" || fn == "copy_rates_range")
    return rates(fn, args, now_msc);
  if (fn == "copy_ticks_from" || fn == "copy_ticks_range") return ticks(fn, args, now_msc);

  Account* a = current();
  if (fn == "positions_total" || fn == "positions_get") {
    if (a == nullptr) return CallError{res::fail, "Terminal: Call failed"};
    auto symbol = arg_string(args, "symbol");
    auto group = arg_string(args, "group");
    auto ticket = arg_int(args, "ticket");
    json::Json list = json::Json::array();
    // The filters add up: a position must pass each one that was given. A filter of the wrong type
    // counts as not given.
    for (const auto& p : a->positions) {
      if (symbol && p.symbol != *symbol) continue;
      if (group && !group_matches(*group, p.symbol)) continue;
      if (ticket && static_cast<std::int64_t>(p.ticket) != *ticket) continue;
      list.push_back(position_json(*a, p, now_msc));
    }
    // The total is the account's full number of positions; the filters shape the list and not this
    // count.
    if (fn == "positions_total") return json::Json(a->positions.size());
    return list;
  }
  if (fn == "orders_total" || fn == "orders_get") {
    if (a == nullptr) return CallError{res::fail, "Terminal: Call failed"};
    auto symbol = arg_string(args, "symbol");
    auto group = arg_string(args, "group");
    auto ticket = arg_int(args, "ticket");
    json::Json list = json::Json::array();
    for (const auto& o : a->orders) {
      if (symbol && o.symbol != *symbol) continue;
      if (group && !group_matches(*group, o.symbol)) continue;
      if (ticket && static_cast<std::int64_t>(o.ticket) != *ticket) continue;
      // The last argument marks the order as still pending, so its current price is worked out by
      // the engine for now_msc.
      list.push_back(order_json(*a, o, now_msc, true));
    }
    if (fn == "orders_total") return json::Json(a->orders.size());
    return list;
  }
  // Matches names that begin with "history_". history() uses current() without a test of its own,
  // so the null check here is its precondition.
  if (fn.rfind("history_", 0) == 0) {
    if (a == nullptr) return CallError{res::fail, "Terminal: Call failed"};
    return history(fn, args);
  }
  if (fn == "order_calc_margin" || fn == "order_calc_profit") {
    if (a == nullptr) return CallError{res::fail, "Terminal: Call failed"};
    auto type = arg_int(args, "action");
    auto name = arg_string(args, "symbol");
    auto volume = arg_double(args, "volume");
    if (!type || !name || !volume) return bad_params();
    const SymbolSpec* s = find_symbol(*name);
    if (s == nullptr) return CallError{res::not_found, "Terminal: Not found"};
    if (fn == "order_calc_margin") {
      auto price = arg_double(args, "price");
      if (!price) return bad_params();
      // The engine may find no margin for these values; an empty result goes back as invalid
      // arguments, not as a margin of 0.
      auto m = engine_.calc_margin(*a, static_cast<int>(*type), *s, *volume, *price, now_msc);
      if (!m) return bad_params();
      return json::Json(*m);
    }
    auto open = arg_double(args, "price_open");
    auto close = arg_double(args, "price_close");
    if (!open || !close) return bad_params();
    return json::Json(engine_.calc_profit(*a, static_cast<int>(*type), *s, *volume, *open, *close, now_msc));
  }
  if (fn == "order_check" || fn == "order_send") return trade(fn, args, control, now_msc);
  return CallError{res::unsupported, "Terminal: Unsupported function " + fn};
}

// Settles on a server, then proves the login by password or, if none is given, by the stored
// token. The settings change only after success, so a refused login leaves the previous account in
// place.
CallResult Terminal::login(const json::Json& args, std::int64_t now_msc) {
  auto login = arg_int(args, "login");
  if (!login || *login <= 0) return bad_params();
  auto server = arg_string(args, "server");
  auto password = arg_string(args, "password");
  const auto want = static_cast<std::uint64_t>(*login);
  // Without a server, the stored login decides which server is meant.
  std::string server_name = server.value_or("");
  // Stored logins are searched before the world's accounts. In both lists the first entry with
  // this number wins, so a number that exists on two servers needs the server argument to be
  // certain.
  if (server_name.empty()) {
    for (const auto& s : stored_) {
      if (s.login == want) {
        server_name = s.server;
        break;
      }
    }
  }
  if (server_name.empty()) {
    for (const auto& acc : world_.accounts) {
      if (acc.login == want) {
        server_name = acc.server;
        break;
      }
    }
  }
  Account* a = world_.account(want, server_name);
  // One answer serves for an unknown account, a wrong password and a missing or outdated token, so
  // the caller cannot tell which it was.
  const CallError refused{res::auth_failed, "Terminal: Authorization failed"};
  if (a == nullptr) return refused;
  auto stored = std::find_if(stored_.begin(), stored_.end(),
                             [&](const StoredLogin& s) { return s.login == want && s.server == server_name; });
  bool ok = false;
  // An empty password counts as none and leads to the stored token. A wrong password is refused
  // outright, with no second try by token.
  if (password && !password->empty()) {
    ok = verify_secret(*password, a->password_hash);
    if (ok) {
      // A password that worked is saved, as the terminal's login dialog does by default.
      std::string token = random_token();
      // The world keeps the token's hash while the stored login keeps the token itself. A later
      // login without a password works only as long as the two still match.
      a->credential_hashes.push_back(hash_secret(token));
      // Keeps the newest 8 hashes. A ninth login by password drops the oldest one, and a stored
      // login that still holds that token is refused from then on.
      if (a->credential_hashes.size() > 8) a->credential_hashes.erase(a->credential_hashes.begin());
      if (stored == stored_.end()) {
        stored_.push_back({want, server_name, std::nullopt, token});
        // push_back may move the elements, which makes the old iterator unusable; it is set again
        // because the code after the check writes through it.
        stored = stored_.end() - 1;
      } else {
        stored->credential = token;
      }
      dirty_ = true;
    }
  } else if (stored != stored_.end() && !stored->credential.empty()) {
    // Several hashes may be valid at once, so the stored token is compared with each until one
    // fits.
    ok = std::any_of(a->credential_hashes.begin(), a->credential_hashes.end(),
                     [&](const std::string& h) { return verify_secret(stored->credential, h); });
  }
  if (!ok) return refused;
  // `stored` points to an entry from here on: the password branch adds one if there was none, and
  // the token branch succeeds only with one.
  stored->last_seen_msc = now_msc;
  settings_.login = want;
  settings_.server = server_name;
  save_stored_logins(data_, stored_, nullptr);
  save_settings(data_, settings_, nullptr);
  // Writes the world only if it is dirty. A login by token adds no hash, so by itself it causes no
  // write of the world.
  save();
  return json::Json(true);
}

json::Json Terminal::terminal_info(const TerminalControl& c) {
  Account* a = current();
  std::string company = "Kestrel Markets Ltd";
  if (a != nullptr) {
    if (Server* s = world_.server(a->server)) company = s->company;
  }
  // The control's value, when set, overrides the saved setting. trade() applies the same rule, so
  // what is reported here matches what the engine is told.
  bool trade_allowed = c.trade_allowed.value_or(settings_.trade_allowed);
  // The ping drops to 0 together with `connected`, which is false both without an account and
  // under a forced disconnect.
  return json::Json{{"community_account", false},
                    {"community_connection", false},
                    {"connected", connected(c)},
                    {"dlls_allowed", false},
                    {"trade_allowed", trade_allowed},
                    {"tradeapi_disabled", false},
                    {"email_enabled", false},
                    {"ftp_enabled", false},
                    {"notifications_enabled", false},
                    {"mqid", false},
                    {"build", kBuild},
                    {"maxbars", 100000},
                    {"codepage", 0},
                    {"ping_last", connected(c) ? 23817 : 0},
                    {"community_balance", 0.0},
                    {"retransmission", 0.0},
                    {"company", company},
                    {"name", kTerminalName},
                    {"language", "English"},
                    {"path", folder_.string()},
                    {"data_path", data_.string()},
                    {"commondata_path", (appdata_root() / "Common").string()}};
}

json::Json Terminal::account_info(Account& a, std::int64_t now_msc) {
  Figures f = engine_.figures(a, now_msc);
  // May be null when the world does not know the account's server; the company is then an empty
  // string.
  Server* s = world_.server(a.server);
  // Profit joins the open profit and the swap and is rounded to cents: 12.347 and -0.5 give
  // 11.847, which becomes 1185 / 100 = 11.85. The other figures go out as the engine returns them.
  return json::Json{{"login", a.login},
                    {"trade_mode", a.trade_mode},
                    {"leverage", a.leverage},
                    {"limit_orders", a.limit_orders},
                    {"margin_so_mode", 0},
                    {"trade_allowed", a.trade_allowed},
                    {"trade_expert", a.trade_expert},
                    {"margin_mode", a.margin_mode},
                    {"currency_digits", 2},
                    {"fifo_close", false},
                    {"balance", a.balance},
                    {"credit", a.credit},
                    {"profit", std::round((f.profit + f.swap) * 100.0) / 100.0},
                    {"equity", f.equity},
                    {"margin", f.margin},
                    {"margin_free", f.margin_free},
                    {"margin_level", f.margin_level},
                    {"margin_so_call", a.margin_so_call},
                    {"margin_so_so", a.margin_so_so},
                    {"margin_initial", 0.0},
                    {"margin_maintenance", 0.0},
                    {"assets", 0.0},
                    {"liabilities", 0.0},
                    {"commission_blocked", 0.0},
                    {"name", a.name},
                    {"server", a.server},
                    {"currency", a.currency},
                    {"company", s != nullptr ? s->company : std::string()}};
}

// Describes a symbol whether or not it is in the market watch. For one that is not, time, bid and
// ask are 0 and the spread is the symbol's own instead of the last tick's. The account may be
// null.
json::Json Terminal::symbol_info(Account* a, const SymbolSpec& s, std::int64_t now_msc) {
  const bool sel = selected(s.name);
  Tick t = quotes_.last_tick(s, now_msc);
  const std::int64_t tick_msc = t.time_msc + static_cast<std::int64_t>(offset()) * kMinuteMs;
  double tick_value = 0, tv_profit = 0, tv_loss = 0;
  // Tick values depend on the account, so they stay 0 without one. The general tick value is the
  // same as the one for profit.
  if (a != nullptr) {
    auto [p, l] = engine_.tick_values(*a, s, now_msc);
    tv_profit = p;
    tv_loss = l;
    tick_value = p;
  }
  const double bid = sel ? s.price(t.bid) : 0.0, ask = sel ? s.price(t.ask) : 0.0;
  // No daily extremes are tracked: the high and low fields repeat the current bid and ask.
  return json::Json{{"custom", false},
                    {"chart_mode", 0},
                    {"select", sel},
                    {"visible", sel},
                    {"session_deals", 0},
                    {"session_buy_orders", 0},
                    {"session_sell_orders", 0},
                    {"volume", 0},
                    {"volumehigh", 0},
                    {"volumelow", 0},
                    {"time", sel ? tick_msc / 1000 : 0},
                    {"digits", s.digits},
                    {"spread", static_cast<std::int64_t>(sel ? spread_points(t) : s.spread)},
                    {"spread_float", true},
                    {"ticks_bookdepth", 0},
                    {"trade_calc_mode", s.calc_mode},
                    {"trade_mode", s.trade_mode},
                    {"start_time", 0},
                    {"expiration_time", 0},
                    {"trade_stops_level", s.stops_level},
                    {"trade_freeze_level", s.freeze_level},
                    {"trade_exemode", s.execution_mode},
                    {"swap_mode", 1},
                    {"swap_rollover3days", 3},
                    {"margin_hedged_use_leg", false},
                    {"expiration_mode", s.expiration_mode},
                    {"filling_mode", s.filling_mode},
                    {"order_mode", s.order_mode},
                    {"order_gtc_mode", 0},
                    {"option_mode", 0},
                    {"option_right", 0},
                    {"bid", bid},
                    {"bidhigh", bid},
                    {"bidlow", bid},
                    {"ask", ask},
                    {"askhigh", ask},
                    {"asklow", ask},
                    {"last", 0.0},
                    {"lasthigh", 0.0},
                    {"lastlow", 0.0},
                    {"volume_real", 0.0},
                    {"volumehigh_real", 0.0},
                    {"volumelow_real", 0.0},
                    {"option_strike", 0.0},
                    {"point", s.point()},
                    {"trade_tick_value", tick_value},
                    {"trade_tick_value_profit", tv_profit},
                    {"trade_tick_value_loss", tv_loss},
                    {"trade_tick_size", s.tick_size()},
                    {"trade_contract_size", s.contract_size},
                    {"trade_accrued_interest", 0.0},
                    {"trade_face_value", 0.0},
                    {"trade_liquidity_rate", 0.0},
                    {"volume_min", s.volume_min},
                    {"volume_max", s.volume_max},
                    {"volume_step", s.volume_step},
                    {"volume_limit", 0.0},
                    {"swap_long", s.swap_long},
                    {"swap_short", s.swap_short},
                    {"margin_initial", 0.0},
                    {"margin_maintenance", 0.0},
                    {"session_volume", 0.0},
                    {"session_turnover", 0.0},
                    {"session_interest", 0.0},
                    {"session_buy_orders_volume", 0.0},
                    {"session_sell_orders_volume", 0.0},
                    {"session_open", 0.0},
                    {"session_close", 0.0},
                    {"session_aw", 0.0},
                    {"session_price_settlement", 0.0},
                    {"session_price_limit_min", 0.0},
                    {"session_price_limit_max", 0.0},
                    {"margin_hedged", s.contract_size},
                    {"price_change", 0.0},
                    {"price_volatility", 0.0},
                    {"price_theoretical", 0.0},
                    {"basis", ""},
                    {"category", ""},
                    {"currency_base", s.currency_base},
                    {"currency_profit", s.currency_profit},
                    {"currency_margin", s.currency_margin},
                    {"bank", ""},
                    {"description", s.description},
                    {"exchange", ""},
                    {"formula", ""},
                    {"isin", ""},
                    {"name", s.name},
                    {"page", ""},
                    {"path", s.path}};
}

// Price and profit are worked out by the engine for now_msc, while the other values come from the
// stored position. Times go out as stored, with no offset added as there is for ticks; whole
// seconds come from division, so 5999 ms gives 5.
json::Json Terminal::position_json(Account& a, const Position& p, std::int64_t now_msc) {
  return json::Json{{"ticket", p.ticket},
                    {"time", p.time_msc / 1000},
                    {"time_msc", p.time_msc},
                    {"time_update", p.time_update_msc / 1000},
                    {"time_update_msc", p.time_update_msc},
                    {"type", p.type},
                    {"magic", p.magic},
                    {"identifier", p.identifier},
                    {"reason", p.reason},
                    {"volume", p.volume},
                    {"price_open", p.price_open},
                    {"sl", p.sl},
                    {"tp", p.tp},
                    {"price_current", engine_.position_price_current(a, p, now_msc)},
                    {"swap", p.swap},
                    {"profit", engine_.position_profit(a, p, now_msc)},
                    {"symbol", p.symbol},
                    {"comment", p.comment},
                    {"external_id", ""}};
}

// A pending order gets its current price from the engine. A finished one shows the price stored in
// it, and now_msc then plays no part, which is why history() passes 0.
json::Json Terminal::order_json(Account& a, const Order& o, std::int64_t now_msc, bool active) {
  return json::Json{{"ticket", o.ticket},
                    {"time_setup", o.time_setup_msc / 1000},
                    {"time_setup_msc", o.time_setup_msc},
                    {"time_done", o.time_done_msc / 1000},
                    {"time_done_msc", o.time_done_msc},
                    {"time_expiration", o.time_expiration},
                    {"type", o.type},
                    {"type_time", o.type_time},
                    {"type_filling", o.type_filling},
                    {"state", o.state},
                    {"magic", o.magic},
                    {"position_id", o.position_id},
                    {"position_by_id", o.position_by_id},
                    {"reason", o.reason},
                    {"volume_initial", o.volume_initial},
                    {"volume_current", o.volume_current},
                    {"price_open", o.price_open},
                    {"sl", o.sl},
                    {"tp", o.tp},
                    {"price_current", active ? engine_.order_price_current(a, o, now_msc) : o.price_current},
                    {"price_stoplimit", o.price_stoplimit},
                    {"symbol", o.symbol},
                    {"comment", o.comment},
                    {"external_id", ""}};
}

// A deal is a finished record, so nothing here needs the engine, the account or the time.
json::Json Terminal::deal_json(const Deal& d) {
  return json::Json{{"ticket", d.ticket},
                    {"order", d.order},
                    {"time", d.time_msc / 1000},
                    {"time_msc", d.time_msc},
                    {"type", d.type},
                    {"entry", d.entry},
                    {"magic", d.magic},
                    {"position_id", d.position_id},
                    {"reason", d.reason},
                    {"volume", d.volume},
                    {"price", d.price},
                    {"commission", d.commission},
                    {"swap", d.swap},
                    {"profit", d.profit},
                    {"fee", d.fee},
                    {"symbol", d.symbol},
                    {"comment", d.comment},
                    {"external_id", ""}};
}

// Three ways to choose bars share one output: by position and count, from a date with a count, or
// between two dates. An unknown symbol is reported as not found and an unknown timeframe as
// invalid arguments.
CallResult Terminal::rates(const std::string& fn, const json::Json& args, std::int64_t now_msc) {
  auto name = arg_string(args, "symbol");
  auto code = arg_int(args, "timeframe");
  if (!name || !code) return bad_params();
  const SymbolSpec* s = find_symbol(*name);
  if (s == nullptr) return CallError{res::not_found, "Terminal: Not found"};
  const Timeframe* tf = find_timeframe(static_cast<int>(*code));
  if (tf == nullptr) return bad_params();
  std::vector<Bar> bars;
  if (fn == "copy_rates_from_pos") {
    auto pos = arg_int(args, "start_pos");
    auto count = arg_int(args, "count");
    // Position 0 is allowed, but a count must be at least 1.
    if (!pos || !count || *pos < 0 || *count <= 0) return bad_params();
    bars = quotes_.bars_from_pos(*s, *tf, offset(), now_msc, *pos, *count);
  } else if (fn == "copy_rates_from") {
    auto from = arg_int(args, "date_from");
    auto count = arg_int(args, "count");
    if (!from || !count || *count <= 0) return bad_params();
    bars = quotes_.bars_from(*s, *tf, offset(), now_msc, *from, *count);
  } else {
    auto from = arg_int(args, "date_from");
    auto to = arg_int(args, "date_to");
    if (!from || !to) return bad_params();
    bars = quotes_.bars_range(*s, *tf, offset(), now_msc, *from, *to);
  }
  json::Json list = json::Json::array();
  for (const Bar& b : bars) {
    // Bars are arrays without keys, so the order is part of the protocol: time, open, high, low,
    // close, tick volume, spread, real volume. The four prices are converted by s->price(); the
    // spread stays a plain number.
    list.push_back(json::Json::array({b.time, s->price(b.open), s->price(b.high), s->price(b.low), s->price(b.close),
                                      b.tick_volume, b.spread, b.real_volume}));
  }
  return list;
}

CallResult Terminal::ticks(const std::string& fn, const json::Json& args, std::int64_t now_msc) {
  auto name = arg_string(args, "symbol");
  auto from = arg_int(args, "date_from");
  if (!name || !from) return bad_params();
  const SymbolSpec* s = find_symbol(*name);
  if (s == nullptr) return CallError{res::not_found, "Terminal: Not found"};
  std::vector<Tick> out;
  if (fn == "copy_ticks_from") {
    auto count = arg_int(args, "count");
    if (!count || *count <= 0) return bad_params();
    // The start comes in seconds and is turned into milliseconds. INT64_MAX / 2 acts as an open
    // end, so the count sets the limit; a count of 5000000 is cut to 1000000.
    out = quotes_.ticks_range(*s, offset(), now_msc, *from * 1000, INT64_MAX / 2,
                              static_cast<std::size_t>(std::min<std::int64_t>(*count, 1000000)));
  } else {
    auto to = arg_int(args, "date_to");
    if (!to) return bad_params();
    // Adding 999 takes in the whole last second: an end of 100 becomes 100999 ms, so a tick at
    // 100500 is still included.
    out = quotes_.ticks_range(*s, offset(), now_msc, *from * 1000, *to * 1000 + 999, 1000000);
  }
  json::Json list = json::Json::array();
  for (const Tick& t : out) {
    // The values follow the order in which symbol_info_tick names them: time, bid, ask, last,
    // volume, time_msc, flags, volume_real.
    list.push_back(
        json::Json::array({t.time_msc / 1000, s->price(t.bid), s->price(t.ask), 0.0, 0, t.time_msc, t.flags, 0.0}));
  }
  return list;
}

// Serves deals and orders, as a list or as a count, and reads from the function name which is
// wanted. A name without "deals" is taken to mean orders, and one without "total" returns the
// list. Needs a logged-in account.
CallResult Terminal::history(const std::string& fn, const json::Json& args) {
  Account& a = *current();
  const bool deals = fn.find("deals") != std::string::npos;
  const bool total = fn.find("total") != std::string::npos;
  auto from = arg_int(args, "date_from");
  auto to = arg_int(args, "date_to");
  auto group = arg_string(args, "group");
  auto ticket = arg_int(args, "ticket");
  auto position = arg_int(args, "position");
  // A ticket or a position is enough to search by; otherwise both ends of the time window are
  // required.
  if (!ticket && !position && (!from || !to)) return bad_params();
  // The first test must stay first: with a ticket or position the dates may be empty and must not
  // be read. The window works in whole seconds and includes both ends, so a time of 5999 ms still
  // fits an end of 5.
  auto in_window = [&](std::int64_t msc) {
    if (ticket || position) return true;
    std::int64_t sec = msc / 1000;
    return sec >= *from && sec <= *to;
  };
  json::Json list = json::Json::array();
  std::size_t count = 0;
  if (deals) {
    // Pointers into the account's history avoid copying the records. They stay valid because
    // nothing here changes that list.
    std::vector<const Deal*> picked;
    for (const auto& d : a.history_deals) {
      if (!in_window(d.time_msc)) continue;
      if (ticket && static_cast<std::int64_t>(d.ticket) != *ticket) continue;
      if (position && static_cast<std::int64_t>(d.position_id) != *position) continue;
      if (group && !group_matches(*group, d.symbol)) continue;
      picked.push_back(&d);
    }
    // Oldest first, with the lower ticket first when two deals share a millisecond, so the order
    // does not depend on how they were stored.
    std::stable_sort(picked.begin(), picked.end(), [](const Deal* x, const Deal* y) {
      return x->time_msc != y->time_msc ? x->time_msc < y->time_msc : x->ticket < y->ticket;
    });
    count = picked.size();
    if (!total) {
      for (const Deal* d : picked) list.push_back(deal_json(*d));
    }
  } else {
    std::vector<const Order*> picked;
    for (const auto& o : a.history_orders) {
      // The window looks at when an order was finished, or at its setup time if no finish was
      // recorded.
      std::int64_t at = o.time_done_msc > 0 ? o.time_done_msc : o.time_setup_msc;
      if (!in_window(at)) continue;
      if (ticket && static_cast<std::int64_t>(o.ticket) != *ticket) continue;
      if (position && static_cast<std::int64_t>(o.position_id) != *position) continue;
      if (group && !group_matches(*group, o.symbol)) continue;
      picked.push_back(&o);
    }
    // Sorted by setup time although the window goes by finish time. An order set up at 1000 and
    // done at 9000 comes before one set up at 2000 and done at 3000.
    std::stable_sort(picked.begin(), picked.end(), [](const Order* x, const Order* y) {
      return x->time_setup_msc != y->time_setup_msc ? x->time_setup_msc < y->time_setup_msc : x->ticket < y->ticket;
    });
    count = picked.size();
    if (!total) {
      for (const Order* o : picked) list.push_back(order_json(a, *o, 0, false));
    }
  }
  // Counted after the filters and the window, unlike positions_total and orders_total, which
  // ignore the filters.
  if (total) return json::Json(count);
  return list;
}

// Turns the JSON request into a TradeRequest and the control's switches into an Origin, then lets
// the engine check or send it. A refused trade is still a normal answer with its retcode; a
// CallError means that the call itself was unusable.
CallResult Terminal::trade(const std::string& fn, const json::Json& args, const TerminalControl& c,
                           std::int64_t now_msc) {
  Account* a = current();
  if (a == nullptr) return CallError{res::fail, "Terminal: Call failed"};
  // The fields may sit under "request" or directly in the arguments. The reference points into
  // args and is echoed in the answer, so the caller sees its request as sent and not the adjusted
  // copy.
  const json::Json& rq = args.contains("request") ? args["request"] : args;
  if (!rq.is_object()) return bad_params();
  TradeRequest r;
  auto action = arg_int(rq, "action");
  if (!action) return bad_params();
  r.action = static_cast<int>(*action);
  // Only the action is required. Other fields fall back to 0 or an empty string, so the engine
  // cannot tell a missing field from one given as 0.
  r.magic = arg_int(rq, "magic").value_or(0);
  // A negative ticket becomes 0 before the conversion to unsigned; otherwise -1 would turn into
  // 18446744073709551615.
  r.order = static_cast<std::uint64_t>(std::max<std::int64_t>(0, arg_int(rq, "order").value_or(0)));
  r.symbol = arg_string(rq, "symbol").value_or("");
  r.volume = arg_double(rq, "volume").value_or(0);
  r.price = arg_double(rq, "price").value_or(0);
  r.stoplimit = arg_double(rq, "stoplimit").value_or(0);
  r.sl = arg_double(rq, "sl").value_or(0);
  r.tp = arg_double(rq, "tp").value_or(0);
  r.deviation = arg_int(rq, "deviation").value_or(0);
  r.type = static_cast<int>(arg_int(rq, "type").value_or(0));
  r.type_filling = static_cast<int>(arg_int(rq, "type_filling").value_or(0));
  r.type_time = static_cast<int>(arg_int(rq, "type_time").value_or(0));
  r.expiration = arg_int(rq, "expiration").value_or(0);
  r.comment = arg_string(rq, "comment").value_or("");
  // Cuts the comment to 31 bytes before the engine sees it, so the request echoed in the answer
  // may hold a longer one.
  if (r.comment.size() > 31) r.comment.resize(31);
  r.position = static_cast<std::uint64_t>(std::max<std::int64_t>(0, arg_int(rq, "position").value_or(0)));
  r.position_by = static_cast<std::uint64_t>(std::max<std::int64_t>(0, arg_int(rq, "position_by").value_or(0)));
  Origin origin;
  origin.connected = connected(c);
  origin.terminal_trade_allowed = c.trade_allowed.value_or(settings_.trade_allowed);
  origin.market_closed = c.market_closed;
  // Without a control the ratio passed to the engine is 1.0.
  origin.fill_ratio = c.fill_ratio.value_or(1.0);
  origin.slippage_points = c.slippage_points;
  if (fn == "order_check") {
    TradeResult t = engine_.check(*a, r, origin, now_msc);
    Figures f = engine_.figures(*a, now_msc);
    // Profit is the engine's figure alone here; account_info() adds the swap and rounds.
    return json::Json{{"retcode", t.retcode},
                      {"balance", a->balance},
                      {"equity", f.equity},
                      {"profit", f.profit},
                      {"margin", f.margin},
                      {"margin_free", f.margin_free},
                      {"margin_level", f.margin_level},
                      {"comment", t.comment},
                      {"request", rq}};
  }
  TradeResult t;
  // A forced rejection bypasses the engine, so the account stays untouched and the answer keeps
  // the default values of TradeResult apart from the code and the comment.
  if (c.reject_send) {
    t.retcode = *c.reject_send;
    t.comment = "Request rejected";
  } else {
    t = engine_.send(*a, r, origin, now_msc);
  }
  // These three codes mark the world as changed, and it is saved before the answer goes out. Other
  // results cause no write.
  if (t.retcode == retcode::done || t.retcode == retcode::done_partial || t.retcode == retcode::placed) {
    dirty_ = true;
    save();
  }
  // The id counts the answers to order_send, including rejected ones; order_check uses none up.
  return json::Json{{"retcode", t.retcode},  {"deal", t.deal},       {"order", t.order},
                    {"volume", t.volume},    {"price", t.price},     {"bid", t.bid},
                    {"ask", t.ask},          {"comment", t.comment}, {"request_id", next_request_id_++},
                    {"retcode_external", 0}, {"request", rq}};
}

}  // namespace kv::sim
