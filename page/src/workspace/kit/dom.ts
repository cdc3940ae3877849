// The kit's rules over the document: which element is the chart shell, what counts as inside a
// popover tree, what is a drag handle, and which controls take focus.
import { KEEP_CLEAR_ATTR, KEEP_CLEAR_MARKED } from '../../frame/keepClear'

/** The workspace's chart area; popovers are portalled into it and stay inside it. */
export const CHART_SHELL_CLASS = 'kvw-shell'
/** The workspace's chart toolbar; floating bars start below it. */
export const CHART_TOOLBAR_CLASS = 'kvw-toolbar'
/** The page's tab strip; nothing is dragged above its bottom. */
export const TAB_STRIP_SELECTOR = '.kvd-tabstrip'

/**
 * Marks what a floating bar keeps clear of until the user moves it (an order bar, its results);
 * floating bars of the chart's scripts count as well.
 */
export { KEEP_CLEAR_ATTR }
export const KEEP_CLEAR_SELECTOR = KEEP_CLEAR_MARKED + ', .kv2-float.is-floating'

export const TREE_ATTR = 'data-kvw-tree'
export const IN_ATTR = 'data-kvw-in'
export const DRAG_ATTR = 'data-kvw-drag'
/** Marks a favourite star in a menu: never the item that takes focus on opening. */
export const STAR_ATTR = 'data-kvw-star'

export const MENU_ITEM_SELECTOR = '[role="menuitem"],[role="menuitemcheckbox"],[role="menuitemradio"]'

/** An id usable in CSS selectors and url(#…) references: letters, digits, "_" and "-" only. */
export function cssSafeId(raw: string): string {
  return raw.replace(/[^A-Za-z0-9_-]/g, '')
}

function elementOf(node: EventTarget | Node | null): Element | null {
  if (!node || typeof (node as Node).nodeType !== 'number') return null
  const n = node as Node
  return n.nodeType === 1 ? (n as Element) : n.parentElement
}

export function chartShellOf(element: Element | null): HTMLElement | null {
  return (element?.closest('.' + CHART_SHELL_CLASS) as HTMLElement | null) ?? null
}

/**
 * True when the node lies in the popover tree: inside an element carrying the tree's id, or one
 * opened from inside it (its id among those in data-kvw-in).
 */
export function inTree(node: EventTarget | Node | null, treeId: string): boolean {
  const el = elementOf(node)
  if (!el || !treeId) return false
  return el.closest(`[${TREE_ATTR}="${treeId}"],[${IN_ATTR}~="${treeId}"]`) !== null
}

const BLOCKS_DRAG = 'input,select,textarea,label,option,a[href],button'

function editable(el: Element): boolean {
  const v = el.getAttribute('contenteditable')
  return v !== null && v !== 'false'
}

/**
 * True when a press on `target` starts a drag: it lies inside an element marked data-kvw-drag
 * (inside `within` when given) and not inside a control, link, label or editable text; a button
 * counts as a handle only when it is itself marked.
 */
export function isDragHandle(target: EventTarget | Node | null, within?: Element | null): boolean {
  const start = elementOf(target)
  const handle = start?.closest(`[${DRAG_ATTR}]`)
  if (!start || !handle || (within && !within.contains(handle))) return false
  for (let el: Element | null = start; el; el = el.parentElement) {
    if (editable(el)) return false
    if (el.matches(BLOCKS_DRAG) && !(el.matches('button') && el.hasAttribute(DRAG_ATTR))) return false
    if (within && el === within) break
  }
  return true
}

/** Text inputs, text areas and editable text, where arrow keys belong to the caret. */
export function isTextField(target: EventTarget | Node | null): boolean {
  const el = elementOf(target)
  if (!el) return false
  if (el.closest('textarea,select')) return true
  for (let e: Element | null = el; e; e = e.parentElement) if (editable(e)) return true
  const input = el.closest('input')
  if (!input) return false
  return !['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color'].includes(input.type)
}

/** Right-to-left surroundings, by the nearest dir attribute (then the computed direction). */
export function isRtl(element: Element | null): boolean {
  const dir = element?.closest('[dir]')?.getAttribute('dir')
  if (dir === 'rtl') return true
  if (dir === 'ltr' || !element) return false
  try {
    return getComputedStyle(element).direction === 'rtl'
  } catch {
    return false
  }
}

/** The text direction and language around an element, for lists opened elsewhere. */
export function surroundings(element: Element | null): { dir: 'ltr' | 'rtl'; lang: string | undefined } {
  const lang = element?.closest('[lang]')?.getAttribute('lang') ?? undefined
  return { dir: isRtl(element) ? 'rtl' : 'ltr', lang: lang || undefined }
}

function visible(el: HTMLElement): boolean {
  if (el.closest('[hidden],[inert],[aria-hidden="true"]')) return false
  const check = (el as HTMLElement & { checkVisibility?: () => boolean }).checkVisibility
  return typeof check === 'function' ? check.call(el) : true
}

const FOCUSABLE = 'button,a[href],input,select,textarea,[tabindex]'

/** The visible, enabled controls in tab order position (tabindex −1 left out). */
export function tabbables(root: Element): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled && visible(el),
  )
}

export function focusQuietly(el: Element | null | undefined): boolean {
  if (!el || typeof (el as HTMLElement).focus !== 'function') return false
  ;(el as HTMLElement).focus({ preventScroll: true })
  return true
}

/** The owner itself when it takes focus, else its first button. */
export function focusTargetOf(owner: HTMLElement | null): HTMLElement | null {
  if (!owner) return null
  if (owner.matches(FOCUSABLE)) return owner
  return owner.querySelector('button')
}

/** Moves Tab or Shift+Tab focus within the root, wrapping around. */
export function cycleTab(root: Element, backwards: boolean): boolean {
  const list = tabbables(root)
  if (list.length === 0) return false
  const active = root.ownerDocument.activeElement
  const i = list.findIndex((el) => el === active)
  const next = i < 0 ? (backwards ? list.length - 1 : 0) : (i + (backwards ? -1 : 1) + list.length) % list.length
  return focusQuietly(list[next])
}

/** Moves focus through the enabled menu items of the root, wrapping around. */
export function moveMenuFocus(root: Element, key: 'ArrowUp' | 'ArrowDown' | 'Home' | 'End'): boolean {
  const items = [...root.querySelectorAll<HTMLElement>(MENU_ITEM_SELECTOR)].filter(
    (el) => !(el as HTMLButtonElement).disabled && el.getAttribute('aria-disabled') !== 'true',
  )
  if (items.length === 0) return false
  const n = items.length
  const i = items.findIndex((el) => el === root.ownerDocument.activeElement)
  let next: number
  if (key === 'Home') next = 0
  else if (key === 'End') next = n - 1
  else if (i < 0) next = key === 'ArrowDown' ? 0 : n - 1
  else next = (i + (key === 'ArrowDown' ? 1 : -1) + n) % n
  return focusQuietly(items[next])
}

/**
 * Where focus goes when a popover opens: the given selector; in a dialog the selected tab, else
 * the first field, else the first button; in a menu the current item, else the first checked
 * enabled item, else the first enabled item that is not a favourite star.
 */
export function initialFocus(root: Element, dialog: boolean, selector?: string): HTMLElement | null {
  const q = (s: string) => root.querySelector<HTMLElement>(s)
  if (selector) return q(selector)
  if (dialog) {
    return (
      q('[role="tab"][aria-selected="true"]') ??
      q('input:not(:disabled),select:not(:disabled),textarea:not(:disabled)') ??
      q('button:not(:disabled)')
    )
  }
  const items = [...root.querySelectorAll<HTMLElement>(MENU_ITEM_SELECTOR)].filter(
    (el) => !(el as HTMLButtonElement).disabled,
  )
  return (
    items.find((el) => el.getAttribute('aria-current') === 'true') ??
    items.find((el) => el.getAttribute('aria-checked') === 'true' && !el.hasAttribute(STAR_ATTR)) ??
    items.find((el) => !el.hasAttribute(STAR_ATTR)) ??
    null
  )
}
