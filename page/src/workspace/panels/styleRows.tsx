// The style panels' rows as data: each family's panel is a list of row specs that one renderer
// turns into controls, every one of them writing only the keys it changes.
import { Fragment, useState, type ReactNode } from 'react'
import { parseNumberText } from '../../chart-engine/index'
import { cx } from '../../frame/kit'
import { useDictionary, useLocale } from '../../i18n/context'
import { numberResult } from './fieldRules'
import { TOOL_PANEL_TEXT } from './toolPanelText'
import { ColorButton } from '../color'
import { CheckOption, LineControl, MultiSelect, NumberField, SettingRow, ShellSelect, StyleSegments, SwitchRow, WidthSelect, type LineChange } from '../kit'
import type { DrawingLabel, DrawingText } from './drawingText'
import { levelsOf, withCurrent, type Level, type Props } from './drawingModel'
import { gannRatio } from './drawingModel'

export type LineKeys = readonly [color: string, width: string, style: string | null]

export type RowSpec =
  | { readonly k: 'heading'; readonly label: DrawingLabel }
  | { readonly k: 'line'; readonly label: DrawingLabel; readonly keys: LineKeys; readonly alpha?: boolean; readonly row?: DrawingLabel }
  | {
      readonly k: 'switch'
      readonly label: DrawingLabel
      readonly key: string
      /** On unless the key is false (else on only when true). */
      readonly unlessFalse?: boolean
      readonly inner?: readonly RowSpec[]
      /** The inner controls stay enabled while the switch is off. */
      readonly keepInner?: boolean
    }
  | { readonly k: 'color'; readonly label: DrawingLabel; readonly key: string; readonly alpha?: boolean }
  | { readonly k: 'check'; readonly label: DrawingLabel; readonly key: string; readonly unlessFalse?: boolean }
  | { readonly k: 'multi'; readonly label: DrawingLabel; readonly keys: readonly (readonly [string, DrawingLabel])[] }
  | {
      readonly k: 'select'
      readonly label: DrawingLabel
      readonly key: string
      readonly options: readonly (readonly [string | number | boolean, DrawingLabel])[]
      readonly fallback: string | number | boolean
      readonly offUnless?: string
    }
  | { readonly k: 'extendSelect' }
  | { readonly k: 'number'; readonly label: DrawingLabel; readonly key: string; readonly min: number; readonly max: number; readonly integer?: boolean; readonly suffix?: string }
  | { readonly k: 'range'; readonly label: DrawingLabel; readonly key: string; readonly offUnless?: string }
  | { readonly k: 'bgOpacity'; readonly fill: string; readonly alpha: string; readonly label?: DrawingLabel }
  | { readonly k: 'widthSelect'; readonly label: readonly DrawingLabel[]; readonly key: string; readonly styleKey?: string; readonly intoLevels?: boolean }
  | { readonly k: 'segments'; readonly label: DrawingLabel; readonly key: string }
  | { readonly k: 'lineEnds' }
  | { readonly k: 'levelRows'; readonly key?: string; readonly fixed?: (index: number) => boolean; readonly ratio?: boolean }
  | { readonly k: 'levelGrid'; readonly key: string }
  | { readonly k: 'oneColor'; readonly levelKeys: readonly string[]; readonly extra?: readonly string[] }
  | { readonly k: 'fontSize'; readonly label: DrawingLabel; readonly key: string; readonly offUnless?: string; readonly list?: readonly number[] }
  | { readonly k: 'toggle'; readonly glyph: string; readonly label: DrawingLabel; readonly key: string; readonly offUnless?: string }
  | { readonly k: 'degree' }
  | { readonly k: 'row'; readonly label: DrawingLabel; readonly inner: readonly RowSpec[] }
  | { readonly k: 'custom'; readonly render: (ctx: RowContext) => ReactNode }

export interface RowContext {
  readonly props: Props
  readonly text: DrawingText
  readonly disabled: boolean
  readonly write: (patch: Record<string, unknown>) => void
}

const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)
const num = (v: unknown, fallback: number): number => (isNum(v) ? v : fallback)
const str = (v: unknown): string | null => (typeof v === 'string' ? v : null)
const on = (props: Props, key: string, unlessFalse = false) => (unlessFalse ? props[key] !== false : props[key] === true)

/** The patch a line control's change writes. */
export function linePatch(keys: LineKeys, c: LineChange): Record<string, unknown> {
  if ('color' in c) return { [keys[0]]: c.color }
  if ('width' in c) return { [keys[1]]: c.width }
  return keys[2] ? { [keys[2]]: c.style } : {}
}

/** The levels with one level patched. */
export function patchLevel(levels: readonly Level[], index: number, patch: Partial<Level>): Level[] {
  return levels.map((l, i) => (i === index ? { ...l, ...patch } : l))
}

export function StyleRows({ rows, ctx, inline = false, off = false }: { rows: readonly RowSpec[]; ctx: RowContext; inline?: boolean; off?: boolean }) {
  return (
    <>
      {rows.map((r, i) => (
        <Fragment key={i}>{renderRow(r, ctx, inline, off)}</Fragment>
      ))}
    </>
  )
}

function wrap(inline: boolean, label: string, control: ReactNode): ReactNode {
  return inline ? control : <SettingRow label={label}>{control}</SettingRow>
}

function renderRow(r: RowSpec, ctx: RowContext, inline: boolean, off: boolean): ReactNode {
  const { props, text, write } = ctx
  const L = text.labels
  const disabled = ctx.disabled || off
  const offBy = (key?: string) => (key ? props[key] === false : false)
  switch (r.k) {
    case 'heading':
      return <h3 className="kvw-panel-heading">{L[r.label]}</h3>
    case 'line': {
      const [c, w, s] = r.keys
      const control = (
        <LineControl
          label={L[r.label]}
          color={str(props[c])}
          width={isNum(props[w]) ? props[w] : 1}
          style={s && isNum(props[s]) ? props[s] : undefined}
          alpha={r.alpha}
          disabled={disabled}
          onChange={(ch) => write(linePatch(r.keys, ch))}
        />
      )
      return wrap(inline, L[r.row ?? r.label], control)
    }
    case 'switch': {
      const checked = on(props, r.key, r.unlessFalse)
      return (
        <SwitchRow label={L[r.label]} checked={checked} disabled={disabled} onChange={(v) => write({ [r.key]: v })}>
          {r.inner ? <StyleRows rows={r.inner} ctx={ctx} inline off={off || (!checked && !r.keepInner)} /> : null}
        </SwitchRow>
      )
    }
    case 'color': {
      const control = <ColorButton label={L[r.label]} value={str(props[r.key])} alpha={r.alpha} disabled={disabled} onChange={(css) => write({ [r.key]: css })} />
      return wrap(inline, L[r.label], control)
    }
    case 'check':
      return <CheckOption label={L[r.label]} checked={on(props, r.key, r.unlessFalse)} disabled={disabled} onChange={(v) => write({ [r.key]: v })} />
    case 'multi': {
      const control = (
        <MultiSelect
          label={L[r.label]}
          empty={L.none}
          disabled={disabled}
          options={r.keys.filter(([k]) => typeof props[k] === 'boolean').map(([k, l]) => ({ value: k, label: L[l], checked: props[k] === true }))}
          onToggle={(k, v) => write({ [k]: v })}
        />
      )
      return wrap(inline, L[r.label], control)
    }
    case 'select': {
      const cur = props[r.key]
      const known = r.options.some(([v]) => v === cur)
      const value = String(known ? cur : r.fallback)
      const control = (
        <ShellSelect
          label={L[r.label]}
          value={value}
          disabled={disabled || offBy(r.offUnless)}
          options={r.options.map(([v, l]) => ({ value: String(v), label: L[l] }))}
          onChange={(v) => {
            const opt = r.options.find(([o]) => String(o) === v)
            if (opt) write({ [r.key]: opt[0] })
          }}
        />
      )
      return wrap(inline, L[r.label], control)
    }
    case 'extendSelect': {
      const left = props.extendLeft === true
      const right = props.extendRight === true
      const value = left && right ? 'both' : left ? 'left' : right ? 'right' : 'none'
      const control = (
        <ShellSelect
          label={L.extend}
          value={value}
          disabled={disabled}
          options={[
            { value: 'none', label: L.dontExtend },
            { value: 'left', label: L.extendLeft },
            { value: 'right', label: L.extendRight },
            { value: 'both', label: L.extendBoth },
          ]}
          onChange={(v) => write({ extendLeft: v === 'left' || v === 'both', extendRight: v === 'right' || v === 'both' })}
        />
      )
      return wrap(inline, L.extend, control)
    }
    case 'number':
      return <BoundedNumber spec={r} ctx={ctx} disabled={disabled} />
    case 'range':
      return <OpacityRange label={L[r.label]} value={props[r.key]} disabled={disabled || offBy(r.offUnless)} onChange={(v) => write({ [r.key]: v })} />
    case 'bgOpacity': {
      const checked = props[r.fill] !== false
      return (
        <SwitchRow label={L[r.label ?? 'background']} checked={checked} disabled={disabled} onChange={(v) => write({ [r.fill]: v })}>
          <OpacityRange label={L.backgroundOpacity} value={props[r.alpha]} disabled={disabled || !checked} onChange={(v) => write({ [r.alpha]: v })} />
        </SwitchRow>
      )
    }
    case 'widthSelect': {
      const intoLevels = (patch: Record<string, unknown>, key: 'width' | 'style', v: number) =>
        r.intoLevels ? { ...patch, levels: levelsOf(props).map((l) => ({ ...l, [key]: v })) } : patch
      const label = r.label.map((l) => L[l]).join(' · ')
      const styleValue = r.styleKey ? props[r.styleKey] : undefined
      return (
        <SettingRow label={L[r.label[0]!]}>
          <WidthSelect label={label} value={num(props[r.key], 1)} disabled={disabled} onChange={(w) => write(intoLevels({ [r.key]: w }, 'width', w))} />
          {r.styleKey && isNum(styleValue) ? (
            <StyleSegments label={L.lineStyle} value={styleValue} disabled={disabled} onChange={(s) => write(intoLevels({ [r.styleKey!]: s }, 'style', s))} />
          ) : null}
        </SettingRow>
      )
    }
    case 'segments': {
      const v = props[r.key]
      return <SettingRow label={L[r.label]}>{isNum(v) ? <StyleSegments label={L[r.label]} value={v} disabled={disabled} onChange={(st) => write({ [r.key]: st })} /> : null}</SettingRow>
    }
    case 'lineEnds':
      return isNum(props.leftEnd) && isNum(props.rightEnd) ? <LineEnds ctx={ctx} disabled={disabled} /> : null
    case 'levelRows':
      return <LevelRows ctx={ctx} disabled={disabled} levelKey={r.key ?? 'levels'} fixed={r.fixed} ratio={r.ratio} />
    case 'levelGrid':
      return <LevelGrid ctx={ctx} disabled={disabled} levelKey={r.key} />
    case 'oneColor': {
      const first = levelsOf(props, r.levelKeys[0])[0]
      return (
        <SettingRow label={L.useOneColor}>
          <ColorButton
            label={L.useOneColor}
            value={first?.color ?? null}
            disabled={disabled}
            onChange={(css) => {
              const patch: Record<string, unknown> = {}
              for (const key of r.levelKeys) patch[key] = levelsOf(props, key).map((l) => ({ ...l, color: css }))
              for (const key of r.extra ?? []) patch[key] = css
              write(patch)
            }}
          />
        </SettingRow>
      )
    }
    case 'fontSize': {
      const list = withCurrent(r.list ?? [10, 11, 12, 13, 14, 16, 20, 24, 28, 36], props[r.key])
      const cur = isNum(props[r.key]) ? props[r.key] : 12
      const control = (
        <ShellSelect
          label={L[r.label]}
          value={String(cur)}
          disabled={disabled || offBy(r.offUnless)}
          options={list.map((n) => ({ value: String(n), label: String(n) }))}
          onChange={(v) => write({ [r.key]: Number(v) })}
        />
      )
      return wrap(inline, L[r.label], control)
    }
    case 'toggle':
      return (
        <button
          type="button"
          className={cx('kvw-segment', 'kvw-font-toggle')}
          aria-pressed={props[r.key] === true}
          aria-label={L[r.label]}
          title={L[r.label]}
          disabled={disabled}
          onClick={() => write({ [r.key]: props[r.key] !== true })}
        >
          {r.glyph}
        </button>
      )
    case 'degree':
      return <DegreeSelect ctx={ctx} disabled={disabled} />
    case 'row':
      return (
        <SettingRow label={L[r.label]}>
          <StyleRows rows={r.inner} ctx={ctx} inline off={off} />
        </SettingRow>
      )
    case 'custom':
      return r.render({ ...ctx, disabled })
  }
}

function OpacityRange({ label, value, disabled, onChange }: { label: string; value: unknown; disabled: boolean; onChange: (v: number) => void }) {
  const v = isNum(value) ? Math.round(value) : 0
  return (
    <span className="kvw-range">
      <input type="range" min={0} max={100} step={1} aria-label={label} value={v} disabled={disabled} onChange={(e) => onChange(Number(e.target.value))} />
      <span className="kvw-range-value" dir="ltr">
        {v}%
      </span>
    </span>
  )
}

function BoundedNumber({ spec, ctx, disabled }: { spec: Extract<RowSpec, { k: 'number' }>; ctx: RowContext; disabled: boolean }) {
  const L = ctx.text.labels
  const panelText = useDictionary(TOOL_PANEL_TEXT)
  const locale = useLocale()
  const v = ctx.props[spec.key]
  return (
    <NumberField
      label={L[spec.label] + (spec.suffix ?? '')}
      value={isNum(v) ? v : 0}
      integer={spec.integer}
      disabled={disabled}
      parse={(t) => numberResult(t, { integer: spec.integer, min: spec.min, max: spec.max }, panelText, (n) => locale.ltr(String(n)))}
      onChange={(n) => ctx.write({ [spec.key]: n })}
    />
  )
}

const END_GLYPHS: Readonly<Record<number, string>> = { 0: '—', 1: '→', 2: '•' }

function LineEnds({ ctx, disabled }: { ctx: RowContext; disabled: boolean }) {
  const { props, write } = ctx
  const L = ctx.text.labels
  const names = [L.normal, L.arrow, L.circle]
  const opts = (mirror: boolean) =>
    [0, 1, 2].map((n) => ({ value: String(n), label: names[n]!, icon: <span aria-hidden="true">{mirror && n === 1 ? '←' : END_GLYPHS[n]}</span> }))
  return (
    <SettingRow label={L.lineEnds}>
      <ShellSelect label={L.leftEnd} value={String(props.leftEnd)} options={opts(true)} disabled={disabled || props.extendLeft === true} onChange={(v) => write({ leftEnd: Number(v) })} />
      <ShellSelect label={L.rightEnd} value={String(props.rightEnd)} options={opts(false)} disabled={disabled || props.extendRight === true} onChange={(v) => write({ rightEnd: Number(v) })} />
    </SettingRow>
  )
}

/** A coefficient typed as text: each finite number is written at once; leaving shows the stored one. */
function CoeffInput({ label, value, disabled, onChange }: { label: string; value: number; disabled: boolean; onChange: (v: number) => void }) {
  const [typed, setTyped] = useState<string | null>(null)
  return (
    <input
      type="text"
      inputMode="decimal"
      dir="ltr"
      className="kvw-input kvw-coeff"
      aria-label={label}
      value={typed ?? String(value)}
      disabled={disabled}
      onChange={(e) => {
        setTyped(e.target.value)
        const r = parseNumberText(e.target.value)
        if (r.ok) onChange(r.value)
      }}
      onBlur={() => setTyped(null)}
    />
  )
}

function LevelRows({ ctx, disabled, levelKey, fixed, ratio }: { ctx: RowContext; disabled: boolean; levelKey: string; fixed?: (i: number) => boolean; ratio?: boolean }) {
  const locale = useLocale()
  const { props, text, write } = ctx
  const L = text.labels
  const levels = levelsOf(props, levelKey)
  return (
    <div className="kvw-levels">
      {levels.map((l, i) => {
        const c = String(l.coeff)
        const set = (patch: Partial<Level>) => write({ [levelKey]: patchLevel(levels, i, patch) })
        return (
          <div key={i} className="kvw-level-row">
            {fixed?.(i) ? (
              <span className="kvw-level-gap" />
            ) : (
              <input type="checkbox" aria-label={L.showLevel + ' ' + c} checked={l.visible !== false} disabled={disabled} onChange={(e) => set({ visible: e.target.checked })} />
            )}
            {ratio ? (
              <span className="kvw-level-ratio" dir="ltr">
                {gannRatio(l.coeff)}
              </span>
            ) : (
              <CoeffInput label={L.levelCoefficient + ' ' + locale.integer(i + 1)} value={l.coeff} disabled={disabled} onChange={(v) => set({ coeff: v })} />
            )}
            <LineControl
              label={text.levelLine(c)}
              color={l.color}
              width={isNum(l.width) ? l.width : 1}
              style={isNum(l.style) ? l.style : 0}
              alpha
              disabled={disabled}
              onChange={(ch) => set('color' in ch ? { color: ch.color } : 'width' in ch ? { width: ch.width } : { style: ch.style })}
            />
          </div>
        )
      })}
    </div>
  )
}

function LevelGrid({ ctx, disabled, levelKey }: { ctx: RowContext; disabled: boolean; levelKey: string }) {
  const locale = useLocale()
  const { props, text, write } = ctx
  const L = text.labels
  const levels = levelsOf(props, levelKey)
  return (
    <div className="kvw-level-grid">
      {levels.map((l, i) => {
        const c = String(l.coeff)
        const set = (patch: Partial<Level>) => write({ [levelKey]: patchLevel(levels, i, patch) })
        return (
          <div key={i} className="kvw-level-cell">
            <input type="checkbox" aria-label={L.showLevel + ' ' + c} checked={l.visible !== false} disabled={disabled} onChange={(e) => set({ visible: e.target.checked })} />
            <CoeffInput label={L.levelCoefficient + ' ' + locale.integer(i + 1)} value={l.coeff} disabled={disabled} onChange={(v) => set({ coeff: v })} />
            <ColorButton label={text.levelColor(c)} value={l.color} alpha disabled={disabled} onChange={(css) => set({ color: css })} />
          </div>
        )
      })}
    </div>
  )
}

function DegreeSelect({ ctx, disabled }: { ctx: RowContext; disabled: boolean }) {
  const L = ctx.text.labels
  const degrees = Object.keys(ctx.text.degrees) as (keyof DrawingText['degrees'])[]
  const cur = typeof ctx.props.degree === 'string' && (degrees as string[]).includes(ctx.props.degree) ? ctx.props.degree : 'Intermediate'
  return (
    <SettingRow label={L.waveDegree}>
      <ShellSelect
        label={L.waveDegree}
        value={cur}
        disabled={disabled}
        options={degrees.map((d) => ({ value: d, label: ctx.text.degrees[d] }))}
        onChange={(v) => ctx.write({ degree: v })}
      />
    </SettingRow>
  )
}
