/*
 * Answers the terminal-path command: a sentence from validate_terminal_path becomes the error, and
 * its absence becomes a null success.
 */
#include "session/launch_commands.hpp"

#include "session/launch.hpp"

namespace kv::session {

core::Answer validate_mt5_terminal_path(CommandContext&, const std::string& terminal_path) {
  if (auto sentence = validate_terminal_path(terminal_path)) return core::Answer::error(*sentence);
  return core::Answer::success(json::Json(nullptr));
}

}  // namespace kv::session
