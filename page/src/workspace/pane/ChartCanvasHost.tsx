// The element that holds a pane's canvas: attached to the pane's engine while the workspace is
// visible, detached when it is hidden or the host goes away.
import { useLayoutEffect, useRef } from 'react'
import type { ChartEngine } from '../../chart-engine/index'

export interface ChartCanvasHostProps {
  readonly engine: ChartEngine
  /** "EURUSD candlestick chart, 1 hour". */
  readonly label: string
  readonly visible: boolean
}

export function ChartCanvasHost({ engine, label, visible }: ChartCanvasHostProps) {
  const wrapper = useRef<HTMLDivElement | null>(null)
  const canvas = useRef<HTMLCanvasElement | null>(null)
  useLayoutEffect(() => {
    const box = wrapper.current
    const c = canvas.current
    if (!visible || !box || !c) return
    engine.attach(c, box)
    // Once laid out (and after every window resize) it attaches again, so the bitmap takes the
    // wrapper's final size.
    const again = () => {
      if (box.clientWidth > 0 && box.clientHeight > 0) engine.attach(c, box)
    }
    const frame = requestAnimationFrame(again)
    window.addEventListener('resize', again)
    return () => {
      cancelAnimationFrame(frame)
      window.removeEventListener('resize', again)
      engine.detach()
    }
  }, [engine, visible])
  return (
    <div ref={wrapper} className="kvw-canvas-host">
      <canvas ref={canvas} className="kvw-canvas" role="img" tabIndex={0} aria-label={label} />
    </div>
  )
}
