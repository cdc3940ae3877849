/*
 * Checks how a named command travels from the shell to its answer. invoke_handler looks the name
 * up and returns false when it does not know it; otherwise the answer reaches the caller through
 * the Reply object, on the calling thread for the synchronous commands tried here and on another
 * thread for the asynchronous ones. Reading the arguments is a separate step that yields either a
 * body to run or a rejection text. The table tests pin the names and the kind of each command.
 */
#include "lib/dispatcher.hpp"

#include "lib/app.hpp"
#include "lib/local_cleanup.hpp"
#include "platform/headless/headless_shell.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace kv::lib {
namespace {

// Records one answer and the thread that gave it. The promise is set last, so a test that waits on
// its future can then read ok and text without a race. A second delivery would throw, because a
// promise takes only one value.
struct RecordingReply : platform::Reply {
  std::promise<std::thread::id> delivered_on;
  std::string text;
  bool ok = false;
  void deliver(bool ok_, std::string json_text) override {
    ok = ok_;
    text = std::move(json_text);
    delivered_on.set_value(std::this_thread::get_id());
  }
};

// Members are built in the order they are declared and destroyed in reverse. The shell uses the
// description, and app is given the four objects above it, so app has to stay last.
struct Fixture : ::testing::Test {
  AppDescription description = assemble_description();
  workspace_commands::WorkspaceState workspace;
  updates::Updates updates;
  platform::HeadlessShell shell{description.permissions, nullptr, nullptr};
  App app{description, shell, workspace, updates};
  // The wipe's relaunch would start this test program again.
  void SetUp() override {
    set_cleanup_launcher([](const std::filesystem::path&) { return true; });
  }

  // The reply is shared because an asynchronous command may still need it after this function has
  // returned. The caller gets the known flag as well, since an unknown name leaves the reply
  // without an answer.
  std::pair<bool, std::shared_ptr<RecordingReply>> call(const std::string& name, json::Json args) {
    auto reply = std::make_shared<RecordingReply>();
    platform::CommandCall c{name, std::move(args), "main", reply};
    bool known = invoke_handler(app, std::move(c));
    return {known, reply};
  }
};

TEST_F(Fixture, SynchronousCommandsAnswerInsideTheDispatcher) {
  for (const char* name : {"show_update", "open_local_cleanup", "claim_update_notice", "validate_mt5_terminal_path",
                           "ws_chart_snapshot"}) {
    auto [known, reply] = call(name, json::Json::object());
    ASSERT_TRUE(known) << name;
    // answered() is checked before the future is touched. Waiting first would hide a command that
    // answers late from another thread.
    EXPECT_TRUE(reply->answered()) << name;
    EXPECT_EQ(reply->delivered_on.get_future().get(), std::this_thread::get_id()) << name;
  }
}

TEST_F(Fixture, AsynchronousCommandsAnswerFromTheirTask) {
  int async = 0;
  for (const char* name : {"download_update", "read_mt5_tick", "pick_mt5_terminal", "write_chart_cache"}) {
    ASSERT_NE(command_kind(name), nullptr);
    EXPECT_EQ(*command_kind(name), CommandKind::Async) << name;
    auto [known, reply] = call(name, json::Json::object());
    ASSERT_TRUE(known);
    // get() blocks until the task delivers, so an asynchronous command that never answers shows up
    // as a hang and not as a failed check.
    EXPECT_NE(reply->delivered_on.get_future().get(), std::this_thread::get_id()) << name;
    ++async;
  }
  EXPECT_EQ(async, 4);
}

TEST_F(Fixture, UnknownNamesAreLeftToTheShell) {
  // The name differs from show_update by one letter, so lookup must match the whole name. The
  // reply stays unanswered, which leaves it free for the shell to use.
  auto [known, reply] = call("show_updates", json::Json::object());
  EXPECT_FALSE(known);
  EXPECT_FALSE(reply->answered());
}

TEST_F(Fixture, ReadingArgumentsRunsNothing) {
  json::Json args = {{"req",
                      {{"chart", {"t", "p", "s"}},
                       {"scope", "sample"},
                       {"symbol", "X"},
                       {"op_id", "o"},
                       {"body", json::Json::object()}}}};
  // The result is empty for an unknown command. For a known one it holds a body when the arguments
  // fit, or a rejection text when they do not. The store is still at revision 0 afterwards, so
  // nothing has run yet.
  auto read = read_command_args("ws_create_drawing", args);
  ASSERT_TRUE(read && read->body);
  EXPECT_EQ(read->rejection, "");
  EXPECT_EQ((*workspace.store().lock())->revision(), 0u);

  CommandContext ctx{app, "main"};
  // Only calling the body does the work. No chart was joined in this test, so the command answers
  // with an error object in place of a drawing.
  core::Answer answer = read->body(ctx);
  EXPECT_EQ(answer.json, R"({"error":"chart-not-joined","ok":false})");

  // A rejection is the text the dispatcher answers with.
  args["req"].erase("body");
  auto rejected = read_command_args("ws_create_drawing", args);
  ASSERT_TRUE(rejected);
  EXPECT_FALSE(rejected->body);
  auto [known, reply] = call("ws_create_drawing", args);
  // ok and text are read without waiting on the future, so the rejection has to be delivered
  // before invoke_handler returns. The text arrives as a JSON string, hence the dump around the
  // expected value.
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->text, json::dump(json::Json(rejected->rejection)));
  EXPECT_EQ(rejected->rejection, "invalid args `req` for command `ws_create_drawing`: missing field `body`");

  EXPECT_FALSE(read_command_args("ws_create_drawings", args));
}

TEST(CommandTable, NamesInTableOrder) {
  auto names = command_names();
  ASSERT_EQ(names.size(), 39u);
  EXPECT_EQ(names.front(), "open_local_cleanup");
  EXPECT_EQ(names.back(), "claim_update_notice");
  for (auto name : names) EXPECT_NE(command_kind(name), nullptr) << name;
}

// Lists the names by hand, so a renamed or removed command fails at its own name. A command that
// changes kind moves both totals, for example to 10 and 29, and a new command also changes the 39
// expected above.
TEST(CommandTable, ElevenSynchronousAndTwentyEightAsynchronous) {
  const char* names[] = {"open_local_cleanup",
                         "pick_mt5_terminal",
                         "validate_mt5_terminal_path",
                         "discover_mt5_terminal",
                         "inspect_mt5_terminal",
                         "observe_mt5_terminal_process",
                         "list_mt5_stored_accounts",
                         "read_mt5_session",
                         "read_mt5_account_snapshot",
                         "switch_mt5_account",
                         "restart_mt5_and_switch",
                         "read_mt5_tick",
                         "read_mt5_chart",
                         "read_mt5_chart_symbols",
                         "read_chart_cache",
                         "write_chart_cache",
                         "ws_join_chart",
                         "ws_leave_chart",
                         "ws_set_chart",
                         "ws_create_drawing",
                         "ws_update_drawing",
                         "ws_delete_drawing",
                         "ws_chart_snapshot",
                         "open_mt5_position",
                         "place_mt5_pending",
                         "modify_mt5_pending",
                         "modify_mt5_sltp",
                         "cancel_mt5_order",
                         "close_mt5_position",
                         "close_all_mt5_positions",
                         "read_trade_journal",
                         "list_trade_journal_marks",
                         "write_trade_comment",
                         "add_trade_image",
                         "remove_trade_image",
                         "download_update",
                         "install_update",
                         "show_update",
                         "claim_update_notice"};
  int sync = 0, async = 0;
  for (const char* n : names) {
    const CommandKind* k = command_kind(n);
    ASSERT_NE(k, nullptr) << n;
    (*k == CommandKind::Sync ? sync : async)++;
  }
  EXPECT_EQ(sync, 11);
  EXPECT_EQ(async, 28);
}

}  // namespace
}  // namespace kv::lib
