// The Settings page: the app-wide preferences, edited as a draft that Save keeps.
import { useMemo } from 'react'
import { Chip, Field, InfoIcon, Panel, RangeField, SegmentedControl, Select, SwatchPicker, SwitchRow, WarningIcon, cx } from '../frame/kit'
import { useDictionary, useLocale } from '../i18n/context'
import { LANGUAGES } from '../i18n/languages'
import {
  ACCENTS,
  DENSITIES,
  LOCKED_SECTIONS,
  SETTINGS_SECTIONS,
  THEMES,
  TIMEZONES,
  WARNING_NOTICES,
  unsavedBySection,
  unsavedKeys,
  type LoadIssue,
  type Settings,
  type SettingsSection,
  type SettingsState,
} from './settings'
import { SETTINGS_TEXT, type SettingsText } from './settingsText'

export type UpdateStatus = 'idle' | 'checking' | 'current' | 'ready' | 'disabled' | 'failed'

/** What the Updates panel shows of the update checks and the actions it offers. */
export interface UpdatePanelState {
  status: UpdateStatus
  /** With "ready": the version ready to install. */
  version?: string | null
  /** With "failed": the host's error code, when it gave one. */
  code?: string | null
  installing: boolean
  installFailed: boolean
  check(): void
  install(): void
  reveal(): void
}

export interface SettingsPageProps {
  /** Null until the window has update checks; the panel then offers nothing to press. */
  updates: UpdatePanelState | null
  titleId: string
  state: SettingsState
  section: SettingsSection
  onSection: (section: SettingsSection) => void
  onChange: (patch: Partial<Settings>) => void
  onSave: () => void
  onDiscard: () => void
}

const UNIT = '%'

function issueText(issue: LoadIssue, t: SettingsText, list: (items: string[]) => string): string {
  if (issue.kind === 'partial') return t.issues.partial(list(issue.keys.map((k) => t.labels[k])))
  return t.issues[issue.kind]
}

export function SettingsPage({ updates, titleId, state, section, onSection, onChange, onSave, onDiscard }: SettingsPageProps) {
  const t = useDictionary(SETTINGS_TEXT)
  const loc = useLocale()
  const changed = unsavedKeys(state).length
  const bySection = unsavedBySection(state)

  const status = state.notice
    ? t.notices[state.notice]
    : changed > 0
      ? t.unsavedIn(loc.list(bySection.map((s) => t.sectionCount(t.sections[s.section], loc.integer(s.count)))))
      : ''
  const warning = state.notice !== null && WARNING_NOTICES.includes(state.notice)

  const sectionOptions = SETTINGS_SECTIONS.map((s) => {
    const locked = LOCKED_SECTIONS.includes(s)
    const count = bySection.find((b) => b.section === s)?.count ?? 0
    return {
      value: s,
      label: t.sections[s] + (count > 0 ? ' · ' + loc.integer(count) : ''),
      disabled: locked,
      badge: locked ? t.soon : undefined,
    }
  })

  return (
    <div className="kvd-page kvd-settings">
      <header className="kvd-page-head">
        <div className="kvd-page-heading">
          <p className="kvd-kicker">{t.kicker}</p>
          <h1 id={titleId} className="kvd-page-title">
            {t.title}
          </h1>
          <p className="kvd-page-intro">{t.intro}</p>
        </div>
        <div className="kvd-page-actions">
          {changed > 0 ? <Chip kind="warn">{t.unsavedCount(changed, loc.integer(changed))}</Chip> : null}
          <button type="button" className="kvd-button" disabled={changed === 0} onClick={onDiscard}>
            {t.discard}
          </button>
          <button type="button" className="kvd-button is-primary" disabled={changed === 0} onClick={onSave}>
            {t.save}
          </button>
        </div>
      </header>
      <p className={cx('kvd-settings-status', warning && 'is-warning')} role="status" aria-live="polite">
        {status}
      </p>
      {state.loadIssue ? (
        <p className="kvd-note is-warning">
          <WarningIcon />
          <span>{issueText(state.loadIssue, t, loc.list)}</span>
        </p>
      ) : null}
      <SegmentedControl className="kvd-settings-tabs" label={t.sectionsAria} value={section} options={sectionOptions} onChange={onSection} />
      <div className="kvd-settings-body">
        {section === 'general' ? <GeneralSection draft={state.draft} onChange={onChange} updates={updates} /> : null}
        {section === 'notifications' ? <NotificationsSection draft={state.draft} onChange={onChange} /> : null}
        {section === 'appearance' ? <AppearanceSection draft={state.draft} onChange={onChange} /> : null}
      </div>
    </div>
  )
}

interface SectionProps {
  draft: Settings
  onChange: (patch: Partial<Settings>) => void
}

function GeneralSection({ draft, onChange, updates }: SectionProps & { updates: UpdatePanelState | null }) {
  const t = useDictionary(SETTINGS_TEXT)
  const g = t.general
  const languages = useMemo(() => LANGUAGES.map((l) => ({ value: l.code, label: l.nativeName })), [])
  const zones = TIMEZONES.map((z) => ({ value: z, label: g.timezones[z] }))
  return (
    <>
      <Panel title={g.languageTime}>
        <Field label={t.labels.language} hint={g.languageHint}>
          {({ id, describedBy }) => (
            <Select id={id} value={draft.language} options={languages} describedBy={describedBy} onChange={(language) => onChange({ language })} />
          )}
        </Field>
        <Field label={t.labels.timezone} hint={g.timezoneHint}>
          {({ id, describedBy }) => (
            <Select id={id} value={draft.timezone} options={zones} describedBy={describedBy} onChange={(timezone) => onChange({ timezone })} />
          )}
        </Field>
      </Panel>
      <Panel title={g.updates}>
        <SwitchRow
          label={t.labels.automaticUpdates}
          description={g.updateHint}
          checked={draft.automaticUpdates}
          onChange={(automaticUpdates) => onChange({ automaticUpdates })}
        />
        <UpdateControls updates={updates} />
      </Panel>
    </>
  )
}

/** The update actions and status; the same state drives the update notice card. */
export function UpdateControls({ updates }: { updates: UpdatePanelState | null }) {
  const g = useDictionary(SETTINGS_TEXT).general
  const statusText: Record<Exclude<UpdateStatus, 'idle'>, string> = {
    checking: g.checking,
    current: g.current,
    ready: g.ready,
    disabled: g.disabled,
    failed: g.failed,
  }
  const detail = updates?.version || updates?.code || ''
  return (
    <>
      <div className="kvd-update-actions">
        <button type="button" className="kvd-button" disabled={!updates || updates.status === 'checking'} onClick={() => updates?.check()}>
          {g.checkUpdate}
        </button>
        {updates?.status === 'ready' ? (
          <>
            <button type="button" className="kvd-button is-primary" disabled={updates.installing} onClick={() => updates.install()}>
              {g.install}
            </button>
            <button type="button" className="kvd-button" onClick={() => updates.reveal()}>
              {g.reveal}
            </button>
          </>
        ) : null}
      </div>
      {updates?.installFailed ? (
        <p className="kvd-field-error" role="alert">
          {g.installFailed}
        </p>
      ) : null}
      {updates && updates.status !== 'idle' ? (
        <p className={cx('kvd-update-status', 'is-' + updates.status)}>
          {statusText[updates.status]}
          {detail ? (
            <>
              {' '}
              <span dir="ltr">{detail}</span>
            </>
          ) : null}
        </p>
      ) : null}
    </>
  )
}

function NotificationsSection({ draft, onChange }: SectionProps) {
  const t = useDictionary(SETTINGS_TEXT)
  const n = t.notifications
  const volumeOn = draft.priceAlertNotices && draft.priceAlertSound
  return (
    <>
      <p className="kvd-note">
        <InfoIcon />
        <span>{n.soundNote}</span>
      </p>
      <Panel title={n.connectionOrders}>
        <SwitchRow
          label={t.labels.disconnectAlert}
          description={n.disconnectAlertHint}
          checked={draft.disconnectAlert}
          onChange={(disconnectAlert) => onChange({ disconnectAlert })}
        />
        <SwitchRow
          label={t.labels.orderNotices}
          description={n.orderNoticesHint}
          checked={draft.orderNotices}
          onChange={(orderNotices) => onChange({ orderNotices })}
        />
      </Panel>
      <Panel title={n.chartAlerts}>
        <SwitchRow
          label={t.labels.priceAlertNotices}
          description={n.priceAlertNoticesHint}
          checked={draft.priceAlertNotices}
          onChange={(priceAlertNotices) => onChange({ priceAlertNotices })}
        />
        {draft.priceAlertNotices ? (
          <SwitchRow
            label={t.labels.priceAlertSound}
            description={n.priceAlertSoundHint}
            checked={draft.priceAlertSound}
            onChange={(priceAlertSound) => onChange({ priceAlertSound })}
          />
        ) : null}
        <Field label={t.labels.alertVolume} hint={volumeOn ? n.volumeHint : n.volumeHintOff}>
          {({ id, describedBy }) => (
            <RangeField
              id={id}
              value={draft.alertVolume}
              min={0}
              max={100}
              unit={UNIT}
              disabled={!volumeOn}
              describedBy={describedBy}
              onChange={(alertVolume) => onChange({ alertVolume })}
            />
          )}
        </Field>
      </Panel>
    </>
  )
}

function AppearanceSection({ draft, onChange }: SectionProps) {
  const t = useDictionary(SETTINGS_TEXT)
  const a = t.appearance
  const themes = THEMES.map((v) => ({ value: v, label: a.themes[v] }))
  const accents = ACCENTS.map((x) => ({ id: x.id, hex: x.hex, label: a.accents[x.id] }))
  const densities = DENSITIES.map((v) => ({ value: v, label: a.densities[v] }))
  return (
    <>
      <Panel title={a.theme}>
        <Field label={a.dayNight} hint={a.themeHint} group>
          {({ labelId, describedBy }) => (
            <SegmentedControl value={draft.theme} options={themes} labelledBy={labelId} describedBy={describedBy} onChange={(theme) => onChange({ theme })} />
          )}
        </Field>
        <Field label={t.labels.accent} group>
          {({ labelId }) => <SwatchPicker value={draft.accent} options={accents} labelledBy={labelId} onChange={(accent) => onChange({ accent })} />}
        </Field>
        <Field label={t.labels.glass} hint={a.glassHint}>
          {({ id, describedBy }) => (
            <RangeField id={id} value={draft.glass} min={30} max={90} unit={UNIT} describedBy={describedBy} onChange={(glass) => onChange({ glass })} />
          )}
        </Field>
      </Panel>
      <Panel title={a.motionLayout}>
        <SwitchRow
          label={t.labels.reduceMotion}
          description={a.reduceMotionHint}
          checked={draft.reduceMotion}
          onChange={(reduceMotion) => onChange({ reduceMotion })}
        />
        <Field label={t.labels.density} group>
          {() => <SegmentedControl value={draft.density} options={densities} label={a.densityAria} onChange={(density) => onChange({ density })} />}
        </Field>
      </Panel>
    </>
  )
}
