import { act, cleanup, render, screen } from '@testing-library/react'
import { createStore, useStore } from './store'

afterEach(cleanup)

describe('store', () => {
  it('builds its first value on first use and tells listeners only of real changes', () => {
    const build = vi.fn(() => ({ n: 1 }))
    const store = createStore(build)
    expect(build).not.toHaveBeenCalled()
    const listener = vi.fn()
    const stop = store.subscribe(listener)
    const first = store.get()
    expect(store.get()).toBe(first)
    expect(build).toHaveBeenCalledTimes(1)
    store.set(first)
    expect(listener).not.toHaveBeenCalled()
    store.update((v) => ({ n: v.n + 1 }))
    expect(store.get()).toEqual({ n: 2 })
    expect(listener).toHaveBeenCalledTimes(1)
    stop()
    store.set({ n: 3 })
    expect(listener).toHaveBeenCalledTimes(1)
  })

  it('re-renders readers on change', () => {
    const store = createStore(() => 'a')
    function Reader() {
      return <span>{useStore(store)}</span>
    }
    render(<Reader />)
    act(() => store.set('b'))
    expect(screen.getByText('b')).toBeTruthy()
  })
})
