#pragma once
// The symbols the simulated broker offers: contract specifications and the parameters of each
// symbol's price process.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::sim {

// Terminal enumeration values (the public trade API's numbering).
namespace trade_mode {
inline constexpr int disabled = 0, long_only = 1, short_only = 2, close_only = 3, full = 4;
}
namespace exec_mode {
inline constexpr int request = 0, instant = 1, market = 2, exchange = 3;
}
namespace calc_mode {
inline constexpr int forex = 0, cfd = 2, cfd_index = 3, cfd_leverage = 4;
}
// Flag sets of a symbol.
namespace filling_flag {
inline constexpr int fok = 1, ioc = 2;
}
namespace order_flag {
inline constexpr int market = 1, limit = 2, stop = 4, stop_limit = 8, sl = 16, tp = 32, close_by = 64;
inline constexpr int all = 127;
}  // namespace order_flag
namespace expiration_flag {
inline constexpr int gtc = 1, day = 2, specified = 4, specified_day = 8;
inline constexpr int all = 15;
}  // namespace expiration_flag

struct SymbolSpec {
  std::string name;
  std::string description;
  std::string path;  // Market Watch tree, "Forex\\Majors\\EURUSD"
  std::string currency_base;
  std::string currency_profit;
  std::string currency_margin;
  int digits = 5;
  std::int64_t tick_points = 1;  // trade tick size in points
  double contract_size = 100000;
  double volume_min = 0.01, volume_max = 100, volume_step = 0.01;
  int trade_mode = trade_mode::full;
  int execution_mode = exec_mode::market;
  int filling_mode = filling_flag::fok | filling_flag::ioc;
  int order_mode = order_flag::all;
  int expiration_mode = expiration_flag::all;
  int calc_mode = calc_mode::forex;
  int stops_level = 0;                   // points
  int freeze_level = 0;                  // points
  int spread = 10;                       // typical spread in points
  double swap_long = 0, swap_short = 0;  // points per lot per rollover
  double max_leverage = 500;             // margin never uses a higher leverage than this
  double commission_usd = 0;             // per lot and side, in US dollars
  // Price process.
  double base_price = 1;
  double daily_vol = 0.005;  // typical daily move as a fraction of the price
  int activity = 40;         // typical ticks per minute
  bool default_selected = false;
  int index = 0;  // position in the catalogue

  double point() const;
  double tick_size() const { return point() * static_cast<double>(tick_points); }
  // Price in points to a double whose shortest text has at most `digits` decimals.
  double price(std::int64_t points) const;
  std::int64_t to_points(double price) const;  // nearest tick
};

const std::vector<SymbolSpec>& catalogue();
const SymbolSpec* find_symbol(std::string_view name);

}  // namespace kv::sim
