// One storage that fails the way a web view's storage can: missing, throwing on read, write,
// removal or key listing, full after a number of bytes, or handing back junk. Each write is whole
// or not at all, as the real storage's are.
import { memoryStorage, type PageStorage } from '../../../src/frame/storage'

export type Fault = 'none' | 'read' | 'write' | 'remove' | 'list' | 'full' | 'junk'
export const FAULTS: readonly Fault[] = ['none', 'read', 'write', 'remove', 'list', 'full', 'junk']

const JUNK = ['{', 'null', '[]', '{"version":99}', '"x"', '\u0000', '{"__proto__":{"polluted":1}}']

export interface FaultyStorage extends PageStorage {
  fault: Fault
  /** Bytes the storage holds before it counts as full. */
  quota: number
  /** The storage without faults: what a reload after the faults end finds. */
  readonly inner: PageStorage
}

export function faultyStorage(initial: Record<string, string> = {}): FaultyStorage {
  const inner = memoryStorage(initial)
  let junk = 0
  const size = () => {
    let n = 0
    for (let i = 0; i < inner.length; i++) {
      const k = inner.key(i)!
      n += k.length + (inner.getItem(k) ?? '').length
    }
    return n
  }
  const refuse = (name: string) => {
    throw new DOMException('refused', name)
  }
  const s: FaultyStorage = {
    fault: 'none',
    quota: 2000,
    inner,
    get length() {
      if (s.fault === 'list') refuse('SecurityError')
      return inner.length
    },
    key(i) {
      if (s.fault === 'list') refuse('SecurityError')
      return inner.key(i)
    },
    getItem(k) {
      if (s.fault === 'read') refuse('SecurityError')
      if (s.fault === 'junk' && inner.getItem(k) !== null) return JUNK[junk++ % JUNK.length]!
      return inner.getItem(k)
    },
    setItem(k, v) {
      if (s.fault === 'write') refuse('SecurityError')
      if (s.fault === 'full' && size() - (inner.getItem(k)?.length ?? -k.length) + String(v).length > s.quota) refuse('QuotaExceededError')
      inner.setItem(k, v)
    },
    removeItem(k) {
      if (s.fault === 'remove') refuse('SecurityError')
      inner.removeItem(k)
    },
  }
  return s
}
