/*
 * Covers VeskGridEh as a view of a ClientDataSet: sorting by title clicks while keeping the
 * dataset's current record, sharing the current row, sizing date columns, merging multi-level
 * titles, and footers. It then tests the layout store, where SaveGridEhLayout and
 * RestoreGridEhLayout write widths, order, visibility, frozen columns and sort under one registry
 * key, keyed by column caption and host name. Plain VeskGrid and VeskStringGrid layouts and
 * VeskTreeList node objects are checked in the same way. init points the registry at a file in a
 * fresh temporary directory for each test, so saved layouts never carry from one test to the next.
 */
#include "DataSetRows.h"
#include "ClientDataSet.h"
#include "DBObj.h"
#include "DataSetTools.h"
#include "GridHeaderView.h"
#include "GridLayout.h"
#include "LayoutPersistence.h"
#include "RegistryKey.h"
#include "VeskGridEh.h"
#include "VeskStringGrid.h"
#include "VeskTreeList.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;

namespace {

// Every layout test saves to and reads from this one key below the registry root.
const QString kKey = RegistryKey::root() + QStringLiteral("TestForm\\TfTest\\grid");

// Goods lines: id, name, amount, sum.
std::unique_ptr<ClientDataSet> goodsLines()
{
    auto data = std::make_unique<ClientDataSet>();
    data->addField({QStringLiteral("id"), FieldType::Integer});
    data->addField({QStringLiteral("Name"), FieldType::String, 50});
    data->addField({QStringLiteral("Amount"), FieldType::Float});
    data->addField({QStringLiteral("Summ"), FieldType::Float});
    data->createDataSet();
    // The names differ in case and the sums do not follow the names, so a name sort and a sum sort
    // give different orders.
    const QList<QVariantList> rows = {{1, QStringLiteral("Болт"), 10.0, 25.0},
                                      {2, QStringLiteral("анкер"), 3.0, 90.0},
                                      {3, QStringLiteral("Винт"), 7.0, 14.0}};
    vesk::test::appendOriginalRows(*data, rows);
    return data;
}

// Amount and the default sum title share the first level Количество, which makes the title header
// two levels deep; passing another title breaks that share.
QList<DataSetColumn> goodsColumns(const QString &summTitle = QStringLiteral("Количество|Сумма"))
{
    DataSetColumn name;
    name.fieldName = QStringLiteral("Name");
    name.title = QStringLiteral("Товар");
    name.footer = DataSetColumn::Footer::Text;
    name.footerText = QStringLiteral("Итого");
    DataSetColumn amount;
    amount.fieldName = QStringLiteral("Amount");
    amount.title = QStringLiteral("Количество|Всего");
    DataSetColumn summ;
    summ.fieldName = QStringLiteral("Summ");
    summ.title = summTitle;
    summ.footer = DataSetColumn::Footer::Sum;
    return {name, amount, summ};
}

// The names down the grid, in row order.
QString namesDown(const QAbstractItemView &grid)
{
    QStringList names;
    // Column 0 is the name for grids built from goodsColumns, but the id for a plain grid showing
    // every field.
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        names << grid.model()->index(row, 0).data().toString();
    return names.join(u',');
}

} // namespace

class TestGridViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The store file lives in a directory made fresh for each test, and the host name is
        // reset, so layouts from an earlier test cannot leak in.
        RegistryKey::setStoreFile(m_dir->filePath(QStringLiteral("store.json")));
        SetLayoutHostName(QString());
        m_data = goodsLines();
        m_grid = std::make_unique<VeskGridEh>();
        m_grid->setDataSet(m_data.get(), goodsColumns());
        // The tester reports model faults as QtTest failures in whichever test triggers them.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_grid->setKeyFieldName(QStringLiteral("id"));
        m_grid->resize(500, 300);
        m_grid->show();
    }
    void cleanup()
    {
        // The tester watches the grid's model, so it goes before the grid, and the grid goes
        // before the dataset it points to.
        m_tester.reset();
        m_grid.reset();
        m_data.reset();
    }

    void titleClicksSortAscendingThenDescending()
    {
        // The first click sorts ascending with анкер first regardless of case, the second reverses
        // the order, and the third returns to ascending; the marker role reads 2 for ascending and
        // 1 for descending.
        const QStringList expected = {"анкер,Болт,Винт", "Винт,Болт,анкер", "анкер,Болт,Винт"};
        const QList<int> markers = {2, 1, 2};
        for (int click = 0; click < 3; ++click) {
            Q_EMIT m_grid->horizontalHeader()->sectionClicked(0);
            QCOMPARE(namesDown(*m_grid), expected[click]);
            QCOMPARE(m_grid->model()
                         ->headerData(0, Qt::Horizontal, DataSetModel::SortMarkerRole)
                         .toInt(),
                     markers[click]);
        }
    }

    void sortKeepsTheCurrentRecord()
    {
        // Record id 3 is Винт, with the smallest sum of 14, so it moves to row 0; the dataset must
        // still sit on it, with the grid's current row following.
        m_data->locate(QStringLiteral("id"), 3);
        m_grid->sortByColumn(2); // by sum: Винт 14 comes first
        QCOMPARE(m_data->fieldByName(QStringLiteral("id"))->value().toInt(), 3);
        QCOMPARE(m_grid->currentIndex().row(), m_data->currentRow());
    }

    void gridAndDataSetShareTheCurrentRow()
    {
        m_grid->setCurrentIndex(m_grid->model()->index(2, 1));
        // recNo counts from 1, so model row 2 is record 3; moving the dataset with first() moves
        // the grid back to row 0.
        QCOMPARE(m_data->recNo(), 3);
        m_data->first();
        QCOMPARE(m_grid->currentIndex().row(), 0);
    }

    void dateColumnsFitTheirText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QDateTime>("value");
        const QDateTime evening(QDate(2026, 12, 6), QTime(22, 48, 50));
        QTest::newRow("date and time") << QString() << evening;
        // An empty display format shows the time with colons, while the given format shows the
        // date alone, so the shown text and the width it needs differ.
        QTest::newRow("date only") << QStringLiteral("dd.mm.yyyy") << evening;
    }

    void dateColumnsFitTheirText()
    {
        // Column widths are set before the rows come, from the field alone.
        QFETCH(QString, format);
        QFETCH(QDateTime, value);
        ClientDataSet data;
        data.addField({QStringLiteral("id"), FieldType::Integer});
        data.addField({QStringLiteral("DateLocal"), FieldType::DateTime});
        data.createDataSet();
        data.fieldByName(QStringLiteral("DateLocal"))->setDisplayFormat(format);
        DataSetColumn date;
        date.fieldName = QStringLiteral("DateLocal");
        date.title = QStringLiteral("Дата");
        VeskGridEh grid;
        // The grid is set up before the row is appended, so the width must come from the field's
        // type and format, yet still fit the bold shown text with 4 pixels to spare.
        grid.setDataSet(&data, {date});
        vesk::test::appendOriginalRows(data, {{1, value}});
        const QString shown = grid.model()->index(0, 0).data().toString();
        QCOMPARE(shown.contains(u':'), format.isEmpty());
        QFont bold = grid.font();
        bold.setBold(true);
        QVERIFY2(grid.columnWidth(0) >= QFontMetrics(bold).horizontalAdvance(shown) + 4,
                 qPrintable(QStringLiteral("%1 px for %2").arg(grid.columnWidth(0)).arg(shown)));
    }

    void titlesMergeSharedLevels()
    {
        GridHeaderView *header = m_grid->titleHeader();
        // levels(1) splits column 1's caption at the bar into two parts, while titleCaption still
        // returns a caption whole, with or without a bar.
        QCOMPARE(header->levelCount(), 2);
        QCOMPARE(header->levels(1), (QStringList{"Количество", "Всего"}));
        QCOMPARE(m_grid->titleCaption(2), QStringLiteral("Количество|Сумма"));
        QCOMPARE(m_grid->titleCaption(0), QStringLiteral("Товар"));
        QVERIFY(header->sizeHint().height() >= 2 * header->fontMetrics().height());
    }

    void footerShowsSumsAndTexts()
    {
        m_grid->setFooterVisible(true);
        QCOMPARE(m_grid->footerText(0), QStringLiteral("Итого"));
        // The sum footer adds 25 + 90 + 14 = 129, and with Summ < 50 only 25 + 14 = 39.
        QCOMPARE(m_grid->dataModel()->footerValue(2).toDouble(), 129.0);
        m_data->setFilter(QStringLiteral("Summ < 50"));
        m_data->setFiltered(true);
        QCOMPARE(m_grid->dataModel()->footerValue(2).toDouble(), 39.0);
    }

    void frozenColumnsStayAcrossARestore()
    {
        // After a save and restore one column stays frozen, and the frozen child view shows column
        // 0 while hiding column 1.
        m_grid->setFrozenCols(1);
        SaveGridEhLayout(m_grid.get(), kKey);
        RestoreGridEhLayout(m_grid.get(), kKey);
        QCOMPARE(m_grid->frozenCols(), 1);
        auto *frozen = m_grid->findChild<QTableView *>(QStringLiteral("frozenColumns"));
        QVERIFY(frozen);
        QVERIFY(!frozen->isColumnHidden(0));
        QVERIFY(frozen->isColumnHidden(1));
    }

    void enhancedLayoutRoundTrip()
    {
        QHeaderView *header = m_grid->horizontalHeader();
        header->resizeSection(0, 111);
        header->moveSection(2, 0); // sum first
        header->setSectionHidden(1, true);
        m_grid->sortByColumn(2);
        // A second sort call on the same column reverses it, so the saved sort is descending by
        // Summ.
        m_grid->sortByColumn(2); // descending by sum
        SaveGridEhLayout(m_grid.get(), kKey);
        auto reg = RegistryKey::open(kKey, false);
        // Entries are named by column caption: width under Column_, visual position under
        // IndexColumn_, visibility under VisibleColumn_, and the sort under IndexDefs_.
        QCOMPARE(reg->readInteger("Column_Товар"), 111);
        QCOMPARE(reg->readInteger("IndexColumn_Количество|Сумма"), 0);
        QVERIFY(!reg->readBool("VisibleColumn_Количество|Всего"));
        QCOMPARE(reg->readString("IndexDefs_Fields0"), QStringLiteral("Summ"));
        QVERIFY(reg->readBool("IndexDefs_Descending0"));

        auto data = goodsLines();
        VeskGridEh restored;
        restored.setDataSet(data.get(), goodsColumns());
        RestoreGridEhLayout(&restored, kKey);
        QHeaderView *back = restored.horizontalHeader();
        QCOMPARE(back->sectionSize(0), 111);
        QCOMPARE(back->logicalIndex(0), 2);
        QVERIFY(back->isSectionHidden(1));
        // Descending by sum is 90, 25, 14, which reads анкер, Болт, Винт, and the marker shows
        // descending.
        QCOMPARE(namesDown(restored), QStringLiteral("анкер,Болт,Винт"));
        QCOMPARE(
            restored.model()->headerData(2, Qt::Horizontal, DataSetModel::SortMarkerRole).toInt(),
            1);
    }

    void changedCaptionKeepsTheDesignWidth()
    {
        m_grid->horizontalHeader()->resizeSection(2, 150);
        SaveGridEhLayout(m_grid.get(), kKey);
        auto data = goodsLines();
        VeskGridEh renamed;
        // The renamed caption matches no saved entry, so the width set in code, 77, survives the
        // restore.
        renamed.setDataSet(data.get(), goodsColumns(QStringLiteral("Сумма, руб.")));
        renamed.horizontalHeader()->resizeSection(2, 77);
        RestoreGridEhLayout(&renamed, kKey);
        QCOMPARE(renamed.horizontalHeader()->sectionSize(2), 77);
    }

    void outOfRangeColumnIndexIgnored()
    {
        // Position 7 is past the three columns and -1 is below zero; both are ignored, and the
        // order stays as designed.
        RegistryKey::open(kKey, true)->writeInteger("IndexColumn_Товар", 7);
        RegistryKey::open(kKey, true)->writeInteger("IndexColumn_Количество|Всего", -1);
        RestoreGridEhLayout(m_grid.get(), kKey);
        QHeaderView *header = m_grid->horizontalHeader();
        QCOMPARE(header->logicalIndex(0), 0);
        QCOMPARE(header->logicalIndex(1), 1);
    }

    void hostSpecificLayouts_data()
    {
        QTest::addColumn<QString>("saveHost");
        QTest::addColumn<QString>("restoreHost");
        QTest::addColumn<bool>("shared");
        // Different ordinary host names share layouts, a name spelled notebook in any case shares
        // only with itself, and saving on one kind of host and restoring on the other keeps the
        // design width of 60.
        QTest::newRow("same ordinary host") << "srv"
                                            << "srv2" << true;
        QTest::newRow("notebook both times") << "notebook"
                                             << "NOTEBOOK" << true;
        QTest::newRow("saved on notebook") << "Notebook"
                                           << "srv" << false;
        QTest::newRow("restored on notebook") << "srv"
                                              << "notebook" << false;
    }
    void hostSpecificLayouts()
    {
        QFETCH(QString, saveHost);
        QFETCH(QString, restoreHost);
        QFETCH(bool, shared);
        SetLayoutHostName(saveHost);
        m_grid->horizontalHeader()->resizeSection(0, 123);
        SaveGridEhLayout(m_grid.get(), kKey);
        SetLayoutHostName(restoreHost);
        auto data = goodsLines();
        VeskGridEh restored;
        restored.setDataSet(data.get(), goodsColumns());
        restored.horizontalHeader()->resizeSection(0, 60);
        RestoreGridEhLayout(&restored, kKey);
        // Shared means the saved 123 replaces the 60 set before the restore.
        QCOMPARE(restored.horizontalHeader()->sectionSize(0) == 123, shared);
    }

    void plainLayoutByFieldNames()
    {
        auto data = goodsLines();
        VeskGrid plain;
        // A plain VeskGrid shows every field in order, so column 1 is Name, and its width is
        // stored under the field name.
        plain.setDataSet(data.get());
        plain.setColumnWidth(1, 140);
        SortClientDataSet(*data, QStringLiteral("Name"));
        SaveGridLayout(&plain, kKey);
        QCOMPARE(RegistryKey::open(kKey, false)->readInteger("Column_Name"), 140);

        auto other = goodsLines();
        VeskGrid again;
        again.setDataSet(other.get());
        RestoreGridLayout(&again, kKey);
        QCOMPARE(again.columnWidth(1), 140);
        // The restore brings back the name sort as the index ixName, so the id column reads 2,1,3
        // for анкер, Болт, Винт.
        QCOMPARE(other->indexName(), QStringLiteral("ixName"));
        QCOMPARE(namesDown(again), QStringLiteral("2,1,3")); // ids in name order
    }

    void stringGridLayoutRoundTrip()
    {
        VeskStringGrid grid;
        // Setting a cell in column 2 grows the grid to three columns, while reading a cell outside
        // the grid gives an empty string.
        grid.setCell(2, 4, QStringLiteral("x"));
        QCOMPARE(grid.columnCount(), 3);
        QCOMPARE(grid.cell(2, 4), QStringLiteral("x"));
        QCOMPARE(grid.cell(9, 9), QString());
        grid.setColumnWidth(1, 97);
        SaveStringGridLayout(&grid, kKey);
        // Widths are stored by column number here, so the grid being restored gets its columns
        // before the restore.
        QCOMPARE(RegistryKey::open(kKey, false)->readInteger("Column_1"), 97);
        VeskStringGrid again;
        again.setColumnCount(3);
        RestoreStringGridLayout(&again, kKey);
        QCOMPARE(again.columnWidth(1), 97);
    }

    void treeListOwnsItsObjects()
    {
        VeskTreeList tree;
        tree.setColumnCount(2);
        QTreeWidgetItem *business =
            tree.addNode(nullptr, {"ООО Ромашка", ""}, std::make_unique<TBsnObj>(5, "Ромашка"));
        tree.addNode(business, {"Склады", ""});
        QTreeWidgetItem *goods = tree.addNode(business, {"Болты", "12"},
                                              std::make_unique<TDBObjectParented>(17, "Болты"));
        QCOMPARE(tree.findNodeById(17), goods);
        QCOMPARE(tree.nodeObject(goods)->Name, QStringLiteral("Болты"));
        QCOMPARE(tree.nodeObject(business)->ID.toInt(), 5);
        QCOMPARE(tree.findNodeById(99), nullptr);
        // After clearNodes no item is left, and lookups by id find nothing.
        tree.clearNodes();
        QCOMPARE(tree.topLevelItemCount(), 0);
        QCOMPARE(tree.findNodeById(17), nullptr);
    }

private:
    // Replaced in each init; it holds the store file that the registry is pointed at.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ClientDataSet> m_data;
    std::unique_ptr<VeskGridEh> m_grid;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

QTEST_MAIN(TestGridViews)
#include "tst_GridViews.moc"
