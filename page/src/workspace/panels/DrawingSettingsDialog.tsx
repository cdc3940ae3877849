// The settings of one drawing, or the defaults the next drawings of a tool take on this tab. The
// dialog keeps no copy: each control reads the engine's properties and writes only what changed.
import { useEffect, useId, useState, type ReactNode } from 'react'
import { parseNumberText, type ChartEngine, type EngineSnapshot } from '../../chart-engine/index'
import { useDictionary, useLocale } from '../../i18n/context'
import { AnchoredPopover, PanelHead, PanelTabBody, PanelTabs, SettingRow, ShellSelect, type Anchor } from '../kit'
import { lastTabStore } from '../persistence/lastTab'
import { TOOL_NAMES, toolNameOf } from '../text/toolNames'
import { DRAWING_TEXT, type DrawingText } from './drawingText'
import { drawingTabs, openingTab, stylePanelKind, type DrawingTab, type Props } from './drawingModel'
import { PITCHFORK_STYLES, REGRESSION_INPUTS, familyRows, isPitchfork } from './familyPanels'
import { genericRows } from './genericPanel'
import { StyleRows, type RowContext, type RowSpec } from './styleRows'
import { TOOL_PANEL_TEXT } from './toolPanelText'
import { VisibilityTab } from './VisibilityTab'

export type DrawingSettingsTarget = { readonly kind: 'tool'; readonly type: string } | { readonly kind: 'drawing'; readonly id: number; readonly type: string }

export interface DrawingSettingsDialogProps {
  engine: ChartEngine
  snapshot: EngineSnapshot | null
  target: DrawingSettingsTarget
  anchor: Anchor
  owner: HTMLElement | null
  /** Where the dialog goes (default: the owner's chart shell). */
  host?: HTMLElement | null
  onClose: () => void
  initialTab?: DrawingTab
  favorites: readonly string[]
  /** The footer's template menu, where the workspace offers templates. */
  templates?: ReactNode
}

interface Read {
  readonly title: string
  readonly props: Props
  readonly text: string | null
  readonly locked: boolean
}

function readTarget(engine: ChartEngine, snapshot: EngineSnapshot | null, target: DrawingSettingsTarget): Read | null {
  if (target.kind === 'tool') {
    const tool = (engine.qz.toolById as ((id: string) => { title: string } | null) | undefined)?.(target.type) ?? null
    const props = engine.toolSettings(target.type)
    return tool && props ? { title: tool.title, props, text: null, locked: false } : null
  }
  const info = engine.drawingInfo(target.id)
  if (!info) return null
  return { title: info.title, props: info.props, text: info.text, locked: info.locked || snapshot?.locked === true }
}

export function DrawingSettingsDialog(props: DrawingSettingsDialogProps) {
  const { engine, snapshot, target, anchor, owner, host, onClose, favorites } = props
  const dt = useDictionary(DRAWING_TEXT)
  const pt = useDictionary(TOOL_PANEL_TEXT)
  const names = useDictionary(TOOL_NAMES)
  const locale = useLocale()
  const ids = 'kvw-ds' + useId().replace(/[^A-Za-z0-9_-]/g, '')
  const read = readTarget(engine, snapshot, target)
  const type = target.type
  const coords = target.kind === 'drawing' ? engine.drawingCoords(target.id) : null
  const editable = (engine.qz.EDITABLE_TEXT_TOOLS as ReadonlySet<string> | undefined)?.has(type) === true
  const tabs = read ? drawingTabs(type, read.props, editable, coords !== null) : []
  const scope = 'drawing:' + type
  const [tab, setTabState] = useState<DrawingTab>(() => openingTab(type, tabs, props.initialTab, lastTabStore().get(scope)))
  // Closing ends any run of coordinate edits.
  useEffect(() => () => engine.endCoordEdit(), [engine])
  if (!read) return null
  const current = tabs.includes(tab) ? tab : 'style'
  const setTab = (next: DrawingTab) => {
    setTabState(next)
    lastTabStore().set(scope, next)
  }
  const write = (patch: Record<string, unknown>) => {
    if (read.locked || Object.keys(patch).length === 0) return
    if (target.kind === 'drawing') engine.setDrawingProps(target.id, patch)
    else engine.setToolSettings(target.type, patch)
  }
  const ctx: RowContext = { props: read.props, text: dt, disabled: read.locked, write }
  const L = dt.labels
  const labels: Record<DrawingTab, string> = { inputs: L.inputs, style: L.style, text: L.text, coords: L.coords, visibility: L.visibility }
  const name = toolNameOf(names, type, read.title)
  const title = target.kind === 'drawing' ? dt.drawingTitle(name) : dt.toolTitle(name)
  const note = read.locked ? (
    <p className="kvw-panel-warning" role="status">
      {L.locked}
    </p>
  ) : target.kind === 'tool' && (current === 'style' || current === 'visibility') ? (
    <p className="kvw-panel-note">{L.toolNote}</p>
  ) : null

  return (
    <AnchoredPopover
      anchor={anchor}
      owner={owner}
      host={host}
      label={title}
      role="dialog"
      className="kvw-pop kvw-panel-dialog kvw-drawing-settings"
      dir={locale.dir}
      lang={locale.tag}
      onClose={onClose}
    >
      <PanelHead title={title} closeLabel={pt.close} onClose={onClose} drag />
      <PanelTabs uid={ids} label={L.tabs} tabs={tabs.map((id) => ({ id, label: labels[id] }))} current={current} onSelect={setTab} />
      <PanelTabBody uid={ids} id="inputs" current={current} className="kvw-panel-body">
        {note}
        <StyleRows rows={REGRESSION_INPUTS} ctx={ctx} />
      </PanelTabBody>
      <PanelTabBody uid={ids} id="style" current={current} className="kvw-panel-body">
        {note}
        <StyleRows rows={styleRowsFor(type, read.props, engine, target)} ctx={ctx} />
      </PanelTabBody>
      <PanelTabBody uid={ids} id="text" current={current} className="kvw-panel-body">
        {note}
        <TextTab ctx={ctx} type={type} body={target.kind === 'drawing' ? read.text ?? '' : null} onText={(t) => target.kind === 'drawing' && !read.locked && engine.setDrawingText(target.id, t)} />
      </PanelTabBody>
      <PanelTabBody uid={ids} id="coords" current={current} className="kvw-panel-body">
        {note}
        {coords && target.kind === 'drawing'
          ? coords.fields.map((f) => (
              <CoordField
                key={f.key + ':' + String(target.id)}
                label={f.label.kind === 'anchor' ? dt.anchorPrice(locale.integer(f.label.n)) : L.priceOffset}
                price={f.price}
                digits={coords.digits}
                text={dt}
                disabled={read.locked}
                onPrice={(v) => engine.setDrawingCoord(target.id, f.key, v)}
                onEnd={() => engine.endCoordEdit()}
              />
            ))
          : null}
      </PanelTabBody>
      <PanelTabBody uid={ids} id="visibility" current={current} className="kvw-panel-body">
        {note}
        <VisibilityTab
          value={read.props.visibility}
          favorites={favorites}
          disabled={read.locked}
          onChange={(v) => (target.kind === 'drawing' ? engine.setDrawingVisibility(target.id, v) : engine.setToolVisibility(target.type, v))}
        />
      </PanelTabBody>
      <div className="kvw-panel-foot">
        {props.templates}
        <button
          type="button"
          className="kvw-button"
          disabled={read.locked}
          onClick={() => (target.kind === 'drawing' ? engine.resetDrawingProps(target.id) : engine.resetToolSettings(target.type))}
        >
          {pt.reset}
        </button>
        <span className="kvw-panel-foot-gap" />
        <button type="button" className="kvw-button is-primary" onClick={onClose}>
          {pt.done}
        </button>
      </div>
    </AnchoredPopover>
  )
}

function styleRowsFor(type: string, props: Props, engine: ChartEngine, target: DrawingSettingsTarget): RowSpec[] {
  const kind = stylePanelKind(type, props)
  if (kind === 'generic') return genericRows(type, props)
  const factory = ((engine.qz.FACTORY as Record<string, Props> | undefined) ?? {})[type] ?? null
  const rows = familyRows(kind, type, props, factory)
  if (isPitchfork(type)) {
    rows.push({
      k: 'custom',
      render: (ctx) => (
        <SettingRow label={ctx.text.labels.style}>
          <ShellSelect
            label={ctx.text.labels.style}
            value={type}
            disabled={ctx.disabled}
            options={PITCHFORK_STYLES.map(([id, l]) => ({ value: id, label: ctx.text.labels[l] }))}
            onChange={(next) => {
              if (next === type) return
              if (target.kind === 'drawing') engine.setDrawingType(target.id, next)
              else engine.setTool(next)
            }}
          />
        </SettingRow>
      ),
    })
  }
  return rows
}

const TEXT_SIZES = [10, 11, 12, 13, 14, 16, 20, 24, 28, 36]

function TextTab({ ctx, type, body, onText }: { ctx: RowContext; type: string; body: string | null; onText: (text: string) => void }) {
  const { props, text } = ctx
  const L = text.labels
  const font = typeof props.textcolor === 'string' || typeof props.fontsize === 'number' || typeof props.bold === 'boolean' || typeof props.italic === 'boolean'
  const pos = (v: unknown, list: readonly string[]) => (typeof v === 'string' && list.includes(v) ? v : 'center')
  const fontRow: RowSpec[] = font
    ? [
        {
          k: 'row',
          label: 'fontSize',
          inner: [
            { k: 'color', label: 'textColor', key: 'textcolor', alpha: true },
            { k: 'fontSize', label: 'fontSize', key: 'fontsize', list: TEXT_SIZES },
            { k: 'toggle', glyph: 'B', label: 'bold', key: 'bold' },
            { k: 'toggle', glyph: 'I', label: 'italic', key: 'italic' },
          ],
        },
      ]
    : []
  const label = type !== 'LineToolPriceLabel'
  return (
    <>
      <StyleRows rows={fontRow} ctx={ctx} />
      {body !== null && label ? (
        <textarea
          className="kvw-input kvw-textarea"
          rows={4}
          maxLength={500}
          placeholder={L.addText}
          aria-label={L.text}
          value={body}
          disabled={ctx.disabled}
          onChange={(e) => onText(e.target.value)}
        />
      ) : null}
      {label ? (
        <SettingRow label={L.textAlignment}>
          <ShellSelect
            label={L.textVertical}
            value={pos(props.textPosition, ['top', 'center', 'bottom'])}
            disabled={ctx.disabled}
            options={[
              { value: 'top', label: L.top },
              { value: 'center', label: L.center },
              { value: 'bottom', label: L.bottom },
            ]}
            onChange={(v) => ctx.write({ textPosition: v })}
          />
          <ShellSelect
            label={L.textHorizontal}
            value={pos(props.textAlign, ['left', 'center', 'right'])}
            disabled={ctx.disabled}
            options={[
              { value: 'left', label: L.left },
              { value: 'center', label: L.center },
              { value: 'right', label: L.right },
            ]}
            onChange={(v) => ctx.write({ textAlign: v })}
          />
        </SettingRow>
      ) : null}
    </>
  )
}

interface CoordFieldProps {
  label: string
  price: number
  digits: number
  text: DrawingText
  disabled: boolean
  onPrice: (price: number) => void
  onEnd: () => void
}

function CoordField({ label, price, digits, text, disabled, onPrice, onEnd }: CoordFieldProps) {
  const id = useId()
  const [typed, setTyped] = useState<string | null>(null)
  const reading = typed === null ? null : parseNumberText(typed)
  const error = reading && !reading.ok ? (reading.reason === 'empty' ? text.labels.enterPrice : text.labels.enterValidPrice) : null
  const end = () => {
    setTyped(null)
    onEnd()
  }
  return (
    <div className="kvw-row kvw-number-row">
      <label className="kvw-row-label" htmlFor={id}>
        {label}
      </label>
      <div className="kvw-row-control">
        <input
          id={id}
          type="text"
          dir="ltr"
          inputMode="decimal"
          autoComplete="off"
          className={error ? 'kvw-input is-invalid' : 'kvw-input'}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? id + '-error' : undefined}
          value={typed ?? price.toFixed(Math.max(0, Math.min(20, digits)))}
          disabled={disabled}
          onChange={(e) => {
            setTyped(e.target.value)
            const r = parseNumberText(e.target.value)
            if (r.ok) onPrice(r.value)
          }}
          onKeyDown={(e) => {
            if (e.key === 'Enter' && !error) end()
          }}
          onBlur={end}
        />
      </div>
      {error ? (
        <p className="kvw-row-error" id={id + '-error'} role="alert">
          {error}
        </p>
      ) : null}
    </div>
  )
}

