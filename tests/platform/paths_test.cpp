/*
 * Checks on a real temporary folder that make_private_dir leaves a folder with mode 0700, creating
 * missing parents on the way. Links, plain files and relative paths must be refused.
 */
#include "platform/paths.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kv::platform {
namespace {

namespace fs = std::filesystem;
using kv::test_support::TempDir;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  // lstat reads a link itself, not its target. A failed call gives 0, which matches none of the
  // expected modes.
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PrivateFolders, MissingFoldersAreMadeForTheUserAlone) {
  TempDir dir;
  fs::path app = dir.path / "share" / "com.kestrelvane.dashboard-mt5";
  ASSERT_TRUE(make_private_dir(app));
  // The parent made on the way gets the same mode as the last folder.
  EXPECT_EQ(mode_of(dir.path / "share"), 0700u);
  EXPECT_EQ(mode_of(app), 0700u);
  EXPECT_TRUE(make_private_dir(app));  // again: nothing changes
  EXPECT_EQ(mode_of(app), 0700u);
}

TEST(PrivateFolders, AnOpenFolderOfTheUserIsClosedAndLinksAreLeftAlone) {
  TempDir dir;
  fs::path open = dir.path / "open";
  fs::create_directory(open);
  ::chmod(open.c_str(), 0755);
  ASSERT_TRUE(make_private_dir(open));
  EXPECT_EQ(mode_of(open), 0700u);

  fs::path elsewhere = dir.path / "elsewhere";
  fs::create_directory(elsewhere);
  ::chmod(elsewhere.c_str(), 0755);
  fs::create_directory_symlink(elsewhere, dir.path / "link");
  EXPECT_FALSE(make_private_dir(dir.path / "link"));
  // The target keeps 0755, so the refusal came without a change through the link.
  EXPECT_EQ(mode_of(elsewhere), 0755u);

  fs::path file = dir.path / "file";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
  }
  EXPECT_FALSE(make_private_dir(file));
  EXPECT_FALSE(make_private_dir("relative"));
}

}  // namespace
}  // namespace kv::platform
