#pragma once
// The terminal's state and the calls of its programming interface, as the stand-in Python
// module sends them: a function name and a JSON object of arguments in, a JSON result or a
// (code, message) error out.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "control.hpp"
#include "core/json.hpp"
#include "quotes.hpp"
#include "terminal_files.hpp"
#include "trading.hpp"
#include "world.hpp"

namespace kv::sim {

// The interface's result codes (last_error).
namespace res {
inline constexpr int ok = 1, fail = -1, invalid_params = -2, not_found = -4, auth_failed = -6, unsupported = -7,
                     auto_trading_disabled = -8;
}

struct CallError {
  int code;
  std::string message;
};
using CallResult = std::variant<json::Json, CallError>;

class Terminal {
 public:
  Terminal(std::filesystem::path folder, std::filesystem::path data, bool portable, World world);

  // Serves one call at `now_msc` (UTC).
  CallResult call(const std::string& fn, const json::Json& args, const TerminalControl& control, std::int64_t now_msc);
  // The server's own work up to now; saves what changed.
  void tick(std::int64_t now_msc);
  bool save(std::string* error = nullptr);

 private:
  Account* current();
  bool connected(const TerminalControl& c);
  CallResult login(const json::Json& args, std::int64_t now_msc);
  json::Json terminal_info(const TerminalControl& c);
  json::Json account_info(Account& a, std::int64_t now_msc);
  json::Json symbol_info(Account* a, const SymbolSpec& s, std::int64_t now_msc);
  json::Json position_json(Account& a, const Position& p, std::int64_t now_msc);
  json::Json order_json(Account& a, const Order& o, std::int64_t now_msc, bool active);
  json::Json deal_json(const Deal& d);
  CallResult rates(const std::string& fn, const json::Json& args, std::int64_t now_msc);
  CallResult ticks(const std::string& fn, const json::Json& args, std::int64_t now_msc);
  CallResult history(const std::string& fn, const json::Json& args);
  CallResult trade(const std::string& fn, const json::Json& args, const TerminalControl& c, std::int64_t now_msc);
  bool selected(const std::string& symbol) const;
  int offset();

  std::filesystem::path folder_;
  std::filesystem::path data_;
  bool portable_;
  World world_;
  Quotes quotes_;
  Engine engine_;
  TerminalSettings settings_;
  std::vector<StoredLogin> stored_;
  std::uint32_t next_request_id_ = 1;
  bool dirty_ = false;
};

// Shell-style group filter of the interface: "*USD*,!EUR*".
bool group_matches(const std::string& group, const std::string& name);

}  // namespace kv::sim
