/*
 * Validates a snapshot request, builds its parameters, repairs the level money in the answer and
 * then checks that answer strictly against the request. The check works downwards from the reply's
 * header fields to the account, the four sections and each record, and any failure gives the same
 * error. Sections depend on the scope, and history sections must also agree with the requested
 * page. Repair has to run before the check, because it leaves other malformed data in place for
 * the check to refuse.
 */
#include "session/account_snapshot.hpp"

#include "session/json_values.hpp"
#include "session/level_money.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace kv::session {

using json::Json;

namespace {

// This caps the items of positions and active orders. The next limit caps the total a history
// section reports, not the size of its page.
constexpr std::size_t kMaxListItems = 10000;
constexpr std::uint64_t kMaxHistoryTotal = 10000;

// A record must hold exactly the keys of its table, so a field added to the connector's records
// has to be added here too or those records fail.
constexpr std::array<std::string_view, 14> kPositionKeys = {
    "ticket", "identifier", "symbol", "type", "volume",   "price_open",      "price_current",
    "sl",     "tp",         "profit", "swap", "time_msc", "time_update_msc", "levelMoney"};
constexpr std::array<std::string_view, 13> kOrderKeys = {
    "ticket",        "symbol",          "type", "state", "volume_initial", "volume_current", "price_open",
    "price_current", "price_stoplimit", "sl",   "tp",    "time_setup_msc", "time_done_msc"};
constexpr std::array<std::string_view, 16> kDealKeys = {
    "ticket",     "order", "position_id", "symbol", "type",     "entry",   "volume", "price",
    "commission", "swap",  "profit",      "fee",    "time_msc", "comment", "magic",  "reason"};

enum class RecordKind { position, order, deal };

bool is_scope(std::string_view scope) {
  return scope == "current" || scope == "history" || scope == "full";
}

// The value must be a boolean equal to `expected`; with false as the expected value, a missing
// field still fails.
bool is_true(const Json* v, bool expected) {
  return v && v->is_boolean() && v->get<bool>() == expected;
}

bool level_money_before_valid(const Json& before, const Json& position) {
  if (!before.is_object() || before.size() != 3) return false;
  auto sl = finite_number(member(before, "sl"));
  auto tp = finite_number(member(before, "tp"));
  if (!sl || !tp || *sl < 0 || *tp < 0) return false;
  // When the position lacks a numeric sl or tp this comparison is skipped, and value_valid refuses
  // the position for that later.
  auto current_sl = finite_number(member(position, "sl"));
  auto current_tp = finite_number(member(position, "tp"));
  // Earlier levels equal to the current ones describe no change.
  if (current_sl && current_tp && *current_sl == *sl && *current_tp == *tp) return false;
  const Json* money = member(before, "money");
  // The money is judged against the earlier levels it belongs to, not against the position's
  // present ones.
  return money && level_money_valid(*money, *sl, *tp);
}

// The rules are tried in order and the last one is the default: a key no rule names, such as
// profit, swap or price, needs just a finite number and may be negative.
bool value_valid(std::string_view key, const Json* v, const Json& record, RecordKind kind) {
  if (key == "ticket" || key == "identifier") return integer_in(v, 1, kMaxSafeInteger);
  // Zero is allowed here, unlike for ticket and identifier. The suffix test covers time_msc,
  // time_update_msc, time_setup_msc and time_done_msc.
  if (key == "type" || key == "state" || key == "order" || key == "entry" || key == "magic" || key == "reason" ||
      key == "position_id" || key.ends_with("msc")) {
    return integer_in(v, 0, kMaxSafeInteger);
  }
  if (key == "symbol") return is_plain_text(v, 128, kind == RecordKind::deal);
  if (key == "comment") return is_plain_text(v, 128, true);
  if (key == "levelMoney") {
    auto sl = finite_number(member(record, "sl"));
    auto tp = finite_number(member(record, "tp"));
    return v && sl && tp && level_money_valid(*v, *sl, *tp);
  }
  auto number = finite_number(v);
  if (key.starts_with("volume")) return number && *number >= 0;
  return number.has_value();
}

template <std::size_t N>
bool record_valid(const Json& record, const std::array<std::string_view, N>& keys, RecordKind kind) {
  if (!record.is_object()) return false;
  const Json* before = kind == RecordKind::position ? member(record, "levelMoneyBefore") : nullptr;
  // The size test combined with the key test below rules out extra keys. A position has 14
  // members, or 15 with levelMoneyBefore; an order carrying that key would have 14 instead of 13
  // and fail.
  if (record.size() != N + (before ? 1 : 0)) return false;
  if (before && !level_money_before_valid(*before, record)) return false;
  return std::all_of(keys.begin(), keys.end(),
                     [&](std::string_view key) { return value_valid(key, member(record, key), record, kind); });
}

// An empty list passes. The final return covers a kind outside the enum's named values.
bool items_valid(const Json& items, RecordKind kind) {
  return std::all_of(items.begin(), items.end(), [kind](const Json& record) {
    switch (kind) {
      case RecordKind::position:
        return record_valid(record, kPositionKeys, kind);
      case RecordKind::order:
        return record_valid(record, kOrderKeys, kind);
      case RecordKind::deal:
        return record_valid(record, kDealKeys, kind);
    }
    return false;
  });
}

// sourceTimeMsc present and null, receiptTimeMsc from 1 to the reply's own.
bool section_times_valid(const Json& section, std::uint64_t receipt) {
  const Json* source = member(section, "sourceTimeMsc");
  return source && source->is_null() && integer_in(member(section, "receiptTimeMsc"), 1, receipt);
}

bool equals_unsigned(const Json* v, std::uint64_t expected) {
  auto u = json_unsigned(v);
  return u && *u == expected;
}
bool equals_signed(const Json* v, std::int64_t expected) {
  auto i = json_signed(v);
  return i && *i == expected;
}

// The caller must have confirmed that items exists and is an array, because indexing a const
// object needs the key to be present.
bool history_paging_valid(const Json& section, const AccountSnapshotArgs& a) {
  const Json& items = section["items"];
  if (items.size() > a.limit) return false;
  const Json* total_value = member(section, "total");
  if (!integer_in(total_value, 0, kMaxHistoryTotal)) return false;
  const std::uint64_t total = *json_unsigned(total_value);
  // The section has to echo the requested offset, limit and time range, which ties the page to
  // this request.
  if (!equals_unsigned(member(section, "offset"), a.offset) || !equals_unsigned(member(section, "limit"), a.limit) ||
      !equals_signed(member(section, "fromTimeSec"), a.from_time_sec) ||
      !equals_signed(member(section, "toTimeSec"), a.to_time_sec)) {
    return false;
  }
  // The sum is made in 64 bits so that large 32-bit values cannot wrap. For offset 400 and limit
  // 200, a total of 700 needs hasMore true and a total of 450 needs false.
  if (!is_true(member(section, "hasMore"), std::uint64_t{a.offset} + a.limit < total)) return false;
  // The subtraction runs when offset is below total, so it cannot go under zero. Offset 400, limit
  // 200 and total 450 call for 50 items; offset 500 with that total calls for none.
  const std::uint64_t expected = a.offset >= total ? 0 : std::min<std::uint64_t>(a.limit, total - a.offset);
  return items.size() == expected;
}

enum class SectionKind { list, history };

bool section_valid(const Json& reply, const char* key, bool included, SectionKind kind, RecordKind records,
                   const AccountSnapshotArgs& a, std::uint64_t receipt) {
  const Json* section = member(reply, key);
  // A section outside the requested scope must be absent or null; unrequested data fails the
  // reply.
  if (!included) return !section || section->is_null();
  if (!section || !section->is_object() || !section_times_valid(*section, receipt)) return false;
  const Json* items = member(section, "items");
  if (!items || !items->is_array()) return false;
  if (kind == SectionKind::history ? !history_paging_valid(*section, a) : items->size() > kMaxListItems) return false;
  return items_valid(*items, records);
}

bool permission_valid(const Json* v) {
  const std::string* s = text_of(v);
  return s && (*s == "allowed" || *s == "denied" || *s == "unknown");
}

bool account_valid(const Json* account, const Json& context, std::uint64_t receipt) {
  if (!account || !account->is_object()) return false;
  for (const char* key : {"balance", "equity", "margin", "freeMargin"}) {
    if (!finite_number(member(account, key))) return false;
  }
  // Dereferencing is fine because the loop above has shown margin to be a finite number. The other
  // three amounts may be negative.
  if (*finite_number(member(account, "margin")) < 0) return false;
  const Json* currency = member(account, "currency");
  // The currency has to match the one in the request's context, so figures in another currency are
  // refused.
  if (!currency || !json::strict_equal(*currency, member_or_null(context, "currency"))) return false;
  const Json* permissions = member(account, "permissions");
  if (!permissions || !permissions->is_object()) return false;
  for (const char* key : {"accountTradeAllowed", "accountTradeExpert", "terminalTradeAllowed"}) {
    if (!permission_valid(member(permissions, key))) return false;
  }
  return section_times_valid(*account, receipt);
}

}  // namespace

bool snapshot_request_valid(const AccountSnapshotArgs& a) {
  if (a.limit < 1 || a.limit > kSnapshotMaxLimit || a.offset > kSnapshotMaxOffset) return false;
  if (a.from_time_sec < 1 || a.to_time_sec > kSnapshotLastSecond || a.from_time_sec >= a.to_time_sec) return false;
  // The bounds and the order of the two times are tested first, so this difference is positive and
  // cannot overflow. A window of exactly the maximum passes, such as 1 to 2678401.
  if (a.to_time_sec - a.from_time_sec > kSnapshotMaxWindow) return false;
  return is_scope(a.scope);
}

Json snapshot_request_params(const AccountSnapshotArgs& a) {
  // The request calls the times from and to, while the history sections echo them as fromTimeSec
  // and toTimeSec.
  return Json{{"context", a.context}, {"from", a.from_time_sec}, {"to", a.to_time_sec},
              {"offset", a.offset},   {"limit", a.limit},        {"scope", a.scope}};
}

void normalize_level_money(Json& reply) {
  // Presence is tested before indexing, since indexing a mutable object would insert a missing key
  // and change the reply.
  Json* positions = reply.is_object() && reply.contains("positions") ? &reply["positions"] : nullptr;
  if (!positions || !positions->is_object() || !positions->contains("items")) return;
  Json& items = (*positions)["items"];
  if (!items.is_array()) return;
  for (Json& item : items) {
    if (!item.is_object()) continue;
    const Json* before = member(item, "levelMoneyBefore");
    // Earlier levels are optional, so an invalid entry is dropped instead of failing the position.
    // The references below are taken after this erase.
    if (!before || !level_money_before_valid(*before, item)) item.erase("levelMoneyBefore");

    const Json& sl_value = member_or_null(item, "sl");
    const Json& tp_value = member_or_null(item, "tp");
    // Without two numeric levels the old money cannot be verified and is rebuilt. The position
    // still fails the later check, which requires finite sl and tp.
    const bool levels = sl_value.is_number() && tp_value.is_number();
    const double sl = levels ? sl_value.get<double>() : 0;
    const double tp = levels ? tp_value.get<double>() : 0;
    const Json& old = member_or_null(item, "levelMoney");
    if (levels && level_money_valid(old, sl, tp)) continue;

    // Keep what the old value said of a level that is set, when it said a finite number there.
    bool only_levels = old.is_object() && std::all_of(old.items().begin(), old.items().end(), [](const auto& entry) {
                         return entry.key() == "sl" || entry.key() == "tp";
                       });
    auto kept = [&](const char* key, const Json& level) -> Json {
      if (!only_levels || !level.is_number() || level.get<double>() <= 0) return nullptr;
      auto money = finite_number(member(old, key));
      return money ? Json(*money) : Json(nullptr);
    };
    // With sl 1.05, tp 0 and a rejected old value of sl -20 and tp 5, the result is sl -20 and tp
    // null, as tp is not set. The right side is complete before the assignment, which matters
    // because `old` may refer to the value being replaced.
    item["levelMoney"] = Json{{"sl", kept("sl", sl_value)}, {"tp", kept("tp", tp_value)}};
  }
}

Status check_account_snapshot(const Json& reply, const AccountSnapshotArgs& a, std::int64_t now_ms) {
  const Error invalid{"account_snapshot_invalid"};
  if (!reply.is_object() || !is_true(member(reply, "ok"), true)) return invalid;
  const Json* context = member(reply, "context");
  if (!context || !json::strict_equal(*context, a.context)) return invalid;
  if (!is_true(member(reply, "tradingAllowed"), false)) return invalid;
  const std::string* source = text_of(member(reply, "source"));
  if (!source || *source != kSnapshotSource) return invalid;
  auto receipt = json_unsigned(member(reply, "receiptTimeMsc"));
  if (!receipt || *receipt < 1 ||
      *receipt > static_cast<std::uint64_t>(std::max<std::int64_t>(0, now_ms)) + kReceiptLeadMs) {
    return invalid;
  }
  if (!account_valid(member(reply, "account"), a.context, *receipt)) return invalid;
  // The two flags below would treat an unknown scope as "full", so it is refused first.
  if (!is_scope(a.scope)) return invalid;
  const bool current = a.scope != "history";
  const bool history = a.scope != "current";
  // Each section's own receipt time is limited by the reply's, which is why that was checked
  // before. orderHistory uses the same record rules as activeOrders but adds the paging rules.
  if (!section_valid(reply, "positions", current, SectionKind::list, RecordKind::position, a, *receipt) ||
      !section_valid(reply, "activeOrders", current, SectionKind::list, RecordKind::order, a, *receipt) ||
      !section_valid(reply, "orderHistory", history, SectionKind::history, RecordKind::order, a, *receipt) ||
      !section_valid(reply, "dealHistory", history, SectionKind::history, RecordKind::deal, a, *receipt)) {
    return invalid;
  }
  return {};
}

}  // namespace kv::session
