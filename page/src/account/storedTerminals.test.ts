import { memoryStorage, type PageStorage } from '../frame/storage'
import { initialLiveAccountsState, liveAccountsReducer, type LiveAccountsAction } from './accountsState'
import { PATH, session } from './fixtures'
import { LIVE_TERMINALS_KEY, readStoredTerminals, writeStoredTerminals } from './storedTerminals'

const path = (n: number) => `C:\\MT5-${n}\\terminal64.exe`
const stored = (doc: unknown) => readStoredTerminals(memoryStorage({ [LIVE_TERMINALS_KEY]: typeof doc === 'string' ? doc : JSON.stringify(doc) }))

describe('the stored terminal list', () => {
  it('keeps the first 10 usable paths, dropping junk and case repeats before counting', () => {
    const paths = Array.from({ length: 12 }, (_, i) => path(i + 1))
    expect(stored({ paths, active: path(3) })).toEqual({ paths: paths.slice(0, 10), active: path(3) })
    expect(stored({ paths: [7, path(1), path(1).toUpperCase(), 'terminal64.exe', null, path(2), '/opt/mt5/terminal64.exe'], active: null })).toEqual({
      paths: [path(1), path(2), '/opt/mt5/terminal64.exe'],
      active: null,
    })
    // A repeat takes no place: the ten kept reach one entry further.
    const withRepeat = [path(1), path(1).toLowerCase(), ...Array.from({ length: 10 }, (_, i) => path(i + 2))]
    expect(stored({ paths: withRepeat }).paths).toEqual([path(1), ...Array.from({ length: 9 }, (_, i) => path(i + 2))])
  })

  it.each([
    ['an active path in other letter case', { paths: [PATH], active: PATH.toLowerCase() }, { paths: [PATH], active: null }],
    ['an active path not listed', { paths: [PATH], active: path(9) }, { paths: [PATH], active: null }],
    ['an active number', { paths: [PATH], active: 1 }, { paths: [PATH], active: null }],
    ['paths that are not a list', { paths: PATH, active: PATH }, { paths: [], active: null }],
    ['a list instead of an object', [PATH], { paths: [], active: null }],
    ['text that is not JSON', '{"paths": [', { paths: [], active: null }],
  ])('reads %s as it should', (_name, doc, expected) => {
    expect(stored(doc)).toEqual(expected)
  })

  it('reads nothing from a missing or failing storage', () => {
    const failing: PageStorage = {
      ...memoryStorage(),
      getItem: () => {
        throw new Error('denied')
      },
    }
    expect(readStoredTerminals(failing)).toEqual({ paths: [], active: null })
    expect(readStoredTerminals(null)).toEqual({ paths: [], active: null })
  })

  it('writes terminals then failed ones, first spelling of each, at most 10, and the active terminal', () => {
    const actions: LiveAccountsAction[] = [
      ...Array.from({ length: 9 }, (_, i): LiveAccountsAction => ({ type: 'terminalAdded', terminalPath: path(i + 1) })),
      { type: 'restoreFailed', terminalPath: path(1).toLowerCase(), code: 'terminal_init_failed' },
      { type: 'restoreFailed', terminalPath: 'E:\\terminal64.exe', code: 'terminal_init_failed' },
      { type: 'restoreFailed', terminalPath: 'F:\\terminal64.exe', code: 'terminal_init_failed' },
      { type: 'connected', session: session({ path: path(4) }), activate: true },
    ]
    const storage = memoryStorage()
    writeStoredTerminals(storage, actions.reduce(liveAccountsReducer, initialLiveAccountsState()))
    expect(storage.getItem(LIVE_TERMINALS_KEY)).toBe(
      JSON.stringify({ paths: [...Array.from({ length: 9 }, (_, i) => path(i + 1)), 'E:\\terminal64.exe'], active: path(4) }),
    )
    const full: PageStorage = {
      ...memoryStorage(),
      setItem: () => {
        throw new Error('full')
      },
    }
    expect(() => writeStoredTerminals(full, initialLiveAccountsState())).not.toThrow()
  })
})
