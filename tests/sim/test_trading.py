"""Order execution of the simulated trade server through order_send: what each kind of request
books (orders, deals, positions, balance) and the return codes of refused requests."""
import time

import simtest
from simtest import MAIN_LOGIN

mt5 = simtest.mt5_module()


def market(symbol, side, volume, **extra):
    req = {"action": mt5.TRADE_ACTION_DEAL, "symbol": symbol, "volume": volume,
           "type": mt5.ORDER_TYPE_BUY if side == "buy" else mt5.ORDER_TYPE_SELL,
           "type_filling": mt5.ORDER_FILLING_IOC, "deviation": 20, "magic": 42, "comment": "test"}
    req.update(extra)
    return req


class Trading(simtest.SimTestCase):
    def setUp(self):
        super().setUp()
        self.term = self.make_terminal()
        self.assertTrue(mt5.initialize(self.term.path), mt5.last_error())
        self.addCleanup(mt5.shutdown)
        self.since = int(time.time()) - 86400

    def history(self, position):
        return (mt5.history_orders_get(position=position), mt5.history_deals_get(position=position))

    def test_open_and_close_a_position(self):
        balance = mt5.account_info().balance
        res = mt5.order_send(market("GBPUSD", "buy", 0.3))
        self.assertEqual(res.retcode, mt5.TRADE_RETCODE_DONE, res)
        self.assertEqual(res.volume, 0.3)
        self.assertEqual(res.price, res.ask)
        self.assertEqual(res.request.symbol, "GBPUSD")
        (pos,) = mt5.positions_get(ticket=res.order)
        self.assertEqual((pos.identifier, pos.type, pos.volume, pos.price_open, pos.magic, pos.reason),
                         (res.order, 0, 0.3, res.price, 42, mt5.POSITION_REASON_EXPERT))
        orders, deals = self.history(res.order)
        self.assertEqual([(o.ticket, o.state) for o in orders], [(res.order, mt5.ORDER_STATE_FILLED)])
        self.assertEqual([(d.ticket, d.entry, d.reason, d.order) for d in deals],
                         [(res.deal, mt5.DEAL_ENTRY_IN, mt5.DEAL_REASON_EXPERT, res.order)])
        self.assertAlmostEqual(mt5.account_info().balance, round(balance + deals[0].commission, 2))

        part = mt5.order_send(market("GBPUSD", "sell", 0.1, position=pos.ticket))
        self.assertEqual(part.retcode, mt5.TRADE_RETCODE_DONE, part)
        self.assertAlmostEqual(mt5.positions_get(ticket=pos.ticket)[0].volume, 0.2)
        rest = mt5.order_send(market("GBPUSD", "sell", 0.2, position=pos.ticket))
        self.assertEqual(rest.retcode, mt5.TRADE_RETCODE_DONE, rest)
        self.assertEqual(mt5.positions_get(ticket=pos.ticket), ())
        orders, deals = self.history(pos.ticket)
        self.assertEqual([d.entry for d in deals], [0, 1, 1])
        self.assertEqual([d.type for d in deals], [mt5.DEAL_TYPE_BUY, mt5.DEAL_TYPE_SELL, mt5.DEAL_TYPE_SELL])
        out = deals[2]
        expected = round((out.price - pos.price_open) * 0.2 * 100000, 2)
        self.assertAlmostEqual(out.profit, expected, places=2)
        net = sum(d.profit + d.swap + d.commission + d.fee for d in deals)
        self.assertAlmostEqual(mt5.account_info().balance, round(balance + net, 2), places=2)

    def test_pending_order_life(self):
        tick = mt5.symbol_info_tick("USDJPY")
        price = round(tick.ask - 1.5, 3)
        req = {"action": mt5.TRADE_ACTION_PENDING, "symbol": "USDJPY", "volume": 0.1,
               "type": mt5.ORDER_TYPE_BUY_LIMIT, "price": price, "sl": round(price - 1, 3), "tp": round(price + 2, 3),
               "type_time": mt5.ORDER_TIME_SPECIFIED, "expiration": int(time.time()) + 7200 + 86400,
               "type_filling": mt5.ORDER_FILLING_RETURN}
        res = mt5.order_send(req)
        self.assertEqual((res.retcode, res.deal), (mt5.TRADE_RETCODE_DONE, 0), res)
        (order,) = mt5.orders_get(ticket=res.order)
        self.assertEqual((order.state, order.price_open, order.volume_current),
                         (mt5.ORDER_STATE_PLACED, price, 0.1))
        moved = mt5.order_send({"action": mt5.TRADE_ACTION_MODIFY, "order": res.order, "price": price - 0.5,
                                "sl": 0, "tp": 0, "type_time": mt5.ORDER_TIME_GTC})
        self.assertEqual(moved.retcode, mt5.TRADE_RETCODE_DONE, moved)
        self.assertEqual(mt5.orders_get(ticket=res.order)[0].price_open, round(price - 0.5, 3))
        same = mt5.order_send({"action": mt5.TRADE_ACTION_MODIFY, "order": res.order, "price": price - 0.5,
                               "sl": 0, "tp": 0, "type_time": mt5.ORDER_TIME_GTC})
        self.assertEqual(same.retcode, mt5.TRADE_RETCODE_NO_CHANGES)
        gone = mt5.order_send({"action": mt5.TRADE_ACTION_REMOVE, "order": res.order})
        self.assertEqual((gone.retcode, gone.order), (mt5.TRADE_RETCODE_DONE, res.order))
        self.assertEqual(mt5.orders_get(ticket=res.order), ())
        (done,) = mt5.history_orders_get(ticket=res.order)
        self.assertEqual(done.state, mt5.ORDER_STATE_CANCELED)
        self.assertGreater(done.time_done_msc, 0)

    def test_stop_levels_of_a_position(self):
        pos = mt5.positions_get(symbol="EURUSD")[0]
        bid = mt5.symbol_info_tick("EURUSD").bid
        res = mt5.order_send({"action": mt5.TRADE_ACTION_SLTP, "position": pos.ticket, "symbol": "EURUSD",
                              "sl": round(bid - 0.005, 5), "tp": round(bid + 0.006, 5)})
        self.assertEqual(res.retcode, mt5.TRADE_RETCODE_DONE, res)
        after = mt5.positions_get(ticket=pos.ticket)[0]
        self.assertEqual((after.sl, after.tp), (round(bid - 0.005, 5), round(bid + 0.006, 5)))
        self.assertGreaterEqual(after.time_update_msc, pos.time_update_msc)
        wrong = mt5.order_send({"action": mt5.TRADE_ACTION_SLTP, "position": pos.ticket, "sl": round(bid + 0.01, 5),
                                "tp": 0})
        self.assertEqual(wrong.retcode, mt5.TRADE_RETCODE_INVALID_STOPS)
        loss = mt5.order_calc_profit(mt5.ORDER_TYPE_BUY, "EURUSD", pos.volume, pos.price_open, after.sl)
        self.assertAlmostEqual(loss, round((after.sl - pos.price_open) * pos.volume * 100000, 2))

    def test_refusals(self):
        tick = mt5.symbol_info_tick("EURUSD")
        cases = [
            (market("EURUSD", "buy", 0.015), mt5.TRADE_RETCODE_INVALID_VOLUME),
            (market("EURUSD", "buy", 1000), mt5.TRADE_RETCODE_INVALID_VOLUME),
            (market("EURUSD", "buy", 90), mt5.TRADE_RETCODE_NO_MONEY),
            (market("USDTRY", "buy", 0.1), mt5.TRADE_RETCODE_CLOSE_ONLY),
            (market("USDRUB", "buy", 0.1), mt5.TRADE_RETCODE_TRADE_DISABLED),
            (market("EURUSD", "buy", 0.1, price=tick.ask + 0.01, deviation=5), mt5.TRADE_RETCODE_REQUOTE),
            (market("EURUSD", "buy", 0.1, sl=tick.bid + 0.001), mt5.TRADE_RETCODE_INVALID_STOPS),
            (market("GBPUSD", "buy", 0.1, type_filling=mt5.ORDER_FILLING_RETURN), mt5.TRADE_RETCODE_INVALID_FILL),
            (market("EURUSD", "sell", 0.1, position=1), mt5.TRADE_RETCODE_POSITION_CLOSED),
            (market("NOSUCH", "buy", 0.1), mt5.TRADE_RETCODE_INVALID),
            ({"action": mt5.TRADE_ACTION_PENDING, "symbol": "EURUSD", "volume": 0.1,
              "type": mt5.ORDER_TYPE_BUY_LIMIT, "price": tick.ask + 0.01}, mt5.TRADE_RETCODE_INVALID_PRICE),
            ({"action": mt5.TRADE_ACTION_PENDING, "symbol": "EURUSD", "volume": 0.1,
              "type": mt5.ORDER_TYPE_BUY_STOP, "price": tick.ask + 0.01, "type_time": mt5.ORDER_TIME_SPECIFIED,
              "expiration": 1}, mt5.TRADE_RETCODE_INVALID_EXPIRATION),
            ({"action": mt5.TRADE_ACTION_REMOVE, "order": 12}, mt5.TRADE_RETCODE_INVALID),
        ]
        positions, orders = mt5.positions_total(), mt5.orders_total()
        for req, code in cases:
            res = mt5.order_send(req)
            self.assertEqual(res.retcode, code, req)
            self.assertEqual((res.deal, res.order), (0, 0), req)
        self.assertEqual((mt5.positions_total(), mt5.orders_total()), (positions, orders))
        check = mt5.order_check(market("EURUSD", "buy", 0.1))
        self.assertEqual((check.retcode, check.comment), (0, "Done"))
        self.assertEqual(mt5.positions_total(), positions)
        self.assertIsNone(mt5.order_send({"actoin": 1}))
        self.assertEqual(mt5.last_error()[0], mt5.RES_E_INVALID_PARAMS)

    def test_terminal_state_refuses_requests(self):
        self.term.control({"terminal": {"tradeAllowed": False}})
        self.assertEqual(mt5.order_send(market("EURUSD", "buy", 0.1)).retcode, mt5.TRADE_RETCODE_CLIENT_DISABLES_AT)
        self.term.control({"terminal": {"disconnected": True}})
        self.assertEqual(mt5.order_send(market("EURUSD", "buy", 0.1)).retcode, mt5.TRADE_RETCODE_CONNECTION)

    def test_trades_survive_a_restart(self):
        res = mt5.order_send(market("XAUUSD", "buy", 0.02))
        self.assertEqual(res.retcode, mt5.TRADE_RETCODE_DONE)
        mt5.shutdown()
        self.assertEqual(self.term.stop(), 0)
        self.term.start()
        self.assertTrue(mt5.initialize(self.term.path))
        self.assertEqual(mt5.account_info().login, MAIN_LOGIN)
        self.assertEqual(len(mt5.positions_get(ticket=res.order)), 1)
        self.assertEqual(len(mt5.history_deals_get(ticket=res.deal)), 1)

    def test_the_scenario_history(self):
        deals = mt5.history_deals_get(0, int(time.time()) + 86400)
        self.assertGreater(len(deals), 60)
        entries = {d.entry for d in deals}
        reasons = {d.reason for d in deals}
        self.assertTrue({0, 1} <= entries)
        self.assertTrue({mt5.DEAL_REASON_CLIENT, mt5.DEAL_REASON_EXPERT, mt5.DEAL_REASON_SL,
                         mt5.DEAL_REASON_TP} <= reasons)
        self.assertIn(mt5.DEAL_TYPE_BALANCE, {d.type for d in deals})
        self.assertEqual([d.ticket for d in deals], [d.ticket for d in sorted(deals, key=lambda d: (d.time_msc, d.ticket))])
        # Every closed position's deals net to what the balance shows.
        total = sum(d.profit + d.swap + d.commission + d.fee for d in deals)
        self.assertAlmostEqual(total, mt5.account_info().balance, places=1)
        states = {o.state for o in mt5.history_orders_get(0, int(time.time()) + 86400)}
        self.assertTrue({mt5.ORDER_STATE_FILLED, mt5.ORDER_STATE_CANCELED, mt5.ORDER_STATE_EXPIRED} <= states)
        for p in mt5.positions_get():
            self.assertTrue(any(d.position_id == p.identifier and d.entry == 0 for d in deals))
