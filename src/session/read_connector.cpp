#include "session/read_connector.hpp"

#include "core/exit_work.hpp"
#include "core/threads.hpp"
#include "session/channel.hpp"
#include "session/child_process.hpp"
#include "session/handoff.hpp"
#include "session/runner.hpp"
#include "session/trace.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <variant>

namespace kv::session {

using json::Json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::chrono::milliseconds kLineWaitSlice{50};
constexpr std::chrono::milliseconds kShutdownPoll{10};

// What the stdout line reader hands to the worker.
struct LineEvent {
  enum class Kind { line, end, error };
  Kind kind;
  std::string bytes;  // the line with its line feed, or the error code
};

// The unbounded queue from the stdout line reader to the worker. The worker's wait also watches
// the connector's output, which wakes it together with the reader: the line is then due within
// microseconds and the worker spins for it instead of waiting for a second wake-up.
class LineQueue {
 public:
  enum class Wait { item, timeout, closed };

  // False once the worker no longer receives; the line is then dropped.
  bool send(LineEvent event) {
    bool ring;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!receiving_) return false;
      items_.push_back(std::move(event));
      pushed_ns_.store(now_ns(), std::memory_order_relaxed);
      ready_.store(true, std::memory_order_release);
      ring = parked_;
    }
    if (ring) bell_.ring();
    return true;
  }
  // The reader has gone: the worker sees the end once the queue is empty.
  void close_sending() {
    bool ring;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sending_ = false;
      ready_.store(true, std::memory_order_release);
      ring = parked_;
    }
    if (ring) bell_.ring();
  }
  // The worker has gone: what is queued is dropped and the reader stops.
  void close_receiving() {
    std::deque<LineEvent> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    receiving_ = false;
    dropped.swap(items_);
  }

  // Waits at most `limit`. `watch` is the connector's output, or -1; it is set to -1 once it has
  // woken this wait without a line close behind, so that a reply arriving in many pieces is
  // waited for on the queue alone.
  Wait receive_for(Clock::duration limit, std::optional<LineEvent>& out, int& watch) {
    const auto until = Clock::now() + limit;
    std::int64_t woke_ns = 0;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!items_.empty()) {
          out = std::move(items_.front());
          items_.pop_front();
          ready_.store(!items_.empty() || !sending_, std::memory_order_release);
          if (woke_ns != 0)
            spin_.observe(std::chrono::nanoseconds(pushed_ns_.load(std::memory_order_relaxed) - woke_ns));
          return Wait::item;
        }
        if (!sending_) return Wait::closed;
        parked_ = true;
      }
      const auto left = until - Clock::now();
      Doorbell::Woke woke = left > Clock::duration::zero() ? bell_.wait(watch, left) : Doorbell::Woke::timeout;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        parked_ = false;
        if (woke == Doorbell::Woke::timeout && items_.empty()) return sending_ ? Wait::timeout : Wait::closed;
      }
      if (woke == Doorbell::Woke::watched) {
        woke_ns = now_ns();
        spin_until([this] { return ready_.load(std::memory_order_acquire); }, spin_.budget());
        watch = -1;
      }
    }
  }

 private:
  std::mutex mutex_;
  std::deque<LineEvent> items_;
  bool sending_ = true;
  bool receiving_ = true;
  bool parked_ = false;
  std::atomic<bool> ready_{false};  // a line or the end is waiting
  std::atomic<std::int64_t> pushed_ns_{0};
  SpinPolicy spin_{std::chrono::microseconds(100)};
  Doorbell bell_;
};

// The reader's end of its queue: the queue's end is sent however the reader stops.
class LineSender {
 public:
  explicit LineSender(std::shared_ptr<LineQueue> queue) : queue_(std::move(queue)) {}
  LineSender(LineSender&&) noexcept = default;
  LineSender& operator=(LineSender&&) = delete;
  ~LineSender() {
    if (queue_) queue_->close_sending();
  }
  bool send(LineEvent event) { return queue_->send(std::move(event)); }

 private:
  std::shared_ptr<LineQueue> queue_;
};

// Documents that reply lines are read into and handed on with them; each comes back once the
// answer's writer lets go of it, so that its buffers serve the next line.
class DocumentPool : public std::enable_shared_from_this<DocumentPool> {
 public:
  std::shared_ptr<json::Document> take() {
    std::unique_ptr<json::Document> doc;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!spare_.empty()) {
        doc = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!doc) doc = std::make_unique<json::Document>();
    return std::shared_ptr<json::Document>(doc.release(),
                                           [pool = shared_from_this()](json::Document* d) { pool->give_back(d); });
  }

 private:
  static constexpr std::size_t kKept = 4;
  void give_back(json::Document* d) {
    std::unique_ptr<json::Document> doc(d);
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.size() < kKept) spare_.push_back(std::move(doc));
  }
  std::mutex mutex_;
  std::vector<std::unique_ptr<json::Document>> spare_;
};

// What a job answers: the answer object, or the reply line for a job that asked for it.
struct JobAnswer {
  Json value;
  ReplyText text;
};

// Where the worker leaves a job's result for the thread that waits for it. The waiting thread
// parks on its own bell and also watches the connector's output (as the worker last named it),
// so that once its request is written it wakes with the reader and spins for the result instead
// of waiting for a wake-up after the worker's checks.
class ReplySlot {
 public:
  ReplySlot(Doorbell& bell, int output, SpinPolicy& spin) : bell_(bell), watch_(output), spin_(spin) {}

  // The request has been written: its reply is what the output brings next.
  void written() { written_.store(true, std::memory_order_release); }
  void settle(Result<JobAnswer> result) {
    std::lock_guard<std::mutex> lock(mutex_);
    result_.emplace(std::move(result));
    finish();
  }
  // The job went without a result.
  void abandon() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!result_) finish();
  }

  // The result, or nothing when the job went without one.
  std::optional<Result<JobAnswer>> wait() {
    int watch = watch_;
    std::int64_t woke_ns = 0;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (settled_.load(std::memory_order_relaxed)) {
          if (woke_ns != 0) spin_.observe(std::chrono::nanoseconds(settled_ns_ - woke_ns));
          return std::move(result_);
        }
        parked_ = true;
      }
      Doorbell::Woke woke = bell_.wait(watch, std::chrono::nanoseconds(-1));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        parked_ = false;
      }
      if (woke == Doorbell::Woke::watched) {
        // Output for an earlier job, or the reply arriving in pieces: from now on the bell alone.
        if (written_.load(std::memory_order_acquire)) {
          woke_ns = now_ns();
          spin_until([this] { return settled_.load(std::memory_order_acquire); }, spin_.budget());
        }
        watch = -1;
      }
    }
  }

 private:
  // Rung under the lock: the waiter cannot leave, and its bell cannot go, while it is rung.
  void finish() {
    settled_ns_ = now_ns();
    settled_.store(true, std::memory_order_release);
    if (parked_) bell_.ring();
  }

  std::mutex mutex_;
  Doorbell& bell_;
  const int watch_;
  SpinPolicy& spin_;
  std::int64_t settled_ns_ = 0;  // under the lock
  std::optional<Result<JobAnswer>> result_;
  bool parked_ = false;
  std::atomic<bool> written_{false};
  std::atomic<bool> settled_{false};
};

// A job's hold on its slot: a job dropped unanswered abandons it.
class ReplyHandle {
 public:
  explicit ReplyHandle(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}
  ReplyHandle(ReplyHandle&&) noexcept = default;
  ReplyHandle& operator=(ReplyHandle&& other) noexcept {
    if (slot_) slot_->abandon();
    slot_ = std::move(other.slot_);
    return *this;
  }
  ~ReplyHandle() {
    if (slot_) slot_->abandon();
  }
  void written() { slot_->written(); }
  // The result is dropped when nobody waits any more.
  void settle(Result<JobAnswer> result) {
    slot_->settle(std::move(result));
    slot_.reset();
  }

 private:
  std::shared_ptr<ReplySlot> slot_;
};

// The bell of the thread waiting for a read; it lives as long as that thread.
Doorbell& reply_bell() {
  thread_local Doorbell bell;
  return bell;
}

struct ReadJob {
  Json request;
  std::string request_id;
  std::string op;
  Clock::time_point deadline;
  std::size_t output_limit;
  ReplyHandle reply;
  Clock::time_point enqueued;
  bool as_text = false;  // answer with the reply line instead of the answer object
};
struct Shutdown {
  std::chrono::milliseconds timeout;
  std::promise<void> reply;
};
// A request for this terminal is on its way: the worker waits for it awake for a moment.
struct Expect {};
using SessionCommand = std::variant<ReadJob, Shutdown, Expect>;

using CommandChannel = Channel<SessionCommand>;

struct WorkerFlags {
  std::atomic<bool> in_flight{false};
  std::atomic<bool> abort_requested{false};  // set by a stop that finds a job in flight; never cleared
  std::atomic<int> output{-1};               // the running connector's output, for waiting threads to watch
  SpinPolicy answer_spin{std::chrono::microseconds(150)};  // a waiting thread, for the worker's answer
  SpinPolicy expect_spin{std::chrono::microseconds(200)};  // the worker, for an announced request
};

using CommandBuilder = std::function<Result<ConnectorCommand>()>;

// Cuts standard output into lines; the worker never reads the pipe itself, so a child that
// writes much never stalls.
void stdout_line_reader(UniqueFd pipe, LineSender lines, const ChildEnded& ended) {
  using Kind = LineEvent::Kind;
  std::string pending;
  char buffer[kPipeChunk];
  for (;;) {
    ssize_t n = wait_for_pipe(pipe.get(), ended) ? ::read(pipe.get(), buffer, sizeof buffer) : 0;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EPIPE) {
      lines.send({Kind::error, "connector_output_failed"});
      return;
    }
    if (n <= 0) {
      if (!pending.empty() && !lines.send({Kind::line, std::move(pending)})) return;
      lines.send({Kind::end, {}});
      return;
    }
    const char* p = buffer;
    const char* end = buffer + n;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const char* stop = nl ? nl + 1 : end;
      pending.append(p, static_cast<std::size_t>(stop - p));
      p = stop;
      if (pending.size() > kMaxConnectorLine) {
        lines.send({Kind::error, "connector_output_too_large"});
        return;
      }
      if (nl) {
        if (!lines.send({Kind::line, std::move(pending)})) return;
        pending.clear();
      }
    }
  }
}

void block_sigpipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// A write to a connector that has gone leaves a SIGPIPE pending on this thread: take it.
void discard_sigpipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  timespec zero{0, 0};
  while (sigtimedwait(&set, nullptr, &zero) == SIGPIPE) {
  }
}

struct ReadChild {
  std::optional<ChildProcess> process;
  ChildEnded ended = std::make_shared<std::atomic<bool>>(false);
  UniqueFd input;
  std::shared_ptr<LineQueue> lines;
  int output = -1;  // the reader's end of standard output, watched while a reply is awaited
  std::thread out_reader;
  std::thread err_drain;
  pid_t pid = -1;
  ~ReadChild() {
    if (lines) lines->close_receiving();
  }
};

// The worker thread's side of one session: owns the connector child and serves the queue.
class ReadWorker {
 public:
  ReadWorker(std::string terminal_path, CommandBuilder builder, std::shared_ptr<WorkerFlags> flags)
      : terminal_path_(std::move(terminal_path)), builder_(std::move(builder)), flags_(std::move(flags)) {}

  void run(CommandChannel::Receiver commands) {
    block_sigpipe();
    std::int64_t expected_ns = 0;
    while (auto command = commands.receive()) {
      if (std::holds_alternative<Expect>(*command)) {
        if (expected_ns == 0) expected_ns = now_ns();
        spin_until([&commands] { return commands.has_items(); }, flags_->expect_spin.budget());
        continue;
      }
      if (auto* job = std::get_if<ReadJob>(&*command)) {
        if (expected_ns != 0) {
          const auto built = std::chrono::duration_cast<std::chrono::nanoseconds>(job->enqueued.time_since_epoch());
          flags_->expect_spin.observe(std::chrono::nanoseconds(built.count() - expected_ns));
          expected_ns = 0;
        }
        flags_->in_flight = true;
        Result<JobAnswer> result = serve(*job);
        flags_->in_flight = false;
        job->reply.settle(std::move(result));
      } else {
        shutdown(std::get<Shutdown>(*command));
        break;
      }
    }
    // Only when the queue closed without a shutdown.
    stop_child(false);
  }

 private:
  Result<JobAnswer> serve(ReadJob& job) {
    const auto started = Clock::now();
    const auto queued = started - job.enqueued;
    if (started >= job.deadline) {
      stop_child(true);
      return Error{"connector_timeout"};
    }
    if (!child_) {
      if (Status s = start_child(); !s) return Error{s.error()};
      ReplyLine ready = read_line(kReadyLineLimit, job.deadline, "ready", std::nullopt);
      if (ready.kind != ReplyLine::Kind::answer) {
        stop_child(true);
        return Error{ready.code};
      }
    } else {
      switch (child_->process->poll()) {
        case ChildProcess::State::failed:
          stop_child(true);
          return Error{"connector_wait_failed"};
        case ChildProcess::State::ended:
          stop_child(true);
          return Error{"connector_failed"};
        case ChildProcess::State::running:
          break;
      }
    }

    const auto trip_start = Clock::now();
    if (Status written = write_line(json::dump(job.request), job.deadline); !written) {
      stop_child(true);
      return Error{written.error()};
    }
    job.reply.written();
    AwaitedLine awaited = await_line(job.deadline);
    if (!awaited.failure.empty()) {
      stop_child(true);
      return Error{awaited.failure};
    }
    // A job answered with its line has the line checked where it lies; else it is read into the
    // answer object.
    CheckedLine checked;
    ReplyLine reply;
    std::shared_ptr<json::Document> document;
    if (job.as_text) {
      // A short line is read into a document of its own, handed on with it to the answer's writer.
      if (awaited.line.size() <= kHandedDocumentBytes) document = documents_->take();
      checked = check_reply_text(awaited.line, job.output_limit, job.op, job.request_id, document.get());
    } else {
      reply = check_reply_line(awaited.line, job.output_limit, job.op, job.request_id);
      checked.kind = reply.kind;
      checked.code = reply.code;
    }
    if (checked.kind == ReplyLine::Kind::fatal) {
      stop_child(true);
      return Error{checked.code};
    }
    if (checked.kind == ReplyLine::Kind::refusal) return Error{checked.code};
    const auto trip = Clock::now() - trip_start;
    if (job.as_text) {
      if (!checked.root) document.reset();
      return JobAnswer{Json(), ReplyText{std::move(awaited.line),
                                         reply_timing(queued, trip, checked.serve_ms, checked.read_ms),
                                         std::move(document), checked.root}};
    }
    Json answer = std::move(reply.reply);
    Json timing = read_timing(queued, trip, answer);
    strip_envelope_fields(answer);
    answer["timing"] = std::move(timing);
    return JobAnswer{std::move(answer), {}};
  }

  void shutdown(Shutdown& command) {
    if (child_) {
      const auto deadline = Clock::now() + command.timeout;
      const std::string id = next_request_id();
      Json request = {{"terminalPath", terminal_path_}, {"requestId", id}, {"op", "shutdown"}};
      if (write_line(json::dump(request), deadline)) {
        (void)read_line(kShutdownReplyLimit, deadline, "shutdown", id);
      }
      while (Clock::now() < deadline && child_->process->poll() == ChildProcess::State::running) {
        std::this_thread::sleep_for(kShutdownPoll);
      }
      stop_child(true);
    }
    command.reply.set_value();
  }

  Status start_child() {
    auto command = builder_();
    if (!command) return Error{command.error()};
    auto spawned =
        ChildProcess::spawn(*command, ChildStreams{.pipe_stdin = true, .pipe_stdout = true, .pipe_stderr = true});
    if (!spawned) return Error{spawned.error()};
    // A child without its pipes is killed and reaped as `spawned` goes.
    UniqueFd out = spawned->take_stdout();
    if (!out) return Error{"connector_stdout_missing"};
    UniqueFd err = spawned->take_stderr();
    if (!err) return Error{"connector_stderr_missing"};
    UniqueFd in = spawned->take_stdin();
    if (!in) return Error{"connector_stdin_missing"};
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) | O_NONBLOCK);

    child_.emplace();
    child_->pid = spawned->pid();
    child_->process.emplace(std::move(*spawned));
    child_->input = std::move(in);
    child_->lines = std::make_shared<LineQueue>();
    child_->output = out.get();
    flags_->output.store(child_->output, std::memory_order_relaxed);
    try {
      child_->out_reader =
          std::thread([fd = std::move(out), lines = LineSender(child_->lines), ended = child_->ended]() mutable {
            core::set_thread_name("mt5-read-out");
            stdout_line_reader(std::move(fd), std::move(lines), ended);
          });
      child_->err_drain = std::thread([fd = std::move(err), ended = child_->ended]() mutable {
        core::set_thread_name("mt5-read-err");
        (void)read_stderr_to_end(std::move(fd), ended);
      });
    } catch (const std::system_error&) {
      stop_child(false);
      return Error{"connector_start_failed"};
    }
    mt5_trace("start read_connector pid=" + std::to_string(child_->pid));
    return {};
  }

  void stop_child(bool trace) {
    if (!child_) return;
    ReadChild& c = *child_;
    flags_->output.store(-1, std::memory_order_relaxed);
    c.input.reset();
    c.process->kill();
    c.process->wait();
    c.ended->store(true);
    if (c.out_reader.joinable()) c.out_reader.join();
    if (c.err_drain.joinable()) c.err_drain.join();
    const pid_t pid = c.pid;
    child_.reset();
    if (trace) mt5_trace("end read_connector pid=" + std::to_string(pid));
  }

  Status write_line(std::string line, Clock::time_point deadline) {
    if (!child_ || !child_->input) return Error{"connector_stdin_missing"};
    line.push_back('\n');
    const int fd = child_->input.get();
    std::size_t done = 0;
    while (done < line.size()) {
      const auto now = Clock::now();
      if (now >= deadline) return Error{"connector_timeout"};
      ssize_t n = ::write(fd, line.data() + done, line.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        if (flags_->abort_requested) return Error{"connector_failed"};
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(std::min(left, kLineWaitSlice).count()));
        continue;
      }
      if (n < 0 && errno == EPIPE) discard_sigpipe();
      return Error{"connector_failed"};
    }
    return {};
  }

  // The next line from the connector, or the code of a transport failure (always fatal).
  struct AwaitedLine {
    std::string line;
    std::string failure;
  };
  AwaitedLine await_line(Clock::time_point deadline) {
    auto fatal = [](std::string code) { return AwaitedLine{{}, std::move(code)}; };
    int watch = child_->output;
    for (;;) {
      const auto now = Clock::now();
      if (now >= deadline) return fatal("connector_timeout");
      std::optional<LineEvent> event;
      auto waited = child_->lines->receive_for(std::min<Clock::duration>(kLineWaitSlice, deadline - now), event, watch);
      if (waited == LineQueue::Wait::item) {
        switch (event->kind) {
          case LineEvent::Kind::error:
            return fatal(std::move(event->bytes));
          case LineEvent::Kind::end:
            return fatal("connector_failed");
          case LineEvent::Kind::line:
            return AwaitedLine{std::move(event->bytes), {}};
        }
      }
      if (waited == LineQueue::Wait::closed || flags_->abort_requested) return fatal("connector_failed");
      // A connector that ended is done writing, whoever else still holds its output.
      if (waited == LineQueue::Wait::timeout && child_->process->poll() == ChildProcess::State::ended) {
        child_->ended->store(true);
      }
    }
  }

  ReplyLine read_line(std::size_t limit, Clock::time_point deadline, std::string_view op,
                      const std::optional<std::string>& request_id) {
    AwaitedLine awaited = await_line(deadline);
    if (!awaited.failure.empty()) return ReplyLine{ReplyLine::Kind::fatal, Json(), std::move(awaited.failure)};
    return check_reply_line(awaited.line, limit, op, request_id);
  }

  std::string terminal_path_;
  CommandBuilder builder_;
  std::shared_ptr<WorkerFlags> flags_;
  std::optional<ReadChild> child_;
  std::shared_ptr<DocumentPool> documents_ = std::make_shared<DocumentPool>();
};

struct ReadConnectorWorker {
  std::uint64_t id = 0;
  CommandChannel::Sender commands;
  std::thread thread;
  std::shared_ptr<WorkerFlags> flags;
  ~ReadConnectorWorker() {
    // Only a worker left in a session whose lock failed gets here unjoined; it ends by itself
    // once its queue closes.
    if (thread.joinable()) thread.detach();
  }
};

std::shared_ptr<ReadConnectorWorker> start_worker(const std::string& terminal_path, const CommandBuilder& builder) {
  static std::atomic<std::uint64_t> next_id{1};
  auto [commands_in, commands_out] = CommandChannel::make();
  auto worker = std::make_shared<ReadConnectorWorker>();
  worker->id = next_id.fetch_add(1);
  worker->commands = std::move(commands_in);
  worker->flags = std::make_shared<WorkerFlags>();
  try {
    worker->thread =
        std::thread([terminal_path, builder, flags = worker->flags, commands = std::move(commands_out)]() mutable {
          core::set_thread_name("mt5-read-conn");
          ReadWorker(terminal_path, builder, flags).run(std::move(commands));
        });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return worker;
}

}  // namespace

class SessionHandle {
 public:
  std::string terminal_path;
  CommandBuilder command_builder;
  core::StickyMutex<std::shared_ptr<ReadConnectorWorker>> worker;
};

namespace {

void stop_session_handle(SessionHandle& handle, const RegistryOptions& options) {
  std::shared_ptr<ReadConnectorWorker> worker;
  {
    auto slot = handle.worker.lock();
    if (!slot) return;
    worker = std::move(**slot);
    (**slot).reset();
  }
  if (!worker) return;
  if (worker->flags->in_flight) worker->flags->abort_requested = true;
  std::promise<void> ack;
  auto acknowledged = ack.get_future();
  if (worker->commands.send(Shutdown{options.shutdown_deadline, std::move(ack)})) {
    acknowledged.wait_for(options.shutdown_wait);
  }
  worker->thread.join();
  worker->commands.reset();
}

// Empties the slot after its worker ended without answering, but only while the slot still holds
// that worker: a request may already have started a fresh one there.
void discard_read_worker(SessionHandle& handle, std::uint64_t worker_id) {
  std::shared_ptr<ReadConnectorWorker> worker;
  {
    auto slot = handle.worker.lock();
    if (!slot) return;
    if (!**slot || (**slot)->id != worker_id) return;
    worker = std::move(**slot);
    (**slot).reset();
  }
  worker->commands.reset();
  worker->thread.join();
}

}  // namespace

SessionRegistry::SessionRegistry(RegistryOptions options) : options_(std::move(options)) {}

SessionRegistry::~SessionRegistry() {
  stop_all();
}

struct SessionRegistry::Answered {
  JobAnswer answer;
};

Result<Json> SessionRegistry::read_connector_request(const std::string& terminal_path, std::string_view op,
                                                     Json params, std::size_t output_limit) {
  auto answered = request(terminal_path, op, std::move(params), output_limit, false);
  if (!answered) return Error{answered.error()};
  return std::move(answered->answer.value);
}

Result<ReplyText> SessionRegistry::read_connector_reply(const std::string& terminal_path, std::string_view op,
                                                        Json params, std::size_t output_limit) {
  auto answered = request(terminal_path, op, std::move(params), output_limit, true);
  if (!answered) return Error{answered.error()};
  return std::move(answered->answer.text);
}

Result<SessionRegistry::Answered> SessionRegistry::request(const std::string& terminal_path, std::string_view op,
                                                           Json params, std::size_t output_limit, bool as_text) {
  auto script = find_connector_script(options_.resources(), kReadConnectorScript);
  if (!script) return Error{script.error()};

  std::shared_ptr<SessionHandle> handle;
  {
    auto sessions = sessions_.lock();
    if (!sessions) return Error{"session_lock_failed"};
    auto& map = **sessions;
    auto it = map.find(terminal_path);
    if (it == map.end()) {
      handle = std::make_shared<SessionHandle>();
      handle->terminal_path = terminal_path;
      handle->command_builder = [resources = options_.resources, script = std::filesystem::path(*script),
                                 terminal_path]() -> Result<ConnectorCommand> {
        auto command = python_command(resources(), script);
        if (command) command->args.push_back(terminal_path);
        return command;
      };
      map.emplace(terminal_path, handle);
    } else {
      handle = it->second;
    }
  }

  if (!is_read_op(op) || !params.is_object()) return Error{"request_invalid"};
  std::string request_id = next_request_id();
  Json request = build_connector_request(std::move(params), terminal_path, request_id, op);
  const auto enqueued = Clock::now();
  const auto deadline = enqueued + options_.read_deadline;

  CommandChannel::Sender sender;
  std::uint64_t worker_id = 0;
  int output = -1;
  std::shared_ptr<WorkerFlags> flags;
  {
    auto slot = handle->worker.lock();
    if (!slot) return Error{"session_lock_failed"};
    if (!**slot) {
      auto worker = start_worker(handle->terminal_path, handle->command_builder);
      if (!worker) return Error{"connector_start_failed"};
      **slot = std::move(worker);
    }
    sender = (**slot)->commands;
    worker_id = (**slot)->id;
    flags = (**slot)->flags;
    output = flags->output.load(std::memory_order_relaxed);
  }

  if (options_.before_send) options_.before_send();
  auto slot = std::make_shared<ReplySlot>(reply_bell(), output, flags->answer_spin);
  const std::string queued_id = options_.after_send ? request_id : std::string();
  bool sent = sender.send(ReadJob{std::move(request), std::move(request_id), std::string(op), deadline, output_limit,
                                  ReplyHandle(slot), enqueued, as_text});
  sender.reset();
  if (!sent) {
    discard_read_worker(*handle, worker_id);
    return Error{"connector_failed"};
  }
  if (options_.after_send) options_.after_send(queued_id);
  if (auto result = slot->wait()) {
    if (!*result) return Error{result->error()};
    return Answered{std::move(**result)};
  }
  // The worker ended before it answered this job.
  discard_read_worker(*handle, worker_id);
  return Error{"connector_failed"};
}

std::shared_ptr<SessionHandle> SessionRegistry::find_session(const std::string& terminal_path) {
  auto sessions = sessions_.lock();
  if (!sessions) return nullptr;
  auto it = (*sessions)->find(terminal_path);
  return it == (*sessions)->end() ? nullptr : it->second;
}

void SessionRegistry::expect_request(const std::string& terminal_path) {
  auto handle = find_session(terminal_path);
  if (!handle) return;
  CommandChannel::Sender sender;
  {
    auto slot = handle->worker.lock();
    if (!slot || !**slot) return;
    sender = (**slot)->commands;
  }
  sender.send(Expect{});
}

void SessionRegistry::stop_read_connector(const std::string& terminal_path) {
  if (auto handle = find_session(terminal_path)) stop_session_handle(*handle, options_);
}

void SessionRegistry::stop_all() {
  std::map<std::string, std::shared_ptr<SessionHandle>> taken;
  {
    auto sessions = sessions_.lock();
    if (!sessions) return;
    taken.swap(**sessions);
  }
  for (auto& [path, handle] : taken) {
    stop_session_handle(*handle, options_);
    handle.reset();
  }
}

void SessionRegistry::fail_lock() {
  sessions_.lock_ignoring_failure().mark_failed();
}

SessionRegistry& session_registry() {
  // Never destroyed (blocking-pool threads may still send requests while the process ends); its
  // sessions are stopped by the exit work instead.
  static SessionRegistry* registry = [] {
    SessionRegistry* r = std::make_unique<SessionRegistry>().release();
    core::add_exit_work([r] { r->stop_all(); });
    return r;
  }();
  return *registry;
}

Result<Json> read_connector_request(const std::string& terminal_path, std::string_view op, const Json& params,
                                    std::size_t output_limit) {
  return session_registry().read_connector_request(terminal_path, op, params, output_limit);
}

void stop_read_connector(const std::string& terminal_path) {
  session_registry().stop_read_connector(terminal_path);
}

void stop_all_read_sessions() {
  session_registry().stop_all();
}

}  // namespace kv::session
