// The built-in sample trades' journal texts in every language. A sample text is shown translated
// only while it still equals its English original; anything else is shown as it is.
import { DEFAULT_JOURNAL_NOTE, SAMPLE_JOURNAL_NOTES, type SampleTrade } from '../frame/sampleData'
import type { Dictionary } from '../i18n/languages'

type SampleTradeId = 't1' | 't2' | 't3' | 't4' | 't5' | 't6' | 't7' | 't8' | 't9' | 't10' | 't11' | 't12'
type KnownExit = 'Target reached' | 'Manual close' | 'Stop protection' | 'Risk limit' | 'Sample exit'
type KnownTag = 'London' | 'Momentum' | 'Reversal' | 'Breakout' | 'Metals' | 'Crypto' | 'Risk' | 'Trend' | 'Short' | 'Sample'

export interface SampleNotesText {
  /** Entry reason and note of each sample trade. */
  trades: Readonly<Record<SampleTradeId, readonly [entry: string, note: string]>>
  sampleEntry: string
  sampleNote: string
  exits: Readonly<Record<KnownExit, string>>
  tags: Readonly<Record<KnownTag, string>>
}

export const SAMPLE_NOTES_TEXT: Dictionary<SampleNotesText> = {
  en: {
    trades: Object.fromEntries(Object.entries(SAMPLE_JOURNAL_NOTES).map(([id, n]) => [id, [n.entryReason, n.note]])) as unknown as SampleNotesText['trades'],
    sampleEntry: DEFAULT_JOURNAL_NOTE.entryReason,
    sampleNote: DEFAULT_JOURNAL_NOTE.note,
    exits: { 'Target reached': 'Target reached', 'Manual close': 'Manual close', 'Stop protection': 'Stop protection', 'Risk limit': 'Risk limit', 'Sample exit': 'Sample exit' },
    tags: { London: 'London', Momentum: 'Momentum', Reversal: 'Reversal', Breakout: 'Breakout', Metals: 'Metals', Crypto: 'Crypto', Risk: 'Risk', Trend: 'Trend', Short: 'Short', Sample: 'Sample' },
  },
  ru: {
    trades: {
      t1: ['Продолжение импульса GBPUSD', 'Уверенное продолжение после открытия Лондона.'],
      t2: ['Отбой EURUSD от сопротивления', 'Закрыта после того, как движение замедлилось у поддержки.'],
      t3: ['Пробой по золоту', 'Пробой удержался выше максимума прошлой сессии.'],
      t4: ['Торговля от границ диапазона BTCUSD', 'Небольшой контролируемый убыток внутри волатильного диапазона.'],
      t5: ['Откат по тренду USDJPY', 'Вход на откате совпал с трендом старшего таймфрейма.'],
      t6: ['Попытка разворота EURUSD', 'Разворот не подтвердился; риск удалось ограничить.'],
      t7: ['Отбой GBPUSD', 'Сетап на продажу отработал возле запланированной цели.'],
      t8: ['Продажа золота от сопротивления', 'Стоп сработал: сопротивление держалось дольше ожидаемого.'],
      t9: ['Продолжение USDJPY', 'Продолжение тренда дало запланированное движение.'],
      t10: ['Пробой базы EURUSD', 'Пробой из многодневной базы.'],
      t11: ['Внутридневная продажа EURUSD против движения', 'Короткая сделка закрыта на внутридневном движении.'],
      t12: ['Покупка EURUSD на просадке', 'Цене не удалось вернуться к уровню открытия.'],
    },
    sampleEntry: 'Пример входа',
    sampleNote: 'Демонстрационная заметка журнала.',
    exits: { 'Target reached': 'Цель достигнута', 'Manual close': 'Закрыта вручную', 'Stop protection': 'Защитный стоп', 'Risk limit': 'Лимит риска', 'Sample exit': 'Пример выхода' },
    tags: { London: 'Лондон', Momentum: 'Импульс', Reversal: 'Разворот', Breakout: 'Пробой', Metals: 'Металлы', Crypto: 'Крипто', Risk: 'Риск', Trend: 'Тренд', Short: 'Шорт', Sample: 'Пример' },
  },
  zh: {
    trades: {
      t1: ['GBPUSD 动能延续', '伦敦开盘后走势干净利落地延续。'],
      t2: ['EURUSD 阻力位回落', '行情在支撑位附近放缓后平仓。'],
      t3: ['黄金突破', '突破站稳在前一交易时段高点之上。'],
      t4: ['BTCUSD 区间反向交易', '波动区间内的一笔可控小亏损。'],
      t5: ['USDJPY 顺势回调', '回调入场与更高周期的趋势一致。'],
      t6: ['EURUSD 反转尝试', '反转未获确认；风险已控制住。'],
      t7: ['GBPUSD 回落', '卖出形态在计划目标附近完成。'],
      t8: ['黄金阻力位反向交易', '阻力位守住的时间超出预期，触发止损。'],
      t9: ['USDJPY 延续', '趋势延续走出了计划中的行情。'],
      t10: ['EURUSD 底部突破', '自多日整理区间向上突破。'],
      t11: ['EURUSD 日内反向交易', '空单在日内波动中平仓。'],
      t12: ['EURUSD 逢低买入', '价格未能收复开盘水平。'],
    },
    sampleEntry: '示例入场',
    sampleNote: '原型日志备注。',
    exits: { 'Target reached': '达到目标', 'Manual close': '手动平仓', 'Stop protection': '止损保护', 'Risk limit': '风险限额', 'Sample exit': '示例出场' },
    tags: { London: '伦敦', Momentum: '动能', Reversal: '反转', Breakout: '突破', Metals: '金属', Crypto: '加密货币', Risk: '风险', Trend: '趋势', Short: '做空', Sample: '示例' },
  },
  es: {
    trades: {
      t1: ['Continuación de impulso en GBPUSD', 'Continuación limpia tras la apertura de Londres.'],
      t2: ['Rechazo de resistencia en EURUSD', 'Cerrada cuando el movimiento se frenó cerca del soporte.'],
      t3: ['Ruptura del oro', 'La ruptura se mantuvo por encima del máximo de la sesión anterior.'],
      t4: ['Operación contra los extremos del rango de BTCUSD', 'Pequeña pérdida controlada dentro de un rango volátil.'],
      t5: ['Retroceso a favor de tendencia en USDJPY', 'Entrada en retroceso alineada con la tendencia del marco temporal superior.'],
      t6: ['Intento de giro en EURUSD', 'El giro no se confirmó; el riesgo quedó contenido.'],
      t7: ['Rechazo en GBPUSD', 'La venta se completó cerca del objetivo previsto.'],
      t8: ['Venta del oro en resistencia', 'Stop tocado: la resistencia aguantó más de lo esperado.'],
      t9: ['Continuación en USDJPY', 'La continuación de la tendencia dio el movimiento previsto.'],
      t10: ['Ruptura de la base en EURUSD', 'Ruptura de la base de varios días.'],
      t11: ['Operación intradía contra el movimiento en EURUSD', 'Operación corta cerrada a favor del movimiento intradía.'],
      t12: ['Compra en caída de EURUSD', 'El precio no logró recuperar el nivel de apertura.'],
    },
    sampleEntry: 'Entrada de muestra',
    sampleNote: 'Nota de diario del prototipo.',
    exits: { 'Target reached': 'Objetivo alcanzado', 'Manual close': 'Cierre manual', 'Stop protection': 'Stop de protección', 'Risk limit': 'Límite de riesgo', 'Sample exit': 'Salida de muestra' },
    tags: { London: 'Londres', Momentum: 'Impulso', Reversal: 'Giro', Breakout: 'Ruptura', Metals: 'Metales', Crypto: 'Cripto', Risk: 'Riesgo', Trend: 'Tendencia', Short: 'Corto', Sample: 'Muestra' },
  },
  ar: {
    trades: {
      t1: ['استمرار زخم GBPUSD', 'متابعة واضحة بعد افتتاح جلسة لندن.'],
      t2: ['ارتداد EURUSD عن المقاومة', 'أُغلقت بعد تباطؤ الحركة قرب الدعم.'],
      t3: ['اختراق الذهب', 'صمد الاختراق فوق أعلى مستوى للجلسة السابقة.'],
      t4: ['تداول عكسي داخل نطاق BTCUSD', 'خسارة صغيرة مضبوطة داخل نطاق متقلب.'],
      t5: ['تصحيح مع اتجاه USDJPY', 'دخول على التصحيح متوافق مع اتجاه الإطار الزمني الأعلى.'],
      t6: ['محاولة انعكاس EURUSD', 'لم يتأكد الانعكاس؛ وبقيت المخاطرة محصورة.'],
      t7: ['ارتداد GBPUSD', 'اكتمل إعداد البيع قرب الهدف المخطط.'],
      t8: ['بيع الذهب عند المقاومة', 'ضُرب الإيقاف بعدما صمدت المقاومة أطول من المتوقع.'],
      t9: ['استمرار USDJPY', 'حقق استمرار الاتجاه الحركة المخططة.'],
      t10: ['اختراق قاعدة EURUSD', 'اختراق من قاعدة امتدت عدة أيام.'],
      t11: ['تداول عكسي خلال اليوم على EURUSD', 'أُغلقت صفقة البيع مع حركة اليوم.'],
      t12: ['شراء EURUSD عند الانخفاض', 'فشل السعر في استعادة مستوى الافتتاح.'],
    },
    sampleEntry: 'دخول تجريبي',
    sampleNote: 'ملاحظة سجل للنموذج الأولي.',
    exits: { 'Target reached': 'بلوغ الهدف', 'Manual close': 'إغلاق يدوي', 'Stop protection': 'إيقاف وقائي', 'Risk limit': 'حد المخاطرة', 'Sample exit': 'خروج تجريبي' },
    tags: { London: 'لندن', Momentum: 'زخم', Reversal: 'انعكاس', Breakout: 'اختراق', Metals: 'معادن', Crypto: 'عملات مشفرة', Risk: 'مخاطرة', Trend: 'اتجاه', Short: 'بيع', Sample: 'نموذج' },
  },
  fa: {
    trades: {
      t1: ['ادامهٔ مومنتوم GBPUSD', 'ادامهٔ تمیز حرکت پس از بازگشایی لندن.'],
      t2: ['برگشت EURUSD از مقاومت', 'پس از کند شدن حرکت نزدیک حمایت بسته شد.'],
      t3: ['شکست طلا', 'شکست بالای سقف جلسهٔ قبل پایدار ماند.'],
      t4: ['معامله در خلاف جهت درون محدودهٔ BTCUSD', 'زیانی کوچک و کنترل‌شده درون یک محدودهٔ پرنوسان.'],
      t5: ['اصلاح هم‌جهت با روند USDJPY', 'ورود در اصلاح با روند تایم‌فریم بالاتر هم‌سو بود.'],
      t6: ['تلاش برای بازگشت EURUSD', 'بازگشت تأیید نشد؛ ریسک مهار شد.'],
      t7: ['برگشت GBPUSD', 'ستاپ فروش نزدیک هدف برنامه‌ریزی‌شده کامل شد.'],
      t8: ['فروش طلا در مقاومت', 'حد ضرر فعال شد، چون مقاومت بیش از انتظار دوام آورد.'],
      t9: ['ادامهٔ USDJPY', 'ادامهٔ روند حرکت برنامه‌ریزی‌شده را داد.'],
      t10: ['شکست پایهٔ EURUSD', 'شکست از پایهٔ چندروزه.'],
      t11: ['معاملهٔ خلاف جهت روزانهٔ EURUSD', 'معاملهٔ فروش در حرکت روزانه بسته شد.'],
      t12: ['خرید EURUSD در افت', 'قیمت نتوانست به سطح باز شدن برگردد.'],
    },
    sampleEntry: 'ورود نمونه',
    sampleNote: 'یادداشت ژورنال نمونهٔ اولیه.',
    exits: { 'Target reached': 'رسیدن به هدف', 'Manual close': 'بستن دستی', 'Stop protection': 'حد ضرر حفاظتی', 'Risk limit': 'سقف ریسک', 'Sample exit': 'خروج نمونه' },
    tags: { London: 'لندن', Momentum: 'مومنتوم', Reversal: 'بازگشت', Breakout: 'شکست', Metals: 'فلزات', Crypto: 'رمزارز', Risk: 'ریسک', Trend: 'روند', Short: 'فروش', Sample: 'نمونه' },
  },
  hi: {
    trades: {
      t1: ['GBPUSD मोमेंटम जारी', 'लंदन खुलने के बाद साफ़ आगे बढ़त।'],
      t2: ['EURUSD प्रतिरोध से वापसी', 'सपोर्ट के पास चाल धीमी होने के बाद बंद किया।'],
      t3: ['सोने का ब्रेकआउट', 'ब्रेकआउट पिछले सत्र के उच्च स्तर के ऊपर टिका रहा।'],
      t4: ['BTCUSD रेंज में उलटा ट्रेड', 'अस्थिर रेंज के भीतर छोटी, नियंत्रित हानि।'],
      t5: ['USDJPY ट्रेंड में पुलबैक', 'पुलबैक पर प्रवेश ऊँचे टाइमफ़्रेम के ट्रेंड के अनुरूप था।'],
      t6: ['EURUSD पलटाव का प्रयास', 'पलटाव की पुष्टि नहीं हुई; जोखिम सीमित रहा।'],
      t7: ['GBPUSD वापसी', 'बिक्री का सेटअप तय लक्ष्य के पास पूरा हुआ।'],
      t8: ['सोने में प्रतिरोध पर बिक्री', 'प्रतिरोध उम्मीद से ज़्यादा देर टिका, इसलिए स्टॉप लगा।'],
      t9: ['USDJPY जारी', 'ट्रेंड जारी रहने से तय चाल मिली।'],
      t10: ['EURUSD बेस ब्रेकआउट', 'कई दिनों के बेस से ब्रेकआउट।'],
      t11: ['EURUSD इंट्राडे उलटा ट्रेड', 'शॉर्ट ट्रेड इंट्राडे चाल में बंद किया।'],
      t12: ['EURUSD गिरावट पर ख़रीद', 'भाव खुलने के स्तर पर वापस नहीं आ सका।'],
    },
    sampleEntry: 'नमूना प्रवेश',
    sampleNote: 'प्रोटोटाइप जर्नल नोट।',
    exits: { 'Target reached': 'लक्ष्य पूरा', 'Manual close': 'हाथ से बंद', 'Stop protection': 'स्टॉप सुरक्षा', 'Risk limit': 'जोखिम सीमा', 'Sample exit': 'नमूना निकास' },
    tags: { London: 'लंदन', Momentum: 'मोमेंटम', Reversal: 'पलटाव', Breakout: 'ब्रेकआउट', Metals: 'धातुएँ', Crypto: 'क्रिप्टो', Risk: 'जोखिम', Trend: 'ट्रेंड', Short: 'शॉर्ट', Sample: 'नमूना' },
  },
  pt: {
    trades: {
      t1: ['Continuação de impulso em GBPUSD', 'Continuação limpa após a abertura de Londres.'],
      t2: ['Rejeição da resistência em EURUSD', 'Fechada depois que o movimento perdeu força perto do suporte.'],
      t3: ['Rompimento do ouro', 'O rompimento se manteve acima da máxima da sessão anterior.'],
      t4: ['Operação contra os extremos do intervalo de BTCUSD', 'Pequena perda controlada dentro de um intervalo volátil.'],
      t5: ['Recuo a favor da tendência em USDJPY', 'Entrada no recuo alinhada com a tendência do tempo gráfico maior.'],
      t6: ['Tentativa de reversão em EURUSD', 'A reversão não se confirmou; o risco foi contido.'],
      t7: ['Rejeição em GBPUSD', 'O setup de venda se completou perto do alvo planejado.'],
      t8: ['Venda do ouro na resistência', 'Stop acionado depois que a resistência segurou mais do que o esperado.'],
      t9: ['Continuação em USDJPY', 'A continuação da tendência entregou o movimento planejado.'],
      t10: ['Rompimento da base em EURUSD', 'Rompimento da base de vários dias.'],
      t11: ['Operação intradiária contra o movimento em EURUSD', 'Operação vendida fechada no movimento intradiário.'],
      t12: ['Compra na queda em EURUSD', 'O preço não conseguiu recuperar o nível de abertura.'],
    },
    sampleEntry: 'Entrada de demonstração',
    sampleNote: 'Nota de diário do protótipo.',
    exits: { 'Target reached': 'Alvo atingido', 'Manual close': 'Fechamento manual', 'Stop protection': 'Stop de proteção', 'Risk limit': 'Limite de risco', 'Sample exit': 'Saída de demonstração' },
    tags: { London: 'Londres', Momentum: 'Impulso', Reversal: 'Reversão', Breakout: 'Rompimento', Metals: 'Metais', Crypto: 'Cripto', Risk: 'Risco', Trend: 'Tendência', Short: 'Vendido', Sample: 'Demonstração' },
  },
}

const has = <K extends string>(o: Readonly<Record<K, unknown>>, k: string): k is K => Object.prototype.hasOwnProperty.call(o, k)

/** A sample trade's journal texts in the language, where they still are the known sample texts. */
export function sampleTradeTexts(trade: Pick<SampleTrade, 'id' | 'entryReason' | 'exitReason' | 'note' | 'tags'>, text: SampleNotesText) {
  const known = has(SAMPLE_JOURNAL_NOTES, trade.id) && has(text.trades, trade.id) ? { original: SAMPLE_JOURNAL_NOTES[trade.id]!, shown: text.trades[trade.id] } : null
  let entryReason = trade.entryReason
  if (known && entryReason === known.original.entryReason) entryReason = known.shown[0]
  else if (entryReason === DEFAULT_JOURNAL_NOTE.entryReason) entryReason = text.sampleEntry
  let note = trade.note
  if (known && note === known.original.note) note = known.shown[1]
  else if (note === DEFAULT_JOURNAL_NOTE.note) note = text.sampleNote
  return {
    entryReason,
    exitReason: has(text.exits, trade.exitReason) ? text.exits[trade.exitReason] : trade.exitReason,
    note,
    tags: trade.tags.map((tag) => (has(text.tags, tag) ? text.tags[tag] : tag)),
  }
}
