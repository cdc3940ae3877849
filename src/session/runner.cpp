#include "session/runner.hpp"

#include "core/text.hpp"
#include "core/threads.hpp"
#include "session/trace.hpp"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

namespace kv::session {
namespace {

using Clock = std::chrono::steady_clock;

long long whole_ms(Clock::duration d) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return ms < 0 ? 0 : ms;
}

// Reads to the end, handing each chunk to `keep`, which answers false once past its cap.
Status drain(int fd, const std::function<bool(const char*, std::size_t)>& keep) {
  char buffer[kPipeChunk];
  bool too_large = false;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) break;
      return Error{"connector_output_failed"};
    }
    if (!too_large && !keep(buffer, static_cast<std::size_t>(n))) too_large = true;
  }
  if (too_large) return Error{"connector_output_too_large"};
  return {};
}

// Runs `f` on a detached thread of its own; the future carries its result.
template <class F>
auto start_reader(const char* name, F f) -> std::future<std::invoke_result_t<F>> {
  auto task = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::move(f));
  auto result = task->get_future();
  std::thread([task, name] {
    core::set_thread_name(name);
    (*task)();
  }).detach();
  return result;
}

}  // namespace

Result<std::string> read_stdout_to_end(UniqueFd pipe, std::size_t cap) {
  std::string kept;
  Status status = drain(pipe.get(), [&](const char* data, std::size_t n) {
    if (kept.size() + n > cap) return false;
    kept.append(data, n);
    return true;
  });
  if (!status) return Error{status.error()};
  return kept;
}

Status read_stderr_to_end(UniqueFd pipe) {
  std::size_t counted = 0;
  return drain(pipe.get(), [&](const char*, std::size_t n) {
    if (counted + n > kStderrCap) return false;
    counted += n;
    return true;
  });
}

std::string connector_label(const ConnectorCommand& command) {
  const auto& args = command.args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!text::is_valid_utf8(a)) continue;
    if (a.size() < 3 || a.compare(a.size() - 3, 3, ".py") != 0) continue;
    std::string name = std::filesystem::path(a).filename().native();
    if (name.empty()) name = "connector";
    if (i + 1 < args.size() && (args[i + 1] == "switch" || args[i + 1] == "accounts")) name += " " + args[i + 1];
    return name;
  }
  return "connector";
}

namespace {

// Traced runs write their start, end and kill lines and wait for both readers after a kill; the
// read session's run writes nothing and leaves its readers to end with the pipes.
Result<ConnectorOutput> run_child(const ConnectorCommand& command, std::chrono::milliseconds timeout,
                                  std::size_t output_cap, bool traced) {
  const std::string label = traced ? connector_label(command) : std::string();
  auto trace = [traced](const std::string& message) {
    if (traced) mt5_trace(message);
  };
  auto spawned =
      ChildProcess::spawn(command, ChildStreams{.pipe_stdin = false, .pipe_stdout = true, .pipe_stderr = true});
  if (!spawned) return Error{spawned.error()};
  ChildProcess& child = *spawned;
  const std::string pid = std::to_string(child.pid());
  trace("start " + label + " pid=" + pid);

  UniqueFd out = child.take_stdout();
  if (!out) return Error{"connector_stdout_missing"};
  UniqueFd err = child.take_stderr();
  if (!err) return Error{"connector_stderr_missing"};
  std::future<Result<std::string>> out_reader;
  std::future<Status> err_reader;
  try {
    out_reader = start_reader("mt5-conn-out", [fd = std::make_shared<UniqueFd>(std::move(out)), output_cap] {
      return read_stdout_to_end(std::move(*fd), output_cap);
    });
    err_reader = start_reader("mt5-conn-err", [fd = std::make_shared<UniqueFd>(std::move(err))] {
      return read_stderr_to_end(std::move(*fd));
    });
  } catch (const std::system_error&) {
    // No thread to drain a pipe: the run is abandoned and the child killed with it. The child did
    // start, so this must not read as a start failure: an order script may already have acted.
    return Error{"connector_output_failed"};
  }

  const auto start = Clock::now();
  for (;;) {
    switch (child.poll()) {
      case ChildProcess::State::failed:
        // A child we can no longer watch is not left running behind us.
        child.kill();
        child.wait();
        return Error{"connector_wait_failed"};
      case ChildProcess::State::ended: {
        Result<std::string> output = Error{"connector_output_failed"};
        try {
          output = out_reader.get();
        } catch (...) {
          return Error{"connector_output_failed"};
        }
        if (!output) return Error{output.error()};
        try {
          (void)err_reader.get();
        } catch (...) {
        }
        trace("end " + label + " pid=" + pid + " code=Some(" + std::to_string(child.exit_code()) + ") after " +
              std::to_string(whole_ms(Clock::now() - start)) + " ms");
        return ConnectorOutput{child.exit_code(), std::move(*output)};
      }
      case ChildProcess::State::running:
        break;
    }
    if (Clock::now() - start > timeout) {
      child.kill();
      child.wait();
      if (traced) {
        out_reader.wait();
        err_reader.wait();
      }
      trace("killed " + label + " pid=" + pid + " after " + std::to_string(whole_ms(Clock::now() - start)) + " ms");
      return Error{"connector_timeout"};
    }
    std::this_thread::sleep_for(kRunnerPoll);
  }
}

}  // namespace

Result<ConnectorOutput> run_connector(const ConnectorCommand& command, std::chrono::milliseconds timeout,
                                      std::size_t output_cap) {
  return run_child(command, timeout, output_cap, true);
}

Result<ConnectorOutput> run_connector_untraced(const ConnectorCommand& command, std::chrono::milliseconds timeout,
                                               std::size_t output_cap) {
  return run_child(command, timeout, output_cap, false);
}

}  // namespace kv::session
