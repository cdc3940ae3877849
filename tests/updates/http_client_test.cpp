// The updater's HTTP client as other parts of the program see it while a transfer runs.
#include "updates/http.hpp"
#include "updates/loopback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace kv::updates {
namespace {

using namespace std::chrono_literals;

// The descriptors of this process connected to 127.0.0.1:`port`, with whether each closes on exec.
std::vector<bool> connections_to(int port) {
  std::vector<bool> close_on_exec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = std::stoi(entry.path().filename().string());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET) continue;
    if (ntohs(peer.sin_port) != port) continue;
    close_on_exec.push_back((::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
  }
  return close_on_exec;
}

TEST(HttpClient, ItsConnectionIsNotInheritedByChildProcesses) {
  test::LoopbackServer server;
  test::HttpReply reply;
  reply.body = "manifest";
  server.route("/feed", {reply});
  const int port = std::stoi(server.origin().substr(server.origin().rfind(':') + 1));
  auto client = HttpClient::create(*parse_origin(server.origin()), {5s, 10s});
  ASSERT_TRUE(client);

  std::vector<bool> seen;
  auto exchange = client->get(
      server.origin() + "/feed", 10s,
      [&](const ResponseHead&) {
        seen = connections_to(port);  // the connection is open while its head is judged
        return true;
      },
      [](std::string_view) { return true; });
  ASSERT_TRUE(exchange.head_received);
  EXPECT_EQ(seen, std::vector<bool>{true});
}

}  // namespace
}  // namespace kv::updates
