// The drawing and tool commands the rail and the panels call: arming tools, finishing a drawing,
// copy, paste and clone, property, text, type and coordinate edits, locking, and the user's
// defaults for new drawings. Every value from outside passes the tools' property check.

import { applyCoord, coordFields } from './coords'
import type { DrawingOrigin } from './types'
import type { EngineCore } from './core'
import { inPaneScale } from './hitTest'
import { sanitizeVisibility } from './visibility'
import type { ChartDrawing, ChartPoint, DrawingCoords, DrawingInfo, FlashKey } from './types'
import { CLICK_PATH, FREEHAND } from '../tools/catalogue'
import { EDITABLE_TEXT_TOOLS, FACTORY, TEXT_TOOLS, deepCopy, type PropSet } from '../tools/factory'
import { acceptToolProps, mergeToolProps } from '../tools/propCheck'

export const MAX_TEXT = 500
export const PASTE_SHIFT_BARS = 5
export const CLONE_SHIFT_PX = 12
const POSITION_BARS = 24
const PITCHFORKS = new Set(['LineToolPitchfork', 'LineToolSchiffPitchfork2', 'LineToolSchiffPitchfork', 'LineToolInsidePitchfork'])

export interface RecordOptions {
  /** Edits with the same key in quick succession make one undo step. */
  readonly editKey?: string | null
  /** The merge lasts until it is ended, however slow the edits. */
  readonly sticky?: boolean
  readonly origin?: DrawingOrigin
  /** The change removes all drawings: report one "clear". */
  readonly clear?: boolean
}

export interface EditorHost {
  readonly core: EngineCore
  /** Runs a change, records it for undo, reports the drawing changes and notifies. */
  record(label: string, change: () => void, options?: RecordOptions): boolean
  endMerge(): void
  flash(key: FlashKey): void
  notify(): void
  newId(): number
}

/** Points as a new drawing keeps them: bar index and price only. */
const plain = (pts: readonly ChartPoint[]): ChartPoint[] => pts.map((q) => ({ i: q.i, p: q.p }))

export class DrawingEditor {
  /** The user's overrides for new drawings, by tool id. */
  readonly toolDefaults = new Map<string, PropSet>()
  private clipboard: ChartDrawing | null = null
  /** Which of the two clipboards Ctrl+V pastes. */
  lastCopied: 'drawing' | 'indicator' | null = null

  constructor(private readonly host: EditorHost) {}

  private get core(): EngineCore {
    return this.host.core
  }

  title(type: string): string {
    return this.core.ext.toolById?.(type)?.title ?? type
  }

  /** A new text drawing's text: the page's name for the tool, else its title, within the text limit. */
  private newText(type: string): string {
    const title = this.title(type)
    const page = this.core.newDrawingText
    const text = page ? page(type, title) : title
    return (typeof text === 'string' && text !== '' ? text : title).slice(0, MAX_TEXT)
  }

  knownTool(type: string): boolean {
    return typeof type === 'string' && Object.prototype.hasOwnProperty.call(FACTORY, type) && !!this.core.ext.toolById?.(type)
  }

  find(id: number): ChartDrawing | null {
    return this.core.state.drawings.find((d) => d.id === id) ?? null
  }

  editable(d: ChartDrawing): boolean {
    return d.locked !== true && !this.core.state.locked
  }

  /** Flashes why a drawing cannot be edited; answers whether it can. */
  private allowed(d: ChartDrawing): boolean {
    if (this.core.state.locked) this.host.flash('locked')
    else if (d.locked === true) this.host.flash('drawingLocked')
    else return true
    return false
  }

  private busy(): boolean {
    const g = this.core.gesture
    return this.core.build !== null || g?.kind === 'move' || g?.kind === 'anchor' || g?.kind === 'stroke'
  }

  /** The copied drawing's points, which follow the bars like the drawings' own. */
  clipboardPoints(): ChartPoint[] {
    return this.clipboard ? this.clipboard.pts : []
  }

  clearClipboard(): void {
    this.clipboard = null
    this.lastCopied = null
  }

  // Tools ----------------------------------------------------------------------------------

  setTool(id: string | null, extra: string | number | null = null): void {
    const core = this.core
    const st = core.state
    if (id !== null && id !== 'measure' && id !== 'zoom' && !this.knownTool(id)) return
    core.kvOrder = null
    core.kvPending = null
    st.tool = id
    st.toolExtra = id === null ? null : extra
    core.build = null
    if (id !== 'measure') core.measuring = null
    if (core.canvas) core.canvas.style.cursor = id === null ? 'default' : 'crosshair'
    this.host.notify()
  }

  /** The properties a new drawing of the tool starts with. */
  newDrawingProps(type: string): PropSet {
    const scripts = this.core.qz.newProps
    return mergeToolProps(type, typeof scripts === 'function' ? scripts(type) : {}, this.toolDefaults.get(type) ?? {})
  }

  /** Turns the construction into a drawing on top, selected, with its undo step. */
  finishBuild(): ChartDrawing | null {
    const core = this.core
    const b = core.build
    core.build = null
    if (!b || !this.knownTool(b.type)) return null
    const pts = plain(b.pts)
    if ((b.type === 'LineToolRiskRewardLong' || b.type === 'LineToolRiskRewardShort') && pts.length === 1) {
      const entry = pts[0]!
      const long = b.type === 'LineToolRiskRewardLong'
      const s = core.priceStep
      const usable = Number.isFinite(s) && s > 0
      const target = usable ? entry.p + (long ? s : -s) : entry.p * (long ? 1.03 : 0.97)
      const stop = usable ? entry.p - (long ? s : -s) : entry.p * (long ? 0.985 : 1.015)
      pts.push({ i: entry.i + POSITION_BARS, p: target }, { i: entry.i + POSITION_BARS, p: stop })
    }
    const d: ChartDrawing = { id: this.host.newId(), type: b.type, pts, props: this.newDrawingProps(b.type) }
    if (b.extra !== null && b.extra !== undefined) d.extra = b.extra
    if (TEXT_TOOLS.has(b.type)) d.text = this.newText(b.type)
    if (b.pane !== undefined) d.pane = b.pane
    this.host.record('Create ' + this.title(b.type), () => {
      core.state.drawings.push(d)
      core.state.selected = d
    })
    if (!core.state.stay) this.setTool(null)
    return d
  }

  /** The tool's anchor count: fixed counts, or a click path or freehand below 1. */
  anchors(type: string): number {
    return this.core.ext.toolById?.(type)?.pts ?? 2
  }

  isClickPath(type: string): boolean {
    return this.anchors(type) === CLICK_PATH
  }

  isFreehand(type: string): boolean {
    return this.anchors(type) === FREEHAND
  }

  // Selection, copy, paste, clone ------------------------------------------------------------

  select(id: number | null): void {
    const st = this.core.state
    st.selected = id === null ? null : this.find(id)
    this.host.notify()
  }

  drawingInfo(id: number): DrawingInfo | null {
    const d = this.find(id)
    if (!d) return null
    return {
      id: d.id,
      type: d.type,
      title: this.title(d.type),
      props: deepCopy({ ...(FACTORY[d.type] ?? {}), ...d.props }),
      text: typeof d.text === 'string' ? d.text : null,
      locked: d.locked === true,
    }
  }

  copySelected(): boolean {
    const d = this.core.state.selected
    if (!d) return false
    this.clipboard = structuredClone(d)
    this.lastCopied = 'drawing'
    this.host.flash('copied')
    return true
  }

  /** A fresh, unlocked and shown copy of a drawing with its values checked again. */
  private copyOf(src: ChartDrawing, pts: ChartPoint[]): ChartDrawing {
    const d: ChartDrawing = { id: this.host.newId(), type: src.type, pts, props: mergeToolProps(src.type, undefined, src.props) }
    if (typeof src.text === 'string' && src.text !== '' && EDITABLE_TEXT_TOOLS.has(src.type)) d.text = src.text.slice(0, MAX_TEXT)
    if (src.extra !== undefined) d.extra = src.extra
    if (src.pane !== undefined) d.pane = src.pane
    return d
  }

  /** The copy a Ctrl drag moves: at the same points (exact times kept), with a new id. */
  dragClone(src: ChartDrawing): ChartDrawing {
    return this.copyOf(
      src,
      src.pts.map((q) => ({ ...q })),
    )
  }

  /** Pastes the copied drawing 5 bars to the right of the last paste. */
  pasteDrawing(): boolean {
    const core = this.core
    const clip = this.clipboard
    if (!clip || core.bars.length === 0 || !this.knownTool(clip.type)) return false
    if (core.state.locked) {
      this.host.flash('locked')
      return false
    }
    if (clip.pane !== undefined && !core.paneIndicator(clip.pane)) return false
    const d = this.copyOf(
      clip,
      clip.pts.map((q) => ({ i: q.i + PASTE_SHIFT_BARS, p: q.p })),
    )
    this.host.record(
      'Paste ' + this.title(d.type),
      () => {
        core.state.drawings.push(d)
        core.state.selected = d
      },
      { origin: 'paste' },
    )
    this.clipboard = structuredClone(d)
    return true
  }

  cloneSelected(): boolean {
    const core = this.core
    const src = core.state.selected
    if (!src || !this.allowed(src)) return false
    const pts = inPaneScale(core, src.pane ?? null, () =>
      src.pts.map((q) => ({ i: q.i, p: core.p(core.y(q.p) + CLONE_SHIFT_PX), ...(q.ti === q.i && q.t !== undefined ? { t: q.t, ti: q.ti } : {}) })),
    )
    if (!pts || !pts.every((q) => Number.isFinite(q.p))) return false
    const d = this.copyOf(src, pts)
    this.host.record(
      'Clone ' + this.title(d.type),
      () => {
        core.state.drawings.push(d)
        core.state.selected = d
      },
      { origin: 'paste' },
    )
    return true
  }

  removeSelected(): boolean {
    const core = this.core
    const d = core.state.selected
    if (!d || !this.allowed(d)) return false
    this.host.record('Remove ' + this.title(d.type), () => {
      core.state.drawings = core.state.drawings.filter((x) => x !== d)
      core.state.selected = null
    })
    return true
  }

  // Edits --------------------------------------------------------------------------------------

  setDrawingProps(id: number, props: unknown): boolean {
    const d = this.find(id)
    if (!d || !this.allowed(d)) return false
    const cleaned = acceptToolProps(d.type, props)
    const keys = Object.keys(cleaned)
    if (keys.length === 0) return false
    const next = mergeToolProps(d.type, d.props, cleaned)
    return this.host.record(
      'Change ' + this.title(d.type),
      () => {
        d.props = next
      },
      { editKey: 'props:' + id + ':' + keys.sort().join(',') },
    )
  }

  setDrawingType(id: number, type: string): boolean {
    const d = this.find(id)
    if (!d || d.type === type || !PITCHFORKS.has(d.type) || !PITCHFORKS.has(type) || !this.allowed(d)) return false
    const full = { ...(FACTORY[d.type] ?? {}), ...d.props }
    const props = mergeToolProps(type, undefined, full)
    return this.host.record('Change ' + this.title(d.type), () => {
      d.type = type
      d.props = props
    })
  }

  setDrawingText(id: number, text: unknown): boolean {
    const d = this.find(id)
    if (!d || typeof text !== 'string' || !EDITABLE_TEXT_TOOLS.has(d.type) || !this.allowed(d)) return false
    const next = text.slice(0, MAX_TEXT)
    return this.host.record(
      'Change text of ' + this.title(d.type),
      () => {
        if (next === '') delete d.text
        else d.text = next
      },
      { editKey: 'text:' + id },
    )
  }

  drawingCoords(id: number): DrawingCoords | null {
    const d = this.find(id)
    if (!d) return null
    const fields = coordFields(d.type, d.pts)
    return fields ? { id: d.id, type: d.type, digits: this.core.digits(), fields } : null
  }

  setDrawingCoord(id: number, key: string, price: number): boolean {
    const d = this.find(id)
    if (!d || this.busy() || typeof price !== 'number' || !Number.isFinite(price) || !this.editable(d)) return false
    const pts = applyCoord(d.type, d.pts, key, price)
    if (!pts) return false
    return this.host.record(
      'Move ' + this.title(d.type),
      () => {
        d.pts = pts
      },
      { editKey: 'coord:' + id + ':' + key, sticky: true },
    )
  }

  endCoordEdit(): void {
    this.host.endMerge()
  }

  setDrawingVisibility(id: number, value: unknown): boolean {
    const d = this.find(id)
    const vis = sanitizeVisibility(value)
    if (!d || !vis || !this.allowed(d)) return false
    const next = mergeToolProps(d.type, d.props, { visibility: vis })
    return this.host.record('Change visibility of ' + this.title(d.type), () => {
      d.props = next
    })
  }

  resetDrawingProps(id: number): boolean {
    const d = this.find(id)
    if (!d || !this.allowed(d)) return false
    return this.host.record('Reset ' + this.title(d.type), () => {
      d.props = {}
    })
  }

  setDrawingLocked(id: number, on: boolean): boolean {
    const d = this.find(id)
    if (!d) return false
    return this.host.record((on ? 'Lock ' : 'Unlock ') + this.title(d.type), () => {
      if (on) d.locked = true
      else delete d.locked
    })
  }

  // Defaults for new drawings ------------------------------------------------------------------

  toolSettings(toolId: string): PropSet | null {
    if (!this.knownTool(toolId)) return null
    return deepCopy({ ...FACTORY[toolId], ...(this.toolDefaults.get(toolId) ?? {}) })
  }

  private storeDefaults(toolId: string, next: PropSet): void {
    if (Object.keys(next).length === 0) this.toolDefaults.delete(toolId)
    else this.toolDefaults.set(toolId, next)
    this.host.notify()
  }

  setToolSettings(toolId: string, props: unknown): boolean {
    if (!this.knownTool(toolId)) return false
    this.storeDefaults(toolId, mergeToolProps(toolId, this.toolDefaults.get(toolId), props))
    return true
  }

  setToolVisibility(toolId: string, value: unknown): boolean {
    const vis = sanitizeVisibility(value)
    if (!vis || !this.knownTool(toolId)) return false
    this.storeDefaults(toolId, mergeToolProps(toolId, this.toolDefaults.get(toolId), { visibility: vis }))
    return true
  }

  resetToolSettings(toolId: string): void {
    if (!this.knownTool(toolId) || !this.toolDefaults.has(toolId)) return
    this.storeDefaults(toolId, {})
  }
}
