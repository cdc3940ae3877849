// Where the workspace's later parts mount: the tool rail, the order bar in each pane's header,
// the controls over each chart, the toolbar menus, the side panels and menus over the workspace,
// and the dock with its bottom-bar toggles. Each is optional; without it nothing is shown for it.
import { createElement, Fragment, type ReactNode } from 'react'
import type { ChartAlertsHandle } from '../../alerts/index'
import type { ChartEngine, ChartFeed, ChartState, EngineSnapshot, RailNames } from '../../chart-engine/index'
import type { WorkspaceLayoutState } from '../model'
import type { PaneContextMenu, PaneSlotContext } from '../pane/ChartPane'
import type { WorkspaceText } from '../text/workspaceText'

/** What the tool rail's mount returns. */
export interface MountedRail {
  closeFlyout(): void
  dispose(): void
}

export interface RailOptions {
  /** The active pane's chart element. */
  readonly chart: HTMLElement
  /** Shows a short text as the workspace notice. */
  readonly flash: (text: string) => void
  readonly idPrefix: string
  /** The tool, group and section names in the page's language. */
  readonly names: RailNames
}

/** Mounts the rail of `engine` into the workspace element (which holds the rails box). */
export type MountRail = (engine: ChartEngine, host: HTMLElement, options: RailOptions) => MountedRail

/** The top popovers; opening one closes the others. */
export type TopPopover = 'symbol' | 'layout' | 'chartType' | 'indicators' | 'context'

/** The side panels; one at a time. */
export type SidePanel =
  | { readonly kind: 'chartSettings' }
  | { readonly kind: 'drawing'; readonly id: number; readonly tab?: string }
  | { readonly kind: 'toolDefaults'; readonly tool: string }
  | { readonly kind: 'indicator'; readonly uid: string }

/** The active pane and the page's popover state, for the parts mounted around the panes. */
export interface WorkspaceSlotContext {
  readonly text: WorkspaceText
  readonly live: boolean
  readonly visible: boolean
  readonly state: WorkspaceLayoutState
  readonly paneId: string
  readonly engine: ChartEngine
  readonly snapshot: EngineSnapshot | null
  readonly feed: ChartFeed | null
  readonly popover: TopPopover | null
  /** Opens (or with null closes) a top popover; opening closes the side panel and the timeframe menu. */
  readonly openPopover: (popover: TopPopover | null) => void
  readonly panel: SidePanel | null
  /** Opens (or with null closes) a side panel; opening closes the top popover. */
  readonly openPanel: (panel: SidePanel | null) => void
  /** The right-click that opened the context menu, with its pane. */
  readonly contextMenu: (PaneContextMenu & { readonly paneId: string }) | null
  /** Shows a text as the workspace notice. */
  readonly notify: (text: string) => void
  readonly chartAlerts: ChartAlertsHandle | null
  /** The workspace's favourite interval ids. */
  readonly favoriteTimeframes: readonly string[]
  /** Each pane's engine, for capturing the whole tab. */
  readonly engineOf: (paneId: string) => ChartEngine
  /** Puts a new state in place of the tab's, the given charts loaded into the new panes' engines. */
  readonly loadTab: (state: WorkspaceLayoutState, charts: Readonly<Record<string, ChartState>>) => void
}

export interface WorkspaceSlots {
  readonly mountRail?: MountRail
  readonly paneHeader?: (pane: PaneSlotContext) => ReactNode
  readonly paneOverlay?: (pane: PaneSlotContext) => ReactNode
  /** After the timeframe bar: the chart type and indicator buttons. */
  readonly toolbarTools?: (ctx: WorkspaceSlotContext) => ReactNode
  /** After the layout button: the tab template menu and the chart settings button. */
  readonly toolbarEnd?: (ctx: WorkspaceSlotContext) => ReactNode
  /** Over the workspace: menus, side panels, the drawing toolbar, the trade drawer. */
  readonly overlays?: (ctx: WorkspaceSlotContext) => ReactNode
  /** Below the panes: the dock. */
  readonly dock?: (ctx: WorkspaceSlotContext) => ReactNode
  /** In the bottom bar after undo and redo: the dock toggles. */
  readonly bottomBar?: (ctx: WorkspaceSlotContext) => ReactNode
}

type RenderSlot = Exclude<keyof WorkspaceSlots, 'mountRail'>
type AnyRender = (ctx: never) => ReactNode
const RENDER_SLOTS: readonly RenderSlot[] = ['paneHeader', 'paneOverlay', 'toolbarTools', 'toolbarEnd', 'overlays', 'dock', 'bottomBar']

/**
 * Several features fill the same places: each place renders every part given for it, in the
 * order the parts are given; the first tool rail wins.
 */
export function joinSlots(...parts: readonly WorkspaceSlots[]): WorkspaceSlots {
  const joined: Partial<Record<keyof WorkspaceSlots, unknown>> = {}
  const rail = parts.find((part) => part.mountRail)?.mountRail
  if (rail) joined.mountRail = rail
  for (const slot of RENDER_SLOTS) {
    const renders = parts.flatMap((part) => (part[slot] ? [part[slot] as AnyRender] : []))
    if (renders.length === 1) joined[slot] = renders[0]
    else if (renders.length > 1) {
      joined[slot] = (ctx: never) => renders.map((render, i) => createElement(Fragment, { key: i }, render(ctx)))
    }
  }
  return joined as WorkspaceSlots
}
