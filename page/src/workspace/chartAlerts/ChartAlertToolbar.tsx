// The alert toolbar: a floating bar that shares its saved place with the drawing toolbar, keeps
// clear of its marker until the user moves it, and holds the sound template menu, tone, play
// count, delete and the settings gear.
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react'
import { ALERT_TONES, type AlertTone, type ChartAlertRule, type ChartAlertSound } from '../../alerts/index'
import type { ProjectedMarker } from '../../chart-engine/index'
import { Icon, cx } from '../../frame/kit'
import { useLocale } from '../../i18n/context'
import { AnchoredPopover, BarMenuButton, MenuItem, anchorBelow, chartShellOf, cssSafeId, dragHandleProps, floatPositionStore, inTree, isRtl, useFloatingBar, type Anchor } from '../kit'
import type { ChartAlertText } from './chartAlertText'
import { soundOf } from './alertDraft'
import { keepFromChart, stopEvent } from './shield'
import { clearOfMarker } from './markerModel'
import type { SoundTemplatesSlot } from './soundTemplateSlot'

export interface ChartAlertToolbarProps {
  readonly text: ChartAlertText
  readonly rule: ChartAlertRule
  readonly marker: ProjectedMarker
  /** The marker layer, which the bar floats in. */
  readonly container: HTMLElement | null
  readonly refused: boolean
  readonly soundTemplates?: SoundTemplatesSlot
  readonly onTone: (tone: AlertTone) => void
  readonly onRepeats: (n: number) => void
  readonly onSound: (sound: ChartAlertSound) => void
  readonly onDelete: () => void
  readonly onSettings: () => void
  /** `back`: focus returns to the marker (false when the close came from a click or focus elsewhere). */
  readonly onClose: (back: boolean) => void
}

type MenuKind = 'tone' | 'count'

export function ToneIcon({ silent }: { silent: boolean }) {
  return (
    <Icon className="kvw-alert-tb-icon">
      <path d={silent ? 'M4 10h4l5-4v12l-5-4H4zM17 9l4 6M21 9l-4 6' : 'M4 10h4l5-4v12l-5-4H4zM16 9a4 4 0 010 6M18.5 6.5a8 8 0 010 11'} />
    </Icon>
  )
}

export function ChartAlertToolbar(props: ChartAlertToolbarProps) {
  const { text: t, rule, marker, container, refused, soundTemplates, onTone, onRepeats, onSound, onDelete, onSettings, onClose } = props
  const { dir, integer } = useLocale()
  const tree = 'kvwa' + cssSafeId(useId())
  const markerPoint = useRef({ x: marker.x, y: marker.y })
  markerPoint.current = { x: marker.x, y: marker.y }
  const bar = useFloatingBar(container, floatPositionStore(), (p, ctx) => clearOfMarker(p, ctx.bar, markerPoint.current, ctx.container), true)
  const el = useRef<HTMLDivElement | null>(null)
  const [menu, setMenu] = useState<{ kind: MenuKind; anchor: Anchor; owner: HTMLElement; host: HTMLElement } | null>(null)
  const live = useRef({ onClose, id: rule.id })
  live.current = { onClose, id: rule.id }

  // A press or focus outside the bar, its menus and its marker closes it, leaving focus there.
  useEffect(() => {
    const doc = el.current?.ownerDocument ?? document
    const inside = (target: EventTarget | null) => {
      if (!(target instanceof Element)) return false
      if (inTree(target, tree) || target.closest('.kvw-pop')) return true
      return target.closest('[data-alert-id]')?.getAttribute('data-alert-id') === live.current.id
    }
    const onPress = (e: Event) => {
      if (!inside(e.target)) live.current.onClose(false)
    }
    const onFocus = (e: FocusEvent) => {
      if (e.target !== doc.body && !inside(e.target)) live.current.onClose(false)
    }
    doc.addEventListener('pointerdown', onPress, true)
    doc.addEventListener('focusin', onFocus)
    return () => {
      doc.removeEventListener('pointerdown', onPress, true)
      doc.removeEventListener('focusin', onFocus)
    }
  }, [tree])

  const open = (kind: MenuKind, button: HTMLElement) => {
    if (menu?.kind === kind) {
      setMenu(null)
      return
    }
    const host = chartShellOf(button)
    if (host) setMenu({ kind, anchor: anchorBelow(host, button), owner: button, host })
  }
  const closeMenu = () => {
    menu?.owner.focus({ preventScroll: true })
    setMenu(null)
  }

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    // Keys pressed in the bar stay out of the chart.
    e.stopPropagation()
    bar.onKeyDown(e)
    if (e.defaultPrevented) return
    if (e.key === 'Escape') {
      if (e.nativeEvent.isComposing) return
      e.preventDefault()
      onClose(true)
      return
    }
    const buttons = [...(el.current?.querySelectorAll<HTMLButtonElement>(':scope > button:not(:disabled), :scope > .kvw-alert-tb-slot button:not(:disabled)') ?? [])]
    const i = buttons.indexOf(e.target as HTMLButtonElement)
    if (i < 0) return
    const forward = isRtl(el.current) ? 'ArrowLeft' : 'ArrowRight'
    const back = forward === 'ArrowLeft' ? 'ArrowRight' : 'ArrowLeft'
    const next = e.key === forward ? i + 1 : e.key === back ? i - 1 : e.key === 'Home' ? 0 : e.key === 'End' ? buttons.length - 1 : null
    if (next === null) return
    e.preventDefault()
    buttons[(next + buttons.length) % buttons.length]?.focus({ preventScroll: true })
  }

  const menuButton = (kind: MenuKind, name: string, face: ReactNode) => (
    <BarMenuButton
      className="kvw-alert-tb-button"
      name={name}
      open={menu?.kind === kind}
      onToggle={(b) => open(kind, b)}
      onKeyDown={(e) => {
        if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
          e.preventDefault()
          e.stopPropagation()
          if (menu?.kind !== kind) open(kind, e.currentTarget)
        }
      }}
    >
      {face}
    </BarMenuButton>
  )

  const toneName = t.tones[rule.sound]
  const style = bar.position ? { left: bar.position.x, top: bar.position.y } : { visibility: 'hidden' as const }
  return (
    <div
      ref={(node) => {
        el.current = node
        bar.barRef(node)
      }}
      className={cx('kvw-float-bar kvw-alert-toolbar', bar.dragging && 'is-dragging')}
      role="toolbar"
      aria-label={t.controls}
      data-kvw-tree={tree}
      dir={dir}
      style={style}
      onPointerDown={(e) => {
        bar.onPointerDown(e)
        e.stopPropagation()
      }}
      onKeyDown={onKeyDown}
      onKeyUp={stopEvent}
      {...keepFromChart}
    >
      <button type="button" className="kvw-bar-button kvw-bar-grip kvw-alert-tb-button kvw-alert-tb-grip" aria-label={t.moveToolbar} title={t.moveToolbar} {...dragHandleProps}>
        <Icon className="kvw-alert-tb-icon">
          <path d="M9 6h.01M15 6h.01M9 12h.01M15 12h.01M9 18h.01M15 18h.01" />
        </Icon>
      </button>
      {soundTemplates ? <span className="kvw-alert-tb-slot">{soundTemplates({ variant: 'mini', current: soundOf(rule), onApply: onSound })}</span> : null}
      {menuButton('tone', t.tone + ': ' + toneName, <ToneIcon silent={rule.sound === 'silent'} />)}
      {menuButton(
        'count',
        t.playCount + ': ' + integer(rule.repeats),
        <span className="kvw-alert-tb-count" dir="ltr">
          ×{integer(rule.repeats)}
        </span>,
      )}
      <button type="button" className="kvw-bar-button kvw-alert-tb-button is-danger" aria-label={t.deleteAlert} title={t.deleteAlert} onClick={onDelete}>
        <Icon className="kvw-alert-tb-icon">
          <path d="M5 7h14M10 7V5h4v2M7 7l1 12h8l1-12" />
        </Icon>
      </button>
      <button type="button" className="kvw-bar-button kvw-alert-tb-button" aria-label={t.alertSettings} title={t.alertSettings} onClick={onSettings}>
        <Icon className="kvw-alert-tb-icon">
          <path d="M12 15a3 3 0 100-6 3 3 0 000 6zM19 12l2-1-1-3-2 .3-1.5-1.5.3-2-3-1-1 2h-2l-1-2-3 1 .3 2L5.6 7.3 3.6 7l-1 3 2 1v2l-2 1 1 3 2-.3 1.5 1.5-.3 2 3 1 1-2h2l1 2 3-1-.3-2 1.5-1.5 2 .3 1-3-2-1z" />
        </Icon>
      </button>
      {refused ? (
        <span className="kvw-alert-refused" role="alert">
          {t.refused}
        </span>
      ) : null}
      {menu ? (
        <AnchoredPopover anchor={menu.anchor} owner={menu.owner} host={menu.host} within={tree} dir={dir} label={menu.kind === 'tone' ? t.tone : t.playCount} onClose={closeMenu}>
          {menu.kind === 'tone'
            ? ALERT_TONES.map((tone) => (
                <MenuItem
                  key={tone}
                  label={t.tones[tone]}
                  radio
                  checked={tone === rule.sound}
                  onSelect={() => {
                    onTone(tone)
                    closeMenu()
                  }}
                />
              ))
            : [1, 2, 3, 4, 5].map((n) => (
                <MenuItem
                  key={n}
                  label={integer(n)}
                  radio
                  checked={n === rule.repeats}
                  onSelect={() => {
                    onRepeats(n)
                    closeMenu()
                  }}
                />
              ))}
        </AnchoredPopover>
      ) : null}
    </div>
  )
}
