// One row of a template menu: apply, rename, and a delete that asks for a 1-second hold. The row
// fades once the hold is complete and the delete runs 200 ms later; a refused delete brings it back.
import { useEffect, useRef, useState, type CSSProperties } from 'react'
import { CheckIcon, cx } from '../../frame/kit'
import { useDictionary } from '../../i18n/context'
import { DELETE_HOLD_MS, useHoldButtons } from '../../trading/hold'
import { TEMPLATE_ROW_TEXT } from './templateText'
import './templates.css'

/** The wait between the row fading and its delete running. */
export const TEMPLATE_DELETE_DELAY_MS = 200

export interface TemplateRowProps {
  name: string
  inUse: boolean
  /** Apply buttons are disabled while the target is locked. */
  locked?: boolean
  onApply: () => void
  onRename: () => void
  /** False when the delete failed. */
  onDelete: () => boolean
}

export type TemplateRowState = 'idle' | 'holding' | 'gone'

export function TemplateRow({ name, inUse, locked = false, onApply, onRename, onDelete }: TemplateRowProps) {
  const t = useDictionary(TEMPLATE_ROW_TEXT)
  const [gone, setGone] = useState(false)
  const later = useRef<ReturnType<typeof setTimeout> | null>(null)
  const remove = useRef(onDelete)
  remove.current = onDelete
  const hold = useHoldButtons<'delete'>(!gone, { ms: DELETE_HOLD_MS, hint: 'delete' })
  useEffect(() => () => void (later.current !== null && clearTimeout(later.current)), [])

  const state: TemplateRowState = gone ? 'gone' : hold.holdingKey === 'delete' ? 'holding' : 'idle'
  const deleteProps = hold.bind('delete', () => {
    setGone(true)
    later.current = setTimeout(() => {
      later.current = null
      if (!remove.current()) setGone(false)
    }, TEMPLATE_DELETE_DELAY_MS)
  })

  return (
    <div className={cx('kvw-template-row', 'is-' + state)} data-state={state} onContextMenu={(e) => e.preventDefault()}>
      <button
        type="button"
        className="kvw-template-apply"
        role="menuitem"
        title={inUse ? name + ' · ' + t.inUse : name}
        disabled={gone || locked}
        onClick={onApply}
      >
        <span className="kvw-template-name">{name}</span>
        {inUse && (
          <span className="kvw-template-in-use">
            <CheckIcon />
            <span className="kvw-sr">{t.inUse}</span>
          </span>
        )}
      </button>
      <button type="button" className="kvw-icon-button kvw-template-rename" aria-label={t.rename(name)} title={t.rename(name)} disabled={gone} onClick={onRename}>
        <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true" focusable="false">
          <path d="M3 11.5V13h1.5l6.9-6.9-1.5-1.5L3 11.5Zm9.7-5.9a.8.8 0 0 0 0-1.1l-1.2-1.2a.8.8 0 0 0-1.1 0l-.9.9 2.3 2.3.9-.9Z" fill="currentColor" />
        </svg>
      </button>
      <button
        type="button"
        className="kvw-icon-button kvw-template-delete"
        aria-label={t.remove(name)}
        title={t.holdToDelete}
        disabled={gone}
        style={{ '--kvw-hold-ms': DELETE_HOLD_MS + 'ms' } as CSSProperties}
        {...deleteProps}
      >
        <BinIcon faint />
        <span className="kvw-template-bin-fill" aria-hidden="true">
          <BinIcon />
        </span>
      </button>
    </div>
  )
}

const BIN = 'M6 2h4l.5 1H13v1.5H3V3h2.5L6 2Zm-2 3.5h8l-.6 8.1a1 1 0 0 1-1 .9H5.6a1 1 0 0 1-1-.9L4 5.5Z'

/** The bin; the solid one rises over the faint one while the delete is held. */
function BinIcon({ faint = false }: { faint?: boolean }) {
  return (
    <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true" focusable="false">
      <path d={BIN} fill="currentColor" fillOpacity={faint ? 0.4 : 1} />
    </svg>
  )
}
