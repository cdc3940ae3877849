// The dispatcher's argument reading of every command: the first byte picks the command (in table
// order), the rest is the argument object as the page would send it. Nothing runs: only the
// reading, which must either give a body or one well-formed rejection, the same every time, and
// must not care about members it does not read.
#include "core/json.hpp"
#include "lib/dispatcher.hpp"
#include "support/fuzz_check.hpp"

using kv::json::Json;

namespace {

const std::vector<std::string_view>& names() {
  static const auto all = kv::lib::command_names();
  return all;
}

std::string outcome(const kv::lib::ReadCommand& r) {
  return r.body ? std::string("body") : "rejected: " + r.rejection;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view name = names()[data[0] % names().size()];
  auto args = kv::json::parse(kv::fuzz::as_text(data + 1, size - 1));
  if (!args) return 0;

  auto read = kv::lib::read_command_args(name, *args);
  KV_FUZZ_CHECK(read.has_value(), "a table name is unknown: " + std::string(name));
  KV_FUZZ_CHECK(bool(read->body) != !read->rejection.empty(), "body and rejection: " + outcome(*read));
  if (!read->body) {
    const std::string& r = read->rejection;
    const std::string prefix = "invalid args `";
    KV_FUZZ_CHECK(r.starts_with(prefix), r);
    std::size_t key_end = r.find('`', prefix.size());
    KV_FUZZ_CHECK(key_end != std::string::npos && key_end > prefix.size(), r);
    std::string key = r.substr(prefix.size(), key_end - prefix.size());
    const std::string middle = "` for command `" + std::string(name) + "`: ";
    KV_FUZZ_CHECK(r.compare(key_end, middle.size(), middle) == 0, r);
    const std::string reason = r.substr(key_end + middle.size());
    KV_FUZZ_CHECK(!reason.empty(), "no reason: " + r);
    // A key is reported missing exactly when it is absent (null counts as present).
    const bool absent = !args->is_object() || !args->contains(key);
    KV_FUZZ_CHECK((reason == "command " + std::string(name) + " missing required key " + key) == absent, r);
  }

  // Reading is a pure function of the arguments.
  auto again = kv::lib::read_command_args(name, *args);
  KV_FUZZ_CHECK(outcome(*again) == outcome(*read), outcome(*read) + " then " + outcome(*again));

  // Reading arguments given away (values taken, not copied) reads the same: no key is read twice.
  Json owned = *args;
  auto taken = kv::lib::read_command_args(name, std::move(owned));
  KV_FUZZ_CHECK(outcome(*taken) == outcome(*read), outcome(*read) + " then, taking, " + outcome(*taken));

  // Members no command reads change nothing.
  if (args->is_object()) {
    Json more = *args;
    more["zzUnread"] = Json::array({1, "x", nullptr});
    auto widened = kv::lib::read_command_args(name, more);
    KV_FUZZ_CHECK(outcome(*widened) == outcome(*read), outcome(*read) + " then " + outcome(*widened));
  }
  return 0;
}
