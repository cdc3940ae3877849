#pragma once
#include <string>

namespace kv::core {
// Names the calling thread (Linux keeps at most 15 bytes).
void set_thread_name(const std::string& name);
}  // namespace kv::core
