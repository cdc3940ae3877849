import { describe, expect, it } from 'vitest'
import { dragMoved, editBound, nudgeSteps } from './markerModel'

const NOW = 1_700_000_000_000
const H = 3_600_000

describe('alert marker edits', () => {
  it.each([
    ['a price alert always', { kind: 'price', dueAt: null }, { currentCandleTimeMs: null, offsetMs: null, now: NOW }, 0],
    ['a time alert: the later of the candle and broker now', { kind: 'time', dueAt: NOW + H }, { currentCandleTimeMs: NOW + 2 * H - 600_000, offsetMs: 2 * H, now: NOW }, NOW + 2 * H],
    ['a time alert on a candle opened later than broker now', { kind: 'time', dueAt: NOW + H }, { currentCandleTimeMs: NOW + 3 * H, offsetMs: 2 * H, now: NOW }, NOW + 3 * H],
    ['no current candle', { kind: 'time', dueAt: NOW + H }, { currentCandleTimeMs: null, offsetMs: 2 * H, now: NOW }, null],
    ['unknown broker offset', { kind: 'time', dueAt: NOW + H }, { currentCandleTimeMs: NOW, offsetMs: null, now: NOW }, null],
    ['already due', { kind: 'time', dueAt: NOW }, { currentCandleTimeMs: NOW, offsetMs: 0, now: NOW }, null],
  ] as const)('%s', (_name, rule, input, bound) => {
    expect(editBound(rule, input)).toBe(bound)
  })

  it('a press is a drag from 3 px along its axis; arrows follow the axis', () => {
    expect([0, 2, -2.9, 3, -3, 10].map(dragMoved)).toEqual([false, false, false, true, true, true])
    expect(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'].map((k) => nudgeSteps('price', k))).toEqual([1, -1, 0, 0])
    expect(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'].map((k) => nudgeSteps('time', k))).toEqual([0, 0, -1, 1])
  })
})
