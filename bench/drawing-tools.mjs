// Drawing-tool costs the engine pays on every frame and every pointer move: the property merge,
// the touch segments and areas of every tool, the handles, and one pointer move over a chart of
// 500 drawings; plus building both icon sets once. Prints figures; asserts nothing.
//
// Run from the repository root: node bench/drawing-tools.mjs   (needs page/node_modules)

import { performance } from 'node:perf_hooks'
import { loadPageModules } from './page-modules.mjs'

const T = await loadPageModules(
  `export * from './src/chart-engine/tools/index.ts'\nexport * from './src/chart-engine/testing/toolFixture.ts'\nexport { buildGlyph } from './src/chart-engine/tools/glyph.ts'\nexport { GLYPHS } from './src/chart-engine/tools/glyphs.ts'`,
)

function time(label, n, fn) {
  for (let k = 0; k < Math.min(n, 50); k++) fn(k)
  const t0 = performance.now()
  for (let k = 0; k < n; k++) fn(k)
  const us = ((performance.now() - t0) * 1000) / n
  return { label, us }
}

const t0 = performance.now()
for (const style of ['plain', 'pro']) for (const data of Object.values(T.GLYPHS)) T.buildGlyph(data, style)
console.log(`both icon sets built once: ${(performance.now() - t0).toFixed(1)} ms`)

const QZ = T.toolNamespace(T.storageWith(), T.linearFacade(T.waveBars(2000), 1400, 800))
const FIX = [[10, 100], [20, 120], [30, 90], [40, 130], [50, 95], [55, 125], [58, 105]]
const drawings = T.TOOLS.map((t) => {
  const n = t.pts < 1 || t.id.startsWith('LineToolRiskReward') ? (t.pts === -2 ? 40 : 3) : t.pts
  return T.drawing(t.id, FIX.slice(0, n).concat(t.pts === -2 ? Array.from({ length: 37 }, (_, k) => [k, 100 + k]) : []))
})

const rows = drawings.map((d) => time(d.type, 2000, () => QZ.hitSegments(d, 300)))
rows.sort((a, b) => b.us - a.us)
console.log('touch segments per call, slowest ten (µs):')
for (const r of rows.slice(0, 10)) console.log(`  ${r.label.padEnd(34)} ${r.us.toFixed(2)}`)
const total = rows.reduce((s, r) => s + r.us, 0)
console.log(`  all 87 tools once: ${total.toFixed(1)} µs`)

const merge = time('P', 200_000, (k) => QZ.P(drawings[k % 87]))
console.log(`property merge per drawing: ${merge.us.toFixed(3)} µs`)
const areas = time('hitArea', 200_000, (k) => QZ.hitArea(drawings[k % 87], [250, 280]))
console.log(`touch area per drawing (no context): ${areas.us.toFixed(3)} µs`)
const handles = time('handles', 100_000, (k) => QZ.handles(drawings[k % 87]))
console.log(`handles per drawing: ${handles.us.toFixed(3)} µs`)

// A chart of 500 drawings of the common kinds, touched once per pointer move.
const common = ['LineToolTrendLine', 'LineToolHorzLine', 'LineToolRectangle', 'LineToolFibRetracement', 'LineToolParallelChannel', 'LineToolText']
const chart = Array.from({ length: 500 }, (_, k) => drawings[T.TOOLS.findIndex((t) => t.id === common[k % common.length])])
const move = time('move', 500, () => {
  for (const d of chart) {
    if (!QZ.hitArea(d, [250, 280])) QZ.hitSegments(d, 250)
  }
})
console.log(`one pointer move over 500 common drawings: ${(move.us / 1000).toFixed(3)} ms`)
console.log('touch per common drawing (area, then segments):')
for (const id of common) {
  const d = drawings[T.TOOLS.findIndex((t) => t.id === id)]
  const r = time(id, 20000, () => (QZ.hitArea(d, [250, 280]) ? null : QZ.hitSegments(d, 250)))
  console.log(`  ${id.padEnd(34)} ${r.us.toFixed(2)} µs`)
}
