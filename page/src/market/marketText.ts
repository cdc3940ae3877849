// Texts of the live chart pane: why it shows no chart yet, and the chart's accessible name.
import type { Dictionary } from '../i18n/languages'

const en = {
  status: {
    none: 'No MT5 account is active. Connect a terminal on the Account page.',
    busy: 'Waiting for the MT5 account…',
    loading: 'Reading candles from MT5…',
    failed: "Candles couldn't be read from MT5. Retrying automatically…",
    noSymbols: 'This account lists no symbols.',
    symbolMissing: "This account doesn't offer this symbol.",
    noHistory: 'MT5 has no candles for this chart yet.',
    ready: 'Preparing the chart…',
  },
  chartLabel: (symbol: string) => `${symbol} candlestick chart, 1 hour`,
}

export type MarketText = typeof en

export const MARKET_TEXT: Dictionary<MarketText> = {
  en,
  ru: {
    status: {
      none: 'Нет активного счёта MT5. Подключите терминал на странице «Счёт».',
      busy: 'Ожидание счёта MT5…',
      loading: 'Чтение свечей из MT5…',
      failed: 'Не удалось прочитать свечи из MT5. Повторяем автоматически…',
      noSymbols: 'В этом счёте нет символов.',
      symbolMissing: 'Этот счёт не предлагает этот символ.',
      noHistory: 'В MT5 пока нет свечей для этого графика.',
      ready: 'Подготовка графика…',
    },
    chartLabel: (symbol: string) => `Свечной график ${symbol}, 1 час`,
  },
  zh: {
    status: {
      none: '没有活动的 MT5 账户。请在“账户”页面连接终端。',
      busy: '正在等待 MT5 账户…',
      loading: '正在从 MT5 读取K线…',
      failed: '无法从 MT5 读取K线。正在自动重试…',
      noSymbols: '此账户没有任何交易品种。',
      symbolMissing: '此账户不提供该交易品种。',
      noHistory: 'MT5 暂无此图表的K线。',
      ready: '正在准备图表…',
    },
    chartLabel: (symbol: string) => `${symbol} K线图，1 小时`,
  },
  es: {
    status: {
      none: 'No hay ninguna cuenta de MT5 activa. Conecta un terminal en la página Cuenta.',
      busy: 'Esperando la cuenta de MT5…',
      loading: 'Leyendo velas de MT5…',
      failed: 'No se pudieron leer las velas de MT5. Reintentando automáticamente…',
      noSymbols: 'Esta cuenta no tiene símbolos.',
      symbolMissing: 'Esta cuenta no ofrece este símbolo.',
      noHistory: 'MT5 aún no tiene velas para este gráfico.',
      ready: 'Preparando el gráfico…',
    },
    chartLabel: (symbol: string) => `Gráfico de velas de ${symbol}, 1 hora`,
  },
  ar: {
    status: {
      none: 'لا يوجد حساب MT5 نشط. اربط منصة من صفحة الحساب.',
      busy: 'في انتظار حساب MT5…',
      loading: 'جارٍ قراءة الشموع من MT5…',
      failed: 'تعذّرت قراءة الشموع من MT5. تتم إعادة المحاولة تلقائيًا…',
      noSymbols: 'لا يضم هذا الحساب أي رموز.',
      symbolMissing: 'لا يوفّر هذا الحساب هذا الرمز.',
      noHistory: 'لا توجد في MT5 شموع لهذا الرسم البياني بعد.',
      ready: 'جارٍ تجهيز الرسم البياني…',
    },
    chartLabel: (symbol: string) => `رسم الشموع اليابانية لـ ${symbol}، ساعة واحدة`,
  },
  fa: {
    status: {
      none: 'هیچ حساب MT5 فعالی وجود ندارد. در صفحهٔ حساب یک ترمینال متصل کنید.',
      busy: 'در انتظار حساب MT5…',
      loading: 'در حال خواندن کندل‌ها از MT5…',
      failed: 'کندل‌ها از MT5 خوانده نشدند. تلاش دوباره به‌طور خودکار…',
      noSymbols: 'این حساب هیچ نمادی ندارد.',
      symbolMissing: 'این حساب این نماد را ارائه نمی‌دهد.',
      noHistory: 'MT5 هنوز کندلی برای این نمودار ندارد.',
      ready: 'در حال آماده‌سازی نمودار…',
    },
    chartLabel: (symbol: string) => `نمودار شمعی ${symbol}، ۱ ساعت`,
  },
  hi: {
    status: {
      none: 'कोई MT5 खाता सक्रिय नहीं है। खाता पेज पर कोई टर्मिनल कनेक्ट करें।',
      busy: 'MT5 खाते की प्रतीक्षा हो रही है…',
      loading: 'MT5 से कैंडल पढ़ी जा रही हैं…',
      failed: 'MT5 से कैंडल नहीं पढ़ी जा सकीं। अपने-आप फिर से कोशिश हो रही है…',
      noSymbols: 'इस खाते में कोई सिंबल नहीं है।',
      symbolMissing: 'यह खाता यह सिंबल नहीं देता।',
      noHistory: 'MT5 में इस चार्ट के लिए अभी कोई कैंडल नहीं है।',
      ready: 'चार्ट तैयार हो रहा है…',
    },
    chartLabel: (symbol: string) => `${symbol} कैंडलस्टिक चार्ट, 1 घंटा`,
  },
  pt: {
    status: {
      none: 'Nenhuma conta MT5 está ativa. Conecte um terminal na página Conta.',
      busy: 'Aguardando a conta MT5…',
      loading: 'Lendo candles do MT5…',
      failed: 'Não foi possível ler os candles do MT5. Tentando novamente automaticamente…',
      noSymbols: 'Esta conta não lista nenhum símbolo.',
      symbolMissing: 'Esta conta não oferece este símbolo.',
      noHistory: 'O MT5 ainda não tem candles para este gráfico.',
      ready: 'Preparando o gráfico…',
    },
    chartLabel: (symbol: string) => `Gráfico de candles de ${symbol}, 1 hora`,
  },
}
