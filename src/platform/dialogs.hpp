#pragma once
// Dialogs the program shows: message boxes and the file chooser. The GTK shell shows real
// dialogs; tests script the answers.
#include <optional>
#include <string>

namespace kv::platform {

enum class BoxButtons { Ok, RetryCancel, YesNo };
enum class BoxIcon { Error, Warning, Information };
// What the user chose. Closing the box without a choice is `Closed`.
enum class BoxAnswer { Ok, Retry, Cancel, Yes, No, Closed };

struct MessageBox {
  std::string caption;
  std::string text;
  BoxButtons buttons = BoxButtons::Ok;
  BoxIcon icon = BoxIcon::Information;
  // The button that Enter chooses; Ok, Retry, Cancel, Yes or No, one of `buttons`.
  BoxAnswer default_button = BoxAnswer::Ok;
};

// A file-open dialog with one filter entry: only files named `pattern` (ASCII case ignored) are
// listed. The chosen file must exist; there is no owner window, preset file, folder or title.
struct FileChooser {
  std::string filter_name;
  std::string pattern;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows one box without an owner window, in front of other windows, and waits for the answer.
  // Any thread.
  virtual BoxAnswer message(const MessageBox& box) = 0;
  // Shows a file-open dialog and waits for it: the chosen file's full path, or nothing when the
  // user cancelled or the dialog could not be shown. Any thread. A shell without a chooser
  // answers nothing.
  virtual std::optional<std::string> choose_file(const FileChooser& chooser);
};

}  // namespace kv::platform
