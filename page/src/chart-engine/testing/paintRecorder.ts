// The recording context with what the tool renderers use beyond it: translate, rotate and
// ellipse calls, the dash offset and text direction, and a canvas's refusal of colour texts it
// cannot read (the previous colour then stays in force).

import { RecordingContext2D } from './recordingContext'

const EXTRA_PROPS = ['lineDashOffset', 'direction'] as const
const EXTRA_OPS = ['translate', 'rotate', 'ellipse', 'quadraticCurveTo', 'bezierCurveTo'] as const
const COLOR_PROPS: ReadonlySet<PropertyKey> = new Set(['fillStyle', 'strokeStyle', 'shadowColor'])

/** Whether a canvas would take a colour text: hex forms, three or four numbers in rgb()/rgba(), or a name. */
export function canvasTakes(value: unknown): boolean {
  if (typeof value !== 'string') return typeof value === 'object' && value !== null
  const t = value.trim()
  if (/^#(?:[0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.test(t)) return true
  const m = /^rgba?\((.*)\)$/i.exec(t)
  if (m) {
    const parts = m[1]!.split(',').map((s) => s.trim())
    return (parts.length === 3 || parts.length === 4) && parts.every((s) => /^-?\d*\.?\d+%?$/.test(s))
  }
  return /^[a-z]+$/i.test(t)
}

export interface PaintRecorder {
  readonly rec: RecordingContext2D
  readonly ctx: CanvasRenderingContext2D
}

export function paintRecorder(): PaintRecorder {
  const rec = new RecordingContext2D()
  let extras: Record<string, unknown> = { lineDashOffset: 0, direction: 'inherit' }
  const stack: Record<string, unknown>[] = []
  const ops = new Map<PropertyKey, (...args: unknown[]) => void>(
    EXTRA_OPS.map((op) => [op, (...args: unknown[]) => void rec.calls.push({ op, args })]),
  )
  const proxy = new Proxy(rec, {
    get(target, key, receiver) {
      if ((EXTRA_PROPS as readonly PropertyKey[]).includes(key)) return extras[key as string]
      const op = ops.get(key)
      if (op) return op
      if (key === 'save') {
        return () => {
          stack.push({ ...extras })
          target.save()
        }
      }
      if (key === 'restore') {
        return () => {
          extras = stack.pop() ?? extras
          target.restore()
        }
      }
      const v = Reflect.get(target, key, receiver) as unknown
      return typeof v === 'function' ? (v as (...a: unknown[]) => unknown).bind(target) : v
    },
    set(target, key, value) {
      if ((EXTRA_PROPS as readonly PropertyKey[]).includes(key)) {
        extras[key as string] = value
        target.calls.push({ op: 'set:' + String(key), args: [value] })
        return true
      }
      // A refused colour is ignored, as a canvas ignores it.
      if (COLOR_PROPS.has(key) && !canvasTakes(value)) return true
      return Reflect.set(target, key, value)
    },
  })
  return { rec, ctx: proxy as unknown as CanvasRenderingContext2D }
}

/** One segment or arc of a recorded path. */
export type PathPart =
  | { readonly kind: 'move' | 'line'; readonly x: number; readonly y: number }
  | { readonly kind: 'arc'; readonly x: number; readonly y: number; readonly r: number; readonly a0: number; readonly a1: number; readonly ccw: boolean }
  | { readonly kind: 'rect'; readonly x: number; readonly y: number; readonly w: number; readonly h: number }
  | { readonly kind: 'curve'; readonly pts: readonly number[] }
  | { readonly kind: 'close' | 'other' }

export interface StrokeEvent {
  readonly kind: 'stroke'
  readonly path: readonly PathPart[]
  readonly color: unknown
  readonly width: unknown
  readonly dash: readonly number[]
  readonly offset: unknown
}

export interface FillEvent {
  readonly kind: 'fill'
  readonly path: readonly PathPart[]
  readonly color: unknown
  readonly rect?: readonly number[]
}

export interface TextEvent {
  readonly kind: 'text'
  readonly s: string
  readonly x: number
  readonly y: number
  readonly color: unknown
  readonly font: unknown
  readonly align: unknown
  readonly direction: unknown
  /** The translate and rotate in force (one of each at most). */
  readonly tx: number
  readonly ty: number
  readonly rot: number
}

export type PaintEvent = StrokeEvent | FillEvent | TextEvent

interface WalkState {
  fillStyle: unknown
  strokeStyle: unknown
  lineWidth: unknown
  dash: readonly number[]
  lineDashOffset: unknown
  font: unknown
  textAlign: unknown
  direction: unknown
  tx: number
  ty: number
  rot: number
}

/** What a recording painted, in order: strokes and fills with their paths and pens, and texts. */
export function paintEvents(rec: RecordingContext2D): PaintEvent[] {
  let st: WalkState = {
    fillStyle: '#000000',
    strokeStyle: '#000000',
    lineWidth: 1,
    dash: [],
    lineDashOffset: 0,
    font: '10px sans-serif',
    textAlign: 'start',
    direction: 'inherit',
    tx: 0,
    ty: 0,
    rot: 0,
  }
  const stack: WalkState[] = []
  let path: PathPart[] = []
  const out: PaintEvent[] = []
  for (const { op, args } of rec.calls) {
    const n = args as number[]
    if (op.startsWith('set:')) {
      const key = op.slice(4) as keyof WalkState
      if (key in st) (st as unknown as Record<string, unknown>)[key] = args[0]
      continue
    }
    switch (op) {
      case 'save':
        stack.push({ ...st })
        break
      case 'restore':
        st = stack.pop() ?? st
        break
      case 'setLineDash':
        st.dash = [...(args[0] as number[])]
        break
      case 'translate':
        st.tx += n[0]!
        st.ty += n[1]!
        break
      case 'rotate':
        st.rot += n[0]!
        break
      case 'beginPath':
        path = []
        break
      case 'moveTo':
      case 'lineTo':
        path.push({ kind: op === 'moveTo' ? 'move' : 'line', x: n[0]!, y: n[1]! })
        break
      case 'arc':
        path.push({ kind: 'arc', x: n[0]!, y: n[1]!, r: n[2]!, a0: n[3]!, a1: n[4]!, ccw: args[5] === true })
        break
      case 'closePath':
        path.push({ kind: 'close' })
        break
      case 'rect':
        path.push({ kind: 'rect', x: n[0]!, y: n[1]!, w: n[2]!, h: n[3]! })
        break
      case 'quadraticCurveTo':
      case 'bezierCurveTo':
        path.push({ kind: 'curve', pts: [...n] })
        break
      case 'arcTo':
      case 'ellipse':
        path.push({ kind: 'other' })
        break
      case 'stroke':
        out.push({ kind: 'stroke', path: [...path], color: st.strokeStyle, width: st.lineWidth, dash: st.dash, offset: st.lineDashOffset })
        break
      case 'fill':
        out.push({ kind: 'fill', path: [...path], color: st.fillStyle })
        break
      case 'fillRect':
        out.push({ kind: 'fill', path: [], color: st.fillStyle, rect: [...n] })
        break
      case 'fillText':
        out.push({
          kind: 'text',
          s: String(args[0]),
          x: n[1]!,
          y: n[2]!,
          color: st.fillStyle,
          font: st.font,
          align: st.textAlign,
          direction: st.direction,
          tx: st.tx,
          ty: st.ty,
          rot: st.rot,
        })
        break
    }
  }
  return out
}

export const strokesOf = (events: readonly PaintEvent[]): StrokeEvent[] => events.filter((e): e is StrokeEvent => e.kind === 'stroke')
export const fillsOf = (events: readonly PaintEvent[]): FillEvent[] => events.filter((e): e is FillEvent => e.kind === 'fill')
export const textsOf = (events: readonly PaintEvent[]): TextEvent[] => events.filter((e): e is TextEvent => e.kind === 'text')

/** The points of a path's moves and lines, as [x, y] pairs. */
export const pointsOf = (path: readonly PathPart[]): [number, number][] =>
  path.flatMap((p) => (p.kind === 'move' || p.kind === 'line' ? [[p.x, p.y] as [number, number]] : []))
