import { hasControlCharacter, isBlank, isFiniteNumber, isIntegerIn, isRecord, oneOf } from './check'

describe('field checks', () => {
  it('tells JSON objects from arrays and null', () => {
    expect([{}, { a: 1 }, [], null, 'x', 1].map(isRecord)).toEqual([true, true, false, false, false, false])
  })

  it('accepts only finite numbers and bounded safe integers', () => {
    expect([1.5, -0, Number.NaN, Infinity, '1'].map(isFiniteNumber)).toEqual([true, true, false, false, false])
    expect([1, 999_999, 0, 1_000_000, 2.5, 2 ** 53].map((v) => isIntegerIn(v, 1, 999_999))).toEqual([
      true, true, false, false, false, false,
    ])
    expect(isIntegerIn(2 ** 53, 0, Infinity)).toBe(false)
  })

  it('finds control characters in both ranges and nothing else', () => {
    expect(['a\u0000', 'a\u001f', '\u007f', '\u009f', '\u00a0', 'tab\tbed', 'ok', '\u200e'].map(hasControlCharacter)).toEqual([
      true, true, true, true, false, true, false, false,
    ])
  })

  it('reads blanks and closed sets', () => {
    expect(['', ' \u00a0\u2003\n', 'x '].map(isBlank)).toEqual([true, true, false])
    expect(oneOf('dark', ['dark', 'light'] as const)).toBe(true)
    expect(oneOf('Dark', ['dark', 'light'] as const)).toBe(false)
    expect(oneOf(1, ['dark'] as const)).toBe(false)
  })
})
