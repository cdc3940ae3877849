#pragma once
// The desktop shell on GTK 3 and WebKitGTK: frameless windows that each show the page from the
// embedded assets, the command channel, events to every window, and the shell's own commands.
#include "platform/builtins.hpp"
#include "platform/linux/gtk_dialogs.hpp"
#include "platform/shell.hpp"
#include "platform/window_config.hpp"

#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform::gtk {

struct ShellConfig {
  PermissionTable permissions;
  json::Json app_info = json::Json::object();
  // A page file by its key ("/index.html"); nothing when there is none.
  std::function<std::optional<std::string>(std::string_view key)> asset;
  // Every key `asset` knows, decoded ahead while the loop is idle.
  std::function<std::vector<std::string>()> asset_keys;
  WindowConfig main_window;
  WindowConfig page_window;  // size, title and decorations of the windows the page creates
  // The windows' icon, asked for once, by the first window after its page load has started (so
  // it may still be decoding while the web view starts).
  std::function<std::optional<WindowIcon>()> icon;
  std::filesystem::path data_dir;   // the web view's storage (shared by every window)
  std::filesystem::path cache_dir;  // the web view's caches
  // Once, after the main window exists, before the loop runs.
  std::function<void(std::shared_ptr<Shell>)> setup;
  std::function<void(Shell& shell, const std::string& label, WindowEvent event)> window_events;
  CommandHandler handler;
  bool automation = false;  // let WebDriver drive the windows
};

class GtkShell final : public Shell, public std::enable_shared_from_this<GtkShell> {
 public:
  // Connects to the display; false with the reason when there is none.
  static bool open_display(std::string* error);
  // Builds the shell and its main window. Nothing, with the reason, when that fails.
  static std::shared_ptr<GtkShell> build(ShellConfig config, std::string* error);
  ~GtkShell() override;

  // Runs the event loop until exit() and returns its code; `on_run_event` gets the exit event
  // before the loop's clean-up.
  int run(const std::function<void(RunEvent)>& on_run_event);

  bool post_main(std::function<void()> task, std::string* error = nullptr) override;
  void emit(std::string_view event, const json::Json& payload) override;
  bool emit_text(std::string_view event, const std::string& payload_json, std::string* error = nullptr) override;
  std::shared_ptr<Window> window(std::string_view label) override;
  bool reveal_in_file_manager(const std::string& path) override;
  bool exit(int code) override;
  Dialogs& dialogs() override { return dialogs_; }

  struct Record;

 private:
  explicit GtkShell(ShellConfig config);
  bool start(std::string* error);
  std::shared_ptr<Record> open_window(const WindowConfig& spec, std::string* error);
  void deliver(Record& w, std::string_view event, const std::string& payload_json, bool wait = false,
               std::function<void()> done = {});
  void builtin(BuiltinRequest request, const std::shared_ptr<Reply>& reply);
  // Closes a window as its close button would, whether or not it was ever shown.
  void request_close(Record& w);
  void finish_close(const std::string& label);
  // A page file's bytes, decoded once and kept for the life of the shell; null when there is none.
  GBytes* page_file(const std::string& key);
  void decode_page_files_when_idle();

  friend struct Callbacks;

  ShellConfig config_;
  GtkDialogs dialogs_;
  WebKitWebContext* context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::map<std::string, std::shared_ptr<Record>, std::less<>> windows_;
  std::map<std::string, GBytes*, std::less<>> page_files_;  // main thread only
  std::optional<WindowIcon> icon_;  // from config_.icon, once asked
  bool icon_asked_ = false;
  std::vector<std::shared_ptr<Record>> all_records_;  // kept until the shell goes: callbacks hold raw pointers
  bool main_handed_to_automation_ = false;
  int automation_windows_ = 0;
  std::atomic<bool> exit_requested_{false};
  std::atomic<bool> ended_{false};
  std::atomic<int> exit_code_{0};
};

}  // namespace kv::platform::gtk
