/*
 * Runs the blocking cache store against real temporary folders: writing, reading back and sweeping
 * old files. A write validates the document, normalises it, and goes through a temporary file to a
 * name derived from the key; a read finds the file by that name and answers hit, miss or invalid.
 * The Store tests follow that path and its failures, checking the folder's contents as well as the
 * answers. The Sweep tests set file times against a fixed clock, so age limits can be tested to a
 * single tick.
 */
#include "chart_cache/cache_store.hpp"

#include "fixtures.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <thread>

namespace kv::chart_cache {
namespace {

namespace fs = std::filesystem;
using json::Json;
using testing::example_document;
using testing::example_key;
using testing::slurp;
using testing::spit;
using testing::TempDir;

// The name the store gives to the example key. The tests place files there by hand and also expect
// writes to land there, so a change in how names are derived shows up as failures here.
const std::string kExampleName = "b0bfcae714a874b52329cd340f956da2.json";

// The error code keeps a folder that does not exist from throwing; it gives an empty set.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}

// Miss and invalid are successful answers that carry a status, so ok is expected for them too. An
// answer without a status gives an empty string, which matches no expected value.
std::string status_of(const core::Answer& a) {
  EXPECT_TRUE(a.ok) << a.json;
  return a.value().value("status", "");
}

// GoogleTest builds a new fixture for each test, so no test sees another's files. The cache folder
// is two levels below the temporary one and is not created here, which leaves that to the write.
struct Store : ::testing::Test {
  TempDir tmp;
  fs::path folder = tmp.path / "chart-cache" / "v1";

  std::string normalised(const Json& doc) { return cache_document_text(*validate_cache_document(doc).document); }
};

TEST_F(Store, WriteCreatesTheFolderAndReadsBack) {
  auto answer = write_chart_cache_blocking(folder, example_document());
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(answer.json, "{\"ok\":true}");
  EXPECT_EQ(names_in(folder), std::set<std::string>{kExampleName});  // no temporary file stays
  std::string text = slurp(folder / kExampleName);
  // The stored bytes are the normalised text, not a dump of the document as it was passed in.
  EXPECT_EQ(text, normalised(example_document()));

  auto read = read_chart_cache_blocking(folder, example_key());
  ASSERT_TRUE(read.ok);
  // The answer carries the file's text unchanged as the cache value.
  EXPECT_EQ(read.json, "{\"cache\":" + text + ",\"status\":\"hit\"}");
}

TEST_F(Store, WriteRefusesBadDocumentsBeforeTouchingTheDisk) {
  Json unsupported = example_document();
  // An unknown schema version has its own error code, whereas an unexpected key is reported as an
  // invalid file.
  unsupported["schemaVersion"] = 3;
  Json bad = example_document();
  bad["extra"] = 1;
  EXPECT_EQ(write_chart_cache_blocking(folder, unsupported).json, "\"cache_schema_unsupported\"");
  EXPECT_EQ(write_chart_cache_blocking(folder, bad).json, "\"cache_file_invalid\"");
  // Even the parent folder is absent, so validation came before any folder was made.
  EXPECT_FALSE(fs::exists(tmp.path / "chart-cache"));
}

// The limit applies to the normalised text: a limit equal to its size passes, and one byte less is
// refused.
TEST_F(Store, SizeLimitIsInclusive) {
  const auto size = normalised(example_document()).size();
  ASSERT_TRUE(write_chart_cache_blocking(folder, example_document(), size).ok);
  const std::string before = slurp(folder / kExampleName);

  Json longer = example_document(4);
  auto answer = write_chart_cache_blocking(folder, longer, normalised(longer).size() - 1);
  EXPECT_EQ(answer.json, "\"cache_too_large\"");
  // A refused write leaves the earlier document in place, byte for byte.
  EXPECT_EQ(slurp(folder / kExampleName), before);
  EXPECT_EQ(names_in(folder).size(), 1u);
}

TEST_F(Store, FailedWritesLeaveNoTemporaryFile) {
  // A folder where the cache folder should be, or where the file should be, makes the write fail.
  fs::create_directories(folder / kExampleName / "inside");
  // A file cannot be renamed over a folder that has something in it, so this write fails at its
  // last step, when a temporary file could already exist.
  EXPECT_EQ(write_chart_cache_blocking(folder, example_document()).json, "\"cache_write_failed\"");
  EXPECT_EQ(names_in(folder), std::set<std::string>{kExampleName});
  EXPECT_TRUE(fs::is_directory(folder / kExampleName));

  fs::path blocked = tmp.path / "file";
  spit(blocked, "x");
  // Here the parent is a regular file, so the cache folder cannot be created at all.
  EXPECT_EQ(write_chart_cache_blocking(blocked / "v1", example_document()).json, "\"cache_write_failed\"");
}

// The documents differ in their number of rows but share one key, so eight threads compete for one
// file name. Which one ends up there depends on timing, so the result is checked against the set
// of possible texts; a mixed or partial file would match none.
TEST_F(Store, ConcurrentWritesOfOneKeyLeaveOneWholeDocument) {
  std::vector<Json> docs;
  std::set<std::string> texts;
  for (std::size_t rows = 1; rows <= 8; ++rows) {
    docs.push_back(example_document(rows));
    texts.insert(normalised(docs.back()));
  }
  std::vector<std::thread> threads;
  // Sized before the threads start, so that each writes its own element and nothing reallocates
  // under them.
  std::vector<std::string> answers(docs.size());
  for (std::size_t i = 0; i < docs.size(); ++i) {
    // The index is captured by value, since the loop changes it while earlier threads may still be
    // running.
    threads.emplace_back([&, i] { answers[i] = write_chart_cache_blocking(folder, docs[i]).json; });
  }
  for (auto& t : threads) t.join();
  for (const auto& a : answers) EXPECT_EQ(a, "{\"ok\":true}");
  EXPECT_EQ(names_in(folder), std::set<std::string>{kExampleName});
  EXPECT_TRUE(texts.count(slurp(folder / kExampleName)));
}

TEST_F(Store, WritesOverATemporaryLeftByAKilledProcessOfTheSameId) {
  // Found by the crash test's long mode: the next temporary name of this process id was taken by
  // one that a killed process left, and the write answered cache_write_failed.
  const auto next = take_temp_counter() + 1;
  fs::create_directories(folder);
  // Taking a counter value moves the counter on by one, so if the call above returned 4, the write
  // below would first try 5. The leftover is placed at exactly that name, and no other write may
  // come in between.
  spit(folder / temp_file_name(kExampleName, static_cast<long>(::getpid()), next), "left");
  EXPECT_EQ(write_chart_cache_blocking(folder, example_document()).json, "{\"ok\":true}");
  EXPECT_EQ(slurp(folder / kExampleName), normalised(example_document()));
}

TEST(TempNames, FormAndCounter) {
  // The form is the target's name, the process id, the counter and .tmp.
  EXPECT_EQ(temp_file_name(kExampleName, 4312, 0), "b0bfcae714a874b52329cd340f956da2.json.4312.0.tmp");
  // The counter is shared by the whole process and other tests draw from it, so the step is
  // checked and not an absolute value.
  auto first = take_temp_counter();
  EXPECT_EQ(take_temp_counter(), first + 1);
}

TEST_F(Store, ReadStatuses) {
  const std::string text = normalised(example_document());
  Json other_symbol = example_document();
  other_symbol["symbol"] = "GBPUSD";
  Json key_with_other_symbol = example_key();
  key_with_other_symbol["symbol"] = "GBPUSD";
  // Spaces after the value are valid JSON, so this text reaches the size limit exactly while its
  // content stays good. One more space then tests the limit alone.
  std::string padded_to_limit = text + std::string(kCacheMaxBytes - text.size(), ' ');
  // Each case builds its file through make, and the loop below then reads it with the example key.
  // Only a missing file counts as a miss; whatever is found at the name but cannot be used is
  // invalid.
  struct Case {
    const char* what;
    std::function<void(const fs::path& file)> make;
    std::string status;
  } cases[] = {
      {"no folder", [](const fs::path&) {}, "miss"},
      {"the file", [&](const fs::path& f) { spit(f, text); }, "hit"},
      {"white space after the value", [&](const fs::path& f) { spit(f, text + " \t\r\n"); }, "hit"},
      {"a version-1 file", [](const fs::path& f) { spit(f, json::dump(example_document(3, 1))); }, "hit"},
      {"keys in another order, with spaces", [](const fs::path& f) { spit(f, example_document().dump(2)); }, "hit"},
      {"exactly the largest size", [&](const fs::path& f) { spit(f, padded_to_limit); }, "hit"},
      {"one byte over the largest size", [&](const fs::path& f) { spit(f, padded_to_limit + " "); }, "invalid"},
      {"a byte-order mark", [&](const fs::path& f) { spit(f, "\xEF\xBB\xBF" + text); }, "invalid"},
      {"something after the value", [&](const fs::path& f) { spit(f, text + " x"); }, "invalid"},
      {"two values", [&](const fs::path& f) { spit(f, text + text); }, "invalid"},
      {"cut short", [&](const fs::path& f) { spit(f, text.substr(0, text.size() - 1)); }, "invalid"},
      {"empty", [](const fs::path& f) { spit(f, ""); }, "invalid"},
      {"malformed UTF-8",
       [&](const fs::path& f) {
         auto s = text;
         // This puts a two-byte lead in place of the D, and the e that follows is not a
         // continuation byte.
         s.replace(s.find("Demo-Server"), 1, "\xC3");
         spit(f, s);
       },
       "invalid"},
      {"a valid document of another identity", [&](const fs::path& f) { spit(f, normalised(other_symbol)); },
       "invalid"},
      {"a document that breaks a rule",
       [&](const fs::path& f) {
         Json d = example_document();
         d["symbolDigits"] = 11;
         // Written with a plain dump, because the store's own write would refuse this document.
         spit(f, json::dump(d));
       },
       "invalid"},
      {"a folder at the name", [](const fs::path& f) { fs::create_directories(f); }, "invalid"},
      {"a link at the name",
       [&](const fs::path& f) {
         // The link's target holds a good document, so the link itself is the reason for the
         // refusal.
         spit(f.parent_path() / "elsewhere", text);
         fs::create_symlink(f.parent_path() / "elsewhere", f);
       },
       "invalid"},
  };
  for (const auto& c : cases) {
    // A folder for each case keeps one case's leftovers from changing the next one's result.
    TempDir dir;
    fs::path f = dir.path / "v1" / kExampleName;
    // The first case is recognised by its text, so renaming it would create the folder and the
    // case would no longer test what it says.
    if (std::string(c.what) != "no folder") fs::create_directories(f.parent_path());
    c.make(f);
    auto before = names_in(f.parent_path());
    EXPECT_EQ(status_of(read_chart_cache_blocking(dir.path / "v1", example_key())), c.status) << c.what;
    EXPECT_EQ(names_in(f.parent_path()), before) << c.what;  // a read never removes or adds a file
  }
  TempDir dir;
  fs::create_directories(dir.path / "v1");
  spit(dir.path / "v1" / kExampleName, text);
  // The other symbol leads to another file name, so the example file is not even looked at and the
  // answer is a miss. The same mismatch inside a file found under the right name is invalid.
  EXPECT_EQ(status_of(read_chart_cache_blocking(dir.path / "v1", key_with_other_symbol)), "miss");
}

// The upgrade to version 2 happens in the answer alone: its rows gain two null volumes, while the
// file keeps its version-1 bytes.
TEST_F(Store, ReadNeverRewritesAVersionOneFile) {
  fs::create_directories(folder);
  std::string v1 = json::dump(example_document(2, 1));
  spit(folder / kExampleName, v1);
  auto answer = read_chart_cache_blocking(folder, example_key());
  auto cache = answer.value()["cache"];
  EXPECT_EQ(cache["schemaVersion"], 2);
  EXPECT_EQ(cache["closedCandles"][0], Json::parse("[1700000000000,1.1,1.2,1.0,1.15,null,null]"));
  EXPECT_EQ(slurp(folder / kExampleName), v1);
}

TEST_F(Store, ReadRefusesABadKey) {
  Json key = example_key();
  // Both a key with a value out of range and a key that is not an object give the same error.
  key["login"] = 0;
  EXPECT_EQ(read_chart_cache_blocking(folder, key).json, "\"cache_key_invalid\"");
  EXPECT_EQ(read_chart_cache_blocking(folder, Json::array()).json, "\"cache_key_invalid\"");
}

// The sweep, against a fixed clock.
struct Sweep : ::testing::Test {
  // The clock is in ticks of 100 ns, as the conversion in set_age shows.
  static constexpr std::int64_t kNow = 1800000000LL * kTicksPerSecond;
  static constexpr std::int64_t kDay = 86400;
  TempDir tmp;
  // Members are initialised in the order they are declared, so tmp has to come before folder, and
  // folder before written.
  fs::path folder = tmp.path;
  fs::path written = folder / kExampleName;

  void SetUp() override { spit(written, "{}"); }

  // A file named `name` last written `age_seconds` before the clock.
  fs::path file(const std::string& name, std::int64_t age_seconds, std::int64_t extra_ticks = 0) {
    fs::path p = folder / name;
    spit(p, "x");
    set_age(p, age_seconds, extra_ticks);
    return p;
  }

  // Splits the time into seconds and nanoseconds. An age of 3600 s and one extra tick gives
  // 1799996399 s and 999999900 ns. It returns void because ASSERT_EQ needs that. A link gets the
  // time itself, not its target, which the test on links depends on.
  static void set_age(const fs::path& p, std::int64_t age_seconds, std::int64_t extra_ticks = 0) {
    std::int64_t t = kNow - age_seconds * kTicksPerSecond - extra_ticks;
    timespec times[2] = {{t / kTicksPerSecond, (t % kTicksPerSecond) * 100},
                         {t / kTicksPerSecond, (t % kTicksPerSecond) * 100}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }

  // Gives a name of 32 lower-case hex digits, padded with zeros, so hex_name(10) ends in 0a.json.
  static std::string hex_name(int i, const char* rest = ".json") {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%032x%s", i, rest);
    return buf;
  }

  // Reads the members at the time of the call, so a test may point them at another folder first.
  void sweep() { sweep_cache_folder(folder, written, kNow); }
};

TEST_F(Sweep, AgesAtTheirBoundaries) {
  // Both limits are inclusive: a temporary file stays at exactly one hour and a cache file at
  // exactly 180 days, and each goes once it is past that. Times in the future count as young.
  // Names that do not fit, such as 31 or 33 digits, a letter g or a further ending, stay at any
  // age.
  struct Case {
    std::string name;
    std::int64_t age_seconds;
    std::int64_t extra_ticks;
    bool stays;
  } cases[] = {
      {hex_name(1, ".json.99.0.tmp"), 3600, 0, true},
      {hex_name(2, ".json.99.1.tmp"), 3600, 1, false},  // 100 ns past the hour
      {hex_name(3, ".json.99.2.tmp"), 3601, 0, false},
      {hex_name(4, ".json.tmp"), 3601, 0, false},
      {hex_name(5, ".json.99.3.tmp"), -60, 0, true},  // written in the future
      {hex_name(6), 180 * kDay, 0, true},
      {hex_name(7), 180 * kDay + 1, 0, false},
      {hex_name(8), -kDay, 0, true},
      {"ABCDEF0123456789ABCDEF0123456789.json", 180 * kDay + 1, 0, false},  // upper-case digits count
      {"notes.txt", 400 * kDay, 0, true},
      {std::string(31, 'a') + ".json", 400 * kDay, 0, true},
      {std::string(33, 'a') + ".json", 400 * kDay, 0, true},
      {hex_name(9, ".json.bak"), 400 * kDay, 0, true},
      {hex_name(10, ".json.1.tmp.bak"), 400 * kDay, 0, true},
      {"g" + std::string(31, 'a') + ".json", 400 * kDay, 0, true},
  };
  for (const auto& c : cases) file(c.name, c.age_seconds, c.extra_ticks);
  set_age(written, 400 * kDay);  // the file just written is never a candidate, whatever its age
  sweep();
  for (const auto& c : cases) EXPECT_EQ(fs::exists(folder / c.name), c.stays) << c.name;
  EXPECT_TRUE(fs::exists(written));
}

// Both entries have names and ages that would get a regular file removed, so their type is what
// saves them.
TEST_F(Sweep, PassesOverFoldersAndLinks) {
  fs::create_directory(folder / hex_name(1));
  set_age(folder / hex_name(1), 400 * kDay);
  fs::path target = file("target", 400 * kDay);
  fs::create_symlink(target, folder / hex_name(2));
  set_age(folder / hex_name(2), 400 * kDay);
  sweep();
  EXPECT_TRUE(fs::is_directory(folder / hex_name(1)));
  EXPECT_TRUE(fs::is_symlink(folder / hex_name(2)));
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(Sweep, KeepsTheNewestWithinTheCount) {
  // The count includes the file just written, so 255 others fit within 256. With 300 others, the
  // 45 oldest go.
  struct Case {
    int files;
    int kept;
  } cases[] = {{255, 255}, {256, 255}, {300, 255}};
  // Multiplying by 7919, a prime that divides none of the counts, visits each number from 1 to the
  // count once in scattered order: with 300 files, i = 1 gives number 120, which is 120 minutes
  // old. The oldest is five hours old, far from the age limit, so the count alone decides.
  for (const auto& c : cases) {
    TempDir dir;
    folder = dir.path;
    written = folder / kExampleName;
    spit(written, "{}");
    // File i is i minutes old, listed in no particular order.
    for (int i = 0; i < c.files; ++i) file(hex_name((i * 7919) % c.files + 1), ((i * 7919) % c.files + 1) * 60);
    sweep();
    std::set<std::string> expected{kExampleName};
    // A file's number is its age in minutes, so the newest are those with the lowest numbers.
    for (int i = 1; i <= c.kept; ++i) expected.insert(hex_name(i));
    EXPECT_EQ(names_in(folder), expected) << c.files;
  }
}

TEST_F(Sweep, MissingFolderIsQuiet) {
  // A folder that does not exist must not throw, and the file named as just written is left alone
  // although it lies elsewhere.
  sweep_cache_folder(folder / "absent", written, kNow);
  EXPECT_TRUE(fs::exists(written));
}

}  // namespace
}  // namespace kv::chart_cache
