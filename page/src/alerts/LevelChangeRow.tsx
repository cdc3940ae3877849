// One position's stop-loss and take-profit change: a leg per level that moved, in money when the
// estimates allow it, else in prices.
import { useDictionary, useLocale } from '../i18n/context'
import { formattingLocale, type LanguageCode } from '../i18n/languages'
import { cx, toneClass, toneOf } from '../frame/kit'
import type { LevelImpact, LevelPair, PlatformAlert } from './alertModel'
import { LEVEL_CHANGE_TEXT, type LevelChangeText } from './alertsPageText'

const NBSP = '\u00a0'
const DASH = '—'

/** Fraction digits of a number's shortest text (exponent forms included), 0 to 100. */
export function decimalsOf(value: number): number {
  const [mantissa = '', exponent] = String(Math.abs(value)).split('e')
  const fraction = mantissa.split('.')[1]?.length ?? 0
  const digits = fraction - Number(exponent ?? 0)
  return Math.min(100, Math.max(0, Number.isFinite(digits) ? digits : 0))
}

/** The money formatter of an impact's currency, or null when it has none. */
export function levelMoneyFormatter(currency: string, language: LanguageCode): ((value: number) => string) | null {
  if (currency.trim() === '') return null
  const locale = formattingLocale(language)
  if (/^[A-Z]{3}$/.test(currency)) {
    try {
      const f = new Intl.NumberFormat(locale, { style: 'currency', currency, minimumFractionDigits: 0, maximumFractionDigits: 20, signDisplay: 'exceptZero' })
      return (v) => f.format(v)
    } catch {
      // not a currency the engine knows: the unit form below
    }
  }
  const f = new Intl.NumberFormat(locale, { maximumSignificantDigits: 17, signDisplay: 'exceptZero' })
  return (v) => f.format(v) + NBSP + currency
}

export interface LevelSide {
  level: number
  /** The shown text: "—" for no level, else money or the price. */
  text: string
  /** The estimate in money, when it is used. */
  money: string | null
}

export interface LevelLeg {
  side: 'sl' | 'tp'
  before: LevelSide
  after: LevelSide
  /** after − before in money, when both estimates are used. */
  change: { value: number; text: string } | null
  label: string
}

const priceText = (v: number) => String(v)

export function levelLegs(
  levels: { before: LevelPair; after: LevelPair },
  impact: LevelImpact | null | undefined,
  detail: string,
  language: LanguageCode,
  t: LevelChangeText,
): LevelLeg[] {
  const money = impact ? levelMoneyFormatter(impact.currency, language) : null
  const legs: LevelLeg[] = []
  for (const side of ['sl', 'tp'] as const) {
    const from = levels.before[side]
    const to = levels.after[side]
    if (from === to) continue
    const estimate = (level: number, value: number | null | undefined) =>
      money && level !== 0 && typeof value === 'number' && Number.isFinite(value) ? value : null
    const eBefore = estimate(from, impact?.before[side])
    const eAfter = estimate(to, impact?.after[side])
    const inMoney = money !== null && (eBefore !== null || eAfter !== null) && (eBefore !== null || from === 0) && (eAfter !== null || to === 0)
    const sideOf = (level: number, e: number | null): LevelSide => ({
      level,
      money: e !== null && money ? money(e) : null,
      text: level === 0 ? DASH : inMoney && e !== null && money ? money(e) : priceText(level),
    })
    const before = sideOf(from, eBefore)
    const after = sideOf(to, eAfter)
    let change: LevelLeg['change'] = null
    if (eBefore !== null && eAfter !== null && money) {
      const digits = Math.max(decimalsOf(eBefore), decimalsOf(eAfter))
      const value = Number((eAfter - eBefore).toFixed(digits))
      change = { value, text: money(value) }
    }
    const described = (s: LevelSide) =>
      s.level === 0 ? t.notSet : priceText(s.level) + (s.money !== null ? ' (' + t.estimated + ': ' + s.money + ' ' + impact!.currency + ')' : '')
    const label = [
      side === 'sl' ? t.stopLoss : t.takeProfit,
      t.before + ': ' + described(before),
      change ? 'Δ ' + change.text : '',
      t.after + ': ' + described(after),
      detail,
    ]
      .filter((p) => p !== '')
      .join(' · ')
    legs.push({ side, before, after, change, label })
  }
  return legs
}

export function LevelChangeRow({ alert }: { alert: PlatformAlert }) {
  const t = useDictionary(LEVEL_CHANGE_TEXT)
  const loc = useLocale()
  if (!alert.levels) return null
  const legs = levelLegs(alert.levels, alert.levelImpact, alert.detail, loc.locale, t)
  return (
    <ul className="kvd-level-change">
      {legs.map((leg) => (
        <li key={leg.side} className="kvd-level-leg" title={leg.label} aria-label={leg.label} dir="ltr">
          <b className="kvd-level-name">{leg.side === 'sl' ? t.sl : t.tp}</b>
          <span className="kvd-level-value">{leg.before.text}</span>
          <span className="kvd-level-arrow" aria-hidden="true">
            →
          </span>
          {leg.change ? (
            <>
              <span className={cx('kvd-level-delta', toneClass(toneOf(leg.change.value)))}>{leg.change.text}</span>
              <span className="kvd-level-arrow" aria-hidden="true">
                →
              </span>
            </>
          ) : null}
          <span className="kvd-level-value">{leg.after.text}</span>
        </li>
      ))}
    </ul>
  )
}
