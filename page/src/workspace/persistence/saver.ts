// The debounced saver of one tab's workspace and the notice shown when saving fails.
import type { Dictionary, LanguageCode } from '../../i18n/languages'
import type { PageStorage } from '../../frame/storage'
import type { WorkspaceLayoutState } from '../model'
import type { EngineOf } from './document'
import { saveTabWorkspace } from './tabWorkspace'

export type SaveStatus = 'ok' | 'failed' | 'unavailable'

export interface WorkspaceSaverOptions {
  readonly storage: PageStorage | null
  /** Null for a workspace that is never stored. */
  readonly tabId: string | null
  readonly read: () => WorkspaceLayoutState
  readonly engineOf: EngineOf
  readonly delayMs?: number
  /** The longest a burst of changes waits for its save; five delays unless given. */
  readonly maxWaitMs?: number
  readonly onStatus?: (status: SaveStatus) => void
}

export interface WorkspaceSaver {
  /** A change happened: save after a quiet delay, but not later than the longest wait. */
  schedule(): void
  /** Saves at once when a save is pending. */
  flush(): void
  /** Saves a pending change one last time; later calls do nothing. */
  dispose(): void
}

export const SAVE_DELAY_MS = 600

export function createWorkspaceSaver(options: WorkspaceSaverOptions): WorkspaceSaver {
  const { storage, tabId, read, engineOf, onStatus } = options
  const delay = options.delayMs ?? SAVE_DELAY_MS
  const maxWait = options.maxWaitMs ?? 5 * delay
  let timer: ReturnType<typeof setTimeout> | null = null
  let burstStart = 0
  let status: SaveStatus = 'ok'
  let disposed = false

  const save = () => {
    if (timer !== null) clearTimeout(timer)
    timer = null
    let next: SaveStatus
    if (!storage) next = 'unavailable'
    else {
      try {
        next = saveTabWorkspace(storage, tabId, read(), engineOf) ? 'ok' : 'failed'
      } catch {
        next = 'failed'
      }
    }
    if (next === status) return
    status = next
    try {
      onStatus?.(next)
    } catch {
      // a failing listener does not stop the saver
    }
  }

  return {
    schedule() {
      if (disposed || tabId === null) return
      const now = Date.now()
      if (timer === null) burstStart = now
      else if (now - burstStart >= maxWait) return
      else clearTimeout(timer)
      timer = setTimeout(save, Math.max(0, Math.min(delay, maxWait - (now - burstStart))))
    },
    flush() {
      if (timer !== null) save()
    },
    dispose() {
      if (disposed) return
      if (timer !== null) save()
      disposed = true
    },
  }
}

export const SAVE_FAILURE_TEXT: Dictionary<string> = {
  en: 'Chart layout and drawings could not be saved on this computer. They stay until the app is closed.',
  ru: 'Не удалось сохранить расположение графиков и рисунки на этом компьютере. Они останутся до закрытия приложения.',
  zh: '无法在此电脑上保存图表布局和绘图。它们会保留到应用关闭为止。',
  es: 'No se pudieron guardar el diseño de los gráficos ni los dibujos en este equipo. Se mantienen hasta que se cierre la aplicación.',
  ar: 'تعذّر حفظ تخطيط الرسوم البيانية والرسومات على هذا الكمبيوتر. ستبقى حتى إغلاق التطبيق.',
  fa: 'چیدمان نمودارها و ترسیم‌ها در این رایانه ذخیره نشد. تا بسته شدن برنامه باقی می‌مانند.',
  hi: 'चार्ट लेआउट और ड्रॉइंग इस कंप्यूटर पर सहेजे नहीं जा सके। ऐप बंद होने तक वे बने रहेंगे।',
  pt: 'Não foi possível salvar o layout dos gráficos e os desenhos neste computador. Eles permanecem até o aplicativo ser fechado.',
}

/** The save-failure notice in the language, English when the language has none. */
export function saveFailureText(language: string): string {
  return Object.prototype.hasOwnProperty.call(SAVE_FAILURE_TEXT, language) ? SAVE_FAILURE_TEXT[language as LanguageCode] : SAVE_FAILURE_TEXT.en
}
