// The places where the pages of the dashboard view and the trading workspace mount. A page that
// is not built yet shows its title over an empty region and nothing else.
import { useEffect, useMemo, useRef, type ReactNode } from 'react'
import { SampleChart } from '../chart-engine/sample/SampleChart'
import { sampleChartStore } from './sampleChartStore'
import { useDictionary } from '../i18n/context'
import { FRAME_TEXT } from './frameText'
import { cx } from '../frame/kit'
import { NAV_TEXT } from '../frame/navText'
import type { PageId } from './navGroups'
import type { Tab } from '../tabs/tabModel'

/** How long the exit button stays lit the first time a trading tab opens. */
export const EXIT_HINT_MS = 3000

export function PendingPage({ page, titleId }: { page: PageId; titleId: string }) {
  const nav = useDictionary(NAV_TEXT)
  return (
    <div className="kvd-page kvd-page-pending" data-page={page}>
      <header className="kvd-page-head">
        <div className="kvd-page-heading">
          <h1 id={titleId} className="kvd-page-title">
            {nav.nav[page]}
          </h1>
        </div>
      </header>
      <div className="kvd-pending-region" />
    </div>
  )
}

export interface TradingTabViewProps {
  titleId: string
  tab: Tab
  visible: boolean
  exitHint: boolean
  onExitHintEnd: () => void
  onExit: () => void
  /** Outside the host the tab shows the chart engine on the built-in sample bars. */
  sampleChart?: boolean
  /** Inside the host, the live chart of the tab. */
  liveChart?: ReactNode
}

/** The trading tab's view until its workspace arrives: its title and the way back. */
export function PendingTradingView({
  titleId,
  tab,
  visible,
  exitHint,
  onExitHintEnd,
  onExit,
  sampleChart = false,
  liveChart,
}: TradingTabViewProps) {
  const nav = useDictionary(NAV_TEXT)
  const t = useDictionary(FRAME_TEXT)
  const endHint = useRef(onExitHintEnd)
  endHint.current = onExitHintEnd
  const chartStore = useMemo(() => sampleChartStore(tab.id, tab.symbol), [tab.id, tab.symbol])
  useEffect(() => {
    if (!exitHint || !visible) return
    const end = setTimeout(() => endHint.current(), EXIT_HINT_MS)
    return () => clearTimeout(end)
  }, [exitHint, visible])
  return (
    <div className="kvd-page kvd-trading-pending">
      <header className="kvd-page-head">
        <div className="kvd-page-heading">
          <h1 id={titleId} className="kvd-page-title">
            {nav.nav.trading}
            {tab.symbol ? (
              <span className="kvd-trading-symbol" dir="ltr">
                {tab.symbol}
              </span>
            ) : null}
          </h1>
        </div>
      </header>
      {sampleChart && visible ? <SampleChart store={chartStore} /> : (liveChart ?? <div className="kvd-pending-region" />)}
      <div className="kvd-trading-bar">
        <button type="button" className={cx('kvd-button', 'kvd-exit-trading', exitHint && 'is-hinted')} onClick={onExit}>
          {t.exitToDashboard}
        </button>
      </div>
    </div>
  )
}
