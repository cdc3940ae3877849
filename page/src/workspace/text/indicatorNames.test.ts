import { describe, expect, it } from 'vitest'
import { ChartEngine, ENGINE_TEXT, undoLabelText } from '../../chart-engine/index'
import { SOURCES } from '../../chart-engine/indicators/registry'
import { testNamespace } from '../../chart-engine/indicators/testNamespace'
import { LANGUAGE_CODES, type LanguageCode } from '../../i18n/languages'
import { localDefinitions } from '../panels/IndicatorMenu'
import { menuRows } from '../panels/indicatorMenuModel'
import {
  INDICATOR_NAMES,
  INDICATOR_TITLE_WORDS,
  indicatorNameOf,
  indicatorShortNamer,
  indicatorShortOf,
  indicatorTitleNameOf,
  indicatorTitleTexts,
  isAbbreviation,
  titleInputOf,
  type IndicatorTitleWords,
  type NamedIndicator,
} from './indicatorNames'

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

describe('indicator titles', () => {
  /** A real engine with the page's names and title words of one language; BB's source set to hl2. */
  function titles(code: LanguageCode, words: IndicatorTitleWords = INDICATOR_TITLE_WORDS[code]) {
    const engine = new ChartEngine()
    engine.setIndicatorNames(indicatorShortNamer(INDICATOR_NAMES[code]))
    engine.setIndicatorTexts(indicatorTitleTexts(words))
    const rsi = engine.addIndicator('rsi')!
    const bb = engine.addIndicator('bb')!
    engine.setIndicatorInputs(bb.uid, { src: 'hl2' })
    const stoch = engine.addIndicator('stoch')!
    const gone = { uid: 'gone', id: 'no-such-indicator', visible: true }
    return { engine, list: () => [...engine.getSnapshot().indicators, gone].map((i) => engine.indicatorTitle(i)), rsi, stoch }
  }

  it.each([
    ['en', ['RSI 14 close', 'BB 20 SMA hl2 2', 'Stoch 14 1 3', 'Indicator']],
    ['ru', ['RSI 14 закрытие', 'BB 20 SMA hl2 2', 'Стохастик 14 1 3', 'Индикатор']],
    ['es', ['RSI 14 cierre', 'BB 20 SMA hl2 2', 'Estocástico 14 1 3', 'Indicador']],
    ['ar', ['RSI 14 الإغلاق', 'BB 20 SMA hl2 2', 'مؤشر ستوكاستيك 14 1 3', 'مؤشر']],
    ['fa', ['RSI 14 بسته شدن', 'BB 20 SMA hl2 2', 'استوکاستیک 14 1 3', 'اندیکاتور']],
    ['hi', ['RSI 14 बंद', 'BB 20 SMA hl2 2', 'स्टोकेस्टिक 14 1 3', 'संकेतक']],
  ] as const)('in %s read %j, numbers and formula codes as they are', (code, expected) => {
    expect(titles(code).list()).toEqual(expected)
  })

  it('follow a changed source and the language, and go back to English', () => {
    const { engine, list, rsi } = titles('zh')
    engine.setIndicatorInputs(rsi.uid, { src: 'high' })
    expect(list()[0]).toBe('RSI 14 最高价')
    engine.setIndicatorTexts(indicatorTitleTexts(INDICATOR_TITLE_WORDS.pt))
    expect(list()[0]).toBe('RSI 14 máxima')
    engine.setIndicatorNames(null)
    engine.setIndicatorTexts(indicatorTitleTexts(INDICATOR_TITLE_WORDS.en))
    expect(list()).toEqual(['RSI 14 high', 'BB 20 SMA hl2 2', 'Stoch 14 1 3', 'Indicator'])
  })

  it('show a source a language does not name, and every other text value, as it is', () => {
    const words = { ...INDICATOR_TITLE_WORDS.ru, sources: { close: 'закрытие' } }
    const { engine, list, rsi } = titles('ru', words)
    engine.setIndicatorInputs(rsi.uid, { src: 'low' })
    expect(list()[0]).toBe('RSI 14 low')
    expect(titleInputOf(INDICATOR_TITLE_WORDS.ar, 'select', 'close')).toBe('close')
    expect(titleInputOf(INDICATOR_TITLE_WORDS.ar, 'source', 'constructor')).toBe('constructor')
    expect(titleInputOf(INDICATOR_TITLE_WORDS.ar, 'source', 'SMA')).toBe('SMA')
  })

  it.each(LANGUAGE_CODES)('name every source the engine offers in %s', (code) => {
    const sources = INDICATOR_TITLE_WORDS[code].sources
    for (const s of [...SOURCES, 'volume']) expect(Object.prototype.hasOwnProperty.call(sources, s), s).toBe(true)
    if (code !== 'en') for (const s of ['open', 'high', 'low', 'close']) expect(sources[s]).not.toBe(s)
  })
})
