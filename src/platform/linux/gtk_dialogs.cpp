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

// Lists a file only when its name is the pattern, ASCII case ignored (as the name test of the
// terminal path does); GTK's own patterns are case-sensitive.
gboolean name_matches(const GtkFileFilterInfo* info, gpointer pattern) {
  return info->display_name && g_ascii_strcasecmp(info->display_name, static_cast<const char*>(pattern)) == 0;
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

std::optional<std::string> GtkDialogs::choose_file(const FileChooser& chooser) {
  if (std::this_thread::get_id() == main_thread_) {
    // Nobody else runs the loop while the main thread waits here.
    std::optional<std::string> chosen;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    open_chooser(chooser, [&chosen, loop](std::optional<std::string> answer) {
      chosen = std::move(answer);
      g_main_loop_quit(loop);
    });
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return chosen;
  }
  if (!post_) return std::nullopt;
  auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
  auto result = answer->get_future();
  auto opened = post_([this, chooser, answer] {
    open_chooser(chooser, [answer](std::optional<std::string> chosen) { answer->set_value(std::move(chosen)); });
  });
  if (!opened) return std::nullopt;
  return result.get();
}

void GtkDialogs::chooser_response(GtkWidget* dialog, int response) {
  auto it = choosers_.find(dialog);
  if (it == choosers_.end()) return;
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    // The file must exist: a typed name that does not keeps the chooser open.
    if (name && g_file_test(name, G_FILE_TEST_IS_REGULAR)) it->second.chosen = name;
    g_free(name);
    if (!it->second.chosen) return;
  }
  gtk_widget_destroy(dialog);
}

void GtkDialogs::chooser_gone(GtkWidget* dialog) {
  auto it = choosers_.find(dialog);
  if (it == choosers_.end()) return;
  OpenChooser open = std::move(it->second);
  choosers_.erase(it);
  open.answer(std::move(open.chosen));
}

void GtkDialogs::close_choosers() {
  // Destroying a chooser answers its call and takes it out of the list.
  while (!choosers_.empty()) gtk_widget_destroy(choosers_.begin()->first);
}

void GtkDialogs::open_chooser(const FileChooser& chooser, Answer answer) {
  // No owner window, title or starting folder of our own: the toolkit's defaults. Not modal and
  // without a loop of its own, so the program's windows, other choosers and the program's end
  // go on while it is open.
  GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* files = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(files, TRUE);
  gtk_file_chooser_set_select_multiple(files, FALSE);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, chooser.filter_name.c_str());
  gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, name_matches, g_strdup(chooser.pattern.c_str()),
                             g_free);
  gtk_file_chooser_add_filter(files, filter);  // the chooser owns the filter from here
  gtk_file_chooser_set_filter(files, filter);
  choosers_[dialog].answer = std::move(answer);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer self) {
                     static_cast<GtkDialogs*>(self)->chooser_response(GTK_WIDGET(d), response);
                   }),
                   this);
  g_signal_connect(dialog, "destroy",
                   G_CALLBACK(+[](GtkWidget* d, gpointer self) { static_cast<GtkDialogs*>(self)->chooser_gone(d); }),
                   this);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_present(GTK_WINDOW(dialog));
}

BoxAnswer GtkDialogs::run_box(const MessageBox& box) {
  GtkMessageType type = box.icon == BoxIcon::Error     ? GTK_MESSAGE_ERROR
                        : box.icon == BoxIcon::Warning ? GTK_MESSAGE_WARNING
                                                       : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", box.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), box.caption.c_str());
  // GTK 3 no longer draws the type's icon by itself.
  const char* icon = box.icon == BoxIcon::Error     ? "dialog-error"
                     : box.icon == BoxIcon::Warning ? "dialog-warning"
                                                    : "dialog-information";
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
  gtk_widget_show(image);
  G_GNUC_END_IGNORE_DEPRECATIONS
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
