// The trade-label layout of one frame: per line its level tags, entry tag, "Set TP" / "Set SL"
// tags, the close-button boxes and the touch areas that pointer input and the host read. It is
// rebuilt only when its geometry or input changed.

import {
  favour,
  lineMoney,
  moneyText,
  PENDING_KIND_LABELS,
  pendingKindOf,
  positive,
  rAt,
  rText,
  type Market,
  type MoneyContext,
  type TradeDisplayOptions,
  type TradeLevel,
  type TradeLineRecord,
} from './tradeModel'

export const TAG_FONT = '11px Segoe UI, sans-serif'
export const TAG_FONT_BOLD = '600 11px Segoe UI, sans-serif'
export const ENTRY_TAG_H = 17
export const LEVEL_TAG_H = 15
export const CLOSE_W = 16
/** Padding inside a tag: text starts 5 px in and ends 5 px before its edge (or close button). */
export const TAG_PAD = 5
export const DIVIDER_GAP = 5
export const TAG_RIGHT_GAP = 2
const BAND_H = 8

export type TouchKind = 'setTp' | 'setSl' | 'sl' | 'tp' | 'entry' | 'background'
/** Where touch areas overlap, the earlier kind wins. */
export const TOUCH_ORDER: readonly TouchKind[] = Object.freeze(['setTp', 'setSl', 'sl', 'tp', 'entry', 'background'])

export interface Segment {
  readonly text: string
  readonly bold: boolean
  /** The side colour of a heading; null for the plain label text. */
  readonly color: string | null
  readonly w: number
}

export type TagKind = 'entry' | 'sl' | 'tp' | 'setTp' | 'setSl'

export interface Tag {
  readonly kind: TagKind
  readonly x: number
  readonly y: number
  readonly w: number
  readonly h: number
  readonly segs: readonly Segment[]
  readonly close: boolean
}

export interface LevelItem {
  readonly level: TradeLevel
  readonly price: number
  readonly y: number
  readonly tag: Tag | null
}

/** A line's values as shown: a running drag and held values applied. */
export interface ShownValues {
  readonly price: number
  readonly sl: number
  readonly tp: number
}

export interface LineItem {
  readonly line: TradeLineRecord
  readonly shown: ShownValues
  readonly startX: number
  readonly entryY: number
  readonly entryInside: boolean
  readonly levels: readonly LevelItem[]
  readonly entryTag: Tag | null
  readonly setTags: readonly Tag[]
}

export interface Touch {
  readonly kind: TouchKind
  readonly deal: number
  readonly x: number
  readonly y: number
  readonly w: number
  readonly h: number
}

/** A tag with a close button, as the host places its buttons over it. */
export interface LabelBox {
  readonly deal: number
  readonly x: number
  readonly y: number
  readonly w: number
  readonly h: number
  readonly closeX: number
  readonly level?: TradeLevel
}

export interface TradeLayout {
  readonly key: string
  readonly items: readonly LineItem[]
  readonly touches: readonly Touch[]
  readonly boxes: readonly LabelBox[]
}

export const EMPTY_LAYOUT: TradeLayout = Object.freeze({ key: '', items: [], touches: [], boxes: [] })

export interface LayoutInput {
  readonly lines: readonly TradeLineRecord[]
  readonly shown: (line: TradeLineRecord) => ShownValues
  readonly options: TradeDisplayOptions
  readonly selected: number | null
  readonly plotW: number
  readonly priceH: number
  readonly y: (price: number) => number
  /** The x of a line's entry bar (0 without a time). */
  readonly entryX: (line: TradeLineRecord) => number
  readonly measure: (text: string, font: string) => number
  readonly fmtP: (price: number) => string
  readonly market: Market
  readonly money: MoneyContext | null
  /** Where a position background counts as touchable: the box from the entry to the live price. */
  readonly backgroundBox: (item: Omit<LineItem, 'levels' | 'entryTag' | 'setTags'>) => { x: number; y: number; w: number; h: number } | null
}

export const SIDE_COLORS = Object.freeze({ buy: '#3ddc84', sell: '#ff6161' })

function seg(input: LayoutInput, text: string, bold = false, color: string | null = null): Segment {
  return { text, bold, color, w: input.measure(text, bold ? TAG_FONT_BOLD : TAG_FONT) }
}

/** Text widths, 10 px around each divider, 10 px of padding, and the close button. */
export function tagWidth(segs: readonly Segment[], close: boolean): number {
  let w = 0
  for (const s of segs) w += s.w
  return w + Math.max(0, segs.length - 1) * 2 * DIVIDER_GAP + 2 * TAG_PAD + (close ? CLOSE_W : 0)
}

/** The live price of a line: its own current price, else the market's closing side. */
export function currentPriceOf(line: TradeLineRecord, market: Market): number {
  if (positive(line.currentPrice)) return line.currentPrice
  return line.side === 'buy' ? market.bid : market.ask
}

/** The texts of a level tag: "SL" or "TP", the money (unsigned), for TP the R, the price. */
export function levelSegments(input: LayoutInput, line: TradeLineRecord, shown: ShownValues, level: TradeLevel, price: number): Segment[] {
  const o = input.options
  const segs = [seg(input, level === 'sl' ? 'SL' : 'TP')]
  const at = { ...line, price: shown.price }
  if (o.profitLoss) {
    const m = lineMoney(at, price, input.money)
    if (m !== null) segs.push(seg(input, moneyText(m, false)))
  }
  if (level === 'tp' && o.riskReward) {
    const r = rAt(line.side, shown.price, shown.sl, price)
    if (r !== null) segs.push(seg(input, rText(r)))
  }
  if (o.price) segs.push(seg(input, input.fmtP(price)))
  return segs
}

/** The texts of an entry tag: the side or pending kind, the money now, R, volume and price. */
export function entrySegments(input: LayoutInput, line: TradeLineRecord, shown: ShownValues): Segment[] {
  const o = input.options
  const kind = line.pending ? pendingKindOf(line) : null
  const heading = line.pending && kind ? PENDING_KIND_LABELS[kind] : line.side === 'buy' ? 'Buy' : 'Sell'
  const segs = [seg(input, heading, true, SIDE_COLORS[line.side])]
  const now = currentPriceOf(line, input.market)
  const at = { ...line, price: shown.price }
  if (o.profitLoss) {
    const given = !line.pending && typeof line.profit === 'number' && Number.isFinite(line.profit) ? line.profit : null
    const m = given ?? (positive(now) ? lineMoney(at, now, input.money) : null)
    if (m !== null) segs.push(seg(input, moneyText(m, true)))
  }
  if (!line.pending && o.riskReward && positive(now)) {
    const r = rAt(line.side, shown.price, shown.sl, now)
    if (r !== null) segs.push(seg(input, rText(Math.max(0, r))))
  }
  const volume = line.volume === null || line.volume === undefined ? '' : String(line.volume)
  if (o.volume) segs.push(seg(input, 'L: ' + volume))
  if (o.price) segs.push(seg(input, input.fmtP(shown.price)))
  return segs
}

/** The label of a line as text: its entry tag's segments joined by " | ". */
export function labelText(segs: readonly Segment[]): string {
  return segs.map((s) => s.text).join(' | ')
}

export function buildTradeLayout(input: LayoutInput, key: string): TradeLayout {
  const { plotW, priceH, options: o } = input
  const right = plotW - TAG_RIGHT_GAP
  const items: LineItem[] = []
  const touches: Touch[] = []
  const boxes: LabelBox[] = []
  const inside = (y: number) => y >= 0 && y <= priceH
  for (const line of input.lines) {
    const shown = input.shown(line)
    const deal = line.deal
    const startX = Math.max(0, Math.min(plotW, input.entryX(line)))
    const entryY = input.y(shown.price)
    const entryInside = inside(entryY)
    const editable = line.editable === true
    const levels: LevelItem[] = []
    for (const level of ['sl', 'tp'] as const) {
      const price = shown[level]
      if (!(price > 0)) continue
      const y = input.y(price)
      if (!inside(y)) continue
      let tag: Tag | null = null
      if (o.showLabels) {
        const segs = levelSegments(input, line, shown, level, price)
        const w = tagWidth(segs, editable)
        tag = { kind: level, x: right - w, y: y - LEVEL_TAG_H / 2, w, h: LEVEL_TAG_H, segs, close: editable }
        touches.push({ kind: level, deal, x: tag.x, y: tag.y, w: editable ? w - CLOSE_W : w, h: tag.h })
        if (editable) boxes.push({ deal, x: tag.x, y: tag.y, w, h: tag.h, closeX: tag.x + w - CLOSE_W, level })
      }
      const end = tag ? tag.x : plotW
      touches.push({ kind: level, deal, x: startX, y: y - BAND_H / 2, w: Math.max(0, end - startX), h: BAND_H })
      levels.push({ level, price, y, tag })
    }
    let entryTag: Tag | null = null
    const setTags: Tag[] = []
    if (entryInside) {
      touches.push({ kind: 'entry', deal, x: startX, y: entryY - BAND_H / 2, w: Math.max(0, plotW - startX), h: BAND_H })
      if (o.showLabels) {
        const closable = line.closable === true
        const segs = entrySegments(input, line, shown)
        const w = tagWidth(segs, closable)
        entryTag = { kind: 'entry', x: right - w, y: entryY - ENTRY_TAG_H / 2, w, h: ENTRY_TAG_H, segs, close: closable }
        touches.push({ kind: 'entry', deal, x: entryTag.x, y: entryTag.y, w, h: entryTag.h })
        if (closable) boxes.push({ deal, x: entryTag.x, y: entryTag.y, w, h: entryTag.h, closeX: entryTag.x + w - CLOSE_W })
        if (input.selected === deal && editable) {
          const texts = ['Set TP', 'Set SL']
          const w2 = Math.max(...texts.map((t) => input.measure(t, TAG_FONT))) + 2 * TAG_PAD
          const above = entryTag.y - 3 - LEVEL_TAG_H
          const below = entryTag.y + ENTRY_TAG_H + 3
          for (const level of ['tp', 'sl'] as const) {
            if (shown[level] > 0) continue
            // A buy's target is above its entry, a sell's below; the stop the other way.
            const up = (level === 'tp') === (line.side === 'buy')
            const top = up ? above : below
            if (top < 0 || top + LEVEL_TAG_H > priceH) continue
            const kind = level === 'tp' ? 'setTp' : 'setSl'
            const text = level === 'tp' ? 'Set TP' : 'Set SL'
            const tag: Tag = { kind, x: right - w2, y: top, w: w2, h: LEVEL_TAG_H, segs: [seg(input, text)], close: false }
            setTags.push(tag)
            touches.push({ kind, deal, x: tag.x, y: tag.y, w: tag.w, h: tag.h })
          }
        }
      }
    }
    const item: LineItem = { line, shown, startX, entryY, entryInside, levels, entryTag, setTags }
    if (!line.pending && o.showPositionBackground && o.positionBackgroundMode === 'always') {
      const box = input.backgroundBox(item)
      if (box) touches.push({ kind: 'background', deal, ...box })
    }
    items.push(item)
  }
  return { key, items, touches, boxes }
}

/** The touch area under a point: the earliest kind among those that cover it, the last drawn of that kind. */
export function touchAt(touches: readonly Touch[], x: number, y: number): Touch | null {
  let best: Touch | null = null
  let rank = TOUCH_ORDER.length
  for (const t of touches) {
    if (x < t.x || x > t.x + t.w || y < t.y || y > t.y + t.h) continue
    const r = TOUCH_ORDER.indexOf(t.kind)
    if (r <= rank) {
      best = t
      rank = r
    }
  }
  return best
}

/** The price difference that counts as a gain, for the colours of a position's live box. */
export function liveGain(line: TradeLineRecord, entry: number, live: number): number {
  return favour(line.side, entry, live)
}
