#pragma once
// Dialogs whose answers are given in advance (tests, the command harness). Every box and file
// chooser shown is kept; once the answers run out, each further box counts as closed without a
// choice and each further chooser as cancelled.
#include "platform/dialogs.hpp"

#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace kv::platform {

class ScriptedDialogs : public Dialogs {
 public:
  explicit ScriptedDialogs(std::vector<BoxAnswer> answers = {});
  BoxAnswer message(const MessageBox& box) override;
  std::optional<std::string> choose_file(const FileChooser& chooser) override;
  std::vector<MessageBox> shown() const;
  std::vector<FileChooser> choosers_shown() const;
  // What the next file choosers answer, in order (nothing: cancelled).
  void add_file_answer(std::optional<std::string> path);

 private:
  mutable std::mutex mutex_;
  std::deque<BoxAnswer> answers_;
  std::vector<MessageBox> shown_;
  std::deque<std::optional<std::string>> file_answers_;
  std::vector<FileChooser> choosers_shown_;
};

// "ok", "retry", "cancel", "yes", "no", "closed".
std::string_view box_answer_name(BoxAnswer answer);
std::optional<BoxAnswer> parse_box_answer(std::string_view name);

}  // namespace kv::platform
