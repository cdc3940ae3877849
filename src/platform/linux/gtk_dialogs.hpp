#pragma once
// Message boxes as GTK message dialogs, the file chooser as a GTK file chooser dialog; both
// run on the main thread, callers on other threads wait for them. Each chooser stands on its
// own: it holds up neither the program's windows nor another chooser.
#include "platform/dialogs.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace kv::platform::gtk {

class GtkDialogs : public Dialogs {
 public:
  // `post` queues work for the main thread (nothing when no event loop runs: then boxes may be
  // shown from the main thread only).
  using Poster = std::function<bool(std::function<void()>)>;
  explicit GtkDialogs(Poster post = {});
  ~GtkDialogs() override { close_choosers(); }
  GtkDialogs(const GtkDialogs&) = delete;
  GtkDialogs& operator=(const GtkDialogs&) = delete;
  BoxAnswer message(const MessageBox& box) override;
  std::optional<std::string> choose_file(const FileChooser& chooser) override;
  // Closes every chooser still open, each answering nothing. Main thread; the shell calls it
  // when its loop has ended.
  void close_choosers();

 private:
  using Answer = std::function<void(std::optional<std::string>)>;
  struct OpenChooser {
    Answer answer;
    std::optional<std::string> chosen;
  };
  BoxAnswer run_box(const MessageBox& box);
  // Shows a chooser and returns at once; `answer` gets the outcome when the chooser goes.
  void open_chooser(const FileChooser& chooser, Answer answer);
  void chooser_response(GtkWidget* dialog, int response);
  void chooser_gone(GtkWidget* dialog);
  Poster post_;
  std::thread::id main_thread_;
  std::map<GtkWidget*, OpenChooser> choosers_;  // main thread only
};

}  // namespace kv::platform::gtk
