-- Users, rights, currencies, businesses and measures: what every other part refers to.

CREATE TABLE users (
    id_user {{PK}},
    login VARCHAR(50) UNIQUE NOT NULL,
    fio VARCHAR(100),
    password_hash TEXT,
    is_ppp {{BOOL}} DEFAULT 0,
    disabled {{BOOL}} DEFAULT 0
);

CREATE TABLE rights_func (
    uid INTEGER PRIMARY KEY,
    name VARCHAR(100) NOT NULL
);

CREATE TABLE currency (
    id_cur {{PK}},
    name VARCHAR(50),
    short_name VARCHAR(10),
    code VARCHAR(3),
    num_code VARCHAR(3),
    is_base {{BOOL}} DEFAULT 0,
    fast_access {{BOOL}} DEFAULT 1,
    av_for_pay {{BOOL}} DEFAULT 1
);

-- The rate of one unit of a currency in the base currency from rate_date on.
CREATE TABLE currency_rate (
    id {{PK}},
    id_cur BIGINT NOT NULL REFERENCES currency,
    rate_date {{DATETIME}} NOT NULL,
    rate {{MONEY}} NOT NULL
);

CREATE INDEX currency_rate_cur_date ON currency_rate (id_cur, rate_date);

CREATE TABLE business (
    id_business {{PK}},
    name VARCHAR(50) UNIQUE NOT NULL,
    num VARCHAR(20),
    id_cur BIGINT REFERENCES currency
);

-- A grant with a NULL business holds for every business.
CREATE TABLE user_rights (
    id {{PK}},
    id_user BIGINT NOT NULL REFERENCES users,
    uid INTEGER NOT NULL REFERENCES rights_func,
    id_business BIGINT NULL REFERENCES business
);

CREATE INDEX user_rights_user ON user_rights (id_user, uid);

CREATE TABLE measure (
    id_measure {{PK}},
    name VARCHAR(50),
    short_name VARCHAR(10)
);

-- The rights the workstation and the server check. Reference data, not demo data:
-- every database needs the names for its refusals.
INSERT INTO rights_func (uid, name) VALUES
    (1, 'Складские операции'),
    (2, 'Финансовые операции'),
    (3, 'Контрагенты и представители'),
    (4, 'Взаимозачеты'),
    (6, 'Складские отчеты'),
    (7, 'Архив операций'),
    (10, 'Справочники'),
    (24, 'Дополнительные значения'),
    (26, 'Документы'),
    (1000, 'Предварительная калькуляция'),
    (1001, 'Калькуляция заказов'),
    (2010, 'Состояние склада');
