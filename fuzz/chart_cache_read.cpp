// The chart cache read path on a file of any content: the file named for a key is either a hit,
// whose cache is the document's normalised text with that very key, or "invalid"; a read never
// changes the file. The read command's own reader and the general JSON reader give the same
// answer for the same bytes.
#include "chart_cache/cache_reader.hpp"
#include "chart_cache/cache_store.hpp"
#include "core/files.hpp"
#include "support/fuzz_check.hpp"

#include <stdlib.h>

using kv::json::Json;
namespace cc = kv::chart_cache;

namespace {

const Json& key() {
  static const Json k{{"terminalIdentity", "d:\\mt5\\terminal64.exe"},
                      {"server", "Demo-Server"},
                      {"login", 5012345},
                      {"symbol", "EURUSD"},
                      {"timeframe", "M15"}};
  return k;
}

// A fresh folder for one input, removed with everything in it when the input is done; in memory
// where the system has a memory file system, since a disk's folder work costs far more.
struct Folder {
  std::filesystem::path path;
  Folder() {
    std::error_code ec;
    auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                              : std::filesystem::temp_directory_path();
    std::string tmpl = base / "kv-fuzz-cache-XXXXXX";
    if (const char* made = ::mkdtemp(tmpl.data())) path = made;
  }
  ~Folder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = kv::fuzz::as_text(data, size);
  Folder folder;
  KV_FUZZ_CHECK(!folder.path.empty(), "no temporary folder");
  const auto target = folder.path / cc::cache_file_name(*cc::parse_cache_key(key()));
  {
    // Plain writes: the replacement path is the crash-consistency test's business.
    std::FILE* f = std::fopen(target.c_str(), "wb");
    KV_FUZZ_CHECK(f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0,
                  target.string());
  }
  kv::core::Answer answer = cc::read_chart_cache_blocking(folder.path, key());
  KV_FUZZ_CHECK(answer.ok, answer.json);
  auto value = kv::json::parse(answer.json);
  KV_FUZZ_CHECK(value && value->is_object(), answer.json);
  const std::string status = (*value)["status"];
  if (status == "hit") {
    auto parsed = kv::json::parse(bytes);
    KV_FUZZ_CHECK(parsed.has_value(), "a hit from text that is not JSON");
    auto check = cc::validate_cache_document(*parsed);
    KV_FUZZ_CHECK(check.document && check.document->key == *cc::parse_cache_key(key()), "a hit for another key");
    KV_FUZZ_CHECK(kv::json::dump((*value)["cache"]) == cc::cache_document_text(*check.document), "hit text");
  } else {
    KV_FUZZ_CHECK(status == "invalid" && value->size() == 1, answer.json);
  }

  // Both readers on the same bytes, the fast one with and without spare room after them.
  using Status = cc::CacheAnswerText::Status;
  const std::string exact(bytes);
  const std::string roomy = [&] {
    std::string s = exact;
    s.reserve(exact.size() + cc::kReadPadding);
    return s;
  }();
  const cc::CacheAnswerText general = cc::read_cache_answer_general(exact, *cc::parse_cache_key(key()));
  KV_FUZZ_CHECK(general.status != Status::general, "the general reader defers");
  for (const std::string* input : {&exact, &roomy}) {
    const cc::CacheAnswerText fast = cc::read_cache_answer(*input, *cc::parse_cache_key(key()));
    if (fast.status == Status::general) continue;
    KV_FUZZ_CHECK(fast.status == general.status, "the readers disagree: " + std::to_string(int(fast.status)) + " vs " +
                                                     std::to_string(int(general.status)));
    KV_FUZZ_CHECK(fast.text == general.text,
                  "answer texts differ:\n" + fast.text.substr(0, 400) + "\n" + general.text.substr(0, 400));
  }
  KV_FUZZ_CHECK((status == "hit") == (general.status == Status::hit), "the command and the general reader disagree");

  auto after = kv::core::files::read_regular_file(target, cc::kCacheMaxBytes);
  KV_FUZZ_CHECK(after.status == kv::core::files::ReadStatus::ok && after.bytes == bytes, "the read changed the file");
  return 0;
}
