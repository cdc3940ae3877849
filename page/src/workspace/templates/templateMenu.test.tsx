import { act, cleanup, fireEvent, render, screen } from '@testing-library/react'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { TemplateMenu, aboutPlacement, type TemplateMenuProps, type TemplateMenuTexts } from './TemplateMenu'

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})

const texts: TemplateMenuTexts = {
  button: 'Template',
  title: 'Templates',
  empty: 'No templates yet.',
  saveAs: 'Save as template…',
  saveDefault: 'Save as default',
  reset: 'Reset',
  about: { label: 'About templates', note: 'Account, login and orders are never saved.' },
  renameTitle: (n) => 'Rename ' + n,
  placeholder: 'Template name',
  cancel: 'Cancel',
  save: 'Save',
  enterName: 'Enter a name',
}

function menu(extra: Partial<TemplateMenuProps> = {}) {
  const props: TemplateMenuProps = {
    variant: 'footer',
    texts,
    rows: [
      { name: 'Swing', inUse: true },
      { name: 'Scalp', inUse: false },
    ],
    onApply: vi.fn(),
    onSave: vi.fn(() => null),
    onRename: vi.fn(() => null),
    onDelete: vi.fn(() => null),
    onReset: vi.fn(),
    ...extra,
  }
  render(
    <div className="kvw-shell">
      <TemplateMenu {...props} />
    </div>,
  )
  fireEvent.click(screen.getByRole('button', { name: 'Template' }))
  return props
}

describe('template menu', () => {
  it('opens through onOpen, applies a row and closes', () => {
    const onOpen = vi.fn()
    const props = menu({ onOpen })
    expect(onOpen).toHaveBeenCalledTimes(1)
    expect(screen.getByRole('menuitem', { name: /Swing/ }).getAttribute('title')).toBe('Swing · In use')
    fireEvent.click(screen.getByRole('menuitem', { name: /Scalp/ }))
    expect(props.onApply).toHaveBeenCalledWith('Scalp')
    expect(screen.queryByRole('menu')).toBeNull()
  })

  it('shows the empty text and disables apply and reset while locked', () => {
    menu({ rows: [], locked: true })
    expect(screen.getByText('No templates yet.')).toBeTruthy()
    expect((screen.getByRole('menuitem', { name: 'Reset' }) as HTMLButtonElement).disabled).toBe(true)
    cleanup()
    menu({ locked: true })
    expect((screen.getByRole('menuitem', { name: /Swing/ }) as HTMLButtonElement).disabled).toBe(true)
  })

  it('keeps a refused "Save as default" open with its text, and closes on success', () => {
    const refuse = vi.fn(() => 'Could not save the template on this device.')
    menu({ onSaveDefault: refuse })
    fireEvent.click(screen.getByRole('menuitem', { name: 'Save as default' }))
    expect(screen.getByRole('alert').textContent).toBe('Could not save the template on this device.')
    cleanup()
    menu({ onSaveDefault: () => null })
    fireEvent.click(screen.getByRole('menuitem', { name: 'Save as default' }))
    expect(screen.queryByRole('menu')).toBeNull()
  })

  it('shows a failed delete in the menu and brings the row back', () => {
    vi.useFakeTimers()
    menu({ onDelete: () => 'Could not delete' })
    const bin = screen.getByRole('button', { name: 'Remove template: Scalp' })
    fireEvent.keyDown(bin, { key: 'Enter' })
    act(() => vi.advanceTimersByTime(1200))
    expect(screen.getByRole('alert').textContent).toBe('Could not delete')
    expect(screen.getByRole('menuitem', { name: /Scalp/ })).toBeTruthy()
  })

  it('saves from the prompt, keeping it open with an error text', () => {
    const onSave = vi.fn((name: string) => (name === 'Taken' ? 'This name is already used' : null))
    menu({ onSave })
    fireEvent.click(screen.getByRole('menuitem', { name: 'Save as template…' }))
    const field = screen.getByPlaceholderText('Template name')
    fireEvent.change(field, { target: { value: '  Taken ' } })
    fireEvent.submit(field.closest('form')!)
    expect(onSave).toHaveBeenCalledWith('Taken')
    expect(screen.getByRole('alert').textContent).toBe('This name is already used')
    fireEvent.change(field, { target: { value: 'Fresh' } })
    fireEvent.submit(field.closest('form')!)
    expect(screen.queryByPlaceholderText('Template name')).toBeNull()
  })

  it('leaves for its button on Tab from the last button and Shift+Tab from the first', () => {
    menu()
    const buttons = [...screen.getByRole('menu').querySelectorAll('button')].filter((b) => !b.disabled)
    fireEvent.keyDown(buttons[buttons.length - 1]!, { key: 'Tab' })
    expect(screen.queryByRole('menu')).toBeNull()
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Template' }))
    fireEvent.click(screen.getByRole('button', { name: 'Template' }))
    const first = screen.getByRole('menu').querySelector('button')!
    fireEvent.keyDown(first, { key: 'Tab' })
    expect(screen.getByRole('menu')).toBeTruthy()
    fireEvent.keyDown(first, { key: 'Tab', shiftKey: true })
    expect(screen.queryByRole('menu')).toBeNull()
  })

  it('places the note 10 px right of the menu, else left, kept clear of the bottom', () => {
    const box = (left: number, top: number, width: number, height: number) => new DOMRect(left, top, width, height)
    const host = box(0, 0, 1000, 600)
    expect(aboutPlacement(box(100, 100, 260, 300), box(100, 300, 260, 30), host)).toEqual({ left: 370, top: 288 })
    expect(aboutPlacement(box(700, 100, 260, 300), box(700, 560, 260, 30), host)).toEqual({ left: 410, top: 420 })
  })
})
