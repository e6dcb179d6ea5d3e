-- Stored primary documents. Each of the nine kinds has a header table and, where the
-- kind prints goods or services, a lines table. A document usually belongs to an operation
-- (id_vesk_oper) but may stand alone. The currency names are copied into the header when
-- the document is made, so that a later rename of the currency does not change a printed
-- document.

-- Currencies as documents print them: the name and the name of the minor unit.
CREATE TABLE doc_cur (
  id_doc_cur {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_cur BIGINT REFERENCES currency(id_cur),
  doc_cur_name VARCHAR(50) NOT NULL,
  doc_cur_part_name VARCHAR(50),
  def {{BOOL}} NOT NULL DEFAULT 0
);
CREATE INDEX ix_doc_cur_business ON doc_cur(id_business);

-- Organisations that issue documents, with the requisites printed on them.
CREATE TABLE doc_org (
  id_doc_org {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  org_name VARCHAR(255) NOT NULL,
  address VARCHAR(255),
  inn VARCHAR(12),
  kpp VARCHAR(10),
  okpo VARCHAR(20),
  bank VARCHAR(255),
  bik VARCHAR(12),
  acc VARCHAR(255),
  cor_acc VARCHAR(255),
  chif VARCHAR(255),
  buh VARCHAR(255)
);
CREATE INDEX ix_doc_org_business ON doc_org(id_business);


-- Kind 1: invoice for payment.
CREATE TABLE doc_account (
  id_account {{PK}},
  id_vesk_oper BIGINT REFERENCES vesk_oper(id_vesk_oper),
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_doc_org BIGINT REFERENCES doc_org(id_doc_org),
  doc_num VARCHAR(50),
  doc_date {{DATETIME}},
  doc_date_create {{DATETIME}} NOT NULL,
  id_user_creator BIGINT REFERENCES users(id_user),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_doc_cur BIGINT REFERENCES doc_cur(id_doc_cur),
  doc_cur_name VARCHAR(50),
  doc_cur_part_name VARCHAR(50),
  vat {{MONEY}},
  org_name VARCHAR(255),
  address VARCHAR(255),
  inn VARCHAR(12),
  kpp VARCHAR(10),
  bank VARCHAR(255),
  acc1 VARCHAR(255),
  acc2 VARCHAR(255),
  bik VARCHAR(10),
  chif VARCHAR(255),
  buh VARCHAR(255),
  customer VARCHAR(255),
  payer VARCHAR(255)
);
CREATE INDEX ix_doc_account_date ON doc_account(doc_date);
CREATE INDEX ix_doc_account_business ON doc_account(id_business, doc_date);
CREATE INDEX ix_doc_account_oper ON doc_account(id_vesk_oper);

CREATE TABLE doc_account_ware (
  id_account_ware {{PK}},
  id_account BIGINT NOT NULL REFERENCES doc_account(id_account) ON DELETE CASCADE,
  ware_name VARCHAR(255) NOT NULL,
  mes_name VARCHAR(10),
  amount {{MONEY}},
  summ_ware {{MONEY}}
);
CREATE INDEX ix_doc_account_ware_doc ON doc_account_ware(id_account);

-- Kind 2: mutual offset act.
CREATE TABLE doc_act_cl (
  id_act_cl {{PK}},
  id_vesk_oper BIGINT REFERENCES vesk_oper(id_vesk_oper),
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_doc_org BIGINT REFERENCES doc_org(id_doc_org),
  doc_num VARCHAR(50),
  doc_date {{DATETIME}},
  doc_date_create {{DATETIME}} NOT NULL,
  id_user_creator BIGINT REFERENCES users(id_user),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_doc_cur BIGINT REFERENCES doc_cur(id_doc_cur),
  doc_cur_name VARCHAR(50),
  doc_cur_part_name VARCHAR(50),
  org_name1 VARCHAR(255),
  summ1 {{MONEY}},
  doc1 VARCHAR(1000),
  name1 VARCHAR(255),
  post1 VARCHAR(255),
  org_name2 VARCHAR(255),
  summ2 {{MONEY}},
  doc2 VARCHAR(1000),
  name2 VARCHAR(255),
  post2 VARCHAR(255),
  summ {{MONEY}}
);
CREATE INDEX ix_doc_act_cl_date ON doc_act_cl(doc_date);
CREATE INDEX ix_doc_act_cl_business ON doc_act_cl(id_business, doc_date);
CREATE INDEX ix_doc_act_cl_oper ON doc_act_cl(id_vesk_oper);

-- Kind 3: tax invoice.
CREATE TABLE doc_af (
  id_af {{PK}},
  id_vesk_oper BIGINT REFERENCES vesk_oper(id_vesk_oper),
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_doc_org BIGINT REFERENCES doc_org(id_doc_org),
  doc_num VARCHAR(50),
  doc_date {{DATETIME}},
  doc_date_create {{DATETIME}} NOT NULL,
  id_user_creator BIGINT REFERENCES users(id_user),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_doc_cur BIGINT REFERENCES doc_cur(id_doc_cur),
  doc_cur_name VARCHAR(50),
  doc_cur_part_name VARCHAR(50),
  vat {{MONEY}},
  org_name VARCHAR(255),
  address VARCHAR(255),
  inn VARCHAR(12),
  kpp VARCHAR(10),
  sender_name VARCHAR(255),
  sender_address2 VARCHAR(255),
  rc_name VARCHAR(255),
  rc_address2 VARCHAR(255),
  ext_doc_num VARCHAR(20),
  ext_doc_date {{DATETIME}},
  bayer_name VARCHAR(255),
  bayer_address VARCHAR(255),
  bayer_inn VARCHAR(12),
  bayer_kpp VARCHAR(10),
  pbul VARCHAR(255),
  chif VARCHAR(255),
  buh VARCHAR(255)
);
CREATE INDEX ix_doc_af_date ON doc_af(doc_date);
CREATE INDEX ix_doc_af_business ON doc_af(id_business, doc_date);
CREATE INDEX ix_doc_af_oper ON doc_af(id_vesk_oper);

CREATE TABLE doc_af_ware (
  id_af_ware {{PK}},
  id_af BIGINT NOT NULL REFERENCES doc_af(id_af) ON DELETE CASCADE,
  ware_name VARCHAR(255) NOT NULL,
  mes_name VARCHAR(255),
  amount {{MONEY}},
  country VARCHAR(255),
  gtd VARCHAR(255),
  summ_ware {{MONEY}}
);
CREATE INDEX ix_doc_af_ware_doc ON doc_af_ware(id_af);

-- Kind 4: act of work done.
CREATE TABLE doc_final_act (
  id_final_act {{PK}},
  id_vesk_oper BIGINT REFERENCES vesk_oper(id_vesk_oper),
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_doc_org BIGINT REFERENCES doc_org(id_doc_org),
  doc_num VARCHAR(50),
  doc_date {{DATETIME}},
  doc_date_create {{DATETIME}} NOT NULL,
  id_user_creator BIGINT REFERENCES users(id_user),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_doc_cur BIGINT REFERENCES doc_cur(id_doc_cur),
  doc_cur_name VARCHAR(50),
  doc_cur_part_name VARCHAR(50),
  vat {{MONEY}},
  org_name VARCHAR(255),
  address VARCHAR(255),
  customer VARCHAR(255),
  performer VARCHAR(255),
  cus_person VARCHAR(255)
);
CREATE INDEX ix_doc_final_act_date ON doc_final_act(doc_date);
CREATE INDEX ix_doc_final_act_business ON doc_final_act(id_business, doc_date);
CREATE INDEX ix_doc_final_act_oper ON doc_final_act(id_vesk_oper);

CREATE TABLE doc_final_act_ware (
  id_final_act_ware {{PK}},
  id_final_act BIGINT NOT NULL REFERENCES doc_final_act(id_final_act) ON DELETE CASCADE,
  ware_name VARCHAR(255) NOT NULL,
  mes_name VARCHAR(255),
  amount {{MONEY}},
  summ_ware {{MONEY}}
);
CREATE INDEX ix_doc_final_act_ware_doc ON doc_final_act_ware(id_final_act);

-- Kind 5: goods waybill.
CREATE TABLE doc_invoice (
  id_invoice {{PK}},
  id_vesk_oper BIGINT REFERENCES vesk_oper(id_vesk_oper),
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_doc_org BIGINT REFERENCES doc_org(id_doc_org),
  doc_num VARCHAR(50),
  doc_date {{DATETIME}},
  doc_date_create {{DATETIME}} NOT NULL,
  id_user_creator BIGINT REFERENCES users(id_user),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_doc_cur BIGINT REFERENCES doc_cur(id_doc_cur),
  doc_cur_name VARCHAR(50),
  doc_cur_part_name VARCHAR(50),
  vat {{MONEY}},
  org_name VARCHAR(255),
  address VARCHAR(255),
  bank VARCHAR(255),
  bik VARCHAR(10),
  acc VARCHAR(255),
  cor_acc VARCHAR(255),
  dept VARCHAR(255),
  okpo VARCHAR(20),
  okpo2 VARCHAR(20),
  okpo3 VARCHAR(20),
  okpo4 VARCHAR(20),
  okpd VARCHAR(20),
  cbl_num VARCHAR(20),
  cbl_date {{DATETIME}},
  rc_name VARCHAR(255),
  rc_address VARCHAR(255),
  rc_bank VARCHAR(255),
  rc_bik VARCHAR(12),
  rc_acc VARCHAR(255),
  rc_cor_acc VARCHAR(255),
  payer_name VARCHAR(255),
  payer_address VARCHAR(255),
  payer_bank VARCHAR(255),
  payer_bik VARCHAR(10),
  payer_acc VARCHAR(255),
  payer_cor_acc VARCHAR(255),
  base VARCHAR(255),
  base_num VARCHAR(20),
  base_date {{DATETIME}},
  ext_doc_count INTEGER,
  chif_post VARCHAR(20),
  chif_fio VARCHAR(20),
  buh VARCHAR(20),
  puter_post VARCHAR(20),
  puter_name VARCHAR(20),
  puter_date {{DATETIME}},
  war_num VARCHAR(20),
  war_date {{DATETIME}},
  war_owner VARCHAR(20),
  war_name VARCHAR(20),
  geter_post VARCHAR(20),
  geter_fio VARCHAR(20),
  rc_post VARCHAR(20),
  rc_fio VARCHAR(20),
  rc_date {{DATETIME}}
);
CREATE INDEX ix_doc_invoice_date ON doc_invoice(doc_date);
CREATE INDEX ix_doc_invoice_business ON doc_invoice(id_business, doc_date);
CREATE INDEX ix_doc_invoice_oper ON doc_invoice(id_vesk_oper);

CREATE TABLE doc_invoice_ware (
  id_invoice_ware {{PK}},
  id_invoice BIGINT NOT NULL REFERENCES doc_invoice(id_invoice) ON DELETE CASCADE,
  ware_name VARCHAR(255) NOT NULL,
  code VARCHAR(20),
  mes_name VARCHAR(255),
  mes_code VARCHAR(20),
  pack_type VARCHAR(50),
  amount_in_palace {{MONEY}},
  amount {{MONEY}},
  palace_count {{MONEY}},
  brutto {{MONEY}},
  summ_ware {{MONEY}}
);
CREATE INDEX ix_doc_invoice_ware_doc ON doc_invoice_ware(id_invoice);

-- Kind 6: cash receipt order.
CREATE TABLE doc_pay_in (
  id_pay_in {{PK}},
  id_vesk_oper BIGINT REFERENCES vesk_oper(id_vesk_oper),
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_doc_org BIGINT REFERENCES doc_org(id_doc_org),
  doc_num VARCHAR(50),
  doc_date {{DATETIME}},
  doc_date_create {{DATETIME}} NOT NULL,
  id_user_creator BIGINT REFERENCES users(id_user),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_doc_cur BIGINT REFERENCES doc_cur(id_doc_cur),
  doc_cur_name VARCHAR(50),
  doc_cur_part_name VARCHAR(50),
  vat {{MONEY}},
  org_name VARCHAR(255),
  okpo VARCHAR(20),
  summ {{MONEY}},
  base_pm VARCHAR(255),
  payer VARCHAR(255),
  buh VARCHAR(255),
  casser VARCHAR(255),
  ext_info VARCHAR(255)
);
CREATE INDEX ix_doc_pay_in_date ON doc_pay_in(doc_date);
CREATE INDEX ix_doc_pay_in_business ON doc_pay_in(id_business, doc_date);
CREATE INDEX ix_doc_pay_in_oper ON doc_pay_in(id_vesk_oper);

-- Kind 7: power of attorney.
CREATE TABLE doc_warrant (
  id_warrant {{PK}},
  id_vesk_oper BIGINT REFERENCES vesk_oper(id_vesk_oper),
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_doc_org BIGINT REFERENCES doc_org(id_doc_org),
  doc_num VARCHAR(50),
  doc_date {{DATETIME}},
  doc_date_create {{DATETIME}} NOT NULL,
  id_user_creator BIGINT REFERENCES users(id_user),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  vat {{MONEY}},
  date_to {{DATETIME}},
  org_name VARCHAR(255),
  address VARCHAR(255),
  inn VARCHAR(12),
  acc VARCHAR(255),
  bank VARCHAR(255),
  bik VARCHAR(10),
  cor_acc VARCHAR(255),
  okpo VARCHAR(20),
  org_name2 VARCHAR(255),
  address2 VARCHAR(255),
  inn2 VARCHAR(12),
  person VARCHAR(255),
  post VARCHAR(255),
  garb_num VARCHAR(20),
  garb_date {{DATETIME}},
  customer VARCHAR(255),
  fio VARCHAR(255),
  psp_ser VARCHAR(20),
  psp_num VARCHAR(20),
  psp_owner VARCHAR(255),
  psp_date {{DATETIME}},
  chif VARCHAR(255),
  buh VARCHAR(255)
);
CREATE INDEX ix_doc_warrant_date ON doc_warrant(doc_date);
CREATE INDEX ix_doc_warrant_business ON doc_warrant(id_business, doc_date);
CREATE INDEX ix_doc_warrant_oper ON doc_warrant(id_vesk_oper);

CREATE TABLE doc_warrant_ware (
  id_warrant_ware {{PK}},
  id_warrant BIGINT NOT NULL REFERENCES doc_warrant(id_warrant) ON DELETE CASCADE,
  ware_name VARCHAR(255) NOT NULL,
  mes_name VARCHAR(255),
  amount {{MONEY}},
  summ_ware {{MONEY}}
);
CREATE INDEX ix_doc_warrant_ware_doc ON doc_warrant_ware(id_warrant);

-- Kind 8: transport waybill.
CREATE TABLE doc_wbill (
  id_wbill {{PK}},
  id_vesk_oper BIGINT REFERENCES vesk_oper(id_vesk_oper),
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_doc_org BIGINT REFERENCES doc_org(id_doc_org),
  doc_num VARCHAR(50),
  doc_date {{DATETIME}},
  doc_date_create {{DATETIME}} NOT NULL,
  id_user_creator BIGINT REFERENCES users(id_user),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_doc_cur BIGINT REFERENCES doc_cur(id_doc_cur),
  doc_cur_name VARCHAR(50),
  doc_cur_part_name VARCHAR(50),
  vat {{MONEY}},
  org_name VARCHAR(255),
  address VARCHAR(255),
  bank VARCHAR(255),
  bik VARCHAR(12),
  acc VARCHAR(255),
  cor_acc VARCHAR(255),
  okpo VARCHAR(20),
  okpo2 VARCHAR(20),
  okpo3 VARCHAR(20),
  rc_name VARCHAR(255),
  rc_address VARCHAR(255),
  rc_bank VARCHAR(255),
  rc_bik VARCHAR(10),
  rc_acc VARCHAR(255),
  rc_cor_acc VARCHAR(255),
  payer_name VARCHAR(255),
  payer_address VARCHAR(255),
  payer_bank VARCHAR(255),
  payer_bik VARCHAR(10),
  payer_acc VARCHAR(255),
  payer_cor_acc VARCHAR(255),
  buh VARCHAR(255),
  checker_name VARCHAR(255),
  checker_post VARCHAR(255),
  puter_name VARCHAR(255),
  puter_post VARCHAR(255),
  geter_fio VARCHAR(255),
  geter_post VARCHAR(255)
);
CREATE INDEX ix_doc_wbill_date ON doc_wbill(doc_date);
CREATE INDEX ix_doc_wbill_business ON doc_wbill(id_business, doc_date);
CREATE INDEX ix_doc_wbill_oper ON doc_wbill(id_vesk_oper);

CREATE TABLE doc_wbill_ware (
  id_wbill_ware {{PK}},
  id_wbill BIGINT NOT NULL REFERENCES doc_wbill(id_wbill) ON DELETE CASCADE,
  ware_name VARCHAR(255) NOT NULL,
  mes_name VARCHAR(255),
  amount {{MONEY}},
  pack_type VARCHAR(50),
  palace_count {{MONEY}},
  brutto {{MONEY}},
  code VARCHAR(50),
  prc_num VARCHAR(50),
  card_num VARCHAR(50),
  articul VARCHAR(50),
  summ_ware {{MONEY}}
);
CREATE INDEX ix_doc_wbill_ware_doc ON doc_wbill_ware(id_wbill);

-- Kind 9: warehouse request.
CREATE TABLE doc_wh_ord (
  id_wh_ord {{PK}},
  id_vesk_oper BIGINT REFERENCES vesk_oper(id_vesk_oper),
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_doc_org BIGINT REFERENCES doc_org(id_doc_org),
  doc_num VARCHAR(50),
  doc_date {{DATETIME}},
  doc_date_create {{DATETIME}} NOT NULL,
  id_user_creator BIGINT REFERENCES users(id_user),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_doc_cur BIGINT REFERENCES doc_cur(id_doc_cur),
  payer VARCHAR(255),
  expeditor VARCHAR(255),
  op_comment VARCHAR(1000),
  total_amount_pack INTEGER,
  total_amount_box INTEGER
);
CREATE INDEX ix_doc_wh_ord_date ON doc_wh_ord(doc_date);
CREATE INDEX ix_doc_wh_ord_business ON doc_wh_ord(id_business, doc_date);
CREATE INDEX ix_doc_wh_ord_oper ON doc_wh_ord(id_vesk_oper);

CREATE TABLE doc_wh_ord_ware (
  id_wh_ord_ware {{PK}},
  id_wh_ord BIGINT NOT NULL REFERENCES doc_wh_ord(id_wh_ord) ON DELETE CASCADE,
  ware_name VARCHAR(255) NOT NULL,
  mes_name VARCHAR(255),
  amount {{MONEY}}
);
CREATE INDEX ix_doc_wh_ord_ware_doc ON doc_wh_ord_ware(id_wh_ord);
