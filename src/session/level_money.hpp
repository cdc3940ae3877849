#pragma once
// Money at a position's stop levels: {sl, tp}, each null or a finite number in the account's
// currency, a number only where the matching price level is set (above 0; 0 means no level).
#include "core/json.hpp"

namespace kv::session {

// True when `value` is an object of exactly the keys sl and tp, each null or a finite number,
// a number only where the matching level is above 0.
bool level_money_valid(const json::Json& value, double sl_level, double tp_level);

}  // namespace kv::session
