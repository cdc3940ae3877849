#!/usr/bin/env node
// Workspace sync benchmark (Node): what one drawing edit costs the tab-sync hub on a chart of
// 1,000 drawings (the diff of the old and new drawings text and the removed ids), what a receiver
// spends checking the tools message it makes and the full list as one message, and one view
// message through the window bus with its per-frame coalescing. Prints median and p95 in ms;
// asserts nothing.
// Run: node bench/workspace-sync.mjs   (after `npm ci` in page/)
import { loadPageModules } from './page-modules.mjs'

const m = await loadPageModules(`
export { drawingDiff } from './src/workspace/sync/diff'
export { parseTabSyncMessage } from './src/workspace/sync/message'
export { createTabSyncBus } from './src/workspace/sync/bus'
`)

function stats(values) {
  const s = [...values].sort((a, b) => a - b)
  return { median: s[Math.floor(s.length / 2)], p95: s[Math.min(s.length - 1, Math.floor(s.length * 0.95))] }
}
function time(label, runs, fn) {
  const values = []
  for (let i = 0; i < runs; i++) {
    const t = performance.now()
    fn(i)
    values.push(performance.now() - t)
  }
  const { median, p95 } = stats(values)
  console.log(`${label.padEnd(58)} ${median.toFixed(3).padStart(8)} /${p95.toFixed(3).padStart(8)}`)
}

const drawing = (id, p) => ({ id, type: 'LineToolTrendLine', pts: [{ t: 1_700_000_000_000 + id * 3_600_000, p }, { t: 1_700_000_000_000 + (id + 5) * 3_600_000, p: p + 0.01 }], props: { linecolor: '#2962ff', linewidth: 2 } })
const list = Array.from({ length: 1000 }, (_, i) => drawing(i + 1, 1 + i / 1000))
const before = JSON.stringify(list)
const after = JSON.stringify(list.map((d) => (d.id === 500 ? drawing(500, 2) : d)))
const shorter = JSON.stringify(list.filter((d) => d.id !== 700))

console.log('workspace sync, 1,000 drawings; ms, median / p95')
time('one drawing moved: the diff (changed drawings and removed ids)', 200, () => m.drawingDiff(before, after))
time('one drawing removed: the diff', 200, () => m.drawingDiff(before, shorter))
const base = { win: 'tab-a', tab: 't1', pane: 'p1', scope: 'sample', at: 1 }
const edit = JSON.parse(JSON.stringify({ ...base, kind: 'tools', symbol: 'EURUSD', text: m.drawingDiff(before, after).changed, removed: [] }))
const whole = JSON.parse(JSON.stringify({ ...base, kind: 'tools', symbol: 'EURUSD', text: after, removed: [] }))
time('check a received tools message of one drawing', 1000, () => m.parseTabSyncMessage(edit))
time(`check a received tools message of 1,000 drawings (${(after.length / 1e3).toFixed(0)} kB)`, 200, () => m.parseTabSyncMessage(whole))
let sent = 0
const frames = []
const bus = m.createTabSyncBus({ win: 'main', transport: { emit: () => void sent++, listen: () => () => {} }, schedule: (run) => frames.push(run) })
bus.subscribe(() => {})
time('publish one view message (local delivery, coalescing)', 2000, (i) => {
  bus.publish({ ...base, win: 'main', kind: 'view', window: { from: i, to: i + 1000, plotW: 800 } })
})
frames.forEach((run) => run())
console.log(`2,000 view messages of one pane before a frame: ${sent} sent`)
