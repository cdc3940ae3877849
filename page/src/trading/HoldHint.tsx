// The page-wide watcher that explains hold buttons: a user who only taps one, twice or more,
// sees "Hold the button…" beside the pointer for 3 seconds.
import { useEffect, useLayoutEffect, useRef, useState } from 'react'
import { createPortal } from 'react-dom'
import { useDictionary, useLocale } from '../i18n/context'
import type { Dictionary } from '../i18n/languages'
import { holdTimeOf, type HoldHint } from './hold'
import './orderBar.css'

export const HINT_MS = 3000
/** A tap that moved farther than this is a drag, not a tap. */
export const TAP_SLOP_PX = 8

export const HOLD_HINT_TEXT: Dictionary<Readonly<Record<HoldHint, string>>> = {
  en: { open: 'Hold the button to open a trade', close: 'Hold the button to close the trade', delete: 'Hold the button to delete' },
  ru: { open: 'Удерживайте кнопку, чтобы открыть сделку', close: 'Удерживайте кнопку, чтобы закрыть сделку', delete: 'Удерживайте кнопку, чтобы удалить' },
  zh: { open: '按住按钮以开仓', close: '按住按钮以平仓', delete: '按住按钮以删除' },
  es: { open: 'Mantenga pulsado el botón para abrir una operación', close: 'Mantenga pulsado el botón para cerrar la operación', delete: 'Mantenga pulsado el botón para eliminar' },
  ar: { open: 'اضغط مطولًا على الزر لفتح صفقة', close: 'اضغط مطولًا على الزر لإغلاق الصفقة', delete: 'اضغط مطولًا على الزر للحذف' },
  fa: { open: 'برای باز کردن معامله دکمه را نگه دارید', close: 'برای بستن معامله دکمه را نگه دارید', delete: 'برای حذف دکمه را نگه دارید' },
  hi: { open: 'ट्रेड खोलने के लिए बटन दबाए रखें', close: 'ट्रेड बंद करने के लिए बटन दबाए रखें', delete: 'हटाने के लिए बटन दबाए रखें' },
  pt: { open: 'Mantenha o botão pressionado para abrir uma operação', close: 'Mantenha o botão pressionado para fechar a operação', delete: 'Mantenha o botão pressionado para excluir' },
}

/** One axis of the hint: beside the pointer when it fits, else before it; always 8 px inside. */
export function hintOffset(pointer: number, size: number, hint: number): number {
  const at = pointer + 12 + hint <= size - 8 ? pointer + 12 : pointer - hint - 12
  return Math.min(Math.max(at, 8), Math.max(8, size - hint - 8))
}

interface Shown {
  readonly kind: HoldHint
  readonly x: number
  readonly y: number
}

const HINT_KINDS: readonly string[] = ['open', 'close', 'delete']

function holdButtonAt(target: EventTarget | null): HTMLButtonElement | null {
  const el = target instanceof Element ? target.closest('[data-hold-hint]') : null
  return el instanceof HTMLButtonElement && !el.disabled && HINT_KINDS.includes(el.dataset.holdHint ?? '') ? el : null
}

/** Watches `root` in the capture phase while `enabled`; returns the hint to show, or null. */
export function useHoldHintWatcher(root: HTMLElement | null, enabled: boolean): Shown | null {
  const [shown, setShown] = useState<Shown | null>(null)
  useEffect(() => {
    if (!root || !enabled) return
    const win = root.ownerDocument.defaultView ?? window
    let button: HTMLButtonElement | null = null
    let press: { id: number; at: number; x: number; y: number } | null = null
    let taps = 0
    let clear: ReturnType<typeof setTimeout> | null = null
    const hide = () => {
      if (clear !== null) clearTimeout(clear)
      clear = null
      setShown(null)
    }
    const reset = () => {
      button = null
      press = null
      taps = 0
      hide()
    }
    const onDown = (e: PointerEvent) => {
      if (e.button !== 0 || !e.isPrimary) return
      const hit = holdButtonAt(e.target)
      if (!hit) return
      if (hit === button) hide()
      else reset()
      button = hit
      press = { id: e.pointerId, at: Date.now(), x: e.clientX, y: e.clientY }
    }
    const onUp = (e: PointerEvent) => {
      if (!press || !button || e.pointerId !== press.id) return
      const kind = button.dataset.holdHint as HoldHint
      const moved = Math.hypot(e.clientX - press.x, e.clientY - press.y)
      const long = Date.now() - press.at >= holdTimeOf(kind)
      press = null
      if (!(e.target instanceof Node && button.contains(e.target)) || long || moved > TAP_SLOP_PX) {
        reset()
        return
      }
      taps += 1
      if (taps < 2) return
      const box = root.getBoundingClientRect()
      hide()
      setShown({ kind, x: e.clientX - box.left, y: e.clientY - box.top })
      clear = setTimeout(() => {
        clear = null
        setShown(null)
      }, HINT_MS)
    }
    const onOut = (e: PointerEvent) => {
      if (press && button && e.pointerId === press.id && !(e.relatedTarget instanceof Node && button.contains(e.relatedTarget))) reset()
    }
    const onCancel = (e: PointerEvent) => {
      if (press && e.pointerId === press.id) reset()
    }
    root.addEventListener('pointerdown', onDown, true)
    root.addEventListener('pointerup', onUp, true)
    root.addEventListener('pointerout', onOut, true)
    root.addEventListener('pointercancel', onCancel, true)
    win.addEventListener('keydown', reset, true)
    win.addEventListener('blur', reset)
    win.addEventListener('resize', reset)
    return () => {
      root.removeEventListener('pointerdown', onDown, true)
      root.removeEventListener('pointerup', onUp, true)
      root.removeEventListener('pointerout', onOut, true)
      root.removeEventListener('pointercancel', onCancel, true)
      win.removeEventListener('keydown', reset, true)
      win.removeEventListener('blur', reset)
      win.removeEventListener('resize', reset)
      reset()
    }
  }, [root, enabled])
  return enabled ? shown : null
}

/** The watcher with its hint, placed inside `root` (which must be a positioned element). */
export function HoldHintLayer({ root, enabled }: { root: HTMLElement | null; enabled: boolean }) {
  const shown = useHoldHintWatcher(root, enabled)
  const texts = useDictionary(HOLD_HINT_TEXT)
  const locale = useLocale()
  const ref = useRef<HTMLDivElement | null>(null)
  useLayoutEffect(() => {
    const el = ref.current
    if (!el || !root || !shown) return
    el.style.left = hintOffset(shown.x, root.clientWidth, el.offsetWidth) + 'px'
    el.style.top = hintOffset(shown.y, root.clientHeight, el.offsetHeight) + 'px'
  }, [shown, root])
  if (!root || !shown) return null
  return createPortal(
    <div ref={ref} className="kvt-hold-hint" role="status" lang={locale.tag} dir={locale.dir}>
      {texts[shown.kind]}
    </div>,
    root,
  )
}
