// The command harness: runs the host's dispatcher on the headless shell and speaks JSON lines.
//   in:  {"id":…,"cmd":…,"args":{…},"window":"main"}   (window defaults to "main")
//        {"sync":true}   waits for every answer so far before reading on
//   out: {"id":…,"ok":true,"value":…} or {"id":…,"ok":false,"error":…} per answer,
//        {"event":…,"payload":…} per emitted event
// It exits once standard input has ended and every call has been answered.
//
// With the sole argument --clear-local-data it runs the local-data wipe instead (as the program
// does), its message boxes answered from KV_INVOKE_BOX_ANSWERS (comma-separated: ok, retry,
// cancel, yes, no, closed; closed once they run out) and each box shown written as one JSON
// line {"caption","text","buttons","icon","default","answer"} to the file KV_INVOKE_BOX_LOG.
//
// The headless shell's file choosers answer, in order, the entries of KV_INVOKE_FILE_ANSWERS, a
// JSON array of paths and nulls (null: cancelled); once they run out, every chooser is cancelled.
//
// KV_INVOKE_SWITCH_TIMING, a JSON object, shortens the waits of the account switch and the
// terminal restart for tests: "probePauseMs", "closePollMs", "closeLimitMs", "startPauseMs" (each
// a whole number of milliseconds; those left out keep their value).
#include "core/exit_work.hpp"
#include "core/json.hpp"
#include "lib/app.hpp"
#include "lib/dispatcher.hpp"
#include "lib/local_cleanup.hpp"
#include "lib/startup.hpp"
#include "platform/headless/headless_shell.hpp"
#include "session/switch_timing.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

using kv::json::Json;

std::mutex out_mutex;

void write_line(const std::string& line) {
  std::lock_guard<std::mutex> lock(out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

struct Pending {
  std::mutex mutex;
  std::condition_variable cv;
  long count = 0;
  void add() {
    std::lock_guard<std::mutex> l(mutex);
    ++count;
  }
  void done() {
    std::lock_guard<std::mutex> l(mutex);
    --count;
    cv.notify_all();
  }
  void wait_idle() {
    std::unique_lock<std::mutex> l(mutex);
    cv.wait(l, [this] { return count == 0; });
  }
};

// Standard input a line at a time (line feed dropped; a last line without one still counts), read
// in large chunks: a stream that takes one character at a time costs more than routing the call.
class InputLines {
 public:
  bool next(std::string& line) {
    for (;;) {
      const std::size_t nl = buffer_.find('\n', scanned_);
      if (nl != std::string::npos) {
        line.assign(buffer_, start_, nl - start_);
        start_ = scanned_ = nl + 1;
        return true;
      }
      scanned_ = buffer_.size();
      if (ended_) {
        if (start_ == buffer_.size()) return false;
        line.assign(buffer_, start_);
        start_ = scanned_ = buffer_.size();
        return true;
      }
      buffer_.erase(0, start_);
      scanned_ -= start_;
      start_ = 0;
      char chunk[65536];
      const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ended_ = true;
        continue;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  std::string buffer_;
  std::size_t start_ = 0;    // where the next line begins
  std::size_t scanned_ = 0;  // no line feed before this
  bool ended_ = false;
};

class HarnessReply : public kv::platform::Reply {
 public:
  HarnessReply(Json id, kv::platform::Shell& shell, Pending& pending)
      : id_(std::move(id)), shell_(shell), pending_(pending) {}

 protected:
  void deliver(bool ok, std::string json_text) override {
    // Answers reach the page on the main thread; so do they here.
    std::string line =
        "{\"id\":" + kv::json::dump(id_) + ",\"ok\":" + (ok ? "true,\"value\":" : "false,\"error\":") + json_text + "}";
    Pending* pending = &pending_;
    if (!shell_.post_main([line, pending] {
          write_line(line);
          pending->done();
        })) {
      write_line(line);
      pending->done();
    }
  }

 private:
  Json id_;
  kv::platform::Shell& shell_;
  Pending& pending_;
};

// Message boxes answered from a list, each written to a log as it is shown.
class LoggedDialogs : public kv::platform::Dialogs {
 public:
  LoggedDialogs(std::vector<kv::platform::BoxAnswer> answers, std::string log)
      : script_(std::move(answers)), log_(std::move(log)) {}
  kv::platform::BoxAnswer message(const kv::platform::MessageBox& box) override {
    using kv::platform::BoxButtons;
    using kv::platform::BoxIcon;
    auto answer = script_.message(box);
    if (!log_.empty()) {
      Json line = {{"caption", box.caption},
                   {"text", box.text},
                   {"buttons", box.buttons == BoxButtons::Ok            ? "ok"
                               : box.buttons == BoxButtons::RetryCancel ? "retry_cancel"
                                                                        : "yes_no"},
                   {"icon", box.icon == BoxIcon::Error     ? "error"
                            : box.icon == BoxIcon::Warning ? "warning"
                                                           : "information"},
                   {"default", std::string(kv::platform::box_answer_name(box.default_button))},
                   {"answer", std::string(kv::platform::box_answer_name(answer))}};
      std::ofstream(log_, std::ios::app) << kv::json::dump(line) << "\n";
    }
    return answer;
  }

 private:
  kv::platform::ScriptedDialogs script_;
  std::string log_;
};

// The test-only timing of switches and restarts; false when the variable is not usable.
bool apply_switch_timing() {
  const char* text = std::getenv("KV_INVOKE_SWITCH_TIMING");
  if (!text) return true;
  auto value = kv::json::parse(text);
  if (!value || !value->is_object()) return false;
  kv::session::SwitchTiming timing = kv::session::switch_timing();
  const std::pair<const char*, std::chrono::milliseconds*> fields[] = {{"probePauseMs", &timing.probe_pause},
                                                                       {"closePollMs", &timing.close_poll},
                                                                       {"closeLimitMs", &timing.close_limit},
                                                                       {"startPauseMs", &timing.start_pause}};
  for (const auto& [key, field] : fields) {
    auto it = value->find(key);
    if (it == value->end()) continue;
    if (!it->is_number_unsigned()) return false;
    *field = std::chrono::milliseconds(it->get<std::uint64_t>());
  }
  kv::session::set_switch_timing(timing);
  return true;
}

int clear_local_data() {
  std::vector<kv::platform::BoxAnswer> answers;
  const char* script = std::getenv("KV_INVOKE_BOX_ANSWERS");
  std::string text = script ? script : "";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t comma = text.find(',', start);
    std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (auto a = kv::platform::parse_box_answer(word)) answers.push_back(*a);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const char* log = std::getenv("KV_INVOKE_BOX_LOG");
  LoggedDialogs dialogs(std::move(answers), log ? log : "");
  kv::lib::clear_local_data(kv::lib::kIdentifier, dialogs, kv::lib::system_cleanup_environment());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  if (kv::lib::is_wipe_command_line(std::vector<std::string>(argv, argv + argc))) return clear_local_data();
  if (!apply_switch_timing()) {
    std::fprintf(stderr, "kestrelvane-invoke: KV_INVOKE_SWITCH_TIMING is not an object of whole milliseconds\n");
    return 2;
  }
  kv::lib::AppDescription description = kv::lib::assemble_description();
  kv::workspace_commands::WorkspaceState workspace;
  kv::updates::Updates updates;
  Pending pending;
  kv::lib::App* app = nullptr;

  kv::platform::HeadlessShell shell(
      description.permissions,
      [&app](kv::platform::CommandCall call) { return kv::lib::invoke_handler(*app, std::move(call)); },
      [](std::string_view event, std::string_view payload_json, const std::optional<std::string>& target) {
        std::string line =
            "{\"event\":" + kv::json::dump(Json(std::string(event))) + ",\"payload\":" + std::string(payload_json);
        if (target) line += ",\"target\":" + kv::json::dump(Json(*target));
        write_line(line + "}");
      });
  if (const char* answers = std::getenv("KV_INVOKE_FILE_ANSWERS")) {
    auto list = kv::json::parse(answers);
    if (!list || !list->is_array()) {
      std::fprintf(stderr, "kestrelvane-invoke: KV_INVOKE_FILE_ANSWERS is not a JSON array\n");
      return 2;
    }
    for (const auto& a : *list) {
      shell.scripted_dialogs().add_file_answer(a.is_string() ? std::optional<std::string>(a.get<std::string>())
                                                             : std::nullopt);
    }
  }
  kv::lib::App the_app{description, shell, workspace, updates};
  app = &the_app;

  std::thread reader([&] {
    InputLines input;
    std::string line;
    while (input.next(line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      std::string error;
      auto request = kv::json::parse(line, {}, &error);
      if (!request || !request->is_object()) {
        std::fprintf(stderr, "kestrelvane-invoke: not a JSON object: %s\n", error.c_str());
        continue;
      }
      if (request->contains("sync")) {
        pending.wait_idle();
        continue;
      }
      auto cmd = request->find("cmd");
      if (cmd == request->end() || !cmd->is_string()) {
        std::fprintf(stderr, "kestrelvane-invoke: a call needs \"cmd\"\n");
        continue;
      }
      kv::platform::CommandCall call;
      call.name = cmd->get<std::string>();
      auto args = request->find("args");
      call.args = args != request->end() ? std::move(*args) : Json::object();
      call.window = request->contains("window") && (*request)["window"].is_string()
                        ? (*request)["window"].get<std::string>()
                        : "main";
      pending.add();
      call.reply = std::make_shared<HarnessReply>(request->value("id", Json()), shell, pending);
      // The desktop shell starts an asynchronous command's task on the thread the page's call
      // arrives on; here that is this thread. Everything else is routed on the main thread.
      const kv::lib::CommandKind* kind = kv::lib::command_kind(call.name);
      if (kind && *kind == kv::lib::CommandKind::Async) {
        kv::lib::invoke_handler(*app, std::move(call));
      } else {
        shell.call(std::move(call));
      }
    }
    pending.wait_idle();
    shell.post_main([&] {
      kv::core::run_exit_work();
      shell.exit(0);
    });
  });

  int code = shell.run();
  reader.join();
  return code;
}
