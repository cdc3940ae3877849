"""Record types of the interface: named tuples with the fields in the terminal's order."""
from collections import namedtuple


def _record(name, fields):
    base = namedtuple(name, fields)

    class Record(base):
        __slots__ = ()

        # Rows of rate and tick arrays are also read by field name, as structured arrays allow.
        def __getitem__(self, key):
            if isinstance(key, str):
                return getattr(self, key)
            return tuple.__getitem__(self, key)

        def _asdict(self):
            return dict(zip(self._fields, self))

    Record.__name__ = name
    Record.__qualname__ = name
    return Record


def make(cls, data):
    """Builds a record from the terminal's JSON object; absent fields read as their zero."""
    return cls(*(data.get(f) for f in cls._fields))


TerminalInfo = _record("TerminalInfo", [
    "community_account", "community_connection", "connected", "dlls_allowed", "trade_allowed",
    "tradeapi_disabled", "email_enabled", "ftp_enabled", "notifications_enabled", "mqid", "build",
    "maxbars", "codepage", "ping_last", "community_balance", "retransmission", "company", "name",
    "language", "path", "data_path", "commondata_path"])

AccountInfo = _record("AccountInfo", [
    "login", "trade_mode", "leverage", "limit_orders", "margin_so_mode", "trade_allowed", "trade_expert",
    "margin_mode", "currency_digits", "fifo_close", "balance", "credit", "profit", "equity", "margin",
    "margin_free", "margin_level", "margin_so_call", "margin_so_so", "margin_initial",
    "margin_maintenance", "assets", "liabilities", "commission_blocked", "name", "server", "currency",
    "company"])

SymbolInfo = _record("SymbolInfo", [
    "custom", "chart_mode", "select", "visible", "session_deals", "session_buy_orders",
    "session_sell_orders", "volume", "volumehigh", "volumelow", "time", "digits", "spread",
    "spread_float", "ticks_bookdepth", "trade_calc_mode", "trade_mode", "start_time", "expiration_time",
    "trade_stops_level", "trade_freeze_level", "trade_exemode", "swap_mode", "swap_rollover3days",
    "margin_hedged_use_leg", "expiration_mode", "filling_mode", "order_mode", "order_gtc_mode",
    "option_mode", "option_right", "bid", "bidhigh", "bidlow", "ask", "askhigh", "asklow", "last",
    "lasthigh", "lastlow", "volume_real", "volumehigh_real", "volumelow_real", "option_strike", "point",
    "trade_tick_value", "trade_tick_value_profit", "trade_tick_value_loss", "trade_tick_size",
    "trade_contract_size", "trade_accrued_interest", "trade_face_value", "trade_liquidity_rate",
    "volume_min", "volume_max", "volume_step", "volume_limit", "swap_long", "swap_short",
    "margin_initial", "margin_maintenance", "session_volume", "session_turnover", "session_interest",
    "session_buy_orders_volume", "session_sell_orders_volume", "session_open", "session_close",
    "session_aw", "session_price_settlement", "session_price_limit_min", "session_price_limit_max",
    "margin_hedged", "price_change", "price_volatility", "price_theoretical", "basis", "category",
    "currency_base", "currency_profit", "currency_margin", "bank", "description", "exchange", "formula",
    "isin", "name", "page", "path"])

Tick = _record("Tick", ["time", "bid", "ask", "last", "volume", "time_msc", "flags", "volume_real"])

Rate = _record("Rate", ["time", "open", "high", "low", "close", "tick_volume", "spread", "real_volume"])

TradeOrder = _record("TradeOrder", [
    "ticket", "time_setup", "time_setup_msc", "time_done", "time_done_msc", "time_expiration", "type",
    "type_time", "type_filling", "state", "magic", "position_id", "position_by_id", "reason",
    "volume_initial", "volume_current", "price_open", "sl", "tp", "price_current", "price_stoplimit",
    "symbol", "comment", "external_id"])

TradePosition = _record("TradePosition", [
    "ticket", "time", "time_msc", "time_update", "time_update_msc", "type", "magic", "identifier",
    "reason", "volume", "price_open", "sl", "tp", "price_current", "swap", "profit", "symbol", "comment",
    "external_id"])

TradeDeal = _record("TradeDeal", [
    "ticket", "order", "time", "time_msc", "type", "entry", "magic", "position_id", "reason", "volume",
    "price", "commission", "swap", "profit", "fee", "symbol", "comment", "external_id"])

TradeRequest = _record("TradeRequest", [
    "action", "magic", "order", "symbol", "volume", "price", "stoplimit", "sl", "tp", "deviation", "type",
    "type_filling", "type_time", "expiration", "comment", "position", "position_by"])

OrderCheckResult = _record("OrderCheckResult", [
    "retcode", "balance", "equity", "profit", "margin", "margin_free", "margin_level", "comment",
    "request"])

OrderSendResult = _record("OrderSendResult", [
    "retcode", "deal", "order", "volume", "price", "bid", "ask", "comment", "request_id",
    "retcode_external", "request"])


class RecordArray(list):
    """Rows of rates or ticks; a field name gives that column, as with a structured array."""

    def __getitem__(self, key):
        if isinstance(key, str):
            return [getattr(row, key) for row in self]
        result = list.__getitem__(self, key)
        return RecordArray(result) if isinstance(key, slice) else result
