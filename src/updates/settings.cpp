#include "updates/state.hpp"

// Set by the build configuration; a build without them has updates switched off.
#ifndef KV_UPDATE_ORIGIN
#define KV_UPDATE_ORIGIN ""
#endif
#ifndef KV_UPDATE_PUBLIC_KEY
#define KV_UPDATE_PUBLIC_KEY ""
#endif

namespace kv::updates {

Settings Settings::built_in() {
  Settings s;
  s.origin = KV_UPDATE_ORIGIN;
  s.public_key = KV_UPDATE_PUBLIC_KEY;
  return s;
}

}  // namespace kv::updates
