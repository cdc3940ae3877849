// The alert sound template menu as the toolbar and the settings dialog mount it.
import type { ReactNode } from 'react'
import type { ChartAlertSound } from '../../alerts/index'

export interface SoundTemplatesProps {
  /** An icon button in the toolbar, a "Template" button in the dialog's footer. */
  readonly variant: 'mini' | 'footer'
  /** The alert's sound as the caller holds it now (the rule, or the dialog's draft). */
  readonly current: ChartAlertSound
  readonly disabled?: boolean
  /** A template's sound, or the default sound on reset. */
  readonly onApply: (sound: ChartAlertSound) => void
}

export type SoundTemplatesSlot = (props: SoundTemplatesProps) => ReactNode
