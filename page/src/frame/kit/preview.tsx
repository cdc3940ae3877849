// Preview mode: sample screens let the viewer switch their demonstration states.
import { createContext, useContext, useId, type ReactNode } from 'react'
import { COMMON_TEXT } from '../../i18n/commonText'
import { useDictionary } from '../../i18n/context'
import { SegmentedControl, type SegmentedOption } from './SegmentedControl'

/** True when the URL has a `preview` parameter whose value is not "0", "off" or "false". */
export function isPreviewMode(search?: string): boolean {
  let query = search
  if (query === undefined) {
    try {
      query = globalThis.location?.search ?? ''
    } catch {
      return false
    }
  }
  const value = new URLSearchParams(query).get('preview')
  return value !== null && value !== '0' && value !== 'off' && value !== 'false'
}

export const PreviewContext = createContext(false)

export interface PreviewSwitcherProps<V extends string> {
  value: V
  options: readonly SegmentedOption<V>[]
  onChange: (value: V) => void
  actions?: ReactNode
}

/** Rendered only in preview mode: the caption, the states to switch between and optional actions. */
export function PreviewSwitcher<V extends string>({ value, options, onChange, actions }: PreviewSwitcherProps<V>) {
  const preview = useContext(PreviewContext)
  const t = useDictionary(COMMON_TEXT)
  const id = useId()
  if (!preview) return null
  return (
    <div className="kvd-preview">
      <span id={id} className="kvd-preview-caption">
        {t.ui.preview}
      </span>
      <SegmentedControl value={value} options={options} onChange={onChange} labelledBy={id} />
      {actions ? <div className="kvd-preview-actions">{actions}</div> : null}
    </div>
  )
}
