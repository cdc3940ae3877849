// The tabs of one window: the record, the window's tab state and the reducer that changes it.

export type TabPage = 'dashboard' | 'trading'

export interface Tab {
  /** Unique within the window for the page's life; names element ids and actions. */
  readonly key: number
  /** Unique among all tabs of all windows; names the tab's workspace in storage and travels with it. */
  readonly id: string
  /** Unique within the window; the default title is "Tab " and this number. */
  readonly no: number
  /** The user's title, or null for the default one. */
  readonly name: string | null
  readonly page: TabPage
  /** A trading tab's symbol (null lets the workspace choose); always null on a dashboard tab. */
  readonly symbol: string | null
}

export interface TabState {
  /** 1 to 100 tabs, in strip order. */
  readonly tabs: readonly Tab[]
  readonly active: number
  /** Greater than every `no`, below 1,000,000. */
  readonly nextNo: number
  /** Made once per window that starts without stored tabs; new tab ids start with it. */
  readonly instance: string
}

/** A tab as it moves between windows (in a tab window's address and in the adopt event). */
export interface TransferTab {
  readonly id: string
  readonly no: number
  readonly name: string | null
  readonly page: TabPage
  readonly symbol: string | null
}

export const MAX_TABS = 100
export const MAX_TAB_NO = 999_999
export const TAB_NAME_MAX = 32

const TAB_ID = /^[A-Za-z0-9-]{1,80}$/
const INSTANCE = /^[A-Za-z0-9-]{1,64}$/
const SYMBOL = /^[A-Za-z0-9][A-Za-z0-9._#+!&$@-]{0,39}$/

export function isTabId(value: unknown): value is string {
  return typeof value === 'string' && TAB_ID.test(value)
}

export function isInstance(value: unknown): value is string {
  return typeof value === 'string' && INSTANCE.test(value)
}

export function isTabSymbol(value: unknown): value is string {
  return typeof value === 'string' && SYMBOL.test(value)
}

export function isTabNo(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 1 && value <= MAX_TAB_NO
}

/** White space runs become one blank, trimmed, cut to 32 characters; an empty result is null. */
export function normalizeTabName(name: string): string | null {
  const cut = [...name.replace(/\s+/gu, ' ').trim()].slice(0, TAB_NAME_MAX).join('').trim()
  return cut === '' ? null : cut
}

function randomBase36(length: number): string {
  let out = ''
  for (let i = 0; i < length; i++) out += Math.floor(Math.random() * 36).toString(36)
  return out
}

function randomUuid(): string | null {
  try {
    const c = globalThis.crypto
    return typeof c?.randomUUID === 'function' ? c.randomUUID() : null
  } catch {
    return null
  }
}

/** A new window instance: a random UUID, or the time in base 36 and eight random characters. */
export function newInstance(): string {
  return randomUuid() ?? 't' + Date.now().toString(36) + randomBase36(8)
}

/** A new tab window's label: "tab-" and a random UUID (the time in base 36 where none can be made). */
export function newWindowLabel(): string {
  const id = (randomUuid() ?? '').replace(/[^A-Za-z0-9-]/g, '').slice(0, 40)
  return 'tab-' + (id || Date.now().toString(36))
}

export function defaultTabState(instance: string = newInstance()): TabState {
  return {
    tabs: [{ key: 1, id: instance + '-1', no: 1, name: null, page: 'dashboard', symbol: null }],
    active: 0,
    nextNo: 2,
    instance,
  }
}

export function transferForm(tab: Tab | TransferTab): TransferTab {
  return {
    id: tab.id,
    no: tab.no,
    name: tab.name,
    page: tab.page,
    symbol: tab.page === 'trading' ? tab.symbol : null,
  }
}

export function activeTab(state: TabState): Tab {
  // The state always holds at least one tab and a valid index.
  return state.tabs[state.active] ?? state.tabs[0]!
}

export type TabAction =
  | { type: 'select'; key: number }
  | { type: 'add' }
  | { type: 'close'; key: number }
  | { type: 'rename'; key: number; name: string }
  | { type: 'open-trading'; symbol: string | null }
  | { type: 'exit-trading' }
  | { type: 'set-symbol'; key: number; symbol: string | null }
  | { type: 'move'; key: number; to: number }
  | { type: 'adopt'; tab: TransferTab; at: number }
  | { type: 'detach'; key: number }

function replaceTab(state: TabState, index: number, tab: Tab): TabState {
  const tabs = state.tabs.slice()
  tabs[index] = tab
  return { ...state, tabs }
}

function removeTab(state: TabState, key: number): TabState {
  const index = state.tabs.findIndex((t) => t.key === key)
  if (index < 0 || state.tabs.length <= 1) return state
  const tabs = state.tabs.filter((_, i) => i !== index)
  const last = index === state.tabs.length - 1
  // The right neighbour takes the place of a closed active tab, unless there is none.
  const active = index < state.active || (index === state.active && last) ? Math.max(0, state.active - 1) : state.active
  return { ...state, tabs, active }
}

/** Every action returns the same state object when it changes nothing. */
export function tabsReducer(state: TabState, action: TabAction): TabState {
  switch (action.type) {
    case 'select': {
      const index = state.tabs.findIndex((t) => t.key === action.key)
      return index < 0 || index === state.active ? state : { ...state, active: index }
    }
    case 'add': {
      if (state.tabs.length >= MAX_TABS || state.nextNo > MAX_TAB_NO) return state
      const no = state.nextNo
      const tab: Tab = { key: no, id: state.instance + '-' + no, no, name: null, page: 'dashboard', symbol: null }
      return { ...state, tabs: [...state.tabs, tab], active: state.tabs.length, nextNo: no + 1 }
    }
    case 'close':
    case 'detach':
      return removeTab(state, action.key)
    case 'rename': {
      const index = state.tabs.findIndex((t) => t.key === action.key)
      const tab = state.tabs[index]
      if (!tab) return state
      const name = normalizeTabName(action.name)
      return name === tab.name ? state : replaceTab(state, index, { ...tab, name })
    }
    case 'open-trading': {
      const tab = activeTab(state)
      const symbol = isTabSymbol(action.symbol) ? action.symbol : null
      if (tab.page === 'trading' && tab.symbol === symbol) return state
      return replaceTab(state, state.active, { ...tab, page: 'trading', symbol })
    }
    case 'exit-trading': {
      const tab = activeTab(state)
      if (tab.page !== 'trading') return state
      return replaceTab(state, state.active, { ...tab, page: 'dashboard', symbol: null })
    }
    case 'set-symbol': {
      const index = state.tabs.findIndex((t) => t.key === action.key)
      const tab = state.tabs[index]
      if (!tab || tab.page !== 'trading' || tab.symbol === action.symbol) return state
      if (action.symbol !== null && !isTabSymbol(action.symbol)) return state
      return replaceTab(state, index, { ...tab, symbol: action.symbol })
    }
    case 'move': {
      const from = state.tabs.findIndex((t) => t.key === action.key)
      if (from < 0 || Number.isNaN(action.to)) return state
      const to = Math.min(state.tabs.length - 1, Math.max(0, Math.round(action.to)))
      if (to === from) return state
      const activeKey = activeTab(state).key
      const tabs = state.tabs.slice()
      const [moved] = tabs.splice(from, 1)
      tabs.splice(to, 0, moved!)
      return { ...state, tabs, active: tabs.findIndex((t) => t.key === activeKey) }
    }
    case 'adopt': {
      const incoming = action.tab
      if (state.tabs.length >= MAX_TABS || state.tabs.some((t) => t.id === incoming.id)) return state
      const at = Number.isFinite(action.at)
        ? Math.min(state.tabs.length, Math.max(0, Math.round(action.at)))
        : state.tabs.length
      const free = isTabNo(incoming.no) && !state.tabs.some((t) => t.no === incoming.no)
      // No number left to give: the window is as full as it can get.
      if (!free && state.nextNo > MAX_TAB_NO) return state
      const no = free ? incoming.no : state.nextNo
      const tab: Tab = { ...transferForm(incoming), key: state.nextNo, no }
      const tabs = state.tabs.slice()
      tabs.splice(at, 0, tab)
      return { ...state, tabs, active: at, nextNo: Math.max(state.nextNo + 1, no + 1) }
    }
  }
}
