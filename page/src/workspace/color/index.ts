// The colour model, the shared custom colours and the colour button and picker.
import './color.css'

export * from './model'
export * from './customColors'
export { COLOR_TEXT, type ColorText } from './colorText'
export { ColorButton, ColorPicker, paletteKeyTarget, type ColorButtonProps, type ColorPickerProps } from './ColorPicker'
export { ColorEditor, type ColorEditorProps } from './ColorEditor'
export { ColorArea, ColorBar, areaKeyValue, areaValueText, barKeyValue, type AreaValue, type ColorBarProps } from './ColorBars'
