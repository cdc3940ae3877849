#pragma once
// A shell without a display: a main-thread task loop, window records and events handed to a
// sink. Serves tests and the command harness.
#include "platform/builtins.hpp"
#include "platform/headless/scripted_dialogs.hpp"
#include "platform/shell.hpp"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace kv::platform {

class HeadlessWindow : public Window {
 public:
  explicit HeadlessWindow(std::string label) : label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  bool show() override {
    visible = true;
    return true;
  }
  bool unminimize() override {
    minimized = false;
    return true;
  }
  bool set_focus() override {
    focused = true;
    return true;
  }
  void close() override { closed = true; }

  bool visible = true;
  bool minimized = false;
  bool focused = true;
  bool closed = false;
  bool maximized = false;
  int x = 0;
  int y = 0;
  std::string url;

 private:
  std::string label_;
};

class HeadlessShell : public Shell {
 public:
  // Gets each event with its payload as compact JSON text, in the order the sender wrote it;
  // `target` is set for an event addressed to one window.
  using EventSink = std::function<void(std::string_view event, std::string_view payload_json,
                                       const std::optional<std::string>& target)>;

  HeadlessShell(PermissionTable permissions, CommandHandler handler, EventSink events);

  // Runs queued tasks on the calling thread (the main thread) until exit() is called.
  int run();
  // Hands a page call to the shell as the web view would (any thread); it is routed on the
  // main thread.
  void call(CommandCall call);

  bool post_main(std::function<void()> task, std::string* error = nullptr) override;
  void emit(std::string_view event, const json::Json& payload) override;
  bool emit_text(std::string_view event, const std::string& payload_json, std::string* error = nullptr) override;
  std::shared_ptr<Window> window(std::string_view label) override;
  bool reveal_in_file_manager(const std::string& path) override;
  bool exit(int code) override;
  Dialogs& dialogs() override { return dialogs_; }
  // The same dialogs, to script their answers.
  ScriptedDialogs& scripted_dialogs() { return dialogs_; }

  // What `shell|app_info` answers.
  json::Json app_info = json::Json::object();
  // Paths the program asked the file manager to show, in order.
  std::vector<std::string> revealed;
  // Addresses handed to the system's default handler, in order.
  std::vector<std::string> opened_urls;

 private:
  void builtin(BuiltinRequest request, const std::shared_ptr<Reply>& reply);
  void send(std::string_view event, std::string_view payload_json, const std::optional<std::string>& target);

  PermissionTable permissions_;
  CommandHandler handler_;
  EventSink events_;
  ScriptedDialogs dialogs_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool exiting_ = false;
  bool ended_ = false;
  int exit_code_ = 0;
  std::map<std::string, std::shared_ptr<HeadlessWindow>, std::less<>> windows_;
  std::mutex event_mutex_;
};

}  // namespace kv::platform
