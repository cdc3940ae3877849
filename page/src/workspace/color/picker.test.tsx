import { act, cleanup, fireEvent, render, screen } from '@testing-library/react'
import { useState } from 'react'
import { memoryStorage } from '../../frame/storage'
import { areaKeyValue, areaValueText, barKeyValue } from './ColorBars'
import { ColorButton, ColorPicker, paletteKeyTarget } from './ColorPicker'
import { createCustomColorStore, type CustomColorStore } from './customColors'

afterEach(cleanup)

function Button({ initial, alpha, onChange, disabled }: { initial: string; alpha?: boolean; onChange?: (c: string) => void; disabled?: boolean }) {
  const [value, setValue] = useState(initial)
  return (
    <div className="kvw-shell">
      <ColorButton
        label="Line color"
        value={value}
        alpha={alpha}
        disabled={disabled}
        onChange={(c) => {
          onChange?.(c)
          setValue(c)
        }}
      />
      <output data-testid="value">{value}</output>
    </div>
  )
}

// Role queries over the 80 swatches are slow in the test document; their labels are exact.
const swatch = (name: string) => {
  const el = document.querySelector<HTMLButtonElement>(`.kvw-cp-palette [aria-label^="${name} · "]`)
  if (!el) throw new Error('no swatch ' + name)
  return el
}
const picker = () => screen.queryByRole('dialog', { name: 'Color: Line color' })
const value = () => screen.getByTestId('value').textContent

describe('the colour button and picker', () => {
  it('restores the colour at opening on Escape after trying three swatches', () => {
    const onChange = vi.fn()
    render(<Button initial="#089981" onChange={onChange} />)
    const button = screen.getByRole('button', { name: 'Line color' })
    fireEvent.click(button)
    for (const name of ['Red 5', 'Blue 6', 'Yellow 4']) fireEvent.click(swatch(name))
    expect(value()).toBe('#ffee58')
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' })
    expect(onChange.mock.calls.map((c) => c[0])).toEqual(['#f23645', '#2962ff', '#ffee58', '#089981'])
    expect(value()).toBe('#089981')
    expect(picker()).toBeNull()
    expect(document.activeElement).toBe(button)
  })

  it('keeps 40 % opacity when a swatch is picked, and sends a repeated colour once', () => {
    const onChange = vi.fn()
    render(<Button initial="rgba(242, 54, 69, 0.4)" alpha onChange={onChange} />)
    fireEvent.click(screen.getByRole('button', { name: 'Line color' }))
    expect(screen.getByRole('slider', { name: 'Opacity' }).getAttribute('aria-valuenow')).toBe('40')
    fireEvent.click(swatch('Blue 6'))
    fireEvent.click(swatch('Blue 6'))
    expect(onChange.mock.calls).toEqual([['rgba(41, 98, 255, 0.4)']])
    expect(swatch('Blue 6').getAttribute('aria-pressed')).toBe('true')
    expect(screen.getByText('40%')).toBeTruthy()
    fireEvent.keyDown(screen.getByRole('slider', { name: 'Opacity' }), { key: 'End' })
    expect(value()).toBe('#2962ff')
  })

  it('sends opaque colours only when opacity is not allowed', () => {
    render(<Button initial="rgba(242, 54, 69, 0.4)" />)
    fireEvent.click(screen.getByRole('button', { name: 'Line color' }))
    expect(screen.queryByRole('slider', { name: 'Opacity' })).toBeNull()
    fireEvent.click(swatch('Green 5'))
    expect(value()).toBe('#4caf50')
  })

  it('closes when pressed again or disabled, and keeps one picker open in the window', () => {
    const { rerender } = render(
      <>
        <Button initial="#000000" />
        <div className="kvw-shell">
          <ColorButton label="Fill" value="#ffffff" onChange={() => {}} />
        </div>
      </>,
    )
    const button = screen.getByRole('button', { name: 'Line color' })
    fireEvent.click(button)
    expect(picker()).not.toBeNull()
    fireEvent.click(button)
    expect(picker()).toBeNull()
    fireEvent.click(button)
    fireEvent.click(screen.getByRole('button', { name: 'Fill' }))
    expect(picker()).toBeNull()
    expect(screen.getByRole('dialog', { name: 'Color: Fill' })).toBeTruthy()
    fireEvent.click(screen.getByRole('button', { name: 'Fill' }))
    fireEvent.click(button)
    rerender(
      <>
        <Button initial="#000000" disabled />
      </>,
    )
    expect(picker()).toBeNull()
  })
})

describe('the palette', () => {
  it.each([
    ['ArrowRight', 0, false, 1],
    ['ArrowRight', 0, true, 0],
    ['ArrowLeft', 0, true, 1],
    ['ArrowLeft', 0, false, 0],
    ['ArrowRight', 79, false, 79],
    ['ArrowRight', 9, false, 10],
    ['ArrowDown', 5, false, 15],
    ['ArrowDown', 75, false, 75],
    ['ArrowUp', 5, false, 5],
    ['ArrowUp', 56, true, 46],
    ['Home', 56, false, 50],
    ['End', 56, false, 59],
    ['Enter', 56, false, null],
  ] as const)('%s from %i (rtl %s) goes to %s', (key, from, rtl, expected) => {
    expect(paletteKeyTarget(key, from, rtl)).toBe(expected)
  })

  it('keeps one swatch tabbable and shows the focused one in the caption', () => {
    render(<Button initial="#2962ff" />)
    fireEvent.click(screen.getByRole('button', { name: 'Line color' }))
    const tabbable = [...document.querySelectorAll<HTMLButtonElement>('.kvw-cp-palette button')].filter((b) => b.tabIndex === 0)
    expect(tabbable).toEqual([swatch('Blue 6')])
    act(() => swatch('Blue 6').focus())
    fireEvent.keyDown(swatch('Blue 6'), { key: 'ArrowUp' })
    expect(document.activeElement).toBe(swatch('Blue 5'))
    expect(document.querySelector('.kvw-cp-caption')!.textContent).toBe('Blue 5 · #1976d2')
  })
})

describe('custom colours and the editor', () => {
  function Picker({ store, alpha = true, initial = '#ff0000' }: { store: CustomColorStore; alpha?: boolean; initial?: string }) {
    const [owner, setOwner] = useState<HTMLButtonElement | null>(null)
    const [value, setValue] = useState(initial)
    const [open, setOpen] = useState(true)
    return (
      <div className="kvw-shell">
        <button ref={setOwner}>Owner</button>
        {open && owner && (
          <ColorPicker
            label="Line"
            anchor={{ left: 0, top: 0, width: 800, limit: 600 }}
            owner={owner}
            value={value}
            alpha={alpha}
            store={store}
            onChange={setValue}
            onClose={() => setOpen(false)}
          />
        )}
        <output data-testid="value">{value}</output>
      </div>
    )
  }
  const plus = () => screen.getByRole('button', { name: 'Add custom color' })
  const add = () => screen.getByRole('button', { name: 'Add' })

  it('adds a colour from the HEX field, applies it and lists it', () => {
    const store = createCustomColorStore(memoryStorage())
    render(<Picker store={store} />)
    expect(screen.getByText('No custom colors yet')).toBeTruthy()
    fireEvent.click(plus())
    const hex = screen.getByRole('textbox', { name: 'HEX' })
    const rgba = screen.getByRole('textbox', { name: 'RGBA' })
    expect([(hex as HTMLInputElement).value, (rgba as HTMLInputElement).value]).toEqual(['#ff0000', '255, 0, 0, 1'])
    // Stricter than the parser: three digits are refused.
    fireEvent.change(hex, { target: { value: '#abc' } })
    expect(screen.getByRole('alert').textContent).toBe('Not a valid color')
    expect(hex.getAttribute('aria-invalid')).toBe('true')
    expect((add() as HTMLButtonElement).disabled).toBe(true)
    fireEvent.change(hex, { target: { value: '12345680' } })
    expect((rgba as HTMLInputElement).value).toBe('18, 52, 86, 0.5')
    expect(screen.queryByRole('alert')).toBeNull()
    fireEvent.click(add())
    expect(store.get()).toEqual(['#12345680'])
    expect(value()).toBe('rgba(18, 52, 86, 0.502)')
    expect(screen.queryByRole('textbox', { name: 'HEX' })).toBeNull()
    expect(document.activeElement).toBe(plus())
    const custom = screen.getByRole('button', { name: 'rgba(18, 52, 86, 0.502)' })
    expect(custom.getAttribute('aria-pressed')).toBe('true')
    fireEvent.click(screen.getByRole('button', { name: 'Remove rgba(18, 52, 86, 0.502)' }))
    expect(store.get()).toEqual([])
  })

  it('reads RGBA, keeps the hue for a grey and moves both fields with the area', () => {
    render(<Picker store={createCustomColorStore(memoryStorage())} initial="#00ff00" />)
    fireEvent.click(plus())
    const hue = screen.getByRole('slider', { name: 'Hue' })
    expect(hue.getAttribute('aria-valuetext')).toBe('120°')
    fireEvent.change(screen.getByRole('textbox', { name: 'RGBA' }), { target: { value: 'rgb(128, 128, 128)' } })
    expect((screen.getByRole('textbox', { name: 'HEX' }) as HTMLInputElement).value).toBe('#808080')
    expect(hue.getAttribute('aria-valuetext')).toBe('120°')
    const area = screen.getByRole('slider', { name: 'Saturation and brightness' })
    expect(area.getAttribute('aria-valuetext')).toBe('0% / 50%')
    fireEvent.keyDown(area, { key: 'ArrowRight', shiftKey: true })
    expect(area.getAttribute('aria-valuetext')).toBe('10% / 50%')
    expect((screen.getByRole('textbox', { name: 'HEX' }) as HTMLInputElement).value).toBe('#738073')
    fireEvent.change(screen.getByRole('textbox', { name: 'RGBA' }), { target: { value: '300, 0, 0' } })
    expect(screen.getByRole('alert').textContent).toBe('Not a valid color')
  })

  it('closes only the editor on Escape, then restores and closes the picker on the next', () => {
    render(<Picker store={createCustomColorStore(memoryStorage())} />)
    fireEvent.click(swatch('Teal 5'))
    fireEvent.click(plus())
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'HEX' }), { key: 'Escape' })
    expect(screen.queryByRole('textbox', { name: 'HEX' })).toBeNull()
    expect(document.activeElement).toBe(plus())
    expect(screen.getByRole('dialog')).toBeTruthy()
    expect(value()).toBe('#089981')
    fireEvent.keyDown(plus(), { key: 'Escape' })
    expect(screen.queryByRole('dialog')).toBeNull()
    expect(value()).toBe('#ff0000')
  })

  it('stops adding at 50, and says so', () => {
    const storage = memoryStorage({
      'kestrelvane.trading.customColors': JSON.stringify({
        version: 1,
        colors: Array.from({ length: 50 }, (_, i) => '#0000' + i.toString(16).padStart(2, '0')),
      }),
    })
    render(<Picker store={createCustomColorStore(storage)} />)
    expect(plus().title).toBe('Up to 50 custom colors')
    fireEvent.click(plus())
    expect((add() as HTMLButtonElement).disabled).toBe(true)
    expect(screen.getByText('Up to 50 custom colors')).toBeTruthy()
  })
})

describe('bar and area keys', () => {
  it.each([
    ['ArrowRight', false, 0.5, 0.51],
    ['ArrowUp', true, 0.5, 0.6],
    ['ArrowLeft', false, 0.005, 0],
    ['ArrowDown', true, 0.95, 0.85],
    ['PageUp', false, 0.95, 1],
    ['PageDown', false, 0.33, 0.23],
    ['Home', false, 0.7, 0],
    ['End', false, 0.2, 1],
    ['ArrowRight', false, 0.29, 0.3],
    ['Tab', false, 0.5, null],
  ] as const)('%s (shift %s) from %s gives %s', (key, shift, from, expected) => {
    expect(barKeyValue(key, shift, from)).toBe(expected)
  })

  it('moves saturation across and brightness up in hundredths, tenths with Shift', () => {
    expect(areaKeyValue('ArrowRight', false, { s: 0.5, v: 0.5 })).toEqual({ s: 0.51, v: 0.5 })
    expect(areaKeyValue('ArrowDown', true, { s: 0.5, v: 0.05 })).toEqual({ s: 0.5, v: 0 })
    expect(areaKeyValue('Home', false, { s: 0.5, v: 0.5 })).toBeNull()
    expect(areaValueText({ s: 0.256, v: 1 })).toBe('26% / 100%')
  })
})
