/*
 * Wraps a table widget so windows read and write texts by column then row, creating items and
 * growing the table on demand.
 */
#include "VeskStringGrid.h"

#include <QHeaderView>

namespace vesk {

VeskStringGrid::VeskStringGrid(QWidget *parent) : QTableWidget(parent)
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
}

QString VeskStringGrid::cell(int column, int row) const
{
    const QTableWidgetItem *it = item(row, column);
    return it ? it->text() : QString();
}

void VeskStringGrid::setCell(int column, int row, const QString &text)
{
    // Negative coordinates are ignored; setting (3, 5) on a 2×2 grid first grows it to 4 columns
    // and 6 rows.
    if (column < 0 || row < 0)
        return;
    if (column >= columnCount())
        setColumnCount(column + 1);
    if (row >= rowCount())
        setRowCount(row + 1);
    if (QTableWidgetItem *it = item(row, column))
        it->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

} // namespace vesk
