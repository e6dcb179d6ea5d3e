-- Document VAT rates stay within 0..99.99 percent: a rate of -100 would divide by zero when
-- the lines are worked out, and no tax is 100 percent or more. Rows stored before are left
-- as they are (NOT VALID); every new or changed row is checked.
ALTER TABLE doc_account ADD CONSTRAINT doc_account_vat_range CHECK (vat IS NULL OR (vat >= 0 AND vat <= {{M:99.99}})) NOT VALID;
ALTER TABLE doc_af ADD CONSTRAINT doc_af_vat_range CHECK (vat IS NULL OR (vat >= 0 AND vat <= {{M:99.99}})) NOT VALID;
ALTER TABLE doc_final_act ADD CONSTRAINT doc_final_act_vat_range CHECK (vat IS NULL OR (vat >= 0 AND vat <= {{M:99.99}})) NOT VALID;
ALTER TABLE doc_invoice ADD CONSTRAINT doc_invoice_vat_range CHECK (vat IS NULL OR (vat >= 0 AND vat <= {{M:99.99}})) NOT VALID;
ALTER TABLE doc_pay_in ADD CONSTRAINT doc_pay_in_vat_range CHECK (vat IS NULL OR (vat >= 0 AND vat <= {{M:99.99}})) NOT VALID;
ALTER TABLE doc_warrant ADD CONSTRAINT doc_warrant_vat_range CHECK (vat IS NULL OR (vat >= 0 AND vat <= {{M:99.99}})) NOT VALID;
ALTER TABLE doc_wbill ADD CONSTRAINT doc_wbill_vat_range CHECK (vat IS NULL OR (vat >= 0 AND vat <= {{M:99.99}})) NOT VALID;
