#include "core/runtime.hpp"

#include "core/threads.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kv::core {
namespace {

// Threads are started on demand and end after a quiet spell, so long waits (a trade queue,
// a connector deadline) never starve other blocking work.
class BlockingPool {
 public:
  void post(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    if (idle_ > 0) {
      // Rung after unlocking, so that the thread it wakes does not wake only to wait for the lock.
      lock.unlock();
      cv_.notify_one();
      return;
    }
    if (threads_ < kMaxThreads) {
      ++threads_;
      std::thread([this] { run(); }).detach();
    }
  }

 private:
  static constexpr int kMaxThreads = 512;
  static constexpr auto kKeepAlive = std::chrono::seconds(10);

  void run() {
    set_thread_name("kv-blocking");
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (jobs_.empty()) {
        ++idle_;
        bool woke = cv_.wait_for(lock, kKeepAlive, [this] { return !jobs_.empty(); });
        --idle_;
        if (!woke) {
          --threads_;
          return;
        }
      }
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  int threads_ = 0;
  int idle_ = 0;
};

}  // namespace

struct Runtime::Impl {
  asio::thread_pool workers{std::max(2u, std::thread::hardware_concurrency())};
  BlockingPool* blocking = new BlockingPool();  // lives for the process: detached threads use it
};

Runtime::Runtime() : impl_(std::make_unique<Impl>()) {
  // Name the worker threads once they exist.
  for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
    asio::post(impl_->workers, [] { set_thread_name("kv-worker"); });
  }
}

Runtime::~Runtime() = default;

Runtime& Runtime::get() {
  // Never destroyed: detached tasks may still run while the process exits.
  static Runtime* runtime = new Runtime();
  return *runtime;
}

void Runtime::spawn(std::function<void()> task) {
  asio::post(impl_->workers, std::move(task));
}

void Runtime::spawn_blocking(std::function<void()> job) {
  impl_->blocking->post(std::move(job));
}

}  // namespace kv::core
