// The panels' places in the trading workspace: the indicator button in the toolbar, the legend
// over each pane, and the indicator menu and settings dialogs over the workspace.
import { useEffect, useLayoutEffect, useRef, useState } from 'react'
import { useEngineSnapshot } from '../../chart-engine/index'
import { cx } from '../../frame/kit'
import { anchorBelow, centredAnchor, chartShellOf, type Anchor } from '../kit'
import type { WorkspaceSlotContext, WorkspaceSlots } from '../page/slots'
import type { PaneSlotContext } from '../pane/ChartPane'
import { instanceOf } from './engineReads'
import { PanelIcon } from './icons'
import { IndicatorLegend } from './IndicatorLegend'
import { IndicatorMenu } from './IndicatorMenu'
import { IndicatorSettingsDialog } from './IndicatorSettingsDialog'
import { DrawingSettingsDialog } from './DrawingSettingsDialog'
import { ChartSettingsDialog } from './ChartSettingsDialog'
import { DRAWING_TABS, type DrawingTab } from './drawingModel'
import { ChartTemplateLine, ChartTemplateMenu } from '../templates/ChartTemplateMenu'
import { DrawingTemplateMenu } from '../templates/DrawingTemplateMenu'
import { TabTemplateMenu } from '../templates/TabTemplateMenu'
import './panels.css'

const PANEL_BUTTON = 'data-kvw-panel-button'

// The element that last opened a side panel (a legend row, a chip); the dialog opens beside it.
let opener: HTMLElement | null = null

/** Remembers the element a side panel is opened from. */
export function notePanelOpener(element: HTMLElement | null): void {
  opener = element
}

function IndicatorsButton({ ctx }: { ctx: WorkspaceSlotContext }) {
  const open = ctx.popover === 'indicators'
  return (
    <button
      type="button"
      className={cx('kvw-tool-button', 'kvw-indicators-button', open && 'is-on')}
      {...{ [PANEL_BUTTON]: 'indicators' }}
      aria-haspopup="dialog"
      aria-expanded={open}
      title={ctx.text.page.indicators}
      onClick={() => ctx.openPopover(open ? null : 'indicators')}
    >
      <PanelIcon name="fx" />
      <span className="kvw-tool-label">{ctx.text.page.indicators}</span>
    </button>
  )
}

const isDrawingTab = (tab: string | undefined): tab is DrawingTab => tab !== undefined && (DRAWING_TABS as readonly string[]).includes(tab)

function ChartSettingsButton({ ctx }: { ctx: WorkspaceSlotContext }) {
  const open = ctx.panel?.kind === 'chartSettings'
  return (
    <button
      type="button"
      className={cx('kvw-tool-button', 'kvw-chart-settings-button')}
      {...{ [PANEL_BUTTON]: 'chartSettings' }}
      aria-haspopup="dialog"
      aria-expanded={open}
      aria-label={ctx.text.page.chartSettings}
      title={ctx.text.page.chartSettings}
      onClick={() => ctx.openPanel(open ? null : { kind: 'chartSettings' })}
    >
      <PanelIcon name="gear" />
    </button>
  )
}

function anchorOf(shell: HTMLElement, element: HTMLElement | null, width: number): Anchor {
  if (element && element.isConnected && shell.contains(element)) return anchorBelow(shell, element)
  return centredAnchor({ width: shell.clientWidth, height: shell.clientHeight }, width)
}

function PanelOverlays({ ctx }: { ctx: WorkspaceSlotContext }) {
  const marker = useRef<HTMLSpanElement | null>(null)
  const [shell, setShell] = useState<HTMLElement | null>(null)
  useLayoutEffect(() => setShell(chartShellOf(marker.current)), [])
  const { engine, snapshot, panel, popover, openPanel, openPopover } = ctx
  // The tab's current chart template.
  const [template, setTemplate] = useState<string | null>(null)

  // A dialog whose indicator went away closes.
  const gone =
    (panel?.kind === 'indicator' && snapshot !== null && instanceOf(snapshot.indicators, panel.uid) === null) ||
    (panel?.kind === 'drawing' && engine.drawingInfo(panel.id) === null) ||
    (panel?.kind === 'toolDefaults' && snapshot !== null && snapshot.tool !== panel.tool)
  const drawingType = panel?.kind === 'drawing' ? (engine.drawingInfo(panel.id)?.type ?? null) : null
  useEffect(() => {
    if (gone) openPanel(null)
  }, [gone, openPanel])

  const button = shell?.querySelector<HTMLElement>(`[${PANEL_BUTTON}="indicators"]`) ?? null
  return (
    <>
      <span ref={marker} hidden />
      {shell && popover === 'indicators' ? (
        <IndicatorMenu
          engine={engine}
          snapshot={snapshot}
          anchor={anchorOf(shell, button, 380)}
          owner={button}
          host={shell}
          onClose={() => openPopover(null)}
          onSettings={(uid, element) => {
            notePanelOpener(element)
            openPanel({ kind: 'indicator', uid })
          }}
        />
      ) : null}
      {shell && panel?.kind === 'indicator' && !gone ? (
        <IndicatorSettingsDialog
          key={panel.uid}
          engine={engine}
          snapshot={snapshot}
          uid={panel.uid}
          anchor={anchorOf(shell, opener, 380)}
          owner={opener}
          host={shell}
          favorites={ctx.favoriteTimeframes}
          onClose={() => openPanel(null)}
        />
      ) : null}
      {shell && panel?.kind === 'chartSettings' ? (
        <ChartSettingsDialog
          engine={engine}
          snapshot={snapshot}
          anchor={centredAnchor({ width: shell.clientWidth, height: shell.clientHeight }, 400)}
          owner={shell.querySelector<HTMLElement>(`[${PANEL_BUTTON}="chartSettings"]`)}
          host={shell}
          onClose={() => openPanel(null)}
          templateLine={<ChartTemplateLine current={template} />}
          templateMenu={<ChartTemplateMenu engine={engine} current={template} onCurrent={setTemplate} notify={ctx.notify} />}
          onReset={() => setTemplate(null)}
        />
      ) : null}
      {shell && !gone && (panel?.kind === 'drawing' || panel?.kind === 'toolDefaults') ? (
        <DrawingSettingsDialog
          key={panel.kind === 'drawing' ? 'd' + String(panel.id) + ':' + (panel.tab ?? '') : 't' + panel.tool}
          engine={engine}
          snapshot={snapshot}
          target={panel.kind === 'drawing' ? { kind: 'drawing', id: panel.id, type: drawingType ?? '' } : { kind: 'tool', type: panel.tool }}
          initialTab={panel.kind === 'drawing' && isDrawingTab(panel.tab) ? panel.tab : undefined}
          anchor={anchorOf(shell, opener, 380)}
          owner={opener}
          host={shell}
          favorites={ctx.favoriteTimeframes}
          onClose={() => openPanel(null)}
          templates={
            <DrawingTemplateMenu
              engine={engine}
              target={panel.kind === 'drawing' ? { kind: 'drawing', id: panel.id, type: drawingType ?? '' } : { kind: 'tool', type: panel.tool }}
              variant="footer"
              locked={panel.kind === 'drawing' && (engine.drawingInfo(panel.id)?.locked === true || snapshot?.locked === true)}
              notify={ctx.notify}
            />
          }
        />
      ) : null}
    </>
  )
}

function PaneLegend({ pane }: { pane: PaneSlotContext }) {
  const snapshot = useEngineSnapshot(pane.engine)
  const open = pane.openIndicatorSettings
  return (
    <div className="kvw-legend-box" style={{ maxWidth: `calc(100% - ${pane.engine.axisBox().axisW + 24}px)` }}>
      <IndicatorLegend
        engine={pane.engine}
        snapshot={snapshot}
        onSettings={
          open
            ? (uid, element) => {
                notePanelOpener(element)
                open(uid)
              }
            : undefined
        }
      />
    </div>
  )
}

/** The slots the panels fill. */
export const PANEL_SLOTS: Pick<WorkspaceSlots, 'toolbarTools' | 'toolbarEnd' | 'overlays' | 'paneOverlay'> = {
  toolbarTools: (ctx) => <IndicatorsButton ctx={ctx} />,
  toolbarEnd: (ctx) => (
    <>
      <TabTemplateMenu ctx={ctx} />
      <ChartSettingsButton ctx={ctx} />
    </>
  ),
  overlays: (ctx) => <PanelOverlays ctx={ctx} />,
  paneOverlay: (pane) => <PaneLegend pane={pane} />,
}
