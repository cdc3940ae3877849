/*
 * Checks each money value against its own level: null passes at any level, while a number needs a
 * level above zero.
 */
#include "session/level_money.hpp"

#include <cmath>

namespace kv::session {

namespace {

bool money_fits(const json::Json& money, double level) {
  if (money.is_null()) return true;
  return level > 0 && money.is_number() && std::isfinite(money.get<double>());
}

}  // namespace

bool level_money_valid(const json::Json& value, double sl_level, double tp_level) {
  // A size of two with both keys found below rules out extra keys.
  if (!value.is_object() || value.size() != 2) return false;
  auto sl = value.find("sl");
  auto tp = value.find("tp");
  if (sl == value.end() || tp == value.end()) return false;
  return money_fits(*sl, sl_level) && money_fits(*tp, tp_level);
}

}  // namespace kv::session
