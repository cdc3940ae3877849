// The page's order records: what a checked request holds, what the readers make of an answer, and
// the progress of one request; with the value rules every check and reader applies.
import type { AccountContext } from '../account/client'
import type { ChartTarget, LiveAccountsState } from '../account/accountsState'
import type { NewPlatformAlert } from '../alerts/alertModel'

export type Side = 'buy' | 'sell'
export type PendingKind = 'buy_limit' | 'sell_limit' | 'buy_stop' | 'sell_stop'

export const PENDING_KINDS: readonly PendingKind[] = ['buy_limit', 'sell_limit', 'buy_stop', 'sell_stop']

/** The request is done. */
export const RETCODE_DONE = 10009

/** The pending kind of an MT5 order type (2 to 5), else null. */
export function pendingKindOfType(type: number): PendingKind | null {
  return type >= 2 && type <= 5 && Number.isInteger(type) ? PENDING_KINDS[type - 2]! : null
}

export function sideOfKind(kind: PendingKind): Side {
  return kind.startsWith('buy') ? 'buy' : 'sell'
}

export function isPendingKind(value: unknown): value is PendingKind {
  return typeof value === 'string' && (PENDING_KINDS as readonly string[]).includes(value)
}

// ---- Value rules ---------------------------------------------------------------------------

const codePoints = (text: string) => [...text].length

/** At most 128 characters, none in U+0000–U+001F. */
export function isShortText(value: unknown): value is string {
  return typeof value === 'string' && !/[\u0000-\u001f]/.test(value) && codePoints(value) <= 128
}

/** A safe integer, 0 or more. */
export function isCount(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0
}

/** A safe integer above 0. */
export function isId(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value > 0
}

/** A finite price level from 0 (none) to 1,000,000,000. */
export function isLevel(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= 1e9
}

export const isPositivePrice = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0

/** 1 to 64 characters, no white space, no U+0000–U+001F or U+007F. */
export function isSymbolText(value: unknown): value is string {
  if (typeof value !== 'string' || /[\s\u0000-\u001f\u007f]/u.test(value)) return false
  const n = codePoints(value)
  return n >= 1 && n <= 64
}

const VOLUME_TEXT = /^\d{1,3}(\.\d{1,8})?$/

/** A volume text the host accepts: up to 3 digits and 8 decimals, above 0 and at most 500. */
export function isVolumeText(value: unknown): value is string {
  if (typeof value !== 'string' || !VOLUME_TEXT.test(value)) return false
  const n = Number(value)
  return Number.isFinite(n) && n > 0 && n <= 500
}

/** A valid volume text of at least 0.01 lots. */
export function isSendableVolume(value: unknown): value is string {
  return isVolumeText(value) && Number(value) >= 0.01
}

export function isRequestId(value: unknown): value is string {
  return typeof value === 'string' && /^[A-Za-z0-9_-]{1,64}$/.test(value)
}

// ---- Requests ------------------------------------------------------------------------------

/** What every checked request carries: the active account as the session knows it. */
export interface AccountFields {
  readonly accountKey: string
  readonly epoch: number
  readonly terminalPath: string
  readonly login: number
  readonly server: string
  readonly context: AccountContext
}

export interface OpenIntent {
  readonly symbol: string
  readonly side: string
  readonly volumeText: string
  readonly sl: number | null
  readonly tp: number | null
}

export interface PendingIntent {
  readonly symbol: string
  readonly kind: string
  readonly volumeText: string
  readonly price: number
  readonly sl: number | null
  readonly tp: number | null
  readonly expiration: number | null
}

export interface OpenRequest extends AccountFields {
  readonly symbol: string
  readonly side: Side
  readonly volumeText: string
  readonly volume: number
  readonly requestId: string
  readonly sl: number | null
  readonly tp: number | null
}

export interface PendingRequest extends AccountFields {
  readonly symbol: string
  readonly kind: PendingKind
  readonly volumeText: string
  readonly volume: number
  readonly requestId: string
  readonly price: number
  readonly sl: number | null
  readonly tp: number | null
  readonly expiration: number | null
}

export interface CloseRequest extends AccountFields {
  readonly ticket: number
}

export interface CloseAllRequest extends AccountFields {
  readonly tickets: readonly number[]
}

export interface SltpRequest extends AccountFields {
  readonly ticket: number
  readonly sl: number
  readonly tp: number
  readonly currency: string
}

export interface PendingChangeRequest extends AccountFields {
  readonly ticket: number
  readonly kind: PendingKind
  readonly price: number
  readonly sl: number
  readonly tp: number
}

export type CancelRequest = CloseRequest

export interface Refusal {
  readonly error: string
}

export type Checked<T> = T | Refusal

export function isRefusal<T extends object>(value: Checked<T>): value is Refusal {
  return 'error' in value
}

// ---- Outcomes ------------------------------------------------------------------------------

export interface OpenOutcome {
  readonly outcome: 'filled' | 'partial' | 'rejected' | 'unknown'
  readonly requestId: string
  readonly symbol: string
  readonly side: Side
  readonly volumeText: string
  readonly retcode: number | null
  readonly order: number | null
  readonly deal: number | null
  readonly comment: string | null
  readonly executedVolume: number | null
  readonly executedPrice: number | null
  readonly dealTimeMsc: number | null
  readonly dealTimeError: string | null
  readonly positionId: number | null
}

export interface PendingOutcome {
  readonly outcome: 'placed' | 'rejected' | 'unknown'
  readonly requestId: string
  readonly symbol: string
  readonly kind: PendingKind
  readonly volumeText: string
  readonly retcode: number | null
  readonly order: number | null
  readonly comment: string | null
}

export interface CloseOutcome {
  readonly outcome: 'closed' | 'partial' | 'rejected' | 'unknown'
  readonly ticket: number
  readonly symbol: string | null
  readonly side: Side | null
  readonly volume: number | null
  readonly retcode: number | null
  readonly order: number | null
  readonly deal: number | null
  readonly comment: string | null
  readonly remainingVolume: number | null
}

export interface LevelMoneyPair {
  readonly sl: number | null
  readonly tp: number | null
}

export interface SltpLevelImpact {
  readonly currency: string
  readonly before: LevelMoneyPair
  readonly after: LevelMoneyPair
}

export interface SltpConfirmation {
  readonly positionId: number
  readonly symbol: string
  readonly before: { readonly sl: number; readonly tp: number }
  readonly after: { readonly sl: number; readonly tp: number }
  readonly levelImpact?: SltpLevelImpact
  readonly updatedAt?: number
  readonly sendAt: number
  readonly readAt: number
}

export interface SltpOutcome {
  readonly outcome: 'done' | 'rejected' | 'unknown'
  readonly ticket: number
  /** As requested. */
  readonly sl: number
  readonly tp: number
  readonly retcode: number | null
  readonly comment: string | null
  readonly confirmed?: SltpConfirmation
}

export interface PendingChangeOutcome {
  readonly outcome: 'done' | 'rejected' | 'unknown'
  readonly ticket: number
  readonly kind: PendingKind
  /** As requested. */
  readonly price: number
  readonly sl: number
  readonly tp: number
  readonly retcode: number | null
  readonly comment: string | null
}

export interface CancelOutcome {
  readonly outcome: 'cancelled' | 'rejected' | 'unknown'
  readonly ticket: number
  readonly symbol: string | null
  readonly retcode: number | null
  readonly comment: string | null
}

/** One entry of a bulk close: a close the connector did not send, or the close's outcome. */
export type CloseAllEntry =
  | { readonly kind: 'failed'; readonly ticket: number; readonly code: string }
  | { readonly kind: 'done'; readonly result: CloseOutcome }

export type TradeOutcome = OpenOutcome | PendingOutcome | CloseOutcome | SltpOutcome | PendingChangeOutcome | CancelOutcome

// ---- Progress ------------------------------------------------------------------------------

/** The request's key: its ticket, or its request id for market and pending orders. */
export type RequestKey = { readonly ticket: number } | { readonly requestId: string }

/**
 * The progress of one request. `failed` is a ticket command refused before or by the host,
 * `not_sent` a market or pending order refused in the same way (or by its risk plan).
 */
export type TradeStatus<R extends TradeOutcome = TradeOutcome, K = RequestKey> = K & { readonly accountKey: string } & (
    | { readonly kind: 'sending' }
    | { readonly kind: 'failed'; readonly code: string }
    | { readonly kind: 'not_sent'; readonly code: string }
    | { readonly kind: 'done'; readonly result: R }
  )

export type OpenStatus = TradeStatus<OpenOutcome, { readonly requestId: string }>
export type PendingStatus = TradeStatus<PendingOutcome, { readonly requestId: string }>
export type CloseStatus = TradeStatus<CloseOutcome, { readonly ticket: number }>
export type SltpStatus = TradeStatus<SltpOutcome, { readonly ticket: number; readonly sl: number; readonly tp: number }>
export type PendingChangeStatus = TradeStatus<
  PendingChangeOutcome,
  { readonly ticket: number; readonly price: number; readonly sl: number; readonly tp: number }
>
export type CancelStatus = TradeStatus<CancelOutcome, { readonly ticket: number }>

/** The sink of platform alerts. */
export type PlatformAlertSink = (alert: NewPlatformAlert) => void

/** What the trading workspace hands to order entry. */
export interface OrderSource {
  readonly mode: 'live' | 'sample'
  readonly state: LiveAccountsState
  readonly account: ChartTarget
  readonly onPlatformAlert: PlatformAlertSink | null
}

/** The result list's key of a source: "sample", the ready account's key, or "none". */
export function orderAccountKey(source: Pick<OrderSource, 'mode' | 'account'>): string {
  if (source.mode === 'sample') return 'sample'
  return source.account.kind === 'ready' ? source.account.key : 'none'
}
