// Renderers of the chart patterns (XABCD, Cypher, ABCD, three drives, head and shoulders, the
// triangle pattern), the Elliott waves and the sine line. Each part of a pattern is drawn as soon
// as the points it needs exist, so a pattern being built shows what it has.

import type { ChartDrawing } from '../engine/types'
import { ELLIOTT_DEGREES, type PropSet } from './factory'
import { mid, neckline, toolGeometry, triangleFrame, type Pt } from './geometry'
import { labelBox } from './labels'
import type { Painter } from './paintLines'
import { fillOf, penOfTool, polygon, segment, trimmed } from './paintKit'
import { dashOf, fontSize, fontText, propColor, setPen, text, textWidth, tracePath, strokeIn, type Pen } from './pens'

type Ctx = CanvasRenderingContext2D

/** The price of anchor k, or the negative of its screen y while it has no price yet. */
function value(d: ChartDrawing, P: readonly Pt[], k: number): number {
  const q = d.pts[k]
  if (q && Number.isFinite(q.p)) return q.p
  const s = P[k]
  return s ? -s[1] : Number.NaN
}

/** Whether anchor k's label goes above its point. */
export function labelAbove(P: readonly Pt[], k: number): boolean {
  const down = P.length >= 2 && P[1]![1] > P[0]![1]
  return (k % 2 === 1) !== down
}

/** A guide between two anchors and the ratio |v(n1) − v(n0)| / |v(d1) − v(d0)| it carries. */
type Guide = readonly [a: number, b: number, n0: number, n1: number, d0: number, d1: number]

interface PatternSpec {
  readonly names: readonly string[]
  readonly fills: readonly (readonly [number, number, number])[]
  readonly guides: readonly Guide[]
  readonly decimals: number
}

const XABCD_FILLS = [
  [0, 1, 2],
  [2, 3, 4],
] as const

export const PATTERNS: Readonly<Record<string, PatternSpec>> = {
  LineTool5PointsPattern: {
    names: ['X', 'A', 'B', 'C', 'D'],
    fills: XABCD_FILLS,
    guides: [
      [0, 2, 1, 2, 0, 1],
      [1, 3, 2, 3, 1, 2],
      [2, 4, 3, 4, 2, 3],
      [0, 4, 1, 4, 0, 1],
    ],
    decimals: 3,
  },
  LineToolCypherPattern: {
    names: ['X', 'A', 'B', 'C', 'D'],
    fills: XABCD_FILLS,
    guides: [
      [0, 2, 1, 2, 0, 1],
      [1, 3, 0, 3, 0, 1],
      [2, 4, 3, 4, 2, 3],
      [0, 4, 3, 4, 0, 3],
    ],
    decimals: 3,
  },
  LineToolABCD: {
    names: ['A', 'B', 'C', 'D'],
    fills: [],
    guides: [
      [0, 2, 1, 2, 0, 1],
      [1, 3, 2, 3, 1, 2],
    ],
    decimals: 3,
  },
  LineToolThreeDrivers: {
    names: [],
    fills: [],
    guides: [
      [1, 3, 2, 3, 1, 2],
      [3, 5, 4, 5, 3, 4],
    ],
    decimals: 2,
  },
}

interface BoxFont {
  readonly font: string
  readonly size: number
  readonly bg: string
  readonly fg: string
}

function boxFont(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>, pn: Pen): BoxFont {
  const size = fontSize(p, 12)
  return { font: fontText(p.italic === true, p.bold === true, size), size, bg: pn.color, fg: propColor(ctx, d.type, p, 'textcolor', '#ffffff') }
}

/** Point-name boxes, 6 pixels above (box bottom) or below (box top) each named anchor. */
function pointNames(ctx: Ctx, P: readonly Pt[], names: readonly (string | null)[], f: BoxFont): void {
  for (let k = 0; k < P.length && k < names.length; k++) {
    const name = names[k]
    if (!name) continue
    const [x, y] = P[k]!
    const above = labelAbove(P, k)
    labelBox(ctx, [name], x, above ? y - 6 : y + 6, f.bg, f.fg, f.font, f.size, above ? 'bottom' : 'top')
  }
}

const DOTTED = dashOf(1, 1)

function dottedPen(color: string): Pen {
  return { color, width: 1, dash: DOTTED }
}

function polyline(ctx: Ctx, P: readonly Pt[], pn: Pen): void {
  if (P.length < 2) return
  tracePath(ctx, P)
  strokeIn(ctx, pn)
}

/** XABCD, Cypher, ABCD and three drives: fills, the polyline, the guides with their ratios, the names. */
export const paintChartPattern: Painter = (ctx, P, d, p) => {
  const spec = PATTERNS[d.type]
  if (!spec) return
  const pn = penOfTool(ctx, d, p)
  const fill = fillOf(ctx, d, p)
  if (fill) for (const [a, b, c] of spec.fills) if (c < P.length) polygon(ctx, [P[a]!, P[b]!, P[c]!], fill, null)
  polyline(ctx, P, pn)
  const f = boxFont(ctx, d, p, pn)
  for (const [a, b, n0, n1, d0, d1] of spec.guides) {
    if (b >= P.length) continue
    segment(ctx, P[a]!, P[b]!, dottedPen(pn.color))
    const r = Math.abs(value(d, P, n1) - value(d, P, n0)) / Math.abs(value(d, P, d1) - value(d, P, d0))
    if (!Number.isFinite(r)) continue
    const [mx, my] = mid(P[a]!, P[b]!)
    labelBox(ctx, [trimmed(r, spec.decimals)], mx, my, f.bg, f.fg, f.font, f.size, 'middle')
  }
  pointNames(ctx, P, spec.names, f)
}

/** Head and shoulders: the three fills, the polyline, the dotted neckline and the three names. */
export const paintHeadAndShoulders: Painter = (ctx, P, d, p) => {
  const pn = penOfTool(ctx, d, p)
  const fill = fillOf(ctx, d, p)
  const n = neckline(P)
  if (fill) {
    if (n) polygon(ctx, [n[0], P[1]!, P[2]!], fill, null)
    if (P.length >= 5) polygon(ctx, [P[2]!, P[3]!, P[4]!], fill, null)
    if (n && P.length >= 6) polygon(ctx, [P[4]!, P[5]!, n[1]], fill, null)
  }
  polyline(ctx, P, pn)
  if (n) segment(ctx, n[0], n[1], dottedPen(pn.color))
  pointNames(ctx, P, [null, 'Left Shoulder', null, 'Head', null, 'Right Shoulder'], boxFont(ctx, d, p, pn))
}

/** The triangle pattern: the closed triangle when its sides meet beside the anchors, else A-C and B-D. */
export const paintTrianglePattern: Painter = (ctx, P, d, p) => {
  const pn = penOfTool(ctx, d, p)
  const t = triangleFrame(P)
  if (t) {
    polygon(ctx, [t.apex, t.upper, t.lower], fillOf(ctx, d, p), null)
    segment(ctx, t.apex, t.upper, pn)
    segment(ctx, t.apex, t.lower, pn)
    segment(ctx, t.upper, t.lower, dottedPen(pn.color))
  } else {
    if (P.length >= 3) segment(ctx, P[0]!, P[2]!, pn)
    if (P.length >= 4) segment(ctx, P[1]!, P[3]!, pn)
  }
  polyline(ctx, P, pn)
  pointNames(ctx, P, ['A', 'B', 'C', 'D'], boxFont(ctx, d, p, pn))
}

// Elliott waves ----------------------------------------------------------------------------------

export const WAVE_NAMES: Readonly<Record<string, readonly string[]>> = {
  LineToolElliottImpulse: ['0', '1', '2', '3', '4', '5'],
  LineToolElliottCorrection: ['0', 'A', 'B', 'C'],
  LineToolElliottTriangle: ['0', 'A', 'B', 'C', 'D', 'E'],
  LineToolElliottDoubleCombo: ['0', 'W', 'X', 'Y'],
  LineToolElliottTripleCombo: ['0', 'W', 'X', 'Y', 'X', 'Z'],
}

const ROMAN = ['I', 'II', 'III', 'IV', 'V']
/** The numbering of each group of three degrees. */
const NUMBERING: readonly ('1' | 'I' | 'i')[] = ['1', 'I', '1', 'i', '1']

/** A wave label at a degree: its text and whether it stands in a ring. */
export function waveLabel(label: string, degree: unknown): { text: string; ring: boolean } {
  let k = ELLIOTT_DEGREES.indexOf(typeof degree === 'string' ? degree : '')
  if (k < 0) k = ELLIOTT_DEGREES.indexOf('Intermediate')
  const numbering = NUMBERING[Math.floor(k / 3)]!
  let s = String(label)
  if (s !== '0' && numbering !== '1') {
    const digit = /^[1-5]$/.test(s) ? ROMAN[Number(s) - 1]! : null
    if (numbering === 'I') s = digit ?? s
    else s = (digit ?? s).toLowerCase()
  }
  const form = k % 3
  return { text: form === 1 ? '(' + s + ')' : s, ring: form === 0 }
}

/** An Elliott wave: the polyline (unless hidden) and each anchor's label by the wave degree. */
export const paintElliott: Painter = (ctx, P, d, p) => {
  const names = WAVE_NAMES[d.type]
  if (!names) return
  const pn = penOfTool(ctx, d, p)
  if (p.showWave !== false) polyline(ctx, P, pn)
  const size = fontSize(p, 12)
  const font = fontText(p.italic === true, p.bold === true, size)
  for (let k = 0; k < P.length && k < names.length; k++) {
    const { text: s, ring } = waveLabel(names[k]!, p.degree)
    const [x, y] = P[k]!
    const off = size + (ring ? 6 : 2)
    const ly = labelAbove(P, k) ? y - off : y + off
    text(ctx, s, x, ly, pn.color, 'center', font)
    if (ring) {
      ctx.beginPath()
      ctx.arc(x, ly, Math.max(textWidth(ctx, s, font), size) / 2 + 3, 0, 2 * Math.PI)
      setPen(ctx, pn.color, 1, [])
      ctx.stroke()
    }
  }
}

/** The sine line through a crest and the next trough (or the other way round). */
export const paintSineLine: Painter = (ctx, P, d, p, _selected, X) => {
  const s = toolGeometry({ d, P, p, X })?.[0]
  if (s) polyline(ctx, s.pts, penOfTool(ctx, d, p))
}
