#pragma once
// Scripts the shell puts into every page of its own origin before the page's code runs, and the
// function through which it hands events to a page.
#include <string>

namespace kv::platform::gtk {

// Name of the script-message handler that carries command calls.
inline constexpr const char* kChannelName = "kestrelvane";

// Installs the frozen global __KESTRELVANE_SHELL__ {label, invoke, listen} for the window
// `label` (a checked window label).
std::string bridge_script(const std::string& label);
// Hands left clicks on links that should leave the application (target "_blank", or with Ctrl
// or Shift) to the system's handler for http, https, mailto and tel addresses.
std::string external_link_script();
// Body of the function called with the arguments `event`, `payload` (JSON text) and `wait`;
// with `wait` it returns a promise that settles once every listener has finished.
const char* deliver_function_body();

}  // namespace kv::platform::gtk
