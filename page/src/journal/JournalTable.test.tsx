import { cleanup, render } from '@testing-library/react'
import { ALL_ROWS_UP_TO, JournalTable, ROW_PX } from './JournalTable'

afterEach(cleanup)

const rowsOf = (n: number) => Array.from({ length: n }, (_, i) => <li key={i} className="kvd-j-trade-row" />)

describe('journal table rows', () => {
  // jsdom's list sits at the window's top, in a window 768 px high.
  it.each([
    [0, 0],
    [ALL_ROWS_UP_TO, ALL_ROWS_UP_TO],
    [5000, Math.ceil(768 / ROW_PX) + 12],
  ])('of %i trades puts %i in the document and keeps the rest as room of their height', (count, shown) => {
    const { container } = render(<JournalTable>{rowsOf(count)}</JournalTable>)
    const list = container.querySelector<HTMLElement>('.kvd-j-rows')!
    expect(list.querySelectorAll('.kvd-j-trade-row')).toHaveLength(shown)
    expect(parseFloat(list.style.paddingBottom || '0')).toBe((count - shown) * ROW_PX)
  })
})
