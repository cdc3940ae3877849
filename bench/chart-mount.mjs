#!/usr/bin/env node
// Chart mount benchmark: in headless Chromium at 1440x900, device pixel ratio 1 and 2, our engine
// and the klinecharts canvas library each mounted on a fresh canvas and given the same bars, in
// turn round after round; ours given engine bars (taken as they are), host candles as the readers
// of host answers make them (taken as they are, their prices checked when read) and plain objects
// of the host candles' fields (each copied into a bar). Prints, per library, the median of the warm rounds (the first round
// of each page left out) of
//   mount: constructing the chart, attaching it and setting the bars (synchronous work), and
//   first render: from the start of the mount to the end of the first painted frame,
// with our figure over theirs as the ratio.
// At device pixel ratio 2 the browser runs at that scale factor itself rather than emulating it:
// under emulation this Chromium reports the canvas's device-pixel box in CSS pixels, and
// klinecharts, which sizes its canvases from it, then paints a quarter of the pixels ours does.
// The backing-store sizes of both are printed so the two are seen to paint the same area.
// Run: node bench/chart-mount.mjs   (after `npm ci` in page/; BENCH_BARS=10000,200000 and
// BENCH_ROUNDS=9 change the sizes and the rounds)

import { launchChromium, serveEntry } from './page-bench.mjs'

const server = await serveEntry('chart-mount-entry.ts')

const median = (values) => {
  const v = [...values].sort((a, b) => a - b)
  return v[Math.floor(v.length / 2)]
}
const fmt = (x) => x.toFixed(2).padStart(8)
const counts = (process.env.BENCH_BARS ?? '200000').split(',').map(Number)
const rounds = Number(process.env.BENCH_ROUNDS ?? 9)

console.log(`chart mount, 1440x900, median of ${rounds - 1} warm rounds; times in ms`)
console.log('ours (bars): engine bars {t,o,h,l,c,v}; ours (host): host candles as read from host answers;')
console.log('ours (plain): plain objects {t,o,h,l,c,tickVolume,realVolume}')
console.log('dpr  bars     input         mount: ours  klinecharts  ratio  | first render: ours  klinecharts  ratio')
for (const dpr of [1, 2]) {
  // Unemulated, the page is the window less the headless browser's own 87 pixels of frame.
  const browser = await launchChromium(dpr === 1 ? [] : [`--force-device-scale-factor=${dpr}`, '--window-size=1440,987'])
  for (const count of counts) {
    const page = await browser.newPage({ viewport: dpr === 1 ? { width: 1440, height: 900 } : null })
    await page.goto(server.url)
    const r = await page.evaluate(([n, k]) => window.runMountBench(n, k), [count, rounds])
    const pick = (list, key) => median(list.slice(1).map((m) => m[key]))
    const seen = await page.evaluate(() => [window.devicePixelRatio, innerWidth, innerHeight].join(' '))
    if (seen !== `${dpr} 1440 900`) throw new Error(`the page runs at ${seen} (ratio, width, height), not ${dpr} 1440 900`)
    const km = pick(r.kline, 'mountMs')
    const kf = pick(r.kline, 'firstRenderMs')
    for (const form of ['bars', 'host', 'plain']) {
      const om = pick(r[form], 'mountMs')
      const of = pick(r[form], 'firstRenderMs')
      console.log(
        `${String(dpr).padEnd(4)} ${String(count).padEnd(8)} ${('ours (' + form + ')').padEnd(12)} ${fmt(om)}    ${fmt(km)}  ${(om / km).toFixed(2).padStart(5)}  |       ${fmt(of)}    ${fmt(kf)}  ${(of / kf).toFixed(2).padStart(5)}`,
      )
    }
    console.log(`     canvases: ours ${r.bars.at(-1).canvases}; klinecharts ${r.kline.at(-1).canvases}`)
    const hashes = Object.entries(r.pixels).map(([form, h]) => `${form} ${h}`).join(', ')
    console.log(`     first frame with volume, pixel hash: ${hashes} (${new Set(Object.values(r.pixels)).size === 1 ? 'the same' : 'DIFFERENT'})`)
    await page.close()
  }
  await browser.close()
}
await server.close()
