#pragma once
// The async runtime: a fixed pool of workers that run command tasks, and a growing pool for
// blocking work (files, child processes, dialogs, network) that tasks hand off and wait for.
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace kv::core {

class Runtime {
 public:
  static Runtime& get();

  // Starts a task on a worker; nobody waits for it.
  void spawn(std::function<void()> task);
  // Starts a job on the blocking pool; nobody waits for it.
  void spawn_blocking(std::function<void()> job);
  // A blocking job follows within moments (a task's last step): a thread may wait for it awake.
  void expect_blocking();

  // Runs `f` on the blocking pool and waits for its result (exceptions come back too).
  template <class F>
  auto blocking(F&& f) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    auto result = task->get_future();
    spawn_blocking([task] { (*task)(); });
    return result.get();
  }

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

 private:
  Runtime();
  ~Runtime();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv::core
