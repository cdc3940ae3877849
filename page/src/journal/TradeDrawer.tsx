// The trade drawer: a closed trade's header and the journal editor of its notes. The Journal page
// opens it from its rows and balance marks; the trading dock opens it for a closed trade.
import { useRef } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { EM_DASH } from '../i18n/locale'
import { DrawerCloseButton, cx, toneClass, toneOf, useDrawerDismiss } from '../frame/kit'
import type { ClosedTrade } from './closedTrades'
import { JOURNAL_EDITOR_TEXT } from './editorText'
import { JOURNAL_TEXT } from './journalText'
import { TradeJournalEditor } from './TradeJournalEditor'

export interface TradeDrawerProps {
  trade: ClosedTrade
  /** The trade's number, or null without one. */
  number: number | null
  login: number
  server: string
  currency: string
  /** The risk multiple, or null when unknown. */
  reward: number | null
  onClose: () => void
  /** After every stored change of the trade's notes. */
  onChanged?: () => void
  /** Only the drawer's own buttons close it (no Escape, no press outside). */
  explicitDismiss?: boolean
  /** False while the page holding the drawer is hidden. */
  active?: boolean
}

export function TradeDrawer({ trade, number, login, server, currency, reward, onClose, onChanged, explicitDismiss = false, active = true }: TradeDrawerProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const editor = useDictionary(JOURNAL_EDITOR_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const ref = useRef<HTMLElement | null>(null)
  useDrawerDismiss(ref, onClose, active && !explicitDismiss)
  return (
    <aside ref={ref} className="kvd-j-drawer kvd-j-trade-drawer" aria-label={t.drawer.aria}>
      <header className="kvd-j-drawer-head">
        <div className="kvd-j-drawer-title">
          <h2>
            <span dir="ltr">{trade.symbol}</span>
            {' · ' + common.side[trade.side]}
          </h2>
          <p className="kvd-j-drawer-figures">
            <span className="kvd-j-drawer-rr" title={reward === null ? editor.rrNone : undefined}>
              {editor.rr} <bdi>{reward === null ? EM_DASH : loc.fixed(reward, 2)}</bdi>
            </span>
            <bdi className={cx('kvd-j-drawer-pl', toneClass(toneOf(trade.profit)))}>{loc.signedMoney(trade.profit, currency)}</bdi>
          </p>
          <p className="kvd-j-drawer-sub">{editor.trade(number === null ? null : loc.integer(number))}</p>
        </div>
        <DrawerCloseButton label={t.drawer.close} onClose={onClose} />
      </header>
      <hr className="kvd-j-rule" />
      <TradeJournalEditor key={trade.id} journalKey={{ login, server, trade: trade.id }} onClose={onClose} onChanged={onChanged} active={active} />
    </aside>
  )
}
