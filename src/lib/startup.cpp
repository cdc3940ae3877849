/*
 * Recognises the wipe's command line and ends the process when the main window is closed, marking
 * the exit as started before asking the shell to stop or running the exit work.
 */
#include "lib/startup.hpp"

#include "core/exit_work.hpp"
#include "lib/local_cleanup.hpp"
#include "protocol/exit_state.hpp"

#include <cstdio>
#include <cstdlib>

namespace kv::lib {

// A third argument makes it false.
bool is_wipe_command_line(const std::vector<std::string>& argv) {
  return argv.size() == 2 && argv[1] == kClearLocalDataSwitch;
}

void exit_on_main_close(platform::Shell& shell, const std::string& label, platform::WindowEvent event) {
  if (label != "main" || event != platform::WindowEvent::CloseRequested) return;
  protocol::mark_exit_started();
  if (!shell.exit(0)) {
    // The loop is already gone: nothing else will end the process.
    std::fflush(nullptr);
    // Runs no static destructors or atexit handlers.
    std::_Exit(0);
  }
}

void on_run_event(platform::RunEvent event) {
  if (event != platform::RunEvent::Exit) return;
  protocol::mark_exit_started();
  core::run_exit_work();
}

}  // namespace kv::lib
