// The terminal process: one thread, one poll loop over the local socket in the terminal folder,
// its clients, the signals and the timers of delayed answers.
#include "server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <memory>

#include "control.hpp"
#include "core/json.hpp"
#include "terminal.hpp"

namespace kv::sim {
namespace fs = std::filesystem;

namespace {

// A relative name, so it resolves against the working directory. terminal_main() changes to the
// terminal folder before it binds or connects, and the path stays short enough for sun_path
// however deep that folder lies.
constexpr const char* kSocketName = "terminal.sock";
// Limit on a client's buffered input: 16 * 2^20 = 16777216 bytes. Going over it marks the client
// for closing.
constexpr std::size_t kMaxRequest = 16u << 20;

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Poll timeouts and delayed answers use this clock because a change of the wall clock would hold
// them back or release them early.
std::int64_t mono_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Owns one descriptor, with -1 for none. Copying is deleted because two owners would close the
// same number twice, and the second close could hit a descriptor reused in between.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct Delayed {
  std::int64_t due;  // monotonic ms
  std::string line;
};

// `in` keeps bytes of a request line that has not ended yet, `out` keeps answer bytes the socket
// has not taken, and `delayed` keeps answers in request order. Clients sit in a std::list because
// Fd can be neither copied nor moved.
struct Client {
  Fd fd;
  std::string in;
  std::string out;
  std::deque<Delayed> delayed;
  bool closing = false;
};

// The kernel supplies the peer's user id, so the client cannot state its own. A failed lookup
// counts as a refusal.
bool same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::getuid();
}

// True when a live terminal already answers on the socket.
bool socket_alive() {
  Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, kSocketName, sizeof addr.sun_path - 1);
  // A socket file left behind by a dead process refuses the connection, so the existence of the
  // file alone does not count.
  return ::connect(s.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

// A second start of an already running terminal ends at once, as the real one hands over to the
// running window; a control can keep it alive so that two processes of one folder exist.
int second_instance(ControlFile& control, int sigfd) {
  if (!control.get().second_instance_stays) return 0;
  for (;;) {
    pollfd p{sigfd, POLLIN, 0};
    if (::poll(&p, 1, -1) > 0) {
      signalfd_siginfo info{};
      if (::read(sigfd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) return 0;
    }
  }
}

// One answer is one line, and the newline marks its end. For id 7 a success carries ok true and
// the result; a failure carries ok false and the pair [code, message].
std::string reply_line(const json::Json& id, const CallResult& result) {
  json::Json j;
  j["id"] = id;
  if (const auto* v = std::get_if<json::Json>(&result)) {
    j["ok"] = true;
    j["result"] = *v;
  } else {
    const auto& e = std::get<CallError>(result);
    j["ok"] = false;
    j["error"] = json::Json::array({e.code, e.message});
  }
  return json::dump(j) + "\n";
}

}  // namespace

int terminal_main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  // The three signals are blocked so that their default action does not end the process. They
  // arrive through sigfd instead, which lets the poll loop finish its pass and save.
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &mask, nullptr);
  Fd sigfd(::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK));

  bool portable = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::tolower(c); });
    if (a == "/portable") portable = true;
  }
  std::error_code ec;
  // The folder comes from the executable's own link, so the terminal finds its files whatever
  // directory it was started from.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::fprintf(stderr, "terminal: cannot tell its own folder\n");
    return 1;
  }
  const fs::path folder = exe.parent_path();
  if (::chdir(folder.c_str()) != 0) return 1;
  ControlFile control(folder / "sim-control.json");

  std::string error;
  auto world = load_world(folder / "simulator.json", &error);
  if (!world) {
    std::fprintf(stderr, "terminal: %s (create the folder with kestrelvane-sim init)\n", error.c_str());
    return 1;
  }
  const fs::path data = data_folder(folder, portable);
  if (!prepare_data_folder(folder, data, portable, &error)) {
    std::fprintf(stderr, "terminal: %s\n", error.c_str());
    return 1;
  }
  Fd lock(::open((data / "terminal.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) return second_instance(control, sigfd.fd);
  // The lock lies in the data folder but the socket in the terminal folder, so the lock does not
  // cover a process with another data folder. This test must precede the unlink, which would
  // otherwise take the socket away from a live process.
  if (socket_alive()) return second_instance(control, sigfd.fd);
  ::unlink(kSocketName);

  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, kSocketName, sizeof addr.sun_path - 1);
  // The socket file gets its mode from the umask at bind time, so group and others are shut out
  // here and the old mask returns right after.
  mode_t old = ::umask(0077);
  int bound = ::bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (bound != 0 || ::listen(listener.fd, 64) != 0) {
    std::fprintf(stderr, "terminal: cannot listen on %s: %s\n", (folder / kSocketName).c_str(), std::strerror(errno));
    return 1;
  }

  Terminal terminal(folder, data, portable, std::move(*world));
  std::list<Client> clients;
  std::int64_t next_tick = mono_ms();
  bool running = true;
  while (running) {
    // Rebuilt in each pass in a fixed order: signals at 0, listener at 1, clients from 2 in list
    // order. The client loop below finds its entries by that order.
    std::vector<pollfd> fds;
    fds.push_back({sigfd.fd, POLLIN, 0});
    fds.push_back({listener.fd, POLLIN, 0});
    std::int64_t now = mono_ms();
    std::int64_t wake = next_tick;
    for (auto& c : clients) {
      short ev = POLLIN;
      // POLLOUT is asked for only while bytes wait; an idle socket is nearly always writable and
      // would make poll return at once.
      if (!c.out.empty()) ev |= POLLOUT;
      fds.push_back({c.fd.fd, ev, 0});
      if (!c.delayed.empty()) wake = std::min(wake, c.delayed.front().due);
    }
    // Sleeps until the nearer of the next tick and the first delayed answers. With the tick 400 ms
    // away and an answer due in 120 ms the timeout is 120; an overdue one gives 0.
    int timeout = static_cast<int>(std::clamp<std::int64_t>(wake - now, 0, 1000));
    int n = ::poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) break;

    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      while (::read(sigfd.fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGTERM && control.get().ignore_sigterm) {
          std::fprintf(stderr, "terminal: ignoring SIGTERM\n");
          continue;
        }
        running = false;
      }
    }
    if (fds[1].revents & POLLIN) {
      for (;;) {
        int c = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) break;
        if (!same_user(c)) {
          ::close(c);
          continue;
        }
        clients.emplace_back();
        clients.back().fd.fd = c;
      }
    }
    std::size_t i = 2;
    for (auto& c : clients) {
      // Clients accepted in this pass have no poll entry yet. With two polled clients fds has 4
      // entries, so a new one gets index 4 and counts as having no events.
      short re = i < fds.size() ? fds[i].revents : 0;
      ++i;
      if (re & (POLLIN | POLLHUP | POLLERR)) {
        char buf[65536];
        for (;;) {
          ssize_t r = ::read(c.fd.fd, buf, sizeof buf);
          if (r > 0) {
            c.in.append(buf, static_cast<std::size_t>(r));
            if (c.in.size() > kMaxRequest) c.closing = true;
            continue;
          }
          if (r == 0 || (errno != EAGAIN && errno != EINTR)) c.closing = true;
          break;
        }
        std::size_t pos;
        // One read may bring several requests or part of one. Complete lines are answered in turn,
        // and an unfinished tail stays in the buffer for a later pass.
        while (!c.closing && (pos = c.in.find('\n')) != std::string::npos) {
          std::string line = c.in.substr(0, pos);
          c.in.erase(0, pos + 1);
          const TerminalControl& ctl = control.get();
          if (ctl.hang) continue;
          auto req = json::parse(line);
          if (!req || !req->is_object() || !(*req)["fn"].is_string()) {
            c.closing = true;
            break;
          }
          const std::string fn = (*req)["fn"].get<std::string>();
          CallResult result = terminal.call(fn, (*req)["args"], ctl, now_ms());
          std::string out = reply_line((*req)["id"], result);
          std::int64_t delay = ctl.delay_for(fn);
          // Answers leave in request order. If the first is delayed by 300 ms and the second by 0,
          // the second joins the queue behind it and both go out once the first is due.
          if (delay > 0 || !c.delayed.empty()) {
            c.delayed.push_back({mono_ms() + std::max<std::int64_t>(delay, 0), std::move(out)});
          } else {
            c.out += out;
          }
        }
      }
      while (!c.delayed.empty() && c.delayed.front().due <= mono_ms()) {
        c.out += c.delayed.front().line;
        c.delayed.pop_front();
      }
      while (!c.out.empty()) {
        ssize_t w = ::send(c.fd.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (w > 0) {
          c.out.erase(0, static_cast<std::size_t>(w));
          continue;
        }
        if (w < 0 && (errno == EAGAIN || errno == EINTR)) break;
        c.closing = true;
        break;
      }
    }
    clients.remove_if([](const Client& c) { return c.closing && c.out.empty(); });
    for (auto& c : clients) {
      if (c.closing) c.out.clear();
    }
    clients.remove_if([](const Client& c) { return c.closing; });
    if (mono_ms() >= next_tick) {
      terminal.tick(now_ms());
      next_tick = mono_ms() + 500;
    }
  }
  clients.clear();
  ::unlink(kSocketName);
  if (!terminal.save(&error)) std::fprintf(stderr, "terminal: %s\n", error.c_str());
  return 0;
}

}  // namespace kv::sim
