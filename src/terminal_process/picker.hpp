#pragma once
// The terminal picker: a file-open dialog that lists only terminal64.exe files.
#include "core/json.hpp"
#include "platform/dialogs.hpp"

namespace kv::terminal_process {

inline constexpr const char* kTerminalFilterName = "MetaTrader terminal (terminal64.exe)";
inline constexpr const char* kTerminalFilterPattern = "terminal64.exe";

// Shows the dialog and waits for it: the chosen path as text, or null when the user cancelled
// or the dialog failed.
json::Json pick_terminal(platform::Dialogs& dialogs);

}  // namespace kv::terminal_process
