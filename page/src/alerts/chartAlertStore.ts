// The window's chart alert rules: one stored record per rule, shared by every window. Each window
// fires a rule at most once, and only while the stored copy is still the alert it saw.
import { readStored, removeStored, storedKeys, readText, type PageStorage } from '../frame/storage'
import type { NewPlatformAlert } from './alertModel'
import { sanitizeAlertName } from './alertName'
import {
  CHART_ALERT_KEY_PREFIX,
  chartAlertKey,
  equalRules,
  isBrokerOffset,
  isDuplicate,
  isValidRule,
  isValidTime,
  parseStoredRule,
  ruleKey,
  sameAlert,
  type ChartAlertKind,
  type ChartAlertRule,
} from './chartAlertRule'
import { chartAlertSoundTemplates, type ChartAlertSoundPatch } from './soundTemplates'

export interface ChartAlertPatch extends ChartAlertSoundPatch {
  target?: number
}

/** Takes the one platform alert a rule raises when it fires. */
export type ChartAlertSink = (alert: NewPlatformAlert) => void

export interface ChartAlertStore {
  /** Reads one key from storage into memory; null reads every stored key and every key held as stored. */
  sync(key: string | null): void
  /** Every held rule; a new array after each change. */
  snapshot(): readonly ChartAlertRule[]
  subscribe(listener: () => void): () => void
  arm(accountKey: string, kind: ChartAlertKind, symbol: string, target: number, brokerOffset: number | null, now: number): void
  update(accountKey: string, id: string, patch: ChartAlertPatch, brokerOffset: number | null, now: number, expected?: ChartAlertRule): boolean
  remove(accountKey: string, id: string): boolean
  /** Fires the rule once: one platform alert to the sink, then the rule is gone. */
  hit(rule: ChartAlertRule, at: number, detail: string, sink: ChartAlertSink): void
}

export interface ChartAlertStoreOptions {
  newId?: () => string
}

/** A random UUID, also where the page is not a secure context. */
export function randomRuleId(): string {
  const c = globalThis.crypto
  if (typeof c?.randomUUID === 'function') {
    try {
      return c.randomUUID()
    } catch {
      // not a secure context
    }
  }
  const b = new Uint8Array(16)
  c.getRandomValues(b)
  b[6] = (b[6]! & 0x0f) | 0x40
  b[8] = (b[8]! & 0x3f) | 0x80
  const hex = [...b].map((x) => x.toString(16).padStart(2, '0')).join('')
  return hex.slice(0, 8) + '-' + hex.slice(8, 12) + '-' + hex.slice(12, 16) + '-' + hex.slice(16, 20) + '-' + hex.slice(20)
}

/** A patch that changes nothing but the sound: allowed while the account is in error. */
export const isSoundOnlyPatch = (patch: ChartAlertPatch): boolean =>
  patch.target === undefined && patch.alertName === undefined && (patch.sound !== undefined || patch.repeats !== undefined || patch.volume !== undefined)

export function chartAlertStore(storage: PageStorage | null, { newId = randomRuleId }: ChartAlertStoreOptions = {}): ChartAlertStore {
  const held = new Map<string, ChartAlertRule>()
  /** Keys whose held rule was read from or written to storage. */
  const stored = new Set<string>()
  /** Keys being fired right now: storage says nothing about them until the firing ends. */
  const firing = new Set<string>()
  const listeners = new Set<() => void>()
  let list: readonly ChartAlertRule[] = Object.freeze([])
  let batch = 0
  let dirty = false

  const relist = () => {
    list = Object.freeze([...held.values()])
  }
  const changed = () => {
    relist()
    if (batch > 0) {
      dirty = true
      return
    }
    for (const l of [...listeners]) l()
  }

  const batched = <T>(work: () => T): T => {
    batch++
    try {
      return work()
    } finally {
      if (--batch === 0 && dirty) {
        dirty = false
        for (const l of [...listeners]) l()
      }
    }
  }

  const readKey = (key: string) => {
    if (!key.startsWith(CHART_ALERT_KEY_PREFIX) || firing.has(key)) return
    const read = readStored(storage, key)
    // A storage that cannot be read says nothing about the rule.
    if (!read.ok) return
    const rule = parseStoredRule(key, read.text)
    if (rule) {
      const current = held.get(key)
      stored.add(key)
      if (current && equalRules(current, rule)) return
      held.set(key, rule)
      changed()
    } else if (stored.has(key)) {
      stored.delete(key)
      held.delete(key)
      changed()
    }
  }

  const sync = (key: string | null) => {
    if (key !== null) return readKey(key)
    batched(() => {
      for (const k of new Set([...storedKeys(storage, CHART_ALERT_KEY_PREFIX), ...stored])) readKey(k)
    })
  }

  /** Writes and holds a rule; a verified write must read back as written. */
  const write = (rule: ChartAlertRule, verify: boolean): boolean => {
    if (verify && !storage) return false
    const key = ruleKey(rule)
    const text = JSON.stringify(rule)
    let ok = false
    if (storage) {
      try {
        storage.setItem(key, text)
        ok = !verify || readText(storage, key) === text
      } catch {
        ok = false
      }
    }
    if (ok) stored.add(key)
    // Without storage a new rule lives in this page only; a stored one must not diverge from it.
    else if (verify || stored.has(key)) return false
    held.set(key, rule)
    changed()
    return true
  }

  const hasDuplicate = (rule: ChartAlertRule) => [...held.values()].some((r) => isDuplicate(r, rule))

  return {
    sync,
    snapshot: () => list,
    subscribe(listener) {
      listeners.add(listener)
      return () => listeners.delete(listener)
    },

    arm(accountKey, kind, symbol, target, brokerOffset, now) {
      if (kind === 'time' && !isBrokerOffset(brokerOffset)) return
      const sound = chartAlertSoundTemplates(storage).defaultSound()
      const rule: ChartAlertRule = {
        accountKey,
        id: newId(),
        kind,
        symbol,
        target,
        armedAt: now,
        dueAt: kind === 'time' ? target - (brokerOffset as number) : null,
        sound: sound.tone,
        repeats: sound.repeats,
      }
      if (sound.volume !== undefined) rule.volume = sound.volume
      if (sound.alertName !== undefined) rule.alertName = sound.alertName
      if (!isValidRule(rule)) return
      batched(() => {
        sync(null)
        if (!hasDuplicate(rule)) write(rule, false)
      })
    },

    update(accountKey, id, patch, brokerOffset, now, expected) {
      return batched(() => {
        sync(null)
        const key = chartAlertKey(accountKey, id)
        const current = held.get(key)
        if (!current || !isValidTime(now)) return false
        if (current.kind === 'time' && !((current.dueAt ?? 0) > now)) return false
        if (expected && (expected.id !== id || expected.accountKey !== accountKey || !equalRules(expected, current))) return false

        const next: ChartAlertRule = { ...current }
        if (patch.target !== undefined) next.target = patch.target
        if (current.kind === 'time' && next.target !== current.target) {
          if (!isBrokerOffset(brokerOffset)) return false
          const dueAt = next.target - brokerOffset
          if (!(dueAt > now)) return false
          next.dueAt = dueAt
        }
        if (patch.sound !== undefined) next.sound = patch.sound
        if (patch.repeats !== undefined) next.repeats = patch.repeats
        if (patch.volume !== undefined) next.volume = patch.volume
        if (patch.alertName !== undefined) {
          const name = sanitizeAlertName(patch.alertName)
          if (name === null) return false
          if (name === '') delete next.alertName
          else next.alertName = name
        }
        if (!isValidRule(next)) return false
        if (!isSoundOnlyPatch(patch) && hasDuplicate(next)) return false
        if (equalRules(next, current)) return true
        return write(next, patch.alertName !== undefined)
      })
    },

    remove(accountKey, id) {
      const key = chartAlertKey(accountKey, id)
      sync(key)
      if (!held.has(key)) return false
      if (stored.has(key) && !removeStored(storage, key)) return false
      stored.delete(key)
      held.delete(key)
      changed()
      return true
    },

    hit(rule, at, detail, sink) {
      const key = ruleKey(rule)
      if (!isValidTime(at) || !held.has(key)) return
      // Another window may have fired or changed it meanwhile.
      if (stored.has(key)) sync(key)
      const current = held.get(key)
      if (!current || !sameAlert(current, rule)) return
      firing.add(key)
      held.delete(key)
      relist()
      const wasStored = stored.delete(key)
      try {
        const chartSound: NonNullable<NewPlatformAlert['chartSound']> = { tone: current.sound, repeats: current.repeats }
        if (current.volume !== undefined) chartSound.volume = current.volume
        const alert: NewPlatformAlert = {
          id: 'chart:' + current.id,
          accountKey: current.accountKey,
          category: current.kind,
          kind: current.kind === 'price' ? 'chart-price-crossed' : 'chart-time-crossed',
          at,
          symbol: current.symbol,
          detail,
          chartSound,
        }
        if (current.alertName !== undefined) alert.alertName = current.alertName
        sink(alert)
      } finally {
        if (wasStored) removeStored(storage, key)
        firing.delete(key)
        changed()
      }
    },
  }
}
