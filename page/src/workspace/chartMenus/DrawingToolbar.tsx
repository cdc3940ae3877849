// The floating drawing toolbar: the most used properties of the armed tool or the selected
// drawing, the settings dialog, lock, remove, clone and copy.
import { useRef, useState, type ReactNode } from 'react'
import { createPortal } from 'react-dom'
import type { ChartEngine, EngineSnapshot } from '../../chart-engine/index'
import { Icon, cx } from '../../frame/kit'
import { useDictionary, useLocale } from '../../i18n/context'
import { ColorButton } from '../color'
import { AnchoredPopover, BarMenuButton, MenuItem, MenuSeparator, anchorBelow, chartShellOf, dragHandleProps, floatPositionStore, linePreview, useFloatingBar, type Anchor } from '../kit'
import type { WorkspaceSlotContext } from '../page/slots'
import { isTextTool, useShell } from './ChartContextMenu'
import { TOOL_NAMES, toolNameOf } from '../text/toolNames'
import { CHART_MENU_TEXT } from './chartMenuText'
import { notePanelOpener } from '../panels/panelSlots'
import { DrawingTemplateMenu } from '../templates/DrawingTemplateMenu'
import { markCopied } from './paneRegistry'
import { FONT_SIZES, WIDTHS, levelsPatch, toolbarControls, toolbarTarget, withCurrent, type ToolbarTarget } from './toolbarModel'

function knownTool(engine: ChartEngine) {
  const byId = (engine.qz as Record<string, unknown>).toolById
  return (id: string) => typeof byId === 'function' && byId(id) != null
}

function toolTitle(engine: ChartEngine, id: string): string {
  const byId = (engine.qz as Record<string, unknown>).toolById
  const tool = typeof byId === 'function' ? (byId(id) as { title?: unknown } | null) : null
  return typeof tool?.title === 'string' ? tool.title : id
}

/** Mounts the toolbar while the workspace is visible, the active pane has chart data and there is a target. */
export function DrawingToolbarSlot({ ctx }: { ctx: WorkspaceSlotContext }) {
  const [place, shell] = useShell()
  const target = toolbarTarget(ctx.snapshot, knownTool(ctx.engine))
  const layer = shell?.querySelector<HTMLElement>('.kvw-body') ?? null
  const show = ctx.visible && ctx.feed !== null && target !== null && layer !== null
  return (
    <>
      <span ref={place} hidden />
      {show ? createPortal(<DrawingToolbar key={ctx.paneId} ctx={ctx} target={target} layer={layer} />, layer) : null}
    </>
  )
}

type MenuKind = 'width' | 'style' | 'font' | 'more'

function DrawingToolbar({ ctx, target, layer }: { ctx: WorkspaceSlotContext; target: ToolbarTarget; layer: HTMLElement }) {
  const t = useDictionary(CHART_MENU_TEXT)
  const names = useDictionary(TOOL_NAMES)
  const { dir } = useLocale()
  const { engine } = ctx
  const snapshot = ctx.snapshot as EngineSnapshot
  const [container, setContainer] = useState<HTMLElement | null>(null)
  const bar = useFloatingBar(container, floatPositionStore(), undefined, true)
  const [menu, setMenu] = useState<{ kind: MenuKind; anchor: Anchor; owner: HTMLElement; host: HTMLElement } | null>(null)
  const info = target.kind === 'drawing' ? engine.drawingInfo(target.id) : null
  const props = target.kind === 'drawing' ? (info?.props ?? null) : engine.toolSettings(target.type)
  if (!props || (target.kind === 'drawing' && !info)) return null
  const title = toolNameOf(names, target.type, target.kind === 'drawing' ? info!.title : toolTitle(engine, target.type))
  const label = target.kind === 'drawing' ? t.drawing(title) : t.newDrawings(title)
  const locked = target.kind === 'drawing' && (info!.locked || snapshot.locked)
  const textTool = isTextTool(engine, target.type)
  const c = toolbarControls(target.type, props, textTool)
  const write = (patch: Record<string, unknown>) => {
    if (locked || Object.keys(patch).length === 0) return
    if (target.kind === 'drawing') engine.setDrawingProps(target.id, patch)
    else engine.setToolSettings(target.type, patch)
  }
  const toggleMenu = (kind: MenuKind, el: HTMLElement) => {
    if (menu?.kind === kind) {
      setMenu(null)
      return
    }
    const host = chartShellOf(el)
    if (!host) return
    setMenu({ kind, anchor: anchorBelow(host, el), owner: el, host })
  }
  const choose = (action: () => void) => () => {
    action()
    setMenu(null)
  }
  const menuButton = (kind: MenuKind, name: string, face: ReactNode, disabled: boolean) => (
    <BarMenuButton className="kvw-dt-button" name={name} open={menu?.kind === kind} disabled={disabled} onToggle={(b) => toggleMenu(kind, b)}>
      {face}
    </BarMenuButton>
  )
  const colorName = c.mainColor ? (c.mainColor.key === 'levels' || c.mainColor.key === 'linecolor' ? t.lineColor : c.mainColor.key === 'arrowcolor' ? t.arrowColor : c.mainColor.key === 'notecolor' ? t.noteColor : t.flagColor) : ''
  const settingsOpen = (tab?: string, from?: HTMLElement) => {
    notePanelOpener(from ?? null)
    if (target.kind === 'drawing') ctx.openPanel(tab ? { kind: 'drawing', id: target.id, tab } : { kind: 'drawing', id: target.id })
    else ctx.openPanel({ kind: 'toolDefaults', tool: target.type })
  }
  const style = bar.position ? { left: bar.position.x, top: bar.position.y } : { visibility: 'hidden' as const }
  return (
    <div ref={setContainer} className="kvw-dt-layer">
      <div
        ref={bar.barRef}
        className={cx('kvw-float-bar kvw-dt', bar.dragging && 'is-dragging')}
        role="toolbar"
        aria-label={label}
        dir={dir}
        style={style}
        onPointerDown={bar.onPointerDown}
        onKeyDown={bar.onKeyDown}
        onWheel={(e) => e.stopPropagation()}
        onContextMenu={(e) => e.preventDefault()}
      >
        <button type="button" className="kvw-bar-button kvw-bar-grip kvw-dt-button kvw-dt-grip" aria-label={t.moveToolbar} title={t.moveToolbar} {...dragHandleProps}>
          <DtIcon d="M9 6h.01M15 6h.01M9 12h.01M15 12h.01M9 18h.01M15 18h.01" />
        </button>
        <span className="kvw-dt-sep" aria-hidden="true" />
        <DrawingTemplateMenu engine={engine} target={target} variant="mini" locked={locked} notify={ctx.notify} />
        {c.mainColor ? (
          <ColorButton
            label={colorName}
            value={c.mainColor.value}
            disabled={locked}
            className="kvw-dt-color"
            onChange={(css) => write(c.mainColor!.key === 'levels' ? levelsPatch(props, 'color', css) : { [c.mainColor!.key]: css })}
          >
            <DtIcon d="M4 20l4-1 10-10-3-3L5 16l-1 4zM14 7l3 3" />
          </ColorButton>
        ) : null}
        {c.background !== null ? (
          <ColorButton
            label={t.backgroundColor}
            value={c.background}
            alpha
            disabled={locked}
            className="kvw-dt-color"
            onChange={(css) => write(typeof props.fillBackground === 'boolean' ? { backgroundColor: css, fillBackground: true } : { backgroundColor: css })}
          >
            <DtIcon d="M5 11l6-6 7 7-6 6zM19 15c1 1.5 1.5 2.5 1.5 3a1.5 1.5 0 01-3 0c0-.5.5-1.5 1.5-3z" />
          </ColorButton>
        ) : null}
        {c.textColor !== null ? (
          <ColorButton label={t.textColor} value={c.textColor} disabled={locked} className="kvw-dt-color" onChange={(css) => write({ textcolor: css })}>
            <DtIcon d="M6 19h12M8 15l4-10 4 10M9.5 11.5h5" />
          </ColorButton>
        ) : null}
        {c.width !== null ? menuButton('width', t.width, <LineFace width={c.width} style={c.style ?? 0} text={c.width + t.px} />, locked) : null}
        {c.style !== null ? menuButton('style', t.lineStyle, <LineFace width={2} style={c.style} />, locked) : null}
        {c.fontSize !== null ? menuButton('font', t.fontSize, <span className="kvw-dt-text" dir="ltr">{c.fontSize}</span>, locked) : null}
        <span className="kvw-dt-sep" aria-hidden="true" />
        <button type="button" className="kvw-bar-button kvw-dt-button" aria-label={label} title={label} onClick={(e) => settingsOpen(undefined, e.currentTarget)}>
          <DtIcon d="M12 15a3 3 0 100-6 3 3 0 000 6zM4 12h2M18 12h2M12 4v2M12 18v2M6.3 6.3l1.4 1.4M16.3 16.3l1.4 1.4M6.3 17.7l1.4-1.4M16.3 7.7l1.4-1.4" />
        </button>
        {target.kind === 'drawing' ? (
          <>
            <button
              type="button"
              className={cx('kvw-bar-button kvw-dt-button', info!.locked && 'is-on')}
              aria-pressed={info!.locked}
              aria-label={info!.locked ? t.unlock : t.lock}
              title={info!.locked ? t.unlock : t.lock}
              onClick={() => engine.setDrawingLocked(target.id, !info!.locked)}
            >
              <DtIcon d={info!.locked ? 'M7 11V8a5 5 0 0110 0v3M5 11h14v9H5z' : 'M7 11V8a5 5 0 019.6-2M5 11h14v9H5z'} />
            </button>
            <button type="button" className="kvw-bar-button kvw-dt-button is-danger" aria-label={t.removeDrawing} title={t.removeDrawing} disabled={locked} onClick={() => engine.removeSelected()}>
              <DtIcon d="M5 7h14M10 7V5h4v2M7 7l1 12h8l1-12" />
            </button>
            {menuButton('more', t.more, <DtIcon d="M5 12h.01M12 12h.01M19 12h.01" />, false)}
          </>
        ) : null}
      </div>
      {menu ? (
        <AnchoredPopover anchor={menu.anchor} owner={menu.owner} host={menu.host} label={menu.kind === 'width' ? t.width : menu.kind === 'style' ? t.lineStyle : menu.kind === 'font' ? t.fontSize : t.more} dir={dir} onClose={() => setMenu(null)}>
          {menu.kind === 'width'
            ? withCurrent(WIDTHS, c.width).map((w) => (
                <MenuItem key={w} label={w + ' ' + t.px} glyph={<LineFace width={w} style={0} />} checked={w === c.width} onSelect={choose(() => write(levelsPatch(props, 'width', w)))} />
              ))
            : null}
          {menu.kind === 'style'
            ? ([0, 1, 2] as const).map((s) => (
                <MenuItem key={s} label={s === 0 ? t.solid : s === 1 ? t.dotted : t.dashed} glyph={<LineFace width={2} style={s} />} radio checked={s === c.style} onSelect={choose(() => write({ linestyle: s }))} />
              ))
            : null}
          {menu.kind === 'font'
            ? withCurrent(FONT_SIZES, c.fontSize).map((f) => <MenuItem key={f} label={String(f)} checked={f === c.fontSize} onSelect={choose(() => write({ fontsize: f }))} />)
            : null}
          {menu.kind === 'more' ? (
            <>
              <MenuItem label={t.clone} hint="Ctrl+Drag" onSelect={choose(() => engine.cloneSelected())} />
              <MenuItem
                label={t.copy}
                hint="Ctrl+C"
                onSelect={choose(() => {
                  if (engine.copySelected()) markCopied(engine)
                })}
              />
              {textTool ? (
                <>
                  <MenuSeparator />
                  <MenuItem label={t.editText} onSelect={choose(() => settingsOpen('text', menu.owner))} />
                </>
              ) : null}
            </>
          ) : null}
        </AnchoredPopover>
      ) : null}
    </div>
  )
}

function DtIcon({ d }: { d: string }) {
  return (
    <Icon className="kvw-dt-icon">
      <path d={d} />
    </Icon>
  )
}

/** A line drawn at a width and style, with an optional text beside it. */
function LineFace({ width, style, text }: { width: number; style: number; text?: string }) {
  const p = linePreview(width, style === 1 ? 1 : style === 2 ? 2 : 0)
  return (
    <span className="kvw-dt-line">
      <svg viewBox="0 0 24 12" width="24" height="12" aria-hidden="true" focusable="false">
        <path d="M2 6h20" stroke="currentColor" strokeWidth={p.strokeWidth} strokeDasharray={style === 1 ? '1 3' : style === 2 ? '5 3' : undefined} strokeLinecap={p.cap} />
      </svg>
      {text ? (
        <span className="kvw-dt-text" dir="ltr">
          {text}
        </span>
      ) : null}
    </span>
  )
}

