#pragma once
// What every command body receives besides its arguments.
#include <string>

namespace kv::lib {
struct App;
}

namespace kv {

struct CommandContext {
  lib::App& app;
  std::string window;  // label of the calling window
};

}  // namespace kv
