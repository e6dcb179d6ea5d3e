-- What the saves of operations keep beside the operation itself.

-- The value (business currency) a goods line moved in the own warehouse when it was applied,
-- signed like the movement: incoming lines bring it in, outgoing ones took it out at the
-- average cost of that moment, reservations reserved it. Undoing a line moves exactly this
-- value back, so an edit or a deletion leaves the balances as if the line never was.
-- NULL for lines written before the value was kept.
ALTER TABLE vesk_oper_ware ADD COLUMN stock_value {{MONEY}};

-- The history of every operation: one row per changed field (field NULL for an action without
-- fields, such as a visa), written in the transaction of the change. Values are kept as text.
CREATE TABLE oper_audit (
  id_oper_audit {{PK}},
  id_vesk_oper BIGINT NOT NULL REFERENCES vesk_oper(id_vesk_oper),
  id_user BIGINT REFERENCES users(id_user),
  changed_at {{DATETIME}} NOT NULL,
  action VARCHAR(30) NOT NULL,
  field VARCHAR(100),
  old_value VARCHAR(1000),
  new_value VARCHAR(1000)
);
CREATE INDEX ix_oper_audit_oper ON oper_audit(id_vesk_oper, id_oper_audit);
