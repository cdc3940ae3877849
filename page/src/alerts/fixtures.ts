// Alerts as the tests build them.
import type { PlatformAlert } from './alertModel'

export const TEST_ACCOUNT = JSON.stringify(['c:\\mt5\\terminal64.exe', 111, 'Demo'])

/** An unread order alert of the test account, with the fields given. */
export function testAlert(id: string, at: number, more: Partial<PlatformAlert> = {}): PlatformAlert {
  return { accountKey: TEST_ACCOUNT, id, category: 'orders', kind: 'fill', at, detail: '', read: false, ...more }
}
