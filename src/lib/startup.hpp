#pragma once
// Start-up and shut-down rules that do not depend on which shell runs the program.
#include "platform/shell.hpp"

#include <string>
#include <vector>

namespace kv::lib {

// `argv` is the whole command line, the program's path first. True exactly for the program's
// path followed by "--clear-local-data" and nothing else.
bool is_wipe_command_line(const std::vector<std::string>& argv);

// The window-event listener: a close request of the main window ends the application with
// code 0 (tab windows just close).
void exit_on_main_close(platform::Shell& shell, const std::string& label, platform::WindowEvent event);

// The run-event callback: at exit, marks the exit as started and runs the exit work once.
void on_run_event(platform::RunEvent event);

}  // namespace kv::lib
