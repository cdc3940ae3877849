// What the chart's trade labels say: their buttons and the status of a close, SL/TP change or
// cancel under them. The pending-order change texts and the pending-order remove labels are
// English in every language.
import type { Dictionary } from '../i18n/languages'

/** Tickets, codes and volumes stay left to right inside right-to-left sentences. */
const iso = (text: string | number) => '\u2066' + text + '\u2069'

export interface ChartTradeText {
  closeLabel: (n: number) => string
  closeTitle: string
  cancelLabel: (n: number) => string
  cancelTitle: string
  removeSl: (n: number) => string
  removeTp: (n: number) => string
  closeSending: (n: number) => string
  closeFailed: (n: number, code: string) => string
  closeRejected: (n: number) => string
  closeUnknown: (n: number) => string
  partial: (n: number) => string
  stillOpen: (volume: string) => string
  volumeUnknown: string
  sltpSending: (n: number) => string
  sltpFailed: (n: number, code: string) => string
  sltpRejected: (n: number) => string
  sltpUnknown: (n: number) => string
  cancelSending: (n: number) => string
  cancelFailed: (n: number, code: string) => string
  cancelRejected: (n: number) => string
  cancelUnknown: (n: number) => string
  /** " · retcode " and the code. */
  retcode: (r: number) => string
}

/** The pending-order texts, the same in every language. */
export const PENDING_LABEL_TEXT = {
  removeSl: (n: number) => 'Remove the stop loss of pending order ' + n,
  removeTp: (n: number) => 'Remove the take profit of pending order ' + n,
  sending: (n: number) => 'Modifying pending order ' + n + '…',
  failed: (n: number, code: string) => 'Pending order ' + n + ' was not changed. ' + 'Error: ' + code,
  rejected: (n: number) => 'MT5 refused the change of pending order ' + n + '.',
  unknown: (n: number) => 'The result of changing pending order ' + n + ' is unknown. Check it in MT5.',
} as const

export const CHART_TRADE_TEXT: Dictionary<ChartTradeText> = {
  en: {
    closeLabel: (n) => 'Close position ' + n,
    closeTitle: 'Close the whole position in MT5',
    cancelLabel: (n) => 'Cancel order ' + n,
    cancelTitle: 'Cancel this pending order in MT5',
    removeSl: (n) => 'Remove the stop loss of position ' + n,
    removeTp: (n) => 'Remove the take profit of position ' + n,
    closeSending: (n) => 'Closing position ' + n + '…',
    closeFailed: (n, code) => 'Position ' + n + ' was not closed. Nothing was sent to MT5.' + ' Error: ' + code,
    closeRejected: (n) => 'MT5 refused to close position ' + n + '. It is still open.',
    closeUnknown: (n) => 'The result of closing position ' + n + ' is unknown. Check it in MT5 before trying again.',
    partial: (n) => 'Position ' + n + ' was closed only in part. ',
    stillOpen: (v) => 'Still open: ' + v + ' lots.',
    volumeUnknown: 'The volume still open is unknown.',
    sltpSending: (n) => 'Setting SL / TP of position ' + n + '…',
    sltpFailed: (n, code) => 'SL / TP of position ' + n + ' was not changed. Nothing was sent to MT5.' + ' Error: ' + code,
    sltpRejected: (n) => 'MT5 refused the new SL / TP of position ' + n + '. The old levels stay.',
    sltpUnknown: (n) => 'The result of the SL / TP change of position ' + n + ' is unknown. Check it in MT5.',
    cancelSending: (n) => 'Cancelling order ' + n + '…',
    cancelFailed: (n, code) => 'Order ' + n + ' was not cancelled. Nothing was sent to MT5.' + ' ' + code,
    cancelRejected: (n) => 'MT5 refused to cancel order ' + n + '. It is still pending.',
    cancelUnknown: (n) => 'The result of cancelling order ' + n + ' is unknown. It may have been filled; check it in MT5.',
    retcode: (r) => ' · retcode ' + r,
  },
  ru: {
    closeLabel: (n) => 'Закрыть позицию ' + n,
    closeTitle: 'Закрыть всю позицию в MT5',
    cancelLabel: (n) => 'Отменить ордер ' + n,
    cancelTitle: 'Отменить этот отложенный ордер в MT5',
    removeSl: (n) => 'Убрать стоп-лосс позиции ' + n,
    removeTp: (n) => 'Убрать тейк-профит позиции ' + n,
    closeSending: (n) => 'Закрытие позиции ' + n + '…',
    closeFailed: (n, code) => 'Позиция ' + n + ' не закрыта. В MT5 ничего не отправлено. Ошибка: ' + code,
    closeRejected: (n) => 'MT5 отказался закрыть позицию ' + n + '. Она всё ещё открыта.',
    closeUnknown: (n) => 'Результат закрытия позиции ' + n + ' неизвестен. Проверьте в MT5, прежде чем пробовать снова.',
    partial: (n) => 'Позиция ' + n + ' закрыта лишь частично. ',
    stillOpen: (v) => 'Ещё открыто: ' + v + ' лот.',
    volumeUnknown: 'Оставшийся открытый объём неизвестен.',
    sltpSending: (n) => 'Установка SL / TP позиции ' + n + '…',
    sltpFailed: (n, code) => 'SL / TP позиции ' + n + ' не изменены. В MT5 ничего не отправлено. Ошибка: ' + code,
    sltpRejected: (n) => 'MT5 отклонил новые SL / TP позиции ' + n + '. Прежние уровни остаются.',
    sltpUnknown: (n) => 'Результат изменения SL / TP позиции ' + n + ' неизвестен. Проверьте в MT5.',
    cancelSending: (n) => 'Отмена ордера ' + n + '…',
    cancelFailed: (n, code) => 'Ордер ' + n + ' не отменён. В MT5 ничего не отправлено. ' + code,
    cancelRejected: (n) => 'MT5 отказался отменить ордер ' + n + '. Он всё ещё ожидает.',
    cancelUnknown: (n) => 'Результат отмены ордера ' + n + ' неизвестен. Он мог исполниться; проверьте в MT5.',
    retcode: (r) => ' · retcode ' + r,
  },
  zh: {
    closeLabel: (n) => '平仓 ' + n,
    closeTitle: '在 MT5 中平掉整个持仓',
    cancelLabel: (n) => '取消订单 ' + n,
    cancelTitle: '在 MT5 中取消此挂单',
    removeSl: (n) => '移除持仓 ' + n + ' 的止损',
    removeTp: (n) => '移除持仓 ' + n + ' 的止盈',
    closeSending: (n) => '正在平仓 ' + n + '…',
    closeFailed: (n, code) => '持仓 ' + n + ' 未平仓。未向 MT5 发送任何内容。错误：' + code,
    closeRejected: (n) => 'MT5 拒绝平仓 ' + n + '。该持仓仍然持有。',
    closeUnknown: (n) => '持仓 ' + n + ' 的平仓结果未知。请先在 MT5 中核实再重试。',
    partial: (n) => '持仓 ' + n + ' 仅部分平仓。',
    stillOpen: (v) => '仍持有：' + v + ' 手。',
    volumeUnknown: '仍持有的手数未知。',
    sltpSending: (n) => '正在设置持仓 ' + n + ' 的 SL / TP…',
    sltpFailed: (n, code) => '持仓 ' + n + ' 的 SL / TP 未更改。未向 MT5 发送任何内容。错误：' + code,
    sltpRejected: (n) => 'MT5 拒绝了持仓 ' + n + ' 的新 SL / TP。原有价位保持不变。',
    sltpUnknown: (n) => '持仓 ' + n + ' 的 SL / TP 更改结果未知。请在 MT5 中核实。',
    cancelSending: (n) => '正在取消订单 ' + n + '…',
    cancelFailed: (n, code) => '订单 ' + n + ' 未取消。未向 MT5 发送任何内容。' + code,
    cancelRejected: (n) => 'MT5 拒绝取消订单 ' + n + '。该订单仍在挂单中。',
    cancelUnknown: (n) => '订单 ' + n + ' 的取消结果未知。它可能已成交；请在 MT5 中核实。',
    retcode: (r) => ' · retcode ' + r,
  },
  es: {
    closeLabel: (n) => 'Cerrar la posición ' + n,
    closeTitle: 'Cerrar toda la posición en MT5',
    cancelLabel: (n) => 'Cancelar la orden ' + n,
    cancelTitle: 'Cancelar esta orden pendiente en MT5',
    removeSl: (n) => 'Quitar el stop loss de la posición ' + n,
    removeTp: (n) => 'Quitar el take profit de la posición ' + n,
    closeSending: (n) => 'Cerrando la posición ' + n + '…',
    closeFailed: (n, code) => 'La posición ' + n + ' no se cerró. No se envió nada a MT5. Error: ' + code,
    closeRejected: (n) => 'MT5 rechazó cerrar la posición ' + n + '. Sigue abierta.',
    closeUnknown: (n) => 'Se desconoce el resultado del cierre de la posición ' + n + '. Compruébalo en MT5 antes de volver a intentarlo.',
    partial: (n) => 'La posición ' + n + ' solo se cerró en parte. ',
    stillOpen: (v) => 'Sigue abierto: ' + v + ' lotes.',
    volumeUnknown: 'Se desconoce el volumen que sigue abierto.',
    sltpSending: (n) => 'Fijando SL / TP de la posición ' + n + '…',
    sltpFailed: (n, code) => 'El SL / TP de la posición ' + n + ' no se cambió. No se envió nada a MT5. Error: ' + code,
    sltpRejected: (n) => 'MT5 rechazó el nuevo SL / TP de la posición ' + n + '. Se mantienen los niveles anteriores.',
    sltpUnknown: (n) => 'Se desconoce el resultado del cambio de SL / TP de la posición ' + n + '. Compruébalo en MT5.',
    cancelSending: (n) => 'Cancelando la orden ' + n + '…',
    cancelFailed: (n, code) => 'La orden ' + n + ' no se canceló. No se envió nada a MT5. ' + code,
    cancelRejected: (n) => 'MT5 rechazó cancelar la orden ' + n + '. Sigue pendiente.',
    cancelUnknown: (n) => 'Se desconoce el resultado de cancelar la orden ' + n + '. Puede haberse ejecutado; compruébalo en MT5.',
    retcode: (r) => ' · retcode ' + r,
  },
  ar: {
    closeLabel: (n) => 'إغلاق المركز ' + iso(n),
    closeTitle: 'إغلاق المركز بالكامل في MT5',
    cancelLabel: (n) => 'إلغاء الأمر ' + iso(n),
    cancelTitle: 'إلغاء هذا الأمر المعلّق في MT5',
    removeSl: (n) => 'إزالة وقف الخسارة للمركز ' + iso(n),
    removeTp: (n) => 'إزالة جني الربح للمركز ' + iso(n),
    closeSending: (n) => 'جارٍ إغلاق المركز ' + iso(n) + '…',
    closeFailed: (n, code) => 'لم يُغلق المركز ' + iso(n) + '. لم يُرسل شيء إلى MT5. خطأ: ' + iso(code),
    closeRejected: (n) => 'رفض MT5 إغلاق المركز ' + iso(n) + '. ما زال مفتوحًا.',
    closeUnknown: (n) => 'نتيجة إغلاق المركز ' + iso(n) + ' غير معروفة. تحقّق منها في MT5 قبل المحاولة مجددًا.',
    partial: (n) => 'أُغلق المركز ' + iso(n) + ' جزئيًا فقط. ',
    stillOpen: (v) => 'ما زال مفتوحًا: ' + iso(v) + ' لوت.',
    volumeUnknown: 'الحجم الذي ما زال مفتوحًا غير معروف.',
    sltpSending: (n) => 'جارٍ ضبط SL / TP للمركز ' + iso(n) + '…',
    sltpFailed: (n, code) => 'لم يتغيّر SL / TP للمركز ' + iso(n) + '. لم يُرسل شيء إلى MT5. خطأ: ' + iso(code),
    sltpRejected: (n) => 'رفض MT5 قيم SL / TP الجديدة للمركز ' + iso(n) + '. تبقى المستويات السابقة.',
    sltpUnknown: (n) => 'نتيجة تغيير SL / TP للمركز ' + iso(n) + ' غير معروفة. تحقّق منها في MT5.',
    cancelSending: (n) => 'جارٍ إلغاء الأمر ' + iso(n) + '…',
    cancelFailed: (n, code) => 'لم يُلغَ الأمر ' + iso(n) + '. لم يُرسل شيء إلى MT5. ' + iso(code),
    cancelRejected: (n) => 'رفض MT5 إلغاء الأمر ' + iso(n) + '. ما زال معلّقًا.',
    cancelUnknown: (n) => 'نتيجة إلغاء الأمر ' + iso(n) + ' غير معروفة. ربما نُفّذ؛ تحقّق منه في MT5.',
    retcode: (r) => ' · retcode ' + iso(r),
  },
  fa: {
    closeLabel: (n) => 'بستن پوزیشن ' + iso(n),
    closeTitle: 'بستن کل پوزیشن در MT5',
    cancelLabel: (n) => 'لغو سفارش ' + iso(n),
    cancelTitle: 'لغو این سفارش معلق در MT5',
    removeSl: (n) => 'حذف حد ضرر پوزیشن ' + iso(n),
    removeTp: (n) => 'حذف حد سود پوزیشن ' + iso(n),
    closeSending: (n) => 'در حال بستن پوزیشن ' + iso(n) + '…',
    closeFailed: (n, code) => 'پوزیشن ' + iso(n) + ' بسته نشد. چیزی به MT5 ارسال نشد. خطا: ' + iso(code),
    closeRejected: (n) => 'MT5 بستن پوزیشن ' + iso(n) + ' را رد کرد. هنوز باز است.',
    closeUnknown: (n) => 'نتیجهٔ بستن پوزیشن ' + iso(n) + ' نامعلوم است. پیش از تلاش دوباره آن را در MT5 بررسی کنید.',
    partial: (n) => 'پوزیشن ' + iso(n) + ' فقط بخشی بسته شد. ',
    stillOpen: (v) => 'هنوز باز: ' + iso(v) + ' لات.',
    volumeUnknown: 'حجمی که هنوز باز است نامعلوم است.',
    sltpSending: (n) => 'در حال تنظیم SL / TP پوزیشن ' + iso(n) + '…',
    sltpFailed: (n, code) => 'SL / TP پوزیشن ' + iso(n) + ' تغییر نکرد. چیزی به MT5 ارسال نشد. خطا: ' + iso(code),
    sltpRejected: (n) => 'MT5 مقادیر جدید SL / TP پوزیشن ' + iso(n) + ' را رد کرد. سطوح قبلی می‌مانند.',
    sltpUnknown: (n) => 'نتیجهٔ تغییر SL / TP پوزیشن ' + iso(n) + ' نامعلوم است. آن را در MT5 بررسی کنید.',
    cancelSending: (n) => 'در حال لغو سفارش ' + iso(n) + '…',
    cancelFailed: (n, code) => 'سفارش ' + iso(n) + ' لغو نشد. چیزی به MT5 ارسال نشد. ' + iso(code),
    cancelRejected: (n) => 'MT5 لغو سفارش ' + iso(n) + ' را رد کرد. هنوز معلق است.',
    cancelUnknown: (n) => 'نتیجهٔ لغو سفارش ' + iso(n) + ' نامعلوم است. شاید اجرا شده باشد؛ آن را در MT5 بررسی کنید.',
    retcode: (r) => ' · retcode ' + iso(r),
  },
  hi: {
    closeLabel: (n) => 'पोज़िशन ' + n + ' बंद करें',
    closeTitle: 'MT5 में पूरी पोज़िशन बंद करें',
    cancelLabel: (n) => 'ऑर्डर ' + n + ' रद्द करें',
    cancelTitle: 'MT5 में यह पेंडिंग ऑर्डर रद्द करें',
    removeSl: (n) => 'पोज़िशन ' + n + ' का स्टॉप लॉस हटाएँ',
    removeTp: (n) => 'पोज़िशन ' + n + ' का टेक प्रॉफ़िट हटाएँ',
    closeSending: (n) => 'पोज़िशन ' + n + ' बंद की जा रही है…',
    closeFailed: (n, code) => 'पोज़िशन ' + n + ' बंद नहीं हुई। MT5 को कुछ नहीं भेजा गया। त्रुटि: ' + code,
    closeRejected: (n) => 'MT5 ने पोज़िशन ' + n + ' बंद करने से मना किया। यह अभी भी खुली है।',
    closeUnknown: (n) => 'पोज़िशन ' + n + ' बंद करने का परिणाम अज्ञात है। दोबारा कोशिश करने से पहले MT5 में जाँचें।',
    partial: (n) => 'पोज़िशन ' + n + ' केवल आंशिक रूप से बंद हुई। ',
    stillOpen: (v) => 'अभी खुला: ' + v + ' लॉट।',
    volumeUnknown: 'अभी खुला वॉल्यूम अज्ञात है।',
    sltpSending: (n) => 'पोज़िशन ' + n + ' का SL / TP सेट किया जा रहा है…',
    sltpFailed: (n, code) => 'पोज़िशन ' + n + ' का SL / TP नहीं बदला। MT5 को कुछ नहीं भेजा गया। त्रुटि: ' + code,
    sltpRejected: (n) => 'MT5 ने पोज़िशन ' + n + ' का नया SL / TP अस्वीकार किया। पुराने स्तर बने रहेंगे।',
    sltpUnknown: (n) => 'पोज़िशन ' + n + ' के SL / TP बदलाव का परिणाम अज्ञात है। MT5 में जाँचें।',
    cancelSending: (n) => 'ऑर्डर ' + n + ' रद्द किया जा रहा है…',
    cancelFailed: (n, code) => 'ऑर्डर ' + n + ' रद्द नहीं हुआ। MT5 को कुछ नहीं भेजा गया। ' + code,
    cancelRejected: (n) => 'MT5 ने ऑर्डर ' + n + ' रद्द करने से मना किया। यह अभी भी पेंडिंग है।',
    cancelUnknown: (n) => 'ऑर्डर ' + n + ' रद्द करने का परिणाम अज्ञात है। यह भर चुका हो सकता है; MT5 में जाँचें।',
    retcode: (r) => ' · retcode ' + r,
  },
  pt: {
    closeLabel: (n) => 'Fechar a posição ' + n,
    closeTitle: 'Fechar toda a posição no MT5',
    cancelLabel: (n) => 'Cancelar a ordem ' + n,
    cancelTitle: 'Cancelar esta ordem pendente no MT5',
    removeSl: (n) => 'Remover o stop loss da posição ' + n,
    removeTp: (n) => 'Remover o take profit da posição ' + n,
    closeSending: (n) => 'Fechando a posição ' + n + '…',
    closeFailed: (n, code) => 'A posição ' + n + ' não foi fechada. Nada foi enviado ao MT5. Erro: ' + code,
    closeRejected: (n) => 'O MT5 recusou fechar a posição ' + n + '. Ela continua aberta.',
    closeUnknown: (n) => 'O resultado do fechamento da posição ' + n + ' é desconhecido. Verifique no MT5 antes de tentar novamente.',
    partial: (n) => 'A posição ' + n + ' foi fechada só em parte. ',
    stillOpen: (v) => 'Ainda aberto: ' + v + ' lotes.',
    volumeUnknown: 'O volume ainda aberto é desconhecido.',
    sltpSending: (n) => 'Definindo SL / TP da posição ' + n + '…',
    sltpFailed: (n, code) => 'O SL / TP da posição ' + n + ' não foi alterado. Nada foi enviado ao MT5. Erro: ' + code,
    sltpRejected: (n) => 'O MT5 recusou o novo SL / TP da posição ' + n + '. Os níveis antigos permanecem.',
    sltpUnknown: (n) => 'O resultado da alteração de SL / TP da posição ' + n + ' é desconhecido. Verifique no MT5.',
    cancelSending: (n) => 'Cancelando a ordem ' + n + '…',
    cancelFailed: (n, code) => 'A ordem ' + n + ' não foi cancelada. Nada foi enviado ao MT5. ' + code,
    cancelRejected: (n) => 'O MT5 recusou cancelar a ordem ' + n + '. Ela continua pendente.',
    cancelUnknown: (n) => 'O resultado do cancelamento da ordem ' + n + ' é desconhecido. Ela pode ter sido executada; verifique no MT5.',
    retcode: (r) => ' · retcode ' + r,
  },
}
