// Column widths of the dock's tables, the Portfolio page's open trades and the journal table:
// one store per window, read once, saved at every change. A stored width is a weight: the
// columns share the table's width in proportion to their widths.
import { useCallback, useMemo, useSyncExternalStore } from 'react'
import { isFiniteNumber, isRecord } from '../frame/check'
import { pageStorage, readJson, writeJson, type PageStorage } from '../frame/storage'

export const DOCK_COLUMNS_KEY = 'kestrelvane.dockColumns'
export const MIN_COLUMN_WIDTH = 48
export const MAX_COLUMN_WIDTH = 480
/** The width of a column the tables do not name. */
export const FALLBACK_COLUMN_WIDTH = 96

// The defaults are what each column's longest value needs in the eight languages ("↑ Продажа",
// "20 de out., 11:32", "70 000,00"); a table that is never laid out narrower than their sum
// (`defaultTableWidth`) and scrolls instead shows every value whole.
export const COLUMN_TABLES = {
  positions: { ticket: 92, time: 150, symbol: 96, side: 112, volume: 72, open: 96, current: 96, sl: 88, tp: 88, profit: 132 },
  orders: { ticket: 92, time: 150, symbol: 96, type: 100, volume: 72, price: 96, current: 96, sl: 88, tp: 88, status: 88, profit: 96 },
  history: {
    trade: 76,
    ticket: 92,
    open: 150,
    symbol: 92,
    type: 128,
    volume: 72,
    entry: 96,
    sl: 88,
    tp: 88,
    close: 150,
    exit: 96,
    commission: 108,
    profit: 132,
    journal: 54,
  },
  openTrades: { ticket: 92, opened: 152, symbol: 96, side: 112, volume: 76, openPrice: 106, stopLoss: 106, takeProfit: 106, rrLive: 76, floatingPl: 132 },
  journal: { trade: 56, symbol: 132, side: 116, volume: 72, price: 124, duration: 106, entryExit: 142, rr: 84, profit: 106, details: 128 },
} as const

export type ColumnTable = keyof typeof COLUMN_TABLES
export type ColumnOf<T extends ColumnTable> = keyof (typeof COLUMN_TABLES)[T] & string

/** Stored widths by "table:column". */
export type ColumnWidths = Readonly<Record<string, number>>

const clampWidth = (w: number) => Math.min(MAX_COLUMN_WIDTH, Math.max(MIN_COLUMN_WIDTH, Math.round(w)))

function isKnownKey(key: string): boolean {
  const parts = key.split(':')
  if (parts.length !== 2) return false
  const [table, column] = parts as [string, string]
  return Object.prototype.hasOwnProperty.call(COLUMN_TABLES, table) && Object.prototype.hasOwnProperty.call(COLUMN_TABLES[table as ColumnTable], column)
}

/** Keeps the keys of two parts naming a known table and column whose width is finite and 48 to 480 (rounded). */
export function normalizeColumnWidths(value: unknown): Record<string, number> {
  const out: Record<string, number> = {}
  if (!isRecord(value)) return out
  for (const [key, width] of Object.entries(value)) {
    if (!isKnownKey(key) || !isFiniteNumber(width)) continue
    const rounded = Math.round(width)
    if (rounded >= MIN_COLUMN_WIDTH && rounded <= MAX_COLUMN_WIDTH) out[key] = rounded
  }
  return out
}

export function defaultColumnWidth(table: ColumnTable, column: string): number {
  const defaults = COLUMN_TABLES[table] as Readonly<Record<string, number>>
  return Object.prototype.hasOwnProperty.call(defaults, column) ? defaults[column]! : FALLBACK_COLUMN_WIDTH
}

/** The sum of a table's default widths: the least width at which each column shows its longest value. */
export function defaultTableWidth(table: ColumnTable): number {
  return Object.values(COLUMN_TABLES[table] as Readonly<Record<string, number>>).reduce((sum, w) => sum + w, 0)
}

export function columnWidthOf(widths: ColumnWidths, table: ColumnTable, column: string): number {
  return widths[table + ':' + column] ?? defaultColumnWidth(table, column)
}

/** Each column's share of the table in percent. */
export function columnPercents(widths: readonly number[]): number[] {
  const total = widths.reduce((s, w) => s + w, 0)
  return widths.map((w) => (total > 0 ? (w / total) * 100 : 100 / widths.length))
}

export interface GripDrag {
  /** The stored width (weight) when the drag began. */
  startWidth: number
  /** The header cell's rendered width when the drag began, px; null when unknown. */
  startPx: number | null
  /** Pointer travel since the start, px (already negated in right-to-left layout). */
  dx: number
  /** The table's rendered width, px; null when unknown. */
  tableWidth: number | null
  /** The other columns' stored widths, summed. */
  others: number
}

/**
 * The weight that makes the column take the dragged pixel width r of the table:
 * r × others ÷ (T − r), r kept within 1 … T − 48; without the table's or cell's width the travel
 * is added to the stored width. Clamped to 48 … 480 and rounded.
 */
export function gripDragWidth({ startWidth, startPx, dx, tableWidth, others }: GripDrag): number {
  if (tableWidth === null || startPx === null || !(tableWidth > 0) || !(others > 0)) return clampWidth(startWidth + dx)
  const r = Math.min(Math.max(1, startPx + dx), Math.max(1, tableWidth - MIN_COLUMN_WIDTH))
  const weight = tableWidth - r > 0 ? (r * others) / (tableWidth - r) : MAX_COLUMN_WIDTH
  return clampWidth(weight)
}

/** The width after a key on a grip, or null for a key the grip ignores. */
export function gripKeyWidth(key: string, width: number, rtl = false): number | null {
  const step = 8
  if (key === 'ArrowRight') return clampWidth(width + (rtl ? -step : step))
  if (key === 'ArrowLeft') return clampWidth(width + (rtl ? step : -step))
  if (key === 'Home') return MIN_COLUMN_WIDTH
  if (key === 'End') return MAX_COLUMN_WIDTH
  return null
}

export interface ColumnWidthStore {
  get(): ColumnWidths
  subscribe(listener: () => void): () => void
  setWidth(table: ColumnTable, column: string, width: number): void
  /** Removes every stored width of the table. */
  reset(table: ColumnTable): void
}

export function createColumnWidthStore(storage: () => PageStorage | null): ColumnWidthStore {
  let widths: ColumnWidths | null = null
  const listeners = new Set<() => void>()
  const get = () => (widths ??= normalizeColumnWidths(readJson(storage(), DOCK_COLUMNS_KEY)))
  const save = (next: Record<string, number>) => {
    widths = normalizeColumnWidths(next)
    writeJson(storage(), DOCK_COLUMNS_KEY, widths)
    for (const l of [...listeners]) l()
  }
  return {
    get,
    subscribe(listener) {
      listeners.add(listener)
      return () => listeners.delete(listener)
    },
    setWidth(table, column, width) {
      if (!Number.isFinite(width)) return
      const key = table + ':' + column
      const w = clampWidth(width)
      if (get()[key] === w) return
      save({ ...get(), [key]: w })
    },
    reset(table) {
      const current = get()
      const prefix = table + ':'
      if (!Object.keys(current).some((k) => k.startsWith(prefix))) return
      save(Object.fromEntries(Object.entries(current).filter(([k]) => !k.startsWith(prefix))))
    },
  }
}

let windowStorage: PageStorage | null | undefined
/** The window's column widths. */
export const columnWidthStore: ColumnWidthStore = createColumnWidthStore(() =>
  windowStorage === undefined ? (windowStorage = pageStorage()) : windowStorage,
)

export interface TableColumns<C extends string> {
  /** Width of each column, in the order asked for. */
  widths: readonly number[]
  /** Percent of the table per column. */
  percents: readonly number[]
  setWidth(column: C, width: number): void
  reset(): void
}

/** The widths of a table's columns, following the store. */
export function useTableColumns<T extends ColumnTable>(
  table: T,
  columns: readonly ColumnOf<T>[],
  store: ColumnWidthStore = columnWidthStore,
): TableColumns<ColumnOf<T>> {
  const all = useSyncExternalStore(store.subscribe, store.get, store.get)
  const key = columns.join(',')
  const widths = useMemo(() => key.split(',').map((c) => columnWidthOf(all, table, c)), [all, table, key])
  const percents = useMemo(() => columnPercents(widths), [widths])
  const setWidth = useCallback((column: ColumnOf<T>, width: number) => store.setWidth(table, column, width), [store, table])
  const reset = useCallback(() => store.reset(table), [store, table])
  return { widths, percents, setWidth, reset }
}
