import { describe, expect, it } from 'vitest'
import { changedDrawings, removedDrawingIds } from './diff'
import { line } from './fakeEngine'
import { parseTabSyncMessage } from './message'
import { contextInSession, drawingScope, workspaceSessionKey } from './session'

const j = (v: unknown) => JSON.stringify(v)

describe('session and scope texts', () => {
  it('names the session by mode and account readiness, and the scope without the epoch', () => {
    expect(workspaceSessionKey(false, { kind: 'ready', key: 'k', epoch: 2 })).toBe('sample')
    expect(workspaceSessionKey(true, { kind: 'ready', key: 'srv|123', epoch: 4 })).toBe('live|srv|123|4')
    expect(workspaceSessionKey(true, { kind: 'busy' })).toBe('none|busy')
    expect(
      [['sample'], ['live|srv|123|4'], ['live||4'], ['live|k|'], ['live|k|x'], ['none|busy'], [null], ['']].map(([s]) => drawingScope(s)),
    ).toEqual(['sample', 'live|srv|123', null, null, null, null, null, null])
  })

  it('counts a chart in a session only when the session sits between bars in its key', () => {
    expect(contextInSession('p1|sample|EURUSD|1h', 'sample')).toBe(true)
    expect(contextInSession('p2|live|acc|3|EURUSD|H1', 'live|acc|3')).toBe(true)
    expect(contextInSession('p2|live|acc|3|EURUSD|H1', 'live|acc|31')).toBe(false)
    expect(contextInSession('p2|live|acc|31|EURUSD|H1', 'live|acc|3')).toBe(false)
    expect(contextInSession(null, 'sample')).toBe(false)
  })
})

describe('drawing diffs', () => {
  const a = line(1, 1.1)
  const b = line(2, 1.2)
  const b2 = line(2, 1.25)
  const c = line(3, 1.3)
  it.each([
    ['nothing changed', [a, b], [a, b], [], []],
    ['one moved, one new', [a, b], [a, b2, c], [b2, c], []],
    ['one removed', [a, b, c], [a, c], [], [2]],
    ['everything removed', [a, b], [], [], [1, 2]],
    ['from an unreadable old text', 'x', [a], [a], []],
    ['entries without a safe id are kept', [a], [a, { id: 2 ** 60, type: 'x', pts: [] }], [{ id: 2 ** 60, type: 'x', pts: [] }], []],
  ])('%s', (_name, before, after, changed, removed) => {
    const o = typeof before === 'string' ? before : j(before)
    expect(changedDrawings(o, j(after))).toBe(j(changed))
    expect(removedDrawingIds(o, j(after))).toEqual(removed)
  })

  it('gives a new text that is not a list back unchanged, and caps removed ids at 1000', () => {
    expect(changedDrawings('[]', '{"a":1}')).toBe('{"a":1}')
    expect(removedDrawingIds('[]', '{"a":1}')).toEqual([])
    const many = Array.from({ length: 1200 }, (_, i) => line(i + 1))
    expect(removedDrawingIds(j(many), '[]')).toHaveLength(1000)
  })
})

describe('received tab-sync messages', () => {
  const base = { win: 'tab-abc', tab: 'inst-3', pane: 'p2', scope: 'sample', at: 5 }
  const ok = (kind: string, fields: Record<string, unknown> = {}) => ({ ...base, kind, ...fields })
  it.each([
    ['view', ok('view', { window: { from: 1, to: 2, plotW: 300 } })],
    ['cross', ok('cross', { time: null })],
    ['symbol', ok('symbol', { symbol: 'EURUSD' })],
    ['timeframe', ok('timeframe', { tf: '4h' })],
    ['tools', ok('tools', { symbol: 'EURUSD', text: '[]', removed: [1, 2] })],
    ['ghost', ok('ghost', { symbol: 'EURUSD', live: { type: 'LineToolTrendLine', pts: [{ t: 1, p: 2 }] } })],
    ['here', ok('here', { reply: false })],
    ['bye', ok('bye')],
    ['sync', ok('sync', { key: 'tools', on: false, symbol: null, tf: null })],
  ])('keeps a well-formed %s message', (_kind, payload) => {
    expect(parseTabSyncMessage(payload)).toEqual(payload)
  })

  it.each([
    ['an unknown kind', ok('paint')],
    ['a window of another program', { ...ok('bye'), win: 'other' }],
    ['a tab that is no tab id', { ...ok('bye'), tab: 'a b' }],
    ['a pane that is no pane id', { ...ok('bye'), pane: 'pane-1' }],
    ['an empty scope', { ...ok('bye'), scope: '' }],
    ['an endless clock', { ...ok('bye'), at: Infinity }],
    ['a backwards window', ok('view', { window: { from: 2, to: 1, plotW: 300 } })],
    ['a window without width', ok('view', { window: { from: 1, to: 2, plotW: 0 } })],
    ['a crosshair time as text', ok('cross', { time: '5' })],
    ['a symbol of 65 characters', ok('symbol', { symbol: 'X'.repeat(65) })],
    ['a drawing text over 4,000,000 characters', ok('tools', { symbol: 'EURUSD', text: ' '.repeat(4_000_001), removed: [] })],
    ['1001 removed ids', ok('tools', { symbol: 'EURUSD', text: '[]', removed: Array.from({ length: 1001 }, (_, i) => i) })],
    ['a removed id that is not an integer', ok('tools', { symbol: 'EURUSD', text: '[]', removed: [1.5] })],
    ['a ghost of 65 points', ok('ghost', { symbol: 'EURUSD', live: { type: 'T', pts: Array.from({ length: 65 }, () => ({ t: 1, p: 1 })) } })],
    ['a ghost point without a price', ok('ghost', { symbol: 'EURUSD', live: { type: 'T', pts: [{ t: 1 }] } })],
    ['a sync of an unknown key', ok('sync', { key: 'colour', on: true, symbol: null, tf: null })],
    ['a sync without its symbol field', ok('sync', { key: 'symbol', on: true, tf: null })],
  ])('drops %s', (_name, payload) => {
    expect(parseTabSyncMessage(payload)).toBeNull()
  })

  it('keeps only the fields of the kind', () => {
    expect(parseTabSyncMessage({ ...ok('symbol', { symbol: 'XAUUSD' }), extra: 1, __proto__x: 2 })).toEqual(ok('symbol', { symbol: 'XAUUSD' }))
  })
})
