-- Operations: the header of every kind, goods lines of warehouse operations and
-- reservations, extra values, distributions and the reassignments of objects.

CREATE TABLE formal_distrib (
  id_formal_distrib {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  name VARCHAR(50) NOT NULL
);
CREATE INDEX ix_formal_distrib_business ON formal_distrib(id_business);

CREATE TABLE func_distrib (
  id_func_distrib {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  name VARCHAR(50) NOT NULL
);
CREATE INDEX ix_func_distrib_business ON func_distrib(id_business);

CREATE TABLE doc_type (
  id_doc_type {{PK}},
  name VARCHAR(255) NOT NULL
);

-- One row per operation. oper_vid: 0 empty, 1 warehouse, 2 financial, 3 services,
-- 4 offset, 101-103 created by the server, 201 reservation of goods.
-- The own object is one of id_acc/id_warehouse/id_manufact, the foreign one at most one of
-- id_repr/id_acc_ext/id_warehouse_ext/id_manufact_ext.
-- rate_oper and rate_sys are the rates of the two currencies to the business currency at
-- the time of the save, so that sums in the business currency never change afterwards.
-- summ_oper is the operation sum: the header sum, or the total of the goods lines.
-- A deleted operation keeps its row (deleted = 1) so that derived data stays explainable;
-- lists skip it. id_oper is the id the accounting system gave it; sended marks it as
-- passed on there. prj_num ties the goods of an operation to a production order number.
CREATE TABLE vesk_oper (
  id_vesk_oper {{PK}},
  oper_vid INTEGER NOT NULL,
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  date_local {{DATETIME}} NOT NULL,
  id_user_creator BIGINT REFERENCES users(id_user),
  correct {{BOOL}} NOT NULL DEFAULT 0,
  oper_type_in {{BOOL}} NOT NULL DEFAULT 0,
  id_cur_oper BIGINT REFERENCES currency(id_cur),
  rate_oper {{MONEY}},
  price_oper {{MONEY}},
  id_cur_sys BIGINT REFERENCES currency(id_cur),
  rate_sys {{MONEY}},
  summ_sys {{MONEY}},
  summ_oper {{MONEY}},
  id_acc BIGINT REFERENCES account(id_acc),
  id_warehouse BIGINT REFERENCES warehouse(id_warehouse),
  id_manufact BIGINT REFERENCES manufact(id_manufact),
  id_repr BIGINT REFERENCES repr(id_repr),
  id_acc_ext BIGINT REFERENCES account(id_acc),
  id_warehouse_ext BIGINT REFERENCES warehouse(id_warehouse),
  id_manufact_ext BIGINT REFERENCES manufact(id_manufact),
  koeff SMALLINT NOT NULL DEFAULT 0 CHECK (koeff IN (-1, 0, 1)),
  id_formal_distrib BIGINT REFERENCES formal_distrib(id_formal_distrib),
  id_func_distrib BIGINT REFERENCES func_distrib(id_func_distrib),
  id_doc_type BIGINT REFERENCES doc_type(id_doc_type),
  imp_pay_basic VARCHAR(1000),
  acc_inv_pay_assignment VARCHAR(1000),
  contract VARCHAR(1000),
  op_comment VARCHAR(1000),
  check_date {{DATETIME}},
  id_user_checker BIGINT REFERENCES users(id_user),
  vized {{BOOL}} NOT NULL DEFAULT 0,
  date_vized {{DATETIME}},
  is_mirr {{BOOL}},
  id_vesk_oper_ext BIGINT REFERENCES vesk_oper(id_vesk_oper),
  id_oper BIGINT,
  sended {{BOOL}} NOT NULL DEFAULT 0,
  oper_state INTEGER NOT NULL DEFAULT 0,
  hided_oper {{BOOL}} NOT NULL DEFAULT 0,
  blocked {{BOOL}} NOT NULL DEFAULT 0,
  prj_num INTEGER,
  id_main BIGINT,
  deleted {{BOOL}} NOT NULL DEFAULT 0,
  date_deleted {{DATETIME}},
  id_user_deleted BIGINT REFERENCES users(id_user),
  last_updated {{DATETIME}}
);
CREATE INDEX ix_vesk_oper_business_date ON vesk_oper(id_business, date_local);
CREATE INDEX ix_vesk_oper_ext ON vesk_oper(id_vesk_oper_ext);
CREATE INDEX ix_vesk_oper_warehouse ON vesk_oper(id_warehouse, date_local);
CREATE INDEX ix_vesk_oper_warehouse_ext ON vesk_oper(id_warehouse_ext, date_local);
CREATE INDEX ix_vesk_oper_manufact ON vesk_oper(id_manufact, date_local);
CREATE INDEX ix_vesk_oper_manufact_ext ON vesk_oper(id_manufact_ext, date_local);
CREATE INDEX ix_vesk_oper_acc ON vesk_oper(id_acc);
CREATE INDEX ix_vesk_oper_acc_ext ON vesk_oper(id_acc_ext);
CREATE INDEX ix_vesk_oper_repr ON vesk_oper(id_repr);
CREATE INDEX ix_vesk_oper_id_oper ON vesk_oper(id_oper);
CREATE INDEX ix_vesk_oper_prj_num ON vesk_oper(prj_num);

-- Goods lines. amount_oper is in the line's measure, real_koef the factor of that measure
-- to the base one and amount_base the quantity in base units, the value every stock
-- balance is moved by. summ_oper is the line sum (amount x price, or the price alone when
-- the amount is 0) in the operation currency.
CREATE TABLE vesk_oper_ware (
  id_vesk_oper_ware {{PK}},
  id_vesk_oper BIGINT NOT NULL REFERENCES vesk_oper(id_vesk_oper) ON DELETE CASCADE,
  id_goods BIGINT NOT NULL REFERENCES goods(id_goods),
  id_measure BIGINT NOT NULL REFERENCES measure(id_measure),
  amount_oper {{MONEY}} NOT NULL DEFAULT 0,
  real_koef {{MONEY}} NOT NULL DEFAULT 1,
  amount_base {{MONEY}} NOT NULL DEFAULT 0,
  price_oper {{MONEY}},
  summ_oper {{MONEY}},
  summ_sys {{MONEY}}
);
CREATE INDEX ix_vesk_oper_ware_oper ON vesk_oper_ware(id_vesk_oper);
CREATE INDEX ix_vesk_oper_ware_goods ON vesk_oper_ware(id_goods);

-- Names of the extra values of a business: type 1 number, 2 text, 3 date; num_prm the slot.
CREATE TABLE oper_ext_data_names (
  id_oper_ext_data_names {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  type SMALLINT NOT NULL CHECK (type IN (1, 2, 3)),
  num_prm SMALLINT NOT NULL CHECK (num_prm BETWEEN 1 AND 15),
  par_name VARCHAR(100) NOT NULL,
  visible {{BOOL}} NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX ux_oper_ext_data_names ON oper_ext_data_names(id_business, type, num_prm);

-- The 45 extra values of one operation, one row per operation so that the archive reads
-- them with a single join.
CREATE TABLE oper_ext_data (
  id_oper_ext_data {{PK}},
  id_vesk_oper BIGINT NOT NULL REFERENCES vesk_oper(id_vesk_oper) ON DELETE CASCADE,
  dig1 {{MONEY}}, dig2 {{MONEY}}, dig3 {{MONEY}}, dig4 {{MONEY}}, dig5 {{MONEY}},
  dig6 {{MONEY}}, dig7 {{MONEY}}, dig8 {{MONEY}}, dig9 {{MONEY}}, dig10 {{MONEY}},
  dig11 {{MONEY}}, dig12 {{MONEY}}, dig13 {{MONEY}}, dig14 {{MONEY}}, dig15 {{MONEY}},
  str1 VARCHAR(100), str2 VARCHAR(100), str3 VARCHAR(100), str4 VARCHAR(100),
  str5 VARCHAR(100), str6 VARCHAR(100), str7 VARCHAR(100), str8 VARCHAR(100),
  str9 VARCHAR(100), str10 VARCHAR(100), str11 VARCHAR(100), str12 VARCHAR(100),
  str13 VARCHAR(100), str14 VARCHAR(100), str15 VARCHAR(100),
  date1 {{DATETIME}}, date2 {{DATETIME}}, date3 {{DATETIME}}, date4 {{DATETIME}},
  date5 {{DATETIME}}, date6 {{DATETIME}}, date7 {{DATETIME}}, date8 {{DATETIME}},
  date9 {{DATETIME}}, date10 {{DATETIME}}, date11 {{DATETIME}}, date12 {{DATETIME}},
  date13 {{DATETIME}}, date14 {{DATETIME}}, date15 {{DATETIME}}
);
CREATE UNIQUE INDEX ux_oper_ext_data_oper ON oper_ext_data(id_vesk_oper);

-- Objects replaced by others. type is the object kind (1-14, named by the service that
-- lists them); the ids point into the table of that kind, so they carry no foreign key.
CREATE TABLE relink (
  id_link {{PK}},
  type INTEGER NOT NULL,
  id_old BIGINT NOT NULL,
  id_new BIGINT NOT NULL,
  id_business_old BIGINT REFERENCES business(id_business),
  id_business_new BIGINT REFERENCES business(id_business),
  last_updated {{DATETIME}}
);
CREATE INDEX ix_relink_old ON relink(type, id_old);
