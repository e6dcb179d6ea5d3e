/*
 * A QtTest suite for ClientDataSet working against a MemoryConnection. Before each test, init
 * rebuilds a "dsLines" provider with four rows, three with id_Oper 7 and one with 8, and opens a
 * fresh data set with @id_Oper 7, so each test starts from rows 1 to 3 with no pending changes.
 * Helpers print the visible rows, the server's stored rows and a delta as compact strings, which
 * tests compare with expected text. initTestCase sets the comma as decimal separator, so asString
 * shows 2.5 as "2,5".
 */
#include "ClientDataSet.h"
#include "FormatTools.h"
#include "MemoryConnection.h"

#include <QSignalSpy>
#include <QTest>

using namespace vesk;

// Opening through a provider, the cursor, editing with its change log, applying, locating,
// indexes, calculated fields and sums.
class tst_ClientDataSet : public QObject
{
    Q_OBJECT

private:
    MemoryConnection m_server;
    std::unique_ptr<ClientDataSet> m_ds;

    // A short field lookup on the current data set, used by nearly every test.
    Field *f(const char *name) { return m_ds->fieldByName(QString::fromLatin1(name)); }

    // Every visible row as "id:Name:Summ", in order.
    QString rows()
    {
        QStringList out;
        // The bookmark is saved and restored, so listing the rows leaves the cursor where the test
        // had it.
        const auto mark = m_ds->bookmark();
        for (m_ds->first(); !m_ds->eof(); m_ds->next())
            out << QStringLiteral("%1:%2:%3").arg(f("id")->asString(), f("Name")->asString(),
                                                  f("Summ")->asString());
        m_ds->gotoBookmark(mark);
        return out.join(u' ');
    }

    QString serverRows()
    {
        QStringList out;
        // Reads the provider's rows directly, bypassing the data set. QVariant::toString is used,
        // so 2.5 prints as "2.5" here but as "2,5" in rows().
        for (const QVariantList &r : m_server.providers[QStringLiteral("dsLines")].rows)
            out << QStringLiteral("%1:%2:%3").arg(r[0].toString(), r[1].toString(),
                                                  r[2].toString());
        return out.join(u' ');
    }

    static QString describe(const QList<DeltaRow> &delta)
    {
        QStringList out;
        for (const DeltaRow &d : delta) {
            // Prints each change as kind(old id)[new values], with the new values in key order
            // because newValues is a QVariantMap; for example, "upd(1)[Summ=3.5]". An insert has
            // no old id, so it prints as "ins()".
            const char *kind = d.kind == DeltaRow::Kind::Insert   ? "ins"
                             : d.kind == DeltaRow::Kind::Update ? "upd"
                                                                  : "del";
            QStringList changed;
            for (auto it = d.newValues.begin(); it != d.newValues.end(); ++it)
                changed << it.key() + u'=' + it.value().toString();
            out << QStringLiteral("%1(%2)[%3]").arg(QLatin1String(kind),
                                                   d.oldValues.value("id").toString(),
                                                   changed.join(u','));
        }
        return out.join(u' ');
    }

private Q_SLOTS:
    void initTestCase()
    {
        formatSettings() = {u',', QChar(0x00A0)};
    }

    void init()
    {
        MemoryConnection::Provider lines;
        lines.fields = {{"id", FieldType::Integer}, {"Name", FieldType::String, 10},
                        {"Summ", FieldType::Float}, {"Amount", FieldType::Decimal},
                        {"id_Oper", FieldType::Integer},
                        {"Fixed", FieldType::String, 20, true}};
        lines.keyField = QStringLiteral("id");
        lines.filterParam = QStringLiteral("@id_Oper");
        lines.filterField = QStringLiteral("id_Oper");
        const auto dec = [](qint64 units) {
            return QVariant::fromValue(Decimal::fromUnits(units));
        };
        // Amount is in units where 10000 make one: -5000 reads as -0.5. Row 4 is only seen after
        // the parameter is switched to 8. Fixed carries a trailing true, and setValue on it
        // throws.
        lines.rows = {{1, "beta", 2.5, dec(15000), 7, "r"},
                      {2, "Alpha", 10.0, dec(1), 7, "r"},
                      {3, "alpha", QVariant(), dec(-5000), 7, "r"},
                      {4, "other", 1.0, dec(10000), 8, "r"}};
        // Assignment clears the providers, rejectKeys, calls and counters left by the previous
        // test. It also keeps m_server's address, which the data set is given below.
        m_server = MemoryConnection();
        m_server.providers.insert(QStringLiteral("dsLines"), lines);
        m_ds = std::make_unique<ClientDataSet>();
        m_ds->setObjectName(QStringLiteral("cdsLines"));
        m_ds->setConnection(&m_server);
        m_ds->setProviderName(QStringLiteral("dsLines"));
        // @RETURN_VALUE is added first so the server writes the row count into it on open.
        m_ds->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
        m_ds->addParam(QStringLiteral("@id_Oper"), FieldType::Integer, 7);
        m_ds->open();
    }

    void openWritesBackOutputParams()
    {
        QCOMPARE(m_ds->params().first().name, QStringLiteral("@RETURN_VALUE"));
        // Parameter lookup ignores case, so "@return_value" finds "@RETURN_VALUE". The value 3 is
        // the number of rows with id_Oper 7.
        QCOMPARE(m_ds->paramByName(QStringLiteral("@return_value")).value.toInt(), 3);
        QCOMPARE(rows(), QStringLiteral("1:beta:2,5 2:Alpha:10 3:alpha:"));
        QVERIFY_THROWS_EXCEPTION(VeskError, m_ds->paramByName(QStringLiteral("@nope")));
        m_ds->setParamValue(QStringLiteral("@id_Oper"), 8);
        // refresh reopens with the new parameter value, leaving only row 4.
        m_ds->refresh();
        QCOMPARE(rows(), QStringLiteral("4:other:1"));
    }

    void cursorMovesAndReportsEnds()
    {
        m_ds->first();
        QVERIFY(m_ds->bof());
        QCOMPARE(m_ds->recNo(), 1);
        m_ds->prior();
        QVERIFY(m_ds->bof());
        m_ds->last();
        QVERIFY(m_ds->eof());
        QCOMPARE(m_ds->recNo(), 3);
        m_ds->first();
        // From record 1 of 3, only two steps are possible, so moveBy returns 2 instead of 5 and
        // stops on id 3. A further next sets eof.
        QCOMPARE(m_ds->moveBy(5), 2);
        m_ds->next();
        QVERIFY(m_ds->eof());
        QCOMPARE(f("id")->asInteger(), 3);
        m_ds->setRecNo(2);
        QCOMPARE(f("id")->asInteger(), 2);
        const auto mark = m_ds->bookmark();
        m_ds->first();
        QVERIFY(m_ds->gotoBookmark(mark));
        QCOMPARE(f("id")->asInteger(), 2);
    }

    void fieldAccessorsTreatNullAsZero()
    {
        m_ds->setRecNo(3);
        QVERIFY(f("Summ")->isNull());
        // Null reads as 0, 0, empty text and false. An Amount of -5000 units reads as -0.5.
        QCOMPARE(f("Summ")->asFloat(), 0.0);
        QCOMPARE(f("Summ")->asInteger(), 0);
        QCOMPARE(f("Summ")->asString(), QString());
        QCOMPARE(f("Amount")->asDecimal(), Decimal::fromUnits(-5000));
        QCOMPARE(f("Amount")->asFloat(), -0.5);
        QCOMPARE(f("Summ")->asBoolean(), false);
    }

    void editingIsLoggedAsDelta()
    {
        m_ds->first();
        m_ds->edit();
        // Text written with a point is accepted even though the display separator is a comma.
        f("Summ")->setValue(QStringLiteral("3.5")); // converted to the field's type
        // During the edit, oldValue holds the loaded 2.5, and it still does after the post.
        QCOMPARE(f("Summ")->oldValue().toDouble(), 2.5);
        m_ds->post();
        QCOMPARE(f("Summ")->value().toDouble(), 3.5);
        QCOMPARE(f("Summ")->oldValue().toDouble(), 2.5);
        m_ds->append();
        QCOMPARE(m_ds->state(), ClientDataSet::State::Insert);
        f("Name")->setValue(QStringLiteral("a name longer than ten"));
        f("id_Oper")->setValue(7);
        m_ds->post();
        // Name has size 10, so the posted text is cut to "a name lon".
        QCOMPARE(f("Name")->asString(), QStringLiteral("a name lon"));
        m_ds->setRecNo(2);
        m_ds->deleteRecord();
        m_ds->first();
        m_ds->edit();
        // Posting an unchanged value adds no change. The count stays three: one update of row 1,
        // the insert and the delete of row 2.
        f("Name")->setValue(QStringLiteral("beta")); // same value: no change
        m_ds->post();
        QCOMPARE(m_ds->changeCount(), 3);
        // The insert lists every field, with Nulls as empty text, while the delete carries no new
        // values.
        QCOMPARE(describe(m_ds->delta()),
                 QStringLiteral("upd(1)[Summ=3.5] ins()[Amount=,Fixed=,Name=a name lon,Summ=,"
                                "id=,id_Oper=7] del(2)[]"));
        QVERIFY_THROWS_EXCEPTION(VeskError, f("Fixed")->setValue(QStringLiteral("x")));
    }

    void cancelRestoresTheRow()
    {
        m_ds->first();
        m_ds->edit();
        f("Name")->setValue(QStringLiteral("changed"));
        m_ds->cancel();
        m_ds->append();
        f("Name")->setValue(QStringLiteral("new"));
        m_ds->cancel();
        QCOMPARE(rows(), QStringLiteral("1:beta:2,5 2:Alpha:10 3:alpha:"));
        QCOMPARE(m_ds->changeCount(), 0);
        // Outside edit or insert, setValue throws.
        QVERIFY_THROWS_EXCEPTION(VeskError, f("Name")->setValue(QStringLiteral("x")));
    }

    void cancelUpdatesAndMerge()
    {
        m_ds->first();
        m_ds->deleteRecord();
        m_ds->edit();
        f("Summ")->setValue(1);
        m_ds->post();
        m_ds->insert();
        f("id")->setValue(9);
        m_ds->post();
        // cancelUpdates undoes the delete, the edit and the insert alike and restores the loaded
        // rows. mergeChangeLog keeps the deletion as loaded data with nothing pending.
        m_ds->cancelUpdates();
        QCOMPARE(m_ds->changeCount(), 0);
        QCOMPARE(rows(), QStringLiteral("1:beta:2,5 2:Alpha:10 3:alpha:"));
        m_ds->first();
        m_ds->deleteRecord();
        m_ds->mergeChangeLog();
        QCOMPARE(m_ds->changeCount(), 0);
        QCOMPARE(rows(), QStringLiteral("2:Alpha:10 3:alpha:"));
    }

    void insertGoesBeforeTheCurrentRow()
    {
        // insert places the new row before record 2 and leaves the cursor on it, still at position
        // 2.
        m_ds->setRecNo(2);
        m_ds->insert();
        f("id")->setValue(5);
        m_ds->post();
        QCOMPARE(m_ds->recNo(), 2);
        QCOMPARE(rows(), QStringLiteral("1:beta:2,5 5:: 2:Alpha:10 3:alpha:"));
    }

    void applyUpdatesMergesWhatTheServerTook_data()
    {
        QTest::addColumn<int>("maxErrors");
        QTest::addColumn<QList<qlonglong>>("reject");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("changesLeft");
        QTest::addColumn<QString>("server");

        // The server column is the stored rows after the apply. When all changes are applied, row
        // 1 is gone, row 2's Summ is 20, and the new row got key 1000 from nextKey because its id
        // was Null. Rejecting key 1 (the deleted row) or key 2 (the edited row) gives one error,
        // and the server stores nothing.
        QTest::newRow("all applied") << 0 << QList<qlonglong>{} << 0 << 0
                                     << "2:Alpha:20 3:alpha: 4:other:1 1000:new:";
        QTest::newRow("too many errors") << 0 << QList<qlonglong>{1} << 1 << 3
                                         << "1:beta:2.5 2:Alpha:10 3:alpha: 4:other:1";
        QTest::newRow("errors allowed") << -1 << QList<qlonglong>{2} << 1 << 3
                                        << "1:beta:2.5 2:Alpha:10 3:alpha: 4:other:1";
    }

    void applyUpdatesMergesWhatTheServerTook()
    {
        QFETCH(int, maxErrors);
        QFETCH(QList<qlonglong>, reject);
        QFETCH(int, errors);
        QFETCH(int, changesLeft);
        QFETCH(QString, server);
        m_server.rejectKeys = reject;
        m_ds->first();
        m_ds->deleteRecord();
        m_ds->edit();
        f("Summ")->setValue(20);
        m_ds->post();
        m_ds->append();
        f("Name")->setValue(QStringLiteral("new"));
        f("id_Oper")->setValue(9);
        m_ds->post();
        // applyUpdates returns the error count. Even with maxErrors -1, the server applies nothing
        // once a row is refused, so all three changes stay in the log.
        QCOMPARE(m_ds->applyUpdates(maxErrors), errors);
        QCOMPARE(m_ds->changeCount(), changesLeft);
        QCOMPARE(serverRows(), server);
    }

    void locateFindsRows_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<int>("id"); // 0: not found

        // An id of 0 marks a miss. Text "2" matches an integer key. Case-insensitive "ALPHA" hits
        // Alpha (row 2) before alpha (row 3), and exact "alpha" hits only row 3. "be" matches beta
        // only with the partial option. A Null value finds row 3's Null Summ, and "x" as an id is
        // a miss rather than an error.
        QTest::newRow("integer") << "id" << QVariant(3) << false << false << 3;
        QTest::newRow("integer as text") << "id" << QVariant("2") << false << false << 2;
        QTest::newRow("exact case") << "Name" << QVariant("alpha") << false << false << 3;
        QTest::newRow("ignoring case") << "Name" << QVariant("ALPHA") << true << false << 2;
        QTest::newRow("partial key") << "Name" << QVariant("be") << false << true << 1;
        QTest::newRow("partial not without option") << "Name" << QVariant("be") << false << false
                                                    << 0;
        QTest::newRow("two fields")
            << "Name;Summ" << QVariant(QVariantList{"Alpha", 10}) << false << false << 2;
        QTest::newRow("null value") << "Summ" << QVariant() << false << false << 3;
        QTest::newRow("wrong kind of key") << "id" << QVariant("x") << false << false << 0;
    }

    void locateFindsRows()
    {
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, partial);
        QFETCH(int, id);
        m_ds->first();
        const bool found = m_ds->locate(fields, values, {caseInsensitive, partial});
        QCOMPARE(found, id != 0);
        // On a miss, the cursor stays on row 1, where first() left it.
        QCOMPARE(f("id")->asInteger(), id != 0 ? id : 1); // a miss leaves the cursor
    }

    void indexesOrderRows_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<QString>("ids");

        // Worked orders: case-sensitive text sorts Alpha, alpha, beta (2,3,1). Ignoring case ties
        // Alpha and alpha, which keep load order. Descending gives beta, then the tie (1,2,3).
        // Ascending Summ puts Null first, then 2.5 and 10 (3,1,2). Decimal descending gives 15000,
        // 1, -5000 units. With id_Oper all 7, descending Summ gives 10, 2.5, Null (2,1,3).
        QTest::newRow("text") << "Name" << false << false << "2,3,1";
        QTest::newRow("text ignoring case keeps load order") << "Name" << false << true
                                                             << "2,3,1";
        QTest::newRow("text descending") << "Name" << true << true << "1,2,3";
        QTest::newRow("float, null first") << "Summ" << false << false << "3,1,2";
        QTest::newRow("decimal descending") << "Amount" << true << false << "1,2,3";
        QTest::newRow("two fields") << "id_Oper;Summ" << true << false << "2,1,3";
    }

    void indexesOrderRows()
    {
        QFETCH(QString, fields);
        QFETCH(bool, descending);
        QFETCH(bool, caseInsensitive);
        QFETCH(QString, ids);
        m_ds->addIndex(QStringLiteral("ix"), fields, descending, caseInsensitive);
        m_ds->setIndexName(QStringLiteral("ix"));
        QStringList order;
        for (m_ds->first(); !m_ds->eof(); m_ds->next())
            order << f("id")->asString();
        QCOMPARE(order.join(u','), ids);
    }

    void postedRowsFollowTheIndex()
    {
        m_ds->addIndex(QStringLiteral("ixSumm"), QStringLiteral("Summ"));
        m_ds->setIndexName(QStringLiteral("ixSumm"));
        m_ds->append();
        f("id")->setValue(9);
        f("Summ")->setValue(5);
        m_ds->post();
        // Ordered by Summ as Null, 2.5, 10, the new row with Summ 5 goes third, after row 3 and
        // row 1.
        QCOMPARE(m_ds->recNo(), 3);
        m_ds->first();
        // first() lands on row 3, whose Summ is Null; setting it to 100 moves the row to the end
        // of the index.
        m_ds->edit();
        f("Summ")->setValue(100);
        m_ds->post();
        QCOMPARE(rows(), QStringLiteral("1:beta:2,5 9::5 2:Alpha:10 3:alpha:100"));
        m_ds->deleteIndex(QStringLiteral("ixSumm"));
        // Deleting the active index clears indexName and returns to load order, with the appended
        // row last.
        QVERIFY(m_ds->indexName().isEmpty());
        QCOMPARE(rows(), QStringLiteral("1:beta:2,5 2:Alpha:10 3:alpha:100 9::5"));
        QVERIFY_THROWS_EXCEPTION(VeskError, m_ds->setIndexName(QStringLiteral("nope")));
    }

    void calculatedFieldsFollowTheRows()
    {
        m_ds->close();
        // The calculated field is added while the data set is closed, then filled by the handler
        // for each row once it is open.
        Field *twice = m_ds->addCalculatedField(QStringLiteral("Twice"), FieldType::Float);
        m_ds->setOnCalcFields([](ClientDataSet &ds) {
            ds.fieldByName("Twice")->setValue(ds.fieldByName("Summ")->asFloat() * 2);
        });
        m_ds->open();
        // Row 1 has Summ 2.5, so Twice is 5.
        QCOMPARE(twice->asFloat(), 5.0);
        const auto handler = m_ds->onCalcFields();
        m_ds->setOnCalcFields({});
        m_ds->edit();
        f("Summ")->setValue(4);
        m_ds->post();
        QCOMPARE(twice->asFloat(), 0.0); // detached: no values computed
        m_ds->setOnCalcFields(handler);
        // Reattaching the handler recomputes the current row: 4 * 2 = 8.
        QCOMPARE(twice->asFloat(), 8.0);
        // The visible Summs are now 4, 10 and Null, so Twice is 8, 20 and 0, which sum to 28.
        QCOMPARE(m_ds->sum(QStringLiteral("Twice")).toDouble(), 28.0);
        QVERIFY_THROWS_EXCEPTION(VeskError, twice->setValue(1));
        // A calculated field is not writable and is not among the stored field definitions.
        QVERIFY(!m_ds->fieldDefs().contains(twice->def()));
    }

    void sumsCoverVisibleRows()
    {
        // Summ: 2.5 + 10 + Null = 12.5. Amount: 15000 + 1 - 5000 = 10001 units. id sums as an
        // integer to 6. The filter id>1 leaves 10 and Null. A text field and an unsupported
        // aggregate both throw.
        QCOMPARE(m_ds->sum(QStringLiteral("Summ")).toDouble(), 12.5);
        QCOMPARE(m_ds->aggregate(QStringLiteral("SUM(Amount)")).value<Decimal>(),
                 Decimal::fromUnits(10001));
        QCOMPARE(m_ds->sum(QStringLiteral("id")).toLongLong(), 6);
        m_ds->setFilter(QStringLiteral("id>1"));
        m_ds->setFiltered(true);
        QCOMPARE(m_ds->sum(QStringLiteral("Summ")).toDouble(), 10.0);
        QVERIFY_THROWS_EXCEPTION(VeskError, m_ds->sum(QStringLiteral("Name")));
        QVERIFY_THROWS_EXCEPTION(VeskError, m_ds->aggregate(QStringLiteral("avg(Summ)")));
    }

    void handlersRun()
    {
        QStringList seen;
        m_ds->setOnBeforeInsert([&](ClientDataSet &) { seen << "before insert"; });
        m_ds->setOnAfterPost([&](ClientDataSet &ds) {
            seen << "after post " + ds.fieldByName("id")->asString();
        });
        m_ds->setOnAfterScroll([&](ClientDataSet &ds) { seen << "scroll " +
                                                                QString::number(ds.recNo()); });
        m_ds->append();
        f("id")->setValue(5);
        m_ds->post();
        m_ds->first();
        // The new fourth row is reported as a scroll twice before the after-post handler runs, and
        // first() then scrolls to record 1.
        QCOMPARE(seen, QStringList({"before insert", "scroll 4", "scroll 4", "after post 5",
                                    "scroll 1"}));
    }

    void disabledControlsSendNothingUntilEnabled()
    {
        QSignalSpy resets(m_ds.get(), &ClientDataSet::reset);
        QSignalSpy inserted(m_ds.get(), &ClientDataSet::rowInserted);
        // Disabling nests, so two enableControls calls are needed. Until the last one, nothing is
        // emitted; then a single reset is sent and no rowInserted.
        m_ds->disableControls();
        m_ds->disableControls();
        m_ds->append();
        m_ds->post();
        m_ds->setFiltered(true);
        m_ds->enableControls();
        QVERIFY(resets.isEmpty());
        QVERIFY(inserted.isEmpty());
        m_ds->enableControls();
        QCOMPARE(resets.size(), 1);
        QVERIFY(inserted.isEmpty());
    }

    void openWithoutProviderFails()
    {
        ClientDataSet ds;
        // A data set without a connection or provider fails to open. Removing the provider makes
        // reopening fail too, and both data sets stay inactive.
        QVERIFY_THROWS_EXCEPTION(VeskError, ds.open());
        QVERIFY(!ds.isActive());
        m_server.providers.remove(QStringLiteral("dsLines"));
        m_ds->close();
        QVERIFY_THROWS_EXCEPTION(VeskError, m_ds->open());
        QVERIFY(!m_ds->isActive());
    }

    void localDataSetAndBadPackets()
    {
        ClientDataSet ds;
        ds.addField({QStringLiteral("n"), FieldType::Integer});
        ds.addField({QStringLiteral("d"), FieldType::DateTime});
        // Creates a local data set from its own fields, without a server. A DateTime field accepts
        // ISO text.
        ds.createDataSet();
        QVERIFY(ds.isEmpty());
        ds.append();
        ds.fieldByName("d")->setValue(QStringLiteral("2026-03-08T10:00:00"));
        ds.post();
        QCOMPARE(ds.fieldByName("d")->asDateTime(), QDateTime(QDate(2026, 3, 8), QTime(10, 0)));
        DataPacket bad;
        bad.fields = {{QStringLiteral("n"), FieldType::Integer}};
        bad.rows = {{1}, {2, 3}};
        // A row longer than the field list, or a value that cannot convert to Integer, is refused.
        // The loaded row and the two fields stay in place.
        QVERIFY_THROWS_EXCEPTION(VeskError, ds.loadPacket(bad));
        bad.rows = {{QStringLiteral("not a number")}};
        QVERIFY_THROWS_EXCEPTION(VeskError, ds.loadPacket(bad));
        QCOMPARE(ds.recordCount(), 1); // unchanged
        QCOMPARE(ds.fieldCount(), 2);
    }
};

// Runs the suite without a GUI application object.
QTEST_GUILESS_MAIN(tst_ClientDataSet)
#include "tst_ClientDataSet.moc"
