import { render, screen } from '@testing-library/react'
import { LocaleContext } from '../i18n/context'
import { makeLocale } from '../i18n/locale'
import { LIVE_ACCOUNT_TEXT } from './accountText'
import { TerminalError, connectionErrorText, errorCategory, errorCodeOf } from './errors'
import { accountFigures, autoTradingState, checkLevelImpact, orderTypeText, perUnitRefreshAllowed, priceDecimals, priceMovePercent, profitPerPriceUnit } from './figures'
import { checkSnapshotReply } from './client'
import { session, snapshotReply } from './fixtures'
import { InstallHint } from './InstallHint'
import { checkTerminalInput, normalizeTerminalInput, terminalKey } from './terminalInput'

describe('error codes', () => {
  it.each([
    ['switch_in_progress', 'switch_in_progress'],
    [new TerminalError('snapshot_invalid'), 'snapshot_invalid'],
    [new Error('terminal_init_failed'), 'terminal_init_failed'],
    [{ message: 'connector_timeout' }, 'connector_timeout'],
    ['', 'connector_failed'],
    [new Error(''), 'connector_failed'],
    [null, 'connector_failed'],
    [42, 'connector_failed'],
  ])('errorCodeOf(%o) is %s', (failure, code) => {
    expect(errorCodeOf(failure)).toBe(code)
  })

  it.each([
    ['terminal_path_empty', 'empty'],
    ['terminal_path_invalid', 'notTerminal'],
    ['A valid absolute terminal path is required.', 'notTerminal'],
    ['The selected file must be terminal64.exe.', 'notTerminal'],
    ['mt5_package_missing', 'python'],
    ['connector_start_failed', 'python'],
    ['terminal_info_unavailable', 'initFailed'],
    ['terminal_disconnected', 'disconnected'],
    ['terminal_identity_mismatch', 'otherTerminal'],
    ['session_identity_missing', 'accountUnreadable'],
    ['session_invalid', 'accountUnreadable'],
    ['account_context_stale', 'accountChanged'],
    ['account_login_mismatch', 'accountChanged'],
    ['connector_timeout', 'timeout'],
    ['connector_failed', 'failed'],
    ['toString', 'failed'],
    ['the selected file', 'failed'],
  ])('%s falls in %s', (code, category) => {
    expect(errorCategory(code)).toBe(category)
  })

  it('gives the two switch texts before the categories', () => {
    const en = LIVE_ACCOUNT_TEXT.en
    expect(connectionErrorText('switch_in_progress', en)).toBe('Another account switch is still running. Wait until it finishes.')
    expect(connectionErrorText('too_many_terminals', en)).toBe('Up to 10 terminals can be connected.')
    expect(connectionErrorText('terminal_init_failed', en)).toBe(
      "The terminal didn't start or didn't answer. Open MT5, wait until it has loaded, then try again.",
    )
  })

  it('follows a python-category text with the install command, left to right, and nothing else with it', () => {
    const { container, rerender } = render(
      <LocaleContext.Provider value={makeLocale('ar')}>
        <InstallHint code="missing_python_interpreter" />
      </LocaleContext.Provider>,
    )
    expect(container.textContent).toBe('أمر التثبيت: py -3.11 -m pip install MetaTrader5')
    expect(screen.getByText('py -3.11 -m pip install MetaTrader5').tagName).toBe('CODE')
    expect(screen.getByText('py -3.11 -m pip install MetaTrader5').getAttribute('dir')).toBe('ltr')
    rerender(<InstallHint code="terminal_init_failed" />)
    expect(container.textContent).toBe('')
  })
})

describe('the terminal path typed', () => {
  it.each([
    ['C:\\MT5\\terminal64.exe', null],
    ['d:/mt5/TERMINAL64.EXE', null],
    ['\\\\server\\mt5\\terminal64.exe', null],
    ['/home/trader/.wine/drive_c/MT5/terminal64.exe', null],
    ['/opt/mt5/Terminal64.Exe', null],
    ['', 'empty'],
    ['terminal64.exe', 'not-terminal'],
    ['mt5/terminal64.exe', 'not-terminal'],
    ['C:\\mt5\\terminal64.exe.bak', 'not-terminal'],
    ['C:\\mt5\\terminal.exe', 'not-terminal'],
    ['C:terminal64.exe', 'not-terminal'],
    ['\\\\\\mt5\\terminal64.exe', 'not-terminal'],
    ['C:\\mt5\nx\\terminal64.exe', 'not-terminal'],
    ['/opt/mt5/terminal64.exe ', 'not-terminal'],
  ])('checkTerminalInput(%j) is %s', (path, problem) => {
    expect(checkTerminalInput(path)).toBe(problem)
  })

  it('loses its blanks and one pair of quotes; the key is the lower case', () => {
    expect(normalizeTerminalInput('  "C:\\MT5\\terminal64.exe"  ')).toBe('C:\\MT5\\terminal64.exe')
    expect(normalizeTerminalInput('"" /opt/terminal64.exe ""')).toBe('" /opt/terminal64.exe "')
    expect(normalizeTerminalInput('" "')).toBe('')
    expect(terminalKey('C:\\MT5\\Terminal64.EXE')).toBe('c:\\mt5\\terminal64.exe')
  })
})

describe('figures', () => {
  const s = session()
  const snap = (readAt: number) => checkSnapshotReply(snapshotReply(s, readAt), s)

  it('take the snapshot unless it was read before the session', () => {
    const fresh = accountFigures(s, snap(s.readTimeMsc))
    expect(fresh).toEqual({
      balance: 9761.01,
      equity: 9826.5,
      margin: 554.5,
      freeMargin: 9272,
      floating: 9826.5 - 9761.01,
      marginLevel: (9826.5 / 554.5) * 100,
      currency: 'USD',
      permissions: { accountTradeAllowed: 'allowed', accountTradeExpert: 'denied', terminalTradeAllowed: 'allowed' },
      readAt: s.readTimeMsc,
    })
    const old = accountFigures(s, snap(s.readTimeMsc - 1))
    expect([old.readAt, old.freeMargin, old.permissions.accountTradeExpert]).toEqual([s.readTimeMsc, 9272, 'allowed'])
    expect(accountFigures(s, null).readAt).toBe(s.readTimeMsc)
    const noMargin = { ...s, identity: { ...s.identity, margin: 0 } }
    expect(accountFigures(noMargin, null).marginLevel).toBeNull()
  })

  it.each([
    ['allowed', 'allowed', 'allowed', 'allowed'],
    ['denied', 'allowed', 'denied', 'allowed'],
    ['allowed', 'denied', 'denied', 'allowed'],
    ['unknown', 'allowed', 'unknown', 'denied'],
    ['unknown', 'denied', 'denied', 'allowed'],
  ] as const)('auto trading with terminal %s and expert %s is %s (account %s not looked at)', (terminal, expert, result, account) => {
    expect(autoTradingState({ terminalTradeAllowed: terminal, accountTradeExpert: expert, accountTradeAllowed: account })).toBe(result)
  })

  it('counts price decimals from the shortest forms, skipping exponents, at most 6', () => {
    expect(priceDecimals(1.2345, 1e-7, 2)).toBe(4)
    expect(priceDecimals(2, 100)).toBe(0)
    expect(priceDecimals(0.123456789)).toBe(6)
    expect(priceDecimals()).toBe(0)
  })

  it.each([
    ['buy up', 'buy', 1.1, 1.2, 50, 500],
    ['sell down', 'sell', 1.2, 1.1, 50, 500],
    ['no move', 'buy', 1.1, 1.1, 50, null],
    ['profit below 0.05', 'buy', 1.1, 1.2, 0.04, null],
    ['a loss on a rising buy', 'buy', 1.1, 1.2, -50, null],
    ['no profit figure', 'buy', 1.1, 1.2, NaN, null],
  ] as const)('profit per price unit: %s', (_name, side, openPrice, currentPrice, profit, expected) => {
    const result = profitPerPriceUnit({ side, openPrice, currentPrice, profit })
    if (expected === null) expect(result).toBeNull()
    else expect(result).toBeCloseTo(expected, 6)
  })

  it('replaces a per-unit value only from a large enough profit; moves in percent', () => {
    expect([perUnitRefreshAllowed(0.1, null), perUnitRefreshAllowed(0.4, 2), perUnitRefreshAllowed(0.5, 2), perUnitRefreshAllowed(0.3, 0.3)]).toEqual([
      true,
      false,
      true,
      true,
    ])
    expect(priceMovePercent({ side: 'buy', openPrice: 100, currentPrice: 101 })).toBeCloseTo(1)
    expect(priceMovePercent({ side: 'sell', openPrice: 100, currentPrice: 101 })).toBeCloseTo(-1)
    expect(priceMovePercent({ side: 'buy', openPrice: 0, currentPrice: 101 })).toBe(0)
  })

  it('checks money-at-level impacts and names order types', () => {
    const money = { sl: -25, tp: null }
    expect(checkLevelImpact({ currency: 'USD.m', before: money, after: { sl: -30, tp: 12 } })).toEqual({
      currency: 'USD.m',
      before: money,
      after: { sl: -30, tp: 12 },
    })
    expect(checkLevelImpact({ currency: 'US D', before: money, after: money })).toBeUndefined()
    expect(checkLevelImpact({ currency: 'USD', before: money, after: { sl: -30 } })).toBeUndefined()
    expect([0, 1, 2, 3, 4, 5, 6, 7, 8, 42].map((t) => orderTypeText(t))).toEqual([
      'Buy',
      'Sell',
      'Buy Limit',
      'Sell Limit',
      'Buy Stop',
      'Sell Stop',
      'Buy Stop Limit',
      'Sell Stop Limit',
      'Close By',
      'Close By',
    ])
    expect(orderTypeText(6, 'ru')).toBe('Стоп-лимит на покупку')
  })
})
