import { dayMove } from './dayMove'

it.each([
  ['up from the open', 101, 100, 1],
  ['down from the open', 99, 100, -1],
  ['a day open of 0', 1.2, 0, 0],
  ['no day open', 1.2, null, 0],
])('dayMove: %s', (_name, bid, open, move) => {
  expect(dayMove(bid, open)).toBeCloseTo(move, 9)
})
