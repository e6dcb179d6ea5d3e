// Applies every migration and the demo data set to a fresh database of each engine (SQLite
// always, PostgreSQL when VESK_TEST_PG_URL names a server) and checks what the services rely
// on: the constraints hold and refuse bad rows, the stock balances are exactly what the
// operations moved, and every demo business has objects of every kind.

#include "Database.h"
#include "DatabaseUrl.h"
#include "Decimal.h"
#include "DemoLoader.h"
#include "Migrator.h"
#include "VeskError.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <memory>

// Lets a failing comparison of text lists print the rows instead of bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << text.toStdString();
}
// gtest finds these overloads by argument-dependent lookup in Qt's namespace; a list prints in
// brackets with " | " between its items.
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << "[" << list.join(QStringLiteral(" | ")).toStdString() << "]";
}
QT_END_NAMESPACE

using vesk::Decimal;
using vesk::FieldType;
using vesk::VeskError;
using vesk::server::Database;
using vesk::server::DatabaseUrl;
using vesk::server::DemoLoader;
using vesk::server::Migrator;

namespace {

enum class Engine { Sqlite, Postgres };

// The names become parts of the test names, so they must stay valid identifiers.
std::string engineName(Engine engine)
{
    return engine == Engine::Sqlite ? "Sqlite" : "Postgres";
}

// Lets gtest print the engine parameter by name.
void PrintTo(Engine engine, std::ostream *out)
{
    *out << engineName(engine);
}

// A freshly migrated database holding the demo data set. On PostgreSQL it lives in a
// database of its own, created on the server the test is given and dropped afterwards.
class DemoDatabase
{
public:
    // For SQLite, the file lies in a temporary folder that lives as long as this object. For
    // PostgreSQL, an admin connection to the given server creates a database named after the
    // process id and the current milliseconds, so two runs at once do not collide; the working
    // connection then uses the same URL with only the database replaced.
    explicit DemoDatabase(Engine engine)
    {
        if (engine == Engine::Sqlite) {
            if (!m_dir.isValid())
                throw VeskError(QStringLiteral("Нет временной папки для базы"));
            m_db = std::make_unique<Database>(
                DatabaseUrl::parse(QStringLiteral("sqlite:") + m_dir.filePath("demo.db")));
        } else {
            const DatabaseUrl serverUrl =
                DatabaseUrl::parse(qEnvironmentVariable("VESK_TEST_PG_URL"));
            m_admin = std::make_unique<Database>(serverUrl);
            m_pgName = QStringLiteral("vesk_schema_%1_%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QDateTime::currentMSecsSinceEpoch());
            m_admin->exec(QStringLiteral("CREATE DATABASE ") + m_pgName);
            DatabaseUrl url = serverUrl;
            url.database = m_pgName;
            m_db = std::make_unique<Database>(url);
        }
    }

    // Separate from the constructor so that a failing script still drops the database.
    void load()
    {
        // The migrator returns the scripts it applied, which one test compares with the resource
        // files.
        m_applied = Migrator(*m_db).migrate();
        DemoLoader(*m_db).load(QStringLiteral("demo-password"));
    }

    ~DemoDatabase()
    {
        // The connection to the test database is closed first, since PostgreSQL does not drop a
        // database that still has open connections.
        m_db.reset();
        // Only the PostgreSQL case has an admin connection, so the SQLite database is left for
        // QTemporaryDir to remove.
        if (m_admin) {
            try {
                m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_pgName);
            } catch (const VeskError &) {
                // A leftover database of a test run harms nothing; the run's result stands.
            }
        }
    }

    Database &db() { return *m_db; }
    const QStringList &applied() const { return m_applied; }

private:
    // m_dir is declared first, so it is destroyed last, after the connection to the SQLite file
    // inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_admin;
    QString m_pgName;
    std::unique_ptr<Database> m_db;
    QStringList m_applied;
};

// One demo database per engine for the whole run: loading it (password hashing included)
// is the slow part, and no test changes it for good.
std::map<Engine, std::unique_ptr<DemoDatabase>> &demoDatabases()
{
    // The map is filled on first use by openDemo and emptied in QtEnvironment::TearDown while
    // QCoreApplication still exists.
    static std::map<Engine, std::unique_ptr<DemoDatabase>> databases;
    return databases;
}

class QtEnvironment : public ::testing::Environment
{
public:
    // One QCoreApplication serves the whole run. argc and argv are static because QCoreApplication
    // keeps references to them for as long as it lives.
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "schema-demo-test";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
        vesk::server::initServerResources();
    }
    void TearDown() override
    {
        // The databases are destroyed, and the PostgreSQL one dropped, before the application
        // object goes away.
        demoDatabases().clear();
        m_app.reset();
    }

private:
    std::unique_ptr<QCoreApplication> m_app;
};

// gtest owns the environment once it is added; the pointer exists only so that the registration
// runs during static initialization.
[[maybe_unused]] const auto *const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A null cell prints as 0, so a missing sum and a zero sum print alike on both engines.
QString money(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("0") : value.value<Decimal>().toString();
}

// Each row becomes one line with its cells separated by spaces; Decimal cells go through money()
// so that both engines print them the same way.
QStringList toStrings(const QList<QVariantList> &rows)
{
    QStringList lines;
    for (const QVariantList &row : rows) {
        QStringList cells;
        for (const QVariant &cell : row)
            cells.append(cell.metaType().id() == qMetaTypeId<Decimal>() ? money(cell)
                                                                         : cell.toString());
        lines.append(cells.join(QLatin1Char(' ')));
    }
    return lines;
}

// Base for the tests that need the demo database of one engine.
template<typename Param>
class DemoDatabaseTest : public ::testing::TestWithParam<Param>
{
protected:
    // GTEST_SKIP returns only from this helper, but gtest still skips the test body because it
    // checks the skipped state after SetUp.
    void openDemo(Engine engine)
    {
        if (engine == Engine::Postgres && qEnvironmentVariableIsEmpty("VESK_TEST_PG_URL"))
            GTEST_SKIP() << "VESK_TEST_PG_URL is not set";
        // If load() throws, demo is destroyed (which drops its PostgreSQL database) and the slot
        // stays empty, so the next test of that engine tries again.
        auto &slot = demoDatabases()[engine];
        if (!slot) {
            auto demo = std::make_unique<DemoDatabase>(engine);
            demo->load();
            slot = std::move(demo);
        }
        m_demo = slot.get();
    }
    Database &db() { return m_demo->db(); }
    DemoDatabase *m_demo = nullptr; // not owned
};

// ---------------------------------------------------------------------------------------

class SchemaTest : public DemoDatabaseTest<Engine>
{
protected:
    void SetUp() override { openDemo(GetParam()); }
};

TEST_P(SchemaTest, EveryFileOfTheSourceTreeIsEmbeddedAndApplied)
{
    // If VESK_SOURCE_DIR is unset, the directory is empty and the assertion below stops the test.
    const QDir source(qEnvironmentVariable("VESK_SOURCE_DIR"));
    ASSERT_TRUE(source.exists(QStringLiteral("server/schema"))) << "VESK_SOURCE_DIR is not set";
    // The file names are compared sorted by name, both on disk and in each resource folder, so a
    // script that was added to only one side shows up.
    for (const auto &[folder, resource] : {std::pair{"server/schema", ":/schema"},
                                           std::pair{"server/demo", ":/demo"}}) {
        const QStringList onDisk = QDir(source.filePath(QString::fromLatin1(folder)))
                                       .entryList({QStringLiteral("*.sql")}, QDir::Files,
                                                  QDir::Name);
        const QStringList embedded = QDir(QString::fromLatin1(resource))
                                         .entryList({QStringLiteral("*.sql")}, QDir::Files,
                                                    QDir::Name);
        EXPECT_EQ(embedded, onDisk) << folder << " and its resource file differ";
    }
    // The migrator's list must equal the engine's resource scripts in name order; a second run
    // must then apply nothing.
    QStringList migrations = QDir(QStringLiteral(":/schema"))
                                 .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    // A script written for one engine only ("*.sqlite.sql", "*.pg.sql") runs on that engine.
    const QString otherEngine =
        db().dialect().isSqlite() ? QStringLiteral(".pg.sql") : QStringLiteral(".sqlite.sql");
    migrations.removeIf([&](const QString &name) { return name.endsWith(otherEngine); });
    EXPECT_EQ(m_demo->applied(), migrations);
    EXPECT_TRUE(Migrator(db()).migrate().isEmpty()) << "a second run applied something again";
}

TEST_P(SchemaTest, ForeignKeysHold)
{
    // SQLite lists every row that breaks a foreign key; PostgreSQL lists every foreign key
    // constraint it has not validated.
    if (db().dialect().isSqlite()) {
        const QList<QVariantList> violations = db().rows(QStringLiteral("PRAGMA foreign_key_check"), {},
                                          {FieldType::String, FieldType::Integer,
                                           FieldType::String, FieldType::Integer});
        EXPECT_EQ(toStrings(violations), QStringList());
    } else {
        const QList<QVariantList> unchecked = db().rows(
            QStringLiteral("SELECT conname FROM pg_constraint "
                           "WHERE contype = 'f' AND NOT convalidated"),
            {}, {FieldType::String});
        EXPECT_EQ(toStrings(unchecked), QStringList());
    }
}

// Stock per goods item and warehouse, as the operations moved it: incoming and outgoing
// warehouse operations on both warehouses they touch, reservations, and the shipments that
// derive from a reservation. Deleted operations move nothing.
const char *const movementsSql = R"(
SELECT id_goods, id_warehouse, SUM(amount), SUM(rez), SUM(sent) FROM (
  SELECT w.id_goods, o.id_warehouse,
         CASE WHEN o.oper_type_in = 1 THEN w.amount_base ELSE -w.amount_base END AS amount,
         0 AS rez, 0 AS sent
    FROM vesk_oper_ware w JOIN vesk_oper o ON o.id_vesk_oper = w.id_vesk_oper
   WHERE o.deleted = 0 AND o.oper_vid = 1 AND o.id_warehouse IS NOT NULL
  UNION ALL
  SELECT w.id_goods, o.id_warehouse_ext,
         CASE WHEN o.oper_type_in = 1 THEN -w.amount_base ELSE w.amount_base END, 0, 0
    FROM vesk_oper_ware w JOIN vesk_oper o ON o.id_vesk_oper = w.id_vesk_oper
   WHERE o.deleted = 0 AND o.oper_vid = 1 AND o.id_warehouse_ext IS NOT NULL
  UNION ALL
  SELECT w.id_goods, o.id_warehouse, 0, w.amount_base, 0
    FROM vesk_oper_ware w JOIN vesk_oper o ON o.id_vesk_oper = w.id_vesk_oper
   WHERE o.deleted = 0 AND o.oper_vid = 201
  UNION ALL
  SELECT w.id_goods, o.id_warehouse, 0, 0, w.amount_base
    FROM vesk_oper_ware w JOIN vesk_oper o ON o.id_vesk_oper = w.id_vesk_oper
    JOIN vesk_oper r ON r.id_vesk_oper = o.id_vesk_oper_ext AND r.oper_vid = 201
   WHERE o.deleted = 0 AND o.oper_vid = 1
) m
GROUP BY id_goods, id_warehouse
ORDER BY id_goods, id_warehouse)";

TEST_P(SchemaTest, BalancesEqualWhatTheOperationsMovedPerGoods)
{
    const QList<FieldType> types{FieldType::Integer, FieldType::Integer, FieldType::Decimal,
                                 FieldType::Decimal, FieldType::Decimal};
    // Both queries sort by goods and warehouse, so the lists line up row by row, and a balance row
    // with no movement shows up as extra.
    const QStringList moved = toStrings(db().rows(QString::fromUtf8(movementsSql), {}, types));
    const QStringList balances = toStrings(db().rows(
        QStringLiteral("SELECT id_goods, id_warehouse, total_amount, amount_rez, amount_send "
                       "FROM stock_balance ORDER BY id_goods, id_warehouse"),
        {}, types));
    // Without this check, two empty lists would pass the comparison.
    EXPECT_FALSE(balances.isEmpty());
    EXPECT_EQ(balances, moved) << "goods warehouse amount reserved shipped";
}

struct KindCount
{
    const char *kind;
    const char *countSql; // one '?' for the business
    // Most kinds need one object; "several warehouses holding stock" sets 2.
    int minimum = 1;
};

const KindCount kindCounts[] = {
    {"account groups", "SELECT COUNT(*) FROM acc_group WHERE id_business = ?"},
    {"accounts", "SELECT COUNT(*) FROM account WHERE id_business = ?"},
    {"warehouse groups", "SELECT COUNT(*) FROM warehouse_group WHERE id_business = ?"},
    {"warehouses", "SELECT COUNT(*) FROM warehouse WHERE id_business = ?"},
    {"manufacturing unit groups", "SELECT COUNT(*) FROM manufact_group WHERE id_business = ?"},
    {"manufacturing units", "SELECT COUNT(*) FROM manufact WHERE id_business = ?"},
    {"contractor groups", "SELECT COUNT(*) FROM ca_group WHERE id_business = ?"},
    {"contractors in a group",
     "SELECT COUNT(*) FROM contragent WHERE id_business = ? AND id_ca_group IS NOT NULL"},
    {"contractor contacts",
     "SELECT COUNT(*) FROM ca_contact c JOIN contragent a ON a.id_contragent = c.id_contragent "
     "WHERE a.id_business = ?"},
    {"contractor comments",
     "SELECT COUNT(*) FROM ca_comment c JOIN contragent a ON a.id_contragent = c.id_contragent "
     "WHERE a.id_business = ?"},
    {"representative groups", "SELECT COUNT(*) FROM repr_group WHERE id_business = ?"},
    {"representatives of a contractor",
     "SELECT COUNT(*) FROM repr WHERE id_business = ? AND id_contragent IS NOT NULL"},
    {"representatives without a contractor",
     "SELECT COUNT(*) FROM repr WHERE id_business = ? AND id_contragent IS NULL"},
    {"sub-categories of goods",
     "SELECT COUNT(*) FROM ctg_goods WHERE id_business = ? AND id_base_ctg_goods IS NOT NULL"},
    {"goods", "SELECT COUNT(*) FROM goods WHERE id_business = ?"},
    {"goods with a second measure",
     "SELECT COUNT(DISTINCT m.id_goods) FROM goods_measure m "
     "JOIN goods g ON g.id_goods = m.id_goods WHERE g.id_business = ?"},
    {"several warehouses holding stock",
     "SELECT COUNT(DISTINCT b.id_warehouse) FROM stock_balance b "
     "JOIN warehouse w ON w.id_warehouse = b.id_warehouse "
     "WHERE w.id_business = ? AND b.total_amount > 0", 2},
    {"reserved stock",
     "SELECT COUNT(*) FROM stock_balance b JOIN warehouse w ON w.id_warehouse = b.id_warehouse "
     "WHERE w.id_business = ? AND b.amount_rez > 0"},
};

TEST_P(SchemaTest, EveryDemoBusinessHasObjectsOfEveryKind)
{
    QStringList missing;
    // Every missing kind of both businesses is collected, so a single failure lists all of them.
    for (const qint64 business : {1, 2}) {
        for (const KindCount &row : kindCounts) {
            if (db().scalar(QString::fromUtf8(row.countSql), {business}).toLongLong()
                < row.minimum)
                missing.append(QStringLiteral("business %1: %2").arg(business).arg(row.kind));
        }
    }
    EXPECT_EQ(missing, QStringList());
}

// Each engine becomes one instance, named by engineName().
INSTANTIATE_TEST_SUITE_P(Engines, SchemaTest,
                         ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto &info) { return engineName(info.param); });

// ---------------------------------------------------------------------------------------
// Rules of the data that the services keep and the demo data must show: each query lists
// the rows that break its rule.

struct DataRule
{
    const char *name;
    const char *offendersSql;
};

// Each query selects the id of each row that breaks its rule, so an empty result means the rule
// holds.
const DataRule dataRules[] = {
    {"GoodsOnlyInLeafCategories",
     "SELECT g.id_goods FROM goods g WHERE EXISTS "
     "(SELECT 1 FROM ctg_goods c WHERE c.id_base_ctg_goods = g.id_ctg_goods)"},
    {"GoodsInACategoryOfTheirBusiness",
     "SELECT g.id_goods FROM goods g JOIN ctg_goods c ON c.id_ctg_goods = g.id_ctg_goods "
     "WHERE c.id_business <> g.id_business"},
    {"SubCategoriesInTheirParentsBusiness",
     "SELECT c.id_ctg_goods FROM ctg_goods c JOIN ctg_goods p "
     "ON p.id_ctg_goods = c.id_base_ctg_goods WHERE p.id_business <> c.id_business"},
    {"ObjectsInGroupsOfTheirBusiness",
     "SELECT a.id_acc FROM account a JOIN acc_group g ON g.id_acc_group = a.id_acc_group "
     "WHERE g.id_business <> a.id_business UNION ALL "
     "SELECT w.id_warehouse FROM warehouse w JOIN warehouse_group g "
     "ON g.id_warehouse_group = w.id_warehouse_group WHERE g.id_business <> w.id_business "
     "UNION ALL SELECT m.id_manufact FROM manufact m JOIN manufact_group g "
     "ON g.id_manufact_group = m.id_manufact_group WHERE g.id_business <> m.id_business "
     "UNION ALL SELECT c.id_contragent FROM contragent c JOIN ca_group g "
     "ON g.id_ca_group = c.id_ca_group WHERE g.id_business <> c.id_business "
     "UNION ALL SELECT r.id_repr FROM repr r JOIN repr_group g "
     "ON g.id_repr_group = r.id_repr_group WHERE g.id_business <> r.id_business"},
    {"AccountGroupsUnderAParentOfTheirBusiness",
     "SELECT g.id_acc_group FROM acc_group g JOIN acc_group p ON p.id_acc_group = g.id_parent "
     "WHERE p.id_business <> g.id_business"},
    {"RepresentativesInTheirContractorsBusiness",
     "SELECT r.id_repr FROM repr r JOIN contragent c ON c.id_contragent = r.id_contragent "
     "WHERE c.id_business <> r.id_business"},
    {"OperationObjectsOfTheOperationsBusiness",
     "SELECT o.id_vesk_oper FROM vesk_oper o "
     "LEFT JOIN warehouse w ON w.id_warehouse = o.id_warehouse "
     "LEFT JOIN warehouse we ON we.id_warehouse = o.id_warehouse_ext "
     "LEFT JOIN account a ON a.id_acc = o.id_acc "
     "LEFT JOIN repr r ON r.id_repr = o.id_repr "
     "LEFT JOIN manufact me ON me.id_manufact = o.id_manufact_ext "
     "WHERE w.id_business <> o.id_business OR we.id_business <> o.id_business "
     "OR a.id_business <> o.id_business OR r.id_business <> o.id_business "
     "OR me.id_business <> o.id_business"},
    {"GoodsLinesInAMeasureOfTheirGoods",
     "SELECT l.id_vesk_oper_ware FROM vesk_oper_ware l JOIN goods g ON g.id_goods = l.id_goods "
     "WHERE l.id_measure <> g.id_measure AND NOT EXISTS (SELECT 1 FROM goods_measure m "
     "WHERE m.id_goods = l.id_goods AND m.id_measure = l.id_measure "
     "AND m.koef = l.real_koef)"},
    {"ReservationsLeaveAWarehouse",
     "SELECT id_vesk_oper FROM vesk_oper WHERE oper_vid = 201 "
     "AND (id_warehouse IS NULL OR oper_type_in = 1 OR id_warehouse_ext IS NOT NULL)"},
    {"GoodsLinesOnlyInWarehouseOperations",
     "SELECT l.id_vesk_oper_ware FROM vesk_oper_ware l "
     "JOIN vesk_oper o ON o.id_vesk_oper = l.id_vesk_oper WHERE o.oper_vid NOT IN (1, 101, 201)"},
    {"PppLimitsWithinTheUsersBusinesses",
     "SELECT p.id_ca_group FROM ppp_ca_group p JOIN ca_group g ON g.id_ca_group = p.id_ca_group "
     "WHERE NOT EXISTS (SELECT 1 FROM user_rights r WHERE r.id_user = p.id_user "
     "AND (r.id_business IS NULL OR r.id_business = g.id_business)) UNION ALL "
     "SELECT p.id_acc_group FROM ppp_acc_group p "
     "JOIN acc_group g ON g.id_acc_group = p.id_acc_group "
     "WHERE NOT EXISTS (SELECT 1 FROM user_rights r WHERE r.id_user = p.id_user "
     "AND (r.id_business IS NULL OR r.id_business = g.id_business))"},
};

// Lets gtest print the rule parameter by name.
void PrintTo(const DataRule &rule, std::ostream *out)
{
    *out << rule.name;
}

class DataRuleTest : public DemoDatabaseTest<std::tuple<Engine, DataRule>>
{
protected:
    void SetUp() override { openDemo(std::get<0>(GetParam())); }
};

TEST_P(DataRuleTest, HoldsForTheDemoData)
{
    const DataRule &rule = std::get<1>(GetParam());
    // Each query selects a single column, and it is read as an integer id.
    const QList<QVariantList> offenders = db().rows(QString::fromUtf8(rule.offendersSql), {},
                                     {FieldType::Integer});
    EXPECT_EQ(toStrings(offenders), QStringList()) << rule.name;
}

// Every engine is paired with every rule, and each pair is named Engine_Rule.
INSTANTIATE_TEST_SUITE_P(Rules, DataRuleTest,
                         ::testing::Combine(::testing::Values(Engine::Sqlite, Engine::Postgres),
                                            ::testing::ValuesIn(dataRules)),
                         [](const auto &info) {
                             return engineName(std::get<0>(info.param)) + "_"
                                    + std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------------------
// Rows the schema itself must refuse, each beside a corrected twin that it accepts (so a
// refusal is known to come from the rule, not from a mistake in the statement).

struct RefusedRow
{
    // The name of the case, which also becomes part of its test name.
    const char *name;
    const char *refusedSql;
    const char *acceptedSql;
};

// The {{...}} parts are rewritten by the engine's dialect in tryInsert before the statement runs.
// A twin need not be an insert: the production section case updates an existing row instead.
const RefusedRow refusedRows[] = {
    {"AccountOfAMissingBusiness",
     "INSERT INTO account (id_business, name) VALUES (999, 'Счет')",
     "INSERT INTO account (id_business, name) VALUES (1, 'Счет')"},
    {"SecondBalanceOfOneGoodsInOneWarehouse",
     "INSERT INTO stock_balance (id_goods, id_warehouse) VALUES (1, 1)",
     "INSERT INTO stock_balance (id_goods, id_warehouse) VALUES (1, 3)"},
    {"BalanceWithoutAWarehouse",
     "INSERT INTO stock_balance (id_goods, id_warehouse) VALUES (1, NULL)",
     "INSERT INTO stock_balance (id_goods, id_warehouse) VALUES (1, 2)"},
    {"MeasureFactorOfZero",
     "INSERT INTO goods_measure (id_goods, id_measure, koef) VALUES (1, 3, {{M:0}})",
     "INSERT INTO goods_measure (id_goods, id_measure, koef) VALUES (1, 3, {{M:0.5}})"},
    {"SecondFactorOfOneMeasure",
     "INSERT INTO goods_measure (id_goods, id_measure, koef) VALUES (1, 4, {{M:30}})",
     "INSERT INTO goods_measure (id_goods, id_measure, koef) VALUES (1, 6, {{M:30}})"},
    {"ExtraValueSlotBeyondFifteen",
     "INSERT INTO oper_ext_data_names (id_business, type, num_prm, par_name) "
     "VALUES (1, 1, 16, 'Число')",
     "INSERT INTO oper_ext_data_names (id_business, type, num_prm, par_name) "
     "VALUES (1, 1, 15, 'Число')"},
    {"SecondNameOfOneExtraValueSlot",
     "INSERT INTO oper_ext_data_names (id_business, type, num_prm, par_name) "
     "VALUES (1, 2, 1, 'Текст')",
     "INSERT INTO oper_ext_data_names (id_business, type, num_prm, par_name) "
     "VALUES (1, 2, 3, 'Текст')"},
    {"ExtraValueOfAnUnknownType",
     "INSERT INTO oper_ext_data_names (id_business, type, num_prm, par_name) "
     "VALUES (2, 4, 1, 'Текст')",
     "INSERT INTO oper_ext_data_names (id_business, type, num_prm, par_name) "
     "VALUES (2, 3, 1, 'Дата')"},
    {"CommentOfAnUnknownType",
     "INSERT INTO ca_comment (id_contragent, comment, comment_type, date_create) "
     "VALUES (1, 'Текст', 2, {{DT:2026-12-01 10:00:00}})",
     "INSERT INTO ca_comment (id_contragent, comment, comment_type, date_create) "
     "VALUES (1, 'Текст', -1, {{DT:2026-12-01 10:00:00}})"},
    {"OperationEssenceOutsideItsThreeValues",
     "INSERT INTO vesk_oper (oper_vid, id_business, date_local, koeff) "
     "VALUES (2, 1, {{DT:2026-12-01 10:00:00}}, 2)",
     "INSERT INTO vesk_oper (oper_vid, id_business, date_local, koeff) "
     "VALUES (2, 1, {{DT:2026-12-01 10:00:00}}, -1)"},
    {"GoodsLineOfAMissingOperation",
     "INSERT INTO vesk_oper_ware (id_vesk_oper, id_goods, id_measure) VALUES (9999, 1, 2)",
     "INSERT INTO vesk_oper_ware (id_vesk_oper, id_goods, id_measure) VALUES (1, 1, 2)"},
    {"WarehouseGroupNameTwiceInOneBusiness",
     "INSERT INTO warehouse_group (id_business, name) VALUES (1, 'Магазины')",
     "INSERT INTO warehouse_group (id_business, name) VALUES (2, 'Магазины')"},
    {"ContractorNameTwiceInOneBusiness",
     "INSERT INTO contragent (id_business, name) VALUES (1, 'ИП Кузнецов')",
     "INSERT INTO contragent (id_business, name) VALUES (2, 'ИП Кузнецов')"},
    {"GoodsNameTwiceInOneCategory",
     "INSERT INTO goods (id_business, id_ctg_goods, name, id_measure) "
     "VALUES (1, 2, 'Бумага мелованная 115 г/м2', 2)",
     "INSERT INTO goods (id_business, id_ctg_goods, name, id_measure) "
     "VALUES (1, 3, 'Бумага мелованная 115 г/м2', 2)"},
    {"ProductionSectionBeyondFour",
     "INSERT INTO inv_line (section_num, name) VALUES (5, 'Участок')",
     "UPDATE inv_line SET section_num = 4, name = 'Участок' WHERE section_num = 4"},
    {"DocumentOfAMissingOperation",
     "INSERT INTO doc_af (id_business, id_vesk_oper, doc_date_create) "
     "VALUES (1, 9999, {{DT:2026-12-01 10:00:00}})",
     "INSERT INTO doc_af (id_business, id_vesk_oper, doc_date_create) "
     "VALUES (1, 1, {{DT:2026-12-01 10:00:00}})"},
};

// Lets gtest print the row parameter by name.
void PrintTo(const RefusedRow &row, std::ostream *out)
{
    *out << row.name;
}

class RefusedRowTest : public DemoDatabaseTest<std::tuple<Engine, RefusedRow>>
{
protected:
    void SetUp() override { openDemo(std::get<0>(GetParam())); }

    // Runs one statement inside a transaction that is always rolled back, so the shared
    // demo database stays as loaded; answers the error, empty when the row was accepted.
    // The database layer's warning about the refused statement is expected here: muted.
    QString tryInsert(const char *sql)
    {
        // The previous handler is restored after the rollback, so warnings outside this call are
        // shown as usual.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &) {});
        db().begin();
        QString error;
        try {
            db().exec(db().dialect().expand(QString::fromUtf8(sql)));
        } catch (const VeskError &e) {
            error = e.message();
        }
        // The rollback runs whether or not the statement failed, since the VeskError is caught
        // above.
        db().rollback();
        qInstallMessageHandler(previous);
        return error;
    }
};

TEST_P(RefusedRowTest, IsRefusedWhileItsTwinIsAccepted)
{
    const RefusedRow &row = std::get<1>(GetParam());
    // The accepted twin proves the statement is well formed on this engine, so a refusal of the
    // other can only come from the rule.
    EXPECT_EQ(tryInsert(row.acceptedSql), QString());
    EXPECT_NE(tryInsert(row.refusedSql), QString());
}

// Every engine is paired with every refused row, and each pair is named Engine_Name.
INSTANTIATE_TEST_SUITE_P(Rows, RefusedRowTest,
                         ::testing::Combine(::testing::Values(Engine::Sqlite, Engine::Postgres),
                                            ::testing::ValuesIn(refusedRows)),
                         [](const auto &info) {
                             return engineName(std::get<0>(info.param)) + "_"
                                    + std::get<1>(info.param).name;
                         });

} // namespace
