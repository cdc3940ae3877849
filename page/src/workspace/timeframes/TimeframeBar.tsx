// The toolbar's segmented timeframe bar: the favourite timeframes and the current one, a glass
// thumb under the current item, roving focus with the arrow keys, and the handle of the menu.
import { useId, useLayoutEffect, useRef, type CSSProperties, type KeyboardEvent, type RefObject } from 'react'
import { arrowStep } from '../../frame/kit'
import { ChevronDownIcon, cx } from '../../frame/kit'
import { useLocale } from '../../i18n/context'
import type { TimeframeRecord } from '../../chart-engine/index'
import { TIMEFRAME_GLASS, useGlassFilter } from '../glass'
import { cssSafeId } from '../kit'
import type { WorkspaceText } from '../text/workspaceText'
import { timeframeName, wrapIndex } from './timeframeModel'
import './timeframes.css'

export interface TimeframeBarProps {
  readonly text: WorkspaceText
  readonly items: readonly TimeframeRecord[]
  readonly current: TimeframeRecord
  readonly onSelect: (iv: string) => void
  readonly onOpenMenu: (open: boolean) => void
  readonly menuOpen: boolean
  readonly handleRef: RefObject<HTMLButtonElement | null>
}

export function TimeframeBar({ text, items, current, onSelect, onOpenMenu, menuOpen, handleRef }: TimeframeBarProps) {
  const locale = useLocale()
  const found = items.findIndex((r) => r.iv === current.iv)
  const index = Math.max(0, found)
  const group = useRef<HTMLDivElement | null>(null)
  const thumb = useRef<HTMLSpanElement | null>(null)
  const holder = useRef<SVGSVGElement | null>(null)
  const specular = useGlassFilter(thumb, holder, TIMEFRAME_GLASS, 'kvw-tf-glass-' + cssSafeId(useId()))

  // Each move of the thumb flips its flow marker, which restarts its animation.
  const flow = useRef({ index, marker: 'a' as 'a' | 'b' })
  if (flow.current.index !== index) flow.current = { index, marker: flow.current.marker === 'a' ? 'b' : 'a' }

  // A key move focuses the chosen item once it is rendered (the items may change with the choice).
  const focusNext = useRef<string | null>(null)
  useLayoutEffect(() => {
    const iv = focusNext.current
    if (iv === null) return
    focusNext.current = null
    group.current?.querySelector<HTMLElement>(`[data-iv="${iv}"]`)?.focus()
  })

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const step = arrowStep(e.key)
    if (step === 0 || items.length === 0) return
    e.preventDefault()
    const from = items.findIndex((r) => r.iv === (e.target as HTMLElement).dataset.iv)
    const next = items[wrapIndex(from < 0 ? index : from, step, items.length)]!
    focusNext.current = next.iv
    onSelect(next.iv)
  }

  const style = { '--seg-index': index, '--seg-count': items.length } as CSSProperties
  return (
    <div className="kvw-tf">
      <div ref={group} role="radiogroup" aria-label={text.timeframes.bar} className="kvw-tf-bar" style={style} onKeyDown={onKeyDown}>
        <span ref={thumb} className="kvw-tf-thumb" data-flow={flow.current.marker} aria-hidden="true">
          {specular ? <span className="kvw-tf-spec" style={{ backgroundImage: `url("${specular}")` }} /> : null}
        </span>
        {items.map((r) => {
          const on = r.iv === current.iv
          const name = timeframeName(text, locale, r)
          return (
            <button
              key={r.iv}
              type="button"
              role="radio"
              aria-checked={on}
              aria-label={name}
              title={name}
              tabIndex={on || (found < 0 && r === items[0]) ? 0 : -1}
              className={cx('kvw-tf-item', on && 'is-current')}
              data-iv={r.iv}
              onClick={() => onSelect(r.iv)}
              onDoubleClick={() => onOpenMenu(true)}
            >
              {r.short}
            </button>
          )
        })}
      </div>
      <button
        ref={handleRef}
        type="button"
        className={cx('kvw-tf-handle', menuOpen && 'is-open')}
        aria-label={text.timeframes.all}
        title={text.timeframes.all}
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        onClick={() => onOpenMenu(!menuOpen)}
      >
        <ChevronDownIcon />
      </button>
      <svg ref={holder} className="kvw-tf-filters" width="0" height="0" aria-hidden="true" focusable="false" />
    </div>
  )
}
