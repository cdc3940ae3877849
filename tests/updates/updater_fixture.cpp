/*
 * Sets up what an updater test needs: a signed manifest and installer bytes on a loopback server,
 * a private state folder and an app that answers commands. offer() hashes and signs an installer,
 * serve() publishes both, and call() or start() sends a command whose answer comes back through a
 * future. The constructor redirects XDG_STATE_HOME before it builds the updater state, and the
 * destructor restores the old value. The waiting helpers poll until a condition holds or about 20
 * seconds have passed.
 */
#include "updates/updater_fixture.hpp"

#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace kv::test {

namespace fs = std::filesystem;

TestKeys::TestKeys() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  unsigned char seed[crypto_sign_SEEDBYTES];
  // The seed depends on the index alone (0x5a, 0x5d, ...), so each run gets the same key pair and
  // the same signatures.
  for (std::size_t i = 0; i < sizeof seed; ++i) seed[i] = static_cast<unsigned char>(0x5a ^ (i * 7));
  crypto_sign_seed_keypair(public_key, secret_key, seed);
  public_text = base64url(public_key, sizeof public_key);
}

std::string TestKeys::sign(const updates::Manifest& m) const {
  // The signature field is not part of this text, which lets offer() sign before that field is
  // filled. The signature covers these exact bytes, so value order and the absence of spaces
  // matter.
  std::string text = "[\"gbxubdmwqpa-vldppbe-q27-o4\",\"" + m.version + "\",\"" + m.file + "\"," +
                     std::to_string(m.bytes) + ",\"" + m.sha256 + "\"]";
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), secret_key);
  return base64url(sig, sizeof sig);
}

std::string base64url(const unsigned char* bytes, std::size_t size) {
  // The length macro counts the terminating zero: 32 bytes need 44 characters here, and the resize
  // below cuts the text to 43.
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return updates::hex_lower(digest, sizeof digest);
}

updates::Manifest offer(const TestKeys& keys, const std::string& version, const std::string& installer) {
  updates::Manifest m;
  m.version = version;
  m.file = "/downloads/Kestrelvane-" + version + "-x64.exe";
  m.bytes = installer.size();
  m.sha256 = sha256_hex(installer);
  // Signed last, because the signature covers the four fields above; after changing one of them a
  // test must sign again to get a matching signature.
  m.signature = keys.sign(m);
  return m;
}

std::string manifest_body(const updates::Manifest& m) {
  json::OrderedJson o = json::OrderedJson::object();
  o["version"] = m.version;
  o["file"] = m.file;
  o["bytes"] = m.bytes;
  o["sha256"] = m.sha256;
  o["signature"] = m.signature;
  return json::dump(o);
}

std::vector<int> child_processes() {
  std::vector<int> children;
  const int self = static_cast<int>(::getpid());
  std::error_code ec;
  // If /proc cannot be opened, the error code makes this loop empty and the result is no children.
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // The process name stands in parentheses and may itself hold spaces or ')', so fields are read
    // after the last one: "12 (a) b) S 7" gives state S and parent 7.
    auto close = stat.rfind(')');
    // A process that ended after it was listed leaves an empty line and is skipped here.
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (parent == self) children.push_back(std::atoi(entry.path().filename().c_str()));
  }
  return children;
}

namespace {
template <class F>
bool wait_until(F&& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One more check, for a condition met during the last sleep.
  return done();
}
}  // namespace

bool wait_for_no_children() {
  return wait_until([] { return child_processes().empty(); });
}

bool wait_for_file(const fs::path& path) {
  return wait_until([&] { return fs::exists(path); });
}

UpdaterTest::UpdaterTest() {
  std::string tmpl = (fs::temp_directory_path() / "kv-updates-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  home_ = tmpl;
  // The value is copied because setenv may invalidate getenv's pointer; the flag tells a variable
  // set to empty from one not set.
  if (const char* v = std::getenv("XDG_STATE_HOME")) {
    had_state_home_ = true;
    saved_state_home_ = v;
  }
  ::setenv("XDG_STATE_HOME", (home_ / "state").c_str(), 1);
  use_settings(test_settings());
}

UpdaterTest::~UpdaterTest() {
  if (had_state_home_) {
    ::setenv("XDG_STATE_HOME", saved_state_home_.c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
  std::error_code ec;
  fs::remove_all(home_, ec);
}

updates::Settings UpdaterTest::test_settings() {
  updates::Settings s;
  s.origin = server.origin();
  s.public_key = keys.public_text;
  // Records the requested pause and returns at once. The lock lets pauses() copy the list while
  // another thread adds to it.
  s.pause = [this](std::chrono::milliseconds pause) {
    std::lock_guard<std::mutex> lock(pause_mutex_);
    pauses_.push_back(pause);
  };
  return s;
}

void UpdaterTest::use_settings(updates::Settings settings) {
  // The app is built around *state, so it goes first and no app is alive while its state is being
  // replaced. Recorded pauses are kept.
  app.reset();
  state = std::make_unique<updates::Updates>(std::move(settings));
  app = std::make_unique<lib::App>(lib::App{description, shell, workspace, *state});
}

namespace {
struct PromiseReply : platform::Reply {
  std::promise<CallResult> promise;
  void deliver(bool ok, std::string json_text) override {
    // A promise takes one value, so a second delivery would throw. Text that does not parse
    // becomes a default Json, with ok kept.
    promise.set_value({ok, json::parse(json_text).value_or(json::Json())});
  }
};
}  // namespace

std::shared_future<CallResult> UpdaterTest::start(const std::string& name, json::Json args, const std::string& window) {
  auto reply = std::make_shared<PromiseReply>();
  std::shared_future<CallResult> answer = reply->promise.get_future().share();
  platform::CommandCall c{name, std::move(args), window, reply};
  EXPECT_TRUE(lib::invoke_handler(*app, std::move(c))) << name;
  return answer;
}

CallResult UpdaterTest::call(const std::string& name, json::Json args, const std::string& window) {
  auto answer = start(name, std::move(args), window);
  // A missing answer fails the test after a minute instead of hanging it; the caller then goes on
  // with ok == false.
  if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << name << " gave no answer";
    return {};
  }
  return answer.get();
}

// The bytes are not checked against the manifest, so a test can serve an installer whose size or
// hash differs from what was signed.
void UpdaterTest::serve(const updates::Manifest& m, const std::string& installer) {
  HttpReply feed;
  feed.body = manifest_body(m);
  server.route("/api/desktop/updates", {feed});
  HttpReply file;
  file.body = installer;
  server.route(m.file, {file});
}

fs::path UpdaterTest::updates_dir() const {
  return home_ / "state" / description.identifier / "updates";
}

fs::path UpdaterTest::installer_path(const updates::Manifest& m) const {
  return updates_dir() / m.sha256 / updates::installer_name(m);
}

std::vector<std::chrono::milliseconds> UpdaterTest::pauses() {
  std::lock_guard<std::mutex> lock(pause_mutex_);
  return pauses_;
}

std::string UpdaterTest::read_file(const fs::path& path) const {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void UpdaterTest::write_file(const fs::path& path, const std::string& bytes) const {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace kv::test
