// Windows racing: three pages of one origin in one browser context (one shared storage, storage
// events between them) make a seeded random schedule of changes to every store the windows
// share (settings, favourite symbols, custom colours, tab templates, risk settings, alerts, chart
// alert rules, the tab hand-off list, and the prune of closed workspaces). Afterwards no change was lost, the later write won, every window agrees with storage and
// no live workspace was pruned. A failure names its seed; KV_RACE_SEED replays one, KV_LONG=1
// runs 200 schedules (KV_RACE_SCHEDULES=N any other count).
import assert from 'node:assert/strict'
import { createRequire } from 'node:module'
import { join } from 'node:path'
import { CSP } from './serve.mjs'
import { PAGE_DIR, defineTests, random } from './harness.mjs'

const LONG = process.env.KV_LONG === '1'
const SCHEDULES = Number(process.env.KV_RACE_SCHEDULES) || (LONG ? 200 : 3)
const FIRST_SEED = Number(process.env.KV_RACE_SEED) || 5020
const OPS = 60
const WINDOWS = ['main', 'tab-a', 'tab-b']

let bundled = null
async function raceScript() {
  if (!bundled) {
    const esbuild = createRequire(join(PAGE_DIR, 'package.json'))('esbuild')
    const out = await esbuild.build({ entryPoints: [join(PAGE_DIR, 'tests/browser/race-entry.ts')], bundle: true, write: false, format: 'iife', target: 'es2022', loader: { '.css': 'empty', '.svg': 'empty', '.woff2': 'empty', '.png': 'empty', '.wav': 'empty' }, jsx: 'automatic' })
    bundled = out.outputFiles[0].text
  }
  return bundled
}

const HTML = '<!doctype html><html><head><meta charset="utf-8"></head><body><script src="/race.js"></script></body></html>'

const WEIGHTED = [
  ['favourite', 3], ['settings', 3], ['colour-add', 3], ['colour-remove', 2], ['template-add', 2], ['template-remove', 1], ['risk', 2],
  ['alert', 3], ['rule-arm', 3], ['rule-remove', 2], ['handoff-mark', 2], ['handoff-clear', 2], ['tab-open', 2], ['tab-close', 2], ['prune', 3],
]
const TOTAL = WEIGHTED.reduce((s, [, w]) => s + w, 0)
function pick(r) {
  let x = r() * TOTAL
  for (const [op, w] of WEIGHTED) if ((x -= w) < 0) return op
  return 'prune'
}

async function runSchedule(browser, base, seed) {
  const context = await browser.newContext()
  const problems = []
  try {
    const script = await raceScript()
    await context.route(base + '/race*', (route) => {
      const html = route.request().url().includes('.html')
      route.fulfill({ status: 200, headers: { 'Content-Type': html ? 'text/html; charset=utf-8' : 'text/javascript; charset=utf-8', 'Content-Security-Policy': CSP }, body: html ? HTML : script })
    })
    const pages = []
    for (const w of WINDOWS) {
      const page = await context.newPage()
      page.on('pageerror', (e) => problems.push(w + ': ' + e.message))
      await page.goto(base + '/race.html?w=' + w)
      await page.waitForFunction(() => window.race !== undefined)
      pages.push(page)
    }
    const r = random(seed)
    const model = { favourites: new Set(), colours: new Set(), templates: new Set(), alerts: new Set(), handoff: new Set(), settings: null, risk: null, rules: 0 }
    const log = []
    for (let i = 0; i < OPS; i++) {
      const w = Math.floor(r() * WINDOWS.length)
      const op = pick(r)
      const n = seed % 1000 * 100 + i
      const result = await pages[w].evaluate(([o, k]) => window.race.apply(o, k), [op, n])
      log.push(`${WINDOWS[w]} ${op} ${n} -> ${JSON.stringify(result)}`)
      if (op === 'favourite') model.favourites.has(result) ? model.favourites.delete(result) : model.favourites.add(result)
      if (op === 'settings') model.settings = { alertVolume: n % 101, glass: 30 + (n % 61) }
      if (op === 'risk') model.risk = 1 + n
      if (op === 'colour-add' && result) model.colours.add('#' + ((n * 2654435761) % 0xffffff).toString(16).padStart(6, '0'))
      if (op === 'colour-remove' && result) model.colours.delete(result)
      if (op === 'template-add' && result) model.templates.add('T' + n)
      if (op === 'template-remove' && result) model.templates.delete(result)
      if (op === 'alert' && result) model.alerts.add(WINDOWS[w] + '-a' + n)
      if (op === 'rule-arm') model.rules++
      if (op === 'rule-remove' && result === true) model.rules--
      if (op === 'handoff-mark' && result) model.handoff.add('h' + (n % 5))
      if (op === 'handoff-clear' && result) model.handoff.delete('h' + (n % 5))
      // Sometimes the next change comes before the other windows heard of this one.
      if (r() < 0.5) await new Promise((done) => setTimeout(done, Math.floor(r() * 4)))
    }
    // Every storage event delivered.
    await new Promise((done) => setTimeout(done, 300))
    const stored = await pages[0].evaluate(() => window.race.stored())
    const views = await Promise.all(pages.map((p) => p.evaluate(() => window.race.views())))
    const where = `seed ${seed}\n  ` + log.join('\n  ')
    const sorted = (s) => [...s].sort()
    assert.deepEqual(sorted(stored.colours), sorted(model.colours), 'custom colours: ' + where)
    assert.deepEqual(sorted(stored.favourites), sorted(model.favourites), 'favourite symbols: ' + where)
    assert.deepEqual(sorted(stored.templates), sorted(model.templates), 'tab templates: ' + where)
    assert.deepEqual(stored.alerts, sorted(model.alerts), 'alerts: ' + where)
    assert.equal(stored.rules.length, model.rules, 'chart alert rules: ' + where)
    assert.deepEqual(stored.handoff, sorted(model.handoff), 'tab hand-off list: ' + where)
    if (model.settings) assert.deepEqual({ alertVolume: stored.settings.alertVolume, glass: stored.settings.glass }, model.settings, 'settings: ' + where)
    if (model.risk) assert.equal(stored.risk.kvPendingExpiry.hours, model.risk, 'risk settings: ' + where)
    for (const [k, v] of views.entries()) {
      const label = WINDOWS[k] + ' agrees with storage: '
      assert.deepEqual(v.settings, stored.settings, label + 'settings, ' + where)
      assert.deepEqual(v.colours, stored.colours, label + 'colours, ' + where)
      assert.deepEqual(v.favourites, stored.favourites, label + 'favourites, ' + where)
      assert.deepEqual(v.templates, stored.templates, label + 'templates, ' + where)
      assert.deepEqual(v.risk, stored.risk, label + 'risk, ' + where)
      assert.deepEqual(v.alerts, stored.alerts, label + 'alerts, ' + where)
      assert.deepEqual(v.rules, stored.rules, label + 'rules, ' + where)
      for (const id of v.tabs) assert.ok(stored.workspaces.includes(id), `live tab ${id} of ${WINDOWS[k]} lost its workspace: ` + where)
    }
    assert.deepEqual(problems, [], where)
  } finally {
    await context.close().catch(() => {})
  }
}

export default defineTests((test) => {
  test(`${SCHEDULES} seeded schedules of ${OPS} changes over three windows lose nothing and agree with storage`, async ({ browser, base }) => {
    // Every schedule runs, so a long run counts all its failing seeds.
    const failed = []
    for (let s = 0; s < SCHEDULES; s++) {
      const seed = FIRST_SEED + s
      console.log(`  window race: schedule ${s + 1} of ${SCHEDULES}, seed ${seed}`)
      try {
        await runSchedule(browser, base, seed)
      } catch (e) {
        console.log(`  window race: seed ${seed} failed: ${String(e?.message ?? e).split('\n')[0]}`)
        failed.push(e)
      }
    }
    console.log(`  window race: ${SCHEDULES} schedules, ${SCHEDULES * OPS} changes, ${failed.length} failed`)
    if (failed.length === 1) throw failed[0]
    if (failed.length > 1) throw new AggregateError(failed, failed.map((e) => String(e?.message ?? e)).join('\n\n'))
  })
})
