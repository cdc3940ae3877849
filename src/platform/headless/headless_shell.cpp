#include "platform/headless/headless_shell.hpp"

#include "platform/router.hpp"

namespace kv::platform {

HeadlessShell::HeadlessShell(PermissionTable permissions, CommandHandler handler, EventSink events)
    : permissions_(std::move(permissions)), handler_(std::move(handler)), events_(std::move(events)) {
  windows_.emplace("main", std::make_shared<HeadlessWindow>("main"));
}

int HeadlessShell::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    cv_.wait(lock, [this] { return exiting_ || !tasks_.empty(); });
    if (tasks_.empty() && exiting_) return exit_code_;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

void HeadlessShell::call(CommandCall call) {
  post_main([this, call = std::move(call)]() mutable {
    route_command(
        std::move(call), permissions_,
        [this](CommandCall c, std::string_view command) { builtin(std::move(c), command); }, handler_);
  });
}

bool HeadlessShell::post_main(std::function<void()> task, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (exiting_) {
    if (error) *error = "the event loop has ended";
    return false;
  }
  tasks_.push_back(std::move(task));
  cv_.notify_one();
  return true;
}

void HeadlessShell::emit(std::string_view event, const json::Json& payload) {
  emit_text(event, json::dump(payload));
}

bool HeadlessShell::emit_text(std::string_view event, const std::string& payload_json, std::string*) {
  std::lock_guard<std::mutex> lock(event_mutex_);
  if (events_) events_(event, payload_json);
  return true;
}

std::shared_ptr<Window> HeadlessShell::window(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end() || it->second->closed) return nullptr;
  return it->second;
}

bool HeadlessShell::reveal_in_file_manager(const std::string& path) {
  revealed.push_back(path);
  return true;
}

void HeadlessShell::exit(int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  exiting_ = true;
  exit_code_ = code;
  cv_.notify_all();
}

void HeadlessShell::builtin(CommandCall call, std::string_view command) {
  const json::Json& args = call.args;
  auto target = [&]() -> std::shared_ptr<HeadlessWindow> {
    std::string label = call.window;
    if (args.is_object() && args.contains("label") && args["label"].is_string()) label = args["label"];
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
  };
  if (command == "event_emit") {
    if (!args.is_object() || !args.contains("event") || !args["event"].is_string()) {
      call.reply->reject("event_emit needs an event name");
      return;
    }
    emit(args["event"].get<std::string>(), args.value("payload", json::Json()));
    call.reply->resolve(nullptr);
    return;
  }
  if (command == "window_create") {
    if (!args.is_object() || !args.contains("label") || !args["label"].is_string()) {
      call.reply->reject("window_create needs a label");
      return;
    }
    std::string label = args["label"];
    if (auto it = windows_.find(label); it != windows_.end() && !it->second->closed) {
      call.reply->reject("a window labelled " + label + " already exists");
      return;
    }
    windows_[label] = std::make_shared<HeadlessWindow>(label);
    call.reply->resolve(nullptr);
    return;
  }
  if (command == "open_url") {
    std::string url =
        args.is_object() && args.contains("url") && args["url"].is_string() ? args["url"].get<std::string>() : "";
    auto colon = url.find(':');
    std::string scheme = colon == std::string::npos ? "" : url.substr(0, colon);
    for (auto& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel") {
      call.reply->reject("scheme not allowed: " + scheme);
      return;
    }
    opened_urls.push_back(url);
    call.reply->resolve(nullptr);
    return;
  }
  auto w = target();
  if (!w) {
    call.reply->reject("no such window");
    return;
  }
  if (command == "window_close" || command == "window_destroy") {
    w->close();
  } else if (command == "window_hide") {
    w->visible = false;
  } else if (command == "window_show") {
    w->show();
  } else if (command == "window_minimize") {
    w->minimized = true;
  } else if (command == "window_set_focus") {
    w->set_focus();
  }
  call.reply->resolve(nullptr);
}

}  // namespace kv::platform
