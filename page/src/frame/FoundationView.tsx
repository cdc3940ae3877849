// The start view: brand, language and, outside the host, the built-in sample account.
import { useMemo, useState, type CSSProperties } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { LocaleContext, useDictionary, useLocale } from '../i18n/context'
import { LANGUAGES, type LanguageCode } from '../i18n/languages'
import { makeLocale } from '../i18n/locale'
import { FOUNDATION_TEXT } from './foundationText'
import { Box, Chip, Field, Kpi, SegmentedControl, Select, SnapshotLine, StateMessage, accountSwatch, toneOf } from './kit'
import {
  DEFAULT_SAMPLE_ACCOUNT,
  SAMPLE_ACCOUNTS,
  SAMPLE_TIME,
  SAMPLE_USER,
  sampleSnapshotOf,
  type SamplePosition,
} from './sampleData'

export const PRODUCT_NAME = 'Kestrelvane v1'

export function FoundationView({ live, windowLabel }: { live: boolean; windowLabel: string }) {
  const [language, setLanguage] = useState<LanguageCode>('en')
  const locale = makeLocale(language)
  return (
    <LocaleContext.Provider value={locale}>
      <div className="kvd kvd-start" dir={locale.dir} lang={locale.tag} data-theme="dark">
        <div className="kvd-start-card">
          <header className="kvd-start-head">
            <Brand />
            <LanguageField language={language} onChange={setLanguage} />
          </header>
          {live ? <LiveNote windowLabel={windowLabel} /> : <SampleAccountView />}
        </div>
      </div>
    </LocaleContext.Provider>
  )
}

function Brand() {
  return (
    <div className="kvd-brand" dir="ltr">
      <img className="kvd-brand-logo" src="/brand/kv-logo.png" width={36} height={36} alt="" />
      <span className="kvd-brand-text">
        <span className="kvd-brand-name" translate="no" lang="en">
          {PRODUCT_NAME}
        </span>
        <span className="kvd-brand-user" translate="no">
          {SAMPLE_USER}
        </span>
      </span>
    </div>
  )
}

function LanguageField({ language, onChange }: { language: LanguageCode; onChange: (code: LanguageCode) => void }) {
  const t = useDictionary(FOUNDATION_TEXT)
  const options = useMemo(() => LANGUAGES.map((l) => ({ value: l.code, label: l.nativeName })), [])
  return (
    <Field label={t.language}>
      {({ id, describedBy }) => (
        <Select id={id} value={language} options={options} onChange={onChange} describedBy={describedBy} />
      )}
    </Field>
  )
}

function LiveNote({ windowLabel }: { windowLabel: string }) {
  const t = useDictionary(FOUNDATION_TEXT)
  return (
    <p className="kvd-start-intro">
      {t.liveIntro}{' '}
      <span>
        {t.window}: <span dir="ltr">{windowLabel}</span>
      </span>
    </p>
  )
}

function SampleAccountView() {
  const t = useDictionary(FOUNDATION_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const [accountId, setAccountId] = useState(DEFAULT_SAMPLE_ACCOUNT)
  const snapshot = sampleSnapshotOf(accountId)
  const { account, summary } = snapshot
  const money = (v: number) => loc.money(v, account.currency)
  const accountOptions = SAMPLE_ACCOUNTS.map((a) => ({
    value: a.id,
    label: a.name + ' · ' + common.environmentShort[a.environment] + ' · ' + a.currency,
  }))
  return (
    <>
      <p className="kvd-start-intro">
        <Chip kind="mock">{common.mockData}</Chip> {t.sampleIntro}
      </p>
      <SegmentedControl value={accountId} options={accountOptions} onChange={setAccountId} label={t.account} />
      <div className="kvd-identity" dir="ltr" title={account.terminalPath}>
        <span className="kvd-swatch" style={{ '--swatch': accountSwatch(account.id) } as CSSProperties} aria-hidden="true" />
        <b>{account.server}</b>
        {' · #' + account.login + ' · ' + account.broker + ' · ' + account.terminalPath}
      </div>
      <div className="kvd-chips">
        <Chip kind={account.environment === 'real' ? 'real' : 'demo'}>{common.environment[account.environment]}</Chip>
        <Chip dot={account.connection === 'connected' ? 'up' : account.connection === 'disconnected' ? 'down' : 'neutral'}>
          {common.connection[account.connection]}
        </Chip>
      </div>
      <div className="kvd-kpis">
        <Kpi label={t.balance} value={money(summary.balance)} sub={t.freeMargin + ' ' + money(summary.freeMargin)} />
        <Kpi label={t.equity} value={money(summary.equity)} highlight />
        <Kpi
          label={t.floating}
          value={loc.signedMoney(summary.floating, account.currency)}
          tone={toneOf(summary.floating)}
          sub={loc.signedPct((summary.floating / summary.balance) * 100)}
          subTone={toneOf(summary.floating)}
        />
        <Kpi label={t.marginLevel} value={loc.marginLevel(summary.marginLevel)} sub={money(summary.margin)} />
      </div>
      <SnapshotLine status="ready" at={SAMPLE_TIME} loadingText={common.ui.reading} />
      <Box title={t.positions} count={snapshot.positions.length} note={t.positionsNote}>
        {snapshot.positions.length === 0 ? (
          <StateMessage tone="empty" title={t.positions} body={t.noPositions} />
        ) : (
          <ul className="kvd-positions">
            {snapshot.positions.map((p) => (
              <PositionRow key={p.id} position={p} currency={account.currency} />
            ))}
          </ul>
        )}
      </Box>
    </>
  )
}

function PositionRow({ position: p, currency }: { position: SamplePosition; currency: string }) {
  const t = useDictionary(FOUNDATION_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const digits = p.instrument.digits
  return (
    <li className="kvd-position">
      <Chip kind={p.side}>{common.side[p.side]}</Chip>
      <span className="kvd-position-symbol" dir="ltr">
        {p.symbol}
      </span>
      <span className="kvd-position-volume">{t.lots(p.volume, loc.fixed(p.volume, 2))}</span>
      <span className="kvd-position-prices">
        {loc.fixed(p.openPrice, digits)} {common.arrow} {loc.fixed(p.currentPrice, digits)}
      </span>
      <span className={'kvd-position-pl kvd-t-' + toneOf(p.pl)}>{loc.signedMoney(p.pl, currency)}</span>
    </li>
  )
}
