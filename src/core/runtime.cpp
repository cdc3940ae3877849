#include "core/runtime.hpp"

#include "core/threads.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kv::core {
namespace {

// Threads are started on demand and end after a quiet spell, so long waits (a trade queue,
// a connector deadline) never starve other blocking work: every queued job has a thread of its
// own on the way (a woken idle one, a new one, or one awake for an announced job), unless a
// running thread takes it first.
class BlockingPool {
 public:
  void post(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    queued_.store(jobs_.size(), std::memory_order_release);
    // A thread awake for an announced job takes the first one; an announcement no thread has
    // taken up yet is done with, as this job is handed over the usual way.
    if (waiting_awake_ > 0 && jobs_.size() <= waiting_awake_) return;
    announced_ = 0;
    if (idle_ > 0) {
      // The idle thread is claimed here, so that the next job does not count on it too.
      --idle_;
      ++woken_;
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

  // A job follows within moments: one idle thread wakes now and waits for it awake for a short
  // while, so that the job does not wait for that thread's wake-up. Without an idle thread, or
  // with one awake already, nothing happens.
  void expect() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (idle_ == 0 || announced_ > 0 || waiting_awake_ > 0) return;
    ++announced_;
    lock.unlock();
    cv_.notify_one();
  }

 private:
  static constexpr int kMaxThreads = 512;
  static constexpr auto kKeepAlive = std::chrono::seconds(10);
  static constexpr auto kAwakeWait = std::chrono::microseconds(250);

  void run() {
    set_thread_name("kv-blocking");
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (jobs_.empty()) {
        ++idle_;
        const bool woke = cv_.wait_for(lock, kKeepAlive, [this] { return woken_ > 0 || announced_ > 0; });
        if (!woke) {
          --idle_;
          --threads_;
          return;
        }
        if (woken_ > 0) {
          --woken_;  // claimed by a post, which took it off the idle count
          continue;
        }
        --announced_;
        --idle_;
        ++waiting_awake_;
        lock.unlock();
        wait_awake();
        lock.lock();
        --waiting_awake_;
        continue;
      }
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      queued_.store(jobs_.size(), std::memory_order_release);
      lock.unlock();
      job();
      lock.lock();
    }
  }

  // Spins until a job is queued or the wait's time is up; it never yields, which on a busy
  // machine could hand the processor to another program for a whole time slice.
  void wait_awake() {
    const auto until = std::chrono::steady_clock::now() + kAwakeWait;
    for (unsigned k = 0;; ++k) {
      if (queued_.load(std::memory_order_acquire) > 0) return;
      if ((k & 63) == 63 && std::chrono::steady_clock::now() >= until) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  int threads_ = 0;
  int idle_ = 0;                   // threads waiting for a job that no post has claimed
  int woken_ = 0;                  // claimed threads not yet out of their wait
  int announced_ = 0;              // expect() calls no thread has taken up yet
  std::size_t waiting_awake_ = 0;  // threads out of their wait for an announced job
  std::atomic<std::size_t> queued_{0};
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

void Runtime::expect_blocking() {
  impl_->blocking->expect();
}

}  // namespace kv::core
