import { describe, expect, it } from 'vitest'
import { memoryStorage } from '../../frame/storage'
import { defaultWorkspace } from '../model'
import { SHARED_SYNC_KEY, saveTabWorkspace, workspaceKey } from '../persistence'
import { initialWorkspace, sampleSymbolFor } from './workspaceInit'

const noEngines = () => null

describe('a workspace as it opens', () => {
  it.each([
    ['sample', 'GBPUSD', 'GBPUSD'],
    ['sample', 'USDJPY', 'USDJPY'],
    ['sample', 'AAPL', 'EURUSD'],
    ['sample', null, 'EURUSD'],
    ['live', 'AAPL', 'AAPL'],
    ['live', null, null],
  ] as const)('in %s mode a tab on %s opens one pane on %s', (mode, tabSymbol, symbol) => {
    const { state, charts } = initialWorkspace(memoryStorage(), 'tab-1', mode, tabSymbol)
    expect(state).toEqual(defaultWorkspace(symbol))
    expect(charts).toEqual({})
  })

  it('reads the stored tab and puts the shared sync defaults over it', () => {
    const storage = memoryStorage({ [SHARED_SYNC_KEY]: JSON.stringify({ timeframe: true, crosshair: false }) })
    const stored = { ...defaultWorkspace('XAUUSD', '4h'), sync: { symbol: true } }
    expect(saveTabWorkspace(storage, 'tab-1', stored, noEngines)).toBe(true)
    const { state } = initialWorkspace(storage, 'tab-1', 'sample', 'EURUSD')
    expect(state.panes[0]).toMatchObject({ symbol: 'XAUUSD', tf: '4h' })
    expect(state.sync).toEqual({ crosshair: false, timeframe: true })
    // Another tab id, or none, starts from the default.
    expect(initialWorkspace(storage, 'tab-2', 'sample', null).state.panes[0]!.symbol).toBe('EURUSD')
    expect(initialWorkspace(storage, null, 'sample', null).state.sync).toEqual({ crosshair: false, timeframe: true })
    expect(storage.getItem(workspaceKey('tab-2'))).toBeNull()
  })

  it('shows a sample symbol only when it is one', () => {
    expect([sampleSymbolFor('BTCUSD'), sampleSymbolFor('btcusd'), sampleSymbolFor(undefined)]).toEqual(['BTCUSD', 'EURUSD', 'EURUSD'])
  })
})
