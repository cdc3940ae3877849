// Editing commands on the comment box: styles applied to the remembered selection (a caret or no
// selection means the whole comment), plain-text insertion and line breaks.
import { clampTextSize } from './commentFormat'

export type TextStyle = { readonly kind: 'font'; readonly name: string } | { readonly kind: 'size'; readonly px: number } | { readonly kind: 'color'; readonly hex: string }

function exec(command: string, value?: string): boolean {
  try {
    return document.execCommand(command, false, value)
  } catch {
    return false
  }
}

/** The selection's range when it lies inside the box, else null. */
export function rangeInside(box: HTMLElement): Range | null {
  const sel = box.ownerDocument.getSelection()
  if (!sel || sel.rangeCount === 0) return null
  const range = sel.getRangeAt(0)
  return box.contains(range.commonAncestorContainer) ? range.cloneRange() : null
}

function selectAll(box: HTMLElement, sel: Selection): void {
  const all = box.ownerDocument.createRange()
  all.selectNodeContents(box)
  sel.removeAllRanges()
  sel.addRange(all)
}

/** Applies a style in the box; `remembered` is the last selection seen inside it. */
export function applyTextStyle(box: HTMLElement, remembered: Range | null, style: TextStyle): void {
  box.focus({ preventScroll: true })
  const sel = box.ownerDocument.getSelection()
  if (!sel) return
  if (remembered && box.contains(remembered.commonAncestorContainer)) {
    sel.removeAllRanges()
    sel.addRange(remembered)
  } else selectAll(box, sel)
  if (sel.isCollapsed) selectAll(box, sel)
  exec('styleWithCSS', 'true')
  if (style.kind === 'font') exec('fontName', style.name)
  else if (style.kind === 'color') exec('foreColor', style.hex)
  else {
    // The largest legacy size marks what was just styled; it then gets the exact pixel size.
    exec('fontSize', '7')
    for (const el of box.querySelectorAll<HTMLElement>('[style*="xxx-large"], font[size="7"]')) {
      el.style.fontSize = style.px + 'px'
      el.removeAttribute('size')
    }
  }
}

/** Inserts text at the caret as plain text; line breaks become line breaks, never new blocks. */
export function insertPlainText(text: string): void {
  const lines = text.replace(/\r\n?/g, '\n').split('\n')
  lines.forEach((line, i) => {
    if (i > 0) exec('insertLineBreak')
    if (line !== '') exec('insertText', line)
  })
}

export function insertLineBreak(): void {
  exec('insertLineBreak')
}

/** The text size at a node, as the size field shows it. */
export function textSizeAt(node: Node | null): number | null {
  const el = node && (node.nodeType === 1 ? (node as Element) : node.parentElement)
  if (!el) return null
  const px = Number.parseFloat(getComputedStyle(el).fontSize)
  return Number.isFinite(px) ? clampTextSize(px) : null
}

/** Puts the caret at a window point (a drop position), when the platform can tell where that is. */
export function caretAtPoint(box: HTMLElement, x: number, y: number): boolean {
  const doc = box.ownerDocument as Document & {
    caretRangeFromPoint?: (x: number, y: number) => Range | null
    caretPositionFromPoint?: (x: number, y: number) => { offsetNode: Node; offset: number } | null
  }
  let range: Range | null = null
  if (typeof doc.caretPositionFromPoint === 'function') {
    const pos = doc.caretPositionFromPoint(x, y)
    if (pos) {
      range = doc.createRange()
      range.setStart(pos.offsetNode, pos.offset)
    }
  } else if (typeof doc.caretRangeFromPoint === 'function') range = doc.caretRangeFromPoint(x, y)
  const sel = doc.getSelection()
  if (!range || !sel || !box.contains(range.startContainer)) return false
  range.collapse(true)
  sel.removeAllRanges()
  sel.addRange(range)
  return true
}
