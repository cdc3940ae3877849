// An engine with bars painted once, so pixels map to bars and prices, and helpers that press,
// drag and type on its canvas the way a user does.

import type { CoordinateFacade } from '../engine/ChartEngine'
import type { CandleInput, ChartDrawing } from '../engine/types'
import type { QZNamespace } from '../scripts/types'
import { context, createHarness, hourly, type Harness } from './harness'

export interface Mods {
  readonly shift?: boolean
  readonly ctrl?: boolean
  readonly meta?: boolean
  readonly alt?: boolean
}

export interface DrawingRig extends Harness {
  readonly bars: CandleInput[]
  readonly X: CoordinateFacade
  readonly keys: EventTarget
  /** The pixel of a bar index and price in the price pane. */
  px(i: number, p: number): [number, number]
  down(x: number, y: number, m?: Mods): void
  move(x: number, y: number, m?: Mods): void
  up(x: number, y: number, m?: Mods): void
  cancel(x: number, y: number): void
  click(x: number, y: number, m?: Mods): void
  drag(from: [number, number], to: [number, number], m?: Mods): void
  dblclick(x: number, y: number): void
  contextmenu(x: number, y: number): MouseEvent
  /** Types a key on the window; answers whether the engine took it (prevented its default). */
  key(code: string, key?: string, m?: Mods): boolean
  keyUp(code: string, key?: string): void
  drawings(): ChartDrawing[]
}

export interface RigOptions {
  readonly bars?: number
  readonly namespace?: QZNamespace
  readonly w?: number
  readonly h?: number
}

function mouse(type: string, x: number, y: number, m: Mods = {}): MouseEvent {
  return new MouseEvent(type, {
    clientX: x,
    clientY: y,
    button: 0,
    bubbles: true,
    cancelable: true,
    shiftKey: m.shift === true,
    ctrlKey: m.ctrl === true,
    metaKey: m.meta === true,
    altKey: m.alt === true,
  })
}

export function drawingRig(options: RigOptions = {}): DrawingRig {
  const keys = new EventTarget()
  const h = createHarness({ namespace: options.namespace, w: options.w ?? 800, h: options.h ?? 400, env: { keyTarget: keys } })
  const bars = hourly(options.bars ?? 100)
  h.engine.setData(context(), bars, null)
  h.engine.setKeysActive(true)
  h.frames()
  const X = h.engine.qz.X!
  const fire = (type: string, x: number, y: number, m?: Mods) => {
    const e = mouse(type, x, y, m)
    h.canvas.dispatchEvent(e)
    return e
  }
  const rig: DrawingRig = {
    ...h,
    bars,
    X,
    keys,
    px: (i, p) => [X.x(i), X.y(p)],
    down: (x, y, m) => void fire('pointerdown', x, y, m),
    move: (x, y, m) => void fire('pointermove', x, y, m),
    up: (x, y, m) => void fire('pointerup', x, y, m),
    cancel: (x, y) => void fire('pointercancel', x, y),
    click(x, y, m) {
      rig.down(x, y, m)
      rig.up(x, y, m)
    },
    drag(from, to, m) {
      rig.down(from[0], from[1], m)
      rig.move((from[0] + to[0]) / 2, (from[1] + to[1]) / 2, m)
      rig.move(to[0], to[1], m)
      rig.up(to[0], to[1], m)
    },
    dblclick: (x, y) => void fire('dblclick', x, y),
    contextmenu: (x, y) => fire('contextmenu', x, y),
    key(code, key = code.replace(/^Key/, '').toLowerCase(), m = {}) {
      const e = new KeyboardEvent('keydown', {
        code,
        key,
        cancelable: true,
        shiftKey: m.shift === true,
        ctrlKey: m.ctrl === true,
        metaKey: m.meta === true,
        altKey: m.alt === true,
      })
      keys.dispatchEvent(e)
      return e.defaultPrevented
    },
    keyUp(code, key = code) {
      keys.dispatchEvent(new KeyboardEvent('keyup', { code, key }))
    },
    drawings: () => h.engine.qz.state!.drawings,
  }
  return rig
}
