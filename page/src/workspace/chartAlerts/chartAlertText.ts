// Texts of the alert markers on the chart and their toolbar.
import type { AlertTone } from '../../alerts/index'
import type { Dictionary } from '../../i18n/languages'

export interface ChartAlertText {
  alert: string
  price: string
  time: string
  controls: string
  moveToolbar: string
  tone: string
  playCount: string
  deleteAlert: string
  refused: string
  tones: Record<AlertTone, string>
}

export const CHART_ALERT_TEXT: Dictionary<ChartAlertText> = {
  en: {
    alert: 'Alert',
    price: 'Price',
    time: 'Time',
    controls: 'Alert controls',
    moveToolbar: 'Move toolbar',
    tone: 'Tone',
    playCount: 'Play count',
    deleteAlert: 'Delete alert',
    refused: 'The alert could not be updated. Check the target and try again.',
    tones: { bell: 'Bell', chime: 'Chime', pulse: 'Pulse', glass: 'Glass', marimba: 'Marimba', sonar: 'Sonar', harp: 'Harp', beacon: 'Beacon', celesta: 'Celesta', ripple: 'Ripple', silent: 'Silent' },
  },
  ru: {
    alert: 'Оповещение',
    price: 'Цена',
    time: 'Время',
    controls: 'Управление оповещением',
    moveToolbar: 'Переместить панель',
    tone: 'Мелодия',
    playCount: 'Число повторов',
    deleteAlert: 'Удалить оповещение',
    refused: 'Не удалось изменить оповещение. Проверьте цель и попробуйте ещё раз.',
    tones: { bell: 'Колокол', chime: 'Перезвон', pulse: 'Пульс', glass: 'Стекло', marimba: 'Маримба', sonar: 'Сонар', harp: 'Арфа', beacon: 'Маяк', celesta: 'Челеста', ripple: 'Рябь', silent: 'Без звука' },
  },
  zh: {
    alert: '提醒',
    price: '价格',
    time: '时间',
    controls: '提醒控件',
    moveToolbar: '移动工具栏',
    tone: '提示音',
    playCount: '播放次数',
    deleteAlert: '删除提醒',
    refused: '无法更新提醒。请检查目标后重试。',
    tones: { bell: '铃声', chime: '钟鸣', pulse: '脉冲', glass: '玻璃', marimba: '马林巴', sonar: '声呐', harp: '竖琴', beacon: '信标', celesta: '钢片琴', ripple: '涟漪', silent: '静音' },
  },
  es: {
    alert: 'Alerta',
    price: 'Precio',
    time: 'Hora',
    controls: 'Controles de la alerta',
    moveToolbar: 'Mover barra',
    tone: 'Tono',
    playCount: 'Repeticiones',
    deleteAlert: 'Eliminar alerta',
    refused: 'No se pudo actualizar la alerta. Compruebe el objetivo e inténtelo de nuevo.',
    tones: { bell: 'Campana', chime: 'Carillón', pulse: 'Pulso', glass: 'Cristal', marimba: 'Marimba', sonar: 'Sonar', harp: 'Arpa', beacon: 'Baliza', celesta: 'Celesta', ripple: 'Onda', silent: 'Silencio' },
  },
  ar: {
    alert: 'تنبيه',
    price: 'السعر',
    time: 'الوقت',
    controls: 'عناصر التحكم في التنبيه',
    moveToolbar: 'نقل شريط الأدوات',
    tone: 'النغمة',
    playCount: 'عدد مرات التشغيل',
    deleteAlert: 'حذف التنبيه',
    refused: 'تعذر تحديث التنبيه. تحقق من الهدف وحاول مرة أخرى.',
    tones: { bell: 'جرس', chime: 'رنين', pulse: 'نبض', glass: 'زجاج', marimba: 'ماريمبا', sonar: 'سونار', harp: 'قيثارة', beacon: 'منارة', celesta: 'سيليستا', ripple: 'تموج', silent: 'صامت' },
  },
  fa: {
    alert: 'هشدار',
    price: 'قیمت',
    time: 'زمان',
    controls: 'کنترل‌های هشدار',
    moveToolbar: 'جابه‌جایی نوار ابزار',
    tone: 'آهنگ',
    playCount: 'تعداد پخش',
    deleteAlert: 'حذف هشدار',
    refused: 'هشدار به‌روزرسانی نشد. هدف را بررسی کنید و دوباره تلاش کنید.',
    tones: { bell: 'زنگ', chime: 'ناقوس', pulse: 'تپش', glass: 'شیشه', marimba: 'ماریمبا', sonar: 'سونار', harp: 'چنگ', beacon: 'فانوس', celesta: 'سلستا', ripple: 'موج', silent: 'بی‌صدا' },
  },
  hi: {
    alert: 'अलर्ट',
    price: 'मूल्य',
    time: 'समय',
    controls: 'अलर्ट नियंत्रण',
    moveToolbar: 'टूलबार खिसकाएँ',
    tone: 'ध्वनि',
    playCount: 'बजने की संख्या',
    deleteAlert: 'अलर्ट हटाएँ',
    refused: 'अलर्ट अपडेट नहीं हो सका। लक्ष्य जाँचें और फिर से प्रयास करें।',
    tones: { bell: 'घंटी', chime: 'झंकार', pulse: 'पल्स', glass: 'काँच', marimba: 'मारिम्बा', sonar: 'सोनार', harp: 'वीणा', beacon: 'बीकन', celesta: 'सेलेस्टा', ripple: 'लहर', silent: 'मौन' },
  },
  pt: {
    alert: 'Alerta',
    price: 'Preço',
    time: 'Horário',
    controls: 'Controles do alerta',
    moveToolbar: 'Mover barra',
    tone: 'Tom',
    playCount: 'Repetições',
    deleteAlert: 'Excluir alerta',
    refused: 'Não foi possível atualizar o alerta. Verifique o alvo e tente novamente.',
    tones: { bell: 'Sino', chime: 'Carrilhão', pulse: 'Pulso', glass: 'Vidro', marimba: 'Marimba', sonar: 'Sonar', harp: 'Harpa', beacon: 'Farol', celesta: 'Celesta', ripple: 'Ondulação', silent: 'Silencioso' },
  },
}
