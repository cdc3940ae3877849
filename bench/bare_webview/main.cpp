// The bare side of the first paint benchmark: one WebKitGTK window the size of the program's,
// loading a blank page, with nothing else. Its first contentful paint is the floor the program's
// launch is held against.
//   bench_bare_webview [--automation] [--late]
// With --automation it waits for WebKitWebDriver (as the program's automation build does). With
// --late the page's one line of text is added by its script 30 ms after it starts, so that the
// page's first frame is empty, as the program's is until its script has drawn.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

const char* kPage =
    "<!doctype html><html><head><meta charset='utf-8'><title>bare</title></head>"
    "<body style='margin:0;background:#0b0d13;color:#e9ebf3;font:14px sans-serif'>bare</body></html>";
const char* kLatePage =
    "<!doctype html><html><head><meta charset='utf-8'><title>bare</title></head>"
    "<body style='margin:0;background:#0b0d13;color:#e9ebf3;font:14px sans-serif'>"
    "<script>setTimeout(() => document.body.append('bare'), 30)</script></body></html>";

WebKitWebView* automation_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "bench_bare_webview");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), view);
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false, late = false;
  for (int i = 1; i < argc; ++i) {
    automation = automation || std::strcmp(argv[i], "--automation") == 0;
    late = late || std::strcmp(argv[i], "--late") == 0;
  }
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_automation_allowed(context, automation);
  WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                     "is-controlled-by-automation", automation, nullptr));
  if (automation) g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), view);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(view, late ? kLatePage : kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
