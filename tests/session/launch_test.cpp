/*
 * Checks how a connector script and the embedded Python interpreter are found under a resource
 * folder, and how the two become a launch command. Each test builds a real temporary folder, so
 * the answers depend on actual files, directories and symlinks. Failures come back as short error
 * codes, and the tests pin which code belongs to which missing piece. An absent folder is reported
 * as a missing script by both lookups and by the command builder.
 */
#include "session/launch.hpp"

#include "session/fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kv::session;
using kvtest::ResourceFolder;
namespace fs = std::filesystem;

TEST(ResolveConnectorScript, AcceptsOnlyAnExistingRegularFile) {
  ResourceFolder res;
  fs::create_directories(res.path() / "mt5" / "folder.py");
  kvtest::write_file(res.path() / "mt5" / "real.py", "");
  // One link has a live target and the other has none, so the pair shows that links are followed
  // before the file type is judged.
  fs::create_symlink(res.path() / "mt5" / "real.py", res.path() / "mt5" / "link.py");
  fs::create_symlink(res.path() / "mt5" / "gone.py", res.path() / "mt5" / "dangling.py");

  struct Case {
    const char* relative;
    bool found;
  } cases[] = {{"mt5/real.py", true},
               {"mt5/link.py", true},
               {"mt5/folder.py", false},
               {"mt5/dangling.py", false},
               {"mt5/missing.py", false}};
  for (const auto& c : cases) {
    auto script = resolve_connector_script(res.path(), c.relative);
    ASSERT_EQ(script.ok(), c.found) << c.relative;
    if (c.found) {
      // For link.py the expected path is the link itself, not real.py: the lookup follows the link
      // to check it but does not resolve the returned path.
      EXPECT_EQ(*script, res.path() / c.relative);
    } else {
      EXPECT_EQ(script.error(), "script_resource_missing") << c.relative;
    }
  }
  EXPECT_EQ(resolve_connector_script(std::nullopt, "mt5/real.py").error(), "script_resource_missing");
}

// The registry's per-request check joins the folder and the script as text: the same path as `/`
// gives, whether the folder ends in a separator or the script is named absolutely.
TEST(ResolveConnectorScript, TheTextJoinIsThePathJoin) {
  ResourceFolder res;
  fs::create_directories(res.path() / "mt5");
  kvtest::write_file(res.path() / "mt5" / "real.py", "");
  const std::string absolute = (res.path() / "mt5" / "real.py").native();
  for (const fs::path& folder : {res.path(), fs::path(res.path().native() + "/")}) {
    // With std::filesystem, joining an absolute right-hand path discards the folder. A plain text
    // concatenation would differ there, and would double the separator for the folder ending in
    // "/".
    for (const std::string& relative : {std::string("mt5/real.py"), absolute}) {
      auto text = find_connector_script(folder, relative);
      ASSERT_TRUE(text.ok()) << folder << " " << relative;
      EXPECT_EQ(*text, (folder / relative).native());
      EXPECT_EQ(*resolve_connector_script(folder, relative), folder / relative);
    }
  }
  EXPECT_EQ(find_connector_script(res.path(), "mt5/missing.py").error(), "script_resource_missing");
  EXPECT_EQ(find_connector_script(std::nullopt, "mt5/real.py").error(), "script_resource_missing");
}

TEST(PythonCommand, BuildsInterpreterMinusBAndScript) {
  ResourceFolder res;
  res.with_interpreter();
  // The script path does not exist, yet the command is built: only the interpreter is checked
  // here. -B stops Python from writing bytecode files.
  auto command = python_command(res.path(), "/any/script.py");
  ASSERT_TRUE(command.ok()) << command.error();
  EXPECT_EQ(command->program, (res.path() / "python/embedded/python.exe").native());
  EXPECT_EQ(command->args, (std::vector<std::string>{"-B", "/any/script.py"}));
}

TEST(PythonCommand, RefusesAMissingOrUnusableInterpreter) {
  ResourceFolder missing, folder, dangling, linked;
  // A directory carrying the interpreter's name must not pass as an interpreter.
  fs::create_directories(folder.path() / "python/embedded/python.exe");
  fs::create_directories(dangling.path() / "python/embedded");
  fs::create_symlink(dangling.path() / "nowhere", dangling.path() / "python/embedded/python.exe");
  // A link to a regular file of another name is followed and accepted.
  fs::create_directories(linked.path() / "python/embedded");
  fs::create_symlink(kvtest::kSystemPython, linked.path() / "python/embedded/python.exe");

  EXPECT_EQ(python_command(missing.path(), "/s.py").error(), "invalid_python_interpreter");
  EXPECT_EQ(python_command(folder.path(), "/s.py").error(), "invalid_python_interpreter");
  EXPECT_EQ(python_command(dangling.path(), "/s.py").error(), "invalid_python_interpreter");
  EXPECT_TRUE(python_command(linked.path(), "/s.py").ok());
  EXPECT_EQ(python_command(std::nullopt, "/s.py").error(), "script_resource_missing");
}

// The same folder is asked three times with different answers, so a result cached per folder would
// fail here.
TEST(PythonCommand, NoticesFilesAddedAndRemovedWhileRunning) {
  ResourceFolder res;
  EXPECT_EQ(python_command(res.path(), "/s.py").error(), "invalid_python_interpreter");
  res.with_interpreter();
  EXPECT_TRUE(python_command(res.path(), "/s.py").ok());
  fs::remove(res.path() / "python/embedded/python.exe");
  EXPECT_EQ(python_command(res.path(), "/s.py").error(), "invalid_python_interpreter");
}

}  // namespace
