// The visibility record of drawings and indicators: on which intervals they show, and the
// grouped menu of the Visibility tab.

import { MT5_TIMEFRAMES } from './timeframes'

export type VisibilityUnitKey =
  | 'ticks'
  | 'seconds'
  | 'minutes'
  | 'hours'
  | 'days'
  | 'weeks'
  | 'months'
  | 'ranges'

export interface VisibilityUnit {
  readonly key: VisibilityUnitKey
  readonly min: number | null
  readonly max: number | null
}

export const VISIBILITY_UNITS: readonly VisibilityUnit[] = Object.freeze(
  (
    [
      ['ticks', null, null],
      ['seconds', 1, 59],
      ['minutes', 1, 59],
      ['hours', 1, 24],
      ['days', 1, 366],
      ['weeks', 1, 52],
      ['months', 1, 12],
      ['ranges', null, null],
    ] as const
  ).map(([key, min, max]) => Object.freeze({ key, min, max })),
)

export interface VisibilityRow {
  on: boolean
  from?: number
  to?: number
  list?: number[]
}

export type Visibility = Partial<Record<VisibilityUnitKey, VisibilityRow>>

function unitOf(key: VisibilityUnitKey): VisibilityUnit {
  return VISIBILITY_UNITS.find((u) => u.key === key)!
}

function fullRow(u: VisibilityUnit): VisibilityRow {
  return u.min === null ? { on: true } : { on: true, from: u.min, to: u.max! }
}

export function defaultVisibility(): Visibility {
  const v: Visibility = {}
  for (const u of VISIBILITY_UNITS) v[u.key] = fullRow(u)
  return v
}

function clampInt(v: unknown, lo: number, hi: number, fallback: number): number {
  if (typeof v !== 'number' || !Number.isFinite(v)) return fallback
  return Math.min(hi, Math.max(lo, Math.round(v)))
}

export function sanitizeVisibility(value: unknown): Visibility | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null
  const src = value as Record<string, unknown>
  const out: Visibility = {}
  for (const u of VISIBILITY_UNITS) {
    const raw = Object.prototype.hasOwnProperty.call(src, u.key) ? src[u.key] : undefined
    const r = typeof raw === 'object' && raw !== null && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {}
    const on = typeof r.on === 'boolean' ? r.on : true
    if (u.min === null || u.max === null) {
      out[u.key] = { on }
      continue
    }
    let from = clampInt(r.from, u.min, u.max, u.min)
    let to = clampInt(r.to, u.min, u.max, u.max)
    if (from > to) [from, to] = [to, from]
    const row: VisibilityRow = { on, from, to }
    if (Array.isArray(r.list)) {
      const set = new Set<number>()
      for (const n of r.list) {
        if (typeof n === 'number' && Number.isInteger(n) && n >= u.min && n <= u.max) set.add(n)
      }
      row.list = [...set].sort((a, b) => a - b)
    }
    out[u.key] = row
  }
  return out
}

export function visibilityShows(row: VisibilityRow | undefined | null, n: number): boolean {
  if (!row) return true
  if (!row.on) return false
  if (row.from !== undefined && n < row.from) return false
  if (row.to !== undefined && n > row.to) return false
  return !row.list || row.list.includes(n)
}

export type MenuUnit = 'minutes' | 'hours' | 'days' | 'weeks' | 'months'
export type MenuGroup = 'minutes' | 'hours' | 'days'

export interface VisibilityMenuItem {
  readonly iv: string
  readonly mt5: string
  readonly unit: MenuUnit
  readonly n: number
}

export interface VisibilityMenuGroup {
  readonly group: MenuGroup
  readonly items: readonly VisibilityMenuItem[]
}

const MENU_UNITS: readonly MenuUnit[] = ['minutes', 'hours', 'days', 'weeks', 'months']
const GROUP_UNITS: Readonly<Record<MenuGroup, readonly MenuUnit[]>> = {
  minutes: ['minutes'],
  hours: ['hours'],
  days: ['days', 'weeks', 'months'],
}
const IV_UNIT: Readonly<Record<string, MenuUnit>> = { m: 'minutes', h: 'hours', D: 'days', W: 'weeks', M: 'months' }
const CODE_UNIT: Readonly<Record<string, MenuUnit>> = { M: 'minutes', H: 'hours', D: 'days', W: 'weeks', MN: 'months' }
const UNIT_IV: Readonly<Record<MenuUnit, string>> = { minutes: 'm', hours: 'h', days: 'D', weeks: 'W', months: 'M' }
const UNIT_CODE: Readonly<Record<MenuUnit, string>> = { minutes: 'M', hours: 'H', days: 'D', weeks: 'W', months: 'MN' }

function parseMenuCode(code: string): { unit: MenuUnit; n: number } | null {
  let m = /^(MN|M|H|D|W)(\d+)$/.exec(code)
  if (m) return { unit: CODE_UNIT[m[1]!]!, n: Number(m[2]) }
  m = /^(\d+)([mhDWM])$/.exec(code)
  if (m) return { unit: IV_UNIT[m[2]!]!, n: Number(m[1]) }
  return null
}

/** Menu items of the given codes (terminal codes or interval texts), grouped as the tab shows them. */
export function visibilityMenu(codes: readonly string[] = MT5_TIMEFRAMES): VisibilityMenuGroup[] {
  const items: VisibilityMenuItem[] = []
  const seen = new Set<string>()
  for (const code of codes) {
    const p = parseMenuCode(code)
    if (!p) continue
    const u = unitOf(p.unit)
    if (p.n < u.min! || p.n > u.max!) continue
    const iv = String(p.n) + UNIT_IV[p.unit]
    if (seen.has(iv)) continue
    seen.add(iv)
    items.push({ iv, mt5: UNIT_CODE[p.unit] + String(p.n), unit: p.unit, n: p.n })
  }
  items.sort((a, b) => MENU_UNITS.indexOf(a.unit) - MENU_UNITS.indexOf(b.unit) || a.n - b.n)
  return (['minutes', 'hours', 'days'] as const).map((group) => ({
    group,
    items: items.filter((it) => GROUP_UNITS[group].includes(it.unit)),
  }))
}

export interface VisibilityChecks {
  readonly all: boolean
  readonly groups: Readonly<Record<MenuGroup, boolean>>
  readonly items: Readonly<Record<string, boolean>>
}

function coversAll(row: VisibilityRow | undefined, unit: MenuUnit): boolean {
  if (!row) return true
  const u = unitOf(unit)
  return row.on && row.from === u.min && row.to === u.max && !row.list
}

export function visibilityChecks(
  value: unknown,
  menu: readonly VisibilityMenuGroup[] = visibilityMenu(),
): VisibilityChecks {
  const v = sanitizeVisibility(value) ?? defaultVisibility()
  const groups = {} as Record<MenuGroup, boolean>
  for (const g of ['minutes', 'hours', 'days'] as const) {
    groups[g] = GROUP_UNITS[g].every((unit) => coversAll(v[unit], unit))
  }
  const items: Record<string, boolean> = Object.create(null) as Record<string, boolean>
  for (const g of menu) for (const it of g.items) items[it.iv] = visibilityShows(v[it.unit], it.n)
  return { all: groups.minutes && groups.hours && groups.days, groups, items }
}

function shownList(v: Visibility, unit: MenuUnit, menu: readonly VisibilityMenuGroup[], except?: string): number[] {
  const out: number[] = []
  for (const g of menu) {
    for (const it of g.items) {
      if (it.unit === unit && it.iv !== except && visibilityShows(v[unit], it.n)) out.push(it.n)
    }
  }
  return out
}

function unitHasItems(unit: MenuUnit, menu: readonly VisibilityMenuGroup[]): boolean {
  return menu.some((g) => g.items.some((it) => it.unit === unit))
}

function listRow(unit: MenuUnit, list: number[]): VisibilityRow {
  const u = unitOf(unit)
  const sorted = [...new Set(list)].sort((a, b) => a - b)
  return { on: sorted.length > 0, from: u.min!, to: u.max!, list: sorted }
}

export function setVisibilityGroup(
  value: unknown,
  group: MenuGroup,
  on: boolean,
  menu: readonly VisibilityMenuGroup[] = visibilityMenu(),
): Visibility {
  const v = sanitizeVisibility(value) ?? defaultVisibility()
  const next: Visibility = { ...v }
  for (const unit of GROUP_UNITS[group]) {
    if (on) next[unit] = fullRow(unitOf(unit))
    else if (unitHasItems(unit, menu)) next[unit] = listRow(unit, shownList(v, unit, menu))
  }
  return next
}

export function setAllVisibility(
  value: unknown,
  on: boolean,
  menu: readonly VisibilityMenuGroup[] = visibilityMenu(),
): Visibility {
  if (on) return defaultVisibility()
  let v: Visibility = sanitizeVisibility(value) ?? defaultVisibility()
  for (const g of ['minutes', 'hours', 'days'] as const) v = setVisibilityGroup(v, g, false, menu)
  return v
}

export function toggleVisibilityItem(
  value: unknown,
  iv: string,
  on: boolean,
  menu: readonly VisibilityMenuGroup[] = visibilityMenu(),
): Visibility {
  const v = sanitizeVisibility(value) ?? defaultVisibility()
  const item = menu.flatMap((g) => g.items).find((it) => it.iv === iv)
  if (!item) return v
  const list = shownList(v, item.unit, menu, iv)
  if (on) list.push(item.n)
  return { ...v, [item.unit]: listRow(item.unit, list) }
}
