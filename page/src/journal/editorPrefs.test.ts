import { memoryStorage, type PageStorage } from '../frame/storage'
import {
  DEFAULT_FONTS,
  FAVORITE_FONTS_KEY,
  TYPING_STYLE_KEY,
  fontSections,
  loadFontList,
  readFavoriteFonts,
  readTypingStyle,
  storeTypingStyle,
  toggleFavoriteFont,
} from './editorPrefs'
import { readSizeText } from './JournalTextToolbar'

const failing: PageStorage = {
  length: 0,
  key: () => null,
  getItem: () => {
    throw new Error('denied')
  },
  setItem: () => {
    throw new Error('full')
  },
  removeItem: () => {},
}

describe('typing style and favourite fonts on this computer', () => {
  it.each([
    ['both fields', { font: 'Georgia', size: 14.2 }, { font: 'Georgia', size: 14 }],
    ['a size out of range is clamped', { font: null, size: 99 }, { font: null, size: 48 }],
    ['a font outside the family pattern', { font: 'x;color:red', size: 'big' }, { font: null, size: null }],
    ['a size that is not finite', { font: 'Times New Roman', size: null }, { font: 'Times New Roman', size: null }],
    ['not an object', [1, 2], { font: null, size: null }],
  ])('reads %s field by field', (_, stored, read) => {
    expect(readTypingStyle(memoryStorage({ [TYPING_STYLE_KEY]: JSON.stringify(stored) }))).toEqual(read)
  })

  it('reads bad JSON and a failing storage as nothing set, and merges a change into what is stored', () => {
    expect(readTypingStyle(memoryStorage({ [TYPING_STYLE_KEY]: '{' }))).toEqual({ font: null, size: null })
    expect(readTypingStyle(failing)).toEqual({ font: null, size: null })
    expect(storeTypingStyle({ size: 13 }, failing)).toEqual({ font: null, size: 13 })
    const storage = memoryStorage({ [TYPING_STYLE_KEY]: JSON.stringify({ font: 'Georgia', size: 20 }) })
    expect(storeTypingStyle({ size: 13.5 }, storage)).toEqual({ font: 'Georgia', size: 13.5 })
    expect(JSON.parse(storage.getItem(TYPING_STYLE_KEY)!)).toEqual({ font: 'Georgia', size: 13.5 })
  })

  it('keeps favourites of 1 to 120 characters, at most 24, and toggles one to the front', () => {
    const many = Array.from({ length: 30 }, (_, i) => 'Font ' + i)
    const storage = memoryStorage({ [FAVORITE_FONTS_KEY]: JSON.stringify(['', 'A', 7, 'x'.repeat(121), ...many]) })
    const read = readFavoriteFonts(storage)
    expect(read).toEqual(['A', ...many.slice(0, 23)])
    expect(toggleFavoriteFont('A', storage)).toEqual(many.slice(0, 23))
    expect(toggleFavoriteFont('New', storage)).toEqual(['New', ...many.slice(0, 23)])
    expect(readFavoriteFonts(storage)).toHaveLength(24)
    expect(readFavoriteFonts(memoryStorage({ [FAVORITE_FONTS_KEY]: '{"a":1}' }))).toEqual([])
    expect(readFavoriteFonts(failing)).toEqual([])
  })
})

describe('the font list', () => {
  it('lists the computer’s families once each, sorted, and falls back to the default list', async () => {
    const fonts = [{ family: 'Noto Sans' }, { family: 'Arial' }, { family: 'Noto Sans' }, { family: ' ' }, { family: 7 }, { family: 'Écran' }]
    expect(await loadFontList('en-US', async () => fonts)).toEqual(['Arial', 'Écran', 'Noto Sans'])
    expect(await loadFontList('en-US', async () => [])).toBe(DEFAULT_FONTS)
    expect(await loadFontList('en-US', () => Promise.reject(new DOMException('denied', 'NotAllowedError')))).toBe(DEFAULT_FONTS)
    expect(await loadFontList('en-US', undefined)).toBe(DEFAULT_FONTS)
  })

  it('searches ignoring case, favourites first, and never shows a favourite the list lacks', () => {
    const fonts = ['Arial', 'Georgia', 'Segoe UI', 'Verdana']
    expect(fontSections(fonts, ['Verdana', 'Gone Font', 'Arial'], '')).toEqual({ favorites: ['Arial', 'Verdana'], others: ['Georgia', 'Segoe UI'] })
    expect(fontSections(fonts, ['Verdana'], '  GE ')).toEqual({ favorites: [], others: ['Georgia'] })
    expect(fontSections(fonts, [], 'zzz')).toEqual({ favorites: [], others: [] })
  })

  it.each([
    ['13,5', 13.5],
    ['13.5', 13.5],
    ['7', 8],
    ['12,3', 12.5],
    ['١٤٫٥', 14.5],
    ['abc', null],
    ['', null],
    ['1,2,3', null],
  ])('the size field reads %j as %s', (typed, size) => {
    expect(readSizeText(typed)).toBe(size)
  })
})
