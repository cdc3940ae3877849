// Texts of the account bar above the live pages.
import type { Dictionary } from '../i18n/languages'

const en = {
  noTerminal: 'No MT5 terminal connected',
  connect: 'Connect a terminal',
  status: (status: string) => 'MT5 · ' + status,
}

export type AccountBarText = typeof en

export const ACCOUNT_BAR_TEXT: Dictionary<AccountBarText> = {
  en,
  ru: {
    noTerminal: 'Терминал MT5 не подключён',
    connect: 'Подключить терминал',
    status: (status) => 'MT5 · ' + status,
  },
  zh: {
    noTerminal: '未连接 MT5 终端',
    connect: '连接终端',
    status: (status) => 'MT5 · ' + status,
  },
  es: {
    noTerminal: 'No hay ningún terminal MT5 conectado',
    connect: 'Conectar un terminal',
    status: (status) => 'MT5 · ' + status,
  },
  ar: {
    noTerminal: 'لا توجد منصة MT5 متصلة',
    connect: 'ربط منصة',
    status: (status) => 'MT5 · ' + status,
  },
  fa: {
    noTerminal: 'هیچ ترمینال MT5 متصل نیست',
    connect: 'اتصال یک ترمینال',
    status: (status) => 'MT5 · ' + status,
  },
  hi: {
    noTerminal: 'कोई MT5 टर्मिनल कनेक्ट नहीं है',
    connect: 'टर्मिनल कनेक्ट करें',
    status: (status) => 'MT5 · ' + status,
  },
  pt: {
    noTerminal: 'Nenhum terminal MT5 conectado',
    connect: 'Conectar um terminal',
    status: (status) => 'MT5 · ' + status,
  },
}
