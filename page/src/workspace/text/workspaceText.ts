// The trading workspace's own texts: the page and its toolbar, bottom bar and context drawer, the
// chart panes with their status lines and placeholders, the symbol picker, the timeframe bar, menu
// and clock, and the layout menu. Layout titles live with the layouts.
import type { Dictionary } from '../../i18n/languages'
import { plural } from '../../i18n/locale'
import type { IntervalUnit } from '../../chart-engine/index'
import type { PaneSyncKey } from '../model'

/** Count, a blank and the unit word; `shown` is the count as the locale writes it. */
type Counted = (count: number, shown: string) => string

export type PlaceholderKey = 'none' | 'reading' | 'failed' | 'noSymbols' | 'noHistory' | 'symbolMissing'
export type PickerFilterKey = 'all' | 'favorites' | 'forex' | 'metals' | 'crypto' | 'indices' | 'energies' | 'stocks' | 'other'
export type PickerTagKey = 'live' | 'sample' | 'noTick' | 'hidden' | 'unknown'

export interface WorkspaceText {
  readonly page: {
    readonly title: string
    readonly toolbar: string
    readonly collapseRail: string
    readonly expandRail: string
    readonly chooseSymbol: string
    /** "Choose a symbol: EURUSD". */
    readonly chooseSymbolOf: (symbol: string) => string
    readonly spot: string
    readonly compare: string
    readonly comingSoon: string
    readonly chartType: string
    readonly indicators: string
    readonly sampleData: string
    readonly layout: string
    readonly chartSettings: string
    readonly context: string
    readonly panels: string
    readonly exit: string
    readonly undo: string
    readonly redo: string
    /** A button's title with the engine's label of its step. */
    readonly withStep: (action: string, step: string) => string
    readonly trade: string
    readonly history: string
  }
  readonly drawer: {
    readonly label: string
    readonly kicker: string
    readonly close: string
    readonly selected: string
    readonly quick: string
    readonly interval: string
    readonly data: string
    readonly sampleCandles: string
    readonly savedCandles: string
    readonly readOnly: string
    readonly note: string
  }
  readonly pane: {
    readonly name: (n: number) => string
    /** "Chart 2: EURUSD, 1 hour". */
    readonly group: (name: string, symbol: string, timeframe: string) => string
    /** "EURUSD candlestick chart, 1 hour". */
    readonly chartLabel: (symbol: string, timeframe: string) => string
    readonly maximize: string
    readonly restore: string
    readonly close: string
    /** A pane button's label with the pane's name. */
    readonly ofPane: (label: string, name: string) => string
    readonly hideInfo: string
    readonly showInfo: string
  }
  readonly status: {
    readonly saved: string
    readonly lastSync: (time: string) => string
    readonly updating: string
    readonly readingOlder: string
    readonly noMore: string
    readonly historyFailed: string
    readonly cacheWriteFailed: string
  }
  readonly placeholder: Readonly<Record<PlaceholderKey, string>> & { readonly noneText: string }
  readonly picker: {
    readonly kicker: string
    readonly close: string
    readonly search: string
    readonly clear: string
    readonly categories: string
    readonly filters: Readonly<Record<PickerFilterKey, string>>
    readonly favorites: string
    readonly noFavorites: string
    readonly allSymbols: string
    readonly count: Counted
    readonly noMatch: (query: string) => string
    readonly empty: string
    readonly current: string
    readonly tags: Readonly<Record<PickerTagKey, string>>
    readonly digits: Counted
    readonly addFavorite: (name: string) => string
    readonly removeFavorite: (name: string) => string
  }
  readonly timeframes: {
    readonly units: Readonly<Record<IntervalUnit, Counted>>
    readonly groups: { readonly minutes: string; readonly hours: string; readonly days: string }
    readonly bar: string
    readonly all: string
    readonly addFavorite: (name: string) => string
    readonly removeFavorite: (name: string) => string
  }
  readonly clock: {
    readonly broker: string
    readonly local: string
    readonly unavailable: string
    readonly switch: string
  }
  readonly layoutMenu: {
    readonly title: string
    readonly sync: string
    readonly keys: Readonly<Record<PaneSyncKey, { readonly label: string; readonly hint: string }>>
  }
}

const en: WorkspaceText = {
  page: {
    title: 'Trading workspace',
    toolbar: 'Chart toolbar',
    collapseRail: 'Collapse tool rail',
    expandRail: 'Expand tool rail',
    chooseSymbol: 'Choose a symbol',
    chooseSymbolOf: (s) => 'Choose a symbol: ' + s,
    spot: 'Spot',
    compare: 'Compare symbol',
    comingSoon: 'Coming soon',
    chartType: 'Chart type',
    indicators: 'Indicators',
    sampleData: 'Sample data',
    layout: 'Multi-chart layout',
    chartSettings: 'Chart settings',
    context: 'Context',
    panels: 'Trading panels',
    exit: 'Exit to Dashboard',
    undo: 'Undo',
    redo: 'Redo',
    withStep: (a, s) => a + ': ' + s,
    trade: 'Trade',
    history: 'History',
  },
  drawer: {
    label: 'Workspace context',
    kicker: 'Context rail',
    close: 'Close context rail',
    selected: 'Selected instrument',
    quick: 'Quick context',
    interval: 'Chart interval',
    data: 'Data',
    sampleCandles: 'Sample candles',
    savedCandles: 'Saved candles',
    readOnly: 'MT5 · read only',
    note: 'MT5 account and session details will appear here.',
  },
  pane: {
    name: (n) => 'Chart ' + n,
    group: (n, s, t) => n + ': ' + s + ', ' + t,
    chartLabel: (s, t) => s + ' candlestick chart, ' + t,
    maximize: 'Maximize chart',
    restore: 'Restore layout',
    close: 'Close chart',
    ofPane: (l, n) => l + ': ' + n,
    hideInfo: 'Hide symbol info',
    showInfo: 'Show symbol info',
  },
  status: {
    saved: 'Saved candles',
    lastSync: (t) => 'Last MT5 sync: ' + t,
    updating: 'Updating from MT5…',
    readingOlder: 'Reading older candles from MT5…',
    noMore: 'MT5 has no older candles for this chart. Its "Max bars in chart" setting can limit the history.',
    historyFailed: 'Older candles could not be read from MT5. Retrying automatically…',
    cacheWriteFailed: 'Candles could not be saved on this computer. The chart still reads MT5.',
  },
  placeholder: {
    none: 'No MT5 account is active',
    noneText: 'Connect a terminal on the Account page. The chart then reads candles from that account in MT5.',
    reading: 'Reading the chart from MT5…',
    failed: 'The chart could not be read from MT5. It is read again at the next update.',
    noSymbols: 'Market Watch in MT5 is empty. Show a symbol there to chart it.',
    noHistory: 'MT5 has no candles for this symbol and timeframe yet.',
    symbolMissing: 'This symbol is not available on the active account.',
  },
  picker: {
    kicker: 'Symbol',
    close: 'Close',
    search: 'Search symbol or description',
    clear: 'Clear search',
    categories: 'Symbol categories',
    filters: {
      all: 'All',
      favorites: 'Favorites',
      forex: 'Forex',
      metals: 'Metals',
      crypto: 'Crypto',
      indices: 'Indices',
      energies: 'Energies',
      stocks: 'Stocks',
      other: 'Other',
    },
    favorites: 'Favorites',
    noFavorites: 'No favorite symbols yet. Click the star on a symbol to add it.',
    allSymbols: 'All symbols',
    count: (n, shown) => shown + ' ' + (n === 1 ? 'symbol' : 'symbols'),
    noMatch: (q) => 'No symbol matches "' + q + '".',
    empty: 'No symbols to show.',
    current: 'Current',
    tags: { live: 'Live', sample: 'Sample', noTick: 'No tick', hidden: 'Hidden', unknown: 'Unknown' },
    digits: (_n, shown) => shown + ' digits',
    addFavorite: (s) => 'Add ' + s + ' to favorites',
    removeFavorite: (s) => 'Remove ' + s + ' from favorites',
  },
  timeframes: {
    units: {
      m: (n, s) => s + ' ' + plural('en', n, { one: 'minute', other: 'minutes' }),
      h: (n, s) => s + ' ' + plural('en', n, { one: 'hour', other: 'hours' }),
      D: (n, s) => s + ' ' + plural('en', n, { one: 'day', other: 'days' }),
      W: (n, s) => s + ' ' + plural('en', n, { one: 'week', other: 'weeks' }),
      M: (n, s) => s + ' ' + plural('en', n, { one: 'month', other: 'months' }),
    },
    groups: { minutes: 'Minutes', hours: 'Hours', days: 'Days' },
    bar: 'Timeframe',
    all: 'All timeframes',
    addFavorite: (t) => 'Add to favorites: ' + t,
    removeFavorite: (t) => 'Remove from favorites: ' + t,
  },
  clock: {
    broker: 'Broker/Server time',
    local: 'Local system time',
    unavailable: 'Local time (unavailable)',
    switch: 'Click to switch',
  },
  layoutMenu: {
    title: 'Chart layout',
    sync: 'Sync in layout',
    keys: {
      crosshair: { label: 'Sync crosshair', hint: 'Show the crosshair at the same time on every chart' },
      move: { label: 'Sync Move charts', hint: 'Moving or zooming one chart moves the others' },
      timeframe: { label: 'Sync TimeFrame', hint: 'Changing the timeframe of one chart changes the others' },
      tools: { label: 'Sync Tools', hint: 'Drawings on one chart appear on the others with the same symbol' },
      symbol: { label: 'Sync Symbol', hint: 'Changing the symbol of one chart changes the others' },
    },
  },
}

const ru: WorkspaceText = {
  page: {
    title: 'Торговое рабочее место',
    toolbar: 'Панель графика',
    collapseRail: 'Свернуть панель инструментов',
    expandRail: 'Развернуть панель инструментов',
    chooseSymbol: 'Выбрать символ',
    chooseSymbolOf: (s) => 'Выбрать символ: ' + s,
    spot: 'Спот',
    compare: 'Сравнить символ',
    comingSoon: 'Скоро',
    chartType: 'Тип графика',
    indicators: 'Индикаторы',
    sampleData: 'Демо-данные',
    layout: 'Раскладка графиков',
    chartSettings: 'Настройки графика',
    context: 'Контекст',
    panels: 'Торговые панели',
    exit: 'Вернуться к обзору',
    undo: 'Отменить',
    redo: 'Повторить',
    withStep: (a, s) => a + ': ' + s,
    trade: 'Сделки',
    history: 'История',
  },
  drawer: {
    label: 'Контекст рабочего места',
    kicker: 'Контекстная панель',
    close: 'Закрыть контекстную панель',
    selected: 'Выбранный инструмент',
    quick: 'Кратко',
    interval: 'Интервал графика',
    data: 'Данные',
    sampleCandles: 'Демо-свечи',
    savedCandles: 'Сохранённые свечи',
    readOnly: 'MT5 · только чтение',
    note: 'Здесь появятся сведения о счёте и сеансе MT5.',
  },
  pane: {
    name: (n) => 'График ' + n,
    group: (n, s, t) => n + ': ' + s + ', ' + t,
    chartLabel: (s, t) => 'Свечной график ' + s + ', ' + t,
    maximize: 'Развернуть график',
    restore: 'Вернуть раскладку',
    close: 'Закрыть график',
    ofPane: (l, n) => l + ': ' + n,
    hideInfo: 'Скрыть сведения о символе',
    showInfo: 'Показать сведения о символе',
  },
  status: {
    saved: 'Сохранённые свечи',
    lastSync: (t) => 'Последняя синхронизация с MT5: ' + t,
    updating: 'Обновление из MT5…',
    readingOlder: 'Чтение более старых свечей из MT5…',
    noMore: 'В MT5 нет более старых свечей для этого графика. Историю может ограничивать его настройка "Max bars in chart".',
    historyFailed: 'Не удалось прочитать более старые свечи из MT5. Повтор выполняется автоматически…',
    cacheWriteFailed: 'Не удалось сохранить свечи на этом компьютере. График по-прежнему читает MT5.',
  },
  placeholder: {
    none: 'Нет активного счёта MT5',
    noneText: 'Подключите терминал на странице «Счёт». Затем график будет читать свечи этого счёта в MT5.',
    reading: 'Чтение графика из MT5…',
    failed: 'Не удалось прочитать график из MT5. Он будет прочитан снова при следующем обновлении.',
    noSymbols: 'Обзор рынка в MT5 пуст. Добавьте туда символ, чтобы построить его график.',
    noHistory: 'В MT5 пока нет свечей для этого символа и таймфрейма.',
    symbolMissing: 'Этот символ недоступен на активном счёте.',
  },
  picker: {
    kicker: 'Символ',
    close: 'Закрыть',
    search: 'Поиск символа или описания',
    clear: 'Очистить поиск',
    categories: 'Категории символов',
    filters: {
      all: 'Все',
      favorites: 'Избранное',
      forex: 'Форекс',
      metals: 'Металлы',
      crypto: 'Криптовалюты',
      indices: 'Индексы',
      energies: 'Энергоносители',
      stocks: 'Акции',
      other: 'Другое',
    },
    favorites: 'Избранное',
    noFavorites: 'Избранных символов пока нет. Нажмите звёздочку у символа, чтобы добавить его.',
    allSymbols: 'Все символы',
    count: (n, shown) => shown + ' ' + plural('ru', n, { one: 'символ', few: 'символа', many: 'символов', other: 'символа' }),
    noMatch: (q) => 'Нет символов по запросу "' + q + '".',
    empty: 'Нет символов для показа.',
    current: 'Текущий',
    tags: { live: 'Онлайн', sample: 'Демо', noTick: 'Нет тика', hidden: 'Скрыт', unknown: 'Неизвестно' },
    digits: (n, shown) => shown + ' ' + plural('ru', n, { one: 'знак', few: 'знака', many: 'знаков', other: 'знака' }),
    addFavorite: (s) => 'Добавить ' + s + ' в избранное',
    removeFavorite: (s) => 'Удалить ' + s + ' из избранного',
  },
  timeframes: {
    units: {
      m: (n, s) => s + ' ' + plural('ru', n, { one: 'минута', few: 'минуты', many: 'минут', other: 'минуты' }),
      h: (n, s) => s + ' ' + plural('ru', n, { one: 'час', few: 'часа', many: 'часов', other: 'часа' }),
      D: (n, s) => s + ' ' + plural('ru', n, { one: 'день', few: 'дня', many: 'дней', other: 'дня' }),
      W: (n, s) => s + ' ' + plural('ru', n, { one: 'неделя', few: 'недели', many: 'недель', other: 'недели' }),
      M: (n, s) => s + ' ' + plural('ru', n, { one: 'месяц', few: 'месяца', many: 'месяцев', other: 'месяца' }),
    },
    groups: { minutes: 'Минуты', hours: 'Часы', days: 'Дни' },
    bar: 'Таймфрейм',
    all: 'Все таймфреймы',
    addFavorite: (t) => 'Добавить в избранное: ' + t,
    removeFavorite: (t) => 'Удалить из избранного: ' + t,
  },
  clock: {
    broker: 'Время брокера/сервера',
    local: 'Местное системное время',
    unavailable: 'Местное время (недоступно)',
    switch: 'Нажмите, чтобы переключить',
  },
  layoutMenu: {
    title: 'Раскладка графиков',
    sync: 'Синхронизация в раскладке',
    keys: {
      crosshair: { label: 'Синхронизировать перекрестие', hint: 'Показывать перекрестие в одно и то же время на всех графиках' },
      move: { label: 'Синхронизировать прокрутку графиков', hint: 'Прокрутка или масштаб одного графика сдвигает остальные' },
      timeframe: { label: 'Синхронизировать таймфрейм', hint: 'Смена таймфрейма одного графика меняет остальные' },
      tools: { label: 'Синхронизировать инструменты', hint: 'Рисунки на одном графике появляются на других с тем же символом' },
      symbol: { label: 'Синхронизировать символ', hint: 'Смена символа одного графика меняет остальные' },
    },
  },
}

const zh: WorkspaceText = {
  page: {
    title: '交易工作区',
    toolbar: '图表工具栏',
    collapseRail: '收起工具栏',
    expandRail: '展开工具栏',
    chooseSymbol: '选择品种',
    chooseSymbolOf: (s) => '选择品种：' + s,
    spot: '现货',
    compare: '比较品种',
    comingSoon: '即将推出',
    chartType: '图表类型',
    indicators: '指标',
    sampleData: '示例数据',
    layout: '多图表布局',
    chartSettings: '图表设置',
    context: '上下文',
    panels: '交易面板',
    exit: '返回仪表盘',
    undo: '撤销',
    redo: '重做',
    withStep: (a, s) => a + '：' + s,
    trade: '交易',
    history: '历史',
  },
  drawer: {
    label: '工作区上下文',
    kicker: '上下文栏',
    close: '关闭上下文栏',
    selected: '所选品种',
    quick: '快速信息',
    interval: '图表周期',
    data: '数据',
    sampleCandles: '示例K线',
    savedCandles: '已保存的K线',
    readOnly: 'MT5 · 只读',
    note: 'MT5 账户和会话详情将显示在这里。',
  },
  pane: {
    name: (n) => '图表 ' + n,
    group: (n, s, t) => n + '：' + s + '，' + t,
    chartLabel: (s, t) => s + ' K线图，' + t,
    maximize: '最大化图表',
    restore: '恢复布局',
    close: '关闭图表',
    ofPane: (l, n) => l + '：' + n,
    hideInfo: '隐藏品种信息',
    showInfo: '显示品种信息',
  },
  status: {
    saved: '已保存的K线',
    lastSync: (t) => '上次 MT5 同步：' + t,
    updating: '正在从 MT5 更新…',
    readingOlder: '正在从 MT5 读取更早的K线…',
    noMore: 'MT5 中没有此图表更早的K线。其 "Max bars in chart" 设置可能限制了历史数据。',
    historyFailed: '无法从 MT5 读取更早的K线。正在自动重试…',
    cacheWriteFailed: '无法在此电脑上保存K线。图表仍在读取 MT5。',
  },
  placeholder: {
    none: '没有活动的 MT5 账户',
    noneText: '请在账户页面连接终端。之后图表将从 MT5 中该账户读取K线。',
    reading: '正在从 MT5 读取图表…',
    failed: '无法从 MT5 读取图表。将在下次更新时重新读取。',
    noSymbols: 'MT5 的市场报价为空。请在其中显示一个品种以绘制图表。',
    noHistory: 'MT5 中尚无此品种和周期的K线。',
    symbolMissing: '此品种在当前账户上不可用。',
  },
  picker: {
    kicker: '品种',
    close: '关闭',
    search: '搜索品种或描述',
    clear: '清除搜索',
    categories: '品种类别',
    filters: {
      all: '全部',
      favorites: '收藏',
      forex: '外汇',
      metals: '金属',
      crypto: '加密货币',
      indices: '指数',
      energies: '能源',
      stocks: '股票',
      other: '其他',
    },
    favorites: '收藏',
    noFavorites: '还没有收藏的品种。点击品种旁的星标即可添加。',
    allSymbols: '全部品种',
    count: (_n, shown) => shown + ' 个品种',
    noMatch: (q) => '没有与 "' + q + '" 匹配的品种。',
    empty: '没有可显示的品种。',
    current: '当前',
    tags: { live: '实时', sample: '示例', noTick: '无报价', hidden: '已隐藏', unknown: '未知' },
    digits: (_n, shown) => shown + ' 位小数',
    addFavorite: (s) => '将 ' + s + ' 添加到收藏',
    removeFavorite: (s) => '从收藏中移除 ' + s,
  },
  timeframes: {
    units: {
      m: (_n, s) => s + ' 分钟',
      h: (_n, s) => s + ' 小时',
      D: (_n, s) => s + ' 天',
      W: (_n, s) => s + ' 周',
      M: (_n, s) => s + ' 个月',
    },
    groups: { minutes: '分钟', hours: '小时', days: '天' },
    bar: '周期',
    all: '全部周期',
    addFavorite: (t) => '添加到收藏：' + t,
    removeFavorite: (t) => '从收藏中移除：' + t,
  },
  clock: {
    broker: '经纪商/服务器时间',
    local: '本地系统时间',
    unavailable: '本地时间（不可用）',
    switch: '点击切换',
  },
  layoutMenu: {
    title: '图表布局',
    sync: '布局内同步',
    keys: {
      crosshair: { label: '同步十字光标', hint: '在每个图表的同一时间显示十字光标' },
      move: { label: '同步移动图表', hint: '移动或缩放一个图表时其他图表随之移动' },
      timeframe: { label: '同步周期', hint: '更改一个图表的周期时其他图表随之更改' },
      tools: { label: '同步工具', hint: '一个图表上的绘图会出现在同一品种的其他图表上' },
      symbol: { label: '同步品种', hint: '更改一个图表的品种时其他图表随之更改' },
    },
  },
}

const es: WorkspaceText = {
  page: {
    title: 'Espacio de trading',
    toolbar: 'Barra del gráfico',
    collapseRail: 'Contraer barra de herramientas',
    expandRail: 'Expandir barra de herramientas',
    chooseSymbol: 'Elegir un símbolo',
    chooseSymbolOf: (s) => 'Elegir un símbolo: ' + s,
    spot: 'Spot',
    compare: 'Comparar símbolo',
    comingSoon: 'Próximamente',
    chartType: 'Tipo de gráfico',
    indicators: 'Indicadores',
    sampleData: 'Datos de ejemplo',
    layout: 'Diseño de varios gráficos',
    chartSettings: 'Ajustes del gráfico',
    context: 'Contexto',
    panels: 'Paneles de trading',
    exit: 'Volver al panel',
    undo: 'Deshacer',
    redo: 'Rehacer',
    withStep: (a, s) => a + ': ' + s,
    trade: 'Operar',
    history: 'Historial',
  },
  drawer: {
    label: 'Contexto del espacio de trabajo',
    kicker: 'Panel de contexto',
    close: 'Cerrar el panel de contexto',
    selected: 'Instrumento seleccionado',
    quick: 'Contexto rápido',
    interval: 'Intervalo del gráfico',
    data: 'Datos',
    sampleCandles: 'Velas de ejemplo',
    savedCandles: 'Velas guardadas',
    readOnly: 'MT5 · solo lectura',
    note: 'Los detalles de la cuenta y la sesión de MT5 aparecerán aquí.',
  },
  pane: {
    name: (n) => 'Gráfico ' + n,
    group: (n, s, t) => n + ': ' + s + ', ' + t,
    chartLabel: (s, t) => 'Gráfico de velas de ' + s + ', ' + t,
    maximize: 'Maximizar gráfico',
    restore: 'Restaurar diseño',
    close: 'Cerrar gráfico',
    ofPane: (l, n) => l + ': ' + n,
    hideInfo: 'Ocultar información del símbolo',
    showInfo: 'Mostrar información del símbolo',
  },
  status: {
    saved: 'Velas guardadas',
    lastSync: (t) => 'Última sincronización con MT5: ' + t,
    updating: 'Actualizando desde MT5…',
    readingOlder: 'Leyendo velas anteriores de MT5…',
    noMore: 'MT5 no tiene velas anteriores para este gráfico. Su ajuste "Max bars in chart" puede limitar el historial.',
    historyFailed: 'No se pudieron leer velas anteriores de MT5. Reintentando automáticamente…',
    cacheWriteFailed: 'No se pudieron guardar las velas en este equipo. El gráfico sigue leyendo MT5.',
  },
  placeholder: {
    none: 'No hay ninguna cuenta de MT5 activa',
    noneText: 'Conecta un terminal en la página Cuenta. Después el gráfico leerá las velas de esa cuenta en MT5.',
    reading: 'Leyendo el gráfico de MT5…',
    failed: 'No se pudo leer el gráfico de MT5. Se volverá a leer en la próxima actualización.',
    noSymbols: 'La Observación del mercado de MT5 está vacía. Muestra allí un símbolo para verlo en el gráfico.',
    noHistory: 'MT5 aún no tiene velas para este símbolo y marco temporal.',
    symbolMissing: 'Este símbolo no está disponible en la cuenta activa.',
  },
  picker: {
    kicker: 'Símbolo',
    close: 'Cerrar',
    search: 'Buscar símbolo o descripción',
    clear: 'Borrar búsqueda',
    categories: 'Categorías de símbolos',
    filters: {
      all: 'Todos',
      favorites: 'Favoritos',
      forex: 'Forex',
      metals: 'Metales',
      crypto: 'Cripto',
      indices: 'Índices',
      energies: 'Energía',
      stocks: 'Acciones',
      other: 'Otros',
    },
    favorites: 'Favoritos',
    noFavorites: 'Aún no hay símbolos favoritos. Pulsa la estrella de un símbolo para añadirlo.',
    allSymbols: 'Todos los símbolos',
    count: (n, shown) => shown + ' ' + plural('es', n, { one: 'símbolo', other: 'símbolos' }),
    noMatch: (q) => 'Ningún símbolo coincide con "' + q + '".',
    empty: 'No hay símbolos que mostrar.',
    current: 'Actual',
    tags: { live: 'En vivo', sample: 'Ejemplo', noTick: 'Sin tick', hidden: 'Oculto', unknown: 'Desconocido' },
    digits: (n, shown) => shown + ' ' + plural('es', n, { one: 'decimal', other: 'decimales' }),
    addFavorite: (s) => 'Añadir ' + s + ' a favoritos',
    removeFavorite: (s) => 'Quitar ' + s + ' de favoritos',
  },
  timeframes: {
    units: {
      m: (n, s) => s + ' ' + plural('es', n, { one: 'minuto', other: 'minutos' }),
      h: (n, s) => s + ' ' + plural('es', n, { one: 'hora', other: 'horas' }),
      D: (n, s) => s + ' ' + plural('es', n, { one: 'día', other: 'días' }),
      W: (n, s) => s + ' ' + plural('es', n, { one: 'semana', other: 'semanas' }),
      M: (n, s) => s + ' ' + plural('es', n, { one: 'mes', other: 'meses' }),
    },
    groups: { minutes: 'Minutos', hours: 'Horas', days: 'Días' },
    bar: 'Marco temporal',
    all: 'Todos los marcos temporales',
    addFavorite: (t) => 'Añadir a favoritos: ' + t,
    removeFavorite: (t) => 'Quitar de favoritos: ' + t,
  },
  clock: {
    broker: 'Hora del bróker/servidor',
    local: 'Hora local del sistema',
    unavailable: 'Hora local (no disponible)',
    switch: 'Haz clic para cambiar',
  },
  layoutMenu: {
    title: 'Diseño de gráficos',
    sync: 'Sincronizar en el diseño',
    keys: {
      crosshair: { label: 'Sincronizar cruceta', hint: 'Muestra la cruceta a la misma hora en todos los gráficos' },
      move: { label: 'Sincronizar movimiento de gráficos', hint: 'Mover o ampliar un gráfico mueve los demás' },
      timeframe: { label: 'Sincronizar marco temporal', hint: 'Cambiar el marco temporal de un gráfico cambia los demás' },
      tools: { label: 'Sincronizar herramientas', hint: 'Los dibujos de un gráfico aparecen en los demás con el mismo símbolo' },
      symbol: { label: 'Sincronizar símbolo', hint: 'Cambiar el símbolo de un gráfico cambia los demás' },
    },
  },
}

const arCount = (n: number, one: string, two: string, few: string, many: string, other: string) =>
  plural('ar', n, { one, two, few, many, other, zero: other })

const ar: WorkspaceText = {
  page: {
    title: 'مساحة التداول',
    toolbar: 'شريط أدوات الرسم البياني',
    collapseRail: 'طي شريط الأدوات',
    expandRail: 'توسيع شريط الأدوات',
    chooseSymbol: 'اختيار رمز',
    chooseSymbolOf: (s) => 'اختيار رمز: ' + s,
    spot: 'فوري',
    compare: 'مقارنة رمز',
    comingSoon: 'قريبًا',
    chartType: 'نوع الرسم البياني',
    indicators: 'المؤشرات',
    sampleData: 'بيانات تجريبية',
    layout: 'تخطيط رسوم متعددة',
    chartSettings: 'إعدادات الرسم البياني',
    context: 'السياق',
    panels: 'لوحات التداول',
    exit: 'الخروج إلى لوحة المعلومات',
    undo: 'تراجع',
    redo: 'إعادة',
    withStep: (a, s) => a + ': ' + s,
    trade: 'التداول',
    history: 'السجل',
  },
  drawer: {
    label: 'سياق مساحة العمل',
    kicker: 'شريط السياق',
    close: 'إغلاق شريط السياق',
    selected: 'الأداة المختارة',
    quick: 'سياق سريع',
    interval: 'فاصل الرسم البياني',
    data: 'البيانات',
    sampleCandles: 'شموع تجريبية',
    savedCandles: 'شموع محفوظة',
    readOnly: 'MT5 · للقراءة فقط',
    note: 'ستظهر هنا تفاصيل حساب MT5 والجلسة.',
  },
  pane: {
    name: (n) => 'الرسم البياني ' + n,
    group: (n, s, t) => n + ': ' + s + '، ' + t,
    chartLabel: (s, t) => 'رسم الشموع اليابانية لـ ' + s + '، ' + t,
    maximize: 'تكبير الرسم البياني',
    restore: 'استعادة التخطيط',
    close: 'إغلاق الرسم البياني',
    ofPane: (l, n) => l + ': ' + n,
    hideInfo: 'إخفاء معلومات الرمز',
    showInfo: 'إظهار معلومات الرمز',
  },
  status: {
    saved: 'شموع محفوظة',
    lastSync: (t) => 'آخر مزامنة مع MT5: ' + t,
    updating: 'جارٍ التحديث من MT5…',
    readingOlder: 'جارٍ قراءة شموع أقدم من MT5…',
    noMore: 'لا توجد في MT5 شموع أقدم لهذا الرسم البياني. قد يحدّ إعداده "Max bars in chart" من السجل.',
    historyFailed: 'تعذّرت قراءة شموع أقدم من MT5. تجري إعادة المحاولة تلقائيًا…',
    cacheWriteFailed: 'تعذّر حفظ الشموع على هذا الكمبيوتر. ما زال الرسم البياني يقرأ من MT5.',
  },
  placeholder: {
    none: 'لا يوجد حساب MT5 نشط',
    noneText: 'صِل منصة من صفحة الحساب. بعدها يقرأ الرسم البياني الشموع من ذلك الحساب في MT5.',
    reading: 'جارٍ قراءة الرسم البياني من MT5…',
    failed: 'تعذّرت قراءة الرسم البياني من MT5. ستُعاد قراءته في التحديث التالي.',
    noSymbols: 'مراقبة السوق في MT5 فارغة. أظهِر رمزًا هناك لرسمه.',
    noHistory: 'لا توجد في MT5 شموع لهذا الرمز والإطار الزمني بعد.',
    symbolMissing: 'هذا الرمز غير متاح في الحساب النشط.',
  },
  picker: {
    kicker: 'الرمز',
    close: 'إغلاق',
    search: 'ابحث عن رمز أو وصف',
    clear: 'مسح البحث',
    categories: 'فئات الرموز',
    filters: {
      all: 'الكل',
      favorites: 'المفضلة',
      forex: 'فوركس',
      metals: 'المعادن',
      crypto: 'العملات المشفرة',
      indices: 'المؤشرات',
      energies: 'الطاقة',
      stocks: 'الأسهم',
      other: 'أخرى',
    },
    favorites: 'المفضلة',
    noFavorites: 'لا توجد رموز مفضلة بعد. انقر النجمة بجانب رمز لإضافته.',
    allSymbols: 'كل الرموز',
    count: (n, shown) => shown + ' ' + arCount(n, 'رمز', 'رمزان', 'رموز', 'رمزًا', 'رمز'),
    noMatch: (q) => 'لا يوجد رمز يطابق "' + q + '".',
    empty: 'لا توجد رموز لعرضها.',
    current: 'الحالي',
    tags: { live: 'مباشر', sample: 'تجريبي', noTick: 'بلا سعر', hidden: 'مخفي', unknown: 'غير معروف' },
    digits: (n, shown) => shown + ' ' + arCount(n, 'خانة', 'خانتان', 'خانات', 'خانة', 'خانة'),
    addFavorite: (s) => 'إضافة ' + s + ' إلى المفضلة',
    removeFavorite: (s) => 'إزالة ' + s + ' من المفضلة',
  },
  timeframes: {
    units: {
      m: (n, s) => s + ' ' + arCount(n, 'دقيقة', 'دقيقتان', 'دقائق', 'دقيقة', 'دقيقة'),
      h: (n, s) => s + ' ' + arCount(n, 'ساعة', 'ساعتان', 'ساعات', 'ساعة', 'ساعة'),
      D: (n, s) => s + ' ' + arCount(n, 'يوم', 'يومان', 'أيام', 'يومًا', 'يوم'),
      W: (n, s) => s + ' ' + arCount(n, 'أسبوع', 'أسبوعان', 'أسابيع', 'أسبوعًا', 'أسبوع'),
      M: (n, s) => s + ' ' + arCount(n, 'شهر', 'شهران', 'أشهر', 'شهرًا', 'شهر'),
    },
    groups: { minutes: 'الدقائق', hours: 'الساعات', days: 'الأيام' },
    bar: 'الإطار الزمني',
    all: 'كل الأطر الزمنية',
    addFavorite: (t) => 'إضافة إلى المفضلة: ' + t,
    removeFavorite: (t) => 'إزالة من المفضلة: ' + t,
  },
  clock: {
    broker: 'توقيت الوسيط/الخادم',
    local: 'توقيت النظام المحلي',
    unavailable: 'التوقيت المحلي (غير متاح)',
    switch: 'انقر للتبديل',
  },
  layoutMenu: {
    title: 'تخطيط الرسوم البيانية',
    sync: 'المزامنة في التخطيط',
    keys: {
      crosshair: { label: 'مزامنة المؤشر المتقاطع', hint: 'إظهار المؤشر المتقاطع عند الوقت نفسه في كل رسم بياني' },
      move: { label: 'مزامنة تحريك الرسوم', hint: 'تحريك رسم بياني أو تكبيره يحرّك الرسوم الأخرى' },
      timeframe: { label: 'مزامنة الإطار الزمني', hint: 'تغيير الإطار الزمني لرسم بياني يغيّر الرسوم الأخرى' },
      tools: { label: 'مزامنة الأدوات', hint: 'تظهر الرسومات في رسم بياني على الرسوم الأخرى ذات الرمز نفسه' },
      symbol: { label: 'مزامنة الرمز', hint: 'تغيير رمز رسم بياني يغيّر الرسوم الأخرى' },
    },
  },
}

const fa: WorkspaceText = {
  page: {
    title: 'فضای معاملات',
    toolbar: 'نوار ابزار نمودار',
    collapseRail: 'جمع کردن نوار ابزار',
    expandRail: 'باز کردن نوار ابزار',
    chooseSymbol: 'انتخاب نماد',
    chooseSymbolOf: (s) => 'انتخاب نماد: ' + s,
    spot: 'نقدی',
    compare: 'مقایسهٔ نماد',
    comingSoon: 'به‌زودی',
    chartType: 'نوع نمودار',
    indicators: 'اندیکاتورها',
    sampleData: 'دادهٔ نمونه',
    layout: 'چیدمان چند نموداری',
    chartSettings: 'تنظیمات نمودار',
    context: 'زمینه',
    panels: 'پنل‌های معاملات',
    exit: 'خروج به داشبورد',
    undo: 'واگرد',
    redo: 'ازنو',
    withStep: (a, s) => a + ': ' + s,
    trade: 'معامله',
    history: 'تاریخچه',
  },
  drawer: {
    label: 'زمینهٔ فضای کار',
    kicker: 'نوار زمینه',
    close: 'بستن نوار زمینه',
    selected: 'ابزار انتخاب‌شده',
    quick: 'زمینهٔ سریع',
    interval: 'بازهٔ نمودار',
    data: 'داده',
    sampleCandles: 'کندل‌های نمونه',
    savedCandles: 'کندل‌های ذخیره‌شده',
    readOnly: 'MT5 · فقط خواندنی',
    note: 'جزئیات حساب و نشست MT5 اینجا نمایش داده می‌شود.',
  },
  pane: {
    name: (n) => 'نمودار ' + n,
    group: (n, s, t) => n + ': ' + s + '، ' + t,
    chartLabel: (s, t) => 'نمودار شمعی ' + s + '، ' + t,
    maximize: 'بزرگ کردن نمودار',
    restore: 'بازگرداندن چیدمان',
    close: 'بستن نمودار',
    ofPane: (l, n) => l + ': ' + n,
    hideInfo: 'پنهان کردن اطلاعات نماد',
    showInfo: 'نمایش اطلاعات نماد',
  },
  status: {
    saved: 'کندل‌های ذخیره‌شده',
    lastSync: (t) => 'آخرین همگام‌سازی با MT5: ' + t,
    updating: 'در حال به‌روزرسانی از MT5…',
    readingOlder: 'در حال خواندن کندل‌های قدیمی‌تر از MT5…',
    noMore: 'MT5 کندل قدیمی‌تری برای این نمودار ندارد. تنظیم "Max bars in chart" آن می‌تواند تاریخچه را محدود کند.',
    historyFailed: 'کندل‌های قدیمی‌تر از MT5 خوانده نشد. تلاش دوباره خودکار است…',
    cacheWriteFailed: 'کندل‌ها در این رایانه ذخیره نشد. نمودار همچنان از MT5 می‌خواند.',
  },
  placeholder: {
    none: 'هیچ حساب MT5 فعالی نیست',
    noneText: 'در صفحهٔ حساب یک ترمینال وصل کنید. سپس نمودار کندل‌ها را از آن حساب در MT5 می‌خواند.',
    reading: 'در حال خواندن نمودار از MT5…',
    failed: 'نمودار از MT5 خوانده نشد. در به‌روزرسانی بعدی دوباره خوانده می‌شود.',
    noSymbols: 'دیدهٔ بازار در MT5 خالی است. برای رسم نماد، آن را آنجا نمایش دهید.',
    noHistory: 'MT5 هنوز کندلی برای این نماد و بازهٔ زمانی ندارد.',
    symbolMissing: 'این نماد در حساب فعال در دسترس نیست.',
  },
  picker: {
    kicker: 'نماد',
    close: 'بستن',
    search: 'جست‌وجوی نماد یا توضیح',
    clear: 'پاک کردن جست‌وجو',
    categories: 'دسته‌های نماد',
    filters: {
      all: 'همه',
      favorites: 'برگزیده‌ها',
      forex: 'فارکس',
      metals: 'فلزات',
      crypto: 'رمزارز',
      indices: 'شاخص‌ها',
      energies: 'انرژی',
      stocks: 'سهام',
      other: 'سایر',
    },
    favorites: 'برگزیده‌ها',
    noFavorites: 'هنوز نماد برگزیده‌ای نیست. برای افزودن، روی ستارهٔ یک نماد کلیک کنید.',
    allSymbols: 'همهٔ نمادها',
    count: (_n, shown) => shown + ' نماد',
    noMatch: (q) => 'هیچ نمادی با "' + q + '" مطابقت ندارد.',
    empty: 'نمادی برای نمایش نیست.',
    current: 'کنونی',
    tags: { live: 'زنده', sample: 'نمونه', noTick: 'بدون قیمت', hidden: 'پنهان', unknown: 'نامشخص' },
    digits: (_n, shown) => shown + ' رقم اعشار',
    addFavorite: (s) => 'افزودن ' + s + ' به برگزیده‌ها',
    removeFavorite: (s) => 'حذف ' + s + ' از برگزیده‌ها',
  },
  timeframes: {
    units: {
      m: (_n, s) => s + ' دقیقه',
      h: (_n, s) => s + ' ساعت',
      D: (_n, s) => s + ' روز',
      W: (_n, s) => s + ' هفته',
      M: (_n, s) => s + ' ماه',
    },
    groups: { minutes: 'دقیقه‌ها', hours: 'ساعت‌ها', days: 'روزها' },
    bar: 'بازهٔ زمانی',
    all: 'همهٔ بازه‌های زمانی',
    addFavorite: (t) => 'افزودن به برگزیده‌ها: ' + t,
    removeFavorite: (t) => 'حذف از برگزیده‌ها: ' + t,
  },
  clock: {
    broker: 'زمان کارگزار/سرور',
    local: 'زمان محلی سیستم',
    unavailable: 'زمان محلی (در دسترس نیست)',
    switch: 'برای تغییر کلیک کنید',
  },
  layoutMenu: {
    title: 'چیدمان نمودار',
    sync: 'همگام‌سازی در چیدمان',
    keys: {
      crosshair: { label: 'همگام‌سازی نشانگر متقاطع', hint: 'نشانگر متقاطع را در همان زمان روی همهٔ نمودارها نشان می‌دهد' },
      move: { label: 'همگام‌سازی جابه‌جایی نمودارها', hint: 'جابه‌جایی یا بزرگ‌نمایی یک نمودار، بقیه را هم جابه‌جا می‌کند' },
      timeframe: { label: 'همگام‌سازی بازهٔ زمانی', hint: 'تغییر بازهٔ زمانی یک نمودار، بقیه را هم تغییر می‌دهد' },
      tools: { label: 'همگام‌سازی ابزارها', hint: 'ترسیم‌های یک نمودار روی نمودارهای دیگرِ همان نماد هم دیده می‌شود' },
      symbol: { label: 'همگام‌سازی نماد', hint: 'تغییر نماد یک نمودار، بقیه را هم تغییر می‌دهد' },
    },
  },
}

const hi: WorkspaceText = {
  page: {
    title: 'ट्रेडिंग वर्कस्पेस',
    toolbar: 'चार्ट टूलबार',
    collapseRail: 'टूल रेल समेटें',
    expandRail: 'टूल रेल फैलाएँ',
    chooseSymbol: 'सिंबल चुनें',
    chooseSymbolOf: (s) => 'सिंबल चुनें: ' + s,
    spot: 'स्पॉट',
    compare: 'सिंबल की तुलना करें',
    comingSoon: 'जल्द आ रहा है',
    chartType: 'चार्ट प्रकार',
    indicators: 'इंडिकेटर',
    sampleData: 'नमूना डेटा',
    layout: 'मल्टी-चार्ट लेआउट',
    chartSettings: 'चार्ट सेटिंग्स',
    context: 'संदर्भ',
    panels: 'ट्रेडिंग पैनल',
    exit: 'डैशबोर्ड पर लौटें',
    undo: 'पूर्ववत करें',
    redo: 'फिर से करें',
    withStep: (a, s) => a + ': ' + s,
    trade: 'ट्रेड',
    history: 'इतिहास',
  },
  drawer: {
    label: 'वर्कस्पेस संदर्भ',
    kicker: 'संदर्भ रेल',
    close: 'संदर्भ रेल बंद करें',
    selected: 'चुना गया इंस्ट्रूमेंट',
    quick: 'त्वरित संदर्भ',
    interval: 'चार्ट अंतराल',
    data: 'डेटा',
    sampleCandles: 'नमूना कैंडल',
    savedCandles: 'सहेजे गए कैंडल',
    readOnly: 'MT5 · केवल पढ़ने के लिए',
    note: 'MT5 खाते और सत्र का विवरण यहाँ दिखेगा।',
  },
  pane: {
    name: (n) => 'चार्ट ' + n,
    group: (n, s, t) => n + ': ' + s + ', ' + t,
    chartLabel: (s, t) => s + ' कैंडलस्टिक चार्ट, ' + t,
    maximize: 'चार्ट बड़ा करें',
    restore: 'लेआउट वापस लाएँ',
    close: 'चार्ट बंद करें',
    ofPane: (l, n) => l + ': ' + n,
    hideInfo: 'सिंबल जानकारी छिपाएँ',
    showInfo: 'सिंबल जानकारी दिखाएँ',
  },
  status: {
    saved: 'सहेजे गए कैंडल',
    lastSync: (t) => 'पिछला MT5 सिंक: ' + t,
    updating: 'MT5 से अपडेट हो रहा है…',
    readingOlder: 'MT5 से पुराने कैंडल पढ़े जा रहे हैं…',
    noMore: 'इस चार्ट के लिए MT5 में इससे पुराने कैंडल नहीं हैं। इसकी "Max bars in chart" सेटिंग इतिहास सीमित कर सकती है।',
    historyFailed: 'MT5 से पुराने कैंडल नहीं पढ़े जा सके। अपने आप फिर से कोशिश हो रही है…',
    cacheWriteFailed: 'इस कंप्यूटर पर कैंडल सहेजे नहीं जा सके। चार्ट अब भी MT5 से पढ़ रहा है।',
  },
  placeholder: {
    none: 'कोई MT5 खाता सक्रिय नहीं है',
    noneText: 'खाता पेज पर एक टर्मिनल जोड़ें। फिर चार्ट MT5 में उसी खाते से कैंडल पढ़ेगा।',
    reading: 'MT5 से चार्ट पढ़ा जा रहा है…',
    failed: 'MT5 से चार्ट नहीं पढ़ा जा सका। अगले अपडेट पर इसे फिर से पढ़ा जाएगा।',
    noSymbols: 'MT5 का मार्केट वॉच खाली है। चार्ट बनाने के लिए वहाँ कोई सिंबल दिखाएँ।',
    noHistory: 'MT5 में अभी इस सिंबल और टाइमफ्रेम के लिए कोई कैंडल नहीं है।',
    symbolMissing: 'यह सिंबल सक्रिय खाते पर उपलब्ध नहीं है।',
  },
  picker: {
    kicker: 'सिंबल',
    close: 'बंद करें',
    search: 'सिंबल या विवरण खोजें',
    clear: 'खोज साफ़ करें',
    categories: 'सिंबल श्रेणियाँ',
    filters: {
      all: 'सभी',
      favorites: 'पसंदीदा',
      forex: 'फ़ॉरेक्स',
      metals: 'धातुएँ',
      crypto: 'क्रिप्टो',
      indices: 'सूचकांक',
      energies: 'ऊर्जा',
      stocks: 'शेयर',
      other: 'अन्य',
    },
    favorites: 'पसंदीदा',
    noFavorites: 'अभी कोई पसंदीदा सिंबल नहीं है। जोड़ने के लिए किसी सिंबल के तारे पर क्लिक करें।',
    allSymbols: 'सभी सिंबल',
    count: (_n, shown) => shown + ' सिंबल',
    noMatch: (q) => '"' + q + '" से कोई सिंबल मेल नहीं खाता।',
    empty: 'दिखाने के लिए कोई सिंबल नहीं है।',
    current: 'मौजूदा',
    tags: { live: 'लाइव', sample: 'नमूना', noTick: 'कोई टिक नहीं', hidden: 'छिपा', unknown: 'अज्ञात' },
    digits: (_n, shown) => shown + ' अंक',
    addFavorite: (s) => s + ' को पसंदीदा में जोड़ें',
    removeFavorite: (s) => s + ' को पसंदीदा से हटाएँ',
  },
  timeframes: {
    units: {
      m: (_n, s) => s + ' मिनट',
      h: (n, s) => s + ' ' + plural('hi', n, { one: 'घंटा', other: 'घंटे' }),
      D: (_n, s) => s + ' दिन',
      W: (_n, s) => s + ' सप्ताह',
      M: (n, s) => s + ' ' + plural('hi', n, { one: 'महीना', other: 'महीने' }),
    },
    groups: { minutes: 'मिनट', hours: 'घंटे', days: 'दिन' },
    bar: 'टाइमफ्रेम',
    all: 'सभी टाइमफ्रेम',
    addFavorite: (t) => 'पसंदीदा में जोड़ें: ' + t,
    removeFavorite: (t) => 'पसंदीदा से हटाएँ: ' + t,
  },
  clock: {
    broker: 'ब्रोकर/सर्वर समय',
    local: 'स्थानीय सिस्टम समय',
    unavailable: 'स्थानीय समय (उपलब्ध नहीं)',
    switch: 'बदलने के लिए क्लिक करें',
  },
  layoutMenu: {
    title: 'चार्ट लेआउट',
    sync: 'लेआउट में सिंक',
    keys: {
      crosshair: { label: 'क्रॉसहेयर सिंक करें', hint: 'हर चार्ट पर एक ही समय पर क्रॉसहेयर दिखाएँ' },
      move: { label: 'चार्ट खिसकाना सिंक करें', hint: 'एक चार्ट खिसकाने या ज़ूम करने से बाकी भी खिसकते हैं' },
      timeframe: { label: 'टाइमफ्रेम सिंक करें', hint: 'एक चार्ट का टाइमफ्रेम बदलने से बाकी भी बदलते हैं' },
      tools: { label: 'टूल सिंक करें', hint: 'एक चार्ट की ड्रॉइंग उसी सिंबल वाले दूसरे चार्ट पर भी दिखती है' },
      symbol: { label: 'सिंबल सिंक करें', hint: 'एक चार्ट का सिंबल बदलने से बाकी भी बदलते हैं' },
    },
  },
}

const pt: WorkspaceText = {
  page: {
    title: 'Área de trading',
    toolbar: 'Barra do gráfico',
    collapseRail: 'Recolher barra de ferramentas',
    expandRail: 'Expandir barra de ferramentas',
    chooseSymbol: 'Escolher um símbolo',
    chooseSymbolOf: (s) => 'Escolher um símbolo: ' + s,
    spot: 'Spot',
    compare: 'Comparar símbolo',
    comingSoon: 'Em breve',
    chartType: 'Tipo de gráfico',
    indicators: 'Indicadores',
    sampleData: 'Dados de exemplo',
    layout: 'Layout de vários gráficos',
    chartSettings: 'Configurações do gráfico',
    context: 'Contexto',
    panels: 'Painéis de trading',
    exit: 'Sair para o painel',
    undo: 'Desfazer',
    redo: 'Refazer',
    withStep: (a, s) => a + ': ' + s,
    trade: 'Operar',
    history: 'Histórico',
  },
  drawer: {
    label: 'Contexto da área de trabalho',
    kicker: 'Painel de contexto',
    close: 'Fechar o painel de contexto',
    selected: 'Instrumento selecionado',
    quick: 'Contexto rápido',
    interval: 'Intervalo do gráfico',
    data: 'Dados',
    sampleCandles: 'Candles de exemplo',
    savedCandles: 'Candles salvos',
    readOnly: 'MT5 · somente leitura',
    note: 'Os detalhes da conta e da sessão do MT5 aparecerão aqui.',
  },
  pane: {
    name: (n) => 'Gráfico ' + n,
    group: (n, s, t) => n + ': ' + s + ', ' + t,
    chartLabel: (s, t) => 'Gráfico de candles de ' + s + ', ' + t,
    maximize: 'Maximizar gráfico',
    restore: 'Restaurar layout',
    close: 'Fechar gráfico',
    ofPane: (l, n) => l + ': ' + n,
    hideInfo: 'Ocultar informações do símbolo',
    showInfo: 'Mostrar informações do símbolo',
  },
  status: {
    saved: 'Candles salvos',
    lastSync: (t) => 'Última sincronização com o MT5: ' + t,
    updating: 'Atualizando do MT5…',
    readingOlder: 'Lendo candles mais antigos do MT5…',
    noMore: 'O MT5 não tem candles mais antigos para este gráfico. A configuração "Max bars in chart" pode limitar o histórico.',
    historyFailed: 'Não foi possível ler candles mais antigos do MT5. Tentando de novo automaticamente…',
    cacheWriteFailed: 'Não foi possível salvar os candles neste computador. O gráfico continua lendo o MT5.',
  },
  placeholder: {
    none: 'Nenhuma conta do MT5 está ativa',
    noneText: 'Conecte um terminal na página Conta. Depois o gráfico lê os candles dessa conta no MT5.',
    reading: 'Lendo o gráfico do MT5…',
    failed: 'Não foi possível ler o gráfico do MT5. Ele será lido de novo na próxima atualização.',
    noSymbols: 'A Observação do Mercado do MT5 está vazia. Mostre um símbolo lá para vê-lo no gráfico.',
    noHistory: 'O MT5 ainda não tem candles para este símbolo e tempo gráfico.',
    symbolMissing: 'Este símbolo não está disponível na conta ativa.',
  },
  picker: {
    kicker: 'Símbolo',
    close: 'Fechar',
    search: 'Pesquisar símbolo ou descrição',
    clear: 'Limpar pesquisa',
    categories: 'Categorias de símbolos',
    filters: {
      all: 'Todos',
      favorites: 'Favoritos',
      forex: 'Forex',
      metals: 'Metais',
      crypto: 'Cripto',
      indices: 'Índices',
      energies: 'Energia',
      stocks: 'Ações',
      other: 'Outros',
    },
    favorites: 'Favoritos',
    noFavorites: 'Ainda não há símbolos favoritos. Clique na estrela de um símbolo para adicioná-lo.',
    allSymbols: 'Todos os símbolos',
    count: (n, shown) => shown + ' ' + plural('pt', n, { one: 'símbolo', other: 'símbolos' }),
    noMatch: (q) => 'Nenhum símbolo corresponde a "' + q + '".',
    empty: 'Nenhum símbolo para mostrar.',
    current: 'Atual',
    tags: { live: 'Ao vivo', sample: 'Exemplo', noTick: 'Sem tick', hidden: 'Oculto', unknown: 'Desconhecido' },
    digits: (n, shown) => shown + ' ' + plural('pt', n, { one: 'casa decimal', other: 'casas decimais' }),
    addFavorite: (s) => 'Adicionar ' + s + ' aos favoritos',
    removeFavorite: (s) => 'Remover ' + s + ' dos favoritos',
  },
  timeframes: {
    units: {
      m: (n, s) => s + ' ' + plural('pt', n, { one: 'minuto', other: 'minutos' }),
      h: (n, s) => s + ' ' + plural('pt', n, { one: 'hora', other: 'horas' }),
      D: (n, s) => s + ' ' + plural('pt', n, { one: 'dia', other: 'dias' }),
      W: (n, s) => s + ' ' + plural('pt', n, { one: 'semana', other: 'semanas' }),
      M: (n, s) => s + ' ' + plural('pt', n, { one: 'mês', other: 'meses' }),
    },
    groups: { minutes: 'Minutos', hours: 'Horas', days: 'Dias' },
    bar: 'Tempo gráfico',
    all: 'Todos os tempos gráficos',
    addFavorite: (t) => 'Adicionar aos favoritos: ' + t,
    removeFavorite: (t) => 'Remover dos favoritos: ' + t,
  },
  clock: {
    broker: 'Hora da corretora/servidor',
    local: 'Hora local do sistema',
    unavailable: 'Hora local (indisponível)',
    switch: 'Clique para alternar',
  },
  layoutMenu: {
    title: 'Layout dos gráficos',
    sync: 'Sincronizar no layout',
    keys: {
      crosshair: { label: 'Sincronizar cruz', hint: 'Mostra a cruz no mesmo horário em todos os gráficos' },
      move: { label: 'Sincronizar movimento dos gráficos', hint: 'Mover ou ampliar um gráfico move os outros' },
      timeframe: { label: 'Sincronizar tempo gráfico', hint: 'Mudar o tempo gráfico de um gráfico muda os outros' },
      tools: { label: 'Sincronizar ferramentas', hint: 'Os desenhos de um gráfico aparecem nos outros com o mesmo símbolo' },
      symbol: { label: 'Sincronizar símbolo', hint: 'Mudar o símbolo de um gráfico muda os outros' },
    },
  },
}

export const WORKSPACE_TEXT: Dictionary<WorkspaceText> = { en, ru, zh, es, ar, fa, hi, pt }
