/*
 * Answers the two terminal commands by running the observation or the file dialog through the
 * runtime's blocking call and wrapping the outcome as a command answer. Only the observation can
 * end in an error.
 */
#include "terminal_process/commands.hpp"

#include "core/runtime.hpp"
#include "lib/app.hpp"
#include "terminal_process/observe.hpp"
#include "terminal_process/picker.hpp"

namespace kv::terminal_process {

core::Answer observe_mt5_terminal_process(CommandContext&, const std::string& terminal_path) {
  auto status = core::Runtime::get().blocking([&] { return observe_terminal_process(terminal_path); });
  if (!status) return core::Answer::error("terminal_process_unknown");
  return core::Answer::success(status_json(*status));
}

core::Answer pick_mt5_terminal(CommandContext& ctx) {
  platform::Dialogs& dialogs = ctx.app.shell.dialogs();
  return core::Answer::success(core::Runtime::get().blocking([&] { return pick_terminal(dialogs); }));
}

}  // namespace kv::terminal_process
