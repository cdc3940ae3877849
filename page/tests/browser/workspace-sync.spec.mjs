// Browser tests of pane and window sync in sample mode: a trend line drawn on one pane reaches
// the other EURUSD panes of the workspace and of another tab of the window, not an XAUUSD pane;
// crosshair and zoom follow between the panes; in English and Arabic.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nav, nextFrames, shotDir, transitionsDone } from './harness.mjs'

const shots = shotDir('workspace-sync')

/** Every workspace of the window (one per trading tab, hidden ones too), its panes' engines in slot order. */
function installProbe(page) {
  return page.evaluate(() => {
    window.__syncProbe = () =>
      [...document.querySelectorAll('.kvd-trading-view')].map((view) => {
        const panes = [...view.querySelectorAll('.kvw-pane')]
        const canvas = view.querySelector('.kvw-canvas')
        if (!canvas) return []
        const fiber = Object.keys(canvas).find((n) => n.startsWith('__reactFiber$'))
        for (let f = canvas[fiber]; f; f = f.return) {
          for (let h = f.memoizedState; h && typeof h === 'object' && 'next' in h; h = h.next) {
            const engines = h.memoizedState?.current?.engines
            if (engines instanceof Map) return panes.map((p) => engines.get(p.dataset.pane))
          }
        }
        return []
      })
    window.__syncState = () =>
      window.__syncProbe().map((ws) =>
        ws.map((e) => ({
          key: e?.contextKey() ?? null,
          drawings: e ? JSON.parse(e.drawingsText()).length : null,
          window: e?.timeWindow() ? [Math.round(e.timeWindow().from), Math.round(e.timeWindow().to)] : null,
          cross: e?.core?.externalCrosshair ?? null,
        })),
      )
  })
}

const syncState = (page) => page.evaluate(() => window.__syncState())

const until = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 10000 })

const visible = '.kvd-trading-view:visible'

async function chooseLayout(page, title) {
  await page.locator(visible).getByRole('button', { name: 'Multi-chart layout' }).click()
  await page.getByRole('menuitemradio', { name: title, exact: true }).click()
  await page.waitForFunction(() => [...document.querySelectorAll('.kvw-canvas')].filter((c) => c.offsetParent).length === 2)
}

/** A point of a visible pane's plot by its share of the canvas. */
async function paneAt(page, slot, fx, fy) {
  const box = await page.locator(visible + ' .kvw-canvas').nth(slot).boundingBox()
  return [box.x + box.width * fx, box.y + box.height * fy]
}

export default defineTests((test) => {
  test('drawings, crosshair and zoom follow between panes and the tabs of a window; Arabic too', async ({ page, base, problems }) => {
    await page.addInitScript(() => {
      if (sessionStorage.getItem('seeded')) return
      sessionStorage.setItem('seeded', '1')
      const tab = (id, no) => ({ id, no, name: null, page: 'trading', symbol: 'EURUSD' })
      localStorage.setItem('kestrelvane.app.tabs', JSON.stringify({ schemaVersion: 1, instance: 'seed', active: 1, nextNo: 3, tabs: [tab('eu-1', 1), tab('eu-2', 2)] }))
    })
    await page.goto(base + '/')
    await page.locator(visible + ' .kvw-canvas').first().waitFor()
    await installProbe(page)

    // Tab 2: EURUSD beside XAUUSD.
    await chooseLayout(page, 'Two charts side by side')
    await page.locator(visible + ' .kvw-canvas').nth(1).click()
    await page.locator(visible + ' .kvw-symbol-pick').click()
    await page.getByRole('dialog', { name: 'Choose a symbol' }).getByRole('menuitemradio', { name: /^XAUUSD/ }).click()
    // Tab 1: two EURUSD panes.
    await page.getByRole('tab', { name: /Tab 1/ }).click()
    await page.locator(visible + ' .kvw-canvas').first().waitFor()
    await chooseLayout(page, 'Two charts side by side')
    await nextFrames(page)
    let s = await syncState(page)
    assert.deepEqual(s.map((ws) => ws.map((p) => p.key)), [
      ['p1|sample|EURUSD|1h', 'p2|sample|EURUSD|1h'],
      ['p1|sample|EURUSD|1h', 'p2|sample|XAUUSD|1h'],
    ])

    // A trend line drawn on the first pane.
    await page.evaluate(() => window.__syncProbe()[0][0].setTool('LineToolTrendLine'))
    await page.mouse.click(...(await paneAt(page, 0, 0.4, 0.45)))
    await page.mouse.move(...(await paneAt(page, 0, 0.7, 0.3)), { steps: 4 })
    await page.mouse.click(...(await paneAt(page, 0, 0.7, 0.3)))
    await until(page, () => window.__syncState().flat().map((p) => p.drawings).join() === '1,1,1,0')

    // The crosshair of the first pane shows on the second; zooming the first moves the second.
    await page.mouse.move(...(await paneAt(page, 0, 0.5, 0.6)), { steps: 3 })
    await until(page, () => window.__syncState()[0][1].cross !== null)
    await page.mouse.wheel(0, -400)
    await until(page, () => {
      const [a, b] = window.__syncState()[0]
      return a.window && b.window && a.window.join() === b.window.join()
    })
    s = await syncState(page)
    assert.notEqual(s[0][0].window.join(), s[1][0].window?.join())
    await page.mouse.move(5, 5)
    await until(page, () => window.__syncState()[0][1].cross === null)
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-2v.png') })

    // The same tab in Arabic.
    await page.getByRole('button', { name: 'Exit to Dashboard' }).click()
    await nav(page, 'Settings').click()
    await page.getByLabel('Interface language').selectOption('ar')
    await nav(page, 'التداول').click()
    await page.locator(visible + ' .kvw-canvas').first().waitFor()
    await nextFrames(page)
    await page.mouse.move(...(await paneAt(page, 1, 0.5, 0.6)), { steps: 3 })
    await until(page, () => window.__syncState()[0][0].cross !== null)
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'ar-2v.png') })
    assert.deepEqual(problems, [])
  })
})
