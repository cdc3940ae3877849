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

function shellCall(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const s = shellGlobal()
  if (!s) return Promise.reject(new Error('not running inside the host'))
  return s.invoke(SHELL_PREFIX + cmd, args)
}

/** Sends an event to every window, this one included. */
export function emitEvent(event: string, payload: unknown): Promise<void> {
  return shellCall('event_emit', { event, payload }).then(() => undefined)
}

/** Listens for an event of the host or of any window; a no-op outside the host. */
export function listenEvent(event: string, handler: HostEventHandler): () => void {
  const s = shellGlobal()
  return s ? s.listen(event, handler) : () => {}
}

/** Operations on the current window (each may fail). */
export const currentWindow = {
  startDragging: () => shellCall('window_start_dragging').then(() => undefined),
  minimize: () => shellCall('window_minimize').then(() => undefined),
  toggleMaximize: () => shellCall('window_toggle_maximize').then(() => undefined),
  close: () => shellCall('window_close').then(() => undefined),
  isMaximized: () => shellCall('window_is_maximized').then((v) => v === true),
  show: () => shellCall('window_show').then(() => undefined),
  hide: () => shellCall('window_hide').then(() => undefined),
  setFocus: () => shellCall('window_set_focus').then(() => undefined),
}

/** Operations on another window by label. */
export function windowByLabel(label: string) {
  return {
    show: () => shellCall('window_show', { label }).then(() => undefined),
    setFocus: () => shellCall('window_set_focus', { label }).then(() => undefined),
    close: () => shellCall('window_close', { label }).then(() => undefined),
    setPosition: (x: number, y: number) => shellCall('window_set_position', { label, x, y }).then(() => undefined),
  }
}

/** Opens a new web-view window with the page at `url` (relative to the page origin). */
export function createWindow(label: string, url: string): Promise<void> {
  return shellCall('window_create', { label, url }).then(() => undefined)
}

/** Opens an http, https, mailto or tel address in the system's default handler. */
export function openExternal(url: string): Promise<void> {
  return shellCall('open_url', { url }).then(() => undefined)
}
