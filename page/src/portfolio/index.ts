// The public module of the portfolio parts: position rows, their live price and the table.
export { LIVE_QUOTE_MS, livePositionPrice, positionRow, rrLive, type PositionQuote, type PositionRow, type Side } from './positions'
export { OpenPositionsTable, type OpenPositionsTableProps } from './OpenPositionsTable'
export { PORTFOLIO_TEXT, type PortfolioText } from './portfolioText'
export { PORTFOLIO_PAGE_TEXT, type PortfolioPageText } from './portfolioPageText'
export * from './columnWidths'
export { ColumnGrip, ColumnShares, GripHead, ResetScaleButton, type ColumnGripProps, type GripHeadProps } from './ColumnGrip'
