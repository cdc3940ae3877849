/*
 * Builds the application's description from compiled-in constants, the shell's command list and
 * the embedded page, and decodes the window icon separately. The version text goes through a
 * strict parser first, and a text it refuses stops the assembly with an exception. The icon is
 * looked up in an asset table, decoded and scaled by gdk-pixbuf, and copied out as tightly packed
 * RGBA rows; a failure there only means no icon.
 */
#include "lib/app_description.hpp"

#include "platform/builtins.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <charconv>
#include <stdexcept>

namespace kv::lib {
namespace {

// Accepts "0" and "10" but not "01", a sign, or a number past 64 bits. The end-pointer check
// refuses trailing characters such as "1a", in which case `out` has already been written, so it
// counts only when the result is true.
bool numeric_identifier(std::string_view s, std::uint64_t& out) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Dot-separated identifiers of [0-9A-Za-z-]; numeric ones in a pre-release have no leading zero.
bool identifiers(std::string_view s, bool pre_release) {
  if (s.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Catches a leading, trailing or doubled dot: "a..b" has an empty identifier in the middle.
    if (id.empty()) return false;
    bool all_digits = true;
    for (char c : id) {
      bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!alnum) return false;
      if (c < '0' || c > '9') all_digits = false;
    }
    if (pre_release && all_digits && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // The build part is cut off before the dash is looked for, since it may hold dashes itself: in
  // "1.2.3+a-b" the dash belongs to the build. "1.2.3-rc.1+007" gives build "007", where leading
  // zeros are allowed, and pre-release "rc.1".
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    if (!identifiers(core.substr(plus + 1), false)) return std::nullopt;
    v.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    if (!identifiers(core.substr(dash + 1), true)) return std::nullopt;
    v.pre_release = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = core.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) return std::nullopt;
    if (!numeric_identifier(core.substr(0, dot), *parts[i])) return std::nullopt;
    core = i < 2 ? core.substr(dot + 1) : std::string_view();
  }
  return v;
}

WindowConfig page_window(std::string label, std::string page) {
  WindowConfig w;
  w.label = std::move(label);
  w.page = std::move(page);
  w.title = kProductName;
  return w;
}

std::optional<WindowIcon> load_default_window_icon(const AssetTable& assets, int system_size) {
  int size = system_size < 1 ? 32 : system_size;
  auto png = assets.lookup("/brand/kv-logo.png");
  if (!png) return std::nullopt;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return std::nullopt;
  std::optional<WindowIcon> icon;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    // The loader owns `source`, so it is not released here and the loader must outlive the
    // scaling; `scaled` is a new reference that this function releases.
    GdkPixbuf* source = gdk_pixbuf_loader_get_pixbuf(loader);
    GdkPixbuf* scaled = source ? gdk_pixbuf_scale_simple(source, size, size, GDK_INTERP_BILINEAR) : nullptr;
    // The copy below takes four bytes per pixel, so an image without an alpha channel gives no
    // icon.
    if (scaled && gdk_pixbuf_get_has_alpha(scaled) && gdk_pixbuf_get_n_channels(scaled) == 4) {
      WindowIcon out{size, size, {}};
      const guchar* pixels = gdk_pixbuf_read_pixels(scaled);
      int stride = gdk_pixbuf_get_rowstride(scaled);
      // Rows are copied one at a time because the stride may include padding. At size 32 each row
      // gives 128 bytes, 4096 in all.
      for (int y = 0; y < size; ++y)
        out.rgba.insert(out.rgba.end(), pixels + y * stride, pixels + y * stride + size * 4);
      icon = std::move(out);
    }
    if (scaled) g_object_unref(scaled);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return icon;
}

AppDescription assemble_description() {
  AppDescription d;
  d.product_name = kProductName;
  d.version_text = kVersion;
  auto version = parse_semver(d.version_text);
  if (!version) throw std::runtime_error(std::string("invalid application version ") + kVersion);
  d.version = *version;
  d.identifier = kIdentifier;
  d.package_name = "vane-desk";
  d.package_description = "Kestrelvane Dashboard + MT5";
  d.main_window = page_window("main", "index.html");
  d.permissions.window_patterns = {"main", "tab-*"};
  // Every built-in command of the shell: application information, events, window operations
  // (closing, destroying, hiding, minimizing, focusing, positioning, showing, dragging, toggling
  // maximize, creating a web-view window, and the queries the page's title bar and tab windows
  // make), links (mailto, tel, http, https) and the file manager.
  d.permissions.commands.assign(platform::builtin_commands().begin(), platform::builtin_commands().end());
  // A pointer, not a copy: the table is a static of embedded_assets, so the description may be
  // copied freely.
  d.assets = &embedded_assets();
  return d;
}

}  // namespace kv::lib
