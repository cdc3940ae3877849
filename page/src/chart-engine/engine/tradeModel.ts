// The account's trades as the chart sees them: the records the order entry hands in, the display
// options, the money and R texts of the labels, the clamps of dragged levels and pending entries,
// and the plans the two order previews build from a clicked stop.

export type TradeSide = 'buy' | 'sell'
export type PendingKind = 'buy_limit' | 'sell_limit' | 'buy_stop' | 'sell_stop'
export type TradeLevel = 'sl' | 'tp'

export const PENDING_KINDS: readonly PendingKind[] = Object.freeze(['buy_limit', 'sell_limit', 'buy_stop', 'sell_stop'])

export const PENDING_KIND_LABELS: Readonly<Record<PendingKind, string>> = Object.freeze({
  buy_limit: 'Buy Limit',
  sell_limit: 'Sell Limit',
  buy_stop: 'Buy Stop',
  sell_stop: 'Sell Stop',
})

/** One open position or pending order of the chart's symbol; sl and tp of 0 (or missing) mean none. */
export interface TradeLineRecord {
  readonly deal: number
  readonly side: TradeSide
  readonly price: number
  readonly sl?: number | null
  readonly tp?: number | null
  /** Shown after "L: ". */
  readonly volume?: string | number | null
  /** The open time (a pending order's setup time). */
  readonly timeMs?: number | null
  readonly pending?: boolean
  readonly pendingKind?: PendingKind | null
  /** Levels may be dragged and set. */
  readonly editable?: boolean
  /** The label shows a close button. */
  readonly closable?: boolean
  readonly currentPrice?: number | null
  readonly profit?: number | null
  /** Money per price unit for the whole volume. */
  readonly perUnit?: number | null
  readonly perUnitProfit?: number | null
  readonly perUnitLoss?: number | null
  readonly symbol?: string
}

/** What the chart shows of trades (the risk settings' basic-information part). */
export interface TradeDisplayOptions {
  readonly showLines: boolean
  readonly showPositionBackground: boolean
  readonly positionBackgroundMode: 'always' | 'selected'
  readonly showHistoryOnChart: boolean
  readonly historyPnlMode: 'dollars' | 'percent' | 'none'
  readonly historyPnlAlign: 'left' | 'center' | 'right'
  readonly showLabels: boolean
  readonly price: boolean
  readonly volume: boolean
  readonly profitLoss: boolean
  readonly riskReward: boolean
}

export const DEFAULT_TRADE_DISPLAY: TradeDisplayOptions = Object.freeze({
  showLines: true,
  showPositionBackground: false,
  positionBackgroundMode: 'always',
  showHistoryOnChart: false,
  historyPnlMode: 'dollars',
  historyPnlAlign: 'center',
  showLabels: true,
  price: true,
  volume: true,
  profitLoss: true,
  riskReward: true,
})

/** The options with every unknown or mistyped value at its default. */
export function sanitizeTradeDisplay(value: unknown): TradeDisplayOptions {
  const v = (typeof value === 'object' && value !== null ? value : {}) as Record<string, unknown>
  const d = DEFAULT_TRADE_DISPLAY
  const flag = (k: keyof TradeDisplayOptions) => (typeof v[k] === 'boolean' ? (v[k] as boolean) : (d[k] as boolean))
  const pick = <T extends string>(k: keyof TradeDisplayOptions, list: readonly T[]): T =>
    list.includes(v[k] as T) ? (v[k] as T) : (d[k] as T)
  return Object.freeze({
    showLines: flag('showLines'),
    showPositionBackground: flag('showPositionBackground'),
    positionBackgroundMode: pick('positionBackgroundMode', ['always', 'selected'] as const),
    showHistoryOnChart: flag('showHistoryOnChart'),
    historyPnlMode: pick('historyPnlMode', ['dollars', 'percent', 'none'] as const),
    historyPnlAlign: pick('historyPnlAlign', ['left', 'center', 'right'] as const),
    showLabels: flag('showLabels'),
    price: flag('price'),
    volume: flag('volume'),
    profitLoss: flag('profitLoss'),
    riskReward: flag('riskReward'),
  })
}

/** One closed trade of the chart's symbol, from the trade history (ordered by exit time). */
export interface ClosedTradeMarker {
  readonly id: string
  readonly side: TradeSide
  readonly entryTime: number
  readonly entryPrice: number
  readonly exitTime: number
  readonly exitPrice: number
  readonly netProfit: number
  readonly dollars?: string | null
  readonly percent?: string | null
}

export interface AlertMarker {
  readonly kind: 'price' | 'time'
  /** A price, or a time in ms. */
  readonly target: number
}

export const positive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0

/** A level of 0, missing or not a positive number is no level. */
export function levelOf(v: number | null | undefined): number {
  return positive(v) ? v : 0
}

/** Rounds to `digits` decimals (the price's own form, not a binary approximation of it). */
export function roundTo(v: number, digits: number): number {
  return Number(v.toFixed(Math.max(0, Math.min(20, digits))))
}

export function pointOf(digits: number): number {
  return Number((10 ** -digits).toFixed(Math.max(0, Math.min(20, digits))))
}

/** "$", the sign when signed, and the absolute value rounded to cents. */
export function moneyText(value: number, signed: boolean): string {
  const cents = Math.round(Math.abs(value) * 100) / 100
  const sign = signed ? (value < 0 && cents > 0 ? '-' : '+') : ''
  return '$' + sign + cents.toFixed(2)
}

/** "R:0" for zero, else "R:" and the value with one decimal. */
export function rText(r: number): string {
  return r === 0 ? 'R:0' : 'R:' + r.toFixed(1)
}

/** The price difference in the line's favour: positive when the price is on the winning side. */
export function favour(side: TradeSide, entry: number, price: number): number {
  return side === 'buy' ? price - entry : entry - price
}

/** The symbol's money data, for lines without their own per-unit money and for previews. */
export interface MoneyContext {
  readonly tickSize: number | null
  readonly tickValue: number | null
  readonly tickValueProfit: number | null
  readonly tickValueLoss: number | null
  readonly contractSize: number | null
}

/** The volume text's number, or NaN. */
export function volumeNumber(volume: string | number | null | undefined): number {
  if (typeof volume === 'number') return volume
  if (typeof volume !== 'string') return NaN
  const t = volume.trim()
  return /^\d+(\.\d+)?$/.test(t) ? Number(t) : NaN
}

/** Money of a price difference for a volume from the symbol's data, or null when it has none. */
export function previewMoney(diff: number, volume: number, money: MoneyContext | null): number | null {
  if (!money || !Number.isFinite(diff) || !Number.isFinite(volume)) return null
  const gain = diff >= 0
  const tv = gain ? (positive(money.tickValueProfit) ? money.tickValueProfit : money.tickValue) : positive(money.tickValueLoss) ? money.tickValueLoss : money.tickValue
  if (positive(tv) && positive(money.tickSize)) return (diff * tv * volume) / money.tickSize
  if (positive(money.contractSize)) return diff * money.contractSize * volume
  return null
}

/** Money of a line at a price: its own per-unit money, else (pending orders) the preview money. */
export function lineMoney(line: TradeLineRecord, price: number, money: MoneyContext | null): number | null {
  const diff = favour(line.side, line.price, price)
  if (!Number.isFinite(diff)) return null
  const perGain = positive(line.perUnitProfit) ? line.perUnitProfit : line.perUnit
  const perLoss = positive(line.perUnitLoss) ? line.perUnitLoss : line.perUnit
  const per = diff >= 0 ? perGain : perLoss
  if (typeof per === 'number' && Number.isFinite(per) && per > 0) return diff * per
  if (line.pending) return previewMoney(diff, volumeNumber(line.volume), money)
  return null
}

/** R at a price: the difference in the line's favour over the stop distance; null without a stop. */
export function rAt(side: TradeSide, entry: number, stop: number, price: number): number | null {
  if (!positive(stop)) return null
  const risk = Math.abs(entry - stop)
  if (!(risk > 0)) return null
  return favour(side, entry, price) / risk
}

// Drags --------------------------------------------------------------------------------------

/**
 * A dragged level's price: on its side of the entry (a buy's stop and a sell's target at or
 * below it, the others at or above), at least one point, rounded to the digits.
 */
export function clampLevel(side: TradeSide, level: TradeLevel, entry: number, price: number, digits: number): number {
  const pt = pointOf(digits)
  const below = (side === 'buy') === (level === 'sl')
  let p = below ? Math.min(price, entry) : Math.max(price, entry)
  p = Math.max(pt, p)
  return roundTo(p, digits)
}

/** A dragged pending entry kept on its kind's side of the market, and at least one point. */
export function clampPendingEntry(kind: PendingKind, entry: number, bid: number, ask: number, digits: number): number {
  const pt = pointOf(digits)
  let e = entry
  if (kind === 'buy_limit') e = Math.min(e, ask - pt)
  else if (kind === 'buy_stop') e = Math.max(e, ask + pt)
  else if (kind === 'sell_limit') e = Math.max(e, bid + pt)
  else e = Math.min(e, bid - pt)
  return roundTo(Math.max(pt, e), digits)
}

export interface PendingMove {
  readonly entry: number
  readonly sl: number
  readonly tp: number
}

/** A pending order moved by a price change: the entry clamped, its levels (when set) moved with it. */
export function movePending(
  kind: PendingKind,
  start: PendingMove,
  change: number,
  bid: number,
  ask: number,
  digits: number,
): PendingMove {
  const entry = clampPendingEntry(kind, start.entry + change, bid, ask, digits)
  const moved = entry - start.entry
  const pt = pointOf(digits)
  const shift = (v: number) => (v > 0 ? roundTo(Math.max(pt, v + moved), digits) : 0)
  return { entry, sl: shift(start.sl), tp: shift(start.tp) }
}

/** The pending kind of a line: its own, else none. */
export function pendingKindOf(line: TradeLineRecord): PendingKind | null {
  return line.pendingKind && PENDING_KINDS.includes(line.pendingKind) ? line.pendingKind : null
}

// Previews -------------------------------------------------------------------------------------

export interface MarketPlan {
  readonly side: TradeSide
  readonly entry: number
  readonly sl: number
  readonly tp: number
}

export interface PendingPlan extends MarketPlan {
  readonly kind: PendingKind
}

/** The market prices a preview works with: the quote's bid (or the last close) and ask (or the bid). */
export interface Market {
  readonly bid: number
  readonly ask: number
}

/**
 * The market order of a stop: a sell when the stop is above the bid, else a buy, entered at the
 * ask (buy) or bid (sell), with the target twice the risk away; null when risk or target are not
 * above 0.
 */
export function marketPlan(stop: number, market: Market, digits: number): MarketPlan | null {
  const { bid, ask } = market
  if (!positive(stop) || !positive(bid) || !positive(ask)) return null
  const side: TradeSide = stop > bid ? 'sell' : 'buy'
  const entry = side === 'buy' ? ask : bid
  const risk = side === 'buy' ? entry - stop : stop - entry
  if (!(risk > 0)) return null
  const tp = roundTo(side === 'buy' ? entry + 2 * risk : entry - 2 * risk, digits)
  if (!(tp > 0)) return null
  return { side, entry, sl: stop, tp }
}

/**
 * The pending order of an entry and a stop: a sell when the stop is above the entry, else a buy;
 * a limit or stop by where the entry lies from the market; none at the market itself.
 */
export function pendingPlan(entry: number, stop: number, market: Market, digits: number): PendingPlan | null {
  const { bid, ask } = market
  if (!positive(entry) || !positive(stop) || !positive(bid) || !positive(ask) || stop === entry) return null
  const side: TradeSide = stop > entry ? 'sell' : 'buy'
  const e = roundTo(entry, digits)
  let kind: PendingKind
  if (side === 'sell') {
    const b = roundTo(bid, digits)
    if (e === b) return null
    kind = e > b ? 'sell_limit' : 'sell_stop'
  } else {
    const a = roundTo(ask, digits)
    if (e === a) return null
    kind = e < a ? 'buy_limit' : 'buy_stop'
  }
  const d = Math.abs(entry - stop)
  const tp = roundTo(side === 'buy' ? entry + 2 * d : entry - 2 * d, digits)
  if (!(tp > 0)) return null
  return { kind, side, entry, sl: stop, tp }
}

/** What a prepare hook made of a plan, read without trusting it. */
export interface PreparedView {
  readonly plan: Record<string, unknown>
  readonly tp: number | null
  readonly volumeText: string | null
  readonly riskError: string | null
}

/** Reads the host's completed plan: its take profit, volume text and risk error. */
export function readPrepared(base: MarketPlan, prepared: unknown): PreparedView {
  const p = typeof prepared === 'object' && prepared !== null ? (prepared as Record<string, unknown>) : { ...base }
  const tp = 'tp' in p ? (positive(p.tp) ? p.tp : null) : base.tp
  const volumeText = typeof p.calculatedVolumeText === 'string' ? p.calculatedVolumeText : null
  const riskError = typeof p.riskError === 'string' && p.riskError !== '' ? p.riskError : null
  return { plan: p, tp, volumeText, riskError }
}

/** A prepared plan is good for the magnet: no risk error and a volume above 0. */
export function validVolume(view: PreparedView): boolean {
  if (view.riskError !== null || view.volumeText === null) return false
  const v = volumeNumber(view.volumeText)
  return Number.isFinite(v) && v > 0
}
