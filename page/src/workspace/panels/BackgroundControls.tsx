// The background controls of the chart and of indicator panes: glass, gradient or a solid colour,
// with the theme's colours wherever none is set.
import { CHART_BACKGROUND_BASE, type BackgroundMode, type ThemeName } from '../../chart-engine/index'
import { useDictionary } from '../../i18n/context'
import { ColorButton } from '../color'
import { SettingRow, ShellSelect } from '../kit'
import { TOOL_PANEL_TEXT } from './toolPanelText'

function mixChannel(hex: string, target: number, share: number): string {
  const out = [1, 3, 5].map((k) => {
    const c = parseInt(hex.slice(k, k + 2), 16)
    return Math.round(c + (target - c) * share)
      .toString(16)
      .padStart(2, '0')
  })
  return '#' + out.join('')
}

/** The gradient's derived ends of a base colour: 8% toward white at the top, 32% toward black at the bottom. */
export function derivedGradient(base: string): { top: string; bottom: string } {
  return { top: mixChannel(base, 255, 0.08), bottom: mixChannel(base, 0, 0.32) }
}

export interface BackgroundControlsProps {
  mode: BackgroundMode
  color: string | null
  color2: string | null
  theme: ThemeName
  disabled?: boolean
  onMode: (mode: BackgroundMode) => void
  onColor: (color: string | null) => void
  onColor2: (color: string | null) => void
}

const hexOf = (css: string) => (/^#[0-9a-fA-F]{6}$/.test(css) ? css.toLowerCase() : null)

export function BackgroundControls({ mode, color, color2, theme, disabled, onMode, onColor, onColor2 }: BackgroundControlsProps) {
  const t = useDictionary(TOOL_PANEL_TEXT)
  const base = CHART_BACKGROUND_BASE[theme]
  const first = mode === 'gradient' ? t.bg.topColor : t.bg.color
  return (
    <>
      <SettingRow label={t.bg.style}>
        <ShellSelect<BackgroundMode>
          label={t.bg.style}
          value={mode}
          disabled={disabled}
          options={[
            { value: 'glass', label: t.bg.glass },
            { value: 'gradient', label: t.bg.gradient },
            { value: 'solid', label: t.bg.solid },
          ]}
          onChange={onMode}
        />
      </SettingRow>
      <SettingRow label={first}>
        <ColorButton label={first} value={color ?? base} disabled={disabled} onChange={(css) => onColor(hexOf(css))} />
        {color !== null ? (
          <button type="button" className="kvw-button" disabled={disabled} onClick={() => onColor(null)}>
            {t.themeColor}
          </button>
        ) : null}
      </SettingRow>
      {mode === 'gradient' ? (
        <SettingRow label={t.bg.bottomColor}>
          <ColorButton
            label={t.bg.bottomColor}
            value={color2 ?? derivedGradient(color ?? base).bottom}
            disabled={disabled}
            onChange={(css) => onColor2(hexOf(css))}
          />
          {color2 !== null ? (
            <button type="button" className="kvw-button" disabled={disabled} onClick={() => onColor2(null)}>
              {t.themeColor}
            </button>
          ) : null}
        </SettingRow>
      ) : null}
    </>
  )
}
