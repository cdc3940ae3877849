// The Alerts page: in sample mode (texts, the filter order in Arabic, the empty state), and live
// over stored alerts and chart alert rules of the simulated account (position groups, pinning
// under Unread, mark all read, renames refused and accepted).
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, seedStorage, frameRoot, heading, nav, shotDir } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const SETTINGS_KEY = 'kestrelvane.prototype.settings'
const ALERT_PREFIX = 'kestrelvane.alerts.v1:'
const RULE_PREFIX = 'kestrelvane.chart-alerts.v1:'
const shots = shotDir('alerts-page')
const H = 3_600_000

const radios = (page) => page.getByRole('radiogroup').getByRole('radio').allTextContents()
const list = (page, name) => page.getByRole('list', { name, exact: true })
const stored = (page, prefix) =>
  page.evaluate(
    (p) =>
      Object.keys(localStorage)
        .filter((k) => k.startsWith(p))
        .map((k) => JSON.parse(localStorage.getItem(k))),
    prefix,
  )

/** The simulated account's alerts and rules, as earlier sessions would have stored them. */
function storedAlertsAndRules(accountKey, now) {
  const alert = (fields) => ({ accountKey, category: 'orders', kind: 'fill', detail: '', read: false, ...fields })
  const alerts = [
    alert({ id: 'deal:900', positionId: 900, symbol: 'EURUSD', detail: '#900 · 0.1 @ 1.0852', at: now - 3 * H, read: true }),
    alert({
      id: 'levels:900:1',
      kind: 'position-levels-changed',
      positionId: 900,
      symbol: 'EURUSD',
      detail: '#900 · EURUSD',
      levels: { before: { sl: 1.08, tp: 0 }, after: { sl: 1.082, tp: 1.09 } },
      levelImpact: { currency: 'USD', before: { sl: -50, tp: null }, after: { sl: -30, tp: 38 } },
      at: now - 2 * H,
    }),
    alert({ id: 'deal:901', kind: 'take-profit', exit: 'closed', positionId: 900, symbol: 'EURUSD', detail: '#901 · 0.1 @ 1.09', at: now - H }),
    alert({ id: 'connection:1:1', category: 'connection', kind: 'disconnected', detail: 'terminal_disconnected', at: now - 1.5 * H }),
    alert({
      id: 'chart:old',
      category: 'price',
      kind: 'chart-price-crossed',
      symbol: 'XAUUSD',
      detail: '2400 · Bid 2399.5 → 2400.1',
      alertName: 'Gold 2400',
      chartSound: { tone: 'bell', repeats: 1 },
      at: now - 4 * H,
      read: true,
    }),
  ]
  const due = Math.floor(now / 1000) * 1000 + 72 * H
  const rules = [
    { accountKey, id: 'gold-floor', kind: 'price', symbol: 'XAUUSD', target: 1, armedAt: now - H, dueAt: null, sound: 'chime', repeats: 2 },
    { accountKey, id: 'eu-open', kind: 'time', symbol: 'EURUSD', target: due + 2 * H, armedAt: now - 0.5 * H, dueAt: due, sound: 'bell', repeats: 1 },
  ]
  const items = {}
  for (const a of alerts) items[ALERT_PREFIX + JSON.stringify([accountKey, a.id])] = JSON.stringify(a)
  for (const r of rules) items[RULE_PREFIX + JSON.stringify([accountKey, r.id])] = JSON.stringify(r)
  return items
}

async function liveAlertsPage(context, base, { language } = {}) {
  const host = await startHost()
  const term = await host.terminal()
  const accountKey = JSON.stringify([term.path.toLowerCase(), SIM.MAIN_LOGIN, SIM.DEMO])
  await seedStorage(context, {
    [LIVE_TERMINALS_KEY]: JSON.stringify({ paths: [term.path], active: term.path }),
    ...(language ? { [SETTINGS_KEY]: JSON.stringify({ version: 2, settings: { language } }) } : {}),
    ...storedAlertsAndRules(accountKey, Date.now()),
  })
  const { page, problems } = await host.openWindow(context, base + '/')
  return { host, term, page, problems, accountKey }
}

export default defineTests((test) => {
  test('in sample mode shows its texts, the empty state and, in Arabic, Time before Price', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    await nav(page, 'Alerts').click()
    await heading(page).filter({ hasText: 'Alerts' }).waitFor()
    const main = page.getByRole('main')
    assert.equal(await main.locator('.kvd-kicker').textContent(), 'Notifications')
    assert.equal(await page.getByRole('heading', { name: 'All alerts' }).count(), 1)
    assert.equal(await page.getByRole('button', { name: 'Mark all as read' }).isDisabled(), true)
    assert.equal(await page.getByRole('radiogroup', { name: 'Filter alerts' }).count(), 1)
    assert.deepEqual(await radios(page), ['All', 'Unread', 'Price', 'Time', 'Orders', 'Connection'])
    assert.equal(await page.getByRole('radio', { name: 'Unread' }).getAttribute('aria-checked'), 'true')
    assert.equal(await main.locator('.kvd-state-title').textContent(), 'No alerts')
    assert.equal(await main.locator('.kvd-state-body').textContent(), 'No events have been recorded for this account yet.')
    await page.screenshot({ path: join(shots, 'en-sample.png') })

    await page.evaluate((key) => localStorage.setItem(key, JSON.stringify({ version: 2, settings: { language: 'ar' } })), SETTINGS_KEY)
    await page.reload()
    await nav(page, 'التنبيهات').click()
    await heading(page).filter({ hasText: 'التنبيهات' }).waitFor()
    assert.equal(await frameRoot(page).getAttribute('dir'), 'rtl')
    assert.deepEqual(await radios(page), ['الكل', 'غير المقروءة', 'الوقت', 'السعر', 'الأوامر', 'الاتصال'])
    assert.equal(await main.locator('.kvd-state-title').textContent(), 'لا توجد تنبيهات')
    await page.screenshot({ path: join(shots, 'ar-sample.png') })
    assert.deepEqual(problems, [])
  })

  test(
    'live over stored alerts: groups a position, keeps an opened group under Unread, marks all read',
    async ({ context, base }) => {
      const { host, page, problems } = await liveAlertsPage(context, base)
      try {
        await page.locator('.kvd-live-account-bar').getByText('MT5 · Connected').waitFor({ timeout: 20000 })
        await nav(page, 'Alerts').click()
        const alerts = list(page, 'Alerts, newest first')
        await page.getByRole('button', { name: '3 alerts · 2 unread Position #900 · EURUSD' }).waitFor()
        const head = alerts.locator('.kvd-alert-group-head')
        // Under Unread: the position's group first (its newest event), then the connection alert;
        // the read chart alert and the armed rules are not listed.
        assert.deepEqual(
          await alerts.locator(':scope > li').evaluateAll((items) => items.map((li) => li.className)),
          ['kvd-alert-group is-unread', 'kvd-alert-row is-unread'],
        )
        assert.equal(await list(page, 'Pending alerts').count(), 0)

        await head.click()
        assert.equal(await head.getAttribute('aria-expanded'), 'true')
        const group = alerts.locator('.kvd-alert-group')
        assert.deepEqual(await group.locator('.kvd-alert-title').allTextContents(), [
          'Take profit triggered · Position closed · EURUSD',
          'Position SL/TP changed · EURUSD',
          'Trade executed · EURUSD',
        ])
        const legs = group.locator('.kvd-level-leg')
        assert.deepEqual(await legs.allTextContents(), ['SL-$50→+$20→-$30', 'TP—→+$38'])
        assert.equal(
          await legs.first().getAttribute('aria-label'),
          'Stop loss · Before: 1.08 (Estimated P&L: -$50 USD) · Δ +$20 · After: 1.082 (Estimated P&L: -$30 USD) · #900 · EURUSD',
        )
        // Opening read the group's events; they stay listed until the group closes.
        await page.getByRole('button', { name: '3 alerts Position #900 · EURUSD' }).waitFor()
        const read = Object.fromEntries((await stored(page, ALERT_PREFIX)).map((a) => [a.id, a.read]))
        assert.equal(read['levels:900:1'], true)
        assert.equal(read['deal:901'], true)
        assert.equal(read['connection:1:1'], false)
        await page.screenshot({ path: join(shots, 'en-group.png') })
        await head.click()
        await page.getByRole('button', { name: /Position #900/ }).waitFor({ state: 'detached' })
        assert.equal(await alerts.locator(':scope > li').count(), 1)

        await page.getByRole('radio', { name: 'All' }).click()
        assert.deepEqual(await list(page, 'Pending alerts').locator('.kvd-alert-title').allTextContents(), ['Time · EURUSD', 'Price · XAUUSD'])
        assert.deepEqual(await alerts.locator('.kvd-alert-row > .kvd-alert-title').allTextContents(), [
          'Terminal disconnected',
          'Gold 2400 · XAUUSD',
        ])
        await page.screenshot({ path: join(shots, 'en-all.png'), fullPage: true })

        await page.getByRole('radio', { name: 'Unread' }).click()
        await page.getByRole('button', { name: 'Mark all as read' }).click()
        await page.getByText('No unread alerts').waitFor()
        const total = (await stored(page, ALERT_PREFIX)).length + 2
        assert.equal(await page.locator('.kvd-state-body').textContent(), `Nothing matches this filter. ${total} alerts in other filters.`)
        assert.equal(await page.getByRole('button', { name: 'Mark all as read' }).isDisabled(), true)
        assert.ok((await stored(page, ALERT_PREFIX)).every((a) => a.read))
        assert.deepEqual(problems, [])
      } finally {
        await host.close()
      }
    },
    { serial: true },
  )

  test(
    'live renames: a direction mark is refused, a store refusal keeps the draft, then it is saved',
    async ({ context, base }) => {
      const { host, term, page, problems, accountKey } = await liveAlertsPage(context, base)
      try {
        const bar = page.locator('.kvd-live-account-bar')
        await bar.getByText('MT5 · Connected').waitFor({ timeout: 20000 })
        await nav(page, 'Alerts').click()
        await page.getByRole('radio', { name: 'All' }).click()
        const rule = async (id) => (await stored(page, RULE_PREFIX)).find((r) => r.id === id)

        await page.getByRole('button', { name: 'Rename alert: Price · XAUUSD' }).click()
        const field = page.getByRole('textbox', { name: 'Rename alert' })
        assert.equal(await field.getAttribute('placeholder'), 'Price')
        await field.fill('Gold\u200f floor')
        assert.equal(await page.getByRole('button', { name: 'Done' }).isDisabled(), true)
        assert.equal(await page.getByRole('alert').textContent(), 'Use up to 64 characters without control or direction marks, or leave the name blank.')
        await field.fill('  Gold floor ')
        await field.press('Enter')
        await page.getByRole('button', { name: 'Rename alert: Gold floor · XAUUSD' }).waitFor()
        assert.equal((await rule('gold-floor')).alertName, 'Gold floor')

        // While the account's reads fail, only sound changes are taken: the rename is refused
        // and the draft stays for another try.
        term.control({ faults: [{ script: 'read_connector.py', op: 'account', action: 'refuse', error: 'terminal_disconnected' }] })
        await bar.getByText('MT5 · Connected').waitFor({ state: 'detached', timeout: 20000 })
        await page.getByRole('button', { name: 'Rename alert: Time · EURUSD' }).click()
        await field.fill('EU open')
        await page.getByRole('button', { name: 'Done' }).click()
        assert.equal(await page.getByRole('alert').textContent(), 'Changes were not saved. Your draft is still here; try Done again.')
        assert.equal(await field.inputValue(), 'EU open')
        assert.equal((await rule('eu-open')).alertName, undefined)
        await page.screenshot({ path: join(shots, 'en-rename-refused.png') })
        term.clearControl()
        await bar.getByText('MT5 · Connected').waitFor({ timeout: 20000 })
        await page.getByRole('button', { name: 'Done' }).click()
        await page.getByRole('button', { name: 'Rename alert: EU open · EURUSD' }).waitFor()
        assert.equal((await rule('eu-open')).alertName, 'EU open')

        // Blanks remove the name.
        await page.getByRole('button', { name: 'Rename alert: Gold floor · XAUUSD' }).click()
        await field.fill('   ')
        await page.getByRole('button', { name: 'Done' }).click()
        await page.getByRole('button', { name: 'Rename alert: Price · XAUUSD' }).waitFor()
        assert.equal('alertName' in (await rule('gold-floor')), false)
        assert.equal((await stored(page, RULE_PREFIX)).every((r) => r.accountKey === accountKey), true)
        assert.deepEqual(problems, [])
      } finally {
        await host.close()
      }
    },
    { serial: true },
  )

  test(
    'live in Arabic: the position group and the pending rules right to left',
    async ({ context, base }) => {
      const { host, page, problems } = await liveAlertsPage(context, base, { language: 'ar' })
      try {
        await nav(page, 'التنبيهات').click()
        await page.getByRole('radio', { name: 'الكل' }).click()
        await list(page, 'التنبيهات المنتظرة').waitFor({ timeout: 20000 })
        await page.locator('.kvd-alert-group-head').click()
        assert.equal(await page.locator('.kvd-alert-group-head').getAttribute('aria-expanded'), 'true')
        assert.equal(await page.locator('.kvd-level-leg').first().getAttribute('dir'), 'ltr')
        assert.equal(await list(page, 'التنبيهات المنتظرة').locator('.kvd-alert-detail').last().textContent(), 'الهدف: \u20661\u2069')
        await page.screenshot({ path: join(shots, 'ar-live.png'), fullPage: true })
        assert.deepEqual(problems, [])
      } finally {
        await host.close()
      }
    },
    { serial: true },
  )
})
