// The order runners: the submission of market and pending orders with its gates, the runner
// shared by the ticket commands, and the platform alert of a refused request. Each user action
// gets one request id; nothing is ever sent again.
import type { LiveAccountsState } from '../account/accountsState'
import type { LiveSession, LiveSnapshot } from '../account/client'
import { sendOpen, sendPending, type CallResult, type Invoke } from './calls'
import { checkOpenRequest, checkPendingRequest } from './preChecks'
import {
  isRefusal,
  isSendableVolume,
  orderAccountKey,
  type OpenOutcome,
  type OpenStatus,
  type OrderSource,
  type PendingKind,
  type PendingOutcome,
  type PendingStatus,
  type PlatformAlertSink,
  type Side,
  type TradeOutcome,
  type TradeStatus,
} from './orderModel'

/** What the order bar and the chart submit as a market order. */
export interface MarketPlan {
  readonly side: Side
  readonly symbol: string
  readonly volumeText: string
  readonly calculatedVolumeText?: string | null
  readonly riskError?: string | null
  readonly sl: number | null
  readonly tp: number | null
}

/** What they submit as a pending order. */
export interface PendingPlan {
  readonly kind: PendingKind
  readonly symbol: string
  readonly volumeText: string
  readonly calculatedVolumeText?: string | null
  readonly riskError?: string | null
  readonly entry: number
  readonly sl: number | null
  readonly tp: number | null
  readonly expiration: number | null
}

export interface MarketEntry {
  readonly requestId: string
  readonly side: Side
  readonly symbol: string
  readonly volumeText: string
  readonly status: OpenStatus
}

export interface PendingEntry {
  readonly requestId: string
  readonly kind: PendingKind
  readonly symbol: string
  readonly volumeText: string
  readonly status: PendingStatus
}

/** One line of the order results. */
export type OrderEntry = MarketEntry | PendingEntry

export const isMarketEntry = (e: OrderEntry): e is MarketEntry => 'side' in e

export interface SubmitDeps {
  /** A new request id; the platform's random UUID by default. */
  readonly newId?: () => string
  readonly send?: Invoke
  readonly now?: () => number
}

const randomId = () => crypto.randomUUID()

/** The gates every submission passes after its risk plan and volume, in this order. */
function gate(source: OrderSource): string | null {
  if (source.mode === 'sample') return 'sample_mode'
  const a = source.account
  if (a.kind === 'busy') return 'switch_in_progress'
  if (a.kind === 'mismatch') return 'account_identity_mismatch'
  if (a.kind !== 'ready') return 'account_unavailable'
  if (source.state.activeKey !== a.key || source.state.epoch !== a.epoch) return 'account_context_stale'
  return null
}

interface Submission<R extends OpenOutcome | PendingOutcome, E extends OrderEntry> {
  entry(requestId: string, volumeText: string, status: E['status']): E
  check(requestId: string, volumeText: string): { error: string } | { request: { accountKey: string } ; call: () => Promise<CallResult<R>> }
}

function submit<R extends OpenOutcome | PendingOutcome, E extends OrderEntry>(
  plan: MarketPlan | PendingPlan,
  source: OrderSource,
  report: (entry: E) => void,
  how: Submission<R, E>,
  deps: SubmitDeps,
): Promise<void> | undefined {
  const newId = deps.newId ?? randomId
  const volumeText = plan.calculatedVolumeText ?? plan.volumeText
  const refuse = (code: string) => {
    const requestId = newId()
    report(how.entry(requestId, volumeText, { requestId, accountKey: orderAccountKey(source), kind: 'not_sent', code } as E['status']))
    return Promise.resolve()
  }
  if (plan.riskError) return refuse(plan.riskError)
  if (!isSendableVolume(volumeText)) return undefined
  const requestId = newId()
  const fail = (code: string) => {
    report(how.entry(requestId, volumeText, { requestId, accountKey: orderAccountKey(source), kind: 'not_sent', code } as E['status']))
    return Promise.resolve()
  }
  const gated = gate(source)
  if (gated) return fail(gated)
  const checked = how.check(requestId, volumeText)
  if ('error' in checked) return fail(checked.error)
  const accountKey = checked.request.accountKey
  const sink = source.onPlatformAlert
  const tell = (status: E['status']) => {
    report(how.entry(requestId, volumeText, status))
    raiseRejectedAlert(status, sink, deps)
  }
  tell({ requestId, accountKey, kind: 'sending' } as E['status'])
  return checked.call().then((r) =>
    tell((r.ok ? { requestId, accountKey, kind: 'done', result: r.outcome } : { requestId, accountKey, kind: 'not_sent', code: r.code }) as E['status']),
  )
}

/**
 * Sends a market order from the order bar or the chart. Returns nothing, and reports nothing,
 * when the volume is not sendable, so that the caller shows its volume message.
 */
export function submitMarketOrder(
  plan: MarketPlan,
  source: OrderSource,
  report: (entry: MarketEntry) => void,
  deps: SubmitDeps = {},
): Promise<void> | undefined {
  return submit<OpenOutcome, MarketEntry>(
    plan,
    source,
    report,
    {
      entry: (requestId, volumeText, status) => ({ requestId, side: plan.side, symbol: plan.symbol, volumeText, status }),
      check(requestId, volumeText) {
        const r = checkOpenRequest(source.state, { symbol: plan.symbol, side: plan.side, volumeText, sl: plan.sl, tp: plan.tp }, requestId)
        return isRefusal(r) ? r : { request: r, call: () => sendOpen(r, deps.send) }
      },
    },
    deps,
  )
}

/** Sends a pending order; as `submitMarketOrder`. */
export function submitPendingOrder(
  plan: PendingPlan,
  source: OrderSource,
  report: (entry: PendingEntry) => void,
  deps: SubmitDeps = {},
): Promise<void> | undefined {
  return submit<PendingOutcome, PendingEntry>(
    plan,
    source,
    report,
    {
      entry: (requestId, volumeText, status) => ({ requestId, kind: plan.kind, symbol: plan.symbol, volumeText, status }),
      check(requestId, volumeText) {
        const intent = { symbol: plan.symbol, kind: plan.kind, volumeText, price: plan.entry, sl: plan.sl, tp: plan.tp, expiration: plan.expiration }
        const r = checkPendingRequest(source.state, intent, requestId)
        return isRefusal(r) ? r : { request: r, call: () => sendPending(r, deps.send) }
      },
    },
    deps,
  )
}

/** One step of a ticket command, before the store adds the account and the request's fields. */
export type TicketProgress<R> =
  | { readonly kind: 'sending' }
  | { readonly kind: 'failed'; readonly code: string }
  | { readonly kind: 'done'; readonly result: R }

export type SnapshotDispatch = (action: { type: 'snapshot'; key: string; snapshot: LiveSnapshot; epoch: number }) => void

export interface TicketRunner<Q, R> {
  send(request: Q): Promise<CallResult<R>>
  /** The account snapshot read through the connect queue. */
  read(session: LiveSession): Promise<LiveSnapshot>
  state(): LiveAccountsState
}

const sleep = (ms: number) => new Promise<void>((done) => setTimeout(done, ms))

/**
 * Reads the request's account once more and hands the snapshot to the store, when the account is
 * still there under the same epoch and no switch runs; a failed read changes nothing.
 */
export async function rereadAccount(
  request: { readonly accountKey: string; readonly epoch: number },
  dispatch: SnapshotDispatch,
  runner: Pick<TicketRunner<unknown, unknown>, 'read' | 'state'>,
  delayMs = 0,
): Promise<void> {
  if (delayMs > 0) await sleep(delayMs)
  const now = runner.state()
  const account = now.accounts.find((a) => a.key === request.accountKey)
  if (!account || now.epoch !== request.epoch || now.switching || now.restoring) return
  try {
    const snapshot = await runner.read(account.session)
    dispatch({ type: 'snapshot', key: request.accountKey, snapshot, epoch: request.epoch })
  } catch {
    // The session loop reads again soon.
  }
}

/** Close, SL/TP change, pending change and cancel: send once, report, then read the account again. */
export async function runTicketRequest<Q extends { readonly accountKey: string; readonly epoch: number }, R extends TradeOutcome>(
  request: Q,
  report: (progress: TicketProgress<R>) => void,
  dispatch: SnapshotDispatch,
  runner: TicketRunner<Q, R>,
  /** Waited before the read after a done report (a close gives the terminal a moment). */
  readDelay: (outcome: R) => number = () => 0,
): Promise<void> {
  report({ kind: 'sending' })
  const r = await runner.send(request)
  if (!r.ok) {
    report({ kind: 'failed', code: r.code })
    return
  }
  report({ kind: 'done', result: r.outcome })
  await rereadAccount(request, dispatch, runner, readDelay(r.outcome))
}

type AnyStatus = TradeStatus<TradeOutcome, { readonly ticket?: number; readonly requestId?: string }>

/** Raises "request-rejected" for a done status whose outcome is rejected; the sink's failures are swallowed. */
export function raiseRejectedAlert(status: AnyStatus, sink: PlatformAlertSink | null | undefined, deps: Pick<SubmitDeps, 'newId' | 'now'> = {}): void {
  if (!sink || status.kind !== 'done' || status.result.outcome !== 'rejected') return
  const result = status.result
  const ticket = typeof status.ticket === 'number' ? status.ticket : null
  const parts: string[] = []
  if (ticket !== null) parts.push('#' + ticket)
  if (result.retcode !== null) parts.push('MT5 ' + result.retcode)
  if (result.comment) parts.push(result.comment)
  const symbol = 'symbol' in result && typeof result.symbol === 'string' && result.symbol !== '' ? result.symbol : null
  const id = typeof status.requestId === 'string' ? status.requestId : (deps.newId ?? randomId)()
  try {
    sink({
      accountKey: status.accountKey,
      id: 'request-rejected:' + id,
      at: (deps.now ?? Date.now)(),
      category: 'orders',
      kind: 'request-rejected',
      ...(symbol ? { symbol } : {}),
      detail: parts.join(' · '),
    })
  } catch {
    // An alert store that fails must not stop the order's report.
  }
}
