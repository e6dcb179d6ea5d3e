/*
 * Checks DataSetModel, the item model that shows a ClientDataSet as a table, against a three-row
 * dataset that is rebuilt before every test. init loads the packet and wraps it in the model with
 * a column list that carries titles, display formats, visibility and footers. It then attaches
 * QAbstractItemModelTester, so each signal the model emits is checked for consistency. The tests
 * drive the dataset directly or through the model, and read back display text, header roles and
 * the model's signals. cleanup tears the three objects down in reverse order of creation.
 */
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "DataSetTools.h"
#include "FormatTools.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace vesk;

// The table model over a dataset: columns, titles, footers, sort markers, editing, and the
// signals that keep views in step with the dataset.
class tst_DataSetModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientDataSet> m_ds;
    std::unique_ptr<DataSetModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    // Joins the display text of column c across all rows with commas. The decimal separator is
    // also a comma, so a value such as 1 234,50 reads as two pieces, and a null cell shows as an
    // empty item.
    QString column(int c)
    {
        QStringList out;
        for (int r = 0; r < m_model->rowCount(); ++r)
            out << m_model->index(r, c).data().toString();
        return out.join(u',');
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sets a comma as the decimal separator and a plain space as the thousands separator;
        // every expected string below depends on this.
        formatSettings() = {u',', u' '};
    }

    void init()
    {
        m_ds = std::make_unique<ClientDataSet>();
        DataPacket p;
        // The fourth member of a field entry marks the field read-only, as editsThroughTheModel
        // shows for id. Decimal::fromUnits counts ten-thousandths, so 5 units is 0,0005.
        p.fields = {{"id", FieldType::Integer, 0, true},
                    {"Name", FieldType::String, 20},
                    {"Price", FieldType::Float},
                    {"Summ", FieldType::Decimal},
                    {"Day", FieldType::DateTime}};
        p.rows = {{1, "b", 1234.5, QVariant::fromValue(Decimal::fromInt(10)),
                   QDateTime(QDate(2026, 3, 8), QTime(0, 0))},
                  {2, "a", 0.125, QVariant::fromValue(Decimal::fromUnits(5)), QVariant()},
                  {3, "c", QVariant(), QVariant(), QDateTime(QDate(2026, 3, 9), QTime(7, 5))}};
        m_ds->loadPacket(p);
        m_model = std::make_unique<DataSetModel>(m_ds.get());
        // Each entry gives the field name, then titles with '|' between header levels, then the
        // display format. The fifth value is the visibility that VisibleRole reports, followed by
        // the footer kind, footer text and footer format. Day is hidden but still counted as a
        // column.
        m_model->setColumns({
            {"id", "№"},
            {"Name", "Товар|Наименование"},
            {"Price", "Сумма|Цена", "#,##0.00"},
            {"Summ", "Сумма|Сумма", "", {}, true, DataSetColumn::Footer::Sum, {}, "0.0000"},
            {"Day", "Дата", "dd.mm.yyyy", {}, false, DataSetColumn::Footer::Text, "Итого"},
        });
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        // The tester and the model hold pointers to the objects they watch, so they are released
        // before what they point at.
        m_tester.reset();
        m_model.reset();
        m_ds.reset();
    }

    void showsFormattedValues()
    {
        QCOMPARE(m_model->rowCount(), 3);
        QCOMPARE(m_model->columnCount(), 5);
        QCOMPARE(column(0), QStringLiteral("1,2,3"));
        // Price uses #,##0.00: 1234.5 becomes 1 234,50, 0.125 rounds to 0,13, and the null third
        // row is empty.
        QCOMPARE(column(2), QStringLiteral("1 234,50,0,13,"));
        // Summ has no display format here, so 10 shows as 10 and five units as 0,0005.
        QCOMPARE(column(3), QStringLiteral("10,0,0005,"));
        QCOMPARE(column(4), QStringLiteral("08.03.2026,,09.03.2026"));
        // EditRole returns the raw number, not the formatted text.
        QCOMPARE(m_model->index(0, 2).data(Qt::EditRole).toDouble(), 1234.5);
        QCOMPARE(m_model->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>()
                     & Qt::AlignRight,
                 Qt::AlignRight);
    }

    void headersExposeTitlesFootersAndSortMarkers()
    {
        // Title levels come from splitting the column title on '|'; DisplayRole shows only the
        // last level.
        QCOMPARE(m_model->headerData(2, Qt::Horizontal, DataSetModel::TitleLevelsRole)
                     .toStringList(),
                 QStringList({"Сумма", "Цена"}));
        QCOMPARE(m_model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Цена"));
        // A Sum footer with format 0.0000 gives 10 + 0,0005 = 10,0005.
        QCOMPARE(m_model->headerData(3, Qt::Horizontal, DataSetModel::FooterRole).toString(),
                 QStringLiteral("10,0005"));
        QCOMPARE(m_model->footerText(4), QStringLiteral("Итого"));
        QCOMPARE(m_model->footerText(1), QString());
        QCOMPARE(m_model->headerData(4, Qt::Horizontal, DataSetModel::VisibleRole).toBool(),
                 false);
        // The sort marker is 0 when unsorted, 2 after the first sort on Name (ascending) and 1
        // after sorting the same field again (descending).
        QCOMPARE(m_model->headerData(1, Qt::Horizontal, DataSetModel::SortMarkerRole).toInt(), 0);
        SortClientDataSet(*m_ds, QStringLiteral("Name"));
        QCOMPARE(m_model->headerData(1, Qt::Horizontal, DataSetModel::SortMarkerRole).toInt(), 2);
        QCOMPARE(column(1), QStringLiteral("a,b,c"));
        SortClientDataSet(*m_ds, QStringLiteral("Name"));
        QCOMPARE(m_model->headerData(1, Qt::Horizontal, DataSetModel::SortMarkerRole).toInt(), 1);
        QCOMPARE(column(1), QStringLiteral("c,b,a"));
    }

    void followsTheDataSet()
    {
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
        // Inserting at record 2 puts the new row before a, giving b,new,a,c.
        m_ds->setRecNo(2);
        m_ds->insert();
        QCOMPARE(inserted.size(), 1);
        m_ds->fieldByName("Name")->setValue(QStringLiteral("new"));
        QVERIFY(!changed.isEmpty());
        m_ds->post();
        QCOMPARE(column(1), QStringLiteral("b,new,a,c"));
        // Switching the index reorders all rows, and the model reports this as a single reset.
        m_ds->addIndex(QStringLiteral("ixName"), QStringLiteral("Name"));
        m_ds->setIndexName(QStringLiteral("ixName"));
        QCOMPARE(resets.size(), 1);
        // Record 1 under the index is a; once renamed to z it ends up last.
        m_ds->first();
        m_ds->edit();
        m_ds->fieldByName("Name")->setValue(QStringLiteral("z"));
        m_ds->post(); // moves to the end of the index
        QCOMPARE(column(1), QStringLiteral("b,c,new,z"));
        // The current row after the post is z, so the row removed is the former a, whose Summ was
        // 0,0005.
        m_ds->deleteRecord();
        QCOMPARE(removed.size(), 2);
        QCOMPARE(column(1), QStringLiteral("b,c,new"));
        m_ds->setFilter(QStringLiteral("Name<>'c'"));
        m_ds->setFiltered(true);
        QCOMPARE(column(1), QStringLiteral("b,new"));
        // With c filtered out, the footer sums b's 10 and the new row's null, giving 10,0000.
        QCOMPARE(m_model->footerText(3), QStringLiteral("10,0000"));
        m_ds->disableControls();
        m_ds->setFiltered(false);
        m_ds->append();
        m_ds->post();
        QCOMPARE(m_model->rowCount(), 2); // views wait for enableControls
        m_ds->enableControls();
        QCOMPARE(m_model->rowCount(), 4);
        // Closing the dataset empties the model.
        m_ds->close();
        QCOMPARE(m_model->rowCount(), 0);
    }

    void editsThroughTheModel()
    {
        // id is a read-only field, so its cells are not editable.
        QVERIFY(!(m_model->flags(m_model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(m_model->flags(m_model->index(1, 1)) & Qt::ItemIsEditable);
        // setData puts the dataset into edit mode and leaves the post to the caller.
        QVERIFY(m_model->setData(m_model->index(1, 2), 7.5));
        QCOMPARE(m_ds->state(), ClientDataSet::State::Edit);
        m_ds->post();
        QCOMPARE(column(2), QStringLiteral("1 234,50,7,50,"));
        // Writing to the read-only id column is refused.
        QVERIFY(!m_model->setData(m_model->index(1, 0), 9));
    }

    void withoutColumnsShowsEveryField()
    {
        // A model with no column list builds one column per field, each titled with the field
        // name.
        DataSetModel plain(m_ds.get());
        QAbstractItemModelTester tester(&plain,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(plain.columnCount(), 5);
        QCOMPARE(plain.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
        DataPacket other;
        other.fields = {{"Code", FieldType::String, 5}, {"Qty", FieldType::Integer}};
        other.rows = {{"x", 1}};
        // Loading a packet with different fields rebuilds the columns to match.
        m_ds->loadPacket(other);
        QCOMPARE(plain.columnCount(), 2);
        QCOMPARE(plain.rowCount(), 1);
        QCOMPARE(plain.index(0, 1).data().toString(), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(tst_DataSetModel)
#include "tst_DataSetModel.moc"
