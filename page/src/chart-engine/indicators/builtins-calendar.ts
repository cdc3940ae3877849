// Calendar indicators: the trading sessions of three places in their own time zones, the new and
// full moons, and one candle per day, week or month drawn over the chart's bars.

import type { EngineScriptRecord, QZNamespace } from '../scripts/types'
import { parseTimeRange } from '../engine/numbers'
import { IN, OB, PL, type DefinitionInput } from './registry'
import { moonPhases, periods } from './ta'
import { BLUE, GREY, RED, TEAL } from './builtins-common'
import { createZoneOffsets, type ZoneOffsets } from './zoneOffsets'
import type { BarData, BoxObject, IndicatorObject, InputDef, LabelObject, LineObject } from './types'

const DAY_MS = 86_400_000
const HOUR_MS = 3_600_000
const MINUTE_MS = 60_000

/** A colour's channels: "#rrggbb", or rgb()/rgba() with an opacity. */
export interface Rgba {
  readonly r: number
  readonly g: number
  readonly b: number
  readonly a: number
}

export function parseColor(text: unknown): Rgba | null {
  if (typeof text !== 'string') return null
  const hex = /^#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})$/.exec(text.trim())
  if (hex) return { r: parseInt(hex[1]!, 16), g: parseInt(hex[2]!, 16), b: parseInt(hex[3]!, 16), a: 1 }
  const fn = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/.exec(text.trim())
  if (!fn) return null
  const [r, g, b] = [Number(fn[1]), Number(fn[2]), Number(fn[3])]
  const a = fn[4] === undefined ? 1 : Number(fn[4])
  if (![r, g, b, a].every(Number.isFinite) || r > 255 || g > 255 || b > 255 || a > 1) return null
  return { r, g, b, a }
}

const rgba = (c: Rgba, a: number): string => `rgba(${c.r},${c.g},${c.b},${a})`
const rgb = (c: Rgba): string => `rgb(${c.r},${c.g},${c.b})`

// Trading sessions ---------------------------------------------------------------------------

interface SessionDefaults {
  readonly heading: string
  readonly name: string
  readonly time: string
  readonly zone: string
  readonly color: string
}

export const SESSIONS: readonly SessionDefaults[] = [
  { heading: 'First session', name: 'Tokyo', time: '0900-1500', zone: 'Asia/Tokyo', color: 'rgba(41,98,255,0.15)' },
  { heading: 'Second session', name: 'London', time: '0830-1630', zone: 'Europe/London', color: 'rgba(255,152,0,0.15)' },
  {
    heading: 'Third session',
    name: 'New York',
    time: '0930-1600',
    zone: 'America/New_York',
    color: 'rgba(0,150,136,0.15)',
  },
]

export const SESSION_LABEL_JOIN = '  ·  '

function sessionInputs(s: SessionDefaults, k: number): InputDef[] {
  return [
    IN.bool('show' + k, 'Show session', true, { group: s.heading }),
    IN.text('name' + k, 'Displayed name', s.name, { maxLength: 32 }),
    IN.time('time' + k, 'Session time', s.time, { legend: false }),
    IN.text('zone' + k, 'Session timezone', s.zone, { format: 'timezone', legend: false }),
    IN.color('color' + k, 'Session color', s.color, { legend: false }),
  ]
}

/** The price digits of the chart's symbol, when the engine tells them. */
function symbolDigits(QZ: QZNamespace): number | null {
  const d = (QZ.X as { digits?: unknown } | undefined)?.digits
  return typeof d === 'number' && Number.isInteger(d) && d >= 0 && d <= 10 ? d : null
}

/** The range of a session: whole ticks when the digits are known, else six significant digits. */
export function rangeText(range: number, digits: number | null): string {
  if (digits === null) return range.toPrecision(6)
  return Math.round(range * 10 ** digits) + ' ticks'
}

interface Run {
  a: number
  b: number
  day: number
}

/**
 * The runs of consecutive bars inside a session, each on one session day. A session across
 * midnight belongs to the day it opened.
 */
export function sessionRuns(t: ArrayLike<number>, from: number, to: number, zone: string, offsets: ZoneOffsets): Run[] {
  const runs: Run[] = []
  let run: Run | null = null
  let hour = NaN
  let off = 0
  for (let i = 0; i < t.length; i++) {
    const ti = t[i]!
    const h = Math.floor(ti / HOUR_MS)
    if (h !== hour) {
      hour = h
      off = offsets.offset(zone, ti)
    }
    const local = ti + off
    const day = Math.floor(local / DAY_MS)
    const minute = Math.floor((local - day * DAY_MS) / MINUTE_MS)
    let sessionDay = NaN
    if (from < to) {
      if (minute >= from && minute < to) sessionDay = day
    } else if (minute >= from) sessionDay = day
    else if (minute < to) sessionDay = day - 1
    if (sessionDay !== sessionDay) {
      run = null
      continue
    }
    if (run && run.day === sessionDay && run.b === i - 1) run.b = i
    else runs.push((run = { a: i, b: i, day: sessionDay }))
  }
  return runs
}

function sessionsDefinition(QZ: QZNamespace, offsets: ZoneOffsets): DefinitionInput {
  return {
    id: 'trading-sessions',
    name: 'Trading Sessions',
    short: 'Sessions',
    group: 'Other',
    statusToggle: true,
    inputs: [
      IN.bool('names', 'Show session names', true),
      IN.bool('lines', 'Draw session open and close lines', true),
      IN.bool('ticks', 'Show tick range for each session', true),
      IN.bool('average', 'Show average price per session', true),
      ...SESSIONS.flatMap((s, k) => sessionInputs(s, k + 1)),
    ],
    objects: [
      OB('boxes', 'Boxes', BLUE, { fixedColor: true }),
      OB('labels', 'Pane labels', BLUE, { lineWidth: false, fixedColor: true }),
      OB('fills', 'Line fills', 'rgba(41,98,255,0.15)', { lineWidth: false, fixedColor: true }),
      OB('lines', 'Lines', BLUE, { fixedColor: true }),
    ],
    calc(x, p) {
      const fills: BoxObject[] = []
      const boxes: BoxObject[] = []
      const lines: LineObject[] = []
      const labels: LabelObject[] = []
      if (x.n < 2) return { objects: [] }
      let step = Infinity
      for (let i = 1; i < Math.min(x.n, 64); i++) step = Math.min(step, x.t[i]! - x.t[i - 1]!)
      if (step >= DAY_MS) return { objects: [] }
      const digits = symbolDigits(QZ)
      SESSIONS.forEach((s, k) => {
        const n = k + 1
        if (p['show' + n] === false) return
        const span = parseTimeRange(p['time' + n])
        if (!span) return
        const zone = typeof p['zone' + n] === 'string' ? (p['zone' + n] as string).trim() : ''
        const color = parseColor(p['color' + n]) ?? parseColor(s.color)!
        const solid = rgb(color)
        const fill = rgba(color, color.a < 1 ? color.a : 0.15)
        const name = typeof p['name' + n] === 'string' ? (p['name' + n] as string).slice(0, 32) : ''
        for (const { a, b } of sessionRuns(x.t, span.from, span.to, zone, offsets)) {
          let hi = -Infinity
          let lo = Infinity
          let closes = 0
          for (let i = a; i <= b; i++) {
            if (x.h[i]! > hi) hi = x.h[i]!
            if (x.l[i]! < lo) lo = x.l[i]!
            closes += x.c[i]!
          }
          const x1 = a - 0.5
          const x2 = b + 0.5
          fills.push({ type: 'box', obj: 'fills', color: fill, bg: fill, border: false, x1, y1: hi, x2, y2: lo })
          boxes.push({ type: 'box', obj: 'boxes', color: solid, x1, y1: hi, x2, y2: lo })
          if (p.lines !== false) {
            lines.push({ type: 'line', obj: 'lines', color: solid, style: 2, x1, y1: x.o[a]!, x2, y2: x.o[a]! })
            lines.push({ type: 'line', obj: 'lines', color: solid, style: 2, x1, y1: x.c[b]!, x2, y2: x.c[b]! })
          }
          if (p.average !== false) {
            const mean = closes / (b - a + 1)
            lines.push({ type: 'line', obj: 'lines', color: solid, style: 1, x1, y1: mean, x2, y2: mean })
          }
          const parts: string[] = []
          if (p.names !== false && name !== '') parts.push(name)
          if (p.ticks !== false) parts.push(rangeText(hi - lo, digits))
          if (parts.length > 0) {
            const text = parts.join(SESSION_LABEL_JOIN)
            labels.push({ type: 'label', obj: 'labels', color: solid, x: x1, y: hi, text, pos: 'right', lift: true })
          }
        }
      })
      const objects: IndicatorObject[] = [...fills, ...boxes, ...lines, ...labels]
      return { objects }
    },
  }
}

// Moon phases --------------------------------------------------------------------------------

/** The bar length: the time between the first two bars, an hour with fewer. */
function barLength(x: BarData): number {
  const d = x.n > 1 ? x.t[1]! - x.t[0]! : HOUR_MS
  return d > 0 ? d : HOUR_MS
}

const moon: DefinitionInput = {
  id: 'moon-phases',
  name: 'Moon Phases',
  short: 'Moon',
  group: 'Other',
  sparse: true,
  plots: [
    PL.shape('full', 'Full moon', '#FFFFFF', 'circle', 'abovebar'),
    PL.shape('new', 'New moon', GREY, 'circle', 'belowbar'),
  ],
  calc(x) {
    const full = new Float64Array(x.n).fill(NaN)
    const fresh = new Float64Array(x.n).fill(NaN)
    if (x.n === 0) return { full, new: fresh }
    const len = barLength(x)
    const t0 = x.t[0]!
    for (const e of moonPhases(t0, x.t[x.n - 1]! + len)) {
      const i = Math.min(x.n - 1, Math.max(0, Math.floor((e.t - t0) / len)))
      if (e.full) full[i] = x.h[i]!
      else fresh[i] = x.l[i]!
    }
    return { full, new: fresh }
  },
}

// Multi-time period candles ------------------------------------------------------------------

const PERIOD_OF: Record<string, string> = { Daily: 'D', Weekly: 'W', Monthly: 'M' }

const mtp: DefinitionInput = {
  id: 'mtp-charts',
  name: 'Multi-Time Period Charts',
  short: 'MTP',
  group: 'Other',
  inputs: [IN.sel('tf', 'Timeframe', 'Daily', ['Daily', 'Weekly', 'Monthly'])],
  objects: [
    OB('up', 'Up candles', TEAL, { bg: 'rgba(8,153,129,0.12)' }),
    OB('down', 'Down candles', RED, { bg: 'rgba(242,54,69,0.12)' }),
  ],
  calc(x, p) {
    const objects: IndicatorObject[] = []
    for (const q of periods(x, PERIOD_OF[String(p.tf)] ?? 'D')) {
      const obj = q.c >= q.o ? 'up' : 'down'
      const mid = (q.a + q.b) / 2
      objects.push({ type: 'line', obj, x1: mid, y1: q.h, x2: mid, y2: q.l })
      objects.push({ type: 'box', obj, x1: q.a - 0.5, y1: q.o, x2: q.b + 0.5, y2: q.c })
    }
    return { objects }
  },
}

/** Offsets are facts of the platform, so every chart shares one cache of them. */
const pageOffsets = createZoneOffsets()

export function calendarScript(offsets: ZoneOffsets = pageOffsets): EngineScriptRecord {
  return {
    name: 'indicators/builtins-calendar.js',
    install(env) {
      const QZ = env.window.QZ
      const define = QZ.defineIndicator
      if (!define) throw new Error('the indicator registry is missing')
      define(sessionsDefinition(QZ, offsets))
      define(moon)
      define(mtp)
    },
  }
}

export const builtinsCalendarScript = calendarScript()
