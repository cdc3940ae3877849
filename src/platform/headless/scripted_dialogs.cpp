/*
 * Plays back prepared answers in order and records what was asked. Box answers are fixed at
 * construction, while file answers can be added at any time; the two queues are independent. One
 * mutex covers queues and records, so dialogs may be shown from several threads.
 */
#include "platform/headless/scripted_dialogs.hpp"

#include <array>
#include <utility>

namespace kv::platform {
namespace {
// Serves both directions of the name conversion, so a new answer needs just one entry here.
constexpr std::array<std::pair<BoxAnswer, std::string_view>, 6> kNames = {{{BoxAnswer::Ok, "ok"},
                                                                           {BoxAnswer::Retry, "retry"},
                                                                           {BoxAnswer::Cancel, "cancel"},
                                                                           {BoxAnswer::Yes, "yes"},
                                                                           {BoxAnswer::No, "no"},
                                                                           {BoxAnswer::Closed, "closed"}}};
}  // namespace

ScriptedDialogs::ScriptedDialogs(std::vector<BoxAnswer> answers) : answers_(answers.begin(), answers.end()) {}

BoxAnswer ScriptedDialogs::message(const MessageBox& box) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Recorded before the answer is looked up, so boxes beyond the script are kept too. The answer
  // is not compared with the box's buttons.
  shown_.push_back(box);
  if (answers_.empty()) return BoxAnswer::Closed;
  BoxAnswer a = answers_.front();
  answers_.pop_front();
  return a;
}

std::optional<std::string> ScriptedDialogs::choose_file(const FileChooser& chooser) {
  std::lock_guard<std::mutex> lock(mutex_);
  choosers_shown_.push_back(chooser);
  if (file_answers_.empty()) return std::nullopt;
  // May itself be empty: a scripted cancel looks the same to the caller as a script that has run
  // out.
  auto a = std::move(file_answers_.front());
  file_answers_.pop_front();
  return a;
}

std::vector<FileChooser> ScriptedDialogs::choosers_shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return choosers_shown_;
}

void ScriptedDialogs::add_file_answer(std::optional<std::string> path) {
  std::lock_guard<std::mutex> lock(mutex_);
  file_answers_.push_back(std::move(path));
}

std::vector<MessageBox> ScriptedDialogs::shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy made under the lock, so later boxes do not alter what the caller holds.
  return shown_;
}

std::string_view box_answer_name(BoxAnswer answer) {
  for (const auto& [a, name] : kNames)
    if (a == answer) return name;
  return "closed";
}

std::optional<BoxAnswer> parse_box_answer(std::string_view name) {
  // Matches exactly: "ok" is found, "OK" gives nothing.
  for (const auto& [a, n] : kNames)
    if (n == name) return a;
  return std::nullopt;
}

}  // namespace kv::platform
