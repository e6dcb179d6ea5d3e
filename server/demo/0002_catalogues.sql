-- Catalogues of the two demo businesses: groups, accounts, warehouses, manufacturing units,
-- contractors with contacts and comments, representatives with and without a contractor,
-- distributions and the names of the extra values.

INSERT INTO acc_group (id_acc_group, id_business, id_parent, name, show_in_root) VALUES
  (1, 1, NULL, 'Основные счета', 1),
  (2, 1, 1, 'Кассы', 0),
  (3, 1, NULL, 'Валютные счета', 0),
  (4, 2, NULL, 'Основные счета', 1),
  (5, 2, 4, 'Кассы', 0);

INSERT INTO account (id_acc, id_business, name, id_acc_group, id_cur, disabled) VALUES
  (1, 1, 'Расчетный счет в Сбербанке', 1, 1, 0),
  (2, 1, 'Касса офиса', 2, 1, 0),
  (3, 1, 'Валютный счет USD', 3, 3, 0),
  (4, 1, 'Подотчетные суммы', NULL, 1, 0),
  (5, 2, 'Расчетный счет в Халык банке', 4, 2, 0),
  (6, 2, 'Касса Алматы', 5, 2, 0),
  (7, 2, 'Счет в USD', NULL, 3, 0);

INSERT INTO warehouse_group (id_warehouse_group, id_business, name, show_in_root) VALUES
  (1, 1, 'Центральные склады', 1),
  (2, 1, 'Магазины', 0),
  (3, 2, 'Склады', 1);

INSERT INTO warehouse (id_warehouse, id_business, name, id_warehouse_group) VALUES
  (1, 1, 'Главный склад', 1),
  (2, 1, 'Склад готовой продукции', 1),
  (3, 1, 'Магазин на Ленина', 2),
  (4, 2, 'Склад Алматы', 3),
  (5, 2, 'Склад Астана', 3),
  (6, 2, 'Транзитный склад', NULL);

INSERT INTO manufact_group (id_manufact_group, id_business, name, show_in_root) VALUES
  (1, 1, 'Цеха', 0),
  (2, 2, 'Цеха', 0);

INSERT INTO manufact (id_manufact, id_business, name, id_manufact_group) VALUES
  (1, 1, 'Печатный цех', 1),
  (2, 1, 'Цех ламинации', 1),
  (3, 1, 'Участок резки', NULL),
  (4, 2, 'Швейный цех', 2),
  (5, 2, 'Сборочный участок', NULL);

INSERT INTO repr_group (id_repr_group, id_business, name) VALUES
  (1, 1, 'Поставщики'),
  (2, 1, 'Покупатели'),
  (3, 2, 'Партнеры');

INSERT INTO ca_group (id_ca_group, id_business, name, show_in_root) VALUES
  (1, 1, 'Поставщики', 1),
  (2, 1, 'Покупатели', 1),
  (3, 2, 'Поставщики', 1),
  (4, 2, 'Покупатели', 0);

INSERT INTO contragent
  (id_contragent, id_business, name, id_ca_group, is_own, disabled, id_cur, addr, descr,
   show_in_root) VALUES
  (1, 1, 'ООО "Бумпром"', 1, 0, 0, 1, 'г. Москва, ул. Бумажная, д. 5',
   'Основной поставщик бумаги и пленок', 1),
  (2, 1, 'АО "КраскаСнаб"', 1, 0, 0, 1, 'г. Санкт-Петербург, Лиговский пр., д. 40', NULL, 0),
  (3, 1, 'ООО "Ромашка"', 2, 0, 0, 1, 'г. Тверь, ул. Советская, д. 12',
   'Заказывает буклеты и этикетки', 0),
  (4, 1, 'ИП Кузнецов', 2, 0, 0, 1, NULL, NULL, 0),
  (5, 1, 'ООО "Старый партнер"', NULL, 0, 1, 1, NULL, 'Договор расторгнут', 0),
  (6, 2, 'ТОО "Алтын"', 3, 0, 0, 2, 'г. Алматы, пр. Абая, д. 150', 'Поставщик тканей', 1),
  (7, 2, 'ТОО "Жулдыз"', 4, 0, 0, 2, 'г. Астана, ул. Кенесары, д. 8', NULL, 0),
  (8, 2, 'ИП Ахметов', NULL, 0, 0, 2, NULL, NULL, 0);

INSERT INTO ca_contact (id_contact, id_contragent, fio, post, phone, email) VALUES
  (1, 1, 'Соколова Ирина Викторовна', 'Менеджер по продажам', '+7 495 123-45-67',
   'sokolova@bumprom.example'),
  (2, 1, 'Волков Денис Сергеевич', 'Директор', '+7 495 123-45-60', NULL),
  (3, 2, 'Лебедев Олег Иванович', 'Снабженец', '+7 812 555-01-02', 'lebedev@kraska.example'),
  (4, 3, 'Морозова Анна Павловна', 'Бухгалтер', NULL, 'buh@romashka.example'),
  (5, 6, 'Сапарова Айгерим', 'Менеджер', '+7 727 300-10-20', 'sales@altyn.example'),
  (6, 7, 'Нурланов Бауыржан', 'Директор', '+7 7172 55-66-77', NULL);

INSERT INTO ca_comment (id_comment, id_contragent, comment, comment_type, date_create, id_user)
VALUES
  (1, 1, 'Поставки всегда в срок', 1, {{DT:2026-10-05 12:00:00}}, 1),
  (2, 1, 'Скидка 3% при оплате вперед', 0, {{DT:2026-10-20 09:30:00}}, 2),
  (3, 3, 'Задержала оплату по счету на две недели', -1, {{DT:2026-11-14 16:45:00}}, 1),
  (4, 6, 'Надежный поставщик', 1, {{DT:2026-09-01 10:00:00}}, 1),
  (5, 7, 'Просит отсрочку платежа', 0, {{DT:2026-11-28 11:15:00}}, 2);

INSERT INTO repr
  (id_repr, id_business, id_contragent, id_repr_group, is_jur, name, first_name, middle_name,
   last_name, id_cur, disabled, addr, descr, need_send, bik, bank, acc_name, cor_acc_name,
   okpo, inn, kpp) VALUES
  (1, 1, 1, 1, 1, 'ООО "Бумпром"', NULL, NULL, NULL, 1, 0, 'г. Москва, ул. Бумажная, д. 5',
   NULL, 1, '044525225', 'ПАО Сбербанк', '40702810400000012345', '30101810400000000225',
   '12345678', '7701234567', '770101001'),
  (2, 1, 1, NULL, 0, NULL, 'Алексей', 'Петрович', 'Смирнов', 1, 0, NULL,
   'Экспедитор поставщика', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 1, 3, 2, 1, 'ООО "Ромашка"', NULL, NULL, NULL, 1, 0, 'г. Тверь, ул. Советская, д. 12',
   NULL, 1, '042809679', 'Тверское отделение', '40702810063000004321', '30101810700000000679',
   '87654321', '6901234567', '690101001'),
  (4, 1, 4, 2, 0, NULL, 'Игорь', 'Николаевич', 'Кузнецов', 1, 0, NULL, NULL, 1, NULL, NULL,
   NULL, NULL, NULL, '690212345678', NULL),
  (5, 1, NULL, 2, 1, 'ООО "Разовый покупатель"', NULL, NULL, NULL, 1, 0, NULL,
   'Покупатель без договора', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (6, 1, NULL, NULL, 0, NULL, 'Мария', NULL, 'Орлова', 1, 0, NULL, NULL, 0, NULL, NULL, NULL,
   NULL, NULL, NULL, NULL),
  (7, 2, 6, 3, 1, 'ТОО "Алтын"', NULL, NULL, NULL, 2, 0, 'г. Алматы, пр. Абая, д. 150', NULL,
   1, 'HSBKKZKX', 'АО "Народный банк Казахстана"', 'KZ126010002000123456', NULL, NULL,
   '123456789012', NULL),
  (8, 2, 7, 3, 1, 'ТОО "Жулдыз"', NULL, NULL, NULL, 2, 0, NULL, NULL, 1, NULL, NULL, NULL,
   NULL, NULL, NULL, NULL),
  (9, 2, 8, NULL, 0, NULL, 'Ерлан', 'Серикович', 'Ахметов', 2, 0, NULL, NULL, 1, NULL, NULL,
   NULL, NULL, NULL, NULL, NULL),
  (10, 2, NULL, 3, 1, 'ТОО "Случайный клиент"', NULL, NULL, NULL, 2, 0, NULL, NULL, 0, NULL,
   NULL, NULL, NULL, NULL, NULL, NULL),
  (11, 1, 2, 1, 1, 'АО "КраскаСнаб"', NULL, NULL, NULL, 1, 0, NULL, NULL, 1, NULL, NULL, NULL,
   NULL, NULL, '7801234567', '780101001');

INSERT INTO repr_contact (id_contact, id_repr, fio, post, phone, email) VALUES
  (1, 1, 'Соколова Ирина Викторовна', 'Менеджер по продажам', '+7 495 123-45-67', NULL),
  (2, 5, 'Григорьев Павел', 'Закупщик', '+7 900 111-22-33', NULL),
  (3, 7, 'Сапарова Айгерим', 'Менеджер', NULL, 'sales@altyn.example');

INSERT INTO repr_comment (id_comment, id_repr, comment, comment_type, date_create, id_user)
VALUES
  (1, 1, 'Реквизиты проверены', 1, {{DT:2026-10-06 10:00:00}}, 1),
  (2, 5, 'Оплата только наличными', 0, {{DT:2026-11-30 15:20:00}}, 2),
  (3, 9, 'Не отвечает на звонки', -1, {{DT:2026-12-01 09:00:00}}, 1);

INSERT INTO ppp_ca_group (id_user, id_ca_group) VALUES
  (3, 2);

INSERT INTO ppp_acc_group (id_user, id_acc_group) VALUES
  (3, 2),
  (3, 3);

INSERT INTO formal_distrib (id_formal_distrib, id_business, name) VALUES
  (1, 1, 'Основная деятельность'),
  (2, 1, 'Инвестиции'),
  (3, 2, 'Основная деятельность');

INSERT INTO func_distrib (id_func_distrib, id_business, name) VALUES
  (1, 1, 'Производство'),
  (2, 1, 'Сбыт'),
  (3, 1, 'Администрация'),
  (4, 2, 'Закупки'),
  (5, 2, 'Сбыт');

INSERT INTO oper_ext_data_names
  (id_oper_ext_data_names, id_business, type, num_prm, par_name, visible) VALUES
  (1, 1, 1, 1, 'Статья бюджета', 1),
  (2, 1, 2, 1, 'Проект', 1),
  (3, 1, 3, 1, 'Срок оплаты', 1),
  (4, 1, 2, 2, 'Ответственный', 0),
  (5, 2, 1, 1, 'Статья бюджета', 1),
  (6, 2, 2, 1, 'Филиал', 1);
