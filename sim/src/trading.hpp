#pragma once
// The trade server's execution model: market and pending orders, stop-loss and take-profit,
// modifications, cancels and closes, with the return codes a trade server answers; and the
// server's own work over time (pending orders that trigger, stops that are hit, expiries and
// swaps), replayed from the quote stream so it comes out the same whenever it runs.
#include <cstdint>
#include <optional>
#include <string>

#include "market.hpp"
#include "quotes.hpp"
#include "world.hpp"

namespace kv::sim {

namespace retcode {
inline constexpr int requote = 10004, reject = 10006, placed = 10008, done = 10009, done_partial = 10010, error = 10011,
                     timeout = 10012, invalid = 10013, invalid_volume = 10014, invalid_price = 10015,
                     invalid_stops = 10016, trade_disabled = 10017, market_closed = 10018, no_money = 10019,
                     price_changed = 10020, price_off = 10021, invalid_expiration = 10022, order_changed = 10023,
                     too_many_requests = 10024, no_changes = 10025, server_disables_at = 10026,
                     client_disables_at = 10027, locked = 10028, frozen = 10029, invalid_fill = 10030,
                     connection = 10031, only_real = 10032, limit_orders = 10033, limit_volume = 10034,
                     invalid_order = 10035, position_closed = 10036, invalid_close_volume = 10038,
                     close_order_exist = 10039, limit_positions = 10040, reject_cancel = 10041, long_only = 10042,
                     short_only = 10043, close_only = 10044, fifo_close = 10045, hedge_prohibited = 10046;
}
namespace action {
inline constexpr int deal = 1, pending = 5, sltp = 6, modify = 7, remove = 8, close_by = 10;
}
namespace order_type {
inline constexpr int buy = 0, sell = 1, buy_limit = 2, sell_limit = 3, buy_stop = 4, sell_stop = 5, buy_stop_limit = 6,
                     sell_stop_limit = 7, close_by = 8;
}
namespace order_state {
inline constexpr int started = 0, placed = 1, canceled = 2, partial = 3, filled = 4, rejected = 5, expired = 6;
}
namespace deal_type {
inline constexpr int buy = 0, sell = 1, balance = 2, credit = 3, charge = 4, correction = 5, bonus = 6, commission = 7;
}
namespace deal_entry {
inline constexpr int in = 0, out = 1, inout = 2, out_by = 3;
}
namespace reason {
inline constexpr int client = 0, mobile = 1, web = 2, expert = 3, sl = 4, tp = 5, so = 6;
}
namespace filling {
inline constexpr int fok = 0, ioc = 1, return_ = 2, boc = 3;
}
namespace order_time {
inline constexpr int gtc = 0, day = 1, specified = 2, specified_day = 3;
}

struct TradeRequest {
  int action = 0;
  std::int64_t magic = 0;
  std::uint64_t order = 0;
  std::string symbol;
  double volume = 0, price = 0, stoplimit = 0, sl = 0, tp = 0;
  std::int64_t deviation = 0;
  int type = 0, type_filling = 0, type_time = 0;
  std::int64_t expiration = 0;  // server seconds
  std::string comment;
  std::uint64_t position = 0, position_by = 0;
};

struct TradeResult {
  int retcode = 0;
  std::uint64_t deal = 0, order = 0;
  double volume = 0, price = 0, bid = 0, ask = 0;
  std::string comment;
};

struct Figures {
  double profit = 0, swap = 0, equity = 0, margin = 0, margin_free = 0, margin_level = 0;
};

// What the terminal side adds to a request: the terminal's state, where the request came from.
struct Origin {
  bool connected = true;
  bool terminal_trade_allowed = true;
  int reason = reason::expert;  // requests through the terminal's programming interface
  // Test controls of the trade server.
  bool market_closed = false;
  double fill_ratio = 1.0;           // share of a market deal's volume that fills
  std::int64_t slippage_points = 0;  // points a market deal fills worse than the quote
};

class Engine {
 public:
  Engine(World& world, Quotes& quotes) : world_(world), quotes_(quotes) {}

  // Runs the servers' work up to `now_msc` (UTC) for every account; true when anything changed.
  bool advance(std::int64_t now_msc);

  int offset(const Account& a);
  // The server-time tick of a symbol at `now_msc` (UTC).
  Tick tick(const Account& a, const SymbolSpec& s, std::int64_t now_msc);
  // Money conversion between currencies at `now_msc` (UTC); `ask` picks the dearer side.
  double rate(const std::string& from, const std::string& to, std::int64_t now_msc, bool ask);

  double position_price_current(const Account& a, const Position& p, std::int64_t now_msc);
  double position_profit(const Account& a, const Position& p, std::int64_t now_msc);
  double position_margin(const Account& a, const Position& p, std::int64_t now_msc);
  double order_price_current(const Account& a, const Order& o, std::int64_t now_msc);
  Figures figures(const Account& a, std::int64_t now_msc);

  std::optional<double> calc_margin(const Account& a, int type, const SymbolSpec& s, double volume, double price,
                                    std::int64_t now_msc);
  double calc_profit(const Account& a, int type, const SymbolSpec& s, double volume, double open, double close,
                     std::int64_t now_msc);
  // Tick values of one tick of price for one lot, in the account currency (profit, loss side).
  std::pair<double, double> tick_values(const Account& a, const SymbolSpec& s, std::int64_t now_msc);

  // Validates a request the way the server would, without executing it.
  TradeResult check(Account& a, const TradeRequest& r, const Origin& origin, std::int64_t now_msc);
  TradeResult send(Account& a, const TradeRequest& r, const Origin& origin, std::int64_t now_msc);

  // Direct bookings at a given moment (UTC ms), for building an account's past.
  std::uint64_t book_balance(Account& a, double amount, int type, const std::string& comment, std::int64_t utc_msc);
  std::uint64_t open_at(Account& a, const SymbolSpec& s, int type, double volume, double sl, double tp, int why,
                        const std::string& comment, std::int64_t magic, std::int64_t utc_msc);
  void close_at(Account& a, std::uint64_t position, double volume, int why, const std::string& comment,
                std::int64_t utc_msc);
  std::uint64_t place_at(Account& a, const SymbolSpec& s, int type, double volume, double price, double sl, double tp,
                         int type_time, std::int64_t expiration, int why, const std::string& comment,
                         std::int64_t utc_msc);
  void finish_order_at(Account& a, std::uint64_t ticket, int state, std::int64_t utc_msc);

 private:
  TradeResult run(Account& a, const TradeRequest& r, const Origin& origin, std::int64_t now_msc, bool execute);
  TradeResult market(Account& a, const TradeRequest& r, const Origin& origin, std::int64_t now_msc, bool execute);
  TradeResult close(Account& a, Position& p, const TradeRequest& r, const Origin& origin, std::int64_t now_msc,
                    bool execute);
  TradeResult pending(Account& a, const TradeRequest& r, const Origin& origin, std::int64_t now_msc, bool execute);
  TradeResult sltp(Account& a, const TradeRequest& r, std::int64_t now_msc, bool execute);
  TradeResult modify(Account& a, const TradeRequest& r, std::int64_t now_msc, bool execute);
  TradeResult remove(Account& a, const TradeRequest& r, std::int64_t now_msc, bool execute);
  TradeResult close_by(Account& a, const TradeRequest& r, const Origin& origin, std::int64_t now_msc, bool execute);

  // Executions shared by requests and triggers. Times are UTC ms; records get server time.
  std::uint64_t open_position(Account& a, const SymbolSpec& s, const Order& order, double price, std::int64_t utc_msc,
                              int deal_reason);
  void close_volume(Account& a, Position& p, double volume, double price, int order_type, int why,
                    const std::string& comment, std::int64_t utc_msc, std::uint64_t* order_ticket,
                    std::uint64_t* deal_ticket);
  double commission(const Account& a, const SymbolSpec& s, double volume, std::int64_t now_msc);
  void accrue_swaps(Account& a, std::int64_t now_msc);
  bool run_triggers(Account& a, std::int64_t from_msc, std::int64_t to_msc);
  bool expire_orders(Account& a, std::int64_t now_msc);

  World& world_;
  Quotes& quotes_;
};

}  // namespace kv::sim
