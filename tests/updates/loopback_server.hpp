#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for updater tests: one connection at a time, every
// answer closes its connection.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kv::test {

struct HttpReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Content-Length to announce; nothing announces none (the body ends with the connection).
  std::optional<std::uint64_t> announced_length;
  bool announce_body_length = true;  // announce body.size() unless `announced_length` says otherwise
  bool hold = false;                 // answer only once release() was called

  static HttpReply status_only(int status) {
    HttpReply r;
    r.status = status;
    return r;
  }
};

struct HttpRequest {
  std::string method;
  std::string target;
  std::string head;  // request line and headers as received
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Requests for `target` get these replies in order; the last one repeats. Unknown targets
  // get 404.
  void route(const std::string& target, std::vector<HttpReply> replies);
  std::vector<HttpRequest> requests() const;
  std::size_t count(const std::string& target) const;
  // Waits until at least `n` requests arrived.
  bool wait_for_requests(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Lets held replies go out.
  void release();

 private:
  void run();
  void serve(int fd);

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
  bool stopping_ = false;
  std::map<std::string, std::deque<HttpReply>> routes_;
  std::vector<HttpRequest> requests_;
  std::thread thread_;
};

}  // namespace kv::test
