-- A business may forbid remainders below zero: a save of a warehouse operation that would
-- leave a goods item's remainder in one of its warehouses negative is then refused. Off (0)
-- by default: a warehouse may go below zero and the remainders show the shortage.
ALTER TABLE business ADD COLUMN forbid_negative_stock INTEGER NOT NULL DEFAULT 0;
