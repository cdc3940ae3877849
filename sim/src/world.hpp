#pragma once
// The simulated broker side: trade servers with their accounts, open positions, pending orders
// and order and deal history. It lives in the terminal folder (simulator.json) and is what a
// trade server would keep; the terminal's own files (stored logins, which account is logged
// in) live in its data folder (terminal_files.hpp).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace kv::sim {

struct Position {
  std::uint64_t ticket = 0;
  std::uint64_t identifier = 0;
  std::string symbol;
  int type = 0;  // 0 buy, 1 sell
  double volume = 0;
  double price_open = 0;
  double sl = 0, tp = 0;
  std::int64_t time_msc = 0;         // server ms
  std::int64_t time_update_msc = 0;  // server ms
  std::int64_t magic = 0;
  int reason = 0;
  std::string comment;
  double swap = 0;                  // accrued, account currency
  std::int64_t swap_until_msc = 0;  // server ms up to which rollovers are counted
};

struct Order {
  std::uint64_t ticket = 0;
  std::string symbol;
  int type = 0;
  int state = 0;
  double volume_initial = 0, volume_current = 0;
  double price_open = 0, price_stoplimit = 0, price_current = 0;
  double sl = 0, tp = 0;
  std::int64_t time_setup_msc = 0, time_done_msc = 0;  // server ms
  std::int64_t time_expiration = 0;                    // server seconds
  int type_time = 0, type_filling = 0;
  std::int64_t magic = 0;
  int reason = 0;
  std::uint64_t position_id = 0, position_by_id = 0;
  std::string comment;
};

struct Deal {
  std::uint64_t ticket = 0;
  std::uint64_t order = 0;
  std::uint64_t position_id = 0;
  std::string symbol;
  int type = 0;
  int entry = 0;
  double volume = 0, price = 0;
  double commission = 0, swap = 0, profit = 0, fee = 0;
  std::int64_t time_msc = 0;  // server ms
  std::string comment;
  std::int64_t magic = 0;
  int reason = 0;
};

struct Account {
  std::uint64_t login = 0;
  std::string server;
  std::string name;
  std::string password_hash;                   // salted hash, never the password
  std::vector<std::string> credential_hashes;  // hashes of the tokens behind saved passwords
  std::string currency = "USD";
  int leverage = 100;
  int trade_mode = 0;   // 0 demo, 1 contest, 2 real
  int margin_mode = 2;  // 2 retail hedging
  double balance = 0, credit = 0;
  bool trade_allowed = true, trade_expert = true;
  int limit_orders = 200;
  double margin_so_call = 50, margin_so_so = 30;
  std::vector<Position> positions;
  std::vector<Order> orders;
  std::vector<Order> history_orders;
  std::vector<Deal> history_deals;
  std::int64_t processed_msc = 0;  // UTC ms up to which the server has executed triggers
};

struct Server {
  std::string name;
  std::string company;
  int offset_minutes = 120;  // server clock east of UTC
  std::uint64_t next_ticket = 1;
};

struct World {
  std::uint64_t seed = 1;
  std::int64_t created_msc = 0;
  std::vector<Server> servers;
  std::vector<Account> accounts;

  Server* server(const std::string& name);
  Account* account(std::uint64_t login, const std::string& server);
  std::uint64_t take_ticket(const std::string& server);

  json::Json to_json() const;
  static std::optional<World> from_json(const json::Json& j, std::string* error);
};

std::optional<World> load_world(const std::filesystem::path& file, std::string* error);
bool save_world(const std::filesystem::path& file, const World& world, std::string* error);

// Salted hashes for passwords and saved-password tokens.
std::string hash_secret(const std::string& secret);
bool verify_secret(const std::string& secret, const std::string& stored);
std::string random_token();

}  // namespace kv::sim
