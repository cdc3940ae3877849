/*
 * Runs the local data wipe against temporary folders, with scripted answers in place of real
 * message boxes. clear_local_data checks the build identifier, takes the single-instance lock,
 * asks for confirmation, and then removes the identifier's folder under the roaming and local
 * roots before it reports the result. The environment callbacks supply the roots, the program path
 * and the lock, so a test can replace one of them to reach a certain failure. The tests compare
 * the sequence of boxes and then look at what is left on disk.
 */
#include "lib/local_cleanup.hpp"
#include "platform/headless/scripted_dialogs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kv::lib {
namespace {

namespace fs = std::filesystem;
using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxIcon;

constexpr const char* kId = "com.kestrelvane.dashboard-mt5";
constexpr const char* kDone = "Local data cleared.";
constexpr const char* kFailed = "Cleanup could not finish. Some files may remain. Close Kestrelvane and try again.";
constexpr const char* kStillRunning =
    "Save your work and close all Kestrelvane windows, then choose Retry. Cancel keeps your data.";

// Creates the missing parent folders as well, so a test can name a deep path in one call.
void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

// Two roots, an installed program and the runtime folder under one temporary folder.
struct Wipe : testing::Test {
  fs::path base;
  fs::path roaming, local, exe, run;
  CleanupEnvironment env;
  std::optional<protocol::PrimaryInstance> other;  // a running instance, when a test wants one

  void SetUp() override {
    char tmpl[] = "/tmp/kv-wipe-XXXXXX";
    base = ::mkdtemp(tmpl);
    roaming = base / "share";
    local = base / "state";
    exe = base / "bin" / "kestrelvane";
    run = base / "run";
    fs::create_directories(roaming);
    fs::create_directories(local);
    fs::create_directories(run);
    touch(exe);
    // The callbacks capture this and read the fields when they are called. A test can therefore
    // change exe or a root after SetUp and the wipe sees the new path.
    env.roaming_root = [this] { return std::optional<fs::path>(roaming); };
    env.local_root = [this] { return std::optional<fs::path>(local); };
    env.executable = [this] { return std::optional<fs::path>(exe); };
    // The lock lives in the temporary run folder, so a test does not meet an instance that is
    // really running for this user.
    env.acquire = [this] {
      return protocol::acquire_single_instance({"--clear-local-data"}, protocol::InstancePaths::in(run));
    };
  }
  void TearDown() override { fs::remove_all(base); }

  // Runs the wipe with `answers`; returns the texts of the boxes shown.
  std::vector<std::string> wipe(std::vector<BoxAnswer> answers, const std::string& id = kId) {
    platform::ScriptedDialogs dialogs(std::move(answers));
    clear_local_data(id, dialogs, env);
    std::vector<std::string> texts;
    for (const auto& box : dialogs.shown()) {
      EXPECT_EQ(box.caption, "Kestrelvane - Clear local data");
      // Keeps only the first line of each box, which is why the constants above hold opening lines
      // and not whole messages.
      texts.push_back(box.text.substr(0, box.text.find('\n')));
    }
    return texts;
  }
  static std::string confirm() { return "Permanently erase local Kestrelvane data for this Windows user?"; }
};

TEST_F(Wipe, NeitherFolderExists) {
  EXPECT_EQ(wipe({BoxAnswer::Yes, BoxAnswer::Ok}), (std::vector<std::string>{confirm(), kDone}));
  EXPECT_TRUE(fs::exists(roaming) && fs::exists(local));
}

TEST_F(Wipe, RemovesWhatExistsAndNothingBeside) {
  touch(local / kId / "webview" / "data" / "localstorage" / "x.sqlite");
  touch(local / "other-app" / "keep");
  // One answer is enough for two boxes: the final report is still recorded when the script has run
  // out.
  EXPECT_EQ(wipe({BoxAnswer::Yes}), (std::vector<std::string>{confirm(), kDone}));
  EXPECT_FALSE(fs::exists(local / kId));
  EXPECT_TRUE(fs::exists(local / "other-app" / "keep"));

  touch(roaming / kId / "chart-cache" / "v1" / "a.json");
  touch(local / kId / "updates" / "x");
  EXPECT_EQ(wipe({BoxAnswer::Yes}), (std::vector<std::string>{confirm(), kDone}));
  EXPECT_FALSE(fs::exists(roaming / kId));
  EXPECT_FALSE(fs::exists(local / kId));
}

TEST_F(Wipe, BothRootsTheSameFolder) {
  // The second target is the same folder as the first, so it is already gone once the first is
  // removed. That must count as done and not as a failure.
  env.local_root = env.roaming_root;
  touch(roaming / kId / "a");
  EXPECT_EQ(wipe({BoxAnswer::Yes}), (std::vector<std::string>{confirm(), kDone}));
  EXPECT_FALSE(fs::exists(roaming / kId));
}

TEST_F(Wipe, LinksAreNeverFollowed) {
  fs::path outside = base / "outside";
  touch(outside / "precious");
  touch(local / kId / "a");
  // A link in place of the roaming target: refused, and the local folder stays too.
  fs::create_directory_symlink(outside, roaming / kId);
  // The local folder is an ordinary one that could be removed, yet it stays, because one refused
  // target stops the whole wipe.
  EXPECT_EQ(wipe({BoxAnswer::Yes}), (std::vector<std::string>{confirm(), kFailed}));
  EXPECT_TRUE(fs::exists(outside / "precious"));
  EXPECT_TRUE(fs::exists(local / kId / "a"));
  // A link inside a target goes as a link; what it points at stays.
  fs::remove(roaming / kId);
  // A recursive delete that went through the link would remove the file called precious outside
  // the target.
  fs::create_directories(roaming / kId / "sub");
  fs::create_directory_symlink(outside, roaming / kId / "sub" / "link");
  fs::create_symlink(outside / "precious", roaming / kId / "file-link");
  EXPECT_EQ(wipe({BoxAnswer::Yes}), (std::vector<std::string>{confirm(), kDone}));
  EXPECT_FALSE(fs::exists(roaming / kId));
  EXPECT_TRUE(fs::exists(outside / "precious"));
}

// Some cases spoil the roaming target and others the local one or the program path, and the files
// of both folders must survive each time. This holds only if both targets are checked before
// either is removed.
TEST_F(Wipe, RefusedTargets) {
  struct Case {
    const char* what;
    std::function<void(Wipe&)> arrange;
  } cases[] = {
      {"a file in place of the folder",
       [](Wipe& t) {
         // The loop has already made a folder here, so it has to go before a file can take its
         // name.
         fs::remove_all(t.roaming / kId);
         touch(t.roaming / kId);
       }},
      {"the program inside the local folder", [](Wipe& t) { t.exe = t.local / kId / "bin" / "kestrelvane"; }},
      {"the program reached through a link",
       [](Wipe& t) {
         // The path base/installed/kestrelvane looks as if it were outside the local folder. Only
         // resolving the link shows that the wipe would delete the running program.
         fs::create_directory_symlink(t.local / kId, t.base / "installed");
         t.exe = t.base / "installed" / "kestrelvane";
       }},
      {"a root without a parent", [](Wipe& t) { t.env.roaming_root = [] { return std::optional<fs::path>("/"); }; }},
      {"a relative root", [](Wipe& t) { t.env.local_root = [] { return std::optional<fs::path>("state"); }; }},
      {"no executable path", [](Wipe& t) { t.env.executable = [] { return std::optional<fs::path>(); }; }},
  };
  for (auto& c : cases) {
    // Gives each case new folders and sets the four callbacks again, so a root or program path
    // replaced by one case does not carry over to the next.
    SetUp();
    touch(roaming / kId / "r");
    touch(local / kId / "l");
    c.arrange(*this);
    // Some cases point exe at a path that has no file yet; this creates it, through the link where
    // there is one.
    if (!fs::exists(exe)) touch(exe);
    EXPECT_EQ(wipe({BoxAnswer::Yes}), (std::vector<std::string>{confirm(), kFailed})) << c.what;
    EXPECT_TRUE(fs::exists(local / kId / "l")) << c.what;
    // In the first case the roaming target is itself a file, so its own existence is checked;
    // elsewhere the marker inside the folder is.
    EXPECT_TRUE(fs::is_directory(roaming / kId) ? fs::exists(roaming / kId / "r") : fs::exists(roaming / kId))
        << c.what;
    TearDown();
  }
}

TEST_F(Wipe, NoAnswerButYesRemovesNothing) {
  touch(local / kId / "a");
  for (BoxAnswer a : {BoxAnswer::No, BoxAnswer::Closed}) {
    // Declining ends the wipe without a closing box, so the confirmation is the only text.
    EXPECT_EQ(wipe({a}), (std::vector<std::string>{confirm()}));
    EXPECT_TRUE(fs::exists(local / kId / "a"));
  }
}

TEST_F(Wipe, WaitsForTheRunningInstance) {
  touch(local / kId / "a");
  // Holding this value keeps the lock taken, which makes the test itself the running instance.
  auto held = protocol::acquire_single_instance({"--x"}, protocol::InstancePaths::in(run));
  ASSERT_TRUE(std::holds_alternative<protocol::PrimaryInstance>(held));
  // Cancel (or closing the box) keeps everything.
  EXPECT_EQ(wipe({BoxAnswer::Cancel}), (std::vector<std::string>{kStillRunning}));
  EXPECT_EQ(wipe({BoxAnswer::Closed}), (std::vector<std::string>{kStillRunning}));
  EXPECT_TRUE(fs::exists(local / kId / "a"));
  // Retry while it still runs asks again; once it has gone, the wipe goes on.
  int rounds = 0;
  // Copies the callback first, because the replacement calls it; calling env.acquire from inside
  // itself would never end.
  auto acquire = env.acquire;
  env.acquire = [&] {
    // Rounds 1 and 2 find the lock held and lead to a Retry box each. In round 3 the assignment
    // destroys the held instance and frees the lock, so the call below succeeds and the
    // confirmation follows.
    if (++rounds == 3) held = protocol::OtherInstance{};
    return acquire();
  };
  EXPECT_EQ(wipe({BoxAnswer::Retry, BoxAnswer::Retry, BoxAnswer::Yes}),
            (std::vector<std::string>{kStillRunning, kStillRunning, confirm(), kDone}));
  EXPECT_FALSE(fs::exists(local / kId));
  // The wipe holds the lock while it runs and lets it go at the end.
  EXPECT_TRUE(std::holds_alternative<protocol::PrimaryInstance>(
      protocol::acquire_single_instance({"--x"}, protocol::InstancePaths::in(run))));
}

TEST_F(Wipe, CannotCheckAndWrongBuild) {
  touch(local / kId / "a");
  env.acquire = [] { return protocol::AcquireResult(protocol::MutexFailed{}); };
  EXPECT_EQ(wipe({BoxAnswer::Ok}),
            (std::vector<std::string>{"Cannot verify that Kestrelvane is closed. No files were removed."}));
  // The lock callback still fails here, yet the box speaks of the build, so the identifier is
  // checked before the lock. The identifier has one extra letter, which shows that a matching
  // prefix is not enough.
  EXPECT_EQ(wipe({BoxAnswer::Ok}, "com.kestrelvane.dashboard-mt5x"),
            (std::vector<std::string>{"Cleanup is unavailable for this build."}));
  EXPECT_TRUE(fs::exists(local / kId / "a"));
}

TEST_F(Wipe, BoxesHaveTheirButtonsAndIcons) {
  platform::ScriptedDialogs dialogs({BoxAnswer::Yes});
  clear_local_data(kId, dialogs, env);
  auto shown = dialogs.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].buttons, BoxButtons::YesNo);
  EXPECT_EQ(shown[0].icon, BoxIcon::Warning);
  // The default button is the one that Enter presses, so a careless key press keeps the data. The
  // retry box below defaults to Cancel for the same reason.
  EXPECT_EQ(shown[0].default_button, BoxAnswer::No);
  EXPECT_NE(shown[0].text.find("\n\n"), std::string::npos);
  EXPECT_NE(shown[0].text.find("Back up anything you need first.\n\n"), std::string::npos);
  // The sentence is 22 characters long, so this compares the very end of the text.
  EXPECT_EQ(shown[0].text.substr(shown[0].text.size() - 22), "This cannot be undone.");
  EXPECT_EQ(shown[1].icon, BoxIcon::Information);

  auto held = protocol::acquire_single_instance({"--x"}, protocol::InstancePaths::in(run));
  platform::ScriptedDialogs waiting;
  // No answer is scripted, and still just one box appears. A missing answer therefore ends the
  // wipe and does not count as Retry, which would ask again without end while the lock is held.
  clear_local_data(kId, waiting, env);
  ASSERT_EQ(waiting.shown().size(), 1u);
  EXPECT_EQ(waiting.shown()[0].buttons, BoxButtons::RetryCancel);
  EXPECT_EQ(waiting.shown()[0].default_button, BoxAnswer::Cancel);
  EXPECT_EQ(waiting.shown()[0].icon, BoxIcon::Warning);
}

}  // namespace
}  // namespace kv::lib
