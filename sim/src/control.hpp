#pragma once
// Test controls of the terminal, read from sim-control.json in the terminal folder whenever that
// file changes. The same file carries the controls the stand-in Python module applies to the
// connector scripts ("faults"); this side reads only the "terminal" object. sim/README.md lists
// every control.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace kv::sim {

struct TerminalControl {
  bool ignore_sigterm = false;
  bool hang = false;                  // read requests, answer none
  bool disconnected = false;          // not connected to the trade server
  std::optional<bool> trade_allowed;  // overrides the terminal's algorithmic-trading switch
  std::string crash_on;               // a function name: the terminal aborts when it is called
  bool second_instance_stays = false;
  std::map<std::string, std::int64_t> delay_ms;             // by function, "*" for all
  std::map<std::string, std::pair<int, std::string>> fail;  // by function: last_error
  // Trade server behaviour.
  bool market_closed = false;        // every trade request: 10018
  std::optional<double> fill_ratio;  // market deals fill this share of their volume: 10010
  std::int64_t slippage_points = 0;  // market deals fill this many points worse than the quote
  std::optional<int> reject_send;    // order_send answers this retcode and executes nothing

  std::int64_t delay_for(const std::string& fn) const;
  const std::pair<int, std::string>* failure_for(const std::string& fn) const;
};

class ControlFile {
 public:
  explicit ControlFile(std::filesystem::path file) : file_(std::move(file)) {}
  // The current controls, re-read when the file's identity, size or time changed.
  const TerminalControl& get();

 private:
  std::filesystem::path file_;
  TerminalControl current_;
  std::string stamp_;
};

}  // namespace kv::sim
