/*
 * Checks the text and volume rules for input fields, then the two logs that are switched on by
 * environment variables. The field checks are tables of accepted and refused text around each
 * limit. The log tests change the environment and standard error of the whole process, so they put
 * both back before they end, and they show that a log that cannot be written does not disturb its
 * caller.
 */
#include "session/fields.hpp"
#include "session/trace.hpp"

#include "session/fixture.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <regex>

namespace {

using namespace kv::session;

TEST(IsTextField, LengthTrimAndControls) {
  // Spaces are refused at the ends but allowed inside. The rule looks at characters beyond ASCII
  // too: \xc2\x85 is a control character and \xc2\xa0 a no-break space, both in UTF-8, while the
  // accented letter passes.
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {std::string(128, 's'), true},
      {std::string(129, 's'), false},
      {"", false},
      {"Broker-Live 3", true},
      {" Broker", false},
      {"Broker ", false},
      {"Bro\tker", false},
      {"Bro\xc2\x85ker", false},
      {"Broker\xc2\xa0", false},
      {"S\xc3\xa9rveur", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_text_field(c.text), c.ok) << c.text;
}

TEST(ParseVolumeText, AcceptedForms) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"0.01", 0.01}, {"500", 500}, {"007", 7}, {"1.23456789", 1.23456789}, {"500.0", 500}};
  // Leading zeros are plain decimal, so "007" is 7, and 500 itself is still within range.
  for (const auto& c : cases) {
    auto v = parse_volume_text(c.text);
    ASSERT_TRUE(v.ok()) << c.text;
    EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
  }
}

TEST(ParseVolumeText, RefusedForms) {
  // Some of these are numbers but out of range, such as 0 and 500.01; "1.123456789" has nine
  // decimals where eight are accepted; the rest break the plain digits-and-point form.
  for (const char* text :
       {"0", "0.00", "500.01", "1000", "1.", ".5", "+1", " 1", "1e2", "1.123456789", "1.2.3", "", "-1", "1,5", "0x1"}) {
    auto v = parse_volume_text(text);
    ASSERT_FALSE(v.ok()) << text;
    EXPECT_EQ(v.error(), "volume_invalid") << text;
  }
}

TEST(Mt5Trace, WritesOnlyWhileTheVariableIsSet) {
  ::unsetenv("KESTRELVANE_TRACE");
  testing::internal::CaptureStderr();
  mt5_trace("switch: confirmed");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  ::setenv("KESTRELVANE_TRACE", "", 1);
  // The variable is set but empty here: its presence turns the trace on, not its value.
  testing::internal::CaptureStderr();
  mt5_trace("switch: confirmed");
  std::string out = testing::internal::GetCapturedStderr();
  ::unsetenv("KESTRELVANE_TRACE");
  EXPECT_TRUE(std::regex_match(out, std::regex(R"(\[mt5 [1-9][0-9]{12,}\] switch: confirmed\n)"))) << out;
}

// Standard error whose reader has gone loses the line; the process goes on and no SIGPIPE is left
// pending for it.
TEST(Mt5Trace, ABrokenStandardErrorLosesTheLineOnly) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // Kept so that standard error can be restored; until then every write to it goes to a pipe with
  // no reader.
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(fds[1], STDERR_FILENO);
  ::close(fds[1]);
  ::setenv("KESTRELVANE_TRACE", "", 1);
  mt5_trace("start session_connector.py pid=1");
  ::unsetenv("KESTRELVANE_TRACE");
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  // An unhandled SIGPIPE would have ended the process by now. One that was only blocked would
  // still be pending and would strike once unblocked, so that is ruled out too.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(TradeTimingLog, AppendsLinesOnlyWhenConfigured) {
  kvtest::TempDir dir;
  auto log = dir.path() / "timing.log";
  ::unsetenv("MT5_TRADE_TIMING_LOG");
  trade_timing_log("open", "natv_command_start");
  EXPECT_FALSE(std::filesystem::exists(log));

  ::setenv("MT5_TRADE_TIMING_LOG", log.c_str(), 1);
  trade_timing_log("open", "natv_command_start");
  trade_timing_log("open", "natv_lane_turn");
  // A log in a folder that does not exist is ignored without a word.
  ::setenv("MT5_TRADE_TIMING_LOG", (dir.path() / "no" / "such.log").c_str(), 1);
  trade_timing_log("close", "natv_response");
  ::unsetenv("MT5_TRADE_TIMING_LOG");

  auto lines = kvtest::read_lines(log);
  // Exactly the two middle calls: the first ran with the variable unset and the last pointed to
  // another path.
  ASSERT_EQ(lines.size(), 2u);
  std::string pid = std::to_string(::getpid());
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("open natv_command_start " + pid + " [1-9][0-9]{18,}")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("open natv_lane_turn " + pid + " [1-9][0-9]{18,}"))) << lines[1];
}

}  // namespace
