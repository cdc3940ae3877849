#pragma once
// The money a position stands at its stop levels, as a script computed it: {sl, tp}, each null or
// a finite number, a number only where the matching level is set (above 0).
#include "core/json.hpp"

namespace kv::session {

// True for an object of exactly the two keys sl and tp that fits the levels.
bool level_money_valid(const json::Json& value, double sl_level, double tp_level);

}  // namespace kv::session
