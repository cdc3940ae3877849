// Texts of the frame's own places that stand in for pages still to come.
import type { Dictionary } from '../i18n/languages'

const en = {
  exitToDashboard: 'Exit to Dashboard',
}

export type FrameText = typeof en

export const FRAME_TEXT: Dictionary<FrameText> = {
  en,
  ru: { exitToDashboard: 'Вернуться к обзору' },
  zh: { exitToDashboard: '返回仪表盘' },
  es: { exitToDashboard: 'Volver al panel' },
  ar: { exitToDashboard: 'الخروج إلى لوحة المعلومات' },
  fa: { exitToDashboard: 'خروج به داشبورد' },
  hi: { exitToDashboard: 'डैशबोर्ड पर लौटें' },
  pt: { exitToDashboard: 'Sair para o painel' },
}
