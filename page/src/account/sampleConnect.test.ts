import { SAMPLE_ACCOUNTS, sampleAccount } from '../frame/sampleData'
import { mismatchedLogin, sampleAccountState, sampleConnect, samplePermissions } from './sampleConnect'

describe('sampleConnect', () => {
  it.each([
    ['empty', '', { kind: 'empty' }],
    ['blank and quoted blank', '  "  " ', { kind: 'empty' }],
    ['another file', 'C:\\MT5\\terminal.exe', { kind: 'notTerminal' }],
    ['a name that only ends like it', 'C:\\MT5\\myterminal64.exe', { kind: 'notTerminal' }],
    ['the file name alone', 'terminal64.exe', { kind: 'noAnswer' }],
    ['a well-formed path of no sample terminal', 'C:\\Other\\terminal64.exe', { kind: 'noAnswer' }],
    ['the same folders written with slashes', 'D:/MT5/Northwind/terminal64.exe', { kind: 'noAnswer' }],
    ['a sample path, quoted, in other case', '  "d:\\mt5\\NORTHWIND\\Terminal64.EXE" ', { kind: 'connected', accountId: 'acc-2' }],
    ['the first sample path', 'C:\\Program Files\\Sample Markets MT5\\terminal64.exe', { kind: 'connected', accountId: 'acc-1' }],
  ])('%s', (_name, text, result) => {
    expect(sampleConnect(text, SAMPLE_ACCOUNTS)).toEqual(result)
  })

  it('gives each sample account its fixed permissions, none before a connect', () => {
    expect(['acc-1', 'acc-2', 'acc-3', null].map((id) => samplePermissions(SAMPLE_ACCOUNTS, id))).toEqual([
      { trading: 'allowed', algo: 'allowed' },
      { trading: 'allowed', algo: 'denied' },
      { trading: 'denied', algo: 'denied' },
      { trading: 'unknown', algo: 'unknown' },
    ])
  })

  it('puts only the chosen account in the preview state; a sample connection wins over the scenario', () => {
    const main = sampleAccount('acc-1')
    const lost = { ...main, connection: 'disconnected' as const }
    const unknown = { ...main, connection: 'unknown' as const }
    expect(sampleAccountState(main, true, 'mismatch')).toBe('mismatch')
    expect(sampleAccountState(main, false, 'mismatch')).toBe('connected')
    expect(sampleAccountState(lost, true, 'mismatch')).toBe('disconnected')
    expect(sampleAccountState(unknown, true, 'disconnected')).toBe('unavailable')
    expect(sampleAccountState(unknown, true, 'loading')).toBe('loading')
    expect(sampleAccountState(unknown, false, 'sample')).toBe('unavailable')
    expect(mismatchedLogin(SAMPLE_ACCOUNTS, 'acc-3')).toEqual({ login: 5012345, server: 'SampleMarkets-Demo' })
  })
})
