// A recording stand-in for the 2D canvas context: every call and property write is kept in
// order, so tests can check what a painter drew without a real canvas.

export type Call = { readonly op: string; readonly args: readonly unknown[] }

export class RecordingGradient {
  readonly stops: [number, string][] = []
  constructor(
    readonly x0: number,
    readonly y0: number,
    readonly x1: number,
    readonly y1: number,
  ) {}
  addColorStop(offset: number, color: string): void {
    this.stops.push([offset, color])
  }
}

interface Matrix {
  a: number
  b: number
  c: number
  d: number
  e: number
  f: number
}

const PROPS = [
  'fillStyle',
  'strokeStyle',
  'lineWidth',
  'lineCap',
  'lineJoin',
  'globalAlpha',
  'font',
  'textAlign',
  'textBaseline',
  'shadowBlur',
  'shadowColor',
  'shadowOffsetX',
  'shadowOffsetY',
  'filter',
] as const

type Prop = (typeof PROPS)[number]

export interface RecordingContext extends Record<Prop, unknown> {
  readonly calls: Call[]
  readonly canvas: { width: number; height: number }
}

/** A context that records; `measureText` answers 6 px per character. */
export class RecordingContext2D {
  readonly calls: Call[] = []
  readonly canvas = { width: 300, height: 150 }
  private matrix: Matrix = { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 }
  private readonly stack: { matrix: Matrix; props: Record<string, unknown> }[] = []
  private props: Record<string, unknown> = {
    fillStyle: '#000000',
    strokeStyle: '#000000',
    lineWidth: 1,
    lineCap: 'butt',
    lineJoin: 'miter',
    globalAlpha: 1,
    font: '10px sans-serif',
    textAlign: 'start',
    textBaseline: 'alphabetic',
    shadowBlur: 0,
    shadowColor: 'rgba(0, 0, 0, 0)',
    shadowOffsetX: 0,
    shadowOffsetY: 0,
    filter: 'none',
  }

  constructor() {
    for (const p of PROPS) {
      Object.defineProperty(this, p, {
        get: () => this.props[p],
        set: (v: unknown) => {
          this.props[p] = v
          this.calls.push({ op: 'set:' + p, args: [v] })
        },
      })
    }
  }

  private rec(op: string, args: unknown[]): void {
    this.calls.push({ op, args })
  }

  save(): void {
    this.stack.push({ matrix: { ...this.matrix }, props: { ...this.props } })
    this.rec('save', [])
  }
  restore(): void {
    const s = this.stack.pop()
    if (s) {
      this.matrix = s.matrix
      this.props = s.props
    }
    this.rec('restore', [])
  }
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void {
    this.matrix = { a, b, c, d, e, f }
    this.rec('setTransform', [a, b, c, d, e, f])
  }
  getTransform(): Matrix {
    return { ...this.matrix }
  }
  createLinearGradient(x0: number, y0: number, x1: number, y1: number): RecordingGradient {
    this.rec('createLinearGradient', [x0, y0, x1, y1])
    return new RecordingGradient(x0, y0, x1, y1)
  }
  measureText(text: string): { width: number } {
    return { width: text.length * 6 }
  }
  setLineDash(d: number[]): void {
    this.rec('setLineDash', [[...d]])
  }
}

for (const op of [
  'beginPath',
  'closePath',
  'moveTo',
  'lineTo',
  'rect',
  'arc',
  'arcTo',
  'fill',
  'stroke',
  'clip',
  'fillRect',
  'strokeRect',
  'clearRect',
  'fillText',
  'translate',
  'rotate',
  'scale',
]) {
  ;(RecordingContext2D.prototype as unknown as Record<string, unknown>)[op] = function (
    this: RecordingContext2D,
    ...args: unknown[]
  ) {
    this.calls.push({ op, args })
  }
}

export function asContext(fake: RecordingContext2D): CanvasRenderingContext2D {
  return fake as unknown as CanvasRenderingContext2D
}

/** The calls of one operation, as argument lists. */
export function callsOf(fake: RecordingContext2D, op: string): unknown[][] {
  return fake.calls.filter((c) => c.op === op).map((c) => [...c.args])
}

/** Every value a property was set to, in order. */
export function setsOf(fake: RecordingContext2D, prop: string): unknown[] {
  return fake.calls.filter((c) => c.op === 'set:' + prop).map((c) => c.args[0])
}
