// rail.js: the tool rail beside the chart. A crosshair, one slot per drawing-tool group with a
// menu of its tools, measure and zoom, the options (magnet, keep drawing, lock, hide, remove) and
// the favourites-bar toggle; flyout menus, the emoji picker, the favourites bar, the liquid dot
// on the active tool and the drawer's glass. It reads and writes the engine's tool state and
// tells the engine through the chart facade.

import type { RailEnv } from './railEnv'
import type { RailNames, RailText } from './railText'
import type { QZNamespace } from './types'
import type { HideMode } from '../engine/types'
import type { RailEntry, ToolGroup, ToolRecord } from '../tools/catalogue'
import {
  FAV_POS_KEY,
  FAV_VISIBLE_KEY,
  FAVORITES_KEY,
  LAST_TOOLS_KEY,
  readBoolean,
  readFavorites,
  readLastTools,
} from './railStorage'
import { clearOfBoxes, KEEP_CLEAR_MARKED } from '../../frame/keepClear'

/** What the rail asks of the engine (`QZ.chart`). */
export interface RailChart {
  setTool(id: string | null, extra?: string | number | null): void
  notify(): void
  remove(mode: HideMode): void
  flash(text: string): void
  onChange(listener: () => void): () => void
}

declare module './types' {
  interface QZNamespace {
    chart?: RailChart
    closeFlyout?: () => void
  }
}

export interface RailIds {
  /** The id base of the icon paint (gradient and emboss filter). */
  readonly ico: string
  /** The id of the drawer's outline. */
  readonly shape: string
}

const FIRST_EMOJI = '😀'
const EMOJI_TOOL = 'LineToolEmoji'
const SVG_NS = 'http://www.w3.org/2000/svg'

type SlotKind = 'cursor' | 'group' | 'tool' | 'option' | 'favToggle'

interface Slot {
  readonly kind: SlotKind
  readonly el: HTMLDivElement
  readonly main: HTMLButtonElement
  readonly arrow: HTMLButtonElement | null
  readonly group?: ToolGroup
  readonly entry?: RailEntry
  /** Its place among the tool slots (crosshair, groups, measure, zoom), or -1. */
  readonly toolIndex: number
  readonly menu: (() => void) | null
}

function qzOf(env: RailEnv): QZNamespace {
  return env.window.QZ
}

export function installRail(env: RailEnv, ids: RailIds, text: RailText, names: RailNames | null = null): void {
  const QZ = qzOf(env)
  const doc = env.document
  const storage = env.localStorage
  const chart = QZ.chart
  const st = QZ.state
  const groups = QZ.GROUPS ?? []
  const bottom = QZ.BOTTOM ?? []
  const picker = QZ.PICKER
  const toolById = (id: string): ToolRecord | null => QZ.toolById?.(id) ?? null
  const icon = (key: string) => (typeof QZ.icon === 'function' ? QZ.icon(key) : '')
  const rail = doc.getElementById('toolRail')
  const items = doc.getElementById('railItems')
  const dot = doc.getElementById('railDot')
  const favBar = doc.getElementById('favBar')
  const flyout = doc.getElementById('flyout')
  if (!chart || !st || !rail || !items || !dot || !favBar || !flyout) throw new Error('the rail markup or the engine is missing')

  // State ---------------------------------------------------------------------------------------
  const lastTools = readLastTools(storage.getItem(LAST_TOOLS_KEY))
  let favorites = readFavorites(storage.getItem(FAVORITES_KEY))
  let favVisible = readBoolean(storage.getItem(FAV_VISIBLE_KEY), true)
  let lastEmoji = FIRST_EMOJI
  let open: Slot | null = null
  const groupOfTool = new Map<string, ToolGroup>()
  for (const g of groups) for (const s of g.sections) for (const t of s.tools) groupOfTool.set(t.id, g)
  // Tool, group and section names in the page's language; the catalogue's own for one without.
  const named = (table: Readonly<Record<string, string>> | undefined, key: string, fallback: string) =>
    table && Object.prototype.hasOwnProperty.call(table, key) ? table[key]! : fallback
  const toolName = (t: ToolRecord) => named(names?.tools, t.id, t.title)
  const groupName = (g: ToolGroup) => named(names?.groups, g.id, g.title)
  const sectionName = (title: string) => named(names?.sections, title, title)
  const toolLabel = (t: ToolRecord) => (t.key ? toolName(t) + ' (' + t.key + ')' : toolName(t))
  const firstTool = (g: ToolGroup): ToolRecord | null => g.sections[0]?.tools[0] ?? null
  /** The group's face: its last used tool when that tool is one of its own, else its first. */
  const faceTool = (g: ToolGroup): ToolRecord | null => {
    const id = lastTools[g.id]
    const t = id ? toolById(id) : null
    return t && groupOfTool.get(t.id) === g ? t : firstTool(g)
  }

  // Elements ------------------------------------------------------------------------------------
  const setLabel = (el: Element, label: string) => {
    el.setAttribute('aria-label', label)
    el.setAttribute('title', label)
  }
  const iconSpan = (key: string): HTMLSpanElement => {
    const span = doc.createElement('span')
    span.className = 'kv2-tool-face'
    span.setAttribute('aria-hidden', 'true')
    // The glyphs are the engine's own SVG tables, never outside text.
    span.innerHTML = icon(key)
    return span
  }
  const setFace = (button: HTMLButtonElement, key: string | null, glyph?: string) => {
    const face = button.querySelector('.kv2-tool-face')
    const next = key !== null ? iconSpan(key) : doc.createElement('span')
    if (key === null) {
      next.className = 'kv2-tool-face kv2-tool-emoji'
      next.setAttribute('aria-hidden', 'true')
      next.textContent = glyph ?? ''
    }
    next.dataset.face = key ?? 'emoji:' + (glyph ?? '')
    if (face && (face as HTMLElement).dataset.face === next.dataset.face) return
    if (face) face.replaceWith(next)
    else button.prepend(next)
  }
  const button = (cls: string): HTMLButtonElement => {
    const b = doc.createElement('button')
    b.type = 'button'
    b.className = cls
    return b
  }
  const slots: Slot[] = []
  const makeSlot = (kind: SlotKind, label: string, face: string | null, opts: { group?: ToolGroup; entry?: RailEntry; menu?: () => void; arrowLabel?: string; toggle?: boolean }): Slot => {
    const el = doc.createElement('div')
    el.className = 'kv4-slot'
    const main = button(opts.toggle ? 'kv2-tool kv4-toggle' : 'kv2-tool')
    setLabel(main, label)
    if (face !== null) setFace(main, face)
    el.append(main)
    let arrow: HTMLButtonElement | null = null
    if (opts.menu) {
      arrow = button('kv4-arrow')
      setLabel(arrow, opts.arrowLabel ?? '')
      arrow.setAttribute('aria-haspopup', 'menu')
      arrow.setAttribute('aria-expanded', 'false')
      arrow.innerHTML = typeof QZ.chevron === 'function' ? QZ.chevron() : ''
      el.append(arrow)
    }
    const toolIndex = kind === 'cursor' || kind === 'group' || kind === 'tool' ? slots.filter((s) => s.toolIndex >= 0).length : -1
    const slot: Slot = { kind, el, main, arrow, group: opts.group, entry: opts.entry, toolIndex, menu: opts.menu ?? null }
    slots.push(slot)
    items.append(el)
    return slot
  }

  // Arming ----------------------------------------------------------------------------------------
  const armGroup = (g: ToolGroup) => {
    if (g.picker) chart.setTool(EMOJI_TOOL, lastEmoji)
    else {
      const t = faceTool(g)
      if (t) chart.setTool(t.id)
    }
  }
  const armTool = (id: string) => {
    if (id === EMOJI_TOOL) chart.setTool(EMOJI_TOOL, lastEmoji)
    else chart.setTool(id)
  }
  const remember = (g: ToolGroup, id: string) => {
    if (lastTools[g.id] === id) return
    lastTools[g.id] = id
    storage.setItem(LAST_TOOLS_KEY, JSON.stringify(lastTools))
  }
  const isActive = (slot: Slot): boolean => {
    const tool = st.tool
    if (slot.kind === 'cursor') return tool === null
    if (slot.kind === 'group') return tool !== null && groupOfTool.get(tool) === slot.group
    if (slot.kind === 'tool') return tool === slot.entry?.id
    return false
  }

  // Flyouts ---------------------------------------------------------------------------------------
  const checks = new WeakMap<Element, () => boolean>()
  const setExpanded = (slot: Slot, on: boolean) => {
    slot.arrow?.setAttribute('aria-expanded', String(on))
    slot.el.classList.toggle('is-open', on)
  }
  const closeFlyout = (focusBack = true) => {
    const slot = open
    if (!slot) return
    open = null
    flyout.hidden = true
    flyout.replaceChildren()
    setExpanded(slot, false)
    if (focusBack) slot.main.focus({ preventScroll: true })
  }
  const place = (slot: Slot) => {
    const railBox = rail.getBoundingClientRect()
    const slotBox = slot.el.getBoundingClientRect()
    const h = flyout.offsetHeight
    const top = Math.max(8, Math.min(env.window.innerHeight - h - 8, slotBox.top - 6))
    const left = railBox.right + 10
    const parent = (flyout.offsetParent as HTMLElement | null) ?? flyout.parentElement
    const pr = parent ? parent.getBoundingClientRect() : { left: 0, top: 0 }
    const cl = parent?.clientLeft ?? 0
    const ct = parent?.clientTop ?? 0
    flyout.style.left = Math.round(left - pr.left - cl) + 'px'
    flyout.style.top = Math.round(top - pr.top - ct) + 'px'
  }
  const focusables = () => [...flyout.querySelectorAll<HTMLButtonElement>('.fl-item:not([disabled]), .picker-cell, .picker-tab')]
  const openMenu = (slot: Slot) => {
    if (!slot.menu) return
    if (open === slot) {
      closeFlyout()
      return
    }
    closeFlyout(false)
    flyout.replaceChildren()
    flyout.removeAttribute('aria-label')
    slot.menu()
    open = slot
    flyout.hidden = false
    setExpanded(slot, true)
    place(slot)
    focusables()[0]?.focus({ preventScroll: true })
  }
  const refreshChecks = () => {
    for (const el of flyout.querySelectorAll('[data-check]')) {
      const on = checks.get(el)?.() === true
      el.setAttribute('aria-checked', String(on))
      el.classList.toggle('is-current', on)
    }
  }
  const item = (label: string, iconKey: string | null, onChoose: () => void, opts: { checked?: () => boolean; disabled?: boolean; key?: string; glyph?: string } = {}): HTMLButtonElement => {
    const b = button('fl-item')
    b.setAttribute('role', opts.checked ? 'menuitemradio' : 'menuitem')
    if (iconKey !== null) {
      const ico = iconSpan(iconKey)
      ico.className = 'fl-ico'
      b.append(ico)
    }
    const name = doc.createElement('span')
    name.className = 'fl-label'
    name.textContent = label
    b.append(name)
    if (opts.key) {
      const key = doc.createElement('span')
      key.className = 'fl-key'
      key.textContent = opts.key
      b.append(key)
    }
    if (opts.checked) {
      b.dataset.check = ''
      checks.set(b, opts.checked)
    }
    if (opts.disabled) b.disabled = true
    b.addEventListener('click', () => {
      onChoose()
      closeFlyout()
    })
    return b
  }
  const title = (label: string): HTMLDivElement => {
    const t = doc.createElement('div')
    t.className = 'fl-title'
    t.textContent = label
    return t
  }
  const starOf = (t: ToolRecord): HTMLButtonElement => {
    const star = button('fl-star')
    star.innerHTML = icon('star')
    const paint = () => {
      const on = favorites.includes(t.id)
      star.setAttribute('aria-pressed', String(on))
      star.classList.toggle('is-on', on)
      setLabel(star, (on ? text.removeFavorite : text.addFavorite)(toolName(t)))
    }
    paint()
    star.addEventListener('click', (e) => {
      e.stopPropagation()
      favorites = favorites.includes(t.id) ? favorites.filter((x) => x !== t.id) : [...favorites, t.id]
      storage.setItem(FAVORITES_KEY, JSON.stringify(favorites))
      paint()
      buildFavBar()
    })
    return star
  }
  const groupMenu = (g: ToolGroup) => () => {
    flyout.setAttribute('aria-label', groupName(g))
    for (const section of g.sections) {
      flyout.append(title(sectionName(section.title)))
      for (const t of section.tools) {
        const row = doc.createElement('div')
        row.className = 'fl-row'
        const it = item(
          toolName(t),
          t.icon,
          () => {
            remember(g, t.id)
            const slot = slots.find((s) => s.group === g)
            if (slot) setFace(slot.main, t.icon)
            chart.setTool(t.id)
          },
          { checked: () => st.tool === t.id, key: t.key },
        )
        it.dataset.tool = t.id
        row.append(it, starOf(t))
        flyout.append(row)
      }
    }
    refreshChecks()
  }
  const pickerMenu = (g: ToolGroup) => () => {
    flyout.setAttribute('aria-label', groupName(g))
    const tabs = doc.createElement('div')
    tabs.className = 'picker-tabs'
    tabs.setAttribute('role', 'tablist')
    const grid = doc.createElement('div')
    grid.className = 'picker-grid'
    grid.setAttribute('role', 'group')
    const names = picker ? (Object.keys(picker) as (keyof typeof text.pickerTabs)[]) : []
    const show = (name: keyof typeof text.pickerTabs) => {
      for (const tab of tabs.children) tab.setAttribute('aria-selected', String((tab as HTMLElement).dataset.tab === name))
      grid.setAttribute('aria-label', text.pickerTabs[name] ?? name)
      grid.replaceChildren(
        ...(picker?.[name] ?? []).map((glyph) => {
          const cell = button('picker-cell')
          cell.textContent = glyph
          setLabel(cell, glyph)
          cell.classList.toggle('is-current', glyph === lastEmoji)
          cell.addEventListener('click', () => {
            lastEmoji = glyph
            const slot = slots.find((s) => s.group === g)
            if (slot) setFace(slot.main, null, glyph)
            chart.setTool(EMOJI_TOOL, glyph)
            closeFlyout()
          })
          return cell
        }),
      )
    }
    for (const name of names) {
      const tab = button('picker-tab')
      tab.setAttribute('role', 'tab')
      tab.dataset.tab = name
      tab.textContent = text.pickerTabs[name] ?? name
      tab.addEventListener('click', () => show(name))
      tabs.append(tab)
    }
    flyout.append(tabs, grid)
    if (names[0]) show(names[0])
  }
  const magnetMenu = (entry: RailEntry) => () => {
    flyout.setAttribute('aria-label', text.magnet)
    for (const o of entry.options ?? []) {
      const mode = o.id === '2' ? 2 : 1
      flyout.append(
        item(mode === 2 ? text.strongMagnet : text.weakMagnet, o.icon, () => {
          st.magnetMode = mode
          st.magnet = true
          chart.notify()
        }, { checked: () => st.magnet && st.magnetMode === mode }),
      )
    }
    refreshChecks()
  }
  const hideMenu = (entry: RailEntry) => () => {
    flyout.setAttribute('aria-label', text.hideDrawings)
    for (const o of entry.options ?? []) {
      const mode = o.id as HideMode
      flyout.append(
        item(text.hideMenu[mode] ?? o.title, o.icon, () => {
          if (st.hidden && st.hideMode === mode) st.hidden = false
          else {
            st.hideMode = mode
            st.hidden = true
            // Hidden drawings cannot stay selected.
            if (mode !== 'indicators') st.selected = null
          }
          chart.notify()
        }, { checked: () => st.hidden && st.hideMode === mode }),
      )
    }
    refreshChecks()
  }
  const removeMenu = (entry: RailEntry) => () => {
    flyout.setAttribute('aria-label', text.remove)
    const d = st.drawings.length
    const m = st.indicators.length
    for (const o of entry.options ?? []) {
      const mode = o.id as HideMode
      const label = mode === 'drawings' ? text.removeDrawings(d) : mode === 'indicators' ? text.removeIndicators(m) : text.removeBoth(d, m)
      const none = mode === 'drawings' ? d === 0 : mode === 'indicators' ? m === 0 : d + m === 0
      flyout.append(item(label, o.icon, () => chart.remove(mode), { disabled: none }))
    }
  }

  // Building the rail -------------------------------------------------------------------------------
  rail.setAttribute('aria-label', text.rail)
  rail.append(QZ.glass?.iconDefs(ids.ico) ?? doc.createElement('span'))
  rail.style.setProperty('--rail-ico-stroke', `url(#${ids.ico}-metal)`)
  rail.style.setProperty('--rail-ico-filter', `url(#${ids.ico}-emboss)`)
  const cursor = makeSlot('cursor', text.crosshair, 'crosshair', {})
  cursor.main.addEventListener('click', () => chart.setTool(null))
  for (const g of groups) {
    const first = faceTool(g)
    const face = g.picker ? null : (first?.icon ?? null)
    const label = g.picker ? text.emoji : first ? toolLabel(first) : groupName(g)
    const slot = makeSlot('group', label, face, { group: g, menu: g.picker ? pickerMenu(g) : groupMenu(g), arrowLabel: text.show(groupName(g)) })
    if (g.picker) setFace(slot.main, null, lastEmoji)
    slot.main.addEventListener('click', () => {
      // Tapping the armed group again opens or closes its menu; it never disarms.
      if (isActive(slot)) openMenu(slot)
      else {
        closeFlyout(false)
        armGroup(g)
      }
    })
  }
  const optionTitle: Record<string, string> = {
    measure: text.measure,
    zoom: text.zoom,
    magnet: text.magnet,
    stay: text.stay,
    lock: text.lock,
    hide: text.hideDrawings,
    remove: text.remove,
  }
  const optionSlots = new Map<string, Slot>()
  for (const entry of bottom.filter((e) => e.kind === 'tool')) {
    const name = optionTitle[entry.id] ?? entry.title
    const key = entry.id === 'measure' ? text.measureKey : entry.key
    const slot = makeSlot('tool', key ? name + ' (' + key + ')' : name, entry.icon, { entry })
    slot.main.addEventListener('click', () => {
      if (!isActive(slot)) chart.setTool(entry.id)
    })
    optionSlots.set(entry.id, slot)
  }
  const sep = doc.createElement('div')
  sep.className = 'kv4-rail-sep'
  sep.setAttribute('role', 'separator')
  items.append(sep)
  const act: Record<string, () => void> = {
    magnet: () => {
      st.magnet = !st.magnet
      chart.notify()
    },
    stay: () => {
      st.stay = !st.stay
      chart.notify()
    },
    lock: () => {
      st.locked = !st.locked
      chart.notify()
    },
    hide: () => {
      st.hidden = !st.hidden
      if (st.hidden && st.hideMode !== 'indicators') st.selected = null
      chart.notify()
    },
    remove: () => {
      if (st.drawings.length === 0) chart.flash(text.noDrawings)
      else chart.remove('drawings')
    },
  }
  for (const entry of bottom.filter((e) => e.kind !== 'tool')) {
    const name = optionTitle[entry.id] ?? entry.title
    const menu = entry.options ? (entry.id === 'magnet' ? magnetMenu(entry) : entry.id === 'hide' ? hideMenu(entry) : entry.id === 'remove' ? removeMenu(entry) : null) : null
    const slot = makeSlot('option', name, entry.icon, { entry, menu: menu ?? undefined, arrowLabel: text.options(name), toggle: true })
    slot.main.addEventListener('click', (e) => {
      // Single clicks only; the second click of a double click is not a second toggle.
      if (e.detail > 1) return
      act[entry.id]?.()
    })
    if (menu) slot.main.addEventListener('dblclick', () => openMenu(slot))
    optionSlots.set(entry.id, slot)
  }
  const favToggle = makeSlot('favToggle', text.favToggle, 'favbar', { toggle: true })
  favToggle.main.addEventListener('click', () => {
    favVisible = !favVisible
    storage.setItem(FAV_VISIBLE_KEY, JSON.stringify(favVisible))
    buildFavBar()
    sync()
  })
  for (const slot of slots) {
    if (!slot.menu) continue
    slot.arrow?.addEventListener('click', () => openMenu(slot))
    slot.main.addEventListener('contextmenu', (e) => {
      e.preventDefault()
      openMenu(slot)
    })
  }
  rail.style.setProperty('--rail-count', String(slots.length))
  rail.style.setProperty('--rail-seps', '1')

  // Flyout keys and presses outside ---------------------------------------------------------------
  flyout.setAttribute('role', 'menu')
  flyout.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.preventDefault()
      e.stopPropagation()
      closeFlyout()
      return
    }
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return
    const list = focusables()
    if (list.length === 0) return
    e.preventDefault()
    e.stopPropagation()
    const k = list.indexOf(doc.activeElement as HTMLButtonElement)
    const next = e.key === 'ArrowDown' ? (k + 1) % list.length : (k - 1 + list.length) % list.length
    list[k < 0 ? 0 : next]?.focus({ preventScroll: true })
  })
  doc.addEventListener(
    'pointerdown',
    (e) => {
      const slot = open
      const target = e.target as Node | null
      if (!slot || !target) return
      if (flyout.contains(target) || slot.el.contains(target)) return
      closeFlyout(false)
    },
    true,
  )
  QZ.closeFlyout = () => closeFlyout()

  // Favourites bar ----------------------------------------------------------------------------------
  favBar.setAttribute('role', 'toolbar')
  favBar.setAttribute('aria-label', text.favBar)
  let floatingBar: { apply(): void; isPinned(): boolean } | null = null
  const buildFavBar = () => {
    const glass = doc.createElement('span')
    glass.className = 'kv2-glass kv2-glass--clear'
    glass.setAttribute('aria-hidden', 'true')
    const grip = button('kv4-fav-grip')
    setLabel(grip, text.grip)
    grip.innerHTML = icon('grip')
    const sepEl = doc.createElement('span')
    sepEl.className = 'kv4-mini-sep kv4-fav-sep'
    sepEl.setAttribute('aria-hidden', 'true')
    const known = favorites.map((id) => toolById(id)).filter((t): t is ToolRecord => t !== null)
    const buttons = known.map((t) => {
      const b = button('kv4-fav')
      b.dataset.tool = t.id
      setLabel(b, toolLabel(t))
      setFace(b, t.icon)
      b.addEventListener('click', () => armTool(t.id))
      return b
    })
    favBar.replaceChildren(glass, grip, sepEl, ...buttons)
    favBar.hidden = !favVisible || known.length === 0
    floatingBar?.apply()
    markFavorites()
  }
  const markFavorites = () => {
    for (const b of favBar.querySelectorAll<HTMLElement>('.kv4-fav')) {
      const on = b.dataset.tool === st.tool
      b.classList.toggle('is-active', on)
      b.setAttribute('aria-pressed', String(on))
    }
  }
  buildFavBar()
  // The automatic place follows the header and what it keeps clear of as they change size; a bar
  // the user placed or docked stays put.
  const clearWatch = new env.ResizeObserver(() => {
    if (floatingBar && !floatingBar.isPinned()) floatingBar.apply()
  })
  const clearSeen = new WeakSet<Element>()
  const watchClear = (el: Element) => {
    if (clearSeen.has(el)) return
    clearSeen.add(el)
    clearWatch.observe(el)
  }
  const head = doc.querySelector('.kv2-chart-header')
  if (QZ.floating) {
    floatingBar = QZ.floating(favBar, {
      grip: '.kv4-fav-grip',
      key: FAV_POS_KEY,
      place: (w, h) => {
        const c = doc.querySelector('.kv2-chart')
        const box = c && QZ.floating ? QZ.floating.rel(c) : { x: 0, y: 0, w: 0, h: 0 }
        // Below the chart's header, which carries the instrument card and the order bar; a chart
        // whose header may come later reserves its room in --kv2-float-top.
        const reserved = c ? Number.parseFloat(getComputedStyle(c).getPropertyValue('--kv2-float-top')) : NaN
        const head = c?.querySelector('.kv2-chart-header')
        const headBox = head && QZ.floating ? QZ.floating.rel(head) : null
        const top = Math.max(box.y + (Number.isFinite(reserved) ? reserved : 14), headBox && headBox.h > 0 ? headBox.y + headBox.h + 8 : -Infinity)
        // What hangs below the header (an order's result) stays uncovered too.
        const place = { x: box.x + (box.w - w) / 2, y: top }
        const floating = QZ.floating
        if (!floating) return place
        const clear = doc.querySelectorAll(KEEP_CLEAR_MARKED).map((el) => {
          watchClear(el)
          const b = floating.rel(el)
          return { left: b.x, top: b.y, width: b.w, height: b.h }
        })
        return clearOfBoxes(place, { width: w, height: h }, clear, floating.bounds(w, h))
      },
    })
    if (head) clearWatch.observe(head)
  }

  // Liquid dot and drawer glass ---------------------------------------------------------------------
  QZ.glass?.attachLens(dot, QZ.glass.RAIL_DOT_LENS)
  let dotIndex = -1
  const glassSpan = rail.querySelector<HTMLElement>('.kv2-rail-glass')
  let drawerFrame: number | null = null
  const cssNumber = (name: string, fallback: number) => {
    const v = Number.parseFloat(getComputedStyle(rail).getPropertyValue(name))
    return Number.isFinite(v) ? v : fallback
  }
  const drawDrawer = () => {
    drawerFrame = null
    if (!glassSpan || !QZ.glass) return
    const toggle = doc.querySelector('[data-kv4="railToggle"]')
    const gap = cssNumber('--shell-row-gap', 8)
    // The halo is centred on the toggle where the toggle is laid out: the toolbar's height is
    // whatever its contents make it, so the assumed one would put the halo off the button.
    const tb = toggle?.getBoundingClientRect()
    const rb = rail.getBoundingClientRect()
    const lift = tb && tb.height > 0 && rb.height > 0 ? rb.top - (tb.top + tb.height / 2) : null
    const outline = QZ.glass.railDrawerPath({
      w: rail.offsetWidth,
      h: rail.offsetHeight,
      gap,
      toolbarH: lift !== null && lift > gap ? 2 * (lift - gap) : cssNumber('--shell-toolbar-h', 48),
      toggleW: toggle ? toggle.offsetWidth : 32,
      top: rail.offsetTop,
    })
    rail.style.setProperty('--rails-sx0', String(outline.sx0))
    rail.style.setProperty('--rails-sy0', String(outline.sy0))
    const box = glassSpan.style
    box.width = outline.width + 'px'
    box.height = outline.height + 'px'
    box.top = -outline.above + 'px'
    box.left = (rail.offsetWidth - outline.width) / 2 + 'px'
    glassSpan.replaceChildren(drawerSvg(outline.d, outline.width, outline.height))
  }
  const drawerSvg = (d: string, w: number, h: number): Element => {
    const el = (name: string, attrs: Record<string, string | number>) => {
      const x = doc.createElementNS(SVG_NS, name)
      for (const [k, v] of Object.entries(attrs)) x.setAttribute(k, String(v))
      return x
    }
    const root = el('svg', { width: w, height: h, viewBox: `0 0 ${w} ${h}`, 'aria-hidden': 'true', focusable: 'false', class: 'kv2-rail-outline' })
    const defs = el('defs', {})
    const shape = el('path', { id: ids.shape, d })
    const clip = el('clipPath', { id: ids.shape + '-clip' })
    clip.append(el('use', { href: '#' + ids.shape }))
    const mask = el('mask', { id: ids.shape + '-out', x: -30, y: -30, width: w + 60, height: h + 60, maskUnits: 'userSpaceOnUse' })
    mask.append(el('rect', { x: -30, y: -30, width: w + 60, height: h + 60, fill: '#ffffff' }), el('use', { href: '#' + ids.shape, fill: '#000000' }))
    const shadow = el('filter', { id: ids.shape + '-shadow', x: -30, y: -30, width: w + 60, height: h + 60, filterUnits: 'userSpaceOnUse', 'color-interpolation-filters': 'sRGB' })
    shadow.append(
      el('feDropShadow', { dx: 0, dy: 2, stdDeviation: 2, 'flood-color': '#000000', 'flood-opacity': 0.4 }),
      el('feDropShadow', { dx: 0, dy: 10, stdDeviation: 8, 'flood-color': '#000000', 'flood-opacity': 0.4 }),
    )
    const rim = el('linearGradient', { id: ids.shape + '-rim', x1: 0, y1: 0, x2: 0, y2: h, gradientUnits: 'userSpaceOnUse' })
    rim.append(
      el('stop', { offset: 0, 'stop-color': '#ffffff', 'stop-opacity': 0.4 }),
      el('stop', { offset: Math.min(0.5, 74 / h).toFixed(4), 'stop-color': '#ffffff', 'stop-opacity': 0.12 }),
      el('stop', { offset: Math.min(0.8, 161 / h).toFixed(4), 'stop-color': '#ffffff', 'stop-opacity': 0.06 }),
      el('stop', { offset: 1, 'stop-color': '#ffffff', 'stop-opacity': 0.15 }),
    )
    defs.append(shape, clip, mask, shadow, rim)
    const outside = el('g', { mask: `url(#${ids.shape}-out)` })
    outside.append(el('use', { href: '#' + ids.shape, fill: '#000000', filter: `url(#${ids.shape}-shadow)`, stroke: '#000000', 'stroke-opacity': 0.32, 'stroke-width': 2 }))
    const inside = el('use', { href: '#' + ids.shape, fill: 'none', stroke: `url(#${ids.shape}-rim)`, 'stroke-width': 2, 'clip-path': `url(#${ids.shape}-clip)` })
    root.append(defs, outside, inside)
    const fill = doc.createElement('span')
    fill.className = 'kv2-rail-glass-fill'
    fill.style.clipPath = `path('${d}')`
    const wrap = doc.createElement('span')
    wrap.className = 'kv2-rail-glass-box'
    wrap.append(fill, root)
    return wrap
  }
  const scheduleDrawer = () => {
    if (drawerFrame === null) drawerFrame = env.requestAnimationFrame(drawDrawer)
  }
  const ro = new env.ResizeObserver(scheduleDrawer)
  ro.observe(rail)
  env.window.addEventListener('resize', scheduleDrawer)
  scheduleDrawer()

  // Following the engine ------------------------------------------------------------------------------
  const lock = optionSlots.get('lock')
  const hide = optionSlots.get('hide')
  const remove = optionSlots.get('remove')
  const magnet = optionSlots.get('magnet')
  const stay = optionSlots.get('stay')
  const pressed = (slot: Slot | undefined, on: boolean) => {
    if (!slot) return
    slot.main.classList.toggle('is-on', on)
    slot.main.setAttribute('aria-pressed', String(on))
  }
  const sync = () => {
    const tool = st.tool
    let active = 0
    for (const slot of slots) {
      if (slot.toolIndex < 0) continue
      const on = isActive(slot)
      slot.main.classList.toggle('is-active', on)
      slot.main.setAttribute('aria-pressed', String(on))
      if (on) active = slot.toolIndex
      const g = slot.group
      if (!g || !on || tool === null) continue
      if (g.picker) {
        if (typeof st.toolExtra === 'string' && st.toolExtra !== '') lastEmoji = st.toolExtra
        setFace(slot.main, null, lastEmoji)
      } else {
        const t = toolById(tool)
        if (t) {
          remember(g, t.id)
          setFace(slot.main, t.icon)
          setLabel(slot.main, toolLabel(t))
        }
      }
    }
    if (active !== dotIndex) {
      dotIndex = active
      rail.style.setProperty('--tool-index', String(active))
      dot.dataset.flow = dot.dataset.flow === 'a' ? 'b' : 'a'
    }
    pressed(magnet, st.magnet)
    if (magnet) setFace(magnet.main, st.magnetMode === 2 ? 'magnetstrong' : 'magnet')
    pressed(stay, st.stay)
    pressed(lock, st.locked)
    if (lock) {
      setFace(lock.main, st.locked ? 'lock' : 'unlock')
      setLabel(lock.main, st.locked ? text.unlock : text.lock)
    }
    pressed(hide, st.hidden)
    if (hide) {
      setFace(hide.main, st.hidden ? 'eyeoff' : 'eye')
      const mode = st.hideMode === 'indicators' ? text.hideIndicators : st.hideMode === 'all' ? text.hideAll : text.hideDrawings
      setLabel(hide.main, (st.hidden ? text.showPrefix : '') + mode)
    }
    if (remove) setLabel(remove.main, text.removeDrawings(st.drawings.length))
    pressed(favToggle, favVisible)
    markFavorites()
    if (open) refreshChecks()
  }
  chart.onChange(sync)
  sync()
}
