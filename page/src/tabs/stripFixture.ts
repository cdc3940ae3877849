// Test fixture: a laid-out tab strip in a page without layout (tabs side by side from x = 4, the
// strip 1440 by 32 at the top) and pointer events to drag them with.

export const TAB_W = 172
export const TAB_GAP = 2
export const tabLeft = (i: number) => 4 + i * (TAB_W + TAB_GAP)

class FixturePointerEvent extends MouseEvent {
  readonly pointerId: number
  constructor(type: string, init: PointerEventInit = {}) {
    super(type, init)
    this.pointerId = init.pointerId ?? 1
  }
}

/** Installs the layout and pointer events; returns the function that removes them. */
export function layOutStrip(): () => void {
  const hadPointerEvent = 'PointerEvent' in globalThis
  const original = Element.prototype.getBoundingClientRect
  if (!hadPointerEvent) (globalThis as { PointerEvent?: unknown }).PointerEvent = FixturePointerEvent
  Element.prototype.getBoundingClientRect = function (this: Element) {
    if (this.classList.contains('kvd-tab')) {
      const i = [...(this.parentElement?.children ?? [])].indexOf(this)
      return new DOMRect(tabLeft(i), 4, TAB_W, 28)
    }
    if (this.classList.contains('kvd-tabstrip')) return new DOMRect(0, 0, 1440, 32)
    return new DOMRect(0, 0, 0, 0)
  }
  return () => {
    Element.prototype.getBoundingClientRect = original
    if (!hadPointerEvent) delete (globalThis as { PointerEvent?: unknown }).PointerEvent
  }
}
