-- What came into and went out of every stock balance over its whole history, in base units
-- and in the business currency, kept by the same statements that keep the balance. The
-- warehouse report takes the turnover of a period from these totals less the movements
-- dated outside the period, so its cost follows the goods, not the length of the history.
-- A line taken back (an edit, a deletion) lowers the total it once raised.
ALTER TABLE stock_balance ADD COLUMN amount_in {{MONEY}} NOT NULL DEFAULT 0;
ALTER TABLE stock_balance ADD COLUMN sum_in {{MONEY}} NOT NULL DEFAULT 0;
ALTER TABLE stock_balance ADD COLUMN amount_out {{MONEY}} NOT NULL DEFAULT 0;
ALTER TABLE stock_balance ADD COLUMN sum_out {{MONEY}} NOT NULL DEFAULT 0;

-- The time of the last change of any stock, asked at every opening of the report.
CREATE INDEX ix_stock_balance_updated ON stock_balance(last_updated);

-- The totals of the operations already stored: the own warehouse of an incoming line and the
-- other warehouse of an outgoing one take goods in, the reverse takes them out.
UPDATE stock_balance SET
  amount_in = COALESCE((SELECT SUM(w.amount_base) FROM vesk_oper_ware w
      JOIN vesk_oper o ON o.id_vesk_oper = w.id_vesk_oper
    WHERE w.id_goods = stock_balance.id_goods AND o.deleted = 0 AND o.oper_vid = 1
      AND o.id_warehouse IS NOT NULL
      AND ((o.id_warehouse = stock_balance.id_warehouse AND o.oper_type_in = 1)
        OR (o.id_warehouse_ext = stock_balance.id_warehouse AND o.oper_type_in = 0))), 0),
  sum_in = COALESCE((SELECT SUM(ABS(w.stock_value)) FROM vesk_oper_ware w
      JOIN vesk_oper o ON o.id_vesk_oper = w.id_vesk_oper
    WHERE w.id_goods = stock_balance.id_goods AND o.deleted = 0 AND o.oper_vid = 1
      AND o.id_warehouse IS NOT NULL
      AND ((o.id_warehouse = stock_balance.id_warehouse AND o.oper_type_in = 1)
        OR (o.id_warehouse_ext = stock_balance.id_warehouse AND o.oper_type_in = 0))), 0),
  amount_out = COALESCE((SELECT SUM(w.amount_base) FROM vesk_oper_ware w
      JOIN vesk_oper o ON o.id_vesk_oper = w.id_vesk_oper
    WHERE w.id_goods = stock_balance.id_goods AND o.deleted = 0 AND o.oper_vid = 1
      AND o.id_warehouse IS NOT NULL
      AND ((o.id_warehouse = stock_balance.id_warehouse AND o.oper_type_in = 0)
        OR (o.id_warehouse_ext = stock_balance.id_warehouse AND o.oper_type_in = 1))), 0),
  sum_out = COALESCE((SELECT SUM(ABS(w.stock_value)) FROM vesk_oper_ware w
      JOIN vesk_oper o ON o.id_vesk_oper = w.id_vesk_oper
    WHERE w.id_goods = stock_balance.id_goods AND o.deleted = 0 AND o.oper_vid = 1
      AND o.id_warehouse IS NOT NULL
      AND ((o.id_warehouse = stock_balance.id_warehouse AND o.oper_type_in = 0)
        OR (o.id_warehouse_ext = stock_balance.id_warehouse AND o.oper_type_in = 1))), 0);
