/*
 * Runs single GET requests through libcurl, which is loaded at run time and reached through a
 * table of function pointers. An origin is parsed first and decides the permitted scheme and the
 * proxy use of the client created from it. During a request, libcurl calls back with header lines
 * and then body pieces; these callbacks fill a transfer record on the stack of the running call
 * and pass the data to the caller's functions. A stop asked for by the caller is kept apart from a
 * transport failure, which is turned into flags and messages for classification.
 */
#include "updates/http.hpp"

#include <curl/curl.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>

namespace kv::updates {
namespace {

// Changes ASCII letters only, whatever the locale, so other bytes pass through as they are.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// The permitted characters leave out "/", "@" and "?", so an origin with a path, user name or
// query is refused here. Brackets mark an IPv6 address and need at least one character between
// them.
bool valid_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
      return (c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'f') || c == ':' || c == '.';
    });
  }
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (lower(c) >= 'a' && lower(c) <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

bool valid_port(std::string_view port) {
  unsigned value = 0;
  auto r = std::from_chars(port.data(), port.data() + port.size(), value);
  // The whole text must be consumed, so "80/x" fails, as do "0", "65536" and an empty port.
  return !port.empty() && r.ec == std::errc() && r.ptr == port.data() + port.size() && value >= 1 && value <= 65535;
}

// Children started by other parts of the program while a download runs must not inherit it.
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// libcurl is loaded with the first client, not with the program: it and the libraries it brings
// (TLS, directory and session protocols) would otherwise be loaded and relocated before every
// start, ahead of the window. Nothing when it cannot be loaded.
struct Curl {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* handle);
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  const char* (*easy_strerror)(CURLcode code);
};

// Fills one table entry; the pointer type comes from the field itself, so each field must match
// libcurl's own signature.
template <typename F>
bool find(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(::dlsym(library, name));
  return out != nullptr;
}

const Curl* curl() {
  // Runs once, even when several threads arrive together. A failed load is remembered too, so
  // later calls return null without trying again.
  static const Curl* loaded = []() -> const Curl* {
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static Curl c;
    if (!find(library, "curl_global_init", c.global_init) || !find(library, "curl_easy_init", c.easy_init) ||
        !find(library, "curl_easy_cleanup", c.easy_cleanup) || !find(library, "curl_easy_setopt", c.easy_setopt) ||
        !find(library, "curl_easy_perform", c.easy_perform) || !find(library, "curl_easy_getinfo", c.easy_getinfo) ||
        !find(library, "curl_easy_strerror", c.easy_strerror))
      return nullptr;
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &c;
  }();
  return loaded;
}

}  // namespace

std::optional<Origin> parse_origin(std::string_view text) {
  bool https = text.starts_with("https://");
  if (!https && !text.starts_with("http://")) return std::nullopt;
  std::string_view authority = text.substr(https ? 8 : 7);
  std::string_view host = authority;
  std::size_t colon = authority.rfind(':');
  // Tells a port from the colons inside an IPv6 address. In "[::1]" a bracket follows the last
  // colon, so the whole text is the host; in "[::1]:8080" none does, and the port is split off.
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    host = authority.substr(0, colon);
    if (!valid_port(authority.substr(colon + 1))) return std::nullopt;
  }
  if (!valid_host(host)) return std::nullopt;
  std::string h = lower(host);
  bool loopback = h == "127.0.0.1" || h == "localhost" || h == "[::1]";
  // Plain http is for a server on this machine only (tests); everything else must be TLS.
  if (!https && !loopback) return std::nullopt;
  return Origin{std::string(text), loopback};
}

// The first match wins. TLS words are looked for before the connect flag, so a failed connection
// whose message mentions a certificate counts as "tls", while a timeout stays "timeout" whatever
// the messages say.
std::string_view classify_http_error(const TransportError& error) {
  if (error.timeout) return "timeout";
  if (error.redirect) return "redirect";
  std::string text;
  for (const auto& m : error.messages) {
    if (!text.empty()) text.push_back('\n');
    text += lower(m);
  }
  for (const char* word : {"certificate", "tls", "ssl", "handshake", "schannel", "revocation", "untrusted"}) {
    if (text.find(word) != std::string::npos) return "tls";
  }
  if (error.connect || text.find("dns") != std::string::npos || text.find("lookup") != std::string::npos) {
    return "dns/connect";
  }
  if (error.body) return "body";
  return "request";
}

struct HttpClient::Impl {
  CURL* curl = nullptr;
  Limits limits{};
  ~Impl() {
    // A handle exists only if the library was loaded, so the table cannot be null here.
    if (curl) kv::updates::curl()->easy_cleanup(curl);
  }
};

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::~HttpClient() = default;

// On each failure below, the handle already made is released with the Impl that owns it.
std::unique_ptr<HttpClient> HttpClient::create(const Origin& origin, Limits limits) {
  const Curl* api = curl();
  if (!api) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->limits = limits;
  impl->curl = api->easy_init();
  if (!impl->curl) return nullptr;
  CURL* c = impl->curl;
  auto set = api->easy_setopt;
  // The option call is variadic, so numbers must be passed as long. NOSIGNAL keeps libcurl from
  // using signals for its timeouts, which would not suit a program with several threads.
  bool ok = set(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK && set(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            set(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count())) == CURLE_OK &&
            // Only the origin's own scheme: https, or http for a loopback test server.
            set(c, CURLOPT_PROTOCOLS_STR, origin.text.starts_with("https:") ? "https" : "http") == CURLE_OK &&
            set(c, CURLOPT_BUFFERSIZE, 65536L) == CURLE_OK &&
            set(c, CURLOPT_OPENSOCKETFUNCTION, &open_socket) == CURLE_OK;
  // The system's proxy settings (the proxy environment) apply, except to this machine itself.
  if (ok && origin.loopback) ok = set(c, CURLOPT_PROXY, "") == CURLE_OK;
  if (!ok) return nullptr;
  return std::unique_ptr<HttpClient>(new HttpClient(std::move(impl)));
}

namespace {

// Holds pointers to the caller's functions, not copies, so it is valid only while the get call
// that built it runs.
struct Transfer {
  CURL* curl;
  const std::function<bool(const ResponseHead&)>* on_head;
  const std::function<bool(std::string_view)>* on_chunk;
  Exchange exchange;
};

// Called by libcurl for each header line. Returning the full size continues the transfer;
// returning 0 aborts it.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t total = size * count;
  std::string_view line(data, total);
  // Trailers after the body change nothing about the head that was judged.
  if (t.exchange.head_received) return total;
  if (line.size() >= 5 && lower(line.substr(0, 5)) == "http/") {
    // A new header block (an interim answer may come before the final one).
    t.exchange.head = ResponseHead{};
    return total;
  }
  // The blank line closes a header block, so the status and length are asked for only now.
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl()->easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    // An interim answer such as 100 is passed over; the final block follows and starts with a
    // fresh head.
    if (status < 200) return total;
    t.exchange.head.status = status;
    // libcurl gives -1 when the server sent no length, and content_length then stays empty.
    curl_off_t length = -1;
    if (curl()->easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
      t.exchange.head.content_length = static_cast<std::uint64_t>(length);
    }
    t.exchange.head_received = true;
    if (!(*t.on_head)(t.exchange.head)) {
      // Marks the abort as wanted, so that get does not report it as a transport error.
      t.exchange.stopped = true;
      return 0;
    }
    return total;
  }
  std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    // Only the presence of the header is noted; its value is not read.
    if (lower(name) == "retry-after") t.exchange.head.retry_after = true;
  }
  return total;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t total = size * count;
  // Body bytes that arrive before a final head also stop the transfer.
  if (!t.exchange.head_received || !(*t.on_chunk)(std::string_view(data, total))) {
    t.exchange.stopped = true;
    return 0;
  }
  return total;
}

// The detail text of this transfer comes before libcurl's general text for the code. The body flag
// is set for any failure after the head arrived, so a timeout in the body carries both flags.
TransportError transport_error(CURLcode code, const char* detail, bool head_received) {
  TransportError e;
  e.timeout = code == CURLE_OPERATION_TIMEDOUT;
  e.redirect = code == CURLE_TOO_MANY_REDIRECTS;
  e.connect =
      code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT;
  e.body = head_received || code == CURLE_PARTIAL_FILE || code == CURLE_BAD_CONTENT_ENCODING;
  if (detail && *detail) e.messages.emplace_back(detail);
  e.messages.emplace_back(curl()->easy_strerror(code));
  return e;
}

}  // namespace

// The same handle serves every call, so calls on one client must not overlap.
Exchange HttpClient::get(const std::string& url, std::chrono::milliseconds timeout,
                         const std::function<bool(const ResponseHead&)>& on_head,
                         const std::function<bool(std::string_view)>& on_chunk) {
  const Curl* api = curl();
  auto set = api->easy_setopt;
  CURL* c = impl_->curl;
  // The handle is given the addresses of this record and of the detail buffer. Both end with this
  // call, which is why the options are cleared again after the transfer.
  Transfer t{c, &on_head, &on_chunk, {}};
  char detail[CURL_ERROR_SIZE] = {};
  // The shorter limit wins: a 60 s timeout under a 30 s exchange limit gives 30 s.
  long limit = static_cast<long>(std::min(timeout, impl_->limits.exchange).count());
  bool ok = set(c, CURLOPT_URL, url.c_str()) == CURLE_OK && set(c, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
            set(c, CURLOPT_TIMEOUT_MS, limit) == CURLE_OK && set(c, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK &&
            set(c, CURLOPT_HEADERDATA, &t) == CURLE_OK && set(c, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
            set(c, CURLOPT_WRITEDATA, &t) == CURLE_OK && set(c, CURLOPT_ERRORBUFFER, detail) == CURLE_OK;
  // If an option could not be set, nothing is sent and the failure is reported like any other
  // transport error.
  CURLcode code = ok ? api->easy_perform(c) : CURLE_FAILED_INIT;
  set(c, CURLOPT_ERRORBUFFER, nullptr);
  set(c, CURLOPT_HEADERDATA, nullptr);
  set(c, CURLOPT_WRITEDATA, nullptr);
  if (code != CURLE_OK && !t.exchange.stopped) {
    t.exchange.error = transport_error(code, detail, t.exchange.head_received);
  }
  return std::move(t.exchange);
}

}  // namespace kv::updates
