// The five sync switches of a workspace and of its panes, kept as maps of what differs.

export const SYNC_KEYS = ['crosshair', 'move', 'timeframe', 'tools', 'symbol'] as const

export type PaneSyncKey = (typeof SYNC_KEYS)[number]

/** Some of the sync keys mapped to booleans. */
export type SyncOverrides = Partial<Record<PaneSyncKey, boolean>>

export type SyncValues = Readonly<Record<PaneSyncKey, boolean>>

export const SYNC_DEFAULTS: SyncValues = Object.freeze({
  crosshair: true,
  move: true,
  timeframe: false,
  tools: true,
  symbol: false,
})

export function isSyncKey(value: unknown): value is PaneSyncKey {
  return typeof value === 'string' && (SYNC_KEYS as readonly string[]).includes(value)
}

/**
 * The keys of `map` whose boolean differs from what it overrides, in key order; anything that is
 * not an object, and every value that is not a boolean, counts as no override.
 */
export function reduceOverrides(map: unknown, base: SyncValues): SyncOverrides {
  const out: SyncOverrides = {}
  if (typeof map !== 'object' || map === null || Array.isArray(map)) return out
  const record = map as Record<string, unknown>
  for (const key of SYNC_KEYS) {
    if (!Object.prototype.hasOwnProperty.call(record, key)) continue
    const v = record[key]
    if (typeof v === 'boolean' && v !== base[key]) out[key] = v
  }
  return out
}

/** The values a map gives over its base. */
export function mergeSync(base: SyncValues, map: SyncOverrides | undefined): SyncValues {
  return map ? { ...base, ...map } : base
}

export function isEmptyMap(map: SyncOverrides | undefined): boolean {
  return map === undefined || Object.keys(map).length === 0
}

/** Two reduced maps hold the same switches. */
export function sameOverrides(a: SyncOverrides | undefined, b: SyncOverrides | undefined): boolean {
  return SYNC_KEYS.every((k) => a?.[k] === b?.[k])
}
