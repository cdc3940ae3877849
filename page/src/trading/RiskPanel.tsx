// The risk settings dialog of the order bar. Every edit changes a working copy; Done stores it and
// closes only once it is stored. Its template menu keeps named settings and the default.
import { useId, useLayoutEffect, useRef, useState, type ReactNode, type SyntheticEvent } from 'react'
import { parseLocalizedNumber } from '../chart-engine/engine/numbers'
import { ChevronDownIcon } from '../frame/kit'
import { useDictionary, useLocale } from '../i18n/context'
import {
  AnchoredPopover,
  CheckOption,
  MenuItem,
  MenuSeparator,
  MenuTitle,
  MultiSelect,
  NumberField,
  PanelHead,
  PanelTabBody,
  PanelTabs,
  SettingRow,
  ShellSelect,
  SwitchRow,
  anchorBelow,
  popoverHostOf,
  type Anchor,
  type NumberFieldResult,
} from '../workspace/kit'
import { useLastTab } from '../workspace/persistence/lastTab'
import { TemplateNamePrompt, TemplateRow, stableJson } from '../workspace/templates'
import { sanitizeRiskSettings, useRiskSettings, type BasicInfo, type RiskProfile, type RiskSettings, type TakeProfitRule } from './risk'
import { RISK_TEXT, type RiskText } from './riskText'
import {
  readRiskDefault,
  removeRiskTemplate,
  renameRiskTemplate,
  riskTemplateStore,
  saveRiskDefault,
  saveRiskTemplate,
  useRiskTemplates,
  type RiskTemplateStore,
} from './riskTemplates'
import './riskPanel.css'

export const RISK_TABS = ['basic', 'order', 'pending'] as const
export type RiskTab = (typeof RISK_TABS)[number]

export interface RiskPanelProps {
  owner: HTMLElement | null
  onClose: () => void
  templates?: RiskTemplateStore
}

const keep = (e: SyntheticEvent) => e.stopPropagation()

type Prompt = { kind: 'save' } | { kind: 'rename'; name: string }

export function RiskPanel({ owner, onClose, templates = riskTemplateStore() }: RiskPanelProps) {
  const t = useDictionary(RISK_TEXT)
  const locale = useLocale()
  const { settings, save } = useRiskSettings()
  const [draft, setDraft] = useState<RiskSettings>(settings)
  const [current, setCurrent] = useState<string | null>(null)
  const [failed, setFailed] = useState(false)
  const [tab, setTab] = useLastTab<RiskTab>('riskManagement', RISK_TABS, 'basic')
  const [menu, setMenu] = useState<Anchor | null>(null)
  const [prompt, setPrompt] = useState<{ at: Anchor; what: Prompt } | null>(null)
  const uid = 'kvt-risk' + useId().replace(/[^A-Za-z0-9_-]/g, '')
  const templateButton = useRef<HTMLButtonElement | null>(null)
  const list = useRiskTemplates(templates)
  const [anchor, setAnchor] = useState<Anchor | null>(null)

  // Placed below the risk button, inside the nearest chart container.
  useLayoutEffect(() => {
    const host = popoverHostOf(owner)
    if (owner && host) setAnchor(anchorBelow(host, owner, 'below'))
  }, [owner])

  const change = (next: RiskSettings) => {
    setFailed(false)
    setDraft(next)
  }
  const setInfo = (patch: Partial<BasicInfo>) => change({ ...draft, basicInfo: { ...draft.basicInfo, ...patch } })

  const done = () => {
    if (save(draft)) onClose()
    else setFailed(true)
  }

  const belowTemplate = (): Anchor | null => {
    const el = templateButton.current
    const host = popoverHostOf(el)
    return el && host ? anchorBelow(host, el, 'below') : null
  }
  const inUse = (name: string, settingsOf: RiskSettings) => name === current && stableJson(settingsOf) === stableJson(sanitizeRiskSettings(draft))
  const openPrompt = (what: Prompt) => {
    const at = belowTemplate()
    setMenu(null)
    if (at) setPrompt({ at, what })
  }

  const submitName = (what: Prompt, name: string): string | null => {
    if (what.kind === 'save') {
      templates.update((l) => saveRiskTemplate(l, name, draft))
      setCurrent(name)
      return null
    }
    const r = renameRiskTemplate(templates.get(), what.name, name)
    if (!r.ok) return r.error === 'exists' ? t.nameExists : t.nameRequired
    templates.update(() => r.list)
    if (current === what.name) setCurrent(r.name)
    return null
  }

  if (!anchor) return null
  return (
    <AnchoredPopover
      anchor={anchor}
      owner={owner}
      label={t.title}
      role="dialog"
      className="kvw-pop kvt-risk-panel"
      onClose={onClose}
      dir={locale.dir}
      lang={locale.tag}
    >
      <div onDoubleClick={keep}>
        <PanelHead title={t.title} closeLabel={t.close} onClose={onClose} drag titleId={uid + '-title'} />
        <PanelTabs
          uid={uid}
          label={t.title}
          tabs={RISK_TABS.map((id) => ({ id, label: t.tabs[id] }))}
          current={tab}
          onSelect={setTab}
          mirror={false}
        />
        <PanelTabBody uid={uid} id="basic" current={tab}>
          <BasicTab t={t} info={draft.basicInfo} activation={draft.basicActivation} onInfo={setInfo} onActivation={(basicActivation) => change({ ...draft, basicActivation })} />
        </PanelTabBody>
        <PanelTabBody uid={uid} id="order" current={tab}>
          <RiskSections t={t} profile={draft.kvOrderRisk} rule={draft.kvOrderTp} onProfile={(kvOrderRisk) => change({ ...draft, kvOrderRisk })} onRule={(kvOrderTp) => change({ ...draft, kvOrderTp })} />
        </PanelTabBody>
        <PanelTabBody uid={uid} id="pending" current={tab}>
          <RiskSections t={t} profile={draft.kvPendingRisk} rule={draft.kvPendingTp} onProfile={(kvPendingRisk) => change({ ...draft, kvPendingRisk })} onRule={(kvPendingTp) => change({ ...draft, kvPendingTp })} />
          <Section title={t.expiration}>
            <SettingRow label={t.expirationMode}>
              <ShellSelect
                label={t.expirationMode}
                value={draft.kvPendingExpiry.mode}
                options={(['off', 'end_of_day', 'hours', 'date_time'] as const).map((value) => ({ value, label: t.expiry[value] }))}
                onChange={(mode) => change({ ...draft, kvPendingExpiry: { ...draft.kvPendingExpiry, mode } })}
              />
            </SettingRow>
            {draft.kvPendingExpiry.mode === 'hours' && (
              <NumberField
                label={t.duration}
                value={draft.kvPendingExpiry.hours}
                parse={between(t, 0.1, 720)}
                step={0.5}
                min={0.1}
                max={720}
                suffix={t.hoursUnit}
                onChange={(hours) => change({ ...draft, kvPendingExpiry: { ...draft.kvPendingExpiry, hours } })}
              />
            )}
            {draft.kvPendingExpiry.mode === 'date_time' && (
              <div className="kvw-row">
                <label className="kvw-row-label" htmlFor={uid + '-at'}>
                  {t.dateTime}
                </label>
                <input
                  id={uid + '-at'}
                  className="kvw-input kvt-date-input"
                  type="datetime-local"
                  dir="ltr"
                  value={draft.kvPendingExpiry.at}
                  onChange={(e) => change({ ...draft, kvPendingExpiry: { ...draft.kvPendingExpiry, at: e.target.value } })}
                />
              </div>
            )}
          </Section>
        </PanelTabBody>
        {failed && (
          <p className="kvw-row-error kvt-risk-error" role="alert">
            {t.saveFailed}
          </p>
        )}
        <div className="kvt-risk-footer">
          <button
            ref={templateButton}
            type="button"
            className="kvw-button kvt-template-button"
            aria-haspopup="menu"
            aria-expanded={menu !== null}
            onClick={() => setMenu((m) => (m ? null : belowTemplate()))}
          >
            {t.template}
            <ChevronDownIcon />
          </button>
          <button type="button" className="kvw-button is-primary" onClick={done}>
            {t.done}
          </button>
        </div>
      </div>
      {menu && (
        <AnchoredPopover anchor={menu} owner={templateButton.current} label={t.templates} onClose={() => setMenu(null)} className="kvw-pop kvw-menu kvt-risk-templates">
          <MenuTitle>{t.templates}</MenuTitle>
          {list.length === 0 ? (
            <p className="kvt-risk-empty">{t.noTemplates}</p>
          ) : (
            list.map((tpl) => (
              <TemplateRow
                key={tpl.name}
                name={tpl.name}
                inUse={inUse(tpl.name, tpl.settings)}
                onApply={() => {
                  change(tpl.settings)
                  setCurrent(tpl.name)
                  setMenu(null)
                }}
                onRename={() => openPrompt({ kind: 'rename', name: tpl.name })}
                onDelete={() => {
                  const before = templates.get()
                  templates.update((l) => removeRiskTemplate(l, tpl.name))
                  if (templates.get() === before) return false
                  if (current === tpl.name) setCurrent(null)
                  return true
                }}
              />
            ))
          )}
          <MenuSeparator />
          <MenuItem label={t.saveTemplate} onSelect={() => openPrompt({ kind: 'save' })} />
          <MenuItem
            label={t.saveDefault}
            onSelect={() => {
              saveRiskDefault(draft)
              setMenu(null)
            }}
          />
          <MenuItem
            label={t.reset}
            onSelect={() => {
              change(readRiskDefault())
              setCurrent(null)
              setMenu(null)
            }}
          />
        </AnchoredPopover>
      )}
      {prompt && (
        <TemplateNamePrompt
          anchor={prompt.at}
          owner={templateButton.current}
          texts={{
            title: prompt.what.kind === 'save' ? t.saveTemplate : t.renameTitle(prompt.what.name),
            placeholder: t.namePlaceholder,
            cancel: t.cancel,
            save: t.save,
            empty: t.nameRequired,
          }}
          initial={prompt.what.kind === 'rename' ? prompt.what.name : ''}
          onSubmit={(name) => submitName(prompt.what, name)}
          onClose={() => setPrompt(null)}
          dir={locale.dir}
          lang={locale.tag}
        />
      )}
    </AnchoredPopover>
  )
}

/** A field's parser: a number, Persian and Arabic-Indic digits included, within the field's range. */
function between(t: RiskText, min: number, max?: number): (text: string) => NumberFieldResult {
  return (text) => {
    const r = parseLocalizedNumber(text)
    const message = max === undefined ? t.atLeast(min) : t.range(min, max)
    if (!r.ok) return { ok: false, message: t.enterNumber }
    if (r.value < min || (max !== undefined && r.value > max)) return { ok: false, message }
    return { ok: true, value: r.value }
  }
}

function Section({ title, children }: { title: string; children?: ReactNode }) {
  const id = useId()
  return (
    <section className="kvt-risk-section" aria-labelledby={id}>
      <h3 className="kvt-risk-section-title" id={id}>
        {title}
      </h3>
      {children}
    </section>
  )
}

function BasicTab({
  t,
  info,
  activation,
  onInfo,
  onActivation,
}: {
  t: RiskText
  info: BasicInfo
  activation: RiskSettings['basicActivation']
  onInfo: (patch: Partial<BasicInfo>) => void
  onActivation: (value: RiskSettings['basicActivation']) => void
}) {
  const parts = (['price', 'volume', 'profitLoss', 'riskReward'] as const).map((value) => ({ value, label: t.labelParts[value], checked: info[value] }))
  const history = info.showHistoryOnChart
  return (
    <>
      <Section title={t.orderActivation}>
        <SettingRow label={t.activationMode}>
          <ShellSelect
            label={t.activationMode}
            value={activation}
            options={[
              { value: 'click', label: t.oneClick },
              { value: 'hold', label: t.holdTrade },
            ]}
            onChange={onActivation}
          />
        </SettingRow>
      </Section>
      <Section title={t.infoDisplay}>
        <SwitchRow label={t.showLabels} checked={info.showLabels} onChange={(showLabels) => onInfo({ showLabels })}>
          <MultiSelect label={t.showLabels} options={parts} empty={t.none} disabled={!info.showLabels} onToggle={(key, on) => onInfo({ [key]: on })} />
        </SwitchRow>
        <CheckOption label={t.showLines} checked={info.showLines} onChange={(showLines) => onInfo({ showLines })} />
        <SwitchRow
          label={t.positionBackground}
          checked={info.showPositionBackground}
          disabled={!info.showLines}
          onChange={(showPositionBackground) => onInfo({ showPositionBackground })}
        >
          <ShellSelect
            label={t.positionBackground}
            value={info.positionBackgroundMode}
            disabled={!info.showLines || !info.showPositionBackground}
            options={[
              { value: 'always', label: t.alwaysShow },
              { value: 'selected', label: t.showWithSelect },
            ]}
            onChange={(positionBackgroundMode) => onInfo({ positionBackgroundMode })}
          />
        </SwitchRow>
        <SwitchRow label={t.showHistory} checked={history} onChange={(showHistoryOnChart) => onInfo({ showHistoryOnChart })}>
          <ShellSelect
            label={t.historyPnl}
            value={info.historyPnlMode}
            disabled={!history}
            options={[
              { value: 'dollars', label: t.pnlDollars },
              { value: 'percent', label: t.pnlPercent },
              { value: 'none', label: t.none },
            ]}
            onChange={(historyPnlMode) => onInfo({ historyPnlMode })}
          />
          <ShellSelect
            label={t.alignment}
            value={info.historyPnlAlign}
            disabled={!history || info.historyPnlMode === 'none'}
            options={(['left', 'center', 'right'] as const).map((value) => ({ value, label: t.align[value] }))}
            onChange={(historyPnlAlign) => onInfo({ historyPnlAlign })}
          />
        </SwitchRow>
      </Section>
    </>
  )
}

function RiskSections({
  t,
  profile,
  rule,
  onProfile,
  onRule,
}: {
  t: RiskText
  profile: RiskProfile
  rule: TakeProfitRule
  onProfile: (p: RiskProfile) => void
  onRule: (r: TakeProfitRule) => void
}) {
  return (
    <>
      <Section title={t.riskAmount}>
        <SettingRow label={t.riskBasis}>
          <ShellSelect
            label={t.riskBasis}
            value={profile.basis}
            options={(['balance_percent', 'fixed_balance_percent', 'fixed_dollars'] as const).map((value) => ({ value, label: t.basis[value] }))}
            onChange={(basis) => onProfile({ ...profile, basis })}
          />
        </SettingRow>
        <NumberField label={t.percent} value={profile.percent} parse={between(t, 0.1, 100)} step={0.1} min={0.1} max={100} suffix="%" onChange={(percent) => onProfile({ ...profile, percent })} />
        {profile.basis === 'fixed_balance_percent' && (
          <NumberField
            label={t.fixedBalance}
            value={profile.fixedBalance}
            parse={between(t, 100)}
            step={100}
            min={100}
            suffix="$"
            onChange={(fixedBalance) => onProfile({ ...profile, fixedBalance })}
          />
        )}
        {profile.basis === 'fixed_dollars' && (
          <NumberField label={t.amount} value={profile.fixedDollars} parse={between(t, 1)} step={1} min={1} suffix="$" onChange={(fixedDollars) => onProfile({ ...profile, fixedDollars })} />
        )}
      </Section>
      <Section title={t.takeProfit}>
        <CheckOption label={t.enableTp} checked={rule.enabled} onChange={(enabled) => onRule({ ...rule, enabled })} />
        {rule.enabled && (
          <>
            <SettingRow label={t.tpMode}>
              <ShellSelect
                label={t.tpMode}
                value={rule.mode}
                options={[
                  { value: 'rr', label: t.rrMode },
                  { value: 'fixed_dollars', label: t.fixedProfit },
                ]}
                onChange={(mode) => onRule({ ...rule, mode })}
              />
            </SettingRow>
            {rule.mode === 'rr' ? (
              <NumberField label={t.ratio} value={rule.rr} parse={between(t, 0.5, 20)} step={0.5} min={0.5} max={20} prefix="1:" onChange={(rr) => onRule({ ...rule, rr })} />
            ) : (
              <NumberField label={t.profit} value={rule.fixedDollars} parse={between(t, 1)} step={1} min={1} suffix="$" onChange={(fixedDollars) => onRule({ ...rule, fixedDollars })} />
            )}
          </>
        )}
      </Section>
    </>
  )
}
