/*
 * Paints the comment grid's cells: a number column computed from the view row, and a background
 * chosen from each row's CommentType in the dataset, which is only read.
 */
#include "CommentRowsDelegate.h"

#include "ClientDataSet.h"
#include "VeskGrid.h"

namespace vesk {

const QString CommentRowsDelegate::RecordNumberColumn = QStringLiteral("RecNo");

CommentRowsDelegate::CommentRowsDelegate(ClientDataSet *rows, VeskGrid *grid)
    : QStyledItemDelegate(grid), m_rows(rows), m_grid(grid)
{}

bool CommentRowsDelegate::isNumberColumn(const QModelIndex &index) const
{
    return m_grid->columnFieldName(index.column()) == RecordNumberColumn;
}

QString CommentRowsDelegate::cellText(const QModelIndex &index) const
{
    // The number follows the rows as shown, whatever their order.
    if (isNumberColumn(index))
        return QString::number(index.row() + 1);
    return index.data(Qt::DisplayRole).toString();
}

void CommentRowsDelegate::initStyleOption(QStyleOptionViewItem *option,
                                          const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (isNumberColumn(index)) {
        option->text = cellText(index);
        // The number column shows no field, so the display feature is set for the style to draw
        // the computed text.
        option->features |= QStyleOptionViewItem::HasDisplay;
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    const Field *type = m_rows->findField(QStringLiteral("CommentType"));
    // Selected rows, and datasets without CommentType, keep the default look, so the selection
    // highlight is not covered.
    if (!type || (option->state & QStyle::State_Selected))
        return;
    const int value = m_rows->valueAt(index.row(), type->index()).toInt();
    // A CommentType of -1 paints red, 1 paints green, and 0 leaves the default background.
    if (value != 0)
        option->backgroundBrush = value < 0 ? QColor(Qt::red) : QColor(Qt::green);
}

} // namespace vesk
