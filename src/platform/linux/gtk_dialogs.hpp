#pragma once
// Message boxes as GTK message dialogs, the file chooser as a GTK file chooser dialog; both
// run on the main thread, callers on other threads wait for them.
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
  std::optional<std::string> choose_file(const FileChooser& chooser) override;

 private:
  BoxAnswer run_box(const MessageBox& box);
  std::optional<std::string> run_chooser(const FileChooser& chooser);
  Poster post_;
  std::thread::id main_thread_;
};

}  // namespace kv::platform::gtk
