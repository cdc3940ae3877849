/*
 * Runs page calls and posted tasks one after another on the thread inside run(), with windows kept
 * as plain records. call() queues a routing task; route_command gets the permissions, the command
 * handler and builtin(), which changes the records and answers through the reply. mutex_ guards
 * the queue and the exit state, while event_mutex_ guards only delivery to the sink. Tasks queued
 * before exit() still run, and later ones are refused.
 */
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
    // Leaves only once the queue is empty, so tasks accepted before exit() are not lost.
    if (tasks_.empty() && exiting_) {
      ended_ = true;
      return exit_code_;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // The task runs unlocked because it may itself call post_main() or exit(), which take this
    // same mutex.
    lock.unlock();
    task();
    lock.lock();
  }
}

void HeadlessShell::call(CommandCall call) {
  // The lambda is mutable so that the stored call can be moved on into route_command.
  post_main([this, call = std::move(call)]() mutable {
    route_command(
        std::move(call), permissions_,
        [this](BuiltinRequest request, std::shared_ptr<Reply> reply) { builtin(std::move(request), reply); }, handler_);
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
  send(event, payload_json, std::nullopt);
  return true;
}

void HeadlessShell::send(std::string_view event, std::string_view payload_json, const std::optional<std::string>& target) {
  // Held while the sink runs, so events arrive one at a time. The sink must not emit from within
  // its own call, since this mutex is not recursive.
  std::lock_guard<std::mutex> lock(event_mutex_);
  if (events_) events_(event, payload_json, target);
}

std::shared_ptr<Window> HeadlessShell::window(std::string_view label) {
  auto it = windows_.find(label);
  // Closed windows stay in the map, so they have to be filtered out here.
  if (it == windows_.end() || it->second->closed) return nullptr;
  return it->second;
}

bool HeadlessShell::reveal_in_file_manager(const std::string& path) {
  revealed.push_back(path);
  return true;
}

bool HeadlessShell::exit(int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ended_) return false;
  // The first code wins: exit(1) followed by exit(2) makes run() return 1. Once run() has
  // returned, further calls answer false.
  if (!exiting_) exit_code_ = code;
  exiting_ = true;
  cv_.notify_all();
  return true;
}

// Expects a request already checked by read_builtin. Each path settles the reply exactly once.
void HeadlessShell::builtin(BuiltinRequest r, const std::shared_ptr<Reply>& reply) {
  const std::string& c = r.command;
  auto point = [](int x, int y) { return json::Json{{"x", x}, {"y", y}}; };
  if (c == "app_info") return reply->resolve(app_info);
  if (c == "cursor_position") return reply->resolve(point(0, 0));
  if (c == "event_emit") {
    send(r.event, json::dump(r.payload), r.target);
    return reply->resolve(nullptr);
  }
  if (c == "open_url") {
    opened_urls.push_back(r.url);
    return reply->resolve(nullptr);
  }
  if (c == "reveal_item_in_dir") {
    revealed.push_back(r.path);
    return reply->resolve(nullptr);
  }
  if (c == "window_create") {
    if (window(r.window)) return reply->reject("a window labelled " + r.window + " already exists");
    auto w = std::make_shared<HeadlessWindow>(r.window);
    w->url = r.url;
    w->visible = r.visible;
    w->focused = r.focus;
    // One test covers both, as read_builtin refuses x without y.
    if (r.x) w->x = *r.x, w->y = *r.y;
    // Replaces the record of a closed window with the same label; anyone still holding the old one
    // keeps that closed record.
    windows_[r.window] = w;
    return reply->resolve(nullptr);
  }
  if (c == "window_list") {
    json::Json list = json::Json::array();
    for (const auto& [label, w] : windows_)
      if (!w->closed) list.push_back({{"label", label}, {"visible", w->visible}, {"minimized", w->minimized}});
    return reply->resolve(list);
  }
  auto it = windows_.find(r.window);
  if (it == windows_.end() || it->second->closed) return reply->reject("window not found: " + r.window);
  HeadlessWindow& w = *it->second;
  // Stays null for commands that only act, so they resolve with null.
  json::Json value;
  if (c == "window_close" || c == "window_destroy") {
    w.close();
  } else if (c == "window_hide") {
    w.visible = false;
  } else if (c == "window_show") {
    w.show();
  } else if (c == "window_minimize") {
    w.minimized = true;
  } else if (c == "window_set_focus") {
    w.set_focus();
  } else if (c == "window_toggle_maximize") {
    w.maximized = !w.maximized;
  } else if (c == "window_set_position") {
    // Both are present: read_builtin requires them for this command.
    w.x = *r.x;
    w.y = *r.y;
  } else if (c == "window_is_maximized") {
    value = w.maximized;
  } else if (c == "window_is_minimized") {
    value = w.minimized;
  } else if (c == "window_inner_size") {
    value = {{"width", 1440}, {"height", 900}};
  } else if (c == "window_inner_position" || c == "window_outer_position") {
    value = point(w.x, w.y);
  } else if (c == "window_scale_factor") {
    value = 1.0;
  }
  // window_start_dragging: there is no pointer to follow.
  reply->resolve(value);
}

}  // namespace kv::platform
