// Browser tests of the alerts in sample mode: the ten tone files served with the built page and
// decodable by the browser, and a sample page that stores no alert.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { PAGE_DIR, defineTests, frameRoot, nav } from './harness.mjs'

const TONES = JSON.parse(readFileSync(join(PAGE_DIR, 'src', 'alerts', 'toneSeconds.json'), 'utf8'))

export default defineTests((test) => {
  test('serves the ten alert tones, which the browser decodes at their lengths, and stores no alert', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    await frameRoot(page).waitFor()
    const found = await page.evaluate(async (tones) => {
      const out = {}
      for (const tone of Object.keys(tones)) {
        const response = await fetch('/audio/chart-alerts/' + tone + '.wav')
        const bytes = await response.arrayBuffer()
        const buffer = await new OfflineAudioContext(1, 1, 48000).decodeAudioData(bytes)
        out[tone] = {
          status: response.status,
          type: response.headers.get('content-type'),
          frames: buffer.length,
          channels: buffer.numberOfChannels,
          rate: buffer.sampleRate,
        }
      }
      return out
    }, TONES)
    for (const [tone, seconds] of Object.entries(TONES)) {
      assert.deepEqual(found[tone], { status: 200, type: 'audio/wav', frames: Math.round(seconds * 48000), channels: 1, rate: 48000 }, tone)
    }
    // Going through the pages with clicks and keys raises and stores nothing outside the host.
    await nav(page, 'Alerts').click()
    await page.keyboard.press('Tab')
    await nav(page, 'Dashboard').click()
    const keys = await page.evaluate(() => Object.keys(localStorage))
    assert.deepEqual(
      keys.filter((k) => k.startsWith('kestrelvane.alerts.v1:') || k === 'kestrelvane.chart-sound-diagnostic'),
      [],
    )
    assert.deepEqual(problems, [])
  })
})
