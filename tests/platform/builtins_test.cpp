/*
 * Checks the gate between page script and built-in commands: which addresses count as external or
 * as a page, which window labels are allowed, and how a command name, its JSON arguments and the
 * calling window's label become a BuiltinRequest. read_builtin answers with a variant, holding the
 * request when the call is accepted and a string when it is refused. The address and label checks
 * run on their own tables first, and some of the same bad values then come back as command
 * arguments.
 */
#include "platform/builtins.hpp"

#include <gtest/gtest.h>

namespace kv::platform {
namespace {

TEST(Builtins, ExternalAddresses) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {{"https://example.com/", true},
               {"HTTP://Example.com", true},
               {"mailto:a@b.c", true},
               {"tel:+15550100", true},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},
               {"kv://app/index.html", false},
               {"https:///nohost", false},
               {"https:", false},
               {"mailto:", false},
               {"https://a.b/ c", false},
               {"https://a.b/\n", false},
               {"//example.com/", false},
               {"", false},
               {"data:text/html,x", false}};
  for (const auto& c : cases) EXPECT_EQ(is_external_url(c.url), c.ok) << c.url;
}

// A page address stays relative: a scheme, a leading double slash or backslashes are refused. A
// raw space is refused too, though percent-encoded characters pass.
TEST(Builtins, PageAddresses) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {{"index.html", true},
               {"/?tab=%7B%22id%22%7D", true},
               {"index.html?tab=x#y", true},
               {"/", true},
               {"//evil.example/", false},
               {"https://example.com/", false},
               {"javascript:alert(1)", false},
               {"\\\\host\\x", false},
               {"", false},
               {"a b", false}};
  for (const auto& c : cases) EXPECT_EQ(is_page_url(c.url), c.ok) << c.url;
}

TEST(Builtins, ReadingArguments) {
  // A refusal is recorded as a failure with the command and its arguments.
  auto ok = [](std::string_view cmd, json::Json args, const std::string& caller = "main") {
    auto r = read_builtin(cmd, args, caller);
    EXPECT_TRUE(std::holds_alternative<BuiltinRequest>(r)) << cmd << " " << json::dump(args);
    return std::holds_alternative<BuiltinRequest>(r) ? std::get<BuiltinRequest>(r) : BuiltinRequest{};
  };
  auto refused = [](std::string_view cmd, json::Json args) {
    EXPECT_TRUE(std::holds_alternative<std::string>(read_builtin(cmd, args, "main"))) << cmd << " " << json::dump(args);
  };
  // Without a label the command acts on the calling window; a given label wins over the caller.
  EXPECT_EQ(ok("window_minimize", json::Json::object(), "tab-a").window, "tab-a");
  EXPECT_EQ(ok("window_show", {{"label", "main"}}, "tab-a").window, "main");
  refused("window_show", {{"label", "not-a-window"}});
  refused("window_show", {{"label", 5}});
  // Fractions are accepted and become whole numbers, so 10.4 gives 10. Both coordinates must be
  // present, and both must be numbers.
  auto pos = ok("window_set_position", {{"x", 10.4}, {"y", -3}});
  EXPECT_EQ(*pos.x, 10);
  EXPECT_EQ(*pos.y, -3);
  refused("window_set_position", {{"x", 1}});
  refused("window_set_position", {{"x", "1"}, {"y", 1}});
  auto created = ok("window_create", {{"label", "tab-abc-1"}, {"focus", false}});
  EXPECT_EQ(created.url, "index.html");
  EXPECT_FALSE(created.focus);
  // "main" is a valid window label, yet a window cannot be created under it.
  refused("window_create", {{"label", "main"}});
  refused("window_create", {{"label", "tab-x"}, {"url", "https://example.com/"}});
  refused("window_create", {{"label", "tab-x"}, {"x", 1}});
  auto emitted = ok("event_emit", {{"event", "kestrelvane://tab-adopt"}, {"payload", {1}}, {"target", "tab-b"}});
  EXPECT_EQ(*emitted.target, "tab-b");
  refused("event_emit", {{"event", "shell://close-requested"}});
  refused("event_emit", {{"event", "has space"}});
  refused("event_emit", json::Json::object());
  refused("open_url", {{"url", "file:///etc/passwd"}});
  refused("reveal_item_in_dir", {{"path", "relative/file"}});
  refused("no_such_command", json::Json::object());
  // Arguments must be an object, even for a known command.
  refused("window_show", json::Json::array());
}

TEST(Builtins, WindowLabels) {
  EXPECT_TRUE(is_window_label("main"));
  // The part after "tab-" may hold 64 characters but not 65, and not zero.
  EXPECT_TRUE(is_window_label("tab-" + std::string(64, 'a')));
  EXPECT_FALSE(is_window_label("tab-" + std::string(65, 'a')));
  EXPECT_FALSE(is_window_label("tab-"));
  EXPECT_FALSE(is_tab_label("main"));
  EXPECT_FALSE(is_window_label("tab-a_b"));
}

}  // namespace
}  // namespace kv::platform
