// The Alerts page: the active account's chart alerts still armed, then its platform alerts newest
// first, filtered, with one position's order events gathered in one row.
import { useEffect, useId, useRef, useState, type FormEvent, type KeyboardEvent } from 'react'
import { useDictionary, useLocale } from '../i18n/context'
import type { LanguageCode } from '../i18n/languages'
import { Box, Chip, PageHead, SNAPSHOT_TIME, SegmentedControl, StateMessage, cx } from '../frame/kit'
import type { PlatformAlert } from './alertModel'
import { sanitizeAlertName } from './alertName'
import { ALERTS_TEXT, ALERT_RENAME_TEXT, PENDING_ALERT_TEXT, filterOrder, type AlertFilter } from './alertsPageText'
import { ALERT_CATEGORY_TEXT, ALERT_DETAIL_TEXT, alertText } from './alertText'
import type { ChartAlertRule } from './chartAlertRule'
import { groupAlerts, pendingRules, type AlertGroup } from './groupAlerts'
import { LevelChangeRow, decimalsOf } from './LevelChangeRow'
import './alerts.css'

export interface AlertsPageProps {
  titleId: string
  /** The active account's alerts, newest first. */
  alerts: readonly PlatformAlert[]
  /** The active account's chart alert rules. */
  rules: readonly ChartAlertRule[]
  /** Renames a rule (an empty name removes it); false when the store refused. */
  onRename?: (id: string, name: string) => boolean
  onMarkAllRead: () => void
  onMarkRead: (ids: readonly string[]) => void
}

/** A rule's name, else its kind's word ("Price" or "Time"). */
export function alertDisplayName(rule: Pick<ChartAlertRule, 'kind' | 'alertName'>, language: LanguageCode): string {
  return rule.alertName || ALERT_CATEGORY_TEXT[language][rule.kind]
}

const OBSERVED_KINDS = new Set(['position-levels-changed', 'terminal-started', 'terminal-stopped'])
const BROKER_TIME: Intl.DateTimeFormatOptions = { ...SNAPSHOT_TIME, timeZone: 'UTC' }
/** Automatic direction, except that text with no letter at all (tickets, volumes, prices) reads left to right. */
const autoDir = (text: string): 'auto' | 'ltr' => (/\p{L}/u.test(text) ? 'auto' : 'ltr')
const isoOf = (t: number) => (Number.isFinite(t) && Math.abs(t) <= 8.64e15 ? new Date(t).toISOString() : undefined)

export function AlertsPage({ titleId, alerts, rules, onRename, onMarkAllRead, onMarkRead }: AlertsPageProps) {
  const t = useDictionary(ALERTS_TEXT)
  const loc = useLocale()
  const [filter, setFilter] = useState<AlertFilter>('unread')
  const [opened, setOpened] = useState<ReadonlySet<string>>(() => new Set())
  const [pinned, setPinned] = useState<ReadonlySet<string>>(() => new Set())

  const pendingAll = pendingRules(rules, alerts, 'all')
  const pending = pendingRules(rules, alerts, filter)
  const rows = groupAlerts(alerts, filter, pinned)
  const anyUnread = alerts.some((a) => !a.read)

  const chooseFilter = (next: AlertFilter) => {
    setFilter(next)
    setPinned(new Set())
  }
  const markAll = () => {
    onMarkAllRead()
    setPinned(new Set())
  }
  const toggleGroup = (group: AlertGroup) => {
    const open = !opened.has(group.key)
    setOpened((s) => toggled(s, group.key, open))
    if (open) {
      const unread = group.shown.filter((a) => !a.read).map((a) => a.id)
      if (unread.length > 0) onMarkRead(unread)
      if (filter === 'unread') setPinned((s) => toggled(s, group.key, true))
    } else {
      setPinned((s) => toggled(s, group.key, false))
    }
  }

  const total = alerts.length + pendingAll.length
  let body
  if (total === 0) {
    body = <StateMessage tone="empty" title={t.emptyTitle} body={t.emptyBody} />
  } else if (pending.length === 0 && rows.length === 0) {
    body = (
      <StateMessage
        tone="filter"
        title={t.filterEmpty[filter]}
        body={t.filterNoMatch(total)}
        action={
          <button type="button" className="kvd-button" onClick={() => chooseFilter('all')}>
            {t.showAll}
          </button>
        }
      />
    )
  } else {
    body = (
      <>
        {pending.length > 0 ? <PendingList rules={pending} onRename={onRename} /> : null}
        {rows.length > 0 ? (
          <ul className="kvd-alert-list" aria-label={t.listAria}>
            {rows.map((row) =>
              row.type === 'alert' ? (
                <AlertItem key={row.alert.id} alert={row.alert} />
              ) : (
                <GroupItem key={row.key} group={row} open={opened.has(row.key)} onToggle={() => toggleGroup(row)} />
              ),
            )}
          </ul>
        ) : null}
      </>
    )
  }

  return (
    <div className="kvd-page kvd-alerts-page" data-page="alerts">
      <PageHead titleId={titleId} kicker={t.kicker} title={t.title} />
      <Box
        title={t.allAlerts}
        className="kvd-alerts-box"
        action={
          <button type="button" className="kvd-button" disabled={!anyUnread} onClick={markAll}>
            {t.markAllRead}
          </button>
        }
      >
        <div className="kvd-alerts-filter">
          <SegmentedControl
            label={t.filterAria}
            value={filter}
            options={filterOrder(loc.dir).map((f) => ({ value: f, label: t.filters[f] }))}
            onChange={chooseFilter}
          />
        </div>
        {body}
      </Box>
    </div>
  )
}

function toggled(set: ReadonlySet<string>, key: string, on: boolean): ReadonlySet<string> {
  if (set.has(key) === on) return set
  const next = new Set(set)
  if (on) next.add(key)
  else next.delete(key)
  return next
}

function AlertTime({ at, observed, tooltip }: { at: number; observed: boolean; tooltip?: string }) {
  const detail = useDictionary(ALERT_DETAIL_TEXT)
  const loc = useLocale()
  return (
    <time className="kvd-alert-time" dateTime={isoOf(at)} title={tooltip}>
      {observed ? detail.observed + ': ' : ''}
      {loc.date(at, SNAPSHOT_TIME)}
    </time>
  )
}

function AlertItem({ alert }: { alert: PlatformAlert }) {
  const t = useDictionary(ALERTS_TEXT)
  const detailText = useDictionary(ALERT_DETAIL_TEXT)
  const loc = useLocale()
  const text = alertText(alert, loc.locale)
  const levels = alert.kind === 'position-levels-changed' && alert.levels !== undefined
  return (
    <li className={cx('kvd-alert-row', !alert.read && 'is-unread')} data-category={alert.category} data-kind={alert.kind}>
      <p className="kvd-alert-meta">
        {t.filters[alert.category]}
        {alert.read ? '' : ' · ' + t.unread}
      </p>
      <p className="kvd-alert-title">
        <span dir="auto">{text.title}</span>
        {alert.symbol ? (
          <>
            {' · '}
            <span dir="auto">{alert.symbol}</span>
          </>
        ) : null}
      </p>
      {levels ? (
        <LevelChangeRow alert={alert} />
      ) : text.detail !== '' ? (
        <p className="kvd-alert-detail" dir={autoDir(text.detail)}>
          {text.detail}
        </p>
      ) : null}
      {levels ? (
        <AlertTime at={alert.at} observed={false} tooltip={detailText.observed} />
      ) : (
        <AlertTime at={alert.at} observed={OBSERVED_KINDS.has(alert.kind)} />
      )}
    </li>
  )
}

function GroupItem({ group, open, onToggle }: { group: AlertGroup; open: boolean; onToggle: () => void }) {
  const t = useDictionary(ALERTS_TEXT)
  const detail = useDictionary(ALERT_DETAIL_TEXT)
  const loc = useLocale()
  const panelId = useId()
  const unread = group.shown.filter((a) => !a.read).length
  return (
    <li className={cx('kvd-alert-group', open && 'is-open', unread > 0 && 'is-unread')}>
      <button type="button" className="kvd-alert-group-head" aria-expanded={open} aria-controls={panelId} onClick={onToggle}>
        <span className="kvd-alert-group-count">
          {t.alertsCount(group.shown.length)}
          {unread > 0 ? ' · ' + t.unreadCount(unread) : ''}
        </span>{' '}
        <span className="kvd-alert-group-position">
          {detail.position + ' ' + loc.ltr('#' + group.positionId)}
          {group.symbol ? (
            <>
              {' · '}
              <span dir="auto">{group.symbol}</span>
            </>
          ) : null}
        </span>
      </button>
      <div id={panelId} className="kvd-alert-group-body" hidden={!open}>
        {open
          ? [group.exits, group.levels, group.fills].map((section, i) =>
              section.length > 0 ? (
                <ul key={i} className="kvd-alert-section">
                  {section.map((a) => (
                    <AlertItem key={a.id} alert={a} />
                  ))}
                </ul>
              ) : null,
            )
          : null}
      </div>
    </li>
  )
}

function PendingList({ rules, onRename }: { rules: readonly ChartAlertRule[]; onRename?: AlertsPageProps['onRename'] }) {
  const p = useDictionary(PENDING_ALERT_TEXT)
  return (
    <ul className="kvd-alert-list is-pending" aria-label={p.list}>
      {rules.map((r) => (
        <PendingItem key={r.id} rule={r} onRename={onRename} />
      ))}
    </ul>
  )
}

function PendingItem({ rule, onRename }: { rule: ChartAlertRule; onRename?: AlertsPageProps['onRename'] }) {
  const t = useDictionary(ALERTS_TEXT)
  const p = useDictionary(PENDING_ALERT_TEXT)
  const r = useDictionary(ALERT_RENAME_TEXT)
  const loc = useLocale()
  const [editing, setEditing] = useState(false)
  const nameButton = useRef<HTMLButtonElement>(null)
  const refocus = useRef(false)
  const name = alertDisplayName(rule, loc.locale)

  useEffect(() => {
    if (!editing && refocus.current) {
      refocus.current = false
      nameButton.current?.focus()
    }
  }, [editing])

  const close = () => {
    refocus.current = true
    setEditing(false)
  }

  return (
    <li className="kvd-alert-row is-pending" data-category={rule.kind}>
      <p className="kvd-alert-meta">{t.filters[rule.kind]}</p>
      {editing && onRename ? (
        <RenameForm rule={rule} onRename={onRename} onClose={close} />
      ) : (
        <p className="kvd-alert-title">
          {onRename ? (
            <button
              ref={nameButton}
              type="button"
              className="kvd-alert-name"
              aria-label={r.rename + ': ' + name + ' · ' + rule.symbol}
              title={r.rename}
              onClick={() => setEditing(true)}
            >
              <span dir="auto">{name}</span>
            </button>
          ) : (
            <span dir="auto">{name}</span>
          )}
          {' · '}
          <span dir="auto">{rule.symbol}</span>
        </p>
      )}
      <p className="kvd-alert-detail">
        {rule.kind === 'price' ? t.head.target + ': ' + loc.fixed(rule.target, decimalsOf(rule.target)) : p.brokerTime + ': ' + loc.date(rule.target, BROKER_TIME)}
      </p>
      <span className="kvd-alert-status">
        <Chip kind="pending">{p.status}</Chip>
      </span>
    </li>
  )
}

function RenameForm({ rule, onRename, onClose }: { rule: ChartAlertRule; onRename: NonNullable<AlertsPageProps['onRename']>; onClose: () => void }) {
  const r = useDictionary(ALERT_RENAME_TEXT)
  const loc = useLocale()
  const [draft, setDraft] = useState(rule.alertName ?? '')
  const [refused, setRefused] = useState(false)
  const input = useRef<HTMLInputElement>(null)
  const errorId = useId()
  const valid = sanitizeAlertName(draft) !== null

  useEffect(() => {
    input.current?.focus()
    input.current?.select()
  }, [])

  const submit = (e: FormEvent) => {
    e.preventDefault()
    if (!valid) return
    if (onRename(rule.id, draft)) onClose()
    else setRefused(true)
  }
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.nativeEvent.isComposing || e.keyCode === 229) {
      // The input method owns Enter and Escape while it composes.
      if (e.key === 'Enter') e.preventDefault()
      return
    }
    if (e.key === 'Escape') {
      e.preventDefault()
      e.stopPropagation()
      onClose()
    }
  }

  return (
    <form className="kvd-alert-rename" onSubmit={submit}>
      <input
        ref={input}
        className="kvd-alert-rename-input"
        value={draft}
        dir="auto"
        aria-label={r.rename}
        aria-invalid={!valid}
        aria-describedby={!valid || refused ? errorId : undefined}
        placeholder={ALERT_CATEGORY_TEXT[loc.locale][rule.kind]}
        spellCheck={false}
        onChange={(e) => {
          setDraft(e.target.value)
          setRefused(false)
        }}
        onKeyDown={onKeyDown}
      />
      <button type="submit" className="kvd-button is-primary" disabled={!valid}>
        {r.done}
      </button>
      <button type="button" className="kvd-button" onClick={onClose}>
        {r.cancel}
      </button>
      {!valid || refused ? (
        <p id={errorId} className="kvd-field-error" role="alert">
          {!valid ? r.badName : r.notSaved}
        </p>
      ) : null}
    </form>
  )
}
