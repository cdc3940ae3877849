// The environment the rail scripts run in, scoped to one pane: a window holding only the engine's
// namespace, a document that finds elements inside the pane, the rail's storage, and resize
// observers and animation frames. Every listener, observer and frame goes through it and is
// recorded, so the rail's dispose removes them all.

import type { QZNamespace, ScriptStorage } from './types'

export interface RailWindow {
  readonly QZ: QZNamespace
  addEventListener(type: string, listener: EventListener, options?: boolean | AddEventListenerOptions): void
  removeEventListener(type: string, listener: EventListener, options?: boolean | EventListenerOptions): void
  readonly innerWidth: number
  readonly innerHeight: number
}

export interface RailDocument {
  getElementById(id: string): HTMLElement | null
  querySelector(selector: string): HTMLElement | null
  querySelectorAll(selector: string): HTMLElement[]
  createElement<K extends keyof HTMLElementTagNameMap>(tag: K): HTMLElementTagNameMap[K]
  createElementNS(ns: string, name: string): Element
  readonly activeElement: Element | null
  addEventListener(type: string, listener: EventListener, options?: boolean | AddEventListenerOptions): void
  removeEventListener(type: string, listener: EventListener, options?: boolean | EventListenerOptions): void
}

export interface RailObserver {
  observe(target: Element): void
  disconnect(): void
}

export interface RailEnv {
  readonly window: RailWindow
  readonly document: RailDocument
  readonly localStorage: ScriptStorage
  readonly ResizeObserver: new (callback: () => void) => RailObserver
  readonly requestAnimationFrame: (callback: (time: number) => void) => number
}

export interface RailEnvParts {
  readonly QZ: QZNamespace
  readonly pane: HTMLElement
  /** The shell element (class "kv4"): the pane itself or inside it. */
  readonly shell: HTMLElement
  readonly chart: HTMLElement
  readonly favBar: HTMLElement
  readonly flyout: HTMLElement
  readonly storage: ScriptStorage
}

export interface RecordedEnv {
  readonly env: RailEnv
  /** Removes every recorded listener, disconnects every observer and cancels every waiting frame. */
  release(): void
}

type Listening = { target: EventTarget; type: string; listener: EventListener; options?: boolean | AddEventListenerOptions }

/** Builds the environment of one rail, recording what the scripts install. */
export function recordedRailEnv(parts: RailEnvParts): RecordedEnv {
  const { pane, chart, favBar, flyout } = parts
  const realDoc = pane.ownerDocument
  const realWin = realDoc.defaultView ?? (globalThis as unknown as Window)
  const listeners: Listening[] = []
  const observers = new Set<RailObserver>()
  const frames = new Set<number>()
  const listen = (target: EventTarget) => ({
    add(type: string, listener: EventListener, options?: boolean | AddEventListenerOptions) {
      target.addEventListener(type, listener, options)
      listeners.push({ target, type, listener, options })
    },
    remove(type: string, listener: EventListener, options?: boolean | EventListenerOptions) {
      target.removeEventListener(type, listener, options)
      const capture = (o: boolean | EventListenerOptions | undefined) => (typeof o === 'boolean' ? o : o?.capture === true)
      const k = listeners.findIndex((l) => l.target === target && l.type === type && l.listener === listener && capture(l.options) === capture(options))
      if (k >= 0) listeners.splice(k, 1)
    },
  })
  const win = listen(realWin)
  const doc = listen(realDoc)
  const inPane = (sel: string): HTMLElement | null => pane.querySelector<HTMLElement>(sel)
  const window: RailWindow = {
    QZ: parts.QZ,
    addEventListener: win.add,
    removeEventListener: win.remove,
    get innerWidth() {
      return realWin.innerWidth
    },
    get innerHeight() {
      return realWin.innerHeight
    },
  }
  const document: RailDocument = {
    getElementById(id) {
      if (id === 'favBar') return favBar
      if (id === 'flyout') return flyout
      // Element names of the rail's markup are plain words.
      return /^[A-Za-z0-9_-]+$/.test(id) ? inPane(`[data-kv4="${id}"]`) : null
    },
    querySelector(selector) {
      if (selector === '.kv2-chart' || selector === '.kv4 .kv2-chart') return chart
      if (selector === '.kv4') return parts.shell
      return inPane(selector)
    },
    querySelectorAll: (selector) => [...pane.querySelectorAll<HTMLElement>(selector)],
    createElement: (tag) => realDoc.createElement(tag),
    createElementNS: (ns, name) => realDoc.createElementNS(ns, name),
    get activeElement() {
      return realDoc.activeElement
    },
    addEventListener: doc.add,
    removeEventListener: doc.remove,
  }
  const RO = (realWin as unknown as { ResizeObserver?: new (cb: () => void) => RailObserver }).ResizeObserver
  class RecordedObserver implements RailObserver {
    private readonly inner: RailObserver | null
    constructor(callback: () => void) {
      this.inner = RO ? new RO(() => callback()) : null
      observers.add(this)
    }
    observe(target: Element): void {
      this.inner?.observe(target)
    }
    disconnect(): void {
      this.inner?.disconnect()
      observers.delete(this)
    }
  }
  const raf = typeof realWin.requestAnimationFrame === 'function' ? realWin.requestAnimationFrame.bind(realWin) : null
  const requestAnimationFrame = (callback: (time: number) => void): number => {
    if (!raf) {
      // Without frames the work runs on the next turn, as a frame would.
      const id = realWin.setTimeout(() => {
        frames.delete(id)
        callback(performance.now())
      }, 16)
      frames.add(id)
      return id
    }
    const id = raf((t) => {
      frames.delete(id)
      callback(t)
    })
    frames.add(id)
    return id
  }
  return {
    env: { window, document, localStorage: parts.storage, ResizeObserver: RecordedObserver, requestAnimationFrame },
    release() {
      for (const l of listeners.splice(0)) l.target.removeEventListener(l.type, l.listener, l.options)
      for (const o of [...observers]) o.disconnect()
      for (const id of frames) {
        if (raf) realWin.cancelAnimationFrame(id)
        else realWin.clearTimeout(id)
      }
      frames.clear()
    },
  }
}
