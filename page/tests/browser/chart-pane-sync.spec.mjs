// The corner button of a chart in sample mode: its "Sync This Chart" submenu flips that pane's own
// switches, in a two-chart layout, and leaves the other pane's alone; English and Arabic.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nextFrames, openTrading, shotDir, transitionsDone } from './harness.mjs'

const shots = shotDir('chart-pane-sync')

/** Opens the corner menu of a pane and its sync submenu; returns the submenu. */
async function syncMenu(page, slot, names) {
  await page.locator('.kvw-pane').nth(slot).getByRole('button', { name: names.options }).click()
  const corner = page.getByRole('menu', { name: names.options })
  await corner.waitFor()
  await corner.getByRole('menuitem', { name: names.sync }).click()
  const sub = page.getByRole('menu', { name: names.sync })
  await sub.waitFor()
  return sub
}

const checked = (menu, name) => menu.getByRole('menuitemcheckbox', { name }).getAttribute('aria-checked')

export default defineTests((test) => {
  test('Sync This Chart flips only its own pane; English and Arabic', async ({ page, base, problems }) => {
    await openTrading(page, base)
    await page.getByRole('button', { name: 'Multi-chart layout' }).click()
    await page.getByRole('menuitemradio', { name: 'Two charts side by side', exact: true }).click()
    await page.waitForFunction(() => [...document.querySelectorAll('.kvw-canvas')].filter((c) => c.offsetParent).length === 2)
    await nextFrames(page)
    const en = { options: 'Chart options', sync: 'Sync This Chart' }

    let sub = await syncMenu(page, 1, en)
    const labels = await sub.getByRole('menuitemcheckbox').evaluateAll((items) => items.map((i) => i.querySelector('.kvw-mi-label').textContent + '=' + i.getAttribute('aria-checked')))
    assert.deepEqual(labels, ['Sync crosshair=true', 'Sync Move charts=true', 'Sync TimeFrame=false', 'Sync Tools=true', 'Sync Symbol=false'])
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-sync-this-chart.png') })
    await sub.getByRole('menuitemcheckbox', { name: 'Sync Tools' }).click()
    assert.equal(await checked(sub, 'Sync Tools'), 'false')
    await page.keyboard.press('Escape')
    await page.keyboard.press('Escape')
    await page.getByRole('menu', { name: 'Chart options' }).waitFor({ state: 'detached' })

    // The other pane keeps its switch; the first pane's stays off when opened again.
    sub = await syncMenu(page, 0, en)
    assert.equal(await checked(sub, 'Sync Tools'), 'true')
    await page.keyboard.press('Escape')
    await page.keyboard.press('Escape')
    sub = await syncMenu(page, 1, en)
    assert.equal(await checked(sub, 'Sync Tools'), 'false')
    // The workspace switch in the layout menu is untouched.
    await page.keyboard.press('Escape')
    await page.keyboard.press('Escape')
    await page.getByRole('button', { name: 'Multi-chart layout' }).click()
    assert.equal(await page.getByRole('menu', { name: 'Multi-chart layout' }).getByRole('menuitemcheckbox', { name: 'Sync Tools' }).getAttribute('aria-checked'), 'true')
    await page.keyboard.press('Escape')
    assert.deepEqual(problems, [])
  })

  test('Arabic: the corner menu and its sync submenu read translated', async ({ page, base, problems }) => {
    await openTrading(page, base, 'ar')
    await transitionsDone(page)
    const sub = await syncMenu(page, 0, { options: 'خيارات الرسم البياني', sync: 'مزامنة هذا الرسم البياني' })
    assert.equal(await sub.getByRole('menuitemcheckbox').count(), 5)
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'ar-sync-this-chart.png') })
    assert.deepEqual(problems, [])
  })
})
