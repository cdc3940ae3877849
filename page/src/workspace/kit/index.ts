// The workspace panel kit: popovers, menus, drop-downs, dialog frames, rows and floating bars.
import './kit.css'

export * from './geometry'
export {
  CHART_SHELL_CLASS,
  CHART_TOOLBAR_CLASS,
  TAB_STRIP_SELECTOR,
  DRAG_ATTR,
  KEEP_CLEAR_ATTR,
  STAR_ATTR,
  cssSafeId,
  chartShellOf,
  cycleTab,
  focusQuietly,
  inTree,
  isDragHandle,
  isRtl,
} from './dom'
export { AnchoredPopover, dragHandleProps, popoverHostOf, usePopoverScope, type AnchoredPopoverProps, type PopoverRole } from './AnchoredPopover'
export { BarMenuButton, type BarMenuButtonProps } from './BarMenuButton'
export { EngineIcon, engineIconBody, type IconSource } from './EngineIcon'
export { MenuItem, MenuSeparator, MenuTitle, SubmenuItem, type MenuItemProps, type SubmenuItemProps } from './MenuItem'
export {
  MultiSelect,
  SELECT_OPEN_EVENT,
  ShellSelect,
  type MultiSelectOption,
  type MultiSelectProps,
  type ShellSelectOption,
  type ShellSelectProps,
} from './ShellSelect'
export {
  PanelHead,
  PanelTabBody,
  PanelTabs,
  panelBodyId,
  panelTabId,
  type PanelHeadProps,
  type PanelTab,
  type PanelTabBodyProps,
  type PanelTabsProps,
} from './PanelFrame'
export * from './rows'
export { LineControl, linePreview, type LineChange, type LineControlProps, type LinePreview } from './LineControl'
export * from './floatingBar'
export { KIT_TEXT, type KitText } from './kitText'
