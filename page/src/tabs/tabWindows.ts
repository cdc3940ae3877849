// Tab windows: creating them, keeping one under the pointer, finding the window a tab is dropped
// on and handing a tab to it. Every operation is of the desktop shell; outside it they do nothing.
import { currentWindowLabel, isLiveShell, isWindowLabel } from '../frame/host'
import {
  createWindow,
  currentWindow,
  cursorPosition,
  emitTo,
  listWindows,
  listenEvent,
  windowByLabel,
  type Point,
} from '../frame/shell'
import { transferForm, type Tab, type TransferTab } from './tabModel'
import { parseTransferTab } from './tabStorage'

export const TAB_ADOPT_EVENT = 'kestrelvane://tab-adopt'
export const TAB_WINDOW_TITLE = 'Kestrelvane v1'

export interface ClientRect {
  left: number
  top: number
  right: number
  bottom: number
}

/** A monitor scale as the shell reports it; 1 when unknown or not positive. */
function usableScale(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 1
}

async function scaleOf(ops: { scaleFactor(): Promise<number> }): Promise<number> {
  try {
    return usableScale(await ops.scaleFactor())
  } catch {
    return 1
  }
}

/** The page address of a tab window showing that tab. */
export function tabWindowUrl(tab: Tab | TransferTab): string {
  return '/?tab=' + encodeURIComponent(JSON.stringify(transferForm(tab)))
}

/**
 * Opens a frameless tab window for the tab with its client area's grab point under the pointer
 * (screen pixels). Resolves with the label once the window exists, or null.
 */
export async function createTabWindow(
  tab: Tab | TransferTab,
  label: string,
  pointer: Point,
  grab: Point,
  { focus = true, title = TAB_WINDOW_TITLE }: { focus?: boolean; title?: string } = {},
): Promise<string | null> {
  if (!isLiveShell()) return null
  try {
    // The new window opens on the monitor under the pointer, which is where this one is.
    const scale = await scaleOf(currentWindow)
    const x = Math.round(pointer.x / scale - grab.x)
    const y = Math.round(pointer.y / scale - grab.y)
    const url = tabWindowUrl(tab)
    try {
      await createWindow(label, url, { title, focus, x: Math.round(x * scale), y: Math.round(y * scale) })
      return label
    } catch (error) {
      console.error('Tab window was not created:', error)
      return null
    }
  } catch (error) {
    console.error('Failed to create tab window:', error)
    return null
  }
}

export interface TabWindowFollower {
  /** Moves the window under the pointer (coalesced: one move runs, one more may wait). */
  move(): Promise<void>
  show(visible: boolean): Promise<void>
  /** Shows the window under the pointer and focuses it. */
  land(): Promise<void>
  close(): Promise<void>
}

const SCALE_REREAD_MS = 250

/** Keeps a just-created window under the pointer while its tab is dragged; failures are ignored. */
export function tabWindowFollower(label: string, grab: Point, now: () => number = Date.now): TabWindowFollower {
  const win = windowByLabel(label)
  let closed = false
  let running: Promise<void> | null = null
  let queued = false
  let scale = 1
  let scaleAt = -Infinity
  let frame: Point | null = null

  const moveOnce = async () => {
    const pointer = await cursorPosition()
    if (now() - scaleAt >= SCALE_REREAD_MS) {
      scale = await scaleOf(win)
      scaleAt = now()
    }
    if (!frame) {
      const [inner, outer] = await Promise.all([win.innerPosition(), win.outerPosition()])
      frame = { x: inner.x - outer.x, y: inner.y - outer.y }
    }
    if (closed) return
    await win.setPosition(Math.round(pointer.x - grab.x * scale - frame.x), Math.round(pointer.y - grab.y * scale - frame.y))
  }

  const move = (): Promise<void> => {
    if (closed) return Promise.resolve()
    if (running) {
      queued = true
      return running
    }
    running = (async () => {
      do {
        queued = false
        try {
          await moveOnce()
        } catch {
          // a missed move is made up by the next one
        }
      } while (queued && !closed)
      running = null
    })()
    return running
  }

  const attempt = async (op: () => Promise<void>) => {
    try {
      await op()
    } catch {
      // the window may already be gone
    }
  }

  return {
    move,
    async show(visible) {
      if (closed) return
      if (!visible) return attempt(win.hide)
      await attempt(win.show)
      await move()
    },
    async land() {
      if (closed) return
      await attempt(win.show)
      await move()
      await attempt(win.setFocus)
    },
    async close() {
      if (closed) return
      closed = true
      try {
        await win.close()
      } catch {
        await attempt(win.destroy)
      }
    },
  }
}

/**
 * The label of another window of this application whose tab strip lies under the pointer
 * (screen pixels): the strip's rectangle in this window's client coordinates, placed on each
 * candidate window. Minimised and hidden windows are skipped.
 */
export async function findDropTargetWindow(pointer: Point, strip: ClientRect, excluded: string | null): Promise<string | null> {
  if (!isLiveShell()) return null
  try {
    const self = currentWindowLabel()
    for (const w of await listWindows()) {
      if (w.label === self || w.label === excluded || !isWindowLabel(w.label) || w.minimized || !w.visible) continue
      const ops = windowByLabel(w.label)
      const [inner, scale] = await Promise.all([ops.innerPosition(), scaleOf(ops)])
      const left = inner.x + strip.left * scale
      const top = inner.y + strip.top * scale
      const right = inner.x + strip.right * scale
      const bottom = inner.y + strip.bottom * scale
      if (pointer.x >= left && pointer.x <= right && pointer.y >= top && pointer.y <= bottom) return w.label
    }
    return null
  } catch (error) {
    console.error('Failed to look for a target window:', error)
    return null
  }
}

/** Hands a tab to another window; true when the event was sent. */
export async function sendTabToWindow(label: string, tab: Tab | TransferTab, screenX: number): Promise<boolean> {
  if (!isLiveShell()) return false
  try {
    await emitTo(label, TAB_ADOPT_EVENT, { tab: transferForm(tab), screenX, from: currentWindowLabel() })
    return true
  } catch (error) {
    console.error('Failed to send tab:', error)
    return false
  }
}

/**
 * Calls the handler for every tab another window hands to this one, with the pointer's x in this
 * window's client coordinates (infinity when it cannot be placed, which appends the tab), then
 * focuses this window. Returns the function that stops listening.
 */
export function listenForAdoptedTabs(handler: (tab: TransferTab, clientX: number) => void): () => void {
  if (!isLiveShell()) return () => {}
  try {
    return listenEvent(TAB_ADOPT_EVENT, (payload) => {
      const p = payload as { tab?: unknown; screenX?: unknown } | null
      const tab = parseTransferTab(p?.tab)
      const screenX = p?.screenX
      if (!tab || typeof screenX !== 'number' || !Number.isFinite(screenX)) return
      void (async () => {
        let x = Infinity
        try {
          const [inner, scale] = await Promise.all([currentWindow.innerPosition(), scaleOf(currentWindow)])
          const client = (screenX - inner.x) / scale
          if (Number.isFinite(client)) x = client
        } catch {
          // placed at the end
        }
        handler(tab, x)
        try {
          await currentWindow.setFocus()
        } catch {
          // the tab has arrived all the same
        }
      })()
    })
  } catch (error) {
    console.error('Failed to listen for tabs:', error)
    return () => {}
  }
}

/** Closes this window (a tab window's close request runs first). */
export async function closeCurrentWindow(): Promise<boolean> {
  try {
    await currentWindow.close()
    return true
  } catch (error) {
    console.error('Failed to close window:', error)
    return false
  }
}

/** Runs the handler before this window closes; returns the function that stops it. */
export function onCloseRequested(handler: () => void | Promise<void>): () => void {
  if (!isLiveShell()) return () => {}
  try {
    return currentWindow.onCloseRequested(handler)
  } catch (error) {
    console.error('Failed to listen for close request:', error)
    return () => {}
  }
}
