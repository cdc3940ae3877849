// The session's argument fields: text fields, volume texts and terminal paths. A volume that
// passes is the decimal it reads as, within its bounds; a text field is its own trimmed form;
// a terminal path is refused with one of its three sentences or names a terminal64.exe.
#include "core/text.hpp"
#include "session/fields.hpp"
#include "session/launch.hpp"
#include "support/fuzz_check.hpp"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = kv::fuzz::as_text(data, size);

  if (kv::session::is_text_field(text)) {
    KV_FUZZ_CHECK(!text.empty() && text.size() <= 128, std::string(text));
    KV_FUZZ_CHECK(kv::text::trim(text) == text && !kv::text::has_control(text), std::string(text));
  }

  auto volume = kv::session::parse_volume_text(text);
  if (volume) {
    KV_FUZZ_CHECK(*volume > 0 && *volume <= 500, std::string(text));
    KV_FUZZ_CHECK(text.find_first_not_of("0123456789.") == std::string_view::npos, std::string(text));
    KV_FUZZ_CHECK(std::strtod(std::string(text).c_str(), nullptr) == *volume, std::string(text));
  } else {
    KV_FUZZ_CHECK(volume.error() == "volume_invalid", volume.error());
  }

  auto refusal = kv::session::validate_terminal_path(text);
  if (refusal) {
    KV_FUZZ_CHECK(*refusal == kv::session::kTerminalPathRequired || *refusal == kv::session::kTerminalPathNotTerminal ||
                      *refusal == kv::session::kTerminalPathMissing,
                  *refusal);
  } else {
    std::string_view t = kv::text::trim(text);
    KV_FUZZ_CHECK(t.front() == '/' && kv::text::equals_ascii_ci(t.substr(t.rfind('/') + 1), "terminal64.exe"),
                  std::string(text));
  }
  return 0;
}
