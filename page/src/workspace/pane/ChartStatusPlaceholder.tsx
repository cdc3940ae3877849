// What a pane shows instead of its chart while it has no feed: why, in one short status card.
import { useLocale } from '../../i18n/context'
import type { ChartViewStatusKind } from '../../market/index'
import type { PlaceholderKey, WorkspaceText } from '../text/workspaceText'

/** The placeholder text of each chart view status. */
export const PLACEHOLDER_OF: Readonly<Record<ChartViewStatusKind, PlaceholderKey>> = {
  none: 'none',
  busy: 'reading',
  loading: 'reading',
  ready: 'reading',
  mismatch: 'failed',
  failed: 'failed',
  noSymbols: 'noSymbols',
  noHistory: 'noHistory',
  symbolMissing: 'symbolMissing',
}

export interface ChartStatusPlaceholderProps {
  readonly text: WorkspaceText
  readonly status: ChartViewStatusKind
}

export function ChartStatusPlaceholder({ text, status }: ChartStatusPlaceholderProps) {
  const key = PLACEHOLDER_OF[status]
  const { dir } = useLocale()
  return (
    <div className="kvw-placeholder" role="status" data-status={status} dir={dir}>
      <p className="kvw-placeholder-title">{text.placeholder[key]}</p>
      {key === 'none' ? <p className="kvw-placeholder-text">{text.placeholder.noneText}</p> : null}
    </div>
  )
}
