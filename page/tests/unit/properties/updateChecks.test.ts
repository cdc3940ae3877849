// The update check's reading of the host's answers: any answer or refusal becomes one of its
// results, a version only from a version answer, a code only from a known refusal.
import { afterEach, describe, expect, it } from 'vitest'
import { checkAsync, fc, junk } from './hostile'
import { installFakeShell, type FakeShell } from '../../../src/frame/fakeShell'
import { UPDATE_ERROR_CODES, checkForUpdate, claimUpdateNotice, requestInstall, revealUpdate } from '../../../src/updates/updates'

let fake: FakeShell | null = null
afterEach(() => fake?.uninstall())

const answer = fc.oneof(junk, fc.constantFrom<unknown>('current', '1.2.3', '0.1.7', ' 1.2.3', '1.2', '1.2.3.4', 'disabled', ...UPDATE_ERROR_CODES))

describe('update check answers', () => {
  it('become a result and never an exception', async () => {
    await checkAsync(fc.record({ value: answer, refused: fc.boolean() }), async ({ value, refused }) => {
      fake?.uninstall()
      fake = installFakeShell(() => (refused ? Promise.reject(value) : value))
      const r = await checkForUpdate()
      expect(['current', 'ready', 'failed', 'disabled']).toContain(r.status)
      if (r.status === 'ready') expect([refused, r.version]).toEqual([false, value])
      if (r.code !== undefined) expect([refused, r.status, r.code]).toEqual([true, 'failed', value])
      if (r.status === 'current') expect([refused, value]).toEqual([false, 'current'])
      if (r.status === 'disabled') expect([refused, value]).toEqual([true, 'disabled'])
      expect(await claimUpdateNotice('1.2.3')).toBe(!refused && value === true)
      expect(await requestInstall('1.2.3')).toBe(!refused)
      expect(await revealUpdate()).toBe(!refused)
    })
  })
})
