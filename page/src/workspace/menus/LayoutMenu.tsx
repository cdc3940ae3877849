// The multi-chart layout menu: the nineteen layouts by pane count with the current one marked,
// and below them the workspace's sync switches.
import { Fragment } from 'react'
import { InfoIcon, cx } from '../../frame/kit'
import { useDictionary, useLocale } from '../../i18n/context'
import { AnchoredPopover, MenuSeparator, MenuTitle, type Anchor } from '../kit'
import { LAYOUT_IDS, LAYOUT_KEYS, LAYOUT_TEXT, SYNC_KEYS, paneCount, type LayoutId, type PaneSyncKey, type SyncValues } from '../model'
import type { WorkspaceText } from '../text/workspaceText'
import './menus.css'

const FRAME = 'M4.5 5.5h15v13h-15z'

/** The dividing lines drawn inside each layout's frame. */
export const LAYOUT_ICON_LINES: Readonly<Record<LayoutId, string>> = {
  '1': '',
  '2v': 'M12 5.5v13',
  '2h': 'M4.5 12h15',
  '3v': 'M9.5 5.5v13M14.5 5.5v13',
  '3h': 'M4.5 9.83h15M4.5 14.17h15',
  '3': 'M11 5.5v13M11 12h8.5',
  '3r': 'M13 5.5v13M4.5 12h8.5',
  '3b': 'M4.5 12h15M12 5.5v6.5',
  '3t': 'M4.5 12h15M12 12v6.5',
  '4g': 'M12 5.5v13M4.5 12h15',
  '4h': 'M4.5 8.75h15M4.5 12h15M4.5 15.25h15',
  '4v': 'M8.25 5.5v13M12 5.5v13M15.75 5.5v13',
  '4l': 'M11 5.5v13M11 9.83h8.5M11 14.17h8.5',
  '4r': 'M13 5.5v13M4.5 9.83h8.5M4.5 14.17h8.5',
  '4t': 'M4.5 12h15M9.5 12v6.5M14.5 12v6.5',
  '4b': 'M4.5 12h15M9.5 5.5v6.5M14.5 5.5v6.5',
  '4vl': 'M10.5 5.5v13M13.5 5.5v13M16.5 5.5v13',
  '4vr': 'M7.5 5.5v13M10.5 5.5v13M13.5 5.5v13',
  '4ht': 'M4.5 10.7h15M4.5 13.3h15M4.5 15.9h15',
}

export function LayoutIcon({ layout }: { layout: LayoutId }) {
  return (
    <svg className="kvw-layout-icon" viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="currentColor" strokeWidth={1.5} aria-hidden="true" focusable="false">
      <path d={FRAME + LAYOUT_ICON_LINES[layout]} />
    </svg>
  )
}

/** The layouts of each pane count, 1 to 4, in menu order. */
export const LAYOUT_ROWS: readonly (readonly LayoutId[])[] = [1, 2, 3, 4].map((n) => LAYOUT_IDS.filter((id) => paneCount(id) === n))

export interface SyncToggleItemProps {
  readonly label: string
  readonly hint: string
  readonly on: boolean
  readonly onToggle: () => void
}

/** A sync switch as a check item: its label, an info mark titled with its hint, and a knob. */
export function SyncToggleItem({ label, hint, on, onToggle }: SyncToggleItemProps) {
  return (
    <button type="button" role="menuitemcheckbox" aria-checked={on} className={cx('kvw-mi', 'kvw-sync-item', on && 'is-on')} onClick={onToggle}>
      <span className="kvw-mi-label">{label}</span>
      <span className="kvw-sync-info" title={hint} aria-hidden="true">
        <InfoIcon />
      </span>
      <span className="kvw-sync-knob" aria-hidden="true" />
    </button>
  )
}

export interface LayoutMenuProps {
  readonly text: WorkspaceText
  readonly current: LayoutId
  readonly anchor: Anchor
  readonly owner: HTMLElement | null
  readonly onSelect: (layout: LayoutId) => void
  readonly onClose: () => void
  /** The workspace's switches; without them the menu lists the layouts only. */
  readonly sync?: SyncValues
  readonly onSync?: (key: PaneSyncKey, on: boolean) => void
}

export function LayoutMenu({ text, current, anchor, owner, onSelect, onClose, sync, onSync }: LayoutMenuProps) {
  const titles = useDictionary(LAYOUT_TEXT).layouts
  const { dir } = useLocale()
  return (
    <AnchoredPopover anchor={anchor} owner={owner} label={text.page.layout} className="kvw-pop kvw-menu kvw-layout-menu" dir={dir} onClose={onClose}>
      <MenuTitle>{text.layoutMenu.title}</MenuTitle>
      {LAYOUT_ROWS.map((row, i) => (
        <Fragment key={i}>
          {i > 0 ? <MenuSeparator /> : null}
          <div className="kvw-layout-row" role="presentation">
            <span className="kvw-layout-count" aria-hidden="true">
              {i + 1}
            </span>
            {row.map((id) => {
              const title = titles[LAYOUT_KEYS[id]]
              return (
                <button
                  key={id}
                  type="button"
                  role="menuitemradio"
                  aria-checked={id === current}
                  aria-label={title}
                  title={title}
                  className={cx('kvw-layout-opt', id === current && 'is-current')}
                  data-layout={id}
                  onClick={() => onSelect(id)}
                >
                  <LayoutIcon layout={id} />
                </button>
              )
            })}
          </div>
        </Fragment>
      ))}
      {sync && onSync ? (
        <>
          <MenuSeparator />
          <MenuTitle>{text.layoutMenu.sync}</MenuTitle>
          {SYNC_KEYS.map((key) => (
            <SyncToggleItem
              key={key}
              label={text.layoutMenu.keys[key].label}
              hint={text.layoutMenu.keys[key].hint}
              on={sync[key]}
              onToggle={() => onSync(key, !sync[key])}
            />
          ))}
        </>
      ) : null}
    </AnchoredPopover>
  )
}
