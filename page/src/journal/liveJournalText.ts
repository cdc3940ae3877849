// Texts of the live Journal & Analytics page: the history states and the balance chart.
import type { Dictionary } from '../i18n/languages'
import { plural } from '../i18n/locale'

const en = {
  sub: 'Closed trades and analytics of the active MT5 account, built from its real deal history. Read-only.',
  unavailableTitle: 'History unavailable',
  unavailableBody: "The deal history couldn't be read. This is not the same as having no trades.",
  mismatch: "The history that was read belongs to another account, so it isn't shown. Make the account active again on the Account page.",
  journalNote: 'Each row is one MT5 closing deal. P/L is net: profit + swap + commission + fee.',
  noTradesBody: (date: string) => 'MT5 has no closed trades for this account since ' + date + '.',
  openUnknown: 'Opened before the history that was read',
  balanceTitle: 'Balance from deal history',
  balanceTradeAxis: 'Closed trades (in range)',
  notEnoughBalance: 'Not enough balance history in this range to draw a line.',
  analyticsNote:
    'MT5 report: gains and losses include costs when booked. Zero-result closes count with wins; entries do not count as trades. Drawdown is peak to trough after each trading deal, excluding deposits, withdrawals and floating P/L. Trade breakdowns use net P/L per close.',
  tradingBalanceCurve: 'Trading balance · deal by deal',
  marksAria: (count: number, shown: string) =>
    shown + ' closed ' + plural('en', count, { one: 'trade', other: 'trades' }) + ' on the balance line, oldest first. Arrow keys move between trades; Enter opens the trade.',
  markerLabel: (trade: string, symbol: string, side: string, time: string, pl: string, balance: string) =>
    trade + ', ' + symbol + ' ' + side + ', closed ' + time + ', P/L ' + pl + ', balance after ' + balance + '. Open trade details.',
}

export type LiveJournalText = typeof en

export const LIVE_JOURNAL_TEXT: Dictionary<LiveJournalText> = {
  en,
  ru: {
    sub: 'Закрытые сделки и аналитика активного счёта MT5 по его реальной истории сделок. Только чтение.',
    unavailableTitle: 'История недоступна',
    unavailableBody: 'Не удалось прочитать историю сделок. Это не то же самое, что отсутствие сделок.',
    mismatch: 'Прочитанная история принадлежит другому счёту, поэтому она не показывается. Снова сделайте счёт активным на странице «Счёт».',
    journalNote: 'Каждая строка — одна закрывающая сделка MT5. П/У чистая: прибыль + своп + комиссия + сбор.',
    noTradesBody: (date) => 'В MT5 нет закрытых сделок этого счёта начиная с ' + date + '.',
    openUnknown: 'Открыта до начала прочитанной истории',
    balanceTitle: 'Баланс по истории сделок',
    balanceTradeAxis: 'Закрытые сделки (в периоде)',
    notEnoughBalance: 'В этом периоде недостаточно истории баланса, чтобы построить линию.',
    analyticsNote:
      'Отчёт MT5: прибыли и убытки включают издержки в момент их начисления. Закрытия с нулевым результатом считаются прибыльными; входы не считаются сделками. Просадка — от пика до минимума после каждой торговой сделки, без пополнений, выводов и плавающей П/У. Разбивки по сделкам используют чистую П/У каждого закрытия.',
    tradingBalanceCurve: 'Торговый баланс · сделка за сделкой',
    marksAria: (count, shown) =>
      shown + ' ' + plural('ru', count, { one: 'закрытая сделка', few: 'закрытые сделки', many: 'закрытых сделок', other: 'закрытой сделки' }) +
      ' на линии баланса, от старых к новым. Стрелки переходят между сделками; Enter открывает сделку.',
    markerLabel: (trade, symbol, side, time, pl, balance) =>
      trade + ', ' + symbol + ' ' + side + ', закрыта ' + time + ', П/У ' + pl + ', баланс после ' + balance + '. Открыть подробности сделки.',
  },
  zh: {
    sub: '活跃 MT5 账户的已平仓交易与分析，基于其真实成交历史。只读。',
    unavailableTitle: '历史不可用',
    unavailableBody: '无法读取成交历史。这并不等于没有交易。',
    mismatch: '读取到的历史属于另一个账户，因此不显示。请在“账户”页面重新激活该账户。',
    journalNote: '每一行是一笔 MT5 平仓成交。盈亏为净值：盈利 + 隔夜利息 + 佣金 + 费用。',
    noTradesBody: (date) => '自 ' + date + ' 起，MT5 中此账户没有已平仓交易。',
    openUnknown: '在已读取的历史之前开仓',
    balanceTitle: '成交历史中的余额',
    balanceTradeAxis: '已平仓交易（范围内）',
    notEnoughBalance: '此范围内的余额历史不足，无法绘制线条。',
    analyticsNote:
      'MT5 报告：盈亏在记账时计入费用。结果为零的平仓计为盈利；入场不计为交易。回撤为每笔交易成交后从峰值到谷值的跌幅，不含入金、出金和浮动盈亏。交易细分使用每笔平仓的净盈亏。',
    tradingBalanceCurve: '交易余额 · 逐笔成交',
    marksAria: (_count, shown) => '余额线上有 ' + shown + ' 笔已平仓交易，从旧到新。方向键在交易间移动；Enter 打开交易。',
    markerLabel: (trade, symbol, side, time, pl, balance) =>
      trade + '，' + symbol + ' ' + side + '，平仓于 ' + time + '，盈亏 ' + pl + '，平仓后余额 ' + balance + '。打开交易详情。',
  },
  es: {
    sub: 'Operaciones cerradas y análisis de la cuenta MT5 activa, a partir de su historial real de transacciones. Solo lectura.',
    unavailableTitle: 'Historial no disponible',
    unavailableBody: 'No se pudo leer el historial de transacciones. No es lo mismo que no tener operaciones.',
    mismatch: 'El historial leído pertenece a otra cuenta, así que no se muestra. Vuelve a activar la cuenta en la página Cuenta.',
    journalNote: 'Cada fila es una transacción de cierre de MT5. La G/P es neta: beneficio + swap + comisión + tarifa.',
    noTradesBody: (date) => 'MT5 no tiene operaciones cerradas de esta cuenta desde el ' + date + '.',
    openUnknown: 'Abierta antes del historial leído',
    balanceTitle: 'Balance según el historial de transacciones',
    balanceTradeAxis: 'Operaciones cerradas (en el intervalo)',
    notEnoughBalance: 'No hay suficiente historial de balance en este intervalo para dibujar una línea.',
    analyticsNote:
      'Informe de MT5: las ganancias y pérdidas incluyen los costes cuando se registran. Los cierres con resultado cero cuentan como ganadores; las entradas no cuentan como operaciones. La caída va del pico al valle tras cada transacción de trading, sin depósitos, retiradas ni G/P flotante. Los desgloses por operación usan la G/P neta de cada cierre.',
    tradingBalanceCurve: 'Balance de trading · transacción a transacción',
    marksAria: (count, shown) =>
      shown + ' ' + plural('es', count, { one: 'operación cerrada', other: 'operaciones cerradas' }) +
      ' en la línea de balance, de la más antigua a la más reciente. Las flechas pasan de una operación a otra; Intro abre la operación.',
    markerLabel: (trade, symbol, side, time, pl, balance) =>
      trade + ', ' + symbol + ' ' + side + ', cerrada ' + time + ', G/P ' + pl + ', balance después ' + balance + '. Abrir los detalles de la operación.',
  },
  ar: {
    sub: 'الصفقات المغلقة وتحليلات حساب MT5 النشط، مبنية من تاريخ صفقاته الفعلي. للقراءة فقط.',
    unavailableTitle: 'التاريخ غير متاح',
    unavailableBody: 'تعذّرت قراءة تاريخ الصفقات. وهذا ليس مثل عدم وجود صفقات.',
    mismatch: 'التاريخ الذي قُرئ يخص حسابًا آخر، لذا لا يُعرض. اجعل الحساب نشطًا من جديد في صفحة الحساب.',
    journalNote: 'كل صف هو صفقة إغلاق واحدة في MT5. الربح/الخسارة صافية: الربح + المبادلة + العمولة + الرسوم.',
    noTradesBody: (date) => 'لا توجد في MT5 صفقات مغلقة لهذا الحساب منذ ' + date + '.',
    openUnknown: 'فُتحت قبل التاريخ الذي قُرئ',
    balanceTitle: 'الرصيد من تاريخ الصفقات',
    balanceTradeAxis: 'الصفقات المغلقة (في المدى)',
    notEnoughBalance: 'لا يوجد ما يكفي من تاريخ الرصيد في هذا المدى لرسم خط.',
    analyticsNote:
      'تقرير MT5: تشمل الأرباح والخسائر التكاليف عند قيدها. تُحتسب الإغلاقات ذات النتيجة الصفرية مع الرابحة؛ ولا تُحتسب صفقات الدخول صفقاتٍ. التراجع من القمة إلى القاع بعد كل صفقة تداول، من دون الإيداعات والسحوبات والربح/الخسارة العائمة. تستخدم تفاصيل الصفقات صافي الربح/الخسارة لكل إغلاق.',
    tradingBalanceCurve: 'رصيد التداول · صفقة بصفقة',
    marksAria: (count, shown) =>
      shown + ' ' + plural('ar', count, { zero: 'صفقة مغلقة', one: 'صفقة مغلقة', two: 'صفقتان مغلقتان', few: 'صفقات مغلقة', many: 'صفقة مغلقة', other: 'صفقة مغلقة' }) +
      ' على خط الرصيد، من الأقدم إلى الأحدث. تنقّل مفاتيح الأسهم بين الصفقات؛ يفتح Enter الصفقة.',
    markerLabel: (trade, symbol, side, time, pl, balance) =>
      trade + '، ' + symbol + ' ' + side + '، أُغلقت ' + time + '، الربح/الخسارة ' + pl + '، الرصيد بعدها ' + balance + '. افتح تفاصيل الصفقة.',
  },
  fa: {
    sub: 'معامله‌های بسته‌شده و تحلیل حساب فعال MT5، ساخته‌شده از تاریخچهٔ واقعی معاملات آن. فقط خواندنی.',
    unavailableTitle: 'تاریخچه در دسترس نیست',
    unavailableBody: 'تاریخچهٔ معاملات خوانده نشد. این با نداشتن معامله یکی نیست.',
    mismatch: 'تاریخچهٔ خوانده‌شده به حساب دیگری تعلق دارد، پس نمایش داده نمی‌شود. حساب را دوباره در صفحهٔ «حساب» فعال کنید.',
    journalNote: 'هر سطر یک معاملهٔ بستن در MT5 است. سود/زیان خالص است: سود + سواپ + کمیسیون + کارمزد.',
    noTradesBody: (date) => 'MT5 از ' + date + ' به این سو هیچ معاملهٔ بسته‌شده‌ای برای این حساب ندارد.',
    openUnknown: 'پیش از تاریخچهٔ خوانده‌شده باز شده است',
    balanceTitle: 'موجودی از تاریخچهٔ معاملات',
    balanceTradeAxis: 'معامله‌های بسته‌شده (در بازه)',
    notEnoughBalance: 'تاریخچهٔ موجودی در این بازه برای رسم خط کافی نیست.',
    analyticsNote:
      'گزارش MT5: سودها و زیان‌ها هزینه‌ها را هنگام ثبت در بر می‌گیرند. بستن‌های با نتیجهٔ صفر جزو سودها شمرده می‌شوند؛ ورودها معامله شمرده نمی‌شوند. افت از قله تا دره پس از هر معاملهٔ تجاری است، بدون واریز، برداشت و سود/زیان شناور. تفکیک معاملات از سود/زیان خالص هر بستن استفاده می‌کند.',
    tradingBalanceCurve: 'موجودی معاملاتی · معامله به معامله',
    marksAria: (_count, shown) => shown + ' معاملهٔ بسته‌شده روی خط موجودی، از قدیمی به جدید. کلیدهای جهت بین معاملات جابه‌جا می‌شوند؛ Enter معامله را باز می‌کند.',
    markerLabel: (trade, symbol, side, time, pl, balance) =>
      trade + '، ' + symbol + ' ' + side + '، بسته شد ' + time + '، سود/زیان ' + pl + '، موجودی پس از آن ' + balance + '. باز کردن جزئیات معامله.',
  },
  hi: {
    sub: 'सक्रिय MT5 खाते के बंद ट्रेड और विश्लेषण, उसके वास्तविक डील इतिहास से बने। केवल पढ़ने के लिए।',
    unavailableTitle: 'इतिहास उपलब्ध नहीं',
    unavailableBody: 'डील इतिहास पढ़ा नहीं जा सका। यह ट्रेड न होने के समान नहीं है।',
    mismatch: 'पढ़ा गया इतिहास किसी दूसरे खाते का है, इसलिए नहीं दिखाया गया। खाता पेज पर इस खाते को फिर से सक्रिय करें।',
    journalNote: 'हर पंक्ति MT5 की एक बंद करने वाली डील है। लाभ/हानि शुद्ध है: लाभ + स्वैप + कमीशन + शुल्क।',
    noTradesBody: (date) => 'MT5 में ' + date + ' से इस खाते का कोई बंद ट्रेड नहीं है।',
    openUnknown: 'पढ़े गए इतिहास से पहले खुला',
    balanceTitle: 'डील इतिहास से बैलेंस',
    balanceTradeAxis: 'बंद ट्रेड (अवधि में)',
    notEnoughBalance: 'इस अवधि में रेखा बनाने लायक बैलेंस इतिहास नहीं है।',
    analyticsNote:
      'MT5 रिपोर्ट: लाभ और हानि में लागत दर्ज होते ही शामिल होती है। शून्य परिणाम वाले क्लोज़ लाभ में गिने जाते हैं; प्रवेश ट्रेड नहीं गिने जाते। गिरावट हर ट्रेडिंग डील के बाद शिखर से तल तक है, जमा, निकासी और फ़्लोटिंग लाभ/हानि के बिना। ट्रेड के विवरण हर क्लोज़ के शुद्ध लाभ/हानि का उपयोग करते हैं।',
    tradingBalanceCurve: 'ट्रेडिंग बैलेंस · डील दर डील',
    marksAria: (_count, shown) => 'बैलेंस रेखा पर ' + shown + ' बंद ट्रेड, पुराने से नए क्रम में। तीर कुंजियाँ ट्रेड के बीच जाती हैं; Enter ट्रेड खोलता है।',
    markerLabel: (trade, symbol, side, time, pl, balance) =>
      trade + ', ' + symbol + ' ' + side + ', बंद ' + time + ', लाभ/हानि ' + pl + ', बाद का बैलेंस ' + balance + '। ट्रेड विवरण खोलें।',
  },
  pt: {
    sub: 'Operações fechadas e análises da conta MT5 ativa, a partir do seu histórico real de negócios. Somente leitura.',
    unavailableTitle: 'Histórico indisponível',
    unavailableBody: 'Não foi possível ler o histórico de negócios. Isso não é o mesmo que não ter operações.',
    mismatch: 'O histórico lido pertence a outra conta, por isso não é mostrado. Torne a conta ativa novamente na página Conta.',
    journalNote: 'Cada linha é um negócio de fechamento do MT5. O L/P é líquido: lucro + swap + comissão + taxa.',
    noTradesBody: (date) => 'O MT5 não tem operações fechadas desta conta desde ' + date + '.',
    openUnknown: 'Aberta antes do histórico lido',
    balanceTitle: 'Saldo pelo histórico de negócios',
    balanceTradeAxis: 'Operações fechadas (no período)',
    notEnoughBalance: 'Não há histórico de saldo suficiente neste período para desenhar uma linha.',
    analyticsNote:
      'Relatório do MT5: ganhos e perdas incluem os custos quando lançados. Fechamentos com resultado zero contam como ganhos; entradas não contam como operações. O rebaixamento vai do pico ao vale após cada negócio de trading, sem depósitos, saques e L/P flutuante. Os detalhamentos por operação usam o L/P líquido de cada fechamento.',
    tradingBalanceCurve: 'Saldo de trading · negócio a negócio',
    marksAria: (count, shown) =>
      shown + ' ' + plural('pt', count, { one: 'operação fechada', other: 'operações fechadas' }) +
      ' na linha de saldo, da mais antiga à mais recente. As setas passam de uma operação a outra; Enter abre a operação.',
    markerLabel: (trade, symbol, side, time, pl, balance) =>
      trade + ', ' + symbol + ' ' + side + ', fechada ' + time + ', L/P ' + pl + ', saldo depois ' + balance + '. Abrir os detalhes da operação.',
  },
}
