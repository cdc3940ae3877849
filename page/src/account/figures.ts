// Figures derived from a session and a snapshot, shared by every screen that shows an account.
import { COMMON_TEXT } from '../i18n/commonText'
import type { LanguageCode } from '../i18n/languages'
import { isRecord } from '../frame/check'
import { LIVE_ACCOUNT_TEXT } from './accountText'
import type { LivePosition, LiveSession, LiveSnapshot, Permission, Permissions } from './client'

/** Profit or loss in account currency if the position closed at its stop-loss or take-profit. */
export interface LevelMoney {
  sl: number | null
  tp: number | null
}

const moneyOrNull = (value: unknown): value is number | null => value === null || (typeof value === 'number' && Number.isFinite(value))

/** An object with both keys `sl` and `tp`, each null or a number; anything else gives nothing. */
export function checkLevelMoney(value: unknown): LevelMoney | undefined {
  if (!isRecord(value) || !('sl' in value) || !('tp' in value)) return undefined
  const { sl, tp } = value
  return moneyOrNull(sl) && moneyOrNull(tp) ? { sl, tp } : undefined
}

export interface LevelImpact {
  currency: string
  before: LevelMoney
  after: LevelMoney
}

const IMPACT_CURRENCY = /^[A-Za-z0-9._-]{1,16}$/

/** The money at the levels before and after a stop-level change. */
export function checkLevelImpact(value: unknown): LevelImpact | undefined {
  if (!isRecord(value) || typeof value.currency !== 'string' || !IMPACT_CURRENCY.test(value.currency)) return undefined
  const before = checkLevelMoney(value.before)
  const after = checkLevelMoney(value.after)
  return before && after ? { currency: value.currency, before, after } : undefined
}

export interface AccountFigures {
  balance: number
  equity: number
  margin: number
  freeMargin: number
  /** Equity − balance. */
  floating: number
  /** Percent, or null without margin in use. */
  marginLevel: number | null
  currency: string
  permissions: Permissions
  readAt: number
}

/** The snapshot's figures when it is not older than the session, else the session's own. */
export function accountFigures(session: LiveSession, snapshot: LiveSnapshot | null | undefined): AccountFigures {
  const id = session.identity
  const useSnapshot = !!snapshot && snapshot.readAt >= session.readTimeMsc
  const base = useSnapshot
    ? {
        balance: snapshot.balance,
        equity: snapshot.equity,
        margin: snapshot.margin,
        freeMargin: snapshot.freeMargin,
        permissions: snapshot.permissions,
        readAt: snapshot.readAt,
      }
    : {
        balance: id.balance,
        equity: id.equity,
        margin: id.margin,
        freeMargin: id.marginFree,
        permissions: {
          accountTradeAllowed: id.accountTradeAllowed,
          accountTradeExpert: id.accountTradeExpert,
          terminalTradeAllowed: id.terminalTradeAllowed,
        },
        readAt: session.readTimeMsc,
      }
  return {
    ...base,
    floating: base.equity - base.balance,
    marginLevel: base.margin > 0 ? (base.equity / base.margin) * 100 : null,
    currency: id.currency,
  }
}

/** Whether experts may trade: the terminal's switch and the account's expert permission together. */
export function autoTradingState(permissions: Permissions): Permission {
  const { terminalTradeAllowed: terminal, accountTradeExpert: expert } = permissions
  if (terminal === 'denied' || expert === 'denied') return 'denied'
  if (terminal === 'allowed' && expert === 'allowed') return 'allowed'
  return 'unknown'
}

/** The most digits after the point among the values' shortest decimal forms, at most 6. */
export function priceDecimals(...values: number[]): number {
  let most = 0
  for (const v of values) {
    const text = String(v)
    if (/e/i.test(text)) continue
    const point = text.indexOf('.')
    if (point >= 0) most = Math.max(most, text.length - point - 1)
  }
  return Math.min(most, 6)
}

/** Profit per unit of price move, or null where the move or profit is too small to tell. */
export function profitPerPriceUnit(position: Pick<LivePosition, 'side' | 'openPrice' | 'currentPrice' | 'profit'>): number | null {
  const raw = position.currentPrice - position.openPrice
  const move = position.side === 'sell' ? -raw : raw
  if (!Number.isFinite(move) || move === 0 || !Number.isFinite(position.profit) || Math.abs(position.profit) < 0.05) return null
  const perUnit = position.profit / move
  return Number.isFinite(perUnit) && perUnit > 0 ? perUnit : null
}

/** A held per-unit value is replaced only by one whose |profit| is large enough to be as good. */
export function perUnitRefreshAllowed(absProfit: number, previousAbsProfit: number | null | undefined): boolean {
  return previousAbsProfit === null || previousAbsProfit === undefined || absProfit >= Math.min(previousAbsProfit, 0.5)
}

/** The price move since opening in percent, negated for a sell; 0 without an open price. */
export function priceMovePercent(position: Pick<LivePosition, 'side' | 'openPrice' | 'currentPrice'>): number {
  if (position.openPrice === 0) return 0
  const move = ((position.currentPrice - position.openPrice) / position.openPrice) * 100
  return position.side === 'sell' ? -move : move
}

/** The display name of a terminal order type (English unless a language is given). */
export function orderTypeText(type: number, language: LanguageCode = 'en'): string {
  const common = COMMON_TEXT[language]
  const live = LIVE_ACCOUNT_TEXT[language].orderType
  const names = [
    common.side.buy,
    common.side.sell,
    common.orderType.buy_limit,
    common.orderType.sell_limit,
    common.orderType.buy_stop,
    common.orderType.sell_stop,
    live.buy_stop_limit,
    live.sell_stop_limit,
  ]
  return (Number.isInteger(type) ? names[type] : undefined) ?? live.close_by
}
