#pragma once
// The drawing store's managed state, held by the shell for the life of the process.

namespace kv::workspace_commands {

class WorkspaceState {
 public:
  WorkspaceState() = default;
  WorkspaceState(const WorkspaceState&) = delete;
  WorkspaceState& operator=(const WorkspaceState&) = delete;
};

}  // namespace kv::workspace_commands
