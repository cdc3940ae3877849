#pragma once
// What the program needs of a desktop web-view shell. The GTK shell and the headless shell
// (tests and the command harness) implement it.
#include "core/json.hpp"
#include "platform/dialogs.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// The single answer of one command call. Thread-safe; the first answer wins.
class Reply {
 public:
  virtual ~Reply() = default;
  void resolve(const json::Json& value) { answer(true, json::dump(value)); }
  void reject(const json::Json& value) { answer(false, json::dump(value)); }
  // `json_text` is one compact JSON value.
  void answer(bool ok, std::string json_text) {
    if (answered_.exchange(true)) return;
    deliver(ok, std::move(json_text));
  }
  bool answered() const { return answered_.load(); }

 protected:
  // Called once, on any thread; the shell hands the answer to the page on its main thread.
  virtual void deliver(bool ok, std::string json_text) = 0;

 private:
  std::atomic<bool> answered_{false};
};

struct CommandCall {
  std::string name;
  json::Json args;     // the argument object as the page sent it
  std::string window;  // label of the calling window
  std::shared_ptr<Reply> reply;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual bool show() = 0;
  virtual bool unminimize() = 0;
  virtual bool set_focus() = 0;
  virtual void close() = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Queues `task` for the main thread. False, with a reason, when it cannot be queued.
  virtual bool post_main(std::function<void()> task, std::string* error = nullptr) = 0;
  // Sends an event to every window (the sender's own page included). Any thread.
  virtual void emit(std::string_view event, const json::Json& payload) = 0;
  // The same with the payload already written as one compact JSON value, so that a record with a
  // fixed key order reaches the page in that order. False, with the shell's reason, when the
  // event cannot be sent. The default reads the text back and sends it through emit().
  virtual bool emit_text(std::string_view event, const std::string& payload_json, std::string* error = nullptr);
  // Main thread only.
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;
  // Shows a file selected in the system's file manager. False when that cannot be asked.
  virtual bool reveal_in_file_manager(const std::string& path) = 0;
  // Asks the event loop to end with `code`. False when the loop has already ended.
  virtual bool exit(int code) = 0;
  // Message boxes (and other dialogs) of this shell.
  virtual Dialogs& dialogs() = 0;
};

// What happens to a window, as the window-event listener hears it (main thread).
enum class WindowEvent { CloseRequested, Destroyed };
// Events of the event loop itself; `Exit` is the last one, delivered before the loop returns.
enum class RunEvent { Ready, Exit };

// Built-in commands of the shell carry this prefix; the rest go to the program's dispatcher.
inline constexpr std::string_view kBuiltinPrefix = "shell|";

// Which windows may call which built-in commands.
struct PermissionTable {
  std::vector<std::string> window_patterns;  // exact labels, or a prefix followed by "*"
  std::vector<std::string> commands;         // built-in names without the prefix
  bool window_matches(std::string_view label) const;
  bool allows(std::string_view label, std::string_view command) const;
};

using CommandHandler = std::function<bool(CommandCall)>;

}  // namespace kv::platform
