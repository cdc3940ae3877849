/*
 * Decides which chart may see or change which drawing. Joining and setting maintain a chart's
 * scope, symbol, switch and generation; creating a drawing records the charts that match at that
 * moment, with their generations, as its audience. Later reads and changes admit a chart only if
 * its present generation is in that audience, so taking a new generation cuts it off from earlier
 * drawings. Nothing here locks, so callers have to serialize access to a store.
 */
#include "workspace_commands/store.hpp"

namespace kv::workspace_commands {

const ChartEntry* DrawingStore::chart(const ChartKeyDto& key) const {
  auto it = charts_.find(key);
  return it == charts_.end() ? nullptr : &it->second;
}

const DrawingEntry* DrawingStore::drawing(std::uint64_t id) const {
  auto it = drawings_.find(id);
  return it == drawings_.end() ? nullptr : &it->second;
}

ChartEntry* DrawingStore::joined_chart(const ChartKeyDto& key) {
  auto it = charts_.find(key);
  return it == charts_.end() || !it->second.joined ? nullptr : &it->second;
}

// The one refusal comes before the first write, so a refused call leaves the entry as it was. If
// the next free generation is 5, changing both scope and symbol takes 5 and then 6, and the entry
// ends at 6; repeating the same values takes none.
std::optional<StoreError> DrawingStore::change_settings(ChartEntry& entry, const Settings& s) {
  // Each change that can hide earlier drawings takes a new generation of its own.
  if (s.scope) {
    if (is_blank_account(*s.scope)) return StoreError::InvalidScope;
    if (*s.scope != entry.scope) {
      entry.scope = *s.scope;
      entry.generation = take_generation();
    }
  }
  if (s.symbol && *s.symbol != entry.symbol) {
    entry.symbol = *s.symbol;
    entry.generation = take_generation();
  }
  if (s.sync_tools_enabled) {
    // Only going from off to on takes a generation. Switching off needs none, because snapshot,
    // apply and hears_of test the switch itself.
    bool switched_on = *s.sync_tools_enabled && !entry.sync_tools_enabled;
    entry.sync_tools_enabled = *s.sync_tools_enabled;
    if (switched_on) entry.generation = take_generation();
  }
  return std::nullopt;
}

StoreResult<std::uint64_t> DrawingStore::join(const ChartKeyDto& chart, const Scope& scope,
                                              const std::optional<std::string>& symbol, bool sync_tools_enabled) {
  // A chart that is still joined keeps its generation when nothing changes, and with it its
  // drawings. One that left gets a fresh entry below, and a new generation even with the same
  // settings.
  if (ChartEntry* entry = joined_chart(chart)) {
    Settings settings;
    // The outer optional means "given", so it is filled even for the sample scope. The symbol is
    // treated alike: a join without one clears the old symbol, whereas set leaves it alone.
    settings.scope.emplace(scope);
    settings.symbol.emplace(chart_symbol(symbol));
    settings.sync_tools_enabled = sync_tools_enabled;
    if (auto e = change_settings(*entry, settings)) return *e;
    return entry->generation;
  }
  if (is_blank_account(scope)) return StoreError::InvalidScope;
  ChartEntry fresh{chart, scope, chart_symbol(symbol), take_generation(), sync_tools_enabled, true};
  std::uint64_t generation = fresh.generation;
  charts_.insert_or_assign(chart, std::move(fresh));
  return generation;
}

std::optional<StoreError> DrawingStore::leave(const ChartKeyDto& chart) {
  ChartEntry* entry = joined_chart(chart);
  if (!entry) return StoreError::ChartNotJoined;
  // The entry and its generation stay in the map, but joined_chart and hears_of treat the chart as
  // gone.
  entry->joined = false;
  return std::nullopt;
}

StoreResult<std::uint64_t> DrawingStore::set(const ChartKeyDto& chart, const std::optional<Scope>& scope,
                                             const std::optional<std::string>& symbol,
                                             std::optional<bool> sync_tools_enabled) {
  ChartEntry* entry = joined_chart(chart);
  if (!entry) return StoreError::ChartNotJoined;
  Settings settings{scope, std::nullopt, sync_tools_enabled};
  // An absent symbol changes nothing; a blank one such as "  " is given as an inner none and
  // clears the chart's symbol.
  if (symbol) settings.symbol.emplace(chart_symbol(symbol));
  if (auto e = change_settings(*entry, settings)) return *e;
  return entry->generation;
}

StoreResult<std::vector<SnapshotItem>> DrawingStore::snapshot(const ChartKeyDto& chart) const {
  auto it = charts_.find(chart);
  if (it == charts_.end() || !it->second.joined) return StoreError::ChartNotJoined;
  const ChartEntry& entry = it->second;
  std::vector<SnapshotItem> items;
  // A joined chart that is switched off or has no symbol gets an empty list, not a refusal.
  if (!entry.sync_tools_enabled || !entry.symbol) return items;
  AudienceMember self{chart, entry.generation};
  for (const auto& [id, d] : drawings_) {
    if (d.deleted || d.scope != entry.scope || d.symbol != *entry.symbol || !d.audience.contains(self)) continue;
    items.push_back({id, d.revision, d.body_json});
  }
  return items;
}

// The audience is fixed at creation, so each member's present state is checked again before it is
// told of an update or delete.
bool DrawingStore::hears_of(const AudienceMember& member, const DrawingEntry& drawing) const {
  const ChartEntry* c = chart(member.chart);
  return c && c->joined && c->sync_tools_enabled && c->generation == member.generation && c->scope == drawing.scope &&
         c->symbol == drawing.symbol;
}

// Every check comes before the first write, and their order decides which refusal is answered when
// several apply: an unknown drawing is reported even if the op_id was used before. A create or
// update must carry body_json, which is dereferenced without a test.
StoreResult<AppliedChange> DrawingStore::apply(const DrawingOp& op) {
  DrawingEntry* target = nullptr;
  if (op.kind != OpKind::Create) {
    auto it = drawings_.find(op.id);
    if (it == drawings_.end()) return StoreError::DrawingNotFound;
    target = &it->second;
  }

  // One set serves all kinds, so a delete cannot reuse the op_id of an accepted create. Ids are
  // not dropped from it, so one that the replay log has forgotten is still refused.
  if (applied_op_ids_.contains(op.op_id)) return StoreError::DuplicateOperation;
  const ChartEntry* entry = joined_chart(op.chart);
  if (!entry) return StoreError::ChartNotJoined;
  if (op.scope != entry->scope) return StoreError::InvalidScope;
  if (!entry->symbol) return StoreError::NotMember;
  if (op.symbol != *entry->symbol) return StoreError::InvalidSymbol;
  if (!entry->sync_tools_enabled) return StoreError::NotMember;

  if (target) {
    if (op.scope != target->scope) return StoreError::InvalidScope;
    if (op.symbol != target->symbol) return StoreError::InvalidSymbol;
    if (target->deleted) return StoreError::AlreadyDeleted;
    if (!target->audience.contains({op.chart, entry->generation})) return StoreError::NotMember;
    // The counter is shared by all drawings. Say two creates get revisions 1 and 2 and an update
    // of the first, based on 1, gets 3: another update based on 1 is now stale and has to name 3.
    if (op.base_revision != target->revision) return StoreError::StaleRevision;
  }

  AppliedChange applied;
  if (!target) {
    DrawingEntry d{next_drawing_id_++, ++revision_, op.symbol, op.scope, *op.body_json, {}, false};
    for (const auto& [key, c] : charts_) {
      if (c.joined && c.sync_tools_enabled && c.scope == op.scope && c.symbol == op.symbol) {
        d.audience.insert({key, c.generation});
      }
    }
    applied.id = d.id;
    applied.revision = d.revision;
    // The audience is read before d is moved into the map.
    for (const auto& m : d.audience) applied.recipients.push_back(m.chart);
    drawings_.emplace(d.id, std::move(d));
  } else {
    for (const auto& m : target->audience) {
      if (hears_of(m, *target)) applied.recipients.push_back(m.chart);
    }
    if (op.kind == OpKind::Update) {
      target->body_json = *op.body_json;
    } else {
      target->deleted = true;
    }
    applied.id = target->id;
    // Has to be copied before the next line overwrites the drawing's revision.
    applied.base_revision = target->revision;
    target->revision = ++revision_;
    applied.revision = target->revision;
  }
  applied_op_ids_.insert(op.op_id);
  return applied;
}

}  // namespace kv::workspace_commands
