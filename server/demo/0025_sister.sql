-- The second demo business as a sister company of the first: it keeps the first one's
-- goods catalogue (categories, goods, their measures) and has warehouses, a workshop, accounts,
-- representatives and distributions named as the first one's, so the first business's
-- operations can be exchanged into it by name. It holds no stock of these goods before an
-- exchange.

INSERT INTO warehouse_group (id_warehouse_group, id_business, name, show_in_root) VALUES
  (4, 2, 'Склады в России', 0);

INSERT INTO warehouse (id_warehouse, id_business, name, id_warehouse_group) VALUES
  (7, 2, 'Главный склад', 4),
  (8, 2, 'Склад готовой продукции', 4),
  (9, 2, 'Магазин на Ленина', 4);

INSERT INTO manufact (id_manufact, id_business, name, id_manufact_group) VALUES
  (6, 2, 'Печатный цех', NULL);

INSERT INTO account (id_acc, id_business, name, id_acc_group, id_cur, disabled) VALUES
  (8, 2, 'Расчетный счет в Сбербанке', 4, 1, 0),
  (9, 2, 'Касса офиса', 5, 1, 0);

INSERT INTO repr
  (id_repr, id_business, id_contragent, id_repr_group, is_jur, name, first_name, middle_name,
   last_name, id_cur, disabled, addr, descr, need_send) VALUES
  (12, 2, NULL, NULL, 1, 'ООО "Бумпром"', NULL, NULL, NULL, 1, 0, 'г. Москва, ул. Бумажная, д. 5',
   'Поставщик бумаги и пленок, общий с ООО "Север"', 0),
  (13, 2, NULL, NULL, 1, 'АО "КраскаСнаб"', NULL, NULL, NULL, 1, 0, NULL, NULL, 0),
  (14, 2, NULL, NULL, 1, 'ООО "Ромашка"', NULL, NULL, NULL, 1, 0, 'г. Тверь, ул. Советская, д. 12',
   NULL, 0),
  (15, 2, NULL, NULL, 0, NULL, 'Игорь', 'Николаевич', 'Кузнецов', 1, 0, NULL, NULL, 0),
  (16, 2, NULL, NULL, 1, 'ООО "Разовый покупатель"', NULL, NULL, NULL, 1, 0, NULL,
   'Покупатель без договора', 0);

INSERT INTO formal_distrib (id_formal_distrib, id_business, name) VALUES
  (4, 2, 'Инвестиции');

INSERT INTO func_distrib (id_func_distrib, id_business, name) VALUES
  (6, 2, 'Производство'),
  (7, 2, 'Администрация');

INSERT INTO ctg_goods (id_ctg_goods, id_business, id_base_ctg_goods, name, short_name,
  disabled) VALUES
  (20, 2, NULL, 'Бумага', NULL, 0),
  (21, 2, 20, 'Мелованная бумага', 'Мелованная', 0),
  (22, 2, 20, 'Офсетная бумага', 'Офсетная', 0),
  (23, 2, NULL, 'Краски', NULL, 0),
  (24, 2, 23, 'Офсетные краски', NULL, 0),
  (25, 2, NULL, 'Пленки', NULL, 0),
  (26, 2, 25, 'Ламинационные пленки', NULL, 0),
  (27, 2, NULL, 'Готовая продукция', NULL, 0),
  (28, 2, 27, 'Буклеты', NULL, 0),
  (29, 2, 27, 'Этикетки', NULL, 0);

INSERT INTO goods (id_goods, id_business, id_ctg_goods, name, bar_code, id_measure, price,
  disabled, country) VALUES
  (62, 2, 21, 'Бумага мелованная 115 г/м2', NULL, 2, {{M:120}}, 0, 'Россия'),
  (63, 2, 21, 'Бумага мелованная 150 г/м2', NULL, 2, {{M:135}}, 0, 'Россия'),
  (64, 2, 21, 'Бумага мелованная 300 г/м2', NULL, 2, {{M:160}}, 0, 'Россия'),
  (65, 2, 22, 'Бумага офсетная 65 г/м2', NULL, 2, {{M:85}}, 0, 'Россия'),
  (66, 2, 22, 'Бумага офсетная 80 г/м2', NULL, 2, {{M:92}}, 0, 'Россия'),
  (67, 2, 22, 'Бумага офсетная 120 г/м2', NULL, 2, {{M:110}}, 0, 'Россия'),
  (68, 2, 24, 'Краска офсетная Cyan', NULL, 2, {{M:950}}, 0, 'Германия'),
  (69, 2, 24, 'Краска офсетная Magenta', NULL, 2, {{M:950}}, 0, 'Германия'),
  (70, 2, 24, 'Краска офсетная Yellow', NULL, 2, {{M:900}}, 0, 'Германия'),
  (71, 2, 24, 'Краска офсетная Black', NULL, 2, {{M:780}}, 0, 'Германия'),
  (72, 2, 24, 'Лак офсетный', NULL, 2, {{M:640}}, 0, 'Россия'),
  (73, 2, 26, 'Пленка глянцевая 25 мкм', NULL, 3, {{M:14.5}}, 0, 'Россия'),
  (74, 2, 26, 'Пленка матовая 25 мкм', NULL, 3, {{M:16.2}}, 0, 'Россия'),
  (75, 2, 26, 'Пленка софт-тач 30 мкм', NULL, 3, {{M:41}}, 0, 'Россия'),
  (76, 2, 28, 'Буклет А4 евро-фальц', NULL, 1, {{M:18.5}}, 0, 'Россия'),
  (77, 2, 28, 'Буклет А5 двухсгибный', NULL, 1, {{M:11}}, 0, 'Россия'),
  (78, 2, 29, 'Этикетка самоклеящаяся 58x40', NULL, 1, {{M:0.85}}, 0, 'Россия'),
  (79, 2, 29, 'Этикетка винная 90x120', NULL, 1, {{M:3.2}}, 0, 'Россия'),
  (80, 2, 22, 'Бумага офсетная 160 г/м2', NULL, 2, {{M:118}}, 0, 'Россия'),
  (81, 2, 21, 'Бумага мелованная 90 г/м2', NULL, 2, {{M:115}}, 0, 'Россия'),
  (82, 2, 21, 'Бумага мелованная 200 г/м2', NULL, 2, {{M:145}}, 0, 'Россия'),
  (83, 2, 21, 'Картон мелованный 350 г/м2', NULL, 2, {{M:175}}, 0, 'Россия'),
  (84, 2, 22, 'Бумага офсетная 100 г/м2', NULL, 2, {{M:102}}, 0, 'Россия'),
  (85, 2, 24, 'Краска офсетная Pantone 485', NULL, 2, {{M:1350}}, 0, 'Россия'),
  (86, 2, 24, 'Краска офсетная белила', NULL, 2, {{M:720}}, 0, 'Россия'),
  (87, 2, 26, 'Пленка голографическая 25 мкм', NULL, 3, {{M:58}}, 0, 'Россия'),
  (88, 2, 28, 'Буклет А4 два сгиба', NULL, 1, {{M:16}}, 0, 'Россия'),
  (89, 2, 28, 'Листовка А5', NULL, 1, {{M:3.5}}, 0, 'Россия'),
  (90, 2, 29, 'Этикетка термо 58x30', NULL, 1, {{M:0.4}}, 0, 'Россия'),
  (91, 2, 29, 'Этикетка на бутылку 100x80', NULL, 1, {{M:2.9}}, 0, 'Россия');

INSERT INTO goods_measure (id_goods_measure, id_goods, id_measure, koef) VALUES
  (43, 62, 4, {{M:25}}),
  (44, 63, 4, {{M:20}}),
  (45, 64, 4, {{M:10}}),
  (46, 65, 4, {{M:25}}),
  (47, 66, 4, {{M:25}}),
  (48, 68, 4, {{M:2.5}}),
  (49, 69, 4, {{M:2.5}}),
  (50, 70, 4, {{M:2.5}}),
  (51, 71, 4, {{M:2.5}}),
  (52, 73, 4, {{M:3000}}),
  (53, 74, 4, {{M:3000}}),
  (54, 76, 4, {{M:100}}),
  (55, 77, 4, {{M:100}}),
  (56, 78, 4, {{M:1000}}),
  (57, 79, 4, {{M:500}}),
  (58, 81, 4, {{M:25}}),
  (59, 83, 4, {{M:10}}),
  (60, 85, 4, {{M:1}}),
  (61, 88, 4, {{M:100}}),
  (62, 89, 4, {{M:500}}),
  (63, 90, 4, {{M:2000}});
