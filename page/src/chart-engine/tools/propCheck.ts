// The one check every property value passes before it reaches a drawing or a tool default: from
// the settings dialog, the clipboard, another pane, an undo snapshot or a stored chart. Only keys
// the tool's factory set has are considered, each by the kind of its factory value; whatever
// fails is left out.

import { sanitizeVisibility } from '../engine/visibility'
import { isPropColor } from './colors'
import { EDITABLE_TEXT_TOOLS, ELLIOTT_DEGREES, FACTORY, FIBONACCI_TOOLS, type Level, type PropSet } from './factory'
import { diffAgainst } from './props'

const RANGES: readonly (readonly [readonly string[], number, number])[] = [
  [['linewidth', 'midlinewidth', 'trendwidth', 'levelsWidth', 'circlewidth', 'basewidth', 'upwidth', 'downwidth', 'gridwidth'], 1, 20],
  [['linestyle', 'midlinestyle', 'trendstyle', 'levelsStyle', 'circlestyle', 'basestyle', 'upstyle', 'downstyle', 'gridstyle'], 0, 2],
  [['fontsize', 'labelsize', 'pricesize'], 6, 72],
  [['backgroundAlpha', 'timeBackgroundAlpha'], 0, 100],
  [['width'], 10, 200],
  [['leftEnd', 'rightEnd'], 0, 2],
  [['statsPosition'], 0, 3],
  [['upDeviation', 'downDeviation'], -50, 50],
]
const RANGE = new Map<string, readonly [number, number]>(RANGES.flatMap(([keys, lo, hi]) => keys.map((k) => [k, [lo, hi] as const])))
const ANY_NUMBER: readonly [number, number] = [-1_000_000_000, 1_000_000_000]
const WHOLE = new Set(['leftEnd', 'rightEnd', 'statsPosition'])

const ALIGN = ['left', 'center', 'right']
const ALLOWED: ReadonlyMap<string, readonly string[]> = new Map([
  ['source', ['open', 'high', 'low', 'close', 'volume', 'hl2', 'hlc3', 'ohlc4', 'hlcc4']],
  ['labelsAlign', ALIGN],
  ['labelsVAlign', ['top', 'middle', 'bottom']],
  ['degree', ELLIOTT_DEGREES],
  ['textAlign', ALIGN],
  ['textPosition', ['top', 'center', 'bottom']],
])

const clamp = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v))
const own = (o: object, k: string): boolean => Object.prototype.hasOwnProperty.call(o, k)

/** A number, or a text that reads as one; anything else is not a number. */
function readNumber(v: unknown): number | null {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v)
    return Number.isFinite(n) ? n : null
  }
  return null
}

function checkNumber(key: string, v: unknown): number | undefined {
  const n = readNumber(v)
  if (n === null) return undefined
  const [lo, hi] = RANGE.get(key) ?? ANY_NUMBER
  const c = clamp(n, lo, hi)
  return /style$/i.test(key) || WHOLE.has(key) ? Math.round(c) : c
}

function checkText(key: string, v: unknown): string | undefined {
  if (typeof v !== 'string' || v.length > 64) return undefined
  const allowed = ALLOWED.get(key)
  if (allowed && !allowed.includes(v)) return undefined
  if (/(color|background)$/i.test(key) && !isPropColor(v)) return undefined
  return v
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v)

/** The factory's levels in the factory's order, each taking what the proposal may change. */
function checkLevels(toolId: string, factory: readonly Level[], proposed: readonly unknown[]): Level[] | undefined {
  const fib = FIBONACCI_TOOLS.has(toolId)
  const everyOwnPen = factory.every((l) => typeof l.width === 'number')
  const sameLength = proposed.length === factory.length
  if (!sameLength && !everyOwnPen && !fib) return undefined
  return factory.map((base, k) => {
    const found = sameLength ? proposed[k] : proposed.find((q) => isRecord(q) && q.coeff === base.coeff)
    const q = isRecord(found) ? found : {}
    const coeff = readNumber(q.coeff)
    const level: Level = { ...base }
    level.color = isPropColor(q.color) ? q.color : base.color
    if (typeof base.width === 'number') {
      if (coeff !== null && toolId !== 'LineToolGannFan') level.coeff = clamp(coeff, -100, 100)
      const w = readNumber(q.width)
      const s = readNumber(q.style)
      level.width = w === null ? base.width : clamp(Math.round(w), 1, 20)
      level.style = s === null ? base.style : clamp(Math.round(s), 0, 2)
    } else if (fib && coeff !== null) {
      level.coeff = clamp(coeff, -100, 100)
    }
    level.visible = typeof q.visible === 'boolean' ? q.visible : base.visible
    if (toolId === 'LineToolParallelChannel' && (base.coeff === 0 || base.coeff === 1)) level.visible = true
    return { coeff: level.coeff, color: level.color, ...(typeof base.width === 'number' ? { width: level.width, style: level.style } : {}), visible: level.visible }
  })
}

/**
 * The values of `proposed` that the tool accepts, cleaned: switches as switches, numbers clamped
 * to their key's range (styles and line ends whole), texts from their allowed lists, colours in a
 * colour form, level lists merged onto the factory's, a visibility rebuilt. Unknown tools accept
 * nothing.
 */
export function acceptToolProps(toolId: string, proposed: unknown): PropSet {
  const out: PropSet = {}
  const factory = typeof toolId === 'string' && own(FACTORY, toolId) ? FACTORY[toolId] : undefined
  if (!factory || !isRecord(proposed)) return out
  const put = (key: string, value: unknown): void => {
    if (value !== undefined) Object.defineProperty(out, key, { value, enumerable: true, writable: true, configurable: true })
  }
  for (const key of Object.keys(proposed)) {
    const v = proposed[key]
    if (key === 'visibility') {
      put(key, sanitizeVisibility(v) ?? undefined)
      continue
    }
    if (!own(factory, key)) continue
    const base = factory[key]
    if (key === 'textAlign' || key === 'textPosition') {
      if (!EDITABLE_TEXT_TOOLS.has(toolId)) continue
      put(key, typeof v === 'string' && ALLOWED.get(key)!.includes(v) ? v : 'center')
    } else if (typeof base === 'boolean') {
      put(key, typeof v === 'boolean' ? v : undefined)
    } else if (typeof base === 'number') {
      put(key, checkNumber(key, v))
    } else if (typeof base === 'string') {
      put(key, checkText(key, v))
    } else if (Array.isArray(base) && Array.isArray(v)) {
      put(key, checkLevels(toolId, base as Level[], v))
    }
  }
  return out
}

/**
 * A drawing's or tool default's new overrides: the current overrides with the accepted part of
 * `proposed` over them, reduced to what differs from the factory.
 */
export function mergeToolProps(toolId: string, current: unknown, proposed: unknown): PropSet {
  const factory = own(FACTORY, toolId) ? FACTORY[toolId] : undefined
  const base = isRecord(current) ? acceptToolProps(toolId, current) : {}
  return diffAgainst(factory, { ...factory, ...base, ...acceptToolProps(toolId, proposed) })
}
