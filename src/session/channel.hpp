#pragma once
// An unbounded first-in-first-out channel with many senders and one receiver. The receiver sees
// the end once every sender is gone; senders see the end once the receiver is gone (what was
// still queued is then dropped).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kv::session {

template <class T>
class Channel {
  struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> items;
    std::size_t senders = 0;
    bool receiving = true;
    std::atomic<std::size_t> queued{0};  // items.size(), readable without the lock
  };

 public:
  class Sender {
   public:
    Sender() = default;
    explicit Sender(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) { attach(); }
    Sender(const Sender& other) : shared_(other.shared_) { attach(); }
    Sender(Sender&& other) noexcept : shared_(std::move(other.shared_)) {}
    Sender& operator=(Sender other) noexcept {
      std::swap(shared_, other.shared_);
      return *this;
    }
    ~Sender() { reset(); }

    // False when the receiver is gone; the item is then dropped.
    bool send(T item) {
      if (!shared_) return false;
      {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (!shared_->receiving) return false;
        shared_->items.push_back(std::move(item));
        shared_->queued.store(shared_->items.size(), std::memory_order_release);
      }
      shared_->ready.notify_one();
      return true;
    }
    void reset() {
      if (!shared_) return;
      bool last;
      {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        last = --shared_->senders == 0;
      }
      // Only the last sender's going changes what the receiver waits for; waking it for any other
      // would make it contend for the lock with the send it is waking for.
      if (last) shared_->ready.notify_all();
      shared_.reset();
    }

   private:
    void attach() {
      if (!shared_) return;
      std::lock_guard<std::mutex> lock(shared_->mutex);
      ++shared_->senders;
    }
    std::shared_ptr<Shared> shared_;
  };

  enum class Wait { item, timeout, closed };

  class Receiver {
   public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
      close();
      shared_ = std::move(other.shared_);
      return *this;
    }
    ~Receiver() { close(); }

    // Waits as long as needed; nothing once every sender is gone and nothing is queued.
    std::optional<T> receive() {
      std::unique_lock<std::mutex> lock(shared_->mutex);
      shared_->ready.wait(lock, [&] { return !shared_->items.empty() || shared_->senders == 0; });
      return take(lock);
    }
    // Waits at most `limit`.
    Wait receive_for(std::chrono::steady_clock::duration limit, std::optional<T>& out) {
      std::unique_lock<std::mutex> lock(shared_->mutex);
      shared_->ready.wait_for(lock, limit, [&] { return !shared_->items.empty() || shared_->senders == 0; });
      out = take(lock);
      if (out) return Wait::item;
      return shared_->senders == 0 ? Wait::closed : Wait::timeout;
    }

    // Whether an item waits, without taking the lock (for a receiver that spins).
    bool has_items() const { return shared_->queued.load(std::memory_order_acquire) > 0; }

   private:
    std::optional<T> take(std::unique_lock<std::mutex>&) {
      if (shared_->items.empty()) return std::nullopt;
      T item = std::move(shared_->items.front());
      shared_->items.pop_front();
      shared_->queued.store(shared_->items.size(), std::memory_order_release);
      return item;
    }
    void close() {
      if (!shared_) return;
      std::deque<T> dropped;
      {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->receiving = false;
        dropped.swap(shared_->items);
        shared_->queued.store(0, std::memory_order_release);
      }
      shared_.reset();
    }
    std::shared_ptr<Shared> shared_;
  };

  static std::pair<Sender, Receiver> make() {
    auto shared = std::make_shared<Shared>();
    return {Sender(shared), Receiver(shared)};
  }
};

}  // namespace kv::session
