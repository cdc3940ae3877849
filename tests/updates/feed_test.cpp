// The update check through `download_update`: retries and pauses, the error record, the
// manifest's refusals, version comparison and the try-lock.
#include "updates/updater_fixture.hpp"

#include <chrono>

namespace kv::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using json::Json;

const std::string kFeed = "/api/desktop/updates";
const std::string kInstaller = "stand-in installer bytes\n";

HttpReply body_reply(std::string body) {
  HttpReply r;
  r.body = std::move(body);
  return r;
}

HttpReply with_header(int status, std::string name, std::string value) {
  HttpReply r = HttpReply::status_only(status);
  r.headers.emplace_back(std::move(name), std::move(value));
  return r;
}

class FeedTest : public UpdaterTest {
 protected:
  // Text that does not parse gives a null value, so a test has to check for an object before it
  // relies on the fields.
  Json error_record() {
    auto text = read_file(updates_dir() / "last-feed-error.json");
    return json::parse(text).value_or(Json());
  }
};

TEST_F(FeedTest, TwoServerErrorsThenAManifestGiveTheVersionAfterTwoPauses) {
  auto m = offer(keys, "1.2.3", kInstaller);
  serve(m, kInstaller);
  // Set after serve, so that the feed path gives these replies in turn while the installer stays
  // available.
  server.route(kFeed, {HttpReply::status_only(503), HttpReply::status_only(503), body_reply(manifest_body(m))});
  // Whole seconds, like the record's own time; a finer clock could put the start after a record
  // written in the same second.
  long long before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();

  auto r = call("download_update");

  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, Json("1.2.3"));
  EXPECT_EQ(server.count(kFeed), 3u);
  // A pause follows each failed attempt that has another after it, 2 seconds and then 8. The
  // success ends the series without one.
  EXPECT_EQ(pauses(), (std::vector<std::chrono::milliseconds>{2000ms, 8000ms}));
  auto text = read_file(updates_dir() / "last-feed-error.json");
  auto record = error_record();
  ASSERT_TRUE(record.is_object()) << text;
  long long at = record["unix_seconds"].get<long long>();
  EXPECT_GE(at, before);
  // The exact text is compared, so the order of the keys and the lack of blanks count too. There
  // is one error for each failed attempt, and "recovered" says that a later attempt worked. The
  // time is taken from the record because it cannot be known beforehand.
  EXPECT_EQ(text, "{\"errors\":[\"feed_server\",\"feed_server\"],\"recovered\":true,\"unix_seconds\":" +
                      std::to_string(at) + "}");
  EXPECT_EQ(read_file(installer_path(m)), kInstaller);
  // The feed request carries nothing of the user: no query, no body, no agent.
  auto first = server.requests().front();
  EXPECT_EQ(first.method, "GET");
  EXPECT_EQ(first.target, kFeed);
  EXPECT_EQ(first.head.find("User-Agent"), std::string::npos) << first.head;
}

// One answer of the feed, given as a series of replies, with the error code expected at the end
// and the number of requests it should cost.
struct StatusCase {
  const char* name;
  std::vector<HttpReply> replies;
  const char* code;
  std::size_t requests;
};

TEST_F(FeedTest, StatusAnswersAreRetriedOnlyWhenTheyMayPass) {
  // This is the running version, so it would give "current". It waits behind the error replies as
  // a trap: a wrong retry would reach it and change both the result and the request count.
  auto valid = body_reply(manifest_body(offer(keys, "0.1.7", kInstaller)));
  HttpReply moved = with_header(301, "Location", "/elsewhere");
  // A 503 alone is retried, but not with a Retry-After header, whatever its value or letter case.
  // 501 is a server error that is not retried, while 408 is retried although it is a 4xx. The case
  // with a single 408 expects three requests, so a route repeats its last reply.
  std::vector<StatusCase> cases = {
      {"retry-after", {with_header(503, "Retry-After", "120"), valid}, "feed_http", 1},
      {"retry-after any case", {with_header(500, "rEtRy-AfTeR", "x"), valid}, "feed_http", 1},
      {"redirect", {moved}, "feed_http", 1},
      {"not found", {HttpReply::status_only(404), valid}, "feed_http", 1},
      {"not implemented", {HttpReply::status_only(501), valid}, "feed_http", 1},
      {"three timeouts of the server", {HttpReply::status_only(408)}, "feed_server", 3},
      {"mixed server errors",
       {HttpReply::status_only(500), HttpReply::status_only(502), HttpReply::status_only(504)},
       "feed_server",
       3},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.route(kFeed, c.replies);
    server.route("/elsewhere", {valid});
    // The server's log grows over the cases, so each case counts from where the last one ended.
    std::size_t before = server.requests().size();
    auto r = call("download_update");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, Json(c.code));
    EXPECT_EQ(server.requests().size() - before, c.requests);
    auto record = error_record();
    EXPECT_EQ(record["errors"].size(), c.requests);
    EXPECT_EQ(record["errors"].back(), Json(c.code));
    EXPECT_EQ(record["recovered"], Json(false));
  }
  // The redirect's target would have given a valid manifest, but it was not asked for: redirects
  // are not followed.
  EXPECT_EQ(server.count("/elsewhere"), 0u);
}

TEST_F(FeedTest, ManifestsThatBreakARuleAreRefusedWithoutRetry) {
  auto m = offer(keys, "1.2.3", kInstaller);
  std::string good = manifest_body(m);
  auto upper = m;
  // The digest is right except for its letter case, and the manifest is signed again afterwards.
  // The signature therefore fits, and the refusal can come only from the form of the digest.
  upper.sha256 = sha256_hex(kInstaller);
  for (auto& ch : upper.sha256) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  upper.signature = keys.sign(upper);
  auto tampered = m;
  tampered.bytes += 1;  // the signature no longer covers the text
  auto wrong_name = m;
  // The file names version 1.2.4 while the manifest says 1.2.3. Signing again leaves this mismatch
  // as the one broken rule.
  wrong_name.file = "/downloads/Kestrelvane-1.2.4-setup-x64.exe";
  wrong_name.signature = keys.sign(wrong_name);
  auto two_parts = offer(keys, "0.2", kInstaller);
  auto leading_zero = offer(keys, "0.01.8", kInstaller);

  // JSON allows blanks after the value, so the text is still well formed and just its length, one
  // byte over 8192, is wrong.
  std::string padded_over = good + std::string(8193 - good.size(), ' ');
  // The first five bodies fail as text, by size, syntax or set of keys, and give feed_invalid. The
  // other five have the right shape but fail the checks of the fields or the signature and give
  // feed_verify.
  struct Case {
    const char* name;
    std::string body;
    const char* code;
  } cases[] = {
      {"duplicate key", "{\"version\":\"1.2.3\"," + good.substr(1), "feed_invalid"},
      {"sixth key", good.substr(0, good.size() - 1) + ",\"extra\":1}", "feed_invalid"},
      {"byte-order mark", "\xEF\xBB\xBF" + good, "feed_invalid"},
      {"8193 bytes", padded_over, "feed_invalid"},
      {"text after the value", good + " x", "feed_invalid"},
      {"upper-case digest", manifest_body(upper), "feed_verify"},
      {"changed signed field", manifest_body(tampered), "feed_verify"},
      {"foreign installer name", manifest_body(wrong_name), "feed_verify"},
      {"two-part version", manifest_body(two_parts), "feed_verify"},
      {"leading zero", manifest_body(leading_zero), "feed_verify"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.route(kFeed, {body_reply(c.body)});
    std::size_t before = server.requests().size();
    auto r = call("download_update");
    EXPECT_EQ(r.value, Json(c.code));
    EXPECT_EQ(server.requests().size() - before, 1u);
    // One error, not a list that grows over the cases: each failed check replaces the record of
    // the one before.
    EXPECT_EQ(error_record()["errors"], Json::array({c.code}));
  }
  EXPECT_TRUE(pauses().empty());
  // Installers are kept in a folder named by their digest. It does not exist, so no refused
  // manifest led to a download.
  EXPECT_FALSE(fs::exists(updates_dir() / m.sha256));
}

TEST_F(FeedTest, ABodyOfExactlyTheLimitIsRead) {
  auto m = offer(keys, "0.1.7", kInstaller);
  std::string body = "  " + manifest_body(m);
  // Fills up to the limit with one byte kept for the line feed: a body of 402 bytes gets 7789
  // blanks and the line feed, 8192 together. The two blanks in front are part of the count.
  body += std::string(8192 - body.size() - 1, ' ') + "\n";
  ASSERT_EQ(body.size(), 8192u);
  server.route(kFeed, {body_reply(body)});
  EXPECT_EQ(call("download_update").value, Json("current"));
}

TEST_F(FeedTest, TheArrayFormIsAccepted) {
  auto m = offer(keys, "1.2.3", kInstaller);
  serve(m, kInstaller);
  // Without key names the position gives the meaning, so this order is fixed: version, file, size,
  // digest, signature.
  json::OrderedJson a = json::OrderedJson::array({m.version, m.file, m.bytes, m.sha256, m.signature});
  server.route(kFeed, {body_reply("\r\n\t" + json::dump(a) + " ")});
  EXPECT_EQ(call("download_update").value, Json("1.2.3"));
}

TEST_F(FeedTest, TheRunningVersionIsCurrentAndClearsThePendingUpdate) {
  // Version parts are compared as numbers, so 0.1.10 is newer than the running 0.1.7. As text it
  // would be older, since "1" sorts before "7".
  auto newer = offer(keys, "0.1.10", kInstaller);
  serve(newer, kInstaller);
  EXPECT_EQ(call("download_update").value, Json("0.1.10"));
  // Shows that the download left a pending update, so that the "failed" below can be put down to
  // the check in between.
  EXPECT_TRUE(call("show_update").ok);

  server.route(kFeed, {body_reply(manifest_body(offer(keys, "0.1.7", kInstaller)))});
  EXPECT_EQ(call("download_update").value, Json("current"));
  EXPECT_EQ(call("show_update").value, Json("failed"));

  // An older version is answered like the running one, so the feed cannot bring about a downgrade.
  server.route(kFeed, {body_reply(manifest_body(offer(keys, "0.1.6", kInstaller)))});
  EXPECT_EQ(call("download_update").value, Json("current"));
}

TEST_F(FeedTest, AFailedCheckKeepsThePendingUpdate) {
  auto m = offer(keys, "1.2.3", kInstaller);
  serve(m, kInstaller);
  ASSERT_EQ(call("download_update").value, Json("1.2.3"));
  server.route(kFeed, {HttpReply::status_only(404)});
  EXPECT_EQ(call("download_update").value, Json("feed_http"));
  // The claim succeeds, so the update found before the 404 is still pending. Only a check that
  // gets a valid manifest may clear it.
  EXPECT_EQ(call("claim_update_notice", {{"version", "1.2.3"}}).value, Json(true));
}

TEST_F(FeedTest, ACheckWithoutAFailedAttemptLeavesTheOldRecord) {
  const std::string old = "{\"errors\":[\"feed_tls\"],\"recovered\":false,\"unix_seconds\":1}";
  write_file(updates_dir() / "last-feed-error.json", old);
  server.route(kFeed, {body_reply(manifest_body(offer(keys, "0.1.7", kInstaller)))});
  EXPECT_EQ(call("download_update").value, Json("current"));
  // The first attempt worked, so nothing is written and the old record stays as it was, byte for
  // byte, with its "recovered" still false.
  EXPECT_EQ(read_file(updates_dir() / "last-feed-error.json"), old);
  // The record replaced whole leaves no temporary file behind.
  server.route(kFeed, {HttpReply::status_only(404)});
  call("download_update");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(updates_dir())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"last-feed-error.json"});
}

TEST_F(FeedTest, TransportFailuresAreRetriedThreeTimes) {
  // Nothing listens on a port whose socket was closed.
  auto closed = std::make_unique<LoopbackServer>();
  auto s = test_settings();
  // The origin is copied while the server still exists; after the reset its port is closed and
  // connections to it are refused.
  s.origin = closed->origin();
  closed.reset();
  use_settings(s);
  EXPECT_EQ(call("download_update").value, Json("feed_connect"));
  EXPECT_EQ(error_record()["errors"], Json::array({"feed_connect", "feed_connect", "feed_connect"}));
  EXPECT_EQ(pauses(), (std::vector<std::chrono::milliseconds>{2000ms, 8000ms}));

  // A feed that never answers runs into the request limit.
  s = test_settings();
  // Each of the three attempts has to run into this limit, so a short one keeps the test quick.
  s.feed_timeout = 300ms;
  use_settings(s);
  HttpReply silent = body_reply(manifest_body(offer(keys, "0.1.7", kInstaller)));
  // The reply is valid but held back until release, so the limit and not the content causes the
  // error.
  silent.hold = true;
  server.route(kFeed, {silent});
  EXPECT_EQ(call("download_update").value, Json("feed_timeout"));
  EXPECT_EQ(error_record()["errors"], Json::array({"feed_timeout", "feed_timeout", "feed_timeout"}));
  EXPECT_EQ(error_record()["recovered"], Json(false));
  server.release();
}

TEST_F(FeedTest, ABodyCutShortIsAReadFailure) {
  HttpReply cut = body_reply("{\"version\":");
  // Announces 500 bytes but sends 11. This counts as a broken transfer and not as bad JSON, so it
  // is retried, and the second reply gives the result with one error on record.
  cut.announced_length = 500;
  auto m = offer(keys, "0.1.7", kInstaller);
  server.route(kFeed, {cut, body_reply(manifest_body(m))});
  EXPECT_EQ(call("download_update").value, Json("current"));
  EXPECT_EQ(error_record()["errors"], Json::array({"feed_read"}));
  EXPECT_EQ(error_record()["recovered"], Json(true));
}

TEST_F(FeedTest, AnUnusableKeyOrOriginSwitchesTheUpdaterOff) {
  unsigned char small_order[32] = {1};  // the neutral element
  struct Case {
    const char* name;
    std::string key;
    std::string origin;
  } cases[] = {
      {"no key", "", server.origin()},
      {"short key", keys.public_text.substr(1), server.origin()},
      {"padded key", keys.public_text + "=", server.origin()},
      {"not a usable point", base64url(small_order, 32), server.origin()},
      {"no origin", keys.public_text, ""},
      {"plain http elsewhere", keys.public_text, "http://example.com"},
  };
  // Each case spoils either the key or the origin and leaves the other usable, so "disabled" can
  // be put down to that one setting.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = test_settings();
    s.public_key = c.key;
    s.origin = c.origin;
    use_settings(s);
    EXPECT_EQ(call("download_update").value, Json("disabled"));
  }
  // The settings are judged before anything is sent: none of the cases reached the server.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(FeedTest, OtherCommandsDoNotWaitWhileACheckRuns) {
  auto m = offer(keys, "0.1.7", kInstaller);
  HttpReply held = body_reply(manifest_body(m));
  held.hold = true;
  server.route(kFeed, {held});
  auto first = start("download_update");
  // Once the request has arrived, the first check is certain to be under way. Without this wait
  // the next call could get in first and run the check itself.
  ASSERT_TRUE(server.wait_for_requests(1));

  EXPECT_EQ(call("download_update").value, Json("busy"));
  EXPECT_EQ(call("show_update").value, Json("busy"));
  EXPECT_EQ(call("install_update", {{"version", "0.1.7"}}).value, Json("busy"));
  // A call from "tab-a" is told "disabled" even while the check runs, so the caller is judged
  // before the lock is tried.
  EXPECT_EQ(call("install_update", {{"version", "0.1.7"}}, "tab-a").value, Json("disabled"));
  // The claim has no "busy" answer: it gives false, as when there is nothing to claim.
  EXPECT_EQ(call("claim_update_notice", {{"version", "0.1.7"}}).value, Json(false));

  server.release();
  // The limit turns a check that never ends into a failed assertion instead of a get that blocks.
  ASSERT_EQ(first.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(first.get().value, Json("current"));
  // The second download_update was turned away before it could send a request of its own.
  EXPECT_EQ(server.count(kFeed), 1u);
}

}  // namespace
}  // namespace kv::test
