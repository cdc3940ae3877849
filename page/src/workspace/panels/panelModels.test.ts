import { describe, expect, it } from 'vitest'
import { memoryStorage } from '../../frame/storage'
import { TOOL_PANEL_TEXT } from './toolPanelText'
import { FAVORITE_INDICATORS_KEY, createFavoriteIndicatorStore, readFavoriteIndicators } from './favoriteIndicators'
import { highlightPositions, menuCategories, menuRows, type MenuDefinition } from './indicatorMenuModel'
import { numberResult, readTimeWindow, readTimeZone, timeWindowTexts } from './fieldRules'
import { derivedGradient } from './BackgroundControls'
import { indicatorHeading } from './IndicatorSettingsDialog'

const marked = (name: string, q: string) => {
  const chars = Array.from(name)
  return highlightPositions(name, q).map((i) => chars[i]).join('')
}

describe('search highlight', () => {
  it.each([
    ['empty search marks nothing', 'Relative Strength Index', '  ', ''],
    ['substring, spaces excepted', 'Moving Average', 'g av', 'gAv'],
    ['word starts', 'Relative Strength Index', 'rsi', 'RSI'],
    ['capital after lower case starts a word', 'SuperTrend', 'st', 'ST'],
    ['subsequence when word starts fail', 'Bollinger', 'bgr', 'Bgr'],
    ['no match marks nothing', 'Volume', 'xyz', ''],
  ])('%s', (_case, name, q, want) => {
    expect(marked(name, q)).toBe(want)
  })

  it('marks the exact positions of a word-start match, greedy from the left', () => {
    expect(highlightPositions('Relative Strength Index', 'rsi')).toEqual([0, 9, 18])
  })
})

const DEFS: MenuDefinition[] = [
  { id: 'rsi', name: 'Relative Strength Index', short: 'RSI', group: 'Oscillators', source: 'builtin', pane: true },
  { id: 'sma', name: 'Moving Average', short: 'SMA', group: 'Trend', source: 'builtin', keywords: 'mean' },
  { id: 'c1', name: 'Alpha Wave', source: 'community', author: 'Kai', group: 'Trend' },
  { id: 'c2', name: 'Éclair', source: 'community', author: 'Zed', group: 'Other' },
]

describe('menu rows', () => {
  const base = { category: '', search: '', favorites: [] as string[], locale: 'en-US' }
  it.each([
    ['technicals, all, sorted by name', { tab: 'builtin' as const }, ['sma', 'rsi']],
    ['technicals, one category', { tab: 'builtin' as const, category: 'Trend' }, ['sma']],
    ['community, sorted with the locale', { tab: 'community' as const }, ['c1', 'c2']],
    ['favorites only', { tab: 'favorites' as const, favorites: ['c2', 'rsi'] }, ['c2', 'rsi']],
    ['search over keywords', { tab: 'builtin' as const, search: ' MEAN ' }, ['sma']],
    ['search over authors', { tab: 'community' as const, search: 'zed' }, ['c2']],
  ])('%s', (_case, f, ids) => {
    expect(menuRows(DEFS, { ...base, ...f }).map((d) => d.id)).toEqual(ids)
  })

  it('lists only the groups that hold a built-in indicator', () => {
    expect(menuCategories(['Trend', 'Oscillators', 'Other'], DEFS)).toEqual(['Trend', 'Oscillators'])
  })
})

describe('favourite indicators', () => {
  const known = new Set(Array.from({ length: 250 }, (_, i) => 'i' + i))
  it.each([
    ['missing', null, []],
    ['bad JSON', '{', []],
    ['another version', JSON.stringify({ version: 2, indicators: ['i1'] }), []],
    ['unknown and repeated ids dropped', JSON.stringify({ version: 1, indicators: ['i1', 'nope', 'i1', 3, 'i2'] }), ['i1', 'i2']],
  ])('reads %s', (_case, text, want) => {
    expect(readFavoriteIndicators(text, known)).toEqual(want)
  })

  it('stops at 200: a 201st star does nothing', () => {
    const full = Array.from({ length: 200 }, (_, i) => 'i' + i)
    const storage = memoryStorage({ [FAVORITE_INDICATORS_KEY]: JSON.stringify({ version: 1, indicators: full }) })
    const store = createFavoriteIndicatorStore(storage, known, false)
    store.toggle('i240')
    expect(store.get()).toHaveLength(200)
    expect(store.get()).not.toContain('i240')
    store.toggle('nope')
    expect(store.get()).toHaveLength(200)
  })

  it('reads the stored list before writing, so another window\'s stars stay', () => {
    const storage = memoryStorage()
    const store = createFavoriteIndicatorStore(storage, known, false)
    expect(store.get()).toEqual([])
    storage.setItem(FAVORITE_INDICATORS_KEY, JSON.stringify({ version: 1, indicators: ['i7'] }))
    store.toggle('i3')
    expect(JSON.parse(storage.getItem(FAVORITE_INDICATORS_KEY)!)).toEqual({ version: 1, indicators: ['i7', 'i3'] })
    store.toggle('i7')
    expect(store.get()).toEqual(['i3'])
  })

  it("follows what storage holds, keeps this window's own star over another window's list that lacks it, and empties on a cleared storage", () => {
    const storage = memoryStorage()
    const store = createFavoriteIndicatorStore(storage, known)
    const doc = (ids: string[]) => JSON.stringify({ version: 1, indicators: ids })
    store.toggle('i1')
    // Another window stored its list before it heard of this star.
    storage.setItem(FAVORITE_INDICATORS_KEY, doc(['i2']))
    window.dispatchEvent(new StorageEvent('storage', { key: FAVORITE_INDICATORS_KEY, newValue: doc(['i2']), storageArea: localStorage }))
    expect([store.get(), JSON.parse(storage.getItem(FAVORITE_INDICATORS_KEY)!).indicators]).toEqual([['i2', 'i1'], ['i2', 'i1']])
    // A late event of an older list says nothing of what is stored now.
    window.dispatchEvent(new StorageEvent('storage', { key: FAVORITE_INDICATORS_KEY, newValue: doc([]), storageArea: localStorage }))
    expect(store.get()).toEqual(['i2', 'i1'])
    storage.removeItem(FAVORITE_INDICATORS_KEY)
    window.dispatchEvent(new StorageEvent('storage', { key: null, storageArea: localStorage }))
    expect(store.get()).toEqual([])
  })

  it('keeps the change in memory when the storage fails', () => {
    const failing = { ...memoryStorage(), getItem: () => { throw new Error('denied') }, setItem: () => { throw new Error('denied') } }
    const store = createFavoriteIndicatorStore(failing, known, false)
    store.toggle('i1')
    expect(store.get()).toEqual(['i1'])
  })
})

describe('field rules', () => {
  const t = TOOL_PANEL_TEXT.en
  it.each([
    ['', {}, 'Enter a number.'],
    ['1.2.3', {}, 'Enter a valid number.'],
    ['2.5', { integer: true }, 'Enter a whole number.'],
    ['0', { min: 1 }, 'Minimum 1.'],
    ['500', { max: 200 }, 'Maximum 200.'],
  ])('%j with %j says %s', (text, field, message) => {
    expect(numberResult(text, field, t)).toEqual({ ok: false, message })
  })

  it('reads Arabic-Indic digits with the Arabic decimal separator', () => {
    expect(numberResult('١٫٥', {}, t)).toEqual({ ok: true, value: 1.5 })
  })

  it.each([
    ['9:00', '17:30', { ok: true, value: '0900-1730', overnight: false }],
    ['22:00', '06:00', { ok: true, value: '2200-0600', overnight: true }],
    ['09:00', '09:00', { ok: false }],
    ['24:00', '06:00', { ok: false }],
    ['', '06:00', { ok: false }],
  ])('time window %s to %s', (a, b, want) => {
    expect(readTimeWindow(a, b)).toEqual(want)
  })

  it('shows a stored window as two clock texts, anything else as empty', () => {
    expect(timeWindowTexts('2200-0600')).toEqual(['22:00', '06:00'])
    expect(timeWindowTexts('0900-0900')).toEqual(['', ''])
  })

  it.each([
    [' Europe/London ', 'Europe/London'],
    ['UTC', 'UTC'],
    ['Mars/Olympus', null],
    ['', null],
    ['A'.repeat(65), null],
  ])('time zone %j', (text, want) => {
    expect(readTimeZone(text)).toBe(want)
  })
})

describe('panel texts', () => {
  it('derives the gradient ends of the dark base', () => {
    expect(derivedGradient('#15171e')).toEqual({ top: '#282a30', bottom: '#0e1014' })
  })

  it.each([
    [{ name: 'Relative Strength Index', short: 'RSI' }, 'RSI 21 close', 'Relative Strength Index 21 close'],
    [{ name: 'Relative Strength Index', short: 'RSI' }, 'Other 14', 'Relative Strength Index'],
    [{ name: 'Volume' }, 'Volume', 'Volume'],
  ])('heading of %j titled %s', (def, title, want) => {
    expect(indicatorHeading(def, title)).toBe(want)
  })
})
