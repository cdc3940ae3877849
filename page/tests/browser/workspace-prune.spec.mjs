// Browser tests of the frame's pruning of stored workspaces, in sample mode on seeded storage.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, shotDir } from './harness.mjs'

const WORKSPACE = 'kestrelvane.trading.workspace.'
const doc = (symbol) =>
  JSON.stringify({ schemaVersion: 2, layout: '1', active: 'p1', maximized: null, sizes: [0.5, 0.5], nextId: 2, panes: [{ id: 'p1', symbol, tf: '1h', chart: null }] })

/** The main window with a dashboard tab and a trading tab, each with its stored workspace, and a stale document. */
function seed(extra = {}) {
  return {
    'kestrelvane.app.tabs': JSON.stringify({
      schemaVersion: 1,
      instance: 'seed',
      active: 0,
      nextNo: 3,
      tabs: [
        { id: 'keep-1', no: 1, name: null, page: 'dashboard', symbol: null },
        { id: 'gone-2', no: 2, name: null, page: 'trading', symbol: 'XAUUSD' },
      ],
    }),
    [WORKSPACE + 'keep-1']: doc('EURUSD'),
    [WORKSPACE + 'gone-2']: doc('XAUUSD'),
    [WORKSPACE + 'stale-9']: doc('GBPUSD'),
    ...extra,
  }
}

async function open(page, base, items) {
  await page.addInitScript((entries) => {
    // Seed once: a reload keeps what the page itself left.
    if (sessionStorage.getItem('seeded')) return
    sessionStorage.setItem('seeded', '1')
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v)
  }, items)
  await page.goto(base + '/')
  await page.getByRole('tab', { name: /Tab 2/ }).waitFor()
}

const stored = (page) =>
  page.evaluate((prefix) => Object.keys(localStorage).filter((k) => k.startsWith(prefix)).map((k) => k.slice(prefix.length)).sort(), WORKSPACE)

export default defineTests((test) => {
  test('a closed tab loses its stored workspace when the window tabs change', async ({ page, base, problems }) => {
    await open(page, base, seed())
    // At start the document of a tab no window knows goes.
    await page.waitForFunction((k) => localStorage.getItem(k) === null, WORKSPACE + 'stale-9')
    assert.deepEqual(await stored(page), ['gone-2', 'keep-1'])
    await page.screenshot({ path: join(shotDir('workspace-prune'), 'en-before-close.png') })
    await page.getByRole('button', { name: 'Close Tab 2' }).click()
    await page.waitForFunction((k) => localStorage.getItem(k) === null, WORKSPACE + 'gone-2')
    assert.deepEqual(await stored(page), ['keep-1'])
    assert.deepEqual(problems, [])
  })

  test('nothing goes while another window tab list is corrupted', async ({ page, base, problems }) => {
    await open(page, base, seed({ 'kestrelvane.app.tabs.tab-other1': '{"schemaVersion":1,"tabs":[' }))
    await page.getByRole('button', { name: 'Close Tab 2' }).click()
    assert.equal(await page.getByRole('tab', { name: /Tab 2/ }).count(), 0)
    // The window's own list is written first; the prune that follows must leave every document.
    await page.waitForFunction(() => !localStorage.getItem('kestrelvane.app.tabs').includes('gone-2'))
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))))
    assert.deepEqual(await stored(page), ['gone-2', 'keep-1', 'stale-9'])
    assert.deepEqual(problems, [])
  })
})
