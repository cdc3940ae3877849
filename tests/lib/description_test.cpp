/*
 * Checks the fixed data the application carries: the embedded page files, the version parser, and
 * the description with its window settings and permission table. The asset test walks the built
 * page folder on disk and looks each file up in the table, so it needs that folder to match the
 * one the table was made from. The description tests pin literal values, so a new version or
 * window size has to be changed here too.
 */
#include "lib/app_description.hpp"
#include "lib/assets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kv::lib {
namespace {

TEST(Assets, EveryPageFileRoundTrips) {
  namespace fs = std::filesystem;
  const auto& table = embedded_assets();
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(KV_PAGE_DIST)) {
    if (!e.is_regular_file()) continue;
    ++files;
    // Binary mode stops line endings from being translated on Windows, which would break the byte
    // comparison.
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // Keys are paths relative to the page folder with a leading slash and forward slashes, so
    // index.html at the top becomes /index.html.
    std::string key = "/" + fs::relative(e.path(), KV_PAGE_DIST).generic_string();
    auto bytes = table.lookup(key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(*bytes, s.str()) << key;
  }
  // Each file on disk was found above, so an equal count also rules out leftover entries in the
  // table.
  EXPECT_EQ(table.size(), files);
  EXPECT_TRUE(table.lookup("/index.html"));
  EXPECT_FALSE(table.lookup("index.html"));
  EXPECT_FALSE(table.lookup("/missing.js"));
  EXPECT_FALSE(table.lookup(""));
}

TEST(Assets, EntryDocument) {
  auto html = embedded_assets().lookup("/index.html");
  ASSERT_TRUE(html);
  EXPECT_NE(html->find("<title>Kestrelvane v1</title>"), std::string::npos);
  // The mount point; it may hold a first view that the app replaces.
  EXPECT_NE(html->find("<div id=\"root\">"), std::string::npos);
  EXPECT_NE(html->find("type=\"module\""), std::string::npos);
}

// A numeric part may not start with a zero, so 01.2.3 and 1.2.3-01 fail, while a single 0 as in
// 1.2.3-0.alpha is fine. An empty part after the hyphen or plus sign is refused.
TEST(SemVer, Parse) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"0.1.7", true},     {"1.2.3-rc.1+b5", true},
               {"10.20.30", true},  {"1.2.3-0.alpha", true},
               {"1.2", false},      {"1.2.3.4", false},
               {"01.2.3", false},   {"1.2.3-", false},
               {"1.2.3-01", false}, {"1.2.3+", false},
               {"v1.2.3", false},   {"1.2.x", false},
               {" 1.2.3", false},   {"", false},
               {"1..3", false}};
  for (const auto& c : cases) EXPECT_EQ(parse_semver(c.text).has_value(), c.ok) << c.text;
  auto v = parse_semver("1.2.3-rc.1+b5");
  EXPECT_EQ(v->minor, 2u);
  EXPECT_EQ(v->pre_release, "rc.1");
  EXPECT_EQ(v->build, "b5");
}

TEST(Description, Identity) {
  auto d = assemble_description();
  EXPECT_EQ(d.product_name, "Kestrelvane v1");
  EXPECT_EQ(d.version_text, "0.1.7");
  EXPECT_EQ(d.version.patch, 7u);
  EXPECT_EQ(d.identifier, "com.kestrelvane.dashboard-mt5");
  EXPECT_EQ(d.package_name, "vane-desk");
  EXPECT_EQ(d.package_description, "Kestrelvane Dashboard + MT5");
  const auto& w = d.main_window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.title, "Kestrelvane v1");
  EXPECT_EQ(w.width, 1440);
  EXPECT_EQ(w.height, 900);
  EXPECT_EQ(w.min_width, 960);
  EXPECT_EQ(w.min_height, 640);
  EXPECT_FALSE(w.decorations);
}

// Window labels match main exactly or start with tab-, and case counts. The bare prefix tab-
// passes although nothing follows it, while tab without the hyphen does not. A permitted window
// still gets no command that the table lacks.
TEST(Description, PermissionTableCoversMainAndTabWindowsOnly) {
  auto d = assemble_description();
  struct Case {
    const char* window;
    const char* command;
    bool allowed;
  } cases[] = {{"main", "window_start_dragging", true},
               {"tab-abc", "window_start_dragging", true},
               {"tab-abc", "window_create", true},
               {"tab-", "window_close", true},
               {"Main", "window_close", false},
               {"tab", "window_close", false},
               {"other", "window_close", false},
               {"main", "no_such_builtin", false},
               {"main", "open_url", true},
               {"main", "reveal_item_in_dir", true}};
  for (const auto& c : cases)
    EXPECT_EQ(d.permissions.allows(c.window, c.command), c.allowed) << c.window << " " << c.command;
}

}  // namespace
}  // namespace kv::lib
