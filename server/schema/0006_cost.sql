-- Production orders and their cost: production lines with their hour tariffs, the
-- actions timed on each line, the orders with their plan and actual visas, the time items
-- and the raw material lines of each order.
-- Durations (working, make-ready and plate mounting times) are kept as exact hours; the
-- services hand them to the workstation as fractions of a day.

-- The four production sections in their fixed order (section_num 1-4).
CREATE TABLE inv_line (
  id_lines {{PK}},
  section_num SMALLINT NOT NULL CHECK (section_num BETWEEN 1 AND 4),
  name VARCHAR(255) NOT NULL
);
CREATE UNIQUE INDEX ux_inv_line_section ON inv_line(section_num);

-- Hour price of a line from date_from on; the latest row not after the day asked applies.
CREATE TABLE inv_line_tariff (
  id_line_tariff {{PK}},
  id_lines BIGINT NOT NULL REFERENCES inv_line(id_lines) ON DELETE CASCADE,
  date_from {{DATETIME}} NOT NULL,
  hour_price {{MONEY}} NOT NULL
);
CREATE UNIQUE INDEX ux_inv_line_tariff ON inv_line_tariff(id_lines, date_from);

-- Actions timed on a line; ext_id: 0 working time, 1 plate mounting, 2 make-ready.
CREATE TABLE inv_time_dict (
  id_time_dict {{PK}},
  id_lines BIGINT NOT NULL REFERENCES inv_line(id_lines),
  name VARCHAR(255) NOT NULL,
  ext_id SMALLINT NOT NULL DEFAULT 0 CHECK (ext_id IN (0, 1, 2)),
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_inv_time_dict_line ON inv_time_dict(id_lines);

-- Manufacturing units the cost module knows by a fixed code.
CREATE TABLE inv_unit_code (
  code INTEGER PRIMARY KEY,
  id_manufact BIGINT NOT NULL REFERENCES manufact(id_manufact)
);

-- Numeric coefficients of the cost module per business, known by a fixed code.
CREATE TABLE inv_coef (
  id_inv_coef {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  code INTEGER NOT NULL,
  value {{MONEY}}
);
CREATE UNIQUE INDEX ux_inv_coef ON inv_coef(id_business, code);

-- Goods that are plate materials; their raw lines feed the plate section's costs.
CREATE TABLE inv_plate_goods (
  id_goods BIGINT PRIMARY KEY REFERENCES goods(id_goods) ON DELETE CASCADE
);

-- One production order. Sections appear in the column names as form, print, lam and rez.
-- check_date/id_checker: plan visa; check_date_fact/id_checker_fff: actual visa. The plan
-- visa may be given before the order is complete, so even the name may still be empty.
CREATE TABLE inv_project (
  id_project {{PK}},
  name VARCHAR(255),
  id_user BIGINT REFERENCES users(id_user),
  prj_num INTEGER,
  prj_date {{DATETIME}},
  date_create {{DATETIME}} NOT NULL,
  id_inv INTEGER,
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  amount1 {{MONEY}}, amount2 {{MONEY}}, inv1 {{MONEY}}, inv2 {{MONEY}},
  klishe_amount {{MONEY}}, klishe_amount2 {{MONEY}},
  klishe_price {{MONEY}}, klishe_price2 {{MONEY}},
  price {{MONEY}}, klishe_inv1 {{MONEY}}, klishe_inv2 {{MONEY}},
  time_form_price {{MONEY}}, time_form_time {{MONEY}}, time_form_tuning {{MONEY}},
  time_form_delta {{MONEY}}, time_form1 {{MONEY}}, time_form2 {{MONEY}},
  raw_form_amount {{MONEY}}, raw_form2 {{MONEY}}, raw_form_price_stat {{MONEY}},
  raw_form1 {{MONEY}}, raw_form_delta {{MONEY}},
  time_print_price {{MONEY}}, time_print_time {{MONEY}}, time_print_tuning {{MONEY}},
  time_print_delta {{MONEY}}, time_print1 {{MONEY}}, time_print2 {{MONEY}},
  raw_print_amount {{MONEY}}, raw_print2 {{MONEY}}, raw_print_price_stat {{MONEY}},
  raw_print1 {{MONEY}}, raw_print_delta {{MONEY}},
  time_lam_price {{MONEY}}, time_lam_time {{MONEY}}, time_lam_tuning {{MONEY}},
  time_lam_delta {{MONEY}}, time_lam1 {{MONEY}}, time_lam2 {{MONEY}},
  raw_lam_amount {{MONEY}}, raw_lam2 {{MONEY}}, raw_lam_price_stat {{MONEY}},
  raw_lam1 {{MONEY}}, raw_lam_delta {{MONEY}},
  time_rez_price {{MONEY}}, time_rez_time {{MONEY}}, time_rez_tuning {{MONEY}},
  time_rez_delta {{MONEY}}, time_rez1 {{MONEY}}, time_rez2 {{MONEY}},
  raw_rez_amount {{MONEY}}, raw_rez2 {{MONEY}}, raw_rez_price_stat {{MONEY}},
  raw_rez1 {{MONEY}}, raw_rez_delta {{MONEY}},
  id_goods BIGINT REFERENCES goods(id_goods),
  calc_date {{DATETIME}},
  check_date {{DATETIME}},
  id_checker BIGINT REFERENCES users(id_user),
  check_date_fact {{DATETIME}},
  id_checker_fff BIGINT REFERENCES users(id_user),
  send_fact {{DATETIME}},
  xxx_date {{DATETIME}},
  id_main BIGINT,
  id_lc INTEGER,
  comment VARCHAR(1000),
  inv_prev {{MONEY}}, inv_real {{MONEY}}, kl_prev {{MONEY}}, kl_real {{MONEY}},
  kl_price {{MONEY}}, price_real {{MONEY}},
  komposit VARCHAR(255),
  own_name VARCHAR(255),
  last_updated {{DATETIME}}
);
CREATE INDEX ix_inv_project_date ON inv_project(prj_date);
CREATE INDEX ix_inv_project_num ON inv_project(prj_num);

-- Planned and actual hours of one action of an order.
CREATE TABLE inv_time_item (
  id_time_item {{PK}},
  id_project BIGINT NOT NULL REFERENCES inv_project(id_project) ON DELETE CASCADE,
  id_time_dict BIGINT NOT NULL REFERENCES inv_time_dict(id_time_dict),
  val_hours {{MONEY}},
  val_plan_hours {{MONEY}},
  time_price_plan {{MONEY}}
);
CREATE INDEX ix_inv_time_item_project ON inv_time_item(id_project);

-- Raw material of an order in one manufacturing unit: the plan is entered, the actual
-- amount and sum are filled from the goods the operations of the order moved there.
CREATE TABLE inv_ware (
  id_inv_ware {{PK}},
  id_project BIGINT NOT NULL REFERENCES inv_project(id_project) ON DELETE CASCADE,
  id_goods BIGINT NOT NULL REFERENCES goods(id_goods),
  id_measure BIGINT REFERENCES measure(id_measure),
  id_manufact BIGINT REFERENCES manufact(id_manufact),
  amount_plan {{MONEY}},
  price_plan {{MONEY}},
  amount {{MONEY}},
  summ {{MONEY}}
);
CREATE INDEX ix_inv_ware_project ON inv_ware(id_project);
