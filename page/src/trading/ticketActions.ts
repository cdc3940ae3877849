// The ticket commands as the accounts store runs them: close, close all, SL/TP change, pending
// change and cancel, the latest status of each kind, and the tickets being closed.
import type { LiveAccountsAction, LiveAccountsState } from '../account/accountsState'
import { readAccountSnapshot, type LiveSession, type LiveSnapshot } from '../account/client'
import type { ConnectQueue } from '../account/connectQueue'
import { createStore } from '../frame/store'
import { sendCancel, sendClose, sendCloseAll, sendPendingChange, sendSltp, type Invoke } from './calls'
import { checkCancelRequest, checkCloseAllRequest, checkCloseRequest, checkPendingChangeRequest, checkSltpRequest } from './preChecks'
import { raiseRejectedAlert, rereadAccount, runTicketRequest, type TicketProgress } from './runners'
import {
  isRefusal,
  type CancelOutcome,
  type CancelStatus,
  type PendingChangeOutcome,
  type SltpOutcome,
  type CloseOutcome,
  type CloseStatus,
  type PendingChangeStatus,
  type PlatformAlertSink,
  type SltpConfirmation,
  type SltpStatus,
} from './orderModel'

/** How long a closed position's account is left before it is read again. */
export const CLOSE_SETTLE_MS = 220
/** The spacing of a bulk close's reports. */
export const CLOSE_ALL_STEP_MS = 40

/** The tickets of one account whose close went through. */
export interface ClosingTickets {
  readonly accountKey: string
  readonly tickets: ReadonlySet<number>
}

export interface TicketStatuses {
  readonly closeStatus: CloseStatus | null
  readonly sltpStatus: SltpStatus | null
  readonly pendingModifyStatus: PendingChangeStatus | null
  readonly cancelStatus: CancelStatus | null
  readonly closingTickets: ClosingTickets
}

/**
 * The level tracker's part in an SL/TP change made from this page: it is told before the change
 * runs and hears the confirmation (or nothing) at its first result.
 */
export interface LevelChangeTracker {
  readonly accountKey: string
  readonly epoch: number
  beginLocalChange(ticket: number, sl: number, tp: number): (confirmed: SltpConfirmation | null) => void
}

export interface TicketActions {
  closePosition(ticket: number): Promise<void>
  closeAllPositions(): Promise<void>
  modifySltp(ticket: number, sl: number, tp: number): Promise<void>
  modifyPending(ticket: number, price: number, sl: number, tp: number): Promise<void>
  cancelOrder(ticket: number): Promise<void>
  get(): TicketStatuses
  subscribe(listener: () => void): () => void
}

export interface TicketDeps {
  readonly accounts: { get(): LiveAccountsState; dispatch(action: LiveAccountsAction): void }
  readonly alertSink: PlatformAlertSink
  readonly queue: ConnectQueue
  readonly levelTracker?: () => LevelChangeTracker | null
  readonly send?: Invoke
  readonly read?: (session: LiveSession) => Promise<LiveSnapshot>
  readonly newId?: () => string
  readonly now?: () => number
}

const NO_CLOSING: ClosingTickets = { accountKey: '', tickets: new Set() }

const sleep = (ms: number) => new Promise<void>((done) => setTimeout(done, ms))

export function createTicketActions(deps: TicketDeps): TicketActions {
  const store = createStore<TicketStatuses>(() => ({
    closeStatus: null,
    sltpStatus: null,
    pendingModifyStatus: null,
    cancelStatus: null,
    closingTickets: NO_CLOSING,
  }))
  const set = (patch: Partial<TicketStatuses>) => store.update((s) => ({ ...s, ...patch }))
  const state = () => deps.accounts.get()
  const dispatch = (action: LiveAccountsAction) => deps.accounts.dispatch(action)
  const read = deps.read ?? ((session: LiveSession) => readAccountSnapshot(session))
  const runner = { read: (session: LiveSession) => deps.queue(() => read(session)), state }
  const alert = (status: Parameters<typeof raiseRejectedAlert>[0]) => raiseRejectedAlert(status, deps.alertSink, deps)
  const activeKey = () => state().activeKey ?? ''

  // A closed ticket joins the set of its account; another account's close starts a new set.
  const closing = (held: ClosingTickets, accountKey: string, ticket: number): ClosingTickets => ({
    accountKey,
    tickets: new Set([...(held.accountKey === accountKey ? held.tickets : []), ticket]),
  })

  const reportClose = (accountKey: string, ticket: number, p: TicketProgress<CloseOutcome>, raise = true) => {
    const status = { ticket, accountKey, ...p } as CloseStatus
    const closed = p.kind === 'done' && p.result.outcome === 'closed'
    store.update((s) => ({ ...s, closeStatus: status, closingTickets: closed ? closing(s.closingTickets, accountKey, ticket) : s.closingTickets }))
    if (raise) alert(status)
  }

  function closePosition(ticket: number): Promise<void> {
    const r = checkCloseRequest(state(), ticket)
    if (isRefusal(r)) {
      set({ closeStatus: { ticket, accountKey: activeKey(), kind: 'failed', code: r.error } })
      return Promise.resolve()
    }
    return runTicketRequest(
      r,
      (p: TicketProgress<CloseOutcome>) => reportClose(r.accountKey, ticket, p),
      dispatch,
      { ...runner, send: (q) => sendClose(q, deps.send) },
      (o) => (o.outcome === 'closed' ? CLOSE_SETTLE_MS : 0),
    )
  }

  async function closeAllPositions(): Promise<void> {
    const r = checkCloseAllRequest(state())
    if (isRefusal(r)) return
    for (const ticket of r.tickets) reportClose(r.accountKey, ticket, { kind: 'sending' })
    const answer = await sendCloseAll(r, deps.send)
    if (!answer.ok) {
      for (const ticket of r.tickets) reportClose(r.accountKey, ticket, { kind: 'failed', code: answer.code })
      return
    }
    for (const entry of answer.outcome) {
      if (entry.kind === 'done') alert({ ticket: entry.result.ticket, accountKey: r.accountKey, kind: 'done', result: entry.result })
    }
    for (let i = 0; i < answer.outcome.length; i++) {
      if (i > 0) await sleep(CLOSE_ALL_STEP_MS)
      const entry = answer.outcome[i]!
      const ticket = r.tickets[i]!
      reportClose(r.accountKey, ticket, entry.kind === 'failed' ? { kind: 'failed', code: entry.code } : { kind: 'done', result: entry.result }, false)
    }
    await rereadAccount(r, dispatch, runner, CLOSE_SETTLE_MS)
  }

  function modifySltp(ticket: number, sl: number, tp: number): Promise<void> {
    const r = checkSltpRequest(state(), ticket, sl, tp)
    if (isRefusal(r)) {
      set({ sltpStatus: { ticket, sl, tp, accountKey: activeKey(), kind: 'failed', code: r.error } })
      return Promise.resolve()
    }
    const tracker = deps.levelTracker?.() ?? null
    let finish = tracker && tracker.accountKey === r.accountKey && tracker.epoch === r.epoch ? tracker.beginLocalChange(ticket, sl, tp) : null
    return runTicketRequest(
      r,
      (p: TicketProgress<SltpOutcome>) => {
        const status = { ticket, sl, tp, accountKey: r.accountKey, ...p } as SltpStatus
        set({ sltpStatus: status })
        alert(status)
        if (finish && p.kind !== 'sending') {
          const end = finish
          finish = null
          end(p.kind === 'done' && p.result.outcome === 'done' ? (p.result.confirmed ?? null) : null)
        }
      },
      dispatch,
      { ...runner, send: (q) => sendSltp(q, deps.send) },
    )
  }

  function modifyPending(ticket: number, price: number, sl: number, tp: number): Promise<void> {
    const r = checkPendingChangeRequest(state(), ticket, price, sl, tp)
    if (isRefusal(r)) {
      set({ pendingModifyStatus: { ticket, price, sl, tp, accountKey: activeKey(), kind: 'failed', code: r.error } })
      return Promise.resolve()
    }
    return runTicketRequest(
      r,
      (p: TicketProgress<PendingChangeOutcome>) => {
        const status = { ticket, price, sl, tp, accountKey: r.accountKey, ...p } as PendingChangeStatus
        set({ pendingModifyStatus: status })
        alert(status)
      },
      dispatch,
      { ...runner, send: (q) => sendPendingChange(q, deps.send) },
    )
  }

  function cancelOrder(ticket: number): Promise<void> {
    const r = checkCancelRequest(state(), ticket)
    if (isRefusal(r)) {
      set({ cancelStatus: { ticket, accountKey: activeKey(), kind: 'failed', code: r.error } })
      return Promise.resolve()
    }
    return runTicketRequest(
      r,
      (p: TicketProgress<CancelOutcome>) => {
        const status = { ticket, accountKey: r.accountKey, ...p } as CancelStatus
        set({ cancelStatus: status })
        alert(status)
      },
      dispatch,
      { ...runner, send: (q) => sendCancel(q, deps.send) },
    )
  }

  return { closePosition, closeAllPositions, modifySltp, modifyPending, cancelOrder, get: store.get, subscribe: store.subscribe }
}

