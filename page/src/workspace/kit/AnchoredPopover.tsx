// The popover every workspace menu, drop-down and dialog is built on: portalled into the chart
// shell, placed from its anchor after every render, dismissed by an outside press or Escape,
// navigated by keyboard and, for dialogs, dragged by its handles.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from 'react'
import { createPortal } from 'react-dom'
import { cx } from '../../frame/kit'
import { animateIfAllowed } from '../../frame/motion'
import {
  DRAG_ATTR,
  IN_ATTR,
  TAB_STRIP_SELECTOR,
  TREE_ATTR,
  chartShellOf,
  cssSafeId,
  cycleTab,
  focusQuietly,
  focusTargetOf,
  inTree,
  initialFocus,
  isDragHandle,
  isTextField,
  moveMenuFocus,
} from './dom'
import { followDrag } from './drag'
import {
  dragTracker,
  placePopover,
  placementMoved,
  popoverDragBounds,
  popoverMaxHeight,
  type Anchor,
  type BesideBoxes,
  type DragBounds,
  type Point,
} from './geometry'

export type PopoverRole = 'menu' | 'dialog'

export interface AnchoredPopoverProps {
  anchor: Anchor
  /** The element that opened the popover; focus returns to it, and pressing it is not "outside". */
  owner: HTMLElement | null
  label: string
  onClose: () => void
  /** Default: the pop and menu classes. */
  className?: string
  role?: PopoverRole
  /** Added below the anchor. */
  gap?: number
  /** Row and shell boxes of a submenu, which opens beside its row. */
  beside?: BesideBoxes | null
  /** The tree this popover belongs to (submenus); without it the popover is a root of its own. */
  treeId?: string
  /** Ids of trees it was opened from, beyond those it sits inside (space-separated). */
  within?: string
  center?: boolean
  /** A selector of the element to focus first. */
  focus?: string
  /** ArrowLeft in a submenu: back to the parent row. */
  onBack?: () => void
  /** Dragged by its data-kvw-drag handles (default: dialogs). */
  draggable?: boolean
  /** Where it is portalled; default: the owner's chart shell. */
  host?: HTMLElement | null
  dir?: 'ltr' | 'rtl'
  lang?: string
  style?: CSSProperties
  children?: ReactNode
}

interface PopoverScope {
  readonly treeId: string
  /** This popover's tree and every tree it sits in: what popovers opened from inside carry. */
  readonly chain: readonly string[]
  readonly host: HTMLElement | null
  readonly anchor: Anchor
  readonly submenu: string | null
  setSubmenu(id: string | null): void
}

const PopoverContext = createContext<PopoverScope | null>(null)

/** The popover a component sits in, or null outside any. */
export function usePopoverScope(): PopoverScope | null {
  return useContext(PopoverContext)
}

/** The host a popover opened from `element` goes into: its chart shell, else its offset parent. */
export function popoverHostOf(element: HTMLElement | null): HTMLElement | null {
  if (!element) return null
  return chartShellOf(element) ?? (element.offsetParent as HTMLElement | null) ?? element.ownerDocument.body
}

function tabStripBottom(el: HTMLElement, parentTop: number): number | null {
  const strip = el.ownerDocument.querySelector(TAB_STRIP_SELECTOR)
  return strip ? strip.getBoundingClientRect().bottom - parentTop : null
}

function dragBoundsOf(el: HTMLElement): DragBounds {
  const parent = (el.offsetParent as HTMLElement | null) ?? el.parentElement
  const pr = parent?.getBoundingClientRect() ?? { top: 0, width: 0, height: 0 }
  return popoverDragBounds(
    { width: pr.width, height: pr.height },
    { width: el.offsetWidth, height: el.offsetHeight },
    tabStripBottom(el, pr.top),
  )
}

export function AnchoredPopover({
  anchor,
  owner,
  label,
  onClose,
  className = 'kvw-pop kvw-menu',
  role = 'menu',
  gap = 0,
  beside = null,
  treeId,
  within,
  center = false,
  focus,
  onBack,
  draggable,
  host,
  dir,
  lang,
  style,
  children,
}: AnchoredPopoverProps) {
  const parent = useContext(PopoverContext)
  const generated = 'kvw' + cssSafeId(useId())
  const tree = treeId ?? generated
  const inList = useMemo(() => {
    const ids = new Set<string>([...(within ? within.split(/\s+/) : []), ...(parent?.chain ?? [])])
    ids.delete(tree)
    ids.delete('')
    return [...ids]
  }, [within, parent, tree])
  const target = host ?? parent?.host ?? popoverHostOf(owner)
  const canDrag = draggable ?? role === 'dialog'

  const ref = useRef<HTMLDivElement | null>(null)
  const last = useRef<{ left: number; top: number; above: boolean } | null>(null)
  const dragged = useRef<Point | null>(null)
  const drag = useRef<{ cancel: () => void } | null>(null)
  const [dragging, setDragging] = useState(false)
  const [submenu, setSubmenu] = useState<string | null>(null)

  // Props read by listeners set up once.
  const live = useRef({ anchor, gap, beside, center, onClose, owner })
  live.current = { anchor, gap, beside, center, onClose, owner }

  const place = useCallback(() => {
    const el = ref.current
    if (!el) return
    const p = live.current
    el.style.maxHeight = popoverMaxHeight(p.anchor) + 'px'
    const at = dragged.current
    const next = placePopover({
      anchor: p.anchor,
      size: { width: el.offsetWidth, height: el.offsetHeight },
      gap: p.gap,
      beside: p.beside,
      center: p.center,
      dragged: at ? { at, bounds: dragBoundsOf(el) } : null,
    })
    const before = last.current
    const moved = placementMoved(before, next)
    if (moved) {
      el.style.left = next.left + 'px'
      el.style.top = next.top + 'px'
    }
    last.current = {
      left: moved || !before ? next.left : before.left,
      top: moved || !before ? next.top : before.top,
      above: next.above,
    }
    if (before && before.above === next.above) return
    el.dataset.above = next.above ? 'true' : 'false'
    el.style.transformOrigin = next.above ? 'bottom left' : 'top left'
    if (!before) {
      animateIfAllowed(el, [{ opacity: 0, transform: 'scale(0.96)' }, { opacity: 1, transform: 'none' }], {
        duration: 140,
        easing: 'cubic-bezier(0.2, 0.8, 0.2, 1)',
      })
    } else if (next.above) {
      // Placed above after opening: it grows upwards from its bottom edge.
      animateIfAllowed(el, [{ transform: 'scaleY(0.92)' }, { transform: 'none' }], { duration: 140, easing: 'ease-out' })
    }
  }, [])

  // After every render.
  useLayoutEffect(place)

  useLayoutEffect(() => {
    const el = ref.current
    if (!el) return
    const node = initialFocus(el, role === 'dialog', focus)
    focusQuietly(node)
    // Focus is decided once, on opening.
  }, [])

  // Size changes of the popover or its parent, and window resizes, place it again.
  useEffect(() => {
    const el = ref.current
    if (!el) return
    const again = () => place()
    window.addEventListener('resize', again)
    let observer: ResizeObserver | null = null
    if (typeof ResizeObserver === 'function') {
      observer = new ResizeObserver(again)
      observer.observe(el)
      if (el.parentElement) observer.observe(el.parentElement)
    }
    return () => {
      window.removeEventListener('resize', again)
      observer?.disconnect()
    }
  }, [place])

  // A root closes on a press outside its tree and its owner, and on Escape nobody handled.
  useEffect(() => {
    if (treeId) return
    const doc = ref.current?.ownerDocument ?? document
    const onPress = (e: Event) => {
      const { owner: o, onClose: close } = live.current
      if (inTree(e.target, tree) || (o && e.target instanceof Node && o.contains(e.target))) return
      close()
    }
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented || drag.current) return
      e.preventDefault()
      live.current.onClose()
    }
    doc.addEventListener('pointerdown', onPress, true)
    doc.addEventListener('keydown', onKey)
    return () => {
      doc.removeEventListener('pointerdown', onPress, true)
      doc.removeEventListener('keydown', onKey)
    }
  }, [treeId, tree])

  // A drag still running when the popover goes away stops with it.
  useEffect(() => () => drag.current?.cancel(), [])

  const close = useCallback(() => {
    focusQuietly(focusTargetOf(live.current.owner))
    live.current.onClose()
  }, [])

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    // Keys pressed inside never reach the chart or the popovers around.
    e.stopPropagation()
    if (e.defaultPrevented) return
    const el = ref.current
    if (!el) return
    const key = e.key
    if (key === 'Escape') {
      e.preventDefault()
      if (!drag.current) close()
      return
    }
    if (key === 'ArrowLeft' && onBack && !isTextField(e.target)) {
      e.preventDefault()
      onBack()
      return
    }
    if (key === 'Tab' && role === 'dialog') {
      if (cycleTab(el, e.shiftKey)) e.preventDefault()
      return
    }
    if (key === 'ArrowUp' || key === 'ArrowDown' || key === 'Home' || key === 'End') {
      if (isTextField(e.target) || (e.target as Element).closest('[role="tab"]')) return
      if (moveMenuFocus(el, key)) e.preventDefault()
    }
  }

  const onPointerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    e.stopPropagation()
    const el = ref.current
    if (!canDrag || !el || e.button !== 0 || drag.current || !isDragHandle(e.target, el)) return
    const start = last.current ? { x: last.current.left, y: last.current.top } : { x: 0, y: 0 }
    const tracker = dragTracker({ x: e.clientX, y: e.clientY }, start, dragBoundsOf(el))
    const before = dragged.current
    const end = () => {
      drag.current = null
      setDragging(false)
    }
    const stop = followDrag(e.pointerId, {
      move(x, y) {
        const at = tracker.move(x, y)
        if (!at) return
        dragged.current = at
        setDragging(true)
        place()
      },
      drop: end,
      putBack() {
        dragged.current = before
        end()
        place()
      },
    })
    drag.current = {
      cancel: () => {
        stop()
        end()
      },
    }
    e.preventDefault()
  }

  const scope = useMemo<PopoverScope>(
    () => ({ treeId: tree, chain: [tree, ...inList], host: target, anchor, submenu, setSubmenu }),
    [tree, inList, target, anchor, submenu],
  )

  if (!target) return null
  return createPortal(
    <PopoverContext.Provider value={scope}>
      <div
        ref={ref}
        role={role}
        aria-label={label}
        className={cx(className, dragging && 'is-dragging')}
        {...{ [TREE_ATTR]: tree, [IN_ATTR]: inList.length ? inList.join(' ') : undefined }}
        data-kvw-draggable={canDrag ? 'true' : undefined}
        dir={dir}
        lang={lang}
        style={{ position: 'absolute', left: 0, top: 0, ...style }}
        onKeyDown={onKeyDown}
        onPointerDown={onPointerDown}
        onWheel={(e) => e.stopPropagation()}
        onContextMenu={(e) => e.stopPropagation()}
      >
        {children}
      </div>
    </PopoverContext.Provider>,
    target,
  )
}

/** Marks an element as the popover's drag handle. */
export const dragHandleProps = { [DRAG_ATTR]: '' } as const
