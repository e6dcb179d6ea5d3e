-- Stored documents of the demo operations: every kind in "Север", the waybills and the tax
-- invoice in "Восток". The goods waybill 3 has sixty lines and prints on several pages; the act
-- of work done 1 belongs to no operation; the tax invoice 1 has no number of its own; the
-- banks of "Восток" have codes that start with 0. The operation 9 has none of the three
-- documents the server makes (DocMakeForOper), so that they can be made for it.

INSERT INTO doc_cur (id_doc_cur, id_business, id_cur, doc_cur_name, doc_cur_part_name, def) VALUES
  (1, 1, 1, 'руб.', 'коп.', 1),
  (2, 1, 3, 'долл.', 'цент.', 0),
  (3, 2, 2, 'тенге', 'тиын', 1);

INSERT INTO doc_org (id_doc_org, id_business, org_name, address, inn, kpp, okpo, bank, bik, acc,
  cor_acc, chif, buh) VALUES
  (1, 1, 'ООО "Север"', '163000, г. Архангельск, пр. Ломоносова, д. 12', '2901012345',
   '290101001', '12345678', 'ПАО "Сбербанк", Архангельское отделение', '041117601',
   '40702810004000012345', '30101810100000000601', 'Иванов И. И.', 'Петрова М. С.'),
  (2, 2, 'ТОО "Восток"', '050000, г. Алматы, ул. Абая, д. 5', '0705400123', '077501001',
   '00456789', 'АО "Народный банк"', '044525225', '40702810900000004567',
   '30101810400000000225', 'Ахметов С. К.', 'Ким Е. В.');

-- Kind 8: transport waybills.
INSERT INTO doc_wbill (id_wbill, id_vesk_oper, id_business, id_doc_org, doc_num, doc_date,
  doc_date_create, id_user_creator, disabled, id_doc_cur, doc_cur_name, doc_cur_part_name, vat,
  org_name, address, bank, bik, acc, cor_acc, okpo, okpo2, okpo3, rc_name, rc_address, rc_bank,
  rc_bik, rc_acc, rc_cor_acc, payer_name, payer_address, payer_bank, payer_bik, payer_acc,
  payer_cor_acc, buh, checker_name, checker_post, puter_name, puter_post, geter_fio, geter_post)
VALUES
  (1, 7, 1, 1, 'ТТН-15', {{DT:2026-11-25 16:30:00}}, {{DT:2026-11-25 16:30:00}}, 1, 0, 1, 'руб.',
   'коп.', {{M:20}}, 'ООО "Север"', '163000, г. Архангельск, пр. Ломоносова, д. 12',
   'ПАО "Сбербанк"', '041117601', '40702810004000012345', '30101810100000000601', '12345678',
   '12345679', '12345670', 'ИП Кузнецов А. В.', 'г. Северодвинск, ул. Ленина, д. 3',
   'АО "Альфа-Банк"', '044525593', '40802810100000000777', '30101810200000000593',
   'ИП Кузнецов А. В.', 'г. Северодвинск, ул. Ленина, д. 3', 'АО "Альфа-Банк"', '044525593',
   '40802810100000000777', '30101810200000000593', 'Петрова М. С.', 'Иванов И. И.',
   'Директор', 'Смирнов О. Л.', 'Кладовщик', 'Кузнецов А. В.', 'Индивидуальный предприниматель'),
  (2, 17, 2, 2, 'ТТН-4', {{DT:2026-12-04 17:10:00}}, {{DT:2026-12-04 17:10:00}}, 2, 0, 3, 'тенге',
   'тиын', {{M:12}}, 'ТОО "Восток"', '050000, г. Алматы, ул. Абая, д. 5', 'АО "Народный банк"',
   '044525225', '40702810900000004567', '30101810400000000225', '00456789', NULL, NULL,
   'ТОО "Алтын"', '', 'АО "Каспи Банк"', '044525974', '40702810000000001111',
   '30101810145250000974', 'ТОО "Алтын"', 'г. Астана, пр. Республики, д. 1', 'АО "Каспи Банк"',
   '044525974', '40702810000000001111', '30101810145250000974', 'Ким Е. В.', 'Ахметов С. К.',
   'Директор', 'Жумабаев Н. Т.', 'Кладовщик', 'Сериков А. А.', 'Экспедитор');

INSERT INTO doc_wbill_ware (id_wbill, ware_name, mes_name, amount, pack_type, palace_count,
  brutto, code, prc_num, card_num, articul, summ_ware) VALUES
  (1, 'Бумага офисная А4', 'уп', {{M:100}}, 'коробка', {{M:20}}, {{M:0.25}}, '1701', 'П-1',
   '115', 'A4-80', {{M:31000}}),
  (1, 'Папка-регистратор', 'шт', {{M:40}}, 'коробка', {{M:2}}, {{M:0.0096}}, '1702', 'П-1',
   '116', 'ПР-75', {{M:4800}}),
  (1, 'Скрепки 28 мм', 'уп', {{M:0}}, 'пакет', {{M:1}}, {{M:0.0004}}, '1703', 'П-2', '117',
   'СК-28', {{M:0}}),
  (2, 'Картон гофрированный', 'м', {{M:500}}, 'рулон', {{M:5}}, {{M:1.2}}, '2101', 'К-7',
   '301', 'ГК-3', {{M:10000}});

-- Kind 3: tax invoices.
INSERT INTO doc_af (id_af, id_vesk_oper, id_business, id_doc_org, doc_num, doc_date,
  doc_date_create, id_user_creator, disabled, id_doc_cur, doc_cur_name, doc_cur_part_name, vat,
  org_name, address, inn, kpp, sender_name, sender_address2, rc_name, rc_address2, ext_doc_num,
  ext_doc_date, bayer_name, bayer_address, bayer_inn, bayer_kpp, pbul, chif, buh) VALUES
  (1, 7, 1, 1, NULL, {{DT:2026-11-25 16:35:00}}, {{DT:2026-11-25 16:35:00}}, 1, 0, 1, 'руб.',
   'коп.', {{M:20}}, 'ООО "Север"', '163000, г. Архангельск, пр. Ломоносова, д. 12',
   '2901012345', '290101001', 'ООО "Север"', 'г. Архангельск, пр. Ломоносова, д. 12',
   'ИП Кузнецов А. В.', 'г. Северодвинск, ул. Ленина, д. 3', '15', {{DT:2026-11-25 00:00:00}},
   'ИП Кузнецов А. В.', 'г. Северодвинск, ул. Ленина, д. 3', '290200112233', NULL, NULL,
   'Иванов И. И.', 'Петрова М. С.'),
  (2, 17, 2, 2, 'СФ-4', {{DT:2026-12-04 17:15:00}}, {{DT:2026-12-04 17:15:00}}, 2, 0, 3, 'тенге',
   'тиын', {{M:12}}, 'ТОО "Восток"', '050000, г. Алматы, ул. Абая, д. 5', '0705400123',
   '077501001', 'ТОО "Восток"', 'г. Алматы, ул. Абая, д. 5', 'ТОО "Алтын"',
   'г. Астана, пр. Республики, д. 1', NULL, NULL, 'ТОО "Алтын"',
   'г. Астана, пр. Республики, д. 1', '0102030405', '010201001', NULL, 'Ахметов С. К.',
   'Ким Е. В.');

INSERT INTO doc_af_ware (id_af, ware_name, mes_name, amount, country, gtd, summ_ware) VALUES
  (1, 'Бумага офисная А4', 'уп', {{M:100}}, 'Россия', '-', {{M:31000}}),
  (1, 'Папка-регистратор', 'шт', {{M:40}}, 'Китай', '10702030/101126/0012345', {{M:4800}}),
  (2, 'Картон гофрированный', 'м', {{M:500}}, 'Казахстан', '-', {{M:10000}});

-- Kind 5: goods waybills; the third carries sixty lines.
INSERT INTO doc_invoice (id_invoice, id_vesk_oper, id_business, id_doc_org, doc_num, doc_date,
  doc_date_create, id_user_creator, disabled, id_doc_cur, doc_cur_name, doc_cur_part_name, vat,
  org_name, address, bank, bik, acc, cor_acc, dept, okpo, okpo2, okpo3, okpo4, okpd, rc_name,
  rc_address, rc_bank, rc_bik, rc_acc, rc_cor_acc, payer_name, payer_address, payer_bank,
  payer_bik, payer_acc, payer_cor_acc, base, base_num, base_date, ext_doc_count, chif_post,
  chif_fio, buh, puter_post, puter_name) VALUES
  (1, 7, 1, 1, '15', {{DT:2026-11-25 16:25:00}}, {{DT:2026-11-25 16:25:00}}, 1, 0, 1, 'руб.',
   'коп.', {{M:20}}, 'ООО "Север"', '163000, г. Архангельск, пр. Ломоносова, д. 12',
   'ПАО "Сбербанк"', '041117601', '40702810004000012345', '30101810100000000601', 'Склад',
   '12345678', '87654321', NULL, NULL, NULL, 'ИП Кузнецов А. В.',
   'г. Северодвинск, ул. Ленина, д. 3', 'АО "Альфа-Банк"', '044525593', '40802810100000000777',
   '30101810200000000593', 'ИП Кузнецов А. В.', 'г. Северодвинск, ул. Ленина, д. 3',
   'АО "Альфа-Банк"', '044525593', '40802810100000000777', '30101810200000000593', 'Договор',
   '7/2026', {{DT:2026-01-15 00:00:00}}, 1, 'Директор', 'Иванов И. И.', 'Петрова М. С.',
   'Кладовщик', 'Смирнов О. Л.'),
  (2, 17, 2, 2, '4', {{DT:2026-12-04 17:05:00}}, {{DT:2026-12-04 17:05:00}}, 2, 0, 3, 'тенге',
   'тиын', {{M:12}}, 'ТОО "Восток"', '050000, г. Алматы, ул. Абая, д. 5', 'АО "Народный банк"',
   '044525225', '40702810900000004567', '30101810400000000225', NULL, '00456789', NULL, NULL,
   NULL, NULL, 'ТОО "Алтын"', 'г. Астана, пр. Республики, д. 1', 'АО "Каспи Банк"', '044525974',
   '40702810000000001111', '30101810145250000974', 'ТОО "Алтын"',
   'г. Астана, пр. Республики, д. 1', 'АО "Каспи Банк"', '044525974', '40702810000000001111',
   '30101810145250000974', 'Договор', '12', {{DT:2026-03-01 00:00:00}}, 0, 'Директор',
   'Ахметов С. К.', 'Ким Е. В.', 'Кладовщик', 'Жумабаев Н. Т.'),
  (3, 7, 1, 1, '16', {{DT:2026-12-03 12:10:00}}, {{DT:2026-12-03 12:10:00}}, 1, 0, 1, 'руб.',
   'коп.', {{M:20}}, 'ООО "Север"', '163000, г. Архангельск, пр. Ломоносова, д. 12',
   'ПАО "Сбербанк"', '041117601', '40702810004000012345', '30101810100000000601', 'Склад',
   '12345678', NULL, NULL, NULL, NULL, 'ИП Кузнецов А. В.', 'г. Северодвинск, ул. Ленина, д. 3',
   NULL, NULL, NULL, NULL, 'ИП Кузнецов А. В.', 'г. Северодвинск, ул. Ленина, д. 3', NULL, NULL,
   NULL, NULL, 'Заказ', '8', {{DT:2026-12-01 00:00:00}}, 0, 'Директор', 'Иванов И. И.',
   'Петрова М. С.', 'Кладовщик', 'Смирнов О. Л.');

INSERT INTO doc_invoice_ware (id_invoice, ware_name, code, mes_name, mes_code, pack_type,
  amount_in_palace, amount, palace_count, brutto, summ_ware) VALUES
  (1, 'Бумага офисная А4', '1701', 'упак', '778', 'коробка', {{M:5}}, {{M:100}}, {{M:20}},
   {{M:250}}, {{M:31000}}),
  (1, 'Папка-регистратор', '1702', 'шт', '796', 'коробка', {{M:20}}, {{M:40}}, {{M:2}},
   {{M:9.6}}, {{M:4800}}),
  (2, 'Картон гофрированный', '2101', 'м', '006', 'рулон', {{M:100}}, {{M:500}}, {{M:5}},
   {{M:1200}}, {{M:10000}});

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO doc_invoice_ware (id_invoice, ware_name, code, mes_name, mes_code, pack_type,
  amount_in_palace, amount, palace_count, brutto, summ_ware)
SELECT 3, 'Канцелярский товар, позиция ' || CAST(i AS VARCHAR(10)), CAST(3000 + i AS VARCHAR(10)),
  'шт', '796', 'коробка', {{M:10}}, i * {{M:2}}, {{M:1}}, i * {{M:0.5}}, i * {{M:118.5}}
FROM n;

-- Kind 1: invoice for payment.
INSERT INTO doc_account (id_account, id_vesk_oper, id_business, id_doc_org, doc_num, doc_date,
  doc_date_create, id_user_creator, disabled, id_doc_cur, doc_cur_name, doc_cur_part_name, vat,
  org_name, address, inn, kpp, bank, acc1, acc2, bik, chif, buh, customer, payer) VALUES
  (1, 9, 1, 1, 'С-38', {{DT:2026-12-02 09:00:00}}, {{DT:2026-12-02 09:00:00}}, 1, 0, 1, 'руб.',
   'коп.', {{M:20}}, 'ООО "Север"', '163000, г. Архангельск, пр. Ломоносова, д. 12',
   '2901012345', '290101001', 'ПАО "Сбербанк", Архангельское отделение',
   '40702810004000012345', '30101810100000000601', '041117601', 'Иванов И. И.',
   'Петрова М. С.', 'ИП Кузнецов А. В.', 'ИП Кузнецов А. В.');

INSERT INTO doc_account_ware (id_account, ware_name, mes_name, amount, summ_ware) VALUES
  (1, 'Бумага офисная А4', 'уп', {{M:30}}, {{M:9300}}),
  (1, 'Доставка', 'усл', {{M:1}}, {{M:2100}});

-- Kind 4: act of work done, without an operation.
INSERT INTO doc_final_act (id_final_act, id_vesk_oper, id_business, id_doc_org, doc_num,
  doc_date, doc_date_create, id_user_creator, disabled, id_doc_cur, doc_cur_name,
  doc_cur_part_name, vat, org_name, address, customer, performer, cus_person) VALUES
  (1, NULL, 1, 1, 'А-3', {{DT:2026-11-30 15:00:00}}, {{DT:2026-11-30 15:00:00}}, 1, 0, 1, 'руб.',
   'коп.', {{M:20}}, 'ООО "Север"', '163000, г. Архангельск, пр. Ломоносова, д. 12',
   'ООО "Печатный двор"', 'Иванов И. И.', 'Орлов В. П.');

INSERT INTO doc_final_act_ware (id_final_act, ware_name, mes_name, amount, summ_ware) VALUES
  (1, 'Вёрстка каталога', 'усл', {{M:1}}, {{M:18000}}),
  (1, 'Печать каталога', 'шт', {{M:250}}, {{M:1500.25}});

-- Kind 6: cash receipt order of the financial operation 19.
INSERT INTO doc_pay_in (id_pay_in, id_vesk_oper, id_business, id_doc_org, doc_num, doc_date,
  doc_date_create, id_user_creator, disabled, id_doc_cur, doc_cur_name, doc_cur_part_name, vat,
  org_name, okpo, summ, base_pm, payer, buh, casser, ext_info) VALUES
  (1, 19, 1, 1, 'ПКО-112', {{DT:2026-11-04 12:05:00}}, {{DT:2026-11-04 12:05:00}}, 1, 0, 1,
   'руб.', 'коп.', {{M:20}}, 'ООО "Север"', '12345678', {{M:1180}}, 'Оплата по счету № С-31',
   'Кузнецов Алексей Викторович', 'Петрова М. С.', 'Смирнова А. А.', 'счет № С-31');

-- Kind 2: mutual offset act.
INSERT INTO doc_act_cl (id_act_cl, id_vesk_oper, id_business, id_doc_org, doc_num, doc_date,
  doc_date_create, id_user_creator, disabled, id_doc_cur, doc_cur_name, doc_cur_part_name,
  org_name1, summ1, doc1, name1, post1, org_name2, summ2, doc2, name2, post2, summ) VALUES
  (1, NULL, 1, 1, 'ВЗ-2', {{DT:2026-11-28 11:00:00}}, {{DT:2026-11-28 11:00:00}}, 1, 0, 1, 'руб.',
   'коп.', 'ООО "Север"', {{M:1500.25}}, 'Договор № 7/2026 от 15.01.2026', 'Иванов И. И.',
   'Директор', 'ИП Кузнецов А. В.', {{M:2300}}, 'Договор № 3 от 10.02.2026',
   'Кузнецов А. В.', 'Индивидуальный предприниматель', {{M:1500.25}});

-- Kind 7: power of attorney.
INSERT INTO doc_warrant (id_warrant, id_vesk_oper, id_business, id_doc_org, doc_num, doc_date,
  doc_date_create, id_user_creator, disabled, vat, date_to, org_name, address, inn, acc, bank,
  bik, cor_acc, okpo, org_name2, address2, inn2, person, post, garb_num, garb_date, customer,
  fio, psp_ser, psp_num, psp_owner, psp_date, chif, buh) VALUES
  (1, 1, 1, 1, 'Д-21', {{DT:2026-11-01 09:00:00}}, {{DT:2026-11-01 09:00:00}}, 1, 0, {{M:20}},
   {{DT:2026-11-15 00:00:00}}, 'ООО "Север"', '163000, г. Архангельск, пр. Ломоносова, д. 12',
   '2901012345', '40702810004000012345', 'ПАО "Сбербанк"', '041117601', '30101810100000000601',
   '12345678', 'ООО "Север"', 'г. Архангельск, пр. Ломоносова, д. 12', '2901012345',
   'Смирнов О. Л.', 'Кладовщик', '512', {{DT:2026-11-02 00:00:00}}, 'ООО "Бумторг"',
   'Смирнов Олег Леонидович', '11 04', '123456', 'ОВД г. Архангельска',
   {{DT:2010-05-20 00:00:00}}, 'Иванов И. И.', 'Петрова М. С.');

INSERT INTO doc_warrant_ware (id_warrant, ware_name, mes_name, amount, summ_ware) VALUES
  (1, 'Бумага офисная А4', 'уп', {{M:1000}}, NULL),
  (1, 'Папка-регистратор', 'шт', {{M:200}}, NULL);

-- Kind 9: warehouse request.
INSERT INTO doc_wh_ord (id_wh_ord, id_vesk_oper, id_business, id_doc_org, doc_num, doc_date,
  doc_date_create, id_user_creator, disabled, id_doc_cur, payer, expeditor, op_comment,
  total_amount_pack, total_amount_box) VALUES
  (1, 9, 1, 1, 'З-5', {{DT:2026-12-03 10:00:00}}, {{DT:2026-12-02 16:00:00}}, 1, 0, 1,
   'ИП Кузнецов А. В.', NULL, 'Отгрузить до обеда.
Позвонить покупателю за час до приезда.', 3, 1);

INSERT INTO doc_wh_ord_ware (id_wh_ord, ware_name, mes_name, amount) VALUES
  (1, 'Бумага офисная А4', 'уп', {{M:30}}),
  (1, 'Скрепки 28 мм', 'уп', {{M:12}});
