import { describe, expect, it } from 'vitest'
import { ENGINE_TEXT, undoLabelText } from '../../chart-engine/index'
import { testNamespace } from '../../chart-engine/indicators/testNamespace'
import { LANGUAGE_CODES } from '../../i18n/languages'
import { localDefinitions } from '../panels/IndicatorMenu'
import { menuRows } from '../panels/indicatorMenuModel'
import { INDICATOR_NAMES, indicatorNameOf, indicatorShortOf, indicatorTitleNameOf, isAbbreviation, type NamedIndicator } from './indicatorNames'

const catalogue = testNamespace().INDICATORS as unknown as readonly (NamedIndicator & { short: string; group: string })[]

/** The Latin words every language keeps: the abbreviations the catalogue's short titles are made of, makers and authors. */
const KEPT = new Set([
  ...catalogue.filter((d) => isAbbreviation(d.short)).flatMap((d) => d.short.split(' ')),
  'K',
  'MA',
  'Quorrel',
  'Zylwen',
  'UT',
  'Bot',
])
const latinWords = (text: string) => text.match(/%?[A-Za-z][A-Za-z0-9_]*/g) ?? []

describe('indicator names', () => {
  it('cover a catalogue of real size', () => {
    expect(catalogue.length).toBeGreaterThan(150)
  })

  it.each(LANGUAGE_CODES)('name every catalogue indicator in %s, and nothing else', (code) => {
    const names = INDICATOR_NAMES[code]
    expect(Object.keys(names).sort()).toEqual(catalogue.map((d) => d.id).sort())
    for (const text of Object.values(names)) {
      expect(text.trim()).not.toBe('')
      expect(text).toBe(text.trim())
    }
  })

  it('are the catalogue names in English, whose short titles stay as they are', () => {
    for (const d of catalogue) {
      expect(INDICATOR_NAMES.en[d.id]).toBe(d.name)
      expect(indicatorShortOf(INDICATOR_NAMES.en, d.id, d.short)).toBe(d.short)
    }
  })

  it.each(LANGUAGE_CODES.filter((c) => c !== 'en'))('tell every indicator apart in %s', (code) => {
    const shown = catalogue.map((d) => INDICATOR_NAMES[code][d.id])
    expect(new Set(shown).size).toBe(shown.length)
  })

  it.each(['ru', 'zh', 'ar', 'fa', 'hi'] as const)('leave no English word in the %s names and short titles beyond the abbreviations', (code) => {
    const names = INDICATOR_NAMES[code]
    for (const d of catalogue) {
      for (const text of [names[d.id]!, indicatorShortOf(names, d.id, d.short)]) {
        expect(latinWords(text).filter((w) => !KEPT.has(w)), text).toEqual([])
      }
    }
  })

  it('keep abbreviations as short titles and name the rest', () => {
    expect(['RSI', 'BB %b', '%R', 'VWAP AA', 'SQZMOM_ZYL', 'MA2'].filter(isAbbreviation)).toHaveLength(6)
    expect(['Stoch', 'MA Cross', 'HamMA', '24h Vol', 'Accum/Dist', ''].filter(isAbbreviation)).toEqual([])
    const ru = INDICATOR_NAMES.ru
    expect(indicatorShortOf(ru, 'rsi', 'RSI')).toBe('RSI')
    expect(indicatorShortOf(ru, 'stoch', 'Stoch')).toBe('Стохастик')
    expect(indicatorShortOf(ru, 'future', 'Future')).toBe('Future')
    expect(indicatorNameOf(ru, 'future', 'Future indicator')).toBe('Future indicator')
    expect(indicatorNameOf(ru, 'constructor')).toBe('constructor')
  })

  it('name the indicators in undo step titles by name or short title', () => {
    const name = (title: string) => indicatorTitleNameOf(INDICATOR_NAMES.ru, catalogue, title)
    expect(undoLabelText(ENGINE_TEXT.ru, 'Add Relative Strength Index', name)).toBe(ENGINE_TEXT.ru.undo.add('Индекс относительной силы'))
    expect(undoLabelText(ENGINE_TEXT.ru, 'Reset Stoch', name)).toBe(ENGINE_TEXT.ru.undo.reset('Стохастик'))
    expect(undoLabelText(ENGINE_TEXT.ru, 'Duplicate RSI', name)).toBe(ENGINE_TEXT.ru.undo.duplicate('RSI'))
    expect(undoLabelText(ENGINE_TEXT.ru, 'Create Trend line', name)).toBe(ENGINE_TEXT.ru.undo.create('Trend line'))
  })

  it('sort and search the menu by the shown name, and still find an indicator by its English name', () => {
    const ru = localDefinitions(catalogue, INDICATOR_NAMES.ru)
    const find = (search: string) => menuRows(ru, { tab: 'builtin', category: '', search, favorites: [], locale: 'ru' }).map((d) => d.id)
    expect(find('относительной силы')).toContain('rsi')
    expect(find('Relative Strength')).toContain('rsi')
    const all = menuRows(ru, { tab: 'builtin', category: '', search: '', favorites: [], locale: 'ru' }).map((d) => d.name)
    expect(all).toEqual([...all].sort(new Intl.Collator('ru').compare))
    expect(localDefinitions(catalogue, INDICATOR_NAMES.en)).toBe(catalogue)
  })
})
