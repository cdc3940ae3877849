import {
  accountKey,
  accountRows,
  accountStatus,
  activeAccount,
  chartTarget,
  initialLiveAccountsState,
  liveAccountsReducer,
  parseAccountKey,
  type AccountTarget,
  type LiveAccountsAction,
  type LiveAccountsState,
} from './accountsState'
import { checkSnapshotReply, checkStoredAccounts } from './client'
import { LOGIN, PATH, SERVER, session, snapshotReply, storedReply } from './fixtures'

const run = (actions: LiveAccountsAction[], from: LiveAccountsState = initialLiveAccountsState()) => actions.reduce(liveAccountsReducer, from)

const PATH_B = 'D:\\Other\\terminal64.exe'
const main = session()
const other = session({ path: PATH_B, login: 777, server: 'Other-Real', env: 'Real' })
const MAIN_KEY = accountKey(PATH, LOGIN, SERVER)
const OTHER_KEY = accountKey(PATH_B, 777, 'Other-Real')
const EURO: AccountTarget = { key: accountKey(PATH, 5120342, SERVER), terminalPath: PATH, login: 5120342, server: SERVER }
const snap = (readAt = 1798356003022) => checkSnapshotReply(snapshotReply(main, readAt), main)

/** Two terminals, each signed in to its account, the first one active, with a snapshot and the stored list. */
function twoTerminals(): LiveAccountsState {
  return run([
    { type: 'connected', session: main, activate: true },
    { type: 'connected', session: other, activate: false },
    { type: 'listed', terminalKey: PATH.toLowerCase(), listing: checkStoredAccounts(storedReply(), PATH) },
    { type: 'snapshot', key: MAIN_KEY, snapshot: snap(), epoch: 0 },
  ])
}

describe('the accounts reducer', () => {
  it('keys accounts by lower-case path, login and server, as compact JSON', () => {
    expect(accountKey('C:\\MT5\\terminal64.exe', 12345, 'Demo-Server')).toBe('["c:\\\\mt5\\\\terminal64.exe",12345,"Demo-Server"]')
  })

  it('puts a connected account in place whole and activates it only when asked or when none is active', () => {
    let s = twoTerminals()
    expect([s.activeKey, s.accounts.length, s.terminals.map((t) => t.signedIn?.login)]).toEqual([MAIN_KEY, 2, [LOGIN, 777]])
    s = run([{ type: 'failed', key: MAIN_KEY, code: 'terminal_disconnected', epoch: 0 }], s)
    s = run([{ type: 'connected', session: main, activate: false }], s)
    expect(activeAccount(s)).toMatchObject({ snapshot: null, error: null, mismatch: null })
    expect(s.activeKey).toBe(MAIN_KEY)
    s = run([{ type: 'connected', session: other, activate: true }], s)
    expect(s.activeKey).toBe(OTHER_KEY)
  })

  it('reuses a known terminal under a new spelling and clears its failure once it connects', () => {
    let s = run([
      { type: 'terminalAdded', terminalPath: 'c:\\mt5\\terminal64.exe' },
      { type: 'restoreFailed', terminalPath: 'c:\\mt5\\terminal64.exe', code: 'terminal_init_failed' },
      { type: 'restoreFailed', terminalPath: PATH, code: 'connector_timeout' },
      { type: 'terminalAdded', terminalPath: PATH },
    ])
    expect(s.terminals.map((t) => t.terminalPath)).toEqual([PATH])
    expect(s.failures).toEqual([{ terminalPath: PATH, code: 'connector_timeout' }])
    s = run([{ type: 'connected', session: main, activate: false }], s)
    expect([s.failures, s.activeKey]).toEqual([[], MAIN_KEY])
  })

  it('marks a mismatch when the terminal reports another login, keeping the old session and snapshot', () => {
    const s = twoTerminals()
    const intruder = session({ login: 222 })
    const m = run([{ type: 'refreshed', key: MAIN_KEY, session: intruder, epoch: 0 }], s)
    const acc = activeAccount(m)!
    expect([accountStatus(acc), acc.mismatch, acc.session, acc.snapshot]).toEqual(['mismatch', { login: 222, server: SERVER }, main, s.accounts[0]!.snapshot])
    expect(m.terminals[0]!.signedIn).toEqual({ login: 222, server: SERVER })
    // No snapshot is taken while it lasts; the same login again clears it.
    expect(run([{ type: 'snapshot', key: MAIN_KEY, snapshot: snap(2e12), epoch: 0 }], m)).toBe(m)
    const back = run([{ type: 'refreshed', key: MAIN_KEY, session: session(), epoch: 0 }], m)
    expect(accountStatus(activeAccount(back)!)).toBe('connected')
  })

  it('keeps values on a failed pass and clears the error with the next snapshot', () => {
    const s = run([{ type: 'failed', key: MAIN_KEY, code: 'terminal_disconnected', epoch: 0 }], twoTerminals())
    const acc = activeAccount(s)!
    expect([accountStatus(acc), acc.snapshot?.balance]).toEqual(['error', 9761.01])
    expect(accountStatus(activeAccount(run([{ type: 'snapshot', key: MAIN_KEY, snapshot: snap(), epoch: 0 }], s))!)).toBe('connected')
  })

  it.each<[string, LiveAccountsAction]>([
    ['refreshed', { type: 'refreshed', key: MAIN_KEY, session: session({ login: 9 }), epoch: 0 }],
    ['snapshot', { type: 'snapshot', key: MAIN_KEY, snapshot: snap(2e12), epoch: 0 }],
    ['failed', { type: 'failed', key: MAIN_KEY, code: 'connector_failed', epoch: 0 }],
  ])('drops a %s result of an older epoch, and any while a switch runs', (_name, action) => {
    const switching = run([{ type: 'switchStarted', target: EURO }], twoTerminals())
    expect(switching.epoch).toBe(1)
    expect(run([action], switching)).toBe(switching)
    const after = run([{ type: 'switchFailed', target: EURO, code: 'switch_not_applied' }], switching)
    expect(run([action], after)).toBe(after)
    const fresh = twoTerminals()
    expect(run([action], fresh)).not.toBe(fresh)
  })

  it('runs one switch at a time and settles only the running one', () => {
    const s = twoTerminals()
    const started = run([{ type: 'switchStarted', target: EURO }], s)
    const otherTarget = { ...EURO, key: 'x', login: 1 }
    expect(run([{ type: 'switchStarted', target: otherTarget }], started)).toBe(started)
    expect(run([{ type: 'switched', target: otherTarget, session: main }], started)).toBe(started)
    expect(run([{ type: 'switchFailed', target: otherTarget, code: 'x' }], started)).toBe(started)
    // While it runs nothing can be made active or removed from under it.
    expect(run([{ type: 'activate', key: OTHER_KEY }], started)).toBe(started)
    expect(run([{ type: 'remove', key: EURO.key }], started)).toBe(started)
    expect(run([{ type: 'removeTerminal', terminalKey: PATH.toLowerCase() }], started)).toBe(started)

    const euro = session({ login: 5120342, currency: 'EUR' })
    const done = run([{ type: 'switched', target: EURO, session: euro }], started)
    expect([done.activeKey, done.switching, done.epoch, done.accounts.length]).toEqual([EURO.key, null, 1, 3])
    expect(done.terminals[0]!.signedIn).toEqual({ login: 5120342, server: SERVER })

    const failed = run([{ type: 'switchFailed', target: EURO, code: 'switch_unknown' }], started)
    expect([failed.activeKey, failed.switching, failed.switchFailure, failed.terminals[0]!.signedIn]).toEqual([
      MAIN_KEY,
      null,
      { target: EURO, code: 'switch_unknown' },
      null,
    ])
    expect(run([{ type: 'dismissSwitchError' }], failed).switchFailure).toBeNull()
    // The terminal no longer counts as signed in to the old account, so it cannot be made active.
    const movedAway = run([{ type: 'activate', key: OTHER_KEY }], failed)
    expect(run([{ type: 'activate', key: MAIN_KEY }], movedAway).activeKey).toBe(OTHER_KEY)
  })

  it('hands the active place to the first other signed-in account when the active one goes', () => {
    const s = twoTerminals()
    expect(run([{ type: 'remove', key: MAIN_KEY }], s).activeKey).toBe(OTHER_KEY)
    expect(run([{ type: 'remove', key: OTHER_KEY }], s).activeKey).toBe(MAIN_KEY)
    const gone = run([{ type: 'removeTerminal', terminalKey: PATH.toLowerCase() }], s)
    expect([gone.activeKey, gone.terminals.length, gone.accounts.length]).toEqual([OTHER_KEY, 1, 1])
    const elsewhere = run([{ type: 'refreshed', key: OTHER_KEY, session: session({ path: PATH_B, login: 1, server: 'Other-Real' }), epoch: 0 }], s)
    expect(run([{ type: 'remove', key: MAIN_KEY }], elsewhere).activeKey).toBeNull()
  })
})

describe('the selectors', () => {
  it('name the chart target by kind', () => {
    const s = twoTerminals()
    expect(chartTarget(s)).toEqual({ kind: 'ready', key: MAIN_KEY, epoch: 0 })
    expect(chartTarget(initialLiveAccountsState(true))).toEqual({ kind: 'busy' })
    expect(chartTarget(run([{ type: 'switchStarted', target: EURO }], s))).toEqual({ kind: 'busy' })
    expect(chartTarget(initialLiveAccountsState())).toEqual({ kind: 'none' })
    expect(chartTarget(run([{ type: 'refreshed', key: MAIN_KEY, session: session({ login: 2 }), epoch: 0 }], s))).toEqual({ kind: 'mismatch' })
  })

  it('list a terminal live accounts first, stored entries joining their row, signed-in rows on top', () => {
    const s = twoTerminals()
    const rows = accountRows(s, s.terminals[0]!)
    expect(rows.map((r) => [r.login, !!r.live, !!r.stored, r.signedIn])).toEqual([
      [LOGIN, true, true, true],
      [5120342, false, true, false],
      [80012345, false, true, false],
    ])
    expect(rows[2]!.key).toBe(accountKey(PATH, 80012345, 'KestrelMarkets-Live'))
    // Signed in to a stored account: that row moves up, the live one keeps its place after it.
    const moved = run([{ type: 'refreshed', key: MAIN_KEY, session: session({ login: 5120342 }), epoch: 0 }], s)
    expect(accountRows(moved, moved.terminals[0]!).map((r) => [r.login, r.signedIn])).toEqual([
      [5120342, true],
      [LOGIN, false],
      [80012345, false],
    ])
  })

  it.each([
    ['a stored account', EURO.key, EURO],
    ['the path spelt in upper case', JSON.stringify([PATH, 5120342, SERVER]), null],
    ['an unknown terminal', accountKey('E:\\terminal64.exe', 1, SERVER), null],
    ['spaced JSON', JSON.stringify([PATH.toLowerCase(), 5120342, SERVER], null, 1), null],
    ['login 0', accountKey(PATH, 0, SERVER), null],
    ['a server with a trailing blank', accountKey(PATH, 1, SERVER + ' '), null],
    ['four items', JSON.stringify([PATH.toLowerCase(), 1, SERVER, 4]), null],
    ['no JSON', 'x', null],
  ])('parseAccountKey of %s', (_name, key, expected) => {
    expect(parseAccountKey(twoTerminals(), key)).toEqual(expected)
  })
})
