// @vitest-environment node
// The drawing store client against the host's real drawing store, through the command harness.
import { spawn, type ChildProcess } from 'node:child_process'
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { createInterface } from 'node:readline'
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import { FakeEngine, line } from './fakeEngine'
import { createWorkspaceDrawingSync, type StoreHost } from './storeClient'

const BIN = process.env.KV_BIN || join(__dirname, '..', '..', '..', '..', 'build', 'bin')
const INVOKE = join(BIN, 'kestrelvane-invoke')

/** One harness process: commands as JSON lines in, answers and events out. */
class Harness {
  private readonly proc: ChildProcess
  private readonly home: string
  private next = 1
  private readonly waiting = new Map<string, { resolve: (v: unknown) => void; reject: (e: unknown) => void }>()
  private readonly listeners = new Set<(event: string, payload: unknown) => void>()

  constructor() {
    this.home = mkdtempSync(join(tmpdir(), 'kv-store-'))
    const runtime = join(this.home, 'run')
    mkdirSync(runtime, { mode: 0o700 })
    const env = { ...process.env, HOME: this.home, XDG_DATA_HOME: join(this.home, 'data'), XDG_STATE_HOME: join(this.home, 'state'), XDG_RUNTIME_DIR: runtime }
    this.proc = spawn(INVOKE, [], { env, stdio: ['pipe', 'pipe', 'ignore'] })
    createInterface({ input: this.proc.stdout! }).on('line', (text) => {
      const m = JSON.parse(text) as { id?: string; ok?: boolean; value?: unknown; error?: unknown; event?: string; payload?: unknown }
      if (typeof m.event === 'string') {
        for (const l of this.listeners) l(m.event, m.payload)
        return
      }
      const w = this.waiting.get(String(m.id))
      this.waiting.delete(String(m.id))
      if (m.ok) w?.resolve(m.value)
      else w?.reject(m.error)
    })
  }

  /** A shell for one window; `drop` may swallow an event before this client sees it. */
  host(drop: (payload: unknown) => boolean = () => false): StoreHost & { sent: string[] } {
    const sent: string[] = []
    return {
      isDesktop: true,
      sent,
      invoke: (cmd, args) =>
        new Promise((resolve, reject) => {
          sent.push(cmd)
          const id = String(this.next++)
          this.waiting.set(id, { resolve, reject })
          this.proc.stdin!.write(JSON.stringify({ id, cmd, args, window: 'main' }) + '\n')
        }),
      listen: (event, handler) => {
        const l = (name: string, payload: unknown) => {
          if (name === event && !drop(payload)) handler(payload)
        }
        this.listeners.add(l)
        return () => this.listeners.delete(l)
      },
    }
  }

  close(): void {
    this.proc.kill()
    rmSync(this.home, { recursive: true, force: true })
  }
}

async function until(check: () => boolean, what: string): Promise<void> {
  const deadline = Date.now() + 10_000
  while (!check()) {
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + what)
    await new Promise((r) => setTimeout(r, 10))
  }
}

describe.skipIf(!existsSync(INVOKE))('drawing store client on the host store', () => {
  let harness: Harness
  beforeAll(() => {
    harness = new Harness()
  })
  afterAll(() => harness?.close())

  it('carries a create from one pane to another and repairs a missed event with one resync', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const a = new FakeEngine('p1', 'EURUSD')
    const b = new FakeEngine('p2', 'EURUSD')
    let dropNext = false
    const hostA = harness.host()
    const hostB = harness.host((payload) => {
      if (!dropNext || (payload as { effect?: unknown }).effect !== 'updated') return false
      dropNext = false
      return true
    })
    const chart = (pane: string) => ({ tab_id: 't1', pane_id: pane, session_id: 'sample|1' })
    const syncA = createWorkspaceDrawingSync({ engine: a, chart: chart('p1'), scope: 'sample', symbol: 'EURUSD', host: hostA, enabled: true })
    const syncB = createWorkspaceDrawingSync({ engine: b, chart: chart('p2'), scope: 'sample', symbol: 'EURUSD', host: hostB, enabled: true })
    await until(() => hostA.sent.length >= 2 && hostB.sent.length >= 2 && a.guard !== null && b.guard !== null, 'both joined')
    await new Promise((r) => setTimeout(r, 50))

    a.drawings = [line(1)]
    a.op({ operation: 'create', drawingId: 1, after: line(1) })
    await until(() => b.drawings.length === 1, 'the create on the other pane')
    expect(b.drawings[0]).toMatchObject({ type: 'LineToolTrendLine', pts: line(1).pts })
    expect(syncA.storeIdOf(1)).not.toBeNull()
    expect(syncB.storeIdOf(b.drawings[0]!.id)).toBe(syncA.storeIdOf(1))

    // b misses the first move; the next one shows the gap and b re-reads the store once.
    dropNext = true
    a.op({ operation: 'update', drawingId: 1, after: line(1, 1.5) })
    await until(() => hostA.sent.filter((c) => c === 'ws_update_drawing').length === 1, 'the first update')
    await new Promise((r) => setTimeout(r, 100))
    expect(b.drawings[0]!.pts[0]!.p).toBe(1.1)
    a.op({ operation: 'update', drawingId: 1, after: line(1, 1.7) })
    await until(() => syncB.stats().resynced === 1 && b.drawings[0]!.pts[0]!.p === 1.7, 'the resync')
    await new Promise((r) => setTimeout(r, 100))
    expect(syncB.stats()).toMatchObject({ resynced: 1, failed: 0, mapped: 1 })
    expect(hostB.sent.filter((c) => c === 'ws_chart_snapshot')).toHaveLength(2)

    syncA.cleanup()
    syncB.cleanup()
    await until(() => hostA.sent.at(-1) === 'ws_leave_chart' && hostB.sent.at(-1) === 'ws_leave_chart', 'both left')
  })
})
