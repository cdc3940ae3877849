// Texts of the tab strip.
import type { Dictionary } from '../i18n/languages'

const en = {
  aria: 'Open tabs',
  tabName: (no: number) => 'Tab ' + no,
  newTab: 'New tab',
  closeTab: (name: string) => 'Close ' + name,
  renameHint: 'Double-click or press F2 to rename',
  renameAria: (name: string) => 'Rename ' + name,
}

export type TabStripText = typeof en

export const TAB_STRIP_TEXT: Dictionary<TabStripText> = {
  en,
  ru: {
    aria: 'Открытые вкладки',
    tabName: (no) => 'Вкладка ' + no,
    newTab: 'Новая вкладка',
    closeTab: (name) => 'Закрыть: ' + name,
    renameHint: 'Дважды щёлкните или нажмите F2, чтобы переименовать',
    renameAria: (name) => 'Переименовать: ' + name,
  },
  zh: {
    aria: '已打开的标签页',
    tabName: (no) => '标签页 ' + no,
    newTab: '新建标签页',
    closeTab: (name) => '关闭' + name,
    renameHint: '双击或按 F2 重命名',
    renameAria: (name) => '重命名' + name,
  },
  es: {
    aria: 'Pestañas abiertas',
    tabName: (no) => 'Pestaña ' + no,
    newTab: 'Nueva pestaña',
    closeTab: (name) => 'Cerrar ' + name,
    renameHint: 'Haz doble clic o pulsa F2 para cambiar el nombre',
    renameAria: (name) => 'Cambiar el nombre de ' + name,
  },
  ar: {
    aria: 'علامات التبويب المفتوحة',
    tabName: (no) => 'تبويب ' + no,
    newTab: 'علامة تبويب جديدة',
    closeTab: (name) => 'إغلاق ' + name,
    renameHint: 'انقر نقرًا مزدوجًا أو اضغط F2 لإعادة التسمية',
    renameAria: (name) => 'إعادة تسمية ' + name,
  },
  fa: {
    aria: 'زبانه‌های باز',
    tabName: (no) => 'زبانهٔ ' + no,
    newTab: 'زبانهٔ جدید',
    closeTab: (name) => 'بستن ' + name,
    renameHint: 'برای تغییر نام دوبار کلیک کنید یا F2 را بزنید',
    renameAria: (name) => 'تغییر نام ' + name,
  },
  hi: {
    aria: 'खुले टैब',
    tabName: (no) => 'टैब ' + no,
    newTab: 'नया टैब',
    // Hindi puts the object before the verb.
    closeTab: (name) => name + ' बंद करें',
    renameHint: 'नाम बदलने के लिए डबल-क्लिक करें या F2 दबाएँ',
    renameAria: (name) => name + ' का नाम बदलें',
  },
  pt: {
    aria: 'Abas abertas',
    tabName: (no) => 'Aba ' + no,
    newTab: 'Nova aba',
    closeTab: (name) => 'Fechar ' + name,
    renameHint: 'Clique duas vezes ou pressione F2 para renomear',
    renameAria: (name) => 'Renomear ' + name,
  },
}
