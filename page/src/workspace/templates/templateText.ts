// The template row's own texts, shared by every template menu.
import type { Dictionary } from '../../i18n/languages'

export interface TemplateRowText {
  inUse: string
  rename: (name: string) => string
  remove: (name: string) => string
  holdToDelete: string
}

export const TEMPLATE_ROW_TEXT: Dictionary<TemplateRowText> = {
  en: { inUse: 'In use', rename: (n) => 'Rename ' + n, remove: (n) => 'Remove template: ' + n, holdToDelete: 'Hold 1 second to delete' },
  ru: { inUse: 'Используется', rename: (n) => 'Переименовать ' + n, remove: (n) => 'Удалить шаблон: ' + n, holdToDelete: 'Удерживайте 1 секунду, чтобы удалить' },
  zh: { inUse: '使用中', rename: (n) => '重命名 ' + n, remove: (n) => '删除模板：' + n, holdToDelete: '按住 1 秒以删除' },
  es: { inUse: 'En uso', rename: (n) => 'Cambiar nombre de ' + n, remove: (n) => 'Eliminar plantilla: ' + n, holdToDelete: 'Mantenga pulsado 1 segundo para eliminar' },
  ar: { inUse: 'قيد الاستخدام', rename: (n) => 'إعادة تسمية ' + n, remove: (n) => 'إزالة القالب: ' + n, holdToDelete: 'اضغط مطولًا ثانية واحدة للحذف' },
  fa: { inUse: 'در حال استفاده', rename: (n) => 'تغییر نام ' + n, remove: (n) => 'حذف الگو: ' + n, holdToDelete: 'برای حذف 1 ثانیه نگه دارید' },
  hi: { inUse: 'उपयोग में', rename: (n) => n + ' का नाम बदलें', remove: (n) => 'टेम्पलेट हटाएँ: ' + n, holdToDelete: 'हटाने के लिए 1 सेकंड दबाए रखें' },
  pt: { inUse: 'Em uso', rename: (n) => 'Renomear ' + n, remove: (n) => 'Remover modelo: ' + n, holdToDelete: 'Mantenha pressionado 1 segundo para excluir' },
}
