// Process entry of the desktop program: start-up, the wipe, single instance, the shell and its
// event loop.
#include "core/threads.hpp"
#include "lib/app.hpp"
#include "lib/dispatcher.hpp"
#include "lib/local_cleanup.hpp"
#include "lib/startup.hpp"
#include "platform/linux/gtk_dialogs.hpp"
#include "platform/linux/gtk_shell.hpp"
#include "platform/paths.hpp"
#include "protocol/single_instance.hpp"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <system_error>

namespace {

namespace gtk = kv::platform::gtk;
using kv::lib::AppDescription;

constexpr std::size_t kStartupStack = 8 * 1024 * 1024;

struct Startup {
  std::optional<AppDescription> description;
};

void* assemble(void* data) {
  kv::core::set_thread_name("app-description");
  try {
    static_cast<Startup*>(data)->description = kv::lib::assemble_description();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrelvane: the application description could not be assembled: %s\n", e.what());
    std::abort();
  }
  return nullptr;
}

// The description is assembled on a short-lived thread with a large stack, joined at once.
AppDescription describe() {
  Startup startup;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStartupStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, assemble, &startup);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::abort();
  }
  pthread_join(thread, nullptr);
  return std::move(*startup.description);
}

// Decodes the windows' icon from the embedded files on a short-lived thread, begun once the
// display is open (opening it changes the environment, which the decoder reads), so that it
// runs while the web view starts; the first window takes it. Decoded in place when no thread
// can be had.
std::function<std::optional<kv::lib::WindowIcon>()> window_icon_decoding(const kv::lib::AssetTable* assets) {
  auto decode = [assets] { return kv::lib::load_default_window_icon(*assets, kv::lib::kWindowIconSize); };
  try {
    auto pending = std::async(std::launch::async, [decode] {
                     kv::core::set_thread_name("window-icon");
                     return decode();
                   }).share();
    return [pending] { return pending.get(); };
  } catch (const std::system_error&) {
    return decode;
  }
}

[[noreturn]] void build_failed(const std::string& error) {
  std::fprintf(stderr, "kestrelvane: building the application failed: %s\n", error.c_str());
  std::abort();
}

// Whether WebDriver may drive this run: only builds made for testing let it in, and only when asked.
bool automation_requested(const std::vector<std::string>& args) {
#ifdef KV_ALLOW_AUTOMATION
  return args.size() > 1 && std::find(args.begin() + 1, args.end(), "--automation") != args.end();
#else
  (void)args;
  return false;
#endif
}

// The web view serves a remote inspector, through which anyone who reaches its port can run
// script in the page, whenever these variables name an address. Only an automated run keeps them.
// Called while this is the only thread, before anything reads the environment.
void close_remote_inspection(bool automation) {
  if (automation) return;
  ::unsetenv("WEBKIT_INSPECTOR_SERVER");
  ::unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

int run(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  const bool automation = automation_requested(args);
  close_remote_inspection(automation);
  AppDescription description = describe();

  if (kv::lib::is_wipe_command_line(args)) {
    std::string error;
    if (!gtk::GtkShell::open_display(&error)) {
      // Without a display nobody can confirm, so nothing is touched.
      std::fprintf(stderr, "%s: %s; nothing was removed\n", kv::lib::kCleanupCaption, error.c_str());
      return 0;
    }
    gtk::GtkDialogs dialogs;
    kv::lib::clear_local_data(description.identifier, dialogs, kv::lib::system_cleanup_environment());
    return 0;
  }

  std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  auto acquired = kv::protocol::acquire_single_instance(rest);
  if (std::holds_alternative<kv::protocol::OtherInstance>(acquired)) return 0;
  if (auto* failed = std::get_if<kv::protocol::MutexFailed>(&acquired)) {
    std::fprintf(stderr, "Kestrelvane single-instance initialization failed: %s\n", failed->error.c_str());
    return 0;
  }
  auto primary =
      std::make_shared<kv::protocol::PrimaryInstance>(std::move(std::get<kv::protocol::PrimaryInstance>(acquired)));

  // As per-user application data should be, the two folders are the user's alone; what the
  // program keeps inside follows. Whoever writes there reports its own failure.
  kv::platform::make_private_dir(kv::platform::roaming_root(description.identifier));
  kv::platform::make_private_dir(kv::platform::local_root(description.identifier));

  std::string error;
  if (!gtk::GtkShell::open_display(&error)) build_failed(error);

  kv::workspace_commands::WorkspaceState workspace;
  kv::updates::Updates updates;
  std::optional<kv::lib::App> app;

  gtk::ShellConfig config;
  config.setup = [primary](std::shared_ptr<kv::platform::Shell> shell) {
    kv::protocol::start_protocol_listener(std::move(*primary), std::move(shell));
  };
  config.window_events = [](kv::platform::Shell& shell, const std::string& label, kv::platform::WindowEvent event) {
    kv::lib::exit_on_main_close(shell, label, event);
  };
  config.handler = [&app](kv::platform::CommandCall call) { return kv::lib::invoke_handler(*app, std::move(call)); };
  config.permissions = description.permissions;
  config.app_info = {{"name", description.product_name},
                     {"version", description.version_text},
                     {"identifier", description.identifier}};
  const kv::lib::AssetTable* assets = description.assets;
  config.asset = [assets](std::string_view key) { return assets->lookup(key); };
  config.asset_keys = [assets] { return assets->keys(); };
  config.main_window = description.main_window;
  config.page_window = kv::lib::page_window("", "");
  config.icon = window_icon_decoding(assets);
  auto local = kv::platform::local_root(description.identifier);
  config.data_dir = local / "webview" / "data";
  config.cache_dir = local / "webview" / "cache";
  config.automation = automation;

  auto shell = gtk::GtkShell::build(std::move(config), &error);
  if (!shell) build_failed(error);
  app.emplace(kv::lib::App{description, *shell, workspace, updates});

  int code = shell->run([](kv::platform::RunEvent event) { kv::lib::on_run_event(event); });
  // The hand-off thread and command tasks still running are not waited for.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe (standard error read by nobody, a child gone) is an error to handle, never the
  // end of the program; children start with default signal handling.
  std::signal(SIGPIPE, SIG_IGN);
  return run(argc, argv);
}
