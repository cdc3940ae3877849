#pragma once
// A shell with no windows and no event loop that keeps the events it is asked to send; tests and
// fuzz targets drive command bodies against it. `refuse` makes sending fail with that reason.
#include "platform/headless/scripted_dialogs.hpp"
#include "platform/shell.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kv::platform {

class RecordingShell : public Shell {
 public:
  struct Event {
    std::string name;
    std::string payload;
  };
  std::vector<Event> events;
  std::optional<std::string> refuse;

  bool post_main(std::function<void()>, std::string* error) override {
    if (error) *error = "no event loop";
    return false;
  }
  void emit(std::string_view event, const json::Json& payload) override { emit_text(event, json::dump(payload)); }
  bool emit_text(std::string_view event, const std::string& payload_json, std::string* error = nullptr) override {
    if (refuse) {
      if (error) *error = *refuse;
      return false;
    }
    events.push_back({std::string(event), payload_json});
    return true;
  }
  std::shared_ptr<Window> window(std::string_view) override { return nullptr; }
  bool reveal_in_file_manager(const std::string&) override { return false; }
  bool exit(int) override { return true; }
  Dialogs& dialogs() override { return dialogs_; }

 private:
  ScriptedDialogs dialogs_;
};

}  // namespace kv::platform
