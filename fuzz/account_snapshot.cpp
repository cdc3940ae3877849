// The account snapshot: the level-money repair leaves every position with level money that fits
// its levels, never invents a number, keeps what already fits and changes nothing the second
// time; the check refuses with its one code or accepts a reply whose sections follow the scope
// and the paging; an accepted reply, read back, is repaired to itself and accepted again.
#include "session/account_snapshot.hpp"
#include "session/level_money.hpp"
#include "support/reply_input.hpp"

#include <cmath>

using kv::json::Json;
using namespace kv::session;
using namespace kv::fuzz;

namespace {

// The rule as the order page states it: {sl, tp}, each null or a finite number, a number only
// where the level is set.
bool level_money_model(const Json& value, double sl, double tp) {
  if (!value.is_object() || value.size() != 2 || !value.contains("sl") || !value.contains("tp")) return false;
  auto fits = [](const Json& money, double level) {
    if (money.is_null()) return true;
    return money.is_number() && std::isfinite(money.get<double>()) && level > 0;
  };
  return fits(field(value, "sl"), sl) && fits(field(value, "tp"), tp);
}

const Json* position_items(const Json& reply) {
  if (!reply.is_object() || !reply.contains("positions")) return nullptr;
  const Json& positions = field(reply, "positions");
  if (!positions.is_object() || !positions.contains("items") || !field(positions, "items").is_array()) return nullptr;
  return &field(positions, "items");
}

double level_of(const Json& item, const char* key) {
  auto it = item.find(key);
  return it != item.end() && it->is_number() ? it->get<double>() : 0;
}

void check_repair(const Json& before, const Json& after) {
  const Json* old_items = position_items(before);
  const Json* items = position_items(after);
  KV_FUZZ_CHECK((old_items == nullptr) == (items == nullptr), after.dump());
  if (!items) {
    KV_FUZZ_CHECK(same_text(before, after), "changed without positions");
    return;
  }
  KV_FUZZ_CHECK(items->size() == old_items->size(), after.dump());
  for (std::size_t i = 0; i < items->size(); ++i) {
    const Json& item = (*items)[i];
    const Json& old = (*old_items)[i];
    if (!item.is_object()) {
      KV_FUZZ_CHECK(same_text(item, old), item.dump());
      continue;
    }
    const double sl = level_of(item, "sl");
    const double tp = level_of(item, "tp");
    const Json& money = field(item, "levelMoney");
    const bool levels =
        item.contains("sl") && field(item, "sl").is_number() && item.contains("tp") && field(item, "tp").is_number();
    KV_FUZZ_CHECK(level_money_valid(money, sl, tp) == level_money_model(money, sl, tp), money.dump());
    if (levels) KV_FUZZ_CHECK(level_money_valid(money, sl, tp), item.dump());
    // A number in the repaired value is the one the connector gave there.
    for (const char* key : {"sl", "tp"}) {
      if (!field(money, key).is_number()) continue;
      KV_FUZZ_CHECK(old.contains("levelMoney") && field(old, "levelMoney").is_object() &&
                        field(old, "levelMoney").contains(key) &&
                        field(field(old, "levelMoney"), key) == field(money, key),
                    old.dump() + " -> " + item.dump());
    }
    if (old.contains("levelMoney") && levels && level_money_valid(field(old, "levelMoney"), sl, tp)) {
      KV_FUZZ_CHECK(same_text(field(old, "levelMoney"), money), item.dump());
    }
    if (item.contains("levelMoneyBefore")) {
      const Json& b = field(item, "levelMoneyBefore");
      KV_FUZZ_CHECK(same_text(b, field(old, "levelMoneyBefore")), item.dump());
      KV_FUZZ_CHECK(
          b.is_object() && b.size() == 3 && field(b, "sl").is_number() && field(b, "tp").is_number() &&
              field(b, "sl").get<double>() >= 0 && field(b, "tp").get<double>() >= 0 &&
              level_money_model(field(b, "money"), field(b, "sl").get<double>(), field(b, "tp").get<double>()),
          b.dump());
    }
  }
}

void check_section(const Json& reply, const char* key, bool included) {
  const bool present = reply.contains(key) && !field(reply, key).is_null();
  KV_FUZZ_CHECK(present == included, std::string(key) + " in " + reply.dump());
}

}  // namespace

// Line 1: {"context", "from", "to", "offset", "limit", "scope", "nowMs"}; then the account answer
// as the registry hands it back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto in = read_reply_input(data, size);
  if (!in || !in->reply) return 0;
  const Json& q = in->request;
  AccountSnapshotArgs args;
  args.context = field(q, "context");
  args.from_time_sec = static_cast<std::int64_t>(count_or(q, "from", 1) & 0x7fffffffffff);
  args.to_time_sec = static_cast<std::int64_t>(count_or(q, "to", 2) & 0x7fffffffffff);
  args.offset = static_cast<std::uint32_t>(count_or(q, "offset", 0));
  args.limit = static_cast<std::uint32_t>(count_or(q, "limit", 1));
  args.scope = text_or(q, "scope", "full");
  const auto now_ms = static_cast<std::int64_t>(count_or(q, "nowMs", 0) & 0x7fffffffffffff);
  // Only a request that passed its own checks is ever answered.
  if (!snapshot_request_valid(args)) return 0;

  Json reply = *in->reply;
  normalize_level_money(reply);
  check_repair(*in->reply, reply);
  Json twice = reply;
  normalize_level_money(twice);
  KV_FUZZ_CHECK(same_text(twice, reply), "a second repair changed " + reply.dump());

  Status checked = check_account_snapshot(reply, args, now_ms);
  if (!checked) {
    KV_FUZZ_CHECK(checked.error() == "account_snapshot_invalid", checked.error());
    return 0;
  }
  KV_FUZZ_CHECK(field(reply, "ok") == true && field(reply, "tradingAllowed") == false, reply.dump());
  KV_FUZZ_CHECK(kv::json::strict_equal(field(reply, "context"), args.context), reply.dump());
  const std::uint64_t receipt = field(reply, "receiptTimeMsc").get<std::uint64_t>();
  KV_FUZZ_CHECK(
      receipt >= 1 && receipt <= static_cast<std::uint64_t>(std::max<std::int64_t>(now_ms, 0)) + kReceiptLeadMs,
      reply.dump());
  const bool current = args.scope != "history";
  const bool history = args.scope != "current";
  check_section(reply, "positions", current);
  check_section(reply, "activeOrders", current);
  check_section(reply, "orderHistory", history);
  check_section(reply, "dealHistory", history);
  if (history) {
    for (const char* key : {"orderHistory", "dealHistory"}) {
      const Json& s = field(reply, key);
      const std::uint64_t total = field(s, "total").get<std::uint64_t>();
      KV_FUZZ_CHECK(field(s, "items").size() <= args.limit && field(s, "hasMore") == (args.offset + args.limit < total),
                    s.dump());
    }
  }

  Json again = reread(reply);
  normalize_level_money(again);
  KV_FUZZ_CHECK(same_text(again, reply), "the repair changed an accepted reply");
  KV_FUZZ_CHECK(check_account_snapshot(again, args, now_ms).ok(), "refused once read back: " + again.dump());
  return 0;
}
