#pragma once
// The shell's own commands ("shell|NAME") with their arguments checked; both shells use this.
#include "core/json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kv::platform {

// Names of every built-in command a shell offers (the permission table decides who may call).
const std::vector<std::string_view>& builtin_commands();

struct BuiltinRequest {
  std::string command;  // without the prefix
  std::string caller;   // label of the calling window
  std::string window;   // the window acted on: the `label` argument when given, else the caller
  // event_emit
  std::string event;
  json::Json payload;
  std::optional<std::string> target;  // only this window receives the event
  // open_url: an absolute http, https, mailto or tel address; window_create: a page address
  // ("index.html" when not given)
  std::string url;
  std::string path;  // reveal_item_in_dir
  // window_set_position (required), window_create (optional); physical pixels
  std::optional<int> x, y;
  // window_create
  std::string title;
  bool focus = true;
  bool visible = true;
};

// The checked request, or the text the call is rejected with.
std::variant<BuiltinRequest, std::string> read_builtin(std::string_view command, const json::Json& args,
                                                       const std::string& caller);

// "main", or "tab-" followed by 1 to 64 of [A-Za-z0-9-].
bool is_window_label(std::string_view label);
bool is_tab_label(std::string_view label);
// An absolute address whose scheme is http, https, mailto or tel (any case).
bool is_external_url(std::string_view url);
// An address of a page file relative to the page's origin ("index.html?tab=…", "/?tab=…").
bool is_page_url(std::string_view url);
// Events the shell itself raises carry this prefix; pages cannot emit them.
inline constexpr std::string_view kShellEventPrefix = "shell://";

}  // namespace kv::platform
