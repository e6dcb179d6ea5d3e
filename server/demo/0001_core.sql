-- Demo businesses with their currencies and rates, and the units of measure.
-- Users and their rights are created by the server itself (passwords are never in SQL).

INSERT INTO currency (id_cur, name, short_name, code, num_code, is_base, fast_access, av_for_pay)
VALUES
    (1, 'Российский рубль', 'руб.', 'RUB', '643', 1, 1, 1),
    (2, 'Казахстанский тенге', 'тнг.', 'KZT', '398', 0, 1, 1),
    (3, 'Доллар США', 'долл.', 'USD', '840', 0, 1, 1),
    (4, 'Евро', 'евро', 'EUR', '978', 0, 0, 1);

INSERT INTO currency_rate (id_cur, rate_date, rate) VALUES
    (1, {{DT:2025-01-01 00:00:00}}, {{M:1}}),
    (2, {{DT:2025-01-01 00:00:00}}, {{M:0.1725}}),
    (2, {{DT:2025-06-01 00:00:00}}, {{M:0.1750}}),
    (3, {{DT:2025-01-01 00:00:00}}, {{M:92.5}}),
    (3, {{DT:2025-06-01 00:00:00}}, {{M:95.1234}}),
    (4, {{DT:2025-06-01 00:00:00}}, {{M:101.75}});

INSERT INTO business (id_business, name, num, id_cur) VALUES
    (1, 'ООО "Север"', '001', 1),
    (2, 'ТОО "Восток"', '002', 2);

INSERT INTO measure (id_measure, name, short_name) VALUES
    (1, 'Штука', 'шт'),
    (2, 'Килограмм', 'кг'),
    (3, 'Метр', 'м'),
    (4, 'Упаковка', 'уп'),
    (5, 'Литр', 'л'),
    (6, 'Комплект', 'компл');
