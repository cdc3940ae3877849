// What every engine script sees: its own window (holding only the namespace), a document with no
// elements and an in-memory storage. Scripts reach each other only through the namespace.

/** The tool namespace. Each script adds its members; modules declare them by merging into this interface. */
export interface QZNamespace {
  THEME: Record<string, unknown>
  [member: string]: unknown
}

export interface ScriptWindow {
  QZ: QZNamespace
  readonly devicePixelRatio: number
}

export interface ScriptDocument {
  getElementById(id: string): null
}

export interface ScriptStorage {
  getItem(key: string): string | null
  setItem(key: string, value: unknown): void
  removeItem(key: string): void
}

export interface ScriptEnv {
  window: ScriptWindow
  document: ScriptDocument
  localStorage: ScriptStorage
}

/** One engine script: adds its members to env.window.QZ. */
export type EngineScript = (env: ScriptEnv) => void

export interface EngineScriptRecord {
  readonly name: string
  readonly install: EngineScript
}
