#include "terminal_process/picker.hpp"

#include <string>

namespace kv::terminal_process {

json::Json pick_terminal(platform::Dialogs& dialogs) {
  auto chosen = dialogs.choose_file({kTerminalFilterName, kTerminalFilterPattern});
  if (!chosen) return nullptr;
  // The text up to its first zero character; bytes that are not UTF-8 are written as U+FFFD.
  return chosen->substr(0, chosen->find('\0'));
}

}  // namespace kv::terminal_process
