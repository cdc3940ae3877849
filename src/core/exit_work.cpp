/*
 * Keeps a mutex-guarded list of callbacks and later runs them in the order they were added.
 */
#include "core/exit_work.hpp"

#include <mutex>
#include <vector>

namespace kv::core {
namespace {
std::mutex mutex;
std::vector<std::function<void()>>& works() {
  static std::vector<std::function<void()>> w;
  return w;
}
}  // namespace

void add_exit_work(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex);
  works().push_back(std::move(work));
}

void run_exit_work() {
  std::vector<std::function<void()>> todo;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Taken out under the lock and run without it, so a callback may add work without deadlock.
    todo.swap(works());
  }
  for (auto& w : todo) w();
}

}  // namespace kv::core
