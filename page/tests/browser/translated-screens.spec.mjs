// Every screen in sample mode in Russian, Arabic, Hindi and Chinese: no English label of the page
// left where the dictionaries have a translation (texts, labels and tooltips), drawing tools named
// in the language, journal durations in its units, the side column whole at 1024 px, no clock
// placeholder, and the rail toggle centred in its glass halo in both directions.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, grabEngine, nextFrames, seedStorage, shotDir, transitionsDone } from './harness.mjs'

const SETTINGS_KEY = 'kestrelvane.prototype.settings'
const LANGUAGES = ['ru', 'ar', 'hi', 'zh']

/** The page's own English labels per screen (navigation order), each with a translation in every dictionary. */
const SCREENS = [
  { nav: 0, name: 'dashboard', english: ['Dashboard', 'Balance', 'Equity', 'Balance and equity', '1W', 'One account', 'Compare', 'Reset Scale', 'Buy', 'Sell'] },
  { nav: 3, name: 'portfolio', english: ['Portfolio', 'Side', 'Volume', 'Open price', 'Stop loss', 'Take profit', 'Buy', 'Sell', 'Reset Scale'] },
  { nav: 4, name: 'journal', english: ['Journal & Analytics', 'Trade History', 'Duration', 'Symbol', 'Side', 'Buy', 'Sell', 'All', 'Custom'] },
  { nav: 5, name: 'alerts', english: ['Alerts'] },
  { nav: 6, name: 'account', english: ['Account'] },
  { nav: 7, name: 'settings', english: ['Settings', 'Interface language', 'Save changes', 'Check and download now', 'General', 'Appearance'] },
  {
    nav: 1,
    name: 'trading',
    english: ['Indicators', 'Exit to Dashboard', 'Trade', 'History', 'Context', 'Sample data', 'Crosshair (Esc)', 'Trend line (Alt + T)', 'Measure (Shift + Click)', 'Zoom in', 'Magnet', 'Show Trend line tools'],
  },
]

/** Visible text nodes and the labels and tooltips of visible elements. */
function shownTexts(page) {
  return page.evaluate(() => {
    const out = []
    const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
    for (let n = walk.nextNode(); n; n = walk.nextNode()) {
      const t = n.textContent.trim()
      if (t && n.parentElement?.checkVisibility()) out.push(t)
    }
    for (const el of document.querySelectorAll('[aria-label], [title]')) {
      if (!el.checkVisibility()) continue
      for (const a of ['aria-label', 'title']) if (el.hasAttribute(a)) out.push(el.getAttribute(a).trim())
    }
    return out
  })
}

const screen = (page, index) => page.locator('.kvd-nav-item').locator('visible=true').nth(index)

export default defineTests((test) => {
  for (const lang of LANGUAGES) {
    test(`${lang}: every screen without the page's English labels`, async ({ page, context, base, problems }) => {
      await seedStorage(context, { [SETTINGS_KEY]: JSON.stringify({ version: 2, settings: { language: lang } }) })
      await page.goto(base + '/')
      for (const s of SCREENS) {
        await screen(page, s.nav).click()
        if (s.name === 'trading') await grabEngine(page)
        await nextFrames(page, 3)
        const shown = new Set(await shownTexts(page))
        const left = s.english.filter((e) => shown.has(e))
        assert.deepEqual(left, [], `${lang} ${s.name}: English left`)
        if (s.name === 'journal') {
          const durations = await page.locator('.kvd-j-row [data-col="duration"], .kvd-j-row .kvd-j-cell').allTextContents()
          assert.ok(!durations.some((d) => /\d+[hm]\b/.test(d)), `${lang} journal: an English duration in ${JSON.stringify(durations)}`)
        }
      }
      // The trading screen: no clock placeholder in sample mode, and the rail's menus in the language.
      assert.equal(await page.getByText('--:--:--').count(), 0)
      const face = page.locator('.kv4-slot .kv2-tool').nth(1)
      await face.click()
      await face.click()
      const flyout = page.locator('.flyout')
      await flyout.waitFor()
      const items = await flyout.locator('.fl-label').allTextContents()
      const titles = await flyout.locator('.fl-title').allTextContents()
      assert.ok(items.length > 10)
      for (const english of ['Trend line', 'Ray', 'Horizontal line', 'Parallel channel', 'Pitchfork']) assert.ok(!items.includes(english), `${lang}: ${english} in the menu`)
      for (const english of ['Lines', 'Channels', 'Pitchforks']) assert.ok(!titles.some((t) => t.toLowerCase() === english.toLowerCase()), `${lang}: ${english} heads the menu`)
      await page.screenshot({ path: join(shotDir('translated-screens'), `${lang}-tools.png`) })
      assert.deepEqual(problems, [])
    })
  }

  /** What an indicator's English name and short title become in each language. */
  const INDICATOR_SHOTS = {
    ru: { stoch: 'Стохастик', bb: 'Полосы Боллинджера', rsi: 'Индекс относительной силы' },
    ar: { stoch: 'مؤشر ستوكاستيك', bb: 'نطاقات بولينجر', rsi: 'مؤشر القوة النسبية' },
    hi: { stoch: 'स्टोकेस्टिक', bb: 'बोलिंजर बैंड्स', rsi: 'रिलेटिव स्ट्रेंथ इंडेक्स' },
  }
  for (const [lang, names] of Object.entries(INDICATOR_SHOTS)) {
    test(`${lang}: indicators named in the language in the menu, the legend and the settings`, async ({ page, context, base, problems }) => {
      await seedStorage(context, { [SETTINGS_KEY]: JSON.stringify({ version: 2, settings: { language: lang } }) })
      await page.goto(base + '/')
      await screen(page, 1).click()
      await grabEngine(page)
      await page.evaluate(() => ['stoch', 'rsi'].forEach((id) => window.__engine.addIndicator(id)))
      await nextFrames(page, 3)
      // The legend: an abbreviation stays, a word is the language's.
      const titles = await page.locator('.kvw-legend-title').allTextContents()
      assert.equal(titles.length, 2)
      assert.ok(titles[0].startsWith(names.stoch + ' '), `${lang}: legend ${titles[0]}`)
      assert.ok(titles[1].startsWith('RSI '), `${lang}: legend ${titles[1]}`)
      const shots = shotDir('translated-screens')
      await page.screenshot({ path: join(shots, `${lang}-indicators-chart.png`) })

      await page.locator('[data-kvw-panel-button="indicators"]').click()
      const menu = page.locator('.kvw-ind-menu')
      await menu.waitFor()
      const rows = await menu.locator('.kvw-ind-name').allTextContents()
      assert.ok(rows.length > 100)
      assert.ok(rows.includes(names.bb) && rows.includes(names.rsi), `${lang}: ${rows.slice(0, 5)}`)
      for (const english of ['Relative Strength Index', 'Bollinger Bands', 'Moving Average Exponential', 'Stochastic']) assert.ok(!rows.includes(english), `${lang}: ${english} in the menu`)
      // The English name still finds it.
      await menu.getByRole('searchbox').fill('Bollinger Bands')
      await menu.locator('.kvw-ind-name', { hasText: names.bb }).first().waitFor()
      await menu.getByRole('searchbox').fill('')
      await transitionsDone(page)
      await page.screenshot({ path: join(shots, `${lang}-indicator-menu.png`) })

      // The settings dialog heads with the name.
      await menu.locator('.kvw-ind-chip-title').first().click()
      const heading = page.locator('.kvw-ind-settings .kvw-head-title')
      await heading.waitFor()
      assert.ok((await heading.textContent()).includes(names.stoch), `${lang}: settings ${await heading.textContent()}`)
      await page.screenshot({ path: join(shots, `${lang}-indicator-settings.png`) })
      if (lang === 'hi') {
        // Devanagari's vowel signs fit the tab above the headline.
        const tab = await page.locator('.kvd-tab-title').first().evaluate((el) => ({ box: el.getBoundingClientRect().height, font: parseFloat(getComputedStyle(el).fontSize) }))
        assert.ok(tab.box >= tab.font * 1.35, `tab title line ${tab.box} px for ${tab.font} px text`)
      }
      assert.deepEqual(problems, [])
    })
  }

  test('the side column shows "Покупка" and "Продажа" whole at 1024 px', async ({ page, context, base, problems }) => {
    await seedStorage(context, { [SETTINGS_KEY]: JSON.stringify({ version: 2, settings: { language: 'ru' } }) })
    await page.goto(base + '/')
    for (const [index, pill] of [
      [3, '.kvd-positions .kvd-side'],
      [4, '.kvd-j-side'],
    ]) {
      await screen(page, index).click()
      await page.locator(pill).first().waitFor()
      const over = await page.locator(pill).evaluateAll((els) =>
        els.map((el) => {
          const cell = el.closest('td, .kvd-j-cell')
          const c = cell.getBoundingClientRect()
          const cs = getComputedStyle(cell)
          const r = el.getBoundingClientRect()
          return { text: el.textContent, over: r.width - (c.width - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight)) }
        }),
      )
      assert.ok(over.length > 0)
      for (const o of over) assert.ok(o.over <= 0.5, `${o.text} runs ${o.over.toFixed(1)} px past its cell`)
    }
    await page.screenshot({ path: join(shotDir('translated-screens'), 'ru-1024-journal.png') })
    assert.deepEqual(problems, [])
  }, { context: { viewport: { width: 1024, height: 768 } } })

  for (const lang of ['en', 'ar']) {
    test(`${lang}: the rail toggle sits in the middle of its glass halo`, async ({ page, context, base, problems }) => {
      await seedStorage(context, { [SETTINGS_KEY]: JSON.stringify({ version: 2, settings: { language: lang } }) })
      await page.goto(base + '/')
      await screen(page, 1).click()
      await grabEngine(page)
      await page.waitForFunction(() => document.querySelector('.kv2-rail-glass svg') !== null)
      await nextFrames(page, 3)
      const g = await page.evaluate(() => {
        const t = document.querySelector('.kvw-rail-toggle').getBoundingClientRect()
        const glass = document.querySelector('.kv2-rail-glass').getBoundingClientRect()
        // The halo is the drawer's top circle: as wide as the glass box, its top at the box's top.
        return { tx: t.x + t.width / 2, ty: t.y + t.height / 2, hx: glass.x + glass.width / 2, hy: glass.y + glass.width / 2 }
      })
      assert.ok(Math.abs(g.tx - g.hx) <= 0.5, `toggle centre x ${g.tx}, halo ${g.hx}`)
      assert.ok(Math.abs(g.ty - g.hy) <= 0.5, `toggle centre y ${g.ty}, halo ${g.hy}`)
      if (lang === 'ar') {
        // Both rows of a tab line up on the right in a right-to-left page.
        const rows = await page.locator('.kvd-tab[data-active="true"]').evaluate((tab) =>
          [...tab.querySelectorAll('.kvd-tab-title, .kvd-tab-meta')].map((el) => {
            const range = document.createRange()
            range.selectNodeContents(el)
            return range.getBoundingClientRect().right
          }),
        )
        assert.equal(rows.length, 2)
        assert.ok(Math.abs(rows[0] - rows[1]) <= 1, `tab rows end at ${rows}`)
      }
      await page.screenshot({ path: join(shotDir('translated-screens'), `${lang}-rail-toggle.png`), clip: { x: 0, y: 30, width: 160, height: 120 } })
      assert.deepEqual(problems, [])
    })
  }
})
