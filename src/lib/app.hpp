#pragma once
// The pieces the shell holds for the life of the process, as the command bodies see them.
#include "lib/app_description.hpp"
#include "platform/shell.hpp"
#include "updates/state.hpp"
#include "workspace_commands/state.hpp"

namespace kv::lib {

struct App {
  const AppDescription& description;
  platform::Shell& shell;
  workspace_commands::WorkspaceState& workspace;
  updates::Updates& updates;
};

}  // namespace kv::lib
