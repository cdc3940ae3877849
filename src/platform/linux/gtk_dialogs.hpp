#pragma once
// Message boxes as GTK message dialogs.
#include "platform/dialogs.hpp"

#include <functional>
#include <string>
#include <thread>

namespace kv::platform::gtk {

class GtkDialogs : public Dialogs {
 public:
  // `post` queues work for the main thread (nothing when no event loop runs: then boxes may be
  // shown from the main thread only).
  using Poster = std::function<bool(std::function<void()>)>;
  explicit GtkDialogs(Poster post = {});
  BoxAnswer message(const MessageBox& box) override;

 private:
  BoxAnswer run_box(const MessageBox& box);
  Poster post_;
  std::thread::id main_thread_;
};

}  // namespace kv::platform::gtk
