// The Account screen outside the host: the connect card answers for the three sample terminals,
// and in preview mode the chosen account can be shown in each of its states.
import { useState, type CSSProperties } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { Box, Chip, KeyValue, PreviewSwitcher, StateMessage, WarningIcon, accountSwatch, type Tone } from '../frame/kit'
import { SAMPLE_ACCOUNTS, sampleAccount, type SampleAccount } from '../frame/sampleData'
import { AccountHeader } from './AccountScreen'
import { ACCOUNT_SCREEN_TEXT } from './accountScreenText'
import { LIVE_ACCOUNT_TEXT } from './accountText'
import { ConnectCard } from './ConnectCard'
import {
  SAMPLE_SCENARIOS,
  mismatchedLogin,
  sampleAccountState,
  sampleConnect,
  samplePermissions,
  type SampleAccountState,
  type SampleConnectResult,
  type SampleScenario,
} from './sampleConnect'
import './account.css'

export interface SampleAccountScreenProps {
  titleId: string
  accountId: string
  onAccount: (id: string) => void
}

const STATE_TONE: Readonly<Record<SampleAccountState, Tone>> = {
  connected: 'up',
  disconnected: 'down',
  mismatch: 'warn',
  loading: 'neutral',
  unavailable: 'neutral',
}

export function SampleAccountScreen({ titleId, accountId, onAccount }: SampleAccountScreenProps) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const live = useDictionary(LIVE_ACCOUNT_TEXT)
  const loc = useLocale()
  const [path, setPath] = useState('')
  const [result, setResult] = useState<SampleConnectResult | null>(null)
  const [scenario, setScenario] = useState<SampleScenario>('sample')
  const chosen = sampleAccount(accountId)
  const connectedId = result?.kind === 'connected' ? result.accountId : null
  const permissions = samplePermissions(SAMPLE_ACCOUNTS, connectedId)

  const message = (() => {
    if (result === null) return t.intro
    switch (result.kind) {
      case 'empty':
        return live.category.empty
      case 'notTerminal':
        return t.sample.notTerminal
      case 'noAnswer':
        return t.sample.noAnswer
      case 'connected': {
        const a = sampleAccount(result.accountId)
        const text = t.sample.connected(a.name, loc.ltr('#' + a.login), loc.ltr(a.server))
        return text + (a.id === accountId ? t.sample.isActive : t.sample.makeItActive)
      }
    }
  })()
  const failed = result !== null && result.kind !== 'connected'

  const stateMessage = (a: SampleAccount, s: SampleAccountState): string => {
    switch (s) {
      case 'connected':
        return t.sample.message.connected(loc.ltr(String(a.login)), loc.ltr(a.server))
      case 'mismatch': {
        const other = mismatchedLogin(SAMPLE_ACCOUNTS, a.id)
        return t.sample.message.mismatch(loc.ltr(String(a.login)), loc.ltr(String(other.login)), loc.ltr(other.server))
      }
      default:
        return t.sample.message[s]
    }
  }
  const chosenState = sampleAccountState(chosen, true, scenario)

  return (
    <div className="kvd-page kvd-account-screen is-sample">
      <AccountHeader titleId={titleId} chip={<Chip kind="mock">{common.mockData}</Chip>} />
      <Box title={t.tradingAccounts}>
        <ConnectCard
          path={path}
          onPath={setPath}
          onConnect={() => setResult(sampleConnect(path, SAMPLE_ACCOUNTS))}
          busy={false}
          trading={permissions.trading}
          algo={permissions.algo}
          message={<div className={failed ? 'is-error' : undefined}>{message}</div>}
        />
      </Box>
      <PreviewSwitcher
        value={scenario}
        options={SAMPLE_SCENARIOS.map((s) => ({ value: s, label: t.sample.scenario[s] }))}
        onChange={setScenario}
      />
      {scenario === 'noTerminal' ? (
        <Box title={t.accounts} count={0} note={t.accountsNote} className="kvd-account-list">
          <StateMessage tone="empty" title={t.noTerminal} body={t.noTerminalBody} />
        </Box>
      ) : (
        <>
          {chosen.environment === 'real' ? (
            <p className="kvd-note is-warning kvd-real-note">
              <WarningIcon />
              <span>
                <b>{t.realTitle} </b>
                {t.sample.realBody(chosen.name)}
              </span>
            </p>
          ) : null}
          {chosenState !== 'connected' ? (
            <p className="kvd-note is-warning kvd-sample-state-note" role="status">
              <WarningIcon />
              <span>
                <b>{chosen.name}</b> {stateMessage(chosen, chosenState)}
              </span>
            </p>
          ) : null}
          <Box title={t.accounts} count={SAMPLE_ACCOUNTS.length} note={t.sample.accountsNote} className="kvd-account-list">
            <ul className="kvd-account-rows">
              {SAMPLE_ACCOUNTS.map((a) => {
                const state = sampleAccountState(a, a.id === accountId, scenario)
                const isActive = a.id === accountId
                const balance =
                  state === 'loading' ? (
                    common.ui.reading
                  ) : state === 'unavailable' || state === 'mismatch' ? (
                    <span className="kvd-unavailable">{common.ui.unavailable}</span>
                  ) : (
                    loc.money(a.balance, a.currency) + (state === 'disconnected' ? t.sample.lastSnapshot : '')
                  )
                return (
                  <li key={a.id} className="kvd-account-row">
                    <div className="kvd-account-row-head">
                      <span className="kvd-swatch" style={{ '--swatch': accountSwatch(a.id) } as CSSProperties} aria-hidden="true" />
                      <b>{a.name}</b>
                      <Chip kind={a.environment === 'real' ? 'real' : undefined}>{common.environmentShort[a.environment]}</Chip>
                      <span title={stateMessage(a, state)}>
                        <Chip dot={STATE_TONE[state]}>{t.sample.status[state]}</Chip>
                      </span>
                      <div className="kvd-account-row-actions">
                        <button
                          type="button"
                          className={isActive ? 'kvd-button is-active' : 'kvd-button'}
                          disabled={isActive}
                          aria-label={isActive ? t.activeLabel(a.name) : t.makeActiveLabel(a.name)}
                          onClick={() => onAccount(a.id)}
                        >
                          {isActive ? t.active : t.makeActive}
                        </button>
                      </div>
                    </div>
                    <div className="kvd-account-fields">
                      <KeyValue label={t.field.login} value={<span dir="ltr">{'#' + a.login}</span>} />
                      <KeyValue label={t.field.server} value={<span dir="ltr">{a.server}</span>} />
                      <KeyValue label={t.field.broker} value={<span dir="ltr">{a.broker}</span>} />
                      <KeyValue label={t.field.currency} value={<span dir="ltr">{a.currency}</span>} />
                      <KeyValue label={t.field.balance} value={balance} />
                    </div>
                  </li>
                )
              })}
            </ul>
          </Box>
        </>
      )}
    </div>
  )
}
