#pragma once
// What every fuzz target shares: the input as text, and checks that stop the run with a message
// (libFuzzer then keeps the input that broke the rule as a crash artifact).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kv::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

[[noreturn]] inline void broken(const char* file, int line, const char* rule, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: rule broken: %s\n%s\n", file, line, rule, detail.c_str());
  std::abort();
}

}  // namespace kv::fuzz

// Aborts when `cond` is false; `detail` is only built then.
#define KV_FUZZ_CHECK(cond, detail)                                                  \
  do {                                                                               \
    if (!(cond)) ::kv::fuzz::broken(__FILE__, __LINE__, #cond, std::string(detail)); \
  } while (0)
