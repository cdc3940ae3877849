/*
 * Names the calling thread, cutting the name to 15 bytes because pthread_setname_np refuses a
 * longer one outright.
 */
#include "core/threads.hpp"

#include <pthread.h>

namespace kv::core {
void set_thread_name(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}
}  // namespace kv::core
