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
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1);
}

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
  EXPECT_FALSE(replace_file(target, d.path / "dir.tmp", "x"));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_FALSE(fs::exists(d.path / "dir.tmp"));
}

TEST(ReadRegularFile, Statuses) {
  TempDir d;
  std::ofstream(d.path / "f") << "hello";
  fs::create_symlink(d.path / "f", d.path / "link");
  fs::create_directory(d.path / "sub");
  EXPECT_EQ(read_regular_file(d.path / "f", 100).bytes, "hello");
  EXPECT_EQ(read_regular_file(d.path / "f", 100).status, ReadStatus::ok);
  EXPECT_EQ(read_regular_file(d.path / "f", 4).status, ReadStatus::too_large);
  EXPECT_EQ(read_regular_file(d.path / "missing", 4).status, ReadStatus::missing);
  EXPECT_EQ(read_regular_file(d.path / "link", 100).status, ReadStatus::not_regular);
  EXPECT_EQ(read_regular_file(d.path / "sub", 100).status, ReadStatus::not_regular);
}

}  // namespace
}  // namespace kv::core::files
