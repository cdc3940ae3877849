/*
 * Accepts connections on a background thread, reads one request head from each, records it and
 * sends the next scripted reply for its target. The test thread and the server thread share the
 * routes, the recorded requests and two flags under `mutex_`, with `cv_` announcing changes. A
 * pipe wakes the thread out of `poll`, where a condition variable cannot reach it.
 */
#include "updates/loopback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace kv::test {
namespace {

std::string reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

void send_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // `MSG_NOSIGNAL` turns a write to a closed connection into an error; otherwise SIGPIPE would
    // end the whole test process.
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the client went away
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

LoopbackServer::LoopbackServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which `getsockname` reads back below.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("loopback server could not listen");
  }
  port_ = ntohs(addr.sin_port);
  // Started last, because `run` uses the listening socket and the pipe at once.
  thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    released_ = true;
  }
  cv_.notify_all();
  // The byte is never read, so the pipe stays readable and stops both the `poll` in `serve` and
  // the one in `run`. The notification above covers a thread waiting on a held reply.
  char byte = 0;
  (void)!::write(wake_[1], &byte, 1);
  // The descriptors may be closed only after the thread that polls them has ended.
  thread_.join();
  ::close(listen_fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void LoopbackServer::route(const std::string& target, std::vector<HttpReply> replies) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces replies not yet sent, but leaves the recorded requests alone.
  routes_[target] = std::deque<HttpReply>(replies.begin(), replies.end());
}

std::vector<HttpRequest> LoopbackServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t LoopbackServer::count(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = 0;
  for (const auto& r : requests_) n += r.target == target;
  return n;
}

bool LoopbackServer::wait_for_requests(std::size_t n, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, limit, [&] { return requests_.size() >= n; });
}

void LoopbackServer::release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stays set, so replies held later go out without waiting.
    released_ = true;
  }
  cv_.notify_all();
}

void LoopbackServer::run() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    serve(fd);
    ::close(fd);
  }
}

void LoopbackServer::serve(int fd) {
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    head.append(buf, static_cast<std::size_t>(n));
  }
  // Keeps the last header's line end and drops the blank line and anything received after it.
  head.resize(head.find("\r\n\r\n") + 2);
  HttpRequest request;
  std::size_t sp1 = head.find(' ');
  std::size_t sp2 = head.find(' ', sp1 + 1);
  request.method = head.substr(0, sp1);
  // For "GET /feed HTTP/1.1" the spaces are at 3 and 9, so this takes 5 characters from 4:
  // "/feed".
  request.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
  request.head = head;

  HttpReply reply = HttpReply::status_only(404);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Recorded before any hold, so a test can wait for the request and act while its reply is
    // still held.
    requests_.push_back(request);
    auto it = routes_.find(request.target);
    if (it != routes_.end() && !it->second.empty()) {
      reply = it->second.front();
      // The last reply stays in the queue: A, B answers A, B, B and so on.
      if (it->second.size() > 1) it->second.pop_front();
    }
    cv_.notify_all();
    // The wait gives up the mutex, so the test can still call `release` or `count`.
    if (reply.hold) cv_.wait(lock, [&] { return released_; });
    if (stopping_) return;
  }

  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
  for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
  // An explicit length wins even when it does not fit the body, which lets tests script false
  // announcements.
  if (reply.announced_length) {
    out += "Content-Length: " + std::to_string(*reply.announced_length) + "\r\n";
  } else if (reply.announce_body_length) {
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  }
  out += "Connection: close\r\n\r\n";
  out += reply.body;
  send_all(fd, out);
  ::shutdown(fd, SHUT_WR);
}

}  // namespace kv::test
