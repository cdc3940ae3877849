// The installer: download checks, reuse, `install_update`, `show_update` and the notice claim.
#include "updates/updater_fixture.hpp"

#include <sys/stat.h>

namespace kv::test {
namespace {

namespace fs = std::filesystem;
using json::Json;

const std::string kFeed = "/api/desktop/updates";

// Files in the digest folder other than the installer itself.
std::vector<std::string> leftovers(const fs::path& folder, const std::string& installer) {
  // A folder that cannot be opened sets `ec` and gives the end iterator, so the result is empty
  // instead of an exception.
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    auto name = e.path().filename().string();
    if (name != installer) names.push_back(name);
  }
  return names;
}

class InstallerTest : public UpdaterTest {
 protected:
  // A stand-in installer: records its arguments, one per line, then exits.
  std::string stand_in() {
    // Tests that look at `log_` must call this first, since the path is set here. The script
    // writes to a ".part" file and renames it, so a log that exists is complete. Its first line is
    // the argument count: a single `/UPDATE` gives "1\n/UPDATE\n".
    log_ = home_ / "installer-args";
    return "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + log_.string() + ".part' && mv '" + log_.string() +
           ".part' '" + log_.string() + "'\n";
  }
  // Offers `installer` as 1.2.3 and downloads it.
  updates::Manifest ready(const std::string& installer, const std::string& version = "1.2.3") {
    auto m = offer(keys, version, installer);
    serve(m, installer);
    EXPECT_EQ(call("download_update").value, Json(version));
    return m;
  }
  fs::path log_;
};

TEST_F(InstallerTest, AGoodInstallStartsTheInstallerWithTheUpdateArgumentAndReapsIt) {
  auto m = ready(stand_in());
  auto r = call("install_update", {{"version", "1.2.3"}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, Json(nullptr));
  ASSERT_TRUE(wait_for_file(log_));
  EXPECT_EQ(read_file(log_), "1\n/UPDATE\n");
  EXPECT_TRUE(wait_for_no_children()) << "the installer was left a zombie";

  // Installing does not use the pending update up: it can be started again.
  fs::remove(log_);
  // The old log was removed first, so the wait below can only be satisfied by the second run.
  EXPECT_TRUE(call("install_update", {{"version", "1.2.3"}}).ok);
  EXPECT_TRUE(wait_for_file(log_));
  EXPECT_TRUE(wait_for_no_children());
}

TEST_F(InstallerTest, ShowUpdateRevealsTheVerifiedInstaller) {
  // With nothing downloaded there is no pending update, which is "failed" and not "invalid".
  EXPECT_EQ(call("show_update").value, Json("failed"));
  auto m = ready("installer");
  auto r = call("show_update");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(shell.revealed, std::vector<std::string>{fs::canonical(installer_path(m)).string()});
}

TEST_F(InstallerTest, AChangedInstallerIsNeitherRevealedNorStarted) {
  std::string installer = stand_in();
  auto m = ready(installer);
  auto path = installer_path(m);
  // The first case overwrites the byte before the final newline and keeps the size, so a size
  // comparison alone would miss it. The others change the size by one in each direction.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"one changed byte", std::string(installer).replace(installer.size() - 2, 1, "X")},
      {"one byte more", installer + "\n"},
      {"one byte less", installer.substr(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path, c.bytes);
    EXPECT_EQ(call("show_update").value, Json("invalid"));
    // A second "invalid" also shows that a refusal keeps the update pending; without one the
    // answer would be "failed".
    EXPECT_EQ(call("install_update", {{"version", "1.2.3"}}).value, Json("invalid"));
  }
  // A link to a faithful copy is not the installer either.
  write_file(home_ / "copy", installer);
  fs::remove(path);
  fs::create_symlink(home_ / "copy", path);
  EXPECT_EQ(call("show_update").value, Json("invalid"));
  EXPECT_EQ(call("install_update", {{"version", "1.2.3"}}).value, Json("invalid"));

  // A script that was started might not have written its log yet, so the children must be gone
  // before its absence means anything.
  ASSERT_TRUE(wait_for_no_children());
  EXPECT_FALSE(fs::exists(log_)) << "the installer ran";
  EXPECT_TRUE(shell.revealed.empty());
}

TEST_F(InstallerTest, InstallRefusals) {
  // Must come before `ready`, while no update is pending.
  EXPECT_EQ(call("install_update", {{"version", "1.2.3"}}).value, Json("failed"));
  ready(stand_in());
  EXPECT_EQ(call("install_update", {{"version", "1.2.3"}}, "tab-x").value, Json("disabled"));
  EXPECT_EQ(call("install_update", {{"version", "1.2.4"}}).value, Json("invalid"));
  // The version is compared as exact text; a trailing space is not trimmed.
  EXPECT_EQ(call("install_update", {{"version", "1.2.3 "}}).value, Json("invalid"));
  ASSERT_TRUE(wait_for_no_children());
  EXPECT_FALSE(fs::exists(log_));
}

TEST_F(InstallerTest, AnInstallerThatCannotStartFailsAndStaysPending) {
  // These bytes match their own manifest, so the download and the digest check pass and only
  // starting the program fails.
  ready("MZ not a program for this system");
  EXPECT_EQ(call("install_update", {{"version", "1.2.3"}}).value, Json("failed"));
  EXPECT_EQ(call("claim_update_notice", {{"version", "1.2.3"}}).value, Json(true));
  EXPECT_TRUE(call("show_update").ok);
}

TEST_F(InstallerTest, TheNoticeIsClaimedOnceAndOnlyByTheMainWindow) {
  EXPECT_EQ(call("claim_update_notice", {{"version", "1.2.3"}}).value, Json(false));
  ready("installer one");
  EXPECT_EQ(call("claim_update_notice", {{"version", "1.2.3"}}, "tab-a").value, Json(false));
  EXPECT_EQ(call("claim_update_notice", {{"version", "1.2.4"}}).value, Json(false));
  // The refused claims above, from another window and for another version, did not use the claim
  // up.
  EXPECT_EQ(call("claim_update_notice", {{"version", "1.2.3"}}).value, Json(true));
  EXPECT_EQ(call("claim_update_notice", {{"version", "1.2.3"}}).value, Json(false));
  ready("installer two", "1.2.4");
  // The claim is not renewed by a newer version: 1.2.4 is pending here, yet the one notice was
  // already spent on 1.2.3.
  EXPECT_EQ(call("claim_update_notice", {{"version", "1.2.4"}}).value, Json(false));
}

TEST_F(InstallerTest, AnInstallerInPlaceIsReusedAndAChangedOneReplaced) {
  const std::string installer = "the installer";
  auto m = offer(keys, "1.2.3", installer);
  serve(m, installer);
  write_file(installer_path(m), installer);
  EXPECT_EQ(call("download_update").value, Json("1.2.3"));
  // No request for the file shows that the copy already on disk was accepted by its content.
  EXPECT_EQ(server.count(m.file), 0u);

  // Same length as the real installer, so only the content gives the change away.
  write_file(installer_path(m), "THE installer");
  EXPECT_EQ(call("download_update").value, Json("1.2.3"));
  EXPECT_EQ(server.count(m.file), 1u);
  EXPECT_EQ(read_file(installer_path(m)), installer);

  // A link at the installer's name is replaced by the real file, never trusted.
  write_file(home_ / "copy", installer);
  fs::remove(installer_path(m));
  fs::create_symlink(home_ / "copy", installer_path(m));
  EXPECT_EQ(call("download_update").value, Json("1.2.3"));
  // The server's counts add up over the whole test, so 2 means one more download since the last
  // check.
  EXPECT_EQ(server.count(m.file), 2u);
  EXPECT_FALSE(fs::is_symlink(installer_path(m)));
  EXPECT_EQ(leftovers(updates_dir() / m.sha256, installer_name(m)), std::vector<std::string>{});
}

TEST_F(InstallerTest, DownloadsThatDoNotMatchTheManifestLeaveNothingBehind) {
  const std::string installer = "0123456789";
  auto m = offer(keys, "1.2.3", installer);
  HttpReply feed;
  feed.body = manifest_body(m);
  server.route(kFeed, {feed});

  HttpReply longer_announced;
  longer_announced.body = installer;
  // Ten bytes are sent but eleven announced, so the announcement alone contradicts the manifest.
  longer_announced.announced_length = installer.size() + 1;
  HttpReply one_byte_more;  // no length announced: the body runs to the end of the connection
  one_byte_more.body = installer + "!";
  one_byte_more.announce_body_length = false;
  HttpReply changed;
  changed.body = "0123456780";
  HttpReply shorter;
  shorter.body = installer.substr(1);
  HttpReply redirect = HttpReply::status_only(302);
  redirect.headers.emplace_back("Location", "/real");
  HttpReply real;
  real.body = installer;
  server.route("/real", {real});

  struct Case {
    const char* name;
    HttpReply reply;
  } cases[] = {{"announced length differs", longer_announced},
               {"one byte more than announced in the manifest", one_byte_more},
               {"same size, other digest", changed},
               {"shorter", shorter},
               {"redirect", redirect}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the reply of the previous case; the feed keeps repeating the same manifest.
    server.route(m.file, {c.reply});
    EXPECT_EQ(call("download_update").value, Json("invalid"));
    // `symlink_status` does not follow links, so even a dangling link at the installer's name
    // would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(installer_path(m))));
    EXPECT_EQ(leftovers(updates_dir() / m.sha256, installer_name(m)), std::vector<std::string>{});
  }
  // "/real" holds the right bytes, so following the redirect would have succeeded; it must not
  // even be requested.
  EXPECT_EQ(server.count("/real"), 0u);
  EXPECT_EQ(call("show_update").value, Json("failed"));
}

TEST_F(InstallerTest, AFolderAtTheInstallerNameFailsTheDownload) {
  auto m = offer(keys, "1.2.3", "bytes");
  serve(m, "bytes");
  // A folder occupies the final path, so correct bytes cannot be put there. That is "failed", a
  // local problem, and not "invalid", which is kept for bad content.
  fs::create_directories(installer_path(m));
  EXPECT_EQ(call("download_update").value, Json("failed"));
  EXPECT_EQ(leftovers(updates_dir() / m.sha256, installer_name(m)), std::vector<std::string>{});
}

}  // namespace
}  // namespace kv::test
