// The stored form of a trade comment: plain text, or the rich-text marker followed by a small,
// fixed set of markup. Everything that enters or leaves the comment box passes through here.
//
// Untrusted markup (a stored comment.txt, the editor's own content) is parsed only into an inert
// document that has no browsing context, so nothing in it runs or loads, and is then rebuilt node
// by node. Markup is never assigned to an element of the live document before it is rebuilt.

export const RICH_COMMENT_MARKER = '<!--kvd-rich-v1-->'

const HTML_NS = 'http://www.w3.org/1999/xhtml'
const ALLOWED_TAGS = new Set(['span', 'br', 'div', 'p', 'b', 'strong', 'i', 'em', 'u'])

// Only U+0020 counts as a blank inside a value: a stored carriage return would read back as a
// line feed, and the sanitised form must read back unchanged.
const COLOR_VALUE = /^(?:#[0-9a-f]{3,8}|rgba?\( *\d{1,3} *, *\d{1,3} *, *\d{1,3} *(?:, *(?:0|1|0?\.\d+) *)?\))$/i
const SIZE_VALUE = /^\d{1,2}(?:\.\d{1,2})?px$/
export const FONT_FAMILY_VALUE = /^[\p{L}\p{N} _\-,.'"]{1,160}$/u

const PROPERTY_PATTERNS: Readonly<Record<string, RegExp>> = {
  'font-family': FONT_FAMILY_VALUE,
  'font-size': SIZE_VALUE,
  color: COLOR_VALUE,
}

/** The allowed declarations of a style attribute, as "name:value" joined by ";", in order. */
export function sanitizeStyle(style: string): string {
  const kept: string[] = []
  for (const part of style.split(';')) {
    const colon = part.indexOf(':')
    if (colon < 0) continue
    const name = part.slice(0, colon).trim().toLowerCase()
    const value = part.slice(colon + 1).trim()
    const pattern = Object.hasOwn(PROPERTY_PATTERNS, name) ? PROPERTY_PATTERNS[name] : undefined
    if (pattern && value !== '' && pattern.test(value)) kept.push(name + ':' + value)
  }
  return kept.join(';')
}

/** A fresh inert document, or null where the platform has no HTML parser. */
function inertDocument(html: string): Document | null {
  if (typeof DOMParser === 'undefined') return null
  try {
    // The leading body tag puts everything, style and title elements included, into the body.
    return new DOMParser().parseFromString('<!doctype html><body>' + html, 'text/html')
  } catch {
    return null
  }
}

function rebuildInto(source: Node, target: Node, doc: Document): void {
  for (let child = source.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === 3) {
      // The parser turns a carriage return into a line feed; do so here too, so the text reads back the same.
      target.appendChild(doc.createTextNode((child.nodeValue ?? '').replace(/\r\n?/g, '\n')))
      continue
    }
    if (child.nodeType !== 1) continue
    const el = child as Element
    const tag = el.namespaceURI === HTML_NS ? el.localName : ''
    if (!ALLOWED_TAGS.has(tag)) {
      rebuildInto(el, target, doc)
      continue
    }
    const copy = doc.createElement(tag)
    const style = sanitizeStyle(el.getAttribute('style') ?? '')
    if (style !== '') copy.setAttribute('style', style)
    if (tag !== 'br') rebuildInto(el, copy, doc)
    target.appendChild(copy)
  }
}

function rebuildOnce(html: string): string | null {
  const doc = inertDocument(html)
  if (!doc?.body) return null
  const out = doc.createElement('div')
  rebuildInto(doc.body, out, doc)
  return out.innerHTML
}

/**
 * The fragment reduced to the allowed tags, the `style` attribute with the allowed declarations
 * and text. The result reads back unchanged: where dropping an element left a structure that the
 * parser would arrange differently (a block inside a paragraph), the rebuilt form is read again.
 */
export function sanitizeRichHtml(html: string): string {
  let out = rebuildOnce(String(html))
  for (let round = 0; out !== null && round < 4; round++) {
    const again = rebuildOnce(out)
    if (again === null || again === out) return out
    out = again
  }
  return out ?? ''
}

function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
}

/** The comment box's content for a stored comment. */
export function commentToHtml(stored: string): string {
  if (stored.startsWith(RICH_COMMENT_MARKER)) return sanitizeRichHtml(stored.slice(RICH_COMMENT_MARKER.length))
  return escapeText(stored).replace(/\r\n|\r|\n/g, '<br>')
}

function plainTextOfClean(clean: string): string {
  const marked = clean.replace(/<br\s*\/?>/gi, '\n').replace(/<\/(div|p)>/gi, '</$1>\n')
  const doc = inertDocument(marked)
  if (!doc?.body) return ''
  const text = doc.body.textContent ?? ''
  return text.endsWith('\n') ? text.slice(0, -1) : text
}

/** The text of a fragment, with line breaks for `br` and after each `div` and `p`. */
export function commentPlainText(html: string): string {
  return plainTextOfClean(sanitizeRichHtml(html))
}

/** The comment to store for the editor's content, and the content's plain text. */
export function readEditorContent(editorHtml: string): { comment: string; plain: string } {
  const clean = sanitizeRichHtml(editorHtml)
  const plain = plainTextOfClean(clean)
  if (plain.trim() === '') return { comment: '', plain }
  // Text is escaped in the sanitised form, so only a real attribute can match.
  return { comment: /<[a-z]+ style="/.test(clean) ? RICH_COMMENT_MARKER + clean : plain, plain }
}

/**
 * What to store for the editor's content: the empty text for a blank comment (the host then
 * deletes it), the marker and the sanitised markup when some style survives, else plain text.
 */
export function serializeComment(editorHtml: string): string {
  return readEditorContent(editorHtml).comment
}

export const MIN_TEXT_SIZE = 8
export const MAX_TEXT_SIZE = 48
export const DEFAULT_TEXT_SIZE = 12.5

/** 8 to 48 pixels in steps of 0.5 (halves round up); 12.5 for anything that is not a finite number. */
export function clampTextSize(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return DEFAULT_TEXT_SIZE
  return Math.min(MAX_TEXT_SIZE, Math.max(MIN_TEXT_SIZE, Math.round(value * 2) / 2))
}

/** A font name as a CSS font-family value: bare when it is a plain identifier, else single-quoted. */
export function cssFontFamily(name: string): string {
  return /^[A-Za-z0-9_-]+$/.test(name) ? name : "'" + name.replace(/'/g, '') + "'"
}
