#pragma once
// Dialogs the program shows: message boxes (and, later, the file chooser). The GTK shell shows
// real dialogs; tests script the answers.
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

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows one box without an owner window, in front of other windows, and waits for the answer.
  // Any thread.
  virtual BoxAnswer message(const MessageBox& box) = 0;
};

}  // namespace kv::platform
