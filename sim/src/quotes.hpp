#pragma once
// The deterministic quote stream. Every symbol follows a price path that is a pure function of
// the seed and the time, so a tick, a one-minute bar or a monthly bar comes out the same
// whenever and wherever it is asked for. Ticks are the atoms: a minute bar is the aggregate of
// its ticks, and every longer bar the aggregate of its minute bars.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "market.hpp"

namespace kv::sim {

// Prices are kept in points (integers) until they are written out.
struct Bar {
  std::int64_t time = 0;  // open time, server seconds
  std::int64_t open = 0, high = 0, low = 0, close = 0;
  std::int64_t tick_volume = 0;
  std::int64_t spread = 0;
  std::int64_t real_volume = 0;
};

struct Tick {
  std::int64_t time_msc = 0;  // server milliseconds
  std::int64_t bid = 0, ask = 0;
  std::uint32_t flags = 0;
};

namespace tick_flag {
inline constexpr std::uint32_t bid = 2, ask = 4, last = 8, volume = 16, buy = 32, sell = 64;
}

// The 21 chart periods, by the trade API's numbering.
enum class Period { minutes, week, month };
struct Timeframe {
  int code;          // TIMEFRAME_* value
  const char* name;  // "M1" ... "MN1"
  Period period;
  int minutes;  // bar length for Period::minutes
};
const std::vector<Timeframe>& timeframes();
const Timeframe* find_timeframe(int code);

// How many days of minute history the terminal holds.
inline constexpr std::int64_t kHistoryDays = 190;

class Quotes {
 public:
  explicit Quotes(std::uint64_t seed);

  std::uint64_t seed() const { return seed_; }

  // One complete minute, by its UTC minute number; the bar's time is UTC seconds.
  Bar minute_bar(const SymbolSpec& s, std::int64_t utc_minute) const;
  // The ticks of one minute, in time order (UTC milliseconds).
  std::vector<Tick> minute_ticks(const SymbolSpec& s, std::int64_t utc_minute) const;
  // The latest tick at or before `utc_msc` (UTC milliseconds).
  Tick last_tick(const SymbolSpec& s, std::int64_t utc_msc) const;

  // Bars of a timeframe for a server `offset_minutes` east of UTC, as the terminal shows them
  // at `now_msc` (UTC). Times are server seconds. Results are oldest first.
  std::vector<Bar> bars_from_pos(const SymbolSpec& s, const Timeframe& tf, int offset_minutes, std::int64_t now_msc,
                                 std::int64_t start_pos, std::int64_t count);
  std::vector<Bar> bars_from(const SymbolSpec& s, const Timeframe& tf, int offset_minutes, std::int64_t now_msc,
                             std::int64_t date_from, std::int64_t count);
  std::vector<Bar> bars_range(const SymbolSpec& s, const Timeframe& tf, int offset_minutes, std::int64_t now_msc,
                              std::int64_t date_from, std::int64_t date_to);
  // Ticks in [from_msc, to_msc] (server milliseconds), at most `limit`, from the oldest.
  std::vector<Tick> ticks_range(const SymbolSpec& s, int offset_minutes, std::int64_t now_msc, std::int64_t from_msc,
                                std::int64_t to_msc, std::size_t limit) const;

  // First minute of history (server minutes) for a server at `now_msc`.
  static std::int64_t history_start(int offset_minutes, std::int64_t now_msc);

 private:
  struct Window;
  struct Shape;
  Shape shape(const SymbolSpec& s, std::int64_t utc_minute) const;
  double path_price(const SymbolSpec& s, std::int64_t utc_minute) const;
  Bar aggregate(const SymbolSpec& s, const Window& w, std::int64_t from_server_min, std::int64_t to_server_min);
  Bar day_bar(const SymbolSpec& s, const Window& w, std::int64_t server_day_min);
  // `count` bars back from the bar starting at server minute `b`, oldest first.
  std::vector<Bar> bars_back(const SymbolSpec& s, const Timeframe& tf, const Window& w, std::int64_t b,
                             std::int64_t count);
  std::optional<Bar> bucket_bar(const SymbolSpec& s, const Timeframe& tf, const Window& w, std::int64_t start);

  std::uint64_t seed_;
  // Complete server days, by symbol and the day's first UTC minute.
  std::unordered_map<std::uint64_t, Bar> day_cache_;
};

}  // namespace kv::sim
