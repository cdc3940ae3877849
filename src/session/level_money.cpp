#include "session/level_money.hpp"

#include "session/json_values.hpp"

namespace kv::session {

bool level_money_valid(const json::Json& value, double sl_level, double tp_level) {
  if (!value.is_object() || value.size() != 2) return false;
  const json::Json* sl = member(value, "sl");
  const json::Json* tp = member(value, "tp");
  if (!sl || !tp) return false;
  auto side_valid = [](const json::Json& money, double level) {
    return money.is_null() || (level > 0 && finite_number(&money));
  };
  return side_valid(*sl, sl_level) && side_valid(*tp, tp_level);
}

}  // namespace kv::session
