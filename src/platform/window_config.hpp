#pragma once
// How a window of the page looks when it is created, and the program's window icon.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::platform {

struct WindowConfig {
  std::string label;
  std::string page;  // address within the page, e.g. "index.html" or "/?tab=…"
  std::string title;
  int width = 1440;
  int height = 900;
  int min_width = 960;
  int min_height = 640;
  bool decorations = false;
  bool shadow = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focused = true;
  bool visible = true;
  bool file_drop = true;
  std::optional<int> x, y;  // outer position in physical pixels; none lets the system place it
};

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width × height pixels, 4 bytes each
};

}  // namespace kv::platform
