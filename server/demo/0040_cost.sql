-- The cost module's business: a label printing shop with its goods (raw materials, plate
-- materials, products), one warehouse, four manufacturing units known to the cost module by
-- code, a supplier, the four production lines with their tariffs and timed actions, the
-- coefficient of the unit cost and orders in every visa state. The warehouse operations of
-- the orders are written by the cost services' demo step.

INSERT INTO business (id_business, name, num, id_cur) VALUES
    (24, 'Типография "Оттиск"', '024', 1);

INSERT INTO ctg_goods (id_ctg_goods, id_business, id_base_ctg_goods, name, short_name,
  disabled) VALUES
  (2401, 24, NULL, 'Сырье и материалы', NULL, 0),
  (2402, 24, NULL, 'Формные материалы', NULL, 0),
  (2403, 24, NULL, 'Готовая продукция', NULL, 0);

INSERT INTO goods (id_goods, id_business, id_ctg_goods, name, bar_code, id_measure, price,
  disabled, country) VALUES
  (2401, 24, 2401, 'Бумага самоклеящаяся полуглянцевая', '024-1-02401', 3, {{M:38.5}}, 0, 'Финляндия'),
  (2402, 24, 2401, 'Краска флексографская Cyan', '024-1-02402', 2, {{M:1150}}, 0, 'Германия'),
  (2403, 24, 2401, 'Краска флексографская Black', '024-1-02403', 2, {{M:980}}, 0, 'Германия'),
  (2404, 24, 2401, 'Пленка БОПП для ламинации 20 мкм', '024-1-02404', 3, {{M:6.4}}, 0, 'Россия'),
  (2405, 24, 2401, 'Клей для ламинации', '024-1-02405', 2, {{M:420}}, 0, 'Россия'),
  (2406, 24, 2401, 'Втулка картонная 76 мм', '024-1-02406', 1, {{M:12}}, 0, 'Россия'),
  (2407, 24, 2402, 'Фотополимерная пластина 1,14 мм', '024-1-02407', 1, {{M:2650}}, 0, 'Япония'),
  (2408, 24, 2402, 'Пленка для вывода форм', '024-1-02408', 3, {{M:310}}, 0, 'Германия'),
  (2409, 24, 2403, 'Этикетка 58x40 «Молоко»', '024-1-02409', 1, {{M:0.95}}, 0, 'Россия'),
  (2410, 24, 2403, 'Этикетка 100x70 «Сок»', '024-1-02410', 1, {{M:1.6}}, 0, 'Россия');

INSERT INTO warehouse (id_warehouse, id_business, name, id_warehouse_group) VALUES
  (2401, 24, 'Склад типографии', NULL);

INSERT INTO manufact (id_manufact, id_business, name, id_manufact_group) VALUES
  (2401, 24, 'Формный участок', NULL),
  (2402, 24, 'Печатный участок', NULL),
  (2403, 24, 'Участок ламинации', NULL),
  (2404, 24, 'Участок резки', NULL);

INSERT INTO contragent
  (id_contragent, id_business, name, id_ca_group, is_own, disabled, id_cur, addr, descr,
   show_in_root) VALUES
  (2401, 24, 'ООО "ФлексоСнаб"', NULL, 0, 0, 1, 'г. Москва, ул. Полиграфистов, д. 3',
   'Поставщик красок, пленок и форм', 1);

INSERT INTO repr
  (id_repr, id_business, id_contragent, id_repr_group, is_jur, name, id_cur, disabled,
   need_send) VALUES
  (2401, 24, 2401, NULL, 1, 'ООО "ФлексоСнаб"', 1, 0, 1);

INSERT INTO inv_unit_code (code, id_manufact) VALUES
  (23, 2401), (19, 2402), (18, 2403), (21, 2404);

INSERT INTO inv_coef (id_inv_coef, id_business, code, value) VALUES
  (1, 24, -13, {{M:0.45}});

INSERT INTO inv_plate_goods (id_goods) VALUES (2407), (2408);

INSERT INTO inv_line (id_lines, section_num, name) VALUES
  (1, 1, 'Формный участок'),
  (2, 2, 'Флексопечать'),
  (3, 3, 'Ламинация'),
  (4, 4, 'Резка и перемотка');

-- The print line's tariff rises in June; the one of next decade is not yet in force.
INSERT INTO inv_line_tariff (id_line_tariff, id_lines, date_from, hour_price) VALUES
  (1, 1, {{DT:2025-01-01 00:00:00}}, {{M:950}}),
  (2, 2, {{DT:2025-01-01 00:00:00}}, {{M:1500}}),
  (3, 2, {{DT:2026-06-01 00:00:00}}, {{M:1800}}),
  (4, 2, {{DT:2036-01-01 00:00:00}}, {{M:9999}}),
  (5, 3, {{DT:2025-01-01 00:00:00}}, {{M:700}}),
  (6, 4, {{DT:2025-01-01 00:00:00}}, {{M:550}});

INSERT INTO inv_time_dict (id_time_dict, id_lines, name, ext_id, sort_order) VALUES
  (1, 1, 'Вывод и экспонирование форм', 0, 1),
  (2, 1, 'Монтаж клише', 1, 2),
  (3, 2, 'Приладка', 2, 1),
  (4, 2, 'Печать тиража', 0, 2),
  (5, 3, 'Ламинирование', 0, 1),
  (6, 4, 'Резка и перемотка', 0, 1);

-- 501 has no visa, 502 the plan visa, 503 both visas, 504 both and its actuals sent on.
INSERT INTO inv_project
  (id_project, id_business, name, id_user, prj_num, prj_date, date_create, id_inv, disabled,
   amount1, id_goods, komposit, own_name, comment, check_date, id_checker, check_date_fact,
   id_checker_fff, send_fact, last_updated) VALUES
  (1, 24, 'Этикетка «Молоко» 58x40, тираж 1', 1, 501, {{DT:2026-12-01 00:00:00}},
   {{DT:2026-12-01 09:00:00}}, 1, 0, {{M:50000}}, 2409, 'CMYK + лак', 'АО "Молочный двор"',
   'Срочный заказ', NULL, NULL, NULL, NULL, NULL, {{DT:2026-12-01 09:00:00}}),
  (2, 24, 'Этикетка «Сок» 100x70', 1, 502, {{DT:2026-12-03 00:00:00}},
   {{DT:2026-12-03 10:00:00}}, 1, 0, {{M:20000}}, 2410, 'CMYK', 'ООО "Сады Кубани"', NULL,
   {{DT:2026-12-04 12:00:00}}, 1, NULL, NULL, NULL, {{DT:2026-12-04 12:00:00}}),
  (3, 24, 'Этикетка «Молоко» 58x40, тираж 2', 2, 503, {{DT:2026-12-05 00:00:00}},
   {{DT:2026-12-05 11:00:00}}, 1, 0, {{M:30000}}, 2409, 'CMYK + лак', 'АО "Молочный двор"',
   NULL, {{DT:2026-12-06 09:00:00}}, 1, {{DT:2026-12-08 17:00:00}}, 1, NULL,
   {{DT:2026-12-08 17:00:00}}),
  (4, 24, 'Этикетка «Сок» 100x70, допечатка', 1, 504, {{DT:2026-12-07 00:00:00}},
   {{DT:2026-12-07 08:30:00}}, 1, 0, {{M:5000}}, 2410, 'CMYK', 'ООО "Сады Кубани"', NULL,
   {{DT:2026-12-07 12:00:00}}, 2, {{DT:2026-12-09 15:00:00}}, 1, {{DT:2026-12-10 10:00:00}},
   {{DT:2026-12-10 10:00:00}});

-- Hours planned and spent on each order's actions.
INSERT INTO inv_time_item (id_time_item, id_project, id_time_dict, val_hours, val_plan_hours,
  time_price_plan) VALUES
  (1, 1, 1, {{M:2.5}}, {{M:2}}, {{M:950}}),
  (2, 1, 2, {{M:1}}, {{M:1}}, {{M:950}}),
  (3, 1, 3, {{M:1.5}}, {{M:1}}, {{M:1800}}),
  (4, 1, 4, {{M:6}}, {{M:5.5}}, {{M:1800}}),
  (5, 1, 5, {{M:3}}, {{M:3}}, {{M:700}}),
  (6, 1, 6, {{M:4}}, {{M:3.5}}, {{M:550}}),
  (7, 2, 1, NULL, {{M:1.5}}, {{M:950}}),
  (8, 2, 4, NULL, {{M:3}}, {{M:1800}}),
  (9, 2, 6, NULL, {{M:2}}, {{M:550}}),
  (10, 3, 1, {{M:2}}, {{M:2}}, {{M:950}}),
  (11, 3, 4, {{M:4}}, {{M:4}}, {{M:1800}}),
  (12, 3, 6, {{M:3}}, {{M:2.5}}, {{M:550}}),
  (13, 4, 4, {{M:1}}, {{M:1}}, {{M:1800}}),
  (14, 4, 6, {{M:1}}, {{M:1}}, {{M:550}});

-- Planned raw materials; the actual quantities and sums come from the operations.
INSERT INTO inv_ware (id_inv_ware, id_project, id_goods, id_measure, id_manufact, amount_plan,
  price_plan) VALUES
  (1, 1, 2407, 1, 2401, {{M:4}}, {{M:2650}}),
  (2, 1, 2408, 3, 2401, {{M:2}}, {{M:310}}),
  (3, 1, 2401, 3, 2402, {{M:1200}}, {{M:38.5}}),
  (4, 1, 2402, 2, 2402, {{M:6}}, {{M:1150}}),
  (5, 1, 2403, 2, 2402, {{M:4}}, {{M:980}}),
  (6, 1, 2404, 3, 2403, {{M:1150}}, {{M:6.4}}),
  (7, 1, 2406, 1, 2404, {{M:40}}, {{M:12}}),
  (8, 2, 2407, 1, 2401, {{M:2}}, {{M:2650}}),
  (9, 2, 2401, 3, 2402, {{M:900}}, {{M:38.5}}),
  (10, 2, 2402, 2, 2402, {{M:3}}, {{M:1150}}),
  (11, 3, 2407, 1, 2401, {{M:3}}, {{M:2650}}),
  (12, 3, 2401, 3, 2402, {{M:800}}, {{M:38.5}}),
  (13, 4, 2401, 3, 2402, {{M:300}}, {{M:38.5}});
