/*
 * Makes file choosing optional for implementations: without an override, nothing is chosen.
 */
#include "platform/dialogs.hpp"

namespace kv::platform {

std::optional<std::string> Dialogs::choose_file(const FileChooser&) {
  return std::nullopt;
}

}  // namespace kv::platform
