/*
 * Tests the dataset helpers and the formatting functions against a ClientDataSet opened through an
 * in-memory connection. Each init rebuilds the connection with one provider whose rows are
 * filtered by the @id_Vesk_Oper parameter, so the dataset opens with the three lines of operation
 * 5. init also resets the number format to a comma decimal separator and non-breaking-space
 * grouping. The apply, copy and sort tests change the dataset, then read back column values, the
 * change log and the connection's counters. The formatting tests are data-driven and depend only
 * on the format settings.
 */
#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "FormatTools.h"
#include "MemoryConnection.h"

#include <QTest>

using namespace vesk;

// The shared dataset helpers (apply, re-add as new, sort by a column, change lists, server
// transactions) and the Russian number and date formatting.
class tst_DataSetTools : public QObject
{
    Q_OBJECT

private:
    // One test object serves every test function, so init replaces this connection to drop the
    // previous test's rows, counters and rejections.
    MemoryConnection m_server;
    std::unique_ptr<ClientDataSet> m_ds;

    // Walks from first to eof and leaves the cursor past the last row, so any test that reads a
    // column loses its current record.
    QString column(const char *name)
    {
        QStringList out;
        for (m_ds->first(); !m_ds->eof(); m_ds->next())
            out << m_ds->fieldByName(QString::fromLatin1(name))->asString();
        return out.join(u',');
    }

    // Gives one letter per change-log entry, in order: i for insert, u for update, d for anything
    // else; three inserts give iii.
    static QString kinds(const QList<DeltaRow> &delta)
    {
        QString out;
        for (const DeltaRow &d : delta)
            out += d.kind == DeltaRow::Kind::Insert ? u'i'
                 : d.kind == DeltaRow::Kind::Update ? u'u' : u'd';
        return out;
    }

private Q_SLOTS:
    void init()
    {
        // Reset for every test because strToFloatClean changes the decimal separator.
        formatSettings() = {u',', QChar(0x00A0)};
        MemoryConnection::Provider ware;
        ware.fields = {{"id_Vesk_Ware", FieldType::Integer, 0, true},
                       {"id_Vesk_Oper", FieldType::Integer},
                       {"id_Goods", FieldType::Integer},
                       {"WareName", FieldType::String, 255},
                       {"AmountOper", FieldType::Float},
                       {"PriceOper", FieldType::Float}};
        ware.keyField = QStringLiteral("id_Vesk_Ware");
        // The provider returns only the rows whose id_Vesk_Oper equals the @id_Vesk_Oper
        // parameter, so row 4 (operation 6) never loads.
        ware.filterParam = QStringLiteral("@id_Vesk_Oper");
        ware.filterField = QStringLiteral("id_Vesk_Oper");
        ware.rows = {{1, 5, 100, "Болт", 2.0, 10.0},
                     {2, 5, 101, "гайка", 3.0, 1.5},
                     {3, 5, 102, "Шайба", 1.0, 0.5},
                     {4, 6, 100, "Болт", 9.0, 10.0}};
        m_server = MemoryConnection();
        m_server.providers.insert(QStringLiteral("dsVeskWare"), ware);
        m_ds = std::make_unique<ClientDataSet>();
        m_ds->setConnection(&m_server);
        m_ds->setProviderName(QStringLiteral("dsVeskWare"));
        m_ds->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
        m_ds->addParam(QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, 5);
        m_ds->open();
    }

    void applyWithoutChangesDoesNotCallTheServer()
    {
        // With no pending changes, ApplyDataSet succeeds without contacting the server, and
        // forcing it does not change that.
        QVERIFY(ApplyDataSet(*m_ds, QString(), 0, false));
        QCOMPARE(m_server.applyCount, 0);
        QVERIFY(ApplyDataSet(*m_ds, QString(), 0, true));
        QCOMPARE(m_server.applyCount, 0); // forced, but the delta is empty
    }

    void currentFieldValueIsNullWithoutARow()
    {
        // The last of the three loaded lines is Шайба.
        m_ds->last();
        QCOMPARE(CurrentFieldValue(*m_ds, QStringLiteral("WareName")).toString(), "Шайба");
        m_ds->setFilter(QStringLiteral("id_Goods=999"));
        m_ds->setFiltered(true);
        // A filter that matches nothing and a closed dataset both leave no current row, and both
        // give a null value.
        QVERIFY(CurrentFieldValue(*m_ds, QStringLiteral("WareName")).isNull());
        m_ds->close();
        QVERIFY(CurrentFieldValue(*m_ds, QStringLiteral("WareName")).isNull());
    }

    void applyWritesTheLinkIntoEveryRow()
    {
        // Only row 1 passes this filter, yet the link below reaches all three rows, so
        // ApplyDataSet has to lift the filter first.
        m_ds->setFilter(QStringLiteral("id_Goods=100"));
        m_ds->setFiltered(true);
        int afterPosts = 0;
        m_ds->setOnAfterPost([&](ClientDataSet &) { ++afterPosts; });
        m_ds->edit();
        m_ds->fieldByName("AmountOper")->setValue(4);
        // Posts the pending edit, writes 9 into id_Vesk_Oper on every row, then applies; it
        // returns true when the server accepts the changes.
        QVERIFY(ApplyDataSet(*m_ds, QStringLiteral("id_Vesk_Oper"), 9, false));
        QCOMPARE(afterPosts, 1); // the pending edit only; the link loop runs detached
        // Once ApplyDataSet returns, the after-post handler is back in place and the filter is
        // off.
        QVERIFY(m_ds->onAfterPost());
        QVERIFY(!m_ds->filtered());
        QCOMPARE(column("id_Vesk_Oper"), QStringLiteral("9,9,9"));
        // A successful apply empties the change log.
        QCOMPARE(m_ds->changeCount(), 0);
        // Re-reading under the new parameter shows that the server kept the edited amount 4 and
        // the untouched amounts 3 and 1, now filed under operation 9.
        m_ds->setParamValue(QStringLiteral("@id_Vesk_Oper"), 9);
        m_ds->refresh();
        QCOMPARE(column("AmountOper"), QStringLiteral("4,3,1"));
    }

    void applyReportsRefusalAsFalse()
    {
        // The server refuses changes to key 2.
        m_server.rejectKeys = {2};
        m_ds->setRecNo(2);
        m_ds->deleteRecord();
        QVERIFY(!ApplyDataSet(*m_ds, QString(), 0, false));
        // A refused delete stays in the change log for another try.
        QCOMPARE(m_ds->changeCount(), 1);
        m_server.providers.clear(); // the server now raises an error
        // The server error is reported as false rather than passed on to the caller.
        QVERIFY(!ApplyDataSet(*m_ds, QString(), 0, false));
    }

    void rebuildAsNewReaddsRows()
    {
        int calcs = 0;
        m_ds->setOnCalcFields([&](ClientDataSet &) { ++calcs; });
        // Zeroed after installing the handler, so only the calls that RebuildAsNew causes are
        // counted.
        calcs = 0;
        int posts = 0;
        m_ds->setOnAfterPost([&](ClientDataSet &) { ++posts; });
        // The parameter named after the first argument gets -888, while the field of that name
        // keeps 5. The second name matches id_Goods regardless of case, and that field is blanked.
        RebuildAsNew(*m_ds, QStringLiteral("id_Vesk_Oper"), QStringLiteral("ID_GOODS"));
        QCOMPARE(m_ds->paramByName(QStringLiteral("@id_Vesk_Oper")).value.toInt(), -888);
        // The after-post handler is not run for the re-added rows.
        QCOMPARE(posts, 0);
        QCOMPARE(calcs, 3); // only when the handler came back, once per row
        // The cursor is back on the first row.
        QCOMPARE(m_ds->recNo(), 1);
        QCOMPARE(kinds(m_ds->delta()), QStringLiteral("iii"));
        QCOMPARE(column("WareName"), QStringLiteral("Болт,гайка,Шайба"));
        QCOMPARE(column("id_Goods"), QStringLiteral(",,"));
        QCOMPARE(column("id_Vesk_Ware"), QStringLiteral(",,")); // read-only: not copied
        QCOMPARE(column("id_Vesk_Oper"), QStringLiteral("5,5,5"));
    }

    void copyWareLinesAsNew()
    {
        bool beforeInsertRan = false;
        m_ds->setOnBeforeInsert([&](ClientDataSet &) { beforeInsertRan = true; });
        // Re-adds each line as an insert with the before-insert handler suspended and the
        // operation parameter set to -1. id_Goods is kept and id_Vesk_Oper is left blank.
        CopyWareLinesAsNew(*m_ds);
        QVERIFY(!beforeInsertRan);
        QVERIFY(m_ds->onBeforeInsert());
        QCOMPARE(m_ds->paramByName(QStringLiteral("@id_Vesk_Oper")).value.toInt(), -1);
        QCOMPARE(kinds(m_ds->delta()), QStringLiteral("iii"));
        QCOMPARE(column("id_Goods"), QStringLiteral("100,101,102"));
        QCOMPARE(column("id_Vesk_Oper"), QStringLiteral(",,")); // not in the copied list
    }

    void copyExtDataAsNew()
    {
        ClientDataSet ext;
        ext.addField({QStringLiteral("id_Ext"), FieldType::Integer, 0, true});
        ext.addField({QStringLiteral("NumPrm"), FieldType::Integer});
        ext.addField({QStringLiteral("StrVal"), FieldType::String, 100});
        ext.addField({QStringLiteral("Comment"), FieldType::String, 50, true});
        ext.createDataSet();
        ext.append();
        ext.fieldByName("NumPrm")->setValue(3);
        ext.fieldByName("StrVal")->setValue(QStringLiteral("текст"));
        ext.post();
        // The row now counts as stored data, so the copy starts from an empty change log.
        ext.mergeChangeLog();
        // Turns the stored row into a new insert that carries NumPrm and StrVal over.
        CopyExtDataAsNew(ext);
        QCOMPARE(kinds(ext.delta()), QStringLiteral("i")); // nothing logged as deleted
        QCOMPARE(ext.fieldByName("NumPrm")->asInteger(), 3);
        QCOMPARE(ext.fieldByName("StrVal")->asString(), QStringLiteral("текст"));
    }

    void sortTogglesDirection()
    {
        const Field *name = m_ds->fieldByName(QStringLiteral("WareName"));
        QStringList seen;
        // Each call flips the direction on the same field: ascending (2), then descending (1),
        // then ascending again.
        for (int i = 0; i < 3; ++i) {
            SortByField(const_cast<Field *>(name));
            seen << QString::number(SortStateOfField(name)) + u':' + column("WareName");
        }
        QCOMPARE(seen, QStringList({"2:Болт,гайка,Шайба", "1:Шайба,гайка,Болт",
                                    "2:Болт,гайка,Шайба"}));
        // The index is named ix plus the field name.
        QCOMPARE(m_ds->indexName(), QStringLiteral("ixWareName"));
        // Neither a null field nor an unknown field name changes the current sort.
        SortByField(nullptr);
        SortClientDataSet(*m_ds, QStringLiteral("NoSuchField"));
        QCOMPARE(SortStateOfField(name), 2);
    }

    void sortOnCalculatedFieldDropsTheIndex()
    {
        m_ds->close();
        m_ds->addCalculatedField(QStringLiteral("Total"), FieldType::Float);
        m_ds->setOnCalcFields([](ClientDataSet &ds) {
            ds.fieldByName("Total")->setValue(ds.fieldByName("AmountOper")->asFloat()
                                              * ds.fieldByName("PriceOper")->asFloat());
        });
        m_ds->open();
        // Ascending by price, 0.5, 1.5 and 10 give ids 102,101,100.
        SortClientDataSet(*m_ds, QStringLiteral("PriceOper"));
        QCOMPARE(column("id_Goods"), QStringLiteral("102,101,100"));
        // The totals are 20, 4.5 and 0.5, so a real sort would give 102,101,100. Instead the index
        // is dropped, the rows return to load order and the sort state reads 0.
        SortClientDataSet(*m_ds, QStringLiteral("Total"));
        QVERIFY(m_ds->indexName().isEmpty());
        QCOMPARE(column("id_Goods"), QStringLiteral("100,101,102"));
        QCOMPARE(SortStateOfField(m_ds->fieldByName(QStringLiteral("Total"))), 0);
    }

    void describeValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("quote");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");

        // Booleans read Да or Нет. quote wraps text in double quotes, but numbers ignore it. Null
        // and blank text read не задано, and text is trimmed first.
        QTest::newRow("true quoted") << QVariant(true) << true << "" << "\"Да\"";
        QTest::newRow("false") << QVariant(false) << false << "" << "Нет";
        QTest::newRow("number never quoted") << QVariant(1234.5) << true << "0.##" << "1234,5";
        QTest::newRow("integer formatted") << QVariant(7) << false << "0.00" << "7,00";
        QTest::newRow("decimal") << QVariant::fromValue(Decimal::fromUnits(15)) << true
                                 << "0.0000" << "0,0015";
        QTest::newRow("null") << QVariant() << false << "" << "не задано";
        QTest::newRow("blank quoted") << QVariant("   ") << true << "" << "\"не задано\"";
        QTest::newRow("text trimmed") << QVariant(" Склад ") << true << "" << "\"Склад\"";
        QTest::newRow("date") << QVariant(QDateTime(QDate(2026, 3, 8), QTime(0, 0))) << false
                              << "" << "08.03.2026";
    }

    void describeValue()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, quote);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(DescribeValue(value, quote, format), text);
    }

    void changeLists()
    {
        QStringList list;
        // Values that are equal after trimming add nothing.
        ListValueChange(QVariant(" a "), QVariant("a"), QStringLiteral("имя"), {}, true, list);
        QVERIFY(list.isEmpty());
        // With details on, the entry names the field and both values: null reads as не задано, and
        // 2.5 with format 0.00 becomes 2,50.
        ListValueChange(QVariant(), QVariant(2.5), QStringLiteral("цена"), QStringLiteral("0.00"),
                        true, list);
        // With details off, only the field name is listed.
        ListValueChange(QVariant("x"), QVariant("y"), QStringLiteral("склад"), {}, false, list);
        QCOMPARE(list, QStringList({"изменено цена: \"не задано\" -> 2,50", "изменено склад"}));

        list.clear();
        ListFieldChange(*m_ds, QStringLiteral("AmountOper"), QStringLiteral("количество"), {},
                        true, list);
        QVERIFY(list.isEmpty()); // nothing pending
        m_ds->edit();
        m_ds->fieldByName("AmountOper")->setValue(5);
        // While editing, the old value 2 is compared with the new value 5.
        ListFieldChange(*m_ds, QStringLiteral("AmountOper"), QStringLiteral("количество"), {},
                        true, list);
        // An unknown field adds nothing.
        ListFieldChange(*m_ds, QStringLiteral("Missing"), QStringLiteral("нет"), {}, true, list);
        m_ds->post();
        // After the post there is no pending old value, so nothing is added.
        ListFieldChange(*m_ds, QStringLiteral("WareName"), QStringLiteral("товар"), {}, true,
                        list);
        QCOMPARE(list, QStringList({"изменено количество: 2 -> 5"}));
    }

    void strToFloatClean_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");

        // Spaces are stripped, and both comma and point are read as the decimal separator whatever
        // the setting is.
        QTest::newRow("blanks and comma") << " 1 234,50" << 1234.5;
        QTest::newRow("non-breaking space and point") << "1\u00a0234.5" << 1234.5;
        QTest::newRow("negative") << "-0,25" << -0.25;
        // Blank or unparsable text gives 0.
        QTest::newRow("empty") << "  " << 0.0;
        QTest::newRow("not a number") << "12abc" << 0.0;
    }

    void strToFloatClean()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // Every row must parse the same under both separator settings.
        for (QChar separator : {u',', u'.'}) {
            formatSettings().decimalSeparator = separator;
            QCOMPARE(StrToFloatClean(text), value);
        }
    }

    void variantToFloat()
    {
        QCOMPARE(VariantToFloat(QVariant()), 0.0);
        QCOMPARE(VariantToFloat(QVariant(QString())), 0.0);
        // Decimal units are ten-thousandths, so 12345 units is 1.2345.
        QCOMPARE(VariantToFloat(QVariant::fromValue(Decimal::fromUnits(12345))), 1.2345);
        QCOMPARE(VariantToFloat(QVariant(qlonglong(3))), 3.0);
    }

    void formatFloat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");

        // Format sections go positive;negative;zero. # is an optional digit and 0 a required one.
        // A comma in the integer part turns on grouping with the non-breaking space, and quoted
        // text is copied as is.
        QTest::newRow("grouped money") << "#,##0.00" << 1234567.891 << "1\u00a0234\u00a0567,89";
        QTest::newRow("negative grouped") << "#,##0.00" << -1234.5 << "-1\u00a0234,50";
        QTest::newRow("optional decimals") << "0.##" << 2.0 << "2";
        // 0.125 rounds half away from zero, to 0,13.
        QTest::newRow("rounds half away") << "0.00" << 0.125 << "0,13";
        QTest::newRow("no integer digit") << "#.##" << 0.5 << ",5";
        QTest::newRow("literal suffix") << "0.00 'р.'" << 3.0 << "3,00 р.";
        QTest::newRow("negative section") << "0.0;(0.0)" << -2.5 << "(2,5)";
        QTest::newRow("zero section") << "0.0;-0.0;'ноль'" << 0.0 << "ноль";
        // -0.01 rounds to zero and prints without a minus sign.
        QTest::newRow("negative rounding to zero") << "0.0" << -0.01 << "0,0";
        // An empty format gives the shortest text for the value.
        QTest::newRow("shortest") << "" << 0.1 << "0,1";
        QTest::newRow("four digits grouped") << "#,##0.00" << 1200.0 << "1\u00a0200,00";
    }

    void formatFloat()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatFloat(format, value), text);
    }

    // What a grid shows for a field without a display format of its own.
    void formatFieldValueDefaults_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");

        const auto dateTime = int(FieldType::DateTime);
        // Without a format, a DateTime with a time prints the date and a 24-hour time with
        // seconds; at midnight it prints only the date.
        QTest::newRow("morning time zero-padded")
            << dateTime << QVariant(QDateTime(QDate(2026, 3, 8), QTime(9, 0))) << "08.03.2026 09:00:00";
        QTest::newRow("afternoon time")
            << dateTime << QVariant(QDateTime(QDate(2026, 3, 8), QTime(15, 45))) << "08.03.2026 15:45:00";
        QTest::newRow("midnight is a date") << dateTime
                                            << QVariant(QDateTime(QDate(2026, 3, 8), QTime(0, 0)))
                                            << "08.03.2026";
        // Null prints as empty text, and a true Boolean as Да.
        QTest::newRow("null") << dateTime << QVariant() << "";
        QTest::newRow("boolean") << int(FieldType::Boolean) << QVariant(true) << "Да";
    }

    void formatFieldValueDefaults()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(formatFieldValue(FieldType(type), value, QString()), text);
    }

    void formatDateGenitive_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");

        // mmmm gives the capitalized genitive month name, while numeric mm stays as digits.
        QTest::newRow("march") << "d mmmm yyyy" << QDate(2026, 3, 8) << "8 Марта 2026";
        QTest::newRow("january") << "d mmmm" << QDate(2026, 1, 2) << "2 Января";
        QTest::newRow("february") << "dd mmmm" << QDate(2026, 2, 1) << "01 Февраля";
        QTest::newRow("may") << "mmmm" << QDate(2026, 5, 9) << "Мая";
        QTest::newRow("june") << "mmmm" << QDate(2026, 6, 9) << "Июня";
        QTest::newRow("july") << "mmmm" << QDate(2026, 7, 9) << "Июля";
        QTest::newRow("august") << "mmmm" << QDate(2026, 8, 9) << "Августа";
        QTest::newRow("december") << "mmmm" << QDate(2026, 12, 9) << "Декабря";
        QTest::newRow("numeric month untouched") << "dd.mm.yyyy" << QDate(2026, 3, 8)
                                                 << "08.03.2026";
        // The row named date zero and an invalid date both give empty text.
        QTest::newRow("date zero") << "d mmmm yyyy" << QDate(1899, 12, 30) << "";
        QTest::newRow("invalid") << "d mmmm yyyy" << QDate() << "";
    }

    void formatDateGenitive()
    {
        QFETCH(QString, format);
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(FormatDateGenitive(format, QDateTime(date, QTime(0, 0))), text);
    }

    void datesAndDays()
    {
        QCOMPARE(DayOfWeekName(QDate(2026, 3, 8)), QStringLiteral("воскресение"));
        QCOMPARE(DayOfWeekName(QDate(2026, 3, 9)), QStringLiteral("понедельник"));
        QCOMPARE(DayOfWeekName(QDate(2026, 3, 14)), QStringLiteral("суббота"));
        const QDateTime noon(QDate(2026, 3, 8), QTime(12, 30));
        // DayBoundary with false gives the start of the day; with true it gives the last
        // millisecond of that day.
        QCOMPARE(DayBoundary(false, noon), QDateTime(QDate(2026, 3, 8), QTime(0, 0)));
        QCOMPARE(DayBoundary(true, noon), QDateTime(QDate(2026, 3, 8), QTime(23, 59, 59, 999)));
        // nn stands for minutes and dddd for the full weekday name.
        QCOMPARE(FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss dddd"), noon),
                 QStringLiteral("08.03.2026 12:30:00 воскресенье"));
        // mm right after hh is read as minutes, so hh:mm gives 12:30.
        QCOMPARE(FormatDateTime(QStringLiteral("hh:mm"), noon), QStringLiteral("12:30"));
    }

    void serverTransactions()
    {
        // The connection records each call by name, in call order.
        ServerBeginTrans(m_server);
        ServerCommitTrans(m_server);
        ServerRollbackTrans(m_server);
        QCOMPARE(m_server.calls, QStringList({"BeginTruns", "CommitTrans", "RollbackTrans"}));
    }
};

QTEST_GUILESS_MAIN(tst_DataSetTools)
#include "tst_DataSetTools.moc"
