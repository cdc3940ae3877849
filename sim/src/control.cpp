/*
 * Turns the control file into a TerminalControl and answers, per function name, which delay or
 * failure applies. A call to get() stats the file first and parses it only when the stamp differs
 * from the last one seen, so repeated calls are cheap. The lookups work on the object that get()
 * returns, which is overwritten in place when the file changes.
 */
#include "control.hpp"

#include <sys/stat.h>

#include "core/files.hpp"
#include "core/json.hpp"

namespace kv::sim {

// An entry under the function's own name wins over "*", even when it is 0: with "*" at 500 and
// order_send at 0, order_send is not delayed.
std::int64_t TerminalControl::delay_for(const std::string& fn) const {
  auto it = delay_ms.find(fn);
  if (it != delay_ms.end()) return it->second;
  it = delay_ms.find("*");
  return it != delay_ms.end() ? it->second : 0;
}

// The pointer leads into this object's map, so it must not be kept across a later get(), which may
// replace the map.
const std::pair<int, std::string>* TerminalControl::failure_for(const std::string& fn) const {
  auto it = fail.find(fn);
  if (it != fail.end()) return &it->second;
  it = fail.find("*");
  return it != fail.end() ? &it->second : nullptr;
}

const TerminalControl& ControlFile::get() {
  struct stat st {};
  // A file that cannot be statted leaves the stamp empty, which equals the initial stamp_: without
  // a file the first call returns the defaults. Deleting the file later changes the stamp and
  // restores the defaults.
  std::string stamp;
  if (::stat(file_.c_str(), &st) == 0) {
    stamp = std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
            "." + std::to_string(st.st_mtim.tv_nsec);
  }
  if (stamp == stamp_) return current_;
  // Stored before the read, so text that does not parse is not tried again until the file changes.
  stamp_ = stamp;
  TerminalControl c;
  auto read = core::files::read_regular_file(file_, 16u << 20);
  if (read.status == core::files::ReadStatus::ok) {
    auto j = json::parse(read.bytes);
    if (j && j->is_object() && j->contains("terminal") && (*j)["terminal"].is_object()) {
      const auto& t = (*j)["terminal"];
      c.ignore_sigterm = t.value("ignoreSigterm", false);
      c.hang = t.value("hang", false);
      c.disconnected = t.value("disconnected", false);
      if (t.contains("tradeAllowed") && t["tradeAllowed"].is_boolean()) c.trade_allowed = t["tradeAllowed"].get<bool>();
      if (t.contains("crashOn") && t["crashOn"].is_string()) c.crash_on = t["crashOn"].get<std::string>();
      c.second_instance_stays = t.value("secondInstance", std::string("exit")) == "stay";
      if (t.contains("delayMs") && t["delayMs"].is_object()) {
        for (const auto& [k, v] : t["delayMs"].items()) {
          if (v.is_number_integer()) c.delay_ms[k] = v.get<std::int64_t>();
        }
      }
      c.market_closed = t.value("marketClosed", false);
      if (t.contains("fillRatio") && t["fillRatio"].is_number()) {
        double ratio = t["fillRatio"].get<double>();
        // A share of 0 or 1, or one outside that range, leaves fill_ratio unset.
        if (ratio > 0 && ratio < 1) c.fill_ratio = ratio;
      }
      if (t.contains("slippagePoints") && t["slippagePoints"].is_number_integer()) {
        c.slippage_points = t["slippagePoints"].get<std::int64_t>();
      }
      if (t.contains("rejectSend") && t["rejectSend"].is_number_integer()) c.reject_send = t["rejectSend"].get<int>();
      if (t.contains("fail") && t["fail"].is_object()) {
        for (const auto& [k, v] : t["fail"].items()) {
          // An entry is a code and a message, such as [5, "text"]; one of another shape is skipped
          // and the rest still count.
          if (v.is_array() && v.size() == 2 && v[0].is_number_integer() && v[1].is_string()) {
            c.fail[k] = {v[0].get<int>(), v[1].get<std::string>()};
          }
        }
      }
    } else if (!j) {
      return current_;  // caught mid-write: keep the previous controls until the next change
    }
  }
  // The whole object is replaced, so a control taken out of the file falls back to its default.
  current_ = std::move(c);
  return current_;
}

}  // namespace kv::sim
