// The chart type button in the workspace toolbar and its menu of grouped types.
import { Fragment, useRef, useState } from 'react'
import { CHART_TYPES, type ChartEngine, type EngineSnapshot } from '../../chart-engine/index'
import { useDictionary, useLocale } from '../../i18n/context'
import { AnchoredPopover, EngineIcon, MenuItem, MenuSeparator, anchorBelow, chartShellOf, type Anchor } from '../kit'
import type { WorkspaceSlotContext } from '../page/slots'
import { CHART_MENU_TEXT, type ChartMenuText } from './chartMenuText'
import { chartTypeGroups } from './chartTypes'

const GROUPS = chartTypeGroups(CHART_TYPES)

function typeLabel(t: ChartMenuText, id: string, fallback: string): string {
  return t.chartTypes[id] ?? fallback
}

export function ChartTypeButton({ ctx }: { ctx: WorkspaceSlotContext }) {
  const t = useDictionary(CHART_MENU_TEXT)
  const button = useRef<HTMLButtonElement | null>(null)
  const [anchor, setAnchor] = useState<Anchor | null>(null)
  const open = ctx.visible && ctx.popover === 'chartType' && anchor !== null
  const current = ctx.snapshot?.chartType ?? 'candles'
  const toggle = () => {
    if (ctx.popover === 'chartType') {
      ctx.openPopover(null)
      return
    }
    const el = button.current
    const shell = el ? chartShellOf(el) : null
    if (!el || !shell) return
    setAnchor(anchorBelow(shell, el))
    ctx.openPopover('chartType')
  }
  return (
    <>
      <button
        ref={button}
        type="button"
        className="kvw-tool-button kvw-chart-type-button"
        aria-label={t.chartType}
        title={t.chartType}
        aria-haspopup="menu"
        aria-expanded={open}
        data-chart-type={current}
        onClick={toggle}
      >
        <EngineIcon engine={ctx.engine} name={'ctype-' + current} />
      </button>
      {open ? (
        <ChartTypeMenu
          engine={ctx.engine}
          snapshot={ctx.snapshot}
          text={t}
          anchor={anchor}
          owner={button.current}
          onClose={() => {
            if (ctx.popover === 'chartType') ctx.openPopover(null)
          }}
        />
      ) : null}
    </>
  )
}

export interface ChartTypeMenuProps {
  readonly engine: ChartEngine
  readonly snapshot: EngineSnapshot | null
  readonly text: ChartMenuText
  readonly anchor: Anchor
  readonly owner: HTMLElement | null
  readonly onClose: () => void
}

export function ChartTypeMenu({ engine, snapshot, text: t, anchor, owner, onClose }: ChartTypeMenuProps) {
  const { dir } = useLocale()
  const current = snapshot?.chartType ?? 'candles'
  return (
    <AnchoredPopover anchor={anchor} owner={owner} label={t.chartType} dir={dir} className="kvw-pop kvw-menu kvw-chart-type-menu" onClose={onClose}>
      {GROUPS.map((group, i) => (
        <Fragment key={i}>
          {i > 0 ? <MenuSeparator /> : null}
          {group.map((type) => (
            <MenuItem
              key={type.id}
              engine={engine}
              icon={'ctype-' + type.id}
              label={typeLabel(t, type.id, type.label)}
              checked={type.id === current}
              onSelect={() => {
                engine.setChartType(type.id)
                onClose()
              }}
            />
          ))}
        </Fragment>
      ))}
    </AnchoredPopover>
  )
}
