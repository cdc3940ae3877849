#pragma once
#include <functional>

namespace kv::core {

// Work that must run once when the application exits (main thread), in registration order.
void add_exit_work(std::function<void()> work);
void run_exit_work();

}  // namespace kv::core
