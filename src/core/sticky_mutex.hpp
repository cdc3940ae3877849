#pragma once
// A mutex whose holder can fail: a guard released while an exception unwinds through it (or
// marked by hand) leaves the lock failed for good, and every later lock attempt is refused.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

namespace kv::core {

template <class T>
class StickyMutex {
 public:
  class Guard {
   public:
    Guard(StickyMutex& owner, std::unique_lock<std::mutex> lock)
        : owner_(&owner), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}
    Guard(Guard&& other) noexcept = default;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) owner_->failed_ = true;
    }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }
    // For condition-variable waits, which release and retake the lock.
    std::unique_lock<std::mutex>& lock() { return lock_; }
    // The holder gave up half way: the protected value can no longer be trusted.
    void mark_failed() { owner_->failed_ = true; }

   private:
    StickyMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  StickyMutex() = default;
  template <class... A>
  explicit StickyMutex(std::in_place_t, A&&... a) : value_(std::forward<A>(a)...) {}

  // Waits for the lock; nothing when its holder failed (before or while waiting).
  std::optional<Guard> lock() {
    std::unique_lock<std::mutex> l(mutex_);
    if (failed_) return std::nullopt;
    return Guard(*this, std::move(l));
  }
  // One try: nothing when the lock is held or failed.
  std::optional<Guard> try_lock() {
    std::unique_lock<std::mutex> l(mutex_, std::try_to_lock);
    if (!l.owns_lock() || failed_) return std::nullopt;
    return Guard(*this, std::move(l));
  }
  // Lock whatever the failed state (for the few users that ignore it).
  Guard lock_ignoring_failure() { return Guard(*this, std::unique_lock<std::mutex>(mutex_)); }

  bool failed() const { return failed_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> failed_{false};
  T value_{};
};

}  // namespace kv::core
