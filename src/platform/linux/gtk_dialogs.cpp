#include "platform/linux/gtk_dialogs.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>

namespace kv::platform::gtk {
namespace {

struct ButtonSpec {
  BoxAnswer answer;
  const char* text;
};

// Response ids of our own, one per answer (GTK's are negative).
int response_of(BoxAnswer a) {
  return static_cast<int>(a) + 1;
}

}  // namespace

GtkDialogs::GtkDialogs(Poster post) : post_(std::move(post)), main_thread_(std::this_thread::get_id()) {}

BoxAnswer GtkDialogs::message(const MessageBox& box) {
  if (std::this_thread::get_id() == main_thread_) return run_box(box);
  if (!post_) return BoxAnswer::Closed;
  auto answer = std::make_shared<std::promise<BoxAnswer>>();
  auto result = answer->get_future();
  if (!post_([this, box, answer] { answer->set_value(run_box(box)); })) return BoxAnswer::Closed;
  return result.get();
}

BoxAnswer GtkDialogs::run_box(const MessageBox& box) {
  GtkMessageType type = box.icon == BoxIcon::Error     ? GTK_MESSAGE_ERROR
                        : box.icon == BoxIcon::Warning ? GTK_MESSAGE_WARNING
                                                       : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", box.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), box.caption.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), FALSE);
  std::vector<ButtonSpec> buttons;
  switch (box.buttons) {
    case BoxButtons::Ok:
      buttons = {{BoxAnswer::Ok, "_OK"}};
      break;
    case BoxButtons::RetryCancel:
      buttons = {{BoxAnswer::Retry, "_Retry"}, {BoxAnswer::Cancel, "_Cancel"}};
      break;
    case BoxButtons::YesNo:
      buttons = {{BoxAnswer::Yes, "_Yes"}, {BoxAnswer::No, "_No"}};
      break;
  }
  for (const auto& b : buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), b.text, response_of(b.answer));
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), response_of(box.default_button));
  gtk_window_present(GTK_WINDOW(dialog));
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  for (const auto& b : buttons)
    if (response == response_of(b.answer)) return b.answer;
  return BoxAnswer::Closed;
}

}  // namespace kv::platform::gtk
