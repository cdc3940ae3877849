// The engine's texts that reach the user: the short notices (flash keys) and the names of undo
// steps. The engine names its steps in English; `undoLabelText` turns such a name into the
// language's own, with the drawing's or indicator's title as the caller names it.
import type { Dictionary } from '../i18n/languages'
import type { FlashKey } from './engine/types'

type Named = (name: string) => string

export interface UndoTexts {
  removeDrawings: string
  removeIndicators: string
  removeAll: string
  resizePane: string
  removeIndicator: string
  showIndicator: string
  hideIndicator: string
  changeStyle: string
  changeVisibility: string
  changePaneStyle: string
  moveIndicatorPane: string
  removeVolume: string
  showInputs: string
  hideInputs: string
  create: Named
  remove: Named
  move: Named
  editPoint: Named
  clone: Named
  paste: Named
  change: Named
  changeText: Named
  changeVisibilityOf: Named
  reset: Named
  lock: Named
  unlock: Named
  add: Named
  duplicate: Named
}

export interface EngineText {
  flash: Record<FlashKey, string>
  undo: UndoTexts
}

/** Keeps a left-to-right title in one piece inside right-to-left text. */
const iso = (name: string) => '\u2068' + name + '\u2069'

export const ENGINE_TEXT: Dictionary<EngineText> = {
  en: {
    flash: {
      copied: 'Copied',
      drawingLocked: 'This drawing is locked',
      indicatorCopied: 'Indicator copied',
      locked: 'Drawings are locked',
      syncUndoBlocked: 'This step cannot be undone or redone on synced drawings',
    },
    undo: {
      removeDrawings: 'Remove drawings',
      removeIndicators: 'Remove indicators',
      removeAll: 'Remove all',
      resizePane: 'Resize pane',
      removeIndicator: 'Remove indicator',
      showIndicator: 'Show indicator',
      hideIndicator: 'Hide indicator',
      changeStyle: 'Change style',
      changeVisibility: 'Change visibility',
      changePaneStyle: 'Change pane style',
      moveIndicatorPane: 'Move indicator pane',
      removeVolume: 'Remove Volume',
      showInputs: 'Show inputs in status line',
      hideInputs: 'Hide inputs in status line',
      create: (n) => 'Create ' + n,
      remove: (n) => 'Remove ' + n,
      move: (n) => 'Move ' + n,
      editPoint: (n) => 'Edit point of ' + n,
      clone: (n) => 'Clone ' + n,
      paste: (n) => 'Paste ' + n,
      change: (n) => 'Change ' + n,
      changeText: (n) => 'Change text of ' + n,
      changeVisibilityOf: (n) => 'Change visibility of ' + n,
      reset: (n) => 'Reset ' + n,
      lock: (n) => 'Lock ' + n,
      unlock: (n) => 'Unlock ' + n,
      add: (n) => 'Add ' + n,
      duplicate: (n) => 'Duplicate ' + n,
    },
  },
  ru: {
    flash: {
      copied: 'Скопировано',
      drawingLocked: 'Этот рисунок заблокирован',
      indicatorCopied: 'Индикатор скопирован',
      locked: 'Рисунки заблокированы',
      syncUndoBlocked: 'Этот шаг нельзя отменить или повторить для синхронизированных рисунков',
    },
    undo: {
      removeDrawings: 'Удалить рисунки',
      removeIndicators: 'Удалить индикаторы',
      removeAll: 'Удалить всё',
      resizePane: 'Изменить размер панели',
      removeIndicator: 'Удалить индикатор',
      showIndicator: 'Показать индикатор',
      hideIndicator: 'Скрыть индикатор',
      changeStyle: 'Изменить стиль',
      changeVisibility: 'Изменить видимость',
      changePaneStyle: 'Изменить стиль панели',
      moveIndicatorPane: 'Переместить панель индикатора',
      removeVolume: 'Удалить объём',
      showInputs: 'Показать параметры в строке статуса',
      hideInputs: 'Скрыть параметры в строке статуса',
      create: (n) => 'Создать: ' + n,
      remove: (n) => 'Удалить: ' + n,
      move: (n) => 'Переместить: ' + n,
      editPoint: (n) => 'Изменить точку: ' + n,
      clone: (n) => 'Клонировать: ' + n,
      paste: (n) => 'Вставить: ' + n,
      change: (n) => 'Изменить: ' + n,
      changeText: (n) => 'Изменить текст: ' + n,
      changeVisibilityOf: (n) => 'Изменить видимость: ' + n,
      reset: (n) => 'Сбросить: ' + n,
      lock: (n) => 'Заблокировать: ' + n,
      unlock: (n) => 'Разблокировать: ' + n,
      add: (n) => 'Добавить: ' + n,
      duplicate: (n) => 'Дублировать: ' + n,
    },
  },
  zh: {
    flash: {
      copied: '已复制',
      drawingLocked: '此绘图已锁定',
      indicatorCopied: '指标已复制',
      locked: '绘图已锁定',
      syncUndoBlocked: '同步的绘图无法撤销或重做此步骤',
    },
    undo: {
      removeDrawings: '删除绘图',
      removeIndicators: '删除指标',
      removeAll: '全部删除',
      resizePane: '调整窗格大小',
      removeIndicator: '删除指标',
      showIndicator: '显示指标',
      hideIndicator: '隐藏指标',
      changeStyle: '更改样式',
      changeVisibility: '更改可见性',
      changePaneStyle: '更改窗格样式',
      moveIndicatorPane: '移动指标窗格',
      removeVolume: '删除成交量',
      showInputs: '在状态栏显示参数',
      hideInputs: '在状态栏隐藏参数',
      create: (n) => '创建 ' + n,
      remove: (n) => '删除 ' + n,
      move: (n) => '移动 ' + n,
      editPoint: (n) => '编辑点：' + n,
      clone: (n) => '克隆 ' + n,
      paste: (n) => '粘贴 ' + n,
      change: (n) => '更改 ' + n,
      changeText: (n) => '更改文本：' + n,
      changeVisibilityOf: (n) => '更改可见性：' + n,
      reset: (n) => '重置 ' + n,
      lock: (n) => '锁定 ' + n,
      unlock: (n) => '解锁 ' + n,
      add: (n) => '添加 ' + n,
      duplicate: (n) => '创建副本：' + n,
    },
  },
  es: {
    flash: {
      copied: 'Copiado',
      drawingLocked: 'Este dibujo está bloqueado',
      indicatorCopied: 'Indicador copiado',
      locked: 'Los dibujos están bloqueados',
      syncUndoBlocked: 'Este paso no se puede deshacer ni rehacer en dibujos sincronizados',
    },
    undo: {
      removeDrawings: 'Eliminar dibujos',
      removeIndicators: 'Eliminar indicadores',
      removeAll: 'Eliminar todo',
      resizePane: 'Cambiar tamaño del panel',
      removeIndicator: 'Eliminar indicador',
      showIndicator: 'Mostrar indicador',
      hideIndicator: 'Ocultar indicador',
      changeStyle: 'Cambiar estilo',
      changeVisibility: 'Cambiar visibilidad',
      changePaneStyle: 'Cambiar estilo del panel',
      moveIndicatorPane: 'Mover panel del indicador',
      removeVolume: 'Eliminar volumen',
      showInputs: 'Mostrar parámetros en la línea de estado',
      hideInputs: 'Ocultar parámetros en la línea de estado',
      create: (n) => 'Crear ' + n,
      remove: (n) => 'Eliminar ' + n,
      move: (n) => 'Mover ' + n,
      editPoint: (n) => 'Editar punto de ' + n,
      clone: (n) => 'Clonar ' + n,
      paste: (n) => 'Pegar ' + n,
      change: (n) => 'Cambiar ' + n,
      changeText: (n) => 'Cambiar texto de ' + n,
      changeVisibilityOf: (n) => 'Cambiar visibilidad de ' + n,
      reset: (n) => 'Restablecer ' + n,
      lock: (n) => 'Bloquear ' + n,
      unlock: (n) => 'Desbloquear ' + n,
      add: (n) => 'Añadir ' + n,
      duplicate: (n) => 'Duplicar ' + n,
    },
  },
  ar: {
    flash: {
      copied: 'تم النسخ',
      drawingLocked: 'هذا الرسم مقفل',
      indicatorCopied: 'تم نسخ المؤشر',
      locked: 'الرسومات مقفلة',
      syncUndoBlocked: 'لا يمكن التراجع عن هذه الخطوة أو إعادتها في الرسومات المتزامنة',
    },
    undo: {
      removeDrawings: 'إزالة الرسومات',
      removeIndicators: 'إزالة المؤشرات',
      removeAll: 'إزالة الكل',
      resizePane: 'تغيير حجم اللوحة',
      removeIndicator: 'إزالة المؤشر',
      showIndicator: 'إظهار المؤشر',
      hideIndicator: 'إخفاء المؤشر',
      changeStyle: 'تغيير النمط',
      changeVisibility: 'تغيير الظهور',
      changePaneStyle: 'تغيير نمط اللوحة',
      moveIndicatorPane: 'نقل لوحة المؤشر',
      removeVolume: 'إزالة الحجم',
      showInputs: 'إظهار المدخلات في سطر الحالة',
      hideInputs: 'إخفاء المدخلات في سطر الحالة',
      create: (n) => 'إنشاء ' + iso(n),
      remove: (n) => 'إزالة ' + iso(n),
      move: (n) => 'نقل ' + iso(n),
      editPoint: (n) => 'تعديل نقطة ' + iso(n),
      clone: (n) => 'استنساخ ' + iso(n),
      paste: (n) => 'لصق ' + iso(n),
      change: (n) => 'تغيير ' + iso(n),
      changeText: (n) => 'تغيير نص ' + iso(n),
      changeVisibilityOf: (n) => 'تغيير ظهور ' + iso(n),
      reset: (n) => 'إعادة تعيين ' + iso(n),
      lock: (n) => 'قفل ' + iso(n),
      unlock: (n) => 'إلغاء قفل ' + iso(n),
      add: (n) => 'إضافة ' + iso(n),
      duplicate: (n) => 'تكرار ' + iso(n),
    },
  },
  fa: {
    flash: {
      copied: 'کپی شد',
      drawingLocked: 'این ترسیم قفل است',
      indicatorCopied: 'اندیکاتور کپی شد',
      locked: 'ترسیم‌ها قفل هستند',
      syncUndoBlocked: 'لغو یا انجام دوبارهٔ این گام برای ترسیم‌های همگام ممکن نیست',
    },
    undo: {
      removeDrawings: 'حذف ترسیم‌ها',
      removeIndicators: 'حذف اندیکاتورها',
      removeAll: 'حذف همه',
      resizePane: 'تغییر اندازهٔ پنل',
      removeIndicator: 'حذف اندیکاتور',
      showIndicator: 'نمایش اندیکاتور',
      hideIndicator: 'پنهان کردن اندیکاتور',
      changeStyle: 'تغییر سبک',
      changeVisibility: 'تغییر نمایانی',
      changePaneStyle: 'تغییر سبک پنل',
      moveIndicatorPane: 'جابه‌جایی پنل اندیکاتور',
      removeVolume: 'حذف حجم',
      showInputs: 'نمایش ورودی‌ها در خط وضعیت',
      hideInputs: 'پنهان کردن ورودی‌ها در خط وضعیت',
      create: (n) => 'ایجاد ' + iso(n),
      remove: (n) => 'حذف ' + iso(n),
      move: (n) => 'جابه‌جایی ' + iso(n),
      editPoint: (n) => 'ویرایش نقطهٔ ' + iso(n),
      clone: (n) => 'شبیه‌سازی ' + iso(n),
      paste: (n) => 'چسباندن ' + iso(n),
      change: (n) => 'تغییر ' + iso(n),
      changeText: (n) => 'تغییر متن ' + iso(n),
      changeVisibilityOf: (n) => 'تغییر نمایانی ' + iso(n),
      reset: (n) => 'بازنشانی ' + iso(n),
      lock: (n) => 'قفل کردن ' + iso(n),
      unlock: (n) => 'باز کردن قفل ' + iso(n),
      add: (n) => 'افزودن ' + iso(n),
      duplicate: (n) => 'تکثیر ' + iso(n),
    },
  },
  hi: {
    flash: {
      copied: 'कॉपी किया गया',
      drawingLocked: 'यह ड्रॉइंग लॉक है',
      indicatorCopied: 'संकेतक कॉपी किया गया',
      locked: 'ड्रॉइंग लॉक हैं',
      syncUndoBlocked: 'सिंक की गई ड्रॉइंग पर यह चरण पूर्ववत या फिर से नहीं किया जा सकता',
    },
    undo: {
      removeDrawings: 'ड्रॉइंग हटाएँ',
      removeIndicators: 'संकेतक हटाएँ',
      removeAll: 'सब हटाएँ',
      resizePane: 'पैन का आकार बदलें',
      removeIndicator: 'संकेतक हटाएँ',
      showIndicator: 'संकेतक दिखाएँ',
      hideIndicator: 'संकेतक छिपाएँ',
      changeStyle: 'शैली बदलें',
      changeVisibility: 'दृश्यता बदलें',
      changePaneStyle: 'पैन शैली बदलें',
      moveIndicatorPane: 'संकेतक पैन खिसकाएँ',
      removeVolume: 'वॉल्यूम हटाएँ',
      showInputs: 'स्थिति पंक्ति में इनपुट दिखाएँ',
      hideInputs: 'स्थिति पंक्ति में इनपुट छिपाएँ',
      create: (n) => n + ' बनाएँ',
      remove: (n) => n + ' हटाएँ',
      move: (n) => n + ' खिसकाएँ',
      editPoint: (n) => n + ' का बिंदु संपादित करें',
      clone: (n) => n + ' का क्लोन बनाएँ',
      paste: (n) => n + ' चिपकाएँ',
      change: (n) => n + ' बदलें',
      changeText: (n) => n + ' का पाठ बदलें',
      changeVisibilityOf: (n) => n + ' की दृश्यता बदलें',
      reset: (n) => n + ' रीसेट करें',
      lock: (n) => n + ' लॉक करें',
      unlock: (n) => n + ' अनलॉक करें',
      add: (n) => n + ' जोड़ें',
      duplicate: (n) => n + ' की प्रतिलिपि बनाएँ',
    },
  },
  pt: {
    flash: {
      copied: 'Copiado',
      drawingLocked: 'Este desenho está bloqueado',
      indicatorCopied: 'Indicador copiado',
      locked: 'Os desenhos estão bloqueados',
      syncUndoBlocked: 'Este passo não pode ser desfeito nem refeito em desenhos sincronizados',
    },
    undo: {
      removeDrawings: 'Remover desenhos',
      removeIndicators: 'Remover indicadores',
      removeAll: 'Remover tudo',
      resizePane: 'Redimensionar painel',
      removeIndicator: 'Remover indicador',
      showIndicator: 'Mostrar indicador',
      hideIndicator: 'Ocultar indicador',
      changeStyle: 'Alterar estilo',
      changeVisibility: 'Alterar visibilidade',
      changePaneStyle: 'Alterar estilo do painel',
      moveIndicatorPane: 'Mover painel do indicador',
      removeVolume: 'Remover volume',
      showInputs: 'Mostrar parâmetros na linha de status',
      hideInputs: 'Ocultar parâmetros na linha de status',
      create: (n) => 'Criar ' + n,
      remove: (n) => 'Remover ' + n,
      move: (n) => 'Mover ' + n,
      editPoint: (n) => 'Editar ponto de ' + n,
      clone: (n) => 'Clonar ' + n,
      paste: (n) => 'Colar ' + n,
      change: (n) => 'Alterar ' + n,
      changeText: (n) => 'Alterar texto de ' + n,
      changeVisibilityOf: (n) => 'Alterar visibilidade de ' + n,
      reset: (n) => 'Redefinir ' + n,
      lock: (n) => 'Bloquear ' + n,
      unlock: (n) => 'Desbloquear ' + n,
      add: (n) => 'Adicionar ' + n,
      duplicate: (n) => 'Duplicar ' + n,
    },
  },
}

type FixedKey = { [K in keyof UndoTexts]: UndoTexts[K] extends string ? K : never }[keyof UndoTexts]
type NamedKey = Exclude<keyof UndoTexts, FixedKey>

/** The engine's fixed step names. */
const FIXED: ReadonlyMap<string, FixedKey> = new Map(
  (Object.keys(ENGINE_TEXT.en.undo) as (keyof UndoTexts)[])
    .filter((k): k is FixedKey => typeof ENGINE_TEXT.en.undo[k] === 'string')
    .map((k) => [ENGINE_TEXT.en.undo[k] as string, k]),
)

/** Step names made of a verb and a title, longest verbs first so that "Change text of" wins over "Change". */
const NAMED: readonly (readonly [string, NamedKey])[] = (Object.keys(ENGINE_TEXT.en.undo) as (keyof UndoTexts)[])
  .filter((k): k is NamedKey => typeof ENGINE_TEXT.en.undo[k] === 'function')
  .map((k) => [(ENGINE_TEXT.en.undo[k] as Named)(''), k] as const)
  .sort((a, b) => b[0].length - a[0].length)

/**
 * An undo step's name (as the engine's snapshot gives it) in the language of `t`; `name` turns
 * the drawing's or indicator's title in it into the one to show.
 */
export function undoLabelText(t: EngineText, label: string, name: (title: string) => string = (title) => title): string {
  const fixed = FIXED.get(label)
  if (fixed) return t.undo[fixed]
  for (const [prefix, key] of NAMED) {
    if (label.startsWith(prefix) && label.length > prefix.length) return t.undo[key](name(label.slice(prefix.length)))
  }
  return label
}
