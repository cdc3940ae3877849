// The page's side of the desktop shell. Inside the host the shell installs one frozen global
// object in every window before the page's own code runs; outside the host it is absent.

export type HostEventHandler = (payload: unknown) => void

export interface ShellGlobal {
  /** The shell's label of this window ("main", "tab-…"). */
  readonly label: string
  /** Sends one command; resolves with its JSON answer, rejects with the host's JSON error value. */
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>
  /** Subscribes to an event that the host or any window emitted; returns the unsubscribe. */
  listen(event: string, handler: HostEventHandler): () => void
}

declare global {
  interface Window {
    __KESTRELVANE_SHELL__?: ShellGlobal
  }
}

/** The shell's global, or null outside the host (any failure while looking counts as absent). */
export function shellGlobal(): ShellGlobal | null {
  try {
    const g = globalThis as unknown as { __KESTRELVANE_SHELL__?: unknown }
    const s = g.__KESTRELVANE_SHELL__
    if (s && typeof s === 'object' && typeof (s as ShellGlobal).invoke === 'function') return s as ShellGlobal
  } catch {
    // a hostile or broken global is the same as none
  }
  return null
}

/** Built-in commands of the shell carry this prefix. */
export const SHELL_PREFIX = 'shell|'

export interface Point {
  x: number
  y: number
}

export interface Size {
  width: number
  height: number
}

export interface WindowSummary {
  label: string
  visible: boolean
  minimized: boolean
}

function shellCall(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const s = shellGlobal()
  if (!s) return Promise.reject(new Error('not running inside the host'))
  return s.invoke(SHELL_PREFIX + cmd, args)
}

/** Sends an event to every window, this one included. */
export function emitEvent(event: string, payload: unknown): Promise<void> {
  return shellCall('event_emit', { event, payload }).then(() => undefined)
}

/** Sends an event to the window labelled `label` only (rejects when there is no such window). */
export function emitTo(label: string, event: string, payload: unknown): Promise<void> {
  return shellCall('event_emit', { event, payload, target: label }).then(() => undefined)
}

/** Listens for an event of the host or of any window; a no-op outside the host. */
export function listenEvent(event: string, handler: HostEventHandler): () => void {
  const s = shellGlobal()
  return s ? s.listen(event, handler) : () => {}
}

const toPoint = (v: unknown): Point => {
  const p = v as Point
  return { x: Number(p?.x), y: Number(p?.y) }
}
const toSize = (v: unknown): Size => {
  const p = v as Size
  return { width: Number(p?.width), height: Number(p?.height) }
}
const done = () => undefined

/** Window events the shell raises; only the window concerned receives them. */
export const WINDOW_RESIZED_EVENT = 'shell://resized'
export const WINDOW_FOCUS_EVENT = 'shell://focus-changed'
export const WINDOW_CLOSE_REQUESTED_EVENT = 'shell://close-requested'

/** Operations on a window: the current one when `label` is undefined. Each may fail. */
function windowOps(label?: string) {
  const a = (extra: Record<string, unknown> = {}) => (label === undefined ? extra : { label, ...extra })
  return {
    show: () => shellCall('window_show', a()).then(done),
    hide: () => shellCall('window_hide', a()).then(done),
    setFocus: () => shellCall('window_set_focus', a()).then(done),
    close: () => shellCall('window_close', a()).then(done),
    destroy: () => shellCall('window_destroy', a()).then(done),
    minimize: () => shellCall('window_minimize', a()).then(done),
    toggleMaximize: () => shellCall('window_toggle_maximize', a()).then(done),
    startDragging: () => shellCall('window_start_dragging', a()).then(done),
    isMaximized: () => shellCall('window_is_maximized', a()).then((v) => v === true),
    isMinimized: () => shellCall('window_is_minimized', a()).then((v) => v === true),
    /** Outer position in physical pixels. */
    setPosition: (x: number, y: number) => shellCall('window_set_position', a({ x, y })).then(done),
    innerSize: () => shellCall('window_inner_size', a()).then(toSize),
    innerPosition: () => shellCall('window_inner_position', a()).then(toPoint),
    outerPosition: () => shellCall('window_outer_position', a()).then(toPoint),
    scaleFactor: () => shellCall('window_scale_factor', a()).then((v) => Number(v)),
  }
}

/** Operations on the current window (each may fail), and its own events. */
export const currentWindow = {
  ...windowOps(),
  /** The window's new inner size (physical pixels) after every resize. */
  onResized: (handler: (size: Size) => void) => listenEvent(WINDOW_RESIZED_EVENT, (p) => handler(toSize(p))),
  /** Whether the window has the keyboard focus, at every change. */
  onFocusChanged: (handler: (focused: boolean) => void) =>
    listenEvent(WINDOW_FOCUS_EVENT, (p) => handler((p as { focused?: unknown })?.focused === true)),
  /**
   * Runs before a tab window closes (close button, Alt+F4, `close()`); the window closes once
   * every handler has finished (a returned promise is awaited, for a few seconds at most).
   * The main window closes at once.
   */
  onCloseRequested: (handler: () => void | Promise<void>) => listenEvent(WINDOW_CLOSE_REQUESTED_EVENT, () => handler()),
}

/** Operations on another window by label. */
export function windowByLabel(label: string) {
  return windowOps(label)
}

export interface CreateWindowOptions {
  title?: string
  /** Outer position in physical pixels; the system places the window when left out. */
  x?: number
  y?: number
  /** Whether the window takes the focus when it appears (default true). */
  focus?: boolean
  /** Whether the window appears at once (default true). */
  visible?: boolean
}

/**
 * Opens a new frameless window (1440 by 900, at least 960 by 640) labelled `label` ("tab-…")
 * with the page at `url`, an address within the page such as "/?tab=…". Resolves once the
 * window exists; rejects when it cannot be created (for example, the label is taken).
 */
export function createWindow(label: string, url: string, options: CreateWindowOptions = {}): Promise<void> {
  return shellCall('window_create', { label, url, ...options }).then(done)
}

/** Every window of the application. */
export function listWindows(): Promise<WindowSummary[]> {
  return shellCall('window_list').then((v) => (Array.isArray(v) ? (v as WindowSummary[]) : []))
}

/** The pointer's position on the screen in physical pixels. */
export function cursorPosition(): Promise<Point> {
  return shellCall('cursor_position').then(toPoint)
}

/** Opens an http, https, mailto or tel address in the system's default handler. */
export function openExternal(url: string): Promise<void> {
  return shellCall('open_url', { url }).then(done)
}

/** Shows a file in the system's file manager. */
export function revealItemInDir(path: string): Promise<void> {
  return shellCall('reveal_item_in_dir', { path }).then(done)
}

/** The application's name, version and identifier. */
export function appInfo(): Promise<{ name: string; version: string; identifier: string }> {
  return shellCall('app_info') as Promise<{ name: string; version: string; identifier: string }>
}
