// The page side's shared pieces: waiting for a frame, seeded one-minute bars and an engine on a
// full-window canvas.
import { ChartEngine } from '../page/src/chart-engine/engine/ChartEngine'

export function frame(): Promise<number> {
  return new Promise((done) => requestAnimationFrame((t) => done(t)))
}

export interface BenchBar {
  t: number
  o: number
  h: number
  l: number
  c: number
  tickVolume: number
}

/** n one-minute bars ending at the start of 2026, the same on every run. */
export function minuteBars(n: number): BenchBar[] {
  const out: BenchBar[] = []
  let seed = 12345
  const rnd = () => {
    seed = (seed * 16807) % 2147483647
    return seed / 2147483647
  }
  let c = 1.1
  const t0 = Date.UTC(2026, 0, 1) - n * 60_000
  for (let k = 0; k < n; k++) {
    const o = c
    c = o * (1 + (rnd() - 0.5) * 0.002)
    out.push({
      t: t0 + k * 60_000,
      o,
      h: Math.max(o, c) * (1 + rnd() * 0.0006),
      l: Math.min(o, c) * (1 - rnd() * 0.0006),
      c,
      tickVolume: Math.round(rnd() * 500),
    })
  }
  return out
}

/** An engine on a canvas that fills the window. */
export function fullWindowEngine(): { engine: ChartEngine; canvas: HTMLCanvasElement; box: HTMLDivElement } {
  document.body.style.margin = '0'
  const box = document.createElement('div')
  box.style.cssText = 'position:fixed;inset:0;overflow:hidden;background:#15171e'
  const canvas = document.createElement('canvas')
  canvas.style.cssText = 'position:absolute;left:0;top:0'
  box.appendChild(canvas)
  document.body.appendChild(box)
  const engine = new ChartEngine()
  engine.attach(canvas, box)
  return { engine, canvas, box }
}
