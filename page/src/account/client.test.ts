import { installFakeShell, type FakeShell } from '../frame/fakeShell'
import {
  checkSessionReply,
  checkSnapshotReply,
  checkStoredAccounts,
  checkSwitchReply,
  discoverTerminal,
  pickTerminal,
  readAccountSnapshot,
  switchAccount,
} from './client'
import { errorCodeOf } from './errors'
import { LOGIN, PATH, SERVER, positionItem, session, sessionReply, snapshotReply, storedReply } from './fixtures'

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- replies are edited freely by the cases
type Json = Record<string, any>

/** The code a check throws, or "ok". */
function codeOf(run: () => unknown): string {
  try {
    run()
    return 'ok'
  } catch (e) {
    return errorCodeOf(e)
  }
}

function changed<T>(value: T, change: (v: Json) => void): T {
  const copy = structuredClone(value) as Json
  change(copy)
  return copy as T
}

describe('checkSessionReply', () => {
  const cases: Array<[string, (r: Json) => void, string]> = [
    ['a well-formed reply', () => {}, 'ok'],
    ['ok false', (r) => (r.ok = false), 'session_invalid'],
    ['no identity', (r) => delete r.identity, 'session_invalid'],
    ['a context that is an array', (r) => (r.accountContext = []), 'session_invalid'],
    ['the path echoed in another letter case', (r) => (r.identity.terminalPath = PATH.toLowerCase()), 'terminal_identity_mismatch'],
    ['login 0', (r) => (r.identity.login = 0), 'account_data_invalid'],
    ['login 2^53', (r) => (r.identity.login = 2 ** 53), 'account_data_invalid'],
    ['a blank company', (r) => (r.identity.company = '  '), 'account_data_invalid'],
    ['a server of 257 units', (r) => (r.identity.server = 'x'.repeat(257)), 'account_data_invalid'],
    ['a currency with a tab', (r) => (r.identity.currency = 'US\tD'), 'account_data_invalid'],
    ['demo true on a Real account', (r) => (r.identity.accountEnvironment = 'Real'), 'session_invalid'],
    ['an unknown environment', (r) => (r.identity.accountEnvironment = 'Contest'), 'session_invalid'],
    ['not connected', (r) => (r.identity.connectionStatus = 'connecting'), 'session_invalid'],
    ['trading allowed', (r) => (r.identity.tradingAllowed = true), 'session_invalid'],
    ['a negative margin', (r) => (r.identity.margin = -1), 'account_data_invalid'],
    ['equity as text', (r) => (r.identity.equity = '9826.5'), 'account_data_invalid'],
    ['read time 0', (r) => (r.readTimeMsc = 0), 'session_invalid'],
    ['a blank session id', (r) => (r.accountContext.sessionId = ''), 'session_invalid'],
    ['a context of another login', (r) => (r.accountContext.login = LOGIN + 1), 'session_invalid'],
    ['a context of another path', (r) => (r.accountContext.terminalPath = 'D:\\terminal64.exe'), 'session_invalid'],
    ['a permission word in capitals', (r) => (r.identity.terminalTradeAllowed = 'Allowed'), 'session_invalid'],
    // The first failing rule decides: the path before the figures.
    ['two faults at once', (r) => ((r.identity.terminalPath = 'x'), (r.identity.margin = -1)), 'terminal_identity_mismatch'],
  ]
  it.each(cases)('%s', (_name, change, code) => {
    expect(codeOf(() => checkSessionReply(changed(sessionReply(), change), PATH))).toBe(code)
  })

  it('keeps the path sent, the context exactly as received, and the figures', () => {
    const reply = sessionReply()
    const s = checkSessionReply(reply, PATH)
    expect(s.accountContext).toBe(reply.accountContext)
    expect(s.identity).toEqual({
      terminalPath: PATH,
      login: LOGIN,
      server: SERVER,
      company: 'Kestrel Markets Ltd',
      currency: 'USD',
      accountEnvironment: 'Demo',
      demo: true,
      balance: 9761.01,
      equity: 9826.5,
      margin: 554.5,
      marginFree: 9272,
      accountTradeAllowed: 'allowed',
      accountTradeExpert: 'allowed',
      terminalTradeAllowed: 'allowed',
    })
    expect(s.readTimeMsc).toBe(1798356002869)
  })
})

describe('checkSwitchReply', () => {
  const target = { terminalPath: PATH, login: 5120342, server: SERVER }
  const reply = () => ({ ...sessionReply({ login: 5120342 }), switched: true })
  it.each([
    ['a confirmed switch', () => {}, 'ok'],
    ['switched false with the right account', (r: Json) => (r.switched = false), 'ok'],
    ['switched missing', (r: Json) => delete r.switched, 'session_invalid'],
    ['a well-formed session of login 5120341', (r: Json) => ((r.identity.login = LOGIN), (r.accountContext.login = LOGIN)), 'switch_not_applied'],
    ['the right login on another server', (r: Json) => (r.identity.server = 'KestrelMarkets-Live'), 'switch_server_mismatch'],
    ['a broken session first', (r: Json) => ((r.identity.login = 'x'), (r.switched = 'yes')), 'account_data_invalid'],
  ] as Array<[string, (r: Json) => void, string]>)('%s', (_name, change, code) => {
    expect(codeOf(() => checkSwitchReply(changed(reply(), change), target))).toBe(code)
  })
})

describe('checkSnapshotReply', () => {
  const s = session()
  const cases: Array<[string, (r: Json) => void, string]> = [
    ['a well-formed snapshot', () => {}, 'ok'],
    ['a context without server', (r) => delete r.context.server, 'ok'],
    ['trading allowed', (r) => (r.tradingAllowed = true), 'snapshot_invalid'],
    ['no account', (r) => delete r.account, 'snapshot_invalid'],
    ['a context of another login', (r) => (r.context.login = 1), 'account_identity_mismatch'],
    ['a context of another server', (r) => (r.context.server = 'KestrelMarkets-Live'), 'account_identity_mismatch'],
    ['a context of the path in lower case', (r) => (r.context.terminalPath = PATH.toLowerCase()), 'account_identity_mismatch'],
    ['an infinite equity', (r) => (r.account.equity = Infinity), 'snapshot_invalid'],
    ['a negative margin', (r) => (r.account.margin = -0.01), 'snapshot_invalid'],
    ['another currency', (r) => (r.account.currency = 'EUR'), 'snapshot_invalid'],
    ['no permissions', (r) => (r.account.permissions = null), 'snapshot_invalid'],
    ['a read time with a fraction', (r) => (r.receiptTimeMsc = 1.5), 'snapshot_invalid'],
    ['an unknown permission word', (r) => (r.account.permissions.accountTradeExpert = 'maybe'), 'snapshot_invalid'],
    ['positions without items', (r) => (r.positions = {}), 'snapshot_invalid'],
    ['orders missing', (r) => delete r.activeOrders, 'snapshot_invalid'],
    ['a position of type 2', (r) => (r.positions.items[0].type = 2), 'snapshot_invalid'],
    ['a position with ticket 0', (r) => (r.positions.items[0].ticket = 0), 'snapshot_invalid'],
    ['a position with a blank symbol', (r) => (r.positions.items[0].symbol = ' '), 'snapshot_invalid'],
    ['a position with a negative volume', (r) => (r.positions.items[0].volume = -0.01), 'snapshot_invalid'],
    ['a position with no swap', (r) => delete r.positions.items[0].swap, 'snapshot_invalid'],
    ['a position opened at a negative time', (r) => (r.positions.items[0].time_msc = -1), 'snapshot_invalid'],
    ['a position that is null', (r) => (r.positions.items = [null]), 'snapshot_invalid'],
    ['an order of type 9', (r) => (r.activeOrders.items[0].type = 9), 'snapshot_invalid'],
    ['an order with a negative state', (r) => (r.activeOrders.items[0].state = -1), 'snapshot_invalid'],
    ['an order with a price as text', (r) => (r.activeOrders.items[0].price_open = '1.25'), 'snapshot_invalid'],
    ['an order without a setup time', (r) => delete r.activeOrders.items[0].time_setup_msc, 'snapshot_invalid'],
  ]
  it.each(cases)('%s', (_name, change, code) => {
    expect(codeOf(() => checkSnapshotReply(changed(snapshotReply(s), change), s))).toBe(code)
  })

  it('reads positions and orders into page records', () => {
    const snap = checkSnapshotReply(snapshotReply(s), s)
    expect(snap.account).toEqual({ terminalPath: PATH, login: LOGIN, server: SERVER })
    expect([snap.readAt, snap.positionsReadAt, snap.currency]).toEqual([1798356003022, 1798356003022, 'USD'])
    expect(snap.permissions.accountTradeExpert).toBe('denied')
    expect(snap.positions).toEqual([
      {
        ticket: 51200159,
        positionId: 51200159,
        updatedAt: 1798352402700,
        symbol: 'EURUSD',
        side: 'buy',
        volume: 0.1,
        openPrice: 1.06581,
        currentPrice: 1.06703,
        sl: 1.05302,
        tp: 1.08499,
        levelMoney: { sl: -127.9, tp: 191.8 },
        profit: 12.2,
        swap: 0,
        openedAt: 1798352402700,
      },
    ])
    expect(snap.orders).toEqual([
      { ticket: 51200163, symbol: 'GBPUSD', type: 2, volume: 0.1, price: 1.25492, currentPrice: 1.26239, sl: 1.2499, tp: 1.26495, state: 1, setupAt: 1798356002700 },
    ])
  })

  it('drops a malformed money-at-level field and keeps the position; optional ids only when valid', () => {
    const reply = snapshotReply(s)
    reply.positions.items = [
      { ...positionItem(), ticket: 1, levelMoney: { sl: 'x', tp: 1 } as never, levelMoneyBefore: { sl: 1.05, tp: 0, money: { sl: -90, tp: null } } } as never,
      { ...positionItem(), ticket: 2, identifier: 0, time_update_msc: 0, levelMoney: { sl: 1 } as never, levelMoneyBefore: { sl: 1, tp: 0, money: null } } as never,
    ]
    reply.positions.receiptTimeMsc = 0
    const snap = checkSnapshotReply(reply, s)
    const [first, second] = snap.positions
    expect(first!.levelMoney).toBeUndefined()
    expect(first!.levelMoneyBefore).toEqual({ sl: 1.05, tp: 0, money: { sl: -90, tp: null } })
    expect(second).not.toHaveProperty('levelMoney')
    expect(second).not.toHaveProperty('levelMoneyBefore')
    expect(second).not.toHaveProperty('positionId')
    expect(second).not.toHaveProperty('updatedAt')
    expect(snap).not.toHaveProperty('positionsReadAt')
  })
})

describe('checkStoredAccounts', () => {
  const entry = (login: number, server: string, lastSeenMsc: number | null = null) => ({ login, server, lastSeenMsc })
  const cases: Array<[string, (r: Json) => void, string]> = [
    ['a well-formed listing', () => {}, 'ok'],
    ['500 entries', (r) => (r.accounts = Array.from({ length: 500 }, (_, i) => entry(i + 1, SERVER))), 'ok'],
    ['one login on servers that differ in letter case', (r) => (r.accounts = [entry(5, 'Demo'), entry(5, 'demo')]), 'ok'],
    ['ok missing', (r) => delete r.ok, 'stored_accounts_invalid'],
    ['another terminal', (r) => (r.terminalPath = 'D:\\terminal64.exe'), 'account_identity_mismatch'],
    ['a source in capitals', (r) => (r.source = 'AppData'), 'stored_accounts_invalid'],
    ['501 entries', (r) => (r.accounts = Array.from({ length: 501 }, (_, i) => entry(i + 1, SERVER))), 'stored_accounts_invalid'],
    ['login 5 on Demo twice', (r) => (r.accounts = [entry(5, 'Demo', 1), entry(5, 'Demo', 2)]), 'stored_accounts_invalid'],
    ['a server with a trailing space', (r) => (r.accounts[0].server = SERVER + ' '), 'stored_accounts_invalid'],
    ['a server holding U+007F', (r) => (r.accounts[0].server = 'Demo\u007f'), 'stored_accounts_invalid'],
    ['a server of 129 units', (r) => (r.accounts[0].server = 'x'.repeat(129)), 'stored_accounts_invalid'],
    ['lastSeenMsc missing', (r) => delete r.accounts[0].lastSeenMsc, 'stored_accounts_invalid'],
    ['lastSeenMsc negative', (r) => (r.accounts[0].lastSeenMsc = -1), 'stored_accounts_invalid'],
    ['a login written as text', (r) => (r.accounts[0].login = '5120341'), 'stored_accounts_invalid'],
  ]
  it.each(cases)('%s', (_name, change, code) => {
    expect(codeOf(() => checkStoredAccounts(changed(storedReply(), change), PATH))).toBe(code)
  })
})

describe('the wrappers', () => {
  let fake: FakeShell
  afterEach(() => fake.uninstall())

  it('send the arguments the host reads and pass host codes through unchanged', async () => {
    const answers: Record<string, unknown> = {
      discover_mt5_terminal: sessionReply(),
      read_mt5_account_snapshot: snapshotReply(),
      pick_mt5_terminal: '',
    }
    fake = installFakeShell((cmd) => {
      if (cmd === 'switch_mt5_account') throw 'switch_in_progress'
      return answers[cmd]
    })
    const s = await discoverTerminal(PATH)
    await readAccountSnapshot(s, 1_700_000_000_999)
    expect(await pickTerminal()).toBeNull()
    const failure = await switchAccount({ terminalPath: PATH, login: 7, server: SERVER }).catch((e: unknown) => e)
    expect(failure).toBeInstanceOf(Error)
    expect(errorCodeOf(failure)).toBe('switch_in_progress')
    expect(fake.calls).toEqual([
      { cmd: 'discover_mt5_terminal', args: { terminalPath: PATH } },
      {
        cmd: 'read_mt5_account_snapshot',
        args: { context: s.accountContext, fromTimeSec: 1_700_000_000 - 86400, toTimeSec: 1_700_000_000, offset: 0, limit: 100, scope: 'current' },
      },
      { cmd: 'pick_mt5_terminal', args: {} },
      { cmd: 'switch_mt5_account', args: { terminalPath: PATH, login: 7, server: SERVER } },
    ])
  })

  it('reject a reply that fails its check with the check code', async () => {
    fake = installFakeShell(() => ({ ...sessionReply({ login: 5120342 }), switched: true }))
    const failure = await switchAccount({ terminalPath: PATH, login: 8, server: SERVER }).catch(errorCodeOf)
    expect(failure).toBe('switch_not_applied')
  })
})
