// The trade server's own work over time, replayed from the quote stream: pending orders that
// trigger, stops that are hit, expiries and swaps, at fixed moments so the outcome is exact.
#include <gtest/gtest.h>

#include <algorithm>

#include "market.hpp"
#include "quotes.hpp"
#include "trading.hpp"
#include "world.hpp"

namespace kv::sim {
namespace {

constexpr std::int64_t kT0 = 1700000000000;  // UTC ms, a Tuesday
constexpr std::int64_t kHour = 3600000;
// 7200000 ms. Ticks carry UTC while positions, orders and deals carry server time, so expected
// times add this. It must agree with the 120 minutes given to the server in Fixture.
constexpr std::int64_t kShift = 120 * 60000;  // server offset

// The engine is built from `world` and `quotes`, so it must stay declared after them.
struct Fixture {
  World world;
  Quotes quotes{3};
  Engine engine{world, quotes};
  Fixture() {
    world.servers.push_back({"S", "Co", 120, 1000});
    Account a;
    a.login = 1;
    a.server = "S";
    a.balance = 100000;
    a.leverage = 100;
    // Replay starts here, which is why the tests look for ticks strictly later than kT0.
    a.processed_msc = kT0;
    world.accounts.push_back(a);
  }
  // A reference into the vector: adding another account could leave it dangling.
  Account& account() { return world.accounts[0]; }
};

// The first tick after `from` (UTC ms) for which `pred` holds, within an hour.
template <class Pred>
Tick first_tick(const Quotes& q, const SymbolSpec& s, std::int64_t from, Pred pred) {
  // Ticks come in whole minutes and `from` may fall inside one. kT0 is 20 seconds into its minute,
  // so the first batch can hold earlier ticks, which the time test below skips.
  for (std::int64_t m = from / 60000; m <= (from + kHour) / 60000; ++m) {
    for (const Tick& t : q.minute_ticks(s, m)) {
      if (t.time_msc > from && pred(t)) return t;
    }
  }
  // Marks the test failed without stopping it, as the fatal form cannot be used in a function that
  // returns a value.
  ADD_FAILURE() << "no such tick";
  return {};
}

std::int64_t min_ask(const Quotes& q, const SymbolSpec& s, std::int64_t from, std::int64_t to) {
  // Stays at this value if no tick lies after `from` and up to `to`.
  std::int64_t best = INT64_MAX;
  for (std::int64_t m = from / 60000; m <= to / 60000; ++m) {
    for (const Tick& t : q.minute_ticks(s, m)) {
      if (t.time_msc > from && t.time_msc <= to) best = std::min(best, t.ask);
    }
  }
  return best;
}

TEST(Engine, PendingLimitFillsAtTheFirstTickThatReachesIt) {
  Fixture f;
  const SymbolSpec& s = *find_symbol("EURUSD");
  // Prices here are whole points. Two points above the hour's lowest ask is a level that the
  // quotes are certain to reach before the replay ends.
  const std::int64_t level = min_ask(f.quotes, s, kT0, kT0 + kHour) + 2;
  Tick at = first_tick(f.quotes, s, kT0, [&](const Tick& t) { return t.ask <= level; });
  auto ticket = f.engine.place_at(f.account(), s, order_type::buy_limit, 0.5, s.price(level), 0, 0, order_time::gtc, 0,
                                  reason::expert, "", kT0 - 1000);
  EXPECT_TRUE(f.engine.advance(kT0 + kHour));
  Account& a = f.account();
  ASSERT_TRUE(a.orders.empty());
  // Must stop the test on failure, because the lines below index the first position.
  ASSERT_EQ(a.positions.size(), 1u);
  EXPECT_EQ(a.positions[0].ticket, ticket);
  EXPECT_EQ(a.positions[0].time_msc, at.time_msc + kShift);
  // The fill is at the order's own level, even if the tick that triggered it had a lower ask.
  EXPECT_DOUBLE_EQ(a.positions[0].price_open, s.price(level));
  ASSERT_EQ(a.history_orders.size(), 1u);
  EXPECT_EQ(a.history_orders[0].state, order_state::filled);
  ASSERT_EQ(a.history_deals.size(), 1u);
  EXPECT_EQ(a.history_deals[0].entry, deal_entry::in);
  EXPECT_EQ(a.history_deals[0].reason, reason::expert);
  EXPECT_DOUBLE_EQ(a.history_deals[0].commission, -1.75);
}

TEST(Engine, StopLossClosesAtTheTickThatCrossesIt) {
  Fixture f;
  const SymbolSpec& s = *find_symbol("US500");
  Account& a = f.account();
  auto ticket = f.engine.open_at(a, s, order_type::buy, 1.0, 0, 0, reason::client, "", 0, kT0);
  Tick open = f.quotes.last_tick(s, kT0);
  // A stop just below the lowest bid of the next minutes is hit later; put it at a bid that occurs.
  Tick later = first_tick(f.quotes, s, kT0 + 600000, [&](const Tick& t) { return t.bid < open.bid; });
  // Set directly on the position, after opening, because the level comes from a tick found by
  // comparing with the opening bid.
  a.positions[0].sl = s.price(later.bid);
  // Searched again from kT0, since the bid may reach this level before `later`.
  Tick hit = first_tick(f.quotes, s, kT0, [&](const Tick& t) { return t.bid <= later.bid; });
  f.engine.advance(kT0 + kHour);
  EXPECT_TRUE(
      std::none_of(a.positions.begin(), a.positions.end(), [&](const Position& p) { return p.ticket == ticket; }));
  const Deal& out = a.history_deals.back();
  EXPECT_EQ(out.entry, deal_entry::out);
  EXPECT_EQ(out.reason, reason::sl);
  EXPECT_EQ(out.time_msc, hit.time_msc + kShift);
  // A stop closes at the bid of the tick that crosses it, which can be worse than the stop level.
  EXPECT_DOUBLE_EQ(out.price, s.price(hit.bid));
  // A buy opens at the ask and closes at the bid, and the result is rounded to cents: a difference
  // of -0.456 gives -0.46.
  EXPECT_DOUBLE_EQ(out.profit, std::round((s.price(hit.bid) - s.price(open.ask)) * 100.0) / 100.0);
  EXPECT_EQ(a.history_orders.back().reason, reason::sl);
  // Finding the text at position 0 means that the comment begins with it.
  EXPECT_EQ(out.comment.rfind("[sl ", 0), 0u);
}

TEST(Engine, ReplayInStepsEqualsOneStep) {
  auto run = [](std::int64_t step) {
    // A new fixture for each run, so both start from the same world and quotes.
    Fixture f;
    const SymbolSpec& s = *find_symbol("GBPUSD");
    Tick t = f.quotes.last_tick(s, kT0);
    f.engine.place_at(f.account(), s, order_type::sell_limit, 0.2, s.price(t.bid + 30), s.price(t.bid + 90),
                      s.price(t.bid - 60), order_time::gtc, 0, reason::client, "", kT0 - 1);
    f.engine.place_at(f.account(), s, order_type::buy_stop, 0.2, s.price(t.ask + 40), s.price(t.ask - 30),
                      s.price(t.ask + 100), order_time::gtc, 0, reason::client, "", kT0 - 1);
    // With a 7000 ms step this makes 3085 calls and leaves 5000 ms for the call below. With a
    // six-hour step the loop does not run, and that call does all the work.
    for (std::int64_t now = kT0 + step; now < kT0 + 6 * kHour; now += step) f.engine.advance(now);
    f.engine.advance(kT0 + 6 * kHour);
    return f.world.to_json();
  };
  auto once = run(6 * kHour);
  EXPECT_EQ(run(7000), once);
  // Guards against the two runs being equal merely because nothing traded.
  EXPECT_FALSE(once["accounts"][0]["history_deals"].empty());
}

TEST(Engine, ExpiryAndSwap) {
  Fixture f;
  const SymbolSpec& s = *find_symbol("EURUSD");
  Account& a = f.account();
  Tick t = f.quotes.last_tick(s, kT0);
  // Server time in seconds, unlike the millisecond constants: 1700007200 + 1800 = 1700009000, half
  // an hour after the start.
  const std::int64_t expiry = (kT0 + kShift) / 1000 + 1800;
  // Half the current ask is far too low to be reached, so the order can only expire.
  f.engine.place_at(a, s, order_type::buy_limit, 0.1, s.price(t.ask / 2), 0, 0, order_time::specified, expiry,
                    reason::client, "", kT0 - 1);
  f.engine.open_at(a, s, order_type::buy, 2.0, 0, 0, reason::client, "", 0, kT0);
  // The start is 00:13:20 by the server's clock, so two days cross exactly two midnights.
  f.engine.advance(kT0 + 2 * 86400000);
  ASSERT_TRUE(a.orders.empty());
  EXPECT_EQ(a.history_orders.back().state, order_state::expired);
  // The order is closed at its expiry moment, not at the time the replay was advanced to.
  EXPECT_EQ(a.history_orders.back().time_done_msc, expiry * 1000);
  // Two rollovers at server midnight, long swap in points per lot.
  EXPECT_DOUBLE_EQ(a.positions[0].swap, std::round(2 * s.swap_long * s.point() * s.contract_size * 2.0 * 100) / 100);
}

}  // namespace
}  // namespace kv::sim
