-- Goods of a business in a category tree, their measures and the stock they have.

-- Goods are kept only in categories without sub-categories (checked by the services).
CREATE TABLE ctg_goods (
  id_ctg_goods {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_base_ctg_goods BIGINT REFERENCES ctg_goods(id_ctg_goods),
  name VARCHAR(255) NOT NULL,
  short_name VARCHAR(100),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_main BIGINT,
  last_updated {{DATETIME}}
);
CREATE INDEX ix_ctg_goods_parent ON ctg_goods(id_business, id_base_ctg_goods);

-- id_business repeats the category's business so that code and name lookups of one
-- business need no join. id_measure is the base measure all quantities are counted in.
CREATE TABLE goods (
  id_goods {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_ctg_goods BIGINT NOT NULL REFERENCES ctg_goods(id_ctg_goods),
  name VARCHAR(255) NOT NULL,
  short_name VARCHAR(100),
  bar_code VARCHAR(20),
  id_measure BIGINT NOT NULL REFERENCES measure(id_measure),
  price {{MONEY}},
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  gtd VARCHAR(50),
  country VARCHAR(255),
  doc_nom_code VARCHAR(50),
  doc_price_code VARCHAR(50),
  doc_art VARCHAR(50),
  doc_number VARCHAR(50),
  id_main BIGINT,
  last_updated {{DATETIME}}
);
CREATE UNIQUE INDEX ux_goods_name ON goods(id_ctg_goods, name);
CREATE INDEX ix_goods_bar_code ON goods(bar_code);
CREATE INDEX ix_goods_name ON goods(id_business, name);

-- Further measures of a goods item; koef is how many base units one unit holds. The base
-- measure itself is goods.id_measure with the factor 1 and has no row here.
CREATE TABLE goods_measure (
  id_goods_measure {{PK}},
  id_goods BIGINT NOT NULL REFERENCES goods(id_goods) ON DELETE CASCADE,
  id_measure BIGINT NOT NULL REFERENCES measure(id_measure),
  koef {{MONEY}} NOT NULL CHECK (koef > 0),
  disabled {{BOOL}} NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_goods_measure ON goods_measure(id_goods, id_measure);

-- Stock of a goods item in one warehouse, in base units and in the business currency.
-- Every saved, changed or deleted warehouse operation or reservation updates these rows
-- inside its own transaction; nothing recomputes them by scanning the operations.
-- total_amount/total_sum: what the warehouse holds (goods leave at their average cost);
-- amount_rez/sum_rez: reserved by reservations; amount_send: shipped by the operations that
-- ship those reservations, so the reserve still waiting is amount_rez - amount_send.
CREATE TABLE stock_balance (
  id_stock_balance {{PK}},
  id_goods BIGINT NOT NULL REFERENCES goods(id_goods),
  id_warehouse BIGINT NOT NULL REFERENCES warehouse(id_warehouse),
  total_amount {{MONEY}} NOT NULL DEFAULT 0,
  total_sum {{MONEY}} NOT NULL DEFAULT 0,
  amount_rez {{MONEY}} NOT NULL DEFAULT 0,
  sum_rez {{MONEY}} NOT NULL DEFAULT 0,
  amount_send {{MONEY}} NOT NULL DEFAULT 0,
  last_updated {{DATETIME}}
);
CREATE UNIQUE INDEX ux_stock_balance ON stock_balance(id_goods, id_warehouse);
CREATE INDEX ix_stock_balance_warehouse ON stock_balance(id_warehouse, id_goods);
