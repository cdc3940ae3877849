/*
 * Plain carriers for one request's values, with no checks of their own. Every command's struct
 * derives from TradeIdentityArgs, so submit_trade and check_trade_identity can take any of them by
 * base reference.
 */
#pragma once
// Arguments of the order commands as the dispatcher reads them.
#include "core/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::session {

// Shared by every order command.
struct TradeIdentityArgs {
  json::Json context;
  std::string terminal_path;
  std::uint64_t login = 0;
  std::string server;
};

struct OpenPositionArgs : TradeIdentityArgs {
  std::string symbol;
  std::string side;
  std::string volume_text;
  std::string request_id;
  // Absent and 0 stay distinct: trade_number_text writes "null" for an absent optional and a
  // decimal for 0.
  std::optional<double> sl;
  std::optional<double> tp;
};

struct PendingOrderArgs : TradeIdentityArgs {
  std::string symbol;
  std::string kind;
  std::string volume_text;
  std::string request_id;
  double price = 0;
  std::optional<double> sl;
  std::optional<double> tp;
  std::optional<std::uint64_t> expiration;
};

struct ModifyPendingArgs : TradeIdentityArgs {
  std::uint64_t ticket = 0;
  double price = 0;
  // Plain numbers, so absence cannot be expressed; 0 is the value that stands for no stop level.
  double sl = 0;
  double tp = 0;
};

struct ModifySltpArgs : TradeIdentityArgs {
  std::uint64_t ticket = 0;
  double sl = 0;
  double tp = 0;
};

// Cancel and close.
struct TicketArgs : TradeIdentityArgs {
  std::uint64_t ticket = 0;
};

struct CloseAllArgs : TradeIdentityArgs {
  std::vector<std::uint64_t> tickets;
};

}  // namespace kv::session
