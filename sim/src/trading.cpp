/*
 * Executes trade requests and the passage of time against the accounts' state in memory. A request
 * passes the common gates in run, then a handler that validates it and, when the execute flag is
 * set, changes the account; checking and sending share this path, so a check meets the same
 * refusals. Openings and closings end in open_position and close_volume, which book deals, balance
 * and positions. Between requests, advance replays the quotes since an account's last processed
 * time to fire pending orders and stops. Callers pass UTC milliseconds and quotes are looked up in
 * UTC, but stored times are shifted to server time.
 */
#include "trading.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace kv::sim {
namespace {

// Slack for comparing volumes and prices held as doubles; same_price scales it with the size of
// the price.
constexpr double kEps = 1e-9;
constexpr std::int64_t kDayMs = 86400000;
constexpr std::int64_t kMinuteMs = 60000;

bool buy_side(int type) {
  return type == order_type::buy || type == order_type::buy_limit || type == order_type::buy_stop ||
         type == order_type::buy_stop_limit;
}

// Rounds to two decimals, halves away from zero: 0.125 becomes 0.13 and -0.125 becomes -0.13.
// Balances, swaps and profits go through here so that no fractions of a cent pile up in the
// account.
double money(double x) {
  return std::round(x * 100.0) / 100.0;
}

// Rounds towards minus infinity, where C++ division truncates towards zero: floor_div(-1, 60000)
// is -1, not 0. Day and minute numbers thus stay evenly spaced for times before 1970 too.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Writing the test as !(v > 0) also turns away NaN. Steps are counted from zero, not from the
// minimum volume, and the quotient may miss a whole number by up to 1e-6, because a decimal step
// such as 0.01 has no exact binary form.
bool valid_volume(const SymbolSpec& s, double v) {
  if (!(v > 0) || v < s.volume_min - kEps || v > s.volume_max + kEps) return false;
  double steps = v / s.volume_step;
  return std::fabs(steps - std::round(steps)) < 1e-6;
}

// Brings a client's price onto the symbol's point grid by way of integer points. Zero or less
// comes out as 0, which the rest of the code reads as "not set" for stop-loss and take-profit.
double normalized(const SymbolSpec& s, double price) {
  return price > 0 ? s.price(s.to_points(price)) : 0.0;
}

bool same_price(double a, double b) {
  return std::fabs(a - b) <= kEps * std::max({1.0, std::fabs(a), std::fabs(b)});
}

TradeResult fail(int code, const char* comment, double bid = 0, double ask = 0) {
  TradeResult r;
  r.retcode = code;
  r.comment = comment;
  r.bid = bid;
  r.ask = ask;
  return r;
}

TradeResult done(std::uint64_t order, std::uint64_t deal, double volume, double price, double bid, double ask) {
  TradeResult r;
  r.retcode = retcode::done;
  r.order = order;
  r.deal = deal;
  r.volume = volume;
  r.price = price;
  r.bid = bid;
  r.ask = ask;
  r.comment = "Request executed";
  return r;
}

// Instant execution refuses a requested price further than `deviation` points from the market.
bool requoted(const SymbolSpec& s, const TradeRequest& r, double market) {
  // A request price of 0 accepts the market as it is, and a negative deviation counts as 0. With a
  // deviation of 10 and a point of 0.00001, a price up to 0.0001 away in either direction passes.
  return s.execution_mode == exec_mode::instant && r.price > 0 &&
         std::fabs(r.price - market) > static_cast<double>(std::max<std::int64_t>(r.deviation, 0)) * s.point() + kEps;
}

// The volume a market deal fills under a partial-fill control: a whole number of steps, at
// least one, below the requested volume.
double filled_volume(const SymbolSpec& s, double volume, double ratio) {
  if (ratio >= 1.0) return volume;
  // The small addition keeps a quotient just short of a whole number from losing a step: volume
  // 0.6 at ratio 0.5 with step 0.1 gives 2.9999999999999996, which must count as 3 steps. Volume
  // 1.0 at ratio 0.25 gives 2.5, so 2 steps and a fill of 0.2.
  double steps = std::floor(volume * ratio / s.volume_step + 1e-9);
  double filled = std::max(steps, 1.0) * s.volume_step;
  filled = std::round(filled * 1e8) / 1e8;
  // A request for a single step cannot be split: the minimum of one step equals the requested
  // volume, so it fills whole even under a low ratio.
  return filled < volume - kEps ? filled : volume;
}

// The price a market deal fills at: the quote, moved against the client by the slippage control.
double slipped(const SymbolSpec& s, double quote, bool buying, std::int64_t points) {
  // A buy pays more and a sell receives less for positive points; negative points improve the
  // price instead. The sum is done in integer points, so the result stays on the grid.
  return s.price(s.to_points(quote) + (buying ? points : -points));
}

// Returns a pointer into the vector, or null when no ticket matches. It goes stale as soon as an
// element is added to or erased from that vector.
template <class T>
T* by_ticket(std::vector<T>& v, std::uint64_t ticket) {
  for (auto& x : v) {
    if (x.ticket == ticket) return &x;
  }
  return nullptr;
}

// The check of order_check answers 0 when the request would pass.
TradeResult passed(double volume, double price, double bid, double ask) {
  TradeResult r;
  r.retcode = 0;
  r.comment = "Done";
  r.volume = volume;
  r.price = price;
  r.bid = bid;
  r.ask = ask;
  return r;
}

// Applies to deals at market, opening or closing; the handler for pending orders tests just the
// range of the filling value. The return_ policy has no flag of its own and is refused under
// market execution alone.
bool filling_allowed(const SymbolSpec& s, int type_filling) {
  switch (type_filling) {
    case filling::fok:
      return (s.filling_mode & filling_flag::fok) != 0;
    case filling::ioc:
      return (s.filling_mode & filling_flag::ioc) != 0;
    case filling::return_:
      return s.execution_mode != exec_mode::market;
    default:
      return false;
  }
}

// Stop levels of a position (or of the position a pending order will open) against the price
// it would close at: a buy's stop-loss below it and take-profit above it, a sell's the other way.
bool stops_valid(const SymbolSpec& s, bool buy, double ref, double sl, double tp) {
  // The distance has to exceed the gap, so a level exactly on it is refused. With a gap of 0.0010
  // and a reference of 1.2000, a buy's stop-loss of 1.1989 passes and 1.1990 does not. With no
  // gap, any level strictly on the right side passes, without the epsilon. A level of 0 is not
  // tested.
  const double gap = s.stops_level * s.point();
  if (buy) {
    if (sl > 0 && !(sl < ref - gap - kEps || (gap == 0 && sl < ref))) return false;
    if (tp > 0 && !(tp > ref + gap + kEps || (gap == 0 && tp > ref))) return false;
  } else {
    if (sl > 0 && !(sl > ref + gap + kEps || (gap == 0 && sl > ref))) return false;
    if (tp > 0 && !(tp < ref - gap - kEps || (gap == 0 && tp < ref))) return false;
  }
  return true;
}

// A pending order's price against the market: limits on the near side, stops beyond it.
bool pending_price_valid(const SymbolSpec& s, int type, double price, double stoplimit, double bid, double ask) {
  const double gap = s.stops_level * s.point();
  switch (type) {
    case order_type::buy_limit:
      return price < ask - gap;
    case order_type::sell_limit:
      return price > bid + gap;
    case order_type::buy_stop:
      return price > ask + gap;
    case order_type::sell_stop:
      return price < bid - gap;
    case order_type::buy_stop_limit:
      // For a stop-limit, price is the trigger beyond the market and stoplimit the limit price set
      // once it is reached. That limit must lie back on the market's side of the trigger: below it
      // for a buy, above it for a sell.
      return price > ask + gap && stoplimit > 0 && stoplimit < price;
    case order_type::sell_stop_limit:
      return price < bid - gap && stoplimit > price;
    default:
      return false;
  }
}

// Gives the bit to look for in the symbol's order_mode. The default branch stands for the
// stop-limit types, so the type must already be known to be a pending one, as pending ensures
// first.
int order_flag_of(int type) {
  switch (type) {
    case order_type::buy_limit:
    case order_type::sell_limit:
      return order_flag::limit;
    case order_type::buy_stop:
    case order_type::sell_stop:
      return order_flag::stop;
    default:
      return order_flag::stop_limit;
  }
}

// Needs the symbol to permit the lifetime and, for the two kinds with a given time, an expiry
// still ahead. Both times are seconds of server time; for gtc and day the expiration value is
// ignored.
bool expiration_valid(const SymbolSpec& s, int type_time, std::int64_t expiration, std::int64_t now_server_sec) {
  switch (type_time) {
    case order_time::gtc:
      return (s.expiration_mode & expiration_flag::gtc) != 0;
    case order_time::day:
      return (s.expiration_mode & expiration_flag::day) != 0;
    case order_time::specified:
      return (s.expiration_mode & expiration_flag::specified) != 0 && expiration > now_server_sec;
    case order_time::specified_day:
      return (s.expiration_mode & expiration_flag::specified_day) != 0 && expiration > now_server_sec;
    default:
      return false;
  }
}

// What the symbol's trade mode, order modes and volume limits say to an order that opens.
std::optional<TradeResult> opening_refusal(const SymbolSpec& s, int needed_mode, bool buy, double volume, double bid,
                                           double ask) {
  // The order of the tests decides which code the client sees when several apply: the trade mode
  // comes before the order kind, and the order kind before the volume.
  if (s.trade_mode == trade_mode::disabled) return fail(retcode::trade_disabled, "Trade disabled", bid, ask);
  if (s.trade_mode == trade_mode::close_only) {
    return fail(retcode::close_only, "Only position closing is allowed", bid, ask);
  }
  if (s.trade_mode == trade_mode::long_only && !buy) return fail(retcode::long_only, "Only long positions", bid, ask);
  if (s.trade_mode == trade_mode::short_only && buy) {
    return fail(retcode::short_only, "Only short positions", bid, ask);
  }
  if ((s.order_mode & needed_mode) == 0) return fail(retcode::invalid, "Invalid request", bid, ask);
  if (!valid_volume(s, volume)) return fail(retcode::invalid_volume, "Invalid volume", bid, ask);
  return std::nullopt;
}

// Price, stop levels and expiry of a pending order, as placed or changed: the refusal, if any.
std::optional<TradeResult> pending_refusal(const SymbolSpec& s, int type, double price, double stoplimit, double sl,
                                           double tp, int type_time, std::int64_t expiration, double bid, double ask,
                                           std::int64_t now_server_sec) {
  if (!(price > 0) || !pending_price_valid(s, type, price, stoplimit, bid, ask)) {
    return fail(retcode::invalid_price, "Invalid price", bid, ask);
  }
  // A stop-limit position would open at the limit price, not at the trigger, so its stops are
  // measured from there. The comparison relies on the two stop-limit types having the highest
  // order type values.
  const double entry = type >= order_type::buy_stop_limit ? stoplimit : price;
  if (!stops_valid(s, buy_side(type), entry, sl, tp)) return fail(retcode::invalid_stops, "Invalid stops", bid, ask);
  if (!expiration_valid(s, type_time, expiration, now_server_sec)) {
    return fail(retcode::invalid_expiration, "Invalid expiration", bid, ask);
  }
  return std::nullopt;
}

// Builds comments such as "[sl 1.23450]" for a symbol with 5 digits; snprintf cuts anything that
// would overrun the buffer.
std::string level_comment(const char* what, const SymbolSpec& s, double level) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "[%s %.*f]", what, s.digits, level);
  return buf;
}

}  // namespace

// Minutes to add to UTC for the account's server time; an account whose server is not found runs
// on UTC.
int Engine::offset(const Account& a) {
  Server* s = world_.server(a.server);
  return s != nullptr ? s->offset_minutes : 0;
}

// Looks the quote up by UTC and moves just its time stamp: an offset of 120 minutes adds 7200000
// ms. The prices are still integer points and need s.price before use.
Tick Engine::tick(const Account& a, const SymbolSpec& s, std::int64_t now_msc) {
  Tick t = quotes_.last_tick(s, now_msc);
  t.time_msc += static_cast<std::int64_t>(offset(a)) * kMinuteMs;
  return t;
}

// Gives the units of one currency per unit of another, trying the direct pair, then the inverse
// pair, then a route through USD. The ask flag selects the higher of the two possible rates, which
// callers use for amounts the client owes.
double Engine::rate(const std::string& from, const std::string& to, std::int64_t now_msc, bool ask) {
  if (from == to) return 1.0;
  if (const SymbolSpec* s = find_symbol(from + to)) {
    Tick t = quotes_.last_tick(*s, now_msc);
    return s->price(ask ? t.ask : t.bid);
  }
  if (const SymbolSpec* s = find_symbol(to + from)) {
    Tick t = quotes_.last_tick(*s, now_msc);
    // Inverting swaps the sides. With USDJPY at 150.00/150.02, JPY to USD is 1/150.02 for the bid
    // side and 1/150.00, the larger, for the ask side.
    return 1.0 / s->price(ask ? t.bid : t.ask);
  }
  // Each half of the route has USD on one side, so the recursion goes no deeper than one level; a
  // half without a pair counts as 1.0.
  if (from != "USD" && to != "USD") return rate(from, "USD", now_msc, ask) * rate("USD", to, now_msc, ask);
  return 1.0;
}

// Converts a price move into the account's currency, rounding once at the end. Buying 0.10 lots of
// a 100000 contract from 1.1000 to 1.1020 gives 0.0020 * 10000 = 20.00 in the profit currency. A
// loss is converted at the higher rate and a gain at the lower one, both to the client's
// disadvantage.
double Engine::calc_profit(const Account& a, int type, const SymbolSpec& s, double volume, double open, double close,
                           std::int64_t now_msc) {
  double dir = buy_side(type) ? 1.0 : -1.0;
  double raw = dir * (close - open) * volume * s.contract_size;
  return money(raw * rate(s.currency_profit, a.currency, now_msc, raw < 0));
}

// Returns nothing when volume or price is not positive, including NaN; the engine's own callers
// then take 0.
std::optional<double> Engine::calc_margin(const Account& a, int type, const SymbolSpec& s, double volume, double price,
                                          std::int64_t now_msc) {
  if (!(volume > 0) || !(price > 0)) return std::nullopt;
  (void)type;
  // The lower of the account's and the symbol's leverage applies, and an account value below 1
  // counts as 1. One lot of 100000 at a leverage of 100 needs 1000 units of the margin currency.
  // In forex mode the price plays no part in this; in the other modes the contract's value at that
  // price is what gets divided.
  double leverage = std::min(static_cast<double>(std::max(a.leverage, 1)), s.max_leverage);
  double raw = s.calc_mode == calc_mode::forex ? volume * s.contract_size / leverage
                                               : volume * s.contract_size * price / leverage;
  return money(raw * rate(s.currency_margin, a.currency, now_msc, true));
}

// The worth of one tick for one lot, first for a gain at the lower rate and then for a loss at the
// higher one. The values are left unrounded, since a tick can be worth less than a cent.
std::pair<double, double> Engine::tick_values(const Account& a, const SymbolSpec& s, std::int64_t now_msc) {
  double base = s.tick_size() * s.contract_size;
  return {base * rate(s.currency_profit, a.currency, now_msc, false),
          base * rate(s.currency_profit, a.currency, now_msc, true)};
}

// The price at which the position would close now: bid for a buy, ask for a sell. Without its
// symbol the open price is returned.
double Engine::position_price_current(const Account& a, const Position& p, std::int64_t now_msc) {
  const SymbolSpec* s = find_symbol(p.symbol);
  if (s == nullptr) return p.price_open;
  Tick t = tick(a, *s, now_msc);
  return s->price(p.type == order_type::buy ? t.bid : t.ask);
}

double Engine::position_profit(const Account& a, const Position& p, std::int64_t now_msc) {
  const SymbolSpec* s = find_symbol(p.symbol);
  if (s == nullptr) return 0;
  return calc_profit(a, p.type, *s, p.volume, p.price_open, position_price_current(a, p, now_msc), now_msc);
}

// Valued at the current opening side of the quote, not at the price paid, so outside forex mode
// the margin moves with the market.
double Engine::position_margin(const Account& a, const Position& p, std::int64_t now_msc) {
  const SymbolSpec* s = find_symbol(p.symbol);
  if (s == nullptr) return 0;
  Tick t = tick(a, *s, now_msc);
  double price = s->price(p.type == order_type::buy ? t.ask : t.bid);
  return calc_margin(a, p.type, *s, p.volume, price, now_msc).value_or(0);
}

// The side on which the order would open, the reverse of position_price_current: ask for buys, bid
// for sells.
double Engine::order_price_current(const Account& a, const Order& o, std::int64_t now_msc) {
  const SymbolSpec* s = find_symbol(o.symbol);
  if (s == nullptr) return o.price_open;
  Tick t = tick(a, *s, now_msc);
  return s->price(buy_side(o.type) ? t.ask : t.bid);
}

// Sums the open positions at one moment. Margins are added position by position, so opposite
// positions on a symbol do not offset each other. Commission does not appear because it is taken
// from the balance when a deal is booked. For a balance of 1000, profit of -50 and swap of -2
// without credit, equity is 948; with a margin of 100 the level is 948%.
Figures Engine::figures(const Account& a, std::int64_t now_msc) {
  Figures f;
  for (const auto& p : a.positions) {
    f.profit += position_profit(a, p, now_msc);
    f.swap += p.swap;
    f.margin += position_margin(a, p, now_msc);
  }
  f.profit = money(f.profit);
  f.swap = money(f.swap);
  f.margin = money(f.margin);
  f.equity = money(a.balance + a.credit + f.profit + f.swap);
  f.margin_free = money(f.equity - f.margin);
  // With no margin in use the level is reported as 0, which also avoids a division by zero.
  f.margin_level = f.margin > 0 ? f.equity / f.margin * 100.0 : 0.0;
  return f;
}

// Negative, since it is a charge, and added as it is to the balance by both the opening and the
// closing deal: 3.50 USD per lot on 2 lots in a USD account gives -7.00.
double Engine::commission(const Account& a, const SymbolSpec& s, double volume, std::int64_t now_msc) {
  if (s.commission_usd == 0) return 0;
  return -money(s.commission_usd * volume * rate("USD", a.currency, now_msc, true));
}

TradeResult Engine::check(Account& a, const TradeRequest& r, const Origin& origin, std::int64_t now_msc) {
  return run(a, r, origin, now_msc, false);
}

TradeResult Engine::send(Account& a, const TradeRequest& r, const Origin& origin, std::int64_t now_msc) {
  return run(a, r, origin, now_msc, true);
}

// The gates come before the request is looked at, in the order connection, terminal, account,
// market, and the first that fails sets the code. They hold for each action, also for changing or
// removing an order, and for checks as much as for sends. Their refusals carry no bid or ask.
TradeResult Engine::run(Account& a, const TradeRequest& r, const Origin& origin, std::int64_t now_msc, bool execute) {
  if (!origin.connected) return fail(retcode::connection, "No connection");
  if (!origin.terminal_trade_allowed) return fail(retcode::client_disables_at, "AutoTrading disabled by client");
  if (!a.trade_allowed) return fail(retcode::trade_disabled, "Trade disabled");
  if (!a.trade_expert) return fail(retcode::server_disables_at, "AutoTrading disabled by server");
  if (origin.market_closed) return fail(retcode::market_closed, "Market closed");
  switch (r.action) {
    case action::deal:
      return market(a, r, origin, now_msc, execute);
    case action::pending:
      return pending(a, r, origin, now_msc, execute);
    case action::sltp:
      return sltp(a, r, now_msc, execute);
    case action::modify:
      return modify(a, r, now_msc, execute);
    case action::remove:
      return remove(a, r, now_msc, execute);
    case action::close_by:
      return close_by(a, r, origin, now_msc, execute);
    default:
      return fail(retcode::invalid, "Invalid request");
  }
}

TradeResult Engine::market(Account& a, const TradeRequest& r, const Origin& origin, std::int64_t now_msc,
                           bool execute) {
  // A position ticket turns the request into a closing of that position; whether side and symbol
  // fit is left to close. Without a ticket a new position is opened, even if the account already
  // holds an opposite one.
  if (r.position != 0) {
    for (auto& p : a.positions) {
      if (p.ticket == r.position) return close(a, p, r, origin, now_msc, execute);
    }
    return fail(retcode::position_closed, "Position doesn't exist");
  }
  const SymbolSpec* s = find_symbol(r.symbol);
  if (s == nullptr) return fail(retcode::invalid, "Invalid request");
  if (r.type != order_type::buy && r.type != order_type::sell) return fail(retcode::invalid, "Invalid request");
  const bool buy = r.type == order_type::buy;
  Tick t = tick(a, *s, now_msc);
  const double bid = s->price(t.bid), ask = s->price(t.ask);
  if (auto refused = opening_refusal(*s, order_flag::market, buy, r.volume, bid, ask)) return *refused;
  if (!filling_allowed(*s, r.type_filling)) return fail(retcode::invalid_fill, "Unsupported filling mode", bid, ask);
  const double quote = buy ? ask : bid;
  if (requoted(*s, r, quote)) return fail(retcode::requote, "Requote", bid, ask);
  const double price = slipped(*s, quote, buy, origin.slippage_points);
  const double volume = filled_volume(*s, r.volume, origin.fill_ratio);
  const double sl = normalized(*s, r.sl), tp = normalized(*s, r.tp);
  // Stops are measured from the side the position would close at, bid for a buy, not from the
  // price it opens at.
  if (!stops_valid(*s, buy, buy ? bid : ask, sl, tp)) return fail(retcode::invalid_stops, "Invalid stops", bid, ask);
  // The margin is worked out for the whole requested volume, even when the partial-fill control
  // would open less of it.
  auto need = calc_margin(a, r.type, *s, r.volume, price, now_msc).value_or(0);
  if (figures(a, now_msc).margin_free - need < 0) return fail(retcode::no_money, "No money", bid, ask);
  if (!execute) return passed(r.volume, price, bid, ask);

  Order o;
  o.ticket = world_.take_ticket(a.server);
  o.symbol = s->name;
  o.type = r.type;
  o.state = order_state::filled;
  // Set to the filled volume for the moment, because open_position takes the volume of the deal
  // and the position from this field. The requested volume goes in afterwards, before the order is
  // filed in the history.
  o.volume_initial = volume;
  o.volume_current = 0;
  o.price_open = price;
  o.price_current = price;
  o.sl = sl;
  o.tp = tp;
  o.time_setup_msc = o.time_done_msc = now_msc + offset(a) * kMinuteMs;
  o.type_time = order_time::gtc;
  o.type_filling = r.type_filling;
  o.magic = r.magic;
  o.reason = origin.reason;
  o.position_id = o.ticket;
  o.comment = r.comment;
  const std::uint64_t deal = open_position(a, *s, o, price, now_msc, origin.reason);
  // The history keeps the order as requested; what did not fill was cancelled with it.
  o.volume_initial = r.volume;
  o.volume_current = r.volume - volume;
  a.history_orders.push_back(o);
  TradeResult res = done(o.ticket, deal, volume, price, bid, ask);
  if (volume < r.volume) {
    res.retcode = retcode::done_partial;
    res.comment = "Request executed partially";
  }
  return res;
}

// Books the entry deal and creates the position. The order's ticket becomes the position's ticket
// and identifier, which is how the later closing deals are tied to it, while the deal draws its
// own ticket. Adding to the account's positions can move them in memory, so pointers and
// references to positions held by a caller are stale after this call.
std::uint64_t Engine::open_position(Account& a, const SymbolSpec& s, const Order& order, double price,
                                    std::int64_t utc_msc, int deal_reason) {
  const std::int64_t server_msc = utc_msc + offset(a) * kMinuteMs;
  const bool buy = buy_side(order.type);
  Deal d;
  d.ticket = world_.take_ticket(a.server);
  d.order = order.ticket;
  d.position_id = order.ticket;
  d.symbol = s.name;
  d.type = buy ? deal_type::buy : deal_type::sell;
  d.entry = deal_entry::in;
  // Takes volume_initial as the amount to open, so callers with a partial fill must set it to the
  // filled part first.
  d.volume = order.volume_initial;
  d.price = price;
  d.commission = commission(a, s, d.volume, utc_msc);
  d.time_msc = server_msc;
  d.comment = order.comment;
  d.magic = order.magic;
  d.reason = deal_reason;
  a.balance = money(a.balance + d.commission);
  a.history_deals.push_back(d);

  Position p;
  p.ticket = order.ticket;
  p.identifier = order.ticket;
  p.symbol = s.name;
  p.type = buy ? order_type::buy : order_type::sell;
  p.volume = d.volume;
  p.price_open = price;
  p.sl = order.sl;
  p.tp = order.tp;
  p.time_msc = p.time_update_msc = server_msc;
  p.magic = order.magic;
  p.reason = order.reason;
  p.comment = order.comment;
  // Swap is counted from the opening, so the first charge comes at the first server midnight after
  // it.
  p.swap_until_msc = server_msc;
  a.positions.push_back(p);
  return d.ticket;
}

// Files a closing order and its deal, credits the balance and shrinks or removes the position. No
// checks happen here, so the caller must pass a volume no larger than the position's. When the
// whole volume goes, the position is erased and p no longer refers to it; callers must not use p
// afterwards.
void Engine::close_volume(Account& a, Position& p, double volume, double price, int closing_type, int why,
                          const std::string& comment, std::int64_t utc_msc, std::uint64_t* order_ticket,
                          std::uint64_t* deal_ticket) {
  const SymbolSpec* s = find_symbol(p.symbol);
  const std::int64_t server_msc = utc_msc + offset(a) * kMinuteMs;
  Order o;
  o.ticket = world_.take_ticket(a.server);
  o.symbol = p.symbol;
  o.type = closing_type;
  o.state = order_state::filled;
  o.volume_initial = volume;
  o.price_open = price;
  o.price_current = price;
  o.time_setup_msc = o.time_done_msc = server_msc;
  o.magic = p.magic;
  o.reason = why;
  o.position_id = p.identifier;
  o.comment = comment;
  a.history_orders.push_back(o);

  Deal d;
  d.ticket = world_.take_ticket(a.server);
  d.order = o.ticket;
  d.position_id = p.identifier;
  d.symbol = p.symbol;
  d.type = closing_type == order_type::buy ? deal_type::buy : deal_type::sell;
  d.entry = deal_entry::out;
  d.volume = volume;
  d.price = price;
  d.profit = s != nullptr ? calc_profit(a, p.type, *s, volume, p.price_open, price, utc_msc) : 0;
  // The closed part takes its share of the accumulated swap: closing 0.10 of 0.30 lots with a swap
  // of -3.00 books -1.00 and leaves -2.00. This has to be worked out before the volume is reduced
  // below.
  d.swap = money(p.volume > 0 ? p.swap * volume / p.volume : 0);
  d.commission = s != nullptr ? commission(a, *s, volume, utc_msc) : 0;
  d.time_msc = server_msc;
  d.comment = comment;
  d.magic = p.magic;
  d.reason = why;
  a.history_deals.push_back(d);
  a.balance = money(a.balance + d.profit + d.swap + d.commission);

  p.swap -= d.swap;
  p.volume -= volume;
  p.time_update_msc = server_msc;
  if (order_ticket) *order_ticket = o.ticket;
  if (deal_ticket) *deal_ticket = d.ticket;
  if (p.volume <= kEps) {
    // The ticket is copied because p lies inside the vector that erase_if is about to rearrange;
    // reading it through p during the erasure could give another position's ticket.
    std::uint64_t gone = p.ticket;
    std::erase_if(a.positions, [gone](const Position& x) { return x.ticket == gone; });
  } else {
    // Removes the binary residue of the subtraction: 0.3 - 0.1 gives 0.19999999999999998, stored
    // as 0.2.
    p.volume = std::round(p.volume * 1e8) / 1e8;
  }
}

// Handles requests that name a position. The request must carry the opposite side, and its symbol
// may be empty but not different. Of the trade modes, disabled alone blocks it, so positions can
// still be closed in close-only, long-only and short-only modes.
TradeResult Engine::close(Account& a, Position& p, const TradeRequest& r, const Origin& origin, std::int64_t now_msc,
                          bool execute) {
  const SymbolSpec* s = find_symbol(p.symbol);
  if (s == nullptr || (!r.symbol.empty() && r.symbol != p.symbol)) return fail(retcode::invalid, "Invalid request");
  const int closing = p.type == order_type::buy ? order_type::sell : order_type::buy;
  Tick t = tick(a, *s, now_msc);
  const double bid = s->price(t.bid), ask = s->price(t.ask);
  if (r.type != closing) return fail(retcode::invalid, "Invalid request", bid, ask);
  if (s->trade_mode == trade_mode::disabled) return fail(retcode::trade_disabled, "Trade disabled", bid, ask);
  if (!valid_volume(*s, r.volume)) return fail(retcode::invalid_volume, "Invalid volume", bid, ask);
  if (r.volume > p.volume + kEps) return fail(retcode::invalid_close_volume, "Invalid close volume", bid, ask);
  if (!filling_allowed(*s, r.type_filling)) return fail(retcode::invalid_fill, "Unsupported filling mode", bid, ask);
  const double quote = p.type == order_type::buy ? bid : ask;
  if (requoted(*s, r, quote)) return fail(retcode::requote, "Requote", bid, ask);
  const double price = slipped(*s, quote, closing == order_type::buy, origin.slippage_points);
  if (!execute) return passed(r.volume, price, bid, ask);
  // Decided after the check has returned, so a check reports the requested volume. A partial fill
  // leaves the rest of the position open under the same ticket.
  const double volume = filled_volume(*s, r.volume, origin.fill_ratio);
  std::uint64_t order = 0, deal = 0;
  close_volume(a, p, volume, price, closing, origin.reason, r.comment, now_msc, &order, &deal);
  TradeResult res = done(order, deal, volume, price, bid, ask);
  if (volume < r.volume) {
    res.retcode = retcode::done_partial;
    res.comment = "Request executed partially";
  }
  return res;
}

// Places an order that waits for run_triggers to fill it. No margin is tested or reserved here;
// that test comes when the price is reached, and the order may be rejected then.
TradeResult Engine::pending(Account& a, const TradeRequest& r, const Origin& origin, std::int64_t now_msc,
                            bool execute) {
  const SymbolSpec* s = find_symbol(r.symbol);
  if (s == nullptr) return fail(retcode::invalid, "Invalid request");
  // The range test relies on the pending types having consecutive values from buy_limit to
  // sell_stop_limit.
  if (r.type < order_type::buy_limit || r.type > order_type::sell_stop_limit) {
    return fail(retcode::invalid, "Invalid request");
  }
  const bool buy = buy_side(r.type);
  Tick t = tick(a, *s, now_msc);
  const double bid = s->price(t.bid), ask = s->price(t.ask);
  if (auto refused = opening_refusal(*s, order_flag_of(r.type), buy, r.volume, bid, ask)) return *refused;
  if (r.type_filling < filling::fok || r.type_filling > filling::boc) {
    return fail(retcode::invalid_fill, "Unsupported filling mode", bid, ask);
  }
  const double price = normalized(*s, r.price), stoplimit = normalized(*s, r.stoplimit);
  const double sl = normalized(*s, r.sl), tp = normalized(*s, r.tp);
  const std::int64_t server_msc = now_msc + offset(a) * kMinuteMs;
  if (auto refused = pending_refusal(*s, r.type, price, stoplimit, sl, tp, r.type_time, r.expiration, bid, ask,
                                     server_msc / 1000)) {
    return *refused;
  }
  if (static_cast<int>(a.orders.size()) >= a.limit_orders) {
    return fail(retcode::limit_orders, "Limit orders", bid, ask);
  }
  // The price in the answers of this handler is 0, since nothing has been dealt yet.
  if (!execute) return passed(r.volume, 0, bid, ask);

  Order o;
  o.ticket = world_.take_ticket(a.server);
  o.symbol = s->name;
  o.type = r.type;
  o.state = order_state::placed;
  o.volume_initial = o.volume_current = r.volume;
  o.price_open = price;
  o.price_stoplimit = stoplimit;
  o.sl = sl;
  o.tp = tp;
  o.time_setup_msc = server_msc;
  o.type_time = r.type_time;
  // Kept at 0 for gtc and day orders even if the request carried a time, so that neither the
  // trigger loop nor modify mistakes it for an expiry. The end of a day order is worked out in
  // expire_orders.
  o.time_expiration =
      r.type_time == order_time::specified || r.type_time == order_time::specified_day ? r.expiration : 0;
  o.type_filling = r.type_filling;
  o.magic = r.magic;
  o.reason = origin.reason;
  o.comment = r.comment;
  a.orders.push_back(o);
  return done(o.ticket, 0, r.volume, 0, bid, ask);
}

TradeResult Engine::sltp(Account& a, const TradeRequest& r, std::int64_t now_msc, bool execute) {
  Position* p = by_ticket(a.positions, r.position);
  if (p == nullptr) return fail(retcode::position_closed, "Position doesn't exist");
  const SymbolSpec* s = find_symbol(p->symbol);
  if (s == nullptr || (!r.symbol.empty() && r.symbol != p->symbol)) return fail(retcode::invalid, "Invalid request");
  Tick t = tick(a, *s, now_msc);
  const double bid = s->price(t.bid), ask = s->price(t.ask);
  const double sl = normalized(*s, r.sl), tp = normalized(*s, r.tp);
  // Both levels are replaced together, and a level sent as 0 is cleared. To change one, a client
  // must send the other again; if both match what the position has, the answer is "No changes".
  if (same_price(sl, p->sl) && same_price(tp, p->tp)) return fail(retcode::no_changes, "No changes", bid, ask);
  const bool buy = p->type == order_type::buy;
  // Both levels are tested, the unchanged one too, so a move of the take-profit is refused if the
  // stop-loss being sent along is now too close to the market.
  if (!stops_valid(*s, buy, buy ? bid : ask, sl, tp)) return fail(retcode::invalid_stops, "Invalid stops", bid, ask);
  if (!execute) return passed(0, 0, bid, ask);
  p->sl = sl;
  p->tp = tp;
  p->time_update_msc = now_msc + offset(a) * kMinuteMs;
  return done(0, 0, 0, 0, bid, ask);
}

// Changes prices, stops and lifetime of a waiting order; its type, volume, magic number and
// comment stay. The fields are taken as a full set, so one left at 0 in the request is not kept
// from the order: a zero stop clears it and a zero price is refused.
TradeResult Engine::modify(Account& a, const TradeRequest& r, std::int64_t now_msc, bool execute) {
  Order* o = by_ticket(a.orders, r.order);
  if (o == nullptr) return fail(retcode::invalid, "Invalid request");
  const SymbolSpec* s = find_symbol(o->symbol);
  if (s == nullptr) return fail(retcode::invalid, "Invalid request");
  Tick t = tick(a, *s, now_msc);
  const double bid = s->price(t.bid), ask = s->price(t.ask);
  const double price = normalized(*s, r.price), sl = normalized(*s, r.sl), tp = normalized(*s, r.tp);
  const double stoplimit = o->type >= order_type::buy_stop_limit ? normalized(*s, r.stoplimit) : 0.0;
  // Reduced in the same way as when the order was placed, so that a leftover time on a gtc request
  // does not count as a change.
  const std::int64_t expiration =
      r.type_time == order_time::specified || r.type_time == order_time::specified_day ? r.expiration : 0;
  if (same_price(price, o->price_open) && same_price(sl, o->sl) && same_price(tp, o->tp) &&
      same_price(stoplimit, o->price_stoplimit) && r.type_time == o->type_time && expiration == o->time_expiration) {
    return fail(retcode::no_changes, "No changes", bid, ask);
  }
  const std::int64_t server_msc = now_msc + offset(a) * kMinuteMs;
  if (auto refused = pending_refusal(*s, o->type, price, stoplimit, sl, tp, r.type_time, r.expiration, bid, ask,
                                     server_msc / 1000)) {
    return *refused;
  }
  if (!execute) return passed(o->volume_current, 0, bid, ask);
  o->price_open = price;
  o->price_stoplimit = stoplimit;
  o->sl = sl;
  o->tp = tp;
  o->type_time = r.type_time;
  o->time_expiration = expiration;
  return done(o->ticket, 0, o->volume_current, 0, bid, ask);
}

TradeResult Engine::remove(Account& a, const TradeRequest& r, std::int64_t now_msc, bool execute) {
  auto it = std::find_if(a.orders.begin(), a.orders.end(), [&](const Order& o) { return o.ticket == r.order; });
  if (it == a.orders.end()) return fail(retcode::invalid, "Invalid request");
  if (!execute) return passed(it->volume_current, 0, 0, 0);
  // Copied before the erase, which invalidates the iterator; the copy then goes to the history as
  // canceled with its unfilled volume intact.
  Order o = *it;
  a.orders.erase(it);
  o.state = order_state::canceled;
  o.time_done_msc = now_msc + offset(a) * kMinuteMs;
  o.price_current = order_price_current(a, o, now_msc);
  a.history_orders.push_back(o);
  return done(o.ticket, 0, o.volume_current, 0, 0, 0);
}

TradeResult Engine::close_by(Account& a, const TradeRequest& r, const Origin& origin, std::int64_t now_msc,
                             bool execute) {
  Position* p = nullptr;
  Position* q = nullptr;
  for (auto& x : a.positions) {
    if (x.ticket == r.position) p = &x;
    if (x.ticket == r.position_by) q = &x;
  }
  // Comparing the two pointers refuses a position named as its own counterpart.
  if (p == nullptr || q == nullptr || p == q) return fail(retcode::position_closed, "Position doesn't exist");
  if (p->symbol != q->symbol || p->type == q->type) return fail(retcode::invalid, "Invalid request");
  const SymbolSpec* s = find_symbol(p->symbol);
  if (s == nullptr || (s->order_mode & order_flag::close_by) == 0) return fail(retcode::invalid, "Invalid request");
  // The smaller volume is closed on both sides; with 0.30 against 0.10 lots, 0.20 of the first
  // stay open and the second disappears.
  const double volume = std::min(p->volume, q->volume);
  if (!execute) return passed(volume, q->price_open, 0, 0);
  // Each side closes the other at the other's open price: the two results net out.
  const double p_price = q->price_open, q_price = p->price_open;
  // Closing the first position may erase it and shift the others, so q cannot be used after that;
  // its ticket is kept and the position looked up again.
  const std::uint64_t q_ticket = q->ticket;
  TradeResult res;
  close_volume(a, *p, volume, p_price, q->type, origin.reason, r.comment, now_msc, &res.order, &res.deal);
  // close_volume has just added its deal at the end of the history with the entry "out"; it is
  // marked here before the next closing adds another.
  a.history_deals.back().entry = deal_entry::out_by;
  for (auto& x : a.positions) {
    if (x.ticket == q_ticket) {
      close_volume(a, x, volume, q_price, x.type == order_type::buy ? order_type::sell : order_type::buy, origin.reason,
                   r.comment, now_msc, nullptr, nullptr);
      a.history_deals.back().entry = deal_entry::out_by;
      break;
    }
  }
  res.retcode = retcode::done;
  res.volume = volume;
  res.price = p_price;
  res.comment = "Request executed";
  return res;
}

// Charges a night's swap for each server midnight passed since the last accrual, not for each 24
// hours. From 23:50 to 00:10 is one day, and a second call at 00:20 adds nothing. The current
// volume is used for the days being charged.
void Engine::accrue_swaps(Account& a, std::int64_t now_msc) {
  const std::int64_t server_msc = now_msc + offset(a) * kMinuteMs;
  for (auto& p : a.positions) {
    if (p.swap_until_msc <= 0) p.swap_until_msc = p.time_msc;
    std::int64_t days = floor_div(server_msc, kDayMs) - floor_div(p.swap_until_msc, kDayMs);
    if (days > 0) {
      const SymbolSpec* s = find_symbol(p.symbol);
      if (s != nullptr) {
        double points = p.type == order_type::buy ? s->swap_long : s->swap_short;
        // At -5 points a night, with a point of 0.00001 and a contract of 100000, one lot costs
        // 5.00 in the profit currency.
        double per_lot = points * s->point() * s->contract_size;
        double raw = per_lot * p.volume * static_cast<double>(days);
        p.swap = money(p.swap + raw * rate(s->currency_profit, a.currency, now_msc, raw < 0));
      }
    }
    // Moves forward only, so a clock set back cannot lead to the same night being charged twice.
    p.swap_until_msc = std::max(p.swap_until_msc, server_msc);
  }
}

// Moves orders whose lifetime has ended to the history. The end is in server seconds; 0 means
// there is none.
bool Engine::expire_orders(Account& a, std::int64_t now_msc) {
  const std::int64_t server_sec = (now_msc + offset(a) * kMinuteMs) / 1000;
  bool changed = false;
  for (std::size_t i = 0; i < a.orders.size();) {
    Order& o = a.orders[i];
    std::int64_t end = 0;
    if (o.type_time == order_time::specified || o.type_time == order_time::specified_day) {
      end = o.time_expiration;
    } else if (o.type_time == order_time::day) {
      // The server midnight that follows the placing: an order set up on day number 10 ends at 11
      // * 86400 = 950400.
      end = (floor_div(o.time_setup_msc, kDayMs) + 1) * 86400;
    }
    if (end > 0 && end <= server_sec) {
      Order done = o;
      done.state = order_state::expired;
      // Filed with the moment it expired, which may lie well before this call if time has jumped
      // ahead.
      done.time_done_msc = end * 1000;
      done.price_current = order_price_current(a, done, now_msc);
      a.history_orders.push_back(done);
      // The next order moves into this index, so i is not advanced.
      a.orders.erase(a.orders.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    } else {
      ++i;
    }
  }
  return changed;
}

// Replays the ticks after from_msc up to and including to_msc; with the first bound exclusive,
// consecutive calls do not process a tick twice. Each symbol is replayed over the whole span
// before the next, in name order. Returns whether an order or a position changed.
bool Engine::run_triggers(Account& a, std::int64_t from_msc, std::int64_t to_msc) {
  const std::int64_t shift = offset(a) * kMinuteMs;
  std::set<std::string> symbols;
  // Positions without stop-loss and take-profit have nothing to trigger; waiting orders always
  // have a price to reach. The names are collected beforehand because the loop below changes both
  // vectors.
  for (const auto& p : a.positions) {
    if (p.sl > 0 || p.tp > 0) symbols.insert(p.symbol);
  }
  for (const auto& o : a.orders) symbols.insert(o.symbol);
  bool changed = false;
  for (const auto& name : symbols) {
    const SymbolSpec* s = find_symbol(name);
    if (s == nullptr) continue;
    for (std::int64_t m = floor_div(from_msc, kMinuteMs); m <= floor_div(to_msc, kMinuteMs); ++m) {
      // A minute whose range reaches no level cannot trigger anything: skip its ticks.
      Bar bar = quotes_.minute_bar(*s, m);
      // The bar is read as a range of bid prices, in points, and this adds an allowance for the
      // ask: a high of 110000 with a spread of 10 and tick_points of 1 gives 110021. Too small a
      // value would skip minutes that hold a real hit, while too large a one merely costs a
      // replay.
      const std::int64_t hi_ask = bar.high + 2 * s->spread + s->tick_points;
      bool any_level = false, possible = false;
      for (const auto& p : a.positions) {
        if (p.symbol != name) continue;
        std::int64_t sl = p.sl > 0 ? s->to_points(p.sl) : 0, tp = p.tp > 0 ? s->to_points(p.tp) : 0;
        any_level = any_level || sl > 0 || tp > 0;
        if (p.type == order_type::buy) {
          possible = possible || (sl > 0 && bar.low <= sl) || (tp > 0 && bar.high >= tp);
        } else {
          possible = possible || (sl > 0 && hi_ask >= sl) || (tp > 0 && bar.low <= tp);
        }
      }
      for (const auto& o : a.orders) {
        if (o.symbol != name) continue;
        any_level = true;
        std::int64_t price = s->to_points(o.price_open);
        switch (o.type) {
          case order_type::buy_limit:
          case order_type::sell_stop:
          case order_type::sell_stop_limit:
            // A buy limit waits for the ask, but with the ask at or above the bid it cannot fall
            // to the price unless the bid's low does, so the low serves as the bound.
            possible = possible || bar.low <= price;
            break;
          case order_type::sell_limit:
            possible = possible || bar.high >= price;
            break;
          default:
            possible = possible || hi_ask >= price;
        }
      }
      // No order or stop is left on this symbol, perhaps because earlier minutes used them up, so
      // the remaining minutes can be dropped.
      if (!any_level) break;
      if (!possible) continue;
      for (const Tick& t : quotes_.minute_ticks(*s, m)) {
        // The first and last minutes may be covered in part; ticks outside the span belong to
        // another call.
        if (t.time_msc <= from_msc || t.time_msc > to_msc) continue;
        const std::int64_t server_msc = t.time_msc + shift;
        // Pending orders first, in ticket order.
        for (std::size_t i = 0; i < a.orders.size();) {
          Order& o = a.orders[i];
          // An order reacts only to ticks later than its own set-up time, so replaying a minute
          // cannot fill it from prices seen before it existed.
          if (o.symbol != name || o.time_setup_msc >= server_msc) {
            ++i;
            continue;
          }
          if (o.time_expiration > 0 && o.time_expiration * 1000 <= server_msc) {
            ++i;  // expired before this tick; expire_orders files it
            continue;
          }
          const std::int64_t price = s->to_points(o.price_open);
          bool hit = false;
          double fill = 0;
          switch (o.type) {
            case order_type::buy_limit:
              hit = t.ask <= price;
              // Limits fill at their own price even when the tick is better; stops below fill at
              // the tick's quote, so a price that jumps past the level fills at the worse price.
              fill = o.price_open;
              break;
            case order_type::sell_limit:
              hit = t.bid >= price;
              fill = o.price_open;
              break;
            case order_type::buy_stop:
              hit = t.ask >= price;
              fill = s->price(t.ask);
              break;
            case order_type::sell_stop:
              hit = t.bid <= price;
              fill = s->price(t.bid);
              break;
            case order_type::buy_stop_limit:
            case order_type::sell_stop_limit:
              if (o.type == order_type::buy_stop_limit ? t.ask >= price : t.bid <= price) {
                // Reaching the trigger turns the order into a plain limit at the stoplimit price,
                // under the same ticket. No hit is set, so the earliest it can fill is the next
                // tick.
                o.type = o.type == order_type::buy_stop_limit ? order_type::buy_limit : order_type::sell_limit;
                o.price_open = o.price_stoplimit;
                o.price_stoplimit = 0;
                changed = true;
              }
              break;
          }
          if (!hit) {
            ++i;
            continue;
          }
          // Copied before the erase, since o refers into the vector. Removing the order leaves the
          // next one at index i, which is why the loop does not advance after a fill or a
          // rejection.
          Order filled = o;
          a.orders.erase(a.orders.begin() + static_cast<std::ptrdiff_t>(i));
          filled.time_done_msc = server_msc;
          filled.price_current = fill;
          const bool buy = buy_side(filled.type);
          double need = calc_margin(a, filled.type, *s, filled.volume_current, fill, t.time_msc).value_or(0);
          // Margin is tested here for the first time. An order the account cannot carry goes to
          // the history as rejected, without a deal or position.
          if (figures(a, t.time_msc).margin_free - need < 0) {
            filled.state = order_state::rejected;
            filled.comment = "[no money]";
            a.history_orders.push_back(filled);
          } else {
            filled.state = order_state::filled;
            // open_position reads the volume to open from volume_initial, so the outstanding
            // volume is moved there before volume_current is cleared.
            filled.volume_initial = filled.volume_current;
            filled.volume_current = 0;
            filled.position_id = filled.ticket;
            a.history_orders.push_back(filled);
            Order as_market = filled;
            as_market.type = buy ? order_type::buy : order_type::sell;
            open_position(a, *s, as_market, fill, t.time_msc, filled.reason);
          }
          changed = true;
        }
        // Then stop-loss and take-profit of the open positions.
        for (std::size_t i = 0; i < a.positions.size();) {
          Position& p = a.positions[i];
          // A position opened by this very tick has the same time, so its stops are first tested
          // on the next one.
          if (p.symbol != name || p.time_msc >= server_msc) {
            ++i;
            continue;
          }
          // Levels are compared with the tick as integer points, so no rounding slack is needed.
          const std::int64_t sl = p.sl > 0 ? s->to_points(p.sl) : 0, tp = p.tp > 0 ? s->to_points(p.tp) : 0;
          const bool buy = p.type == order_type::buy;
          const std::int64_t at = buy ? t.bid : t.ask;
          int why = -1;
          // Stop-loss is tested first and wins if a tick satisfies both levels.
          if (sl > 0 && (buy ? at <= sl : at >= sl)) why = reason::sl;
          if (why < 0 && tp > 0 && (buy ? at >= tp : at <= tp)) why = reason::tp;
          if (why < 0) {
            ++i;
            continue;
          }
          // Built before the closing, which erases the position. It names the level that was set,
          // while the deal gets the tick's price, so the two differ when the price jumps over the
          // level.
          std::string comment = level_comment(why == reason::sl ? "sl" : "tp", *s, why == reason::sl ? p.sl : p.tp);
          close_volume(a, p, p.volume, s->price(at), buy ? order_type::sell : order_type::buy, why, comment, t.time_msc,
                       nullptr, nullptr);
          changed = true;  // the position is gone; the same index now holds the next one
        }
      }
    }
  }
  return changed;
}

// Books a deposit, withdrawal, credit or similar amount as a deal without order or position. The
// sign of the amount decides the direction; the credit type goes to the account's credit and any
// other type to the balance.
std::uint64_t Engine::book_balance(Account& a, double amount, int type, const std::string& comment,
                                   std::int64_t utc_msc) {
  Deal d;
  d.ticket = world_.take_ticket(a.server);
  d.type = type;
  d.entry = deal_entry::in;
  d.profit = money(amount);
  d.time_msc = utc_msc + offset(a) * kMinuteMs;
  d.comment = comment;
  d.reason = reason::client;
  a.history_deals.push_back(d);
  if (type == deal_type::credit) {
    a.credit = money(a.credit + d.profit);
  } else {
    a.balance = money(a.balance + d.profit);
  }
  return d.ticket;
}

// Opens a position at a given moment at the quote of that time, without the checks of a client
// request: margin, volume and stops are not tested. Returns the order's ticket, which is also the
// position's, as close_at expects.
std::uint64_t Engine::open_at(Account& a, const SymbolSpec& s, int type, double volume, double sl, double tp, int why,
                              const std::string& comment, std::int64_t magic, std::int64_t utc_msc) {
  Tick t = quotes_.last_tick(s, utc_msc);
  const double price = s.price(type == order_type::buy ? t.ask : t.bid);
  Order o;
  o.ticket = world_.take_ticket(a.server);
  o.symbol = s.name;
  o.type = type;
  o.state = order_state::filled;
  o.volume_initial = volume;
  o.price_open = o.price_current = price;
  o.sl = normalized(s, sl);
  o.tp = normalized(s, tp);
  o.time_setup_msc = o.time_done_msc = utc_msc + offset(a) * kMinuteMs;
  o.type_filling = filling::ioc;
  o.magic = magic;
  o.reason = why;
  o.position_id = o.ticket;
  o.comment = comment;
  a.history_orders.push_back(o);
  open_position(a, s, o, price, utc_msc, why);
  return o.ticket;
}

// Closes a position at the quote of a given moment, without the request checks. An unknown ticket
// or symbol leaves the account as it is, and a volume beyond the position's is cut to it.
void Engine::close_at(Account& a, std::uint64_t position, double volume, int why, const std::string& comment,
                      std::int64_t utc_msc) {
  for (auto& p : a.positions) {
    if (p.ticket != position) continue;
    const SymbolSpec* s = find_symbol(p.symbol);
    if (s == nullptr) return;
    // Brings the swap up to that moment first, because close_volume pays out what has accumulated
    // so far. Positions are not added or removed by it, so p stays valid.
    accrue_swaps(a, utc_msc);
    Tick t = quotes_.last_tick(*s, utc_msc);
    const bool buy = p.type == order_type::buy;
    const double price = s->price(buy ? t.bid : t.ask);
    // Moves the level to the closing price, so that the comment and the position agree with a
    // close said to come from that stop.
    if (why == reason::sl) p.sl = price;
    if (why == reason::tp) p.tp = price;
    std::string text = why == reason::sl   ? level_comment("sl", *s, price)
                       : why == reason::tp ? level_comment("tp", *s, price)
                                           : comment;
    close_volume(a, p, std::min(volume, p.volume), price, buy ? order_type::sell : order_type::buy, why, text, utc_msc,
                 nullptr, nullptr);
    // The closing may have erased an element of the vector being walked, so the loop must end
    // here.
    return;
  }
}

// Places a waiting order as of a given moment without the checks pending makes; prices are put on
// the point grid. The expiration is in seconds of server time, as expire_orders reads it, with 0
// for none.
std::uint64_t Engine::place_at(Account& a, const SymbolSpec& s, int type, double volume, double price, double sl,
                               double tp, int type_time, std::int64_t expiration, int why, const std::string& comment,
                               std::int64_t utc_msc) {
  Order o;
  o.ticket = world_.take_ticket(a.server);
  o.symbol = s.name;
  o.type = type;
  o.state = order_state::placed;
  o.volume_initial = o.volume_current = volume;
  o.price_open = normalized(s, price);
  o.sl = normalized(s, sl);
  o.tp = normalized(s, tp);
  o.time_setup_msc = utc_msc + offset(a) * kMinuteMs;
  o.type_time = type_time;
  o.time_expiration = expiration;
  o.type_filling = filling::return_;
  o.reason = why;
  o.comment = comment;
  a.orders.push_back(o);
  return o.ticket;
}

// Takes a waiting order out and files it in the history with the state the caller names, valued at
// the quote of that moment. No deal or position is made, whatever the state; an unknown ticket is
// ignored.
void Engine::finish_order_at(Account& a, std::uint64_t ticket, int state, std::int64_t utc_msc) {
  auto it = std::find_if(a.orders.begin(), a.orders.end(), [&](const Order& o) { return o.ticket == ticket; });
  if (it == a.orders.end()) return;
  Order o = *it;
  a.orders.erase(it);
  o.state = state;
  o.time_done_msc = utc_msc + offset(a) * kMinuteMs;
  o.price_current = order_price_current(a, o, utc_msc);
  a.history_orders.push_back(o);
}

// Brings each account from its processed_msc up to now and tells whether orders, positions or
// swaps changed. Moving processed_msc alone is not reported as a change.
bool Engine::advance(std::int64_t now_msc) {
  bool changed = false;
  const std::int64_t oldest = now_msc - kHistoryDays * kDayMs;
  for (auto& a : world_.accounts) {
    // An account seen for the first time starts at the present, with nothing replayed.
    if (a.processed_msc <= 0) {
      a.processed_msc = now_msc;
      continue;
    }
    if (a.processed_msc >= now_msc) continue;
    // Limits the replay to the last kHistoryDays after a long pause; triggers in older ticks are
    // passed over, while swaps are still charged for the full time.
    const std::int64_t from = std::max(a.processed_msc, oldest);
    // Triggers run before expiry: an order that has expired by now may have been reached while it
    // was still alive, and filing it first would lose that fill.
    if (run_triggers(a, from, now_msc)) changed = true;
    if (expire_orders(a, now_msc)) changed = true;
    const double swaps_before = [&] {
      double sum = 0;
      for (const auto& p : a.positions) sum += p.swap;
      return sum;
    }();
    accrue_swaps(a, now_msc);
    double swaps_after = 0;
    for (const auto& p : a.positions) swaps_after += p.swap;
    // An exact comparison works here: swaps that were not touched add up in the same order to the
    // same sum.
    if (swaps_after != swaps_before) changed = true;
    a.processed_msc = now_msc;
  }
  return changed;
}

}  // namespace kv::sim
