#pragma once
// A terminal folder with its terminal64.exe, a resource folder with the stand-in scripts, and
// session services of the test's own (gate, context store, read sessions), with blocking bodies
// run on the calling thread.
#include "session/fixture.hpp"
#include "session/services.hpp"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

class SessionWorld {
 public:
  SessionWorld();
  ~SessionWorld();

  // An identity of the account logged in at `terminal`.
  kv::json::Json identity() const;
  // The context of identity(), stored as the current one.
  kv::json::Json store_context();

  // What the one-shot stand-in does on its next run (script.json).
  void plan(const kv::json::Json& plan) const;
  // The arguments of every one-shot run so far.
  std::vector<kv::json::Json> runs() const;
  // What the read-connector stand-in answers to `op`.
  void answer(const std::string& op, const kv::json::Json& answer) const;
  // The request lines the read connector received, and how often it was started.
  std::vector<kv::json::Json> requests() const;
  std::size_t connector_starts() const;

  // When the next body starts: runs `during` on a thread of its own and waits until `ready`
  // holds, then runs the body. The thread is joined by `join_side()` (after the command returned).
  void before_body(std::function<void()> during, std::function<bool()> ready);
  // Before the next body: an account switch begins on the test's gate (and ends once it holds it).
  void switch_during_body();
  void join_side();

  ResourceFolder resources;
  TempDir folder;
  std::string terminal;
  kv::session::SessionGate gate{std::chrono::milliseconds(300)};
  kv::session::AccountContextCache contexts;
  std::unique_ptr<kv::session::SessionRegistry> registry;
  kv::session::SessionServices services;

 private:
  std::function<void()> during_;
  std::function<bool()> ready_;
  std::thread side_;
};

}  // namespace kvtest
