// The sample page's trade drawer: a sample trade's result, details and its sample journal texts
// in the current language.
import { useRef } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { DrawerCloseButton, toneClass, toneOf, useDrawerDismiss } from '../frame/kit'
import type { SampleTrade } from '../frame/sampleData'
import { StatusChip, useTradeTime } from './components'
import { ChartIcon } from './icons'
import { formatDuration } from './journalFormat'
import { JOURNAL_TEXT } from './journalText'
import { SAMPLE_NOTES_TEXT, sampleTradeTexts } from './sampleNotesText'

const RESULT_MARK = { Win: '＋', Loss: '−', Breakeven: '=' } as const

export function SampleTradeDrawer({ trade, number, currency, onClose }: { trade: SampleTrade; number: number | null; currency: string; onClose: () => void }) {
  const t = useDictionary(JOURNAL_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const notes = useDictionary(SAMPLE_NOTES_TEXT)
  const loc = useLocale()
  const time = useTradeTime()
  const ref = useRef<HTMLElement | null>(null)
  useDrawerDismiss(ref, onClose, true)
  const texts = sampleTradeTexts(trade, notes)
  const digits = trade.instrument.digits
  const d = t.drawer
  return (
    <aside ref={ref} className="kvd-j-drawer kvd-j-sample-drawer" aria-label={d.aria}>
      <header className="kvd-j-drawer-head">
        <div className="kvd-j-drawer-title">
          <p className="kvd-kicker">{t.sample.detailsKicker(number === null ? null : loc.integer(number))}</p>
          <h2>
            <span dir="ltr">{trade.symbol}</span>
            {' · ' + common.side[trade.side]}
          </h2>
        </div>
        <DrawerCloseButton label={d.close} onClose={onClose} />
      </header>
      <div className="kvd-j-result">
        <span className={toneClass(toneOf(trade.profit))} aria-hidden="true">
          {RESULT_MARK[trade.status]}
        </span>
        <bdi className={toneClass(toneOf(trade.profit))}>{loc.signedMoney(trade.profit, currency)}</bdi>
        <span className="kvd-j-sub">{t.status[trade.status] + ' · ' + formatDuration(trade.durationMs, t.duration, loc)}</span>
        <StatusChip status={trade.status} />
      </div>
      <dl className="kvd-j-details-list">
        <dt>{d.symbol}</dt>
        <dd>
          <bdi dir="ltr">{trade.symbol}</bdi>
        </dd>
        <dt>{d.volume}</dt>
        <dd>{loc.fixed(trade.volume, 2)}</dd>
        <dt>{d.openPrice}</dt>
        <dd>{loc.fixed(trade.openPrice, digits)}</dd>
        <dt>{d.closePrice}</dt>
        <dd>{loc.fixed(trade.closePrice, digits)}</dd>
        <dt>{d.entryTime}</dt>
        <dd>{time(trade.openedAt)}</dd>
        <dt>{d.exitTime}</dt>
        <dd>{time(trade.closedAt)}</dd>
      </dl>
      <section className="kvd-j-section">
        <h3>{t.sample.entryReason}</h3>
        <p>{texts.entryReason}</p>
      </section>
      <section className="kvd-j-section">
        <h3>{t.sample.exitReason}</h3>
        <p>{texts.exitReason}</p>
      </section>
      <section className="kvd-j-section">
        <h3>{d.journalNote}</h3>
        <p>{texts.note}</p>
        <ul className="kvd-j-tags">
          {texts.tags.map((tag, i) => (
            <li key={i}>{tag}</li>
          ))}
        </ul>
      </section>
      <section className="kvd-j-screenshot" aria-label={t.sample.screenshotAria}>
        <ChartIcon />
        <b>{t.sample.screenshot}</b>
        <p>{t.sample.screenshotBody}</p>
      </section>
    </aside>
  )
}
