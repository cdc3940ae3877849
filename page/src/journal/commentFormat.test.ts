import {
  RICH_COMMENT_MARKER as M,
  clampTextSize,
  commentPlainText,
  commentToHtml,
  cssFontFamily,
  sanitizeRichHtml,
  serializeComment,
} from './commentFormat'

describe('sanitizeRichHtml', () => {
  it.each([
    ['plain text', 'a < b & c', 'a &lt; b &amp; c'],
    ['allowed tags, lower-cased', '<B>x</B><EM>y</EM><p>z<br>w</p>', '<b>x</b><em>y</em><p>z<br>w</p>'],
    [
      'style kept to the three properties, names lower-cased, no blanks',
      '<span style="COLOR: #FFF; font-weight: bold ;font-size : 13px;">x</span>',
      '<span style="color:#FFF;font-size:13px">x</span>',
    ],
    ['rgb and rgba colours with blanks', '<span style="color: rgb(211, 47, 47); color:rgba(1,2,3, .5)">x</span>', '<span style="color:rgb(211, 47, 47);color:rgba(1,2,3, .5)">x</span>'],
    ['refused values drop the style', '<span style="color:red;font-size:16pt;font-size:100px;font-size:12.125px">x</span>', '<span>x</span>'],
    ['a quoted family name', '<span style=\'font-family: "Times New Roman", serif\'>x</span>', '<span style="font-family:&quot;Times New Roman&quot;, serif">x</span>'],
    ['a family name with url() is refused', '<span style="font-family: a(b); color:#123">x</span>', '<span style="color:#123">x</span>'],
    ['other attributes go', '<b class="x" onclick="f()" title="t">x</b>', '<b>x</b>'],
    ['a br keeps no children and comments go', '<br>a<!-- c -->b', '<br>ab'],
    ['disallowed elements give up their text', '<font color="red">f</font><a href="javascript:x()">link</a><table><tr><td>cell</td></tr></table>', 'flinkcell'],
    ['style and script text stays as text', '<style>p{}</style><script>x()</script>', 'p{}x()'],
    ['a hostile picture leaves nothing', '<img src="x" onerror="alert(1)">after', 'after'],
    ['svg and frames give up their text only', '<svg><script>s()</script><text>t</text></svg><iframe srcdoc="<b>i</b>">f</iframe>', 's()tf'],
    ['a carriage return from a character reference becomes a line feed', 'a&#13;b', 'a\nb'],
    ['a block left inside a paragraph is arranged as the parser would', '<p>a<button><div>b</div></button>c</p>', '<p>a</p><div>b</div>c<p></p>'],
  ])('%s', (_, input, expected) => {
    expect(sanitizeRichHtml(input)).toBe(expected)
  })

  it('reads its own output back unchanged and leaves only the allowed tags', () => {
    const hostile = [
      '<img src=x onerror="window.__ran=1">',
      '<svg onload="window.__ran=1"><script>window.__ran=1</script>',
      '<p><b><div>x</div></b></p><form><input autofocus onfocus="window.__ran=1"></form>',
      '<details open ontoggle="window.__ran=1">d</details><math><mi><style>m</style></mi></math>',
      '<template><img src=x onerror="window.__ran=1"></template>t',
      '<noscript><p title="</noscript><img src=x onerror=window.__ran=1>">',
      '<span style="color:#ABC;font-size:9.5px;font-family:Ab Cd">x&nbsp; y</span><div><br></div>',
    ]
    for (const html of hostile) {
      const once = sanitizeRichHtml(html)
      expect(sanitizeRichHtml(once)).toBe(once)
      expect(once).not.toMatch(/<(?!\/?(span|br|div|p|b|strong|i|em|u)[ >])/)
    }
  })
})

describe('sanitizeRichHtml on generated fragments', () => {
  // Random nestings of allowed and refused elements: the output must always read back unchanged.
  const TAGS = ['p', 'div', 'span', 'b', 'i', 'u', 'em', 'strong', 'table', 'tr', 'td', 'font', 'a', 'li', 'ul', 'h1', 'pre', 'textarea', 'select', 'option', 'svg', 'math', 'template', 'button', 'form', 'br']
  const STYLES = ['color:#abc', 'font-size:13px', 'font-family:Arial', 'color:red', 'font-size:9.5px;color:rgb(1,2,3)']
  let seed = 20250101
  const random = (n: number) => {
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed % n
  }
  const fragment = (depth: number): string => {
    let out = ''
    for (let k = random(4); k >= 0; k--) {
      if (depth === 0 || random(3) === 0) {
        out += ['x', ' ', '&amp;', '\r', '<', '&#13;', '\n'][random(7)]
        continue
      }
      const tag = TAGS[random(TAGS.length)]!
      const style = random(2) ? ` style="${STYLES[random(STYLES.length)]}"` : ''
      out += tag === 'br' ? '<br>' : `<${tag}${style}>${fragment(depth - 1)}${random(5) ? `</${tag}>` : ''}`
    }
    return out
  }

  it('reads its own output back unchanged for 400 of them', () => {
    for (let i = 0; i < 400; i++) {
      const html = fragment(4)
      const once = sanitizeRichHtml(html)
      expect(sanitizeRichHtml(once), html).toBe(once)
    }
  })
})

describe('the comment box and the stored comment', () => {
  it.each([
    ['plain text is escaped, every line break a br', 'a < b\r\nc\rd\ne', 'a &lt; b<br>c<br>d<br>e'],
    ['a rich comment is sanitised', M + '<script>x()</script><img src=x onerror=y()>', 'x()'],
    ['text that only looks like the marker is plain', ' ' + M + '<b>x</b>', ' &lt;!--kvd-rich-v1--&gt;&lt;b&gt;x&lt;/b&gt;'],
  ])('commentToHtml: %s', (_, stored, html) => {
    expect(commentToHtml(stored)).toBe(html)
  })

  it.each([
    ['two divs', '<div>a</div><div>b</div>', 'a\nb'],
    ['a br', 'a<br>b', 'a\nb'],
    ['br written every way', 'a<BR/>b<br />c', 'a\nb\nc'],
    ['paragraphs and entities', '<p>x &amp; y</p><p>z</p>', 'x & y\nz'],
    ['line feeds typed into the text', 'a\nb\n\n', 'a\nb\n'],
  ])('commentPlainText: %s', (_, html, text) => {
    expect(commentPlainText(html)).toBe(text)
  })

  it.each([
    ['only a div holding a br', '<div><br></div>', ''],
    ['only blanks', ' &nbsp; \n', ''],
    ['a blank styled span', '<span style="color:#f00"> </span>', ''],
    ['bold alone is plain text', '<b>x</b>', 'x'],
    ['paragraphs alone are plain text', '<div>a</div><div>b</div>', 'a\nb'],
    ['one coloured word keeps all the markup', '<b>x <span style="color: rgb(1, 2, 3);">y</span></b>', M + '<b>x <span style="color:rgb(1, 2, 3)">y</span></b>'],
    ['a dropped style leaves plain text', '<span style="color:red">x</span>', 'x'],
  ])('serializeComment: %s', (_, html, stored) => {
    expect(serializeComment(html)).toBe(stored)
  })

  it('a stored comment shown and serialised again is the same comment', () => {
    for (const stored of ['a\nb\n\nc', 'x < y & z', M + '<span style="color:#d32f2f">red</span> and <b>bold</b>']) {
      expect(serializeComment(commentToHtml(stored))).toBe(stored)
    }
  })
})

describe('text size and font names', () => {
  it.each([
    [3, 8],
    [60, 48],
    [12.3, 12.5],
    [12.75, 13],
    [12.25, 12.5],
    [13.5, 13.5],
    [Number.NaN, 12.5],
    [Number.POSITIVE_INFINITY, 12.5],
    ['14', 12.5],
  ])('clampTextSize(%s) is %s', (value, size) => {
    expect(clampTextSize(value)).toBe(size)
  })

  it.each([
    ['Arial', 'Arial'],
    ['Noto_Sans-2', 'Noto_Sans-2'],
    ['Times New Roman', "'Times New Roman'"],
    ["O'Brien Sans", "'OBrien Sans'"],
    ['Vazirmatn', 'Vazirmatn'],
  ])('cssFontFamily(%s)', (name, css) => {
    expect(cssFontFamily(name)).toBe(css)
  })
})
