// The account context: any identity a connector reports is either refused or stored; the stored
// context is the identity's eight keys plus a session id, is accepted back exactly as given and
// refused after any change; the same identity keeps its session id.
#include "session/account_context.hpp"
#include "support/fuzz_check.hpp"

using kv::json::Json;
using kv::session::AccountContextCache;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto identity = kv::json::parse(kv::fuzz::as_text(data, size));
  if (!identity) return 0;

  auto projected = kv::session::project_account_context(*identity);
  if (projected) {
    KV_FUZZ_CHECK(projected->size() == 8, projected->dump());
  } else {
    KV_FUZZ_CHECK(projected.error() == "account_context_invalid", projected.error());
  }

  AccountContextCache cache;
  auto context = cache.build_account_context(*identity);
  if (!context) {
    KV_FUZZ_CHECK(context.error() == "account_identity_invalid", context.error());
    KV_FUZZ_CHECK(!cache.cached_context_login(), "a refused identity was stored");
    KV_FUZZ_CHECK(!cache.check_account_context(*identity).ok(), "a refused identity is accepted");
    return 0;
  }
  KV_FUZZ_CHECK(projected.ok(), "stored without the eight keys");
  KV_FUZZ_CHECK(context->size() == 9 && (*context)["sessionId"].is_string(), context->dump());
  for (const char* key : kv::session::kIdentityKeys) {
    KV_FUZZ_CHECK(kv::json::strict_equal((*context)[key], (*identity)[key]), key);
  }
  auto login = cache.cached_context_login();
  KV_FUZZ_CHECK(login && (*context)["login"] == *login, context->dump());
  KV_FUZZ_CHECK(cache.check_account_context(*context).ok(), "the stored context is refused");
  // What the page sends back goes through its own JSON text.
  KV_FUZZ_CHECK(cache.check_account_context(*kv::json::parse(kv::json::dump(*context))).ok(), "round trip refused");

  // Any changed, missing or added member is refused.
  for (const auto& [key, value] : context->items()) {
    Json changed = *context;
    changed.erase(key);
    KV_FUZZ_CHECK(!cache.check_account_context(changed).ok(), "accepted without " + key);
    changed = *context;
    changed[key] = value.is_string() ? Json(value.get<std::string>() + "x") : Json("x");
    KV_FUZZ_CHECK(!cache.check_account_context(changed).ok(), "accepted with another " + key);
  }
  Json added = *context;
  added["extra"] = true;
  KV_FUZZ_CHECK(!cache.check_account_context(added).ok(), "accepted with an extra member");
  if ((*context)["login"].is_number_unsigned() || (*context)["login"].is_number_integer()) {
    Json as_float = *context;
    as_float["login"] = (*context)["login"].get<double>();
    KV_FUZZ_CHECK(!cache.check_account_context(as_float).ok(), "a float login is accepted");
  }

  auto again = cache.build_account_context(*identity);
  KV_FUZZ_CHECK(again && (*again)["sessionId"] == (*context)["sessionId"], "the session id changed");
  return 0;
}
