import { fireEvent, render, screen } from '@testing-library/react'
import { useRef, useState } from 'react'
import { describe, expect, it, vi } from 'vitest'
import { DEFAULT_FAVORITE_TIMEFRAMES, timeframeOf } from '../../chart-engine/index'
import { WORKSPACE_TEXT } from '../text/workspaceText'
import { TimeframeBar } from './TimeframeBar'
import { TimeframeMenu } from './TimeframeMenu'
import { barItems, toggleFavorite } from './timeframeModel'

/** The bar and the menu of one workspace, as the page wires them. */
function Harness({ onSelect }: { onSelect?: (iv: string) => void }) {
  const [tf, setTf] = useState('1h')
  const [favorites, setFavorites] = useState<ReadonlySet<string>>(new Set(DEFAULT_FAVORITE_TIMEFRAMES))
  const [open, setOpen] = useState(false)
  const section = useRef<HTMLElement | null>(null)
  const handle = useRef<HTMLButtonElement | null>(null)
  const select = (iv: string) => {
    onSelect?.(iv)
    setTf(iv)
  }
  return (
    <section ref={section} className="kvw-shell">
      <TimeframeBar text={WORKSPACE_TEXT.en} items={barItems(favorites, tf)} current={timeframeOf(tf)} onSelect={select} onOpenMenu={setOpen} menuOpen={open} handleRef={handle} />
      <TimeframeMenu
        text={WORKSPACE_TEXT.en}
        open={open}
        current={timeframeOf(tf)}
        favorites={favorites}
        onSelect={select}
        onToggleFavorite={(iv) => setFavorites((f) => toggleFavorite(f, iv))}
        onClose={() => setOpen(false)}
        section={section}
        handle={handle}
      />
      <button>Outside</button>
    </section>
  )
}

const bar = () => screen.getByRole('radiogroup', { name: 'Timeframe' })
const items = () => [...bar().querySelectorAll('[role="radio"]')].map((b) => b.textContent)
const checked = () => bar().querySelector('[aria-checked="true"]') as HTMLElement

describe('the timeframe bar', () => {
  it('roves with the arrow keys, wrapping at both ends, with the current item the only tab stop', () => {
    render(<Harness />)
    expect(items()).toEqual(['1m', '5m', '15m', '1H', '4H', '1D'])
    const first = screen.getByRole('radio', { name: '1 minute' })
    fireEvent.click(first)
    expect(checked().textContent).toBe('1m')
    fireEvent.keyDown(first, { key: 'ArrowLeft' })
    expect(checked().textContent).toBe('1D')
    expect(document.activeElement).toBe(checked())
    fireEvent.keyDown(checked(), { key: 'ArrowDown' })
    expect(checked().textContent).toBe('1m')
    expect([...bar().querySelectorAll('[tabindex="0"]')]).toEqual([checked()])
  })

  it('keeps a timeframe chosen from the menu on the bar until another is chosen, and opens the menu on double-click', () => {
    render(<Harness />)
    const four = screen.getByRole('radio', { name: '4 hours' })
    fireEvent.click(four)
    fireEvent.doubleClick(four)
    const menu = screen.getByRole('menu', { name: 'All timeframes' })
    expect(document.activeElement?.textContent).toContain('4 hours')
    fireEvent.click(screen.getByRole('menuitemradio', { name: /^2 hours/ }))
    expect(screen.queryByRole('menu', { name: 'All timeframes' })).toBeNull()
    expect(menu.isConnected).toBe(false)
    expect(items()).toEqual(['1m', '5m', '15m', '1H', '2H', '4H', '1D'])
    fireEvent.click(screen.getByRole('radio', { name: '1 day' }))
    expect(items()).toEqual(['1m', '5m', '15m', '1H', '4H', '1D'])
  })

  it('stars in the menu without closing it, moves between items and stars by keys, and Escape returns to the handle', () => {
    const onSelect = vi.fn()
    render(<Harness onSelect={onSelect} />)
    const handle = screen.getByRole('button', { name: 'All timeframes' })
    fireEvent.click(handle)
    expect(handle.getAttribute('aria-expanded')).toBe('true')
    const item = document.activeElement as HTMLElement
    expect(item.getAttribute('aria-checked')).toBe('true')
    fireEvent.keyDown(item, { key: 'ArrowRight' })
    const star = document.activeElement as HTMLElement
    expect(star.getAttribute('aria-label')).toBe('Remove from favorites: 1 hour')
    fireEvent.click(star)
    expect(screen.getByRole('menuitemcheckbox', { name: 'Add to favorites: 1 hour' }).getAttribute('aria-checked')).toBe('false')
    // The current timeframe stays on the bar without its star.
    expect(items()).toContain('1H')
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' })
    expect(document.activeElement?.textContent).toContain('2 hours')
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowLeft' })
    expect(document.activeElement?.textContent).toContain('2 hours')
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' })
    expect(screen.queryByRole('menu')).toBeNull()
    expect(document.activeElement).toBe(handle)
    expect(onSelect).not.toHaveBeenCalled()
  })

  it('closes on a press outside the menu and its handle', () => {
    render(<Harness />)
    fireEvent.click(screen.getByRole('button', { name: 'All timeframes' }))
    fireEvent.pointerDown(screen.getByRole('button', { name: 'Outside' }))
    expect(screen.queryByRole('menu')).toBeNull()
  })
})
