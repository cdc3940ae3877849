#pragma once
// The updater's HTTP client: one GET at a time, never following a redirect, with the body
// handed over in chunks as it arrives.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::updates {

// An update origin: scheme, host and optional port, nothing else.
struct Origin {
  std::string text;  // as configured, e.g. "https://updates.example.com"
  bool loopback = false;
};
// https with any host, or plain http with a loopback host (127.0.0.1, [::1], localhost).
std::optional<Origin> parse_origin(std::string_view text);

// A failed exchange, as far as the client can tell what went wrong.
struct TransportError {
  bool timeout = false;
  bool redirect = false;
  bool connect = false;               // name lookup or connection
  bool body = false;                  // reading or decoding the body
  std::vector<std::string> messages;  // the failure first, then its causes
};

// "timeout", "redirect", "tls", "dns/connect", "body" or "request".
std::string_view classify_http_error(const TransportError& error);

struct ResponseHead {
  long status = 0;
  bool retry_after = false;
  std::optional<std::uint64_t> content_length;
};

struct Exchange {
  bool head_received = false;  // a final status line and all its headers arrived
  ResponseHead head;
  bool stopped = false;                 // a callback asked to stop
  std::optional<TransportError> error;  // set unless the exchange ran to its end (or was stopped)
};

class HttpClient {
 public:
  struct Limits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds exchange;
  };
  // Nothing when the client cannot be set up.
  static std::unique_ptr<HttpClient> create(const Origin& origin, Limits limits);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GET `url` within `timeout` (never longer than the exchange limit). `on_head` sees the final
  // status and headers before any body byte; `on_chunk` gets the body in pieces of at most
  // 65,536 bytes. Either stops the exchange by returning false.
  Exchange get(const std::string& url, std::chrono::milliseconds timeout,
               const std::function<bool(const ResponseHead&)>& on_head,
               const std::function<bool(std::string_view)>& on_chunk);

 private:
  struct Impl;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv::updates
