// One bus per window between the trading workspaces of every window. A message reaches this
// window's other workspaces at once and the other windows through the page event; pointer-rate
// kinds are coalesced so that each pane sends at most one of each per frame.
import { currentWindowLabel, isLiveShell } from '../../frame/host'
import { emitEvent, listenEvent } from '../../frame/shell'
import { TAB_SYNC_EVENT, parseTabSyncMessage, type TabSyncMessage } from './message'

export type TabSyncHandler = (message: TabSyncMessage) => void

/** How the bus reaches the other windows. */
export interface TabSyncTransport {
  emit(event: string, payload: unknown): Promise<unknown> | void
  listen(event: string, handler: (payload: unknown) => void): (() => void) | Promise<() => void>
}

export interface TabSyncBusOptions {
  /** This window's label. */
  readonly win: string
  /** Null outside the desktop shell: the bus then only delivers to its own subscribers. */
  readonly transport: TabSyncTransport | null
  /** Runs the send at the next frame (default: an animation frame, a timer where there is none). */
  readonly schedule?: (run: () => void) => void
}

export interface TabSyncBus {
  readonly win: string
  publish(message: TabSyncMessage): void
  subscribe(handler: TabSyncHandler): () => void
}

/** A hidden window gets no animation frames; its messages still leave after this long. */
export const SEND_FALLBACK_MS = 100

function nextFrame(run: () => void): void {
  let done = false
  const once = () => {
    if (done) return
    done = true
    run()
  }
  const raf = (globalThis as { requestAnimationFrame?: (cb: () => void) => number }).requestAnimationFrame
  if (typeof raf === 'function') {
    raf(once)
    setTimeout(once, SEND_FALLBACK_MS)
  } else {
    setTimeout(once, 16)
  }
}

const COALESCED = new Set(['view', 'cross', 'ghost'])

export function createTabSyncBus(options: TabSyncBusOptions): TabSyncBus {
  const { win, transport } = options
  const schedule = options.schedule ?? nextFrame
  const handlers = new Set<TabSyncHandler>()
  let queue: { key: string | null; message: TabSyncMessage }[] = []
  let scheduled = false
  let listening = false

  function deliver(message: TabSyncMessage): void {
    for (const h of [...handlers]) {
      if (!handlers.has(h)) continue
      try {
        h(message)
      } catch (error) {
        console.error('tab sync handler failed', error)
      }
    }
  }

  function send(): void {
    scheduled = false
    const batch = queue
    queue = []
    if (!transport) return
    for (const { message } of batch) {
      try {
        void Promise.resolve(transport.emit(TAB_SYNC_EVENT, message)).catch(() => {})
      } catch {
        // a failed send is given up
      }
    }
  }

  function received(payload: unknown): void {
    const message = parseTabSyncMessage(payload)
    if (message === null || message.win === win) return
    deliver(message)
  }

  function listen(): void {
    if (listening || !transport) return
    listening = true
    const failed = () => {
      listening = false
    }
    try {
      const stop = transport.listen(TAB_SYNC_EVENT, received)
      if (stop && typeof (stop as Promise<unknown>).then === 'function') (stop as Promise<unknown>).catch(failed)
    } catch {
      failed()
    }
  }

  return {
    win,
    publish(message) {
      const frozen = Object.freeze({ ...message })
      deliver(frozen)
      if (!transport) return
      const key = COALESCED.has(frozen.kind) ? frozen.kind + '\n' + frozen.tab + '\n' + frozen.pane : null
      if (key !== null) queue = queue.filter((q) => q.key !== key)
      queue.push({ key, message: frozen })
      if (!scheduled) {
        scheduled = true
        schedule(send)
      }
    },
    subscribe(handler) {
      handlers.add(handler)
      listen()
      return () => {
        handlers.delete(handler)
      }
    },
  }
}

let windowBus: TabSyncBus | null = null

/** This window's bus, made on first use: the shell's page events inside the desktop program. */
export function tabSyncBus(): TabSyncBus {
  windowBus ??= createTabSyncBus({
    win: currentWindowLabel(),
    transport: isLiveShell() ? { emit: emitEvent, listen: listenEvent } : null,
  })
  return windowBus
}
