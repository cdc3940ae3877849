import { describe, expect, it } from 'vitest'
import { ENGINE_TEXT, TOOL_GROUPS, TOOLS, undoLabelText } from '../../chart-engine/index'
import { LANGUAGE_CODES } from '../../i18n/languages'
import { drawingRig } from '../../chart-engine/testing/drawingRig'
import { TOOL_NAMES, newDrawingTextOf, titleNameOf, toolNameOf } from './toolNames'

const sections = [...new Set(TOOL_GROUPS.flatMap((g) => g.sections.map((s) => s.title)))]

describe('tool names', () => {
  it.each(LANGUAGE_CODES)('name every catalogue tool, group and section in %s, and nothing else', (code) => {
    const names = TOOL_NAMES[code]
    expect(Object.keys(names.tools).sort()).toEqual(TOOLS.map((t) => t.id).sort())
    expect(Object.keys(names.groups).sort()).toEqual(TOOL_GROUPS.map((g) => g.id).sort())
    expect(Object.keys(names.sections).sort()).toEqual([...sections].sort())
    for (const text of [...Object.values(names.tools), ...Object.values(names.groups), ...Object.values(names.sections)]) {
      expect(text.trim()).not.toBe('')
      expect(text).toBe(text.trim())
    }
  })

  it('are the catalogue titles in English', () => {
    for (const t of TOOLS) expect(TOOL_NAMES.en.tools[t.id]).toBe(t.title)
    for (const g of TOOL_GROUPS) expect(TOOL_NAMES.en.groups[g.id]).toBe(g.title)
    for (const s of sections) expect(TOOL_NAMES.en.sections[s]).toBe(s)
  })

  it.each(LANGUAGE_CODES.filter((c) => c !== 'en'))('tell every tool of a group apart in %s', (code) => {
    for (const g of TOOL_GROUPS) {
      const shown = g.sections.flatMap((s) => s.tools.map((t) => TOOL_NAMES[code].tools[t.id]))
      expect(new Set(shown).size).toBe(shown.length)
    }
  })

  it.each(['ru', 'zh', 'ar', 'fa', 'hi'] as const)('leave no English word in the %s names beyond the pattern letters and VWAP', (code) => {
    const all = [...Object.values(TOOL_NAMES[code].tools), ...Object.values(TOOL_NAMES[code].groups), ...Object.values(TOOL_NAMES[code].sections)]
    for (const text of all) expect(text.replace(/\b(XABCD|ABCDE|ABCD|ABC|WXYXZ|WXY|VWAP|Cypher|K)\b/g, '')).not.toMatch(/[A-Za-z]/)
  })

  it('fall back to the catalogue title, then the id, for a tool without a name', () => {
    expect(toolNameOf(TOOL_NAMES.ru, 'LineToolTrendLine', 'Trend line')).toBe('Линия тренда')
    expect(toolNameOf(TOOL_NAMES.ru, 'LineToolFuture', 'Future tool')).toBe('Future tool')
    expect(toolNameOf(TOOL_NAMES.ru, 'LineToolFuture')).toBe('LineToolFuture')
    expect(toolNameOf(TOOL_NAMES.ru, 'constructor', 'x')).toBe('x')
  })

  it('name the tools in undo step titles and leave indicator titles as they are', () => {
    const name = (title: string) => titleNameOf(TOOL_NAMES.ru, title)
    expect(undoLabelText(ENGINE_TEXT.ru, 'Create Trend line', name)).toBe('Создать: Линия тренда')
    expect(undoLabelText(ENGINE_TEXT.ru, 'Create Relative Strength Index', name)).toBe('Создать: Relative Strength Index')
    expect(undoLabelText(ENGINE_TEXT.ru, 'Remove drawings', name)).toBe(ENGINE_TEXT.ru.undo.removeDrawings)
    expect(undoLabelText(ENGINE_TEXT.en, 'Create Trend line')).toBe('Create Trend line')
  })
})

describe('the text of a new text drawing', () => {
  it.each([
    ['en', 'LineToolText', 'Text'],
    ['en', 'LineToolTweet', 'Post'],
    ['ru', 'LineToolText', 'Текст'],
    ['ar', 'LineToolText', 'نص'],
    ['ar', 'LineToolCallout', TOOL_NAMES.ar.tools.LineToolCallout!],
    ['hi', 'LineToolNote', TOOL_NAMES.hi.tools.LineToolNote!],
  ] as const)('in %s a new %s drawing reads %s, and keeps it when the language changes', (code, tool, text) => {
    const r = drawingRig()
    r.engine.setNewDrawingText(newDrawingTextOf(TOOL_NAMES[code]))
    r.engine.setTool(tool)
    r.click(...r.px(80, 1.18))
    if (r.engine.getSnapshot().tool === tool) r.click(...r.px(84, 1.19))
    expect(r.drawings().map((d) => d.text)).toEqual([text])
    r.engine.setNewDrawingText(newDrawingTextOf(TOOL_NAMES.pt))
    expect(r.drawings().map((d) => d.text)).toEqual([text])
  })

  it('falls back to the catalogue title for a tool a language does not name or an empty name', () => {
    const r = drawingRig()
    r.engine.setNewDrawingText(newDrawingTextOf({ ...TOOL_NAMES.ru, tools: { LineToolNote: '' } }))
    r.engine.setTool('LineToolText')
    r.click(...r.px(80, 1.18))
    r.engine.setTool('LineToolNote')
    r.click(...r.px(84, 1.19))
    expect(r.drawings().map((d) => d.text)).toEqual(['Text', 'Pin'])
  })
})
