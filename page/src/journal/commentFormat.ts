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

const BLOCK_TAGS = new Set(['div', 'p'])

// Written as the HTML serialiser writes text and attribute values.
const escapeHtmlText = (text: string) => text.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
const escapeAttribute = (text: string) => text.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;').replace(/"/g, '&quot;')

/** A fragment rebuilt from allowed parts only. */
interface Rebuilt {
  readonly html: string
  /** The text with a line break for each br and after each div and p. */
  readonly text: string
  /** Some element kept a style. */
  readonly styled: boolean
  /** A block ended up inside a paragraph, which the parser would arrange differently. */
  readonly rearranged: boolean
}

function rebuild(html: string): Rebuilt | null {
  const doc = inertDocument(html)
  if (!doc?.body) return null
  let out = ''
  let text = ''
  let styled = false
  let rearranged = false
  const into = (source: Node, inParagraph: boolean): void => {
    for (let child = source.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3) {
        // The parser reads a carriage return as a line feed; so does this, so the text reads back the same.
        const value = (child.nodeValue ?? '').replace(/\r\n?/g, '\n')
        out += escapeHtmlText(value)
        text += value
        continue
      }
      if (child.nodeType !== 1) continue
      const el = child as Element
      const tag = el.namespaceURI === HTML_NS ? el.localName : ''
      if (!ALLOWED_TAGS.has(tag)) {
        into(el, inParagraph)
        continue
      }
      const style = sanitizeStyle(el.getAttribute('style') ?? '')
      if (style !== '') styled = true
      if (inParagraph && BLOCK_TAGS.has(tag)) rearranged = true
      out += '<' + tag + (style === '' ? '' : ' style="' + escapeAttribute(style) + '"') + '>'
      if (tag === 'br') {
        text += '\n'
        continue
      }
      into(el, inParagraph || tag === 'p')
      out += '</' + tag + '>'
      if (BLOCK_TAGS.has(tag)) text += '\n'
    }
  }
  into(doc.body, false)
  return { html: out, text: text.endsWith('\n') ? text.slice(0, -1) : text, styled, rearranged }
}

/** The sanitised form: read again while the rebuilt structure is one the parser would change. */
function sanitized(html: string): Rebuilt | null {
  let out = rebuild(String(html))
  for (let round = 0; out?.rearranged && round < 4; round++) {
    const again = rebuild(out.html)
    if (!again || again.html === out.html) break
    out = again
  }
  return out
}

/**
 * The fragment reduced to the allowed tags, the `style` attribute with the allowed declarations
 * and text; the result reads back unchanged.
 */
export function sanitizeRichHtml(html: string): string {
  return sanitized(html)?.html ?? ''
}

/** The comment box's content for a stored comment. */
export function commentToHtml(stored: string): string {
  if (stored.startsWith(RICH_COMMENT_MARKER)) return sanitizeRichHtml(stored.slice(RICH_COMMENT_MARKER.length))
  return stored.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\r\n|\r|\n/g, '<br>')
}

/** The text of a fragment, with line breaks for `br` and after each `div` and `p`. */
export function commentPlainText(html: string): string {
  return sanitized(html)?.text ?? ''
}

/** The comment to store for the editor's content, and the content's plain text. */
export function readEditorContent(editorHtml: string): { comment: string; plain: string } {
  const clean = sanitized(editorHtml)
  if (!clean) return { comment: '', plain: '' }
  const plain = clean.text
  if (plain.trim() === '') return { comment: '', plain }
  return { comment: clean.styled ? RICH_COMMENT_MARKER + clean.html : plain, plain }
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
