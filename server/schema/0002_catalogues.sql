-- Catalogues of a business: accounts, warehouses, manufacturing units, contractors and
-- representatives, each with its groups. Objects that came from another installation keep
-- the id they had there in id_main (NULL for objects created here).

-- Account groups form a tree per business; a group cannot be its own ancestor (checked by
-- the service that moves it).
CREATE TABLE acc_group (
  id_acc_group {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_parent BIGINT REFERENCES acc_group(id_acc_group),
  name VARCHAR(255) NOT NULL,
  show_in_root {{BOOL}} NOT NULL DEFAULT 0
);
CREATE INDEX ix_acc_group_business ON acc_group(id_business, id_parent);

CREATE TABLE warehouse_group (
  id_warehouse_group {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  name VARCHAR(255) NOT NULL,
  show_in_root {{BOOL}} NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_warehouse_group_name ON warehouse_group(id_business, name);

CREATE TABLE manufact_group (
  id_manufact_group {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  name VARCHAR(255) NOT NULL,
  show_in_root {{BOOL}} NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_manufact_group_name ON manufact_group(id_business, name);

CREATE TABLE repr_group (
  id_repr_group {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  name VARCHAR(255) NOT NULL
);
CREATE UNIQUE INDEX ux_repr_group_name ON repr_group(id_business, name);

CREATE TABLE ca_group (
  id_ca_group {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  name VARCHAR(255) NOT NULL,
  show_in_root {{BOOL}} NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_ca_group_name ON ca_group(id_business, name);

CREATE TABLE account (
  id_acc {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  name VARCHAR(50) NOT NULL,
  id_acc_group BIGINT REFERENCES acc_group(id_acc_group),
  id_cur BIGINT REFERENCES currency(id_cur),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_main BIGINT
);
CREATE INDEX ix_account_business ON account(id_business, id_acc_group);

CREATE TABLE warehouse (
  id_warehouse {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  name VARCHAR(50) NOT NULL,
  id_warehouse_group BIGINT REFERENCES warehouse_group(id_warehouse_group),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_main BIGINT
);
CREATE INDEX ix_warehouse_business ON warehouse(id_business, id_warehouse_group);

CREATE TABLE manufact (
  id_manufact {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  name VARCHAR(50) NOT NULL,
  id_manufact_group BIGINT REFERENCES manufact_group(id_manufact_group),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_main BIGINT
);
CREATE INDEX ix_manufact_business ON manufact(id_business, id_manufact_group);

CREATE TABLE contragent (
  id_contragent {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  name VARCHAR(50) NOT NULL,
  id_ca_group BIGINT REFERENCES ca_group(id_ca_group),
  is_own {{BOOL}} NOT NULL DEFAULT 0,
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  id_cur BIGINT REFERENCES currency(id_cur),
  addr VARCHAR(2000),
  descr VARCHAR(2000),
  show_in_root {{BOOL}} NOT NULL DEFAULT 0,
  id_main BIGINT
);
CREATE INDEX ix_contragent_business ON contragent(id_business, id_ca_group);
CREATE UNIQUE INDEX ux_contragent_name ON contragent(id_business, name);

CREATE TABLE ca_contact (
  id_contact {{PK}},
  id_contragent BIGINT NOT NULL REFERENCES contragent(id_contragent) ON DELETE CASCADE,
  fio VARCHAR(255) NOT NULL,
  post VARCHAR(50),
  phone VARCHAR(50),
  email VARCHAR(50)
);
CREATE INDEX ix_ca_contact_contragent ON ca_contact(id_contragent);

-- comment_type: 0 undefined, 1 positive, -1 negative.
CREATE TABLE ca_comment (
  id_comment {{PK}},
  id_contragent BIGINT NOT NULL REFERENCES contragent(id_contragent) ON DELETE CASCADE,
  comment VARCHAR(255) NOT NULL,
  comment_type SMALLINT NOT NULL DEFAULT 0 CHECK (comment_type IN (-1, 0, 1)),
  date_create {{DATETIME}} NOT NULL,
  id_user BIGINT REFERENCES users(id_user)
);
CREATE INDEX ix_ca_comment_contragent ON ca_comment(id_contragent);

-- A representative always belongs to a business; with a contractor it is the contractor's
-- business. Legal persons carry name, natural persons the three name parts.
CREATE TABLE repr (
  id_repr {{PK}},
  id_business BIGINT NOT NULL REFERENCES business(id_business),
  id_contragent BIGINT REFERENCES contragent(id_contragent),
  id_repr_group BIGINT REFERENCES repr_group(id_repr_group),
  is_jur {{BOOL}} NOT NULL DEFAULT 1,
  name VARCHAR(255),
  first_name VARCHAR(30),
  middle_name VARCHAR(30),
  last_name VARCHAR(30),
  id_cur BIGINT REFERENCES currency(id_cur),
  disabled {{BOOL}} NOT NULL DEFAULT 0,
  addr VARCHAR(2000),
  descr VARCHAR(2000),
  need_send {{BOOL}} NOT NULL DEFAULT 1,
  bik VARCHAR(255),
  bank VARCHAR(255),
  acc_name VARCHAR(255),
  cor_acc_name VARCHAR(255),
  okpo VARCHAR(50),
  inn VARCHAR(50),
  kpp VARCHAR(50),
  id_main BIGINT
);
CREATE INDEX ix_repr_business ON repr(id_business, id_repr_group);
CREATE INDEX ix_repr_contragent ON repr(id_contragent);

CREATE TABLE repr_contact (
  id_contact {{PK}},
  id_repr BIGINT NOT NULL REFERENCES repr(id_repr) ON DELETE CASCADE,
  fio VARCHAR(255) NOT NULL,
  post VARCHAR(50),
  phone VARCHAR(50),
  email VARCHAR(50)
);
CREATE INDEX ix_repr_contact_repr ON repr_contact(id_repr);

CREATE TABLE repr_comment (
  id_comment {{PK}},
  id_repr BIGINT NOT NULL REFERENCES repr(id_repr) ON DELETE CASCADE,
  comment VARCHAR(255) NOT NULL,
  comment_type SMALLINT NOT NULL DEFAULT 0 CHECK (comment_type IN (-1, 0, 1)),
  date_create {{DATETIME}} NOT NULL,
  id_user BIGINT REFERENCES users(id_user)
);
CREATE INDEX ix_repr_comment_repr ON repr_comment(id_repr);

-- A user flagged is_ppp sees only the account and contractor groups listed here, and may
-- create objects only inside them. Other users are not limited by these tables.
CREATE TABLE ppp_acc_group (
  id_user BIGINT NOT NULL REFERENCES users(id_user) ON DELETE CASCADE,
  id_acc_group BIGINT NOT NULL REFERENCES acc_group(id_acc_group) ON DELETE CASCADE,
  PRIMARY KEY (id_user, id_acc_group)
);

CREATE TABLE ppp_ca_group (
  id_user BIGINT NOT NULL REFERENCES users(id_user) ON DELETE CASCADE,
  id_ca_group BIGINT NOT NULL REFERENCES ca_group(id_ca_group) ON DELETE CASCADE,
  PRIMARY KEY (id_user, id_ca_group)
);
