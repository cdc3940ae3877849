/*
 * Builds the starting state of the simulation: two servers, four accounts with past and current
 * trading, and the logins and settings the terminal begins with. Trades are booked through an
 * Engine with times in the past, and the prices for stops and pending orders are taken from the
 * same quote stream. One random generator serves the accounts in turn, so an additional draw for
 * one account changes the histories of those built after it. The accounts must all exist before
 * any is referred to, and the stored logins come last.
 */
#include "scenario.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "trading.hpp"

namespace kv::sim {
namespace {

constexpr std::int64_t kMinute = 60000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

constexpr const char* kDemo = "KestrelMarkets-Demo";
constexpr const char* kLive = "KestrelMarkets-Live";

// A splitmix64 generator kept here so that a seed yields the same sequence on every platform,
// which the standard library's distributions do not promise.
struct Rng {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    // The list must not be empty, as the remainder would then divide by zero. The reference
    // returned points into it.
    return v[static_cast<std::size_t>(next() % v.size())];
  }
};

struct TradePlan {
  std::string symbol;
  std::vector<double> volumes;
};

// An action to be booked later. Events are created trade by trade, although trades overlap in
// time, and are run only once sorted.
struct Event {
  std::int64_t at;
  int order;  // keeps the building order stable for equal times
  std::function<void()> run;
};

Account make_account(std::uint64_t login, const std::string& server, const std::string& currency, int leverage,
                     int mode) {
  Account a;
  a.login = login;
  a.server = server;
  a.name = "Robin Hale";
  a.currency = currency;
  a.leverage = leverage;
  a.trade_mode = mode;
  a.password_hash = hash_secret(random_token());  // nobody knows it until `passwd` sets one
  return a;
}

// A month of closed trades for one account, in time order, plus the deposit before them.
void build_history(Engine& e, Account& a, Rng& rng, std::int64_t now, std::int64_t days, double deposit, int trades,
                   const std::vector<TradePlan>& plans) {
  // The order of the draws in the loop below is part of the result: moving, adding or removing one
  // gives different trades for the same seed.
  std::vector<Event> events;
  int seq = 0;
  auto add = [&](std::int64_t at, std::function<void()> fn) { events.push_back({at, seq++, std::move(fn)}); };
  const std::int64_t start = now - days * kDay;
  add(start, [&e, &a, deposit, start] { e.book_balance(a, deposit, deal_type::balance, "Deposit", start); });

  // A ticket exists only once its opening event has run, so the closing events look it up here by
  // trade number. The lambdas copy the shared pointer and thus all see the same map.
  auto tickets = std::make_shared<std::map<int, std::uint64_t>>();
  for (int i = 0; i < trades; ++i) {
    const TradePlan& plan = rng.pick(plans);
    const SymbolSpec* s = find_symbol(plan.symbol);
    // Needs `days` above 2. Openings start an hour after the deposit and end about 47 hours before
    // now, so the limit of two hours before now on the close still falls after the open.
    const std::int64_t open = start + kHour + static_cast<std::int64_t>(rng.unit() * (days - 2) * kDay);
    // Squaring favours short holds: a draw of 0.5 gives a quarter of two days plus 20 minutes, or
    // 12 hours 20 minutes.
    const std::int64_t hold = 20 * kMinute + static_cast<std::int64_t>(std::pow(rng.unit(), 2.0) * 2 * kDay);
    const std::int64_t close = std::min(open + hold, now - 2 * kHour);
    const int type = rng.unit() < 0.5 ? order_type::buy : order_type::sell;
    const double volume = rng.pick(plan.volumes);
    const bool expert = rng.unit() < 0.45;
    const int open_why = expert ? reason::expert : reason::client;
    const double roll = rng.unit();
    // One draw decides: a fifth of trades are labelled as stop loss, a fifth as take profit, and
    // the rest keep the opening reason. The label does not depend on the price, since these trades
    // are opened without stops.
    const int close_why = roll < 0.2 ? reason::sl : roll < 0.4 ? reason::tp : open_why;
    const std::string comment = expert ? "KV trend 1.4" : "";
    const std::int64_t magic = expert ? 7001 : 0;
    // Picks trades 5, 16 and 27 out of 36, and trade 5 in the shorter histories.
    const bool partial = i % 11 == 5;
    add(open, [=, &e, &a] { (*tickets)[i] = e.open_at(a, *s, type, volume, 0, 0, open_why, comment, magic, open); });
    if (partial) {
      // Rounds half the volume down to a valid step: 0.05 with a step of 0.01 gives 0.02. For 0.01
      // the result is 0, below the minimum, so no part is closed.
      double half = std::floor(volume / 2 / s->volume_step) * s->volume_step;
      if (half >= s->volume_min) {
        std::int64_t mid = open + (close - open) / 2;
        add(mid, [=, &e, &a] { e.close_at(a, (*tickets)[i], half, open_why, comment, mid); });
      }
    }
    // The volume asked for is larger than any plan holds, so the same request serves trades with
    // and without an earlier partial close.
    add(close, [=, &e, &a] { e.close_at(a, (*tickets)[i], 1e9, close_why, comment, close); });
  }
  std::sort(events.begin(), events.end(),
            [](const Event& x, const Event& y) { return x.at != y.at ? x.at < y.at : x.order < y.order; });
  // The lambdas hold references to `e` and `a`, so they have to run before this function returns.
  for (auto& ev : events) ev.run();
}

}  // namespace

Scenario default_scenario(std::uint64_t seed, std::int64_t now) {
  Scenario sc;
  World& w = sc.world;
  w.seed = seed;
  w.created_msc = now;
  w.servers.push_back({kDemo, "Kestrel Markets Ltd", 120, 51200001});
  w.servers.push_back({kLive, "Kestrel Markets Ltd", 120, 80300001});
  // All accounts are added before the code below takes references to them; a later push_back could
  // move the vector's elements and leave those references dangling.
  w.accounts.push_back(make_account(5120341, kDemo, "USD", 100, 0));
  w.accounts.push_back(make_account(5120342, kDemo, "EUR", 30, 0));
  w.accounts.push_back(make_account(80012345, kLive, "USD", 500, 2));
  w.accounts.push_back(make_account(5120399, kDemo, "USD", 100, 0));

  Quotes q(seed);
  Engine e(w, q);
  Rng rng{seed ^ 0x5ce7a4105ce7a410ull};
  const std::vector<double> fx{0.1, 0.2, 0.3, 0.5, 1.0};
  const std::vector<double> gold{0.05, 0.1, 0.2};
  const std::vector<double> index{0.5, 1.0, 2.0};
  const std::vector<double> crypto{0.01, 0.02, 0.05};
  const std::vector<double> small{0.01, 0.02, 0.05};

  Account& main = w.accounts[0];
  build_history(e, main, rng, now, 31, 10000, 36,
                {{"EURUSD", fx},
                 {"GBPUSD", fx},
                 {"USDJPY", fx},
                 {"AUDUSD", fx},
                 {"EURJPY", fx},
                 {"XAUUSD", gold},
                 {"US500", index},
                 {"NAS100", index},
                 {"GER40", index},
                 {"BTCUSD", crypto}});
  e.book_balance(main, -500, deal_type::balance, "Withdrawal", now - 36 * kHour);
  // Pending orders that were cancelled or expired earlier.
  {
    const SymbolSpec& eu = *find_symbol("EURUSD");
    std::int64_t at = now - 9 * kDay;
    Tick t = q.last_tick(eu, at);
    // Half a percent below the ask of that moment, the side on which a buy limit waits: an ask of
    // 1.1000 gives 1.0945.
    auto id = e.place_at(main, eu, order_type::buy_limit, 0.2, eu.price(t.ask) * 0.995, 0, 0, order_time::gtc, 0,
                         reason::client, "", at);
    e.finish_order_at(main, id, order_state::canceled, at + 5 * kHour);
    const SymbolSpec& xau = *find_symbol("XAUUSD");
    at = now - 4 * kDay;
    t = q.last_tick(xau, at);
    // The expiry is given in seconds on a clock 120 minutes ahead of the one `at` uses. The
    // finish_order_at call below takes the shift off again, so the order ends one day after it was
    // placed.
    const std::int64_t expiry_sec = (at + kDay + 120 * kMinute) / 1000;
    id = e.place_at(main, xau, order_type::sell_stop, 0.1, xau.price(t.bid) * 0.985, 0, 0, order_time::specified,
                    expiry_sec, reason::client, "", at);
    e.finish_order_at(main, id, order_state::expired, expiry_sec * 1000 - 120 * kMinute);
  }
  // Open positions.
  auto open_now = [&](const char* name, int type, double volume, double sl_frac, double tp_frac, std::int64_t ago,
                      int why) {
    // The result is used without a null check, so each name passed in must be in the catalogue.
    const SymbolSpec& s = *find_symbol(name);
    Tick t = q.last_tick(s, now - ago);
    double price = s.price(type == order_type::buy ? t.ask : t.bid);
    double dir = type == order_type::buy ? 1 : -1;
    double sl = sl_frac > 0 ? price * (1 - dir * sl_frac) : 0;
    double tp = tp_frac > 0 ? price * (1 + dir * tp_frac) : 0;
    e.open_at(main, s, type, volume, sl, tp, why, why == reason::expert ? "KV trend 1.4" : "",
              why == reason::expert ? 7001 : 0, now - ago);
  };
  open_now("XAUUSD", order_type::sell, 0.05, 0.03, 0, 26 * kHour, reason::client);
  open_now("US500", order_type::buy, 0.5, 0, 0.04, 5 * kHour, reason::expert);
  open_now("EURUSD", order_type::buy, 0.10, 0.012, 0.018, 3 * kHour, reason::client);
  open_now("USDJPY", order_type::buy, 0.20, 0, 0, 40 * kMinute, reason::client);
  // Pending orders, placed well away from the market of now.
  auto place_now = [&](const char* name, int type, double volume, double frac, double sl_frac, double tp_frac,
                       std::int64_t ago, int type_time, std::int64_t expiration) {
    const SymbolSpec& s = *find_symbol(name);
    // The price comes from the quote of now although the order is dated earlier, which keeps it at
    // the chosen distance from the current market.
    Tick t = q.last_tick(s, now);
    // Even order types count as buys and are measured from the ask, odd ones from the bid. `frac`
    // carries its own sign: -0.006 lies below the market and 0.04 above.
    double ref = s.price(type % 2 == 0 ? t.ask : t.bid);
    double price = ref * (1 + frac);
    double dir = type % 2 == 0 ? 1 : -1;
    double sl = sl_frac > 0 ? price * (1 - dir * sl_frac) : 0;
    double tp = tp_frac > 0 ? price * (1 + dir * tp_frac) : 0;
    e.place_at(main, s, type, volume, price, sl, tp, type_time, expiration, reason::client, "", now - ago);
  };
  place_now("GBPUSD", order_type::buy_limit, 0.10, -0.006, 0.004, 0.008, 2 * kHour, order_time::gtc, 0);
  place_now("EURJPY", order_type::sell_stop, 0.05, -0.007, 0.005, 0.01, 5 * kHour, order_time::gtc, 0);
  place_now("BTCUSD", order_type::buy_stop, 0.01, 0.04, 0.03, 0.06, 1 * kHour, order_time::specified,
            (now + 7 * kDay + 120 * kMinute) / 1000);

  Account& euro = w.accounts[1];
  build_history(e, euro, rng, now, 28, 25000, 10,
                {{"EURUSD", fx}, {"GER40", index}, {"EURJPY", fx}, {"XAUUSD", gold}, {"EURGBP", fx}});
  {
    const SymbolSpec& ger = *find_symbol("GER40");
    Tick t = q.last_tick(ger, now - 20 * kHour);
    double price = ger.price(t.ask);
    e.open_at(euro, ger, order_type::buy, 0.5, price * 0.97, 0, reason::client, "", 0, now - 20 * kHour);
  }
  Account& live = w.accounts[2];
  build_history(e, live, rng, now, 20, 1500, 6, {{"EURUSD", small}, {"XAUUSD", {0.01, 0.02}}, {"GBPUSD", small}});
  Account& extra = w.accounts[3];
  e.book_balance(extra, 5000, deal_type::balance, "Deposit", now - 5 * kDay);

  // Done after all bookings, so every account starts from the same moment as the world itself.
  for (auto& a : w.accounts) a.processed_msc = now;

  // The terminal remembers the first three, with saved passwords.
  const std::int64_t seen[] = {now - 60000, now - 3 * kDay, -1};
  for (int i = 0; i < 3; ++i) {
    StoredLogin s;
    s.login = w.accounts[static_cast<std::size_t>(i)].login;
    s.server = w.accounts[static_cast<std::size_t>(i)].server;
    // The -1 in the table means no time is known, and the field keeps its default.
    if (seen[i] >= 0) s.last_seen_msc = seen[i];
    s.credential = random_token();
    // The terminal's entry holds the token itself and the account only its hash. Both must come
    // from the same token for the saved login to match.
    w.accounts[static_cast<std::size_t>(i)].credential_hashes.push_back(hash_secret(s.credential));
    sc.stored.push_back(s);
  }
  sc.settings.login = main.login;
  sc.settings.server = main.server;
  sc.settings.trade_allowed = true;
  // Copies the names in catalogue order, so the initial Market Watch list follows it.
  for (const auto& s : catalogue()) {
    if (s.default_selected) sc.settings.market_watch.push_back(s.name);
  }
  return sc;
}

}  // namespace kv::sim
