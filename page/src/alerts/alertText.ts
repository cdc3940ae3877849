// What an alert reads as: its title and detail in the current language.
import type { Dictionary, LanguageCode } from '../i18n/languages'
import { makeLocale } from '../i18n/locale'
import { isChartAlertKind, type AlertCategory, type AlertKind, type PlatformAlert, type PositionExit } from './alertModel'

export type AlertKindText = Readonly<Record<AlertKind, string>>

export const ALERT_KIND_TEXT: Dictionary<AlertKindText> = {
  en: {
    reconnected: 'Account connection restored',
    disconnected: 'Terminal disconnected',
    'account-mismatch': 'Connected account does not match',
    'connection-error': 'Terminal connection error',
    'terminal-started': 'MT5 terminal started',
    'terminal-stopped': 'MT5 terminal stopped',
    fill: 'Trade executed',
    'stop-loss': 'Stop loss triggered',
    'take-profit': 'Take profit triggered',
    'pending-placed': 'Pending order placed',
    'pending-partial': 'Pending order partially filled',
    'pending-filled': 'Pending order filled',
    'pending-canceled': 'Pending order canceled',
    'pending-rejected': 'Pending order rejected',
    'pending-expired': 'Pending order expired',
    'position-levels-changed': 'Position SL/TP changed',
    'request-rejected': 'Trade request rejected',
    'chart-price-crossed': 'Chart price alert triggered',
    'chart-time-crossed': 'Chart time alert triggered',
  },
  ru: {
    reconnected: 'Подключение к счёту восстановлено',
    disconnected: 'Терминал отключён',
    'account-mismatch': 'Подключённый счёт не совпадает',
    'connection-error': 'Ошибка подключения к терминалу',
    'terminal-started': 'Терминал MT5 запущен',
    'terminal-stopped': 'Терминал MT5 остановлен',
    fill: 'Сделка исполнена',
    'stop-loss': 'Сработал стоп-лосс',
    'take-profit': 'Сработал тейк-профит',
    'pending-placed': 'Отложенный ордер выставлен',
    'pending-partial': 'Отложенный ордер исполнен частично',
    'pending-filled': 'Отложенный ордер исполнен',
    'pending-canceled': 'Отложенный ордер отменён',
    'pending-rejected': 'Отложенный ордер отклонён',
    'pending-expired': 'Срок отложенного ордера истёк',
    'position-levels-changed': 'SL/TP позиции изменены',
    'request-rejected': 'Торговый запрос отклонён',
    'chart-price-crossed': 'Сработало ценовое оповещение на графике',
    'chart-time-crossed': 'Сработало оповещение на графике по времени',
  },
  zh: {
    reconnected: '账户连接已恢复',
    disconnected: '终端已断开连接',
    'account-mismatch': '已连接的账户不一致',
    'connection-error': '终端连接错误',
    'terminal-started': 'MT5 终端已启动',
    'terminal-stopped': 'MT5 终端已停止',
    fill: '交易已成交',
    'stop-loss': '止损已触发',
    'take-profit': '止盈已触发',
    'pending-placed': '挂单已下达',
    'pending-partial': '挂单部分成交',
    'pending-filled': '挂单已成交',
    'pending-canceled': '挂单已取消',
    'pending-rejected': '挂单被拒绝',
    'pending-expired': '挂单已过期',
    'position-levels-changed': '持仓止损/止盈已更改',
    'request-rejected': '交易请求被拒绝',
    'chart-price-crossed': '图表价格提醒已触发',
    'chart-time-crossed': '图表时间提醒已触发',
  },
  es: {
    reconnected: 'Conexión de la cuenta restablecida',
    disconnected: 'Terminal desconectado',
    'account-mismatch': 'La cuenta conectada no coincide',
    'connection-error': 'Error de conexión del terminal',
    'terminal-started': 'Terminal MT5 iniciado',
    'terminal-stopped': 'Terminal MT5 detenido',
    fill: 'Operación ejecutada',
    'stop-loss': 'Stop loss activado',
    'take-profit': 'Take profit activado',
    'pending-placed': 'Orden pendiente colocada',
    'pending-partial': 'Orden pendiente ejecutada parcialmente',
    'pending-filled': 'Orden pendiente ejecutada',
    'pending-canceled': 'Orden pendiente cancelada',
    'pending-rejected': 'Orden pendiente rechazada',
    'pending-expired': 'Orden pendiente vencida',
    'position-levels-changed': 'SL/TP de la posición modificados',
    'request-rejected': 'Solicitud de operación rechazada',
    'chart-price-crossed': 'Alerta de precio del gráfico activada',
    'chart-time-crossed': 'Alerta de tiempo del gráfico activada',
  },
  ar: {
    reconnected: 'تمت استعادة اتصال الحساب',
    disconnected: 'انقطع اتصال المنصة',
    'account-mismatch': 'الحساب المتصل غير مطابق',
    'connection-error': 'خطأ في اتصال المنصة',
    'terminal-started': 'تم تشغيل منصة MT5',
    'terminal-stopped': 'توقفت منصة MT5',
    fill: 'تم تنفيذ الصفقة',
    'stop-loss': 'تم تفعيل وقف الخسارة',
    'take-profit': 'تم تفعيل جني الأرباح',
    'pending-placed': 'تم وضع أمر معلّق',
    'pending-partial': 'تم تنفيذ الأمر المعلّق جزئيًا',
    'pending-filled': 'تم تنفيذ الأمر المعلّق',
    'pending-canceled': 'تم إلغاء الأمر المعلّق',
    'pending-rejected': 'تم رفض الأمر المعلّق',
    'pending-expired': 'انتهت صلاحية الأمر المعلّق',
    'position-levels-changed': 'تم تغيير وقف الخسارة وجني الأرباح للمركز',
    'request-rejected': 'تم رفض طلب التداول',
    'chart-price-crossed': 'تم تفعيل تنبيه السعر على الرسم البياني',
    'chart-time-crossed': 'تم تفعيل تنبيه الوقت على الرسم البياني',
  },
  fa: {
    reconnected: 'اتصال حساب دوباره برقرار شد',
    disconnected: 'اتصال ترمینال قطع شد',
    'account-mismatch': 'حساب متصل مطابقت ندارد',
    'connection-error': 'خطای اتصال ترمینال',
    'terminal-started': 'ترمینال MT5 اجرا شد',
    'terminal-stopped': 'ترمینال MT5 متوقف شد',
    fill: 'معامله اجرا شد',
    'stop-loss': 'حد ضرر فعال شد',
    'take-profit': 'حد سود فعال شد',
    'pending-placed': 'سفارش معلق ثبت شد',
    'pending-partial': 'سفارش معلق به‌طور جزئی اجرا شد',
    'pending-filled': 'سفارش معلق اجرا شد',
    'pending-canceled': 'سفارش معلق لغو شد',
    'pending-rejected': 'سفارش معلق رد شد',
    'pending-expired': 'سفارش معلق منقضی شد',
    'position-levels-changed': 'حد ضرر و حد سود موقعیت تغییر کرد',
    'request-rejected': 'درخواست معامله رد شد',
    'chart-price-crossed': 'هشدار قیمت نمودار فعال شد',
    'chart-time-crossed': 'هشدار زمانی نمودار فعال شد',
  },
  hi: {
    reconnected: 'खाते का कनेक्शन बहाल हुआ',
    disconnected: 'टर्मिनल डिस्कनेक्ट हो गया',
    'account-mismatch': 'कनेक्टेड खाता मेल नहीं खाता',
    'connection-error': 'टर्मिनल कनेक्शन त्रुटि',
    'terminal-started': 'MT5 टर्मिनल शुरू हुआ',
    'terminal-stopped': 'MT5 टर्मिनल बंद हुआ',
    fill: 'ट्रेड निष्पादित हुआ',
    'stop-loss': 'स्टॉप लॉस ट्रिगर हुआ',
    'take-profit': 'टेक प्रॉफ़िट ट्रिगर हुआ',
    'pending-placed': 'पेंडिंग ऑर्डर लगाया गया',
    'pending-partial': 'पेंडिंग ऑर्डर आंशिक रूप से भरा गया',
    'pending-filled': 'पेंडिंग ऑर्डर भरा गया',
    'pending-canceled': 'पेंडिंग ऑर्डर रद्द हुआ',
    'pending-rejected': 'पेंडिंग ऑर्डर अस्वीकृत हुआ',
    'pending-expired': 'पेंडिंग ऑर्डर की अवधि समाप्त हुई',
    'position-levels-changed': 'पोज़िशन का SL/TP बदला गया',
    'request-rejected': 'ट्रेड अनुरोध अस्वीकृत हुआ',
    'chart-price-crossed': 'चार्ट मूल्य अलर्ट ट्रिगर हुआ',
    'chart-time-crossed': 'चार्ट समय अलर्ट ट्रिगर हुआ',
  },
  pt: {
    reconnected: 'Conexão da conta restabelecida',
    disconnected: 'Terminal desconectado',
    'account-mismatch': 'A conta conectada não corresponde',
    'connection-error': 'Erro de conexão do terminal',
    'terminal-started': 'Terminal MT5 iniciado',
    'terminal-stopped': 'Terminal MT5 parado',
    fill: 'Operação executada',
    'stop-loss': 'Stop loss acionado',
    'take-profit': 'Take profit acionado',
    'pending-placed': 'Ordem pendente colocada',
    'pending-partial': 'Ordem pendente parcialmente executada',
    'pending-filled': 'Ordem pendente executada',
    'pending-canceled': 'Ordem pendente cancelada',
    'pending-rejected': 'Ordem pendente rejeitada',
    'pending-expired': 'Ordem pendente expirada',
    'position-levels-changed': 'SL/TP da posição alterados',
    'request-rejected': 'Solicitação de operação rejeitada',
    'chart-price-crossed': 'Alerta de preço do gráfico acionado',
    'chart-time-crossed': 'Alerta de tempo do gráfico acionado',
  },
}

export interface AlertDetailText {
  exits: Readonly<Record<PositionExit, string>>
  position: string
  observed: string
}

export const ALERT_DETAIL_TEXT: Dictionary<AlertDetailText> = {
  en: {
    exits: {
      out: 'Exit deal',
      'out-by': 'Close-by deal',
      reversal: 'Position reversed',
      partial: 'Position partially closed',
      closed: 'Position closed',
    },
    position: 'Position',
    observed: 'Observed',
  },
  ru: {
    exits: {
      out: 'Сделка выхода',
      'out-by': 'Закрытие встречной позицией',
      reversal: 'Позиция развёрнута',
      partial: 'Позиция закрыта частично',
      closed: 'Позиция закрыта',
    },
    position: 'Позиция',
    observed: 'Замечено',
  },
  zh: {
    exits: {
      out: '平仓成交',
      'out-by': '对冲平仓成交',
      reversal: '持仓已反转',
      partial: '持仓已部分平仓',
      closed: '持仓已平仓',
    },
    position: '持仓',
    observed: '观察到',
  },
  es: {
    exits: {
      out: 'Operación de salida',
      'out-by': 'Cierre por posición opuesta',
      reversal: 'Posición invertida',
      partial: 'Posición cerrada parcialmente',
      closed: 'Posición cerrada',
    },
    position: 'Posición',
    observed: 'Observado',
  },
  ar: {
    exits: {
      out: 'صفقة خروج',
      'out-by': 'صفقة إغلاق بمركز معاكس',
      reversal: 'تم عكس المركز',
      partial: 'تم إغلاق المركز جزئيًا',
      closed: 'تم إغلاق المركز',
    },
    position: 'المركز',
    observed: 'رُصد',
  },
  fa: {
    exits: {
      out: 'معامله خروج',
      'out-by': 'بستن با موقعیت مخالف',
      reversal: 'موقعیت معکوس شد',
      partial: 'موقعیت به‌طور جزئی بسته شد',
      closed: 'موقعیت بسته شد',
    },
    position: 'موقعیت',
    observed: 'مشاهده‌شده',
  },
  hi: {
    exits: {
      out: 'निकास डील',
      'out-by': 'विपरीत पोज़िशन से बंद डील',
      reversal: 'पोज़िशन उलटी गई',
      partial: 'पोज़िशन आंशिक रूप से बंद हुई',
      closed: 'पोज़िशन बंद हुई',
    },
    position: 'पोज़िशन',
    observed: 'देखा गया',
  },
  pt: {
    exits: {
      out: 'Negócio de saída',
      'out-by': 'Fechamento por posição oposta',
      reversal: 'Posição revertida',
      partial: 'Posição parcialmente fechada',
      closed: 'Posição fechada',
    },
    position: 'Posição',
    observed: 'Observado',
  },
}

/** The category names an alert of an unknown kind is titled with (the Alerts page's filter labels). */
export const ALERT_CATEGORY_TEXT: Dictionary<Readonly<Record<AlertCategory, string>>> = {
  en: { price: 'Price', time: 'Time', orders: 'Orders', connection: 'Connection' },
  ru: { price: 'Цена', time: 'Время', orders: 'Ордера', connection: 'Подключение' },
  zh: { price: '价格', time: '时间', orders: '订单', connection: '连接' },
  es: { price: 'Precio', time: 'Tiempo', orders: 'Órdenes', connection: 'Conexión' },
  ar: { price: 'السعر', time: 'الوقت', orders: 'الأوامر', connection: 'الاتصال' },
  fa: { price: 'قیمت', time: 'زمان', orders: 'سفارش‌ها', connection: 'اتصال' },
  hi: { price: 'मूल्य', time: 'समय', orders: 'ऑर्डर', connection: 'कनेक्शन' },
  pt: { price: 'Preço', time: 'Tempo', orders: 'Ordens', connection: 'Conexão' },
}

export interface AlertTexts {
  title: string
  detail: string
}

const SEPARATOR = ' · '
const joined = (...parts: string[]) => parts.filter((p) => p !== '').join(SEPARATOR)

function kindTitle(kinds: AlertKindText, kind: string): string | undefined {
  return Object.prototype.hasOwnProperty.call(kinds, kind) ? kinds[kind as AlertKind] : undefined
}

export function alertText(alert: PlatformAlert, language: LanguageCode): AlertTexts {
  const base = kindTitle(ALERT_KIND_TEXT[language], alert.kind) ?? ALERT_CATEGORY_TEXT[language][alert.category]
  if (isChartAlertKind(alert.kind) && alert.alertName) {
    return { title: alert.alertName, detail: joined(base, alert.detail) }
  }
  if (alert.kind === 'position-levels-changed' && alert.levels) {
    const { before, after } = alert.levels
    const { ltr } = makeLocale(language)
    // Prices read left to right in every language.
    const leg = (name: string, from: number, to: number) => (from === to ? '' : ltr(name + ' ' + from + ' → ' + to))
    return { title: base, detail: joined(alert.detail, leg('SL', before.sl, after.sl), leg('TP', before.tp, after.tp)) }
  }
  if (alert.exit) {
    const word = ALERT_DETAIL_TEXT[language].exits[alert.exit]
    return { title: alert.kind === 'fill' ? word : base + SEPARATOR + word, detail: alert.detail }
  }
  return { title: base, detail: alert.detail }
}
