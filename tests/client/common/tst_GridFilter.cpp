/*
 * Checks the grid filter in two ways. First, gridFilterText turns a GridFilterChoice into filter
 * text, which is applied to a real ClientDataSet and judged by which row ids remain. Second, a
 * TEhGridFilter control is driven through its column menu, editor and operator box on a
 * VeskGridEh. Both use the same five archive rows, read back in dataset order by idsDown. The
 * default locale is set once in initTestCase, so every case runs under a comma decimal separator.
 */
#include "DataSetRows.h"
#include "EhGridFilter.h"
#include "VeskGridEh.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace vesk;

namespace {

// Builds a datetime in the fixed test month at the given day, at midnight unless an hour and
// minute are given, so rows can sit just before or exactly at a day boundary.
QDateTime at(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

// Rows chosen so that each mend shows: quotes, wildcards, big and fractional numbers, the
// next day's midnight, Null booleans.
std::unique_ptr<ClientDataSet> archiveRows()
{
    auto data = std::make_unique<ClientDataSet>();
    data->addField({QStringLiteral("id"), FieldType::Integer});
    data->addField({QStringLiteral("WareName"), FieldType::String, 50});
    data->addField({QStringLiteral("PriceOper"), FieldType::Float});
    data->addField({QStringLiteral("Koeff"), FieldType::Integer});
    data->addField({QStringLiteral("DateLocal"), FieldType::DateTime});
    data->addField({QStringLiteral("Correct"), FieldType::Boolean});
    data->createDataSet();
    // Row 5 has a Null date and a Null boolean, and row 3 a Null boolean; the date and tick cases
    // rely on these.
    const QList<QVariantList> rows = {
        {1, QStringLiteral("Кабель O'Brien"), 2.5, 1000000, at(10), true},
        {2, QStringLiteral("Скидка 50%"), 2.497, 5, at(10, 23, 59), false},
        {3, QStringLiteral("Скидка 500"), 1000000.0, 7, at(11), QVariant()},
        {4, QStringLiteral("ab_c"), 2.51, -3, at(9, 12), true},
        {5, QStringLiteral("abxc"), -2.5, 0, QVariant(), QVariant()},
    };
    test::appendOriginalRows(*data, rows);
    return data;
}

QString idsDown(ClientDataSet &data)
{
    QStringList ids;
    // Walks from first to eof, so the dataset's current record is left at the end; an empty
    // dataset gives an empty string.
    for (data.first(); !data.eof(); data.next())
        ids << data.fieldByName(QStringLiteral("id"))->asString();
    return ids.join(u',');
}

} // namespace

class tst_GridFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The Russian locale writes decimals with a comma, so the fractional cases show whether
    // numbers reach the filter text through the default locale.
    void initTestCase()
    {
        // Numbers must not follow the user's locale into the filter text.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }

    // The filter text of a choice, applied to a real dataset: the rows a user sees.
    void filterText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("ids");

        const int text = int(FieldType::String);
        const int number = int(FieldType::Float);
        const int integer = int(FieldType::Integer);
        const int date = int(FieldType::DateTime);
        const int boolean = int(FieldType::Boolean);
        const auto day = [](int d) { return QVariant(QDate(2026, 3, d)); };
        const auto tick = [](GridFilterChoice::Tick t) { return QVariant(int(t)); };

        QTest::newRow("text any case") << "WareName" << text << "=" << QVariant("сКИД") << "2,3";
        QTest::newRow("text with a quote") << "WareName" << text << "=" << QVariant("o'b") << "1";
        QTest::newRow("percent is literal") << "WareName" << text << "=" << QVariant("50%") << "2";
        QTest::newRow("underscore is literal")
            << "WareName" << text << "=" << QVariant("b_c") << "4";
        QTest::newRow("blank text restricts nothing")
            << "WareName" << text << "=" << QVariant("  ") << "1,2,3,4,5";
        // Filtering on 2.5 keeps row 1 (2.5) and row 2 (2.497, off by 0.003) but drops row 4
        // (2.51, off by 0.01), so equality tolerates less than a hundredth.
        QTest::newRow("float equals within half a kopeck")
            << "PriceOper" << number << "=" << QVariant(2.5) << "1,2";
        QTest::newRow("float a million")
            << "PriceOper" << number << ">=" << QVariant(1000000.0) << "3";
        QTest::newRow("float negative") << "PriceOper" << number << "<=" << QVariant(-2.5) << "5";
        // A double value of a million must still match the integer Koeff of row 1 exactly.
        QTest::newRow("integer a million")
            << "Koeff" << integer << "=" << QVariant(1000000.0) << "1";
        // Row 5's Koeff of 0 and row 4's -3 stay in, so only row 2's exact 5 is dropped.
        QTest::newRow("integer not equal") << "Koeff" << integer << "<>" << QVariant(5.0)
                                           << "1,3,4,5";
        // Day 10 with = keeps row 1 at midnight and row 2 at 23:59; <= adds row 4 from day 9 but
        // not row 3 at midnight of day 11; <> keeps rows 3 and 4 only, since row 5's Null date
        // passes no date comparison.
        QTest::newRow("date equals the whole day") << "DateLocal" << date << "=" << day(10) << "1,2";
        QTest::newRow("date up to the day leaves next midnight out")
            << "DateLocal" << date << "<=" << day(10) << "1,2,4";
        QTest::newRow("date other than the whole day")
            << "DateLocal" << date << "<>" << day(10) << "3,4";
        QTest::newRow("date from the day") << "DateLocal" << date << ">=" << day(10) << "1,2,3";
        // Unticked keeps row 2 (false) and rows 3 and 5 (Null), Ticked keeps only the true rows,
        // and All adds no condition.
        QTest::newRow("unticked takes Null") << "Correct" << boolean << "="
                                             << tick(GridFilterChoice::Tick::Unticked) << "2,3,5";
        QTest::newRow("ticked") << "Correct" << boolean << "="
                                << tick(GridFilterChoice::Tick::Ticked) << "1,4";
        QTest::newRow("all ticks") << "Correct" << boolean << "="
                                   << tick(GridFilterChoice::Tick::All) << "1,2,3,4,5";
    }

    void filterText()
    {
        QFETCH(QString, field);
        QFETCH(int, type);
        QFETCH(QString, op);
        QFETCH(QVariant, value);
        QFETCH(QString, ids);

        GridFilterChoice choice;
        choice.fieldName = field;
        choice.type = FieldType(type);
        choice.op = op;
        // Each type reads its value from a different member of the choice, so the variant column
        // is routed by type; Integer and Float both go to number.
        switch (choice.type) {
        case FieldType::String: choice.text = value.toString(); break;
        case FieldType::DateTime: choice.date = value.toDate(); break;
        case FieldType::Boolean: choice.tick = GridFilterChoice::Tick(value.toInt()); break;
        default: choice.number = value.toDouble(); break;
        }
        auto data = archiveRows();
        // Case-insensitive matching is switched on before the filter text is set, and filtering is
        // enabled only after the text is in place.
        data->setFilterCaseInsensitive(true);
        data->setFilter(gridFilterText(choice, QString()));
        data->setFiltered(true);
        QCOMPARE(idsDown(*data), ids);
    }

    // The control on a grid whose columns do not all show a field: each menu entry filters its
    // own column, the title turns red, the extra filter holds alongside, "Показывать все" undoes.
    void filterOnGrid()
    {
        auto data = archiveRows();
        VeskGridEh grid;
        DataSetColumn name{QStringLiteral("WareName"), QStringLiteral("Наименование")};
        DataSetColumn icon{QStringLiteral("HasViza"), QStringLiteral("Виза")}; // no such field
        DataSetColumn price{QStringLiteral("PriceOper"), QStringLiteral("Сумма|Цена")};
        DataSetColumn koeff{QStringLiteral("Koeff"), QStringLiteral("Сумма|Суть")};
        // Grid column indexes follow this list, so icon is column 0, name 1, price 2 and koeff 3.
        grid.setDataSet(data.get(), {icon, name, price, koeff});
        QAbstractItemModelTester tester(grid.model());
        grid.resize(600, 300);
        grid.show();
        TEhGridFilter filter;
        filter.setDBGrid(&grid);
        filter.show();

        QMenu *menu = filter.columnMenu();
        QStringList top;
        for (QAction *a : menu->actions())
            top << a->text();
        // The icon column has no field and gets no entry, while price and koeff share the first
        // caption level and so appear together under one Сумма submenu.
        QCOMPARE(top, QStringList({"Показывать все", "Наименование", "Сумма"}));
        QMenu *sums = menu->actions().at(2)->menu();
        QVERIFY(sums);
        QCOMPARE(sums->actions().size(), 2);
        QCOMPARE(sums->actions().at(1)->text(), QStringLiteral("Суть"));

        // Picking Суть chooses grid column 3, the koeff column, and opens a line editor with an
        // operator box beside it.
        sums->actions().at(1)->trigger();
        QCOMPARE(filter.chosenColumn(), 3);
        auto *edit = qobject_cast<QLineEdit *>(filter.editor());
        QVERIFY(edit);
        QVERIFY(filter.operatorBox()->isVisible());
        // The expected width adds the editor's own width to fixed amounts, so the control must
        // widen with its editor.
        QCOMPARE(filter.width(), 70 + 40 + 1 + edit->width() + 1);
        // With the default operator the typed 5 keeps only row 2; QTRY_COMPARE polls because the
        // filter may follow the keystroke after a delay.
        QTest::keyClicks(edit, QStringLiteral("5"));
        QTRY_COMPARE(idsDown(*data), QStringLiteral("2"));
        QCOMPARE(grid.titleColor(3), QColor(Qt::red));
        QCOMPARE(filter.button()->palette().color(QPalette::ButtonText), QColor(Qt::red));

        // Koeff >= 5 alone keeps rows 1, 2 and 3; the extra filter Correct<>0 then drops row 2
        // (false) and row 3 (Null), leaving row 1.
        filter.operatorBox()->setCurrentText(QStringLiteral(">="));
        filter.setDefFilter(QStringLiteral("Correct<>0"));
        QCOMPARE(idsDown(*data), QStringLiteral("1"));

        // Show all drops the column condition but keeps the extra filter behind 1=1, so rows 1 and
        // 4, whose Correct is true, remain.
        menu->actions().at(0)->trigger();
        QCOMPARE(filter.filterText(), QStringLiteral("1=1 and (Correct<>0)"));
        QCOMPARE(idsDown(*data), QStringLiteral("1,4"));
        QVERIFY(!grid.titleColor(3).isValid());
        QVERIFY(!filter.restricting());
        QVERIFY(!filter.editor());

        filter.SetField(QStringLiteral("Correct")); // not a grid column: nothing chosen
        QCOMPARE(filter.chosenColumn(), -1);
        filter.SetField(QStringLiteral("WareName"));
        QCOMPARE(filter.chosenColumn(), 1);
        // Typed in upper case and containing a quote, O'B still matches row 1's name, so the text
        // filter copes with both case and quote.
        QTest::keyClicks(filter.editor(), QStringLiteral("O'B"));
        QTest::keyClick(filter.editor(), Qt::Key_Return);
        QCOMPARE(idsDown(*data), QStringLiteral("1"));
    }
};

QTEST_MAIN(tst_GridFilter)
#include "tst_GridFilter.moc"
