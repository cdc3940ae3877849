// Window sync live: two windows of one program, bridged to the command harness with a simulated
// terminal, each with a trading tab on EURUSD of the same account. A trend line drawn in one
// window reaches the other through the host's page events; forged tab-sync events (another
// scope, this window's own label, a sender that is no window of the program) change nothing.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, shotDir, transitionsDone } from './harness.mjs'
import { startHost } from './live.mjs'

const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const TABS_KEY = 'kestrelvane.app.tabs'
const shots = shotDir('workspace-sync-live')

/** The first pane's engine of the visible workspace, with what the test reads of it. */
const paneState = (page) =>
  page.evaluate(() => {
    const canvas = [...document.querySelectorAll('.kvw-canvas')].find((c) => c.offsetParent)
    if (!canvas) return null
    const fiber = Object.keys(canvas).find((n) => n.startsWith('__reactFiber$'))
    for (let f = canvas[fiber]; f; f = f.return) {
      for (let h = f.memoizedState; h && typeof h === 'object' && 'next' in h; h = h.next) {
        const engines = h.memoizedState?.current?.engines
        if (engines instanceof Map) {
          const e = engines.get('p1')
          window.__p1 = e
          const w = e.timeWindow()
          return { key: e.contextKey(), drawings: JSON.parse(e.drawingsText()), window: w ? [w.from, w.to] : null }
        }
      }
    }
    return null
  })

async function liveChart(page) {
  await page.waitForFunction(
    () => {
      const p = document.querySelector('.kvw-pane')
      return p && p.dataset.origin === 'live' && Number(p.dataset.bars) >= 100 && p.querySelector('.kvw-canvas')
    },
    null,
    { timeout: 30000 },
  )
  await page.waitForFunction(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))))
}

export default defineTests((test) => {
  test('a line drawn in one window shows in the other; forged tab-sync events change nothing', async ({ context, base }) => {
    const host = await startHost()
    try {
      const term = await host.terminal()
      const tabs = (id) => JSON.stringify({ schemaVersion: 1, instance: 'inst-' + id, active: 0, nextNo: 2, tabs: [{ id, no: 1, name: null, page: 'trading', symbol: 'EURUSD' }] })
      await context.addInitScript(
        ([terms, termsValue, tabsKey, one, two]) => {
          if (localStorage.getItem(tabsKey)) return
          localStorage.setItem(terms, termsValue)
          localStorage.setItem(tabsKey, one)
          localStorage.setItem(tabsKey + '.tab-w2', two)
        },
        [LIVE_TERMINALS_KEY, JSON.stringify({ paths: [term.path], active: term.path }), TABS_KEY, tabs('eu-1'), tabs('eu-2')],
      )
      const a = await host.openWindow(context, base + '/', { label: 'main' })
      const b = await host.openWindow(context, base + '/', { label: 'tab-w2' })
      await liveChart(a.page)
      await liveChart(b.page)
      const before = await paneState(b.page)
      const m = /^p1\|live\|(.+)\|\d+\|EURUSD\|H1$/.exec(before.key)
      assert.ok(m, before.key)
      const scope = 'live|' + m[1]
      assert.deepEqual(before.drawings, [])

      // A trend line drawn in the main window.
      await paneState(a.page)
      await a.page.evaluate(() => window.__p1.setTool('LineToolTrendLine'))
      const box = await a.page.locator('.kvw-canvas').first().boundingBox()
      await a.page.mouse.click(box.x + box.width * 0.4, box.y + box.height * 0.5)
      await a.page.mouse.move(box.x + box.width * 0.7, box.y + box.height * 0.3, { steps: 4 })
      await a.page.mouse.click(box.x + box.width * 0.7, box.y + box.height * 0.3)
      await b.page.waitForFunction(() => JSON.parse(window.__p1.drawingsText()).length === 1, null, { timeout: 10000 })
      const drawnA = (await paneState(a.page)).drawings
      const drawnB = (await paneState(b.page)).drawings
      assert.deepEqual(drawnB.map((d) => [d.type, d.pts]), drawnA.map((d) => [d.type, d.pts]))
      const sent = host.calls.filter((c) => c.cmd === 'shell|event_emit' && c.args.event === 'kvw://tab-sync')
      assert.ok(sent.some((c) => c.window === 'main' && c.args.payload.kind === 'tools'))
      assert.ok(!sent.some((c) => c.window === 'tab-w2' && c.args.payload.kind === 'tools'), 'the copy went back out')
      assert.equal(host.calls.filter((c) => c.cmd.startsWith('ws_')).length, 0)
      await transitionsDone(b.page)
      await b.page.screenshot({ path: join(shots, 'en-second-window.png') })

      // Forged events as another window would send them.
      const forge = (payload) => host.call('shell|event_emit', { event: 'kvw://tab-sync', payload }, 'main')
      const line = { id: 777, type: 'LineToolTrendLine', pts: [{ t: 1_700_000_000_000, p: 1.1 }, { t: 1_700_003_600_000, p: 1.2 }] }
      const from = { tab: 'forger', pane: 'p1', at: 1 }
      const shown = (await paneState(b.page)).window
      const win = [shown[0] + (shown[1] - shown[0]) / 4, shown[1]]
      const bad = { kind: 'view', window: { from: shown[0] + (shown[1] - shown[0]) / 8, to: shown[1], plotW: 500 } }
      const view = { kind: 'view', window: { from: win[0], to: win[1], plotW: 500 } }
      await b.page.evaluate(() => {
        window.__froms = []
        window.__p1.onViewChange((w) => window.__froms.push(w.from))
      })
      const tools = { kind: 'tools', symbol: 'EURUSD', text: JSON.stringify([line]), removed: [] }
      await forge({ ...from, ...bad, win: 'tab-zz', scope: 'sample' })
      await forge({ ...from, ...tools, win: 'tab-zz', scope: 'live|["other",1,"x"]' })
      await forge({ ...from, ...bad, win: 'tab-w2', scope })
      await forge({ ...from, ...tools, win: 'tab-w2', scope })
      await forge({ ...from, ...bad, win: 'evil', scope })
      await forge({ ...from, ...tools, win: 'tab-zz', tab: 'a b', scope })
      await forge({ ...from, ...tools, win: 'tab-zz', pane: 'x', scope })
      await forge({ ...from, ...tools, win: 'tab-zz', scope, text: JSON.stringify([{ ...line, type: 'NoSuchTool' }]) })
      // A well-formed one last, so that the ones before it have all arrived.
      await forge({ ...from, ...view, win: 'tab-zz', scope })
      await b.page.waitForFunction((from) => Math.abs(window.__p1.timeWindow()?.from - from) < 1, win[0], { timeout: 10000 })
      const froms = await b.page.evaluate(() => window.__froms)
      assert.ok(!froms.some((f) => Math.abs(f - bad.window.from) < 1), 'a forged view moved the chart')
      const after = await paneState(b.page)
      assert.deepEqual(after.drawings.map((d) => d.pts), drawnA.map((d) => d.pts))
    } finally {
      await host.close()
    }
  })
})
