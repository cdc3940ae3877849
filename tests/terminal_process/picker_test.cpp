#include "terminal_process/picker.hpp"

#include "platform/headless/scripted_dialogs.hpp"

#include <gtest/gtest.h>

namespace kv::terminal_process {
namespace {

TEST(Picker, OneFilterForTerminal64AndThePathOrNull) {
  platform::ScriptedDialogs dialogs;
  dialogs.add_file_answer("/opt/MT5 Demo/terminal64.exe");
  dialogs.add_file_answer(std::nullopt);
  dialogs.add_file_answer(std::string("/opt/x/terminal64.exe\0tail", 26));
  EXPECT_EQ(pick_terminal(dialogs), json::Json("/opt/MT5 Demo/terminal64.exe"));
  EXPECT_EQ(pick_terminal(dialogs), json::Json(nullptr));
  // The path ends at its first zero character.
  EXPECT_EQ(pick_terminal(dialogs), json::Json("/opt/x/terminal64.exe"));
  // No answers left: a dialog that fails or is cancelled.
  EXPECT_EQ(pick_terminal(dialogs), json::Json(nullptr));

  auto shown = dialogs.choosers_shown();
  ASSERT_EQ(shown.size(), 4u);
  for (const auto& c : shown) {
    EXPECT_EQ(c.filter_name, "MetaTrader terminal (terminal64.exe)");
    EXPECT_EQ(c.pattern, "terminal64.exe");
  }
}

}  // namespace
}  // namespace kv::terminal_process
