// Dragging a tab out of its window: a tab window follows the pointer while the tab is outside the
// strip; on release the tab goes to the window under the pointer, or stays in the new window.
import { useEffect, useMemo, useRef } from 'react'
import { cursorPosition, type Point } from '../frame/shell'
import type { PageStorage } from '../frame/storage'
import type { DragOutHandlers } from './TabStrip'
import { newWindowLabel, type Tab, type TabAction } from './tabModel'
import { removeWindowTabs, whenWindowTabsStored } from './tabStorage'
import {
  createTabWindow,
  findDropTargetWindow,
  sendTabToWindow,
  tabWindowFollower,
  type ClientRect,
  type TabWindowFollower,
} from './tabWindows'

/** How long a window that is to be closed again may take to bring its page up. */
const PAGE_UP_WAIT_MS = 3000

interface TearOut {
  label: string
  outside: boolean
  dropped: boolean
  follower: TabWindowFollower | null
  /** Settles once the window exists (or could not be made); never rejects. */
  ready: Promise<void>
}

async function pointerNow(): Promise<Point | null> {
  try {
    const p = await cursorPosition()
    return Number.isFinite(p.x) && Number.isFinite(p.y) ? p : null
  } catch {
    return null
  }
}

/** The drag-out handlers of a window's strip, or null where tabs may not leave it. */
export function useTabDragOut(enabled: boolean, storage: PageStorage | null, dispatch: (action: TabAction) => void): DragOutHandlers | null {
  const tear = useRef<TearOut | null>(null)
  const send = useRef(dispatch)
  send.current = dispatch

  // While the tab is outside, its window follows every pointer move.
  useEffect(() => {
    if (!enabled) return
    const onMove = () => {
      const t = tear.current
      if (t?.outside && !t.dropped) void t.follower?.move()
    }
    window.addEventListener('pointermove', onMove)
    return () => window.removeEventListener('pointermove', onMove)
  }, [enabled])

  return useMemo(() => {
    if (!enabled) return null
    const discard = async (t: TearOut) => {
      if (t.follower) {
        // Closed while its page is still loading, the window would store its tabs after they were
        // removed and leave them behind; once its page has stored them, its close handler runs.
        await t.follower.show(false)
        await whenWindowTabsStored(storage, t.label, PAGE_UP_WAIT_MS)
      }
      await t.follower?.close()
      removeWindowTabs(storage, t.label)
    }
    const detach = (tab: Tab) => send.current({ type: 'detach', key: tab.key })

    const handlers: DragOutHandlers = {
      onTearOutChange(tab: Tab, grab: Point, outside: boolean) {
        const current = tear.current
        if (current) {
          current.outside = outside
          if (current.follower) void current.follower.show(outside)
          return
        }
        if (!outside) return
        const t: TearOut = { label: newWindowLabel(), outside, dropped: false, follower: null, ready: Promise.resolve() }
        tear.current = t
        t.ready = (async () => {
          const pointer = await pointerNow()
          if (!pointer) return
          if (!(await createTabWindow(tab, t.label, pointer, grab, { focus: false }))) return
          t.follower = tabWindowFollower(t.label, grab)
          await t.follower.show(t.outside || t.dropped)
        })().catch(() => {})
      },

      onDropOutside(tab: Tab, grab: Point, strip: ClientRect) {
        const t = tear.current
        if (t) t.dropped = true
        void (async () => {
          if (t) await t.ready
          const pointer = await pointerNow()
          if (!pointer) {
            if (t) await discard(t)
            return
          }
          const target = await findDropTargetWindow(pointer, strip, t?.label ?? null)
          if (target) {
            if (t) await discard(t)
            if (await sendTabToWindow(target, tab, pointer.x)) detach(tab)
            return
          }
          if (t?.follower) {
            await t.follower.land()
            detach(tab)
            return
          }
          if (await createTabWindow(tab, newWindowLabel(), pointer, grab, { focus: true })) detach(tab)
        })()
      },

      onTearEnd() {
        const t = tear.current
        tear.current = null
        // A dropped tab's window is the drop's to keep or close.
        if (t && !t.dropped) void t.ready.then(() => discard(t))
      },
    }
    return handlers
  }, [enabled, storage])
}
