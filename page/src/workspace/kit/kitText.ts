// The panel kit's own texts: line styles and the line control's picker rows.
import type { Dictionary } from '../../i18n/languages'

export interface KitText {
  solid: string
  dotted: string
  dashed: string
  thickness: string
  lineStyle: string
  /** A width in pixels, as the width lists show it. */
  pixels: (n: number) => string
}

const px = (n: number) => n + 'px'

export const KIT_TEXT: Dictionary<KitText> = {
  en: { solid: 'Solid', dotted: 'Dotted', dashed: 'Dashed', thickness: 'Thickness', lineStyle: 'Line style', pixels: px },
  ru: { solid: 'Сплошная', dotted: 'Точечная', dashed: 'Пунктирная', thickness: 'Толщина', lineStyle: 'Стиль линии', pixels: px },
  zh: { solid: '实线', dotted: '点线', dashed: '虚线', thickness: '粗细', lineStyle: '线型', pixels: px },
  es: { solid: 'Continua', dotted: 'Punteada', dashed: 'Discontinua', thickness: 'Grosor', lineStyle: 'Estilo de línea', pixels: px },
  ar: { solid: 'متصل', dotted: 'منقّط', dashed: 'متقطّع', thickness: 'السماكة', lineStyle: 'نمط الخط', pixels: px },
  fa: { solid: 'پیوسته', dotted: 'نقطه‌چین', dashed: 'خط‌چین', thickness: 'ضخامت', lineStyle: 'سبک خط', pixels: px },
  hi: { solid: 'ठोस', dotted: 'बिंदुदार', dashed: 'डैश', thickness: 'मोटाई', lineStyle: 'रेखा शैली', pixels: px },
  pt: { solid: 'Contínua', dotted: 'Pontilhada', dashed: 'Tracejada', thickness: 'Espessura', lineStyle: 'Estilo da linha', pixels: px },
}
