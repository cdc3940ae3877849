/*
 * Feeds the code under test a process table held in memory. Tests fill it with chained add calls,
 * the ProcessSource overrides answer from it, and image reads and close requests are recorded for
 * later assertions. Lookups take the first entry with the given pid, so pids should be unique. The
 * fixture makes a real executable file because its canonical path is what the entries are compared
 * with.
 */
#pragma once
// A process table for tests: entries with their image paths or read failures, and a record of
// the close requests.
#include "platform/processes.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <utility>
#include <vector>

namespace kvtest {

// An empty folder/terminal64.exe; its path as text.
inline std::string make_terminal_file(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "terminal64.exe") << "x";
  return (folder / "terminal64.exe").native();
}

// A test with a temporary folder holding a/terminal64.exe: `path` as given, `image` resolved.
class TerminalFolderTest : public ::testing::Test {
 protected:
  // The three members depend on this order: the folder must exist before the file is made in it,
  // and canonical throws if the file is not there.
  kv::test_support::TempDir dir{"kv-terminal"};
  std::string path = make_terminal_file(dir.path / "a");
  std::filesystem::path image = std::filesystem::canonical(path);
};

class FakeProcesses : public kv::platform::ProcessSource {
 public:
  struct Process {
    pid_t pid;
    std::string name;
    kv::platform::ImagePath image;
    std::optional<std::uint64_t> created;
    bool ended = false;
  };

  FakeProcesses& add(pid_t pid, const std::filesystem::path& image, std::uint64_t created = 0,
                     std::string name = "terminal64.exe") {
    processes.push_back({pid, std::move(name), {image, kv::platform::ImageFailure::failed}, created});
    return *this;
  }
  FakeProcesses& add_unreadable(pid_t pid, kv::platform::ImageFailure why, std::string name = "terminal64.exe") {
    processes.push_back({pid, std::move(name), {std::nullopt, why}, 0});
    return *this;
  }

  std::optional<std::vector<kv::platform::ProcessEntry>> list() override {
    if (list_fails) return std::nullopt;
    std::vector<kv::platform::ProcessEntry> out;
    // Ended entries stay in the list with their flag set, as zombies do in a real table, so the
    // caller has to leave them out.
    for (const auto& p : processes) out.push_back({p.pid, p.name, p.ended});
    return out;
  }
  kv::platform::ImagePath image_path(pid_t pid) override {
    ++image_reads[pid];
    for (const auto& p : processes)
      if (p.pid == pid) return p.image;
    // An unknown pid looks like a process that exited between the listing and this read.
    return {std::nullopt, kv::platform::ImageFailure::gone};
  }
  std::optional<std::uint64_t> creation_time(pid_t pid) override {
    for (const auto& p : processes)
      if (p.pid == pid) return p.created;
    return std::nullopt;
  }
  bool request_close(pid_t pid, const std::filesystem::path& image) override {
    closed.emplace_back(pid, image);
    // By default the entry stays, so a request can succeed without the process going away. The
    // request is recorded either way.
    if (close_ends) std::erase_if(processes, [&](const Process& p) { return p.pid == pid; });
    return true;
  }

  std::vector<Process> processes;
  bool list_fails = false;
  bool close_ends = false;  // a close request ends the process
  std::map<pid_t, int> image_reads;
  std::vector<std::pair<pid_t, std::filesystem::path>> closed;
};

}  // namespace kvtest
