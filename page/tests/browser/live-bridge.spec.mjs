// The live bridge itself: a page whose shell global is bridged to the command harness runs live
// and reaches a simulated terminal through the host's commands.
import assert from 'node:assert/strict'
import { defineTests } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

export default defineTests((test) => {
  test('a bridged page runs live and its commands reach the simulated terminal', async ({ context, base }) => {
    const host = await startHost()
    try {
      const term = await host.terminal()
      const { page, problems } = await host.openWindow(context, base + '/')
      await page.getByRole('group', { name: 'Window controls' }).waitFor()
      const answer = await page.evaluate((path) => globalThis.__KESTRELVANE_SHELL__.invoke('discover_mt5_terminal', { terminalPath: path }), term.path)
      assert.equal(answer.accountContext.login, SIM.MAIN_LOGIN)
      assert.equal(answer.accountContext.server, SIM.DEMO)
      const refused = await page.evaluate(() =>
        globalThis.__KESTRELVANE_SHELL__.invoke('read_mt5_tick', {}).then(
          () => 'resolved',
          (e) => e,
        ),
      )
      assert.match(String(refused), /^invalid args `context` for command `read_mt5_tick`/)
      assert.ok(host.commands().some((c) => c.cmd === 'discover_mt5_terminal' && c.window === 'main'))
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })
})
