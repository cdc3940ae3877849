/*
 * Tests whole-file replacement through a temporary file, and the reading of regular files under a
 * size limit. replace_file is given one temporary name, while replace_file_fresh asks a callback
 * for names until one is free. The tests check that failures leave the target, and files behind
 * links, as they were.
 */
#include "core/files.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kv::core::files {
namespace {

namespace fs = std::filesystem;

using kv::test_support::TempDir;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ReplaceFile, WritesAndReplacesWhole) {
  TempDir d;
  auto target = d.path / "a.json";
  ASSERT_TRUE(replace_file(target, d.path / "a.json.1.tmp", "first"));
  ASSERT_TRUE(replace_file(target, d.path / "a.json.2.tmp", "second"));
  EXPECT_EQ(slurp(target), "second");
  // A single entry remains, so neither temporary outlived its rename.
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1);
}

// The temporary name is a link to another file. Opening it for writing would follow the link and
// overwrite that file, so a taken name has to be refused.
TEST(ReplaceFile, NeverOpensAnExistingTemporaryOrALinkThere) {
  TempDir d;
  auto target = d.path / "t";
  auto victim = d.path / "victim";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, d.path / "t.tmp");
  std::string error;
  EXPECT_FALSE(replace_file(target, d.path / "t.tmp", "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(slurp(victim), "keep");
  EXPECT_FALSE(fs::exists(target));
}

TEST(ReplaceFile, FailedRenameLeavesTargetAndNoTemporary) {
  TempDir d;
  auto target = d.path / "dir";
  fs::create_directory(target);
  fs::create_directory(target / "inside");  // renaming a file over a non-empty folder fails
  // The temporary can be created here and the rename is what fails, so the clean-up after a late
  // failure is tested.
  EXPECT_FALSE(replace_file(target, d.path / "dir.tmp", "x"));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_FALSE(fs::exists(d.path / "dir.tmp"));
}

TEST(ReplaceFileFresh, TakesTheNextNameOverATemporaryLeftBehind) {
  // Found by the crash test's long mode: a process killed while writing left its temporary, and
  // a later process with the same id could not write at all.
  TempDir d;
  auto target = d.path / "a.json";
  auto victim = d.path / "victim";
  std::ofstream(victim) << "keep";
  std::ofstream(d.path / "a.json.0.tmp") << "left";
  fs::create_symlink(victim, d.path / "a.json.1.tmp");
  int n = 0;
  // Each call uses up one number, so n also counts how many names were asked for.
  auto next = [&] { return d.path / ("a.json." + std::to_string(n++) + ".tmp"); };
  ASSERT_TRUE(replace_file_fresh(target, next, "new"));
  EXPECT_EQ(slurp(target), "new");
  EXPECT_EQ(slurp(victim), "keep");
  // Names 0 and 1 were taken, one by a file and one by a link, and name 2 was free: three calls.
  EXPECT_EQ(n, 3);

  // Eight taken names in a row: the write fails and the target stays.
  for (int i = 3; i < 11; ++i) std::ofstream(d.path / ("a.json." + std::to_string(i) + ".tmp")) << "left";
  EXPECT_FALSE(replace_file_fresh(target, next, "newer"));
  EXPECT_EQ(slurp(target), "new");
  // The second write used names 3 to 10 and then gave up after eight tries, with no ninth call.
  EXPECT_EQ(n, 11);
}

// The name is free and the rename fails, which another name would not help. One call shows that
// retries are kept for taken names.
TEST(ReplaceFileFresh, DoesNotRetryAnotherFailure) {
  TempDir d;
  auto target = d.path / "dir";
  fs::create_directory(target);
  fs::create_directory(target / "inside");
  int n = 0;
  EXPECT_FALSE(replace_file_fresh(target, [&] { return d.path / ("dir." + std::to_string(n++) + ".tmp"); }, "x"));
  EXPECT_EQ(n, 1);
}

TEST(ReadRegularFile, Statuses) {
  TempDir d;
  std::ofstream(d.path / "f") << "hello";
  fs::create_symlink(d.path / "f", d.path / "link");
  fs::create_directory(d.path / "sub");
  EXPECT_EQ(read_regular_file(d.path / "f", 100).bytes, "hello");
  EXPECT_EQ(read_regular_file(d.path / "f", 100).status, ReadStatus::ok);
  // The content is 5 bytes long, so a limit of 4 is one too small.
  EXPECT_EQ(read_regular_file(d.path / "f", 4).status, ReadStatus::too_large);
  EXPECT_EQ(read_regular_file(d.path / "missing", 4).status, ReadStatus::missing);
  // The link leads to a readable file and is refused all the same, so links are not followed.
  EXPECT_EQ(read_regular_file(d.path / "link", 100).status, ReadStatus::not_regular);
  EXPECT_EQ(read_regular_file(d.path / "sub", 100).status, ReadStatus::not_regular);
}

}  // namespace
}  // namespace kv::core::files
