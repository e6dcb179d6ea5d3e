/*
 * Drives selection on a VeskGridEh that has range selection and a footer: rectangles of cells,
 * whole rows picked at the row indicator, and whole columns picked by Ctrl-clicking titles. Each
 * test checks the selection kind, the numeric sum of the selection and the copy text, which is
 * tab-separated with CRLF between lines. One test checks that footer sums follow edits and
 * filtering. A fresh dataset and grid are built for every test in init and dropped in cleanup.
 */
#include "DataSetRows.h"
#include "GridHeaderView.h"
#include "VeskGridEh.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTest>

using namespace vesk;

namespace {

std::unique_ptr<ClientDataSet> lines()
{
    auto data = std::make_unique<ClientDataSet>();
    data->addField({QStringLiteral("DateLocal"), FieldType::DateTime});
    data->addField({QStringLiteral("AmountOper"), FieldType::Float});
    data->addField({QStringLiteral("SummOper"), FieldType::Decimal});
    data->addField({QStringLiteral("WareName"), FieldType::String, 50});
    data->createDataSet();
    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    // Row 1's decimal shows as 10.50 in the copies below; row 3 has a Null amount and sum, which
    // sort first and copy as empty cells.
    test::appendOriginalRows(*data, {
        {day, 2.0, QVariant::fromValue(Decimal::fromUnits(105000)), QStringLiteral("Болт")},
        {day.addDays(1), 3.5, QVariant::fromValue(Decimal::fromInt(20)), QStringLiteral("Винт")},
        {day.addDays(2), QVariant(), QVariant(), QStringLiteral("Шайба")},
    });
    return data;
}

} // namespace

class tst_GridSelection : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClientDataSet> m_data;
    std::unique_ptr<VeskGridEh> m_grid;

    // Maps a model cell to the centre of its rectangle in viewport coordinates, where QTest clicks
    // must land; this is only meaningful for a cell that is in view.
    QPoint cellCentre(int row, int column) const
    {
        return m_grid->visualRect(m_grid->model()->index(row, column)).center();
    }
    void clickCell(int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, modifiers, cellCentre(row, column));
    }

private Q_SLOTS:
    void init()
    {
        m_data = lines();
        m_grid = std::make_unique<VeskGridEh>();
        DataSetColumn date{QStringLiteral("DateLocal"), QStringLiteral("Дата")};
        DataSetColumn amount{QStringLiteral("AmountOper"), QStringLiteral("Количество|Кол-во")};
        // Only amount and sum get Sum footers; the sum column's 0.00 format decides how its values
        // and its footer are written.
        amount.footer = DataSetColumn::Footer::Sum;
        DataSetColumn summ{QStringLiteral("SummOper"), QStringLiteral("Сумма|Сумма")};
        summ.displayFormat = QStringLiteral("0.00");
        summ.footer = DataSetColumn::Footer::Sum;
        DataSetColumn ware{QStringLiteral("WareName"), QStringLiteral("Товар")};
        m_grid->setDataSet(m_data.get(), {date, amount, summ, ware});
        m_grid->setRangeSelect(true);
        m_grid->setFooterVisible(true);
        m_grid->resize(700, 300);
        m_grid->show();
        // Clicks are sent only after the window is exposed, so their positions match laid-out
        // cells.
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    }

    void cleanup()
    {
        // The grid goes first because it was given a raw pointer to the dataset.
        m_grid.reset();
        m_data.reset();
    }

    // A rectangle of two rows over a date and two amounts: the sum takes the amounts only and
    // the copy gives two lines of three cells.
    void rectangle()
    {
        QAbstractItemModelTester tester(m_grid->model());
        // A click and then a Shift-click span rows 0 to 1 and columns 0 to 2; the date column adds
        // nothing, so the sum is 2 + 3.5 + 10.5 + 20 = 36.
        clickCell(0, 0);
        clickCell(1, 2, Qt::ShiftModifier);
        QCOMPARE(m_grid->selectionKind(), VeskGridEh::SelectionKind::Rect);
        QCOMPARE(m_grid->selectionSum().value(), 2.0 + 3.5 + 10.5 + 20.0);
        QCOMPARE(m_grid->selectionText(),
                 QStringLiteral("10.03.2026\t2\t10.50\r\n11.03.2026\t3.5\t20.00"));
    }

    // Nothing selected sums the current cell when it is a number, and nothing otherwise.
    void currentCell()
    {
        m_grid->setCurrentIndex(m_grid->model()->index(1, 1));
        // Clearing the selection leaves the current index in place, so the sum falls back to the
        // current cell: 3.5 for an amount, and no value for a name.
        m_grid->clearSelection();
        QCOMPARE(m_grid->selectionKind(), VeskGridEh::SelectionKind::None);
        QCOMPARE(m_grid->selectionSum().value(), 3.5);
        m_grid->setCurrentIndex(m_grid->model()->index(1, 3));
        m_grid->clearSelection();
        QVERIFY(!m_grid->selectionSum());
    }

    // Rows picked at the row indicator: no sum, every visible cell of each row in the copy.
    void rows()
    {
        // With the date column hidden, a row copy carries amount, sum and name only; row 3's Nulls
        // give two empty cells before Шайба.
        m_grid->setColumnHidden(0, true);
        QHeaderView *rows = m_grid->verticalHeader();
        const auto indicator = [rows](int row) {
            // x = 6 lies inside the row indicator, and y is the middle of the row's section.
            return QPoint(6, rows->sectionViewportPosition(row) + rows->sectionSize(row) / 2);
        };
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, indicator(0));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier, indicator(2));
        QCOMPARE(m_grid->selectionKind(), VeskGridEh::SelectionKind::Rows);
        QCOMPARE(m_grid->selectedRowNumbers(), QList<int>({0, 2}));
        QVERIFY(!m_grid->selectionSum());
        QCOMPARE(m_grid->selectionText(), QStringLiteral("2\t10.50\tБолт\r\n\t\tШайба"));
    }

    // A title clicked with Ctrl selects its column and does not sort; the copy carries the
    // title, every row and the footer. A plain click still sorts.
    void columns()
    {
        QHeaderView *titles = m_grid->horizontalHeader();
        // The point sits near the bottom of the title, on its lower caption level, which is Кол-во
        // for this column.
        const QPoint title(titles->sectionViewportPosition(1) + 5, titles->height() - 5);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::ControlModifier, title);
        QCOMPARE(m_grid->selectionKind(), VeskGridEh::SelectionKind::Columns);
        QVERIFY(m_data->indexName().isEmpty());
        QVERIFY(!m_grid->selectionSum());
        // The copy gives the bottom caption, then each row's value with row 3 empty, then the
        // footer sum 2 + 3.5 = 5.5.
        QCOMPARE(m_grid->selectionText(), QStringLiteral("Кол-во\r\n2\r\n3.5\r\n\r\n5.5"));

        // A click without Ctrl sets an index on the dataset; ascending order puts row 3's Null
        // amount first, and the column selection is cleared.
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, title);
        QVERIFY(!m_data->indexName().isEmpty());
        QCOMPARE(m_grid->model()->index(0, 3).data().toString(),
                 QStringLiteral("Шайба")); // the Null amount first
        QCOMPARE(m_grid->selectionKind(), VeskGridEh::SelectionKind::None);
    }

    // The footer sums follow a change of the data once it is made.
    void footerFollowsChanges()
    {
        // The footer starts at 10.50 + 20.00; posting 1.0 into row 1 gives 21.00, and filtering to
        // Винт leaves only 20.00.
        QCOMPARE(m_grid->footerText(2), QStringLiteral("30.50"));
        m_data->first();
        m_data->edit();
        m_data->fieldByName(QStringLiteral("SummOper"))->setValue(1.0);
        m_data->post();
        QCOMPARE(m_grid->footerText(2), QStringLiteral("21.00"));
        m_data->setFilter(QStringLiteral("WareName='Винт'"));
        m_data->setFiltered(true);
        QCOMPARE(m_grid->footerText(2), QStringLiteral("20.00"));
    }
};

QTEST_MAIN(tst_GridSelection)
#include "tst_GridSelection.moc"
