// Orders under terminal faults: the page bridged to the command harness with a simulated terminal
// whose fault controls change at random between orders sent from the order bar (market buy and
// sell from its buttons, the four pending kinds from the chart menu of its pane). After each
// order: its entry ends in one of the outcomes, never left at sending; nothing was sent twice
// (the terminal's script log and the commands); what the outcome says agrees with what the
// terminal did; an unknown entry stays until dismissed; the account the page reads and shows
// next agrees with the terminal's own state. A failure names its seed; KV_ORDER_FAULTS_SEED
// replays one, KV_ORDER_FAULTS=N sends another count of orders, KV_LONG=1 sends 500 in four
// parts of 125 (seeds 5020, 6020, 7020, 8020) that the runner's jobs run side by side.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { defineTests, random, shotDir } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const LONG = process.env.KV_LONG === '1'
const ORDERS = Number(process.env.KV_ORDER_FAULTS) || (LONG ? 500 : 8)
const FIRST_SEED = Number(process.env.KV_ORDER_FAULTS_SEED) || 5020
// The long run is cut into parts that run side by side, each with its own seed.
const PARTS = LONG && !process.env.KV_ORDER_FAULTS_SEED ? 4 : 1
// A reply past the host's 20 s deadline costs 20 s: only in counted runs.
const SLOW = LONG || Number(process.env.KV_ORDER_FAULTS) > 0
const shots = shotDir('order-faults')

const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const TABS_KEY = 'kestrelvane.app.tabs'
const SYMBOL = 'XAUUSD'
const VOLUME = '0.02'
const OUTCOMES = ['filled', 'partial', 'placed', 'rejected', 'not_sent', 'unknown']
const TRADE_SCRIPTS = ['open_position_connector.py', 'pending_order_connector.py']
const ORDER_COMMANDS = ['open_mt5_position', 'place_mt5_pending']
// The host gives a trade script 20 s; the market script looks for its deal up to 15 s.
const SETTLE_MS = 45000

const script = (kind) => (kind === 'market' ? 'open_position_connector.py' : 'pending_order_connector.py')

/**
 * The faults, each with its weight, its controls for the order's script and what it lets the
 * order end in. `lies`: the script reports "not sent" for an order it did send (only the
 * terminal's state can tell). `restart`: the terminal is started again, or its fault cleared,
 * before its state is read.
 */
const FAULTS = [
  { name: 'none', weight: 4, control: () => ({}) },
  { name: 'refused by MT5', weight: 2, control: () => ({ terminal: { rejectSend: 10006 } }) },
  { name: 'market closed', weight: 1, control: () => ({ terminal: { marketClosed: true } }) },
  { name: 'algorithmic trading off', weight: 1, control: () => ({ terminal: { tradeAllowed: false } }) },
  { name: 'half filled', weight: 2, control: () => ({ terminal: { fillRatio: 0.5 } }) },
  { name: 'slippage', weight: 1, control: () => ({ terminal: { slippagePoints: 40 } }) },
  { name: 'order_send fails', weight: 2, control: () => ({ terminal: { fail: { order_send: [-10005, 'IPC timeout'] } } }) },
  { name: 'terminal crashes on order_send', weight: 1, control: () => ({ terminal: { crashOn: 'order_send' } }), restart: true },
  { name: 'reply past the deadline', weight: SLOW ? 1 : 0, control: () => ({ terminal: { delayMs: { order_send: 22000 } } }) },
  { name: 'terminal hangs', weight: SLOW ? 1 : 0, control: () => ({ terminal: { hang: true } }), restart: true },
  { name: 'terminal disconnected', weight: 1, control: () => ({ terminal: { disconnected: true } }), restart: true },
  { name: 'malformed reply', weight: 2, control: (k) => ({ faults: [{ script: script(k), action: 'malformed' }] }) },
  { name: 'oversized reply', weight: 1, control: (k) => ({ faults: [{ script: script(k), action: 'oversized', bytes: 70000 }] }) },
  { name: 'large reply within the limit', weight: 1, control: (k) => ({ faults: [{ script: script(k), action: 'oversized', bytes: 30000 }] }) },
  { name: 'script refuses', weight: 1, control: (k) => ({ faults: [{ script: script(k), action: 'refuse', error: 'connector_failed' }] }), lies: true },
  { name: 'script crashes after sending', weight: 2, control: (k) => ({ faults: [{ script: script(k), action: 'crash', exitCode: 70 }] }) },
  { name: 'script exits 3 after its reply', weight: 1, control: (k) => ({ faults: [{ script: script(k), action: 'exit_code', code: 3 }] }) },
  { name: 'debug line before the reply', weight: 1, control: (k) => ({ faults: [{ script: script(k), action: 'debug_line' }] }) },
  { name: 'standard error flood', weight: 1, control: (k) => ({ faults: [{ script: script(k), action: 'stderr', bytes: 2 * 1024 * 1024 }] }) },
  { name: 'reply for another request', weight: 1, control: (k) => ({ faults: [{ script: script(k), action: 'merge', merge: { requestId: 'another-request' } }] }) },
  { name: 'reply with a flipped outcome', weight: 1, control: (k) => ({ faults: [{ script: script(k), action: 'merge', merge: { outcome: 'rejected' } }] }) },
  { name: 'reply without its result', weight: 1, control: (k) => ({ faults: [{ script: script(k), action: 'merge', remove: ['result'] }] }) },
  { name: 'reply a little late', weight: 1, control: (k) => ({ faults: [{ script: script(k), action: 'delay', delayMs: 1500 }] }) },
]
const TOTAL = FAULTS.reduce((s, f) => s + f.weight, 0)
function pickFault(r) {
  let x = r() * TOTAL
  for (const f of FAULTS) if ((x -= f.weight) < 0) return f
  return FAULTS[0]
}
const KINDS = ['buy', 'sell', 'buy', 'sell', 'buy_stop', 'sell_limit', 'sell_stop', 'buy_limit']

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const dock = (page) => page.locator('section.kvd-dock').locator('visible=true')
const sameSet = (a, b) => a.length === b.length && [...a].sort().join() === [...b].sort().join()

/** The terminal's state of the main account: position and order tickets (read again when caught mid-write). */
function held(term) {
  for (let i = 0; ; i++) {
    try {
      const a = term.world().accounts.find((x) => x.login === SIM.MAIN_LOGIN && x.server === SIM.DEMO)
      return { positions: a.positions.map((p) => p.ticket), orders: a.orders.map((o) => o.ticket) }
    } catch (e) {
      if (i > 20) throw e
    }
  }
}

/** The trade scripts' command lines so far. */
function tradeRuns(term) {
  let text = ''
  try {
    text = readFileSync(join(term.folder, 'argv.jsonl'), 'utf8')
  } catch {
    return []
  }
  return text
    .split('\n')
    .filter((l) => l.trim() !== '')
    .map((l) => JSON.parse(l))
    .filter((l) => TRADE_SCRIPTS.includes(l.script))
}

async function openLive(context, base) {
  const host = await startHost()
  const answers = []
  const call = host.call.bind(host)
  host.call = async (cmd, args, label) => {
    const at = Date.now()
    const r = await call(cmd, args, label)
    answers.push({ cmd, args, r, at, end: Date.now() })
    return r
  }
  const term = await host.terminal()
  term.control({ argvLog: 'argv.jsonl' })
  const seed = {
    [LIVE_TERMINALS_KEY]: JSON.stringify({ paths: [term.path], active: term.path }),
    [TABS_KEY]: JSON.stringify({ schemaVersion: 1, instance: 'order-faults', tabs: [{ no: 1, id: 'order-faults-1', page: 'trading', symbol: SYMBOL }], active: 0, nextNo: 2 }),
  }
  await context.addInitScript((entries) => {
    for (const [k, v] of entries) if (localStorage.getItem(k) === null) localStorage.setItem(k, v)
  }, Object.entries(seed))
  const { page, problems } = await host.openWindow(context, base + '/')
  page.setDefaultTimeout(20000)
  const bar = page.locator('.kvw-pane-head').getByRole('group', { name: 'Order controls: ' + SYMBOL })
  await bar.waitFor()
  await page.waitForFunction(() => {
    const p = document.querySelector('.kvw-pane')
    return p && p.dataset.origin === 'live' && Number(p.dataset.bars) >= 100
  }, null, { timeout: 30000 })
  await page.locator('.kvw-bottom').locator('visible=true').getByRole('button', { name: 'Trade', exact: true }).click()
  await dock(page).getByRole('table').first().waitFor()
  const input = bar.getByRole('textbox', { name: 'Volume (lots)' })
  await input.fill(VOLUME)
  await input.blur()
  return { host, term, page, problems, bar, answers }
}

/** Snapshot answers of the main account. */
const snapshots = (answers) => answers.filter((a) => a.cmd === 'read_mt5_account_snapshot' && a.args.scope === 'current' && a.r.ok)

/** What the Trade view lists: position and order tickets. */
async function shownTickets(page) {
  return page.evaluate(() => {
    const tables = [...document.querySelectorAll('section.kvd-dock [role="table"], section.kvd-dock table')].filter((t) => t.offsetParent !== null)
    const read = (t) => (t ? [...t.querySelectorAll('.kvd-dock-grid-row')].map((r) => Number(r.children[0].textContent.trim())) : [])
    return { positions: read(tables[0]), orders: read(tables[1]) }
  })
}

/**
 * Waits until the terminal holds still across a snapshot the page read after `since`, then
 * asserts the snapshot and the Trade view agree with it.
 */
async function agreesWithTerminal(live, since) {
  const { term, page, answers } = live
  const deadline = Date.now() + 30000
  let last = null
  while (Date.now() < deadline) {
    const before = held(term)
    const mark = Date.now()
    const next = await waitFor(() => snapshots(answers).find((a) => a.at > Math.max(mark, since)), 15000)
    const after = held(term)
    if (next && sameSet(before.positions, after.positions) && sameSet(before.orders, after.orders)) {
      const v = next.r.value
      const read = { positions: v.positions.items.map((p) => p.ticket), orders: v.activeOrders.items.map((o) => o.ticket) }
      last = { terminal: after, snapshot: read }
      if (sameSet(read.positions, after.positions) && sameSet(read.orders, after.orders)) {
        // The Trade view shows what the snapshot read once it has rendered.
        const shown = await waitFor(async () => {
          const s = await shownTickets(page)
          return sameSet(s.positions, read.positions) && sameSet(s.orders, read.orders) ? s : null
        }, 5000)
        if (shown) return
        const s = await shownTickets(page)
        if (sameSet(held(term).positions, after.positions) && sameSet(held(term).orders, after.orders)) {
          throw new Error('the Trade view differs from the snapshot: ' + JSON.stringify({ shown: s, read }))
        }
        continue
      }
      throw new Error('the snapshot differs from the terminal: ' + JSON.stringify(last))
    }
  }
  throw new Error('no snapshot agreed with a terminal that held still: ' + JSON.stringify(last))
}

async function waitFor(fn, timeoutMs) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const v = await fn()
    if (v) return v
    if (Date.now() > deadline) return null
    await sleep(100)
  }
}

/** The terminal back after a crash, as a user would start it again; the page reads it again. */
async function restartTerminal(live) {
  const { term, answers } = live
  term.control({ argvLog: 'argv.jsonl' })
  if (!term.running()) {
    try {
      await term.start()
    } catch {
      // The host started it first: it runs all the same.
    }
  }
  const mark = Date.now()
  const back = await waitFor(() => snapshots(answers).find((a) => a.at > mark), 60000)
  assert.ok(back, 'the page reads the account again after the terminal restarted')
}

/** Opens the chart menu at a price above (or below) the market and picks `kind`; false when the menu offers no pending order there. */
async function pendingFromMenu(page, kind) {
  const box = await page.locator('.kvw-canvas').first().boundingBox()
  const above = kind === 'buy_stop' || kind === 'sell_limit'
  const label = { buy_stop: 'Buy Stop', sell_limit: 'Sell Limit', sell_stop: 'Sell Stop', buy_limit: 'Buy Limit' }[kind]
  for (let attempt = 0; attempt < 10; attempt++) {
    // Left of the order results, which lie over the chart and keep their own clicks.
    const y = box.y + box.height * (above ? 0.35 : 0.85) + attempt * 4
    await page.mouse.click(box.x + box.width * (0.2 + (attempt % 3) * 0.05), y, { button: 'right' })
    const menu = page.getByRole('menu', { name: 'Chart menu' })
    const row = menu.getByRole('menuitem', { name: new RegExp('^' + label + ', L: ' + VOLUME.replace('.', '\\.') + ', ') })
    try {
      await menu.waitFor({ timeout: 5000 })
    } catch {
      // Something over the chart took the click: Escape only closes what opened (it would close the Trade view).
      await closeMenus(page)
      continue
    }
    if ((await row.count()) === 1) {
      await row.click()
      return true
    }
    await closeMenus(page)
    await sleep(300)
  }
  return false
}

/** Closes an open menu with Escape; nothing when none is open. */
async function closeMenus(page) {
  const menus = page.getByRole('menu')
  if ((await menus.count()) === 0) return
  await page.keyboard.press('Escape')
  await menus.first().waitFor({ state: 'detached', timeout: 5000 })
}

/** Closes the positions and cancels the orders the run made, with no fault set, so the margin lasts. */
async function tidy(live, ours) {
  const { host, term, answers } = live
  term.control({ argvLog: 'argv.jsonl' })
  const now = held(term)
  const context = snapshots(answers).at(-1).args.context
  const account = { context, terminalPath: context.terminalPath, login: SIM.MAIN_LOGIN, server: SIM.DEMO }
  const positions = now.positions.filter((t) => ours.has(t))
  if (positions.length > 0) await host.call('close_all_mt5_positions', { ...account, tickets: positions })
  for (const ticket of now.orders.filter((t) => ours.has(t))) await host.call('cancel_mt5_order', { ...account, ticket })
}

async function runOrders(context, base, seed, count) {
  const r = random(seed)
  const log = []
  const live = await openLive(context, base)
  const { host, term, page, bar, answers, problems } = live
  const fail = (message) => {
    throw new Error(`order faults, seed ${seed}: ${message}\n  ${log.join('\n  ')}`)
  }
  try {
    const list = page.getByRole('list', { name: 'Order results' })
    /** The unknown entries not dismissed yet, by their number. */
    const unknowns = new Set()
    /** Tickets the run made (found new after an order). */
    const ours = new Set()
    const seenIds = new Set()
    let mark = 0
    for (let i = 0; i < count; i++) {
      const kind = KINDS[Math.floor(r() * KINDS.length)]
      const market = kind === 'buy' || kind === 'sell'
      const fault = pickFault(r)
      const dismiss = r() < 0.35
      term.control({ argvLog: 'argv.jsonl', ...fault.control(market ? 'market' : 'pending') })
      const before = held(term)
      const runsBefore = tradeRuns(term).length
      const callsBefore = host.calls.length
      await list.locator('li').evaluateAll((items) => items.forEach((li) => (li.dataset.testSeen = '1')))

      let sentFromMenu = true
      if (market) {
        const button = bar.getByRole('button', { name: `${kind === 'buy' ? 'Buy' : 'Sell'} ${VOLUME} lots of ${SYMBOL} at market` })
        await button.click()
      } else {
        sentFromMenu = await pendingFromMenu(page, kind)
      }
      if (!sentFromMenu) {
        log.push(`${i}: ${kind} under "${fault.name}": the chart menu offered no pending order`)
        continue
      }
      let entry = null
      try {
        entry = await list.locator('li:not([data-test-seen])').first().elementHandle({ timeout: 10000 })
      } catch {
        fail(`order ${i} (${kind}, "${fault.name}") shows no result entry`)
      }
      const outcome = await waitFor(async () => {
        const [connected, o] = await entry.evaluate((li) => [li.isConnected, li.dataset.outcome])
        if (!connected) fail(`the entry of order ${i} (${kind}, "${fault.name}") went before it could be read, at ${o}`)
        return o && o !== 'sending' ? o : null
      }, SETTLE_MS)
      const orderCalls = host.calls.slice(callsBefore).filter((c) => ORDER_COMMANDS.includes(c.cmd))
      const answer = orderCalls.length === 1 ? answers.find((a) => a.args === orderCalls[0].args || a.args.requestId === orderCalls[0].args.requestId) : null
      log.push(`${i}: ${kind} under "${fault.name}" -> ${outcome} (${orderCalls.length} sent${answer ? ', host: ' + JSON.stringify(answer.r.ok ? answer.r.value.outcome : answer.r.error) : ''})`)
      if (!outcome) fail(`order ${i} was left at sending`)
      if (!OUTCOMES.includes(outcome)) fail(`order ${i} ended in "${outcome}"`)
      if (market && outcome === 'placed') fail(`market order ${i} reads placed`)
      if (!market && (outcome === 'filled' || outcome === 'partial')) fail(`pending order ${i} reads ${outcome}`)

      // Sent at most once, by the page and to the terminal.
      if (orderCalls.length > 1) fail(`order ${i} was sent ${orderCalls.length} times`)
      const runs = tradeRuns(term).slice(runsBefore)
      if (runs.length > orderCalls.length) fail(`order ${i} ran ${runs.length} trade scripts for ${orderCalls.length} commands`)
      if (orderCalls.length === 1) {
        const id = orderCalls[0].args.requestId
        if (seenIds.has(id)) fail(`request id ${id} was sent again`)
        seenIds.add(id)
        for (const run of runs) if (!run.argv.includes(id)) fail(`order ${i}'s script ran with another request id: ${JSON.stringify(run.argv)}`)
      }

      // What the outcome says agrees with what the terminal did.
      if (fault.restart) await restartTerminal(live)
      const after = held(term)
      const newPositions = after.positions.filter((t) => !before.positions.includes(t) && !before.orders.includes(t))
      const newOrders = after.orders.filter((t) => !before.orders.includes(t))
      newPositions.forEach((t) => ours.add(t))
      newOrders.forEach((t) => ours.add(t))
      const made = newPositions.length + newOrders.length
      const value = answer?.r.ok ? answer.r.value : null
      if (outcome === 'filled' || outcome === 'partial') {
        if (!sameSet(newPositions, [value?.positionId]) || newOrders.length > 0) fail(`order ${i} reads ${outcome} but the terminal made ${JSON.stringify({ newPositions, newOrders })}`)
      } else if (outcome === 'placed') {
        if (!sameSet(newOrders, [value?.result?.order]) || newPositions.length > 0) fail(`order ${i} reads placed but the terminal made ${JSON.stringify({ newPositions, newOrders })}`)
      } else if (outcome === 'rejected' || (outcome === 'not_sent' && !fault.lies)) {
        if (made > 0) fail(`order ${i} reads ${outcome} but the terminal made ${JSON.stringify({ newPositions, newOrders })}`)
      } else if (made > 1) {
        fail(`order ${i} made ${made} tickets`)
      }
      if (outcome === 'not_sent' && !fault.lies && runs.length === 1 && made > 0) fail(`order ${i} reads not sent after its script sent it`)

      // An unknown entry stays until dismissed; others may go.
      if (outcome === 'unknown') {
        const no = ++mark
        await entry.evaluate((li, n) => (li.dataset.testUnknown = String(n)), no)
        unknowns.add(no)
      }
      const kept = await list.locator('li[data-test-unknown]').evaluateAll((items) => items.map((li) => [Number(li.dataset.testUnknown), li.dataset.outcome]))
      const keptNos = kept.map(([n]) => n)
      for (const n of unknowns) if (!keptNos.includes(n)) fail(`the unknown entry of mark ${n} went without being dismissed`)
      for (const [n, o] of kept) if (o !== 'unknown') fail(`the unknown entry of mark ${n} now reads ${o}`)
      if (dismiss && unknowns.size > 0) {
        const n = [...unknowns][Math.floor(r() * unknowns.size)]
        const item = list.locator(`li[data-test-unknown="${n}"]`)
        await item.getByRole('button', { name: 'Dismiss' }).click()
        await item.waitFor({ state: 'detached', timeout: 5000 })
        unknowns.delete(n)
      }

      // The next snapshot, and the Trade view, agree with the terminal.
      await agreesWithTerminal(live, Date.now())
      if (i === 0 || (i + 1) % 50 === 0) console.log(`  order faults: ${i + 1} of ${count} orders, seed ${seed}`)
      const now = held(term)
      if (now.positions.filter((t) => ours.has(t)).length > 10 || now.orders.filter((t) => ours.has(t)).length > 6) await tidy(live, ours)
    }
    if (process.env.KV_ORDER_FAULTS_LOG) console.log('  ' + log.join('\n  '))
    await page.screenshot({ path: join(shots, `en-seed-${seed}.png`) })
    assert.deepEqual(problems, [])
  } catch (e) {
    if (String(e.message).startsWith('order faults, seed')) throw e
    throw new Error(`order faults, seed ${seed}: ${e.stack ?? e}\n  ${log.join('\n  ')}`)
  } finally {
    await host.close()
  }
}

export default defineTests((test) => {
  for (let part = 0; part < PARTS; part++) {
    const seed = FIRST_SEED + part * 1000
    const count = Math.ceil(ORDERS / PARTS)
    test(`${count} orders from the order bar under seeded terminal faults end in an outcome, sent once, and agree with the terminal (seed ${seed})`, async ({ context, base }) => {
      await runOrders(context, base, seed, count)
    })
  }
})
