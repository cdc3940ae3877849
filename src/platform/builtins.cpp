/*
 * Turns a page's JSON arguments for a built-in command into a BuiltinRequest, or into the text the
 * call is refused with. read_builtin checks the shape of the arguments, then the command name, and
 * then takes the branch for that command's fields, pulling them out through Reader, which keeps
 * the first failure. The label and address tests judge the text alone, so whether a window exists
 * is left to the shell that carries out the request.
 */
#include "platform/builtins.hpp"

#include <cmath>

namespace kv::platform {
namespace {

bool label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool has_control_or_space(std::string_view s) {
  // Unsigned on purpose: where char is signed, UTF-8 bytes from 0x80 up would be negative and
  // count as control characters.
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f) return true;
  return false;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The scheme of an absolute address in lower case, or "" when there is none.
std::string scheme_of(std::string_view url) {
  std::size_t i = 0;
  if (url.empty() || !((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z'))) return "";
  for (; i < url.size(); ++i) {
    char c = url[i];
    if (c == ':') break;
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return "";
  }
  if (i == url.size()) return "";
  std::string out;
  for (char c : url.substr(0, i)) out.push_back(lower(c));
  return out;
}

bool event_name_ok(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name)
    if (!label_char(c) && c != '/' && c != ':' && c != '_' && c != '.') return false;
  return true;
}

// An explicit null counts as a missing key, so optional fields may be sent as null. The pointer
// reaches into `args` and must not outlive it.
const json::Json* member(const json::Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return nullptr;
  return &*it;
}

// Reads typed fields out of borrowed arguments. A reader leaves `out` untouched when the field is
// absent or wrong, which lets a caller preset a default. For an optional field, true means only
// that nothing was wrong, not that a value was present.
struct Reader {
  std::string_view command;
  const json::Json& args;
  std::string error;

  std::string prefix() const { return "invalid args for " + std::string("shell|") + std::string(command) + ": "; }
  bool fail(const std::string& why) {
    // The first failure wins, so checks that run on after it cannot replace the original reason.
    if (error.empty()) error = prefix() + why;
    return false;
  }
  bool text(const char* key, std::string& out, bool required) {
    const json::Json* v = member(args, key);
    if (!v) return required ? fail(std::string("`") + key + "` is required") : true;
    if (!v->is_string()) return fail(std::string("`") + key + "` must be a string");
    out = v->get<std::string>();
    return true;
  }
  bool flag(const char* key, bool& out) {
    const json::Json* v = member(args, key);
    if (!v) return true;
    if (!v->is_boolean()) return fail(std::string("`") + key + "` must be true or false");
    out = v->get<bool>();
    return true;
  }
  bool position(const char* key, std::optional<int>& out, bool required) {
    const json::Json* v = member(args, key);
    if (!v) return required ? fail(std::string("`") + key + "` is required") : true;
    if (!v->is_number()) return fail(std::string("`") + key + "` must be a number");
    double d = v->get<double>();
    // Must come before the rounding, so that the result fits an int. Halves round away from zero:
    // 10.5 becomes 11 and -10.5 becomes -11.
    if (!std::isfinite(d) || std::fabs(d) > 1e6) return fail(std::string("`") + key + "` is out of range");
    out = static_cast<int>(std::lround(d));
    return true;
  }
};

}  // namespace

const std::vector<std::string_view>& builtin_commands() {
  static const std::vector<std::string_view> names = {"app_info",
                                                      "event_emit",
                                                      "window_close",
                                                      "window_destroy",
                                                      "window_hide",
                                                      "window_show",
                                                      "window_minimize",
                                                      "window_set_focus",
                                                      "window_set_position",
                                                      "window_start_dragging",
                                                      "window_toggle_maximize",
                                                      "window_is_maximized",
                                                      "window_is_minimized",
                                                      "window_inner_size",
                                                      "window_inner_position",
                                                      "window_outer_position",
                                                      "window_scale_factor",
                                                      "window_list",
                                                      "window_create",
                                                      "cursor_position",
                                                      "open_url",
                                                      "reveal_item_in_dir"};
  return names;
}

bool is_tab_label(std::string_view label) {
  if (label.substr(0, 4) != "tab-") return false;
  // The prefix matched, so four characters exist and substr cannot throw. "tab-" alone leaves an
  // empty id, which is refused.
  std::string_view id = label.substr(4);
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!label_char(c)) return false;
  return true;
}

bool is_window_label(std::string_view label) {
  return label == "main" || is_tab_label(label);
}

bool is_external_url(std::string_view url) {
  if (url.size() > 32768 || has_control_or_space(url)) return false;
  std::string scheme = scheme_of(url);
  std::string_view rest = url.substr(scheme.size() + 1 > url.size() ? url.size() : scheme.size() + 1);
  if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
  if (scheme == "mailto" || scheme == "tel") return !rest.empty();
  return false;
}

bool is_page_url(std::string_view url) {
  if (url.empty() || url.size() > 16384 || has_control_or_space(url)) return false;
  // Browsers read a backslash in a web address as a slash, so "/\host" would otherwise slip past
  // the test for another host.
  if (url.find('\\') != std::string_view::npos) return false;
  if (url.substr(0, 2) == "//") return false;  // another host
  // A colon belongs to a scheme only before the first of these characters: "index.html?t=a:b"
  // passes, "data:x" does not. When none occurs, stop is npos and the whole address is searched.
  std::size_t stop = url.find_first_of("/?#");
  return url.substr(0, stop).find(':') == std::string_view::npos;  // no scheme of its own
}

std::variant<BuiltinRequest, std::string> read_builtin(std::string_view command, const json::Json& args,
                                                       const std::string& caller) {
  BuiltinRequest r;
  r.command = std::string(command);
  r.caller = caller;
  r.window = caller;
  Reader in{command, args, {}};
  // Null stands for a call without arguments; any required field is then reported as missing.
  if (!args.is_object() && !args.is_null()) return in.prefix() + "the arguments must be an object";

  bool known = false;
  for (auto name : builtin_commands()) known = known || name == command;
  if (!known) return "shell|" + std::string(command) + " is not available";

  if (command == "event_emit") {
    std::string target;
    if (in.text("event", r.event, true) && !event_name_ok(r.event)) in.fail("`event` is not a valid event name");
    if (in.error.empty() && r.event.substr(0, kShellEventPrefix.size()) == kShellEventPrefix)
      in.fail("events beginning shell:// belong to the shell");
    if (const json::Json* p = member(args, "payload")) r.payload = *p;
    // The second test keeps r.target unset when no target was given, so the event stays
    // unaddressed.
    if (in.text("target", target, false) && member(args, "target")) {
      if (!is_window_label(target)) in.fail("`target` is not a window label");
      r.target = target;
    }
  } else if (command == "open_url") {
    if (in.text("url", r.url, true) && !is_external_url(r.url))
      in.fail("only http, https, mailto and tel addresses can be opened");
  } else if (command == "reveal_item_in_dir") {
    if (in.text("path", r.path, true) && (r.path.empty() || r.path[0] != '/' || r.path.find('\0') != std::string::npos))
      in.fail("`path` must be an absolute path");
  } else if (command == "window_create") {
    // Drops the caller's label set above, which must not stand in for the new window's.
    r.window.clear();
    if (in.text("label", r.window, true) && !is_tab_label(r.window))
      in.fail("`label` must be \"tab-\" followed by 1 to 64 letters, digits or hyphens");
    r.url = "index.html";
    if (in.text("url", r.url, false) && !is_page_url(r.url)) in.fail("`url` must be an address within the page");
    in.text("title", r.title, false);
    if (r.title.size() > 1024) in.fail("`title` is too long");
    in.position("x", r.x, false);
    in.position("y", r.y, false);
    // HeadlessShell reads y whenever x is set, so a lone coordinate must not get through.
    if (r.x.has_value() != r.y.has_value()) in.fail("`x` and `y` go together");
    in.flag("focus", r.focus);
    in.flag("visible", r.visible);
  } else if (command != "app_info" && command != "window_list" && command != "cursor_position") {
    // Every other command acts on one window: the caller's, or the one named by `label`.
    std::string label;
    if (in.text("label", label, false) && member(args, "label")) {
      if (!is_window_label(label)) in.fail("`label` is not a window label");
      r.window = label;
    }
    if (command == "window_set_position") {
      in.position("x", r.x, true);
      in.position("y", r.y, true);
    }
  }
  // Branches carry on after a failure and may leave r half filled, so it is handed out only when
  // no check failed.
  if (!in.error.empty()) return in.error;
  return r;
}

}  // namespace kv::platform
