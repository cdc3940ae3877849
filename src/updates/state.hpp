#pragma once
// The updater's managed state, held by the shell for the life of the process.

namespace kv::updates {

class Updates {
 public:
  Updates() = default;
  Updates(const Updates&) = delete;
  Updates& operator=(const Updates&) = delete;
};

}  // namespace kv::updates
