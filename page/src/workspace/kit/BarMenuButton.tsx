// A floating bar's button that opens a menu: named by its label and tooltip, pressed while its
// menu is open. Each bar adds its own class, key handling and whether it may be disabled.
import type { KeyboardEvent, ReactNode } from 'react'
import { cx } from '../../frame/kit'

export interface BarMenuButtonProps {
  readonly className: string
  readonly name: string
  readonly open: boolean
  readonly disabled?: boolean
  readonly onToggle: (button: HTMLButtonElement) => void
  readonly onKeyDown?: (e: KeyboardEvent<HTMLButtonElement>) => void
  readonly children: ReactNode
}

export function BarMenuButton({ className, name, open, disabled, onToggle, onKeyDown, children }: BarMenuButtonProps) {
  return (
    <button
      type="button"
      className={cx('kvw-bar-button', className, open && 'is-open')}
      aria-label={name}
      title={name}
      aria-haspopup="menu"
      aria-expanded={open}
      disabled={disabled}
      onClick={(e) => onToggle(e.currentTarget)}
      onKeyDown={onKeyDown}
    >
      {children}
    </button>
  )
}
