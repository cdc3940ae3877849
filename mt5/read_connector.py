"""Persistent read connector of one terminal.

Started with the terminal path as its only argument. Prints one ready line, then answers each
JSON request line on standard input with exactly one JSON line, in turn, until op "shutdown" or
the end of input. Ops: "tick", "chart", "symbols", "account", "ping", "shutdown". Nothing but
these lines goes to standard output; diagnostics go to standard error.
"""
import json
import sys
import time

from mt5_common import (SOURCE_ACCOUNT, SOURCE_SESSION, TIMEFRAME_NAMES, Refusal, clean_text, count, diag,
                        diag_exception, emit, load_mt5, now_ms, num0, number, permission, projection,
                        timeframe_value)

LATEST_PAGE = 100
CURSOR_PAGE = 5000
HISTORY_TOTAL_CAP = 10000
LIST_CAP = 10000


def is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def rows_of(rates):
    """The rows of a rates result as a list (the terminal may hand back an array type)."""
    return [] if rates is None else list(rates)


def candle(symbol, rate):
    return {
        "timestamp": int(rate["time"]) * 1000,
        "symbol": symbol,
        "open": float(rate["open"]),
        "high": float(rate["high"]),
        "low": float(rate["low"]),
        "close": float(rate["close"]),
        "tickVolume": int(rate["tick_volume"]),
        "realVolume": int(rate["real_volume"]),
    }


def tick_record(tick):
    if tick is None:
        return None
    bid = number(tick.bid)
    time_msc = count(tick.time_msc)
    if bid is None or bid <= 0 or time_msc < 1:
        return None
    ask = number(tick.ask)
    if ask is not None and ask < bid:
        ask = None
    return {"bid": bid, "ask": ask, "timeMsc": time_msc, "time": time_msc // 1000}


class Connector:
    def __init__(self, mt5, path):
        self.mt5 = mt5
        self.path = path
        self.read_ms = 0.0
        self.levels = {}  # position ticket -> (sl, tp) last seen
        self.before = {}  # position ticket -> (sl, tp) before the last change

    def read(self, fn, *args, **kwargs):
        """One call of the terminal, timed into readDurationMs."""
        start = time.perf_counter()
        try:
            return getattr(self.mt5, fn)(*args, **kwargs)
        finally:
            self.read_ms += (time.perf_counter() - start) * 1000.0

    def terminal(self):
        info = self.read("terminal_info")
        if info is None and self.mt5.last_error()[0] <= -10000:
            # The terminal went away or was restarted: connect once more.
            if self.read("initialize", path=self.path):
                info = self.read("terminal_info")
            elif info is None:
                raise Refusal("terminal_init_failed")
        if info is None:
            raise Refusal("terminal_info_unavailable")
        return info

    def session(self, login, server=None):
        terminal = self.terminal()
        account = self.read("account_info")
        if account is None:
            raise Refusal("account_unavailable")
        if not terminal.connected:
            raise Refusal("terminal_disconnected")
        if login is not None and account.login != login:
            raise Refusal("account_login_mismatch")
        if server is not None and account.server != server:
            raise Refusal("account_login_mismatch")
        return terminal, account

    def serve(self, op, req):
        self.read_ms = 0.0
        handler = {"tick": self.tick, "chart": self.chart, "symbols": self.symbols, "account": self.account,
                   "ping": self.ping}.get(op)
        if handler is None:
            raise Refusal("request_invalid")
        answer = handler(req)
        answer["readDurationMs"] = self.read_ms
        return answer

    def ping(self, req):
        return {"ok": True, "readTimeMsc": now_ms()}

    # ---- market data -------------------------------------------------------------------------

    def chart_args(self, req):
        login, server = req.get("login"), req.get("server")
        symbol, timeframe, generation = req.get("symbol"), req.get("timeframe"), req.get("generation")
        if not is_int(login) or not isinstance(server, str) or not isinstance(symbol, str) or \
                not isinstance(timeframe, str) or not is_int(generation):
            raise Refusal("request_invalid")
        tf = timeframe_value(self.mt5, timeframe)
        if tf is None:
            raise Refusal("request_invalid")
        return login, server, symbol, timeframe, tf, generation

    def symbol_tick(self, symbol):
        tick = self.read("symbol_info_tick", symbol)
        if tick is None:
            info = self.read("symbol_info", symbol)
            if info is None:
                raise Refusal("symbol_not_found")
            if not info.visible and self.read("symbol_select", symbol, True):
                tick = self.read("symbol_info_tick", symbol)
        return tick

    def chart_frame(self, req, login, server, symbol, timeframe, generation, terminal, account):
        return {
            "ok": True,
            "tradingAllowed": False,
            "source": SOURCE_SESSION,
            "identity": projection(self.path, account, terminal),
            "terminalPath": req.get("terminalPath"),
            "expectedLogin": login,
            "expectedServer": server,
            "sessionGeneration": generation,
            "symbol": symbol,
            "timeframe": timeframe,
        }

    def tick(self, req):
        login, server, symbol, timeframe, tf, generation = self.chart_args(req)
        terminal, account = self.session(login, server)
        tick = self.symbol_tick(symbol)
        rates = rows_of(self.read("copy_rates_from_pos", symbol, tf, 0, 2))
        answer = self.chart_frame(req, login, server, symbol, timeframe, generation, terminal, account)
        answer["tick"] = tick_record(tick)
        answer["currentCandle"] = candle(symbol, rates[-1]) if rates else None
        answer["closedCandle"] = candle(symbol, rates[-2]) if len(rates) >= 2 else None
        answer["readTimeMsc"] = now_ms()
        return answer

    def chart(self, req):
        login, server, symbol, timeframe, tf, generation = self.chart_args(req)
        before = req.get("before", 0)
        if not is_int(before) or before < 0:
            raise Refusal("request_invalid")
        terminal, account = self.session(login, server)
        info = self.read("symbol_info", symbol)
        if info is None:
            raise Refusal("symbol_not_found")
        tick = self.symbol_tick(symbol)
        if before == 0:
            rates = self.read("copy_rates_from_pos", symbol, tf, 0, LATEST_PAGE + 1)
            rows = rows_of(rates)
            current = rows[-1] if rows else None
            closed = rows[:-1][-LATEST_PAGE:]
        else:
            latest = self.read("copy_rates_from_pos", symbol, tf, 0, 1)
            rows = rows_of(latest)
            current = rows[-1] if rows else None
            rates = self.read("copy_rates_from", symbol, tf, (before - 1) // 1000, CURSOR_PAGE + 1)
            closed = [r for r in rows_of(rates)
                      if int(r["time"]) * 1000 < before and (current is None or int(r["time"]) < int(current["time"]))]
            closed = closed[-CURSOR_PAGE:]
            if latest is None:
                rates = None
        answer = self.chart_frame(req, login, server, symbol, timeframe, generation, terminal, account)
        candles = [candle(symbol, r) for r in closed]
        current_candle = candle(symbol, current) if current is not None else None
        tick_rec = tick_record(tick)
        answer["candles"] = candles
        answer["currentCandle"] = current_candle
        answer["tick"] = tick_rec
        answer["dataStatus"] = {
            "history": "available" if candles else "empty",
            "currentCandle": "available" if current_candle else ("empty" if rates is not None else "unavailable"),
            "tick": "available" if tick_rec else "unavailable",
        }
        answer["symbolDigits"] = min(max(int(info.digits), 0), 10)
        answer["readTimeMsc"] = now_ms()
        return answer

    def symbols(self, req):
        login, expected = req.get("login"), req.get("expected")
        if not is_int(login) or not isinstance(expected, dict):
            raise Refusal("request_invalid")
        server = expected.get("server") if isinstance(expected.get("server"), str) else None
        terminal, account = self.session(login, server)
        listing = self.read("symbols_get")
        if listing is None:
            raise Refusal("symbols_unavailable")
        identity = projection(self.path, account, terminal)
        identity["supportedTimeframes"] = list(TIMEFRAME_NAMES)
        records = []
        for info in listing:
            record = symbol_record(info)
            if record is not None:
                records.append(record)
        return {
            "ok": True,
            "tradingAllowed": False,
            "source": SOURCE_SESSION,
            "identity": identity,
            "symbols": records,
            "readTimeMsc": now_ms(),
        }

    # ---- account snapshot --------------------------------------------------------------------

    def account(self, req):
        context = req.get("context")
        start, end, offset, limit, scope = (req.get(k) for k in ("from", "to", "offset", "limit", "scope"))
        if not isinstance(context, dict) or not is_int(context.get("login")) or not all(
                is_int(v) for v in (start, end, offset, limit)) or offset < 0 or limit < 1 or \
                scope not in ("current", "history", "full"):
            raise Refusal("request_invalid")
        server = context.get("server") if isinstance(context.get("server"), str) else None
        terminal, account = self.session(context["login"], server)
        answer = {
            "ok": True,
            "tradingAllowed": False,
            "source": SOURCE_ACCOUNT,
            "context": context,
            "scope": scope,
            "account": None,
            "positions": None,
            "activeOrders": None,
            "orderHistory": None,
            "dealHistory": None,
        }
        answer["account"] = {
            "login": int(account.login),
            "server": account.server,
            "currency": account.currency,
            "leverage": int(account.leverage),
            "balance": num0(account.balance),
            "credit": num0(account.credit),
            "profit": num0(account.profit),
            "equity": num0(account.equity),
            "margin": max(num0(account.margin), 0.0),
            "freeMargin": num0(account.margin_free),
            "marginLevel": num0(account.margin_level),
            "permissions": {
                "accountTradeAllowed": permission(account.trade_allowed),
                "accountTradeExpert": permission(account.trade_expert),
                "terminalTradeAllowed": permission(terminal.trade_allowed),
            },
            "sourceTimeMsc": None,
            "receiptTimeMsc": now_ms(),
        }
        if scope in ("current", "full"):
            positions = self.read("positions_get")
            if positions is None:
                raise Refusal("positions_unavailable")
            answer["positions"] = self.list_section([self.position_record(p) for p in positions])
            orders = self.read("orders_get")
            if orders is None:
                raise Refusal("orders_unavailable")
            answer["activeOrders"] = self.list_section([order_record(o) for o in orders])
        if scope in ("history", "full"):
            orders = self.read("history_orders_get", start, end)
            if orders is None:
                raise Refusal("history_unavailable")
            orders = sorted(orders, key=lambda o: (o.time_setup_msc, o.ticket))
            answer["orderHistory"] = self.history_section([order_record(o) for o in orders], start, end, offset,
                                                          limit)
            deals = self.read("history_deals_get", start, end)
            if deals is None:
                raise Refusal("history_unavailable")
            deals = sorted(deals, key=lambda d: (d.time_msc, d.ticket))
            answer["dealHistory"] = self.history_section([deal_record(d) for d in deals], start, end, offset,
                                                         limit)
        answer["receiptTimeMsc"] = now_ms()
        return answer

    @staticmethod
    def list_section(items):
        return {"items": items[:LIST_CAP], "sourceTimeMsc": None, "receiptTimeMsc": now_ms()}

    @staticmethod
    def history_section(records, start, end, offset, limit):
        records = records[:HISTORY_TOTAL_CAP]
        total = len(records)
        return {
            "items": records[offset:offset + limit],
            "total": total,
            "offset": offset,
            "limit": limit,
            "fromTimeSec": start,
            "toTimeSec": end,
            "hasMore": offset + limit < total,
            "sourceTimeMsc": None,
            "receiptTimeMsc": now_ms(),
        }

    def level_money(self, p, sl, tp):
        kind = self.mt5.ORDER_TYPE_BUY if p.type == 0 else self.mt5.ORDER_TYPE_SELL

        def at(level):
            if not level or level <= 0:
                return None
            return number(self.read("order_calc_profit", kind, p.symbol, p.volume, p.price_open, level))

        return {"sl": at(sl), "tp": at(tp)}

    def position_record(self, p):
        sl, tp = num0(p.sl), num0(p.tp)
        ticket = count(p.ticket, 1)
        record = {
            "ticket": ticket,
            "identifier": count(p.identifier, 1),
            "symbol": clean_text(p.symbol),
            "type": count(p.type),
            "volume": max(num0(p.volume), 0.0),
            "price_open": num0(p.price_open),
            "price_current": num0(p.price_current),
            "sl": sl,
            "tp": tp,
            "profit": num0(p.profit),
            "swap": num0(p.swap),
            "time_msc": count(p.time_msc),
            "time_update_msc": count(p.time_update_msc),
            "levelMoney": self.level_money(p, sl, tp),
        }
        # Levels before the last change, as seen by this connector while it runs.
        seen = self.levels.get(ticket)
        if seen is not None and seen != (sl, tp):
            self.before[ticket] = seen
        self.levels[ticket] = (sl, tp)
        earlier = self.before.get(ticket)
        if earlier is not None and earlier != (sl, tp) and earlier[0] >= 0 and earlier[1] >= 0:
            record["levelMoneyBefore"] = {"sl": earlier[0], "tp": earlier[1],
                                          "money": self.level_money(p, earlier[0], earlier[1])}
        return record


def order_record(o):
    return {
        "ticket": count(o.ticket, 1),
        "symbol": clean_text(o.symbol),
        "type": count(o.type),
        "state": count(o.state),
        "volume_initial": max(num0(o.volume_initial), 0.0),
        "volume_current": max(num0(o.volume_current), 0.0),
        "price_open": num0(o.price_open),
        "price_current": num0(o.price_current),
        "price_stoplimit": num0(o.price_stoplimit),
        "sl": num0(o.sl),
        "tp": num0(o.tp),
        "time_setup_msc": count(o.time_setup_msc),
        "time_done_msc": count(o.time_done_msc),
    }


def deal_record(d):
    return {
        "ticket": count(d.ticket, 1),
        "order": count(d.order),
        "position_id": count(d.position_id),
        "symbol": clean_text(d.symbol),
        "type": count(d.type),
        "entry": count(d.entry),
        "volume": max(num0(d.volume), 0.0),
        "price": num0(d.price),
        "commission": num0(d.commission),
        "swap": num0(d.swap),
        "profit": num0(d.profit),
        "fee": num0(d.fee),
        "time_msc": count(d.time_msc),
        "comment": clean_text(d.comment),
        "magic": count(d.magic),
        "reason": count(d.reason),
    }


def symbol_status(info):
    mode = info.trade_mode
    if mode == 0:
        return "not_tradeable"
    if mode == 3:
        return "close_only"
    if mode not in (1, 2, 4):
        return "unknown"
    if not info.time or not number(info.bid):
        return "no_tick"
    return "available"


def symbol_record(info):
    name = info.name
    if not isinstance(name, str) or not name.strip() or len(name.encode("utf-8")) > 256 or \
            clean_text(name, 256) != name:
        return None  # one unreadable name would spoil the whole list

    def price(value):
        v = number(value)
        return v if v is not None and v > 0 else None

    tick_time = count(info.time)
    return {
        "name": name,
        "description": clean_text(info.description, 4096),
        "visible": bool(info.visible),
        "selected": bool(info.select),
        "tradeMode": int(info.trade_mode),
        "orderMode": int(info.order_mode),
        "executionMode": int(info.trade_exemode),
        "fillingMode": int(info.filling_mode),
        "digits": int(info.digits),
        "point": number(info.point),
        "tickSize": number(info.trade_tick_size),
        "tickValue": number(info.trade_tick_value),
        "tickValueProfit": number(info.trade_tick_value_profit),
        "tickValueLoss": number(info.trade_tick_value_loss),
        "volumeMin": number(info.volume_min),
        "volumeMax": number(info.volume_max),
        "volumeStep": number(info.volume_step),
        "bid": price(info.bid),
        "ask": price(info.ask),
        "tickTime": tick_time if tick_time >= 1 else None,
        "status": symbol_status(info),
        "path": clean_text(info.path, 512),
        "currencyBase": clean_text(info.currency_base, 32),
        "currencyProfit": clean_text(info.currency_profit, 32),
        "currencyMargin": clean_text(info.currency_margin, 32),
        "contractSize": number(info.trade_contract_size),
        "spread": int(info.spread),
        "stopsLevel": int(info.trade_stops_level),
        "freezeLevel": int(info.trade_freeze_level),
        "calcMode": int(info.trade_calc_mode),
    }


def ready(ok, error=None):
    line = {"requestId": None, "op": "ready", "ok": ok}
    if error:
        line["error"] = error
    emit(line)


def main():
    if len(sys.argv) != 2 or not sys.argv[1].strip():
        ready(False, "request_invalid")
        return 1
    path = sys.argv[1]
    mt5 = load_mt5()
    if mt5 is None:
        ready(False, "mt5_package_missing")
        return 1
    if not mt5.initialize(path=path):
        diag("read connector: initialize failed: %r" % (mt5.last_error(),))
        ready(False, "terminal_init_failed")
        return 1
    ready(True)
    connector = Connector(mt5, path)
    stdin = sys.stdin.buffer
    while True:
        raw = stdin.readline()
        if not raw:
            break
        started = time.perf_counter()
        try:
            req = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            req = None
        if not isinstance(req, dict):
            emit({"requestId": None, "op": None, "ok": False, "error": "request_invalid",
                  "connector": {"serveMs": (time.perf_counter() - started) * 1000.0}})
            continue
        rid, op = req.get("requestId"), req.get("op")
        if op == "shutdown":
            emit({"requestId": rid, "op": op, "ok": True,
                  "connector": {"serveMs": (time.perf_counter() - started) * 1000.0}})
            mt5.shutdown()
            return 0
        try:
            answer = connector.serve(op, req)
        except Refusal as r:
            answer = {"ok": False, "error": r.code, "readDurationMs": connector.read_ms}
        except Exception:  # a bug or an odd value from the terminal: refuse this request, keep serving
            diag_exception("read connector: %s" % op)
            answer = {"ok": False, "error": "connector_failed", "readDurationMs": connector.read_ms}
        reply = {"requestId": rid, "op": op}
        reply.update(answer)
        reply["connector"] = {"serveMs": (time.perf_counter() - started) * 1000.0}
        try:
            emit(reply)
        except ValueError:  # a value JSON cannot carry (NaN from the terminal): refuse, never die
            diag_exception("read connector: %s reply" % op)
            emit({"requestId": rid, "op": op, "ok": False, "error": "connector_failed",
                  "connector": reply["connector"]})
    mt5.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
