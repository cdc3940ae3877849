import { act, cleanup, fireEvent, render, screen } from '@testing-library/react'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { TemplateRow } from './TemplateRow'
import { stableJson } from './stableJson'

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})

function row(onDelete: () => boolean, inUse = false) {
  render(<TemplateRow name="Swing" inUse={inUse} onApply={vi.fn()} onRename={vi.fn()} onDelete={onDelete} />)
  return screen.getByRole('button', { name: 'Remove template: Swing' })
}

const state = () => document.querySelector('.kvw-template-row')!.getAttribute('data-state')

describe('template row', () => {
  it('names its buttons and marks the template in use', () => {
    row(() => true, true)
    const apply = screen.getByRole('menuitem')
    expect([apply.getAttribute('title'), apply.textContent]).toEqual(['Swing · In use', 'SwingIn use'])
    expect(screen.getByRole('button', { name: 'Rename Swing' })).toBeTruthy()
    expect(screen.getByRole('button', { name: 'Remove template: Swing' }).getAttribute('title')).toBe('Hold 1 second to delete')
  })

  it('keeps the template when the delete is released after 0.9 s', () => {
    vi.useFakeTimers()
    const onDelete = vi.fn(() => true)
    const bin = row(onDelete)
    fireEvent.pointerDown(bin, { button: 0, isPrimary: true })
    expect(state()).toBe('holding')
    act(() => vi.advanceTimersByTime(900))
    fireEvent.pointerUp(bin)
    act(() => vi.advanceTimersByTime(2000))
    expect([state(), onDelete.mock.calls.length]).toEqual(['idle', 0])
  })

  it('fades after 1 s of holding, deletes 200 ms later, and comes back when the delete fails', () => {
    vi.useFakeTimers()
    const onDelete = vi.fn(() => false)
    const bin = row(onDelete)
    fireEvent.keyDown(bin, { key: 'Enter' })
    act(() => vi.advanceTimersByTime(1000))
    expect(state()).toBe('gone')
    expect((screen.getByRole('menuitem') as HTMLButtonElement).disabled).toBe(true)
    act(() => vi.advanceTimersByTime(199))
    expect(onDelete).not.toHaveBeenCalled()
    act(() => vi.advanceTimersByTime(1))
    expect([onDelete.mock.calls.length, state()]).toEqual([1, 'idle'])
  })
})

describe('stableJson', () => {
  it('compares objects whatever their key order, keeping a __proto__ key a key', () => {
    expect(stableJson({ b: 1, a: { d: [{ y: 1, x: 2 }], c: null } })).toBe('{"a":{"c":null,"d":[{"x":2,"y":1}]},"b":1}')
    expect(stableJson(JSON.parse('{"__proto__":{"z":1},"a":1}'))).toBe('{"__proto__":{"z":1},"a":1}')
  })
})
