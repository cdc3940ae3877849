/*
 * Computes prices from the seed, the symbol and the minute number, so the same question gets the
 * same quotes again. path_price gives the price at a minute's edge, shape builds one minute's
 * frame from two such prices, and minute_bar and minute_ticks both read that frame, which keeps
 * bars and ticks in agreement. The bar queries fix a Window for the given moment, then walk from
 * bar to bar and merge minutes and cached whole days. Prices are generated in UTC but queried in
 * server time, so the offset is applied where the two meet.
 */
#include "quotes.hpp"

#include <algorithm>
#include <cmath>

#include "core/hash.hpp"

namespace kv::sim {
namespace {

constexpr std::int64_t kMinuteMs = 60000;
constexpr std::int64_t kDayMinutes = 1440;
// Caps one bar query. It matters for M1, where 190 days of history hold 273600 minutes.
constexpr std::int64_t kMaxBars = 100000;

// The splitmix64 step: unsigned arithmetic wraps by design, and changing a constant changes every
// price drawn from a given seed.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// The arguments are mixed in nested steps, so swapping a and b gives another value. Callers use a
// as a salt that keeps their draws apart.
std::uint64_t hash3(std::uint64_t key, std::uint64_t a, std::int64_t b) {
  return mix(key ^ mix(a * 0x632be59bd9b4e019ull ^ mix(static_cast<std::uint64_t>(b))));
}

// Keeps the top 53 bits, as many as a double holds exactly, so the result is at least 0 and
// strictly below 1. The index draws in shape rely on that open upper end.
double unit(std::uint64_t h) {
  return static_cast<double>(h >> 11) * 0x1.0p-53;
}

// Rounds down where plain division rounds towards zero: -1 by 60 gives -1, not 0. Times before
// 1970 therefore still fall into the right bucket.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // belong to the year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the era is 4 and doe is 135080, so 4 * 146097 + 135080 - 719468 gives 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
}

// First minute of the bar of `tf` that holds server minute `s`.
std::int64_t bucket_start(const Timeframe& tf, std::int64_t s) {
  switch (tf.period) {
    case Period::minutes:
      // Server minute 500 on H4 gives 2 * 240 = 480. D1 takes this path too and starts at server
      // midnight, because `s` already includes the offset.
      return floor_div(s, tf.minutes) * tf.minutes;
    case Period::week: {
      std::int64_t day = floor_div(s, kDayMinutes);
      std::int64_t weekday = ((day + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday; weeks start on Sunday
      return (day - weekday) * kDayMinutes;
    }
    case Period::month: {
      std::int64_t y;
      unsigned m, d;
      civil_from_days(floor_div(s, kDayMinutes), y, m, d);
      return days_from_civil(y, m, 1) * kDayMinutes;
    }
  }
  return s;
}

// Expects `start` to be a bucket start, since the minute and week cases only add a fixed length.
// Months go through the calendar because their lengths differ.
std::int64_t next_bucket(const Timeframe& tf, std::int64_t start) {
  switch (tf.period) {
    case Period::minutes:
      return start + tf.minutes;
    case Period::week:
      return start + 7 * kDayMinutes;
    case Period::month: {
      std::int64_t y;
      unsigned m, d;
      civil_from_days(floor_div(start, kDayMinutes), y, m, d);
      if (m == 12) return days_from_civil(y + 1, 1, 1) * kDayMinutes;
      return days_from_civil(y, m + 1, 1) * kDayMinutes;
    }
  }
  return start + 1;
}

// The minute before a bar always lies in the previous bar, so this works for months of unequal
// length without a case of its own.
std::int64_t prev_bucket(const Timeframe& tf, std::int64_t start) {
  return bucket_start(tf, start - 1);
}

// Pieces must arrive oldest first: the open and spread stay those of the first piece and the close
// is that of the latest. Volumes are added even on the first call, so `into` has to start zeroed.
// The time is left for the caller to set.
void merge(Bar& into, const Bar& b, bool first) {
  if (first) {
    into.open = b.open;
    into.high = b.high;
    into.low = b.low;
    into.spread = b.spread;
  } else {
    into.high = std::max(into.high, b.high);
    into.low = std::min(into.low, b.low);
  }
  into.close = b.close;
  into.tick_volume += b.tick_volume;
  into.real_volume += b.real_volume;
}

// Builds the bar from bids, taking the spread from the first tick. A count of zero returns an
// all-zero bar.
Bar bar_of_ticks(const std::vector<Tick>& ticks, std::size_t count) {
  Bar b;
  for (std::size_t i = 0; i < count; ++i) {
    const Tick& t = ticks[i];
    if (i == 0) {
      b.open = b.high = b.low = t.bid;
      b.spread = t.ask - t.bid;
    }
    b.high = std::max(b.high, t.bid);
    b.low = std::min(b.low, t.bid);
    b.close = t.bid;
    ++b.tick_volume;
  }
  return b;
}

}  // namespace

// Built on the first call and kept until the program ends, so the pointers find_timeframe hands
// out stay valid. The minutes given for W1 and MN1 are nominal; the bucket functions follow the
// calendar for those two.
const std::vector<Timeframe>& timeframes() {
  static const std::vector<Timeframe> v = {
      {1, "M1", Period::minutes, 1},        {2, "M2", Period::minutes, 2},       {3, "M3", Period::minutes, 3},
      {4, "M4", Period::minutes, 4},        {5, "M5", Period::minutes, 5},       {6, "M6", Period::minutes, 6},
      {10, "M10", Period::minutes, 10},     {12, "M12", Period::minutes, 12},    {15, "M15", Period::minutes, 15},
      {20, "M20", Period::minutes, 20},     {30, "M30", Period::minutes, 30},    {16385, "H1", Period::minutes, 60},
      {16386, "H2", Period::minutes, 120},  {16387, "H3", Period::minutes, 180}, {16388, "H4", Period::minutes, 240},
      {16390, "H6", Period::minutes, 360},  {16392, "H8", Period::minutes, 480}, {16396, "H12", Period::minutes, 720},
      {16408, "D1", Period::minutes, 1440}, {32769, "W1", Period::week, 10080},  {49153, "MN1", Period::month, 43200},
  };
  return v;
}

const Timeframe* find_timeframe(int code) {
  for (const auto& tf : timeframes()) {
    if (tf.code == code) return &tf;
  }
  return nullptr;
}

// What the terminal shows at one moment for one server: where history starts and the last
// minute that has ticks, with that minute's (possibly still forming) bar.
struct Quotes::Window {
  int offset = 0;          // server minutes east of UTC
  std::int64_t start = 0;  // first server minute of history
  std::int64_t last = 0;   // last server minute with a tick
  Bar last_bar;            // the bar of `last` from its ticks so far
};

Quotes::Quotes(std::uint64_t seed) : seed_(seed) {}

// Sums ten layers of value noise, with knots 1, 4, 16 and so on up to 262144 minutes apart. Each
// layer interpolates linearly between two hashed knots, so any minute can be computed without
// walking through the ones before it. The amplitude grows with the square root of the knot
// distance, as a random walk's would.
double Quotes::path_price(const SymbolSpec& s, std::int64_t m) const {
  const std::uint64_t key = mix(seed_ ^ core::fnv1a64(s.name));
  double noise = 0;
  std::int64_t scale = 1;
  for (int k = 0; k < 10; ++k, scale *= 4) {
    std::int64_t i = floor_div(m, scale);
    // Minute 10 at scale 4 lies in cell 2, half way between knots 2 and 3, so f is 0.5.
    double f = static_cast<double>(m - i * scale) / static_cast<double>(scale);
    double r0 = unit(hash3(key, static_cast<std::uint64_t>(k), i)) * 2 - 1;
    double r1 = unit(hash3(key, static_cast<std::uint64_t>(k), i + 1)) * 2 - 1;
    double amp = 0.9 * std::sqrt(static_cast<double>(scale) / kDayMinutes);
    noise += amp * (r0 + (r1 - r0) * f);
  }
  // The exponential keeps the price above zero however far the noise falls, and makes moves
  // proportional to the price.
  return s.base_price * std::exp(s.daily_vol * noise);
}

// The frame of one minute: its open, close and extremes and how many ticks it has and where
// the extremes fall. The ticks are drawn through these points, so the minute's bar follows
// from the shape without drawing the ticks.
struct Quotes::Shape {
  std::uint64_t key;
  std::int64_t open, close, high, low;
  std::int64_t n, i_high, i_low;
};

namespace {

// Scales the typical spread by 0.75 to 1.35 and rounds to whole ticks, with one tick as the
// minimum. A typical spread of 10 with one-point ticks gives 8 to about 13 points.
std::int64_t tick_spread(const SymbolSpec& s, std::uint64_t h) {
  const std::int64_t tp = s.tick_points;
  // Mixing in a constant separates this draw from the tick's time and noise, which come from the
  // same `h`.
  double su = unit(mix(h ^ 0xabcdefull));
  auto spread = static_cast<std::int64_t>(std::llround(s.spread * (0.75 + 0.6 * su) / static_cast<double>(tp))) * tp;
  return std::max(tp, spread);
}

}  // namespace

// Needs an activity of zero or more, so that there are at least four ticks. All prices in the
// result are in points.
Quotes::Shape Quotes::shape(const SymbolSpec& s, std::int64_t m) const {
  Shape sh;
  sh.key = mix(seed_ ^ core::fnv1a64(s.name) ^ 0x5bd1e995ull);
  const std::int64_t tp = s.tick_points;
  sh.open = s.to_points(path_price(s, m));
  // The next minute's open is computed from the same path point, so consecutive minutes join
  // without a gap.
  sh.close = s.to_points(path_price(s, m + 1));
  // Excursions beyond open and close, about one minute's typical move.
  const double minute_sigma = s.base_price * s.daily_vol * std::sqrt(1.0 / kDayMinutes) / s.point();
  // Squaring the draw makes small excursions more common than large ones. With a base price of 1,
  // a daily move of 0.005 and a point of 0.00001, minute_sigma is about 13.2, so a draw of 0.5
  // gives 4 points and the largest is 19.
  auto excursion = [&](std::uint64_t salt) {
    double u = unit(hash3(sh.key, salt, m));
    auto steps = static_cast<std::int64_t>(std::floor(u * u * 1.5 * minute_sigma / static_cast<double>(tp)));
    return steps * tp;
  };
  sh.high = std::max(sh.open, sh.close) + excursion(1);
  sh.low = std::min(sh.open, sh.close) - excursion(2);
  // An excursion that would take the low under one tick is dropped, leaving the low at the lower
  // of open and close.
  if (sh.low < tp) sh.low = std::min(sh.open, sh.close);
  const double u_count = unit(hash3(sh.key, 3, m));
  // An activity of 40 gives 16 to 71 ticks. The fixed 4 leaves room for open, high, low and close
  // at separate indexes.
  sh.n = 4 + static_cast<std::int64_t>(std::floor(s.activity * (0.3 + 1.4 * u_count)));
  sh.i_high = 1 + static_cast<std::int64_t>(unit(hash3(sh.key, 4, m)) * static_cast<double>(sh.n - 2));
  // Drawn from one place fewer than i_high and then moved up past it, so the two never coincide
  // and both stay between the first and last tick. With 10 ticks and i_high at 4, a draw of 3
  // stays 3, while 4 becomes 5 and 7 becomes 8.
  sh.i_low = 1 + static_cast<std::int64_t>(unit(hash3(sh.key, 5, m)) * static_cast<double>(sh.n - 3));
  if (sh.i_low >= sh.i_high) ++sh.i_low;
  return sh;
}

Bar Quotes::minute_bar(const SymbolSpec& s, std::int64_t m) const {
  Shape sh = shape(s, m);
  Bar b;
  b.time = m * 60;
  b.open = sh.open;
  b.high = sh.high;
  b.low = sh.low;
  b.close = sh.close;
  b.tick_volume = sh.n;
  // The same hash as tick 0 in minute_ticks, so the bar's spread is that of its first tick. Change
  // both together.
  b.spread = tick_spread(s, hash3(sh.key, 6, m * 1024));
  return b;
}

// Pins four ticks to the shape's open, high, low and close and fills the rest in between, so that
// aggregating the ticks gives the same result as minute_bar.
std::vector<Tick> Quotes::minute_ticks(const SymbolSpec& s, std::int64_t m) const {
  const Shape sh = shape(s, m);
  const std::int64_t tp = s.tick_points;
  const std::int64_t n = sh.n;
  struct Key {
    std::int64_t i;
    std::int64_t v;
  };
  Key keys[4] = {{0, sh.open}, {sh.i_high, sh.high}, {sh.i_low, sh.low}, {n - 1, sh.close}};
  std::sort(std::begin(keys), std::end(keys), [](const Key& a, const Key& b) { return a.i < b.i; });

  std::vector<Tick> ticks(static_cast<std::size_t>(n));
  const std::int64_t base_ms = m * kMinuteMs;
  std::size_t seg = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    // Each minute has 1024 hash positions to itself; more ticks than that would reuse the draws of
    // the next minute.
    std::uint64_t h = hash3(sh.key, 6, m * 1024 + i);
    // Every tick gets its own slice of the minute, which keeps times in order without sorting.
    // Taking the width as a difference spreads the remainder: with 7 ticks the second slice starts
    // at 8571 ms and the third at 17142.
    std::int64_t slot_start = i * kMinuteMs / n;
    std::int64_t slot_width = (i + 1) * kMinuteMs / n - slot_start;
    Tick& t = ticks[static_cast<std::size_t>(i)];
    t.time_msc = base_ms + slot_start + static_cast<std::int64_t>(unit(h) * static_cast<double>(slot_width));
    while (seg + 1 < 3 && keys[seg + 1].i <= i) ++seg;
    std::int64_t bid;
    if (i == keys[seg].i) {
      bid = keys[seg].v;
    } else if (i == keys[seg + 1].i) {
      bid = keys[seg + 1].v;
    } else {
      double f = static_cast<double>(i - keys[seg].i) / static_cast<double>(keys[seg + 1].i - keys[seg].i);
      double v = static_cast<double>(keys[seg].v) + f * static_cast<double>(keys[seg + 1].v - keys[seg].v);
      // Noise of up to a quarter of the minute's range either way. Rounding then puts the bid back
      // on a tick, and the clamp stops it from passing the high or low that minute_bar reports.
      v += (unit(mix(h)) - 0.5) * 0.5 * static_cast<double>(sh.high - sh.low);
      bid = static_cast<std::int64_t>(std::llround(v / static_cast<double>(tp))) * tp;
      bid = std::clamp(bid, sh.low, sh.high);
    }
    t.bid = bid;
    t.ask = bid + tick_spread(s, h);
    if (i == 0) {
      t.flags = tick_flag::bid | tick_flag::ask;
    } else {
      const Tick& p = ticks[static_cast<std::size_t>(i - 1)];
      t.flags = (t.bid != p.bid ? tick_flag::bid : 0) | (t.ask != p.ask ? tick_flag::ask : 0);
      // A tick that repeats both prices is marked as a bid change, so no tick goes out without a
      // flag.
      if (t.flags == 0) t.flags = tick_flag::bid;
    }
  }
  return ticks;
}

Tick Quotes::last_tick(const SymbolSpec& s, std::int64_t utc_msc) const {
  std::int64_t m = floor_div(utc_msc, kMinuteMs);
  auto ticks = minute_ticks(s, m);
  for (auto it = ticks.rbegin(); it != ticks.rend(); ++it) {
    if (it->time_msc <= utc_msc) return *it;
  }
  // Reached when the minute's first tick is still to come; the latest one is then the last tick of
  // the minute before.
  return minute_ticks(s, m - 1).back();
}

// Rounds down to a server midnight, so history begins with a whole day: at 10:00 on day 20000 it
// starts at 00:00 on day 19810.
std::int64_t Quotes::history_start(int offset_minutes, std::int64_t now_msc) {
  std::int64_t now_server = floor_div(now_msc, kMinuteMs) + offset_minutes;
  return floor_div(now_server - kHistoryDays * kDayMinutes, kDayMinutes) * kDayMinutes;
}

// Only for days that are over, as aggregate ensures; a day in progress would be cached with
// minutes that have not happened yet. The cached bar has no time set.
Bar Quotes::day_bar(const SymbolSpec& s, const Window& w, std::int64_t day) {
  const std::int64_t utc_first = day - w.offset;
  // The UTC minute stays far below 2^40, so it does not reach the bits of the symbol index.
  // Servers with the same offset share entries, and others get their own because their days start
  // at another UTC minute.
  const std::uint64_t key = (static_cast<std::uint64_t>(s.index) << 40) ^ static_cast<std::uint64_t>(utc_first);
  auto it = day_cache_.find(key);
  if (it != day_cache_.end()) return it->second;
  Bar b;
  for (std::int64_t i = 0; i < kDayMinutes; ++i) merge(b, minute_bar(s, utc_first + i), i == 0);
  if (day_cache_.size() > 200000) day_cache_.clear();
  day_cache_.emplace(key, b);
  return b;
}

// Covers server minutes from `from` up to but not including `to`, cut to the window. A W1 bar
// asked for on a Wednesday takes Sunday to Tuesday from day_bar and then Wednesday minute by
// minute, ending with the partial last_bar.
Bar Quotes::aggregate(const SymbolSpec& s, const Window& w, std::int64_t from, std::int64_t to) {
  Bar b;
  bool first = true;
  const std::int64_t last_day = floor_div(w.last, kDayMinutes) * kDayMinutes;
  std::int64_t m = std::max(from, w.start);
  const std::int64_t end = std::min(to, w.last + 1);
  while (m < end) {
    if (m % kDayMinutes == 0 && m + kDayMinutes <= end && m < last_day) {
      merge(b, day_bar(s, w, m), first);
      m += kDayMinutes;
    } else if (m == w.last) {
      merge(b, w.last_bar, first);
      ++m;
    } else {
      merge(b, minute_bar(s, m - w.offset), first);
      ++m;
    }
    first = false;
  }
  return b;
}

std::optional<Bar> Quotes::bucket_bar(const SymbolSpec& s, const Timeframe& tf, const Window& w, std::int64_t start) {
  std::int64_t end = next_bucket(tf, start);
  // Without this check a bar wholly outside the window would come back as zeros. bars_back takes
  // the empty result as the end of history.
  if (end <= w.start || start > w.last) return std::nullopt;
  Bar b = aggregate(s, w, start, end);
  b.time = start * 60;
  return b;
}

namespace {

// Builds the window of a server at `now_msc`.
template <class W>
W make_window(const Quotes& q, const SymbolSpec& s, int offset, std::int64_t now_msc) {
  // Window is private to Quotes and cannot be named here, so the member functions pass it in as
  // the template argument.
  W w;
  w.offset = offset;
  w.start = Quotes::history_start(offset, now_msc);
  // Uses the last tick rather than the clock: until a new minute has its first tick, the previous
  // minute is still the last one and no empty bar appears.
  Tick last = q.last_tick(s, now_msc);
  std::int64_t utc_minute = floor_div(last.time_msc, kMinuteMs);
  w.last = utc_minute + offset;
  auto ticks = q.minute_ticks(s, utc_minute);
  std::size_t count = 0;
  while (count < ticks.size() && ticks[count].time_msc <= now_msc) ++count;
  w.last_bar = bar_of_ticks(ticks, count);
  w.last_bar.time = w.last * 60;
  return w;
}

}  // namespace

std::vector<Bar> Quotes::bars_back(const SymbolSpec& s, const Timeframe& tf, const Window& w, std::int64_t b,
                                   std::int64_t count) {
  std::vector<Bar> out;
  while (static_cast<std::int64_t>(out.size()) < count) {
    auto bar = bucket_bar(s, tf, w, b);
    if (!bar) break;
    out.push_back(*bar);
    b = prev_bucket(tf, b);
  }
  // Collected newest first, because a bar's position is counted from the present.
  std::reverse(out.begin(), out.end());
  return out;
}

std::vector<Bar> Quotes::bars_from_pos(const SymbolSpec& s, const Timeframe& tf, int offset, std::int64_t now_msc,
                                       std::int64_t start_pos, std::int64_t count) {
  std::vector<Bar> out;
  if (start_pos < 0 || count <= 0) return out;
  count = std::min(count, kMaxBars);
  Window w = make_window<Window>(*this, s, offset, now_msc);
  std::int64_t b = bucket_start(tf, w.last);
  if (tf.period == Period::minutes) {
    // Fixed-length bars can be reached in one subtraction; weeks and months are stepped one by
    // one, stopping once the bar lies before history.
    b -= start_pos * tf.minutes;
  } else {
    for (std::int64_t i = 0; i < start_pos && next_bucket(tf, b) > w.start; ++i) b = prev_bucket(tf, b);
  }
  return bars_back(s, tf, w, b, count);
}

std::vector<Bar> Quotes::bars_from(const SymbolSpec& s, const Timeframe& tf, int offset, std::int64_t now_msc,
                                   std::int64_t date_from, std::int64_t count) {
  std::vector<Bar> out;
  if (count <= 0) return out;
  count = std::min(count, kMaxBars);
  Window w = make_window<Window>(*this, s, offset, now_msc);
  // A date in the future falls back to the newest bar. The bar that contains date_from is the last
  // one returned.
  return bars_back(s, tf, w, bucket_start(tf, std::min(floor_div(date_from, 60), w.last)), count);
}

std::vector<Bar> Quotes::bars_range(const SymbolSpec& s, const Timeframe& tf, int offset, std::int64_t now_msc,
                                    std::int64_t date_from, std::int64_t date_to) {
  std::vector<Bar> out;
  if (date_to < date_from) return out;
  Window w = make_window<Window>(*this, s, offset, now_msc);
  std::int64_t b = bucket_start(tf, std::max(floor_div(date_from, 60), w.start));
  // A bar belongs to the range by its open time: on H1 a date_from of 10:20 skips the 10:00 bar
  // and starts at 11:00.
  if (b * 60 < date_from) b = next_bucket(tf, b);
  // When the cap is reached the oldest bars are kept, unlike in bars_back, which keeps the newest.
  while (b * 60 <= date_to && b <= w.last && static_cast<std::int64_t>(out.size()) < kMaxBars) {
    if (auto bar = bucket_bar(s, tf, w, b)) out.push_back(*bar);
    b = next_bucket(tf, b);
  }
  return out;
}

std::vector<Tick> Quotes::ticks_range(const SymbolSpec& s, int offset, std::int64_t now_msc, std::int64_t from_msc,
                                      std::int64_t to_msc, std::size_t limit) const {
  std::vector<Tick> out;
  const std::int64_t shift = static_cast<std::int64_t>(offset) * kMinuteMs;
  const std::int64_t start_ms = history_start(offset, now_msc) * kMinuteMs;
  from_msc = std::max(from_msc, start_ms);
  // `now_msc` is UTC while the range is in server time, so it is shifted before the comparison.
  // This keeps ticks later than now out of the result.
  to_msc = std::min(to_msc, now_msc + shift);
  for (std::int64_t m = floor_div(from_msc, kMinuteMs); m <= floor_div(to_msc, kMinuteMs) && out.size() < limit; ++m) {
    for (Tick t : minute_ticks(s, m - offset)) {
      t.time_msc += shift;
      if (t.time_msc < from_msc || t.time_msc > to_msc) continue;
      out.push_back(t);
      if (out.size() >= limit) break;
    }
  }
  return out;
}

}  // namespace kv::sim
