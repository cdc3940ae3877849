// The sample Account screen: the connect card's answers for the sample terminals, the fixed
// permissions, "Make active" for the whole page, and the preview scenarios.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, heading, nav, shotDir } from './harness.mjs'

const shots = shotDir('account-screen')
const SETTINGS_KEY = 'kestrelvane.prototype.settings'

const message = (page) => page.locator('.kvd-connect-message').innerText()
const permissions = (page) => page.locator('.kvd-permissions .kvd-kv-value').allInnerTexts()
const row = (page, name) => page.locator('.kvd-account-row').filter({ has: page.getByText(name, { exact: true }) })

async function connect(page, path, label = 'MT5 terminal') {
  await page.getByLabel(label).fill(path)
  await page.getByLabel(label).press('Enter')
}

export default defineTests((test) => {
  test('answers a typed path as the sample terminals would, and makes an account active for the page', async ({ page, base, problems }) => {
    const requests = []
    page.on('request', (r) => requests.push(new URL(r.url()).origin))
    await page.goto(base + '/')
    await nav(page, 'Account').click()
    await heading(page).filter({ hasText: 'Account' }).waitFor()
    assert.equal(await page.getByText('Mock data', { exact: true }).count(), 1)
    const browse = page.getByRole('button', { name: 'Browse…' })
    assert.equal(await browse.isDisabled(), true)
    assert.equal(await browse.getAttribute('title'), 'Available in the desktop app')
    assert.deepEqual(await permissions(page), ['Not checked', 'Not checked'])

    const cases = [
      ['   ', 'Enter the path to terminal64.exe.'],
      ['C:\\MT5\\terminal.exe', 'Choose the terminal64.exe file of your MT5 installation.'],
      ['C:\\Other MT5\\terminal64.exe', 'No MT5 terminal answered at this path. In the prototype only the three sample terminals respond.'],
      [
        '"c:\\program files\\sample markets mt5 (eur)\\TERMINAL64.EXE"',
        'Connected · EUR demo (#5098120, SampleMarkets-Demo2) is signed in to this terminal. Make it active in the list below.',
      ],
    ]
    for (const [path, text] of cases) {
      await connect(page, path)
      assert.equal(await message(page), text, path)
    }
    assert.deepEqual(await permissions(page), ['Not allowed', 'Not allowed'])
    await page.screenshot({ path: join(shots, 'en-connected.png') })

    // "Make active" chooses the sample account for every page.
    await row(page, 'EUR demo').getByRole('button', { name: 'Make EUR demo the active account' }).click()
    assert.equal(await page.getByLabel('Active account', { exact: true }).inputValue(), 'acc-3')
    assert.equal(await row(page, 'EUR demo').getByRole('button', { name: 'EUR demo is the active account' }).isDisabled(), true)
    await connect(page, 'C:\\Program Files\\Sample Markets MT5 (EUR)\\terminal64.exe')
    assert.match(await message(page), /is signed in to this terminal\. It is the active account\.$/)

    // The Real account's note says nothing can be sent: outside the host that is true.
    await row(page, 'Live USD').getByRole('button', { name: 'Make Live USD the active account' }).click()
    assert.equal(
      await page.locator('.kvd-real-note').innerText(),
      'Real account. Live USD trades real money. Shown for information only: in the prototype nothing is connected and no orders can be sent from this page.',
    )
    await connect(page, 'D:\\MT5\\Northwind\\terminal64.exe')
    assert.deepEqual(await permissions(page), ['Allowed', 'Not allowed'])
    await nav(page, 'Dashboard').click()
    await page.locator('.kvd-summary-line').filter({ hasText: 'Summary of Live USD' }).waitFor()
    assert.deepEqual([...new Set(requests)], [base])
    assert.deepEqual(problems, [])
  })

  test('shows the chosen account in each preview scenario, the others as in the sample', async ({ page, base, problems }) => {
    await page.goto(base + '/?preview=1')
    await nav(page, 'Account').click()
    const scenario = (name) => page.getByRole('radio', { name, exact: true })
    const chosen = row(page, 'Main demo')
    const status = (r) => r.locator('.kvd-chip').last().innerText()
    const balance = (r) => r.locator('.kvd-kv').last().locator('.kvd-kv-value').innerText()
    const note = () => page.locator('.kvd-sample-state-note').innerText()

    assert.equal(await page.locator('.kvd-sample-state-note').count(), 0)
    const cases = [
      ['Loading', 'Reading…', 'Reading…', 'Main demo Reading the account from the terminal…'],
      ['Disconnected', 'Disconnected', '$10,250.00 · last snapshot', /^Main demo The terminal is disconnected\. The balance is from the last snapshot/],
      [
        'Mismatch',
        'Account mismatch',
        'Unavailable',
        "Main demo This terminal was connected with login 5012345, but now reports 8800417 (Northwind-Live01). Kestrelvane reports the mismatch; it doesn't switch accounts or show another account's values as this one.",
      ],
      ['Unavailable', 'Unavailable', 'Unavailable', /^Main demo The terminal couldn't be read\. This is not a zero balance/],
    ]
    for (const [name, chip, money, text] of cases) {
      await scenario(name).click()
      assert.equal(await status(chosen), chip, name)
      assert.equal(await balance(chosen), money, name)
      if (typeof text === 'string') assert.equal(await note(), text, name)
      else assert.match(await note(), text, name)
      assert.equal(await status(row(page, 'EUR demo')), 'Connected', name)
      if (name === 'Mismatch') await page.screenshot({ path: join(shots, 'en-mismatch.png') })
    }
    await scenario('No terminal').click()
    const accounts = page.getByRole('region', { name: 'Accounts', exact: true })
    assert.equal(await accounts.locator('.kvd-box-count').textContent(), 'Count: 0')
    await accounts.getByText('No terminal connected').waitFor()
    assert.equal(await page.locator('.kvd-account-row').count(), 0)
    await scenario('Sample').click()
    assert.equal(await page.locator('.kvd-account-row').count(), 3)
    assert.deepEqual(problems, [])
  })

  test('reads right to left in Arabic with paths, logins and servers left to right', async ({ page, context, base, problems }) => {
    await context.addInitScript((key) => localStorage.setItem(key, JSON.stringify({ version: 2, settings: { language: 'ar' } })), SETTINGS_KEY)
    await page.setViewportSize({ width: 1440, height: 1300 })
    await page.goto(base + '/?preview=1')
    await page.locator('.kvd-nav-item').nth(6).click()
    await page.locator('.kvd-account-screen').waitFor()
    assert.equal(await page.locator('.kvd').first().getAttribute('dir'), 'rtl')
    assert.equal(await page.getByLabel('منصة MT5').getAttribute('dir'), 'ltr')
    await connect(page, 'D:\\MT5\\Northwind\\terminal64.exe', 'منصة MT5')
    assert.match(await message(page), /^تم الربط · Live USD/)
    await page.getByRole('radio', { name: 'عدم تطابق' }).click()
    await page.screenshot({ path: join(shots, 'ar-account.png') })
    assert.deepEqual(problems, [])
  })
})
