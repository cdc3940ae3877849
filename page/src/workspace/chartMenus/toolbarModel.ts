// What the drawing toolbar targets and which of its controls the properties call for.
import type { EngineSnapshot } from '../../chart-engine/index'

export type ToolbarTarget = { readonly kind: 'tool'; readonly type: string } | { readonly kind: 'drawing'; readonly id: number; readonly type: string }

type Props = Readonly<Record<string, unknown>>

/** The armed tool when the engine knows it, else the selected drawing, else none. */
export function toolbarTarget(snapshot: EngineSnapshot | null, knownTool: (id: string) => boolean): ToolbarTarget | null {
  if (!snapshot) return null
  if (snapshot.tool !== null && knownTool(snapshot.tool)) return { kind: 'tool', type: snapshot.tool }
  if (snapshot.selectedId !== null && snapshot.selectedType !== null) return { kind: 'drawing', id: snapshot.selectedId, type: snapshot.selectedType }
  return null
}

export const MAIN_COLOR_KEYS = ['linecolor', 'arrowcolor', 'notecolor', 'flagcolor'] as const
export type MainColorKey = (typeof MAIN_COLOR_KEYS)[number]

export const WIDTHS = [1, 2, 3, 4] as const
export const FONT_SIZES = [10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 32, 40] as const
export const PATTERN_TOOLS: ReadonlySet<string> = new Set([
  'LineTool5PointsPattern',
  'LineToolCypherPattern',
  'LineToolHeadAndShoulders',
  'LineToolABCD',
  'LineToolTrianglePattern',
  'LineToolThreeDrivers',
])

const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)

interface Level {
  readonly visible?: unknown
  readonly color?: unknown
  readonly width?: unknown
}

function levels(props: Props): Level[] | null {
  const v = props.levels
  if (!Array.isArray(v) || v.length === 0) return null
  return v.every((l) => typeof l === 'object' && l !== null && isNum((l as Level).width)) ? (v as Level[]) : null
}

export interface ToolbarControls {
  readonly mainColor: { readonly key: MainColorKey | 'levels'; readonly value: string } | null
  readonly background: string | null
  readonly textColor: string | null
  readonly width: number | null
  readonly style: number | null
  readonly fontSize: number | null
}

/** The controls for the properties present, with their current values. */
export function toolbarControls(type: string, props: Props, textTool: boolean): ToolbarControls {
  const full = levels(props)
  const shown = full ? (full.find((l) => l.visible !== false) ?? full[0]!) : null
  const key = MAIN_COLOR_KEYS.find((k) => typeof props[k] === 'string')
  const mainColor = key
    ? { key, value: props[key] as string }
    : shown && typeof shown.color === 'string'
      ? { key: 'levels' as const, value: shown.color }
      : null
  const textColorShown = typeof props.textcolor === 'string' && (textTool || type === 'LineToolParallelChannel' || PATTERN_TOOLS.has(type))
  const hasWidth = isNum(props.linewidth) || full !== null
  return {
    mainColor,
    background: typeof props.backgroundColor === 'string' ? props.backgroundColor : null,
    textColor: textColorShown ? (props.textcolor as string) : null,
    width: hasWidth ? (full && shown ? (shown.width as number) : isNum(props.linewidth) ? props.linewidth : 1) : null,
    style: isNum(props.linestyle) ? props.linestyle : null,
    fontSize: textTool && isNum(props.fontsize) ? props.fontsize : null,
  }
}

/** The patch a main colour or width writes: the key itself, or every level. */
export function levelsPatch(props: Props, field: 'color' | 'width', value: string | number): Record<string, unknown> {
  const full = levels(props)
  if (!full) return field === 'color' ? {} : { linewidth: value }
  return { levels: full.map((l) => ({ ...l, [field]: value })) }
}

/** A list of sizes with the current value added in order when it is not one of them. */
export function withCurrent(list: readonly number[], current: number | null): number[] {
  const out = [...list]
  if (current !== null && !out.includes(current)) out.push(current)
  return out.sort((a, b) => a - b)
}
