/*
 * Builds the fixed list of simulated instruments and converts between prices and whole points.
 * Each symbol joins the settings of its group with its own figures, is adjusted where it differs,
 * and gets its index and execution rules in a last pass. The list is built on first use and then
 * shared read-only, so references and pointers into it stay good while the program runs. Prices
 * are handled as integers of the symbol's last decimal place, and to_points also snaps them to the
 * tick.
 */
#include "market.hpp"

#include <cmath>

namespace kv::sim {
namespace {

// Indexed by a symbol's digits without a range check, so digits must stay between 0 and 10.
constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

// What the symbols of one group have in common. The constants below fill it by position, so a new
// or moved field means changing each of them, and the metal kind in build() too.
struct Kind {
  const char* group;  // Market Watch folder
  double contract;
  double vmin, vmax, vstep;
  int calc;
  int filling;
  double max_leverage;
  double commission_usd;
  int activity;
};

// Read in field order: a lot is 100000 units, volumes run from 0.01 to 100 in steps of 0.01, and
// leverage is capped at 500.
const Kind kMajor{"Forex\\Majors", 100000, 0.01, 100, 0.01, calc_mode::forex, 3, 500, 3.5, 45};
const Kind kCross{"Forex\\Crosses", 100000, 0.01, 100, 0.01, calc_mode::forex, 3, 500, 3.5, 35};
const Kind kExotic{"Forex\\Exotics", 100000, 0.01, 50, 0.01, calc_mode::forex, 3, 100, 5.0, 20};
const Kind kIndex{"Indices", 1, 0.1, 100, 0.1, calc_mode::cfd_index, 2, 20, 0, 50};
const Kind kEnergy{"Energy", 1000, 0.01, 100, 0.01, calc_mode::cfd, 2, 10, 0, 40};
const Kind kCrypto{"Crypto", 1, 0.01, 10, 0.01, calc_mode::cfd, 3, 5, 0, 60};
const Kind kStock{"Stocks\\US", 1, 1, 1000, 1, calc_mode::cfd_leverage, 3, 5, 0.02, 25};

// Copies group and symbol values into one spec. Tick size, trade mode, execution mode and the stop
// levels are not set here; they keep their defaults unless build() changes them.
SymbolSpec make(const Kind& k, const char* name, const char* description, const char* base, const char* profit,
                int digits, double price, int spread, double daily_vol, double swap_long, double swap_short,
                bool selected) {
  SymbolSpec s;
  s.name = name;
  s.description = description;
  // The folder and the name make the full path, as in Forex\Majors\EURUSD.
  s.path = std::string(k.group) + "\\" + name;
  s.currency_base = base;
  s.currency_profit = profit;
  // Forex margin is counted in the base currency, EUR for EURUSD; the other kinds use the profit
  // currency, so XAUUSD takes USD and not XAU.
  s.currency_margin = k.calc == calc_mode::forex ? base : profit;
  s.digits = digits;
  s.contract_size = k.contract;
  s.volume_min = k.vmin;
  s.volume_max = k.vmax;
  s.volume_step = k.vstep;
  s.calc_mode = k.calc;
  s.filling_mode = k.filling;
  s.max_leverage = k.max_leverage;
  s.commission_usd = k.commission_usd;
  s.activity = k.activity;
  s.base_price = price;
  s.spread = spread;
  s.daily_vol = daily_vol;
  s.swap_long = swap_long;
  s.swap_short = swap_short;
  s.default_selected = selected;
  return s;
}

// The order of the entries matters: it becomes each symbol's index, and the first entry gets
// special treatment at the end. A change through v.back() must directly follow the entry it is
// meant for.
std::vector<SymbolSpec> build() {
  std::vector<SymbolSpec> v;
  // Forex majors.
  v.push_back(make(kMajor, "EURUSD", "Euro vs US Dollar", "EUR", "USD", 5, 1.0852, 8, 0.005, -7.2, 2.1, true));
  v.push_back(make(kMajor, "GBPUSD", "Great Britain Pound vs US Dollar", "GBP", "USD", 5, 1.2705, 12, 0.0055, -4.6,
                   -1.2, true));
  v.push_back(
      make(kMajor, "USDJPY", "US Dollar vs Japanese Yen", "USD", "JPY", 3, 150.21, 10, 0.006, 14.8, -31.5, true));
  v.push_back(make(kMajor, "USDCHF", "US Dollar vs Swiss Franc", "USD", "CHF", 5, 0.8812, 14, 0.005, 8.9, -17.4, true));
  v.push_back(
      make(kMajor, "AUDUSD", "Australian Dollar vs US Dollar", "AUD", "USD", 5, 0.6553, 10, 0.006, -3.1, -1.9, true));
  v.push_back(
      make(kMajor, "USDCAD", "US Dollar vs Canadian Dollar", "USD", "CAD", 5, 1.3612, 14, 0.0045, 1.2, -8.8, true));
  v.push_back(make(kMajor, "NZDUSD", "New Zealand Dollar vs US Dollar", "NZD", "USD", 5, 0.6021, 16, 0.0065, -2.4, -2.2,
                   false));
  // Crosses.
  v.push_back(
      make(kCross, "EURGBP", "Euro vs Great Britain Pound", "EUR", "GBP", 5, 0.8541, 14, 0.004, -5.0, 0.4, false));
  v.push_back(make(kCross, "EURJPY", "Euro vs Japanese Yen", "EUR", "JPY", 3, 163.02, 18, 0.0065, 9.8, -24.9, false));
  v.push_back(make(kCross, "GBPJPY", "Great Britain Pound vs Japanese Yen", "GBP", "JPY", 3, 190.84, 25, 0.007, 12.1,
                   -29.3, false));
  v.push_back(make(kCross, "EURCHF", "Euro vs Swiss Franc", "EUR", "CHF", 5, 0.9563, 18, 0.004, 1.5, -9.7, false));
  v.push_back(make(kCross, "AUDJPY", "Australian Dollar vs Japanese Yen", "AUD", "JPY", 3, 98.44, 18, 0.0075, 8.2,
                   -18.0, false));
  v.push_back(
      make(kCross, "EURAUD", "Euro vs Australian Dollar", "EUR", "AUD", 5, 1.6561, 22, 0.0055, -11.3, 3.6, false));
  v.push_back(make(kCross, "GBPCHF", "Great Britain Pound vs Swiss Franc", "GBP", "CHF", 5, 1.1187, 28, 0.0055, 4.4,
                   -14.1, false));
  v.push_back(make(kCross, "CADJPY", "Canadian Dollar vs Japanese Yen", "CAD", "JPY", 3, 110.37, 22, 0.006, 10.6, -22.8,
                   false));
  // Exotics; one is close-only and one disabled, as brokers restrict them.
  v.push_back(make(kExotic, "USDZAR", "US Dollar vs South African Rand", "USD", "ZAR", 5, 18.4975, 1400, 0.009, -185.0,
                   61.0, false));
  v.push_back(make(kExotic, "USDMXN", "US Dollar vs Mexican Peso", "USD", "MXN", 5, 17.1842, 1100, 0.0085, -240.0, 95.0,
                   false));
  v.push_back(make(kExotic, "USDTRY", "US Dollar vs Turkish Lira", "USD", "TRY", 5, 32.5410, 3500, 0.006, -1250.0,
                   180.0, false));
  v.back().trade_mode = trade_mode::close_only;
  v.push_back(make(kExotic, "USDRUB", "US Dollar vs Russian Ruble", "USD", "RUB", 5, 91.8200, 5000, 0.008, -300.0, 40.0,
                   false));
  v.back().trade_mode = trade_mode::disabled;
  // Metals.
  {
    // A local, changeable kind, because the two metals differ only in contract size. make() copies
    // the value, so raising it to 5000 for silver leaves gold at 100.
    Kind metal{"Metals", 100, 0.01, 50, 0.01, calc_mode::cfd, 3, 100, 0, 55};
    v.push_back(make(metal, "XAUUSD", "Gold vs US Dollar", "XAU", "USD", 2, 2351.40, 25, 0.011, -38.5, 12.3, true));
    metal.contract = 5000;
    v.push_back(make(metal, "XAGUSD", "Silver vs US Dollar", "XAG", "USD", 3, 28.114, 25, 0.018, -6.1, 1.8, false));
  }
  // Indices (cash CFDs).
  v.push_back(make(kIndex, "US500", "US 500 Cash Index", "USD", "USD", 2, 5204.50, 50, 0.009, -4.5, -1.2, true));
  // With 2 digits, 25 points make a price step of 0.25.
  v.back().tick_points = 25;
  v.push_back(
      make(kIndex, "US30", "Wall Street 30 Cash Index", "USD", "USD", 1, 39112.0, 20, 0.008, -35.0, -9.0, false));
  // The step depends on the digits as well: 10 points at 1 digit are a whole 1.0.
  v.back().tick_points = 10;
  v.push_back(
      make(kIndex, "NAS100", "US Tech 100 Cash Index", "USD", "USD", 2, 18245.25, 100, 0.011, -18.2, -4.9, true));
  v.back().tick_points = 25;
  v.push_back(make(kIndex, "GER40", "Germany 40 Cash Index", "EUR", "EUR", 1, 18305.5, 10, 0.009, -16.1, -3.0, true));
  v.back().tick_points = 5;
  v.push_back(make(kIndex, "UK100", "UK 100 Cash Index", "GBP", "GBP", 1, 8102.3, 10, 0.008, -7.4, -1.5, false));
  v.push_back(make(kIndex, "JP225", "Japan 225 Cash Index", "JPY", "JPY", 0, 38520, 10, 0.011, -40.0, -12.0, false));
  // With no decimals a point is 1, so this price moves in steps of 5.
  v.back().tick_points = 5;
  // Energy.
  v.push_back(make(kEnergy, "USOIL", "US Crude Oil (WTI) Cash", "USD", "USD", 2, 78.52, 3, 0.02, -5.2, -1.6, true));
  v.push_back(make(kEnergy, "UKOIL", "Brent Crude Oil Cash", "USD", "USD", 2, 82.61, 4, 0.019, -4.9, -1.8, false));
  // Crypto.
  v.push_back(
      make(kCrypto, "BTCUSD", "Bitcoin vs US Dollar", "BTC", "USD", 2, 65120.00, 2500, 0.03, -1850.0, -1850.0, true));
  v.push_back(
      make(kCrypto, "ETHUSD", "Ethereum vs US Dollar", "ETH", "USD", 2, 3204.50, 220, 0.035, -95.0, -95.0, false));
  // Replaces the group's limit of 10 for this symbol alone; the minimum and step stay at 0.01.
  v.back().volume_max = 100;
  // Share CFDs.
  v.push_back(make(kStock, "AAPL", "Apple Inc.", "USD", "USD", 2, 189.84, 5, 0.016, -1.1, -0.4, false));
  v.push_back(make(kStock, "MSFT", "Microsoft Corporation", "USD", "USD", 2, 421.65, 8, 0.015, -2.4, -0.9, false));
  v.push_back(make(kStock, "TSLA", "Tesla Inc.", "USD", "USD", 2, 175.22, 9, 0.032, -1.0, -0.4, false));

  // Runs once the list is complete, so index equals the position in the catalogue. The forex test
  // covers majors, crosses and exotics alike.
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto& s = v[i];
    s.index = static_cast<int>(i);
    // In points: 10 on EURUSD is a distance of 0.0001. Other kinds have no minimum distance.
    s.stops_level = s.calc_mode == calc_mode::forex ? 10 : 0;
    s.freeze_level = 0;
    // Forex symbols keep the default execution mode of SymbolSpec, apart from the first one below.
    if (s.calc_mode != calc_mode::forex) s.execution_mode = exec_mode::market;
  }
  // Picks EURUSD by position only; an entry placed before it would take over this mode.
  v[0].execution_mode = exec_mode::instant;  // one symbol with requotes, for the order paths
  return v;
}

}  // namespace

// The smallest price step the digits can show: 0.00001 for 5 digits, 1 for none. The tradable step
// can be larger, see tick_points.
double SymbolSpec::point() const {
  return 1.0 / kPow10[digits];
}

// Dividing the whole number once gives the double nearest to the decimal price, 108520 / 100000
// for 1.0852; multiplying by point() would add the rounding error of 0.00001.
double SymbolSpec::price(std::int64_t points) const {
  return static_cast<double>(points) / kPow10[digits];
}

// Rounds to the nearest tick, not just the nearest point. For US500 at 5204.60: 520460 / 25 is
// 20818.4, rounded to 20818, and times 25 gives 520450, or 5204.50. Halves round away from zero.
std::int64_t SymbolSpec::to_points(double p) const {
  double raw = p * kPow10[digits] / static_cast<double>(tick_points);
  return static_cast<std::int64_t>(std::llround(raw)) * tick_points;
}

// A function-local static is built once, on the first call, even when several threads arrive
// together.
const std::vector<SymbolSpec>& catalogue() {
  static const std::vector<SymbolSpec> v = build();
  return v;
}

// A linear search for the exact name, so "eurusd" is not found. An unknown name gives null, which
// the caller must check; a found pointer leads into the shared list and is not to be freed.
const SymbolSpec* find_symbol(std::string_view name) {
  for (const auto& s : catalogue()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace kv::sim
