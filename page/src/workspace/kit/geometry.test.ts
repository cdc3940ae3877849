import {
  anchorBelow,
  centredAnchor,
  dragTracker,
  placePopover,
  placementMoved,
  pointAnchor,
  popoverDragBounds,
  type PlacementInput,
} from './geometry'
import { cssSafeId, inTree, isDragHandle } from './dom'

const anchor = { left: 100, top: 60, above: 30, width: 800, limit: 500 }

describe('popover placement', () => {
  const cases: [string, PlacementInput, { left: number; top: number; above: boolean }][] = [
    ['below its anchor, with the gap', { anchor, size: { width: 200, height: 150 }, gap: 4 }, { left: 100, top: 64, above: false }],
    ['flipped above when it would cross the limit', { anchor: { ...anchor, top: 400, above: 370 }, size: { width: 200, height: 150 } }, { left: 100, top: 216, above: true }],
    ['kept below and clamped when there is nothing to go above', { anchor: { left: 100, top: 400, width: 800, limit: 500 }, size: { width: 200, height: 150 } }, { left: 100, top: 346, above: false }],
    ['pushed left to stay 4 px inside the right edge', { anchor: { ...anchor, left: 700 }, size: { width: 200, height: 100 } }, { left: 596, top: 60, above: false }],
    ['kept 4 px inside the left edge', { anchor: { ...anchor, left: -20 }, size: { width: 200, height: 100 } }, { left: 4, top: 60, above: false }],
    ['beside a row, to its right', { anchor, size: { width: 180, height: 120 }, beside: { row: { left: 100, top: 200, width: 200, height: 30 }, shell: { width: 800, height: 500 } } }, { left: 302, top: 195, above: false }],
    ['beside a row, to its left near the right edge', { anchor, size: { width: 180, height: 120 }, beside: { row: { left: 560, top: 200, width: 200, height: 30 }, shell: { width: 800, height: 500 } } }, { left: 378, top: 195, above: false }],
    ['beside a row near the bottom, raised inside', { anchor, size: { width: 180, height: 120 }, beside: { row: { left: 100, top: 440, width: 200, height: 30 }, shell: { width: 800, height: 500 } } }, { left: 302, top: 376, above: false }],
    ['centred', { anchor, size: { width: 340, height: 200 }, center: true }, { left: 230, top: 150, above: false }],
    ['centred but never closer than 8 px', { anchor: { ...anchor, width: 300, limit: 200 }, size: { width: 340, height: 300 }, center: true }, { left: 8, top: 8, above: false }],
    ['where it was dragged', { anchor, size: { width: 200, height: 100 }, dragged: { at: { x: 300, y: 120 }, bounds: { minX: 8, maxX: 592, minY: 48, maxY: 392 } } }, { left: 300, top: 120, above: false }],
    ['dragged, clamped again after the shell shrank', { anchor, size: { width: 200, height: 100 }, dragged: { at: { x: 580, y: 380 }, bounds: { minX: 8, maxX: 392, minY: 48, maxY: 192 } } }, { left: 392, top: 192, above: false }],
  ]
  it.each(cases)('%s', (_, input, expected) => {
    const p = placePopover(input)
    expect({ left: p.left, top: p.top, above: p.above }).toEqual(expected)
  })

  it('limits the height to the shell less 16 px, never below 160', () => {
    expect(placePopover({ anchor, size: { width: 10, height: 10 } }).maxHeight).toBe(484)
    expect(placePopover({ anchor: { ...anchor, limit: 100 }, size: { width: 10, height: 10 } }).maxHeight).toBe(160)
  })

  it('applies a new placement only when it moved half a pixel or more', () => {
    expect(placementMoved(null, { left: 1, top: 1 })).toBe(true)
    expect(placementMoved({ left: 10, top: 10 }, { left: 10.49, top: 9.6 })).toBe(false)
    expect(placementMoved({ left: 10, top: 10 }, { left: 10, top: 10.5 })).toBe(true)
  })
})

function rectOf(left: number, top: number, width: number, height: number): DOMRect {
  return { left, top, width, height, right: left + width, bottom: top + height, x: left, y: top, toJSON: () => ({}) } as DOMRect
}

function placed(el: Element, r: DOMRect) {
  el.getBoundingClientRect = () => r
  return el
}

describe('anchors', () => {
  it('hangs below an element, remembering its top for going above', () => {
    const host = placed(document.createElement('div'), rectOf(50, 20, 900, 600))
    const button = placed(document.createElement('button'), rectOf(52, 70, 80, 30))
    expect(anchorBelow(host, button, 'below')).toEqual({ left: 4, top: 84, above: 50, width: 900, limit: 600 })
    placed(button, rectOf(300, 70, 80, 30))
    expect(anchorBelow(host, button, 'below').left).toBe(250)
  })

  it('opens a flyout beside the tool rail that holds the element', () => {
    const host = placed(document.createElement('div'), rectOf(0, 0, 900, 600))
    const rail = placed(document.createElement('div'), rectOf(0, 40, 44, 500))
    rail.setAttribute('data-kvw-rail', '')
    const button = placed(document.createElement('button'), rectOf(4, 42, 36, 36))
    rail.append(button)
    expect(anchorBelow(host, button, 'flyout')).toEqual({ left: 54, top: 36, width: 900, limit: 600 })
    placed(button, rectOf(4, 2, 36, 36))
    expect(anchorBelow(host, button, 'flyout').top).toBe(8)
  })

  it('puts a context menu at the pointer, 8 px inside, 8 for a value that is not a number', () => {
    const shell = { left: 100, top: 50, width: 600, height: 400 }
    expect(pointAnchor(shell, 400, 300)).toEqual({ left: 300, top: 250, above: 250, width: 600, limit: 400 })
    expect(pointAnchor(shell, 99, 1000)).toMatchObject({ left: 8, top: 392 })
    expect(pointAnchor(shell, Number.NaN, Number.POSITIVE_INFINITY)).toMatchObject({ left: 8, top: 8 })
  })

  it('centres a dialog of 340 px (or the given width) 88 px from the top', () => {
    expect(centredAnchor({ width: 1000, height: 700 })).toEqual({ left: 330, top: 88, width: 1000, limit: 700 })
    expect(centredAnchor({ width: 300, height: 700 }, 200).left).toBe(50)
    expect(centredAnchor({ width: 300, height: 700 }).left).toBe(8)
  })
})

describe('dragging', () => {
  it('keeps a dragged popover 8 px inside and below the tab strip', () => {
    expect(popoverDragBounds({ width: 800, height: 600 }, { width: 300, height: 200 }, null)).toEqual({ minX: 8, maxX: 492, minY: 8, maxY: 392 })
    expect(popoverDragBounds({ width: 800, height: 600 }, { width: 300, height: 200 }, 40).minY).toBe(40)
    expect(popoverDragBounds({ width: 800, height: 600 }, { width: 300, height: 200 }, -30).minY).toBe(8)
    // Larger than its parent: pinned at the top left.
    expect(popoverDragBounds({ width: 200, height: 100 }, { width: 300, height: 200 }, null)).toEqual({ minX: 8, maxX: 8, minY: 8, maxY: 8 })
  })

  it('moves nothing until the pointer is 3 px away, then follows it within the bounds', () => {
    const t = dragTracker({ x: 100, y: 100 }, { x: 50, y: 60 }, { minX: 8, maxX: 400, minY: 40, maxY: 300 })
    expect(t.move(102, 102)).toBeNull()
    expect(t.moved).toBe(false)
    expect(t.move(103, 100)).toEqual({ x: 53, y: 60 })
    // Once moving, small movements count.
    expect(t.move(101, 100)).toEqual({ x: 51, y: 60 })
    expect(t.move(-500, 0)).toEqual({ x: 8, y: 40 })
  })
})

describe('tree and handles', () => {
  const dom = (html: string) => {
    const root = document.createElement('div')
    root.innerHTML = html
    document.body.append(root)
    return root
  }
  afterEach(() => (document.body.innerHTML = ''))

  it('counts everything marked with the tree or opened from it as inside', () => {
    const root = dom(`
      <div data-kvw-tree="a"><span id="in"></span></div>
      <div data-kvw-tree="b" data-kvw-in="x a"><span id="nested"></span></div>
      <div data-kvw-tree="ab"><span id="other"></span></div>`)
    const q = (id: string) => root.querySelector('#' + id)
    expect(inTree(q('in'), 'a')).toBe(true)
    expect(inTree(q('nested'), 'a')).toBe(true)
    expect(inTree(q('other'), 'a')).toBe(false)
    expect(inTree(q('in')!.firstChild ?? q('in'), 'b')).toBe(false)
  })

  it.each([
    ['the handle itself', '<div data-kvw-drag><span id="t">Title</span></div>', true],
    ['a button marked as a handle', '<div data-kvw-drag><button data-kvw-drag><i id="t"></i></button></div>', true],
    ['a close button in the head', '<div data-kvw-drag><button><i id="t"></i></button></div>', false],
    ['an input', '<div data-kvw-drag><input id="t"></div>', false],
    ['a select', '<div data-kvw-drag><select id="t"><option>1</option></select></div>', false],
    ['a text area', '<div data-kvw-drag><textarea id="t"></textarea></div>', false],
    ['a label', '<div data-kvw-drag><label><b id="t">x</b></label></div>', false],
    ['a link with an address', '<div data-kvw-drag><a href="#x"><b id="t">x</b></a></div>', false],
    ['a link without one', '<div data-kvw-drag><a><b id="t">x</b></a></div>', true],
    ['editable text', '<div data-kvw-drag><div contenteditable="true"><b id="t">x</b></div></div>', false],
    ['outside any handle', '<div><span id="t"></span></div>', false],
  ])('a press on %s starts a drag: %s', (_, html, expected) => {
    const root = dom(html)
    expect(isDragHandle(root.querySelector('#t'), root)).toBe(expected)
  })

  it('makes ids safe for selectors and url() references', () => {
    expect(cssSafeId('«r1:b»-x_y')).toBe('r1b-x_y')
  })
})
