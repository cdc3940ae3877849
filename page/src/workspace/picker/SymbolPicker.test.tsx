import { act, fireEvent, render, screen } from '@testing-library/react'
import { useState } from 'react'
import { describe, expect, it, vi } from 'vitest'
import { WORKSPACE_TEXT } from '../text/workspaceText'
import { PICKER_CLOSE_MS, SymbolPicker } from './SymbolPicker'
import { symbolRows, NO_QUOTES } from './symbolModel'

const rows = symbolRows(
  [
    { name: 'EURUSD', description: 'Euro vs US Dollar', digits: 5 },
    { name: 'XAUUSD', description: 'Gold vs US Dollar', digits: 2 },
    { name: 'BTCUSD', description: 'Bitcoin vs US Dollar', digits: 2 },
  ],
  NO_QUOTES,
  true,
  (n) => (n === 'EURUSD' ? { bid: 1.08542, ask: 1.08551 } : null),
)

function Harness({ onPick, onClose }: { onPick: (n: string) => void; onClose: () => void }) {
  const [owner, setOwner] = useState<HTMLButtonElement | null>(null)
  const [favorites, setFavorites] = useState<string[]>([])
  return (
    <div className="kvw-shell">
      <button ref={setOwner}>Symbol button</button>
      {owner ? (
        <SymbolPicker
          text={WORKSPACE_TEXT.en}
          anchor={{ left: 0, top: 40, width: 800, limit: 600 }}
          owner={owner}
          rows={rows}
          current="EURUSD"
          description="Euro vs US Dollar"
          favorites={favorites}
          onToggleFavorite={(n) => setFavorites((f) => (f.includes(n) ? f.filter((x) => x !== n) : [...f, n]))}
          onPick={onPick}
          onClose={onClose}
        />
      ) : null}
    </div>
  )
}

const search = () => screen.getByRole('searchbox', { name: 'Search symbol or description' })
const rowButton = (name: string) => screen.getAllByRole('menuitemradio').find((b) => b.querySelector('.kvw-picker-name')?.textContent === name)!

describe('the symbol picker', () => {
  it('opens with the search focused, the favourites hint and every row with its tags', () => {
    render(<Harness onPick={vi.fn()} onClose={vi.fn()} />)
    expect(document.activeElement).toBe(search())
    expect(screen.getByText('No favorite symbols yet. Click the star on a symbol to add it.')).toBeTruthy()
    expect(screen.getByText('3 symbols')).toBeTruthy()
    const eur = rowButton('EURUSD')
    expect(eur.getAttribute('aria-checked')).toBe('true')
    expect(eur.title).toBe('EURUSD · Euro vs US Dollar')
    expect([...eur.querySelectorAll('.kvw-picker-tag')].map((t) => t.textContent)).toEqual(['Sample', '5 digits', 'Current'])
    expect(eur.querySelector('.kvw-picker-quote')?.textContent).toBe('1.08542 / 1.08551')
    expect([...rowButton('XAUUSD').querySelectorAll('.kvw-picker-tag')].map((t) => t.textContent)).toEqual(['Unknown', '2 digits'])
  })

  it('stars without picking; the starred row replaces the hint', () => {
    const onPick = vi.fn()
    render(<Harness onPick={onPick} onClose={vi.fn()} />)
    fireEvent.click(screen.getByRole('button', { name: 'Add XAUUSD to favorites' }))
    expect(onPick).not.toHaveBeenCalled()
    expect(screen.queryByText(/No favorite symbols yet/)).toBeNull()
    const stars = screen.getAllByRole('button', { name: 'Remove XAUUSD from favorites' })
    expect(stars.map((b) => b.getAttribute('aria-pressed'))).toEqual(['true', 'true'])
    // Listed in both sections, counted once.
    expect(screen.getAllByRole('menuitemradio')).toHaveLength(4)
    expect(screen.getByText('3 symbols')).toBeTruthy()
  })

  it('clears a query with Escape before anything closes, and picks the first row with Enter unless composing', () => {
    const onPick = vi.fn()
    const onClose = vi.fn()
    render(<Harness onPick={onPick} onClose={onClose} />)
    fireEvent.change(search(), { target: { value: 'gold' } })
    expect(screen.getByRole('button', { name: 'Clear search' })).toBeTruthy()
    fireEvent.keyDown(search(), { key: 'Enter', isComposing: true })
    expect(onPick).not.toHaveBeenCalled()
    fireEvent.keyDown(search(), { key: 'Enter' })
    expect(onPick).toHaveBeenCalledWith('XAUUSD')
    fireEvent.keyDown(search(), { key: 'Escape' })
    expect((search() as HTMLInputElement).value).toBe('')
    expect(onClose).not.toHaveBeenCalled()
    fireEvent.change(search(), { target: { value: 'zzz' } })
    expect(screen.getByText('No symbol matches "zzz".')).toBeTruthy()
  })

  it('moves through the rows with the keys and goes back to the search from the first row', () => {
    render(<Harness onPick={vi.fn()} onClose={vi.fn()} />)
    fireEvent.keyDown(search(), { key: 'ArrowDown' })
    expect(document.activeElement).toBe(rowButton('EURUSD'))
    fireEvent.keyDown(document.activeElement!, { key: 'End' })
    expect(document.activeElement).toBe(rowButton('BTCUSD'))
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' })
    expect(document.activeElement).toBe(rowButton('BTCUSD'))
    fireEvent.keyDown(document.activeElement!, { key: 'Home' })
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' })
    expect(document.activeElement).toBe(search())
  })

  it('plays its closing for 140 ms, ignores further close requests, and the close button returns focus', () => {
    vi.useFakeTimers()
    try {
      const onClose = vi.fn()
      render(<Harness onPick={vi.fn()} onClose={onClose} />)
      fireEvent.click(screen.getByRole('button', { name: 'Close' }))
      expect(document.activeElement?.textContent).toBe('Symbol button')
      expect(screen.getByRole('dialog', { name: 'Choose a symbol' }).className).toContain('is-closing')
      fireEvent.keyDown(search(), { key: 'Escape' })
      act(() => vi.advanceTimersByTime(PICKER_CLOSE_MS))
      expect(onClose).toHaveBeenCalledTimes(1)
    } finally {
      vi.useRealTimers()
    }
  })
})
