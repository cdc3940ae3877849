// A stand-in for the desktop shell in page tests.
import type { HostEventHandler, ShellGlobal } from './shell'

export type FakeHandler = (cmd: string, args: Record<string, unknown>) => unknown | Promise<unknown>

export interface FakeShell extends ShellGlobal {
  /** Every call, in order. */
  readonly calls: Array<{ cmd: string; args: Record<string, unknown> }>
  /** Delivers an event to this window's listeners, as the host would. */
  deliver(event: string, payload: unknown): void
  uninstall(): void
}

/** Installs a fake shell global; `handler` answers commands (throw or reject to fail a call). */
export function installFakeShell(handler: FakeHandler, label = 'main'): FakeShell {
  const listeners = new Map<string, Set<HostEventHandler>>()
  const calls: Array<{ cmd: string; args: Record<string, unknown> }> = []
  const deliver = (event: string, payload: unknown) => {
    for (const l of listeners.get(event) ?? []) l(payload)
  }
  const fake: FakeShell = {
    label,
    calls,
    invoke(cmd, args) {
      calls.push({ cmd, args })
      if (cmd === 'shell|event_emit') {
        if (args.target === undefined || args.target === label) deliver(String(args.event), args.payload)
        return Promise.resolve(null)
      }
      try {
        return Promise.resolve(handler(cmd, args))
      } catch (e) {
        return Promise.reject(e)
      }
    },
    listen(event, h) {
      let set = listeners.get(event)
      if (!set) listeners.set(event, (set = new Set()))
      set.add(h)
      return () => set.delete(h)
    },
    deliver,
    uninstall() {
      delete (globalThis as { __KESTRELVANE_SHELL__?: unknown }).__KESTRELVANE_SHELL__
    },
  }
  ;(globalThis as { __KESTRELVANE_SHELL__?: unknown }).__KESTRELVANE_SHELL__ = fake
  return fake
}
