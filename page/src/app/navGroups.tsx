// The sidebar's items, their groups and icons.
import type { ReactNode } from 'react'
import { Icon, type IconProps } from '../frame/kit'

/** The pages of the dashboard view. ("trading" is not a page: it turns the active tab into a trading tab.) */
export type PageId = 'dashboard' | 'portfolio' | 'journal-analytics' | 'alerts' | 'account' | 'settings'
export type NavId = PageId | 'trading' | 'backtest'

export const PAGE_IDS: readonly PageId[] = ['dashboard', 'portfolio', 'journal-analytics', 'alerts', 'account', 'settings']

export function isPageId(value: unknown): value is PageId {
  return typeof value === 'string' && (PAGE_IDS as readonly string[]).includes(value)
}

export interface NavItem {
  id: NavId
  /** Items of one group sit together; "bottom" is pinned to the foot of the sidebar. */
  group: 1 | 2 | 3 | 4 | 'bottom'
  icon: (p: IconProps) => ReactNode
  /** Shown disabled with the "Soon" badge. */
  future?: boolean
}

const DashboardIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M4 10.5L12 4l8 6.5V19a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1z" />
    <path d="M9 14.5c1.6 1.4 4.4 1.4 6 0" />
  </Icon>
)

const TradingIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M8 3v3M8 16v5M16 6v3M16 17v3" />
    <rect x="6" y="6" width="4" height="10" rx="1" />
    <rect x="14" y="9" width="4" height="8" rx="1" />
  </Icon>
)

const ReplayIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3" />
    <path d="M4 4v4h4" />
    <path d="M12 8v4l3 2" />
  </Icon>
)

const PortfolioIcon = (p: IconProps) => (
  <Icon {...p}>
    <rect x="3.5" y="7" width="17" height="12" rx="2" />
    <path d="M9 7V5.5A1.5 1.5 0 0 1 10.5 4h3A1.5 1.5 0 0 1 15 5.5V7M3.5 12.5h17" />
  </Icon>
)

const JournalIcon = (p: IconProps) => (
  <Icon {...p}>
    <circle cx="12" cy="12" r="8.5" />
    <path d="M9 15v-3M12 15V9M15 15v-5" />
  </Icon>
)

const AlertsIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M6 16V11a6 6 0 0 1 12 0v5l1.5 2h-15z" />
    <path d="M10 20.5a2 2 0 0 0 4 0" />
  </Icon>
)

const AccountIcon = (p: IconProps) => (
  <Icon {...p}>
    <circle cx="12" cy="12" r="8.5" />
    <circle cx="12" cy="10" r="3" />
    <path d="M6.8 18.2a6 6 0 0 1 10.4 0" />
  </Icon>
)

const SettingsIcon = (p: IconProps) => (
  <Icon {...p}>
    <circle cx="12" cy="12" r="3" />
    <path d="M12 3.5v2.2M12 18.3v2.2M3.5 12h2.2M18.3 12h2.2M6 6l1.6 1.6M16.4 16.4L18 18M6 18l1.6-1.6M16.4 7.6L18 6" />
  </Icon>
)

export const NAV_GROUPS: readonly NavItem[] = [
  { id: 'dashboard', group: 1, icon: DashboardIcon },
  { id: 'trading', group: 2, icon: TradingIcon },
  { id: 'backtest', group: 2, icon: ReplayIcon, future: true },
  { id: 'portfolio', group: 3, icon: PortfolioIcon },
  { id: 'journal-analytics', group: 3, icon: JournalIcon },
  { id: 'alerts', group: 3, icon: AlertsIcon },
  { id: 'account', group: 4, icon: AccountIcon },
  { id: 'settings', group: 'bottom', icon: SettingsIcon },
]

export const MoonIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M19 14.5A7.5 7.5 0 0 1 9.5 5a7.5 7.5 0 1 0 9.5 9.5z" />
  </Icon>
)

export const SunIcon = (p: IconProps) => (
  <Icon {...p}>
    <circle cx="12" cy="12" r="4" />
    <path d="M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4" />
  </Icon>
)

export const MonitorIcon = (p: IconProps) => (
  <Icon {...p}>
    <rect x="3" y="4.5" width="18" height="12" rx="2" />
    <path d="M9 20h6M12 16.5V20" />
  </Icon>
)

export const ChevronLeftIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M15 6l-6 6 6 6" />
  </Icon>
)

export const ChevronRightIcon = (p: IconProps) => (
  <Icon {...p}>
    <path d="M9 6l6 6-6 6" />
  </Icon>
)
