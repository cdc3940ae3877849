#include "lib/local_cleanup.hpp"

namespace kv::lib {

core::Answer open_local_cleanup(CommandContext&) {
  return core::not_built();
}

}  // namespace kv::lib
