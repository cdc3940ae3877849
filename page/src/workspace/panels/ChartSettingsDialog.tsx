// The chart settings of the active pane: chart type, candles, bid and ask lines, tick volume,
// grid, crosshair, date format, background and axis labels, each written straight to the engine.
import { useId, type ReactNode } from 'react'
import { CHART_THEME_COLORS, CHART_TYPES, type ChartEngine, type ChartSettings, type EngineSnapshot } from '../../chart-engine/index'
import { useDictionary, useLocale } from '../../i18n/context'
import { ColorButton } from '../color'
import { AnchoredPopover, CheckOption, LineControl, PanelHead, PanelTabBody, PanelTabs, SettingRow, ShellSelect, SwitchRow, type Anchor, type LineChange } from '../kit'
import { useLastTab } from '../persistence/lastTab'
import { BackgroundControls } from './BackgroundControls'
import { CHART_SETTINGS_TEXT } from './chartSettingsText'
import { TOOL_PANEL_TEXT } from './toolPanelText'

type Tab = 'symbol' | 'canvas'
const TABS: readonly Tab[] = ['symbol', 'canvas']
/** The chart types whose candles have a body, borders and a wick. */
export const CANDLE_TYPES: ReadonlySet<string> = new Set(['candles', 'hollow', 'heikin', 'bars'])
const UP_FALLBACK = '#089981'
const DOWN_FALLBACK = '#f23645'
const ASK_FALLBACK = '#d6636e'

export interface ChartSettingsDialogProps {
  engine: ChartEngine
  snapshot: EngineSnapshot | null
  anchor: Anchor
  owner: HTMLElement | null
  host?: HTMLElement | null
  onClose: () => void
  /** The current template line and the template menu, where the workspace offers templates. */
  templateLine?: ReactNode
  templateMenu?: ReactNode
  /** Called after a reset, so the current template can be cleared. */
  onReset?: () => void
}

type LineFields = readonly [color: keyof ChartSettings, width: keyof ChartSettings, style: keyof ChartSettings]

export function ChartSettingsDialog({ engine, snapshot, anchor, owner, host, onClose, templateLine, templateMenu, onReset }: ChartSettingsDialogProps) {
  const t = useDictionary(CHART_SETTINGS_TEXT)
  const pt = useDictionary(TOOL_PANEL_TEXT)
  const locale = useLocale()
  const ids = 'kvw-cs' + useId().replace(/[^A-Za-z0-9_-]/g, '')
  const [tab, setTab] = useLastTab<Tab>('chartSettings', TABS, 'symbol')
  if (!snapshot) return null
  const s = snapshot.settings
  const theme = CHART_THEME_COLORS[snapshot.theme]
  const set = (partial: Partial<ChartSettings>) => engine.setSettings(partial)
  const line = (fields: LineFields) => (c: LineChange) => {
    const [color, width, style] = fields
    set('color' in c ? { [color]: c.color } : 'width' in c ? { [width]: c.width } : { [style]: c.style })
  }
  const lineControl = (label: string, fields: LineFields, fallback: string, disabled: boolean) => (
    <LineControl
      label={label}
      color={s[fields[0]] as string | null}
      fallback={fallback}
      width={s[fields[1]] as number}
      style={s[fields[2]] as number}
      alpha
      disabled={disabled}
      onChange={line(fields)}
    />
  )
  const candle = (patch: Partial<ChartSettings['candles']>) => set({ candles: { ...s.candles, ...patch } })
  const candleShape = CANDLE_TYPES.has(snapshot.chartType)
  const label = (name: string, key: 'priceLabels' | 'timeLabels' | 'lineLabels', colorKey: 'priceLabelColor' | 'timeLabelColor' | 'lineLabelColor', fallback: string) => (
    <SwitchRow label={name} checked={s[key]} onChange={(v) => set({ [key]: v })}>
      <ColorButton label={pt.join(name, pt.color)} value={s[colorKey]} fallback={fallback} alpha disabled={!s[key]} onChange={(css) => set({ [colorKey]: css })} />
    </SwitchRow>
  )
  return (
    <AnchoredPopover
      anchor={anchor}
      owner={owner}
      host={host}
      center
      label={t.title}
      role="dialog"
      className="kvw-pop kvw-panel-dialog kvw-chart-settings"
      dir={locale.dir}
      lang={locale.tag}
      onClose={onClose}
    >
      <PanelHead title={t.title} closeLabel={pt.close} onClose={onClose} drag>
        {templateLine}
      </PanelHead>
      <PanelTabs uid={ids} label={t.tabs} tabs={TABS.map((id) => ({ id, label: id === 'symbol' ? t.symbol : t.canvas }))} current={tab} onSelect={setTab} />
      <PanelTabBody uid={ids} id="symbol" current={tab} className="kvw-panel-body">
        <h3 className="kvw-panel-heading">{t.candles}</h3>
        <SettingRow label={t.chartType}>
          <ShellSelect
            label={t.chartType}
            value={snapshot.chartType}
            options={CHART_TYPES.map((c) => ({ value: c.id, label: t.types[c.id] ?? c.label }))}
            onChange={(id) => engine.setChartType(id)}
          />
        </SettingRow>
        <SettingRow label={t.upColor}>
          <ColorButton label={t.upColor} value={s.candles.upColor} fallback={UP_FALLBACK} onChange={(css) => candle({ upColor: css })} />
        </SettingRow>
        <SettingRow label={t.downColor}>
          <ColorButton label={t.downColor} value={s.candles.downColor} fallback={DOWN_FALLBACK} onChange={(css) => candle({ downColor: css })} />
        </SettingRow>
        <div className="kvw-check-row">
          <CheckOption label={t.body} checked={s.candles.body} disabled={!candleShape} onChange={(v) => candle({ body: v })} />
          <CheckOption label={t.borders} checked={s.candles.borders} disabled={!candleShape} onChange={(v) => candle({ borders: v })} />
          <CheckOption label={t.wick} checked={s.candles.wick} disabled={!candleShape} onChange={(v) => candle({ wick: v })} />
          <CheckOption label={t.prevClose} checked={s.candles.prevClose} onChange={(v) => candle({ prevClose: v })} />
        </div>
        <h3 className="kvw-panel-heading">{t.pricesVolume}</h3>
        <SwitchRow label={t.bidLine} checked={s.showBid} onChange={(v) => set({ showBid: v })}>
          {lineControl(t.bidLine, ['bidColor', 'bidWidth', 'bidStyle'], s.candles.upColor, !s.showBid)}
        </SwitchRow>
        <SwitchRow label={t.askLine} checked={s.showAsk} onChange={(v) => set({ showAsk: v })}>
          {lineControl(t.askLine, ['askColor', 'askWidth', 'askStyle'], ASK_FALLBACK, !s.showAsk)}
        </SwitchRow>
        <CheckOption label={t.tickVolume} checked={snapshot.volume} onChange={(v) => engine.setVolume(v)} />
      </PanelTabBody>
      <PanelTabBody uid={ids} id="canvas" current={tab} className="kvw-panel-body">
        <h3 className="kvw-panel-heading">{t.gridLines}</h3>
        <SwitchRow label={t.verticalOnly} checked={s.gridVertical} onChange={(v) => set({ gridVertical: v })}>
          {lineControl(t.verticalOnly, ['gridVerticalColor', 'gridVerticalWidth', 'gridVerticalStyle'], theme.grid, !s.gridVertical)}
        </SwitchRow>
        <SwitchRow label={t.horizontalOnly} checked={s.gridHorizontal} onChange={(v) => set({ gridHorizontal: v })}>
          {lineControl(t.horizontalOnly, ['gridHorizontalColor', 'gridHorizontalWidth', 'gridHorizontalStyle'], theme.grid, !s.gridHorizontal)}
        </SwitchRow>
        <hr className="kvw-panel-sep" />
        <SwitchRow label={t.crosshair} checked={s.crosshair} onChange={(v) => set({ crosshair: v })}>
          {lineControl(t.crosshair, ['crosshairColor', 'crosshairWidth', 'crossStyle'], theme.cross, !s.crosshair)}
        </SwitchRow>
        <SettingRow label={t.dateFormat}>
          <ShellSelect
            label={t.dateFormat}
            value={s.dateFormat}
            disabled={!s.crosshair}
            options={(['iso', 'us', 'eu', 'fa'] as const).map((d) => ({ value: d, label: t.dates[d] }))}
            onChange={(d) => set({ dateFormat: d })}
          />
        </SettingRow>
        <h3 className="kvw-panel-heading">{t.chartBackground}</h3>
        <BackgroundControls
          mode={s.bgMode}
          color={s.bgColor}
          color2={s.bgColor2}
          theme={snapshot.theme}
          onMode={(m) => set({ bgMode: m })}
          onColor={(c) => set({ bgColor: c })}
          onColor2={(c) => set({ bgColor2: c })}
        />
        <h3 className="kvw-panel-heading">{t.priceTime}</h3>
        {label(t.priceLabels, 'priceLabels', 'priceLabelColor', theme.text)}
        {label(t.timeLabels, 'timeLabels', 'timeLabelColor', theme.text)}
        {label(t.lineLabels, 'lineLabels', 'lineLabelColor', theme.frame)}
        <p className="kvw-panel-note">{t.note}</p>
      </PanelTabBody>
      <div className="kvw-panel-foot">
        {templateMenu}
        <button
          type="button"
          className="kvw-button"
          onClick={() => {
            engine.resetSettings()
            onReset?.()
          }}
        >
          {t.resetChart}
        </button>
        <span className="kvw-panel-foot-gap" />
        <button type="button" className="kvw-button is-primary" onClick={onClose}>
          {pt.done}
        </button>
      </div>
    </AnchoredPopover>
  )
}
