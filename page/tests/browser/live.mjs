// Live page tests: the page in chromium with its shell global bridged to a real command harness
// (build/bin/kestrelvane-invoke on the headless shell) and simulated terminals.
//
//   const host = await startHost()                      // harness in a temporary home
//   const term = await host.terminal({ seed: 1 })       // initialised and running
//   const { page } = await host.openWindow(context, base + '/')   // label "main"
//   ...
//   host.calls                                          // every command the page sent, in order
//   await host.close()                                  // harness, terminals and the home go
//
// Every page opened through `openWindow` gets a frozen `__KESTRELVANE_SHELL__` before its own
// code runs, with the window's label; its `invoke` goes to the harness and rejects with the
// host's error value, its `listen` receives every event the harness prints (targeted events only
// in their window). Pages of one browser context share storage, as the program's windows do.
// The binaries come from KV_BIN (default: the checkout's build/bin).
import { spawn, spawnSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, renameSync, rmSync, unlinkSync, writeFileSync, readFileSync, existsSync } from 'node:fs'
import { connect } from 'node:net'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { createInterface } from 'node:readline'
import { PAGE_DIR, newPage, reportCspViolations } from './harness.mjs'

export const BIN = process.env.KV_BIN || join(PAGE_DIR, '..', 'build', 'bin')

/** The simulated scenario's accounts (sim/README.md). */
export const SIM = {
  DEMO: 'KestrelMarkets-Demo',
  LIVE: 'KestrelMarkets-Live',
  MAIN_LOGIN: 5120341,
  EURO_LOGIN: 5120342,
  LIVE_LOGIN: 80012345,
  UNSTORED_LOGIN: 5120399,
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

/** True once something listens on the terminal's socket. */
function socketReady(folder) {
  return new Promise((resolve) => {
    const s = connect(join(folder, 'terminal.sock'))
    s.once('connect', () => {
      s.destroy()
      resolve(true)
    })
    s.once('error', () => resolve(false))
  })
}

/** One simulated terminal folder and, while it runs, its terminal64.exe process. */
class SimTerminal {
  constructor(folder, env, { seed = 1, portable = false } = {}) {
    this.folder = folder
    this.env = env
    this.portable = portable
    this.proc = null
    const out = spawnSync(join(BIN, 'kestrelvane-sim'), ['init', folder, '--seed', String(seed), ...(portable ? ['--portable'] : [])], {
      env,
      encoding: 'utf8',
    })
    if (out.status !== 0) throw new Error('kestrelvane-sim init failed: ' + out.stderr)
    /** The terminal64.exe path, as a user would type it. */
    this.path = out.stdout.trim()
  }

  /** Starts the terminal and waits until it listens. */
  async start({ portable = this.portable } = {}) {
    if (this.running()) return
    this.stderr = ''
    const proc = spawn(this.path, portable ? ['/portable'] : [], { cwd: this.folder, env: this.env, stdio: ['ignore', 'ignore', 'pipe'] })
    proc.stderr.on('data', (d) => (this.stderr += d))
    this.proc = proc
    const deadline = Date.now() + 20000
    while (Date.now() < deadline) {
      if (proc.exitCode !== null) throw new Error(`terminal exited with ${proc.exitCode}: ${this.stderr}`)
      if (await socketReady(this.folder)) return
      await sleep(10)
    }
    throw new Error('terminal did not start listening')
  }

  running() {
    return this.proc !== null && this.proc.exitCode === null && this.proc.signalCode === null
  }

  /** SIGTERM and wait (SIGKILL after `timeoutMs`). */
  async stop(timeoutMs = 20000) {
    const proc = this.proc
    this.proc = null
    if (!proc || proc.exitCode !== null || proc.signalCode !== null) return
    const ended = new Promise((r) => proc.once('exit', r))
    proc.kill('SIGTERM')
    const t = setTimeout(() => proc.kill('SIGKILL'), timeoutMs)
    await ended
    clearTimeout(t)
  }

  /** Replaces sim-control.json at once (write and rename); see sim/README.md for the knobs. */
  control(data) {
    const path = join(this.folder, 'sim-control.json')
    writeFileSync(path + '.test.tmp', JSON.stringify(data))
    renameSync(path + '.test.tmp', path)
  }

  clearControl() {
    try {
      unlinkSync(join(this.folder, 'sim-control.json'))
    } catch {
      // none set
    }
  }

  /** The broker side's state (positions, orders, history). */
  world() {
    return JSON.parse(readFileSync(join(this.folder, 'simulator.json'), 'utf8'))
  }

  async cleanup() {
    this.clearControl()
    await this.stop(5000)
  }
}

/** The harness with its temporary home; see the top of this file. */
class Host {
  constructor(root, env, child) {
    this.root = root
    this.env = env
    this.child = child
    /** Every call in the order sent: { window, cmd, args, at }. */
    this.calls = []
    /** Every event line: { event, payload, target }. */
    this.events = []
    this.terminals = []
    this.windows = new Set()
    this.nextId = 1
    this.pending = new Map()
    this.eventListeners = new Set()
    this.stderr = ''
    this.exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)))
    child.stderr.on('data', (d) => (this.stderr += d))
    const lines = createInterface({ input: child.stdout })
    lines.on('line', (line) => this.onLine(line))
    this.exited.then(() => {
      for (const { resolve } of this.pending.values()) resolve({ ok: false, error: 'harness exited' })
      this.pending.clear()
    })
  }

  onLine(line) {
    let msg
    try {
      msg = JSON.parse(line)
    } catch {
      return
    }
    if (typeof msg.event === 'string') {
      const ev = { event: msg.event, payload: msg.payload, target: msg.target }
      this.events.push(ev)
      for (const l of this.eventListeners) l(ev)
      for (const w of this.windows) {
        if (ev.target !== undefined && ev.target !== w.label) continue
        w.page.evaluate(([e, p]) => globalThis.__kvDeliverHostEvent?.(e, p), [ev.event, ev.payload]).catch(() => {})
      }
      return
    }
    const waiter = this.pending.get(msg.id)
    if (waiter) {
      this.pending.delete(msg.id)
      waiter.resolve(msg.ok ? { ok: true, value: msg.value } : { ok: false, error: msg.error })
    }
  }

  /** Sends one command as window `label`; resolves with { ok, value } or { ok: false, error }. */
  call(cmd, args = {}, label = 'main') {
    const id = this.nextId++
    this.calls.push({ window: label, cmd, args, at: Date.now() })
    return new Promise((resolve) => {
      this.pending.set(id, { resolve })
      this.child.stdin.write(JSON.stringify({ id, cmd, args, window: label }) + '\n')
    })
  }

  /** The commands sent so far, without the shell's built-ins unless asked for. */
  commands({ shell = false } = {}) {
    return this.calls.filter((c) => shell || !c.cmd.startsWith('shell|'))
  }

  /** Calls `listener` for every event the harness prints from now on; returns the unsubscribe. */
  onEvent(listener) {
    this.eventListeners.add(listener)
    return () => this.eventListeners.delete(listener)
  }

  /** A new simulated terminal in this home (running unless `start` is false). */
  async terminal({ name = 'term' + (this.terminals.length + 1), seed = 1, portable = false, start = true } = {}) {
    const term = new SimTerminal(join(this.root, name), this.env, { seed, portable })
    this.terminals.push(term)
    if (start) await term.start()
    return term
  }

  /**
   * Opens a page of `context` at `url` as the window `label`, its shell bridged to this harness.
   * Returns { page, problems } (problems as harness.mjs collects them).
   */
  async openWindow(context, url, { label = 'main', problems = [] } = {}) {
    if (!context.__kvHostBound) {
      context.__kvHostBound = true
      await context.exposeBinding('__kvHostInvoke', async ({ page }, windowLabel, cmd, args) => {
        const w = [...this.windows].find((x) => x.page === page)
        return this.call(String(cmd), args ?? {}, w ? w.label : String(windowLabel))
      })
    }
    const { page } = await newPage(context, problems)
    await reportCspViolations(page)
    await page.addInitScript((windowLabel) => {
      const handlers = new Map()
      const shell = Object.freeze({
        label: windowLabel,
        invoke(cmd, args) {
          return globalThis.__kvHostInvoke(windowLabel, cmd, args ?? {}).then((r) => (r.ok ? r.value : Promise.reject(r.error)))
        },
        listen(event, handler) {
          let set = handlers.get(event)
          if (!set) handlers.set(event, (set = new Set()))
          set.add(handler)
          return () => set.delete(handler)
        },
      })
      Object.defineProperty(globalThis, '__KESTRELVANE_SHELL__', { value: shell, writable: false, configurable: false, enumerable: false })
      Object.defineProperty(globalThis, '__kvDeliverHostEvent', {
        value: (event, payload) => {
          for (const h of [...(handlers.get(event) ?? [])]) {
            try {
              h(payload)
            } catch (e) {
              console.error(e)
            }
          }
        },
      })
    }, label)
    const win = { label, page }
    this.windows.add(win)
    page.once('close', () => this.windows.delete(win))
    await page.goto(url)
    return { page, problems }
  }

  /** Waits until `predicate(calls)` holds (polling), or fails after `timeoutMs`. */
  async waitForCalls(predicate, timeoutMs = 15000) {
    const deadline = Date.now() + timeoutMs
    while (!predicate(this.calls)) {
      if (Date.now() > deadline) throw new Error('timed out waiting for calls; sent: ' + this.calls.map((c) => c.cmd).join(', '))
      await sleep(25)
    }
  }

  async close() {
    for (const w of this.windows) await w.page.close().catch(() => {})
    this.child.stdin.end()
    const t = setTimeout(() => this.child.kill('SIGKILL'), 30000)
    await this.exited
    clearTimeout(t)
    for (const term of this.terminals) await term.cleanup()
    rmSync(this.root, { recursive: true, force: true })
  }
}

/**
 * Starts a harness in a fresh temporary home (HOME and the XDG roots, the runtime folder 0700).
 * `env` adds variables (KV_INVOKE_FILE_ANSWERS, KV_INVOKE_SWITCH_TIMING…); `bin` is the folder
 * of another build's programs.
 */
export async function startHost({ env = {}, bin = BIN } = {}) {
  const invoke = join(bin, 'kestrelvane-invoke')
  if (!existsSync(invoke)) throw new Error(invoke + ' is missing: build the host first (scripts/build)')
  const root = mkdtempSync(join(tmpdir(), 'kv-live-'))
  const home = {
    HOME: root,
    XDG_DATA_HOME: join(root, 'data'),
    XDG_STATE_HOME: join(root, 'state'),
    XDG_RUNTIME_DIR: join(root, 'run'),
  }
  mkdirSync(home.XDG_RUNTIME_DIR, { mode: 0o700 })
  const fullEnv = { ...process.env, ...home, ...env }
  delete fullEnv.PYTHONPATH
  delete fullEnv.KESTRELVANE_TRACE
  const child = spawn(invoke, [], { env: fullEnv, stdio: ['pipe', 'pipe', 'pipe'] })
  return new Host(root, fullEnv, child)
}

/**
 * Runs `fn({ host, term, page, problems })` with a fresh harness, one running terminal stored as
 * the window's active one, and a page of `context` open at `url`; the harness goes afterwards.
 */
export async function withStoredTerminal(context, url, fn) {
  const host = await startHost()
  try {
    const term = await host.terminal()
    const doc = JSON.stringify({ paths: [term.path], active: term.path })
    await context.addInitScript(([key, value]) => localStorage.setItem(key, value), ['kestrelVane.liveTerminals.v1', doc])
    const { page, problems } = await host.openWindow(context, url)
    await fn({ host, term, page, problems })
  } finally {
    await host.close()
  }
}
