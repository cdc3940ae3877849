// The terminal path a user types or picks, before it goes to the host.

/** Trims, drops one pair of double quotes around the whole text, trims again. */
export function normalizeTerminalInput(text: string): string {
  const t = text.trim()
  const unquoted = t.length >= 2 && t.startsWith('"') && t.endsWith('"') ? t.slice(1, -1) : t
  return unquoted.trim()
}

export type TerminalInputError = 'empty' | 'not-terminal'

// A drive (C:\ or C:/), a network share (\\server\), or, as the host here runs on POSIX paths,
// an absolute path from the root.
const ABSOLUTE = /^(?:[A-Za-z]:[\\/]|\\\\[^\\]+\\|\/)/
const TERMINAL_NAME = /[\\/]terminal64\.exe$/i
const CONTROL = /[\u0000-\u001f]/

/** Null when the path may name an installed terminal64.exe; else why not. */
export function checkTerminalInput(path: string): TerminalInputError | null {
  if (path === '') return 'empty'
  if (!ABSOLUTE.test(path) || !TERMINAL_NAME.test(path) || CONTROL.test(path)) return 'not-terminal'
  return null
}

/** Terminals are told apart by their path in lower case, everywhere in the page. */
export function terminalKey(path: string): string {
  return path.toLowerCase()
}
