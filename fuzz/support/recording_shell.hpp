#pragma once
// A shell that keeps the events it is asked to send and has no windows and no event loop.
#include "platform/shell.hpp"

#include <string>
#include <vector>

namespace kv::fuzz {

class RecordingShell : public platform::Shell {
 public:
  struct Event {
    std::string name;
    std::string payload;
  };
  std::vector<Event> events;

  bool post_main(std::function<void()>, std::string* error) override {
    if (error) *error = "no event loop";
    return false;
  }
  void emit(std::string_view event, const json::Json& payload) override {
    events.push_back({std::string(event), json::dump(payload)});
  }
  bool emit_text(std::string_view event, const std::string& payload_json, std::string*) override {
    events.push_back({std::string(event), payload_json});
    return true;
  }
  std::shared_ptr<platform::Window> window(std::string_view) override { return nullptr; }
  bool reveal_in_file_manager(const std::string&) override { return false; }
  void exit(int) override {}
};

}  // namespace kv::fuzz
