// The tool rail's own texts: what the rail says around the tools, in every language. The names
// of the tools, groups and sections come from the page (`RailNames`), keyed by the catalogue.
import type { Dictionary, LanguageCode } from '../../i18n/languages'
import { makeLocale, plural } from '../../i18n/locale'

/** Names in the page's language: tools and groups by catalogue id, sections by their catalogue title. */
export interface RailNames {
  /** By tool id ("LineToolTrendLine"). */
  readonly tools: Readonly<Record<string, string>>
  /** By group id ("linetool-group-trend-line"). */
  readonly groups: Readonly<Record<string, string>>
  /** By the section's catalogue title ("Lines"). */
  readonly sections: Readonly<Record<string, string>>
}

type Named = (title: string) => string
type Count = (n: number) => string

export interface RailText {
  rail: string
  crosshair: string
  show: Named
  options: Named
  favToggle: string
  favBar: string
  grip: string
  dock: string
  addFavorite: Named
  removeFavorite: Named
  emoji: string
  pickerTabs: { Emojis: string; Stickers: string; Icons: string }
  measure: string
  /** The measure tool's shortcut. */
  measureKey: string
  zoom: string
  magnet: string
  weakMagnet: string
  strongMagnet: string
  stay: string
  lock: string
  unlock: string
  hideDrawings: string
  hideIndicators: string
  hideAll: string
  showPrefix: string
  hideMenu: { drawings: string; indicators: string; all: string }
  remove: string
  removeDrawings: Count
  removeIndicators: Count
  removeBoth: (drawings: number, indicators: number) => string
  noDrawings: string
}

const n = (code: LanguageCode, v: number) => makeLocale(code).integer(v)

export const RAIL_TEXT: Dictionary<RailText> = {
  en: {
    rail: 'Drawing tools',
    crosshair: 'Crosshair (Esc)',
    show: (t) => 'Show ' + t,
    options: (t) => t + ' options',
    favToggle: 'Show favorite drawing tools toolbar',
    favBar: 'Favorite drawing tools',
    grip: 'Move favorites toolbar (drag or arrow keys, double click to reset)',
    dock: 'Docked toolbars',
    addFavorite: (t) => 'Add to favorites: ' + t,
    removeFavorite: (t) => 'Remove from favorites: ' + t,
    emoji: 'Emoji',
    pickerTabs: { Emojis: 'Emojis', Stickers: 'Stickers', Icons: 'Icons' },
    measure: 'Measure',
    measureKey: 'Shift + Click',
    zoom: 'Zoom in',
    magnet: 'Magnet',
    weakMagnet: 'Weak magnet',
    strongMagnet: 'Strong magnet',
    stay: 'Keep drawing',
    lock: 'Lock all drawings',
    unlock: 'Unlock all drawings',
    hideDrawings: 'Hide all drawings',
    hideIndicators: 'Hide all indicators',
    hideAll: 'Hide all',
    showPrefix: 'Show: ',
    hideMenu: { drawings: 'Hide drawings', indicators: 'Hide indicators', all: 'Hide all' },
    remove: 'Remove objects',
    removeDrawings: (c) => 'Remove ' + n('en', c) + ' drawings',
    removeIndicators: (c) => 'Remove ' + n('en', c) + ' indicators',
    removeBoth: (d, i) => 'Remove ' + n('en', d) + ' drawings & ' + n('en', i) + ' indicators',
    noDrawings: 'No drawings to remove',
  },
  ru: {
    rail: 'Инструменты рисования',
    crosshair: 'Перекрестие (Esc)',
    show: (t) => 'Показать: ' + t,
    options: (t) => t + ': параметры',
    favToggle: 'Показать панель избранных инструментов рисования',
    favBar: 'Избранные инструменты рисования',
    grip: 'Переместить панель избранного (перетаскивание или стрелки, двойной щелчок — сброс)',
    dock: 'Закреплённые панели',
    addFavorite: (t) => 'Добавить в избранное: ' + t,
    removeFavorite: (t) => 'Удалить из избранного: ' + t,
    emoji: 'Эмодзи',
    pickerTabs: { Emojis: 'Эмодзи', Stickers: 'Стикеры', Icons: 'Значки' },
    measure: 'Измерить',
    measureKey: 'Shift + щелчок',
    zoom: 'Увеличить',
    magnet: 'Магнит',
    weakMagnet: 'Слабый магнит',
    strongMagnet: 'Сильный магнит',
    stay: 'Продолжать рисовать',
    lock: 'Заблокировать все рисунки',
    unlock: 'Разблокировать все рисунки',
    hideDrawings: 'Скрыть все рисунки',
    hideIndicators: 'Скрыть все индикаторы',
    hideAll: 'Скрыть всё',
    showPrefix: 'Показать: ',
    hideMenu: { drawings: 'Скрыть рисунки', indicators: 'Скрыть индикаторы', all: 'Скрыть всё' },
    remove: 'Удалить объекты',
    removeDrawings: (c) => 'Удалить ' + n('ru', c) + ' ' + plural('ru', c, { one: 'рисунок', few: 'рисунка', many: 'рисунков', other: 'рисунка' }),
    removeIndicators: (c) =>
      'Удалить ' + n('ru', c) + ' ' + plural('ru', c, { one: 'индикатор', few: 'индикатора', many: 'индикаторов', other: 'индикатора' }),
    removeBoth: (d, i) =>
      'Удалить ' +
      n('ru', d) +
      ' ' +
      plural('ru', d, { one: 'рисунок', few: 'рисунка', many: 'рисунков', other: 'рисунка' }) +
      ' и ' +
      n('ru', i) +
      ' ' +
      plural('ru', i, { one: 'индикатор', few: 'индикатора', many: 'индикаторов', other: 'индикатора' }),
    noDrawings: 'Нет рисунков для удаления',
  },
  zh: {
    rail: '绘图工具',
    crosshair: '十字光标 (Esc)',
    show: (t) => '显示' + t,
    options: (t) => t + '选项',
    favToggle: '显示收藏的绘图工具栏',
    favBar: '收藏的绘图工具',
    grip: '移动收藏工具栏（拖动或方向键，双击复位）',
    dock: '已停靠的工具栏',
    addFavorite: (t) => '加入收藏：' + t,
    removeFavorite: (t) => '移出收藏：' + t,
    emoji: '表情',
    pickerTabs: { Emojis: '表情', Stickers: '贴纸', Icons: '图标' },
    measure: '测量',
    measureKey: 'Shift + 单击',
    zoom: '放大',
    magnet: '磁铁',
    weakMagnet: '弱磁铁',
    strongMagnet: '强磁铁',
    stay: '保持绘图',
    lock: '锁定所有绘图',
    unlock: '解锁所有绘图',
    hideDrawings: '隐藏所有绘图',
    hideIndicators: '隐藏所有指标',
    hideAll: '全部隐藏',
    showPrefix: '显示：',
    hideMenu: { drawings: '隐藏绘图', indicators: '隐藏指标', all: '全部隐藏' },
    remove: '移除对象',
    removeDrawings: (c) => '移除 ' + n('zh', c) + ' 个绘图',
    removeIndicators: (c) => '移除 ' + n('zh', c) + ' 个指标',
    removeBoth: (d, i) => '移除 ' + n('zh', d) + ' 个绘图和 ' + n('zh', i) + ' 个指标',
    noDrawings: '没有可移除的绘图',
  },
  es: {
    rail: 'Herramientas de dibujo',
    crosshair: 'Cruz (Esc)',
    show: (t) => 'Mostrar ' + t,
    options: (t) => 'Opciones de ' + t,
    favToggle: 'Mostrar la barra de herramientas de dibujo favoritas',
    favBar: 'Herramientas de dibujo favoritas',
    grip: 'Mover la barra de favoritos (arrastrar o flechas, doble clic para restablecer)',
    dock: 'Barras acopladas',
    addFavorite: (t) => 'Añadir a favoritos: ' + t,
    removeFavorite: (t) => 'Quitar de favoritos: ' + t,
    emoji: 'Emoji',
    pickerTabs: { Emojis: 'Emojis', Stickers: 'Pegatinas', Icons: 'Iconos' },
    measure: 'Medir',
    measureKey: 'Mayús + clic',
    zoom: 'Acercar',
    magnet: 'Imán',
    weakMagnet: 'Imán débil',
    strongMagnet: 'Imán fuerte',
    stay: 'Seguir dibujando',
    lock: 'Bloquear todos los dibujos',
    unlock: 'Desbloquear todos los dibujos',
    hideDrawings: 'Ocultar todos los dibujos',
    hideIndicators: 'Ocultar todos los indicadores',
    hideAll: 'Ocultar todo',
    showPrefix: 'Mostrar: ',
    hideMenu: { drawings: 'Ocultar dibujos', indicators: 'Ocultar indicadores', all: 'Ocultar todo' },
    remove: 'Eliminar objetos',
    removeDrawings: (c) => 'Eliminar ' + n('es', c) + ' ' + plural('es', c, { one: 'dibujo', other: 'dibujos' }),
    removeIndicators: (c) => 'Eliminar ' + n('es', c) + ' ' + plural('es', c, { one: 'indicador', other: 'indicadores' }),
    removeBoth: (d, i) =>
      'Eliminar ' +
      n('es', d) +
      ' ' +
      plural('es', d, { one: 'dibujo', other: 'dibujos' }) +
      ' y ' +
      n('es', i) +
      ' ' +
      plural('es', i, { one: 'indicador', other: 'indicadores' }),
    noDrawings: 'No hay dibujos que eliminar',
  },
  ar: {
    rail: 'أدوات الرسم',
    crosshair: 'مؤشر التقاطع (Esc)',
    show: (t) => 'إظهار ' + t,
    options: (t) => 'خيارات ' + t,
    favToggle: 'إظهار شريط أدوات الرسم المفضلة',
    favBar: 'أدوات الرسم المفضلة',
    grip: 'تحريك شريط المفضلة (بالسحب أو بمفاتيح الأسهم، نقر مزدوج لإعادة الضبط)',
    dock: 'الأشرطة المثبتة',
    addFavorite: (t) => 'إضافة إلى المفضلة: ' + t,
    removeFavorite: (t) => 'إزالة من المفضلة: ' + t,
    emoji: 'رمز تعبيري',
    pickerTabs: { Emojis: 'رموز تعبيرية', Stickers: 'ملصقات', Icons: 'أيقونات' },
    measure: 'قياس',
    measureKey: 'Shift + نقرة',
    zoom: 'تكبير',
    magnet: 'المغناطيس',
    weakMagnet: 'مغناطيس ضعيف',
    strongMagnet: 'مغناطيس قوي',
    stay: 'مواصلة الرسم',
    lock: 'قفل كل الرسومات',
    unlock: 'إلغاء قفل كل الرسومات',
    hideDrawings: 'إخفاء كل الرسومات',
    hideIndicators: 'إخفاء كل المؤشرات',
    hideAll: 'إخفاء الكل',
    showPrefix: 'إظهار: ',
    hideMenu: { drawings: 'إخفاء الرسومات', indicators: 'إخفاء المؤشرات', all: 'إخفاء الكل' },
    remove: 'إزالة العناصر',
    removeDrawings: (c) => 'إزالة الرسومات (' + n('ar', c) + ')',
    removeIndicators: (c) => 'إزالة المؤشرات (' + n('ar', c) + ')',
    removeBoth: (d, i) => 'إزالة الرسومات (' + n('ar', d) + ') والمؤشرات (' + n('ar', i) + ')',
    noDrawings: 'لا توجد رسومات لإزالتها',
  },
  fa: {
    rail: 'ابزارهای ترسیم',
    crosshair: 'نشانگر متقاطع (Esc)',
    show: (t) => 'نمایش ' + t,
    options: (t) => 'گزینه‌های ' + t,
    favToggle: 'نمایش نوار ابزارهای ترسیم برگزیده',
    favBar: 'ابزارهای ترسیم برگزیده',
    grip: 'جابه‌جایی نوار برگزیده‌ها (کشیدن یا کلیدهای جهت، دوبار کلیک برای بازنشانی)',
    dock: 'نوارهای متصل',
    addFavorite: (t) => 'افزودن به برگزیده‌ها: ' + t,
    removeFavorite: (t) => 'حذف از برگزیده‌ها: ' + t,
    emoji: 'ایموجی',
    pickerTabs: { Emojis: 'ایموجی‌ها', Stickers: 'برچسب‌ها', Icons: 'نمادها' },
    measure: 'اندازه‌گیری',
    measureKey: 'Shift + کلیک',
    zoom: 'بزرگ‌نمایی',
    magnet: 'آهنربا',
    weakMagnet: 'آهنربای ضعیف',
    strongMagnet: 'آهنربای قوی',
    stay: 'ادامهٔ ترسیم',
    lock: 'قفل کردن همهٔ ترسیم‌ها',
    unlock: 'باز کردن قفل همهٔ ترسیم‌ها',
    hideDrawings: 'پنهان کردن همهٔ ترسیم‌ها',
    hideIndicators: 'پنهان کردن همهٔ اندیکاتورها',
    hideAll: 'پنهان کردن همه',
    showPrefix: 'نمایش: ',
    hideMenu: { drawings: 'پنهان کردن ترسیم‌ها', indicators: 'پنهان کردن اندیکاتورها', all: 'پنهان کردن همه' },
    remove: 'حذف اشیا',
    removeDrawings: (c) => 'حذف ترسیم‌ها (' + n('fa', c) + ')',
    removeIndicators: (c) => 'حذف اندیکاتورها (' + n('fa', c) + ')',
    removeBoth: (d, i) => 'حذف ترسیم‌ها (' + n('fa', d) + ') و اندیکاتورها (' + n('fa', i) + ')',
    noDrawings: 'ترسیمی برای حذف نیست',
  },
  hi: {
    rail: 'ड्रॉइंग टूल',
    crosshair: 'क्रॉसहेयर (Esc)',
    show: (t) => t + ' दिखाएँ',
    options: (t) => t + ' विकल्प',
    favToggle: 'पसंदीदा ड्रॉइंग टूल का टूलबार दिखाएँ',
    favBar: 'पसंदीदा ड्रॉइंग टूल',
    grip: 'पसंदीदा टूलबार खिसकाएँ (खींचें या तीर कुंजियाँ, रीसेट के लिए डबल क्लिक)',
    dock: 'डॉक किए गए टूलबार',
    addFavorite: (t) => 'पसंदीदा में जोड़ें: ' + t,
    removeFavorite: (t) => 'पसंदीदा से हटाएँ: ' + t,
    emoji: 'इमोजी',
    pickerTabs: { Emojis: 'इमोजी', Stickers: 'स्टिकर', Icons: 'आइकन' },
    measure: 'मापें',
    measureKey: 'Shift + क्लिक',
    zoom: 'ज़ूम इन',
    magnet: 'मैग्नेट',
    weakMagnet: 'कमज़ोर मैग्नेट',
    strongMagnet: 'मज़बूत मैग्नेट',
    stay: 'ड्रॉइंग जारी रखें',
    lock: 'सभी ड्रॉइंग लॉक करें',
    unlock: 'सभी ड्रॉइंग अनलॉक करें',
    hideDrawings: 'सभी ड्रॉइंग छिपाएँ',
    hideIndicators: 'सभी इंडिकेटर छिपाएँ',
    hideAll: 'सब छिपाएँ',
    showPrefix: 'दिखाएँ: ',
    hideMenu: { drawings: 'ड्रॉइंग छिपाएँ', indicators: 'इंडिकेटर छिपाएँ', all: 'सब छिपाएँ' },
    remove: 'ऑब्जेक्ट हटाएँ',
    removeDrawings: (c) => n('hi', c) + ' ड्रॉइंग हटाएँ',
    removeIndicators: (c) => n('hi', c) + ' इंडिकेटर हटाएँ',
    removeBoth: (d, i) => n('hi', d) + ' ड्रॉइंग और ' + n('hi', i) + ' इंडिकेटर हटाएँ',
    noDrawings: 'हटाने के लिए कोई ड्रॉइंग नहीं',
  },
  pt: {
    rail: 'Ferramentas de desenho',
    crosshair: 'Cruz (Esc)',
    show: (t) => 'Mostrar ' + t,
    options: (t) => 'Opções de ' + t,
    favToggle: 'Mostrar a barra de ferramentas de desenho favoritas',
    favBar: 'Ferramentas de desenho favoritas',
    grip: 'Mover a barra de favoritos (arrastar ou setas, clique duplo para redefinir)',
    dock: 'Barras encaixadas',
    addFavorite: (t) => 'Adicionar aos favoritos: ' + t,
    removeFavorite: (t) => 'Remover dos favoritos: ' + t,
    emoji: 'Emoji',
    pickerTabs: { Emojis: 'Emojis', Stickers: 'Figurinhas', Icons: 'Ícones' },
    measure: 'Medir',
    measureKey: 'Shift + clique',
    zoom: 'Ampliar',
    magnet: 'Ímã',
    weakMagnet: 'Ímã fraco',
    strongMagnet: 'Ímã forte',
    stay: 'Continuar desenhando',
    lock: 'Bloquear todos os desenhos',
    unlock: 'Desbloquear todos os desenhos',
    hideDrawings: 'Ocultar todos os desenhos',
    hideIndicators: 'Ocultar todos os indicadores',
    hideAll: 'Ocultar tudo',
    showPrefix: 'Mostrar: ',
    hideMenu: { drawings: 'Ocultar desenhos', indicators: 'Ocultar indicadores', all: 'Ocultar tudo' },
    remove: 'Remover objetos',
    removeDrawings: (c) => 'Remover ' + n('pt', c) + ' ' + plural('pt', c, { one: 'desenho', other: 'desenhos' }),
    removeIndicators: (c) => 'Remover ' + n('pt', c) + ' ' + plural('pt', c, { one: 'indicador', other: 'indicadores' }),
    removeBoth: (d, i) =>
      'Remover ' +
      n('pt', d) +
      ' ' +
      plural('pt', d, { one: 'desenho', other: 'desenhos' }) +
      ' e ' +
      n('pt', i) +
      ' ' +
      plural('pt', i, { one: 'indicador', other: 'indicadores' }),
    noDrawings: 'Não há desenhos para remover',
  },
}
