/*
 * Runs the program's windows on GTK and WebKitGTK: each window is a top-level GTK window around
 * one web view, whose pages come from memory through the kv scheme. A page's calls arrive as
 * script messages, are parsed and go to route_command, which is given the built-in commands of
 * this shell and the configured handler; answers go back through tasks queued on the main loop,
 * events through script calls into the page. The windows map is read and changed without a lock,
 * so other threads come in through post_main. The display must be open before build, and build
 * must succeed before run, which ends by destroying every window and draining the queue.
 */
#include "platform/linux/gtk_shell.hpp"

#include "platform/linux/page_scripts.hpp"
#include "platform/router.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace kv::platform::gtk {

// One window's state. Signal handlers hold it as a bare pointer, and destroy still reads it after
// taking it out of windows_, so a record has to outlive its entry in that map. Once alive is false
// the window and view pointers must no longer be used; show, unminimize and set_focus then answer
// false.
struct GtkShell::Record : Window {
  Record(GtkShell* s, std::string l) : shell(s), label_(std::move(l)) {}
  const std::string& label() const override { return label_; }
  bool show() override {
    if (!alive) return false;
    gtk_widget_show(window);
    return true;
  }
  bool unminimize() override {
    if (!alive) return false;
    gtk_window_deiconify(GTK_WINDOW(window));
    return true;
  }
  bool set_focus() override {
    if (!alive) return false;
    gtk_window_present(GTK_WINDOW(window));
    return true;
  }
  // No check of alive here, since request_close makes it. The page's close handlers get their
  // turn, unlike with a plain gtk_widget_destroy.
  void close() override { shell->request_close(*this); }

  GtkShell* shell;
  std::string label_;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool alive = true;
  bool closing = false;  // a close request waits for the page's close handlers
  // Follows the iconified bit of window-state-event; false until the first such event.
  bool minimized = false;
  int width = 0, height = 0;  // last size told to the page
  // Counted over the window's whole life; a successful reload does not reset it.
  int crashes = 0;
};

namespace {

constexpr const char* kScheme = "kv";
constexpr const char* kOrigin = "kv://app";
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "font-src 'self'; media-src 'self' data: blob:; connect-src 'self'; worker-src 'self' blob:; frame-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'self'";
constexpr int kCloseWaitMs = 3000;  // longest wait for a page's close handlers
// The page's own dark background (its body), shown by the window and the view until the page has
// painted, so that a launch never flashes white.
constexpr GdkRGBA kStartBackground = {11 / 255.0, 13 / 255.0, 19 / 255.0, 1.0};
// The same colour as kStartBackground, in hexadecimal: 11, 13, 19 is 0b, 0d, 13. Change both
// together, or window and view differ until the page paints.
constexpr const char* kStartBackgroundCss = "window { background-color: #0b0d13; }";

// True for an address of the embedded page (scheme kv, host app, nothing else in the authority).
bool app_uri(const char* uri) {
  if (!uri) return false;
  GUri* u = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!u) return false;
  bool ok = g_strcmp0(g_uri_get_scheme(u), kScheme) == 0 && g_strcmp0(g_uri_get_host(u), "app") == 0 &&
            g_uri_get_port(u) == -1 && g_uri_get_userinfo(u) == nullptr;
  g_uri_unref(u);
  return ok;
}

std::string page_address(const std::string& page) {
  return std::string(kOrigin) + (page.empty() || page[0] != '/' ? "/" : "") + page;
}

// Picks the type by the end of the key. The comparison is case-sensitive, so "/a.PNG" gets the
// general binary type. Responses carry nosniff, so a script whose extension is not in the table is
// refused by the view rather than guessed at. No extension here is the tail of another, so the
// order does not matter.
const char* content_type(std::string_view key) {
  struct Type {
    std::string_view ext;
    const char* type;
  };
  static constexpr Type types[] = {{".html", "text/html; charset=utf-8"},
                                   {".js", "text/javascript; charset=utf-8"},
                                   {".mjs", "text/javascript; charset=utf-8"},
                                   {".css", "text/css; charset=utf-8"},
                                   {".json", "application/json"},
                                   {".map", "application/json"},
                                   {".svg", "image/svg+xml"},
                                   {".png", "image/png"},
                                   {".jpg", "image/jpeg"},
                                   {".jpeg", "image/jpeg"},
                                   {".gif", "image/gif"},
                                   {".webp", "image/webp"},
                                   {".ico", "image/x-icon"},
                                   {".woff2", "font/woff2"},
                                   {".woff", "font/woff"},
                                   {".ttf", "font/ttf"},
                                   {".wav", "audio/wav"},
                                   {".mp3", "audio/mpeg"},
                                   {".ogg", "audio/ogg"},
                                   {".wasm", "application/wasm"},
                                   {".txt", "text/plain; charset=utf-8"}};
  for (const auto& t : types)
    if (key.size() >= t.ext.size() && key.substr(key.size() - t.ext.size()) == t.ext) return t.type;
  return "application/octet-stream";
}

// Rounds to whole pixels, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
json::Json point(double x, double y) {
  return {{"x", static_cast<long>(std::lround(x))}, {"y", static_cast<long>(std::lround(y))}};
}

// Device pixels per GTK unit. Never below 1, because callers divide by it; no widget counts as
// scale 1.
int scale_of(GtkWidget* w) {
  int s = w ? gtk_widget_get_scale_factor(w) : 1;
  return s < 1 ? 1 : s;
}

// Returns at once; the outcome comes on the main loop. The reply moves into a heap-held
// shared_ptr, which keeps it alive until the callback has answered and deleted it. With a null
// reply nobody waits and the outcome is dropped.
void launch_default(const std::string& uri, std::shared_ptr<Reply> reply) {
  auto* held = reply ? new std::shared_ptr<Reply>(std::move(reply)) : nullptr;
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        bool ok = g_app_info_launch_default_for_uri_finish(result, &error);
        std::string why = error ? error->message : "";
        if (error) g_error_free(error);
        // Comes after the finish call, not before it, so that the error is released even when
        // nobody waits for the answer.
        if (!data) return;
        auto* r = static_cast<std::shared_ptr<Reply>*>(data);
        if (ok)
          (*r)->resolve(nullptr);
        else
          (*r)->reject("the address could not be opened: " + why);
        delete r;
      },
      held);
}

// stat follows symbolic links, so a link to a folder counts as one; a missing or unreadable path
// counts as none.
bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens a folder in the system's handler for folders; a name that is no longer a folder is left
// alone, since opening it would run its own handler.
void open_folder(const std::string& folder) {
  if (!is_folder(folder)) return;
  if (char* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr)) {
    launch_default(uri, nullptr);
    g_free(uri);
  }
}

// Hands an answer to the page that asked, on the main thread.
class GtkReply : public Reply {
 public:
  // Takes its own references on the reply and the context, because the answer may come long after
  // the message handler has returned. The task queued by send gives them back.
  GtkReply(std::weak_ptr<GtkShell> shell, WebKitScriptMessageReply* reply, JSCContext* context)
      : shell_(std::move(shell)),
        reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  // Keeps the page from waiting forever when a handler drops its reply unanswered. After an answer
  // reply_ is null and nothing is sent. The inner quotes belong to the text, which goes into the
  // envelope as JSON.
  ~GtkReply() override {
    if (reply_) send(false, "\"the command gave no answer\"");
  }

 protected:
  void deliver(bool ok, std::string json_text) override { send(ok, json_text); }

 private:
  // Touches no JavaScript value itself: it only builds the text, and the queued task does the rest
  // on the main thread, so an answer may come from another thread. Emptying reply_ is what tells
  // the destructor that an answer has gone. The destructor's own text, for instance, becomes
  // {"ok":false,"value":"the command gave no answer"}.
  void send(bool ok, const std::string& json_text) {
    WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
    JSCContext* context = std::exchange(context_, nullptr);
    std::string envelope = std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"value\":" + json_text + "}";
    auto task = [reply, context, envelope] {
      JSCValue* value = jsc_value_new_string(context, envelope.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    // After the loop has ended there is no page left to answer.
    if (auto shell = shell_.lock()) shell->post_main(std::move(task));
  }

  std::weak_ptr<GtkShell> shell_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace

// Static functions, since GLib calls plain C function pointers. The last argument is the Record
// for a window's signals and the shell for the scheme, automation and quit handlers. For the
// signal handlers that return a gboolean, TRUE ends the handling and FALSE lets GTK or WebKit go
// on with its default.
struct Callbacks {
  using Record = GtkShell::Record;

  static void scheme(WebKitURISchemeRequest* request, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    GBytes* bytes = nullptr;
    std::string key;
    if (GUri* u = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr)) {
      if (g_strcmp0(g_uri_get_host(u), "app") == 0) {
        key = g_uri_get_path(u);
        if (key.empty() || key == "/") key = "/index.html";
        bytes = shell->page_file(key);
      }
      g_uri_unref(u);
    }
    int status = bytes ? 200 : 404;
    const char* type = bytes ? content_type(key) : "text/plain; charset=utf-8";
    // page_file lends its bytes, while the text for a 404 is new. Taking a reference on the lent
    // ones leaves one to release in either case, so the unref at the end cannot empty the cache.
    bytes = bytes ? g_bytes_ref(bytes) : g_bytes_new_static("Not found", 9);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, status, status == 200 ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(response, type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The headers replace what the response knew, the content type included.
    soup_message_headers_append(headers, "Content-Type", type);
    soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Referrer-Policy", "no-referrer");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // Turns a message of the form {cmd, args} into a CommandCall. Both must be strings, and args is
  // itself JSON text that has to parse to an object. TRUE on every path tells WebKit that the
  // reply is taken care of here, even when the answer comes later.
  static gboolean message(WebKitUserContentManager*, JSCValue* msg, WebKitScriptMessageReply* reply, gpointer data) {
    auto* w = static_cast<Record*>(data);
    GtkShell* shell = w->shell;
    // Only pages of our own origin may call the host.
    if (!w->alive || !app_uri(webkit_web_view_get_uri(w->view))) {
      webkit_script_message_reply_return_error_message(reply, "commands are accepted only from the application");
      return TRUE;
    }
    std::string cmd, args_text;
    bool shaped = jsc_value_is_object(msg);
    if (shaped) {
      JSCValue* c = jsc_value_object_get_property(msg, "cmd");
      JSCValue* a = jsc_value_object_get_property(msg, "args");
      // Checked rather than converted: a missing property would otherwise turn into the text
      // "undefined" and pass as a command name.
      shaped = jsc_value_is_string(c) && jsc_value_is_string(a);
      if (shaped) {
        char* cs = jsc_value_to_string(c);
        char* as = jsc_value_to_string(a);
        cmd = cs;
        args_text = as;
        g_free(cs);
        g_free(as);
      }
      g_object_unref(c);
      g_object_unref(a);
    }
    // Made before the remaining checks, so that from here on each way out answers the page, if
    // need be through the destructor of the reply.
    auto answer = std::make_shared<GtkReply>(shell->weak_from_this(), reply, jsc_value_get_context(msg));
    if (!shaped) {
      answer->reject("a command call needs a name and arguments");
      return TRUE;
    }
    std::string error;
    auto args = json::parse(args_text, {}, &error);
    if (!args) {
      answer->reject("Command " + cmd + " arguments could not be decoded: " + error);
      return TRUE;
    }
    if (!args->is_object()) {
      answer->reject("Command " + cmd + " arguments must be a JSON object");
      return TRUE;
    }
    CommandCall call{cmd, std::move(*args), w->label(), answer};
    // The configured permissions, the built-in commands and the program's own handler meet here.
    // The lambda holds the shell as a bare pointer, so it must be called while the shell lives,
    // and on the main thread, since builtin works on widgets.
    route_command(
        std::move(call), shell->config_.permissions,
        [shell](BuiltinRequest r, std::shared_ptr<Reply> rep) { shell->builtin(std::move(r), rep); },
        shell->config_.handler);
    return TRUE;
  }

  // Decides what may load in a view. FALSE leaves the decision to WebKit, which then goes ahead;
  // TRUE means it was settled here. To open outside, an address must come from a clicked link,
  // with a user gesture, and pass is_external_url, so a script that merely sets the location
  // starts no browser.
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // Nothing is ever downloaded or shown that the view cannot display itself.
      if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    bool in_view = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                   (app_uri(uri) || g_strcmp0(uri, "about:blank") == 0 || g_strcmp0(uri, "about:srcdoc") == 0);
    if (in_view) return FALSE;
    // Nothing else loads in a window; a web, mail or phone link the user clicked opens outside.
    if (uri && webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
        webkit_navigation_action_is_user_gesture(action) && is_external_url(uri))
      launch_default(uri, nullptr);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // TRUE keeps the window, FALSE lets GTK destroy it. The main window goes at once. Any other one
  // is marked closing, its page is told, and finish_close destroys it when the page is done or the
  // timer fires; a further request in the meantime changes nothing.
  static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Record*>(data);
    GtkShell* shell = w->shell;
    if (w->closing) return TRUE;
    std::string label = w->label();
    if (shell->config_.window_events) shell->config_.window_events(*shell, label, WindowEvent::CloseRequested);
    if (label == shell->config_.main_window.label) return FALSE;  // closes at once; the exit follows
    // A page window closes once its page's close handlers have finished (or after a while).
    w->closing = true;
    // The closures hold a weak shell and a copy of the label, not the record, because they may run
    // after the window or the shell has gone.
    auto weak = shell->weak_from_this();
    auto finish = [weak, label] {
      if (auto s = weak.lock()) s->finish_close(label);
    };
    shell->deliver(*w, "shell://close-requested", "null", true, finish);
    // Ends the wait for a page that hangs. It is not cancelled when the page finishes first, so
    // finish can run twice and finish_close has to cope with a window already gone.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kCloseWaitMs,
        +[](gpointer p) -> gboolean {
          (*static_cast<std::function<void()>*>(p))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(finish), +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
    return TRUE;
  }

  // The order matters. alive turns false and the map entry goes before window_events runs, so a
  // callback that looks the window up no longer finds it and may use the label again. Comparing
  // the pointer keeps a newer window of the same label in the map. The exit comes last; exit keeps
  // an earlier code, so 0 counts only if nobody asked for another.
  static void destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<Record*>(data);
    GtkShell* shell = w->shell;
    w->alive = false;
    auto it = shell->windows_.find(w->label());
    if (it != shell->windows_.end() && it->second.get() == w) shell->windows_.erase(it);
    if (shell->config_.window_events) shell->config_.window_events(*shell, w->label(), WindowEvent::Destroyed);
    // Without its main window the application has nothing left to show.
    if (w->label() == shell->config_.main_window.label) shell->exit(0);
  }

  static gboolean window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    static_cast<Record*>(data)->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
  }

  // Queues the measuring instead of doing it here. The task finds the record by label once more,
  // as the window may close before its turn.
  static gboolean configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* w = static_cast<Record*>(data);
    // The view takes its new size after the window's; read it once the layout has settled.
    auto weak = w->shell->weak_from_this();
    std::string label = w->label();
    w->shell->post_main([weak, label] {
      auto s = weak.lock();
      if (!s) return;
      auto it = s->windows_.find(label);
      if (it == s->windows_.end()) return;
      Record& r = *it->second;
      // Pages are told device pixels: a view of 800 by 600 units at scale 2 is reported as 1600 by
      // 1200.
      int scale = scale_of(r.window);
      int width = gtk_widget_get_allocated_width(GTK_WIDGET(r.view)) * scale;
      int height = gtk_widget_get_allocated_height(GTK_WIDGET(r.view)) * scale;
      // GTK sends configure-event for moves as well; comparing with the last size keeps those from
      // the page.
      if (width == r.width && height == r.height) return;
      r.width = width;
      r.height = height;
      s->deliver(r, "shell://resized", json::dump(json::Json{{"width", width}, {"height", height}}));
    });
    return FALSE;
  }

  // Serves focus-in and focus-out, told apart by event->in. It must return FALSE: GTK's own
  // handler passes the focus on to the view, and without it typing would not reach the page.
  static gboolean focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
    auto* w = static_cast<Record*>(data);
    w->shell->deliver(*w, "shell://focus-changed", event->in ? "{\"focused\":true}" : "{\"focused\":false}");
    return FALSE;
  }

  // The page called window.close(). It goes the same way as the title bar's button, so the close
  // handlers run here too.
  static void view_close(WebKitWebView*, gpointer data) {
    auto* w = static_cast<Record*>(data);
    w->shell->request_close(*w);
  }

  static gboolean context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    // Only editing actions: no reload, navigation, new windows or inspector.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* l = items; l; l = l->next) {
      auto* item = static_cast<WebKitContextMenuItem*>(l->data);
      switch (webkit_context_menu_item_get_stock_action(item)) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
          break;
        // Separators go too, since they report no stock action.
        default:
          webkit_context_menu_remove(menu, item);
      }
    }
    g_list_free(items);
    // TRUE suppresses the menu, so a click where no editing action applies shows nothing instead
    // of an empty box.
    return webkit_context_menu_get_n_items(menu) == 0;
  }

  // Refuses whatever a page asks for, such as camera, location or notifications. TRUE says the
  // request has been dealt with.
  static gboolean permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
  }

  // The page's process ended on its own; an end asked for through WebKit's API is left alone.
  static void crashed(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* w = static_cast<Record*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !w->alive) return;
    std::fprintf(stderr, "kestrelvane: the page of window %s stopped; reloading it\n", w->label().c_str());
    // The count goes up before the test, so the first three ends reload the page and the fourth
    // does not. A page that dies on each load therefore cannot reload without end.
    if (++w->crashes <= 3) webkit_web_view_reload(view);
  }

  // With a null view window.open fails in the page; further windows come from window_create or
  // from automation.
  static GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  // Connected on the context, so it covers the views of all windows at once.
  static void download(WebKitWebContext*, WebKitDownload* d, gpointer) { webkit_download_cancel(d); }

  // Names the program to the automation client and connects create-web-view. That signal belongs
  // to the session, so it can only be connected once one has started.
  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    std::string name = shell->config_.app_info.value("name", std::string("kestrelvane"));
    webkit_application_info_set_name(info, name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), self);
  }

  static WebKitWebView* automation_view(WebKitAutomationSession*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    // The session's first window is the main window; every further one is a page window.
    auto main = shell->windows_.find(shell->config_.main_window.label);
    if (!shell->main_handed_to_automation_ && main != shell->windows_.end()) {
      shell->main_handed_to_automation_ = true;
      return main->second->view;
    }
    WindowConfig spec = shell->config_.page_window;
    // The counter only grows, so the labels run tab-automation-1, tab-automation-2 and so on, and
    // none is handed out twice even after its window has closed.
    spec.label = "tab-automation-" + std::to_string(++shell->automation_windows_);
    spec.page = "index.html";
    auto w = shell->open_window(spec, nullptr);
    return w ? w->view : nullptr;
  }

  // GLib calls this from the main loop and not inside the signal itself, so ordinary code may run
  // here. Keeping the source means a repeated signal comes here too instead of killing the
  // process.
  static gboolean quit_signal(gpointer self) {
    static_cast<GtkShell*>(self)->exit(0);
    return G_SOURCE_CONTINUE;
  }
};

GtkShell::GtkShell(ShellConfig config)
    : config_(std::move(config)), dialogs_([this](std::function<void()> task) { return post_main(std::move(task)); }) {}

// Gives back the cache's own reference to each file; a response still being read holds another.
// The null checks cover a start that failed early and a shell that was never run.
GtkShell::~GtkShell() {
  for (auto& [key, bytes] : page_files_) g_bytes_unref(bytes);
  if (settings_) g_object_unref(settings_);
  if (context_) g_object_unref(context_);
  if (loop_) g_main_loop_unref(loop_);
}

// gtk_init_check reports a missing display, where gtk_init would end the process. It has to come
// before build, since start refuses to go on without a display.
bool GtkShell::open_display(std::string* error) {
  if (gtk_init_check(nullptr, nullptr)) return true;
  if (error) *error = "cannot open the display";
  return false;
}

// Construction and start are separate because start needs weak_from_this and shared_from_this,
// which work only once a shared_ptr owns the object. When start fails the half-built shell is
// destroyed here.
std::shared_ptr<GtkShell> GtkShell::build(ShellConfig config, std::string* error) {
  std::shared_ptr<GtkShell> shell(new GtkShell(std::move(config)));
  if (!shell->start(error)) return nullptr;
  return shell;
}

// The order matters: the context, its scheme and the settings must be ready before the first
// window, which takes them over and loads a kv address at once. setup comes last and so finds the
// main window in place.
bool GtkShell::start(std::string* error) {
  if (!gdk_display_get_default()) {
    if (error) *error = "no display";
    return false;
  }
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", config_.data_dir.c_str(), "base-cache-directory", config_.cache_dir.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // The cache model without caching; page files are already held in page_files_.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // WebKit accepts this only before the first web process exists, hence before any window opens.
  webkit_web_context_set_sandbox_enabled(context_, TRUE);
  webkit_web_context_register_uri_scheme(context_, kScheme, Callbacks::scheme, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Without this WebKit would not treat the pages as a secure context and would keep back the web
  // features that need one. The line after it lets cross-origin requests be made to the scheme
  // under the usual CORS rules.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  g_signal_connect(context_, "download-started", G_CALLBACK(Callbacks::download), nullptr);
  if (config_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(Callbacks::automation_started), this);
  }
  settings_ = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, "allow-file-access-from-file-urls", FALSE,
      "allow-universal-access-from-file-urls", FALSE, "allow-modal-dialogs", FALSE,
      "enable-write-console-messages-to-stdout", static_cast<gboolean>(config_.automation), nullptr);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, Callbacks::quit_signal, this);

  std::string why;
  if (!open_window(config_.main_window, &why)) {
    if (error) *error = "the main window could not be created: " + why;
    return false;
  }
  decode_page_files_when_idle();
  // The loop is not running yet: tasks that setup posts wait until run.
  if (config_.setup) config_.setup(shared_from_this());
  return true;
}

// Builds the window and starts its page; null, with a reason in error, when the label is taken.
// Scripts, signals and the map entry must all be in place before the load, or the page could call
// before anyone listens.
std::shared_ptr<GtkShell::Record> GtkShell::open_window(const WindowConfig& spec, std::string* error) {
  if (windows_.count(spec.label)) {
    if (error) *error = "a window labelled " + spec.label + " already exists";
    return nullptr;
  }
  auto w = std::make_shared<Record>(this, spec.label);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const char* ours[] = {"kv://app/*", nullptr};
  for (const std::string& source : {bridge_script(spec.label), external_link_script()}) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ours, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // Connected before the channel is registered, so that no message can arrive without a listener.
  // The part after "::" limits the handler to this one channel.
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kChannelName).c_str(),
                   G_CALLBACK(Callbacks::message), w.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannelName, nullptr);

  // Made through g_object_new because the context, the content manager and the automation flag can
  // be set only at construction.
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings_,
                                         "user-content-manager", content, "is-controlled-by-automation",
                                         static_cast<gboolean>(config_.automation), nullptr));
  g_object_unref(content);
  webkit_web_view_set_background_color(w->view, &kStartBackground);

  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(w->window);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStartBackgroundCss, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(w->window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_window_set_title(win, spec.title.c_str());
  gtk_window_set_default_size(win, spec.width, spec.height);
  GdkGeometry hints{};
  hints.min_width = spec.min_width;
  hints.min_height = spec.min_height;
  gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(win, spec.decorations);
  gtk_window_set_resizable(win, spec.resizable);
  gtk_window_set_focus_on_map(win, spec.focused);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(w->view));
  // Moves only when both coordinates are given. They are device pixels and GTK wants its own
  // units: 300 at scale 2 becomes 150.
  if (spec.x && spec.y) {
    int scale = scale_of(w->window);
    gtk_window_move(win, *spec.x / scale, *spec.y / scale);
  }

  g_signal_connect(w->window, "delete-event", G_CALLBACK(Callbacks::delete_event), w.get());
  g_signal_connect(w->window, "destroy", G_CALLBACK(Callbacks::destroy), w.get());
  g_signal_connect(w->window, "window-state-event", G_CALLBACK(Callbacks::window_state), w.get());
  g_signal_connect(w->window, "configure-event", G_CALLBACK(Callbacks::configure), w.get());
  g_signal_connect(w->window, "focus-in-event", G_CALLBACK(Callbacks::focus), w.get());
  g_signal_connect(w->window, "focus-out-event", G_CALLBACK(Callbacks::focus), w.get());
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(Callbacks::decide_policy), w.get());
  g_signal_connect(w->view, "create", G_CALLBACK(Callbacks::refuse_new_view), w.get());
  g_signal_connect(w->view, "close", G_CALLBACK(Callbacks::view_close), w.get());
  g_signal_connect(w->view, "context-menu", G_CALLBACK(Callbacks::context_menu), w.get());
  g_signal_connect(w->view, "permission-request", G_CALLBACK(Callbacks::permission), w.get());
  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(Callbacks::crashed), w.get());

  // destroy takes the record out of windows_ alone. The entry in all_records_ stays, which matters
  // because that handler goes on reading the record after the erase.
  windows_[spec.label] = w;
  all_records_.push_back(w);
  webkit_web_view_load_uri(w->view, page_address(spec.page).c_str());
  // The page's process starts with the load; the icon is set after it, before the window maps.
  if (!icon_asked_) {
    // Set before the call, so config_.icon runs once for all windows, even when it yields nothing.
    icon_asked_ = true;
    if (config_.icon) icon_ = config_.icon();
  }
  if (icon_ && icon_->width > 0 && icon_->height > 0 &&
      icon_->rgba.size() == static_cast<std::size_t>(icon_->width) * icon_->height * 4) {
    // The size was checked first because GdkPixbuf trusts the width, height and row length it is
    // given: a 32 by 32 icon must bring 32 * 32 * 4 = 4096 bytes. g_bytes_new copies them, so
    // icon_ stays whole for the next window.
    GBytes* pixels = g_bytes_new(icon_->rgba.data(), icon_->rgba.size());
    GdkPixbuf* icon =
        gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon_->width, icon_->height, icon_->width * 4);
    gtk_window_set_icon(win, icon);
    g_object_unref(icon);
    g_bytes_unref(pixels);
  }
  // Shown even when the window stays hidden, so that showing the window later is all it takes.
  gtk_widget_show(GTK_WIDGET(w->view));
  if (spec.visible) {
    gtk_widget_show(w->window);
    if (spec.focused) gtk_window_present(win);
  }
  return w;
}

// Returns bytes that page_files_ owns and releases in the destructor; a caller that keeps them
// longer takes its own reference. An unknown key gives null and is not remembered, so the next
// request asks config_.asset again.
GBytes* GtkShell::page_file(const std::string& key) {
  auto it = page_files_.find(key);
  if (it != page_files_.end()) return it->second;
  std::optional<std::string> body = config_.asset ? config_.asset(key) : std::nullopt;
  if (!body) return nullptr;
  // The string moves to the heap and the GBytes points into it, which saves a second copy of the
  // file. It is deleted together with the last reference to the bytes.
  auto* held = new std::string(std::move(*body));
  GBytes* bytes = g_bytes_new_with_free_func(held->data(), held->size(),
                                             +[](gpointer p) { delete static_cast<std::string*>(p); }, held);
  page_files_.emplace(key, bytes);
  return bytes;
}

void GtkShell::decode_page_files_when_idle() {
  if (!config_.asset_keys) return;
  // Holds the shell weakly, so that waiting files do not keep it alive.
  struct Pending {
    std::weak_ptr<GtkShell> shell;
    std::vector<std::string> keys;
    std::size_t next = 0;
  };
  // Low priority and one file a turn: the wait for the page's own process at start-up is idle
  // time, and a request that arrives meanwhile waits for one file at most.
  g_idle_add_full(
      G_PRIORITY_LOW,
      +[](gpointer p) -> gboolean {
        auto* pending = static_cast<Pending*>(p);
        auto shell = pending->shell.lock();
        // Covers a shell that has gone and an empty list of keys. A file already asked for by a
        // page costs only a lookup in page_file.
        if (!shell || pending->next >= pending->keys.size()) return G_SOURCE_REMOVE;
        shell->page_file(pending->keys[pending->next++]);
        return pending->next < pending->keys.size() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      new Pending{weak_from_this(), config_.asset_keys()}, +[](gpointer p) { delete static_cast<Pending*>(p); });
}

// Meant to be called once, on the main thread, after build. It returns the code given to exit when
// the loop has ended and the clean-up is done.
int GtkShell::run(const std::function<void(RunEvent)>& on_run_event) {
  loop_ = g_main_loop_new(nullptr, FALSE);
  if (on_run_event) on_run_event(RunEvent::Ready);
  // exit may already have been called from setup or Ready. Quitting a loop that has not started
  // has no lasting effect, so the flag has to be tested or the program would run on.
  if (!exit_requested_) g_main_loop_run(loop_);
  if (on_run_event) on_run_event(RunEvent::Exit);
  // Set after the Exit event, so tasks posted from that callback are still accepted and run in the
  // drain below; from here on post_main refuses.
  ended_ = true;
  // Clean-up: every window goes, then whatever that left queued runs once.
  auto open = windows_;
  // Walks a copy, as the destroy handler erases each window from windows_ during the loop.
  for (auto& [label, w] : open)
    if (w->alive) gtk_widget_destroy(w->window);
  // The limit of 1000 turns keeps a source that is always ready from holding up the end of the
  // program.
  for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
  // A chooser opened by what just ran, too, answers its waiting call.
  dialogs_.close_choosers();
  return exit_code_;
}

// Queues a task for the default main context; attaching a source is allowed from any thread and
// wakes the loop. Tasks run in the order they were attached. On false the task is dropped without
// running.
bool GtkShell::post_main(std::function<void()> task, std::string* error) {
  if (ended_) {
    if (error) *error = "the event loop has ended";
    return false;
  }
  GSource* source = g_idle_source_new();
  // An idle source starts at a lower priority, behind redrawing; at the default one an answer or
  // event does not wait for the screen.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      +[](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)), +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
  return true;
}

void GtkShell::emit(std::string_view event, const json::Json& payload) {
  emit_text(event, json::dump(payload));
}

// payload_json must already be JSON text. The task takes copies, since the caller's strings may be
// gone when it runs, and it reaches the windows open at that moment rather than at the time of the
// call.
bool GtkShell::emit_text(std::string_view event, const std::string& payload_json, std::string* error) {
  auto weak = weak_from_this();
  return post_main(
      [weak, event = std::string(event), text = payload_json] {
        if (auto s = weak.lock()) {
          auto open = s->windows_;
          for (auto& [label, w] : open) s->deliver(*w, event, text);
        }
      },
      error);
}

// Main thread only, as the map has no lock. The result may be kept after the window closes: show,
// unminimize and set_focus then answer false and close does nothing.
std::shared_ptr<Window> GtkShell::window(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end() || !it->second->alive) return nullptr;
  return it->second;
}

// Only asks for the end; run does the clean-up. The first code wins: exit(2) followed by exit(0)
// ends with 2. Before run there is no loop to quit, and the flag alone makes run skip it. False
// means the loop has already ended.
bool GtkShell::exit(int code) {
  if (ended_) return false;
  if (!exit_requested_.exchange(true)) exit_code_ = code;
  if (loop_) g_main_loop_quit(loop_);
  return true;
}

// Calls the page's event function. The values travel as arguments and not as script text, so a
// payload needs no escaping. done runs once in every case: at once when no page of ours is there,
// otherwise when the script has finished or failed. delete_event relies on this to close its
// window.
void GtkShell::deliver(Record& w, std::string_view event, const std::string& payload_json, bool wait,
                       std::function<void()> done) {
  if (!w.alive || !app_uri(webkit_web_view_get_uri(w.view))) {
    if (done) done();
    return;
  }
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "event", "s", std::string(event).c_str());
  g_variant_dict_insert(&args, "payload", "s", payload_json.c_str());
  g_variant_dict_insert(&args, "wait", "i", wait ? 1 : 0);
  webkit_web_view_call_async_javascript_function(
      w.view, deliver_function_body(), -1, g_variant_dict_end(&args), nullptr, "kv://app/shell-events.js", nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer p) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);  // the page is gone or not ready: nobody listens
        if (auto* fn = static_cast<std::function<void()>*>(p)) {
          (*fn)();
          delete fn;
        }
      },
      done ? new std::function<void()>(std::move(done)) : nullptr);
}

// Either branch leads to delete_event. For a window never shown it is called directly, and its
// result is read as GTK would: TRUE means the page is still being asked, FALSE, as for the main
// window, means destroy now.
void GtkShell::request_close(Record& w) {
  if (!w.alive) return;
  // GTK ignores a close request for a window that was never shown; such a window closes the
  // same way, through its close handlers.
  if (gtk_widget_get_realized(w.window))
    gtk_window_close(GTK_WINDOW(w.window));
  else if (!Callbacks::delete_event(w.window, nullptr, &w))
    gtk_widget_destroy(w.window);
}

// Reached from the page's answer and from the timer, so it looks the window up afresh and does
// nothing when it has gone. Testing closing spares a window that nobody asked to close.
void GtkShell::finish_close(const std::string& label) {
  auto it = windows_.find(label);
  if (it != windows_.end() && it->second->alive && it->second->closing) gtk_widget_destroy(it->second->window);
}

// True means that a request went out, not that a file manager has shown anything. A relative path
// gives false, since it cannot be made into a URI.
bool GtkShell::reveal_in_file_manager(const std::string& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  char* dir = g_path_get_dirname(path.c_str());
  std::string folder = dir;
  g_free(dir);
  // Nothing to reveal when the item's folder is not a folder; whatever is there is never opened.
  if (!uri || !is_folder(folder)) {
    g_free(uri);
    return false;
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    g_free(uri);
    open_folder(folder);
    return true;
  }
  // The file manager selects the file when it speaks the common interface; otherwise the
  // folder opens in whatever handles folders.
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", uri);
  g_free(uri);
  // Does not wait for the answer. Any error, be it no such service or no reply within 5000 ms,
  // opens the folder instead; the folder's name is copied to the heap because the callback runs
  // after this method has returned.
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer p) {
        auto* folder = static_cast<std::string*>(p);
        GError* error = nullptr;
        GVariant* v = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (v) g_variant_unref(v);
        if (error) {
          g_error_free(error);
          open_folder(*folder);
        }
        delete folder;
      },
      new std::string(folder));
  // The pending call holds its own reference to the connection.
  g_object_unref(bus);
  return true;
}

// Main thread only. The commands at the top need no existing window of their own; those after the
// lookup act on r.window and share the single resolve at the end. open_url is answered later, when
// the launch has finished.
void GtkShell::builtin(BuiltinRequest r, const std::shared_ptr<Reply>& reply) {
  const std::string& c = r.command;
  if (c == "app_info") return reply->resolve(config_.app_info);
  if (c == "open_url") return launch_default(r.url, reply);
  if (c == "reveal_item_in_dir") {
    if (reveal_in_file_manager(r.path)) return reply->resolve(nullptr);
    return reply->reject("the file manager cannot be asked");
  }
  if (c == "event_emit") {
    std::string text = json::dump(r.payload);
    if (r.target) {
      // Only an unknown label is an error. When the window exists but shows no page of ours,
      // deliver drops the event and the call still succeeds.
      auto it = windows_.find(*r.target);
      if (it == windows_.end()) return reply->reject("window not found: " + *r.target);
      deliver(*it->second, r.event, text);
    } else {
      auto open = windows_;
      for (auto& [label, w] : open) deliver(*w, r.event, text);
    }
    return reply->resolve(nullptr);
  }
  if (c == "cursor_position") {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // GDK gives the position in its own units, so it is scaled by the monitor under the pointer:
    // 640, 360 at scale 2 is answered as 1280, 720.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return reply->resolve(point(x * scale, y * scale));
  }
  if (c == "window_list") {
    json::Json list = json::Json::array();
    for (const auto& [label, w] : windows_)
      list.push_back(
          {{"label", label}, {"visible", gtk_widget_get_visible(w->window) != 0}, {"minimized", w->minimized}});
    return reply->resolve(list);
  }
  if (c == "window_create") {
    WindowConfig spec = config_.page_window;
    spec.label = r.window;
    spec.page = r.url;
    if (!r.title.empty()) spec.title = r.title;
    spec.x = r.x;
    spec.y = r.y;
    spec.focused = r.focus;
    spec.visible = r.visible;
    std::string error;
    if (!open_window(spec, &error)) return reply->reject(error);
    return reply->resolve(nullptr);
  }

  auto it = windows_.find(r.window);
  if (it == windows_.end() || !it->second->alive) return reply->reject("window not found: " + r.window);
  Record& w = *it->second;
  GtkWindow* win = GTK_WINDOW(w.window);
  int scale = scale_of(w.window);
  // Stays null for the commands that only act, and null is then their answer.
  json::Json value;
  if (c == "window_close") {
    request_close(w);
  } else if (c == "window_destroy") {
    // Unlike window_close this does not ask the page: its close handlers do not run.
    gtk_widget_destroy(w.window);
  } else if (c == "window_hide") {
    gtk_widget_hide(w.window);
  } else if (c == "window_show") {
    gtk_widget_show(w.window);
  } else if (c == "window_minimize") {
    gtk_window_iconify(win);
  } else if (c == "window_set_focus") {
    gtk_window_present(win);
  } else if (c == "window_set_position") {
    // Both coordinates must be filled in by the time a request gets here. They are device pixels,
    // as in window_create.
    gtk_window_move(win, *r.x / scale, *r.y / scale);
  } else if (c == "window_start_dragging") {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(w.window)));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // Hands the move to the window manager as if button 1 were held at this point. The pointer's
    // position stays in GDK units here, so it is not scaled.
    gtk_window_begin_move_drag(win, 1, x, y, GDK_CURRENT_TIME);
  } else if (c == "window_toggle_maximize") {
    if (gtk_window_is_maximized(win))
      gtk_window_unmaximize(win);
    else
      gtk_window_maximize(win);
  } else if (c == "window_is_maximized") {
    value = gtk_window_is_maximized(win) != 0;
  } else if (c == "window_is_minimized") {
    value = w.minimized;
  } else if (c == "window_inner_size") {
    value = {{"width", gtk_widget_get_allocated_width(GTK_WIDGET(w.view)) * scale},
             {"height", gtk_widget_get_allocated_height(GTK_WIDGET(w.view)) * scale}};
  } else if (c == "window_inner_position") {
    int x = 0, y = 0;
    // A view not yet realized has no GDK window; the answer is then 0, 0.
    if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w.view))) gdk_window_get_origin(g, &x, &y);
    value = point(x * scale, y * scale);
  } else if (c == "window_outer_position") {
    // Position of the window with its frame, where window_inner_position gives that of the page
    // area.
    int x = 0, y = 0;
    gtk_window_get_position(win, &x, &y);
    value = point(x * scale, y * scale);
  } else if (c == "window_scale_factor") {
    value = static_cast<double>(scale);
  }
  reply->resolve(value);
}

}  // namespace kv::platform::gtk
