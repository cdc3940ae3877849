#pragma once
// The persistent read connectors: one Python child per terminal path, owned by a worker thread
// that serves that terminal's requests one at a time in arrival order. The registry keeps one
// session per terminal path (compared byte for byte) for the life of the program; a session's
// connector is restarted by the next request after any transport failure.
#include "core/json.hpp"
#include "core/sticky_mutex.hpp"
#include "session/launch.hpp"
#include "session/read_protocol.hpp"
#include "session/result.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kv::session {

inline constexpr std::chrono::milliseconds kShutdownDeadline{20000};
inline constexpr std::chrono::milliseconds kShutdownAckWait{21000};

struct RegistryOptions {
  // Where mt5/read_connector.py and the interpreter are looked for (on every request).
  std::function<std::optional<std::filesystem::path>()> resources = resource_folder;
  // Tests shorten these.
  std::chrono::milliseconds read_deadline = kReadDeadline;
  std::chrono::milliseconds shutdown_deadline = kShutdownDeadline;
  std::chrono::milliseconds shutdown_wait = kShutdownAckWait;
  // Tests: runs after a request took its worker's queue and before it puts the job on it.
  std::function<void()> before_send;
  // Tests: runs once a request's job is on its worker's queue, with the request id.
  std::function<void(const std::string&)> after_send;
};

class SessionHandle;

// A read's answer as the connector's reply line, every check of the protocol passed and `ok`
// true, with the host's timing: the answer object is the line's value without requestId, op and
// connector, with `timing` added. Readers that write their own answer from the line take it so.
struct ReplyText {
  std::string line;  // as read, line ending included
  ReplyTiming timing;
  // Where the worker's check read the line in place (lines up to kHandedDocumentBytes), its value
  // there: the answer is written from it without reading the line a second time.
  std::shared_ptr<const json::Document> document;
  std::optional<json::DomValue> root;
};
inline constexpr std::size_t kHandedDocumentBytes = json::kKeptDocumentBytes;

class SessionRegistry {
 public:
  explicit SessionRegistry(RegistryOptions options = {});
  // Stops every session.
  ~SessionRegistry();
  SessionRegistry(const SessionRegistry&) = delete;
  SessionRegistry& operator=(const SessionRegistry&) = delete;

  // Sends one request with `op` ("tick", "chart", "symbols", "account" or "ping") and `params`
  // (an object) to the terminal's read connector, starting it when none runs, and waits for the
  // answer: the reply without requestId, op and connector, with `timing` added. Errors: the
  // connector's own code from a refusal, or a code of the launch, the protocol or the worker.
  // `params` becomes the request line's object.
  Result<json::Json> read_connector_request(const std::string& terminal_path, std::string_view op, json::Json params,
                                            std::size_t output_limit);
  // The same request, its answer handed back as the reply line.
  Result<ReplyText> read_connector_reply(const std::string& terminal_path, std::string_view op, json::Json params,
                                         std::size_t output_limit);

  // Tells the running worker of a terminal path, if there is one, that a request for it follows
  // within moments (after a hand-off to another thread), so that it waits for it awake.
  void expect_request(const std::string& terminal_path);

  // Stops the session of one terminal path (its shutdown request, then the wait for its worker).
  // The session stays registered: the next request starts a new connector. Nothing happens
  // without a session or with a failed registry lock.
  void stop_read_connector(const std::string& terminal_path);

  // Takes every session out and stops them one after the other (at exit).
  void stop_all();

  // What a holder that ended abnormally leaves behind (tests use it).
  void fail_lock();

 private:
  // The registered session of a terminal path; nothing without one or with a failed lock.
  std::shared_ptr<SessionHandle> find_session(const std::string& terminal_path);
  struct Answered;
  Result<Answered> request(const std::string& terminal_path, std::string_view op, json::Json params,
                           std::size_t output_limit, bool as_text);

  RegistryOptions options_;
  core::StickyMutex<std::map<std::string, std::shared_ptr<SessionHandle>>> sessions_;
};

// SESSION_REGISTRY: the process-wide registry. Created on first use, when it also registers the
// exit work that stops every session.
SessionRegistry& session_registry();

Result<json::Json> read_connector_request(const std::string& terminal_path, std::string_view op,
                                          const json::Json& params, std::size_t output_limit);
void stop_read_connector(const std::string& terminal_path);
void stop_all_read_sessions();

}  // namespace kv::session
