// The entry document and the brand files the page ships.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'

const pageDir = join(__dirname, '..', '..')

describe('entry document', () => {
  const html = readFileSync(join(pageDir, 'index.html'), 'utf8')

  it('declares the language, the icon, the viewport, the title and a root holding only the first view', () => {
    expect(html).toMatch(/<html lang="en">/)
    expect(html).toMatch(/<meta charset="UTF-8" \/>/)
    expect(html).toMatch(/<link rel="icon" type="image\/png" href="\/brand\/kv-logo.png" \/>/)
    expect(html).toMatch(/<meta name="viewport" content="width=device-width, initial-scale=1.0" \/>/)
    expect(html).toMatch(/<title>Kestrelvane v1<\/title>/)
    expect(html.match(/<script type="module"/g)).toHaveLength(1)
    const body = html
      .slice(html.indexOf('<body>') + 6, html.indexOf('</body>'))
      .replace(/<script[^>]*><\/script>/, '')
      .replace(/<!--[^]*?-->/g, '')
    // The logo and the product's name, which is never translated, and nothing that could be clicked.
    expect(body.trim()).toBe(
      '<div id="root"><div class="kv-first-view" dir="ltr"><img src="/brand/kv-logo.png" width="96" height="96" alt="" /><span translate="no">Kestrelvane v1</span></div></div>',
    )
  })
})

describe('logo', () => {
  it('is a 600 by 600 RGBA PNG', () => {
    const png = readFileSync(join(pageDir, 'public', 'brand', 'kv-logo.png'))
    expect([...png.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])
    expect(png.subarray(12, 16).toString('latin1')).toBe('IHDR')
    expect([png.readUInt32BE(16), png.readUInt32BE(20), png[24], png[25]]).toEqual([600, 600, 8, 6])
  })
})
