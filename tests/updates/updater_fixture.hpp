#pragma once
// Updater commands driven through the real dispatcher against a loopback feed, with a signing
// key made at run time and user folders in a temporary directory.
#include "core/json.hpp"
#include "lib/app.hpp"
#include "lib/dispatcher.hpp"
#include "platform/headless/headless_shell.hpp"
#include "updates/loopback_server.hpp"
#include "updates/manifest.hpp"
#include "updates/state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kv::test {

// An Ed25519 key pair made from a fixed seed.
struct TestKeys {
  TestKeys();
  unsigned char public_key[32];
  unsigned char secret_key[64];
  std::string public_text;  // base64url, 43 characters

  // Signature (base64url) over the signed text, written out here by hand.
  std::string sign(const updates::Manifest& m) const;
};

std::string base64url(const unsigned char* bytes, std::size_t size);
std::string sha256_hex(const std::string& bytes);

// A signed manifest offering `installer` as version `version`.
updates::Manifest offer(const TestKeys& keys, const std::string& version, const std::string& installer);
// The manifest as the feed sends it (an object in field order).
std::string manifest_body(const updates::Manifest& m);

struct CallResult {
  bool ok = false;
  json::Json value;
};

// Children of this process that still exist (running or not yet reaped).
std::vector<int> child_processes();
// Waits (bounded) until this process has no child left, reaped ones excluded.
bool wait_for_no_children();
// Waits (bounded) until `path` exists.
bool wait_for_file(const std::filesystem::path& path);

class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest();
  ~UpdaterTest() override;

  // Settings pointing at the loopback server with the test key and instant pauses.
  updates::Settings test_settings();
  // Replaces the updater state (and the application around it).
  void use_settings(updates::Settings settings);

  CallResult call(const std::string& name, json::Json args = json::Json::object(), const std::string& window = "main");
  // Starts an asynchronous command and hands back its pending answer.
  std::shared_future<CallResult> start(const std::string& name, json::Json args = json::Json::object(),
                                       const std::string& window = "main");

  // The feed answers `m`; its installer path answers `installer`.
  void serve(const updates::Manifest& m, const std::string& installer);

  std::filesystem::path updates_dir() const;
  std::filesystem::path installer_path(const updates::Manifest& m) const;
  std::vector<std::chrono::milliseconds> pauses();
  std::string read_file(const std::filesystem::path& path) const;
  void write_file(const std::filesystem::path& path, const std::string& bytes) const;

  std::filesystem::path home_;
  std::string saved_state_home_;
  bool had_state_home_ = false;
  LoopbackServer server;
  TestKeys keys;
  lib::AppDescription description = lib::assemble_description();
  workspace_commands::WorkspaceState workspace;
  std::unique_ptr<updates::Updates> state;
  platform::HeadlessShell shell{description.permissions, nullptr, nullptr};
  std::unique_ptr<lib::App> app;

 private:
  std::mutex pause_mutex_;
  std::vector<std::chrono::milliseconds> pauses_;
};

}  // namespace kv::test
