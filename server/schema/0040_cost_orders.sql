-- Orders belong to the business of the cost module: the server reads an order's business
-- from its row when it decides who may see and change it.
ALTER TABLE inv_project ADD COLUMN id_business BIGINT REFERENCES business(id_business);
CREATE INDEX ix_inv_project_business ON inv_project(id_business);

-- Actual costs are looked up by the order number, so two live orders never share one.
CREATE UNIQUE INDEX ux_inv_project_live_num ON inv_project(prj_num) WHERE disabled = 0;
