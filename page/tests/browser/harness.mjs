// What every browser test file shares: how tests are declared, the page helpers they use, and
// where screenshots go. A test file is any tests/browser/*.spec.mjs; its default export is the
// list that `defineTests` builds. Each test gets a fresh browser context of its own.
import { mkdirSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

export const PAGE_DIR = join(dirname(fileURLToPath(import.meta.url)), '..', '..')
export const DIST = join(PAGE_DIR, 'dist')
export const SHOTS = join(PAGE_DIR, 'test-results')

/**
 * Declares a file's tests: `register(test)` calls `test(name, fn, options)` once per test.
 * `fn({ page, context, browser, base, problems, shots })` runs in a fresh context at 1440x900
 * unless `options.context` gives other context options; `options.serial` keeps a test from
 * running beside others (for timing-sensitive or heavy ones).
 */
export function defineTests(register) {
  const list = []
  register((name, fn, options = {}) => list.push({ name, fn, options }))
  return list
}

/** A small seeded generator (mulberry32) for tests that replay a seed. */
export function random(seed) {
  let a = seed >>> 0
  return () => {
    a = (a + 0x6d2b79f5) >>> 0
    let t = a
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

/** The folder for a test file's screenshots, created on first use. */
export function shotDir(name) {
  const dir = join(SHOTS, name)
  mkdirSync(dir, { recursive: true })
  return dir
}

/**
 * Collects what a page reports as wrong: page errors, console errors, failed requests (not those a
 * navigation aborts), HTTP errors and Content-Security-Policy violations. Tests assert the list is
 * empty.
 */
export function watchProblems(page, problems = []) {
  page.on('pageerror', (e) => problems.push('page error: ' + e.message))
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push('console: ' + m.text())
  })
  page.on('requestfailed', (r) => {
    // A load cut short by the test's own next navigation (a chunk still arriving) is not a fault.
    if (r.failure()?.errorText === 'net::ERR_ABORTED') return
    problems.push('request failed: ' + r.url() + ' (' + (r.failure()?.errorText ?? '') + ')')
  })
  page.on('response', (r) => {
    if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`)
  })
  return problems
}

/** Reports CSP violations as console errors, so `watchProblems` sees them. Call before goto. */
export function reportCspViolations(target) {
  return target.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error('csp violation: ' + e.violatedDirective + ' ' + e.blockedURI)
    })
  })
}

/** A new page in `context` with its problems watched. */
export async function newPage(context, problems = []) {
  const page = await context.newPage()
  page.setDefaultTimeout(10000)
  watchProblems(page, problems)
  return { page, problems }
}

/**
 * Puts `items` into the storage of the context's first page load (per tab), so a reload keeps
 * what the page wrote since. Call before the first goto.
 */
export function seedStorage(context, items) {
  return context.addInitScript((entries) => {
    if (sessionStorage.getItem('kv-test-seeded')) return
    sessionStorage.setItem('kv-test-seeded', '1')
    for (const [k, v] of entries) localStorage.setItem(k, v)
  }, Object.entries(items))
}

// ---- Page helpers ---------------------------------------------------------------------------

export const frameRoot = (page) => page.locator('.kvd').first()
export const nav = (page, name) => page.getByRole('navigation').getByRole('button', { name, exact: true })
export const heading = (page) => page.getByRole('heading', { level: 1 }).locator('visible=true')

/** Waits for `count` animation frames. */
export function nextFrames(page, count = 3) {
  return page.evaluate(
    (n) =>
      new Promise((done) => {
        const step = (k) => (k === 0 ? done() : requestAnimationFrame(() => step(k - 1)))
        step(n)
      }),
    count,
  )
}

/**
 * Running transitions and animations (colours after a theme change, sliding thumbs) have ended.
 * A transition that a style change replaces is cancelled (its promise rejects); the one that
 * takes its place is awaited on the next round.
 */
export function transitionsDone(page) {
  return page.evaluate(async () => {
    for (let round = 0; round < 50; round++) {
      const running = document
        .getAnimations()
        .filter((a) => a.playState === 'running' && a.effect?.getTiming().iterations !== Infinity)
      if (running.length === 0) return
      await Promise.all(running.map((a) => a.finished.catch(() => {})))
    }
    throw new Error('transitions keep starting')
  })
}

/** Sliding indicators settle after their transition; waits until the one asked for sits under its item. */
export function indicatorSettled(page, list, item) {
  return page.waitForFunction(
    ([listSel, itemSel]) => {
      const l = document.querySelector(listSel)
      const i = l?.querySelector(itemSel)
      if (!l || !i) return false
      const pill = getComputedStyle(l, '::before')
      const m = new DOMMatrixReadOnly(pill.transform)
      return Math.abs(m.m42 - i.offsetTop) < 0.5 && Math.abs(parseFloat(pill.height) - i.offsetHeight) < 0.5
    },
    [list, item],
  )
}

/** Opens the Settings page from the navigation (English labels). */
export async function openSettings(page) {
  await nav(page, 'Settings').click()
  await heading(page).filter({ hasText: 'Settings' }).waitFor()
}

// ---- A trading tab's chart engine ------------------------------------------------------------

/** The canvas of a workspace's chart pane (the first one on the page). */
export const CHART_CANVAS = '.kvw-canvas'

/**
 * Finds a chart's engine through its component's state and keeps it as `window.__engine`: the
 * first pane's ("p1") of the first trading tab by default.
 */
export async function grabEngine(page, key = 'p1', canvasSelector = CHART_CANVAS) {
  await page.waitForSelector(canvasSelector)
  await page.evaluate(
    ([k, sel]) => {
      const canvas = document.querySelector(sel)
      const fiber = Object.keys(canvas).find((name) => name.startsWith('__reactFiber$'))
      for (let f = canvas[fiber]; f; f = f.return) {
        for (let h = f.memoizedState; h && typeof h === 'object' && 'next' in h; h = h.next) {
          const engines = h.memoizedState?.current?.engines
          if (engines instanceof Map && engines.has(k)) {
            window.__engine = engines.get(k)
            return
          }
        }
      }
      throw new Error('no chart engine on the page')
    },
    [key, canvasSelector],
  )
}

/** Saturated pixels (indicator colours; the chart's backgrounds are grey) in a box of CSS pixels. */
export function colouredPixels(page, box) {
  return page.evaluate((b) => {
    const c = document.querySelector('.kvw-canvas')
    const k = c.width / c.getBoundingClientRect().width
    const data = c.getContext('2d').getImageData(Math.round(b.x * k), Math.round(b.y * k), Math.round(b.w * k), Math.round(b.h * k)).data
    let n = 0
    for (let i = 0; i < data.length; i += 4) {
      const hi = Math.max(data[i], data[i + 1], data[i + 2])
      const lo = Math.min(data[i], data[i + 1], data[i + 2])
      if (hi - lo > 70) n++
    }
    return n / (k * k)
  }, box)
}

/** Opens a trading tab on the sample chart in English or Arabic, its first pane's engine kept as `window.__engine`. */
export async function openTrading(page, base, lang) {
  await page.goto(base + '/')
  if (lang === 'ar') {
    await openSettings(page)
    await page.getByLabel('Interface language').selectOption('ar')
    await nav(page, 'التداول').click()
  } else await nav(page, 'Trading').click()
  await grabEngine(page)
  await nextFrames(page)
}
