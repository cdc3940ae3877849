#pragma once
// Temporary folders, a resource folder with an interpreter launcher, and small waits for the
// session tests.
#include "session/launch.hpp"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

namespace fs = std::filesystem;

inline const fs::path kFixtures = fs::path(KV_SOURCE_DIR) / "tests" / "session" / "fixtures";
inline const std::string kSystemPython = "/usr/bin/python3";

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A resource folder: python/embedded/python.exe (a launcher of the system python3) and the
// scripts a test adds.
class ResourceFolder : public TempDir {
 public:
  ResourceFolder& with_interpreter();
  ResourceFolder& with_script(const std::string& relative, const fs::path& source);
};

void write_file(const fs::path& path, const std::string& text, bool executable = false);
std::string read_file(const fs::path& path);
std::vector<std::string> read_lines(const fs::path& path);

// A command running the system python3 on a fixture script.
kv::session::ConnectorCommand python_fixture(const std::string& script, std::vector<std::string> args);

// Gone, or a zombie no one has reaped yet.
bool process_gone(pid_t pid);

// Polls `condition` every few milliseconds until it holds or `limit` passes.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

}  // namespace kvtest
