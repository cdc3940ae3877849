// The settings of one indicator on the chart: its inputs, the style of its plots, levels, fills and
// objects, on which timeframes it shows and, for pane indicators, the pane's look. Every control
// reads the engine's instance and writes each change straight back.
import { Fragment, useId, type ReactNode } from 'react'
import {
  indicatorInputControls,
  indicatorStyleRows,
  type BackgroundMode,
  type ChartEngine,
  type EngineSnapshot,
  type IndicatorInstance,
  type InputControl,
  type StyleRow,
  type StyleSection,
} from '../../chart-engine/index'
import { useDictionary, useLocale } from '../../i18n/context'
import { ColorButton } from '../color'
import {
  AnchoredPopover,
  CheckOption,
  ColorRow,
  LineControl,
  NumberField,
  PanelHead,
  PanelTabBody,
  PanelTabs,
  SettingRow,
  ShellSelect,
  SwitchRow,
  WidthSelect,
  type Anchor,
} from '../kit'
import { useLastTab } from '../persistence/lastTab'
import { BackgroundControls } from './BackgroundControls'
import { indicatorDefinition, indicatorSources, instanceOf, type PanelDefinition } from './engineReads'
import { numberResult } from './fieldRules'
import { TextField, TimeWindowField, TimeZoneField } from './fields'
import { TOOL_PANEL_TEXT, type PlotStyleKey, type ToolPanelText } from './toolPanelText'
import { VisibilityTab } from './VisibilityTab'
import { INDICATOR_NAMES, indicatorNameOf, indicatorShortOf } from '../text/indicatorNames'

export type IndicatorSettingsTab = 'inputs' | 'style' | 'visibility'
const TABS: readonly IndicatorSettingsTab[] = ['inputs', 'style', 'visibility']

/** The pane top line's colours when the pane style sets none. */
export const PANE_LINE_FALLBACK = { dark: '#eceff8', light: '#626a7c' } as const

/** The heading: the definition's name, followed by what the title adds after the short name. */
export function indicatorHeading(def: { name: string; short?: string | undefined }, title: string): string {
  const short = def.short
  if (short && title.startsWith(short)) return def.name + title.slice(short.length)
  return def.name
}

export interface IndicatorSettingsDialogProps {
  engine: ChartEngine
  snapshot: EngineSnapshot | null
  uid: string
  anchor: Anchor
  owner: HTMLElement | null
  /** Where the dialog goes (default: the owner's chart shell). */
  host?: HTMLElement | null
  onClose: () => void
  /** The workspace's favourite interval ids. */
  favorites: readonly string[]
}

export function IndicatorSettingsDialog({ engine, snapshot, uid, anchor, owner, host, onClose, favorites }: IndicatorSettingsDialogProps) {
  const t = useDictionary(TOOL_PANEL_TEXT)
  const names = useDictionary(INDICATOR_NAMES)
  const locale = useLocale()
  const ids = 'kvw-is' + useId().replace(/[^A-Za-z0-9_-]/g, '')
  const [tab, setTab] = useLastTab<IndicatorSettingsTab>('indicatorSettings', TABS, 'inputs')
  const inst = instanceOf(snapshot?.indicators, uid)
  const def = inst ? indicatorDefinition(engine, inst.id) : null
  if (!inst || !def || !snapshot) return null
  const name = indicatorNameOf(names, def.id, def.name)
  const short = def.short === undefined ? undefined : indicatorShortOf(names, def.id, def.short)
  const heading = indicatorHeading({ name, short }, engine.indicatorTitle(inst))
  const labels: Record<IndicatorSettingsTab, string> = { inputs: t.settings.inputs, style: t.settings.style, visibility: t.settings.visibility }
  return (
    <AnchoredPopover
      anchor={anchor}
      owner={owner}
      host={host}
      label={t.settingsOf(name)}
      role="dialog"
      className="kvw-pop kvw-panel-dialog kvw-ind-settings"
      dir={locale.dir}
      lang={locale.tag}
      onClose={onClose}
    >
      <PanelHead title={<span dir="auto">{heading}</span>} closeLabel={t.close} onClose={onClose} drag />
      <PanelTabs uid={ids} label={t.settings.tabs} tabs={TABS.map((id) => ({ id, label: labels[id] }))} current={tab} onSelect={setTab} />
      <PanelTabBody uid={ids} id="inputs" current={tab} className="kvw-panel-body">
        <InputsTab engine={engine} inst={inst} def={def} t={t} />
      </PanelTabBody>
      <PanelTabBody uid={ids} id="style" current={tab} className="kvw-panel-body">
        <StyleTab engine={engine} inst={inst} def={def} t={t} theme={snapshot.theme} />
      </PanelTabBody>
      <PanelTabBody uid={ids} id="visibility" current={tab} className="kvw-panel-body">
        <VisibilityTab value={inst.visibility} favorites={favorites} onChange={(v) => engine.setIndicatorVisibility(uid, v)} />
      </PanelTabBody>
      <div className="kvw-panel-foot">
        <button type="button" className="kvw-button" onClick={() => engine.resetIndicator(uid)}>
          {t.reset}
        </button>
        <button
          type="button"
          className="kvw-button is-danger"
          onClick={() => {
            engine.removeIndicator(uid)
            onClose()
          }}
        >
          {t.remove}
        </button>
        <span className="kvw-panel-foot-gap" />
        <button type="button" className="kvw-button is-primary" onClick={onClose}>
          {t.done}
        </button>
      </div>
    </AnchoredPopover>
  )
}

interface TabProps {
  engine: ChartEngine
  inst: IndicatorInstance
  def: PanelDefinition
  t: ToolPanelText
}

const groupOf = (c: InputControl) => {
  const g = (c.input as { group?: unknown }).group
  return typeof g === 'string' && g !== '' ? g : null
}

function InputsTab({ engine, inst, def, t }: TabProps) {
  const locale = useLocale()
  const controls = indicatorInputControls(def, indicatorSources(engine))
  if (controls.length === 0) return <p className="kvw-panel-note">{t.settings.noInputs}</p>
  const write = (id: string, value: unknown) => engine.setIndicatorInputs(inst.uid, { [id]: value })
  let previous: string | null = null
  return (
    <>
      {controls.map((c) => {
        const group = groupOf(c)
        const head = group !== null && group !== previous ? <h3 className="kvw-panel-heading">{group}</h3> : null
        previous = group
        const id = c.input.id
        const title = c.input.title ?? id
        const stored = inst.inputs && Object.prototype.hasOwnProperty.call(inst.inputs, id) ? inst.inputs[id] : c.input.def
        let control: ReactNode
        switch (c.kind) {
          case 'switch':
            control = <CheckOption label={title} checked={stored === true} onChange={(on) => write(id, on)} />
            break
          case 'text':
            control =
              c.input.format === 'timezone' ? (
                <TimeZoneField label={title} value={typeof stored === 'string' ? stored : ''} onChange={(v) => write(id, v)} />
              ) : (
                <TextField label={title} value={typeof stored === 'string' ? stored : ''} maxLength={c.maxLength} onChange={(v) => write(id, v)} />
              )
            break
          case 'time':
            control = <TimeWindowField label={title} value={stored} onChange={(v) => write(id, v)} />
            break
          case 'color':
            control = <ColorRow label={title} value={typeof stored === 'string' ? stored : null} alpha onChange={(css) => write(id, css)} />
            break
          case 'choice':
            control = (
              <SettingRow label={title}>
                <ShellSelect
                  label={title}
                  value={String(stored)}
                  options={c.options.map((o) => ({ value: o, label: o }))}
                  onChange={(v) => write(id, v)}
                />
              </SettingRow>
            )
            break
          case 'number': {
            const field = { integer: c.integer, min: c.min ?? undefined, max: c.max ?? undefined }
            control = (
              <NumberField
                label={title}
                value={typeof stored === 'number' ? stored : Number(stored)}
                integer={c.integer}
                parse={(text) => numberResult(text, field, t, (n) => locale.ltr(String(n)))}
                onChange={(v) => write(id, v)}
              />
            )
            break
          }
        }
        return (
          <Fragment key={id}>
            {head}
            {control}
          </Fragment>
        )
      })}
    </>
  )
}

const SECTIONS: readonly StyleSection[] = ['plots', 'hlines', 'fills', 'objects']

function str(v: unknown): string | null {
  return typeof v === 'string' ? v : null
}

function num(v: unknown, fallback: number): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : fallback
}

function StyleTab({ engine, inst, def, t, theme }: TabProps & { theme: 'dark' | 'light' }) {
  const locale = useLocale()
  const uid = inst.uid
  const rows = indicatorStyleRows(def)
  const headings: Record<StyleSection, string> = { plots: t.settings.plots, hlines: t.settings.levels, fills: t.settings.fills, objects: t.settings.objects }
  const recordOf = (r: StyleRow) => (inst[r.section] as Record<string, Record<string, unknown>> | undefined)?.[r.id]
  const style = (r: StyleRow, patch: Record<string, unknown>) => engine.setIndicatorStyle(uid, r.section, r.id, patch)
  const pane = def.pane === true
  const paneStyle = pane ? engine.paneStyle(uid) : null
  return (
    <>
      {SECTIONS.map((section) => {
        const shown = rows.filter((r) => r.section === section && recordOf(r))
        if (shown.length === 0) return null
        return (
          <section key={section} className="kvw-panel-section" aria-label={headings[section]}>
            <h3 className="kvw-panel-heading">{headings[section]}</h3>
            {shown.map((r) => (
              <StyleEntry key={r.id} row={r} rec={recordOf(r)!} t={t} locale={locale} engine={engine} uid={uid} write={(p) => style(r, p)} />
            ))}
          </section>
        )
      })}
      {def.statusToggle ? (
        <section className="kvw-panel-section">
          <h3 className="kvw-panel-heading">{t.settings.inputValues}</h3>
          <CheckOption label={t.settings.inputsInStatusLine} checked={inst.statusInputs !== false} onChange={(on) => engine.setIndicatorStatusInputs(uid, on)} />
        </section>
      ) : null}
      <section className="kvw-panel-section">
        {pane ? <h3 className="kvw-panel-heading">{t.settings.visible}</h3> : null}
        <CheckOption label={t.settings.visible} checked={inst.visible !== false} onChange={() => engine.toggleIndicator(uid)} />
      </section>
      {paneStyle ? (
        <section className="kvw-panel-section">
          <SettingRow label={t.settings.paneTopLine}>
            <ColorButton
              label={t.settings.paneTopLine}
              value={paneStyle.line ?? PANE_LINE_FALLBACK[theme]}
              onChange={(css) => engine.setPaneStyle(uid, { line: css })}
            />
            {paneStyle.line ? (
              <button type="button" className="kvw-button" onClick={() => engine.setPaneStyle(uid, { line: null })}>
                {t.themeColor}
              </button>
            ) : null}
          </SettingRow>
          <h3 className="kvw-panel-heading">{t.settings.paneBackground}</h3>
          <BackgroundControls
            mode={(paneStyle.bgMode ?? 'glass') as BackgroundMode}
            color={paneStyle.bgColor ?? null}
            color2={paneStyle.bgColor2 ?? null}
            theme={theme}
            onMode={(m) => engine.setPaneStyle(uid, { bgMode: m })}
            onColor={(c) => engine.setPaneStyle(uid, { bgColor: c })}
            onColor2={(c) => engine.setPaneStyle(uid, { bgColor2: c })}
          />
        </section>
      ) : null}
    </>
  )
}

interface EntryProps {
  row: StyleRow
  rec: Record<string, unknown>
  t: ToolPanelText
  locale: ReturnType<typeof useLocale>
  engine: ChartEngine
  uid: string
  write: (patch: Record<string, unknown>) => void
}

function StyleEntry({ row, rec, t, locale, engine, uid, write }: EntryProps) {
  const title = row.title
  const visible = rec.visible !== false
  const colorLabel = t.join(title, t.color)
  if (row.fixedColor) return <CheckOption label={title} checked={visible} onChange={(on) => write({ visible: on })} />
  const parts: ReactNode[] = []
  if (row.section === 'plots') {
    parts.push(
      <div key="main" className="kvw-row">
        <CheckOption label={title} checked={visible} onChange={(on) => engine.setIndicatorPlot(uid, row.id, { visible: on })} />
        <ColorButton label={colorLabel} value={str(rec.color)} onChange={(css) => engine.setIndicatorPlot(uid, row.id, { color: css })} />
      </div>,
    )
  } else if (row.section === 'hlines') {
    parts.push(
      <SwitchRow key="main" label={title} checked={visible} onChange={(on) => write({ visible: on })}>
        <LineControl
          label={colorLabel}
          color={str(rec.color)}
          width={num(rec.width, 1)}
          style={num(rec.style, 0)}
          alpha={row.alpha}
          disabled={!visible}
          onChange={(c) => write('color' in c ? { color: c.color } : 'width' in c ? { width: c.width } : { style: c.style })}
        />
      </SwitchRow>,
    )
  } else {
    parts.push(
      <div key="main" className="kvw-row">
        <CheckOption label={title} checked={visible} onChange={(on) => write({ visible: on })} />
        <ColorButton label={colorLabel} value={str(rec.color)} alpha={row.alpha} onChange={(css) => write({ color: css })} />
      </div>,
    )
  }
  if (row.color2) {
    parts.push(
      <ColorRow key="color2" label={t.settings.secondColor} value={str(rec.colorDown)} alpha={row.alpha} onChange={(css) => write({ colorDown: css })} />,
    )
  }
  if (row.palette) {
    const palette = Array.isArray(rec.palette) ? (rec.palette as unknown[]).map((c) => (typeof c === 'string' ? c : '#000000')) : []
    row.palette.forEach((name, k) => {
      parts.push(
        <ColorRow
          key={'palette' + k}
          label={name}
          value={palette[k] ?? null}
          onChange={(css) => {
            const next = row.palette!.map((_, j) => palette[j] ?? '#000000')
            next[k] = css
            write({ palette: next })
          }}
        />,
      )
    })
  }
  if (row.width && row.section !== 'hlines') {
    const label = t.join(title, t.width)
    parts.push(
      <SettingRow key="width" label={label}>
        <WidthSelect label={label} value={num(rec.width, 1)} onChange={(w) => write({ width: w })} />
      </SettingRow>,
    )
  }
  if (row.styles) {
    parts.push(
      <SettingRow key="styles" label={t.settings.plotStyle}>
        <ShellSelect
          label={t.join(title, t.settings.plotStyle)}
          value={typeof rec.style === 'string' ? rec.style : row.styles[0]!}
          options={row.styles.map((s) => ({ value: s, label: t.settings.plotStyles[s as PlotStyleKey] ?? s }))}
          onChange={(s) => write({ style: s })}
        />
      </SettingRow>,
    )
  }
  if (row.value) {
    parts.push(
      <NumberField
        key="value"
        label={t.join(title, t.value)}
        value={num(rec.value, 0)}
        parse={(text) => numberResult(text, { min: -1e9, max: 1e9 }, t, (n) => locale.ltr(String(n)))}
        onChange={(v) => write({ value: v })}
      />,
    )
  }
  if (row.bg) {
    parts.push(<ColorRow key="bg" label={t.background} value={str(rec.bg)} alpha onChange={(css) => write({ bg: css })} />)
  }
  return <div className="kvw-style-entry">{parts}</div>
}
