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

/** The texts of the chart, drawing and tab template menus. */
export interface TemplateMenuText {
  template: string
  templates: string
  tabTemplate: string
  tabTemplates: string
  noChartTemplates: string
  noDrawingTemplates: string
  noTabTemplates: string
  saveAs: string
  saveDefault: string
  about: string
  chartNote: string
  tabNote: string
  reset: string
  resetTab: string
  tabReset: string
  currentTemplate: (name: string) => string
  noTemplate: string
  applied: (name: string) => string
  saved: (name: string) => string
  removed: (name: string) => string
  /** Put after " · " with the ids that could not be applied. */
  notAvailable: string
  nameUsed: string
  enterName: string
  placeholder: string
  cancel: string
  save: string
  drawingDefault: string
  tabDefault: string
  loadFailed: string
  storageFailed: string
  /** A save refused because the list already holds its most templates. */
  listFull: (most: string) => string
}

export const TEMPLATE_MENU_TEXT: Dictionary<TemplateMenuText> = {
  en: {
    template: 'Template',
    templates: 'Templates',
    tabTemplate: 'Tab template',
    tabTemplates: 'Tab templates',
    noChartTemplates: 'No templates yet. Save the current chart as a template.',
    noDrawingTemplates: 'No templates for this tool yet.',
    noTabTemplates: 'No tab templates yet. Save this tab as a template.',
    saveAs: 'Save as template…',
    saveDefault: 'Save as default',
    about: 'About templates',
    chartNote:
      'Templates keep chart visuals, indicators, tool defaults, drawings with their positions and Risk Management settings. Account, login and orders are never saved.',
    tabNote:
      "Tab templates keep the layout, each chart's symbol, timeframe, indicators and drawings with their positions, and Risk Management settings. Account, login and orders are never saved.",
    reset: 'Reset',
    resetTab: 'Reset tab',
    tabReset: 'Tab reset',
    currentTemplate: (n) => 'Current template: ' + n,
    noTemplate: 'No template applied',
    applied: (n) => 'Applied template "' + n + '"',
    saved: (n) => 'Saved template "' + n + '"',
    removed: (n) => 'Removed template "' + n + '"',
    notAvailable: 'Not available here: ',
    nameUsed: 'This name is already used',
    enterName: 'Enter a name',
    placeholder: 'Template name',
    cancel: 'Cancel',
    save: 'Save',
    drawingDefault: 'New drawings of this tool on this tab will use these settings',
    tabDefault: 'Saved as the default tab',
    loadFailed: 'This template could not be loaded',
    storageFailed: 'Could not save: storage is full or unavailable',
    listFull: (most) => 'Not saved: ' + most + ' templates is the most a list can hold',
  },
  ru: {
    template: 'Шаблон',
    templates: 'Шаблоны',
    tabTemplate: 'Шаблон вкладки',
    tabTemplates: 'Шаблоны вкладок',
    noChartTemplates: 'Шаблонов пока нет. Сохраните текущий график как шаблон.',
    noDrawingTemplates: 'Для этого инструмента шаблонов пока нет.',
    noTabTemplates: 'Шаблонов вкладок пока нет. Сохраните эту вкладку как шаблон.',
    saveAs: 'Сохранить как шаблон…',
    saveDefault: 'Сохранить по умолчанию',
    about: 'О шаблонах',
    chartNote:
      'Шаблоны хранят вид графика, индикаторы, настройки инструментов по умолчанию, рисунки с их положением и настройки управления рисками. Счёт, логин и ордера никогда не сохраняются.',
    tabNote:
      'Шаблоны вкладок хранят раскладку, символ и таймфрейм каждого графика, индикаторы и рисунки с их положением, а также настройки управления рисками. Счёт, логин и ордера никогда не сохраняются.',
    reset: 'Сбросить',
    resetTab: 'Сбросить вкладку',
    tabReset: 'Вкладка сброшена',
    currentTemplate: (n) => 'Текущий шаблон: ' + n,
    noTemplate: 'Шаблон не применён',
    applied: (n) => 'Применён шаблон «' + n + '»',
    saved: (n) => 'Сохранён шаблон «' + n + '»',
    removed: (n) => 'Удалён шаблон «' + n + '»',
    notAvailable: 'Здесь недоступно: ',
    nameUsed: 'Это имя уже используется',
    enterName: 'Введите имя',
    placeholder: 'Имя шаблона',
    cancel: 'Отмена',
    save: 'Сохранить',
    drawingDefault: 'Новые рисунки этим инструментом на этой вкладке будут использовать эти настройки',
    tabDefault: 'Сохранено как вкладка по умолчанию',
    loadFailed: 'Не удалось загрузить этот шаблон',
    storageFailed: 'Не удалось сохранить: хранилище заполнено или недоступно',
    listFull: (most) => 'Не сохранено: в списке может быть не больше ' + most + ' шаблонов',
  },
  zh: {
    template: '模板',
    templates: '模板',
    tabTemplate: '标签页模板',
    tabTemplates: '标签页模板',
    noChartTemplates: '还没有模板。将当前图表保存为模板。',
    noDrawingTemplates: '此工具还没有模板。',
    noTabTemplates: '还没有标签页模板。将此标签页保存为模板。',
    saveAs: '另存为模板…',
    saveDefault: '保存为默认',
    about: '关于模板',
    chartNote: '模板保存图表外观、指标、工具默认设置、绘图及其位置以及风险管理设置。账户、登录和订单从不保存。',
    tabNote: '标签页模板保存布局、每个图表的品种、周期、指标和绘图及其位置，以及风险管理设置。账户、登录和订单从不保存。',
    reset: '重置',
    resetTab: '重置标签页',
    tabReset: '标签页已重置',
    currentTemplate: (n) => '当前模板：' + n,
    noTemplate: '未应用模板',
    applied: (n) => '已应用模板“' + n + '”',
    saved: (n) => '已保存模板“' + n + '”',
    removed: (n) => '已删除模板“' + n + '”',
    notAvailable: '此处不可用：',
    nameUsed: '此名称已被使用',
    enterName: '请输入名称',
    placeholder: '模板名称',
    cancel: '取消',
    save: '保存',
    drawingDefault: '此标签页上此工具的新绘图将使用这些设置',
    tabDefault: '已保存为默认标签页',
    loadFailed: '无法加载此模板',
    storageFailed: '无法保存：存储已满或不可用',
    listFull: (most) => '未保存：一个列表最多只能保存 ' + most + ' 个模板',
  },
  es: {
    template: 'Plantilla',
    templates: 'Plantillas',
    tabTemplate: 'Plantilla de pestaña',
    tabTemplates: 'Plantillas de pestaña',
    noChartTemplates: 'Aún no hay plantillas. Guarde el gráfico actual como plantilla.',
    noDrawingTemplates: 'Aún no hay plantillas para esta herramienta.',
    noTabTemplates: 'Aún no hay plantillas de pestaña. Guarde esta pestaña como plantilla.',
    saveAs: 'Guardar como plantilla…',
    saveDefault: 'Guardar como predeterminado',
    about: 'Acerca de las plantillas',
    chartNote:
      'Las plantillas guardan el aspecto del gráfico, los indicadores, los valores predeterminados de las herramientas, los dibujos con sus posiciones y la configuración de gestión de riesgo. La cuenta, el inicio de sesión y las órdenes nunca se guardan.',
    tabNote:
      'Las plantillas de pestaña guardan el diseño, el símbolo y la temporalidad de cada gráfico, los indicadores y dibujos con sus posiciones y la configuración de gestión de riesgo. La cuenta, el inicio de sesión y las órdenes nunca se guardan.',
    reset: 'Restablecer',
    resetTab: 'Restablecer pestaña',
    tabReset: 'Pestaña restablecida',
    currentTemplate: (n) => 'Plantilla actual: ' + n,
    noTemplate: 'Ninguna plantilla aplicada',
    applied: (n) => 'Plantilla aplicada «' + n + '»',
    saved: (n) => 'Plantilla guardada «' + n + '»',
    removed: (n) => 'Plantilla eliminada «' + n + '»',
    notAvailable: 'No disponible aquí: ',
    nameUsed: 'Este nombre ya está en uso',
    enterName: 'Escriba un nombre',
    placeholder: 'Nombre de la plantilla',
    cancel: 'Cancelar',
    save: 'Guardar',
    drawingDefault: 'Los dibujos nuevos de esta herramienta en esta pestaña usarán esta configuración',
    tabDefault: 'Guardada como pestaña predeterminada',
    loadFailed: 'No se pudo cargar esta plantilla',
    storageFailed: 'No se pudo guardar: el almacenamiento está lleno o no está disponible',
    listFull: (most) => 'No guardada: una lista admite como máximo ' + most + ' plantillas',
  },
  ar: {
    template: 'قالب',
    templates: 'القوالب',
    tabTemplate: 'قالب التبويب',
    tabTemplates: 'قوالب التبويب',
    noChartTemplates: 'لا توجد قوالب بعد. احفظ الرسم البياني الحالي كقالب.',
    noDrawingTemplates: 'لا توجد قوالب لهذه الأداة بعد.',
    noTabTemplates: 'لا توجد قوالب تبويب بعد. احفظ هذا التبويب كقالب.',
    saveAs: 'حفظ كقالب…',
    saveDefault: 'حفظ كافتراضي',
    about: 'حول القوالب',
    chartNote:
      'تحفظ القوالب مظهر الرسم البياني والمؤشرات والإعدادات الافتراضية للأدوات والرسومات بمواضعها وإعدادات إدارة المخاطر. لا يُحفظ الحساب وتسجيل الدخول والأوامر أبدًا.',
    tabNote:
      'تحفظ قوالب التبويب التخطيط ورمز كل رسم بياني وإطاره الزمني والمؤشرات والرسومات بمواضعها وإعدادات إدارة المخاطر. لا يُحفظ الحساب وتسجيل الدخول والأوامر أبدًا.',
    reset: 'إعادة تعيين',
    resetTab: 'إعادة تعيين التبويب',
    tabReset: 'أُعيد تعيين التبويب',
    currentTemplate: (n) => 'القالب الحالي: ' + n,
    noTemplate: 'لم يُطبَّق أي قالب',
    applied: (n) => 'طُبِّق القالب «' + n + '»',
    saved: (n) => 'حُفظ القالب «' + n + '»',
    removed: (n) => 'أُزيل القالب «' + n + '»',
    notAvailable: 'غير متاح هنا: ',
    nameUsed: 'هذا الاسم مستخدم بالفعل',
    enterName: 'أدخل اسمًا',
    placeholder: 'اسم القالب',
    cancel: 'إلغاء',
    save: 'حفظ',
    drawingDefault: 'ستستخدم الرسومات الجديدة لهذه الأداة في هذا التبويب هذه الإعدادات',
    tabDefault: 'حُفظ كتبويب افتراضي',
    loadFailed: 'تعذّر تحميل هذا القالب',
    storageFailed: 'تعذّر الحفظ: التخزين ممتلئ أو غير متاح',
    listFull: (most) => 'لم يُحفظ: تتسع القائمة لـ ' + most + ' قالبًا على الأكثر',
  },
  fa: {
    template: 'الگو',
    templates: 'الگوها',
    tabTemplate: 'الگوی زبانه',
    tabTemplates: 'الگوهای زبانه',
    noChartTemplates: 'هنوز الگویی نیست. نمودار کنونی را به‌عنوان الگو ذخیره کنید.',
    noDrawingTemplates: 'هنوز الگویی برای این ابزار نیست.',
    noTabTemplates: 'هنوز الگوی زبانه‌ای نیست. این زبانه را به‌عنوان الگو ذخیره کنید.',
    saveAs: 'ذخیره به‌عنوان الگو…',
    saveDefault: 'ذخیره به‌عنوان پیش‌فرض',
    about: 'درباره الگوها',
    chartNote:
      'الگوها ظاهر نمودار، اندیکاتورها، پیش‌فرض‌های ابزار، ترسیم‌ها با جایشان و تنظیمات مدیریت ریسک را نگه می‌دارند. حساب، ورود و سفارش‌ها هرگز ذخیره نمی‌شوند.',
    tabNote:
      'الگوهای زبانه چیدمان، نماد و بازه زمانی هر نمودار، اندیکاتورها و ترسیم‌ها با جایشان و تنظیمات مدیریت ریسک را نگه می‌دارند. حساب، ورود و سفارش‌ها هرگز ذخیره نمی‌شوند.',
    reset: 'بازنشانی',
    resetTab: 'بازنشانی زبانه',
    tabReset: 'زبانه بازنشانی شد',
    currentTemplate: (n) => 'الگوی کنونی: ' + n,
    noTemplate: 'الگویی اعمال نشده است',
    applied: (n) => 'الگوی «' + n + '» اعمال شد',
    saved: (n) => 'الگوی «' + n + '» ذخیره شد',
    removed: (n) => 'الگوی «' + n + '» حذف شد',
    notAvailable: 'اینجا در دسترس نیست: ',
    nameUsed: 'این نام قبلاً استفاده شده است',
    enterName: 'یک نام وارد کنید',
    placeholder: 'نام الگو',
    cancel: 'لغو',
    save: 'ذخیره',
    drawingDefault: 'ترسیم‌های تازه این ابزار در این زبانه از این تنظیمات استفاده می‌کنند',
    tabDefault: 'به‌عنوان زبانه پیش‌فرض ذخیره شد',
    loadFailed: 'این الگو بارگذاری نشد',
    storageFailed: 'ذخیره نشد: فضای ذخیره‌سازی پر یا در دسترس نیست',
    listFull: (most) => 'ذخیره نشد: یک فهرست حداکثر ' + most + ' الگو را نگه می‌دارد',
  },
  hi: {
    template: 'टेम्पलेट',
    templates: 'टेम्पलेट',
    tabTemplate: 'टैब टेम्पलेट',
    tabTemplates: 'टैब टेम्पलेट',
    noChartTemplates: 'अभी कोई टेम्पलेट नहीं है। मौजूदा चार्ट को टेम्पलेट के रूप में सहेजें।',
    noDrawingTemplates: 'इस टूल के लिए अभी कोई टेम्पलेट नहीं है।',
    noTabTemplates: 'अभी कोई टैब टेम्पलेट नहीं है। इस टैब को टेम्पलेट के रूप में सहेजें।',
    saveAs: 'टेम्पलेट के रूप में सहेजें…',
    saveDefault: 'डिफ़ॉल्ट के रूप में सहेजें',
    about: 'टेम्पलेट के बारे में',
    chartNote:
      'टेम्पलेट चार्ट का रूप, इंडिकेटर, टूल डिफ़ॉल्ट, ड्रॉइंग उनकी जगह के साथ और रिस्क मैनेजमेंट सेटिंग्स रखते हैं। खाता, लॉगिन और ऑर्डर कभी नहीं सहेजे जाते।',
    tabNote:
      'टैब टेम्पलेट लेआउट, हर चार्ट का सिंबल, टाइमफ़्रेम, इंडिकेटर और ड्रॉइंग उनकी जगह के साथ, और रिस्क मैनेजमेंट सेटिंग्स रखते हैं। खाता, लॉगिन और ऑर्डर कभी नहीं सहेजे जाते।',
    reset: 'रीसेट करें',
    resetTab: 'टैब रीसेट करें',
    tabReset: 'टैब रीसेट हुआ',
    currentTemplate: (n) => 'मौजूदा टेम्पलेट: ' + n,
    noTemplate: 'कोई टेम्पलेट लागू नहीं',
    applied: (n) => 'टेम्पलेट "' + n + '" लागू किया गया',
    saved: (n) => 'टेम्पलेट "' + n + '" सहेजा गया',
    removed: (n) => 'टेम्पलेट "' + n + '" हटाया गया',
    notAvailable: 'यहाँ उपलब्ध नहीं: ',
    nameUsed: 'यह नाम पहले से उपयोग में है',
    enterName: 'कोई नाम डालें',
    placeholder: 'टेम्पलेट का नाम',
    cancel: 'रद्द करें',
    save: 'सहेजें',
    drawingDefault: 'इस टैब पर इस टूल की नई ड्रॉइंग इन सेटिंग्स का उपयोग करेंगी',
    tabDefault: 'डिफ़ॉल्ट टैब के रूप में सहेजा गया',
    loadFailed: 'यह टेम्पलेट लोड नहीं हो सका',
    storageFailed: 'सहेजा नहीं जा सका: स्टोरेज भरा है या उपलब्ध नहीं है',
    listFull: (most) => 'सहेजा नहीं गया: एक सूची में अधिकतम ' + most + ' टेम्पलेट रह सकते हैं',
  },
  pt: {
    template: 'Modelo',
    templates: 'Modelos',
    tabTemplate: 'Modelo de aba',
    tabTemplates: 'Modelos de aba',
    noChartTemplates: 'Ainda não há modelos. Salve o gráfico atual como modelo.',
    noDrawingTemplates: 'Ainda não há modelos para esta ferramenta.',
    noTabTemplates: 'Ainda não há modelos de aba. Salve esta aba como modelo.',
    saveAs: 'Salvar como modelo…',
    saveDefault: 'Salvar como padrão',
    about: 'Sobre os modelos',
    chartNote:
      'Os modelos guardam o visual do gráfico, os indicadores, os padrões das ferramentas, os desenhos com suas posições e as configurações de gestão de risco. Conta, login e ordens nunca são salvos.',
    tabNote:
      'Os modelos de aba guardam o layout, o símbolo e o período de cada gráfico, os indicadores e desenhos com suas posições e as configurações de gestão de risco. Conta, login e ordens nunca são salvos.',
    reset: 'Redefinir',
    resetTab: 'Redefinir aba',
    tabReset: 'Aba redefinida',
    currentTemplate: (n) => 'Modelo atual: ' + n,
    noTemplate: 'Nenhum modelo aplicado',
    applied: (n) => 'Modelo aplicado "' + n + '"',
    saved: (n) => 'Modelo salvo "' + n + '"',
    removed: (n) => 'Modelo removido "' + n + '"',
    notAvailable: 'Indisponível aqui: ',
    nameUsed: 'Este nome já está em uso',
    enterName: 'Digite um nome',
    placeholder: 'Nome do modelo',
    cancel: 'Cancelar',
    save: 'Salvar',
    drawingDefault: 'Novos desenhos desta ferramenta nesta aba usarão estas configurações',
    tabDefault: 'Salva como aba padrão',
    loadFailed: 'Não foi possível carregar este modelo',
    storageFailed: 'Não foi possível salvar: o armazenamento está cheio ou indisponível',
    listFull: (most) => 'Não salvo: uma lista comporta no máximo ' + most + ' modelos',
  },
}
