import { describe, expect, it } from 'vitest'
import { isValidElement, type ReactElement, type ReactNode } from 'react'
import { joinSlots, type MountRail, type WorkspaceSlotContext } from './slots'

const ctx = {} as WorkspaceSlotContext

describe('joinSlots', () => {
  it('renders every part of a shared place in order and keeps a place only one part fills', () => {
    const a = () => 'a'
    const joined = joinSlots({ overlays: a, dock: () => 'dock' }, {}, { overlays: () => 'b' })
    const out = joined.overlays?.(ctx) as ReactElement<{ children: ReactNode }>[]
    expect(out.map((el) => [isValidElement(el), el.key, el.props.children])).toEqual([[true, '0', 'a'], [true, '1', 'b']])
    expect(joined.dock?.(ctx)).toBe('dock')
    expect(joined.toolbarEnd).toBeUndefined()
  })

  it('takes the first tool rail', () => {
    const first = (() => ({})) as unknown as MountRail
    const second = (() => ({})) as unknown as MountRail
    expect(joinSlots({}, { mountRail: first }, { mountRail: second }).mountRail).toBe(first)
    expect('mountRail' in joinSlots({ overlays: () => null })).toBe(false)
  })
})
