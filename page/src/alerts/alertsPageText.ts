// The Alerts page's texts: the page, its pending chart alerts, the inline rename and the level
// change legs.
import type { Dictionary, LanguageCode } from '../i18n/languages'
import { makeLocale, plural, type PluralForms } from '../i18n/locale'
import type { AlertCategory } from './alertModel'
import { ALERT_CATEGORY_TEXT } from './alertText'

export const ALERT_FILTERS = ['all', 'unread', 'price', 'time', 'orders', 'connection'] as const
export type AlertFilter = (typeof ALERT_FILTERS)[number]

export interface AlertsText {
  kicker: string
  title: string
  allAlerts: string
  markAllRead: string
  filterAria: string
  filters: Readonly<Record<AlertFilter, string>>
  filterEmpty: Readonly<Record<AlertFilter, string>>
  emptyTitle: string
  emptyBody: string
  filterNoMatch: (count: number) => string
  showAll: string
  alertsCount: (count: number) => string
  unreadCount: (count: number) => string
  unread: string
  listAria: string
  head: { target: string; alert: string }
}

const counted = (code: LanguageCode, forms: PluralForms) => (count: number) => makeLocale(code).integer(count) + ' ' + plural(code, count, forms)

function text(
  code: LanguageCode,
  t: Omit<AlertsText, 'filters' | 'filterNoMatch' | 'alertsCount' | 'unreadCount'> & {
    filters: { all: string; unread: string }
    alerts: PluralForms
    unreadForms: PluralForms
    noMatch: (count: string) => string
  },
): AlertsText {
  const { alerts, unreadForms, noMatch, ...rest } = t
  const alertsCount = counted(code, alerts)
  const categories: Readonly<Record<AlertCategory, string>> = ALERT_CATEGORY_TEXT[code]
  return {
    ...rest,
    filters: { ...t.filters, ...categories },
    alertsCount,
    unreadCount: counted(code, unreadForms),
    filterNoMatch: (count) => noMatch(alertsCount(count)),
  }
}

export const ALERTS_TEXT: Dictionary<AlertsText> = {
  en: text('en', {
    kicker: 'Notifications',
    title: 'Alerts',
    allAlerts: 'All alerts',
    markAllRead: 'Mark all as read',
    filterAria: 'Filter alerts',
    filters: { all: 'All', unread: 'Unread' },
    filterEmpty: {
      all: 'No alerts',
      unread: 'No unread alerts',
      price: 'No price alerts',
      time: 'No time alerts',
      orders: 'No order alerts',
      connection: 'No connection alerts',
    },
    emptyTitle: 'No alerts',
    emptyBody: 'No events have been recorded for this account yet.',
    noMatch: (count) => 'Nothing matches this filter. ' + count + ' in other filters.',
    showAll: 'Show all',
    alerts: { one: 'alert', other: 'alerts' },
    unreadForms: { other: 'unread' },
    unread: 'Unread',
    listAria: 'Alerts, newest first',
    head: { target: 'Target', alert: 'Alert' },
  }),
  ru: text('ru', {
    kicker: 'Уведомления',
    title: 'Оповещения',
    allAlerts: 'Все оповещения',
    markAllRead: 'Отметить все как прочитанные',
    filterAria: 'Фильтр оповещений',
    filters: { all: 'Все', unread: 'Непрочитанные' },
    filterEmpty: {
      all: 'Нет оповещений',
      unread: 'Нет непрочитанных оповещений',
      price: 'Нет ценовых оповещений',
      time: 'Нет оповещений по времени',
      orders: 'Нет оповещений об ордерах',
      connection: 'Нет оповещений о подключении',
    },
    emptyTitle: 'Нет оповещений',
    emptyBody: 'Для этого счёта пока не записано ни одного события.',
    noMatch: (count) => 'Под этот фильтр ничего не подходит. ' + count + ' в других фильтрах.',
    showAll: 'Показать все',
    alerts: { one: 'оповещение', few: 'оповещения', many: 'оповещений', other: 'оповещения' },
    unreadForms: { one: 'непрочитанное', few: 'непрочитанных', many: 'непрочитанных', other: 'непрочитанного' },
    unread: 'Не прочитано',
    listAria: 'Оповещения, сначала новые',
    head: { target: 'Цель', alert: 'Оповещение' },
  }),
  zh: text('zh', {
    kicker: '通知',
    title: '提醒',
    allAlerts: '全部提醒',
    markAllRead: '全部标为已读',
    filterAria: '筛选提醒',
    filters: { all: '全部', unread: '未读' },
    filterEmpty: {
      all: '没有提醒',
      unread: '没有未读提醒',
      price: '没有价格提醒',
      time: '没有时间提醒',
      orders: '没有订单提醒',
      connection: '没有连接提醒',
    },
    emptyTitle: '没有提醒',
    emptyBody: '此账户尚未记录任何事件。',
    noMatch: (count) => '没有符合此筛选条件的内容。其他筛选中有 ' + count + '。',
    showAll: '显示全部',
    alerts: { other: '条提醒' },
    unreadForms: { other: '条未读' },
    unread: '未读',
    listAria: '提醒，最新的在前',
    head: { target: '目标', alert: '提醒' },
  }),
  es: text('es', {
    kicker: 'Notificaciones',
    title: 'Alertas',
    allAlerts: 'Todas las alertas',
    markAllRead: 'Marcar todas como leídas',
    filterAria: 'Filtrar alertas',
    filters: { all: 'Todas', unread: 'No leídas' },
    filterEmpty: {
      all: 'No hay alertas',
      unread: 'No hay alertas sin leer',
      price: 'No hay alertas de precio',
      time: 'No hay alertas de tiempo',
      orders: 'No hay alertas de órdenes',
      connection: 'No hay alertas de conexión',
    },
    emptyTitle: 'No hay alertas',
    emptyBody: 'Todavía no se ha registrado ningún evento para esta cuenta.',
    noMatch: (count) => 'Nada coincide con este filtro. ' + count + ' en otros filtros.',
    showAll: 'Mostrar todas',
    alerts: { one: 'alerta', other: 'alertas' },
    unreadForms: { other: 'sin leer' },
    unread: 'No leída',
    listAria: 'Alertas, las más recientes primero',
    head: { target: 'Objetivo', alert: 'Alerta' },
  }),
  ar: text('ar', {
    kicker: 'الإشعارات',
    title: 'التنبيهات',
    allAlerts: 'كل التنبيهات',
    markAllRead: 'تعليم الكل كمقروء',
    filterAria: 'تصفية التنبيهات',
    filters: { all: 'الكل', unread: 'غير المقروءة' },
    filterEmpty: {
      all: 'لا توجد تنبيهات',
      unread: 'لا توجد تنبيهات غير مقروءة',
      price: 'لا توجد تنبيهات أسعار',
      time: 'لا توجد تنبيهات وقت',
      orders: 'لا توجد تنبيهات أوامر',
      connection: 'لا توجد تنبيهات اتصال',
    },
    emptyTitle: 'لا توجد تنبيهات',
    emptyBody: 'لم تُسجَّل أي أحداث لهذا الحساب بعد.',
    noMatch: (count) => 'لا شيء يطابق هذا الفلتر. ' + count + ' في فلاتر أخرى.',
    showAll: 'عرض الكل',
    alerts: { zero: 'تنبيه', one: 'تنبيه', two: 'تنبيهان', few: 'تنبيهات', many: 'تنبيهًا', other: 'تنبيه' },
    unreadForms: { other: 'غير مقروءة' },
    unread: 'غير مقروء',
    listAria: 'التنبيهات، الأحدث أولًا',
    head: { target: 'الهدف', alert: 'تنبيه' },
  }),
  fa: text('fa', {
    kicker: 'اعلان‌ها',
    title: 'هشدارها',
    allAlerts: 'همه هشدارها',
    markAllRead: 'علامت‌گذاری همه به‌عنوان خوانده‌شده',
    filterAria: 'فیلتر هشدارها',
    filters: { all: 'همه', unread: 'خوانده‌نشده' },
    filterEmpty: {
      all: 'هشداری وجود ندارد',
      unread: 'هشدار خوانده‌نشده‌ای وجود ندارد',
      price: 'هشدار قیمتی وجود ندارد',
      time: 'هشدار زمانی وجود ندارد',
      orders: 'هشدار سفارشی وجود ندارد',
      connection: 'هشدار اتصالی وجود ندارد',
    },
    emptyTitle: 'هشداری وجود ندارد',
    emptyBody: 'هنوز هیچ رویدادی برای این حساب ثبت نشده است.',
    noMatch: (count) => 'هیچ موردی با این فیلتر مطابقت ندارد. ' + count + ' در فیلترهای دیگر.',
    showAll: 'نمایش همه',
    alerts: { other: 'هشدار' },
    unreadForms: { other: 'خوانده‌نشده' },
    unread: 'خوانده‌نشده',
    listAria: 'هشدارها، جدیدترین اول',
    head: { target: 'هدف', alert: 'هشدار' },
  }),
  hi: text('hi', {
    kicker: 'सूचनाएँ',
    title: 'अलर्ट',
    allAlerts: 'सभी अलर्ट',
    markAllRead: 'सभी को पढ़ा हुआ चिह्नित करें',
    filterAria: 'अलर्ट फ़िल्टर करें',
    filters: { all: 'सभी', unread: 'अपठित' },
    filterEmpty: {
      all: 'कोई अलर्ट नहीं',
      unread: 'कोई अपठित अलर्ट नहीं',
      price: 'कोई मूल्य अलर्ट नहीं',
      time: 'कोई समय अलर्ट नहीं',
      orders: 'कोई ऑर्डर अलर्ट नहीं',
      connection: 'कोई कनेक्शन अलर्ट नहीं',
    },
    emptyTitle: 'कोई अलर्ट नहीं',
    emptyBody: 'इस खाते के लिए अभी तक कोई घटना दर्ज नहीं हुई है।',
    noMatch: (count) => 'इस फ़िल्टर से कुछ मेल नहीं खाता। अन्य फ़िल्टर में ' + count + '।',
    showAll: 'सभी दिखाएँ',
    alerts: { other: 'अलर्ट' },
    unreadForms: { other: 'अपठित' },
    unread: 'अपठित',
    listAria: 'अलर्ट, नवीनतम पहले',
    head: { target: 'लक्ष्य', alert: 'अलर्ट' },
  }),
  pt: text('pt', {
    kicker: 'Notificações',
    title: 'Alertas',
    allAlerts: 'Todos os alertas',
    markAllRead: 'Marcar todos como lidos',
    filterAria: 'Filtrar alertas',
    filters: { all: 'Todos', unread: 'Não lidos' },
    filterEmpty: {
      all: 'Nenhum alerta',
      unread: 'Nenhum alerta não lido',
      price: 'Nenhum alerta de preço',
      time: 'Nenhum alerta de tempo',
      orders: 'Nenhum alerta de ordens',
      connection: 'Nenhum alerta de conexão',
    },
    emptyTitle: 'Nenhum alerta',
    emptyBody: 'Nenhum evento foi registrado para esta conta ainda.',
    noMatch: (count) => 'Nada corresponde a este filtro. ' + count + ' em outros filtros.',
    showAll: 'Mostrar todos',
    alerts: { one: 'alerta', other: 'alertas' },
    unreadForms: { one: 'não lido', other: 'não lidos' },
    unread: 'Não lido',
    listAria: 'Alertas, mais recentes primeiro',
    head: { target: 'Alvo', alert: 'Alerta' },
  }),
}

export interface PendingAlertText {
  status: string
  list: string
  brokerTime: string
}

export const PENDING_ALERT_TEXT: Dictionary<PendingAlertText> = {
  en: { status: 'Pending', list: 'Pending alerts', brokerTime: 'Broker time' },
  ru: { status: 'Ожидает', list: 'Ожидающие оповещения', brokerTime: 'Время брокера' },
  zh: { status: '待触发', list: '待触发的提醒', brokerTime: '经纪商时间' },
  es: { status: 'Pendiente', list: 'Alertas pendientes', brokerTime: 'Hora del bróker' },
  ar: { status: 'قيد الانتظار', list: 'التنبيهات المنتظرة', brokerTime: 'توقيت الوسيط' },
  fa: { status: 'در انتظار', list: 'هشدارهای در انتظار', brokerTime: 'زمان کارگزار' },
  hi: { status: 'लंबित', list: 'लंबित अलर्ट', brokerTime: 'ब्रोकर समय' },
  pt: { status: 'Pendente', list: 'Alertas pendentes', brokerTime: 'Horário da corretora' },
}

export interface AlertRenameText {
  rename: string
  done: string
  cancel: string
  badName: string
  notSaved: string
}

export const ALERT_RENAME_TEXT: Dictionary<AlertRenameText> = {
  en: {
    rename: 'Rename alert',
    done: 'Done',
    cancel: 'Cancel',
    badName: 'Use up to 64 characters without control or direction marks, or leave the name blank.',
    notSaved: 'Changes were not saved. Your draft is still here; try Done again.',
  },
  ru: {
    rename: 'Переименовать оповещение',
    done: 'Готово',
    cancel: 'Отмена',
    badName: 'Используйте до 64 символов без управляющих знаков и знаков направления или оставьте имя пустым.',
    notSaved: 'Изменения не сохранены. Черновик на месте; нажмите «Готово» ещё раз.',
  },
  zh: {
    rename: '重命名提醒',
    done: '完成',
    cancel: '取消',
    badName: '最多使用 64 个字符，不含控制字符或方向标记；也可以留空。',
    notSaved: '更改未保存。草稿仍在此处，请再次点击“完成”。',
  },
  es: {
    rename: 'Cambiar nombre de la alerta',
    done: 'Listo',
    cancel: 'Cancelar',
    badName: 'Usa hasta 64 caracteres sin caracteres de control ni marcas de dirección, o deja el nombre en blanco.',
    notSaved: 'No se guardaron los cambios. Tu borrador sigue aquí; vuelve a pulsar Listo.',
  },
  ar: {
    rename: 'إعادة تسمية التنبيه',
    done: 'تم',
    cancel: 'إلغاء',
    badName: 'استخدم حتى 64 حرفًا دون أحرف تحكم أو علامات اتجاه، أو اترك الاسم فارغًا.',
    notSaved: 'لم تُحفظ التغييرات. مسودتك ما زالت هنا؛ اضغط «تم» مرة أخرى.',
  },
  fa: {
    rename: 'تغییر نام هشدار',
    done: 'انجام شد',
    cancel: 'لغو',
    badName: 'حداکثر 64 نویسه بدون نویسه‌های کنترلی یا نشانه‌های جهت به کار ببرید، یا نام را خالی بگذارید.',
    notSaved: 'تغییرات ذخیره نشد. پیش‌نویس شما هنوز اینجاست؛ دوباره «انجام شد» را بزنید.',
  },
  hi: {
    rename: 'अलर्ट का नाम बदलें',
    done: 'हो गया',
    cancel: 'रद्द करें',
    badName: 'नियंत्रण या दिशा चिह्नों के बिना अधिकतम 64 वर्ण इस्तेमाल करें, या नाम खाली छोड़ दें।',
    notSaved: 'बदलाव सहेजे नहीं गए। आपका ड्राफ़्ट यहीं है; फिर से “हो गया” दबाएँ।',
  },
  pt: {
    rename: 'Renomear alerta',
    done: 'Concluído',
    cancel: 'Cancelar',
    badName: 'Use até 64 caracteres sem caracteres de controle ou marcas de direção, ou deixe o nome em branco.',
    notSaved: 'As alterações não foram salvas. Seu rascunho continua aqui; tente Concluído novamente.',
  },
}

export interface LevelChangeText {
  sl: string
  tp: string
  stopLoss: string
  takeProfit: string
  before: string
  after: string
  notSet: string
  estimated: string
}

export const LEVEL_CHANGE_TEXT: Dictionary<LevelChangeText> = {
  en: { sl: 'SL', tp: 'TP', stopLoss: 'Stop loss', takeProfit: 'Take profit', before: 'Before', after: 'After', notSet: 'Not set', estimated: 'Estimated P&L' },
  ru: { sl: 'SL', tp: 'TP', stopLoss: 'Стоп-лосс', takeProfit: 'Тейк-профит', before: 'До', after: 'После', notSet: 'Не задан', estimated: 'Оценка прибыли/убытка' },
  zh: { sl: 'SL', tp: 'TP', stopLoss: '止损', takeProfit: '止盈', before: '之前', after: '之后', notSet: '未设置', estimated: '预估盈亏' },
  es: { sl: 'SL', tp: 'TP', stopLoss: 'Stop loss', takeProfit: 'Take profit', before: 'Antes', after: 'Después', notSet: 'Sin definir', estimated: 'P&L estimado' },
  ar: { sl: 'SL', tp: 'TP', stopLoss: 'وقف الخسارة', takeProfit: 'جني الأرباح', before: 'قبل', after: 'بعد', notSet: 'غير محدد', estimated: 'الربح/الخسارة المقدّرة' },
  fa: { sl: 'SL', tp: 'TP', stopLoss: 'حد ضرر', takeProfit: 'حد سود', before: 'قبل', after: 'بعد', notSet: 'تنظیم نشده', estimated: 'سود و زیان تخمینی' },
  hi: { sl: 'SL', tp: 'TP', stopLoss: 'स्टॉप लॉस', takeProfit: 'टेक प्रॉफ़िट', before: 'पहले', after: 'बाद में', notSet: 'सेट नहीं', estimated: 'अनुमानित लाभ/हानि' },
  pt: { sl: 'SL', tp: 'TP', stopLoss: 'Stop loss', takeProfit: 'Take profit', before: 'Antes', after: 'Depois', notSet: 'Não definido', estimated: 'Lucro/prejuízo estimado' },
}

/** The filters in the order shown: Time before Price in right-to-left languages. */
export function filterOrder(dir: 'ltr' | 'rtl'): readonly AlertFilter[] {
  return dir === 'rtl' ? ['all', 'unread', 'time', 'price', 'orders', 'connection'] : ALERT_FILTERS
}
