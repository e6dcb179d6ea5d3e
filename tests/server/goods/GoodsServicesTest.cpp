// The goods catalogue against the demo data set: the category tree, goods lists and
// properties, measures, the finders, the name and code checks and the changes with their
// refusals.
#include "BackendTestMain.h"
#include "ServiceScript.h"

#include <QThread>
#include <memory>

using namespace vesk;
using vesk::test::InProcessServer;
using vesk::test::InProcessSession;
using vesk::test::ServiceCall;
using vesk::test::TestDatabase;

// Checks the goods catalogue services of an in-process server against the demo data, one QTest
// data table per slot. Provider rows turn name=value strings into typed parameters through params
// and compare the listed rows. Method rows compare a call's result together with its arguments
// afterwards. Change rows run a list of ServiceCall values and then list the names under a
// category. The stale-version rows edit inside a transaction they roll back. Q_DECLARE_METATYPE
// lets QList<ServiceCall> serve as a data column.
Q_DECLARE_METATYPE(QList<ServiceCall>)

namespace {

// Refusal text expected from every change made without the catalogue right; the goods and category
// rows compare it word for word, once per refused call.
const QString NoCatalogueRight = QStringLiteral("У вас нет прав на операцию \"Справочники\"");

// Parameters from "name=value" pairs; "null" is a Null value, numbers are integers.
QList<Param> params(const QStringList &pairs)
{
    // Every list opens with @RETURN_VALUE as a Null integer, so callers give only the real
    // parameters: {"@ID=2"} becomes @RETURN_VALUE, then @ID as the integer 2.
    QList<Param> list{{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()}};
    for (const QString &pair : pairs) {
        // The name is the text before the first '=' and the value is all the text after it, so a
        // value may itself hold '='. A pair with no '=' gets the whole pair as its name and an
        // empty value, which ends up as an empty string.
        const QString name = pair.section(u'=', 0, 0);
        const QString text = pair.section(u'=', 1);
        bool isNumber = false;
        const qint64 number = text.toLongLong(&isNumber);
        // "null" is tested before the number check, so it stays a Null integer. "-1" parses as the
        // integer -1, while "12.5" or "а4" fall through to a string.
        if (text == u"null")
            list.append({name, FieldType::Integer, QVariant()});
        else if (text == u"true" || text == u"false")
            list.append({name, FieldType::Boolean, text == u"true"});
        else if (isNumber)
            list.append({name, FieldType::Integer, number});
        else
            list.append({name, FieldType::String, text});
    }
    return list;
}

// Names of the goods of a category, blocked ones included.
QString goodsNames(InProcessSession &session, int category)
{
    QStringList names;
    // @Disabled=true asks for blocked goods too. The name is read from column 2, as in dsGoods
    // rows such as 15|12|Бумага газетная 45 г/м2|..., where columns 0 and 1 are the id and the
    // category.
    const DataPacket packet = session.connection->openProvider(
        QStringLiteral("dsGoods"),
        params({QStringLiteral("@id_Ctg_Goods=%1").arg(category), "@Disabled=true"}));
    for (const QVariantList &row : packet.rows)
        names.append(row[2].toString());
    // Names are joined with ", ", the form the change rows expect after their call outcomes.
    return names.join(QStringLiteral(", "));
}

// Names of the categories under a parent (0: the top level) of business 1, blocked included.
QString categoryNames(InProcessSession &session, int parent)
{
    QStringList names;
    // A parent of 0 or below is sent as @ID_P=null, which lists the top level. The name sits in
    // column 3, as in 2|1|1|Мелованная бумага|..., after the id, parent and business.
    const DataPacket packet = session.connection->openProvider(
        QStringLiteral("dsCtg_Goods"),
        params({"@id_business=1",
                parent > 0 ? QStringLiteral("@ID_P=%1").arg(parent) : QStringLiteral("@ID_P=null"),
                "@Disabled=true"}));
    for (const QVariantList &row : packet.rows)
        names.append(row[3].toString());
    return names.join(QStringLiteral(", "));
}

} // namespace

// One QTest object per backend. The backend passed in picks the database behind the server, which
// initTestCase starts once and every slot shares.
class GoodsServicesTest : public QObject
{
    Q_OBJECT

public:
    explicit GoodsServicesTest(TestDatabase::Backend backend) : m_backend(backend) {}

private Q_SLOTS:
    void initTestCase();
    // Destroying the server here ends it after the last slot, not only when the test object goes.
    void cleanupTestCase() { m_server.reset(); }
    void providers_data();
    void providers();
    void methods_data();
    void methods();
    void goodsChanges_data();
    void goodsChanges();
    void categoryChanges_data();
    void categoryChanges();
    void staleVersionRefused_data();
    void staleVersionRefused();

private:
    TestDatabase::Backend m_backend;
    // Owned server: null until initTestCase, null again after cleanupTestCase, and every slot logs
    // in through it.
    std::unique_ptr<InProcessServer> m_server;
};

void GoodsServicesTest::initTestCase()
{
    m_server = std::make_unique<InProcessServer>(m_backend);
    // A user who works with the warehouses but may not change the catalogues.
    m_server->addUser(QStringLiteral("reader"), QStringLiteral("Читатель"), 1);
}

// Each row names a provider, its parameters as name=value strings and the expected text. In that
// text rows are separated by newlines and fields by '|', a Null shows as null, and no rows give an
// empty string.
void GoodsServicesTest::providers_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("expected");
    // With @Disabled=false the blocked category 11 is left out; the next row shows it once blocked
    // ones are asked for.
    QTest::newRow("top categories")
        << "dsCtg_Goods" << QStringList{"@id_business=1", "@ID_P=null", "@Disabled=false"}
        << "1|null|1|Бумага|null|false|0|2\n8|null|1|Готовая продукция|null|false|0|2\n"
           "4|null|1|Краски|null|false|0|1\n6|null|1|Пленки|null|false|0|1";
    // No @ID_P is given here, yet the result is the same top level as with @ID_P=null, plus the
    // blocked category.
    QTest::newRow("top categories with blocked ones")
        << "dsCtg_Goods" << QStringList{"@id_business=1", "@Disabled=true"}
        << "11|null|1|Архив|null|true|0|1\n1|null|1|Бумага|null|false|0|2\n"
           "8|null|1|Готовая продукция|null|false|0|2\n4|null|1|Краски|null|false|0|1\n"
           "6|null|1|Пленки|null|false|0|1";
    QTest::newRow("sub-categories") << "dsCtg_Goods" << QStringList{"@id_business=1", "@ID_P=1"}
                                    << "2|1|1|Мелованная бумага|Мелованная|false|6|0\n"
                                       "3|1|1|Офсетная бумага|Офсетная|false|5|0";
    QTest::newRow("path of a category")
        << "dsUnGoods" << QStringList{"@ID=2"} << "1|1|Бумага\n2|2|Мелованная бумага";
    // An unknown id gives no path rows rather than an error.
    QTest::newRow("path of an unknown category") << "dsUnGoods" << QStringList{"@ID=99"} << "";
    // Goods live only in leaf categories: a category with sub-categories lists none.
    QTest::newRow("goods of a category with sub-categories")
        << "dsGoods" << QStringList{"@id_Ctg_Goods=1", "@Disabled=true"} << "";
    QTest::newRow("blocked goods hidden")
        << "dsGoods" << QStringList{"@id_Ctg_Goods=12", "@Disabled=false", "@id_business=1"} << "";
    QTest::newRow("blocked goods shown")
        << "dsGoods" << QStringList{"@id_Ctg_Goods=12", "@Disabled=true"}
        << "15|12|Бумага газетная 45 г/м2|null|001-1-00015|40.00|true|null|null\n"
           "48|12|Бумага писчая 60 г/м2|null|001-1-00048|55.00|true|null|null";
    QTest::newRow("goods properties")
        << "dsGoodsProp" << QStringList{"@id_Goods=12"}
        << "12|7|Пленка глянцевая 25 мкм|null|001-1-00012|false|null|3|Метр|null|Россия|null|"
           "null|null|null|14.50";
    // An id of -1 returns one row of Nulls apart from the id and a false flag, a blank record.
    QTest::newRow("goods template") << "dsGoodsProp" << QStringList{"@id_Goods=-1"}
                                    << "-1|null|null|null|null|false|null|null|null|null|null|"
                                       "null|null|null|null|null";
    QTest::newRow("category properties")
        << "dsCtgGoodsProp" << QStringList{"@id_Ctg=3"}
        << "3|1|1|false|null|ООО \"Север\"|Российский рубль|Бумага|Офсетная бумага|Офсетная|null";
    QTest::newRow("measures of goods") << "dsWMes" << QStringList{"@id_Goods=3"}
                                       << "2|Килограмм|кг|null|1.00|false\n"
                                          "4|Упаковка|уп|2|10.00|false";
    // The search ignores letter case: the upper-case "ПЛЕНКА Г" matches names written in mixed
    // case.
    QTest::newRow("find goods in any letter case")
        << "dsFindGoods" << QStringList{"@id_business=1", "@id_Ctg=null", "@Name=ПЛЕНКА Г"}
        << "12|Пленка глянцевая 25 мкм|null|001-1-00012\n"
           "43|Пленка голографическая 25 мкм|null|001-1-00043";
    QTest::newRow("find goods within a category")
        << "dsFindGoods" << QStringList{"@id_business=1", "@id_Ctg=8", "@Name=а4"}
        << "44|Буклет А4 два сгиба|null|001-1-00044\n16|Буклет А4 евро-фальц|null|001-1-00016";
    QTest::newRow("find categories")
        << "dsFind_Ctg_Ware" << QStringList{"@id_business=1", "@isGoods=false", "@Name=бумага"}
        << "1|Бумага|null\n2|Мелованная бумага|Мелованная\n"
           "3|Офсетная бумага|Офсетная";
    // @isGoods=true drops category 1, which holds sub-categories and no goods, leaving the two
    // leaf categories.
    QTest::newRow("find categories that hold goods")
        << "dsFind_Ctg_Ware" << QStringList{"@id_business=1", "@isGoods=true", "@Name=бумага"}
        << "2|Мелованная бумага|Мелованная\n3|Офсетная бумага|Офсетная";
}

// ::params names the anonymous-namespace helper, because the fetched QStringList, also called
// params, hides it inside this body.
void GoodsServicesTest::providers()
{
    QFETCH(QString, provider);
    QFETCH(QStringList, params);
    QFETCH(QString, expected);
    // Each row logs in afresh, so no session carries over between rows.
    InProcessSession session = m_server->logIn(QStringLiteral("manager"));
    QCOMPARE(test::openText(session, provider, ::params(params)), expected);
}

void GoodsServicesTest::methods_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("args");
    // A method that fills output arguments shows them here: CtgByID turns {0, 9, null} into
    // 0|9|Буклеты after its result 1.
    QTest::addColumn<QString>("expected"); // result|arguments afterwards
    const QVariant null;
    QTest::newRow("code of goods")
        << "CheckGoods" << QVariantList{"001-1-00016"} << "16|001-1-00016";
    // Blanks around a code are ignored for the lookup, yet the argument comes back unchanged.
    QTest::newRow("code with blanks")
        << "CheckGoods" << QVariantList{" 001-1-00016 "} << "16| 001-1-00016 ";
    // The tail of an unknown long code is read by the workstation, not here.
    QTest::newRow("unknown 13-character code")
        << "CheckGoods" << QVariantList{"4600000000042"} << "-1|4600000000042";
    QTest::newRow("blank code") << "CheckGoods" << QVariantList{""} << "-1|";
    QTest::newRow("name taken in the category")
        << "UN_Check_Ware" << QVariantList{1, 7, "Пленка матовая 25 мкм", null}
        << "-1|1|7|Пленка матовая 25 мкм|null";
    QTest::newRow("own name") << "UN_Check_Ware" << QVariantList{1, 7, "Пленка матовая 25 мкм", 13}
                              << "1|1|7|Пленка матовая 25 мкм|13";
    QTest::newRow("name free in another category")
        << "UN_Check_Ware" << QVariantList{1, 9, "Пленка матовая 25 мкм", null}
        << "1|1|9|Пленка матовая 25 мкм|null";
    QTest::newRow("category name taken among siblings")
        << "UN_Check_Ctg_Ware" << QVariantList{1, 1, 1, "Офсетная бумага", null}
        << "-1|1|1|1|Офсетная бумага|null";
    QTest::newRow("category name at another level")
        << "UN_Check_Ctg_Ware" << QVariantList{1, 1, null, "Офсетная бумага", null}
        << "1|1|1|null|Офсетная бумага|null";
    QTest::newRow("category by id") << "CtgByID" << QVariantList{0, 9, null} << "1|0|9|Буклеты";
    QTest::newRow("unknown category") << "CtgByID" << QVariantList{0, 99, null} << "0|0|99|null";
    QTest::newRow("category of goods") << "UN_Sel_PL_GoodsCtg" << QVariantList{42} << "5|42";
    QTest::newRow("business of goods") << "UNSel_PL_GoodsInf" << QVariantList{30} << "2|30";
    QTest::newRow("business of unknown goods")
        << "UNSel_PL_GoodsInf" << QVariantList{999} << "-1|999";
    // For goods 12 the two Null output arguments are filled with measure 3 and its short name.
    // Unknown goods return 0 and leave them Null.
    QTest::newRow("base measure") << "PL_WareMeasureGet" << QVariantList{12, null, null}
                                  << "1|12|3|м";
    QTest::newRow("measure of unknown goods")
        << "PL_WareMeasureGet" << QVariantList{999, null, null} << "0|999|null|null";
}

void GoodsServicesTest::methods()
{
    QFETCH(QString, method);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(QStringLiteral("clerk"));
    // The arguments are read back after the call because the expected text holds their values
    // afterwards. std::as_const keeps the range loop from detaching the list.
    const QVariant result = session.connection->call(method, args);
    QStringList values{test::valueText(result)};
    for (const QVariant &arg : std::as_const(args))
        values.append(test::valueText(arg));
    QCOMPARE(values.join(u'|'), expected);
}

void GoodsServicesTest::goodsChanges_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QList<ServiceCall>>("calls");
    QTest::addColumn<int>("category"); // whose goods are shown afterwards
    QTest::addColumn<QString>("expected");
    const QVariant null;
    // (0, category, name, short name, code, blocked, measure, GTD, country, product code,
    // price-list number, article, card number)
    const auto ware = [null](QVariant category, QVariant name, QVariant code, QVariant measure) {
        // ware builds the 13 WareAdd arguments in the order named above: a leading 0, no short
        // name, not blocked and a fixed country.
        return QVariantList{0,    category, name, null, code, false, measure,
                            null, "Россия", null, null, null, null};
    };
    // edit inserts the id at index 1, after the leading 0, giving 14 WareEdit arguments. For
    // example, edit(12, 7, name, code, 3) becomes {0, 12, 7, name, null, code, false, 3, null,
    // "Россия", null, null, null, null}.
    const auto edit = [&](QVariant id, QVariant category, QVariant name, QVariant code,
                          QVariant measure) {
        QVariantList args = ware(category, name, code, measure);
        args.insert(1, id);
        return args;
    };
    // The four film names of category 7 in the demo data, the listing each row expects when its
    // changes are refused.
    const QString films = QStringLiteral("Пленка глянцевая 25 мкм, Пленка голографическая 25 мкм, "
                                         "Пленка матовая 25 мкм, Пленка софт-тач 30 мкм");
    // The name is sent with blanks around it but listed without them, sorted among the other
    // films. The empty code leaves CheckGoods of 001-1-00012 still returning 12.
    QTest::newRow("add goods")
        << "manager"
        << QList<ServiceCall>{{"WareAdd", ware(7, " Пленка металлизированная ", "", 3)},
                              {"CheckGoods", {"001-1-00012"}}}
        << 7
        << "new; 12; Пленка глянцевая 25 мкм, Пленка голографическая 25 мкм, "
           "Пленка матовая 25 мкм, Пленка металлизированная, Пленка софт-тач 30 мкм";
    // Each add or edit that repeats a name in category 7, or a code already used, returns -1
    // rather than a message, and the listing stays as films.
    QTest::newRow("name or code taken")
        << "manager"
        << QList<ServiceCall>{{"WareAdd", ware(7, "Пленка матовая 25 мкм", "", 3)},
                              {"WareAdd", ware(7, "Пленка новая", "001-1-00001", 3)},
                              {"WareEdit", edit(12, 7, "Пленка матовая 25 мкм", "", 3)},
                              {"WareEdit", edit(12, 7, "Пленка глянцевая", "001-1-00013", 3)}}
        << 7 << "-1; -1; -1; -1; " + films;
    // Category 6 has a sub-category, so the add is refused with a message. The listing after it is
    // empty because category 6 holds no goods itself.
    QTest::newRow("goods only in categories without sub-categories")
        << "manager" << QList<ServiceCall>{{"WareAdd", ware(6, "Пленка", "", 3)}} << 6
        << "Товары можно хранить только в категориях без подкатегорий; ";
    // A Null measure and an unknown measure 99 give the same refusal.
    QTest::newRow("missing name or measure")
        << "manager"
        << QList<ServiceCall>{{"WareAdd", ware(7, " ", "", 3)},
                              {"WareAdd", ware(7, "Пленка", "", null)},
                              {"WareAdd", ware(7, "Пленка", "", 99)}}
        << 7
        << "Не выбрано наименование; Не выбрана единица измерения; "
           "Не выбрана единица измерения; " +
               films;
    // The new code PL-14 is found by CheckGoods at once, and editing the unknown id 999 returns
    // -1.
    QTest::newRow("edit goods")
        << "manager"
        << QList<ServiceCall>{{"WareEdit", edit(14, 7, "Пленка софт-тач 35 мкм", "PL-14", 3)},
                              {"CheckGoods", {"PL-14"}},
                              {"WareEdit", edit(999, 7, "Пленка", "", 3)}}
        << 7
        << "1; 14; -1; Пленка глянцевая 25 мкм, Пленка голографическая 25 мкм, "
           "Пленка матовая 25 мкм, Пленка софт-тач 35 мкм";
    QTest::newRow("measure of goods in stock stays")
        << "manager"
        << QList<ServiceCall>{{"WareEdit",
                               edit(12, 7, "Пленка глянцевая 25 мкм", "001-1-00012", 1)}}
        << 7 << "Нельзя изменить единицу измерения товара, который уже есть на складах; " + films;
    // As the row name says, a right held for another business does not count here, so the add gets
    // the same refusal text.
    QTest::newRow("catalogue right of another business")
        << "ppp" << QList<ServiceCall>{{"WareAdd", ware(14, "Бязь", "", 3)}} << 7
        << NoCatalogueRight + "; " + films;
    QTest::newRow("no catalogue right")
        << "reader"
        << QList<ServiceCall>{{"WareAdd", ware(7, "Пленка", "", 3)},
                              {"WareEdit", edit(12, 7, "Пленка", "", 3)}}
        << 7 << NoCatalogueRight + "; " + NoCatalogueRight + "; " + films;
}

void GoodsServicesTest::goodsChanges()
{
    QFETCH(QString, login);
    QFETCH(QList<ServiceCall>, calls);
    QFETCH(int, category);
    QFETCH(QString, expected);
    // Each row's expected listing starts from the demo data, so one row's changes are not seen by
    // the next.
    InProcessSession session = m_server->logIn(login);
    // The lambda lists the names after the calls have run. The expected text puts one outcome per
    // call, each followed by "; ", before that listing.
    QCOMPARE(test::runScript(session, calls, [&] { return goodsNames(session, category); }),
             expected);
}

void GoodsServicesTest::categoryChanges_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QList<ServiceCall>>("calls");
    QTest::addColumn<int>("parent"); // whose sub-categories are shown afterwards; 0: the top
    QTest::addColumn<QString>("expected");
    const QVariant null;
    // The two sub-categories of category 1 in the demo data, listed when changes under it are
    // refused.
    const QString paper = QStringLiteral("Мелованная бумага, Офсетная бумага");
    // As the outcomes show, "$new" stands for the id returned by the preceding add. Both added
    // categories get their new id; the renamed one is listed, the deleted one is not.
    QTest::newRow("add, rename and delete")
        << "manager"
        << QList<ServiceCall>{{"Ctg_GoodsAdd", {1, 1, "Газетная бумага", null, false}},
                              {"Ctg_GoodsEdit", {"$new", 1, 1, "Писчая бумага", "Писчая", true}},
                              {"Ctg_GoodsAdd", {1, 1, "Картон", null, false}},
                              {"PL_Ctg_GoodsDel", {"$new"}}}
        << 1 << "new; 1; new; 1; Мелованная бумага, Офсетная бумага, Писчая бумага";
    // Every call here returns -1: names taken among siblings, parents 2, 13 and 5, and the unknown
    // business 99.
    QTest::newRow("taken names and unfit parents")
        << "manager"
        << QList<ServiceCall>{{"Ctg_GoodsAdd", {1, 1, "Офсетная бумага", null, false}},
                              {"Ctg_GoodsAdd", {1, 2, "Тонкая", null, false}},
                              {"Ctg_GoodsAdd", {1, 13, "Хлопок", null, false}},
                              {"Ctg_GoodsAdd", {99, null, "Новая", null, false}},
                              {"Ctg_GoodsEdit", {2, 1, 1, "Офсетная бумага", null, false}},
                              {"Ctg_GoodsEdit", {2, 1, 5, "Мелованная бумага", null, false}}}
        << 1 << "-1; -1; -1; -1; -1; -1; " + paper;
    // Placing category 1 under its child 3 or under itself gives the same message both times.
    QTest::newRow("category into its own sub-tree")
        << "manager"
        << QList<ServiceCall>{{"Ctg_GoodsEdit", {1, 1, 3, "Бумага", null, false}},
                              {"Ctg_GoodsEdit", {1, 1, 1, "Бумага", null, false}}}
        << 1
        << "Категория не может быть вложена в саму себя или в свою подкатегорию; "
           "Категория не может быть вложена в саму себя или в свою подкатегорию; " +
               paper;
    // Listing parent 0 afterwards shows Офсетная бумага among the top categories, blocked Архив
    // included.
    QTest::newRow("move a category to the top")
        << "manager"
        << QList<ServiceCall>{{"Ctg_GoodsEdit", {3, 1, -13, "Офсетная бумага", null, false}}} << 0
        << "1; Архив, Бумага, Готовая продукция, Краски, Офсетная бумага, Пленки";
    // As the row name says, categories holding goods or sub-categories are not deleted; the
    // unknown 99 also returns -1.
    QTest::newRow("categories with goods or sub-categories stay")
        << "manager"
        << QList<ServiceCall>{{"PL_Ctg_GoodsDel", {2}},
                              {"PL_Ctg_GoodsDel", {1}},
                              {"PL_Ctg_GoodsDel", {99}}}
        << 1 << "-1; -1; -1; " + paper;
    // Each of the three calls gives the right refusal, so the expected text repeats it three
    // times, joined the same way as the outcomes.
    QTest::newRow("no catalogue right")
        << "reader"
        << QList<ServiceCall>{{"Ctg_GoodsAdd", {1, 1, "Картон", null, false}},
                              {"Ctg_GoodsEdit", {2, 1, 1, "Мелованная", null, false}},
                              {"PL_Ctg_GoodsDel", {2}}}
        << 1 << QStringList(3, NoCatalogueRight).join(QStringLiteral("; ")) + "; " + paper;
}

void GoodsServicesTest::categoryChanges()
{
    QFETCH(QString, login);
    QFETCH(QList<ServiceCall>, calls);
    QFETCH(int, parent);
    QFETCH(QString, expected);
    InProcessSession session = m_server->logIn(login);
    QCOMPARE(test::runScript(session, calls, [&] { return categoryNames(session, parent); }),
             expected);
}

// A whole-record edit that sends the LastUpdated it read is refused when the record was saved
// again since; without a LastUpdated it saves as before.
void GoodsServicesTest::staleVersionRefused_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("args"); // the edit's arguments without the LastUpdated
    const QVariant null;
    // The args repeat item 12 and category 3 as the demo data holds them, so a save that goes
    // through changes only the version.
    QTest::newRow("goods item") << "dsGoodsProp"
                                << "@id_Goods"
                                << "WareEdit" << QVariantList{0,     12,
                                                              7,     "Пленка глянцевая 25 мкм",
                                                              null,  "001-1-00012",
                                                              false, 3,
                                                              null,  "Россия",
                                                              null,  null,
                                                              null,  null};
    QTest::newRow("goods category")
        << "dsCtgGoodsProp"
        << "@id_Ctg"
        << "Ctg_GoodsEdit" << QVariantList{3, 1, 1, "Офсетная бумага", "Офсетная", false};
}

void GoodsServicesTest::staleVersionRefused()
{
    QFETCH(QString, provider);
    QFETCH(QString, param);
    QFETCH(QString, method);
    QFETCH(QVariantList, args);
    InProcessSession session = m_server->logIn(QStringLiteral("manager"));
    // The record id sits after the leading 0 in WareEdit arguments and first in Ctg_GoodsEdit
    // ones: 12 and 3 for the two rows.
    const qint64 id = args[method == u"WareEdit" ? 1 : 0].toLongLong();
    // version finds the LastUpdated column by field name and reads it from the first row. With no
    // such field or no rows it returns a null QVariant, which the QVERIFY below catches.
    const auto version = [&] {
        const DataPacket packet =
            session.connection->openProvider(provider, {{param, FieldType::Integer, id}});
        for (int i = 0; i < packet.fields.size(); ++i) {
            if (packet.fields[i].name == u"LastUpdated")
                return packet.rows.value(0).value(i);
        }
        return QVariant();
    };
    // edit appends the version only when one was read, so edit(QVariant()) sends the arguments
    // alone. A VeskError becomes its message, so results mix return values and refusal texts.
    const auto edit = [&](const QVariant &read) {
        QVariantList sent = args;
        if (read.isValid())
            sent.append(read);
        try {
            return session.connection->call(method, sent).toString();
        } catch (const VeskError &error) {
            return error.message();
        }
    };
    QVariantList none;
    // The four edits run inside one transaction that is rolled back afterwards, so the demo record
    // is left as it was for other slots.
    session.connection->call(QStringLiteral("BeginTruns"), none);
    // The first plain save gives 1 and sets a LastUpdated, which read then takes.
    QStringList results{edit(QVariant())};
    const QVariant read = version();
    // Without the pause, the next save could carry the same time as read, and the stale edit would
    // pass.
    QThread::msleep(5); // the version is the time of the save
    // Order matters. The second plain save changes LastUpdated, so edit(read) then sends a stale
    // value and is refused; edit(version()) reads the new one and saves.
    results << edit(QVariant()) << edit(read) << edit(version());
    session.connection->call(QStringLiteral("RollbackTrans"), none);
    // The checks come after the rollback because a failing QVERIFY or QCOMPARE returns from the
    // slot, which would leave the transaction open.
    QVERIFY(!read.isNull());
    QCOMPARE(results.join(u'|'), QStringLiteral("1|1|Запись изменена другим пользователем|1"));
}

// The test object needs a backend in its constructor, so it is built through this macro rather
// than QTEST_MAIN, which needs a default constructor.
VESK_BACKEND_TEST_MAIN(GoodsServicesTest)
#include "GoodsServicesTest.moc"
