// The live Account screen: connect terminals, see every account found in them, make one active,
// switch a terminal to a stored account and remove terminals or accounts.
import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { EM_DASH } from '../i18n/locale'
import { MAIN_WINDOW_LABEL, currentWindowLabel } from '../frame/host'
import { Box, Chip, KeyValue, PageHead, SrOnly, StateMessage, WarningIcon } from '../frame/kit'
import { LocalDataDisclosure } from '../settings/LocalDataDisclosure'
import { ACCOUNT_SCREEN_TEXT } from './accountScreenText'
import { LIVE_ACCOUNT_TEXT } from './accountText'
import { accountLabel, accountRows, activeAccount, rowSwatch, type AccountRow, type LiveAccount, type LiveAccountsState, type LiveTerminal } from './accountsState'
import { pickTerminal } from './client'
import { ConnectCard } from './ConnectCard'
import { connectionErrorText, errorCodeOf } from './errors'
import { accountFigures, autoTradingState } from './figures'
import { InstallHint } from './InstallHint'
import { EnvironmentChip, MismatchNote, RealAccountNote, RowStatusChip, SwitchNote } from './notes'
import { terminalKey } from './terminalInput'
import type { LiveAccounts } from './useLiveAccounts'
import './account.css'

export interface AccountScreenProps {
  titleId: string
  live: LiveAccounts
}

type ConnectMessage = { ok: true; label: string } | { ok: false; code: string } | null

const LAST_READ_TIME: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit', second: '2-digit', hourCycle: 'h23' }
const LAST_USED_TIME: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }

/** A failed call as the user reads it: its category text, then the install command where it helps. */
export function ErrorText({ code }: { code: string }) {
  const live = useDictionary(LIVE_ACCOUNT_TEXT)
  return (
    <>
      <span>{connectionErrorText(code, live)}</span>
      <InstallHint code={code} />
    </>
  )
}

export function AccountHeader({ titleId, chip }: { titleId: string; chip: ReactNode }) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  return <PageHead titleId={titleId} kicker={t.kicker} title={t.title} actions={chip} />
}

export function AccountScreen({ titleId, live }: AccountScreenProps) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  const liveText = useDictionary(LIVE_ACCOUNT_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const { state } = live
  const active = activeAccount(state)
  const rows = state.terminals.flatMap((terminal) => accountRows(state, terminal))
  let index = 0
  return (
    <div className="kvd-page kvd-account-screen">
      <AccountHeader titleId={titleId} chip={<Chip kind="live">{t.liveChip}</Chip>} />
      <Box title={t.tradingAccounts}>
        <LiveConnect live={live} />
      </Box>
      {state.failures.map((f) => (
        <div key={terminalKey(f.terminalPath)} className="kvd-note is-warning kvd-terminal-failure" role="alert">
          <WarningIcon />
          <div className="kvd-note-body">
            <p className="kvd-path" dir="ltr" title={f.terminalPath}>
              {f.terminalPath}
            </p>
            <ErrorText code={f.code} />
          </div>
          <div className="kvd-note-actions">
            <button type="button" className="kvd-button" onClick={() => void live.retry(f.terminalPath)}>
              {common.ui.retry}
            </button>
            <button
              type="button"
              className="kvd-button"
              aria-label={t.removeTerminalLabel(f.terminalPath)}
              onClick={() => live.removeTerminal(terminalKey(f.terminalPath))}
            >
              {t.removeTerminal}
            </button>
          </div>
        </div>
      ))}
      {active?.session.identity.accountEnvironment === 'Real' ? <RealAccountNote label={accountLabel(active.session.identity)} title /> : null}
      <MismatchNote account={active} />
      <SwitchNote accounts={live} />
      <Box title={t.accounts} count={rows.length} note={t.accountsNote} className="kvd-account-list">
        {state.terminals.length === 0 ? (
          <StateMessage tone="empty" title={state.restoring ? liveText.connecting : t.noTerminal} body={t.noTerminalBody} />
        ) : (
          state.terminals.map((terminal) => {
            const first = index
            index += accountRows(state, terminal).length
            return <TerminalSection key={terminal.key} live={live} terminal={terminal} firstIndex={first} />
          })
        )}
      </Box>
      <p className="kvd-account-closing">{t.closing}</p>
      {currentWindowLabel() === MAIN_WINDOW_LABEL ? (
        <footer className="kvd-account-foot">
          <hr className="kvd-divider" />
          <LocalDataDisclosure />
        </footer>
      ) : null}
    </div>
  )
}

function LiveConnect({ live }: { live: LiveAccounts }) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  const liveText = useDictionary(LIVE_ACCOUNT_TEXT)
  const loc = useLocale()
  const [path, setPath] = useState('')
  const [busy, setBusy] = useState(false)
  const [picking, setPicking] = useState(false)
  const [message, setMessage] = useState<ConnectMessage>(null)
  const mounted = useRef(true)
  useEffect(() => {
    mounted.current = true
    return () => {
      mounted.current = false
    }
  }, [])

  const connect = async (text: string) => {
    setBusy(true)
    try {
      const session = await live.connect(text)
      if (!mounted.current) return
      setMessage({ ok: true, label: accountLabel(session.identity) })
      setPath('')
    } catch (e) {
      if (mounted.current) setMessage({ ok: false, code: errorCodeOf(e) })
    } finally {
      if (mounted.current) setBusy(false)
    }
  }

  const browse = async () => {
    setPicking(true)
    let chosen: string | null = null
    try {
      chosen = await pickTerminal()
    } catch (e) {
      if (mounted.current) setMessage({ ok: false, code: errorCodeOf(e) })
    } finally {
      if (mounted.current) setPicking(false)
    }
    if (chosen !== null && mounted.current) {
      setPath(chosen)
      await connect(chosen)
    }
  }

  const account = activeAccount(live.state)
  const permissions = account && !account.mismatch ? accountFigures(account.session, account.snapshot).permissions : null
  const text: ReactNode = busy ? (
    liveText.connecting
  ) : message === null ? (
    t.intro
  ) : message.ok ? (
    t.connected(loc.ltr(message.label))
  ) : (
    <ErrorText code={message.code} />
  )
  return (
    <ConnectCard
      path={path}
      onPath={setPath}
      onConnect={() => void connect(path)}
      onBrowse={() => void browse()}
      busy={busy || picking}
      trading={permissions?.accountTradeAllowed ?? 'unknown'}
      algo={permissions ? autoTradingState(permissions) : 'unknown'}
      message={<div className={message && !message.ok && !busy ? 'is-error' : undefined}>{text}</div>}
    />
  )
}

function TerminalSection({ live, terminal, firstIndex }: { live: LiveAccounts; terminal: LiveTerminal; firstIndex: number }) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  const { state } = live
  const rows = accountRows(state, terminal)
  const switchingHere = !!state.switching && terminalKey(state.switching.terminalPath) === terminal.key
  return (
    <section className="kvd-terminal" aria-label={terminal.terminalPath}>
      <header className="kvd-terminal-head">
        <span className="kvd-path" dir="ltr" title={terminal.terminalPath}>
          {terminal.terminalPath}
        </span>
        <button
          type="button"
          className="kvd-button"
          disabled={switchingHere}
          aria-label={t.removeTerminalLabel(terminal.terminalPath)}
          onClick={() => live.removeTerminal(terminal.key)}
        >
          {t.removeTerminal}
        </button>
      </header>
      {terminal.listError !== null ? (
        <div className="kvd-note is-warning" role="alert">
          <WarningIcon />
          <div className="kvd-note-body">
            <p>{t.listFailed}</p>
            <ErrorText code={terminal.listError} />
          </div>
        </div>
      ) : null}
      {rows.length > 0 ? (
        <ul className="kvd-account-rows">
          {rows.map((row, i) => (
            <AccountRowItem key={row.key} live={live} row={row} index={firstIndex + i} />
          ))}
        </ul>
      ) : null}
    </section>
  )
}

function AccountRowItem({ live, row, index }: { live: LiveAccounts; row: AccountRow; index: number }) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  const loc = useLocale()
  const { state } = live
  const label = loc.ltr(accountLabel(row))
  const isActive = row.key === state.activeKey
  const isTarget = state.switching?.key === row.key
  const account = row.live
  return (
    <li className="kvd-account-row">
      <div className="kvd-account-row-head">
        <span className="kvd-swatch" style={{ '--swatch': rowSwatch(index) } as CSSProperties} aria-hidden="true" />
        <b dir="ltr">{'#' + row.login}</b>
        <EnvironmentChip row={row} />
        <RowStatusChip state={state} row={row} />
        <div className="kvd-account-row-actions">
          {account && !isActive ? (
            <button type="button" className="kvd-button" disabled={isTarget} aria-label={t.removeLabel(label)} onClick={() => live.remove(row.key)}>
              {t.remove}
            </button>
          ) : null}
          <ActivationButton state={state} row={row} label={label} onActivate={live.activate} />
        </div>
      </div>
      <div className="kvd-account-fields">
        <KeyValue label={t.field.server} value={<Ltr text={row.server} />} />
        {account ? (
          <LiveFields account={account} />
        ) : (
          <>
            <KeyValue
              label={t.field.lastUsed}
              value={row.stored?.lastSeenMsc != null ? loc.date(row.stored.lastSeenMsc, LAST_USED_TIME) : EM_DASH}
            />
            <KeyValue label={t.field.terminal} value={<Ltr text={row.terminalPath} />} />
          </>
        )}
      </div>
      {account ? null : <p className="kvd-account-stored-note">{t.storedNote}</p>}
    </li>
  )
}

/** A left-to-right value with its whole text as tooltip, where a narrow column may cut it. */
function Ltr({ text }: { text: string }) {
  return (
    <span className="kvd-ltr" dir="ltr" title={text}>
      {text}
    </span>
  )
}

/** Money in the account's own currency; "Unavailable" while the terminal reports another account. */
function LiveFields({ account }: { account: LiveAccount }) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const id = account.session.identity
  const figures = accountFigures(account.session, account.snapshot)
  const mismatch = !!account.mismatch
  const unavailable = <span className="kvd-unavailable">{common.ui.unavailable}</span>
  const money = (value: number) => (mismatch ? unavailable : loc.money(value, figures.currency))
  return (
    <>
      <KeyValue label={t.field.broker} value={<Ltr text={id.company} />} />
      <KeyValue label={t.field.currency} value={<Ltr text={id.currency} />} />
      <KeyValue label={t.field.marginLevel} value={mismatch ? unavailable : loc.marginLevel(figures.marginLevel)} />
      <KeyValue label={t.field.terminal} value={<Ltr text={account.terminalPath} />} />
      <KeyValue label={t.field.balance} value={money(figures.balance)} />
      <KeyValue label={t.field.equity} value={money(figures.equity)} />
      <KeyValue label={t.field.freeMargin} value={money(figures.freeMargin)} />
      <KeyValue label={t.field.lastRead} value={loc.date(figures.readAt, LAST_READ_TIME)} />
    </>
  )
}

function ActivationButton({
  state,
  row,
  label,
  onActivate,
}: {
  state: LiveAccountsState
  row: AccountRow
  label: string
  onActivate: (key: string) => void
}) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  const liveText = useDictionary(LIVE_ACCOUNT_TEXT)
  const isActive = row.key === state.activeKey
  const isTarget = state.switching?.key === row.key
  if (isActive) {
    return (
      <button type="button" className="kvd-button is-active" disabled aria-label={t.activeLabel(label)}>
        {t.active}
      </button>
    )
  }
  if (isTarget) {
    return (
      <button type="button" className="kvd-button" disabled>
        {liveText.switching}
        {' '}
        <SrOnly>{label}</SrOnly>
      </button>
    )
  }
  return (
    <button type="button" className="kvd-button" disabled={!!state.switching} aria-label={t.makeActiveLabel(label)} onClick={() => onActivate(row.key)}>
      {t.makeActive}
    </button>
  )
}
