// The catalogue services against the demo data set: group lists and their changes, the
// objects in the groups, the limits of a restricted user and the rights refusals.
#include "BackendTestMain.h"
#include "ServiceScript.h"

#include <QRegularExpression>
#include <memory>

using namespace vesk;
using vesk::test::InProcessServer;
using vesk::test::InProcessSession;
using vesk::test::ServiceCall;
using vesk::test::TestDatabase;

// Lets a list of service calls be a QTest data column.
Q_DECLARE_METATYPE(QList<ServiceCall>)

namespace {

// Exact refusal texts shared by rows that expect the server's messages word for word.
const QString NoCatalogueRight = QStringLiteral("У вас нет прав на операцию \"Справочники\"");
const QString HiddenGroup = QStringLiteral(
    "У вас нет доступа к этой группе: работать можно только с доступными вам группами");
const QString HiddenBusiness = QStringLiteral("У вас нет доступа к данным этого предприятия");

// Business 0 stands for Null: every business.
QList<Param> businessParams(const QString &name, int business)
{
    // The return-value slot goes first with no value, followed by the business parameter under the
    // name the provider expects.
    return {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
            {name, FieldType::Integer, business == 0 ? QVariant() : QVariant(business)}};
}

// The groups of a kind in a business as "Name(count)", nested ones as "Name(count)^Parent".
QString groupsText(InProcessSession &session, int kind, int business)
{
    // kind indexes this array directly, so it must be 0 to 3; groupChanges_data uses 0 for
    // dsAccGroup and 3 for dsWHGroup.
    static const char *providers[] = {"dsAccGroup", "dsReprGroup", "dsMNGroup", "dsWHGroup"};
    const DataPacket packet =
        session.connection->openProvider(QString::fromLatin1(providers[kind]),
                                         businessParams(QStringLiteral("@id_business"), business));
    // All ids are mapped to names before any text is built, so a child can name a parent that
    // comes later in the packet.
    QHash<qint64, QString> names;
    for (const QVariantList &row : packet.rows)
        names.insert(row[0].toLongLong(), row[1].toString());
    QStringList groups;
    for (const QVariantList &row : packet.rows) {
        // Column 1 holds the name and column 2 the count shown in brackets.
        QString text = QStringLiteral("%1(%2)").arg(row[1].toString(), row[2].toString());
        // Only account groups (kind 0) read a parent from column 4; a null parent leaves the group
        // at the top, and otherwise it renders as "Кассы(1)^Основные счета".
        if (kind == 0 && !row[4].isNull())
            text += u'^' + names.value(row[4].toLongLong());
        groups.append(text);
    }
    return groups.join(QStringLiteral(", "));
}

// Names of the objects of a list provider for a business and a group (-2: every group).
QString objectsText(InProcessSession &session, const QString &provider, int business, int group)
{
    QList<Param> params = businessParams(QStringLiteral("@ID_Business"), business);
    // Group -2 sends a null group, which asks for every group; other values, -1 included, are
    // passed unchanged.
    params.append({QStringLiteral("@id_Group"), FieldType::Integer,
                   group == -2 ? QVariant() : QVariant(group)});
    QStringList names;
    for (const QVariantList &row : session.connection->openProvider(provider, params).rows)
        names.append(row[2].toString());
    return names.join(QStringLiteral(", "));
}

} // namespace

class CatalogueServicesTest : public QObject
{
    Q_OBJECT

public:
    explicit CatalogueServicesTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }
    void groupLists_data();
    void groupLists();
    void objectLists_data();
    void objectLists();
    void groupChanges_data();
    void groupChanges();
    void restrictedRenameKeepsHiddenParent();
    void objectChanges_data();
    void objectChanges();
    void locate_data();
    void locate();

private:
    TestDatabase::Backend m_backend;
    std::unique_ptr<InProcessServer> m_server;
};

void CatalogueServicesTest::initTestCase()
{
    // One server for all rows, built for the backend the test class was created with.
    m_server = std::make_unique<InProcessServer>(m_backend);
    // A user who works with accounts but may not change the catalogues.
    m_server->addUser(QStringLiteral("reader"), QStringLiteral("Читатель"), 2);
}

void CatalogueServicesTest::groupLists_data()
{
    // expected is test::openText's rendering: a row per line and columns joined by '|'; when the
    // call is refused, it is the refusal message instead.
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("business");
    QTest::addColumn<QString>("expected");
    // The last column is the parent: Кассы (2) sits under group 1, and the other two groups are at
    // the top.
    QTest::newRow("account tree") << "manager"
                                  << "dsAccGroup" << 1
                                  << "3|Валютные счета|1|false|null\n"
                                     "2|Кассы|1|false|1\n"
                                     "1|Основные счета|1|true|null";
    // The restricted user sees only the groups granted to them; a granted group whose parent
    // is hidden comes to the top.
    QTest::newRow("account tree of a restricted user") << "ppp"
                                                       << "dsAccGroup" << 1
                                                       << "3|Валютные счета|1|false|null\n"
                                                          "2|Кассы|1|false|null";
    QTest::newRow("restricted user, other business") << "ppp"
                                                     << "dsAccGroup" << 2 << HiddenBusiness;
    QTest::newRow("warehouse groups")
        << "ppp"
        << "dsWHGroup" << 1 << "2|Магазины|1|false\n1|Центральные склады|2|true";
    QTest::newRow("manufacturing groups") << "manager"
                                          << "dsMNGroup" << 2 << "2|Цеха|1|false";
    QTest::newRow("representative groups")
        << "clerk"
        << "dsReprGroup" << 1 << "2|Покупатели|3\n1|Поставщики|2";
    // A business with no groups gives an empty text, not an error.
    QTest::newRow("unknown business") << "manager"
                                      << "dsWHGroup" << 99 << "";
}

void CatalogueServicesTest::groupLists()
{
    QFETCH(QString, login);
    QFETCH(QString, provider);
    QFETCH(int, business);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(login);
    QCOMPARE(test::openText(session, provider, businessParams(u"@id_business"_qs, business)),
             expected);
}

void CatalogueServicesTest::objectLists_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("business");
    // -1 is a real argument meaning objects in no group, as the "without a group" rows show.
    QTest::addColumn<int>("group"); // -2: Null, every group
    QTest::addColumn<QString>("expected");
    QTest::newRow("accounts, full list") << "manager"
                                         << "dsAccList" << 1 << -2
                                         << "3|1|Валютный счет USD|ООО \"Север\"|false|null|"
                                            "Валютные счета|3\n"
                                            "2|1|Касса офиса|ООО \"Север\"|false|null|Кассы|2\n"
                                            "4|1|Подотчетные суммы|ООО \"Север\"|false|null|null|"
                                            "null\n"
                                            "1|1|Расчетный счет в Сбербанке|ООО \"Север\"|false|"
                                            "null|Основные счета|1";
    QTest::newRow("accounts without a group") << "manager"
                                              << "dsAccList" << 1 << -1
                                              << "4|1|Подотчетные суммы|ООО \"Север\"|false|"
                                                 "null|null|null";
    QTest::newRow("accounts of a restricted user") << "ppp"
                                                   << "dsAccList" << 1 << -2
                                                   << "3|1|Валютный счет USD|ООО \"Север\"|"
                                                      "false|null|Валютные счета|3\n"
                                                      "2|1|Касса офиса|ООО \"Север\"|false|"
                                                      "null|Кассы|2";
    // A hidden group gives an empty list rather than a refusal.
    QTest::newRow("restricted user, hidden group") << "ppp"
                                                   << "dsAccList" << 1 << 1 << "";
    // Asked for every business, a user gets only what he may see.
    QTest::newRow("accounts of every business, restricted user")
        << "ppp"
        << "dsAccList" << 0 << -2
        << "3|1|Валютный счет USD|ООО \"Север\"|false|null|Валютные счета|3\n"
           "2|1|Касса офиса|ООО \"Север\"|false|null|Кассы|2";
    QTest::newRow("warehouses of every business, restricted user")
        << "ppp"
        << "dsWHList" << 0 << -2
        << "1|1|Главный склад|ООО \"Север\"|null|Центральные склады|1\n"
           "3|1|Магазин на Ленина|ООО \"Север\"|null|Магазины|2\n"
           "2|1|Склад готовой продукции|ООО \"Север\"|null|Центральные склады|1";
    QTest::newRow("warehouses of a group") << "manager"
                                           << "dsWHList" << 2 << 3
                                           << "4|2|Склад Алматы|ТОО \"Восток\"|null|Склады|3\n"
                                              "5|2|Склад Астана|ТОО \"Восток\"|null|Склады|3";
    QTest::newRow("manufacturing units without a group")
        << "manager"
        << "dsMNList" << 1 << -1 << "3|1|Участок резки|ООО \"Север\"|null|null|null";
}

void CatalogueServicesTest::objectLists()
{
    QFETCH(QString, login);
    QFETCH(QString, provider);
    QFETCH(int, business);
    QFETCH(int, group);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(login);
    QList<Param> params = businessParams(QStringLiteral("@ID_Business"), business);
    // @id_User is always 1 here, whoever is logged in.
    params.append({QStringLiteral("@id_User"), FieldType::Integer, 1});
    params.append({QStringLiteral("@id_Group"), FieldType::Integer,
                   group == -2 ? QVariant() : QVariant(group)});
    QCOMPARE(test::openText(session, provider, params), expected);
}

void CatalogueServicesTest::groupChanges_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QList<ServiceCall>>("calls");
    QTest::addColumn<int>("kind"); // the groups shown afterwards, of business 1
    QTest::addColumn<QString>("expected");
    // Each row's calls run in turn; their results are joined with "; " and followed by groupsText
    // for kind and business 1. The argument "$new" stands for the id returned by the latest add,
    // and that id shows as "new" in the results.
    const QString check = QStringLiteral("xxx_Group_Check_v2");
    const QString add = QStringLiteral("xxx_Group_Add_v2");
    const QString edit = QStringLiteral("xxx_Group_Edit_v2");
    const QString del = QStringLiteral("xxx_Group_Del_v2");
    const QString setGrp = QStringLiteral("xxx_SetGrp");
    const QString warehouses = QStringLiteral("Магазины(1), Центральные склады(2)");
    const QString accounts =
        QStringLiteral("Валютные счета(1), Кассы(1)^Основные счета, Основные счета(1)");
    const QVariant null;

    // Check returns -1 for a name already used and 1 for a free one. Магазины is taken in business
    // 1 unless id 2, the group itself, is given in the fourth argument, and it is free in business
    // 2. For accounts, the fifth argument is the parent: Кассы is taken under 1 but free under -1.
    QTest::newRow("check names") << "clerk"
                                 << QList<ServiceCall>{{check, {3, 1, "Магазины", null}},
                                                       {check, {3, 1, "Магазины", 2}},
                                                       {check, {3, 2, "Магазины", null}},
                                                       {check, {0, 1, "Кассы", null, 1}},
                                                       {check, {0, 1, "Кассы", null, -1}}}
                                 << 3 << "-1; 1; 1; -1; 1; " + warehouses;
    // The edit renames the first added group, and the delete removes the second one (Архивные
    // склады), since "$new" then refers to it; only Склады бумаги(0) remains.
    QTest::newRow("add, rename and delete a group")
        << "manager"
        << QList<ServiceCall>{{add, {3, 1, "Склады сырья", true}},
                              {edit, {3, "$new", "Склады бумаги", false}},
                              {add, {3, 1, "Архивные склады", false}},
                              {del, {3, "$new"}}}
        << 3 << "new; 1; new; 1; Магазины(1), Склады бумаги(0), Центральные склады(2)";
    QTest::newRow("taken names are refused")
        << "manager"
        << QList<ServiceCall>{{add, {3, 1, "Магазины", false}},
                              {edit, {3, 2, "Центральные склады", false}},
                              {add, {0, 1, "Кассы", false, 1}}}
        << 3 << "-1; -1; -1; " + warehouses;
    QTest::newRow("group of an unknown business or id")
        << "manager"
        << QList<ServiceCall>{{add, {3, 99, "Склад", false}},
                              {edit, {3, 99, "Склад", false}},
                              {del, {3, 99}}}
        << 3 << "-1; -1; -1; " + warehouses;
    // A name of only spaces counts as empty.
    QTest::newRow("empty name") << "manager" << QList<ServiceCall>{{add, {3, 1, "  ", false}}} << 3
                                << "Не задано название группы; " + warehouses;
    // Both groups still hold objects, so each delete returns -1 and the tree stays as it was.
    QTest::newRow("groups with members are kept")
        << "manager" << QList<ServiceCall>{{del, {3, 1}}, {del, {0, 1}}} << 0
        << "-1; -1; " + accounts;
    // Account group names need only be unique under the same parent: a second Кассы is allowed
    // under 3, and Сейфы goes under that new group.
    QTest::newRow("account sub-group")
        << "manager"
        << QList<ServiceCall>{{add, {0, 1, "Кассы", false, 3}},
                              {add, {0, 1, "Сейфы", false, "$new"}}}
        << 0
        << "new; new; Валютные счета(1), Кассы(1)^Основные счета, Кассы(0)^Валютные счета, "
           "Основные счета(1), Сейфы(0)^Кассы";
    // Group 1 may not move under its child 2 or under itself; moving 2 to -1 puts it at the top,
    // so Кассы(1) loses its ^Основные счета.
    QTest::newRow("account group into its own sub-group")
        << "manager"
        << QList<ServiceCall>{{edit, {0, 1, "Основные счета", true, 2}},
                              {edit, {0, 1, "Основные счета", true, 1}},
                              {edit, {0, 2, "Кассы", false, -1}}}
        << 0
        << "Группа не может быть вложена в саму себя или в свою подгруппу; "
           "Группа не может быть вложена в саму себя или в свою подгруппу; 1; "
           "Валютные счета(1), Кассы(1), Основные счета(1)";
    // setGrp takes a kind, an object and a group. Object 3 moves into group 1, and objects 1 and 2
    // leave their groups by -1 and null alike, so Центральные склады goes from 2 to 3 and back
    // down to 1.
    QTest::newRow("move objects between groups")
        << "manager"
        << QList<ServiceCall>{{setGrp, {3, 3, 1}}, {setGrp, {3, 1, -1}}, {setGrp, {3, 2, null}}}
        << 3 << "1; 1; 1; Магазины(0), Центральные склады(1)";
    // Warehouse group 3 belongs to business 2, so business 1 objects may not join it; unknown
    // objects and groups are refused the same way.
    QTest::newRow("move refused across businesses or to unknown")
        << "manager"
        << QList<ServiceCall>{{setGrp, {3, 1, 3}}, {setGrp, {3, 99, 1}}, {setGrp, {3, 1, 99}}} << 3
        << "-1; -1; -1; " + warehouses;
    // Account 4 is in no group, so hidden from him: he may not move it either.
    QTest::newRow("restricted user moves accounts within their groups")
        << "ppp"
        << QList<ServiceCall>{{setGrp, {0, 3, 2}},
                              {setGrp, {0, 2, 1}},
                              {setGrp, {0, 2, -1}},
                              {setGrp, {0, 4, 2}}}
        << 0
        << "1; Вы можете помещать счета только в доступные вам группы.; "
           "Вы можете помещать счета только в доступные вам группы.; " +
               HiddenGroup + "; Валютные счета(0), Кассы(2)";
    // ppp has no catalogue right in business 2, so the refusal comes before any group check.
    QTest::newRow("catalogue right of another business")
        << "ppp" << QList<ServiceCall>{{add, {3, 2, "Склады", false}}, {setGrp, {3, 4, null}}} << 3
        << NoCatalogueRight + "; " + NoCatalogueRight + "; " + warehouses;
    // All four kinds of change are refused, and the groups stay as they were.
    QTest::newRow("no catalogue right")
        << "reader"
        << QList<ServiceCall>{{add, {3, 1, "Склады", false}},
                              {edit, {3, 1, "Склады", false}},
                              {del, {3, 2}},
                              {setGrp, {3, 3, 1}}}
        << 3 << QStringList(4, NoCatalogueRight).join(QStringLiteral("; ")) + "; " + warehouses;
}

void CatalogueServicesTest::groupChanges()
{
    QFETCH(QString, login);
    QFETCH(QList<ServiceCall>, calls);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(login);
    // The lambda runs after the calls, so the group text shows their combined effect.
    const QString actual =
        test::runScript(session, calls, [&] { return groupsText(session, kind, 1); });
    QCOMPARE(actual, expected);
}

// A restricted user sees "Кассы" at the top level because its parent is hidden from him; his
// rename sends no parent and must not move the group out from under it.
void CatalogueServicesTest::restrictedRenameKeepsHiddenParent()
{
    InProcessSession ppp = m_server->logIn(QStringLiteral("ppp"));
    // Kind 0, group 2, a name, a flag, and a null parent, as his top-level view would send it.
    QVariantList edit{0, 2, QStringLiteral("Кассы"), false, QVariant()};
    QCOMPARE(ppp.connection->call(QStringLiteral("xxx_Group_Edit_v2"), edit).toInt(), 1);
    InProcessSession manager = m_server->logIn(QStringLiteral("manager"));
    // Read by the manager, who sees the whole tree, so a moved group would show without its
    // parent.
    const QString groups = groupsText(manager, 0, 1);
    QVERIFY2(
        groups.contains(QRegularExpression(QStringLiteral("Кассы\\(\\d+\\)\\^Основные счета"))),
        qPrintable(groups));
}

void CatalogueServicesTest::objectChanges_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QList<ServiceCall>>("calls");
    QTest::addColumn<QString>("provider"); // the objects of business 1 shown afterwards
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("expected");
    const QString pppRefusal =
        QStringLiteral("Вы можете создавать счета только в доступных вам группах.");
    const QVariant null;
    // The group argument places the new warehouse in group 2, the group listed afterwards.
    QTest::newRow("add and rename a warehouse")
        << "manager"
        << QList<ServiceCall>{{"Vesk_WH_Add", {" Склад бумаги ", 1, 2}},
                              {"Vesk_WH_Edit", {"$new", "Склад картона", 2}}}
        << "dsWHList" << 2 << "new; 1; Магазин на Ленина, Склад картона";
    // -2 on add leaves the unit in no group, so it appears in the list of group -1.
    QTest::newRow("add a manufacturing unit without a group")
        << "manager" << QList<ServiceCall>{{"Vesk_MN_Add", {"Переплетный цех", 1, -2}}}
        << "dsMNList" << -1 << "new; Переплетный цех, Участок резки";
    QTest::newRow("move a manufacturing unit out of its group")
        << "manager" << QList<ServiceCall>{{"Vesk_MN_Edit", {1, "Печатный цех", null}}}
        << "dsMNList" << -1 << "1; Печатный цех, Участок резки";
    // Refused in turn: an unknown business, group 4, an empty name, unknown account 99, and group
    // 5.
    QTest::newRow("refusals") << "manager"
                              << QList<ServiceCall>{{"Vesk_Acc_Add", {"Счет", 99, null}},
                                                    {"Vesk_Acc_Add", {"Счет", 1, 4}},
                                                    {"Vesk_Acc_Add", {"", 1, null}},
                                                    {"Vesk_Acc_Edit", {99, "Счет", null}},
                                                    {"Vesk_Acc_Edit", {1, "Счет", 5}}}
                              << "dsAccList" << -1
                              << "-1; -1; Не задано название; -1; -1; Подотчетные суммы";
    // ppp may add only into group 2, which he sees; account 1 lies in hidden group 1, so editing
    // it returns the group-access message rather than the creation one.
    QTest::newRow("restricted user works in their groups only")
        << "ppp"
        << QList<ServiceCall>{{"Vesk_Acc_Add", {"Касса склада", 1, null}},
                              {"Vesk_Acc_Add", {"Касса склада", 1, 1}},
                              {"Vesk_Acc_Add", {"Касса склада", 1, 2}},
                              {"Vesk_Acc_Edit", {2, "Касса", -1}},
                              {"Vesk_Acc_Edit", {1, "Касса", 2}}}
        << "dsAccList" << 2
        << pppRefusal + "; " + pppRefusal + "; new; " + pppRefusal + "; " + HiddenGroup +
               "; Касса офиса, Касса склада";
    QTest::newRow("no catalogue right")
        << "reader"
        << QList<ServiceCall>{{"Vesk_Acc_Add", {"Счет", 1, null}},
                              {"Vesk_WH_Edit", {1, "Склад", null}}}
        << "dsAccList" << -1 << NoCatalogueRight + "; " + NoCatalogueRight + "; Подотчетные суммы";
}

void CatalogueServicesTest::objectChanges()
{
    QFETCH(QString, login);
    QFETCH(QList<ServiceCall>, calls);
    QFETCH(QString, provider);
    QFETCH(int, group);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(login);
    QCOMPARE(
        test::runScript(session, calls, [&] { return objectsText(session, provider, 1, group); }),
        expected);
}

void CatalogueServicesTest::locate_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("id");
    // The number of null out-arguments appended after the id, each of which the call fills in.
    QTest::addColumn<int>("outCount");
    QTest::addColumn<QString>("expected"); // result|out values
    QTest::newRow("account") << "manager"
                             << "UNSel_AccBsn" << 5 << 2 << "1|2|4";
    QTest::newRow("account hidden from a restricted user")
        << "ppp"
        << "UNSel_AccBsn" << 1 << 2 << HiddenGroup;
    QTest::newRow("contractor of another business") << "ppp"
                                                    << "UNSel_CABsn" << 6 << 2 << HiddenBusiness;
    QTest::newRow("warehouse without a group") << "clerk"
                                               << "UNSel_WHBsn" << 6 << 2 << "1|2|null";
    // Unknown ids return 0 for some methods and -1 for others, with every out value left null.
    QTest::newRow("unknown manufacturing unit") << "manager"
                                                << "UNSel_ManufBsn" << 99 << 2 << "0|null|null";
    QTest::newRow("contractor") << "manager"
                                << "UNSel_CABsn" << 3 << 2 << "1|false|2";
    QTest::newRow("unknown contractor") << "manager"
                                        << "UNSel_CABsn" << 99 << 2 << "-1|null|null";
    QTest::newRow("representative of a contractor")
        << "manager"
        << "UNSel_ReprBsn" << 2 << 3 << "1|false|null|1";
    QTest::newRow("representative without a contractor")
        << "manager"
        << "UNSel_ReprBsn" << 10 << 3 << "2|true|3|null";
    QTest::newRow("representative, second form")
        << "manager"
        << "UNSel_ReprBsn_v2" << 4 << 5 << "1|false|2|4|2|1";
    QTest::newRow("unknown representative")
        << "manager"
        << "UNSel_ReprBsn_v2" << 99 << 5 << "0|null|null|null|null|null";
}

void CatalogueServicesTest::locate()
{
    QFETCH(QString, login);
    QFETCH(QString, method);
    QFETCH(int, id);
    QFETCH(int, outCount);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(login);
    QVariantList args{id};
    for (int i = 0; i < outCount; ++i)
        args.append(QVariant());
    QVariant result;
    try {
        // args is passed so the call can fill the out slots, which are read back from args below.
        result = session.connection->call(method, args);
    } catch (const VeskError &error) {
        // A refusal must match expected exactly, and ends the row there.
        QCOMPARE(error.message(), expected);
        return;
    }
    // The result comes first, then each out value, in the '|' form of expected.
    QStringList values{test::valueText(result)};
    for (int i = 1; i < args.size(); ++i)
        values.append(test::valueText(args[i]));
    QCOMPARE(values.join(u'|'), expected);
}

VESK_BACKEND_TEST_MAIN(CatalogueServicesTest)
#include "CatalogueServicesTest.moc"
