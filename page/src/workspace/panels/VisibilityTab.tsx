// The Visibility tab of the drawing and indicator settings: on which of the workspace's favourite
// timeframes the drawing or indicator shows.
import {
  setAllVisibility,
  setVisibilityGroup,
  toggleVisibilityItem,
  visibilityChecks,
  visibilityMenu,
  type MenuGroup,
  type Visibility,
} from '../../chart-engine/index'
import { useDictionary } from '../../i18n/context'
import { CheckOption } from '../kit'
import { TOOL_PANEL_TEXT } from './toolPanelText'

export interface VisibilityTabProps {
  value: unknown
  /** The workspace's favourite interval ids. */
  favorites: readonly string[]
  disabled?: boolean
  onChange: (visibility: Visibility) => void
}

export function VisibilityTab({ value, favorites, disabled, onChange }: VisibilityTabProps) {
  const t = useDictionary(TOOL_PANEL_TEXT).visibility
  const menu = visibilityMenu(favorites)
  const checks = visibilityChecks(value, menu)
  const anyShown = Object.values(checks.items).some(Boolean)
  const names: Readonly<Record<MenuGroup, readonly [string, string, string]>> = {
    minutes: [t.minutes, t.minutesRange, t.allMinutes],
    hours: [t.hours, t.hoursRange, t.allHours],
    days: [t.days, t.daysRange, t.allDays],
  }
  const groups = menu.filter((g) => g.items.length > 0)
  return (
    <div className="kvw-vis">
      <CheckOption label={t.all} checked={checks.all} disabled={disabled} onChange={(on) => onChange(setAllVisibility(value, on, menu))} />
      {!checks.all && !anyShown ? (
        <p className="kvw-panel-warning" role="status">
          {t.notShown}
        </p>
      ) : null}
      {groups.length > 0 ? <p className="kvw-panel-caption">{t.favorites}</p> : null}
      {groups.map((g) => {
        const [title, range, all] = names[g.group]
        return (
          <section key={g.group} className="kvw-vis-group" aria-label={title}>
            <div className="kvw-vis-head">
              <span className="kvw-vis-title">{title}</span>
              <span className="kvw-vis-range">{range}</span>
            </div>
            <CheckOption
              label={all}
              checked={checks.groups[g.group]}
              disabled={disabled || checks.all}
              onChange={(on) => onChange(setVisibilityGroup(value, g.group, on, menu))}
            />
            <div className="kvw-vis-items">
              {g.items.map((it) => (
                <CheckOption
                  key={it.iv}
                  label={<span dir="ltr">{it.mt5}</span>}
                  checked={checks.items[it.iv] !== false}
                  disabled={disabled || checks.all || checks.groups[g.group]}
                  onChange={(on) => onChange(toggleVisibilityItem(value, it.iv, on, menu))}
                />
              ))}
            </div>
          </section>
        )
      })}
    </div>
  )
}
