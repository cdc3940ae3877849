// The page's own reading of every order answer. Each reader starts from the unknown record and
// keeps it unless every check passes: the identity and key echoes, the trade result's form, then
// an outcome the page derives itself, which must equal the host's word.
import { isRecord } from '../frame/check'
import { checkLevelImpact } from '../account/figures'
import {
  RETCODE_DONE,
  isCount,
  isId,
  isLevel,
  isShortText,
  type CancelOutcome,
  type CancelRequest,
  type CloseAllEntry,
  type CloseAllRequest,
  type CloseOutcome,
  type CloseRequest,
  type OpenOutcome,
  type OpenRequest,
  type PendingChangeOutcome,
  type PendingChangeRequest,
  type PendingOutcome,
  type PendingRequest,
  type Side,
  type SltpConfirmation,
  type SltpOutcome,
  type SltpRequest,
} from './orderModel'

type Answer = Record<string, unknown>

interface Identity {
  readonly terminalPath: string
  readonly login: number
  readonly server: string
}

/** The answer as an object naming the request's account exactly, or null. */
function answerOf(value: unknown, request: Identity): Answer | null {
  if (!isRecord(value)) return null
  if (value.login !== request.login || value.server !== request.server || value.terminalPath !== request.terminalPath) return null
  return value
}

interface ReadResult {
  readonly retcode: number
  readonly order: number | null
  readonly deal: number | null
  readonly volume: number | null
  readonly price: number | null
  readonly comment: string
}

const nonNegative = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0

/** A zero the answer wrote as -0 is read as 0, so that no record shows "-0". */
const unsigned = (v: number): number => (v === 0 ? 0 : v)

/**
 * The answer's `result`: null when it is null, undefined when it is not readable. `fills` asks
 * for `order` and `deal` as counts, `prices` for `volume` and `price` as well.
 */
function resultOf(value: unknown, fills: boolean, prices: boolean): ReadResult | null | undefined {
  if (value === null) return null
  if (!isRecord(value) || !isCount(value.retcode) || !isShortText(value.comment)) return undefined
  if (fills && (!isCount(value.order) || !isCount(value.deal))) return undefined
  if (prices && (!nonNegative(value.volume) || !nonNegative(value.price))) return undefined
  return {
    retcode: unsigned(value.retcode),
    order: fills ? unsigned(value.order as number) : null,
    deal: fills ? unsigned(value.deal as number) : null,
    volume: prices ? unsigned(value.volume as number) : null,
    price: prices ? unsigned(value.price as number) : null,
    comment: value.comment,
  }
}

const DEAL_TIME_ERRORS: readonly string[] = ['deal_missing', 'deal_read_failed', 'deal_not_found', 'deal_mismatch', 'deal_time_invalid']
const VOLUME_TOLERANCE = 1e-9

function openOutcome(r: number, v: number, d: number, requested: number): OpenOutcome['outcome'] {
  const equal = Math.abs(v - requested) <= VOLUME_TOLERANCE
  if (r === RETCODE_DONE && equal) return 'filled'
  if ((r === RETCODE_DONE || r === 10010) && v > 0 && v < requested && !equal) return 'partial'
  if (r === RETCODE_DONE || r === 10010 || r === 0 || r === 10008 || r === 10011 || r === 10012 || r === 10031) return 'unknown'
  if (d === 0 && v === 0) return 'rejected'
  return 'unknown'
}

export function unknownOpen(request: OpenRequest): OpenOutcome {
  return {
    outcome: 'unknown',
    requestId: request.requestId,
    symbol: request.symbol,
    side: request.side,
    volumeText: request.volumeText,
    retcode: null,
    order: null,
    deal: null,
    comment: null,
    executedVolume: null,
    executedPrice: null,
    dealTimeMsc: null,
    dealTimeError: null,
    positionId: null,
  }
}

export function readOpenAnswer(value: unknown, request: OpenRequest): OpenOutcome {
  const unknown = unknownOpen(request)
  const a = answerOf(value, request)
  if (!a || a.requestId !== request.requestId || a.symbol !== request.symbol || a.side !== request.side || a.volumeText !== request.volumeText) {
    return unknown
  }
  const result = resultOf(a.result, true, true)
  if (!result || a.outcome === 'unknown') return unknown
  const outcome = openOutcome(result.retcode, result.volume!, result.deal!, request.volume)
  if (a.outcome !== outcome || outcome === 'unknown') return unknown
  const base = { ...unknown, outcome, retcode: result.retcode, order: result.order, deal: result.deal, comment: result.comment }
  if (outcome === 'rejected') return base
  const timed = isId(a.dealTimeMsc)
  const error = a.dealTimeMsc === null && typeof a.dealTimeError === 'string' && DEAL_TIME_ERRORS.includes(a.dealTimeError) ? a.dealTimeError : 'deal_time_invalid'
  return {
    ...base,
    executedVolume: result.volume,
    executedPrice: result.price,
    positionId: isId(a.positionId) ? a.positionId : null,
    dealTimeMsc: timed ? (a.dealTimeMsc as number) : null,
    dealTimeError: timed ? null : error,
  }
}

function pendingOutcome(r: number, o: number, d: number): PendingOutcome['outcome'] {
  if ((r === RETCODE_DONE || r === 10008) && o > 0 && d === 0) return 'placed'
  if (r === RETCODE_DONE || r === 10008 || r === 0 || r === 10010 || r === 10011 || r === 10012 || r === 10031) return 'unknown'
  if (o === 0 && d === 0) return 'rejected'
  return 'unknown'
}

export function unknownPending(request: PendingRequest): PendingOutcome {
  return {
    outcome: 'unknown',
    requestId: request.requestId,
    symbol: request.symbol,
    kind: request.kind,
    volumeText: request.volumeText,
    retcode: null,
    order: null,
    comment: null,
  }
}

export function readPendingAnswer(value: unknown, request: PendingRequest): PendingOutcome {
  const unknown = unknownPending(request)
  const a = answerOf(value, request)
  if (
    !a ||
    a.requestId !== request.requestId ||
    a.symbol !== request.symbol ||
    a.kind !== request.kind ||
    a.volumeText !== request.volumeText ||
    a.price !== request.price
  ) {
    return unknown
  }
  const result = resultOf(a.result, true, false)
  if (!result || a.outcome === 'unknown') return unknown
  const outcome = pendingOutcome(result.retcode, result.order!, result.deal!)
  if (a.outcome !== outcome || outcome === 'unknown') return unknown
  return { ...unknown, outcome, retcode: result.retcode, order: outcome === 'placed' ? result.order : null, comment: result.comment }
}

export function unknownClose(ticket: number): CloseOutcome {
  return {
    outcome: 'unknown',
    ticket,
    symbol: null,
    side: null,
    volume: null,
    retcode: null,
    order: null,
    deal: null,
    comment: null,
    remainingVolume: null,
  }
}

const sideOf = (v: unknown): Side | null => (v === 'buy' || v === 'sell' ? v : null)
const symbolOf = (v: unknown): string | null => (isShortText(v) && v !== '' ? v : null)

export function readCloseAnswer(value: unknown, request: CloseRequest): CloseOutcome {
  const unknown = unknownClose(request.ticket)
  const a = answerOf(value, request)
  if (!a || a.ticket !== request.ticket) return unknown
  const result = resultOf(a.result, true, false)
  if (result === undefined) return unknown
  const remaining = a.remainingVolume
  if (remaining !== null && !nonNegative(remaining)) return unknown
  const volume = typeof a.volume === 'number' && Number.isFinite(a.volume) && a.volume > 0 ? a.volume : null
  const read: CloseOutcome = {
    ...unknown,
    symbol: symbolOf(a.symbol),
    side: sideOf(a.side),
    volume,
    retcode: result?.retcode ?? null,
    order: result?.order ?? null,
    deal: result?.deal ?? null,
    comment: result?.comment ?? null,
    remainingVolume: remaining,
  }
  if (read.symbol === null || read.side === null || volume === null || read.retcode === null) return read
  const word = a.outcome
  if (word === 'closed' && read.retcode === RETCODE_DONE && remaining === 0) return { ...read, outcome: 'closed' }
  if (word === 'partial' && (remaining === null || (remaining > 0 && remaining < volume))) return { ...read, outcome: 'partial' }
  if (word === 'rejected' && remaining === volume) return { ...read, outcome: 'rejected' }
  return read
}

export function readCloseAllAnswer(value: unknown, request: CloseAllRequest): CloseAllEntry[] {
  const results = isRecord(value) ? value.results : undefined
  if (!Array.isArray(results) || results.length !== request.tickets.length) {
    return request.tickets.map((ticket) => ({ kind: 'done', result: unknownClose(ticket) }))
  }
  return request.tickets.map((ticket, i): CloseAllEntry => {
    const entry: unknown = results[i]
    if (isRecord(entry) && entry.sent === false && entry.ticket === ticket && isShortText(entry.error)) {
      return { kind: 'failed', ticket, code: entry.error }
    }
    return { kind: 'done', result: readCloseAnswer(entry, { ...request, ticket }) }
  })
}

interface Levels {
  readonly sl: number
  readonly tp: number
}

const levelsOf = (v: unknown): Levels | null => (isRecord(v) && isLevel(v.sl) && isLevel(v.tp) ? { sl: v.sl, tp: v.tp } : null)
const within = (got: number, want: number) => Math.abs(got - want) <= 1e-9 * Math.max(1, Math.abs(got))
const near = (a: number, b: number) => Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(a), Math.abs(b))

export function unknownSltp(request: SltpRequest): SltpOutcome {
  return { outcome: 'unknown', ticket: request.ticket, sl: request.sl, tp: request.tp, retcode: null, comment: null }
}

function confirmationOf(a: Answer, after: Levels, request: SltpRequest): SltpConfirmation | undefined {
  const before = levelsOf(a.before)
  const { positionId, symbol, sendAt, receiptTimeMsc } = a
  if (!isId(positionId) || !before || !isShortText(symbol) || symbol.trim() === '') return undefined
  if (!isId(sendAt) || !isId(receiptTimeMsc) || receiptTimeMsc < sendAt) return undefined
  if (before.sl === after.sl && before.tp === after.tp) return undefined
  const impact = checkLevelImpact(a.levelImpact)
  return {
    positionId,
    symbol,
    before,
    after,
    ...(impact && impact.currency === request.currency ? { levelImpact: impact } : {}),
    ...(isId(a.updatedAt) ? { updatedAt: a.updatedAt } : {}),
    sendAt,
    readAt: receiptTimeMsc,
  }
}

/** The host judges the change against the levels it sent; here the levels read back must be the ones asked for. */
export function readSltpAnswer(value: unknown, request: SltpRequest): SltpOutcome {
  const unknown = unknownSltp(request)
  const a = answerOf(value, request)
  if (!a || a.ticket !== request.ticket) return unknown
  const result = resultOf(a.result, false, false)
  if (result === undefined) return unknown
  const after = levelsOf(a.after)
  const read: SltpOutcome = { ...unknown, retcode: result?.retcode ?? null, comment: result?.comment ?? null }
  if (a.outcome === 'done' && result?.retcode === RETCODE_DONE && after && within(after.sl, request.sl) && within(after.tp, request.tp)) {
    const confirmed = confirmationOf(a, after, request)
    return confirmed ? { ...read, outcome: 'done', confirmed } : { ...read, outcome: 'done' }
  }
  if (a.outcome === 'rejected' && result && result.retcode !== RETCODE_DONE && after) return { ...read, outcome: 'rejected' }
  return read
}

export function unknownPendingChange(request: PendingChangeRequest): PendingChangeOutcome {
  const { ticket, kind, price, sl, tp } = request
  return { outcome: 'unknown', ticket, kind, price, sl, tp, retcode: null, comment: null }
}

export function readPendingChangeAnswer(value: unknown, request: PendingChangeRequest): PendingChangeOutcome {
  const unknown = unknownPendingChange(request)
  const a = answerOf(value, request)
  if (!a || a.ticket !== request.ticket || a.kind !== request.kind || a.price !== request.price || a.sl !== request.sl || a.tp !== request.tp) {
    return unknown
  }
  const result = resultOf(a.result, false, false)
  if (result === undefined) return unknown
  const raw = a.after
  const after = isRecord(raw) && isLevel(raw.price) && isLevel(raw.sl) && isLevel(raw.tp) ? { price: raw.price, sl: raw.sl, tp: raw.tp } : null
  const read: PendingChangeOutcome = { ...unknown, retcode: result?.retcode ?? null, comment: result?.comment ?? null }
  if (
    a.outcome === 'done' &&
    result?.retcode === RETCODE_DONE &&
    after &&
    near(after.price, request.price) &&
    near(after.sl, request.sl) &&
    near(after.tp, request.tp)
  ) {
    return { ...read, outcome: 'done' }
  }
  if (a.outcome === 'rejected' && result && result.retcode !== RETCODE_DONE && after) return { ...read, outcome: 'rejected' }
  return read
}

export function unknownCancel(ticket: number): CancelOutcome {
  return { outcome: 'unknown', ticket, symbol: null, retcode: null, comment: null }
}

export function readCancelAnswer(value: unknown, request: CancelRequest): CancelOutcome {
  const unknown = unknownCancel(request.ticket)
  const a = answerOf(value, request)
  if (!a || a.ticket !== request.ticket) return unknown
  const result = resultOf(a.result, false, false)
  if (result === undefined) return unknown
  const read: CancelOutcome = { ...unknown, symbol: symbolOf(a.symbol), retcode: result?.retcode ?? null, comment: result?.comment ?? null }
  if (read.symbol === null || read.retcode === null) return read
  if (a.outcome === 'cancelled' && read.retcode === RETCODE_DONE) return { ...read, outcome: 'cancelled' }
  if (a.outcome === 'rejected' && read.retcode !== RETCODE_DONE) return { ...read, outcome: 'rejected' }
  return read
}
