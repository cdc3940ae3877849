// Browser tests of the tool rail on the sample trading tab.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nextFrames, openTrading, shotDir } from './harness.mjs'

const shots = shotDir('tool-rail')

export default defineTests((test) => {
  test('looks', async ({ page, base, problems }) => {
    await openTrading(page, base, 'en')
    await page.waitForSelector('[data-kv4="toolRail"]')
    await nextFrames(page, 5)
    await page.screenshot({ path: join(shots, 'rail-en.png') })
    await page.getByRole('button', { name: 'Show Trend line tools' }).click()
    await page.screenshot({ path: join(shots, 'flyout-en.png') })
    assert.deepEqual(problems, [])
  })
})
