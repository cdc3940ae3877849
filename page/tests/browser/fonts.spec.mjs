// Browser test of the page's fonts: every language's own name in the language list is drawn with
// real glyphs, none with the missing-glyph box.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, openSettings, shotDir } from './harness.mjs'

export default defineTests((test) => {
  test('draws every language’s own name with real glyphs', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    await openSettings(page)
    const select = page.getByLabel('Interface language')
    const names = await select.locator('option').allInnerTexts()
    assert.equal(names.length, 8)
    const { missing, control } = await select.evaluate(async (el, list) => {
      const family = getComputedStyle(el).fontFamily
      const font = `40px ${family}`
      for (const name of list) await document.fonts.load(font, name)
      const canvas = document.createElement('canvas')
      canvas.width = 80
      canvas.height = 80
      const ctx = canvas.getContext('2d', { willReadFrequently: true })
      const pixels = (text) => {
        ctx.clearRect(0, 0, 80, 80)
        ctx.font = font
        ctx.textBaseline = 'middle'
        ctx.fillText(text, 16, 40)
        return ctx.getImageData(0, 0, 80, 80).data.join(',')
      }
      // No font covers the last private-use plane: what it draws is the missing-glyph box.
      const box = pixels('\u{10FFFD}')
      const missing = []
      for (const name of list) {
        for (const ch of Array.from(name)) {
          if (ch.trim() === '' || pixels(ch) !== box) continue
          missing.push(`${name}: U+${ch.codePointAt(0).toString(16).toUpperCase()}`)
        }
      }
      return { missing, control: pixels('\u{10FFFC}') === box }
    }, names)
    assert.ok(control, 'another uncovered character draws the same box')
    assert.deepEqual(missing, [])

    // The names as the list shows them, for a person to look at.
    await select.evaluate((el, list) => {
      const sheet = document.createElement('div')
      sheet.id = 'kv-font-sheet'
      const family = getComputedStyle(el).fontFamily
      sheet.style.cssText = `position:fixed;left:0;top:0;z-index:99999;padding:16px;background:#fff;color:#000;font:28px ${family}`
      for (const name of list) sheet.appendChild(Object.assign(document.createElement('div'), { textContent: name }))
      document.body.appendChild(sheet)
    }, names)
    await page.locator('#kv-font-sheet').screenshot({ path: join(shotDir('fonts'), 'language-names.png') })
    assert.deepEqual(problems, [])
  })
})
