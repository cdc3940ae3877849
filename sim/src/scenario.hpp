#pragma once
// The default scenario a new terminal folder starts with: two trade servers of one broker,
// three stored accounts (two demo, one real) and one more account that the terminal does not
// remember; the first demo account logged in, with open positions, pending orders and a month of
// history built from the quote stream.
#include <cstdint>
#include <vector>

#include "quotes.hpp"
#include "terminal_files.hpp"
#include "world.hpp"

namespace kv::sim {

struct Scenario {
  World world;
  std::vector<StoredLogin> stored;
  TerminalSettings settings;
};

Scenario default_scenario(std::uint64_t seed, std::int64_t now_msc);

}  // namespace kv::sim
